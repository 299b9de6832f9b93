#include "singleinstance.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace platform {

SingleInstance::SingleInstance(const QString &lockPath) : path_(lockPath.isEmpty() ? defaultLockPath() : lockPath) {}

SingleInstance::~SingleInstance()
{
    if (lock_ && held_)
        lock_->unlock();
}

SingleInstance::Result SingleInstance::acquire()
{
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
    QString user;
#ifdef Q_OS_UNIX
    user = QString::number(::getuid());
#else
    user = QStringLiteral("user");
#endif
    return QDir::tempPath() + QStringLiteral("/kestrova-") + user + QStringLiteral(".lock");
}

} // namespace platform
