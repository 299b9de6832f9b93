// The main window's keyboard rules, menus and closing, driven offscreen.

#include "app_fixture.h"
#include "controls/asker.h"
#include "core/mainwindow/application.h"
#include "core/mainwindow/keyboardrules.h"
#include "engine/drivertext.h"
#include "core/mainwindow/mainwindow.h"
#include "core/mainwindow/screens.h"
#include "pipe_guard.h"
#include "settle.h"
#include "widget_colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

using namespace core;

namespace {

// The widgets are added in layout order, which is also their tab order: two edits, a combo, a
// check box, a memo, then a button. The dialog is shown and settled before focus is set, because
// focus does not stick to hidden widgets.
struct Form {
    QDialog dlg;
    QLineEdit *a, *b;
    QComboBox *combo;
    QCheckBox *check;
    QPlainTextEdit *memo;
    QPushButton *ok;
    Form()
    {
        auto *l = new QVBoxLayout(&dlg);
        a = new QLineEdit;
        a->setObjectName(QStringLiteral("vcodigo"));
        b = new QLineEdit;
        b->setObjectName(QStringLiteral("vnombre"));
        combo = new QComboBox;
        combo->addItems({QStringLiteral("uno"), QStringLiteral("dos")});
        check = new QCheckBox(QStringLiteral("activo"));
        memo = new QPlainTextEdit;
        ok = new QPushButton(QStringLiteral("Aceptar"));
        for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(combo),
                           static_cast<QWidget *>(check), static_cast<QWidget *>(memo), static_cast<QWidget *>(ok)})
            l->addWidget(w);
        dlg.show();
        EXPECT_TRUE(testutil::settle(&dlg));
        a->setFocus();
        // Lets the focus change be delivered before a test reads focusWidget.
        QCoreApplication::processEvents();
    }
};

class KeyboardRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureGuiApp();
        // The rules receive the two flags, and the tests read them after sending keys. A new
        // fixture is built for each test, so the rules and flags start over every time.
        rules = std::make_unique<KeyboardRules>(enter, escape);
        rules->install();
    }
    bool enter = false;
    bool escape = false;
    std::unique_ptr<KeyboardRules> rules;
};

// Return acts like Tab and raises the enter flag; any other key clears it. Up and Down move focus
// back and forward.
TEST_F(KeyboardRulesTest, EnterInAnEditMovesOnLikeTabAndSetsTheFlag)
{
    Form f;
    ASSERT_EQ(QApplication::focusWidget(), f.a);
    QTest::keyClick(f.a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.b);
    EXPECT_TRUE(enter);
    QTest::keyClick(f.b, Qt::Key_X);
    EXPECT_FALSE(enter) << "any other key in an edit clears the flag";
    QTest::keyClick(f.b, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.a);
    QTest::keyClick(f.a, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.b);
}

// Return on the combo and keypad Enter on the check box both move on. In the memo, Return inserts
// a line break and focus stays put.
TEST_F(KeyboardRulesTest, EnterMovesOnFromCombosAndCheckBoxesButNotInAMemo)
{
    Form f;
    f.combo->setFocus();
    QTest::keyClick(f.combo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.check);
    QTest::keyClick(f.check, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    QTest::keyClicks(f.memo, QStringLiteral("ab"));
    QTest::keyClick(f.memo, Qt::Key_Return);
    QTest::keyClicks(f.memo, QStringLiteral("cd"));
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("ab\ncd"));
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
}

// The keypad's decimal key types a comma in an edit and in a memo; the main keyboard's period is
// left alone.
TEST_F(KeyboardRulesTest, KeypadDecimalTypesACommaEvenInAMemo)
{
    Form f;
    QTest::keyClicks(f.a, QStringLiteral("12"));
    QTest::keyClick(f.a, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(f.a, QStringLiteral("5"));
    EXPECT_EQ(f.a->text(), QStringLiteral("12,5"));
    f.memo->setFocus();
    QTest::keyClick(f.memo, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral(","));
    QTest::keyClick(f.memo, Qt::Key_Period);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral(",.")) << "the main keyboard's point stays a point";
}

