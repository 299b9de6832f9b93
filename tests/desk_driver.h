#pragma once
// The program's main window over a test's data module, offscreen at 1024 x 768, so that a
// test opens screens the way a person does: through the menu entries, with the
// program-wide keyboard rules in force (Enter moves on like Tab and sets `pulsoenter`).
// And an Asker that behaves like real message boxes towards the focus: each message takes
// the focus away from the window and gives it back when it is answered.

#include <optional>
#include "app_fixture.h"
#include "settle.h"
#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/mainwindow.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace testutil {

class MainWindowDriver {
public:
    // `refresh`: what the window's timer refreshes (as the program's refreshes the data
    // module's tables); nothing when empty.
    explicit MainWindowDriver(std::function<void()> refresh = {}) : previousArea_(core::mainArea())
    {
        ensureGuiApp();
        core::Twndprincipal::Hooks h;
        h.refrescartablas = std::move(refresh);
        h.checkResolution = false;
        h.pulsoenter = &core::pulsoenter;
        h.pulsoescape = &core::pulsoescape;
        window_ = std::make_unique<core::Twndprincipal>(h);
        window_->resize(1024, 768);
        window_->show();
        core::setMainArea(window_->mdiArea());
        EXPECT_TRUE(settle(window_.get())) << "the main window never had the keyboard";
    }
    ~MainWindowDriver()
    {
        core::setMainArea(previousArea_);
        window_.reset();
    }

    core::Twndprincipal &window() { return *window_; }

    // Clicks the menu entry with this caption; false when it is missing or disabled. A
    // modal screen runs inside the call: drive it from `whileOpen`, run once it is shown
    // (the dialog in front is handed to it; it closes the dialog or the driver cancels it).
    bool menu(const QString &caption, const std::function<void(QDialog *)> &whileOpen = {})
    {
        QAction *a = window_->menuAction(caption);
        if (!a || !a->isEnabled())
            return false;
        if (whileOpen)
            QTimer::singleShot(0, [whileOpen] { runOnModal(whileOpen); });
        a->trigger();
        return true;
    }

    // The menu titles on the way to the entry with this caption, then the entry; empty, with
    // the reason recorded as a test failure, when it is missing or greyed.
    QList<QAction *> pathTo(const QString &caption)
    {
        QAction *entry = window_->menuAction(caption);
        if (!entry || !entry->isEnabled()) {
            ADD_FAILURE() << caption.toStdString() << " is missing or greyed";
            return {};
        }
        QList<QAction *> path{entry};
        for (QMenu *m = menuOf(entry); m; m = onBar(m) ? nullptr : menuOf(m->menuAction()))
            path.prepend(m->menuAction());
        return path;
    }

    // Opens the menu entry with this caption from the keyboard, as a person does: Alt with
    // the underlined letter of its menu's title, the down arrow until the entry (or the
    // submenu on the way) is marked, the right arrow into a submenu, Enter. `whileOpen` as
    // in menu(). False, with the reason recorded as a test failure, when the keys do not
    // reach the entry.
    bool keys(const QString &caption, const std::function<void(QDialog *)> &whileOpen = {})
    {
        const QList<QAction *> path = pathTo(caption);
        if (path.isEmpty())
            return false;
        const QString title = path.first()->text();
        const int amp = title.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= title.size()) {
            ADD_FAILURE() << "the menu " << title.toStdString() << " has no letter of its own";
            return false;
        }
        EXPECT_TRUE(settle(window_.get())) << "the main window never had the keyboard";
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(window_.get());
        QTest::keyClick(from, Qt::Key(title.at(amp + 1).toUpper().unicode()), Qt::AltModifier);
        QCoreApplication::processEvents();
        for (int i = 1; i < path.size(); ++i) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || menu != path[i - 1]->menu()) {
                ADD_FAILURE() << "the keys did not open " << path[i - 1]->text().toStdString() << " on the way to "
                              << caption.toStdString();
                closePopups();
                return false;
            }
            for (int n = 0; n <= menu->actions().size() && menu->activeAction() != path[i]; ++n)
                QTest::keyClick(menu, Qt::Key_Down);
            if (menu->activeAction() != path[i]) {
                ADD_FAILURE() << "the down arrow never marks " << path[i]->text().toStdString();
                closePopups();
                return false;
            }
            if (i + 1 < path.size()) {
                QTest::keyClick(menu, Qt::Key_Right);
                QCoreApplication::processEvents();
            }
        }
        auto *last = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!last) {
            ADD_FAILURE() << "no menu open for " << caption.toStdString();
            return false;
        }
        if (whileOpen)
            QTimer::singleShot(0, [whileOpen] { runOnModal(whileOpen); });
        QTest::keyClick(last, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }

    // Opens the menu entry with this caption with the mouse: its title on the menu bar, the
    // submenus on the way, then the entry. `whileOpen` and the result as in keys().
    bool clicks(const QString &caption, const std::function<void(QDialog *)> &whileOpen = {})
    {
        const QList<QAction *> path = pathTo(caption);
        if (path.isEmpty())
            return false;
        QMenuBar *bar = window_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.first()).center());
        for (int i = 1; i < path.size(); ++i) {
            QMenu *menu = path[i - 1]->menu();
            for (int tries = 0; tries < 50 && menu && !menu->isVisible(); ++tries)
                QTest::qWait(10);
            if (!menu || !menu->isVisible()) {
                ADD_FAILURE() << "the menu " << path[i - 1]->text().toStdString() << " did not drop down";
                closePopups();
                return false;
            }
            if (i + 1 == path.size() && whileOpen)
                QTimer::singleShot(0, [whileOpen] { runOnModal(whileOpen); });
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(path[i]).center());
        }
        QCoreApplication::processEvents();
        return true;
    }

    // The open child window of that class.
    template <class W> W *child() const
    {
        for (QMdiSubWindow *s : window_->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<W *>(s->widget()))
                return w;
        return nullptr;
    }

