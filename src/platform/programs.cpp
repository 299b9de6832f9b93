/*
 * Finds and launches helper programs that lie in one fixed folder, and opens other files of that
 * folder through the desktop. resolve turns a bare name into an absolute executable path, or
 * empty. start builds on resolve to launch the program detached, with the folder as its working
 * directory. open sends ".exe" names to start and hands any other file to the injected opener or
 * the desktop, and each failure comes back as a Result with a Spanish message.
 */
#include "programs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

OutsidePrograms::OutsidePrograms(const QString &programFolder) : folder_(programFolder) {}

OutsidePrograms OutsidePrograms::companions()
{
    return OutsidePrograms(QCoreApplication::applicationDirPath());
}

QString OutsidePrograms::resolve(const QString &name) const
{
    const QString n = name.trimmed();
    // Turns away any name that names a path or reads as an option: a separator, a drive colon, the
    // dot entries, a leading dash or an embedded NUL. For example "..", "a/b" or "-h" give an
    // empty result.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1Char('/')) ||
        n.contains(QLatin1Char('\\')) || n.contains(QLatin1Char(':')) || n.startsWith(QLatin1Char('-')) ||
        n.contains(QChar(0)))
        return QString();
    QStringList candidates{n};
    // The name as given is tried first, then without its suffix, so "scan.exe" also finds an
    // executable called "scan".
    if (n.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << n.left(n.size() - 4);
    const QDir dir(folder_);
    for (const QString &c : candidates) {
        const QFileInfo fi(dir.filePath(c));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return QString();
}

OutsidePrograms::Result OutsidePrograms::start(const QString &name, const QStringList &arguments) const
{
    Result r;
    const QString path = resolve(name);
    if (path.isEmpty()) {
        r.message = QStringLiteral("No se encuentra el programa \"%1\" en la carpeta del programa (%2)")
                        .arg(name.trimmed(), QDir::toNativeSeparators(folder_));
        return r;
    }
    QProcess p;
    p.setProgram(path);
    p.setArguments(arguments);
    p.setWorkingDirectory(folder_);
    // startDetached fills r.pid, and the child keeps running after p is destroyed.
    if (!p.startDetached(&r.pid)) {
        r.message = QStringLiteral("No se puede ejecutar el programa \"%1\"").arg(QDir::toNativeSeparators(path));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace platform

namespace platform {

OutsidePrograms::Result OutsidePrograms::open(const QString &name) const
{
    if (name.trimmed().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return start(name);
    Result r;
    const QString n = name.trimmed();
    const QFileInfo fi(QDir(folder_).filePath(n));
    if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || !fi.isFile()) {
        r.message = QStringLiteral("No se encuentra el fichero \"%1\" en la carpeta del programa (%2)")
                        .arg(n, QDir::toNativeSeparators(folder_));
        return r;
    }
    // An opener set with setFileOpener takes precedence over the desktop.
    const bool opened = opener_ ? opener_(fi.absoluteFilePath())
                                : QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    if (!opened)
        r.message = QStringLiteral("No se puede abrir el fichero \"%1\"").arg(QDir::toNativeSeparators(fi.absoluteFilePath()));
    r.ok = opened;
    return r;
}

} // namespace platform
