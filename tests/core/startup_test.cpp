// The start-up sequence with its pieces replaced: messages, engine
// configuration, folders and the windows the program creates.

#include "app_fixture.h"
#include "core/startup/startup.h"
#include "engine/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using core::Startup;
using core::StartupPieces;
using core::StartupResult;

namespace {

// Creates any missing parent folders, then writes one byte. An ASSERT inside a void helper returns
// only from touch, so the calling test carries on after a failure here.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Engine configurator that counts its calls through a pointer into the fixture. With result 0 it
// runs the real configuration; with any other result it returns that code without running it.
class CountingConfigurator : public platform::EngineConfigurator {
public:
    CountingConfigurator(platform::EngineConfig &c, int *calls, int result)
        : EngineConfigurator(c), calls_(calls), result_(result)
    {
    }
    int ConfigureEngine(const QString &programFolder, const QString &tempFolder) override
    {
        // The count goes up before either branch, so failing calls are counted too.
        ++*calls_;
        return result_ == 0 ? EngineConfigurator::ConfigureEngine(programFolder, tempFolder) : result_;
    }

private:
    // Points at the fixture's configuratorCalls, which outlives every configurator that pieces()
    // creates.
    int *calls_;
    int result_;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureGuiApp();
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("prog"));
        QDir(dir.path()).mkpath(QStringLiteral("appdata"));
        // canonicalPath returns an empty string for a folder that does not exist, which is why
        // mkpath runs first. It also resolves links in the temporary path, so comparisons with the
        // folders start-up reports match.
        prog = QDir(dir.filePath(QStringLiteral("prog"))).canonicalPath();
        appdata = QDir(dir.filePath(QStringLiteral("appdata"))).canonicalPath();
        // Expected temporary folder. The tests check that start-up creates it under the app-data
        // folder with this name.
        temp = appdata + QStringLiteral("/tmp_kestrova");
    }

    // Builds the replaceable pieces. Messages go to the scripted asker, and the engine
    // configuration is the fixture's. Each window factory only appends its name to created, so the
    // order of creation can be checked. The configurator factory reads configuratorResult only
    // when it is called, so a test can change that value after pieces() and before run().
    StartupPieces pieces()
    {
        StartupPieces p;
        p.asker = &asker;
        p.engineConfig = &engine;
        p.programFolder = prog;
        p.appDataFolder = appdata;
        // The lock path lies inside the test's temporary folder, so every test has its own. Two
        // Startups within one test share it, which is how the second-start test finds a running
        // copy.
        p.instanceLockPath = dir.filePath(QStringLiteral("lock/kestrova.lock"));
        p.createConfigurator = [this] {
            return std::make_unique<CountingConfigurator>(engine, &configuratorCalls, configuratorResult);
        };
        p.createMainWindow = [this] { created << QStringLiteral("principal"); };
        p.createDataModule = [this] { created << QStringLiteral("dm1"); };
        p.createDeviceWindow = [this] { created << QStringLiteral("dispodlg"); };
        return p;
    }

    StartupResult runOnce()
    {
        // The Startup lives only for this call.
        // FirstStartFixesTheSettingsAndCreatesTheWindowsInOrder expects a later runOnce to
        // continue, whereas SecondStartIsRefusedBeforeAnythingElse keeps a Startup alive and
        // expects a refusal.
        Startup s(pieces());
        return s.run();
    }

    QTemporaryDir dir;
    QString prog, appdata, temp;
    controls::ScriptedAsker asker;
    // Declared after dir, so the temporary folder already exists when this path is built from it.
    // Reordering the members would break that.
    platform::EngineConfig engine{dir.filePath(QStringLiteral("conf/motor.ini"))};
    int configuratorCalls = 0;
    // 0 makes the counting configurator run the real configuration; any other value is returned as
    // a failure code.
    int configuratorResult = 0;
    QStringList created;
};