private:
    static void runOnModal(const std::function<void(QDialog *)> &whileOpen)
    {
        QPointer<QDialog> d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // the screen has the keyboard once it is the active window and has set its focus
        if (d)
            EXPECT_TRUE(settle(d)) << d->metaObject()->className() << " never had the keyboard";
        whileOpen(d.data());
        if (d && d->isVisible())
            d->reject();
    }
    // The menu that holds the action on the menu bar's tree (not the bar's overflow popup,
    // which also lists the titles that did not fit at some width).
    // A title on the menu bar (shown there, or moved into the bar's extension at its end).
    bool onBar(QMenu *m) const { return window_->menuBar()->actions().contains(m->menuAction()); }
    static QMenu *menuOf(QAction *a)
    {
        for (QObject *o : a->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o); m && m->menuAction() != a && !m->title().isEmpty())
                return m;
        return nullptr;
    }
    static void closePopups()
    {
        while (QWidget *p = QApplication::activePopupWidget())
            p->close();
        QCoreApplication::processEvents();
    }

    QMdiArea *previousArea_;
    std::unique_ptr<core::Twndprincipal> window_;
};

// Records through `inner` (a test's ScriptedAsker, which answers), after a modal window of
// its own has taken the focus and given it back, as a message box on screen does.
class FocusTakingAsker : public controls::Asker {
public:
    explicit FocusTakingAsker(controls::Asker &inner) : inner_(inner) { controls::Asker::setInstance(this); }
    ~FocusTakingAsker() override { controls::Asker::setInstance(&inner_); }
    controls::Button ask(const QString &text, const QString &caption, controls::Icon icon,
                         const QList<controls::Button> &buttons, controls::Button defaultButton) override
    {
        showBox();
        return inner_.ask(text, caption, icon, buttons, defaultButton);
    }
    void tell(const QString &text, const QString &caption, controls::Icon icon) override
    {
        showBox();
        inner_.tell(text, caption, icon);
    }
    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) override
    {
        showBox();
        return inner_.input(caption, prompt, text);
    }

private:
    static void showBox()
    {
        // the window under the box is active again once it is answered, as a window
        // manager makes it: its focus widget gets the focus back
        QPointer<QWidget> under = QApplication::activeWindow();
        QDialog box(under);
        box.setObjectName(QStringLiteral("messagebox"));
        box.setFocusPolicy(Qt::StrongFocus);
        QTimer::singleShot(0, &box, [&box] {
            box.setFocus();
            box.accept();
        });
        box.exec();
        if (under)
            EXPECT_TRUE(settle(under)) << "the window under a message never had the keyboard back";
        else
            QCoreApplication::processEvents();
    }
    controls::Asker &inner_;
};

// Types over what the edit holds, then leaves it with Tab.
// Closes what a scenario opened at the desk: its windows, the asker over them, then the driver.
inline void closeDesk(std::optional<MainWindowDriver> &driver, std::optional<FocusTakingAsker> &boxes)
{
    if (!driver)
        return;
    driver->window().mdiArea()->closeAllSubWindows();
    boxes.reset();
    driver.reset();
}

inline void typeInto(QLineEdit *e, const QString &text)
{
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
    QCoreApplication::processEvents(); // the checks on leaving a field run once it is left
}

// Types into whatever has the focus, then presses `leave` (Tab or Enter) there.
inline void typeHere(const QString &text, Qt::Key leave = Qt::Key_Tab)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "nothing has the focus";
    // key by key to whatever has the focus then: the first key typed in a grid's cell opens
    // its editor, which takes the rest
    for (const QChar ch : text)
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), leave);
    QCoreApplication::processEvents();
}

// Clicks a button a person can see and use.
inline void clickOn(QAbstractButton *b)
{
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString() << " " << b->objectName().toStdString();
    // a check box or radio button takes the click on its box, not anywhere along its row
    const bool box = qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(qMin(8, b->width() / 2), b->height() / 2) : QPoint());
    QCoreApplication::processEvents();
}

// The texts a grid shows, row by row.
inline QList<QStringList> shownRows(const QAbstractItemModel *m)
{
    QList<QStringList> out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        out << row;
    }
    return out;
}

// The modal window in front, as W (a test failure when it is not one).
template <class W> W *modalAs()
{
    auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
    EXPECT_NE(w, nullptr) << "no modal window of the expected class";
    return w;
}

} // namespace testutil
