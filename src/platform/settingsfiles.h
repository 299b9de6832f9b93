#pragma once
// The workstation's settings files, in the configuration folder:
//   "kestrova.ini"     printers, list paper, preview, the ticket printer's serial port
//   "formularios.ini"  the forms' style (read only)
//   "kestrova"         the placement and grid settings of the stand-alone windows
//   "registro.json"    the registry store; "motor.ini" the engine configuration
// and the centre's SMS account in "sms.ini" in the program folder: the gateway's user and
// account; its "Clave" key stays empty, the password is in the secret store.

#include "inifile.h"

#include <QString>
#include <QUrl>

namespace platform {

class SecretStore;

class SettingsFiles {
public:
    explicit SettingsFiles(const QString &configFolder);

    const QString &folder() const { return folder_; }
    QString programIniPath() const { return path(QStringLiteral("kestrova.ini")); }
    QString formsIniPath() const { return path(QStringLiteral("formularios.ini")); }
    // The SMS account is the centre's, so "sms.ini" stands in the shared program folder.
    static QString smsIniPath(const QString &programFolder) { return programFolder + QStringLiteral("/sms.ini"); }
    QString layoutIniPath() const { return path(QStringLiteral("kestrova")); }
    QString registryPath() const { return path(QStringLiteral("registro.json")); }
    QString engineConfigPath() const { return path(QStringLiteral("motor.ini")); }

    IniFile programIni() const { return IniFile(programIniPath()); }
    IniFile formsIni() const { return IniFile(formsIniPath()); }
    IniFile layoutIni() const { return IniFile(layoutIniPath()); }

private:
    QString path(const QString &name) const;
    QString folder_;
};

// What the main window reads from "kestrova.ini" when it is first shown.
struct PrintSettings {
    QString facturas, listados, tickets; // printer names; empty: the default printer
    bool borrador = false;
    bool visualizar = true;
    int papel = 0;             // 0 A4, 1 Letter, 2 custom
    int ancho = 0, alto = 0;   // millimetres, only for papel 2 (else 0)
};
PrintSettings readPrintSettings(const IniFile &programIni);

struct TicketPrinterSettings {
    QString port;        // COM port number; empty: no ticket printer
    QString baud;
    int dataBits = 0;
    int stopBits = 0;
    QString parity;
    bool present() const { return !port.isEmpty(); } // "hayticket"
};
TicketPrinterSettings readTicketPrinter(const IniFile &programIni);

// The centre's own support contacts, [Soporte] Web, Email and Telefono of "kestrova.ini",
// shown on the status bar and in the about window. None is set by default; an empty one
// (blanks only included) is not shown.
struct SupportContacts {
    QString web, email, telefono; // without surrounding blanks
    QUrl webUrl() const;
    QUrl mailUrl() const;
};
SupportContacts readSupportContacts(const IniFile &programIni);
// The link of a web address as typed: one without a scheme is taken as https.
QUrl supportWebUrl(const QString &web);

// [FlatAll] Estilo of "formularios.ini".
QString readFormStyle(const IniFile &formsIni);

struct SmsSettings {
    QString usuario, clave, cuenta;
};

// The SMS gateway's account: user and account in "sms.ini" [General], the password in the
// secret store. A password found in the file (an old or hand-made file) is moved to the
// secret store and blanked in the file.
class SmsSettingsStore {
public:
    SmsSettingsStore(const QString &smsIniPath, SecretStore &secrets);
    SmsSettings load(QString *error = nullptr);
    // False when the password could not be stored (the file never receives it).
    bool save(const SmsSettings &s, QString *error = nullptr);
    static QString secretKey() { return QStringLiteral("sms/clave"); }

private:
    IniFile ini_;
    SecretStore &secrets_;
};

} // namespace platform
