// The pickers other windows use: activities, price tables, payment methods and members,
// each opened with abrirventana in pick mode and handing back the chosen key; and the
// menu entries the subsystem registers.

#include "members_fixture.h"
#include "controls/dbgrid.h"
#include "core/forms/browse.h"
#include "core/forms/dialog.h"
#include "core/mainwindow/screens.h"
#include "engine/table.h"
#include "members/forms/alum1brw.h"
#include "members/forms/lettertabs.h"
#include "settle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

using core::Twndbrowers;

namespace {

class Pickers : public memberstest::MembersFixture {
protected:
    int rowsShown(Twndbrowers *w) { return w->grid()->model()->rowCount(); }
};

TEST_P(Pickers, MenuEntriesOpenTheBrowsers)
{
    for (const char *cls : {"Tbrwacti", "Tbrwprec", "Tbrwfpag", "Tbrwalum1"}) {
        ASSERT_TRUE(core::Screens::instance().has(QString::fromLatin1(cls))) << cls;
        EXPECT_TRUE(core::Screens::instance().open(QString::fromLatin1(cls)));
    }
    EXPECT_EQ(area()->subWindowList().size(), 4);
}

TEST_P(Pickers, PaymentMethodPickerForCollectionsListsOnlyCashDeskMethods)
{
    // With this row the table holds three methods, two of them with Caja "S", so the collections
    // pick is expected to hide the third.
    addRow(dm().fpago, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("BIZUM")}, {"Caja", QStringLiteral("S")}});
    // The pick reads these globals: the collections flag narrows the list, selporcodigo false
    // makes it open in name order, and selfpago is zeroed so a stale value cannot pass for the
    // pick.
    core::fpagocobro = true;
    core::selporcodigo = false;
    core::selfpago = 0;
    pick(QStringLiteral("Tbrwfpag"), [&](Twndbrowers *w) {
        EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Nombre"));
        EXPECT_EQ(rowsShown(w), 2) << "CONTADO and BIZUM, not the bank transfer";
        // "BI" searches the name order and can only land on BIZUM; the double click then hands
        // back its code, 3.
        w->claveChange(QStringLiteral("BI"));
        w->DBGrid1DblClick();
    });
    // Put back at once, because it is a global and left true it would narrow every later
    // payment-method pick.
    core::fpagocobro = false;
    EXPECT_EQ(core::selfpago, 3);
    // The shared table is left standing on the chosen row, but with its primary order restored and
    // no range, as the next checks show.
    EXPECT_EQ(dm().fpago->field(QStringLiteral("Codigo")).asFloat(), 3) << "the table stands on the pick";
    EXPECT_EQ(dm().fpago->indexName(), QString()) << "primary order again";
    EXPECT_FALSE(dm().fpago->hasRange());

    // With the collections flag off and code order on, all three methods show, the one hidden
    // above included.
    core::selporcodigo = true;
    core::selfpago = 0;
    pick(QStringLiteral("Tbrwfpag"), [&](Twndbrowers *w) {
        EXPECT_EQ(rowsShown(w), 3);
        w->claveChange(QStringLiteral("X2")); // letters on the code item search code 0
        // No method has code 0, and the codes are 1, 2 and 3, so the cursor is expected on code 1,
        // the lowest.
        EXPECT_EQ(dm().fpago->field(QStringLiteral("Codigo")).asFloat(), 1);
        // "2" finds the method the collections pick hid, and it can be picked here.
        w->claveChange(QStringLiteral("2"));
        w->DBGrid1DblClick();
    });
    EXPECT_EQ(core::selfpago, 2);
}

TEST_P(Pickers, NewPaymentMethodGoesToTheCashBookByDefault)
{
    // Opened as a plain browser, not in pick mode.
    core::abrirventana(QStringLiteral("Tbrwfpag"), false);
    auto *w = qobject_cast<Twndbrowers *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    QString caja;
    // Runs once the edit dialog opens, so Caja is read while the new row is still being inserted;
    // rejecting then discards the row.
    onNextDialog([&](QDialog *d) {
        caja = dm().fpago->field(QStringLiteral("Caja")).asString();
        d->reject();
    });
    w->nuevoClick();
    EXPECT_EQ(caja, QStringLiteral("S"));
}

