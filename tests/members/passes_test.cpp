// Passes and the access window: the checks of a pass at the desk, choosing a pass in the
// grid, by the picker or by typing it, the use counted on OK (once, even from two desks),
// the code of a new pass definition, and lockers.

#include "members_fixture.h"
#include "desk_driver.h"
#include "controls/dbgrid.h"
#include "core/forms/dialog.h"
#include "core/mainwindow/screens.h"
#include "engine/table.h"
#include "members/forms/lockers.h"
#include "members/forms/passes.h"
#include "members/passrules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

using members::EstadoBono;

class Passes : public memberstest::MembersFixture {
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // ANA (1) carries the barcode "0001" that the access window copies to its Barras field,
        // and LUIS (2) holds no pass here. Pass definitions 3 and 4 allow 10 and 5 uses.
        addMember(1, QStringLiteral("ANA"), {{"Barra", QStringLiteral("0001")}});
        addMember(2, QStringLiteral("LUIS"));
        addRow(dm().bonos, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("DIEZ SESIONES")}, {"Unidades", 10.0}});
        addRow(dm().bonos, {{"Codigo", 4.0}, {"Nombre", QStringLiteral("CINCO SESIONES")}, {"Unidades", 5.0}});
        // ANA has one use left on pass 3 (9 of 10) and pass 4 already spent (5 of 5). Most tests
        // below depend on these two counts.
        addHolding(1, 3, 10, 9);
        addHolding(1, 4, 5, 5);
    }
    void addHolding(double member, double pass, double max, double used)
    {
        // A holding is keyed by member code and pass code. Used is the count already spent and Max
        // is the most that may be spent.
        addRow(dm().lsocbon, {{"Codigo", member}, {"Codigob", pass}, {"Max", max}, {"Utilizado", used}});
    }
    double used(double member, double pass)
    {
        // This is a fresh table on the test's own connection, so it reads what was stored and not
        // what the module's buffers hold.
        engine::Table t(*db_, QStringLiteral("lalubonos.db"));
        t.open();
        // -1 marks a missing holding row, so a test can tell it apart from a holding with zero
        // uses.
        return t.findKey({member, pass}) ? t.field(QStringLiteral("Utilizado")).asFloat() : -1;
    }
    // An access of the member with the pass, typed and not saved yet.
    static void typeAccess(engine::Table &acc, double member, double pass)
    {
        // The row is left in insert state and never posted. Callers pass it to registrarAcceso and
        // cancel it afterwards if it is still being edited.
        acc.open();
        acc.append();
        acc.field(QStringLiteral("Socio")).setValue(member);
        acc.field(QStringLiteral("Bono")).setValue(pass);
        acc.field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    }
    // Access rows stored: member and pass of each.
    QList<QPair<double, double>> accesses()
    {
        QList<QPair<double, double>> out;
        engine::Table t(*db_, QStringLiteral("acceso.db"));
        t.open();
        // Rows come back in the table's own order, and the tests compare whole lists against that
        // order.
        for (t.first(); !t.eof(); t.next())
            out << qMakePair(t.field(QStringLiteral("Socio")).asFloat(), t.field(QStringLiteral("Bono")).asFloat());
        return out;
    }
    // Runs the access window from the menu; `act` works in it while it is open.
    void access(const std::function<void(members::Tdlgaccesobonos *)> &act)
    {
        // The hook is queued before the window opens, because open runs the dialog modally and
        // returns only once it closes. If `act` leaves the window open, the hook rejects it so the
        // test cannot hang.
        onNextDialog([act](QDialog *d) {
            auto *w = qobject_cast<members::Tdlgaccesobonos *>(d);
            ASSERT_NE(w, nullptr);
            act(w);
            if (w->isVisible())
                w->reject();
        });
        // This fails when Screens has no entry for the class or the window cannot be opened.
        ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tdlgaccesobonos")));
    }
    bool enterMember(members::Tdlgaccesobonos *w, const QVariant &code)
    {
        // The code is written into the module's access row and then put through the same lookup
        // check the member field runs. The window's verdict is returned; false means the member
        // was refused.
        dm().accesog->field(QStringLiteral("Socio")).setValue(code);
        return w->checkLookup(w->findChild<QLineEdit *>(QStringLiteral("valumno")));
    }
};

