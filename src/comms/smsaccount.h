#pragma once
// Where the sending screens get their gateway and account: the gateway described by
// "sms.ini" [Pasarela] (tests give their own), the user and account read at start-up, and
// the password from the keyring, asked once when missing and kept there.

#include "platform/secretstore.h"
#include "platform/smsgateway.h"
#include "smssend.h"

#include <functional>
#include <memory>
#include <optional>

namespace comms {

using SmsGatewayFactory = std::function<std::unique_ptr<platform::SmsGateway>()>;
void setSmsGatewayFactory(SmsGatewayFactory f); // empty: the HTTP gateway of sms.ini
std::unique_ptr<platform::SmsGateway> makeSmsGateway();

// The keyring (tests give an in-memory store) and the question for a missing password
// (returns nullopt when the user cancels).
void setSmsSecretStore(platform::SecretStore *store);
void setSmsPasswordPrompt(std::function<std::optional<QString>()> prompt);

// The account; nullopt (with *error saying why) when the password is missing and was not given.
std::optional<SmsAccount> smsAccount(QString *error);

} // namespace comms
