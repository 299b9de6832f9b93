// Routines: deleting one takes its lines, a new routine that is not kept leaves none, the
// line dialog's exercise checks, and lines keeping what they were written with.

#include "fitness_fixture.h"
#include "members/forms/routines.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Helpers that drive the routine browser and dialogs and read lines back from the stored file.
class Routines : public memberstest::FitnessFixture {
protected:
    members::Tbrwrutina *browser() { return open<members::Tbrwrutina>(QStringLiteral("Tbrwrutina")); }

    // Adds a line through the routine dialog's "añadir" and the line dialog.
    void addLine(members::Tdlgrutinas *d, const QString &exercise, double tiempo)
    {
        // The line dialog is opened through the routine dialog's nuevoClick; the exercise code
        // typed into vcodigo must pass checkKey before Tiempo is set and the line is accepted.
        const bool seen = whileOpen<members::Tdlgrutinas1>([d] { d->nuevoClick(); }, [&](members::Tdlgrutinas1 *l) {
            auto *vcodigo = l->findChild<QLineEdit *>(QStringLiteral("vcodigo"));
            vcodigo->setFocus();
            QTest::keyClicks(vcodigo, exercise);
            ASSERT_TRUE(l->checkKey());
            dm().lrutinas->field(QStringLiteral("Tiempo")).setValue(tiempo);
            l->accept();
        });
        // False would mean the line dialog never opened.
        EXPECT_TRUE(seen);
    }
    // The exercise names of a routine's lines as stored, in the routine's order.
    QStringList lineNames(double routine)
    {
        // A separate Table on the file reads what is stored, not the rows the open dialogs hold.
        engine::Table t(*db_, QStringLiteral("lrutinas.db"));
        t.open();
        t.setIndexName(QStringLiteral("icodigo"));
        // The range on icodigo keeps one routine's lines, in that index's order.
        t.setRange({routine}, {routine});
        QStringList names;
        for (t.first(); !t.eof(); t.next())
            names << t.field(QStringLiteral("Nombre")).asString();
        return names;
    }
};

TEST_P(Routines, DeletingARoutineTakesItsLinesOnly)
{
    addRoutine(1, QStringLiteral("FUERZA"));
    addRoutine(2, QStringLiteral("CARDIO"));
    for (int i = 0; i < 3; ++i)
        addRoutineLine(1, 10 + i, QStringLiteral("E%1").arg(i), 1, 1, 1, 1);
    addRoutineLine(2, 10, QStringLiteral("E0"), 1, 1, 1, 1);
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    // The delete acts on the current routine, so routine 1 is found first.
    ASSERT_TRUE(dm().rutinas->findKey({1.0}));
    asker.answers = {controls::Button::No};
    w->borrarClick();
    // Answering No leaves routine 1 and its three lines in place.
    EXPECT_EQ(lineNames(1).size(), 3) << "No keeps everything";
    asker.answers = {controls::Button::Yes};
    w->borrarClick();
    EXPECT_EQ(countRows(QStringLiteral("rutinas.db"), QStringLiteral("Codigo"), 1), 0);
    EXPECT_TRUE(lineNames(1).isEmpty());
    // Routine 2 has a line with the same exercise and name, and it survives: only routine 1's
    // lines go.
    EXPECT_EQ(lineNames(2), QStringList{QStringLiteral("E0")});
}

TEST_P(Routines, ANewRoutineKeepsItsLinesInTheOrderWrittenOrLeavesNoneWhenCancelled)
{
    addExercise(5, QStringLiteral("REMO"));
    addExercise(3, QStringLiteral("CURL"));
    addRoutine(1, QStringLiteral("FUERZA"));
    // The same steps run twice, cancelled then kept; windows are closed after each pass so the
    // next one starts fresh.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "cancelled");
        auto *w = browser();
        ASSERT_NE(w, nullptr);
        whileOpen<members::Tdlgrutinas>([w] { w->nuevoClick(); }, [&](members::Tdlgrutinas *d) {
            // Routine 1 exists, so the new one is proposed code 2.
            EXPECT_EQ(dm().rutinas->field(QStringLiteral("Codigo")).asFloat(), 2);
            dm().rutinas->field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVA"));
            addLine(d, QStringLiteral("5"), 10);
            addLine(d, QStringLiteral("3"), 20);
            addLine(d, QStringLiteral("5"), 30);
            // All three lines are visible in the dialog before it is accepted or rejected.
            EXPECT_EQ(dm().lrutinas->recordCount(), 3);
            if (keep)
                d->accept();
            else
                d->reject();
        });
        if (keep)
            EXPECT_EQ(lineNames(2), (QStringList{QStringLiteral("REMO"), QStringLiteral("CURL"), QStringLiteral("REMO")}));
        else
            EXPECT_TRUE(lineNames(2).isEmpty());
        // A cancelled new routine leaves no header row either.
        EXPECT_EQ(countRows(QStringLiteral("rutinas.db"), QStringLiteral("Codigo"), 2), keep ? 1 : 0);
        area()->closeAllSubWindows();
    }
}

