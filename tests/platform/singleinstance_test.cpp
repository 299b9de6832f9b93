// One running copy: the second start is refused with the program's message.

#include "platform/singleinstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::SingleInstance;

TEST(SingleInstance, SecondStartIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("kestrova.lock"));
    auto first = std::make_unique<SingleInstance>(lock);
    ASSERT_EQ(first->acquire(), SingleInstance::Result::Acquired);
    EXPECT_TRUE(first->held());

    SingleInstance second(lock);
    EXPECT_EQ(second.acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(SingleInstance::message(SingleInstance::Result::AlreadyRunning), QStringLiteral("Kestrova ya está ejecutándose"));

    first.reset();
    SingleInstance third(lock);
    EXPECT_EQ(third.acquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstance, LockThatCannotBeCreatedGivesTheEnvironmentMessage)
{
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
        f.write("2147483646\nkestrova\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    SingleInstance s(lock);
    EXPECT_EQ(s.acquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstance, DefaultLockIsPerUserInTheTemporaryFolder)
{
    const QString p = SingleInstance::defaultLockPath();
    EXPECT_TRUE(p.startsWith(QDir::tempPath() + QStringLiteral("/kestrova-")));
    EXPECT_TRUE(p.endsWith(QStringLiteral(".lock")));
}
