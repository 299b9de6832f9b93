/*
 * Keeps one running copy. acquire() creates the lock file's folder and takes a QLockFile without
 * waiting, and the lock is kept until the object is destroyed. message() turns the outcome into
 * the text shown to the user. defaultLockPath() picks where the lock lives when the constructor
 * gets no path.
 */
#include "singleinstance.h"

#include "folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace platform {

SingleInstance::SingleInstance(const QString &lockPath) : path_(lockPath.isEmpty() ? defaultLockPath() : lockPath) {}

SingleInstance::~SingleInstance()
{
    if (lock_ && held_)
        lock_->unlock();
}

SingleInstance::Result SingleInstance::acquire()
{
    // A second call on a lock already held succeeds at once instead of locking again.
    if (held_)
        return Result::Acquired;
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return Result::CannotCreate;
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0); // never stale by age; a dead holder still frees it
    if (lock_->tryLock(0)) {
        held_ = true;
        return Result::Acquired;
    }
    // LockFailedError means another live process holds the lock. Any other error, such as missing
    // permissions, is reported as CannotCreate.
    return lock_->error() == QLockFile::LockFailedError ? Result::AlreadyRunning : Result::CannotCreate;
}

QString SingleInstance::message(Result r)
{
    switch (r) {
    case Result::Acquired:
        return QString();
    case Result::AlreadyRunning:
        return QStringLiteral("Kestrova ya está ejecutándose");
    case Result::CannotCreate:
        return QStringLiteral("Error creando variable de entorno");
    }
    return QString();
}

QString SingleInstance::defaultLockPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QFileInfo fi(runtime);
        if (fi.isDir() && fi.isWritable())
            return QDir(runtime).filePath(QStringLiteral("kestrova.lock"));
    }
    // a home shared by several machines keeps one lock per machine
    QString host = QSysInfo::machineHostName();
    // Every character other than letters, digits, dot, underscore and hyphen becomes '_', so a
    // host named "pc 01" gives "kestrova-pc_01.lock".
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QDir(folders::configFolder()).filePath(QStringLiteral("kestrova-") + host + QStringLiteral(".lock"));
}

} // namespace platform