TEST_F(KeyboardRulesTest, EscInAnEditClosesTheDialogAsCancelled)
{
    Form f;
    int result = -1;
    QObject::connect(&f.dlg, &QDialog::finished, [&](int r) { result = r; });
    // run the dialog modally and press Esc from inside the loop
    QTimer::singleShot(0, [&] {
        f.a->setFocus();
        QTest::keyClick(f.a, Qt::Key_Escape);
    });
    f.dlg.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(escape);
}

TEST_F(KeyboardRulesTest, F1OpensTheConverterOnce)
{
    int opened = 0;
    rules->onF1 = [&] { ++opened; };
    Form f;
    QTest::keyClick(f.a, Qt::Key_F1);
    EXPECT_EQ(opened, 1);
}

// Resolution checking is off so the window builds offscreen. shellOpen records each file and
// returns shellMessage; an empty message counts as a successful start.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { testutil::ensureGuiApp(); }
    Twndprincipal::Hooks hooks()
    {
        Twndprincipal::Hooks h;
        h.checkResolution = false;
        h.refrescartablas = [this] { ++refreshes; };
        h.shellOpen = [this](const QString &f) {
            opened << f;
            return shellMessage;
        };
        h.pulsoenter = &enter;
        h.pulsoescape = &escape;
        return h;
    }
    int refreshes = 0;
    QStringList opened;
    QString shellMessage;
    bool enter = false, escape = false;
};

TEST_F(MainWindowTest, EveryMenuEntryExistsWithItsCaptionAndUnbuiltScreensAreDisabled)
{
    Twndprincipal w(hooks());
    // A menu action's text may carry an ampersand, so it is removed before comparing with the
    // caption.
    for (const MenuEntry &e : menuEntries()) {
        if (e.how == OpenHow::Separator)
            continue;
        QAction *a = w.menuAction(e.caption);
        ASSERT_NE(a, nullptr) << e.caption.toStdString();
        EXPECT_EQ(a->text().remove(QLatin1Char('&')), e.caption);
    }
    QStringList top;
    for (QAction *a : w.menuBar()->actions())
        top << a->text();
    // each title underlines the letter that opens it with Alt
    EXPECT_EQ(top, (QStringList{QStringLiteral("&Ficheros"), QStringLiteral("&Planning"), QStringLiteral("&Bonos"),
                                QStringLiteral("&Cobros socios"), QStringLiteral("C&aja diaria"), QStringLiteral("C&ompras"),
                                QStringLiteral("&Ventas"), QStringLiteral("&Informes"), QStringLiteral("&Utilidades")}));
    // Taquillas stays disabled until a screen named Tbrwtaquilla is registered and updateEntries
    // runs; after that, triggering it calls the registered function once.
    EXPECT_FALSE(w.menuAction(QStringLiteral("Taquillas"))->isEnabled());
    EXPECT_TRUE(w.menuAction(QStringLiteral("Finalizar"))->isEnabled());

    // This local count hides the fixture's opened list, which is why the shell check below reads
    // this->opened.
    int opened = 0;
    Screens::instance().add(QStringLiteral("Tbrwtaquilla"), [&] { ++opened; });
    w.updateEntries();
    EXPECT_TRUE(w.menuAction(QStringLiteral("Taquillas"))->isEnabled());
    w.menuAction(QStringLiteral("Taquillas"))->trigger();
    EXPECT_EQ(opened, 1);
    w.menuAction(QStringLiteral("Copias de seguridad"))->trigger();
    EXPECT_EQ(this->opened, QStringList{QStringLiteral("copias.exe")});
}