TEST_P(Passes, ChecksOfAPassAtTheDesk)
{
    // LUIS now holds pass 4 with Max 0, so a holding that allows no uses counts as spent even with
    // nothing used.
    addHolding(2, 4, 0, 0);
    // Each case traces one branch. 1/3 has a use left, 1/4 and 2/4 are spent, 2/3 and 0/3 have no
    // holding row, and 1/9 and 1/0 have no pass definition. NoExiste wins even though ANA also
    // holds no pass 9.
    const struct {
        double member, pass;
        EstadoBono state;
        const char *message;
    } cases[] = {
        {1, 3, EstadoBono::Valido, ""},
        {1, 4, EstadoBono::Finalizado, " Este bono ha finalizado. Debe adquirir otro "},
        {2, 3, EstadoBono::SinBono, " Socio sin bono o no es valido "},
        {2, 4, EstadoBono::Finalizado, " Este bono ha finalizado. Debe adquirir otro "},
        {0, 3, EstadoBono::SinBono, " Socio sin bono o no es valido "},
        {1, 9, EstadoBono::NoExiste, "Bono no existe"},
        {1, 0, EstadoBono::NoExiste, "Bono no existe"},
    };
    for (const auto &c : cases) {
        const EstadoBono s = members::comprobarBono(*db_, c.member, c.pass);
        EXPECT_EQ(s, c.state) << c.member << "/" << c.pass;
        // mensajeBono gives an empty text for Valido. The other texts are compared exactly,
        // including their leading and trailing spaces.
        EXPECT_EQ(members::mensajeBono(s), QString::fromLatin1(c.message));
    }
}

