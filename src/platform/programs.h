#pragma once
// Outside programs shipped beside Kestrova (the scanning tool and the like). A program is
// named by its plain file name and found only in the program folder: never through the
// search path, never from a path typed or read from data. Arguments go to the program as
// they are, with no shell in between.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The image acquisition utility, a program built with Kestrova.
inline constexpr const char *kImageUtility = "kestrova-imagenes";

class OutsidePrograms {
public:
    explicit OutsidePrograms(const QString &programFolder);
    // The programs built with Kestrova: they lie beside its executable, which is not always
    // the program folder of the data.
    static OutsidePrograms companions();

    // The program's full path, or empty when the name is not a plain file name or no such
    // executable lies in the program folder. "name.exe" also finds "name".
    QString resolve(const QString &name) const;

    struct Result {
        bool ok = false;
        QString message; // Spanish, for the user, when not ok
        qint64 pid = 0;
    };
    // Starts the program on its own (it outlives the call).
    Result start(const QString &name, const QStringList &arguments = {}) const;
    // What a menu entry naming a file does: a program ("name.exe") is started, any other
    // file of the program folder (help) is opened by the desktop. A missing one gives the
    // message for the user.
    Result open(const QString &name) const;
    // Replaces the desktop's opening of a file (tests); the default asks the desktop.
    void setFileOpener(std::function<bool(const QString &path)> opener) { opener_ = std::move(opener); }

private:
    QString folder_;
    std::function<bool(const QString &)> opener_;
};

} // namespace platform
