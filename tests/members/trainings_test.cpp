// Member trainings: a routine copied into a day's lines once per change of code, each day
// showing its own lines, the checks, deleting and cancelling taking the lines written.

#include "fitness_fixture.h"
#include "core/mainwindow/menutable.h"
#include "core/mainwindow/screens.h"
#include "members/fitness.h"
#include "members/forms/trainings.h"
#include "settle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Each test starts with members 7 and 8 and two routines: routine 1 with three lines and routine 2
// with one.
class Trainings : public memberstest::FitnessFixture {
protected:
    void SetUp() override
    {
        FitnessFixture::SetUp();
        // Returns early when the base setup was skipped or failed, so no rows are added to a
        // fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        addMember(7, QStringLiteral("MARTA RUIZ"));
        addMember(8, QStringLiteral("ANA SOLA"));
        addRoutine(1, QStringLiteral("FUERZA"));
        addRoutine(2, QStringLiteral("CARDIO"));
        // The numbers after the name are Tiempo, Series, Repeticiones and Carga, as the copy check
        // reads them back: 5, 3, 12 and 40.
        addRoutineLine(1, 10, QStringLiteral("SENTADILLA"), 5, 3, 12, 40);
        addRoutineLine(1, 11, QStringLiteral("PRESS"), 6, 4, 10, 30);
        addRoutineLine(1, 12, QStringLiteral("REMO"), 7, 3, 8, 25);
        addRoutineLine(2, 20, QStringLiteral("BICI"), 30, 1, 1, 0);
    }

    members::Tbrwentre *browser() { return open<members::Tbrwentre>(QStringLiteral("Tbrwentre")); }

    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        // Selects all first, so the typed text replaces what was there.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A new training of `member` through the browser; `inside` runs after the member is in.
    void newTraining(double member, const std::function<void(members::Tdlgentre *)> &inside)
    {
        auto *w = browser();
        ASSERT_NE(w, nullptr);
        // The member code is typed and must pass checkKey; only then does inside run.
        const bool seen = whileOpen<members::Tdlgentre>([w] { w->nuevoClick(); }, [&](members::Tdlgentre *d) {
            type(d->findChild<QLineEdit *>(QStringLiteral("vcodigo")), QString::number(member));
            ASSERT_TRUE(d->checkKey());
            inside(d);
        });
        ASSERT_TRUE(seen);
    }
    bool assign(members::Tdlgentre *d, int day, const QString &routine)
    {
        type(d->rutina(day), routine);
        // salirRutina is what leaving the day's routine box runs, and its result says whether the
        // code was accepted.
        return d->salirRutina(day);
    }
    // The lines of a member as stored: "day:exercise name" in the order written.
    QStringList stored(double member)
    {
        // Reads the stored lines through a separate Table, ranged on the member.
        engine::Table t(*db_, QStringLiteral("entrenamientos_socios.db"));
        t.open();
        t.setRange({member}, {member});
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QStringLiteral("%1:%2").arg(t.field(QStringLiteral("Dia")).asInteger())
                       .arg(t.field(QStringLiteral("Nombree")).asString());
        return out;
    }
};