TEST_P(Passes, ChosenPassCountsOneUseUntilItIsSpent)
{
    access([&](members::Tdlgaccesobonos *w) {
        EXPECT_EQ(core::selbono, 0) << "no pass chosen on opening";
        EXPECT_FALSE(w->lalu()->active()) << "an empty grid until a member is entered";
        ASSERT_TRUE(enterMember(w, 1.0));
        EXPECT_EQ(w->lalu()->rowCount(), 2);
        EXPECT_EQ(dm().accesog->field(QStringLiteral("Barras")).asString(), QStringLiteral("0001"));
        // This puts the grid on ANA's pass 3 row, so the next click chooses that pass.
        ASSERT_TRUE(w->lalu()->findKey({1.0, 3.0}));
        w->masClick();
        EXPECT_EQ(asker.told.value(0), QStringLiteral(" Bono seleccionado 3"));
        // Accepting stores the access and counts the use, which takes pass 3 from 9 to 10 of 10.
        w->accept();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(used(1, 3), 10);
    EXPECT_EQ(accesses(), (QList<QPair<double, double>>{{1, 3}}));

    asker.told.clear();
    access([&](members::Tdlgaccesobonos *w) {
        ASSERT_TRUE(enterMember(w, 1.0));
        ASSERT_TRUE(w->lalu()->findKey({1.0, 3.0}));
        w->masClick();
        // A second session finds pass 3 full: the button refuses it and leaves no pass chosen.
        EXPECT_EQ(asker.told.value(0), QStringLiteral(" Bono completado. Debe adquirir otro "));
        EXPECT_EQ(core::selbono, 0);
        dm().accesog->field(QStringLiteral("Bono")).setValue(3.0);
        // Typing the spent pass in the pass field is refused too, with the spent message rather
        // than the completed one.
        EXPECT_FALSE(w->vbonoExit());
        EXPECT_EQ(asker.told.value(1), QStringLiteral(" Este bono ha finalizado. Debe adquirir otro "));
        // This answer is queued for any question the window asks when the helper rejects it.
        asker.answers = {controls::Button::Yes};
    });
    EXPECT_EQ(used(1, 3), 10);
    EXPECT_EQ(accesses().size(), 1) << "the cancelled access is not stored";
}

TEST_P(Passes, MemberMustExistAndChangingItClearsTheChoice)
{
    access([&](members::Tdlgaccesobonos *w) {
        // Zero, an empty value and an unknown code are all refused with the same message.
        for (const QVariant &code : {QVariant(0.0), QVariant(), QVariant(7.0)}) {
            asker.told.clear();
            EXPECT_FALSE(enterMember(w, code)) << code.toString().toStdString();
            EXPECT_EQ(asker.told.value(0), QStringLiteral("Socio no existe"));
        }
        ASSERT_TRUE(enterMember(w, 1.0));
        ASSERT_TRUE(w->lalu()->findKey({1.0, 3.0}));
        w->masClick();
        EXPECT_EQ(core::selbono, 3);
        // Switching to LUIS clears everything ANA's choice had set: the chosen pass, the Bono
        // field, the grid and the barcode.
        ASSERT_TRUE(enterMember(w, 2.0));
        EXPECT_EQ(core::selbono, 0) << "another member: the pass chosen no longer counts";
        EXPECT_EQ(dm().accesog->field(QStringLiteral("Bono")).asFloat(), 0);
        EXPECT_TRUE(w->lalu()->isEmpty()) << "the grid lists the new member's passes";
        EXPECT_TRUE(dm().accesog->field(QStringLiteral("Barras")).asString().isEmpty());
        w->masClick();
        // With an empty grid there is no row to choose, so the button reports the pass as
        // completed.
        EXPECT_EQ(asker.told.last(), QStringLiteral(" Bono completado. Debe adquirir otro ")) << "an empty grid";
        w->accept();
    });
    // The access for LUIS is stored with pass 0, and ANA's pass 3 stays at 9 because the earlier
    // choice was dropped.
    EXPECT_EQ(accesses(), (QList<QPair<double, double>>{{2, 0}})) << "an access without a pass counts no use";
    EXPECT_EQ(used(1, 3), 9);
}

TEST_P(Passes, TypedPassThatPassesItsChecksIsChosen)
{
    access([&](members::Tdlgaccesobonos *w) {
        ASSERT_TRUE(enterMember(w, 1.0));
        // Pass 9 has no definition, so leaving the field fails and no pass is chosen.
        dm().accesog->field(QStringLiteral("Bono")).setValue(9.0);
        EXPECT_FALSE(w->vbonoExit());
        EXPECT_EQ(asker.told.value(0), QStringLiteral("Bono no existe"));
        dm().accesog->field(QStringLiteral("Bono")).setValue(3.0);
        // Pass 3 has one use left, so it passes its checks and becomes the chosen pass without the
        // grid being touched.
        EXPECT_TRUE(w->vbonoExit());
        EXPECT_EQ(core::selbono, 3);
        w->accept();
    });
    EXPECT_EQ(used(1, 3), 10);
}

TEST_P(Passes, PickerChoosesThePass)
{
    access([&](members::Tdlgaccesobonos *w) {
        ASSERT_TRUE(enterMember(w, 1.0));
        // The picker runs modally inside bbonoClick, so this hook is queued first. It types key 3
        // and double-clicks to pick that row.
        QTimer::singleShot(0, [] {
            auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            picker->claveChange(QStringLiteral("3"));
            picker->DBGrid1DblClick();
        });
        w->bbonoClick();
        EXPECT_EQ(core::selbono, 3);
        // Picking both chooses the pass and writes it into the access row's Bono field.
        EXPECT_EQ(dm().accesog->field(QStringLiteral("Bono")).asFloat(), 3);
        w->accept();
    });
    EXPECT_EQ(used(1, 3), 10);
}

// A person at the desk: the member typed, the pass chosen one of the ways the window offers,
// Aceptar clicked. The pass was just sold at the counter, so no use is recorded yet.
TEST_P(Passes, EveryWayOfChoosingAPassCountsItsUseFromEmpty)
{
    addMember(5, QStringLiteral("MARTA"));
    // MARTA's holding gets no Utilizado value, so it starts empty, and each way below must count
    // from there.
    addRow(dm().lsocbon, {{"Codigo", 5.0}, {"Codigob", 3.0}, {"Max", 10.0}});
    testutil::MainWindowDriver desk;
    testutil::FocusTakingAsker boxes(asker);
    // This types into whatever has focus, presses Return and lets the events run, as a person
    // moving from field to field would.
    auto type = [](const QString &text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    auto row = [](members::Tdlgaccesobonos *w) {
        auto *grid = w->findChild<controls::DBGrid *>(QStringLiteral("DBGrid1"));
        // This returns the grid and the centre of its first cell, in viewport coordinates for the
        // mouse calls.
        return std::pair{grid, grid->visualRect(grid->model()->index(0, 0)).center()};
    };
    const struct {
        const char *way;
        std::function<void(members::Tdlgaccesobonos *)> choose;
    } ways[] = {
        {"typed in the pass field",
         [&](members::Tdlgaccesobonos *) {
             // A bare Return leaves the date field, which follows the member field, so the next
             // text lands in the pass field.
             type(QString()); // the date as it stands
             type(QStringLiteral("3"));
         }},
        {"double click in the grid",
         [&](members::Tdlgaccesobonos *w) {
             auto [grid, at] = row(w);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
             QCoreApplication::processEvents();
         }},
        {"row clicked, then the button",
         [&](members::Tdlgaccesobonos *w) {
             auto [grid, at] = row(w);
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("mas")), Qt::LeftButton);
             QCoreApplication::processEvents();
         }},
    };
    // Each way adds one use to a single holding: 1, then 2, then 3. Access row k-1 must be the
    // k-th access stored.
    double expected = 0;
    for (const auto &c : ways) {
        SCOPED_TRACE(c.way);
        asker.told.clear();
        ASSERT_TRUE(desk.menu(QStringLiteral("Acceso socios con bonos"), [&](QDialog *d) {
            auto *w = qobject_cast<members::Tdlgaccesobonos *>(d);
            ASSERT_NE(w, nullptr);
            // Focus starts on the member field, and `type` depends on that.
            ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("valumno"));
            type(QStringLiteral("5"));
            // The grid must show MARTA's single holding before a pass is chosen.
            ASSERT_EQ(w->lalu()->rowCount(), 1);
            c.choose(w);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            // If the window stays open, the messages it showed are printed to explain why.
            EXPECT_FALSE(w->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
        }));
        ++expected;
        EXPECT_EQ(used(5, 3), expected) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(accesses().value(int(expected) - 1), qMakePair(5.0, 3.0));
    }
    // opened again, the window lists the uses counted
    ASSERT_TRUE(desk.menu(QStringLiteral("Acceso socios con bonos"), [&](QDialog *d) {
        auto *w = qobject_cast<members::Tdlgaccesobonos *>(d);
        type(QStringLiteral("5"));
        auto [grid, at] = row(w);
        // Column 3 of the first row shows the used count, which is 3 after the three ways.
        EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral("3"));
        // This answer is queued for the question raised when the reopened window is closed without
        // accepting.
        asker.answers = {controls::Button::Yes};
    }));
    EXPECT_EQ(accesses().size(), 3);
}

