/*
 * Reads the provider's form description from the [Pasarela] section and sends one HTTP POST per
 * message. setUp() checks the address and stores the account. send() works only after a successful
 * setUp(): it encodes the fields, waits for the reply and counts the message as accepted when the
 * success text appears in it. FakeSmsGateway takes the same calls but only records them, and fails
 * when asked to.
 */
#include "smsgateway.h"

#include "inifile.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace platform {

HttpSmsForm HttpSmsForm::fromIni(const QString &smsIniPath)
{
    const IniFile ini(smsIniPath);
    const QString s = QStringLiteral("Pasarela");
    HttpSmsForm f;
    f.url = ini.readString(s, QStringLiteral("URL"));
    // Each field name keeps the struct's default when its key is missing.
    f.userField = ini.readString(s, QStringLiteral("Usuario"), f.userField);
    f.passwordField = ini.readString(s, QStringLiteral("Clave"), f.passwordField);
    f.accountField = ini.readString(s, QStringLiteral("Cuenta"), f.accountField);
    f.numberField = ini.readString(s, QStringLiteral("Numero"), f.numberField);
    f.textField = ini.readString(s, QStringLiteral("Texto"), f.textField);
    f.success = ini.readString(s, QStringLiteral("Exito"), f.success);
    // The wait is kept between 1 and 300 seconds: Espera=0 gives 1 and Espera=900 gives 300.
    f.timeoutSeconds = std::clamp(ini.readInteger(s, QStringLiteral("Espera"), f.timeoutSeconds), 1, 300);
    return f;
}

// The fourth argument is not used by this gateway.
void HttpSmsGateway::setUp(const QString &user, const QString &password, const QString &account, const QString &)
{
    const QUrl url(form_.url);
    if (form_.url.isEmpty() || !url.isValid())
        throw SmsError(QStringLiteral("La pasarela de SMS no está configurada: falta la dirección (URL) en sms.ini [Pasarela]."));
    const bool local = url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
    if (url.scheme() != QLatin1String("https") && !(url.scheme() == QLatin1String("http") && local))
        throw SmsError(QStringLiteral("La pasarela de SMS debe usar una dirección https:// para no enviar la clave sin cifrar: %1")
                           .arg(url.toString(QUrl::RemoveUserInfo)));
    user_ = user;
    password_ = password;
    account_ = account;
    ready_ = true;
}

void HttpSmsGateway::send(const QString &number, const QString &text)
{
    if (!ready_)
        throw SmsError(QStringLiteral("La pasarela de SMS no está preparada."));
    // every name and value percent-encoded from UTF-8, "+" and "&" included
    QByteArray form;
    // Appends name=value, with '&' before every pair but the first, e.g. usuario=ana&clave=x%2By.
    auto add = [&form](const QString &name, const QString &value) {
        if (!form.isEmpty())
            form += '&';
        form += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    };
    add(form_.userField, user_);
    add(form_.passwordField, password_);
    add(form_.accountField, account_);
    add(form_.numberField, number);
    add(form_.textField, text);
    QNetworkAccessManager net;
    QNetworkRequest req{QUrl(form_.url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    // The transfer timeout is in milliseconds: 20 seconds becomes 20000.
    req.setTransferTimeout(form_.timeoutSeconds * 1000);
    QNetworkReply *reply = net.post(req, form);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The check stops the loop from waiting for a finished signal that was already emitted.
    if (!reply->isFinished())
        loop.exec();
    // Body, error code and error text are taken before deleteLater() is called.
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError err = reply->error();
    const QString errText = reply->errorString();
    reply->deleteLater();
    if (err != QNetworkReply::NoError)
        throw SmsError(QStringLiteral("No se pudo enviar el SMS a %1: %2").arg(number, errText));
    // The reply is accepted when the success text appears anywhere in it, so with the default "OK"
    // a body "OK 1 enviado" passes. The error quotes at most 200 bytes of the body.
    if (!QString::fromUtf8(body).contains(form_.success))
        throw SmsError(QStringLiteral("La pasarela no aceptó el SMS a %1: %2").arg(number, QString::fromUtf8(body.left(200)).trimmed()));
}

void FakeSmsGateway::setUp(const QString &user, const QString &password, const QString &account, const QString &option)
{
    // Calls are recorded before any failure is raised, so failed attempts also show in calls.
    calls << QStringLiteral("setUp %1|%2|%3|%4").arg(user, password, account, option);
    if (failSetUp)
        throw SmsError(QStringLiteral("Cuenta no válida"));
}

void FakeSmsGateway::send(const QString &number, const QString &text)
{
    calls << QStringLiteral("send %1|%2").arg(number, text);
    if (failingNumbers.contains(number))
        throw SmsError(QStringLiteral("Número no válido: %1").arg(number));
}

} // namespace platform
