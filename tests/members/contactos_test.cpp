// Contacts and contact types: the type filter and letter tabs of the contact browser,
// its pickers, and the contact dialog's checks.

#include "members_fixture.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/screens.h"
#include "engine/table.h"
#include "members/forms/contactos.h"
#include "members/forms/lettertabs.h"
#include "settle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Tests the contact browser and contact dialog against six contacts seeded in SetUp: three of type
// 3 (PROVEEDORES), two of type 5 (CLUBES) and one of type 0, which no contact type has. browser()
// opens the non-modal browser through abrirventana. listed() walks the contactos table from first
// to eof, so each check sees whatever filter, range and order the browser has left on it.
// chooseTab selects a letter tab by its place in LetterTabs::letters(true). Pickers and new-record
// dialogs are driven from zero-delay timers queued before the call that opens them.
class Contacts : public memberstest::MembersFixture {
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        // A skipped engine or a failed base SetUp leaves nothing to seed, so no rows are added.
        if (IsSkipped() || HasFatalFailure())
            return;
        addRow(dm().tipoc, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("PROVEEDORES")}});
        addRow(dm().tipoc, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("CLUBES")}});
        // Each tuple is code, name and type. Within a type, name order differs from code order:
        // type 3 by name is 5, 3, 1.
        const QList<std::tuple<double, const char *, double>> rows{{1, "ZARAGOZA DEPORTES", 3}, {2, "ATLETICO", 5},
                                                                   {3, "BALONES SL", 3},        {4, "SIN TIPO", 0},
                                                                   {5, "ALFOMBRAS", 3},         {6, "BOLERA", 5}};
        for (const auto &[code, name, type] : rows)
            addRow(dm().contactos, {{"Codigo", code}, {"Nombre", QString::fromLatin1(name)}, {"Tipoc", type}});
    }
    members::Tbrwcontacto *browser()
    {
        core::abrirventana(QStringLiteral("Tbrwcontacto"), false);
        // The browser is expected to be the only sub-window in the area, since the first one is
        // taken.
        return qobject_cast<members::Tbrwcontacto *>(area()->subWindowList().first()->widget());
    }
    QList<double> listed()
    {
        QList<double> out;
        engine::Table &t = *dm().contactos;
        // This moves the table's shared cursor and leaves it at eof.
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Codigo")).asFloat();
        return out;
    }
    void chooseTab(members::Tbrwcontacto *w, const QString &letter)
    {
        // The tabs are taken to follow the order of LetterTabs::letters(true), so a letter's index
        // in that list is also its tab index.
        w->tabs()->setCurrentIndex(members::LetterTabs::letters(true).indexOf(letter));
    }
};

