// The small utility windows driven offscreen by their controls' names.

#include "app_fixture.h"
#include "controls/asker.h"
#include "core/mainwindow/screens.h"
#include "core/utilities/forms/aboutform.h"
#include "core/utilities/forms/calcinterdlg.h"
#include "core/utilities/forms/calculanifdlg.h"
#include "core/utilities/forms/feuro.h"
#include "core/utilities/utilities.h"
#include "settle.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Finds a descendant of type T by object name. A missing one is recorded as a non-fatal failure
// with its name, and nullptr is returned to the caller.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class UtilityForms : public ::testing::Test {
protected:
    void SetUp() override { testutil::ensureGuiApp(); }
    // The tests read what the forms told from this fixture member, which lives for the whole test.
    controls::ScriptedAsker asker;
};

TEST_F(UtilityForms, NifCheckTellsOnlyInvalidNumbers)
{
    core::Tdlgcalculanif dlg;
    auto *edit = child<QLineEdit>(&dlg, "Edit1");
    auto *comprobar = child<QPushButton>(&dlg, "comprobar");
    edit->setText(QStringLiteral("12345678A"));
    // "12345678A" carries the wrong letter, so the click gives the one message.
    comprobar->click();
    ASSERT_EQ(asker.told, QStringList{QStringLiteral("Nif no válido")});
    // A separator and a lower-case letter are accepted, so this number adds nothing. The empty
    // text that follows does add a message.
    edit->setText(QStringLiteral("12345678-z"));
    comprobar->click();
    edit->setText(QString());
    comprobar->click();
    EXPECT_EQ(asker.told.size(), 2); // the valid one said nothing, the empty one did
}

// A message box runs its own event loop while it is shown: what was waiting runs then.
struct ModalAsker : controls::ScriptedAsker {
    // Records the message and then delivers pending events, as a modal box's own loop would. The
    // focus change queued by a mouse click is therefore handled while the message is "shown", so a
    // check run on both focus loss and click would tell twice.
    void tell(const QString &text, const QString &caption, controls::Icon icon) override
    {
        ScriptedAsker::tell(text, caption, icon);
        QCoreApplication::processEvents();
    }
};

