// The engine configuration: the alias, LOCAL SHARE, the network folder, and the
// configurator's one call.

#include "platform/engineconfig.h"
#include "platform/secretstore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

TEST(EngineConfig, DefaultAliasIsTheSqliteFileInTheDbFolder)
{
    QTemporaryDir dir;
    EngineConfig cfg(dir.filePath(EngineConfig::fileName()));
    EXPECT_FALSE(cfg.alias().exists());
    // ensureAlias with no alias yet makes an SQLITE one whose place is the given program folder
    // plus db/kestrova.sqlite, and the connection string is that place with an sqlite: prefix.
    ASSERT_TRUE(cfg.ensureAlias(QStringLiteral("/opt/kestrova")));
    EXPECT_EQ(cfg.alias().driver, QStringLiteral("SQLITE"));
    EXPECT_EQ(cfg.alias().place, QStringLiteral("/opt/kestrova/db/kestrova.sqlite"));
    EXPECT_EQ(cfg.connectionString(), QStringLiteral("sqlite:/opt/kestrova/db/kestrova.sqlite"));
    // An embedded database lists four files: the database itself and its -journal, -wal and -shm
    // companions, in that order.
    EXPECT_EQ(cfg.databaseFiles(), (QStringList{QStringLiteral("/opt/kestrova/db/kestrova.sqlite"),
                                                QStringLiteral("/opt/kestrova/db/kestrova.sqlite-journal"),
                                                QStringLiteral("/opt/kestrova/db/kestrova.sqlite-wal"),
                                                QStringLiteral("/opt/kestrova/db/kestrova.sqlite-shm")}));
    // An embedded database follows the program folder when it moves...
    ASSERT_TRUE(cfg.ensureAlias(QStringLiteral("/srv/kestrova")));
    // Calling ensureAlias again with another folder rewrites an SQLITE place: /opt/kestrova
    // becomes /srv/kestrova in the same path.
    EXPECT_EQ(cfg.alias().place, QStringLiteral("/srv/kestrova/db/kestrova.sqlite"));
    // ...and switching the driver leaves no key of the other one behind
    ASSERT_TRUE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("POSTGRES"), QStringLiteral("host=a dbname=b user=c")}));
    ASSERT_TRUE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("SQLITE"), QStringLiteral("/x/db/kestrova.sqlite")}));
    {
        // The file on disk is read directly: after going from POSTGRES to SQLITE, no Connection
        // key may remain, and the place is stored under Path=.
        QFile f(cfg.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_FALSE(text.contains("Connection")) << text.constData();
        EXPECT_TRUE(text.contains("Path=/x/db/kestrova.sqlite"));
    }
    // ...and a server alias is kept.
    ASSERT_TRUE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("POSTGRES"), QStringLiteral("host=srv dbname=gym user=front")}));
    // ensureAlias leaves an existing POSTGRES alias as it is, and a server alias has no local
    // database files to list.
    ASSERT_TRUE(cfg.ensureAlias(QStringLiteral("/opt/kestrova")));
    EXPECT_EQ(cfg.alias().driver, QStringLiteral("POSTGRES"));
    EXPECT_TRUE(cfg.databaseFiles().isEmpty());
}

TEST(EngineConfig, ServerPasswordComesFromTheSecretStoreNeverTheFile)
{
    QTemporaryDir dir;
    EngineConfig cfg(dir.filePath(EngineConfig::fileName()));
    // A conninfo that carries a password is refused, and so is an unknown driver; neither refusal
    // creates an alias.
    EXPECT_FALSE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("POSTGRES"), QStringLiteral("host=srv password=abc")}));
    EXPECT_FALSE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("PARADOX"), QStringLiteral("/x")}));
    EXPECT_FALSE(cfg.alias().exists());
    // The driver name is accepted in lower case here.
    ASSERT_TRUE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("postgres"), QStringLiteral("host=srv port=5433 dbname=gym user=front")}));
    MemorySecretStore secrets;
    // The password is found under the alias name prefixed with motor/, so motor/kestrova serves
    // the alias kestrova.
    secrets.secrets.insert(QStringLiteral("motor/kestrova"), QStringLiteral("pw"));
    const engine::ConnectionParams p = cfg.connectionParams(QStringLiteral("kestrova"), &secrets);
    EXPECT_EQ(p.dialect, engine::Dialect::PostgreSQL);
    EXPECT_EQ(p.host, QStringLiteral("srv"));
    // The port is taken from the conninfo: port=5433 gives 5433.
    EXPECT_EQ(p.port, 5433);
    EXPECT_EQ(p.password, QStringLiteral("pw"));
}