TEST_P(Routines, LinesWrittenBeforeTheNewCodeChangesFollowIt)
{
    addExercise(5, QStringLiteral("REMO"));
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    whileOpen<members::Tdlgrutinas>([w] { w->nuevoClick(); }, [&](members::Tdlgrutinas *d) {
        addLine(d, QStringLiteral("5"), 10);
        // The code changes after a line was written; checkKey moves the line to code 40.
        dm().rutinas->field(QStringLiteral("Codigo")).setValue(40.0);
        EXPECT_TRUE(d->checkKey());
        EXPECT_EQ(dm().lrutinas->recordCount(), 1) << "the line still shows under the new code";
        // Changed again without checkKey, yet accepting stores the line under 41 and leaves none
        // under the earlier codes.
        dm().rutinas->field(QStringLiteral("Codigo")).setValue(41.0);
        d->accept(); // straight from the code to Aceptar
    });
    EXPECT_TRUE(lineNames(1).isEmpty());
    EXPECT_TRUE(lineNames(40).isEmpty());
    EXPECT_EQ(lineNames(41), QStringList{QStringLiteral("REMO")});
}

TEST_P(Routines, TheLineDialogChecksTheExerciseAndKeepsItsName)
{
    addExercise(5, QStringLiteral("REMO"));
    addRoutine(1, QStringLiteral("FUERZA"));
    ASSERT_TRUE(dm().rutinas->findKey({1.0}));
    // The line dialog is driven from a routine dialog built directly over routine 1, which is put
    // in edit first.
    dm().rutinas->edit();
    members::Tdlgrutinas d;
    struct Case {
        const char *typed;
        const char *message;
    };
    // Code 0 is refused outright, 99 is no exercise, and 5 is REMO; an empty message means nothing
    // was told.
    const Case cases[] = {{"0", "Código no válido"}, {"99", "Ejercicio no válida"}, {"5", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        asker.told.clear();
        whileOpen<members::Tdlgrutinas1>([&d] { d.nuevoClick(); }, [&](members::Tdlgrutinas1 *l) {
            EXPECT_EQ(l->windowTitle(), QStringLiteral("Selección ejercicios en rutinas"));
            auto *vcodigo = l->findChild<QLineEdit *>(QStringLiteral("vcodigo"));
            vcodigo->setFocus();
            QTest::keyClicks(vcodigo, QString::fromLatin1(c.typed));
            const bool ok = l->checkKey();
            // checkKey succeeds exactly when no message is expected.
            EXPECT_EQ(ok, *c.message == 0);
            if (ok) {
                EXPECT_EQ(dm().lrutinas->field(QStringLiteral("Nombre")).asString(), QStringLiteral("REMO"));
                l->accept();
            }
        });
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message));
    }
    d.accept();
    // Only the accepted case left a line.
    ASSERT_EQ(lineNames(1), QStringList{QStringLiteral("REMO")});
    // renaming and then deleting the exercise leave the line as written
    ASSERT_TRUE(dm().ejer->findKey({5.0}));
    dm().ejer->edit();
    dm().ejer->field(QStringLiteral("Nombre")).setValue(QStringLiteral("REMO BAJO"));
    dm().ejer->post();
    // The line keeps the name it was written with, through the rename and then the delete.
    EXPECT_EQ(lineNames(1), QStringList{QStringLiteral("REMO")});
    dm().ejer->remove();
    EXPECT_EQ(lineNames(1), QStringList{QStringLiteral("REMO")});
}

KESTROVA_ENGINES(Routines);

} // namespace