TEST_P(Passes, TwoDesksNeverSpendTheLastUseTwice)
{
    // A second connection plays the other desk. Both desks read the holding while it still shows 9
    // of 10.
    auto db2 = connect();
    // both desks have read the pass with one use left
    engine::Table seen1(*db_, QStringLiteral("lalubonos.db")), seen2(*db2, QStringLiteral("lalubonos.db"));
    seen1.open();
    seen2.open();
    ASSERT_TRUE(seen1.findKey({1.0, 3.0}));
    ASSERT_TRUE(seen2.findKey({1.0, 3.0}));
    EXPECT_EQ(seen2.field(QStringLiteral("Utilizado")).asFloat(), 9);

    engine::Table acc1(*db_, QStringLiteral("acceso.db")), acc2(*db2, QStringLiteral("acceso.db"));
    for (engine::Table *a : {&acc1, &acc2}) {
        a->open();
        a->append();
        a->field(QStringLiteral("Socio")).setValue(1.0);
        a->field(QStringLiteral("Bono")).setValue(3.0);
        a->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    }
    // The first desk takes the last use, and an empty text means it was accepted.
    EXPECT_EQ(members::registrarAcceso(*db_, acc1, true), QString());
    // The second desk is refused even though it read 9 earlier, so the count is judged on the row
    // as stored, not on seen2.
    EXPECT_EQ(members::registrarAcceso(*db2, acc2, true), QStringLiteral(" Este bono ha finalizado. Debe adquirir otro "));
    // A refused access is neither posted nor cancelled, and the pass typed is kept.
    EXPECT_EQ(acc2.state(), engine::State::Insert) << "the refused access stays as typed";
    EXPECT_EQ(acc2.field(QStringLiteral("Bono")).asFloat(), 3);
    EXPECT_EQ(used(1, 3), 10);
    EXPECT_EQ(accesses(), (QList<QPair<double, double>>{{1, 3}}));
    acc2.cancel();

    // a member who holds no such pass: nothing stored either
    acc2.append();
    acc2.field(QStringLiteral("Socio")).setValue(2.0);
    acc2.field(QStringLiteral("Bono")).setValue(3.0);
    // LUIS holds no pass 3, so he is refused before anything is counted.
    EXPECT_EQ(members::registrarAcceso(*db2, acc2, true), QStringLiteral(" Socio sin bono o no es valido "));
    EXPECT_EQ(accesses().size(), 1);
    acc2.cancel();
}

