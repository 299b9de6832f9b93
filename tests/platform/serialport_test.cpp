// The serial port of the counter devices: the device of a "Port" setting, writing through a
// pseudo-terminal pair as the cable, a device that stops taking bytes, plain devices.

#include "platform/serialport.h"
#include "pty_pair.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using platform::SerialPort;

// Each case pairs a setting with the device it must name. A bare number N, once its spaces are
// trimmed, names /dev/ttyS(N-1), so "1" gives /dev/ttyS0 and " 4 " gives /dev/ttyS3. Paths and
// other names pass through unchanged, and so does "0", which has no ttyS before ttyS0.
TEST(SerialPort, PortSettingNamesTheDevice)
{
    const struct {
        const char *setting, *device;
    } cases[] = {
        {"1", "/dev/ttyS0"},     {"2", "/dev/ttyS1"},        {" 4 ", "/dev/ttyS3"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/usb/lp0", "/dev/usb/lp0"}, {"ttyACM0", "ttyACM0"},
        {"0", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SerialPort::deviceFor(QString::fromLatin1(c.setting)), QString::fromLatin1(c.device)) << c.setting;
}

TEST(SerialPort, BytesReachTheOtherEndOfTheCableUnchanged)
{
    testutil::PtyPair pty;
    // A machine without socat cannot build the pair, so the test is skipped rather than failed.
    if (!pty.ok())
        GTEST_SKIP() << "socat is not available";
    ASSERT_TRUE(pty.openReader());
    platform::SerialSettings s;
    s.portName = pty.writerEnd();
    SerialPort port(s);
    QString error;
    ASSERT_TRUE(port.open(&error)) << error.toStdString(); // DTR refused by the pty is no error
    EXPECT_TRUE(port.isOpen());
    QByteArray all;
    // Every byte value from 0 to 255, NUL and control bytes included, goes out. Any line
    // translation, such as \n turned into \r\n or a dropped NUL, would make the comparison below
    // fail.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    ASSERT_TRUE(port.write(all, &error)) << error.toStdString();
    ASSERT_TRUE(port.write(QByteArray("\r\n\x1bp\x00\x64\xfa", 7), &error));
    // The two writes must arrive in order and back to back. pty.read gives up after 3 s, so a
    // short result shows up as a mismatch instead of a hang.
    EXPECT_EQ(pty.read(all.size() + 7), all + QByteArray("\r\n\x1bp\x00\x64\xfa", 7));
}

TEST(SerialPort, AReaderThatStopsReadingEndsTheWriteWithinTheTimeout)
{
    testutil::PtyPair pty;
    if (!pty.ok())
        GTEST_SKIP() << "socat is not available";
    // Because the reader never reads, the pseudo-terminal buffer fills and the write below can
    // only end by its timeout.
    ASSERT_TRUE(pty.openReader()); // opened, never read
    platform::SerialSettings s;
    s.portName = pty.writerEnd();
    SerialPort port(s);
    ASSERT_TRUE(port.open());
    // This 400 ms override replaces the default kWriteTimeoutMs of 5000. The 3000 ms bound below
    // holds only if the override takes effect.
    port.setWriteTimeout(400);
    QElapsedTimer clock;
    clock.start();
    QString error;
    // 8 MiB is far more than the pseudo-terminal can buffer, so the write is bound to stall.
    EXPECT_FALSE(port.write(QByteArray(8 * 1024 * 1024, 'x'), &error));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(error, QStringLiteral("la impresora no responde"));
    EXPECT_EQ(SerialPort::kWriteTimeoutMs, 5000);
}

TEST(SerialPort, MissingPortsAndFilesAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("fichero")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString port, reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("nada")), dir.filePath(QStringLiteral("nada")) + QStringLiteral(": el puerto no existe")},
        {f.fileName(), f.fileName() + QStringLiteral(" no es un puerto")},
        {QString(), QStringLiteral("/dev/: el puerto no existe")},
    };
    for (const auto &c : cases) {
        platform::SerialSettings s;
        s.portName = c.port;
        SerialPort port(s);
        QString error;
        EXPECT_FALSE(port.open(&error));
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(port.isOpen());
        // The write on a port that never opened fails with its own message, which replaces the
        // open error in the same string.
        EXPECT_FALSE(port.write("x", &error));
        EXPECT_EQ(error, QStringLiteral("el puerto no está abierto"));
    }
}

TEST(SerialPort, APlainCharacterDeviceOrPipeTakesTheBytesWithoutLineSettings)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("lp0"));
    // The named pipe stands for a plain character device such as a printer. It has no line
    // settings to apply.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // nobody at the other end: a printer that does not answer
        platform::SerialSettings s;
        s.portName = fifo;
        SerialPort port(s);
        QString error;
        // Opening a FIFO for writing when nothing is reading it fails rather than waits. The error
        // names the path.
        EXPECT_FALSE(port.open(&error));
        EXPECT_EQ(error, fifo + QStringLiteral(": el dispositivo no responde"));
    }
    QByteArray got;
    // The thread's read-only open blocks until the port opens the writing side. readAll then
    // returns only at end-of-file, which comes when port.close() runs.
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            got = in.readAll();
    });
    // the reader must be there before a non-blocking open succeeds
    platform::SerialSettings s;
    s.portName = fifo;
    SerialPort port(s);
    QString error;
    bool opened = false;
    // Retries for up to 200 × 10 ms = 2 s, because the reader thread may not have opened yet. The
    // assignment inside the condition keeps the last result for the assert.
    for (int i = 0; i < 200 && !(opened = port.open(&error)); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(opened) << error.toStdString();
    EXPECT_TRUE(port.write(QByteArray("TICKET\r\n\x1bp\x00", 11), &error));
    // Closing must come before join. Otherwise readAll never sees end-of-file and join waits
    // forever.
    port.close();
    reader.join();
    EXPECT_EQ(got, QByteArray("TICKET\r\n\x1bp\x00", 11));
}
