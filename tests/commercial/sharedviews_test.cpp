// The data module's tables are shared by every window: one window narrowing a table for
// its own view (a letter tab, an index, a series, a customer filter) must not change what
// other windows find by key, nor what an open browser lists once the other window closes
// or a booking is made elsewhere.

#include "sale_fixture.h"

#include "billing/billing.h"
#include "billing/forms/caixabrw.h"
#include "billing/forms/penabrw.h"
#include "billing/forms/pendadlg.h"
#include "billing/forms/recibrw.h"
#include "commercial/forms/albbrw.h"
#include "commercial/forms/artbrw.h"
#include "commercial/forms/combrw.h"
#include "commercial/forms/frasprov.h"
#include "commercial/forms/fclibrw.h"
#include "commercial/forms/vardlg.h"
#include "controls/dbgrid.h"
#include "core/datamodule/views.h"
#include "core/forms/dialog.h"
#include "members/forms/alum1brw.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/cambiodlg.h"
#include "members/forms/contactos.h"
#include "members/forms/cumpledlg.h"
#include "members/forms/groups.h"
#include "members/forms/lettertabs.h"
#include "members/forms/lockers.h"
#include "members/forms/measures.h"
#include "members/forms/passes.h"
#include "members/forms/teachers.h"
#include "members/forms/trainings.h"
#include "members/members.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>

using namespace shoptest;

namespace {

// Fixture for the shared-view tests, built on the sale fixture: the helpers read a table's view
// two ways, through its cursor (listed) and through a window's grid (gridRows). The lookup runners
// call whileOpen after each check and before the other window goes, so a test's whileOpen_ hook
// can compare a narrowed window while the other one still exists.
class SharedViews : public SaleFixture {
protected:
    // Adds members 2 CABRERA and 3 DIAZ, one group and one training on top of the sale fixture's
    // rows, after registering the member and billing windows the tests open.
    void SetUp() override
    {
        SaleFixture::SetUp();
        // A skipped run or one without a database stops here before any data module call, and
        // derived fixtures repeat the check after calling this.
        if (IsSkipped() || !db_)
            return;
        members::registerMembers();
        billing::registerBilling();
        // The sales notes table starts with no range, so nothing left by the sale fixture narrows
        // it before a test.
        dm().alb->cancelRange();
        // members 1 CLIENTES CONTADO and 7 ANA PEREZ come with the sale fixture
        addRow(dm().alumnos, {{"CODIGO", 2.0}, {"NOMBRE", "CABRERA"}});
        // DIAZ is filed under D, so the letter tabs C and A used below leave this member out of
        // their view.
        addRow(dm().alumnos, {{"CODIGO", 3.0}, {"NOMBRE", "DIAZ"}});
        // The group and training tables get a row each, so dialogs over them have a current record
        // to stand on.
        addRow(dm().grupos, {{"Codigo", 1.0}, {"Nombre", "PILATES"}});
        addRow(dm().rutinas, {{"Codigo", 1.0}, {"Nombre", "FUERZA"}});
    }

    // What a window's grid over the table lists, row by row, as a person reads it there.
    static QStringList gridRows(QWidget *w, engine::DataSet *t)
    {
        // Pending events are handled first, so a grid whose model updates later shows the table's
        // current view before it is read.
        QCoreApplication::processEvents();
        // Only a grid bound to that very table counts; other grids of the window are skipped, and
        // the first match is read.
        for (auto *g : w->findChildren<controls::DBGrid *>())
            if (g->dataSet() == t) {
                QStringList out;
                const QAbstractItemModel *m = g->model();
                for (int r = 0; r < m->rowCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < m->columnCount(); ++c)
                        cells << m->data(m->index(r, c)).toString();
                    out << cells.join(QLatin1Char(';'));
                }
                return out;
            }
        // A text row rather than an empty list, so a window without such a grid never compares
        // equal to a table whose view is empty.
        return {QStringLiteral("no grid on the table")};
    }

    // Checks made while another window's dialog is still open, after its lookup.
    std::function<void()> whileOpen_;
    // Runs the test's hook, if one is set; with none set the lookups run without any extra check.
    void whileOpen()
    {
        if (whileOpen_)
            whileOpen_();
    }

    // The value of one field for every row of the view, in its order.
    static QStringList listed(engine::Table *t, const char *field)
    {
        QStringList out;
        // Walks the view from first to eof, so the table's cursor is left at eof.
        for (t->first(); !t->eof(); t->next())
            out << t->field(QString::fromLatin1(field)).asString();
        return out;
    }

    // Every lookup of the member table a dialog has, run on member `code`: the messages told.
    QStringList runMemberLookups(core::TWndDatos &d, double code)
    {
        // For each lookup of the dialog whose lookup table is the member table, puts `code` into
        // its field, runs the dialog's own check and records what it told; nothing is recorded
        // when the check passes silently and the field still holds `code`.
        QStringList told;
        int run = 0;
        for (const core::TWndDatos::Lookup &l : d.lookups()) {
            if (l.lookupTable != dm().alumnos)
                continue;
            // The lookup's field may live on a table other than the dialog's own; with none given
            // it is the dialog's table.
            engine::Table *owner = l.fieldTable ? l.fieldTable : d.table();
            // A field can only take a value on a record being edited or appended, so a new record
            // is appended when the owner is not already editing.
            if (!owner->editing())
                owner->append();
            owner->field(l.field).setValue(code);
            // Messages from earlier lookups are cleared so each lookup is judged on its own.
            asker.told.clear();
            const bool ok = d.checkLookup(l.edit);
            // A refusal with no message is recorded as "refused"; with messages they are joined by
            // "|". For example, a check passing and leaving 3 in the field adds nothing for code
            // 3.
            if (!ok || !asker.told.isEmpty())
                told << (asker.told.isEmpty() ? QStringLiteral("refused") : asker.told.join(QLatin1Char('|')));
            else if (owner->field(l.field).asFloat() != code)
                told << QStringLiteral("the field holds %1").arg(owner->field(l.field).asFloat());
            // The hook runs while the dialog still exists, before the next lookup or the dialog's
            // reject.
            whileOpen();
            ++run;
        }
        // A dialog with no member lookup reports so, so an empty result can only mean every lookup
        // found its member.
        if (run == 0)
            told << QStringLiteral("no member lookup");
        return told;
    }