TEST_P(Trainings, ARoutineIsCopiedOnceIntoTheDayWithItsValues)
{
    newTraining(7, [&](members::Tdlgentre *d) {
        ASSERT_TRUE(assign(d, 1, QStringLiteral("1")));
        // Leaving again with the code unchanged must not copy a second time: there are three
        // lines, not six.
        ASSERT_TRUE(d->salirRutina(1)) << "leaving again with the same code";
        engine::Table *l = d->lineas(1);
        EXPECT_EQ(l->recordCount(), 3);
        l->first();
        // Each copied line takes the member, the day and the routine line's values, plus the
        // routine's code and name.
        EXPECT_EQ(l->field(QStringLiteral("Socio")).asFloat(), 7);
        EXPECT_EQ(l->field(QStringLiteral("Dia")).asFloat(), 1);
        EXPECT_EQ(l->field(QStringLiteral("Ejercicio")).asFloat(), 10);
        EXPECT_EQ(l->field(QStringLiteral("Nombree")).asString(), QStringLiteral("SENTADILLA"));
        EXPECT_EQ(l->field(QStringLiteral("Tiempo")).asFloat(), 5);
        EXPECT_EQ(l->field(QStringLiteral("Series")).asFloat(), 3);
        EXPECT_EQ(l->field(QStringLiteral("Repeticiones")).asFloat(), 12);
        EXPECT_EQ(l->field(QStringLiteral("Carga")).asFloat(), 40);
        EXPECT_EQ(l->field(QStringLiteral("Rutina")).asFloat(), 1);
        EXPECT_EQ(l->field(QStringLiteral("Nombrer")).asString(), QStringLiteral("FUERZA"));
        d->accept();
    });
    EXPECT_EQ(stored(7), (QStringList{"1:SENTADILLA", "1:PRESS", "1:REMO"}));
    engine::Table t(*db_, QStringLiteral("entrenamientos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({7.0}));
    EXPECT_EQ(t.field(QStringLiteral("Nombre")).asString(), QStringLiteral("MARTA RUIZ"));
    EXPECT_EQ(t.field(QStringLiteral("R1")).asFloat(), 1);
    // The header row keeps Monday's routine code and name in R1 and N1.
    EXPECT_EQ(t.field(QStringLiteral("N1")).asString(), QStringLiteral("FUERZA"));
    // editing it, leaving Monday's routine unchanged copies nothing; another routine is added
    auto *w = browser();
    ASSERT_TRUE(dm().entre->findKey({7.0}));
    whileOpen<members::Tdlgentre>([w] { w->editarClick(); }, [&](members::Tdlgentre *d) {
        // When editing, the member cannot be changed and focus starts on the name.
        EXPECT_FALSE(d->findChild<QWidget *>(QStringLiteral("vcodigo"))->isEnabled());
        EXPECT_EQ(d->focusWidget()->objectName(), QStringLiteral("vnombre"));
        // The code is the same as the one stored, so nothing is copied.
        ASSERT_TRUE(d->salirRutina(1));
        EXPECT_EQ(d->lineas(1)->recordCount(), 3);
        // A different routine is added after Monday's lines, and the earlier three stay.
        ASSERT_TRUE(assign(d, 1, QStringLiteral("2")));
        d->accept();
    });
    EXPECT_EQ(stored(7), (QStringList{"1:SENTADILLA", "1:PRESS", "1:REMO", "1:BICI"}));
}

TEST_P(Trainings, EachDayShowsAndKeepsItsOwnRoutine)
{
    newTraining(7, [&](members::Tdlgentre *d) {
        // Each tab text carries a space on each side.
        const QStringList days{" Lunes ", " Martes ", " Miercoles ", " Jueves ", " Viernes ", " Sabado ", " Domingo "};
        ASSERT_EQ(d->pages()->count(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(d->pages()->tabText(i), days[i]);
        ASSERT_TRUE(assign(d, 1, QStringLiteral("1")));
        ASSERT_TRUE(assign(d, 3, QStringLiteral("2")));
        EXPECT_EQ(d->lineas(1)->recordCount(), 3);
        EXPECT_EQ(d->lineas(3)->recordCount(), 1);
        // A day without a routine has no lines.
        EXPECT_TRUE(d->lineas(2)->isEmpty());
        d->accept();
    });
    EXPECT_EQ(stored(7), (QStringList{"1:SENTADILLA", "1:PRESS", "1:REMO", "3:BICI"}));
    auto *w = browser();
    ASSERT_TRUE(dm().entre->findKey({7.0}));
    whileOpen<members::Tdlgentre>([w] { w->editarClick(); }, [&](members::Tdlgentre *d) {
        EXPECT_EQ(d->rutina(1)->text(), QStringLiteral("1"));
        EXPECT_EQ(d->rutina(3)->text(), QStringLiteral("2"));
        // The routine's name is shown beside the day's code.
        EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("vnrutina3"))->text(), QStringLiteral("CARDIO"));
        EXPECT_TRUE(d->rutina(2)->text().isEmpty());
        ASSERT_EQ(d->lineas(3)->recordCount(), 1);
        // Leaving Wednesday's own stored routine again copies nothing.
        ASSERT_TRUE(d->salirRutina(3)) << "the day's own routine again";
        EXPECT_EQ(d->lineas(3)->recordCount(), 1);
        // a line typed into Sunday's grid belongs to Sunday
        engine::Table *sunday = d->lineas(7);
        // A line appended in Sunday's table is stored with Dia 7.
        sunday->append();
        sunday->field(QStringLiteral("Nombree")).setValue(QStringLiteral("ESTIRAR"));
        d->accept();
    });
    EXPECT_EQ(stored(7), (QStringList{"1:SENTADILLA", "1:PRESS", "1:REMO", "3:BICI", "7:ESTIRAR"}));
    engine::Table t(*db_, QStringLiteral("entrenamientos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({7.0}));
    EXPECT_EQ(t.field(QStringLiteral("R1")).asFloat(), 1) << "R1 stays Monday's";
}

TEST_P(Trainings, ACancelledNewTrainingLeavesNoLinesAndTouchesNoOthers)
{
    // A line of member 8, which the cancelled training must not touch.
    addRow(dm().lentre, {{"Socio", 8.0}, {"Dia", 1.0}, {"Nombree", QStringLiteral("OTRA")}});
    newTraining(7, [&](members::Tdlgentre *d) {
        ASSERT_TRUE(assign(d, 1, QStringLiteral("1")));
        ASSERT_TRUE(assign(d, 2, QStringLiteral("2")));
        // Rejecting the new training takes back the four lines copied to days 1 and 2, and the
        // header row.
        d->reject();
    });
    EXPECT_TRUE(stored(7).isEmpty());
    EXPECT_EQ(stored(8), QStringList{"1:OTRA"});
    EXPECT_EQ(countRows(QStringLiteral("entrenamientos.db"), QStringLiteral("Socio"), 7), 0);
    // lines written before the member is changed go to the member kept
    newTraining(7, [&](members::Tdlgentre *d) {
        ASSERT_TRUE(assign(d, 1, QStringLiteral("2")));
        // The member changes to 8 after a line was copied; checkKey moves that line to member 8,
        // so day 1 now also shows member 8's OTRA.
        type(d->findChild<QLineEdit *>(QStringLiteral("vcodigo")), QStringLiteral("8"));
        ASSERT_TRUE(d->checkKey());
        EXPECT_EQ(d->lineas(1)->recordCount(), 2) << "member 8's line and the copied one";
        d->accept();
    });
    EXPECT_TRUE(stored(7).isEmpty());
    // Member 7 ends up with nothing; member 8 has both lines.
    EXPECT_EQ(stored(8), (QStringList{"1:OTRA", "1:BICI"}));
}

TEST_P(Trainings, OnlyTheLinesSomebodyTypedAreStored)
{
    newTraining(7, [&](members::Tdlgentre *d) {
        // the day tabs take the focus, and a line is started that nobody types into
        EXPECT_TRUE(testutil::settle(d));
        // Putting focus on the tab bar starts a new day-1 line with nothing typed into it.
        d->pages()->tabBar()->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(d->lineas(1)->editing());
        // Right moves to the next day before Aceptar is clicked.
        QTest::keyClick(d->pages()->tabBar(), Qt::Key_Right);
        QTest::mouseClick(d->aceptar(), Qt::LeftButton);
    });
    EXPECT_TRUE(stored(7).isEmpty());
    // The header row is stored, but the untouched line is not.
    EXPECT_EQ(countRows(QStringLiteral("entrenamientos.db"), QStringLiteral("Socio"), 7), 1);

    newTraining(8, [&](members::Tdlgentre *d) {
        EXPECT_TRUE(testutil::settle(d));
        d->pages()->tabBar()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(d->lineas(1)->editing());
        // A line given a name before Aceptar is stored.
        d->lineas(1)->field(QStringLiteral("Nombree")).setValue(QStringLiteral("ESTIRAR"));
        QTest::mouseClick(d->aceptar(), Qt::LeftButton);
    });
    EXPECT_EQ(stored(8), QStringList{"1:ESTIRAR"}) << "a line typed into is kept";
}

TEST_P(Trainings, DeletingATrainingTakesEveryDaysLines)
{
    newTraining(7, [&](members::Tdlgentre *d) {
        ASSERT_TRUE(assign(d, 1, QStringLiteral("1")));
        ASSERT_TRUE(assign(d, 5, QStringLiteral("2")));
        d->accept();
    });
    // Added after member 7's training, so the delete can be seen to spare it.
    addRow(dm().lentre, {{"Socio", 8.0}, {"Dia", 1.0}, {"Nombree", QStringLiteral("OTRA")}});
    // Three lines from routine 1 on day 1 and one from routine 2 on day 5.
    ASSERT_EQ(stored(7).size(), 4);
    auto *w = browser();
    ASSERT_TRUE(dm().entre->findKey({7.0}));
    asker.answers = {controls::Button::Yes};
    w->borrarClick();
    EXPECT_TRUE(stored(7).isEmpty());
    EXPECT_EQ(stored(8), QStringList{"1:OTRA"});
    EXPECT_EQ(countRows(QStringLiteral("entrenamientos.db"), QStringLiteral("Socio"), 7), 0);
}

TEST_P(Trainings, MemberAndRoutineCodesAreChecked)
{
    struct Case {
        const char *edit;
        const char *typed;
        const char *message;
    };
    // Member code 0 and routine code 0 or empty are invalid; 9 names neither a member nor a
    // routine.
    const Case cases[] = {{"vcodigo", "0", "Código no válido"}, {"vcodigo", "9", "Socio no existe"},
                          {"vrutina1", "0", "Código no válido"}, {"vrutina1", "9", "Rutina no existe"},
                          {"vrutina4", "", "Código no válido"},  {"vrutina4", "9", "Rutina no existe"}};
    newTraining(7, [&](members::Tdlgentre *d) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
            asker.told.clear();
            auto *edit = d->findChild<QLineEdit *>(QString::fromLatin1(c.edit));
            ASSERT_NE(edit, nullptr);
            type(edit, QString::fromLatin1(c.typed));
            // vcodigo goes to checkKey; a day's routine edit goes to salirRutina with the day
            // taken from the last character of its name, so vrutina4 gives 4.
            const bool ok = edit->objectName() == QLatin1String("vcodigo") ? d->checkKey()
                                                                           : d->salirRutina(edit->objectName().right(1).toInt());
            EXPECT_FALSE(ok);
            EXPECT_EQ(asker.told, QStringList{QString::fromUtf8(c.message)});
        }
        // No refused code copied anything, on any day.
        for (int day = 1; day <= 7; ++day)
            EXPECT_TRUE(d->lineas(day)->isEmpty()) << day;
    });
}

TEST_P(Trainings, CancellingRunsNeitherTheMemberCheckNorTheCopy)
{
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    whileOpen<members::Tdlgentre>([w] { w->nuevoClick(); }, [&](members::Tdlgentre *d) {
        EXPECT_TRUE(testutil::settle(d));
        type(d->findChild<QLineEdit *>(QStringLiteral("vcodigo")), QStringLiteral("9"));
        // Moving focus to Cancelar must not run the member check, so unknown member 9 brings no
        // message.
        d->cancelar()->setFocus(Qt::TabFocusReason);
        // Delivers the pending focus events before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(asker.told.isEmpty());
        d->reject();
    });
    newTraining(7, [&](members::Tdlgentre *d) {
        EXPECT_TRUE(testutil::settle(d));
        type(d->rutina(1), QStringLiteral("1"));
        d->cancelar()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Nor does it run the copy: routine 1 typed on day 1 leaves the day empty.
        EXPECT_TRUE(d->lineas(1)->isEmpty());
        d->reject();
    });
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_TRUE(stored(7).isEmpty());
}

TEST_P(Trainings, TheBrowserIsOfferedAfterWeightsAndMeasures)
{
    // The menu entries, in the order they were registered.
    const QList<core::MenuEntry> &entries = core::menuEntries();
    int measures = -1, trainings = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].caption == QLatin1String("Pesos y medidas"))
            measures = i;
        if (entries[i].caption == QLatin1String("Entrenamientos socios"))
            trainings = i;
    }
    ASSERT_GE(measures, 0);
    // The trainings entry must come right after weights and measures.
    ASSERT_EQ(trainings, measures + 1);
    EXPECT_EQ(entries[trainings].path, QStringLiteral("Ficheros/Auxiliares"));
    EXPECT_EQ(entries[trainings].target, QStringLiteral("Tbrwentre"));
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwentre")));
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Entrenamientos socios"));
}

KESTROVA_ENGINES(Trainings);

} // namespace
