/*
 * Runs the program's start-up sequence and reports how it ended in a StartupResult. run() takes
 * the single-instance lock, shows the splash and makes sure local sharing is on. Then, inside one
 * try block, it resolves the folders, removes stale lock and temporary files, configures the
 * engine when needed and calls the window callbacks. Every failure is shown through tell() and
 * turned by exitWith() into an Exit outcome with exit code 1. The static deleteFiles and
 * isDatabaseFile are the cleanup helpers, and they keep database files out of every deletion.
 */
#include "startup.h"

#include "engine/errors.h"

#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace core {

namespace {

// Returns the readable name of the exception's dynamic type, demangled with the C++ ABI helper;
// when demangling fails the raw typeid name is used instead.
QString typeName(const std::exception &e)
{
    const char *raw = typeid(e).name();
    int status = 0;
    char *d = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && d ? d : raw);
    // The demangler allocates its buffer with malloc, so it is released with free; freeing null is
    // a no-op when demangling failed.
    std::free(d);
    return out;
}

} // namespace

Startup::Startup(StartupPieces pieces) : p_(std::move(pieces)) {}
Startup::~Startup() = default;

bool Startup::isDatabaseFile(const QString &fileName)
{
    // Our SQLite database files and the companion files of any SQLite database.
    static const QRegularExpression re(QStringLiteral("(\\.sqlite3?|-journal|-wal|-shm)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Only the file-name part is matched, so a folder called "x.sqlite" does not count;
    // "data.SQLITE3" and "base-wal" match, "notes.txt" does not.
    return re.match(QFileInfo(fileName).fileName()).hasMatch();
}

// A folder that does not exist yields an empty list; a file that cannot be removed is skipped
// silently and left out of the result.
QStringList Startup::deleteFiles(const QString &folder, const QStringList &patterns, const QStringList &keep)
{
    QStringList deleted;
    QDir dir(folder);
    if (!dir.exists())
        return deleted;
    QSet<QString> kept;
    for (const QString &k : keep)
        kept.insert(QFileInfo(k).absoluteFilePath());
    const QFileInfoList files = dir.entryInfoList(patterns, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &fi : files) {
        if (fi.isHidden() || !fi.isFile() || fi.isSymLink())
            continue;
        if (kept.contains(fi.absoluteFilePath()) || isDatabaseFile(fi.fileName()))
            continue;
        if (QFile::remove(fi.absoluteFilePath()))
            deleted << fi.fileName();
    }
    return deleted;
}

void Startup::tell(const QString &text, controls::Icon icon, const QString &caption)
{
    // Falls back to the shared asker when none was passed in the pieces.
    controls::Asker &a = p_.asker ? *p_.asker : controls::Asker::instance();
    a.tell(text, caption, icon);
}

// Takes r by value and returns it with the exit fields set, so folders already filled in stay in
// the result.
StartupResult Startup::exitWith(StartupResult r, const QString &message)
{
    r.outcome = StartupResult::Outcome::Exit;
    r.message = message;
    r.exitCode = 1;
    return r;
}

// Returns false only after telling the user and turning r into an exit; an empty message from
// writing the entry counts as success.
bool Startup::verifySharedAccess(StartupResult &r)
{
    // Tables shared by several workstations need the engine's local sharing on.
    if (p_.engineConfig->localShare())
        return true;
    const QString msg = p_.engineConfig->writeEngineConfigEntry(QStringLiteral("\\SYSTEM\\INIT\\;LOCAL SHARE"),
                                                                QStringLiteral("TRUE"));
    if (msg.isEmpty())
        return true;
    tell(msg, controls::Icon::Critical);
    r = exitWith(r, msg);
    return false;
}

StartupResult Startup::run()
{
    StartupResult r;

    // 1. One running copy.
    instance_ = std::make_unique<platform::SingleInstance>(p_.instanceLockPath);
    const auto got = instance_->acquire();
    if (got != platform::SingleInstance::Result::Acquired) {
        const QString msg = platform::SingleInstance::message(got);
        // The instance is dropped, so instanceLock() returns null after a refused start.
        instance_.reset();
        tell(msg, controls::Icon::Warning);
        return exitWith(r, msg);
    }

    // 2. Splash.
    if (p_.showSplash)
        p_.showSplash();

    // 3. Shared access.
    if (!verifySharedAccess(r))
        return r;

    // From here every failure shows its text and ends start-up.
    try {
        r.windowsVersion = QSysInfo::prettyProductName();

        // Folders.
        r.appDataFolder = platform::folders::canonicalFolder(p_.appDataFolder);
        r.tempFolder = r.appDataFolder + QStringLiteral("/tmp_kestrova");
        if (!QDir().mkpath(r.tempFolder)) {
            const QString msg = QStringLiteral("Error creando directorio temporal de la aplicación");
            tell(msg, controls::Icon::Critical);
            return exitWith(r, msg);
        }
        r.tempFolder = platform::folders::canonicalFolder(r.tempFolder);
        r.programFolder = platform::folders::canonicalFolder(p_.programFolder);
        r.missingSubfolders = platform::folders::ensureProgramSubfolders(r.programFolder);

        // Stale locks of a session that died, and what is left in the temporary folder.
        QStringList keep = p_.engineConfig->databaseFiles();
        if (instance_)
            keep << instance_->lockPath();
        deleteFiles(r.programFolder, {QStringLiteral("*.lck"), QStringLiteral("pdoxusrs.net")}, keep);
        deleteFiles(r.tempFolder, {QStringLiteral("*")}, keep);

        // The engine's network folder must be the program folder.
        if (p_.engineConfig->netDir() != r.programFolder) {
            std::unique_ptr<platform::EngineConfigurator> configurator;
            // Construction failures are caught here rather than by the outer handlers so the
            // caption can name the exception type.
            try {
                configurator = p_.createConfigurator ? p_.createConfigurator()
                                                     : std::make_unique<platform::EngineConfigurator>(*p_.engineConfig);
            } catch (const std::exception &e) {
                const QString msg = QString::fromUtf8(e.what());
                tell(msg, controls::Icon::Critical, QStringLiteral("Error al crear objeto COM: ") + typeName(e));
                return exitWith(r, msg);
            }
            if (!configurator) {
                const QString msg = QStringLiteral("No se puede crear el configurador del motor de base de datos");
                tell(msg, controls::Icon::Critical, QStringLiteral("Error al crear objeto COM: "));
                return exitWith(r, msg);
            }
            // Set before the call, so it is true even when configuration then fails.
            r.configuratorCalled = true;
            // Any non-zero return counts as failure.
            if (configurator->ConfigureEngine(r.programFolder, r.tempFolder) != 0) {
                const QString msg = QStringLiteral("Error al cconfigurar motor de base de datos");
                tell(msg, controls::Icon::Critical);
                return exitWith(r, msg);
            }
        }

        r.title = QStringLiteral("Kestrova");

        // Each callback is optional and they run in this order; an exception from any of them
        // reaches the handlers below, which end start-up.
        if (p_.createMainWindow)
            p_.createMainWindow();
        if (p_.createDataModule)
            p_.createDataModule();
        if (p_.createDeviceWindow)
            p_.createDeviceWindow();
    } catch (const engine::Abort &) {
        // the step has already told the user
        return exitWith(r, QString());
    } catch (const std::exception &e) {
        const QString msg = QString::fromUtf8(e.what());
        tell(msg, controls::Icon::Critical);
        return exitWith(r, msg);
    } catch (...) {
        const QString msg = QStringLiteral("Error inesperado al arrancar el programa");
        tell(msg, controls::Icon::Critical);
        return exitWith(r, msg);
    }
    // Reaching here leaves outcome Continue and exitCode 0.
    return r;
}

} // namespace core