TEST_F(StartupTest, FirstStartFixesTheSettingsAndCreatesTheWindowsInOrder)
{
    const StartupResult r = runOnce();
    ASSERT_EQ(r.outcome, StartupResult::Outcome::Continue) << r.message.toStdString();
    // The windows must come in this order: main window, then data module, then device window.
    EXPECT_EQ(created, (QStringList{QStringLiteral("principal"), QStringLiteral("dm1"), QStringLiteral("dispodlg")}));
    EXPECT_TRUE(asker.told.isEmpty()) << "a first start has nothing to tell, and nothing to restart";
    EXPECT_TRUE(engine.localShare());
    // On the first start the stored network folder is not yet the program folder, so the
    // configurator runs once. It leaves netDir as the program folder and privateDir as the
    // temporary folder.
    EXPECT_EQ(configuratorCalls, 1);
    EXPECT_EQ(engine.netDir(), prog);
    EXPECT_EQ(engine.privateDir(), temp);
    EXPECT_EQ(r.programFolder, prog);
    EXPECT_EQ(r.tempFolder, temp);
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_EQ(r.title, QStringLiteral("Kestrova"));
    EXPECT_FALSE(r.windowsVersion.isEmpty());
    // Subfolders that start-up has to create in the program folder.
    for (const QString &n : {"db", "report", "fotosoc", "fotoprod", "sonidos", "bmp", "exportar", "temp"})
        EXPECT_TRUE(QDir(prog).exists(n)) << n.toStdString();

    // The next start finds everything in place: no configurator.
    asker.told.clear();
    created.clear();
    const StartupResult again = runOnce();
    ASSERT_EQ(again.outcome, StartupResult::Outcome::Continue);
    EXPECT_TRUE(asker.told.isEmpty());
    // The count is still 1 because the second run found netDir already equal to the program
    // folder.
    EXPECT_EQ(configuratorCalls, 1);
    EXPECT_EQ(created.size(), 3);
}

