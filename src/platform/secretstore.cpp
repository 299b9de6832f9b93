/*
 * Implements SecretStore over the system keyring through QtKeychain jobs, and over a QHash for
 * tests. Each keyring call builds a job on the stack and hands it to runJob, which blocks in a
 * local event loop until the job finishes and maps its error to a Spanish message. The memory
 * store counts every call and can be set to fail as an unreachable or refusing keyring.
 */
#include "secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

bool runJob(QKeychain::Job &job, QString *error)
{
    // With no application object there is no event loop to wait in, so the job is never started.
    if (!QCoreApplication::instance()) {
        if (error)
            *error = QStringLiteral("El llavero del sistema no está disponible");
        return false;
    }
    // The job lives on the caller's stack, so it must not delete itself. With the insecure
    // fallback off, a missing keyring gives an error.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError) {
        // the keyring's own words are English and technical: they go to the log, the user reads Spanish
        qWarning("keyring: %s", qPrintable(job.errorString()));
        if (error)
            *error = job.error() == QKeychain::EntryNotFound ? QStringLiteral("La clave no está en el llavero del sistema")
                     : job.error() == QKeychain::AccessDenied
                         ? QStringLiteral("El llavero del sistema no ha permitido el acceso")
                         : QStringLiteral("El llavero del sistema no está disponible");
        return false;
    }
    return true;
}

} // namespace

KeyringSecretStore::KeyringSecretStore(const QString &service) : service_(service) {}

std::optional<QString> KeyringSecretStore::read(const QString &key, QString *error)
{
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    if (!runJob(job, error))
        return std::nullopt;
    // A present but empty entry reads as an empty string, not nullopt.
    return job.textData();
}

bool KeyringSecretStore::write(const QString &key, const QString &secret, QString *error)
{
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job, error);
}

bool KeyringSecretStore::remove(const QString &key, QString *error)
{
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    QString err;
    // Deleting an absent entry counts as success, and *error is set only on a real failure.
    if (runJob(job, &err) || job.error() == QKeychain::EntryNotFound)
        return true;
    if (error)
        *error = err;
    return false;
}

namespace {

bool unreachableStore(bool unreachable, QString *error)
{
    if (unreachable && error)
        *error = QStringLiteral("El llavero del sistema no está disponible"); // as the keyring says it
    return unreachable;
}

} // namespace

std::optional<QString> MemorySecretStore::read(const QString &key, QString *error)
{
    // The counter is raised before any failure, so refused calls are counted too.
    ++calls;
    if (unreachableStore(unreachable, error))
        return std::nullopt;
    auto it = secrets.constFind(key);
    if (it == secrets.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySecretStore::write(const QString &key, const QString &secret, QString *error)
{
    ++calls;
    if (unreachableStore(unreachable, error))
        return false;
    // failWrites affects only write; reads and removes still succeed.
    if (failWrites) {
        if (error)
            *error = QStringLiteral("El llavero del sistema no está disponible");
        return false;
    }
    secrets.insert(key, secret);
    return true;
}

bool MemorySecretStore::remove(const QString &key, QString *error)
{
    ++calls;
    if (unreachableStore(unreachable, error))
        return false;
    // Removing an absent key succeeds, matching the keyring store.
    secrets.remove(key);
    return true;
}

} // namespace platform
