/*
 * Holds the SMS gateway factory, secret store and password prompt in function-local statics that
 * the setters replace, and builds the gateway and the account from them. smsAccount reads the
 * password from the given store, or from a keyring when none is set. It asks through the prompt
 * only when the password is not saved.
 */
#include "smsaccount.h"

#include "core/datamodule/globals.h"
#include "platform/settingsfiles.h"

namespace comms {

namespace {

SmsGatewayFactory &factory()
{
    static SmsGatewayFactory f;
    return f;
}

platform::SecretStore *&store()
{
    static platform::SecretStore *s = nullptr;
    return s;
}

std::function<std::optional<QString>()> &prompt()
{
    static std::function<std::optional<QString>()> p;
    return p;
}

} // namespace

void setSmsGatewayFactory(SmsGatewayFactory f) { factory() = std::move(f); }
void setSmsSecretStore(platform::SecretStore *s) { store() = s; }
void setSmsPasswordPrompt(std::function<std::optional<QString>()> p) { prompt() = std::move(p); }

std::unique_ptr<platform::SmsGateway> makeSmsGateway()
{
    if (factory())
        return factory()();
    return std::make_unique<platform::HttpSmsGateway>(
        platform::HttpSmsForm::fromIni(platform::SettingsFiles::smsIniPath(core::dirprograma)));
}

std::optional<SmsAccount> smsAccount(QString *error)
{
    static platform::KeyringSecretStore keyring;
    platform::SecretStore &secrets = store() ? *store() : keyring;
    SmsAccount a{core::smsusuario, QString(), core::smscuenta};
    const QString key = platform::SmsSettingsStore::secretKey();
    if (const auto saved = secrets.read(key, error)) {
        a.password = *saved;
        return a;
    }
    // With no prompt set, the password counts as not given.
    const std::optional<QString> typed = prompt() ? prompt()() : std::nullopt;
    if (!typed) {
        *error = QStringLiteral("Falta la clave de la pasarela de SMS: no se envía nada.");
        return std::nullopt;
    }
    // A failed write still returns the account with the typed password; *error then carries the
    // write failure.
    QString writeError;
    if (!secrets.write(key, *typed, &writeError)) // kept only for this message
        *error = writeError;
    a.password = *typed;
    return a;
}

} // namespace comms