    // The member lookups of a dialog of class D, made and closed for the purpose.
    template <class D>
    QStringList throughDialog(double code)
    {
        // The dialog is made on the stack and rejected before it goes out of scope, as a person
        // would cancel it after the lookups.
        D d;
        const QStringList told = runMemberLookups(d, code);
        d.reject();
        return told;
    }
};

// One narrowing of the member table through the member browser, and what the browser lists.
struct Narrowing {
    const char *name;
    // Applied to a freshly shown member browser.
    std::function<void(members::Tbrwalum1 &)> narrow;
    // The member names the narrowed table lists, in view order.
    QStringList lists;
};

// One lookup of a member by code from another window: the messages it told (none: found).
struct MemberLookup {
    const char *name;
    // Takes the member code and returns the messages told; an empty list means found.
    std::function<QStringList(double)> run;
};

} // namespace

// Every pairing of a browser narrowing with a lookup from another window: the lookup of member 3
// must find it, and the browser must list the same rows while the other window is open and after
// it closes.
TEST_P(SharedViews, EveryMemberLookupFindsItsMemberWhateverViewTheMemberBrowserHas)
{
    // Tab index 3 is the one named letter tab C and index 1 the one named letter tab A; the
    // expected lists give the names in the browser's order.
    const QList<Narrowing> narrowings = {
        {"letter tab C", [](members::Tbrwalum1 &w) { w.tabs()->setCurrentIndex(3); }, {"CABRERA", "CLIENTES CONTADO"}},
        {"letter tab A",
         [](members::Tbrwalum1 &w) { w.tabs()->setCurrentIndex(1); },
         {"ANA PEREZ"}},
        {"name index",
         [](members::Tbrwalum1 &w) {
             // Index item 1 is chosen and then applied by its click handler; the view is all four
             // members ordered by name.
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
             // The group dialog is opened with the group table on its first row, so it has a
             // current group.
             dm().grupos->first();
             return throughDialog<members::Tdlggrupos1>(c);
         }},
        {"measures", [&](double c) { return throughDialog<members::Tdlgmedidas>(c); }},
        {"trainings", [&](double c) { return throughDialog<members::Tdlgentre>(c); }},
        {"pending member receipts", [&](double c) { return throughDialog<billing::Tdlgpenda>(c); }},
        {"counter sale customer",
         [&](double c) {
             // The same steps as throughDialog, written out for the counter sale dialog.
             commercial::Tdlgvar d;
             QStringList told = runMemberLookups(d, c);
             d.reject();
             return told;
         }},
        {"member code change",
         [&](double c) {
             members::Tdlgcambio d;
             // The dialog is shown before typing, as the check runs on what is typed in its `mref`
             // box.
             d.show();
             d.findChild<QLineEdit *>(QStringLiteral("mref"))->setText(QString::number(c));
             asker.told.clear();
             // The check runs on the text typed; its messages are copied before the hook and the
             // reject.
             d.comprobarActual();
             QStringList told = asker.told;
             whileOpen();
             d.reject();
             return told;
         }},
        {"invoices browser customer filter",
         [&](double c) {
             commercial::Tbrwfcli w;
             // Typing a customer code and leaving the box applies the invoices browser's customer
             // filter, which looks the member up.
             w.show();
             w.codcliente()->setText(QString::number(c));
             asker.told.clear();
             w.codclienteExit();
             QStringList told = asker.told;
             whileOpen();
             // The browser is closed rather than destroyed here; it goes when the lambda's scope
             // ends.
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
             whileOpen();
             w.close();
             return told;
         }},
    };
    for (const Narrowing &n : narrowings) {
        for (const MemberLookup &l : lookups) {
            SCOPED_TRACE(std::string(n.name) + " / " + l.name);
            // A fresh browser for each pairing, so every lookup starts from the same narrowed view
            // and not from one a previous pairing left.
            members::Tbrwalum1 browser;
            browser.show();
            n.narrow(browser);
            // ASSERT ends the whole test on failure, so later pairings are not run over a view
            // that was not narrowed as expected.
            ASSERT_EQ(listed(dm().alumnos, "Nombre"), n.lists);
            // What the grid shows now is the baseline the hook compares against.
            const QStringList rows = gridRows(&browser, dm().alumnos);
            ASSERT_EQ(rows.size(), n.lists.size());
            int checked = 0;
            // Captures `rows` and `browser` by reference; it is cleared before both leave scope.
            whileOpen_ = [&] {
                ++checked;
                EXPECT_EQ(gridRows(&browser, dm().alumnos), rows) << "while the other window is open";
            };
            // DIAZ (3) is outside every narrowing above but "name index"
            EXPECT_EQ(l.run(3), QStringList());
            // Without this, a lookup path that never reaches whileOpen would pass without the grid
            // being compared at all.
            EXPECT_GT(checked, 0) << "checked while the other window was open";
            whileOpen_ = nullptr;
            // Events posted as the other window went are handled before the table's view is read
            // again.
            QCoreApplication::processEvents();
            EXPECT_EQ(listed(dm().alumnos, "Nombre"), n.lists) << "after the other window closed";
            browser.close();
            // After the browser closes, the shared table must have no range and no index name left
            // from its narrowing.
            EXPECT_FALSE(dm().alumnos->hasRange()) << "the browser gives the table back as it found it";
            EXPECT_EQ(dm().alumnos->indexName(), QString());
        }
    }
}

