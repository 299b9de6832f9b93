// Birthdays: the days a chosen date covers, the search over the members, and the dialog's
// selection and letters.

#include "members_fixture.h"
#include "controls/dbdateedit.h"
#include "core/mainwindow/screens.h"
#include "members/cumple.h"
#include "members/forms/cumpledlg.h"
#include "reports/layouts/storedlayouts.h"
#include "settle.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Checks the birthday rule cumpleEn, the search buscarCumpleanos that fills the cumple table, and
// the Tdlgselcumple dialog, which searches once, selects rows and prints a letter for each
// selected member. In the rule cases, a chosen Saturday also covers the Sunday and Monday after
// it, any other day covers only itself, a 29 February birthday falls on 1 March in common years,
// and an invalid date on either side covers nothing. The Birthdays fixture seeds five members, one
// without a birth date, and listed() reads the codes in the cumple table's current order.
struct BirthdayCase {
    QDate born;
    QDate chosen;
    // Whether cumpleEn should find the birthday covered by the chosen date.
    bool taken;
    // Printed with a failure to show which case broke.
    const char *why;
};

TEST(BirthdayRule, DaysAChosenDateCovers)
{
    const QDate feb29(2000, 2, 29);
    // Saturday 30 December 2023 reaches past the year end, so its Monday is 1 January and a 1
    // January birthday counts. In 2026, a common year, Saturday 28 February covers 28 February to
    // 2 March, and a 29 February birthday is kept on 1 March. In 2028, a leap year, Saturday 26
    // February reaches only the 28th.
    const QList<BirthdayCase> cases{
        {{1990, 3, 14}, {2026, 3, 14}, true, "Saturday: the day itself"},
        {{1990, 3, 15}, {2026, 3, 14}, true, "Saturday: the Sunday"},
        {{1990, 3, 16}, {2026, 3, 14}, true, "Saturday: the Monday"},
        {{1990, 3, 17}, {2026, 3, 14}, false, "Saturday: not the Tuesday"},
        {{1990, 3, 13}, {2026, 3, 14}, false, "Saturday: not the day before"},
        {{1990, 3, 13}, {2026, 3, 13}, true, "Friday: the day itself"},
        {{1990, 3, 14}, {2026, 3, 13}, false, "Friday: only that day"},
        {{1990, 3, 15}, {2026, 3, 13}, false, "Friday: only that day"},
        {{1985, 12, 30}, {2023, 12, 30}, true, "Saturday 30 December"},
        {{1985, 12, 31}, {2023, 12, 30}, true, "its Sunday"},
        {{1985, 1, 1}, {2023, 12, 30}, true, "its Monday is 1 January of the next year"},
        {{1985, 1, 2}, {2023, 12, 30}, false, "2 January is beyond"},
        {feb29, {2024, 2, 29}, true, "leap year: on the day"},
        {feb29, {2024, 3, 1}, false, "leap year: not on 1 March"},
        {feb29, {2025, 3, 1}, true, "common year: 1 March (a Saturday)"},
        {feb29, {2026, 2, 28}, true, "common year: Saturday 28 February reaches 1 March"},
        {feb29, {2026, 3, 2}, false, "common year: not 2 March"},
        {feb29, {2028, 2, 26}, false, "leap year: Saturday 26 February reaches only the 28th"},
        {{2000, 3, 1}, {2026, 2, 28}, true, "1 March itself"},
        {QDate(), {2026, 3, 14}, false, "no date of birth"},
        {{1990, 3, 14}, QDate(), false, "no chosen date"},
    };
    // A failure prints the reason and both dates in ISO form; an invalid date prints as empty
    // text.
    for (const BirthdayCase &c : cases)
        EXPECT_EQ(members::cumpleEn(c.born, c.chosen), c.taken)
            << c.why << " born " << c.born.toString(Qt::ISODate).toStdString() << " chosen "
            << c.chosen.toString(Qt::ISODate).toStdString();
}

