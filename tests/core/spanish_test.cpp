// The program speaks Spanish on a desktop set to another language: Qt's own windows, the
// calendars and the numbers.

#include "app_fixture.h"
#include "platform/language.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList buttonTexts(const QWidget &w)
{
    QStringList l;
    for (const QPushButton *b : w.findChildren<QPushButton *>())
        l << b->text();
    return l;
}

TEST(Spanish, QtWindowsCalendarsAndNumbersAreSpanishOnAnEnglishDesktop)
{
    testutil::ensureGuiApp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the desktop's language
    ASSERT_TRUE(platform::useSpanish()) << "Qt's Spanish translations are missing (scripts/deps installs them)";

    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)) << "the desktop's dialogs speak its language";
    QFileDialog open(nullptr, QStringLiteral("Abrir"));
    open.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(open).contains(QStringLiteral("Cancelar"))) << buttonTexts(open).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttonTexts(open).contains(QStringLiteral("&Abrir")));
    auto *lookIn = open.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Ver en:"));
    auto *fileName = open.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), QStringLiteral("&Nombre de fichero:"));

    QFileDialog save(nullptr, QStringLiteral("Guardar"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_TRUE(buttonTexts(save).contains(QStringLiteral("&Guardar"))) << buttonTexts(save).join(QLatin1Char('|')).toStdString();

    // a date field's calendar names the month in Spanish
    QDateEdit fecha(QDate(2026, 12, 14));
    fecha.setCalendarPopup(true);
    QCalendarWidget *cal = fecha.calendarWidget();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->locale().language(), QLocale::Spanish);
    auto *month = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("diciembre"));

    // an edit field's context menu
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (const QAction *a : menu->actions())
        entries << a->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    EXPECT_TRUE(entries.contains(QStringLiteral("&Copiar"))) << entries.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(QLocale().toString(12345.5, 'f', 2), QStringLiteral("12.345,50"));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}

} // namespace
