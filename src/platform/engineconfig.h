#pragma once
// The database engine's configuration on this workstation, in "motor.ini" (a file of our
// own, UTF-8) in the configuration folder:
//   [Alias kestrova]  Driver=SQLITE|POSTGRES, Path=<database file> or Connection=<key=value pairs>
//   [SYSTEM\INIT]     LOCAL SHARE=TRUE|FALSE
//   [Red]             NET DIR=<network control folder>, PRIVATE DIR=<private folder>
// A PostgreSQL password is never kept here: it lives in the secret store under
// "motor/<alias>".

#include "engine/database.h"
#include "inifile.h"

#include <QString>
#include <QStringList>

namespace platform {

class SecretStore;

class EngineConfig {
public:
    struct Alias {
        QString driver; // "SQLITE" or "POSTGRES"; empty when the alias does not exist
        QString place;  // the database file, or the connection's key=value pairs
        bool exists() const { return !driver.isEmpty(); }
    };

    explicit EngineConfig(const QString &filePath);
    static QString fileName() { return QStringLiteral("motor.ini"); }

    const QString &filePath() const { return ini_.path(); }

    Alias alias(const QString &name = QStringLiteral("kestrova")) const;
    // Refuses an unknown driver, an empty place, and a connection text that carries a
    // password.
    bool setAlias(const QString &name, const Alias &alias);
    // The alias a new installation gets: SQLite file "db/kestrova.sqlite" in the program folder.
    static Alias defaultAlias(const QString &programFolder);
    // Creates the alias with the default when it does not exist.
    bool ensureAlias(const QString &programFolder, const QString &name = QStringLiteral("kestrova"));

    // "sqlite:/path" or "postgres:key=value ..." (without the password).
    QString connectionString(const QString &name = QStringLiteral("kestrova")) const;
    // The connection, with the PostgreSQL password from the secret store when given.
    engine::ConnectionParams connectionParams(const QString &name = QStringLiteral("kestrova"),
                                              SecretStore *secrets = nullptr) const;
    // Where the alias's database is, for the status bar: "local" for the embedded database,
    // "server:port / database" for a server ("localhost" when the host is not named);
    // "sin configurar" when the alias does not exist.
    QString placeDescription(const QString &name = QStringLiteral("kestrova")) const;
    // Files of the alias's SQLite database (the file and its -journal, -wal and -shm
    // companions), which no clean-up may ever delete. Empty for a server database.
    QStringList databaseFiles(const QString &name = QStringLiteral("kestrova")) const;

    bool localShare() const;
    bool setLocalShare(bool on);
    // Writes one entry of the engine's configuration named as "<path>;<entry name>"
    // ("\\SYSTEM\\INIT\\;LOCAL SHARE"). Returns empty on success, else the message for the
    // user: "Parametro no valido." without ";", the parameter followed by " No se encontró
    // fichero de configuración " when the configuration file cannot be written.
    QString writeEngineConfigEntry(const QString &parameter, const QString &value);

    QString netDir() const;
    bool setNetDir(const QString &dir);
    QString privateDir() const;
    bool setPrivateDir(const QString &dir);

    QString lastError() const { return ini_.lastError(); }

private:
    mutable IniFile ini_;
};

// The companion configurator: one call that points the engine's network control folder at
// the program folder and its private folder at the temporary folder. 0 means success.
class EngineConfigurator {
public:
    explicit EngineConfigurator(EngineConfig &config) : config_(config) {}
    virtual ~EngineConfigurator() = default;
    // 1: a folder does not exist; 2: the configuration could not be written.
    virtual int ConfigureEngine(const QString &programFolder, const QString &tempFolder);

private:
    EngineConfig &config_;
};

} // namespace platform
