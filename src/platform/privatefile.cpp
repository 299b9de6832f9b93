/*
 * Keeps the files the program writes readable and writable by their owner only, and turns a failed
 * file operation into a short Spanish reason. makeFilesPrivate sets the process mask for
 * everything created afterwards, while openPrivately and ownerOnly tighten a single file.
 * fileFailure checks the path first, then the system's error text, then the device's error code,
 * and falls back to a general reason.
 */
#include "platform/privatefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <sys/stat.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcFiles, "kestrova.files")

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// What the owner may do with a file, in both of the ways the permissions name him.
constexpr QFileDevice::Permissions kOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// What the path itself tells: a folder in the way, a missing folder, no right to write.
QString pathFailure(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.isDir())
        return QStringLiteral("%1 es una carpeta").arg(native(fi.absoluteFilePath()));
    QString folder = fi.absolutePath();
    // the nearest folder of the path that is there
    QString missing;
    while (!QFileInfo::exists(folder)) {
        missing = folder;
        const QString up = QFileInfo(folder).absolutePath();
        // The root is its own parent, so the walk stops there.
        if (up == folder)
            break;
        folder = up;
    }
    const QFileInfo there(folder);
    if (there.exists() && !there.isDir())
        return QStringLiteral("%1 no es una carpeta").arg(native(folder));
    if (!missing.isEmpty())
        return QStringLiteral("no existe la carpeta %1").arg(native(missing));
    if (!there.isWritable())
        return QStringLiteral("no tiene permiso para escribir en la carpeta %1").arg(native(folder));
    if (fi.exists() && !fi.isWritable())
        return QStringLiteral("no tiene permiso para escribir en el fichero");
    return QString();
}

} // namespace

// Clears the group and other bits from the modes of files and folders the process creates from now
// on.
void makeFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

bool ownerOnly(QFileDevice &file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                               | QFileDevice::WriteUser);
}

bool openPrivately(QSaveFile &file, QIODevice::OpenMode mode)
{
    // the new file takes the mode of the one it replaces: that one is left to its owner first
    const QFileInfo old(file.fileName());
    // The permissions are changed only when the old file grants something beyond its owner.
    if (old.isFile() && (old.permissions() & ~kOwner))
        QFile::setPermissions(old.absoluteFilePath(), old.permissions() & kOwner);
    // Owner read and write, without execute, are set once opening succeeds; a failure of either
    // step returns false.
    return file.open(mode) && ownerOnly(file);
}

QString fileFailure(const QString &path, const QFileDevice *file)
{
    const QString system = file ? file->errorString() : QString();
    // The system's own text is logged even when a clearer reason is returned.
    if (!system.isEmpty())
        qCWarning(lcFiles) << path << system;
    const QString byPath = pathFailure(path);
    if (!byPath.isEmpty())
        return byPath;
    // The system's text is matched by case-insensitive substrings; a full disk or an exceeded
    // quota gives the same reason.
    if (system.contains(QLatin1String("No space left"), Qt::CaseInsensitive)
        || system.contains(QLatin1String("quota"), Qt::CaseInsensitive))
        return QStringLiteral("no queda sitio en el disco");
    if (system.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive)
        || system.contains(QLatin1String("not permitted"), Qt::CaseInsensitive)
        || system.contains(QLatin1String("Read-only"), Qt::CaseInsensitive))
        return QStringLiteral("no tiene permiso para escribir en él");
    // Error codes are consulted only when neither the path nor the text explains the failure.
    switch (file ? file->error() : QFileDevice::NoError) {
    case QFileDevice::WriteError:
        return QStringLiteral("no se ha podido escribir en el disco");
    case QFileDevice::ResourceError:
        return QStringLiteral("no queda sitio en el disco o faltan recursos del sistema");
    case QFileDevice::RenameError:
        return QStringLiteral("no se ha podido dar su nombre al fichero");
    case QFileDevice::PermissionsError:
        return QStringLiteral("no tiene permiso para escribir en él");
    default:
        break;
    }
    return QStringLiteral("el sistema de archivos lo ha impedido");
}

} // namespace platform
