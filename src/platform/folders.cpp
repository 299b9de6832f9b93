/*
 * Works out the program, configuration and application-data folders, each from an environment
 * variable when that holds non-blank text and otherwise from Qt's standard locations, and brings
 * every result to one form through canonicalFolder. The sub-folder names are a fixed list that
 * ensureProgramSubfolders creates under whatever program folder it is given.
 */
#include "folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::folders {

namespace {
QString fromEnv(const char *name)
{
    const QString v = qEnvironmentVariable(name);
    // A variable that is unset or holds only blanks gives a null string, so the caller falls back
    // to its default.
    return v.trimmed().isEmpty() ? QString() : canonicalFolder(v);
}
} // namespace

QString canonicalFolder(const QString &path)
{
    const QFileInfo fi(path);
    // Only an existing path can have its symbolic links resolved; a missing one is made absolute
    // and cleaned of "." and ".." parts instead.
    QString p = fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
    // The size check keeps the root "/" whole.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString programFolder()
{
    const QString env = fromEnv("KESTROVA_HOME");
    if (!env.isEmpty())
        return env;
    // Without an application object the executable's folder cannot be asked for, so the working
    // folder is used instead.
    if (QCoreApplication::instance())
        return canonicalFolder(QCoreApplication::applicationDirPath());
    return canonicalFolder(QDir::currentPath());
}

QString configFolder()
{
    const QString env = fromEnv("KESTROVA_CONFIG_DIR");
    if (!env.isEmpty())
        return env;
    return canonicalFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Kestrova"));
}

QString appDataFolder()
{
    return canonicalFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

const QStringList &programSubfolders()
{
    static const QStringList names{QStringLiteral("db"),      QStringLiteral("report"),  QStringLiteral("fotosoc"),
                                   QStringLiteral("fotoprod"), QStringLiteral("sonidos"), QStringLiteral("bmp"),
                                   QStringLiteral("exportar"), QStringLiteral("temp")};
    return names;
}

QStringList ensureProgramSubfolders(const QString &programFolder)
{
    QStringList failed;
    QDir dir(programFolder);
    for (const QString &n : programSubfolders())
        if (!dir.mkpath(n))
            failed << dir.filePath(n);
    return failed;
}

} // namespace platform::folders