TEST_F(StartupTest, LocalShareIsSwitchedOnWithoutAskingForARestart)
{
    // whatever the engine configuration holds, start-up leaves local sharing on and says nothing
    const char *present[] = {nullptr, "FALSE", "TRUE", "no"};
    for (const char *v : present) {
        SCOPED_TRACE(v ? v : "absent");
        // Removing the file makes each case start from a configuration holding only its own value.
        QFile::remove(engine.filePath());
        if (v)
            ASSERT_TRUE(engine.setLocalShare(QString::fromLatin1(v) == QLatin1String("TRUE")));
        asker.told.clear();
        const StartupResult r = runOnce();
        ASSERT_EQ(r.outcome, StartupResult::Outcome::Continue) << r.message.toStdString();
        EXPECT_TRUE(engine.localShare());
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(StartupTest, SecondStartIsRefusedBeforeAnythingElse)
{
    // first stays alive for the whole test, so its hold on the instance lock lasts while runOnce
    // starts a second Startup on the same lock path.
    Startup first(pieces());
    ASSERT_EQ(first.run().outcome, StartupResult::Outcome::Continue);
    created.clear();
    asker.told.clear();
    // Stands for a file in use by the running copy. The refused start must leave the temporary
    // folder untouched.
    touch(temp + QStringLiteral("/en-uso.tmp")); // the running copy's; a second one must not empty the folder

    const StartupResult r = runOnce();
    EXPECT_EQ(r.outcome, StartupResult::Outcome::Exit);
    EXPECT_EQ(r.message, QStringLiteral("Kestrova ya está ejecutándose"));
    // The refusal is the only thing told, and it is told once.
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Kestrova ya está ejecutándose")});
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/en-uso.tmp")));
}

TEST_F(StartupTest, StaleLocksAndTemporaryFilesGoButDatabaseFilesStay)
{
    // A database placed (badly) in the temporary folder, and one in the program folder.
    ASSERT_TRUE(engine.setAlias(QStringLiteral("kestrova"), {QStringLiteral("SQLITE"), temp + QStringLiteral("/datos")}));
    // Files that must survive: database files and their companions, a hidden file, a file inside a
    // subfolder, a lock inside db, and unrelated files in the program folder.
    const QStringList staying{
        temp + QStringLiteral("/datos"),
        temp + QStringLiteral("/datos-journal"),
        temp + QStringLiteral("/datos-wal"),
        temp + QStringLiteral("/datos-shm"),
        temp + QStringLiteral("/otra.sqlite-wal"),
        temp + QStringLiteral("/.oculto"),
        temp + QStringLiteral("/carpeta/dentro.txt"),
        prog + QStringLiteral("/kestrova.sqlite"),
        prog + QStringLiteral("/db/kestrova.sqlite-journal"),
        prog + QStringLiteral("/db/paradox.lck"),
        prog + QStringLiteral("/leeme.txt"),
    };
    // Files that must go: ordinary files in the temporary folder, including one ending in .db, and
    // the lock and user files at the top of the program folder.
    const QStringList going{
        temp + QStringLiteral("/informe.pdf"),
        temp + QStringLiteral("/tmpven.db"),
        prog + QStringLiteral("/paradox.lck"),
        prog + QStringLiteral("/PDOXUSRS.LCK"),
        prog + QStringLiteral("/pdoxusrs.net"),
    };
    for (const QString &f : staying + going)
        touch(f);

    const StartupResult r = runOnce();
    ASSERT_EQ(r.outcome, StartupResult::Outcome::Continue) << r.message.toStdString();
    for (const QString &f : staying)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    for (const QString &f : going)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
}

TEST_F(StartupTest, ConfiguratorIsCalledOnlyWhenTheNetworkFolderDiffers)
{
    struct Case {
        QString netDir;
        int calls;
    };
    // Only an exact match with the program folder skips the configurator. Upper case, a trailing
    // slash and an empty value all count as different.
    const Case cases[] = {
        {prog, 0},
        {prog.toUpper(), 1},
        {prog + QStringLiteral("/"), 1},
        {QString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.netDir.toStdString());
        engine.setNetDir(c.netDir);
        configuratorCalls = 0;
        ASSERT_EQ(runOnce().outcome, StartupResult::Outcome::Continue);
        EXPECT_EQ(configuratorCalls, c.calls);
        // Whatever was stored, the network folder ends as the program folder, whether or not the
        // configurator ran.
        EXPECT_EQ(engine.netDir(), prog);
    }
}

TEST_F(StartupTest, FatalStepsEndWithTheirMessageAndNoWindow)
{
    struct Case {
        const char *what;
        // Changes the pieces or the fixture so that one step of start-up fails.
        std::function<void(StartupPieces &)> spoil;
        QString message;
        QString caption;
    };
    // The path lies under /dev/null, which is not a folder, so this configuration file can never
    // be written.
    platform::EngineConfig unwritable(QStringLiteral("/dev/null/motor.ini"));
    // The cases are: the configurator returns code 3; its factory throws, which gives a caption
    // naming the exception type; the app-data folder is /dev/null, so no temporary folder can be
    // made; and the main window throws, whose message is told as it stands.
    const Case cases[] = {
        {"configurator fails", [this](StartupPieces &) { configuratorResult = 3; },
         QStringLiteral("Error al cconfigurar motor de base de datos"), QStringLiteral("Kestrova")},
        {"configurator cannot be created",
         [](StartupPieces &p) {
             p.createConfigurator = []() -> std::unique_ptr<platform::EngineConfigurator> {
                 throw std::runtime_error("sin permiso");
             };
         },
         QStringLiteral("sin permiso"), QStringLiteral("Error al crear objeto COM: std::runtime_error")},
        {"temporary folder", [](StartupPieces &p) { p.appDataFolder = QStringLiteral("/dev/null"); },
         QStringLiteral("Error creando directorio temporal de la aplicación"), QStringLiteral("Kestrova")},
        {"main window throws",
         [](StartupPieces &p) { p.createMainWindow = [] { throw std::runtime_error("No se puede abrir la base de datos"); }; },
         QStringLiteral("No se puede abrir la base de datos"), QStringLiteral("Kestrova")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is reset before each case because a spoil step may change
        // configuratorResult. Clearing netDir makes every case reach the configurator.
        configuratorResult = 0;
        engine.setNetDir(QString());
        asker.told.clear();
        asker.captions.clear();
        created.clear();
        StartupPieces p = pieces();
        c.spoil(p);
        Startup s(p);
        const StartupResult r = s.run();
        EXPECT_EQ(r.outcome, StartupResult::Outcome::Exit);
        EXPECT_EQ(r.message, c.message);
        // The list is asserted non-empty because last() must not be called on an empty list.
        ASSERT_FALSE(asker.told.isEmpty());
        EXPECT_EQ(asker.told.last(), c.message);
        EXPECT_EQ(asker.captions.last(), c.caption);
        EXPECT_TRUE(created.isEmpty());
    }

    // The engine configuration cannot be saved: LOCAL SHARE stays off and start-up ends.
    created.clear();
    // Only the engine configuration is swapped for the unwritable one. The asker is not cleared,
    // so the new message is checked as the last one told.
    StartupPieces p = pieces();
    p.engineConfig = &unwritable;
    Startup s(p);
    const StartupResult r = s.run();
    EXPECT_EQ(r.outcome, StartupResult::Outcome::Exit);
    // The expected text is the section path and key, then the reason, including its trailing
    // space.
    EXPECT_EQ(r.message, QStringLiteral("\\SYSTEM\\INIT\\;LOCAL SHARE No se encontró fichero de configuración "));
    EXPECT_EQ(asker.told.last(), r.message);
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(StartupTest, AStepThatHasAlreadySpokenEndsStartUpWithoutASecondMessage)
{
    StartupPieces p = pieces();
    // The factory tells its own message and then throws engine::Abort. Start-up must end without
    // adding a second message, so this one is counted once and is also the last.
    p.createMainWindow = [this] {
        asker.tell(QStringLiteral("Error en comprobación de Alias"), QStringLiteral("Kestrova"), controls::Icon::Information);
        throw engine::Abort();
    };
    asker.told.clear();
    Startup s(p);
    const StartupResult r = s.run();
    EXPECT_EQ(r.outcome, StartupResult::Outcome::Exit);
    EXPECT_EQ(asker.told.count(QStringLiteral("Error en comprobación de Alias")), 1);
    EXPECT_EQ(asker.told.last(), QStringLiteral("Error en comprobación de Alias"));
    EXPECT_TRUE(created.isEmpty());
}

} // namespace
