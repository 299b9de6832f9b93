// The registry store: typed values under case-insensitive key paths, kept in a file, and
// setValue telling whether anything changed.

#include "platform/registrystore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::RegistryStore;

TEST(RegistryStore, SetValueSaysWhetherTheStoredValueChanged)
{
    QTemporaryDir dir;
    // The "sub" folder is not made beforehand; ok staying true through every step shows that
    // setValue creates it.
    const QString file = dir.filePath(QStringLiteral("sub/registro.json"));
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\LanmanServer\\Parameters");
    RegistryStore reg(file);

    struct Step {
        QVariant value;
        bool changed;
    };
    // Changes compare the type as well as the content: the string "1" after the integer 1 counts
    // as a change, and so do bytes after the string.
    const Step steps[] = {
        {0, true},                            // absent before
        {0, false},                           // same value
        {1, true},                            // another value
        {QStringLiteral("1"), true},          // same digits, another type
        {QStringLiteral("1"), false},
        {QByteArray("\x01", 1), true},
        {QByteArray("\x01", 1), false},
    };
    for (const Step &s : steps) {
        bool ok = false;
        // The return value says whether the value changed, while ok reports separately whether the
        // store could be written.
        EXPECT_EQ(reg.setValue(key, QStringLiteral("EnableOpLocks"), s.value, &ok), s.changed) << s.value.toString().toStdString();
        EXPECT_TRUE(ok);
    }
    // Letter case of key paths and names does not matter; another object reads the file.
    RegistryStore again(file);
    EXPECT_TRUE(again.contains(key.toLower(), QStringLiteral("ENABLEOPLOCKS")));
    EXPECT_EQ(again.value(key.toUpper(), QStringLiteral("enableoplocks")), QVariant(QByteArray("\x01", 1)));
    // Writing the same bytes again through another object is not a change.
    EXPECT_FALSE(again.setValue(key.toUpper(), QStringLiteral("EnableOPLocks"), QByteArray("\x01", 1)));
    EXPECT_TRUE(again.setValue(key, QStringLiteral("CachedOpenLimit"), 0));
    // The first object sees a value written through the second one, so reads reflect the file, not
    // only this object's own writes.
    EXPECT_EQ(reg.value(key, QStringLiteral("CachedOpenLimit")), QVariant(0));
    // A missing name returns the default passed in.
    EXPECT_EQ(reg.value(key, QStringLiteral("Nada"), 42), QVariant(42));

    EXPECT_TRUE(reg.remove(key, QStringLiteral("cachedopenlimit")));
    EXPECT_FALSE(reg.contains(key, QStringLiteral("CachedOpenLimit")));
    // Removing a value that is already gone returns false.
    EXPECT_FALSE(reg.remove(key, QStringLiteral("CachedOpenLimit")));
}

TEST(RegistryStore, UnwritableStoreChangesNothingAndSaysSo)
{
    // /dev/null is not a folder, so the store file cannot be created.
    RegistryStore reg(QStringLiteral("/dev/null/registro.json"));
    bool ok = true;
    EXPECT_FALSE(reg.setValue(QStringLiteral("HKEY_CURRENT_USER\\Kestrova"), QStringLiteral("Color"), 5, &ok));
    EXPECT_FALSE(ok);
    // A failed write leaves nothing in memory either.
    EXPECT_FALSE(reg.contains(QStringLiteral("HKEY_CURRENT_USER\\Kestrova"), QStringLiteral("Color")));
}

TEST(RegistryStore, ADamagedStoreIsNotRewrittenFromScratch)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("registro.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON is cut off in the middle of a value.
    f.write("{ \"HKEY_CURRENT_USER\\\\Software\\\\Kestrova\": { \"Color\": ");
    f.close();
    RegistryStore reg(file);
    bool ok = true;
    // The store refuses to write over the damaged file: both the return value and ok are false,
    // and lastError holds a message.
    EXPECT_FALSE(reg.setValue(QStringLiteral("HKEY_CURRENT_USER\\Software\\Kestrova"), QStringLiteral("Otro"), 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reg.lastError().isEmpty());
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().startsWith("{ \"HKEY_CURRENT_USER")) << "what was there is left for the user to mend";
}
