#pragma once
// Waits until a window has the keyboard, as a person waits for it before typing: the
// window system has made it the active window (offscreen, activation arrives later, on the
// event loop, after the window is shown), and its focus has settled (on one widget, or on
// none when the window gives it to none). Never a fixed pause: it returns as soon as both
// hold, and only a window that never gets there costs the whole time.

#include "app_fixture.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

namespace testutil {

// True once the window of `w` is active and its focus widget has stayed the same over a
// few passes of the event loop (a screen may move the focus once it is shown).
inline bool settle(QWidget *w, int timeoutMs = 20000)
{
    if (!w)
        return false;
    QPointer<QWidget> top = w->window();
    QPointer<QWidget> seen;
    int calm = 0;
    const bool ok = QTest::qWaitFor(
        [&] {
            if (!top || !top->isVisible())
                return false;
            const bool platformActive = top->windowHandle() && QGuiApplication::focusWindow() == top->windowHandle();
            if (!platformActive || QApplication::activeWindow() != top) {
                // asked of the window system, which answers on the event loop
                // (straight to the window: a hidden dialog of this window that the window
                // system still names passes for this window being active)
                if (!platformActive && top->windowHandle())
                    top->windowHandle()->requestActivate();
                else
                    QApplication::setActiveWindow(top);
                calm = 0;
                return false;
            }
            QWidget *f = QApplication::focusWidget();
            if (f != seen) {
                seen = f;
                calm = 0;
                return false;
            }
            // a window left with no focus (its focused child closed) is given longer to
            // set one before it is taken as it stands
            return ++calm >= (f ? 2 : 8);
        },
        timeoutMs);
    if (!ok) // what stood in the way, beside the caller's failure
        qWarning() << "never had the keyboard:" << top.data() << "; active window" << QApplication::activeWindow()
                   << "; window system's choice" << QGuiApplication::focusWindow() << "; focus"
                   << QApplication::focusWidget() << "; modal" << QApplication::activeModalWidget();
    return ok;
}

} // namespace testutil
