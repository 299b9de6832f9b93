#pragma once
// The SMS gateway: set up once with the account, then one send per message; a failure is
// an SmsError whose text says why. HttpSmsGateway posts form fields to the provider's
// address as "sms.ini" [Pasarela] describes it; FakeSmsGateway records what it is given.

#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

class SmsError : public std::runtime_error {
public:
    explicit SmsError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

class SmsGateway {
public:
    virtual ~SmsGateway() = default;
    virtual void setUp(const QString &user, const QString &password, const QString &account, const QString &option) = 0;
    virtual void send(const QString &number, const QString &text) = 0;
};

// The provider's form, from "sms.ini" [Pasarela]:
//   URL=https://...          where messages are posted ("http://" only to this machine)
//   Usuario=, Clave=, Cuenta=, Numero=, Texto=   the names of the form's fields
//   Exito=                   a text the reply holds when the message was accepted
//   Espera=                  seconds to wait for the reply (default 20)
struct HttpSmsForm {
    QString url;
    QString userField = QStringLiteral("usuario");
    QString passwordField = QStringLiteral("clave");
    QString accountField = QStringLiteral("cuenta");
    QString numberField = QStringLiteral("numero");
    QString textField = QStringLiteral("texto");
    QString success = QStringLiteral("OK");
    int timeoutSeconds = 20;

    static HttpSmsForm fromIni(const QString &smsIniPath);
};

class HttpSmsGateway : public SmsGateway {
public:
    explicit HttpSmsGateway(const HttpSmsForm &form) : form_(form) {}
    void setUp(const QString &user, const QString &password, const QString &account, const QString &option) override;
    void send(const QString &number, const QString &text) override;

private:
    HttpSmsForm form_;
    QString user_, password_, account_;
    bool ready_ = false;
};

class FakeSmsGateway : public SmsGateway {
public:
    void setUp(const QString &user, const QString &password, const QString &account, const QString &option) override;
    void send(const QString &number, const QString &text) override;

    QStringList calls;          // "setUp user|password|account|option", "send number|text"
    QSet<QString> failingNumbers; // sends to these fail
    bool failSetUp = false;
};

} // namespace platform
