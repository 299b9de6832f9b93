// The date edit: a blank date stays blank; typed and picked dates are written.

#include "controls_fixture.h"

#include "controls/dbdateedit.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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

    // Letters cannot be typed; a day that does not exist is refused: the text stays as
    // typed, for the person to correct it, and the stored date stays as it was.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("ab31/02/2024"));
    EXPECT_EQ(edit.text(), QStringLiteral("31/02/2024"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Fecha no válida")});
    EXPECT_EQ(edit.text(), QStringLiteral("31/02/2024"));
    EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2024, 2, 1));
}

// What leaving a date edit does with what was typed over "01/02/2024": every digit typed is
// kept, a text that is no date is told and stays for correcting, except on the way to
// Cancelar; the field keeps its last good date until a good one is typed.
TEST_P(DBDateEditTest, LeavingKeepsWhatWasTypedAndTellsWhatIsNoDate)
{
    struct Case {
        const char *typed;     // typed at the end of the text, or over it when `over`
        bool over;
        const char *next;      // the control the focus goes to
        bool told;
        const char *shown;     // the text afterwards
        QDate stored;
        bool focusBack;        // the edit has the focus again, to be corrected
    };
    const QDate before(2024, 2, 1);
    const Case cases[] = {
        {"31/02/2026", true, "siguiente", true, "31/02/2026", before, true},
        {"5", false, "siguiente", true, "01/02/20245", before, true}, // the digit is kept, not dropped
        {"31/02/2026", true, "cancelar", false, "31/02/2026", before, false},
        {"28/02/2026", true, "siguiente", false, "28/02/2026", QDate(2026, 2, 28), false},
        {"3/4/26", true, "siguiente", false, "03/04/2026", QDate(2026, 4, 3), false},
        {"", true, "siguiente", false, "", QDate(), false},
    };
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " then " + c.next);
        t.edit();
        t[QStringLiteral("Falta")].setValue(before);
        QWidget form;
        auto *lay = new QVBoxLayout(&form);
        auto *edit = new DBDateEdit(QStringLiteral("vfalta"), &form);
        edit->bind(&t, QStringLiteral("Falta"));
        auto *siguiente = new QLineEdit(&form);
        siguiente->setObjectName(QStringLiteral("siguiente"));
        auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &form);
        cancelar->setObjectName(QStringLiteral("cancelar"));
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(siguiente), static_cast<QWidget *>(cancelar)})
            lay->addWidget(w);
        form.show();
        EXPECT_TRUE(testutil::settle(&form));
        focus(edit);
        asker.told.clear();
        if (c.over)
            edit->selectAll();
        else
            edit->end(false);
        if (*c.typed)
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
        form.findChild<QWidget *>(QString::fromLatin1(c.next))->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(asker.told, c.told ? QStringList{QStringLiteral("Fecha no válida")} : QStringList());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), c.stored);
        EXPECT_EQ(edit->hasFocus(), c.focusBack);
        // the date the edit gives is the last good one while its text is none
        EXPECT_EQ(edit->date(), c.stored);
        t.cancel();
    }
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
