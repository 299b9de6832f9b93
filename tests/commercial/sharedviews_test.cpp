// The data module's tables are shared by every window: one window narrowing a table for
// its own view (a letter tab, an index, a series, a customer filter) must not change what
// other windows find by key, nor what an open browser lists once the other window closes
// or a booking is made elsewhere.

#include "sale_fixture.h"

#include "billing/billing.h"
#include "billing/forms/pendadlg.h"
#include "commercial/forms/albbrw.h"
#include "commercial/forms/fclibrw.h"
#include "commercial/forms/vardlg.h"
#include "core/datamodule/views.h"
#include "core/forms/dialog.h"
#include "members/forms/alum1brw.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/cambiodlg.h"
#include "members/forms/groups.h"
#include "members/forms/lettertabs.h"
#include "members/forms/lockers.h"
#include "members/forms/measures.h"
#include "members/forms/passes.h"
#include "members/forms/trainings.h"
#include "members/members.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

using namespace shoptest;

namespace {

class SharedViews : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        members::registerMembers();
        billing::registerBilling();
        dm().alb->cancelRange();
        // members 1 CLIENTES CONTADO and 7 ANA PEREZ come with the sale fixture
        addRow(dm().alumnos, {{"CODIGO", 2.0}, {"NOMBRE", "CABRERA"}});
        addRow(dm().alumnos, {{"CODIGO", 3.0}, {"NOMBRE", "DIAZ"}});
        addRow(dm().grupos, {{"Codigo", 1.0}, {"Nombre", "PILATES"}});
        addRow(dm().rutinas, {{"Codigo", 1.0}, {"Nombre", "FUERZA"}});
    }

    // The value of one field for every row of the view, in its order.
    static QStringList listed(engine::Table *t, const char *field)
    {
        QStringList out;
        for (t->first(); !t->eof(); t->next())
            out << t->field(QString::fromLatin1(field)).asString();
        return out;
    }

    // Every lookup of the member table a dialog has, run on member `code`: the messages told.
    QStringList runMemberLookups(core::TWndDatos &d, double code)
    {
        QStringList told;
        int run = 0;
        for (const core::TWndDatos::Lookup &l : d.lookups()) {
            if (l.lookupTable != dm().alumnos)
                continue;
            engine::Table *owner = l.fieldTable ? l.fieldTable : d.table();
            if (!owner->editing())
                owner->append();
            owner->field(l.field).setValue(code);
            asker.told.clear();
            const bool ok = d.checkLookup(l.edit);
            if (!ok || !asker.told.isEmpty())
                told << (asker.told.isEmpty() ? QStringLiteral("refused") : asker.told.join(QLatin1Char('|')));
            else if (dm().alumnos->field(QStringLiteral("Codigo")).asFloat() != code)
                told << QStringLiteral("the member table stands on %1")
                            .arg(dm().alumnos->field(QStringLiteral("Codigo")).asFloat());
            ++run;
        }
        if (run == 0)
            told << QStringLiteral("no member lookup");
        return told;
    }

    // The member lookups of a dialog of class D, made and closed for the purpose.
    template <class D>
    QStringList throughDialog(double code)
    {
        D d;
        const QStringList told = runMemberLookups(d, code);
        d.reject();
        return told;
    }
};

// One narrowing of the member table through the member browser, and what the browser lists.
struct Narrowing {
    const char *name;
    std::function<void(members::Tbrwalum1 &)> narrow;
    QStringList lists;
};

// One lookup of a member by code from another window: the messages it told (none: found).
struct MemberLookup {
    const char *name;
    std::function<QStringList(double)> run;
};

} // namespace

