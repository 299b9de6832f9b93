// The program speaks Spanish on a desktop set to another language: Qt's own windows, the
// calendars and the numbers.

#include "app_fixture.h"
#include "controls/spanishdialogs.h"
#include "platform/language.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Collects the text of every push button under the widget, nested ones included, so a check can
// look for a translated label whatever the dialog's layout. The joined list also goes into failure
// messages.
QStringList buttonTexts(const QWidget &w)
{
    QStringList l;
    for (const QPushButton *b : w.findChildren<QPushButton *>())
        l << b->text();
    return l;
}

TEST(Spanish, QtWindowsCalendarsAndNumbersAreSpanishOnAnEnglishDesktop)
{
    // The GUI application has to exist before any widget below is built.
    testutil::ensureGuiApp();
    // US English is made the default so that any Spanish seen afterwards comes from useSpanish and
    // not from the starting locale. Without it, the number checks at the end could pass by
    // accident.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the desktop's language
    // Every later expectation depends on the translations, so the test stops here if useSpanish
    // reports false.
    ASSERT_TRUE(platform::useSpanish()) << "Qt's Spanish translations are missing (scripts/deps installs them)";

    // A native dialog would be drawn by the desktop in its own language, bypassing Qt's
    // translations. The application-wide attribute is therefore expected to be on after
    // useSpanish.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)) << "the desktop's dialogs speak its language";
    QFileDialog open(nullptr, QStringLiteral("Abrir"));
    // With this option the dialog is built from Qt widgets, which findChildren can search.
    open.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(open).contains(QStringLiteral("Cancelar"))) << buttonTexts(open).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttonTexts(open).contains(QStringLiteral("&Abrir")));
    // The labels are looked up by Qt's internal object names. The ASSERT stops the test before a
    // missing label is dereferenced.
    auto *lookIn = open.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Ver en:"));
    auto *fileName = open.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), QStringLiteral("&Nombre de fichero:"));

    QFileDialog save(nullptr, QStringLiteral("Guardar"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode changes the accept button's label, so the save wording is checked apart from the
    // open one.
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_TRUE(buttonTexts(save).contains(QStringLiteral("&Guardar"))) << buttonTexts(save).join(QLatin1Char('|')).toStdString();

    // a date field's calendar names the month in Spanish
    QDateEdit fecha(QDate(2026, 12, 14));
    // Only with the popup enabled does calendarWidget hand back a calendar to inspect.
    fecha.setCalendarPopup(true);
    QCalendarWidget *cal = fecha.calendarWidget();
    ASSERT_NE(cal, nullptr);
    // The calendar carries its own locale. Spanish here shows that the English default set above
    // has been replaced.
    EXPECT_EQ(cal->locale().language(), QLocale::Spanish);
    // The month button is found by Qt's internal name. A date in December gives "diciembre",
    // written in lower case as Spanish month names are.
    auto *month = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("diciembre"));

    // an edit field's context menu
    QLineEdit edit;
    // createStandardContextMenu gives the caller ownership of the menu, so unique_ptr deletes it
    // when the test ends.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (const QAction *a : menu->actions())
        entries << a->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    EXPECT_TRUE(entries.contains(QStringLiteral("&Copiar"))) << entries.join(QLatin1Char('|')).toStdString();

    // In Spanish, 12345.5 with two decimals takes a dot between the thousands and a decimal comma:
    // "12.345,50". The US English default would have given "12,345.50".
    EXPECT_EQ(QLocale().toString(12345.5, 'f', 2), QStringLiteral("12.345,50"));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}

// A file chooser the program opens lists its files in Spanish on a desktop set to English:
// folders as "Carpeta", the dates as dd/mm/yyyy, the sizes with the decimal comma.
TEST(Spanish, TheFileChooserListsFoldersAndDatesInSpanishOnAnEnglishDesktop)
{
    // The environment names US English, and the variables that could override LANG are removed, as
    // on a desktop set to English.
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_TIME");
    testutil::ensureGuiApp();
    // This test calls controls::useSpanish, while the first one called platform::useSpanish. Each
    // one must succeed for its test to go on.
    ASSERT_TRUE(controls::useSpanish()) << "Qt's Spanish translations are missing (scripts/deps installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("recibos")));
    QFile f(dir.filePath(QStringLiteral("remesa.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1536 bytes are exactly 1.5 KiB, so the size column has to read "1,50 KiB" with the decimal
    // comma.
    f.write(QByteArray(1536, 'x'));
    f.close();

    QFileDialog chooser(nullptr, QStringLiteral("Abrir"), dir.path());
    // Detail mode shows the size, type and date columns that are read below.
    chooser.setViewMode(QFileDialog::Detail);
    chooser.show();
    auto *view = chooser.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // All indexes and data are read through the view's own model and its root index, the chosen
    // directory.
    QAbstractItemModel *m = view->model();
    // the folder is read in the background
    auto row = [&](const QString &name) {
        // Returns the row whose first column equals the name, or -1 while the background listing
        // has not reached it yet.
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < m->rowCount(root); ++r)
            if (m->index(r, 0, root).data().toString() == name)
                return r;
        return -1;
    };
    // Pumps events for up to 20 seconds until both entries are listed. Reading earlier would find
    // no rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(QStringLiteral("recibos")) >= 0 && row(QStringLiteral("remesa.txt")) >= 0; }, 20000));
    // Looks the row up again on each call, so it follows the entry if the rows move. Column 1 is
    // the size, 2 the type and 3 the date.
    auto shown = [&](const QString &name, int column) {
        return m->index(row(name), column, view->rootIndex()).data().toString();
    };
    EXPECT_EQ(shown(QStringLiteral("recibos"), 2), QStringLiteral("Carpeta"));
    EXPECT_EQ(shown(QStringLiteral("remesa.txt"), 2), QStringLiteral("Archivo txt"));
    EXPECT_EQ(shown(QStringLiteral("remesa.txt"), 1), QStringLiteral("1,50 KiB"));
    const QDateTime when = QFileInfo(f).lastModified();
    // The expected text is built from the file's own modification time with the day-first pattern,
    // so the check does not depend on when the test runs.
    EXPECT_EQ(shown(QStringLiteral("remesa.txt"), 3), when.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // The folder's modification time is not read, so only the shape dd/mm/yyyy hh:mm of its date
    // is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))
                    .match(shown(QStringLiteral("recibos"), 3))
                    .hasMatch())
        << shown(QStringLiteral("recibos"), 3).toStdString();
    QStringList headers;
    // Every header is collected but only the first is compared. The full list is printed on
    // failure.
    for (int c = 0; c < m->columnCount(view->rootIndex()); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers.value(0), QStringLiteral("Nombre")) << headers.join(QLatin1Char('|')).toStdString();
    chooser.hide();
}

} // namespace
