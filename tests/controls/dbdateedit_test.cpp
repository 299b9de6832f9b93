// The date edit: a blank date stays blank; typed and picked dates are written.

#include "controls_fixture.h"

#include "controls/dbdateedit.h"

#include <QCalendarWidget>

using namespace engine;
using controls::DBDateEdit;

namespace {

class DBDateEditTest : public testutil::ControlsFixture {};

TEST_P(DBDateEditTest, AnEmptyDateIsStoredBlank)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    QWidget form;
    DBDateEdit edit(QStringLiteral("vfalta"), &form);
    edit.bind(&t, QStringLiteral("Falta"));

    // A new record left without a date is posted with a blank date, not a made-up day.
    t.append();
    t[QStringLiteral("Codigo")].setValue(1);
    EXPECT_EQ(edit.text(), QString());
    focus(&edit);
    QWidget next(&form);
    next.setFocusPolicy(Qt::StrongFocus);
    next.setFocus();
    QApplication::processEvents();
    t.post();
    EXPECT_TRUE(t[QStringLiteral("Falta")].isNull());
    EXPECT_EQ(edit.text(), QString());

    // A stored date emptied by the user is blank once more.
    t.edit();
    t[QStringLiteral("Falta")].setValue(QDate(2024, 3, 5));
    t.post();
    EXPECT_EQ(edit.text(), QStringLiteral("05/03/2024"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_TRUE(t[QStringLiteral("Falta")].isNull());
    t.post();
    t.refresh();
    EXPECT_TRUE(t[QStringLiteral("Falta")].isNull());
    EXPECT_FALSE(t[QStringLiteral("Falta")].asDate().isValid());
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_P(DBDateEditTest, TypedDatesAreWrittenAndWrongOnesRefused)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    DBDateEdit edit(&form);
    edit.bind(&t, QStringLiteral("Falta"));

    QTest::keyClicks(&edit, QStringLiteral("15/08/2023"));
    EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2023, 8, 15));

    // A short form is completed when the edit is left (Enter here).
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("1/2/24"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2024, 2, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("01/02/2024"));

    // Letters cannot be typed; a day that does not exist is refused and the stored
    // date comes back.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("ab31/02/2024"));
    EXPECT_EQ(edit.text(), QStringLiteral("31/02/2024"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Fecha no válida")});
    EXPECT_EQ(edit.text(), QStringLiteral("01/02/2024"));
    EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2024, 2, 1));
}

TEST_P(DBDateEditTest, TheCalendarWritesThePickedDay)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    DBDateEdit edit(&form);
    edit.bind(&t, QStringLiteral("Falta"));
    form.show();

    edit.showCalendar();
    ASSERT_NE(edit.calendar(), nullptr);
    EXPECT_TRUE(edit.calendarVisible());
    EXPECT_EQ(edit.calendar()->selectedDate(), QDate::currentDate()); // blank: today is offered
    emit edit.calendar()->clicked(QDate(2024, 12, 24));
    EXPECT_FALSE(edit.calendarVisible());
    EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2024, 12, 24));
    EXPECT_EQ(edit.text(), QStringLiteral("24/12/2024"));

    edit.showCalendar();
    EXPECT_EQ(edit.calendar()->selectedDate(), QDate(2024, 12, 24));
    edit.hideCalendar();

    // Read-only: no calendar, no typing.
    t.post();
    edit.setReadOnly(true);
    edit.showCalendar();
    EXPECT_FALSE(edit.calendarVisible());
    EXPECT_TRUE(edit.isReadOnly());
}

KESTROVA_ENGINES(DBDateEditTest);

} // namespace