class Birthdays : public memberstest::MembersFixture {
protected:
    void addMembers()
    {
        // Member 7 is added first so that the code order of the result cannot come from insertion
        // order. Against Saturday 14 March: SIETE (16th), DOS (14th) and CINCO (15th) fall in
        // range, TRES (13th) does not, and CUATRO has no birth date.
        addMember(7, QStringLiteral("SIETE"), {{"Fecnac", QDate(1990, 3, 16)}});
        addMember(2, QStringLiteral("DOS"), {{"Fecnac", QDate(2000, 3, 14)}});
        addMember(3, QStringLiteral("TRES"), {{"Fecnac", QDate(1980, 3, 13)}});
        addMember(4, QStringLiteral("CUATRO"));
        addMember(5, QStringLiteral("CINCO"), {{"Fecnac", QDate(1970, 3, 15)}});
    }
    QList<double> listed()
    {
        QList<double> out;
        engine::Table &t = *dm().cumple;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Codigo")).asFloat();
        return out;
    }
};

TEST_P(Birthdays, TheSearchListsTheMembersInCodeOrderWithTheirAgeToday)
{
    addMembers();
    dm().cumple->open();
    const QDate today(2026, 3, 15);
    // Saturday 14 March covers 14 to 16 March, which gives three members. today is passed
    // separately, so ages are counted at 15 March: DOS, born 14 March 2000, is 26, and SIETE, born
    // 16 March 1990, is still 35.
    EXPECT_EQ(members::buscarCumpleanos(*db_, *dm().cumple, QDate(2026, 3, 14), today), 3);
    EXPECT_EQ(listed(), (QList<double>{2, 5, 7}));
    dm().cumple->first();
    EXPECT_EQ(dm().cumple->field(QStringLiteral("Nombre")).asString(), QStringLiteral("DOS"));
    EXPECT_EQ(dm().cumple->field(QStringLiteral("Edad")).asFloat(), 26);
    dm().cumple->last();
    EXPECT_EQ(dm().cumple->field(QStringLiteral("Edad")).asFloat(), 35) << "the age today, not the one to be reached";
}