// A person types a wrong number and clicks "Comprobar" with the mouse: the edit loses the
// focus to the button and the button is pressed, and the message comes once.
TEST_F(UtilityForms, NifCheckClickedWithTheMouseTellsOnce)
{
    // A local asker declared after the fixture's member and shadowing it. This test reads its told
    // list.
    ModalAsker asker;
    core::Tdlgcalculanif dlg;
    dlg.show();
    ASSERT_TRUE(testutil::settle(&dlg));
    auto *edit = child<QLineEdit>(&dlg, "Edit1");
    auto *comprobar = child<QPushButton>(&dlg, "comprobar");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12345678A"));
    // The click moves the focus from the edit to the button and presses the button.
    QTest::mouseClick(comprobar, Qt::LeftButton);
    // The short wait lets queued events run before the messages are checked.
    QTest::qWait(20);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Nif no válido")});
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the focus goes back to the number";

    // leaving the edit by the keyboard towards "Comprobar" and pressing it: once too
    asker.told.clear();
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::qWait(20);
    // Tab may not land on the button. The key press happens only if it does, yet exactly one
    // message is expected either way.
    if (QApplication::focusWidget() == comprobar)
        QTest::keyClick(comprobar, Qt::Key_Space);
    QTest::qWait(20);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Nif no válido")});

    // a right number says nothing, whichever way the check runs
    asker.told.clear();
    edit->setFocus();
    // Selecting all makes the typed number replace the wrong one.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12345678Z"));
    QTest::mouseClick(comprobar, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_F(UtilityForms, LoanTableAndItsMessages)
{
    core::Tcalcinterdlg dlg;
    auto *lista = child<QTreeWidget>(&dlg, "listaintereses");
    // Calculating with the dialog's starting inputs gives 24 rows whose figures match 3000 at 8.5
    // % over two years: 3000 × 0.085 / 12 = 21.25 interest in the first row.
    child<QPushButton>(&dlg, "calcular")->click();
    ASSERT_EQ(lista->topLevelItemCount(), 24);
    // Column 0 is the instalment number, 1 the interest, 3 the payment and 4 the amount
    // outstanding, all shown with the decimal comma.
    EXPECT_EQ(lista->topLevelItem(0)->text(1), QStringLiteral("21,25"));
    EXPECT_EQ(lista->topLevelItem(0)->text(3), QStringLiteral("136,37"));
    EXPECT_EQ(lista->topLevelItem(23)->text(0), QStringLiteral("24"));
    EXPECT_EQ(lista->topLevelItem(23)->text(4), QStringLiteral("0,00"));
    EXPECT_TRUE(asker.told.isEmpty());

    // Zero years empties the table and tells "No hay datos que representar".
    child<QLineEdit>(&dlg, "anyos")->setText(QStringLiteral("0"));
    child<QPushButton>(&dlg, "calcular")->click();
    EXPECT_EQ(lista->topLevelItemCount(), 0);
    ASSERT_EQ(asker.told, QStringList{QStringLiteral("No hay datos que representar")});

    // "2,5" years also leaves the table empty and tells a second message, whose text is not
    // checked.
    child<QLineEdit>(&dlg, "anyos")->setText(QStringLiteral("2,5"));
    child<QPushButton>(&dlg, "calcular")->click();
    EXPECT_EQ(asker.told.size(), 2);
    EXPECT_EQ(lista->topLevelItemCount(), 0);

    // borrar clears the inputs, and calculating with empty inputs tells nothing.
    child<QPushButton>(&dlg, "borrar")->click();
    EXPECT_TRUE(child<QLineEdit>(&dlg, "capital")->text().isEmpty());
    child<QPushButton>(&dlg, "calcular")->click(); // empty inputs: nothing happens
    EXPECT_EQ(asker.told.size(), 2);
}

TEST_F(UtilityForms, ConverterFollowsWhatTheUserTypes)
{
    core::Tfeuro f;
    auto *e = child<QLineEdit>(&f, "e");
    auto *p = child<QLineEdit>(&f, "p");
    auto *e1 = child<QLineEdit>(&f, "e1");
    auto *p1 = child<QLineEdit>(&f, "p1");
    auto *e2 = child<QLineEdit>(&f, "e2");
    // Replaces the field's text by keystrokes, so the form reacts as it does to typing rather than
    // to setText.
    auto type = [](QLineEdit *w, const QString &text) {
        w->selectAll();
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, text);
    };
    type(e, QStringLiteral("1"));
    // 1 euro gives 166 pesetas and 250 euros give "41.597" with a thousands dot. 1000 pesetas give
    // 6,01 euros.
    EXPECT_EQ(p->text(), QStringLiteral("166"));
    type(e, QStringLiteral("250"));
    EXPECT_EQ(p->text(), QStringLiteral("41.597"));
    type(p, QStringLiteral("1000"));
    EXPECT_EQ(e->text(), QStringLiteral("6,01"));
    type(e, QStringLiteral("10,00"));
    type(p1, QStringLiteral("2000"));
    // The change is euros handed over plus the pesetas handed over in euros, minus the amount.
    // With e1 empty: 0 + 12,02 − 10 = 2,02, then amount 12 gives 0,02, one euro more gives 1,02,
    // and amount 20 gives 13,02 − 20 = −6,98.
    EXPECT_EQ(e2->text(), QStringLiteral("2,02"));
    type(e, QStringLiteral("12")); // the amount changes after the money was handed over
    EXPECT_EQ(e2->text(), QStringLiteral("0,02"));
    type(e1, QStringLiteral("1"));
    EXPECT_EQ(e2->text(), QStringLiteral("1,02"));
    type(e, QStringLiteral("20"));
    EXPECT_EQ(e2->text(), QStringLiteral("-6,98"));
    // The change field takes no focus, so it cannot be tabbed into or typed in.
    EXPECT_EQ(e2->focusPolicy(), Qt::NoFocus);
}

TEST_F(UtilityForms, ConverterOpensOnce)
{
    // Registration lets Screens open the converter by its name.
    core::registerUtilities({});
    int opened = 0;
    // Closes each converter as it opens; a second one opened from inside the first fails the count.
    std::function<void()> closeNext = [&] {
        if (auto *f = core::Tfeuro::current()) {
            ++opened;
            core::Screens::instance().open(QStringLiteral("Tfeuro")); // F1 again while it is open
            f->reject();
        } else {
            QTimer::singleShot(10, closeNext);
        }
    };
    QTimer::singleShot(0, closeNext);
    // open is expected to return only after the converter has closed. By then it must have opened
    // once, and current() must be null.
    core::Screens::instance().open(QStringLiteral("Tfeuro"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(core::Tfeuro::current(), nullptr);
}

TEST_F(UtilityForms, AboutShowsVersionDateAndContacts)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kestrova.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // CRLF lines as in a Windows ini file. Web holds only blanks, which must read as empty,
        // and there is no Telefono key.
        f.write("[Soporte]\r\nEmail=ayuda@gimnasio.test\r\nWeb=  \r\n");
    }
    core::AboutInfo info = core::aboutInfo(ini);
    EXPECT_EQ(info.email, QStringLiteral("ayuda@gimnasio.test"));
    EXPECT_TRUE(info.web.isEmpty()) << "blanks are an empty setting";
    EXPECT_TRUE(info.telefono.isEmpty()) << "no telephone invented";
    EXPECT_FALSE(info.version.isEmpty()); // from the build
    // A fixed version lets the label be compared. Pointing executable at the ini makes its
    // modification date the one shown.
    info.version = QStringLiteral("2.3");
    info.executable = ini;
    core::TAboutForm about(info);
    // "2.3" is shown padded to four parts after a leading space.
    EXPECT_EQ(child<QLabel>(&about, "Label1")->text(), QStringLiteral(" Versión 2.3.0.0"));
    EXPECT_EQ(child<QLabel>(&about, "Label7")->text(),
              QStringLiteral("Fecha del ejecutable:  ") + QFileInfo(ini).lastModified().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(about.mailUrl().toString(), QStringLiteral("mailto:ayuda@gimnasio.test"));
    EXPECT_TRUE(child<QLabel>(&about, "JvLabel1")->text().contains(QStringLiteral("mailto:ayuda@gimnasio.test")));

    // An empty version leaves the version label empty.
    info.version.clear();
    core::TAboutForm noVersion(info);
    EXPECT_TRUE(child<QLabel>(&noVersion, "Label1")->text().isEmpty());

    auto *icon = child<QLabel>(&about, "AppIcon");
    // Double-clicking the icon starts the credits; a double click at (1,1) on the panel stops
    // them.
    QTest::mouseDClick(icon, Qt::LeftButton);
    EXPECT_TRUE(about.creditsRunning());
    QTest::mouseDClick(child<QWidget>(&about, "SecretPanel1"), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(about.creditsRunning());
}

// The about window names only the support contacts the centre has set in [Soporte], the
// same as the status bar; none is made up.
TEST_F(UtilityForms, AboutShowsOnlyTheSupportContactsThatAreSet)
{
    struct Case {
        const char *file;
        const char *web, *email, *telefono; // nullptr: no label
    };
    const Case cases[] = {
        {"", nullptr, nullptr, nullptr},
        {"[Acerca de]\r\nWeb=www.otro.test\r\n", nullptr, nullptr, nullptr},
        {"[Soporte]\r\nWeb=www.gimnasio.test\r\nTelefono=91 555 12 12\r\n", "https://www.gimnasio.test", nullptr,
         "91 555 12 12"},
        {"[Soporte]\r\nWeb=http://gym.test/soporte\r\nEmail=a@gym.test\r\nTelefono= \r\n", "http://gym.test/soporte",
         "mailto:a@gym.test", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("kestrova.ini"));
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        core::TAboutForm about(core::aboutInfo(ini));
        // findChild gives nullptr for an absent label, which the cases require for every contact
        // that is not set.
        auto label = [&](const char *name) { return about.findChild<QLabel *>(QString::fromLatin1(name)); };
        const std::pair<const char *, const char *> shown[] = {{"lweb", c.web}, {"JvLabel1", c.email}};
        for (const auto &[name, link] : shown) {
            if (!link) {
                EXPECT_EQ(label(name), nullptr) << name;
                continue;
            }
            ASSERT_NE(label(name), nullptr) << name;
            EXPECT_TRUE(label(name)->text().contains(QString::fromLatin1(link))) << name;
        }
        // webUrl is empty when no web address is set.
        EXPECT_EQ(about.webUrl().toString(), QString::fromLatin1(c.web ? c.web : ""));
        const QString credits = label("creditos")->text();
        if (c.telefono) {
            ASSERT_NE(label("telefono1"), nullptr);
            EXPECT_EQ(label("telefono1")->text(), QStringLiteral("Soporte: ") + QString::fromLatin1(c.telefono));
            EXPECT_TRUE(credits.contains(QStringLiteral("Soporte técnico: ") + QString::fromLatin1(c.telefono)));
        } else {
            EXPECT_EQ(label("telefono1"), nullptr);
            // Without a telephone the credits must not mention Soporte at all.
            EXPECT_FALSE(credits.contains(QStringLiteral("Soporte"))) << credits.toStdString();
        }
        EXPECT_TRUE(credits.startsWith(QStringLiteral("Kestrova\n")));
    }
}

TEST_F(UtilityForms, EveryUtilityScreenIsRegistered)
{
    core::registerUtilities({});
    // Each of these names must be known to Screens after registration.
    for (const char *name : {"Tdlgcalculanif", "Tcalcinterdlg", "Tfeuro", "TAboutForm", "Tdlgimp", "Tempresadlg1"})
        EXPECT_TRUE(core::Screens::instance().has(QString::fromLatin1(name))) << name;
}

} // namespace
