// Teachers and the hours they work: the teacher filter of the hours window, new rows only
// for one teacher, the keypad keys, the window's layout kept between runs, the teacher
// picker and the checks of the two dialogs.

#include "members_fixture.h"
#include "controls/dbgrid.h"
#include "core/forms/dialog.h"
#include "core/routines.h"
#include "engine/table.h"
#include "members/forms/teachers.h"
#include "platform/settingsfiles.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

namespace {

// Helpers to add teachers and hours rows and to read what the hours window shows.
class Teachers : public memberstest::MembersFixture {
protected:
    void addTeacher(double code, const QString &name)
    {
        addRow(dm().prof, {{"CODIGO", code}, {"NOMBRE", name}});
    }
    void addHours(double prof, const QDate &day, double hours, double group = 0)
    {
        // A group of 0 means no group.
        addRow(dm().hprof, {{"Prof", prof}, {"Fecha", day}, {"Horas", hours}, {"Grupo", group}});
    }
    // The teacher codes of the rows the hours window shows, in order.
    QList<double> shownTeachers()
    {
        // Walks the rows the hours table exposes under its current range, reading Prof by column
        // index.
        QList<double> out;
        engine::Table *t = dm().hprof;
        for (int i = 0; i < t->rowCount(); ++i)
            out << t->rowValue(i, t->field(QStringLiteral("Prof")).index()).toDouble();
        return out;
    }
    QString text(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name))->text(); }
};

TEST_P(Teachers, HoursWindowFiltersByTheTeacherTyped)
{
    addTeacher(1, QStringLiteral("ANA"));
    addTeacher(2, QStringLiteral("LUIS"));
    addHours(1, QDate(2026, 1, 5), 2);
    addHours(2, QDate(2026, 1, 6), 3);
    addHours(1, QDate(2026, 1, 7), 1.5);
    // a range left on the table from before does not survive the opening
    dm().hprof->setRange({2.0}, {2.0});
    const engine::Table::View found = dm().hprof->view();
    auto *w = openWindow<members::Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    ASSERT_NE(w, nullptr);
    w->show();
    // Opening lifts the range: all three rows show, sorted by teacher.
    EXPECT_EQ(shownTeachers(), (QList<double>{1, 1, 2})) << "every teacher on opening";
    EXPECT_EQ(dm().hprof->recNo(), 2) << "the last row is current";
    EXPECT_EQ(text(w, "nomprov"), QStringLiteral("TODOS LOS PROFESORES"));

    auto *codprov = w->findChild<QLineEdit *>(QStringLiteral("codprov"));
    struct Case {
        const char *typed;
        QList<double> shown;
        double filter;
        const char *name;
        const char *message;
    };
    // "9" is no teacher, so a message appears and filter 2 stays; "0" and "abc" both mean no
    // filter, shown as all teachers, with no message.
    const Case cases[] = {
        {"2", {2}, 2, "LUIS", ""},
        {"9", {2}, 2, "LUIS", "Profesor inexistente"}, // the previous filter stays
        {"1", {1, 1}, 1, "ANA", ""},
        {"0", {1, 1, 2}, 0, "TODOS LOS PROFESORES", ""},
        {"1", {1, 1}, 1, "ANA", ""},
        {"abc", {1, 1, 2}, 0, "TODOS LOS PROFESORES", ""}, // no number: all of them
    };
    for (const Case &c : cases) {
        asker.told.clear();
        codprov->setText(QString::fromLatin1(c.typed));
        // codprovExit applies what was typed, as leaving the box would.
        w->codprovExit();
        EXPECT_EQ(shownTeachers(), c.shown) << c.typed;
        // filtro holds the teacher code applied, with 0 for all teachers.
        EXPECT_EQ(w->filtro(), c.filter) << c.typed;
        EXPECT_EQ(text(w, "nomprov"), QString::fromLatin1(c.name)) << c.typed;
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message)) << c.typed;
    }
    w->close();
    // the table is shared: what the window found (another window's range) comes back
    EXPECT_TRUE(dm().hprof->view() == found) << "closing gives the table back as it was found";
}

TEST_P(Teachers, NewHoursOnlyForOneTeacher)
{
    addTeacher(4, QStringLiteral("ANA"));
    auto *w = openWindow<members::Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    ASSERT_NE(w, nullptr);
    w->show();
    w->nuevoClick(); // would block in its dialog if it opened one
    // With no teacher filter, nuevoClick adds nothing and leaves the table in Browse.
    EXPECT_EQ(dm().hprof->state(), engine::State::Browse) << "all teachers: nothing to add to";
    EXPECT_TRUE(dm().hprof->isEmpty());

    // With the filter on teacher 4, a new row is preset to that teacher.
    w->findChild<QLineEdit *>(QStringLiteral("codprov"))->setText(QStringLiteral("4"));
    w->codprovExit();
    QVariantList seen;
    onNextDialog([&](QDialog *d) {
        // Read inside the dialog: the new row holds teacher 4 and today's date.
        seen << dm().hprof->field(QStringLiteral("Prof")).value() << dm().hprof->field(QStringLiteral("Fecha")).asDate();
        dm().hprof->field(QStringLiteral("Horas")).setValue(2.5);
        d->accept();
    });
    // the keypad's "+" adds; the "+" typed on the main keyboard does not
    QTest::keyClick(w->findChild<controls::DBGrid *>(QStringLiteral("DBGrid1")), Qt::Key_Plus);
    EXPECT_TRUE(seen.isEmpty());
    // Only the keypad modifier makes "+" add a row.
    QTest::keyClick(w->findChild<controls::DBGrid *>(QStringLiteral("DBGrid1")), Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].toDouble(), 4);
    EXPECT_EQ(seen[1].toDate(), QDate::currentDate());
    // The row that was kept shows under teacher 4's filter.
    EXPECT_EQ(shownTeachers(), (QList<double>{4}));

    // The keypad "-" deletes after the Yes answer.
    asker.answers = {controls::Button::Yes};
    QTest::keyClick(w->findChild<controls::DBGrid *>(QStringLiteral("DBGrid1")), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(dm().hprof->isEmpty());
    w->close();
}