// An entry that opens nothing is shown disabled, in the menu as on the side bar, also after
// the entries are brought up to date.
TEST_F(MainWindowTest, EntriesWithoutAnActionAreDisabled)
{
    Twndprincipal w(hooks());
    w.updateEntries();
    QAction *bonos = w.menuAction(QStringLiteral("Bonos socios"));
    ASSERT_NE(bonos, nullptr);
    EXPECT_FALSE(bonos->isEnabled());
    EXPECT_TRUE(w.menuAction(QStringLiteral("Planning"))->isEnabled());
    EXPECT_TRUE(w.menuAction(QStringLiteral("Finalizar"))->isEnabled());
    QAction *mail = nullptr;
    for (QAction *a : w.sideBar()->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Envio e mail"))
            mail = a;
    ASSERT_NE(mail, nullptr);
    EXPECT_FALSE(mail->isEnabled());

    // a person opening the menu finds the entry greyed
    w.show();
    QMenu *menu = nullptr;
    for (QAction *a : w.menuBar()->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == QStringLiteral("Bonos"))
            menu = a->menu();
    ASSERT_NE(menu, nullptr);
    // The menu holds the same QAction object, so its disabled state is what a person sees.
    EXPECT_TRUE(menu->actions().contains(bonos));
}

// Socio follows the menu entry's state: disabled until Tbrwalum1 is registered, enabled after
// updateEntries, and checked once it has been triggered.
TEST_F(MainWindowTest, SideBarItemsRunTheirMenuEntryAndFollowItsState)
{
    Twndprincipal w(hooks());
    QAction *socio = nullptr;
    for (QAction *a : w.sideBar()->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Socio"))
            socio = a;
    ASSERT_NE(socio, nullptr);
    EXPECT_FALSE(socio->isEnabled()) << "the member browser is not built yet";
    int opened = 0;
    Screens::instance().add(QStringLiteral("Tbrwalum1"), [&] { ++opened; });
    w.updateEntries();
    EXPECT_TRUE(socio->isEnabled());
    socio->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(socio->isChecked()) << "Socio, Actividades and Grupos act as one radio group";
}

// The first answer is No, so close returns false and the window stays; the second answer is Yes,
// so it closes. The question and its caption are checked word for word.
TEST_F(MainWindowTest, ClosingAsksAndOnlyYesCloses)
{
    controls::ScriptedAsker asker;
    Twndprincipal w(hooks());
    w.show();
    asker.answers = {controls::Button::No};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(asker.asked.value(0), QStringLiteral("¿Terminar ahora la ejecución de la aplicación?"));
    EXPECT_EQ(asker.captions.value(0), QStringLiteral("Atención"));
    asker.answers = {controls::Button::Yes};
    EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, TheTimerRefreshesTheTablesEveryThreeMinutes)
{
    Twndprincipal w(hooks());
    // 180000 ms is three minutes.
    EXPECT_EQ(w.refreshTimer()->interval(), 180000);
    EXPECT_TRUE(w.refreshTimer()->isActive());
    // The interval is cut to 1 ms, then the test polls up to 500 times 10 ms, that is five
    // seconds, for a tick.
    w.refreshTimer()->setInterval(1);
    // a loaded machine may take a while to run the first tick
    for (int i = 0; i < 500 && refreshes == 0; ++i)
        QTest::qWait(10);
    EXPECT_GT(refreshes, 0);
}

// Obtener imagenes starts with an empty message, so nothing is told. Each later entry reports the
// shell's message exactly. The opened list shows which file each entry launches: Planning starts
// planning.exe and the help entry opens the .chm file.
TEST_F(MainWindowTest, AnOutsideProgramThatCannotStartIsNamedInAMessage)
{
    controls::ScriptedAsker asker;
    Twndprincipal w(hooks());
    w.runEntry(QStringLiteral("Obtener imagenes"));
    EXPECT_TRUE(asker.told.isEmpty()) << "a program that starts says nothing";
    shellMessage = QStringLiteral("No se encuentra el programa \"copias.exe\" en la carpeta del programa (/srv)");
    for (const char *entry : {"Copias de seguridad", "Planning", "Ayuda Kestrova"}) {
        asker.told.clear();
        w.runEntry(QString::fromUtf8(entry));
        EXPECT_EQ(asker.told, QStringList{shellMessage}) << entry;
    }
    EXPECT_EQ(opened, (QStringList{QStringLiteral("kestrova-imagenes"), QStringLiteral("copias.exe"),
                                   QStringLiteral("planning.exe"), QStringLiteral("kestrova.chm")}));
}

// The database label is "Base de datos: " followed by the hook's text. The web, mail and phone
// labels exist only when their setting is set, and a phone of blanks counts as unset. The lock-key
// labels exist in both cases.
TEST_F(MainWindowTest, StatusBarShowsTheDatabasePlaceAndOnlyTheContactsThatAreSet)
{
    auto labelText = [](const Twndprincipal &w, const char *name) -> std::optional<QString> {
        auto *l = w.statusBar()->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? std::optional<QString>(l->text()) : std::nullopt;
    };
    {
        auto h = hooks();
        h.databasePlace = [] { return QStringLiteral("local"); };
        Twndprincipal w(h);
        EXPECT_EQ(labelText(w, "lmotor"), QStringLiteral("Base de datos: local"));
        for (const char *name : {"lweb", "lmail", "telefono"})
            EXPECT_FALSE(labelText(w, name).has_value()) << name << ": no contact invented";
        EXPECT_TRUE(labelText(w, "caps").has_value());
        EXPECT_TRUE(labelText(w, "num").has_value());
    }
    {
        auto h = hooks();
        h.databasePlace = [] { return QStringLiteral("srv1 / kestrova"); };
        h.email = QStringLiteral("recepcion@gimnasio.example");
        h.telefono = QStringLiteral("  ");
        Twndprincipal w(h);
        EXPECT_EQ(labelText(w, "lmotor"), QStringLiteral("Base de datos: srv1 / kestrova"));
        ASSERT_TRUE(labelText(w, "lmail").has_value());
        EXPECT_TRUE(labelText(w, "lmail")->contains(QStringLiteral("mailto:recepcion@gimnasio.example")));
        EXPECT_FALSE(labelText(w, "lweb").has_value());
        EXPECT_FALSE(labelText(w, "telefono").has_value()) << "blanks are an empty setting";
    }
}

// Each case sets the hook's answer and asks for an update. No answer (nullopt) turns both
// indicators off.
TEST_F(MainWindowTest, LockIndicatorsFollowTheKeys)
{
    std::optional<platform::LockKeys> state;
    auto h = hooks();
    h.lockKeys = [&] { return state; };
    Twndprincipal w(h);
    auto *caps = w.statusBar()->findChild<QLabel *>(QStringLiteral("caps"));
    auto *num = w.statusBar()->findChild<QLabel *>(QStringLiteral("num"));
    ASSERT_TRUE(caps && num);
    const struct {
        std::optional<platform::LockKeys> keys;
        bool caps, num;
    } cases[] = {
        {platform::LockKeys{true, false}, true, false},
        {platform::LockKeys{false, true}, false, true},
        {platform::LockKeys{true, true}, true, true},
        {std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        state = c.keys;
        w.updateLockKeys();
        EXPECT_EQ(caps->isEnabled(), c.caps);
        EXPECT_EQ(num->isEnabled(), c.num);
    }
    // the window reads them by itself
    state = platform::LockKeys{true, true};
    QTRY_VERIFY_WITH_TIMEOUT(caps->isEnabled() && num->isEnabled(), 2000);
}

// The first refresh waits 60 ms, and qWait runs a nested event loop in which the 1 ms timer keeps
// firing. A depth above 1 would mean a second refresh began inside the first. Reaching two calls
// shows refreshes resume once the first returns.
TEST_F(MainWindowTest, ARefreshWhoseMessageIsOpenDoesNotStartAnother)
{
    int depth = 0, deepest = 0, calls = 0;
    auto h = hooks();
    h.refrescartablas = [&] {
        ++calls;
        deepest = std::max(deepest, ++depth);
        if (calls == 1)
            QTest::qWait(60); // the error message's own loop, while the timer keeps ticking
        --depth;
    };
    Twndprincipal w(h);
    w.refreshTimer()->setInterval(1);
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 2000);
    EXPECT_EQ(deepest, 1);
}

// At 1024 by 768, every side-bar button must be at least as wide as its size hint and its text.
// Its right edge, mapped into the scroll viewport, must also lie inside it.
TEST_F(MainWindowTest, SideBarCaptionsShowWholeAtTheSmallestScreen)
{
    Twndprincipal w(hooks());
    w.resize(1024, 768);
    w.show();
    QCoreApplication::processEvents();
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("sbxWinXPBar"));
    ASSERT_NE(scroll, nullptr);
    const QList<QToolButton *> buttons = w.sideBar()->findChildren<QToolButton *>();
    ASSERT_GT(buttons.size(), 20);
    for (QToolButton *b : buttons) {
        const QString text = b->text();
        EXPECT_GE(b->width(), b->sizeHint().width()) << text.toStdString();
        const int right = b->mapTo(scroll->viewport(), QPoint(b->width(), 0)).x();
        EXPECT_LE(right, scroll->viewport()->width()) << text.toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
}

TEST_F(MainWindowTest, AnAliasThatCannotBeCheckedEndsTheProgram)
{
    controls::ScriptedAsker asker;
    auto h = hooks();
    // A failing alias check leaves the window marked failed and tells this message.
    h.compruebaalias = [] { return false; };
    Twndprincipal w(h);
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en comprobación de Alias"));
}

} // namespace

#include "core/mainwindow/pictures.h"

#include <QImage>
#include <QTemporaryDir>

// The return value lists only the pictures written: an 800 by 600 wallpaper in bmp and a 285 by
// 400 photo in fotosoc. The existing greenbar.bmp keeps its bytes. A second call writes nothing
// and returns an empty list.
TEST(DefaultPictures, MissingBitmapsAreDrawnAndExistingOnesKept)
{
    testutil::ensureGuiApp();
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bmp")));
    QFile own(dir.filePath(QStringLiteral("bmp/greenbar.bmp")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    EXPECT_EQ(installDefaultPictures(dir.path()), (QStringList{QStringLiteral("fondo800x600.bmp"), QStringLiteral("sinimg.jpg")}));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("bmp/fondo800x600.bmp"))).size(), QSize(800, 600));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("fotosoc/sinimg.jpg"))).size(), QSize(285, 400));
    QFile again(dir.filePath(QStringLiteral("bmp/greenbar.bmp")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("mine")) << "a picture the centre put there stays";
    EXPECT_TRUE(installDefaultPictures(dir.path()).isEmpty());
}

