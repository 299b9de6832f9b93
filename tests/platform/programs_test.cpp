// Outside programs are found only in the program folder, by a plain file name.

#include "platform/folders.h"
#include "platform/programs.h"
#include "app_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using platform::OutsidePrograms;

namespace {

// Writes a shell script and lets its owner execute it.
void makeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(OutsidePrograms, OnlyPlainNamesInTheProgramFolderResolve)
{
    QTemporaryDir dir;
    makeScript(dir.filePath(QStringLiteral("dunscanner")), "exit 0\n");
    {
        // Leaves an empty file without execute permission.
        QFile notExec(dir.filePath(QStringLiteral("leeme.txt")));
        ASSERT_TRUE(notExec.open(QIODevice::WriteOnly));
    }
    OutsidePrograms programs(dir.path());
    EXPECT_EQ(programs.resolve(QStringLiteral("dunscanner")), dir.filePath(QStringLiteral("dunscanner")));
    // A trailing ".exe" is dropped, so a name with that ending still finds the script.
    EXPECT_EQ(programs.resolve(QStringLiteral("dunscanner.exe")), dir.filePath(QStringLiteral("dunscanner")));
    // These names are refused: a program outside the folder, absolute and relative paths, dot
    // names, an empty name, a name with a separator, a Windows path, a leading dash, and a file
    // that is not executable.
    for (const char *bad : {"sh", "/bin/sh", "../bin/sh", "..", ".", "", "sub/dunscanner", "c:\\dunscanner.exe",
                            "-dunscanner", "leeme.txt"})
        EXPECT_TRUE(programs.resolve(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(OutsidePrograms, StartsWithArgumentsAsGivenAndExplainsAMissingProgram)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("salida.txt"));
    // The script writes to salida.txt relative to its working directory, so the file appearing in
    // the program folder shows that the program runs there.
    makeScript(dir.filePath(QStringLiteral("eco")), "printf '%s|' \"$@\" > salida.txt\n");
    OutsidePrograms programs(dir.path());

    // An argument with a blank and one with shell syntax must each arrive as one unchanged
    // argument.
    const auto ok = programs.start(QStringLiteral("eco"), {QStringLiteral("a b"), QStringLiteral("$(rm -rf x);")});
    ASSERT_TRUE(ok.ok) << ok.message.toStdString();
    // start does not wait for the program, so the test polls up to 100 × 20 ms = 2 s for the file,
    // then waits 50 ms more for printf to finish writing.
    for (int i = 0; i < 100 && !QFile::exists(out); ++i)
        QThread::msleep(20);
    QThread::msleep(50);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a b|$(rm -rf x);|"));

    // With ".exe" dropped, no program of that name is in the folder, so ok is false and the
    // message names the program.
    const auto missing = programs.start(QStringLiteral("dunscanner.exe"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("No se encuentra el programa \"dunscanner.exe\"")))
        << missing.message.toStdString();
}

TEST(Folders, ProgramAndConfigurationFoldersFollowTheEnvironment)
{
    QTemporaryDir dir;
    qputenv("KESTROVA_HOME", dir.filePath(QStringLiteral("prog/")).toUtf8());
    qputenv("KESTROVA_CONFIG_DIR", dir.filePath(QStringLiteral("conf")).toUtf8());
    // The trailing slash given in the environment variable does not appear in the result.
    EXPECT_EQ(platform::folders::programFolder(), dir.filePath(QStringLiteral("prog")));
    EXPECT_EQ(platform::folders::configFolder(), dir.filePath(QStringLiteral("conf")));
    qunsetenv("KESTROVA_HOME");
    qunsetenv("KESTROVA_CONFIG_DIR");
    EXPECT_TRUE(platform::folders::configFolder().endsWith(QStringLiteral("/Kestrova")));

    const QString prog = dir.filePath(QStringLiteral("prog"));
    // "db" already exists, so ensureProgramSubfolders must accept existing folders. An empty
    // result means no subfolder failed.
    QDir(prog).mkpath(QStringLiteral("db"));
    EXPECT_TRUE(platform::folders::ensureProgramSubfolders(prog).isEmpty());
    for (const QString &n : platform::folders::programSubfolders())
        EXPECT_TRUE(QDir(prog).exists(n)) << n.toStdString();
}

} // namespace

namespace {

TEST(OutsidePrograms, MenuFilesThatAreMissingSayWhatIsMissing)
{
    QTemporaryDir dir;
    {
        QFile help(dir.filePath(QStringLiteral("kestrova.chm")));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }
    OutsidePrograms programs(dir.path());
    QStringList opened;
    // Replaces how files are opened: the paths are recorded, success is reported, and nothing is
    // really opened.
    programs.setFileOpener([&](const QString &p) {
        opened << p;
        return true;
    });
    // Messages show the program folder with native separators.
    const QString folder = QDir::toNativeSeparators(dir.path());
    // The help file that exists opens. A missing ".chm" is reported as a missing file, a missing
    // ".exe" as a missing program, and a relative path is refused with the file message.
    const struct {
        const char *name;
        bool ok;
        QString message;
    } cases[] = {
        {"kestrova.chm", true, QString()},
        {"generador.chm", false,
         QStringLiteral("No se encuentra el fichero \"generador.chm\" en la carpeta del programa (%1)").arg(folder)},
        {"copias.exe", false,
         QStringLiteral("No se encuentra el programa \"copias.exe\" en la carpeta del programa (%1)").arg(folder)},
        {"../kestrova.chm", false,
         QStringLiteral("No se encuentra el fichero \"../kestrova.chm\" en la carpeta del programa (%1)").arg(folder)},
    };
    for (const auto &c : cases) {
        const OutsidePrograms::Result r = programs.open(QString::fromLatin1(c.name));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
    // Only the file that exists reaches the opener.
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("kestrova.chm"))});
}

TEST(OutsidePrograms, CompanionsAreFoundBesideTheRunningProgram)
{
    // applicationFilePath needs an application object to exist.
    testutil::ensureGuiApp();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // companions resolves names in the running executable's own folder, so the test binary finds
    // itself.
    EXPECT_EQ(OutsidePrograms::companions().resolve(self), QCoreApplication::applicationFilePath());
    EXPECT_EQ(QString::fromLatin1(platform::kImageUtility), QStringLiteral("kestrova-imagenes"));
}

} // namespace