TEST_P(SharedViews, TheMemberDialogsSeriesChoiceStaysWithThatDialog)
{
    addRow(dm().alumnos, {{"CODIGO", 15.0}, {"NOMBRE", "LUIS"}});
    addRow(dm().alumnos, {{"CODIGO", 16.0}, {"NOMBRE", "MARTA"}});
    // Member 15 has one invoice, series C number 1; member 16 has A 2 and B 3.
    addRow(dm().fcli, {{"Serie", "C"}, {"Factura", 1.0}, {"Cliente", 15.0}});
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 2.0}, {"Cliente", 16.0}});
    addRow(dm().fcli, {{"Serie", "B"}, {"Factura", 3.0}, {"Cliente", 16.0}});
    // Puts the member table on that member and in edit mode before the member dialog is made over
    // it.
    auto open = [&](double code) {
        EXPECT_TRUE(dm().alumnos->findKey({code}));
        dm().alumnos->edit();
    };
    open(15);
    {
        auto d = std::make_unique<members::Tdlgalum1>();
        auto *series = d->findChild<QComboBox *>(QStringLiteral("series"));
        ASSERT_NE(series, nullptr);
        // Index 2 is the item with text "C - TICKETS".
        series->setCurrentIndex(2); // "C - TICKETS"
        // setCurrentIndex does not emit `activated`, which Qt sends only for a user's choice, so
        // it is emitted here as a pick would emit it.
        emit series->activated(2);
        // With series C only member 15's invoice 1 is left.
        EXPECT_EQ(listed(dm().cfcli, "Factura"), QStringList{QStringLiteral("1")});
        // The dialog is rejected and destroyed at the end of the block, before the second member's
        // dialog is made.
        d->reject();
    }
    open(16);
    auto d = std::make_unique<members::Tdlgalum1>();
    EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("series"))->currentText(), QStringLiteral("TODO"));
    // Both of member 16's invoices, A 2 and B 3, are shown, in this order.
    EXPECT_EQ(listed(dm().cfcli, "Factura"), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    d->reject();
}

// A sales notes browser narrowed by customer or by note type must list the same notes while a
// counter sale is opened and under way, and after it closes; the empty sale itself must not be
// kept.
TEST_P(SharedViews, OpenSalesNotesBrowsersKeepTheirBarThroughACounterSale)
{
    // Notes A1 for customer 7, A2 for customer 1 and C1 for customer 3: each narrowing below keeps
    // exactly one of them.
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
             // Type item 1 is applied by the index click; the case's name calls it counter sales,
             // and it lists C1.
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
        // Each note as series then number, so series A note 1 reads "A1".
        auto notes = [&] {
            QStringList out;
            for (dm().alb->first(); !dm().alb->eof(); dm().alb->next())
                out << dm().alb->field(QStringLiteral("Serie")).asString()
                           + dm().alb->field(QStringLiteral("Albaran")).asString();
            return out;
        };
        ASSERT_EQ(notes(), c.lists);
        const QStringList rows = gridRows(&w, dm().alb);
        ASSERT_EQ(rows.size(), c.lists.size());
        {
            // The counter sale flag is set as the menu entry sets it before the dialog is made.
            commercial::ventacontado = true; // as its menu entry opens it
            commercial::Tdlgvar sale;        // opened and left without lines
            EXPECT_EQ(gridRows(&w, dm().alb), rows) << "while the sale is opened";
            // Entering the sale's grid is the step where the sale gets under way, so the browser
            // is compared again after it.
            sale.DBGrid1Enter();
            EXPECT_EQ(gridRows(&w, dm().alb), rows) << "while the sale is under way";
            sale.reject();
        }
        // The shared table's view must still be the narrowed one once the sale has closed.
        EXPECT_EQ(notes(), c.lists) << "after a counter sale was opened and closed";
        {
            // the empty sale went, and nothing else with it
            auto every = dm().ownTable(QStringLiteral("alb"));
            every->open();
            QStringList kept;
            for (every->first(); !every->eof(); every->next())
                kept << every->field(QStringLiteral("Serie")).asString()
                            + every->field(QStringLiteral("Albaran")).asString();
            // Exactly the three notes added above: the sale left without lines took no note with
            // it and left none behind.
            EXPECT_EQ(kept, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("C1")}));
        }
        w.close();
        // Closing the browser leaves no range on the shared notes table.
        EXPECT_FALSE(dm().alb->hasRange());
    }
}

namespace {

// One window that narrows a shared table for its own view: opened from its menu class,
// then narrowed as a person does it. The table it narrows is named as in the module.
struct NarrowingWindow {
    std::string name;
    // Data module name of the table; null for the generated index cases, which use tableName.
    const char *table;
    // Class name the window is opened by, as its menu entry opens it.
    QString windowClass;
    // Receives the window as a QWidget and casts it to its own class before narrowing it.
    std::function<void(QWidget &)> narrow;
    QString tableName = {}; // when `table` is not given: the browse window's own
};

// One lookup by key of a shared table from another window: the messages it told (none:
// found). `field` is the table's field the key is looked up on.
struct KeyLookup {
    QString name;
    // Data module name of the looked-up table; a narrowing on that table is paired with this
    // lookup.
    QString table;
    QString field;
    // Takes the key to look up and returns the messages told; empty means found.
    std::function<QStringList(const QVariant &)> run;
};

// Something done elsewhere that works on a shared table for a while (a booking, a print run).
struct WorkElsewhere {
    const char *name;
    // Data module name of the table the work touches; it runs for narrowings of that table.
    const char *table;
    std::function<void()> run;
    // False when the work's dialog does not call whileOpen, and the test then expects no check.
    bool checkedWhileOpen = true; // the window's list is checked while the work's dialog is open
};

} // namespace