// A wallpaper that is a named pipe is never read: the main window comes up at once, bare.
TEST_F(MainWindowTest, AWallpaperThatIsNoFileIsNeverRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("bmp")));
    // A FIFO at the wallpaper's path would block any reader until something writes to it, so a
    // constructor that returns at once proves the file was not opened.
    testutil::Fifo pipe(dir.filePath(QStringLiteral("bmp/fondo800x600.bmp")));
    ASSERT_TRUE(pipe.made());
    Twndprincipal::Hooks h = hooks();
    h.programFolder = dir.path();
    std::unique_ptr<Twndprincipal> w;
    EXPECT_TRUE(pipe.returnsAtOnce([&] { w = std::make_unique<Twndprincipal>(h); })) << "the window waited on the pipe";
    EXPECT_TRUE(w->mdiArea()->wallpaper().isNull());
}

// Alt pressed and released alone, or F10, marks the first title of the menu bar where the
// person sees it, with no menu open yet; the arrows move the mark along the titles and Esc
// leaves the bar as it was.
TEST_F(MainWindowTest, AltAloneOrF10MarksTheFirstMenuTitleOnScreen)
{
    // the commonest colour of a title as the bar is drawn
    auto drawn = [](QMenuBar *bar, QAction *title) {
        // The title rectangle is shrunk by 2 pixels on each side so its edges do not count toward
        // the colour.
        return testutil::commonestColour(bar->grab().toImage(), bar->actionGeometry(title).adjusted(2, 2, -2, -2));
    };
    for (const bool f10 : {true, false}) {
        SCOPED_TRACE(f10 ? "F10" : "Alt alone");
        Twndprincipal w(hooks());
        w.resize(1024, 768);
        w.show();
        ASSERT_TRUE(testutil::settle(&w));
        QMenuBar *bar = w.menuBar();
        const QList<QAction *> titles = bar->actions();
        ASSERT_GE(titles.size(), 2);
        const QColor plain = drawn(bar, titles[0]);
        const QColor marked = bar->palette().color(QPalette::Highlight);
        // If the plain and highlight colours matched, the marked checks below would prove nothing.
        ASSERT_NE(plain, marked);
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&w);
        if (f10) {
            QTest::keyClick(from, Qt::Key_F10);
        } else {
            // A lone Alt tap is sent as a press with the Alt modifier and a release without it.
            QTest::keyPress(from, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(from, Qt::Key_Alt, Qt::NoModifier);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu is open yet";
        EXPECT_EQ(bar->activeAction(), titles[0]);
        EXPECT_EQ(drawn(bar, titles[0]), marked) << "the first title is shown marked";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(bar->activeAction(), titles[1]);
        EXPECT_EQ(drawn(bar, titles[1]), marked) << "the mark moves to the second title";
        EXPECT_EQ(drawn(bar, titles[0]), plain);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->activeAction(), nullptr) << "Esc leaves the bar";
        EXPECT_EQ(drawn(bar, titles[1]), plain);
        w.hide();
    }
}

