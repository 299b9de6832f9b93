#pragma once
// The one application object of a test program. It is a QApplication, so that tests of
// widgets and tests of the database can share a program; made on first use.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

namespace testutil {

inline QApplication *ensureGuiApp()
{
    if (!QCoreApplication::instance()) {
        // Without a display, widgets still work offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
        static int argc = 1;
        static char name[] = "kestrova_tests";
        static char *argv[] = {name, nullptr};
        // Never destroyed: a static QApplication would be torn down after the SQL
        // drivers' globals at exit, and its clean-up routines would touch them.
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace testutil