// Opens windows inside an MDI area as the application does, and gives most narrowed tables at
// least two rows, so a narrowing can leave one out for the lookups to find from elsewhere.
class EveryWindow : public SharedViews {
protected:
    void SetUp() override
    {
        SharedViews::SetUp();
        if (IsSkipped() || !db_)
            return;
        // The home variable points at the fixture's home before any window is opened.
        qputenv("KESTROVA_HOME", QFile::encodeName(home()));
        area_ = std::make_unique<QMdiArea>();
        area_->resize(1024, 768);
        area_->show();
        // The area is made the main area, so windows opened by class open inside it.
        core::setMainArea(area_.get());
        // every window outside the shop's own opens by its class, as the menus do
        addRow(dm().alumnos, {{"CODIGO", 15.0}, {"NOMBRE", "LUIS"}});
        addRow(dm().fam, {{"Codigo", "ROP"}, {"Nombre", "ROPA"}});
        addRow(dm().fam, {{"Codigo", "BEB"}, {"Nombre", "BEBIDAS"}});
        // Articles A1 and A3 are in family ROP, A2 in BEB with no stock, so the family filter and
        // the in-stock filter both leave A2 out.
        for (const char *ref : {"A1", "A3"}) {
            ASSERT_TRUE(dm().art->findKey({QString::fromLatin1(ref)}));
            dm().art->edit();
            dm().art->field(QStringLiteral("Familia")).setValue(QStringLiteral("ROP"));
            dm().art->post();
        }
        ASSERT_TRUE(dm().art->findKey({QStringLiteral("A2")}));
        dm().art->edit();
        dm().art->field(QStringLiteral("Familia")).setValue(QStringLiteral("BEB"));
        dm().art->field(QStringLiteral("Stock")).setValue(0.0);
        dm().art->post();
        // Two suppliers, each with a purchase note and an invoice, so the supplier 2 filters leave
        // supplier 1's rows out.
        addSupplier(1, QStringLiteral("DEPORTES SA"));
        addSupplier(2, QStringLiteral("BEBIDAS SL"));
        addRow(dm().com, {{"Proveedor", 1.0}, {"Albaran", 1.0}, {"Nombre", "DEPORTES SA"}});
        addRow(dm().com, {{"Proveedor", 2.0}, {"Albaran", 1.0}, {"Nombre", "BEBIDAS SL"}});
        addRow(dm().fpro, {{"PROVEEDOR", 1.0}, {"FACTURA", "F1"}});
        addRow(dm().fpro, {{"PROVEEDOR", 2.0}, {"FACTURA", "F2"}});
        addRow(dm().prof, {{"CODIGO", 1.0}, {"NOMBRE", "ELENA"}});
        addRow(dm().prof, {{"CODIGO", 2.0}, {"NOMBRE", "MARIO"}});
        addRow(dm().hprof, {{"Prof", 1.0}, {"Fecha", QDate(2026, 12, 1)}});
        addRow(dm().hprof, {{"Prof", 2.0}, {"Fecha", QDate(2026, 12, 2)}});
        addRow(dm().fcli, {{"Serie", "C"}, {"Factura", 1.0}, {"Cliente", 15.0}});
        addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 2.0}, {"Cliente", 3.0}});
        addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
        addRow(dm().alb, {{"Serie", "C"}, {"Albaran", 1.0}, {"Cliente", 3.0}, {"Nombre", "DIAZ"}});
        // Receipts and pending receipts for members 2 and 3, so the member 2 filters leave member
        // 3's rows out.
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", 2.0}, {"Nomcli", "CABRERA"}, {"Total", 30.0}});
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", 2.0}, {"Cliente", 3.0}, {"Nomcli", "DIAZ"}, {"Total", 40.0}});
        addRow(dm().penda, {{"Cliente", 2.0}, {"Serie", "A"}, {"Factura", 1.0}, {"Nomcli", "CABRERA"},
                            {"Total", 30.0}, {"Pendiente", 30.0}});
        addRow(dm().penda, {{"Cliente", 3.0}, {"Serie", "A"}, {"Factura", 2.0}, {"Nomcli", "DIAZ"},
                            {"Total", 40.0}, {"Pendiente", 40.0}});
        addRow(dm().coba, {{"Clave", 1.0}, {"Cliente", 2.0}, {"Serie", "A"}, {"Factura", 1.0}, {"Importe", 5.0}});
        addRow(dm().coba, {{"Clave", 2.0}, {"Cliente", 3.0}, {"Serie", "A"}, {"Factura", 2.0}, {"Importe", 6.0}});
        // Cash entries for today and yesterday; the cash book set to today leaves yesterday's out.
        addRow(dm().caixa, {{"Fecha", QDate::currentDate()}, {"Concept", "HOY"}});
        addRow(dm().caixa, {{"Fecha", QDate::currentDate().addDays(-1)}, {"Concept", "AYER"}});
        addRow(dm().grupos, {{"Codigo", 2.0}, {"Nombre", "AEROBIC"}});
        addRow(dm().tipoc, {{"Codigo", 1.0}, {"Nombre", "PROVEEDORES"}});
        addRow(dm().tipoc, {{"Codigo", 2.0}, {"Nombre", "PRENSA"}});
        addRow(dm().contactos, {{"Codigo", 1.0}, {"Nombre", "CARLOS"}, {"Tipoc", 1.0}});
        addRow(dm().contactos, {{"Codigo", 2.0}, {"Nombre", "BEATRIZ"}, {"Tipoc", 2.0}});
        // Every active table starts whole and on its first row, whatever the rows added above left
        // it on.
        for (const QString &name : dm().datasetNames())
            if (auto *t = qobject_cast<engine::Table *>(dm().dataset(name)); t && t->active()) {
                t->cancelRange();
                t->first();
            }
    }
    // Windows are closed while the main area still exists, and only then is the area cleared and
    // destroyed.
    void TearDown() override
    {
        closeAll();
        core::setMainArea(nullptr);
        area_.reset();
        SharedViews::TearDown();
        qunsetenv("KESTROVA_HOME");
    }

    void closeAll()
    {
        if (!area_)
            return;
        // Closing a subwindow can schedule its deletion, so deferred deletes are delivered at once
        // and the windows' destructors run before the next step.
        area_->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The window of that class, opened as its menu entry opens it.
    QWidget *open(const QString &windowClass)
    {
        // Opens the window as its menu entry does, then returns it if it is open; the result may
        // be null.
        core::abrirventana(windowClass, false);
        return core::ventanaAbierta(windowClass);
    }

    // The primary keys of the rows of the table's view, in its order.
    static QStringList keys(engine::Table *t)
    {
        QStringList out;
        for (t->first(); !t->eof(); t->next()) {
            QStringList k;
            for (const QString &f : t->def().primaryKey)
                k << t->field(f).asString();
            out << k.join(QLatin1Char('/'));
        }
        return out;
    }

    // Null when the name is unknown or its dataset is not a Table.
    engine::Table *table(const QString &name) { return qobject_cast<engine::Table *>(dm().dataset(name)); }
    // Lists compared as one string, so a failure prints both lists whole.
    static std::string text(const QStringList &l) { return l.join(QStringLiteral(" | ")).toStdString(); }

    // A table with no row gets one, with a key and nothing else, so that its lookups have
    // something to find.
    void ensureRow(const QString &name)
    {
        auto t = dm().ownTable(name);
        t->open();
        if (!t->isEmpty())
            return;
        t->append();
        for (const QString &f : t->def().primaryKey) {
            engine::Field &k = t->field(f);
            // String key fields get "K" and date key fields today; any other key field gets 1 only
            // if it has no value yet, so a value set on append is kept.
            if (k.type() == engine::FieldType::String)
                k.setValue(QStringLiteral("K"));
            else if (k.type() == engine::FieldType::Date)
                k.setValue(QDate::currentDate());
            else if (k.isNull())
                k.setValue(1.0);
        }
        t->post();
    }

    // The value of `field` of a row of the table's file outside its view (the first row
    // when the view holds them all).
    QVariant outside(const QString &name, const QString &field)
    {
        engine::Table *t = table(name);
        QSet<QString> shown;
        // Walks the shared view, moving its cursor; values are compared as text.
        for (t->first(); !t->eof(); t->next())
            shown << t->field(field).asString();
        auto whole = dm().ownTable(name);
        whole->open();
        QVariant first;
        for (whole->first(); !whole->eof(); whole->next()) {
            const engine::Field &f = whole->field(field);
            // Rows with no value in the field are skipped; with none left an invalid QVariant is
            // returned.
            if (f.isNull())
                continue;
            if (!first.isValid())
                first = f.value();
            // The first value of the file's order that the view does not show; with every value
            // shown, the first non-null one is returned instead.
            if (!shown.contains(f.asString()))
                return f.value();
        }
        return first;
    }

    // Every lookup field of every registered edit dialog, each run in a dialog made for it.
    QList<KeyLookup> dialogLookups()
    {
        QList<KeyLookup> out;
        for (const QString &cls : core::dialogClasses()) {
            std::unique_ptr<QDialog> made;
            try {
                // A class whose dialog cannot be made here is skipped.
                made.reset(core::makeDialog(cls));
            } catch (const std::exception &) {
                continue;
            }
            auto *d = dynamic_cast<core::TWndDatos *>(made.get());
            if (d)
                for (const core::TWndDatos::Lookup &l : d->lookups()) {
                    QString name;
                    // The lookup table is named by matching the dataset pointer; lookups on a
                    // table not in the data module are skipped.
                    for (const QString &n : dm().datasetNames())
                        if (dm().dataset(n) == l.lookupTable)
                            name = n;
                    if (name.isEmpty())
                        continue;
                    const QString editName = l.edit->objectName();
                    // Only the class and edit name are captured, since the first dialog is
                    // destroyed before any lookup runs.
                    out << KeyLookup{cls + QLatin1Char('.') + editName, name, l.lookupKey, [this, cls, editName](const QVariant &key) {
                                         std::unique_ptr<QDialog> made(core::makeDialog(cls));
                                         auto *d = dynamic_cast<core::TWndDatos *>(made.get());
                                         QStringList told;
                                         // Same steps as runMemberLookups, for the one lookup
                                         // whose edit has this name; break stops after it.
                                         for (const core::TWndDatos::Lookup &l : d->lookups()) {
                                             if (l.edit->objectName() != editName)
                                                 continue;
                                             engine::Table *owner = l.fieldTable ? l.fieldTable : d->table();
                                             if (!owner->editing())
                                                 owner->append();
                                             owner->field(l.field).setValue(key);
                                             asker.told.clear();
                                             if (!d->checkLookup(l.edit) || !asker.told.isEmpty())
                                                 told << (asker.told.isEmpty() ? QStringLiteral("refused")
                                                                               : asker.told.join(QLatin1Char('|')));
                                             else if (owner->field(l.field).asString() != key.toString())
                                                 told << QStringLiteral("the field holds ")
                                                             + owner->field(l.field).asString();
                                             whileOpen();
                                             break;
                                         }
                                         d->reject();
                                         return told;
                                     }};
                }
            // The dialog made only to read its lookups is rejected before its unique_ptr deletes
            // it.
            made->reject();
        }
        return out;
    }

    // A filter box of an open window, typed and left.
    template <class W, class Exit>
    QStringList typedInto(const QString &windowClass, const char *edit, const QVariant &key, Exit exit)
    {
        auto *w = qobject_cast<W *>(open(windowClass));
        if (!w)
            return {QStringLiteral("no window ") + windowClass};
        // `template` is needed because W is a dependent type.
        w->template findChild<QLineEdit *>(QString::fromLatin1(edit))->setText(key.toString());
        asker.told.clear();
        exit(*w);
        QStringList told = asker.told;
        whileOpen();
        w->close();
        // The window's deferred deletion runs here, so the next open of the same class finds no
        // window left over.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return told;
    }

    // Created in SetUp and reset in TearDown after every window in it has closed.
    std::unique_ptr<QMdiArea> area_;
};