// The menus from the keyboard alone: Alt with a menu's underlined letter, Alt alone or F10
// reach the menu bar; the arrows walk the entries and Enter runs one.
TEST_F(MainWindowTest, MenusOpenFromTheKeyboardAndEnterRunsTheEntry)
{
    // Four screens are registered, and each records its class name when it runs. Each case
    // compares the resulting list with the screen it expects.
    QStringList ran;
    for (const QString &cls : {QStringLiteral("Tbrwbonos"), QStringLiteral("Tbrwalum1"), QStringLiteral("Tbrwprof"),
                               QStringLiteral("Tbrwalb")})
        Screens::instance().add(cls, [&ran, cls] { ran << cls; });
    auto openMenuTitle = [] {
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return m ? m->title().remove(QLatin1Char('&')) : QString();
    };
    auto closePopups = [] {
        while (QWidget *p = QApplication::activePopupWidget())
            p->close();
        QCoreApplication::processEvents();
    };
    struct Case {
        const char *what;
        QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char *menu; // the menu open before Enter
        QString runs;
        bool fromEdit = false; // the keys start in a search box of a child window
    };
    // In the F10 case, the mark starts on Ficheros at index 0. Six presses of Right reach index 6,
    // Ventas, in the title order checked earlier, and Down opens it. In the two Maestros cases,
    // Enter runs the entry the mark is on: after Down that is Tbrwprof, otherwise Tbrwalum1.
    const QList<Case> cases = {
        {"Alt+B, Enter", {{Qt::Key_B, Qt::AltModifier}}, "Bonos", QStringLiteral("Tbrwbonos")},
        {"Alt+F, Enter into Maestros, Down, Enter",
         {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}},
         "Maestros", QStringLiteral("Tbrwprof")},
        {"F10, Right along the titles to Ventas, Down opens it",
         {{Qt::Key_F10, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier},
          {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier},
          {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}},
         "Ventas", QStringLiteral("Tbrwalb")},
        {"Alt alone, Down opens Ficheros, Right into Maestros, Enter",
         {{Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}},
         "Maestros", QStringLiteral("Tbrwalum1")},
        {"Alt+V from a search box, Enter", {{Qt::Key_V, Qt::AltModifier}}, "Ventas", QStringLiteral("Tbrwalb"), true},
    };
    for (const Case &c : cases) {
        ran.clear();
        Twndprincipal w(hooks());
        w.resize(1024, 768);
        w.show();
        EXPECT_TRUE(testutil::settle(&w));
        w.mdiArea()->setFocus();
        if (c.fromEdit) {
            auto *edit = new QLineEdit;
            w.mdiArea()->addSubWindow(edit)->show();
            edit->setFocus();
        }
        QCoreApplication::processEvents();
        for (const auto &[key, mods] : c.keys) {
            // An open menu takes the keys, so it receives them before the focus widget does; with
            // neither, the window gets them.
            QWidget *to = QApplication::activePopupWidget();
            if (!to)
                to = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&w);
            if (key == Qt::Key_Alt) {
                QTest::keyPress(to, key, mods);
                QTest::keyRelease(to, key, Qt::NoModifier);
            } else {
                QTest::keyClick(to, key, mods);
            }
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(openMenuTitle().toStdString(), c.menu) << c.what;
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(ran.join(QLatin1Char(',')).toStdString(), c.runs.toStdString()) << c.what;
        // Menus left open are closed one by one so the next case starts with none.
        closePopups();
        w.hide();
    }
}

