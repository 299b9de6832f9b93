#pragma once
// Passwords of outside services. They are kept in the system keyring, never in a settings
// file or a table in clear. The in-memory store is for tests.

#include <QHash>
#include <QString>
#include <optional>

namespace platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // nullopt when there is none (or it cannot be read; *error then says why).
    virtual std::optional<QString> read(const QString &key, QString *error = nullptr) = 0;
    virtual bool write(const QString &key, const QString &secret, QString *error = nullptr) = 0;
    virtual bool remove(const QString &key, QString *error = nullptr) = 0;
};

// The desktop's keyring (Secret Service, KWallet ...), service "Kestrova". Never falls
// back to a file in clear. Calls wait for the keyring's answer while running the event loop.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(const QString &service = QStringLiteral("Kestrova"));
    std::optional<QString> read(const QString &key, QString *error = nullptr) override;
    bool write(const QString &key, const QString &secret, QString *error = nullptr) override;
    bool remove(const QString &key, QString *error = nullptr) override;

private:
    QString service_;
};

class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &key, QString *error = nullptr) override;
    bool write(const QString &key, const QString &secret, QString *error = nullptr) override;
    bool remove(const QString &key, QString *error = nullptr) override;

    QHash<QString, QString> secrets;
    bool failWrites = false; // a keyring that refuses
    // A desktop without a keyring: every call fails with the keyring library's own words.
    bool unreachable = false;
    int calls = 0; // reads, writes and removes asked for
};

} // namespace platform
