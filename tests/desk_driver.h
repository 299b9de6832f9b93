#pragma once
// The program's main window over a test's data module, offscreen at 1024 x 768, so that a
// test opens screens the way a person does: through the menu entries, with the
// program-wide keyboard rules in force (Enter moves on like Tab and sets `pulsoenter`).
// And an Asker that behaves like real message boxes towards the focus: each message takes
// the focus away from the window and gives it back when it is answered.

#include "app_fixture.h"
#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

namespace testutil {

class MainWindowDriver {
public:
    MainWindowDriver() : previousArea_(core::mainArea())
    {
        ensureGuiApp();
        core::Twndprincipal::Hooks h;
        h.checkResolution = false;
        h.pulsoenter = &core::pulsoenter;
        h.pulsoescape = &core::pulsoescape;
        window_ = std::make_unique<core::Twndprincipal>(h);
        window_->resize(1024, 768);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        core::setMainArea(window_->mdiArea());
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
            QTimer::singleShot(0, [whileOpen] {
                QPointer<QDialog> d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (d) {
                    // the screen has the keyboard once it is the active window and has set its focus
                    QApplication::setActiveWindow(d);
                    QTest::qWaitForWindowActive(d.data(), 2000);
                    QCoreApplication::processEvents();
                }
                whileOpen(d.data());
                if (d && d->isVisible())
                    d->reject();
            });
        a->trigger();
        return true;
    }

private:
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
            QApplication::setActiveWindow(under);
        QCoreApplication::processEvents();
    }
    controls::Asker &inner_;
};

} // namespace testutil