// An error that reaches the message loop from any window or timer is told in Spanish only:
// the database driver's own lines (English) go to the log, never to the message.
TEST(UncaughtErrors, AreToldInSpanishWithoutTheDriversLines)
{
    testutil::ensureGuiApp();
    const QString lost = QStringLiteral("Se ha perdido la conexión con el servidor de base de datos servidor:5432/gimnasio; lo "
                                        "que no se había guardado no se ha guardado, y la próxima operación volverá a conectar");
    const QString libpq = QStringLiteral("server closed the connection unexpectedly\n\tThis probably means the server "
                                         "terminated abnormally\n\tbefore or while processing the request.");
    const QString memory = QStringLiteral("El servidor de base de datos servidor:5432/gimnasio se ha quedado sin memoria para "
                                          "esta operación. No se ha guardado nada de la operación.");
    // Driver errors tell only their Spanish text. A locked record tells a fixed sentence, not the
    // error's own text. Abort tells nothing. bad_alloc tells a Spanish memory message, and other
    // exceptions tell their what() text.
    const struct {
        std::function<void()> raise;
        QStringList told;
    } cases[] = {
        {[&] { throw engine::driverError(lost, libpq); }, {lost}},
        {[&] { throw engine::driverError(memory, QStringLiteral("ERROR:  out of shared memory")); }, {memory}},
        {[] { throw engine::DbError(engine::ErrorKind::RecordLocked, QStringLiteral("El registro está bloqueado")); },
         {QStringLiteral("Registro está bloqueado por otro usuario")}},
        {[] { throw engine::Abort(); }, {}},
        {[] { throw std::bad_alloc(); },
         {QStringLiteral("No queda memoria para terminar la operación. No se ha guardado nada de ella.")}},
        {[] { throw std::runtime_error("No se puede escribir el archivo remesa.txt"); },
         {QStringLiteral("No se puede escribir el archivo remesa.txt")}},
    };
    for (const auto &c : cases) {
        // A new asker for each case, so told holds only that case's messages.
        controls::ScriptedAsker asker;
        try {
            c.raise();
        } catch (const std::exception &e) {
            core::KestrovaApplication::tellUncaught(e);
        }
        EXPECT_EQ(asker.told, c.told);
        // The driver's English wording must not leak into any message that was told.
        for (const QString &t : std::as_const(asker.told))
            for (const char *english : {"server", "connection", "memory", "ERROR"})
                EXPECT_FALSE(t.contains(QLatin1String(english))) << t.toStdString();
    }
}