TEST_P(Contacts, TheTypeFilterListsOneTypeByNameAndZeroLiftsIt)
{
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->panelTipo()->isVisibleTo(w));
    // Index 2 is the type order. Only this order shows the type panel; its type field starts at 0,
    // meaning no filter, and the grid marks the title of column 6 in yellow but not column 1.
    w->indice()->setCurrentIndex(2);
    w->indiceClick();
    EXPECT_TRUE(w->panelTipo()->isVisibleTo(w));
    EXPECT_EQ(w->mctipo()->text(), QStringLiteral("0"));
    EXPECT_EQ(w->grid()->titleColor(6), QColor(Qt::yellow));
    EXPECT_NE(w->grid()->titleColor(1), QColor(Qt::yellow));
    EXPECT_EQ(listed().size(), 6);

    // mctipoExit checks the typed type on leaving the field and returns whether it was accepted. A
    // known type fills in its name and narrows the list to that type in name order.
    w->mctipo()->setText(QStringLiteral("3"));
    EXPECT_TRUE(w->mctipoExit());
    EXPECT_EQ(w->mntipo()->text(), QStringLiteral("PROVEEDORES"));
    EXPECT_EQ(listed(), (QList<double>{5, 3, 1})) << "type 3 in name order";

    // a letter ranges the names within the type
    chooseTab(w, QStringLiteral("B"));
    EXPECT_EQ(listed(), QList<double>{3});
    chooseTab(w, QStringLiteral("*"));
    EXPECT_EQ(listed(), (QList<double>{5, 3, 1}));

    // Type 9 does not exist, so the exit is refused and the earlier filter on type 3 stays as it
    // was.
    w->mctipo()->setText(QStringLiteral("9"));
    EXPECT_FALSE(w->mctipoExit());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Tipo de contacto"));
    EXPECT_EQ(listed(), (QList<double>{5, 3, 1})) << "an unknown type changes nothing";

    // Both "0" and an empty field must lift the filter. Each pass first filters on type 5 (2
    // ATLETICO, 6 BOLERA) so that every lift starts from a narrowed list.
    for (const char *lift : {"0", ""}) {
        w->mctipo()->setText(QStringLiteral("5"));
        ASSERT_TRUE(w->mctipoExit());
        EXPECT_EQ(listed(), (QList<double>{2, 6}));
        w->mctipo()->setText(QString::fromLatin1(lift));
        EXPECT_TRUE(w->mctipoExit());
        EXPECT_TRUE(w->mntipo()->text().isEmpty());
        EXPECT_EQ(listed().size(), 6) << "'" << lift << "' lifts the filter";
    }

    // the type picker: a pick names the type and lists only its contacts
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(dm().tipoc->findKey({3.0}));
        picker->DBGrid1DblClick();
    });
    w->btipoClick();
    EXPECT_EQ(w->mctipo()->text(), QStringLiteral("3"));
    EXPECT_EQ(w->mntipo()->text(), QStringLiteral("PROVEEDORES"));
    EXPECT_EQ(listed(), (QList<double>{5, 3, 1}));

    // another order hides the panel and drops the type
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    EXPECT_FALSE(w->panelTipo()->isVisibleTo(w));
    chooseTab(w, QStringLiteral("B"));
    EXPECT_EQ(listed(), (QList<double>{3, 6}));
    // Index 0 is the code order, where the letter tabs leave all six contacts listed.
    w->indice()->setCurrentIndex(0);
    w->indiceClick();
    chooseTab(w, QStringLiteral("B"));
    EXPECT_EQ(listed().size(), 6) << "on the code order the tabs do nothing";
}

TEST_P(Contacts, NewProposesTheHighestCodeWhateverTheOrderAndThePickerReturnsIt)
{
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    // While the type 5 filter shows only codes 2 and 6, the proposed code is still 7, one above
    // the highest of all six contacts.
    w->indice()->setCurrentIndex(2);
    w->indiceClick();
    w->mctipo()->setText(QStringLiteral("5"));
    ASSERT_TRUE(w->mctipoExit());
    double proposed = 0;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<core::TWndDatos *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        proposed = dm().contactos->field(QStringLiteral("Codigo")).asFloat();
        d->reject();
    });
    w->nuevoClick();
    EXPECT_EQ(proposed, 7);

    // the contact picker hands back the contact chosen
    w->close();
    core::selcontacto = 0;
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<members::Tbrwcontacto *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(dm().contactos->findKey({6.0}));
        picker->DBGrid1DblClick();
    });
    core::abrirventana(QStringLiteral("Tbrwcontacto"), true);
    EXPECT_EQ(core::selcontacto, 6);
    // The pick also leaves the contactos cursor on the chosen row.
    EXPECT_EQ(dm().contactos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("BOLERA"));
}

TEST_P(Contacts, TheDialogChecksItsCodeAndType)
{
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwtipocon")));
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwcontacto")));
    // Contact 4 has type 0. The dialog is built over it in edit state, so field values set here go
    // straight into the record being edited.
    ASSERT_TRUE(dm().contactos->findKey({4.0}));
    dm().contactos->edit();
    members::Tdlgcontacto d;
    auto *tipoc = d.findChild<QLineEdit *>(QStringLiteral("Tipoc"));
    ASSERT_NE(tipoc, nullptr);
    // checkLookup on the Tipoc control checks the type field against the contact types: 9 fails
    // with a message, while 3 passes and fills the lookup field ntipoc with the type's name.
    dm().contactos->field(QStringLiteral("Tipoc")).setValue(9.0);
    EXPECT_FALSE(d.checkLookup(tipoc));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Tipo de contacto no válido"));
    dm().contactos->field(QStringLiteral("Tipoc")).setValue(3.0);
    EXPECT_TRUE(d.checkLookup(tipoc));
    EXPECT_EQ(dm().contactos->field(QStringLiteral("ntipoc")).asString(), QStringLiteral("PROVEEDORES"));
    // checkKey refuses code 0, which gives the second message in told.
    dm().contactos->field(QStringLiteral("Codigo")).setValue(0.0);
    EXPECT_FALSE(d.checkKey());
    EXPECT_EQ(asker.told.value(1), QStringLiteral("Codigo no válido"));
    // cancel discards the values set on contact 4.
    dm().contactos->cancel();
}

