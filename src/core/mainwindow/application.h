#pragma once
// The application object: an error that reaches the message loop from any window, timer
// or handler is shown to the user and the program goes on, instead of ending it.

#include <QApplication>

namespace core {

class KestrovaApplication : public QApplication {
    Q_OBJECT
public:
    KestrovaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace core