TEST_P(Pickers, ActivityAndPriceTablePickersHandBackTheCode)
{
    // The activity names sort opposite to their codes: name order puts ZUM first, while code order
    // would put AER first.
    addPriceTable(QStringLiteral("01"), 10);
    addPriceTable(QStringLiteral("02"), 20);
    addActivity(QStringLiteral("ZUM"), QStringLiteral("AAA ZUMBA"), QStringLiteral("01"));
    addActivity(QStringLiteral("AER"), QStringLiteral("ZZZ AEROBIC"), QStringLiteral("02"));
    core::selporcodigo = false;
    core::selacti = QStringLiteral("viejo");
    core::selacti.clear();
    pick(QStringLiteral("Tbrwacti"), [&](Twndbrowers *w) {
        EXPECT_EQ(dm().acti->indexName(), QStringLiteral("NOM")) << "name order when not picking by code";
        // In NOM order the first row is AAA ZUMBA, so the pick must return ZUM, not AER.
        dm().acti->first();
        w->DBGrid1DblClick();
    });
    EXPECT_EQ(core::selacti, QStringLiteral("ZUM"));

    core::selporcodigo = true;
    core::selprecio.clear();
    pick(QStringLiteral("Tbrwprec"), [&](Twndbrowers *w) {
        w->claveChange(QStringLiteral("02")); // codes are searched as text
        w->DBGrid1DblClick();
    });
    EXPECT_EQ(core::selprecio, QStringLiteral("02"));

    core::selprecio.clear();
    // The empty callback lets the picker close without a double click.
    pick(QStringLiteral("Tbrwprec"), [&](Twndbrowers *) {});
    EXPECT_TRUE(core::selprecio.isEmpty()) << "closing picks nothing";
}

TEST_P(Pickers, MemberPickerReturnsTheChosenMember)
{
    // Names sort differently from codes; in name order "GO" can only match GOMEZ, code 2.
    addMember(1, QStringLiteral("PEREZ"));
    addMember(2, QStringLiteral("GOMEZ"));
    addMember(3, QStringLiteral("ALONSO"));
    core::selporcodigo = false;
    core::selalumno = 0;
    pick(QStringLiteral("Tbrwalum1"), [&](Twndbrowers *w) {
        EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Nombre"));
        w->claveChange(QStringLiteral("GO"));
        w->DBGrid1DblClick();
    });
    EXPECT_EQ(core::selalumno, 2);
    // Besides the global, the shared members table is left standing on the picked member.
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 2);

    core::selalumno = 0;
    pick(QStringLiteral("Tbrwalum1"), [&](Twndbrowers *) {});
    EXPECT_EQ(core::selalumno, 0) << "closing picks nothing";
}

TEST_P(Pickers, MemberAddedAndCancelledInsideThePickerIsNoPick)
{
    addMember(1, QStringLiteral("PEREZ"));
    // Registers a plain data window over the same table for Tdlgalum1, so the new row can be read
    // and driven through onNextDialog.
    core::registerDialog(QStringLiteral("Tdlgalum1"), [this] { return new core::TWndDatos(dm().alumnos); });
    core::selalumno = 0;
    double proposed = 0;
    pick(QStringLiteral("Tbrwalum1"), [&](Twndbrowers *w) {
        onNextDialog([&](QDialog *d) {
            // Read while the dialog is open: the proposed code is the highest existing one, 1,
            // plus one.
            proposed = core::selalumno;
            d->reject();
        });
        w->nuevoClick();
    });
    EXPECT_EQ(proposed, 2);
    // Cancelling the added member is no pick, even though a code had been proposed.
    EXPECT_EQ(core::selalumno, 0);

    pick(QStringLiteral("Tbrwalum1"), [&](Twndbrowers *w) {
        onNextDialog([&](QDialog *d) {
            // This time the member is named and kept, and the picker returns its code, 2.
            dm().alumnos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVO"));
            d->accept();
        });
        w->nuevoClick();
    });
    EXPECT_EQ(core::selalumno, 2) << "a member kept inside the picker comes back as picked";
}

