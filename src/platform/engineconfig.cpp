/*
 * Reads and writes the engine's settings through one IniFile member: the database alias with its
 * driver and place, the local-share flag, and the network and private folders. alias() is the
 * single reader that the other alias methods go through, so a missing driver or an empty place
 * always gives an alias that does not exist. setAlias() refuses a PostgreSQL connection text
 * holding a password, which connectionParams() reads from the SecretStore instead.
 * EngineConfigurator only writes the two folders through the EngineConfig it refers to, which must
 * outlive it.
 */
#include "engineconfig.h"

#include "secretstore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {
const QString sqliteDriver = QStringLiteral("SQLITE");
const QString postgresDriver = QStringLiteral("POSTGRES");
const QString initSection = QStringLiteral("SYSTEM\\INIT");
const QString netSection = QStringLiteral("Red");

QString aliasSection(const QString &name) { return QStringLiteral("Alias ") + name; }

// Matches "password", then optional blanks and "=", either at the start or after whitespace, in
// any letter case. So "PASSWORD = x" is caught and "mypassword=x" is not.
bool hasPassword(const QString &conninfo)
{
    static const QRegularExpression re(QStringLiteral("(^|\\s)password\\s*="),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(conninfo).hasMatch();
}
} // namespace

EngineConfig::EngineConfig(const QString &filePath) : ini_(filePath, IniFile::Encoding::Utf8) {}

EngineConfig::Alias EngineConfig::alias(const QString &name) const
{
    Alias a;
    const QString s = aliasSection(name);
    const QString driver = ini_.readString(s, QStringLiteral("Driver")).toUpper();
    if (driver == sqliteDriver) {
        a.driver = driver;
        a.place = ini_.readString(s, QStringLiteral("Path"));
    } else if (driver == postgresDriver) {
        a.driver = driver;
        a.place = ini_.readString(s, QStringLiteral("Connection"));
    }
    // An unknown driver leaves both fields empty, and a known driver with no place has its driver
    // cleared, so exists() is false in both cases.
    if (a.place.isEmpty())
        a.driver.clear();
    return a;
}

bool EngineConfig::setAlias(const QString &name, const Alias &alias)
{
    const QString driver = alias.driver.toUpper();
    if ((driver != sqliteDriver && driver != postgresDriver) || alias.place.trimmed().isEmpty())
        return false;
    if (driver == postgresDriver && hasPassword(alias.place))
        return false;
    // The new place first, then the driver, then away with the other driver's key: a
    // failure on the way never leaves the alias without a usable pair.
    const QString s = aliasSection(name);
    const QString placeKey = driver == sqliteDriver ? QStringLiteral("Path") : QStringLiteral("Connection");
    const QString otherKey = driver == sqliteDriver ? QStringLiteral("Connection") : QStringLiteral("Path");
    return ini_.writeString(s, placeKey, alias.place.trimmed()) && ini_.writeString(s, QStringLiteral("Driver"), driver)
           && ini_.deleteKey(s, otherKey);
}

EngineConfig::Alias EngineConfig::defaultAlias(const QString &programFolder)
{
    return Alias{sqliteDriver, QDir(programFolder).filePath(QStringLiteral("db/kestrova.sqlite"))};
}

bool EngineConfig::ensureAlias(const QString &programFolder, const QString &name)
{
    // An embedded database always lives in the "db" folder beside the program, also after
    // the program folder has moved; a server database stays as configured.
    const Alias a = alias(name);
    const Alias local = defaultAlias(programFolder);
    // The places are compared as exact text. A stored SQLite path in another folder, or one that
    // differs only in letter case or separators, is rewritten to
    // "<programFolder>/db/kestrova.sqlite". A POSTGRES alias is kept whatever its place.
    if (a.exists() && (a.driver == postgresDriver || a.place == local.place))
        return true;
    return setAlias(name, local);
}

QString EngineConfig::connectionString(const QString &name) const
{
    const Alias a = alias(name);
    if (!a.exists())
        return QString();
    return (a.driver == sqliteDriver ? QStringLiteral("sqlite:") : QStringLiteral("postgres:")) + a.place;
}

