#pragma once
// The program's own message boxes on screen in a test of the shop's screens: each one is
// answered as a person does, by a key on its button once it has the keyboard.

#include "controls/asker.h"
#include "desk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace shoptest {

// What a message box on screen showed.
struct Caja {
    bool shown = false;
    QString caption, text;
    bool hadKeyboard = false;
};

// The program's own message boxes for the length of a scope, in place of the test's asker.
// A box that no step of the test answers is a failure, and is closed so that the test ends.
struct CajasDeVerdad {
    explicit CajasDeVerdad(controls::Asker &test) : test_(test)
    {
        controls::Asker::setInstance(nullptr);
        vigia_.setInterval(100);
        QObject::connect(&vigia_, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box != vista_) {
                vista_ = box;
                desde_.start();
                return;
            }
            if (box && desde_.elapsed() > 60000) {
                ADD_FAILURE() << "a box nobody answered: " << box->text().toStdString();
                box->done(QMessageBox::NoButton);
            }
        });
        vigia_.start();
    }
    ~CajasDeVerdad() { controls::Asker::setInstance(&test_); }
    controls::Asker &test_;
    QTimer vigia_;
    QPointer<QMessageBox> vista_;
    QElapsedTimer desde_;
};

// The next message box is answered as a person does once it has the keyboard: `key` on
// its button that has the focus; `meanwhile` runs while it is on screen.
inline void answerNextBox(Caja &seen, Qt::Key key = Qt::Key_Return, std::function<void()> meanwhile = {})
{
    testutil::onNextModal<QMessageBox>([&seen, key, meanwhile](QMessageBox *box) {
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        QWidget *f = QApplication::focusWidget();
        seen.hadKeyboard = f && box->isAncestorOf(f);
        if (meanwhile)
            meanwhile();
        QTest::keyClick(f ? f : static_cast<QWidget *>(box), key);
    });
}

} // namespace shoptest