TEST_P(Pickers, NewMemberIsPresetFromTheSettings)
{
    // The settings row supplies the province copied into new members.
    engine::Table *p = dm().params;
    p->first();
    p->edit();
    p->field(QStringLiteral("PROVINCIA")).setValue(QStringLiteral("VALENCIA"));
    p->post();
    // Member 7 is the highest code, so the new member is expected to get 8.
    addMember(7, QStringLiteral("PEREZ"));
    core::registerDialog(QStringLiteral("Tdlgalum1"), [this] { return new core::TWndDatos(dm().alumnos); });
    core::abrirventana(QStringLiteral("Tbrwalum1"), false);
    auto *w = qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    QVariantList seen;
    onNextDialog([&](QDialog *d) {
        // Read inside the dialog, before anything is posted, so the values show what the insert
        // preset.
        for (const char *f : {"Codigo", "PROVINCIA", "PRB", "Pc", "Eb", "Activo"})
            seen << dm().alumnos->field(QString::fromLatin1(f)).value();
        seen << dm().alumnos->field(QStringLiteral("Falta")).asDate();
        d->reject();
    });
    w->nuevoClick();
    ASSERT_EQ(seen.size(), 7);
    EXPECT_EQ(seen[0].toDouble(), 8);
    EXPECT_EQ(seen[1].toString(), QStringLiteral("VALENCIA"));
    // PROVINCIA and PRB both take the settings' province; Pc starts at 1, Eb at "E", Activo empty
    // and Falta today.
    EXPECT_EQ(seen[2].toString(), QStringLiteral("VALENCIA"));
    EXPECT_EQ(seen[3].toDouble(), 1);
    EXPECT_EQ(seen[4].toString(), QStringLiteral("E"));
    EXPECT_TRUE(seen[5].toString().isEmpty());
    EXPECT_EQ(seen[6].toDate(), QDate::currentDate());
}

TEST_P(Pickers, DeletingAMemberAsksWhetherToKeepIt)
{
    addMember(1, QStringLiteral("PEREZ"));
    addMember(2, QStringLiteral("GOMEZ"));
    core::abrirventana(QStringLiteral("Tbrwalum1"), false);
    auto *w = qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    // The delete acts on the row the table stands on, so member 1 is found first.
    dm().alumnos->findKey({1.0});
    // Two questions are answered Yes; the second one asked is the one about moving the member to
    // the leavers' history.
    asker.answers = {controls::Button::Yes, controls::Button::Yes};
    w->borrarClick();
    EXPECT_EQ(asker.asked.value(1), QStringLiteral("¿Pasar socio al historico de bajas?"));
    dm().alumnos->first();
    dm().alumnos->findKey({2.0});
    // No to that second question: member 2 is still deleted, but nothing is written to bajas.
    asker.answers = {controls::Button::Yes, controls::Button::No};
    w->borrarClick();
    EXPECT_TRUE(dm().alumnos->isEmpty());
    // A separate Table on bajas.DB reads what was stored, apart from the windows' tables.
    engine::Table bajas(*db_, QStringLiteral("bajas.DB"));
    bajas.open();
    EXPECT_TRUE(bajas.findKey({1.0}));
    EXPECT_FALSE(bajas.findKey({2.0})) << "answered No: no trace";
}

