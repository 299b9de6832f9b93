#pragma once
// Sending e-mail directly to an SMTP server (libcurl): over TLS from the start or after
// STARTTLS, never in clear, with the server's certificate checked and the password taken
// from the keyring by the caller. The message is built here: UTF-8 subject and text, one
// attachment with its file name.

#include "mailsender.h"

#include <QByteArray>

namespace platform {

struct SmtpAccount {
    QString server;
    int port = 587;
    bool tlsFromStart = false; // false: STARTTLS (port 587); true: TLS (port 465)
    QString user;
    QString caFile;            // certificates to trust besides the system's (empty: the system's)
    int timeoutSeconds = 60;

    // [Smtp] of the workstation's settings file: Servidor, Puerto, TLS (1: from the start),
    // Usuario, CA. The password is never there: it is in the keyring under secretKey().
    static SmtpAccount read(const class IniFile &ini);
    bool write(class IniFile &ini) const;
    static QString secretKey() { return QStringLiteral("correo/smtp"); }
};

class SmtpMailSender : public MailSender {
public:
    SmtpMailSender(const SmtpAccount &account, const QString &password) : account_(account), password_(password) {}
    void send(const MailMessage &m) override;

    // The message as it goes on the wire (CRLF lines, base64 parts).
    static QByteArray buildMessage(const MailMessage &m, const QByteArray &boundary);

private:
    SmtpAccount account_;
    QString password_;
};

} // namespace platform