TEST_P(Teachers, HoursWindowKeepsItsLayout)
{
    auto *w = openWindow<members::Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    ASSERT_NE(w, nullptr);
    w->show();
    auto *grid = w->findChild<controls::DBGrid *>(QStringLiteral("DBGrid1"));
    // A column width set by hand; closing the window must write it to the layout settings.
    grid->horizontalHeader()->resizeSection(1, 333);
    w->close();
    area()->closeAllSubWindows();
    const platform::SettingsFiles files(core::directoriowindows());
    // Stored in the layout file under core::directoriowindows, in section brwhorasprof, key
    // Rejilla.
    EXPECT_FALSE(files.layoutIni().readString(QStringLiteral("brwhorasprof"), QStringLiteral("Rejilla")).isEmpty());

    auto *again = openWindow<members::Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    ASSERT_NE(again, nullptr);
    // A new window, not the closed one reused, so the width must come back from the settings.
    ASSERT_NE(again, w);
    again->show();
    EXPECT_EQ(again->findChild<controls::DBGrid *>(QStringLiteral("DBGrid1"))->horizontalHeader()->sectionSize(1), 333);
    again->close();
}

TEST_P(Teachers, PickerFillsTheFilter)
{
    addTeacher(1, QStringLiteral("ANA"));
    addTeacher(2, QStringLiteral("LUIS"));
    addHours(1, QDate(2026, 1, 5), 2);
    addHours(2, QDate(2026, 1, 6), 3);
    auto *w = openWindow<members::Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    ASSERT_NE(w, nullptr);
    w->show();
    // bproveedorClick opens the picker modally and returns only once it closes, so the pick is
    // queued to run from inside that modal loop.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->claveChange(QStringLiteral("2"));
        picker->DBGrid1DblClick();
    });
    w->bproveedorClick();
    // The pick fills in the code and the name and applies the filter, as typing 2 would.
    EXPECT_EQ(w->filtro(), 2);
    EXPECT_EQ(text(w, "codprov"), QStringLiteral("2"));
    EXPECT_EQ(text(w, "nomprov"), QStringLiteral("LUIS"));
    EXPECT_EQ(shownTeachers(), (QList<double>{2}));
    w->close();
}

TEST_P(Teachers, TeacherAddedInsideThePickerIsPicked)
{
    addTeacher(3, QStringLiteral("ANA"));
    core::selprof = 0;
    pick(QStringLiteral("Tbrwprof"), [&](core::Twndbrowers *w) {
        onNextDialog([&](QDialog *d) {
            // ANA has code 3, so the new teacher is proposed 3 plus one.
            EXPECT_EQ(dm().prof->field(QStringLiteral("CODIGO")).asFloat(), 4) << "highest code + 1";
            dm().prof->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("NUEVO"));
            d->accept();
        });
        w->nuevoClick();
    });
    // Accepting inside the picker counts as the pick: selprof holds the new code and the table
    // stands on it.
    EXPECT_EQ(core::selprof, 4);
    EXPECT_EQ(dm().prof->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("NUEVO"));
}

TEST_P(Teachers, TeacherCodeZeroIsRefused)
{
    dm().prof->append();
    members::Tdlgprof d;
    d.show();
    // Code 0 is refused with a message; 7 then passes with none.
    dm().prof->field(QStringLiteral("CODIGO")).setValue(0.0);
    EXPECT_FALSE(d.checkKey());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));
    asker.told.clear();
    dm().prof->field(QStringLiteral("CODIGO")).setValue(7.0);
    EXPECT_TRUE(d.checkKey());
    EXPECT_TRUE(asker.told.isEmpty());
    d.reject();
}

TEST_P(Teachers, HoursGroupIsNoneOrAGroupThatExists)
{
    addTeacher(1, QStringLiteral("ANA"));
    // Group 5 exists and group 6 does not.
    addRow(dm().grupos, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("PILATES")}});
    dm().hprof->append();
    dm().hprof->field(QStringLiteral("Prof")).setValue(1.0);
    members::Tdlghorasprof d;
    d.show();
    auto *vgrupo = d.findChild<QLineEdit *>(QStringLiteral("vgrupo"));
    ASSERT_NE(vgrupo, nullptr);
    // The teacher code cannot be edited in the hours dialog.
    EXPECT_FALSE(d.findChild<QLineEdit *>(QStringLiteral("vcodigo"))->isEnabled());
    const struct {
        double group;
        bool ok;
        const char *message;
    } cases[] = {{0, true, ""}, {5, true, ""}, {6, false, "Grupo no válida"}};
    for (const auto &c : cases) {
        asker.told.clear();
        dm().hprof->field(QStringLiteral("Grupo")).setValue(c.group);
        EXPECT_EQ(d.checkLookup(vgrupo), c.ok) << c.group;
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message)) << c.group;
    }
    dm().hprof->field(QStringLiteral("Grupo")).setValue(0.0);
    // Accepting with group 0 stores the row.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted) << "an hours row without a group is stored";
    EXPECT_FALSE(dm().hprof->isEmpty());
}

KESTROVA_ENGINES(Teachers);

} // namespace