TEST_P(Pickers, LetterTabsNarrowTheListAndTheActiveCount)
{
    // CABRERA and CHAVEZ share "C"; only CHAVEZ starts with "Ch".
    addMember(1, QStringLiteral("CABRERA"), {{"Activo", QStringLiteral("S")}});
    addMember(2, QStringLiteral("CHAVEZ"), {{"Activo", QStringLiteral("S")}});
    addMember(3, QStringLiteral("DIAZ"), {{"Activo", QStringLiteral("S")}});
    core::abrirventana(QStringLiteral("Tbrwalum1"), false);
    auto *w = qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    // Choosing a letter tab also switches the list to name order.
    w->tabs()->setCurrentIndex(members::LetterTabs::letters().indexOf(QStringLiteral("Ch")));
    EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Nombre"));
    EXPECT_EQ(rowsShown(w), 1);
    // The "C" tab takes both C names, CHAVEZ included, so two rows show.
    w->tabs()->setCurrentIndex(members::LetterTabs::letters().indexOf(QStringLiteral("C")));
    EXPECT_EQ(rowsShown(w), 2);
    // The active count follows the tab: the two active members under "C", shown as the input box's
    // text.
    w->sclienteClick();
    EXPECT_EQ(asker.inputTexts, QStringList{QStringLiteral("2")});
    // Tab 0 lifts the letter filter, and all three rows are back.
    w->tabs()->setCurrentIndex(0);
    EXPECT_EQ(rowsShown(w), 3);
}

// "Activos" shows the count in an input box captioned "Socios activos" under its prompt;
// what is typed there changes nothing.
TEST_P(Pickers, TheActiveCountIsShownInAnInputBox)
{
    addMember(1, QStringLiteral("CABRERA"), {{"Activo", QStringLiteral("S")}});
    addMember(2, QStringLiteral("CHAVEZ"), {{"Activo", QStringLiteral("N")}});
    // CHAVEZ is inactive, so only two of the three members count.
    addMember(3, QStringLiteral("DIAZ"), {{"Activo", QStringLiteral("S")}});
    core::abrirventana(QStringLiteral("Tbrwalum1"), false);
    auto *w = qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    // Text queued for the input box; what is typed there must be ignored.
    asker.typed = {QStringLiteral("99")};
    auto *activos = w->findChild<QToolButton *>(QStringLiteral("scliente"));
    ASSERT_NE(activos, nullptr);
    // Clicked through the real tool button, found by its object name, so the path is the one a
    // user takes.
    activos->click();
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(asker.prompts, QStringList{QStringLiteral("Nº de socios activos actualmente")});
    EXPECT_EQ(asker.captions, QStringList{QStringLiteral("Socios activos")});
    EXPECT_EQ(asker.inputTexts, QStringList{QStringLiteral("2")});
    // The typed 99 neither filters nor changes the list: all three members still show.
    EXPECT_EQ(rowsShown(w), 3);
}

// Entering the search box starts a new search: what was typed before is gone.
TEST_P(Pickers, TheSearchBoxEmptiesWhenItIsEntered)
{
    addMember(1, QStringLiteral("CABRERA"));
    addMember(2, QStringLiteral("DIAZ"));
    members::Tbrwalum1 browser; // a window of its own, so that it is the active one
    auto *w = &browser;
    w->show();
    ASSERT_TRUE(testutil::settle(w));
    auto *clave = w->findChild<QLineEdit *>(QStringLiteral("clave"));
    ASSERT_NE(clave, nullptr);
    // The second index, applied by indiceClick, makes the typed letters search by name: "di" finds
    // DIAZ, code 2.
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    clave->setFocus(Qt::MouseFocusReason); // the person clicks the search box
    QTest::keyClicks(clave, QStringLiteral("di"));
    // Typed in lowercase, held in uppercase.
    EXPECT_EQ(clave->text(), QStringLiteral("DI"));
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 2);
    QTest::keyClick(clave, Qt::Key_Return); // on to the list
    // Leaving the box by moving focus does not clear it.
    w->grid()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(clave->text(), QStringLiteral("DI")) << "leaving keeps the text";
    clave->setFocus(Qt::MouseFocusReason); // and back into the search box
    // Entering with a mouse focus reason clears it; the BacktabFocusReason case below shows the
    // keyboard does the same.
    EXPECT_TRUE(clave->text().isEmpty());
    w->grid()->setFocus(Qt::TabFocusReason);
    clave->setText(QStringLiteral("C"));
    clave->setFocus(Qt::BacktabFocusReason); // by the keyboard too
    EXPECT_TRUE(clave->text().isEmpty());
    // Clearing the box does not move the table: it still stands on DIAZ.
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 2) << "the list stays where it was";
}