// Another desk books a use of the same pass after this desk found the pass row and before
// it locks it: this desk judges the uses left, and counts, on the row as it stands then.
TEST_P(Passes, UsesLeftAreJudgedOnThePassRowReadUnderTheLock)
{
    const struct {
        double usedBefore;
        QString refusal;
        double usedAfter;
        int accessesStored;
    } cases[] = {
        {9, QStringLiteral(" Este bono ha finalizado. Debe adquirir otro "), 10, 0},
        {8, QString(), 10, 1},
    };
    auto db2 = connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.usedBefore);
        {
            engine::Table t(*db_, QStringLiteral("lalubonos.db"));
            t.open();
            ASSERT_TRUE(t.findKey({1.0, 3.0}));
            t.edit();
            t.field(QStringLiteral("Utilizado")).setValue(c.usedBefore);
            t.post();
        }
        const int stored = int(accesses().size());
        engine::Table acc(*db_, QStringLiteral("acceso.db"));
        typeAccess(acc, 1, 3);
        bool landed = false;
        // The fourth argument runs inside registrarAcceso, after the holding row is found and
        // before it is locked. `landed` proves it ran.
        const QString reason = members::registrarAcceso(*db_, acc, true, [&] {
            engine::Table other(*db2, QStringLiteral("lalubonos.db"));
            other.open();
            ASSERT_TRUE(other.findKey({1.0, 3.0}));
            other.edit();
            other.field(QStringLiteral("Utilizado")).setValue(other.field(QStringLiteral("Utilizado")).asFloat() + 1);
            other.post();
            landed = true;
        });
        EXPECT_TRUE(landed);
        EXPECT_EQ(reason, c.refusal);
        EXPECT_EQ(used(1, 3), c.usedAfter);
        EXPECT_EQ(accesses().size(), stored + c.accessesStored);
        // A refused access is still in insert state, so it is cancelled before the next case.
        if (acc.editing())
            acc.cancel();
    }
}

// Another desk gives this pass row to another member (a change of member code) or to
// another pass after this desk found it and before it locks it: nothing is charged, and
// the row, now someone else's, keeps its uses.
TEST_P(Passes, APassRowGivenElsewhereToAnotherMemberOrPassIsNotCharged)
{
    const struct {
        const char *field;
        double value;
    } cases[] = {{"Codigo", 2}, {"Codigob", 5}};
    auto db2 = connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const double before = used(1, 3);
        engine::Table acc(*db_, QStringLiteral("acceso.db"));
        typeAccess(acc, 1, 3);
        const int stored = int(accesses().size());
        const QString reason = members::registrarAcceso(*db_, acc, true, [&] {
            engine::Table other(*db2, QStringLiteral("lalubonos.db"));
            other.open();
            ASSERT_TRUE(other.findKey({1.0, 3.0}));
            other.edit();
            other.field(QString::fromLatin1(c.field)).setValue(c.value);
            other.post();
        });
        // Once the row has moved, this desk finds no holding for 1/3 and stores no access.
        EXPECT_EQ(reason, QStringLiteral(" Socio sin bono o no es valido "));
        EXPECT_EQ(accesses().size(), stored);
        // the row where it went, uses as they were; then back for the next case
        engine::Table t(*db_, QStringLiteral("lalubonos.db"));
        t.open();
        // The row is looked up under its new key, {2,3} after a member change or {1,5} after a
        // pass change.
        ASSERT_TRUE(t.findKey(c.field == QLatin1String("Codigo") ? QVariantList{c.value, 3.0} : QVariantList{1.0, c.value}));
        EXPECT_EQ(t.field(QStringLiteral("Utilizado")).asFloat(), before);
        t.edit();
        // The moved field is set back to member 1 or pass 3, so the next case starts from ANA's
        // holding again.
        t.field(QString::fromLatin1(c.field)).setValue(c.field == QLatin1String("Codigo") ? 1.0 : 3.0);
        t.post();
        if (acc.editing())
            acc.cancel();
    }
}

