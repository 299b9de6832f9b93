/*
 * Reads groups of settings from IniFile sections into plain structs, builds support URLs, and
 * moves the SMS password between its ini file and a SecretStore. The read functions only look up
 * keys with defaults and write nothing. SmsSettingsStore holds state: its own IniFile for the SMS
 * file and a reference to the secret store, which must outlive it.
 */
#include "settingsfiles.h"

#include "secretstore.h"

#include <QDir>

namespace platform {

SettingsFiles::SettingsFiles(const QString &configFolder) : folder_(configFolder) {}

QString SettingsFiles::path(const QString &name) const { return QDir(folder_).filePath(name); }

PrintSettings readPrintSettings(const IniFile &ini)
{
    PrintSettings s;
    s.facturas = ini.readString(QStringLiteral("Impresoras"), QStringLiteral("Facturas"));
    s.listados = ini.readString(QStringLiteral("Impresoras"), QStringLiteral("Listados"));
    s.tickets = ini.readString(QStringLiteral("Impresoras"), QStringLiteral("Tickets"));
    s.borrador = ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Borrador"), false);
    s.visualizar = ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), true);
    // Width and height are read only when Papel is 2; otherwise they keep the struct's defaults.
    s.papel = ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Papel"), 0);
    if (s.papel == 2) {
        s.ancho = ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Ancho"), 210);
        s.alto = ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Alto"), 297);
    }
    return s;
}

QUrl supportWebUrl(const QString &web)
{
    const QString w = web.trimmed();
    if (w.isEmpty())
        return QUrl();
    return QUrl(w.contains(QStringLiteral("://")) ? w : QStringLiteral("https://") + w);
}

QUrl SupportContacts::webUrl() const { return supportWebUrl(web); }

// An empty email gives an empty QUrl.
QUrl SupportContacts::mailUrl() const { return email.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:") + email); }

SupportContacts readSupportContacts(const IniFile &ini)
{
    const QString sec = QStringLiteral("Soporte");
    SupportContacts c;
    c.web = ini.readString(sec, QStringLiteral("Web")).trimmed();
    c.email = ini.readString(sec, QStringLiteral("Email")).trimmed();
    c.telefono = ini.readString(sec, QStringLiteral("Telefono")).trimmed();
    return c;
}

TicketPrinterSettings readTicketPrinter(const IniFile &ini)
{
    const QString sec = QStringLiteral("Impresora Ticket");
    TicketPrinterSettings t;
    t.port = ini.readString(sec, QStringLiteral("Port"));
    t.baud = ini.readString(sec, QStringLiteral("Baud"));
    // Both counts are 0 when the key is absent, and baud stays as the text written.
    t.dataBits = ini.readInteger(sec, QStringLiteral("Data bits"), 0);
    t.stopBits = ini.readInteger(sec, QStringLiteral("Stop bits"), 0);
    t.parity = ini.readString(sec, QStringLiteral("Parity"));
    return t;
}

QString readFormStyle(const IniFile &ini) { return ini.readString(QStringLiteral("FlatAll"), QStringLiteral("Estilo")); }

SmsSettingsStore::SmsSettingsStore(const QString &smsIniPath, SecretStore &secrets)
    : ini_(smsIniPath), secrets_(secrets)
{
}

SmsSettings SmsSettingsStore::load(QString *error)
{
    const QString sec = QStringLiteral("General");
    SmsSettings s;
    // Each field is cut to 255 characters.
    s.usuario = ini_.readString(sec, QStringLiteral("Usuario")).left(255);
    s.cuenta = ini_.readString(sec, QStringLiteral("Cuenta")).left(255);
    const QString inFile = ini_.readString(sec, QStringLiteral("Clave")).left(255);
    // A password still in the file takes precedence over the keyring and is copied into it. The
    // file entry is cleared only after the keyring write succeeds, so a refusing keyring leaves
    // the password in the file, with *error set while s is still returned.
    if (!inFile.isEmpty()) {
        s.clave = inFile;
        // Out of the file and into the keyring; the file keeps it only if the keyring refuses.
        if (secrets_.write(secretKey(), inFile, error))
            ini_.writeString(sec, QStringLiteral("Clave"), QString());
        return s;
    }
    // With no password in the file the keyring is read, and an absent entry leaves clave empty.
    if (auto pw = secrets_.read(secretKey(), error))
        s.clave = pw->left(255);
    return s;
}

bool SmsSettingsStore::save(const SmsSettings &s, QString *error)
{
    const QString sec = QStringLiteral("General");
    // Clave is always written empty. && stops at the first failed write, so lastError describes
    // that write.
    bool ok = ini_.writeString(sec, QStringLiteral("Usuario"), s.usuario) &&
              ini_.writeString(sec, QStringLiteral("Clave"), QString()) &&
              ini_.writeString(sec, QStringLiteral("Cuenta"), s.cuenta);
    if (!ok && error)
        *error = ini_.lastError();
    // The secret is handled even when the ini writes failed, and an empty password removes the
    // keyring entry. When both steps fail, the keyring's message overwrites the ini error in
    // *error.
    const bool stored = s.clave.isEmpty() ? secrets_.remove(secretKey(), error) : secrets_.write(secretKey(), s.clave, error);
    return ok && stored;
}

} // namespace platform