TEST_P(SharedViews, EveryMemberLookupFindsItsMemberWhateverViewTheMemberBrowserHas)
{
    const QList<Narrowing> narrowings = {
        {"letter tab C", [](members::Tbrwalum1 &w) { w.tabs()->setCurrentIndex(3); }, {"CABRERA", "CLIENTES CONTADO"}},
        {"letter tab A",
         [](members::Tbrwalum1 &w) { w.tabs()->setCurrentIndex(1); },
         {"ANA PEREZ"}},
        {"name index",
         [](members::Tbrwalum1 &w) {
             w.indice()->setCurrentIndex(1);
             w.indiceClick();
         },
         {"ANA PEREZ", "CABRERA", "CLIENTES CONTADO", "DIAZ"}},
    };
    const QList<MemberLookup> lookups = {
        {"access with passes", [&](double c) { return throughDialog<members::Tdlgaccesobonos>(c); }},
        {"lockers", [&](double c) { return throughDialog<members::Tdlgtaquilla>(c); }},
        {"group members",
         [&](double c) {
             dm().grupos->first();
             return throughDialog<members::Tdlggrupos1>(c);
         }},
        {"measures", [&](double c) { return throughDialog<members::Tdlgmedidas>(c); }},
        {"trainings", [&](double c) { return throughDialog<members::Tdlgentre>(c); }},
        {"pending member receipts", [&](double c) { return throughDialog<billing::Tdlgpenda>(c); }},
        {"counter sale customer",
         [&](double c) {
             commercial::Tdlgvar d;
             QStringList told = runMemberLookups(d, c);
             d.reject();
             return told;
         }},
        {"member code change",
         [&](double c) {
             members::Tdlgcambio d;
             d.show();
             d.findChild<QLineEdit *>(QStringLiteral("mref"))->setText(QString::number(c));
             asker.told.clear();
             d.comprobarActual();
             QStringList told = asker.told;
             d.reject();
             return told;
         }},
        {"invoices browser customer filter",
         [&](double c) {
             commercial::Tbrwfcli w;
             w.show();
             w.codcliente()->setText(QString::number(c));
             asker.told.clear();
             w.codclienteExit();
             QStringList told = asker.told;
             w.close();
             return told;
         }},
        {"sales notes browser customer filter",
         [&](double c) {
             commercial::Tbrwalb w;
             w.show();
             w.codcli()->setText(QString::number(c));
             asker.told.clear();
             w.codcliExit();
             QStringList told = asker.told;
             w.close();
             return told;
         }},
    };
    for (const Narrowing &n : narrowings) {
        for (const MemberLookup &l : lookups) {
            SCOPED_TRACE(std::string(n.name) + " / " + l.name);
            members::Tbrwalum1 browser;
            browser.show();
            n.narrow(browser);
            ASSERT_EQ(listed(dm().alumnos, "Nombre"), n.lists);
            // DIAZ (3) is outside every narrowing above but "name index"
            EXPECT_EQ(l.run(3), QStringList());
            QCoreApplication::processEvents();
            EXPECT_EQ(listed(dm().alumnos, "Nombre"), n.lists) << "after the other window closed";
            browser.close();
            EXPECT_FALSE(dm().alumnos->hasRange()) << "the browser gives the table back as it found it";
            EXPECT_EQ(dm().alumnos->indexName(), QString());
        }
    }
}

TEST_P(SharedViews, TheMemberDialogsSeriesChoiceStaysWithThatDialog)
{
    addRow(dm().alumnos, {{"CODIGO", 15.0}, {"NOMBRE", "LUIS"}});
    addRow(dm().alumnos, {{"CODIGO", 16.0}, {"NOMBRE", "MARTA"}});
    addRow(dm().fcli, {{"Serie", "C"}, {"Factura", 1.0}, {"Cliente", 15.0}});
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 2.0}, {"Cliente", 16.0}});
    addRow(dm().fcli, {{"Serie", "B"}, {"Factura", 3.0}, {"Cliente", 16.0}});
    auto open = [&](double code) {
        EXPECT_TRUE(dm().alumnos->findKey({code}));
        dm().alumnos->edit();
    };
    open(15);
    {
        auto d = std::make_unique<members::Tdlgalum1>();
        auto *series = d->findChild<QComboBox *>(QStringLiteral("series"));
        ASSERT_NE(series, nullptr);
        series->setCurrentIndex(2); // "C - TICKETS"
        emit series->activated(2);
        EXPECT_EQ(listed(dm().cfcli, "Factura"), QStringList{QStringLiteral("1")});
        d->reject();
    }
    open(16);
    auto d = std::make_unique<members::Tdlgalum1>();
    EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("series"))->currentText(), QStringLiteral("TODO"));
    EXPECT_EQ(listed(dm().cfcli, "Factura"), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    d->reject();
}

TEST_P(SharedViews, OpenSalesNotesBrowsersKeepTheirBarThroughACounterSale)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 1.0}, {"Nombre", "CLIENTES CONTADO"}});
    addRow(dm().alb, {{"Serie", "C"}, {"Albaran", 1.0}, {"Cliente", 3.0}, {"Nombre", "DIAZ"}});
    struct Case {
        const char *name;
        std::function<void(commercial::Tbrwalb &)> narrow;
        QStringList lists;
    };
    const QList<Case> cases = {
        {"customer 7",
         [](commercial::Tbrwalb &w) {
             w.codcli()->setText(QStringLiteral("7"));
             w.codcliExit();
         },
         {"A1"}},
        {"Ventas Contado",
         [](commercial::Tbrwalb &w) {
             w.tipo()->setCurrentIndex(1);
             w.indiceClick();
         },
         {"C1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        commercial::Tbrwalb w;
        w.show();
        c.narrow(w);
        auto notes = [&] {
            QStringList out;
            for (dm().alb->first(); !dm().alb->eof(); dm().alb->next())
                out << dm().alb->field(QStringLiteral("Serie")).asString()
                           + dm().alb->field(QStringLiteral("Albaran")).asString();
            return out;
        };
        ASSERT_EQ(notes(), c.lists);
        {
            commercial::ventacontado = true; // as its menu entry opens it
            commercial::Tdlgvar sale;        // opened and left without lines
            sale.DBGrid1Enter();
            sale.reject();
        }
        EXPECT_EQ(notes(), c.lists) << "after a counter sale was opened and closed";
        {
            // the empty sale went, and nothing else with it
            auto every = dm().ownTable(QStringLiteral("alb"));
            every->open();
            QStringList kept;
            for (every->first(); !every->eof(); every->next())
                kept << every->field(QStringLiteral("Serie")).asString()
                            + every->field(QStringLiteral("Albaran")).asString();
            EXPECT_EQ(kept, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("C1")}));
        }
        w.close();
        EXPECT_FALSE(dm().alb->hasRange());
    }
}

KESTROVA_ENGINES(SharedViews);
