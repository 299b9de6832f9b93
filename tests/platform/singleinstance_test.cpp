// One running copy: the second start is refused with the program's message.

#include "platform/singleinstance.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::SingleInstance;

TEST(SingleInstance, SecondStartIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("kestrova.lock"));
    // Held in a unique_ptr so the first copy can be destroyed partway through the test, which must
    // free the lock.
    auto first = std::make_unique<SingleInstance>(lock);
    ASSERT_EQ(first->acquire(), SingleInstance::Result::Acquired);
    EXPECT_TRUE(first->held());

    SingleInstance second(lock);
    // A second object on the same path, even in the same process, sees the lock as taken and does
    // not hold it.
    EXPECT_EQ(second.acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(SingleInstance::message(SingleInstance::Result::AlreadyRunning), QStringLiteral("Kestrova ya está ejecutándose"));

    // Destroying the holder releases the lock, so a later start on the same path gets it.
    first.reset();
    SingleInstance third(lock);
    EXPECT_EQ(third.acquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstance, LockThatCannotBeCreatedGivesTheEnvironmentMessage)
{
    // /dev/null is a file, so no folder can be created beneath it. The lock cannot be made, and
    // the result maps to a fixed message.
    SingleInstance s(QStringLiteral("/dev/null/sub/kestrova.lock"));
    const auto r = s.acquire();
    EXPECT_EQ(r, SingleInstance::Result::CannotCreate);
    EXPECT_EQ(SingleInstance::message(r), QStringLiteral("Error creando variable de entorno"));
}

TEST(SingleInstance, LockLeftByADeadCopyIsTakenOver)
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("kestrova.lock"));
    {
        // What a crashed copy leaves: a lock file naming a process that no longer exists.
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The lock holds a process id, the program name and this machine's own host name, one per
        // line. acquire must judge the lock stale from the process id and take it over.
        f.write("2147483646\nkestrova\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    SingleInstance s(lock);
    EXPECT_EQ(s.acquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstance, DefaultLockNeedsNoWritableTemporaryFolder)
{
    QTemporaryDir runtime, config;
    // Each Env records one variable and puts it back when the test ends, or unsets it if it was
    // not set before. `had` tells an unset variable apart from one set to empty.
    struct Env {
        const char *name;
        QByteArray old;
        bool had;
        explicit Env(const char *n) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {}
        ~Env()
        {
            if (had)
                qputenv(name, old);
            else
                qunsetenv(name);
        }
    } tmp("TMPDIR"), run("XDG_RUNTIME_DIR"), conf("KESTROVA_CONFIG_DIR");
    // a temporary folder nothing can be created in
    qputenv("TMPDIR", "/dev/null");
    // Points the settings folder at a temporary one, so the fallback lock path below lands
    // somewhere writable.
    qputenv("KESTROVA_CONFIG_DIR", config.path().toUtf8());

    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // When a runtime folder is set, the default lock is kestrova.lock directly inside it, and
    // TMPDIR is never used.
    EXPECT_EQ(SingleInstance::defaultLockPath(), runtime.filePath(QStringLiteral("kestrova.lock")));
    {
        // Scoped so this lock is released before the fallback path is tried.
        SingleInstance s;
        EXPECT_EQ(s.acquire(), SingleInstance::Result::Acquired);
    }

    // a session without a runtime folder keeps the lock beside the settings, one per machine
    qunsetenv("XDG_RUNTIME_DIR");
    const QString p = SingleInstance::defaultLockPath();
    // The fallback path is compared in canonical form, so the settings folder is resolved before
    // being joined.
    EXPECT_TRUE(p.startsWith(QDir(config.path()).canonicalPath() + QStringLiteral("/kestrova-"))) << p.toStdString();
    EXPECT_TRUE(p.endsWith(QStringLiteral(".lock")));
    SingleInstance first;
    EXPECT_EQ(first.acquire(), SingleInstance::Result::Acquired);
    // Two default instances in one process compete for the same file, and the second is refused
    // just as a second program would be.
    SingleInstance second;
    EXPECT_EQ(second.acquire(), SingleInstance::Result::AlreadyRunning);
}
