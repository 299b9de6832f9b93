#pragma once
// The program's start-up, step by step, before the message loop:
//   1. one running copy per user (a second start is refused with a message);
//   2. the splash window;
//   3. shared access: the engine's LOCAL SHARE switched on (the network cache settings of
//      other systems have no counterpart here: nothing to change, nothing to restart);
//   4. the Windows version name, the per-user temporary folder "tmp_kestrova" (created and
//      emptied), the program folder and its sub-folders;
//   5. stale lock files ("*.lck", "pdoxusrs.net") in the program folder removed — never a
//      file of the database itself;
//   6. when the engine's network folder is not the program folder, the engine configurator;
//   7. the main window, the data module and the device window (callbacks of the program).
// A step that fails for good shows its message and start-up ends before any window exists.

#include "controls/asker.h"
#include "platform/engineconfig.h"
#include "platform/singleinstance.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace core {

struct StartupPieces {
    controls::Asker *asker = nullptr;                  // null: controls::Asker::instance()
    platform::EngineConfig *engineConfig = nullptr;    // required
    QString programFolder;                             // required
    QString appDataFolder;                             // required: home of "tmp_kestrova"
    QString instanceLockPath;                          // empty: the default lock
    // The engine configurator; may throw. Null: the in-process one on engineConfig.
    std::function<std::unique_ptr<platform::EngineConfigurator>()> createConfigurator;
    std::function<void()> showSplash;
    // May throw: the message is shown and start-up ends.
    std::function<void()> createMainWindow, createDataModule, createDeviceWindow;
};

struct StartupResult {
    enum class Outcome { Continue, Exit };
    Outcome outcome = Outcome::Continue;
    QString message; // what ended start-up (already shown)
    int exitCode = 0;

    QString windowsVersion; // "versionwin"
    QString appDataFolder;  // "dirappdata"
    QString tempFolder;     // "dirtemporal"
    QString programFolder;  // "dirapp": canonical, no trailing separator
    QString title;          // the application title
    bool configuratorCalled = false;
    QStringList missingSubfolders; // sub-folders of the program folder that could not be made
};

class Startup {
public:
    explicit Startup(StartupPieces pieces);
    ~Startup();

    StartupResult run();

    // Held for as long as this object lives (the program keeps it until it ends).
    platform::SingleInstance *instanceLock() const { return instance_.get(); }

    // Deletes the files of `folder` whose names match one of the wildcard patterns (letter
    // case ignored): ordinary, not hidden, not in `keep`, and never a database file
    // (SQLite database, -journal, -wal, -shm). Returns the names deleted.
    static QStringList deleteFiles(const QString &folder, const QStringList &patterns, const QStringList &keep);
    static bool isDatabaseFile(const QString &fileName);

private:
    void tell(const QString &text, controls::Icon icon = controls::Icon::Information,
              const QString &caption = QStringLiteral("Kestrova"));
    StartupResult exitWith(StartupResult r, const QString &message);
    bool verifySharedAccess(StartupResult &r);

    StartupPieces p_;
    std::unique_ptr<platform::SingleInstance> instance_;
};

} // namespace core