// The day to search is a date field: the calendar (F4) picks it, letters cannot be typed,
// and a day that does not exist is refused on leaving, the last good day coming back.
TEST_P(Birthdays, TheChosenDayIsADateField)
{
    addMembers();
    members::Tdlgselcumple dlg;
    dlg.show();
    ASSERT_TRUE(testutil::settle(&dlg));
    auto *fecha = dlg.findChild<controls::DBDateEdit *>(QStringLiteral("fecha"));
    ASSERT_NE(fecha, nullptr);
    fecha->setFocus();
    fecha->selectAll();
    // F4 opens the calendar on the typed date with focus inside it. Right moves to the 14th, and
    // Return takes that date and closes the calendar.
    QTest::keyClicks(fecha, QStringLiteral("13/03/2026"));
    QTest::keyClick(fecha, Qt::Key_F4);
    ASSERT_TRUE(fecha->calendarVisible());
    EXPECT_EQ(fecha->calendar()->selectedDate(), QDate(2026, 3, 13));
    ASSERT_TRUE(fecha->calendar()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // the next day
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(fecha->calendarVisible());
    EXPECT_EQ(fecha->text(), QStringLiteral("14/03/2026"));

    fecha->setFocus();
    fecha->selectAll();
    // The x is refused as it is typed, leaving 31/02/2026, which has only allowed characters but
    // is not a real date.
    QTest::keyClicks(fecha, QStringLiteral("3x1/02/2026"));
    EXPECT_EQ(fecha->text(), QStringLiteral("31/02/2026")) << "letters are not typed";
    // Tab leaves the field, which triggers the check on leaving.
    QTest::keyClick(fecha, Qt::Key_Tab);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Fecha no válida")});
    EXPECT_EQ(fecha->text(), QStringLiteral("31/02/2026")) << "kept as typed, to be corrected";
    EXPECT_EQ(fecha->date(), QDate(2026, 3, 14)) << "the last good date stands meanwhile";
    // The search uses date(), the last good day, so the Saturday result comes back.
    dlg.filtrarClick();
    EXPECT_EQ(listed(), (QList<double>{2, 5, 7}));
}

TEST_P(Birthdays, TheDialogSearchesOnceAndPrintsOneLetterPerSelectedMember)
{
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlgselcumple")));
    // Installs the stored layouts under home() before the dialog reads its letter layout.
    reports::installDefaultLayouts(home());
    addMembers();
    members::Tdlgselcumple dlg;
    auto *fecha = dlg.findChild<QLineEdit *>(QStringLiteral("fecha"));
    auto *filtrar = dlg.findChild<QPushButton *>(QStringLiteral("filtrar"));
    EXPECT_EQ(dlg.findChild<QLineEdit *>(QStringLiteral("plantilla"))->text(), QStringLiteral("cartasoc.qr2"));
    EXPECT_TRUE(dlg.findChild<QCheckBox *>(QStringLiteral("vistaprevia"))->isChecked());
    // The default day is fifteen days after today, read from the real clock.
    EXPECT_EQ(fecha->text(), QDate::currentDate().addDays(15).toString(QStringLiteral("dd/MM/yyyy")));

    // An empty date searches nothing and leaves filtrar enabled. A valid date searches and
    // disables it, so the dialog searches only once.
    fecha->clear();
    dlg.filtrarClick();
    EXPECT_TRUE(filtrar->isEnabled()) << "an empty date searches nothing";
    fecha->setText(QStringLiteral("13/03/2026"));
    dlg.filtrarClick();
    EXPECT_FALSE(filtrar->isEnabled());
    EXPECT_EQ(listed(), QList<double>{3});

    // a second opening starts with an empty list and searches a Saturday
    members::Tdlgselcumple again;
    EXPECT_TRUE(dm().cumple->isEmpty());
    again.findChild<QLineEdit *>(QStringLiteral("fecha"))->setText(QStringLiteral("14/03/2026"));
    again.filtrarClick();
    ASSERT_EQ(listed(), (QList<double>{2, 5, 7}));

    again.todosClick();
    EXPECT_EQ(again.seleccion().size(), 3);
    again.ningunoClick();
    EXPECT_TRUE(again.seleccion().isEmpty());
    // nuevo adds the current row's code and borrar removes it. first adds 2, last adds 7, next
    // past the last row stays on 7, and borrar drops 7, which leaves {2}. Then 7 is added again.
    dm().cumple->first();
    again.nuevoClick();
    dm().cumple->last();
    again.nuevoClick();
    dm().cumple->next();
    again.borrarClick(); // still on the last row
    EXPECT_EQ(again.seleccion(), (QSet<double>{2}));
    dm().cumple->last();
    again.nuevoClick();
    // member 7 left meanwhile: skipped
    ASSERT_TRUE(dm().alumnos->findKey({7.0}));
    dm().alumnos->remove();
    // Accepting prints one preview. Member 7 is no longer on file and CINCO was never selected, so
    // only DOS appears; afterwards alumnos is left with no range.
    again.accept();
    // On failure, the messages shown are printed to explain the missing output.
    ASSERT_EQ(outputs.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outputs[0].kind, reports::OutputKind::Preview);
    const QString text = reporttest::documentText(outputs[0].doc, home()).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("DOS"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("CINCO")));
    EXPECT_FALSE(dm().alumnos->hasRange());
}

TEST_P(Birthdays, CancelOrNoLayoutPrintsNothing)
{
    reports::installDefaultLayouts(home());
    addMembers();
    {
        members::Tdlgselcumple dlg;
        dlg.findChild<QLineEdit *>(QStringLiteral("fecha"))->setText(QStringLiteral("14/03/2026"));
        dlg.filtrarClick();
        dlg.todosClick();
        dlg.reject();
    }
    EXPECT_TRUE(outputs.isEmpty());
    // Clearing Pcartasoc in the parameters leaves the dialog with no layout, so accepting
    // afterwards prints nothing and shows no message.
    dm().params->first();
    dm().params->edit();
    dm().params->field(QStringLiteral("Pcartasoc")).clear();
    dm().params->post();
    members::Tdlgselcumple dlg;
    dlg.findChild<QLineEdit *>(QStringLiteral("fecha"))->setText(QStringLiteral("14/03/2026"));
    dlg.filtrarClick();
    dlg.todosClick();
    dlg.accept();
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_TRUE(asker.told.isEmpty());
}

KESTROVA_ENGINES(Birthdays);

} // namespace