TEST(EngineConfig, LocalShareAndTheConfiguratorPersist)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(EngineConfig::fileName());
    EngineConfig cfg(file);
    EXPECT_FALSE(cfg.localShare());
    ASSERT_TRUE(cfg.setLocalShare(true));

    QDir(dir.path()).mkpath(QStringLiteral("prog"));
    QDir(dir.path()).mkpath(QStringLiteral("tmp"));
    EngineConfigurator conf(cfg);
    // ConfigureEngine returns 0 when the network folder exists, and nonzero for a folder that does
    // not exist.
    EXPECT_EQ(conf.ConfigureEngine(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("tmp"))), 0);
    EXPECT_NE(conf.ConfigureEngine(dir.filePath(QStringLiteral("no-existe")), dir.filePath(QStringLiteral("tmp"))), 0);

    // A second EngineConfig on the same file sees the local share flag and both folders, so every
    // setter above wrote to disk.
    EngineConfig again(file);
    EXPECT_TRUE(again.localShare());
    EXPECT_EQ(again.netDir(), dir.filePath(QStringLiteral("prog")));
    EXPECT_EQ(again.privateDir(), dir.filePath(QStringLiteral("tmp")));

    // No file can be made under /dev/null, so the configurator reports failure with a nonzero
    // result.
    EngineConfig unwritable(QStringLiteral("/dev/null/motor.ini"));
    EngineConfigurator bad(unwritable);
    EXPECT_NE(bad.ConfigureEngine(dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("tmp"))), 0);
}

TEST(EngineConfig, ConfigEntryIsWrittenOrRefusedWithTheEngineMessages)
{
    QTemporaryDir dir;
    EngineConfig cfg(dir.filePath(EngineConfig::fileName()));
    EXPECT_FALSE(cfg.localShare());
    // An empty string means the entry was written. The semicolon in the path marks the entry that
    // LOCAL SHARE is read from.
    EXPECT_EQ(cfg.writeEngineConfigEntry(QStringLiteral("\\SYSTEM\\INIT\\;LOCAL SHARE"), QStringLiteral("TRUE")), QString());
    EXPECT_TRUE(cfg.localShare()) << "the path names the section LOCAL SHARE is read from";

    // The same path without the semicolon is refused with the engine's message and leaves the flag
    // unchanged.
    EXPECT_EQ(cfg.writeEngineConfigEntry(QStringLiteral("\\SYSTEM\\INIT\\LOCAL SHARE"), QStringLiteral("FALSE")),
              QStringLiteral("Parametro no valido."));
    EXPECT_TRUE(cfg.localShare()) << "a refused parameter changes nothing";

    EngineConfig unwritable(QStringLiteral("/dev/null/motor.ini"));
    // When the configuration file cannot be written, the message starts with the entry's path,
    // followed by the engine text.
    EXPECT_EQ(unwritable.writeEngineConfigEntry(QStringLiteral("\\SYSTEM\\INIT\\;LOCAL SHARE"), QStringLiteral("TRUE")),
              QStringLiteral("\\SYSTEM\\INIT\\;LOCAL SHARE No se encontró fichero de configuración "));
}

TEST(EngineConfig, PlaceDescriptionTellsTheEmbeddedDatabaseFromAServer)
{
    QTemporaryDir dir;
    EngineConfig cfg(dir.filePath(EngineConfig::fileName()));
    // With no alias the description is the unconfigured text; an embedded alias is described as
    // local.
    EXPECT_EQ(cfg.placeDescription(), QStringLiteral("sin configurar"));
    ASSERT_TRUE(cfg.ensureAlias(dir.path()));
    EXPECT_EQ(cfg.placeDescription(), QStringLiteral("local"));
    const struct {
        const char *conninfo;
        const char *shown;
    } cases[] = {
        {"host=gimnasio-srv dbname=kestrova user=recepcion", "gimnasio-srv / kestrova"},
        {"host=10.0.0.5 port=5433 dbname=centro2 user=x", "10.0.0.5:5433 / centro2"},
        {"dbname=kestrova user=x", "localhost / kestrova"},
    };
    // A server is shown as host, then :port only when one is given, then " / " and the dbname. A
    // conninfo with no host shows localhost.
    for (const auto &c : cases) {
        ASSERT_TRUE(cfg.setAlias(QStringLiteral("kestrova"), {QStringLiteral("POSTGRES"), QString::fromUtf8(c.conninfo)}));
        EXPECT_EQ(cfg.placeDescription(), QString::fromUtf8(c.shown)) << c.conninfo;
    }
}