engine::ConnectionParams EngineConfig::connectionParams(const QString &name, SecretStore *secrets) const
{
    const Alias a = alias(name);
    if (a.driver == postgresDriver) {
        engine::ConnectionParams p = engine::ConnectionParams::postgres(a.place);
        if (secrets) {
            // The secret's key is "motor/" plus the alias name, for example "motor/kestrova". When
            // nothing is stored there, the password is left as postgres() gave it.
            if (auto pw = secrets->read(QStringLiteral("motor/") + name))
                p.password = *pw;
        }
        return p;
    }
    // Any driver other than POSTGRES reaches this line, including an alias that does not exist,
    // whose place is empty.
    return engine::ConnectionParams::sqlite(a.place);
}

QString EngineConfig::placeDescription(const QString &name) const
{
    const Alias a = alias(name);
    if (!a.exists())
        return QStringLiteral("sin configurar");
    if (a.driver == sqliteDriver)
        return QStringLiteral("local");
    const engine::ConnectionParams p = engine::ConnectionParams::postgres(a.place);
    QString server = p.host.isEmpty() ? QStringLiteral("localhost") : p.host;
    // 5432 is PostgreSQL's default port and is not shown. A host "db1" on port 5433 gives
    // "db1:5433 / <dbname>", and the user is shown when no dbname is given.
    if (p.port != 5432)
        server += QLatin1Char(':') + QString::number(p.port);
    return server + QStringLiteral(" / ") + (p.dbname.isEmpty() ? p.user : p.dbname);
}

QStringList EngineConfig::databaseFiles(const QString &name) const
{
    const Alias a = alias(name);
    if (a.driver != sqliteDriver)
        return {};
    // A relative place is resolved against the process's current folder. The three suffixes name
    // the companion files SQLite creates beside the database.
    const QString file = QFileInfo(a.place).absoluteFilePath();
    return {file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
}

bool EngineConfig::localShare() const
{
    // Any other text, including an empty or missing entry, reads as false.
    return ini_.readString(initSection, QStringLiteral("LOCAL SHARE")).compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
}

bool EngineConfig::setLocalShare(bool on)
{
    return ini_.writeString(initSection, QStringLiteral("LOCAL SHARE"), on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QString EngineConfig::writeEngineConfigEntry(const QString &parameter, const QString &value)
{
    const int semi = parameter.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return QStringLiteral("Parametro no valido.");
    // "\\SYSTEM\\INIT\\" is the section "SYSTEM\\INIT" of our file
    QString section = parameter.left(semi);
    // Only the first ";" splits the parameter, so any later ";" stays in the entry name. A section
    // made only of backslashes, or an entry of blanks, returns the same message as a failed write.
    while (section.startsWith(QLatin1Char('\\')))
        section.remove(0, 1);
    while (section.endsWith(QLatin1Char('\\')))
        section.chop(1);
    const QString entry = parameter.mid(semi + 1);
    if (section.isEmpty() || entry.trimmed().isEmpty() || !ini_.writeString(section, entry, value))
        return parameter + QStringLiteral(" No se encontró fichero de configuración ");
    return QString();
}

QString EngineConfig::netDir() const { return ini_.readString(netSection, QStringLiteral("NET DIR")); }
bool EngineConfig::setNetDir(const QString &dir) { return ini_.writeString(netSection, QStringLiteral("NET DIR"), dir); }
QString EngineConfig::privateDir() const { return ini_.readString(netSection, QStringLiteral("PRIVATE DIR")); }
bool EngineConfig::setPrivateDir(const QString &dir)
{
    return ini_.writeString(netSection, QStringLiteral("PRIVATE DIR"), dir);
}

int EngineConfigurator::ConfigureEngine(const QString &programFolder, const QString &tempFolder)
{
    // Both folders are checked before anything is written, so code 1 leaves the file untouched.
    // Code 2 can leave NET DIR written when only PRIVATE DIR fails.
    if (programFolder.isEmpty() || !QFileInfo(programFolder).isDir() || tempFolder.isEmpty() ||
        !QFileInfo(tempFolder).isDir())
        return 1;
    if (!config_.setNetDir(programFolder) || !config_.setPrivateDir(tempFolder))
        return 2;
    return 0;
}

} // namespace platform
