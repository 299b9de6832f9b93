#pragma once
// One running copy per user and machine: a lock file in the user's runtime folder (or, when
// the session has none, in the configuration folder), held for the life of the object (the program keeps it until it ends). A lock left by a copy that died
// is taken over.

#include <QLockFile>
#include <QString>
#include <memory>

namespace platform {

class SingleInstance {
public:
    enum class Result { Acquired, AlreadyRunning, CannotCreate };

    // lockPath empty: defaultLockPath().
    explicit SingleInstance(const QString &lockPath = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    Result acquire();
    bool held() const { return held_; }
    const QString &lockPath() const { return path_; }

    // The message the program shows for a result (empty for Acquired).
    static QString message(Result r);
    // "$XDG_RUNTIME_DIR/kestrova.lock" when that folder is there, else
    // "<configuration folder>/kestrova-<host>.lock". Never the temporary folder, which may be
    // read-only or shared.
    static QString defaultLockPath();

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

} // namespace platform
