#pragma once
// The application object: an error that reaches the message loop from any window, timer
// or handler is shown to the user and the program goes on, instead of ending it.

#include <QApplication>
#include <exception>

namespace core {

class KestrovaApplication : public QApplication {
    Q_OBJECT
public:
    KestrovaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // What the handler does with an error that reached the message loop: tells the person
    // its reason in Spanish (the database driver's own words go to the log), nothing for a
    // silent abort.
    static void tellUncaught(const std::exception &e);
};

} // namespace core