TEST_P(Passes, NewPassCodeIsAboveEveryPassMembersHold)
{
    // LUIS holds pass 8, which has no definition, so the proposed code has to look past the
    // definitions to the holdings.
    addHolding(2, 8, 10, 0);
    auto *w = openWindow<core::Twndbrowers>(QStringLiteral("Tbrwbonos"));
    ASSERT_NE(w, nullptr);
    // The second index is chosen before adding, so the proposal is tested with the browse in that
    // order.
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    double proposed = 0;
    // The code is read while the data dialog is showing, and rejecting it leaves nothing stored.
    onNextDialog([&](QDialog *d) {
        proposed = dm().bonos->field(QStringLiteral("Codigo")).asFloat();
        d->reject();
    });
    w->nuevoClick();
    // The highest pass held is 8, so the new code is 9.
    EXPECT_EQ(proposed, 9);
}

TEST_P(Passes, PassDefinitionCodeZeroIsRefused)
{
    // An unsaved definition row gives checkKey a record to judge.
    dm().bonos->append();
    members::Tdlgbonos d;
    d.show();
    dm().bonos->field(QStringLiteral("Codigo")).setValue(0.0);
    EXPECT_FALSE(d.checkKey());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));
    d.reject();
}

TEST_P(Passes, LockerNeedsAMemberThatExists)
{
    addRow(dm().taquillas, {{"Codigo", 4.0}, {"Tipo", QStringLiteral("A")}, {"Socio", 1.0}});
    auto *w = openWindow<core::Twndbrowers>(QStringLiteral("Tbrwtaquilla"));
    ASSERT_NE(w, nullptr);
    onNextDialog([&](QDialog *d) {
        // Locker 4 is the highest, so the new locker is numbered 5, and the module's selected
        // locker follows it.
        EXPECT_EQ(dm().taquillas->field(QStringLiteral("Codigo")).asFloat(), 5) << "highest number + 1";
        EXPECT_EQ(core::seltaquilla, 5);
        auto *dlg = qobject_cast<core::TWndDatos *>(d);
        auto *vsocio = d->findChild<QLineEdit *>(QStringLiteral("vsocio"));
        const struct {
            QVariant member;
            bool ok;
        } cases[] = {{QVariant(), false}, {0.0, false}, {9.0, false}, {2.0, true}};
        for (const auto &c : cases) {
            asker.told.clear();
            dm().taquillas->field(QStringLiteral("Socio")).setValue(c.member);
            EXPECT_EQ(dlg->checkLookup(vsocio), c.ok) << c.member.toString().toStdString();
            EXPECT_EQ(asker.told.value(0), c.ok ? QString() : QStringLiteral("Socio no válido"));
        }
        EXPECT_EQ(dm().taquillas->field(QStringLiteral("nomsocio")).asString(), QStringLiteral("LUIS"));
        d->accept();
    });
    w->nuevoClick();
    // Accepting stored locker 5. Editing it again must keep its number field locked.
    ASSERT_TRUE(dm().taquillas->findKey({5.0}));
    dm().taquillas->edit();
    members::Tdlgtaquilla d;
    d.show();
    EXPECT_FALSE(d.findChild<QLineEdit *>(QStringLiteral("vcodigo"))->isEnabled()) << "a locker keeps its number";
    d.reject();
}

TEST_P(Passes, MenuEntriesOpenTheirWindows)
{
    area()->show();
    const char *const browsers[] = {"Tbrwprof", "Tbrwhorasprof", "Tbrwgrupos", "Tbrwbonos", "Tbrwtaquilla"};
    for (const char *cls : browsers)
        EXPECT_TRUE(core::Screens::instance().open(QString::fromLatin1(cls))) << cls;
    // Each of the five browsers opens as its own sub-window in the main area.
    EXPECT_EQ(area()->subWindowList().size(), 5);
    area()->closeAllSubWindows();
    access([&](members::Tdlgaccesobonos *) {
        // The access row already exists before the window shows, dated today and with the time
        // filled in.
        EXPECT_EQ(dm().accesog->state(), engine::State::Insert) << "the menu appends the access row first";
        EXPECT_EQ(dm().accesog->field(QStringLiteral("Fecha")).asDate(), QDate::currentDate());
        EXPECT_FALSE(dm().accesog->field(QStringLiteral("Hora")).isNull());
        asker.answers = {controls::Button::Yes};
    });
    // The window was closed without accepting, so the appended row was not stored.
    EXPECT_TRUE(accesses().isEmpty()) << "cancelled: no access stored";
}

KESTROVA_ENGINES(Passes);

} // namespace