// The contacts' letter tabs spell the double L "LL"; it lists the names that begin with it.
TEST_P(Contacts, TheDoubleLTabReadsLL)
{
    // LLANOS starts with the double L and LUGO with a single L, which tells the LL tab apart from
    // the L tab.
    addRow(dm().contactos, {{"Codigo", 7.0}, {"Nombre", QStringLiteral("LLANOS")}});
    addRow(dm().contactos, {{"Codigo", 8.0}, {"Nombre", QStringLiteral("LUGO")}});
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    QStringList tabs;
    for (int i = 0; i < w->tabs()->count(); ++i)
        tabs << w->tabs()->tabText(i);
    const int ll = tabs.indexOf(QStringLiteral("LL"));
    // On failure, all the tab captions are printed to show where LL went.
    ASSERT_GE(ll, 0) << tabs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tabs.value(ll - 1), QStringLiteral("L"));
    EXPECT_EQ(tabs.value(ll + 1), QStringLiteral("M"));
    EXPECT_FALSE(tabs.contains(QStringLiteral("Ll")));
    EXPECT_TRUE(tabs.contains(QStringLiteral("Ch")));
    // Index 1 is the name order, where the letter tabs range the list.
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    w->tabs()->setCurrentIndex(ll);
    EXPECT_EQ(listed(), QList<double>{7});
    // The L tab lists both LLANOS (7) and LUGO (8), while the LL tab lists only LLANOS.
    w->tabs()->setCurrentIndex(ll - 1);
    EXPECT_EQ(listed(), (QList<double>{7, 8}));
}

// Entering the contact dialog's pages, by their tabs or by the keyboard, puts the focus on
// the NIF of the general page and on the notes.
TEST_P(Contacts, TheDialogsPagesFocusTheNifAndTheNotes)
{
    ASSERT_TRUE(dm().contactos->findKey({4.0}));
    dm().contactos->edit();
    members::Tdlgcontacto d;
    d.show();
    // The focus checks need the dialog shown and settle to succeed first.
    ASSERT_TRUE(testutil::settle(&d));
    auto *pc1 = d.findChild<QTabWidget *>(QStringLiteral("pc1"));
    ASSERT_NE(pc1, nullptr);
    // Gives an empty name when no widget has focus, so a missing focus fails the comparison
    // instead of dereferencing null.
    auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    // Clicks the centre of tab i, then waits briefly so the focus change happens before it is
    // read.
    auto clickTab = [&](int i) {
        QTest::mouseClick(pc1->tabBar(), Qt::LeftButton, {}, pc1->tabBar()->tabRect(i).center());
        QTest::qWait(10);
    };
    // the keyboard reaches the page control
    pc1->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::qWait(10);
    EXPECT_EQ(focusName(), QStringLiteral("Cif"));
    clickTab(1);
    EXPECT_EQ(focusName(), QStringLiteral("Notas"));
    clickTab(0);
    EXPECT_EQ(focusName(), QStringLiteral("Cif"));
    // Focus is moved away first, so re-clicking the tab already shown must still bring it back to
    // Cif.
    d.findChild<QLineEdit *>(QStringLiteral("vnombre"))->setFocus();
    clickTab(0); // the page already shown
    EXPECT_EQ(focusName(), QStringLiteral("Cif"));
    d.reject();
}

KESTROVA_ENGINES(Contacts);

} // namespace
