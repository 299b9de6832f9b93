// The program's settings files: what the main window reads from "kestrova.ini", and the
// SMS account whose password never reaches "sms.ini".

#include "platform/secretstore.h"
#include "platform/settingsfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Gives an empty array for a missing file, so a later contains() check reads as "absent" instead
// of aborting the test.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT in a void helper returns only from the helper. The QFile closes, and so flushes, when
// it goes out of scope.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The program and forms files sit in the given folder. sms.ini is placed by a static call on
// whatever folder is passed. The layout path carries no extension.
TEST(SettingsFiles, FilesLiveInTheConfigurationFolder)
{
    SettingsFiles s(QStringLiteral("/home/u/.config/Kestrova"));
    EXPECT_EQ(s.programIniPath(), QStringLiteral("/home/u/.config/Kestrova/kestrova.ini"));
    EXPECT_EQ(s.formsIniPath(), QStringLiteral("/home/u/.config/Kestrova/formularios.ini"));
    EXPECT_EQ(SettingsFiles::smsIniPath(QStringLiteral("/srv/kestrova")), QStringLiteral("/srv/kestrova/sms.ini"));
    EXPECT_EQ(s.layoutIniPath(), QStringLiteral("/home/u/.config/Kestrova/kestrova"));
}

// With no file present, only visualizar defaults to true. Every other print setting is empty,
// false or zero, and there is no ticket printer.
TEST(SettingsFiles, MissingProgramIniGivesTheDefaults)
{
    QTemporaryDir dir;
    SettingsFiles s(dir.path());
    const PrintSettings p = readPrintSettings(s.programIni());
    EXPECT_TRUE(p.facturas.isEmpty() && p.listados.isEmpty() && p.tickets.isEmpty());
    EXPECT_FALSE(p.borrador);
    EXPECT_TRUE(p.visualizar);
    EXPECT_EQ(p.papel, 0);
    EXPECT_EQ(p.ancho, 0);
    EXPECT_EQ(p.alto, 0);
    EXPECT_FALSE(readTicketPrinter(s.programIni()).present());
    EXPECT_EQ(readFormStyle(s.formsIni()), QString());
}

TEST(SettingsFiles, CustomSizeIsReadOnlyForCustomPaper)
{
    QTemporaryDir dir;
    SettingsFiles s(dir.path());
    struct Case {
        QByteArray listados;
        int papel, ancho, alto;
    };
    // Ancho and Alto are read only when Papel=2. Papel 0 or 1 ignores the 150/200 in the file and
    // reports 0. Papel=2 with no size given falls back to 210 × 297.
    const Case cases[] = {
        {"Papel=0\r\nAncho=150\r\nAlto=200\r\n", 0, 0, 0},
        {"Papel=1\r\nAncho=150\r\nAlto=200\r\n", 1, 0, 0},
        {"Papel=2\r\nAncho=150\r\nAlto=200\r\n", 2, 150, 200},
        {"Papel=2\r\n", 2, 210, 297},
    };
    for (const Case &c : cases) {
        // Each pass rewrites the whole file with CRLF line ends and adds a [Impresora Ticket]
        // section. This checks that the ticket printer is read correctly from the same file next
        // to [Listados].
        writeBytes(s.programIniPath(), "[Listados]\r\n" + c.listados +
                                           "[Impresora Ticket]\r\nPort=2\r\nBaud=9600\r\nData bits=8\r\nStop bits=1\r\nParity=N\r\n");
        const PrintSettings p = readPrintSettings(s.programIni());
        EXPECT_EQ(p.papel, c.papel);
        EXPECT_EQ(p.ancho, c.ancho) << c.listados.constData();
        EXPECT_EQ(p.alto, c.alto) << c.listados.constData();
        const TicketPrinterSettings t = readTicketPrinter(s.programIni());
        EXPECT_TRUE(t.present());
        EXPECT_EQ(t.port, QStringLiteral("2"));
        EXPECT_EQ(t.baud, QStringLiteral("9600"));
        EXPECT_EQ(t.dataBits, 8);
        EXPECT_EQ(t.stopBits, 1);
        EXPECT_EQ(t.parity, QStringLiteral("N"));
    }
}

TEST(SmsSettings, PasswordGoesToTheSecretStoreNeverToTheFile)
{
    QTemporaryDir dir;
    SettingsFiles files(dir.path());
    // MemorySecretStore keeps secrets in a map the test can inspect, and has a failWrites switch
    // to make writes fail.
    MemorySecretStore secrets;
    SmsSettingsStore store(SettingsFiles::smsIniPath(dir.path()), secrets);
    QString err;
    ASSERT_TRUE(store.save({QStringLiteral("gimnasio"), QStringLiteral("s3cr3t-Ñ"), QStringLiteral("cuenta 7")}, &err))
        << err.toStdString();

    const QByteArray bytes = readBytes(SettingsFiles::smsIniPath(dir.path()));
    EXPECT_FALSE(bytes.contains("s3cr3t"));
    // The Clave key is still written, but with an empty value, so the file's layout keeps the key
    // while the password lives elsewhere.
    EXPECT_TRUE(bytes.contains("Clave=\r\n"));
    EXPECT_TRUE(bytes.contains("Usuario=gimnasio\r\n"));
    EXPECT_EQ(secrets.secrets.value(SmsSettingsStore::secretKey()), QStringLiteral("s3cr3t-Ñ"));

    // A fresh store reading the same file and secret store gets the password back only through the
    // secret store, since the file holds none.
    const SmsSettings back = SmsSettingsStore(SettingsFiles::smsIniPath(dir.path()), secrets).load();
    EXPECT_EQ(back.usuario, QStringLiteral("gimnasio"));
    EXPECT_EQ(back.clave, QStringLiteral("s3cr3t-Ñ"));
    EXPECT_EQ(back.cuenta, QStringLiteral("cuenta 7"));

    // A keyring that refuses: the save fails and the file still holds no password.
    secrets.failWrites = true;
    // The error pointer is optional here. The failure is seen through the return value alone.
    EXPECT_FALSE(store.save({QStringLiteral("gimnasio"), QStringLiteral("otra-clave"), QString()}));
    EXPECT_FALSE(readBytes(SettingsFiles::smsIniPath(dir.path())).contains("otra-clave"));
}

TEST(SmsSettings, PasswordFoundInAnOldFileMovesToTheSecretStore)
{
    QTemporaryDir dir;
    SettingsFiles files(dir.path());
    // This is an older file with a [general] section, lowercase keys and the password in clear.
    writeBytes(SettingsFiles::smsIniPath(dir.path()), "[general]\r\nusuario=centro\r\nclave=vieja\r\ncuenta=99\r\n");
    MemorySecretStore secrets;
    const SmsSettings s = SmsSettingsStore(SettingsFiles::smsIniPath(dir.path()), secrets).load();
    EXPECT_EQ(s.usuario, QStringLiteral("centro"));
    EXPECT_EQ(s.clave, QStringLiteral("vieja"));
    EXPECT_EQ(s.cuenta, QStringLiteral("99"));
    // Loading moves the password: it is copied into the secret store and the file is rewritten
    // without it. The second load below finds it only in the store.
    EXPECT_EQ(secrets.secrets.value(SmsSettingsStore::secretKey()), QStringLiteral("vieja"));
    EXPECT_FALSE(readBytes(SettingsFiles::smsIniPath(dir.path())).contains("vieja"));
    EXPECT_EQ(SmsSettingsStore(SettingsFiles::smsIniPath(dir.path()), secrets).load().clave, QStringLiteral("vieja"));
}

} // namespace