TEST_P(Pickers, SendSmsQueuesTheChosenMembersInListOrder)
{
    // Code order is DIAZ, CABRERA, CHAVEZ, ABAD; name order would be ABAD, CABRERA, CHAVEZ, DIAZ.
    addMember(1, QStringLiteral("DIAZ"), {{"TELEFONO", QStringLiteral("600000001")}});
    addMember(2, QStringLiteral("CABRERA"), {{"TELEFONO", QStringLiteral("600000002")}});
    addMember(3, QStringLiteral("CHAVEZ"), {{"TELEFONO", QStringLiteral("600000003")}});
    addMember(4, QStringLiteral("ABAD"), {{"TELEFONO", QStringLiteral("600000004")}});
    engine::Table &queue = *dm().tmpsms;
    queue.open();
    // A row left in the queue; the send must replace it rather than add to it.
    queue.append();
    queue.field(QStringLiteral("A")).setValue(QStringLiteral("699999999")); // left from an earlier send
    queue.post();

    QStringList seen;
    int opened = 0;
    // The factory registered for Tdlgsmsv takes a snapshot of the queue each time it runs and
    // counts the runs.
    core::registerDialog(QStringLiteral("Tdlgsmsv"), [&] {
        ++opened;
        seen.clear();
        for (queue.first(); !queue.eof(); queue.next())
            seen << queue.field(QStringLiteral("Fecha")).asDate().toString(Qt::ISODate) + QLatin1Char(' ')
                    + queue.field(QStringLiteral("Nombre")).asString() + QLatin1Char(' ')
                    + queue.field(QStringLiteral("A")).asString();
        auto *d = new QDialog;
        // Rejected as soon as the event loop runs, so the dialog closes by itself.
        QTimer::singleShot(0, d, &QDialog::reject);
        return d;
    });
    core::abrirventana(QStringLiteral("Tbrwalum1"), false);
    auto *w = qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    auto *button = w->findChild<QToolButton *>(QStringLiteral("sms"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // Replaces the grid selection with whole rows, chosen by model row number.
    auto choose = [&](std::initializer_list<int> rows) {
        w->grid()->selectionModel()->clearSelection();
        for (int r : rows)
            w->grid()->selectionModel()->select(w->grid()->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    // code order; the rows are chosen out of order, the queue follows the list
    choose({3, 0});
    button->click();
    EXPECT_EQ(opened, 1);
    // Rows 3 and 0 are ABAD and DIAZ; the queue holds DIAZ then ABAD, each dated today, and the
    // leftover row is gone.
    EXPECT_EQ(seen, (QStringList{today + QStringLiteral(" DIAZ 600000001"), today + QStringLiteral(" ABAD 600000004")}));
    EXPECT_TRUE(dm().alumnos->eof()) << "the list stands past its last member";

    // a letter tab: the rows count from the first member of that letter
    w->tabs()->setCurrentIndex(members::LetterTabs::letters().indexOf(QStringLiteral("C")));
    // Under "C", in name order, row 0 is CABRERA and row 1 is CHAVEZ.
    ASSERT_EQ(rowsShown(w), 2);
    choose({1});
    button->click();
    EXPECT_EQ(seen, (QStringList{today + QStringLiteral(" CHAVEZ 600000003")}));

    // nothing chosen: an empty queue and no dialog
    choose({});
    button->click();
    // With nothing chosen the dialog count stays at 2, yet the queue is still emptied.
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(queue.isEmpty());
}

KESTROVA_ENGINES(Pickers);

} // namespace