// Every narrowing window, listed here or one generated for every browse window's last index, is
// opened and narrowed; each lookup and each piece of work on its table is then run from elsewhere,
// and the window must list what its bar says throughout and give its table back unchanged once
// closed.
TEST_P(EveryWindow, LookupsFindTheirRowWhateverViewAWindowHasAndTheWindowKeepsItsView)
{
    members::registerMembers();
    billing::registerBilling();
    // With the flag set a counter sale works on a note of its own, so it does not move the shared
    // notes table from under another window.
    commercial::ventacontado = true; // a counter sale opens on a note of its own
    const QList<NarrowingWindow> narrowings = {
        {"member browser, letter tab C", "alumnos", QStringLiteral("Tbrwalum1"),
         [](QWidget &w) { static_cast<members::Tbrwalum1 &>(w).tabs()->setCurrentIndex(3); }},
        {"invoices browser, series C", "fcli", QStringLiteral("Tbrwfcli"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwfcli &>(w);
             // Series item 2 is the one named series C.
             b.series()->setCurrentIndex(2);
             b.seriesClick();
         }},
        {"invoices browser, customer 15", "fcli", QStringLiteral("Tbrwfcli"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwfcli &>(w);
             b.codcliente()->setText(QStringLiteral("15"));
             b.codclienteExit();
         }},
        {"sales notes browser, customer 7", "alb", QStringLiteral("Tbrwalb"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwalb &>(w);
             b.codcli()->setText(QStringLiteral("7"));
             b.codcliExit();
         }},
        {"sales notes browser, counter sales", "alb", QStringLiteral("Tbrwalb"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwalb &>(w);
             // Type item 1, applied by the index click, as in the sales notes test above.
             b.tipo()->setCurrentIndex(1);
             b.indiceClick();
         }},
        {"articles browser, family ROP", "art", QStringLiteral("Tbrwart"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwart &>(w);
             b.mcfam()->setText(QStringLiteral("ROP"));
             b.mcfamExit();
         }},
        {"articles browser, in stock", "art", QStringLiteral("Tbrwart"),
         [](QWidget &w) { static_cast<commercial::Tbrwart &>(w).bfiltroClick(true); }},
        {"purchase notes browser, supplier 2", "com", QStringLiteral("Tbrwcom"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwcom &>(w);
             b.codpro()->setText(QStringLiteral("2"));
             b.codproExit();
         }},
        {"supplier invoices browser, supplier 2", "fpro", QStringLiteral("Tbrwfrasprov"),
         [](QWidget &w) {
             auto &b = static_cast<commercial::Tbrwfrasprov &>(w);
             b.codprov()->setText(QStringLiteral("2"));
             b.codprovExit();
         }},
        {"receipts browser, member 2", "pena", QStringLiteral("Tbrwreci"),
         [](QWidget &w) {
             auto &b = static_cast<billing::Tbrwreci &>(w);
             // Index item 1 must be applied before the member filter, so the receipts are searched
             // by member.
             b.findChild<QComboBox *>(QStringLiteral("indice"))->setCurrentIndex(1);
             b.indiceClick();
             b.findChild<QLineEdit *>(QStringLiteral("codcli"))->setText(QStringLiteral("2"));
             b.codcliExit();
         }},
        {"pending receipts browser, member 2", "penda", QStringLiteral("Tbrwpena"),
         [](QWidget &w) {
             auto &b = static_cast<billing::Tbrwpena &>(w);
             b.findChild<QLineEdit *>(QStringLiteral("codcli"))->setText(QStringLiteral("2"));
             b.codcliExit();
         }},
        {"collections of member 2, from the pending receipts", "coba", QStringLiteral("Tbrwcoba"),
         [](QWidget &) {}},
        {"cash book, today", "caixa", QStringLiteral("Tbrwcaixa"),
         [](QWidget &w) {
             auto &b = static_cast<billing::Tbrwcaixa &>(w);
             // The date change is applied by calling its handler, as the date edit's signal would.
             b.findChild<QDateEdit *>(QStringLiteral("mfecha"))->setDate(QDate::currentDate());
             b.mfechaChange();
         }},
        {"teachers' hours, teacher 2", "hprof", QStringLiteral("Tbrwhorasprof"),
         [](QWidget &w) {
             auto &b = static_cast<members::Tbrwhorasprof &>(w);
             b.findChild<QLineEdit *>(QStringLiteral("codprov"))->setText(QStringLiteral("2"));
             b.codprovExit();
         }},
        {"contacts by name, letter tab C", "contactos", QStringLiteral("Tbrwcontacto"),
         [](QWidget &w) {
             auto &b = static_cast<members::Tbrwcontacto &>(w);
             // Index 1 then tab index 3 narrows to names under the tab named C.
             b.indice()->setCurrentIndex(1);
             b.indiceClick();
             b.tabs()->setCurrentIndex(3);
         }},
        {"contacts of type 2", "contactos", QStringLiteral("Tbrwcontacto"),
         [](QWidget &w) {
             auto &b = static_cast<members::Tbrwcontacto &>(w);
             // Index 2 then the type box filters by contact type; type 2 keeps BEATRIZ only.
             b.indice()->setCurrentIndex(2);
             b.indiceClick();
             b.mctipo()->setText(QStringLiteral("2"));
             b.mctipoExit();
         }},
    };

    // Lookups found by making every registered edit dialog; the list below must hold the member
    // lookups the desk uses.
    QList<KeyLookup> lookups = dialogLookups();
    // the member lookups the desk meets every day are among those found
    QStringList found;
    for (const KeyLookup &l : lookups)
        found << l.name;
    for (const char *l : {"Tdlgaccesobonos.valumno", "Tdlgtaquilla.vsocio", "Tdlggrupos1.vcodigo", "Tdlgmedidas.vcodigo",
                          "Tdlgentre.vcodigo", "Tdlgvar.vcliente", "Tdlgalb.mcli", "Tdlgfactura.codcli"})
        EXPECT_TRUE(found.contains(QLatin1String(l))) << l;
    // A lookup of the member table by Codigo, from a window that is not an edit dialog.
    auto member = [](const char *name, std::function<QStringList(const QVariant &)> run) {
        return KeyLookup{QString::fromLatin1(name), QStringLiteral("alumnos"), QStringLiteral("Codigo"), std::move(run)};
    };
    lookups << member("member code change",
                      [&](const QVariant &c) {
                          members::Tdlgcambio d;
                          d.show();
                          d.findChild<QLineEdit *>(QStringLiteral("mref"))->setText(c.toString());
                          asker.told.clear();
                          d.comprobarActual();
                          QStringList told = asker.told;
                          whileOpen();
                          d.reject();
                          return told;
                      })
            << member("invoices browser customer filter",
                      [&](const QVariant &c) {
                          return typedInto<commercial::Tbrwfcli>(QStringLiteral("Tbrwfcli"), "codcliente", c,
                                                                 [](auto &w) { w.codclienteExit(); });
                      })
            << member("sales notes browser customer filter",
                      [&](const QVariant &c) {
                          return typedInto<commercial::Tbrwalb>(QStringLiteral("Tbrwalb"), "codcli", c,
                                                                [](auto &w) { w.codcliExit(); });
                      })
            << member("receipts browser member filter",
                      [&](const QVariant &c) {
                          // This window is not closed through deferred delete here; closeAll
                          // closes it with the narrowing's window.
                          auto *w = qobject_cast<billing::Tbrwreci *>(open(QStringLiteral("Tbrwreci")));
                          w->findChild<QComboBox *>(QStringLiteral("indice"))->setCurrentIndex(1);
                          w->indiceClick();
                          w->findChild<QLineEdit *>(QStringLiteral("codcli"))->setText(c.toString());
                          asker.told.clear();
                          w->codcliExit();
                          QStringList told = asker.told;
                          whileOpen();
                          w->close();
                          return told;
                      })
            << member("pending receipts browser member filter",
                      [&](const QVariant &c) {
                          return typedInto<billing::Tbrwpena>(QStringLiteral("Tbrwpena"), "codcli", c,
                                                              [](auto &w) { w.codcliExit(); });
                      })
            << KeyLookup{QStringLiteral("purchase notes browser supplier filter"), QStringLiteral("pro"),
                         QStringLiteral("CODIGO"),
                         [&](const QVariant &c) {
                             return typedInto<commercial::Tbrwcom>(QStringLiteral("Tbrwcom"), "codpro", c,
                                                                   [](auto &w) { w.codproExit(); });
                         }}
            << KeyLookup{QStringLiteral("supplier invoices browser supplier filter"), QStringLiteral("pro"),
                         QStringLiteral("CODIGO"),
                         [&](const QVariant &c) {
                             return typedInto<commercial::Tbrwfrasprov>(QStringLiteral("Tbrwfrasprov"), "codprov", c,
                                                                        [](auto &w) { w.codprovExit(); });
                         }}
            << KeyLookup{QStringLiteral("articles browser family filter"), QStringLiteral("fam"), QStringLiteral("Codigo"),
                         [&](const QVariant &c) {
                             return typedInto<commercial::Tbrwart>(QStringLiteral("Tbrwart"), "mcfam", c,
                                                                   [](auto &w) { w.mcfamExit(); });
                         }}
            << KeyLookup{QStringLiteral("teachers' hours teacher filter"), QStringLiteral("prof"), QStringLiteral("CODIGO"),
                         [&](const QVariant &c) {
                             return typedInto<members::Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"), "codprov", c,
                                                                      [](auto &w) { w.codprovExit(); });
                         }};

    // prints go to a sink of the test's own
    reports::installDefaultLayouts(home());
    int printed = 0;
    reports::setReportSink([&](const reports::Document &, reports::OutputKind, const QString &, QString *) {
        ++printed;
        return true;
    });
    // Clears the sink on any exit from the test, including an ASSERT ending it early.
    struct SinkOff {
        ~SinkOff() { reports::setReportSink({}); }
    } sinkOff;
    // answers the modal dialog a step opens
    auto whenModal = [](std::function<void(QDialog &)> f) {
        QTimer::singleShot(0, [f] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                f(*d);
        });
    };
    // Member 2 is born on 14 March, so a birthday selection for 14/03 finds them.
    ASSERT_TRUE(dm().alumnos->findKey({2.0}));
    dm().alumnos->edit();
    dm().alumnos->field(QStringLiteral("Fecnac")).setValue(QDate(1990, 3, 14));
    dm().alumnos->post();

    const QList<WorkElsewhere> work = {
        {"birthday letters printed", "alumnos",
         [&] {
             whenModal([this](QDialog &d) {
                 whileOpen();
                 auto *c = qobject_cast<members::Tdlgselcumple *>(&d);
                 // A modal dialog of another class is rejected and nothing else is done with it.
                 if (!c)
                     return d.reject();
                 c->findChild<QLineEdit *>(QStringLiteral("fecha"))->setText(QStringLiteral("14/03/2026"));
                 c->filtrarClick();
                 // All members found are selected before the dialog is accepted.
                 c->todosClick();
                 c->accept();
             });
             core::abrirdialogo(QStringLiteral("Tdlgselcumple"));
         }},
        {"a cash receipt made and printed at the member browser", "pena",
         [&] {
             auto *w = qobject_cast<members::Tbrwalum1 *>(open(QStringLiteral("Tbrwalum1")));
             // The member browser stands on member 3 before the receipt is made for them.
             ASSERT_TRUE(core::localiza(*dm().alumnos, QStringLiteral("Codigo"), 3.0));
             const int before = printed;
             whenModal([this](QDialog &d) {
                 // The receipt dialog gets a total and is accepted; exactly one print must follow.
                 dm().pena->field(QStringLiteral("Total")).setValue(25.0);
                 d.done(QDialog::Accepted);
             });
             w->ireciboClick();
             EXPECT_EQ(printed, before + 1) << asker.told.join(QLatin1Char('|')).toStdString();
             w->close();
         },
         false},
        {"a counter sale opened and left", "alb",
         [&] {
             commercial::ventacontado = true;
             commercial::Tdlgvar sale;
             // The sale gets under way as in the sales notes test, and the window is checked
             // before the sale is left.
             sale.DBGrid1Enter();
             whileOpen();
             sale.reject();
         }},
        {"a collection taken at the pending receipts", "coba",
         [&] {
             auto *w = qobject_cast<billing::Tbrwpena *>(open(QStringLiteral("Tbrwpena")));
             // The collection dialog opened by the click below is checked and then rejected, so no
             // collection is recorded.
             QTimer::singleShot(0, [this] {
                 if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                     whileOpen();
                     d->reject();
                 }
             });
             w->cobrarClick();
         }},
        {"the cash closing opened and left", "caixa",
         [&] {
             QTimer::singleShot(0, [this] {
                 if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                     whileOpen();
                     d->reject();
                 }
             });
             // The cash closing dialog opens modal; the timer set before it checks the window and
             // rejects it.
             core::abrirdialogo(QStringLiteral("Tdlgcierrecaj"));
         }},
    };

    // Each looked-up table gets a row if empty, and the shared table is refreshed so it sees a row
    // posted through a table of the test's own.
    for (const KeyLookup &l : lookups) {
        ensureRow(l.table);
        table(l.table)->refresh();
    }

    // every browse window's index choice: its last item
    QList<NarrowingWindow> all = narrowings;
    // Each browse window whose index box has more than one item adds a case that picks its last
    // item; a window without a table or with a single item adds none.
    for (const QString &cls : core::browseClasses()) {
        auto *w = qobject_cast<core::Twndbrowers *>(open(cls));
        if (w && w->table() && w->indice()->count() > 1)
            for (const QString &n : dm().datasetNames())
                if (dm().dataset(n) == w->table()) {
                    // The case is named by class and the last item's text; the table is named by
                    // matching its dataset pointer, as in dialogLookups.
                    all << NarrowingWindow{cls.toStdString() + ", index "
                                               + w->indice()->itemText(w->indice()->count() - 1).toStdString(),
                                           nullptr, cls, [](QWidget &w) {
                                               auto &b = static_cast<core::Twndbrowers &>(w);
                                               b.indice()->setCurrentIndex(b.indice()->count() - 1);
                                               b.indiceClick();
                                           }};
                    all.last().tableName = n;
                }
        // Each browse window is closed before the next class opens.
        closeAll();
    }

    for (const NarrowingWindow &n : all) {
        SCOPED_TRACE(n.name);
        const QString tableName = n.table ? QString::fromLatin1(n.table) : n.tableName;
        engine::Table *t = table(tableName);
        ASSERT_NE(t, nullptr);
        // The table's view before the window opens; closing the window must return it to this.
        const engine::Table::View before = t->view();
        QWidget *w = nullptr;
        // The collections window opens from the pending receipts, on the member they stand on.
        if (n.windowClass == QLatin1String("Tbrwcoba")) {
            // the collections of the member the pending receipts stand on
            auto *p = qobject_cast<billing::Tbrwpena *>(open(QStringLiteral("Tbrwpena")));
            ASSERT_NE(p, nullptr);
            // The pending receipts stand on member 2 before collections are asked for.
            ASSERT_TRUE(dm().penda->findKey({2.0}));
            p->cobrosClick();
            w = core::ventanaAbierta(n.windowClass);
            // The pending receipts window is closed and deleted, so only the collections window is
            // left open.
            p->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            w = open(n.windowClass);
        }
        ASSERT_NE(w, nullptr) << n.windowClass.toStdString();
        n.narrow(*w);
        QCoreApplication::processEvents();
        const QStringList lists = keys(t);
        const QStringList rows = gridRows(w, t);
        // A window with no grid bound to the table cannot show whether its view held.
        EXPECT_NE(rows, QStringList{QStringLiteral("no grid on the table")});
        int checked = 0;
        whileOpen_ = [&] {
            ++checked;
            EXPECT_EQ(text(gridRows(w, t)), text(rows)) << "the window lists what its bar says while the other is open";
        };
        // For a listed narrowing, keys equal to the whole file's mean the window narrowed nothing,
        // so the case fails and its checks are not run; generated index cases may only reorder and
        // skip this.
        if (n.table) {
            auto whole = dm().ownTable(tableName);
            whole->open();
            if (lists == keys(whole.get())) {
                ADD_FAILURE() << "the window does not narrow its table";
                closeAll();
                continue;
            }
        }
        for (const KeyLookup &l : lookups) {
            if (l.table != tableName)
                continue;
            SCOPED_TRACE(l.name.toStdString());
            // A key value outside the window's view, chosen fresh for each lookup.
            const QVariant key = outside(l.table, l.field);
            checked = 0;
            // Every lookup must find its key, whatever the window narrowed.
            EXPECT_EQ(text(l.run(key)), "") << "looking up " << key.toString().toStdString();
            // The hook must have run, so the window was compared while the lookup's window was
            // open.
            EXPECT_GT(checked, 0) << "checked while the lookup's window was open";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // After the lookup's window has gone and its events are handled, the narrowed view
            // must still list the same keys in the same order.
            EXPECT_EQ(text(keys(t)), text(lists)) << "the window lists what its bar says after the other window closed";
        }
        for (const WorkElsewhere &x : work) {
            if (QLatin1String(x.table) != tableName)
                continue;
            SCOPED_TRACE(x.name);
            checked = 0;
            x.run();
            // The hook ran exactly when the work is marked as checking while open.
            EXPECT_EQ(checked > 0, x.checkedWhileOpen) << "checked while the work was under way";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // The work must leave the narrowed view as it was.
            EXPECT_EQ(text(keys(t)), text(lists)) << "the window lists what its bar says after work elsewhere";
        }
        // The hook refers to this case's window and is cleared before the window closes.
        whileOpen_ = nullptr;
        closeAll();
        // Closing every window must leave the table's view as it was before the window opened.
        EXPECT_TRUE(t->view() == before) << "the window gives its table back as it found it";
    }
}

// TEST_P cases run only once their suite is instantiated; the macro instantiates each fixture.
KESTROVA_ENGINES(SharedViews);
KESTROVA_ENGINES(EveryWindow);
