#pragma once
// SANE's "test" backend through a configuration folder of the test's own: device "test:0",
// small pages at a low resolution; its feeder holds ten pages. Depth 1 gives black-and-white
// pages. SANE keeps the configuration folder it first read for the life of the process, so
// every test of the program shares one folder and rewrites its files.

#include "app_fixture.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace imagenes_test {

class SaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureGuiApp();
        old_ = qgetenv("SANE_CONFIG_DIR");
        configura(true);
    }
    void TearDown() override
    {
        if (old_.isEmpty())
            qunsetenv("SANE_CONFIG_DIR");
        else
            qputenv("SANE_CONFIG_DIR", old_);
    }

    // With the test backend or with no backend at all; depth 1 (black and white) or 8.
    void configura(bool withDevice, int depth = 1, const char *picture = "Solid black")
    {
        write("dll.conf", withDevice ? "test\n" : "");
        write("test.conf", QByteArray("number_of_devices 1\nmode Gray\ndepth ") + QByteArray::number(depth) +
                               "\nresolution 25\ntest-picture \"" + picture +
                               "\"\ntl_x 0.0\ntl_y 0.0\nbr_x 20.0\nbr_y 12.0\n");
        // no trailing ':' so the system's own configuration is not read
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(config().path()));
    }

    // where the test's own files go
    QTemporaryDir dir_;

private:
    void write(const char *name, const QByteArray &text)
    {
        QFile f(config().filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static QTemporaryDir &config()
    {
        static QTemporaryDir dir;
        return dir;
    }
    QByteArray old_;
};

} // namespace imagenes_test
