#pragma once
// E-mail, text messages and letters to members: registers their windows.

namespace platform {
class SecretStore;
}

namespace comms {

// The SMS templates, sent messages and queued send, and the letters dialog; passwords of
// the SMS gateway and the SMTP account are kept in the given keyring.
void registerComms(platform::SecretStore *secrets = nullptr);

} // namespace comms
