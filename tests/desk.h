#pragma once
// The main window as a person meets it at the desk, 1024 x 768 offscreen: its menus
// opened with the mouse, and the dialogs they open answered from inside their loop.
// The screens are registered and the data module is made by the test's own fixture.

#include "app_fixture.h"
#include "settle.h"
#include "core/forms/forms.h"
#include "core/mainwindow/mainwindow.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testutil {

// Runs `act` on the modal window of class W the next call opens (a picker or a dialog),
// from inside its loop once it is shown, and closes it if `act` left it open.
template <class W> void onNextModal(const std::function<void(W *)> &act)
{
    auto *poll = new QTimer;
    // a busy machine may take seconds to build a screen
    const QDeadlineTimer deadline(30000);
    // the window in front now is not the one the next call opens, even while that call
    // lets events through before opening its own (a wait window that paints)
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act, before] {
        QWidget *front = QApplication::activeModalWidget();
        auto *w = front && front != before ? qobject_cast<W *>(front) : nullptr;
        if (!w && !deadline.hasExpired())
            return; // not opened yet
        poll->stop();
        poll->deleteLater();
        EXPECT_NE(w, nullptr) << "no modal window of the expected class";
        if (!w)
            return;
        // typed into once it has the keyboard
        EXPECT_TRUE(settle(w)) << w->metaObject()->className() << " never had the keyboard";
        act(w);
        if (w->isVisible())
            w->close();
    });
    poll->start();
}

class Desk {
public:
    Desk()
    {
        ensureGuiApp();
        core::Twndprincipal::Hooks h;
        h.checkResolution = false;
        h.shellOpen = [](const QString &) { return QString(); };
        h.pulsoenter = &enter_;
        h.pulsoescape = &escape_;
        window_ = std::make_unique<core::Twndprincipal>(h);
        window_->refreshTimer()->stop();
        core::setMainArea(window_->mdiArea());
        window_->resize(1024, 768);
        window_->show();
        EXPECT_TRUE(settle(window_.get())) << "the main window never had the keyboard";
    }
    ~Desk()
    {
        window_->mdiArea()->closeAllSubWindows();
        core::setMainArea(nullptr);
    }

    core::Twndprincipal &window() { return *window_; }

    // Opens the menu entry with that caption as the mouse does: its menu on the bar, the
    // submenus on the way, then the entry. A modal window it opens runs inside this call.
    void openMenu(const QString &caption)
    {
        window_->updateEntries();
        QAction *entry = window_->menuAction(caption);
        ASSERT_NE(entry, nullptr) << caption.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << caption.toStdString() << " is not built";
        QList<QAction *> path{entry};
        for (QMenu *m = menuOf(entry); m; m = menuOf(m->menuAction()))
            path.prepend(m->menuAction());
        QMenuBar *bar = window_->menuBar();
        const QRect top = bar->actionGeometry(path.first());
        if (bar->rect().contains(top))
            QTest::mouseClick(bar, Qt::LeftButton, {}, top.center());
        else
            bar->setActiveAction(path.first()); // past the bar's end: through its extension
        for (int tries = 0; tries < 50 && path.size() > 1 && !path.first()->menu()->isVisible(); ++tries) {
            QTest::qWait(10);
            if (tries == 10)
                bar->setActiveAction(path.first());
        }
        for (int i = 1; i < path.size(); ++i) {
            QMenu *menu = path[i - 1]->menu();
            ASSERT_NE(menu, nullptr);
            for (int tries = 0; tries < 50 && !menu->isVisible(); ++tries)
                QTest::qWait(10);
            ASSERT_TRUE(menu->isVisible()) << caption.toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(path[i]).center());
        }
    }

    // The open child window of that class.
    template <class W> W *child() const
    {
        for (QMdiSubWindow *s : window_->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<W *>(s->widget()))
                return w;
        return nullptr;
    }

    // The window the last menu entry opened in the child-window area, as W.
    template <class W> W *active() const
    {
        QMdiSubWindow *s = window_->mdiArea()->activeSubWindow();
        return s ? qobject_cast<W *>(s->widget()) : nullptr;
    }

    // Runs `act` on the modal window of class W once it is shown (from inside its loop).
    template <class W> static void onNextModal(const std::function<void(W *)> &act) { testutil::onNextModal<W>(act); }

private:
    static QMenu *menuOf(QAction *a)
    {
        for (QObject *o : a->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o); m && m->menuAction() != a)
                return m;
        return nullptr;
    }

    std::unique_ptr<core::Twndprincipal> window_;
    bool enter_ = false, escape_ = false;
};

} // namespace testutil
