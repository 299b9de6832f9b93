/*
 * Plays a sound by running paplay, or aplay when paplay is not installed, and waits for that
 * program to exit.
 */
#include "sounds.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool SystemSoundPlayer::play(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    // Only the first program found is run, and only exit code 0 counts as played. "--" keeps a
    // file name that starts with '-' from being read as an option.
    for (const char *name : {"paplay", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        QStringList args;
        if (QLatin1String(name) == QLatin1String("aplay"))
            args << QStringLiteral("-q");
        args << QStringLiteral("--") << QFileInfo(file).absoluteFilePath();
        return QProcess::execute(program, args) == 0;
    }
    return false;
}

} // namespace platform
