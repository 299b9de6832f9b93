#pragma once
// The program's "registry": named values under key paths ("HKLM\System\...\Parameters"),
// kept in one file of the user's configuration folder. Key paths and value names compare
// without regard to letter case. A value is a 32-bit integer, a text or bytes.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

class RegistryStore {
public:
    explicit RegistryStore(const QString &filePath);

    const QString &filePath() const { return path_; }

    bool contains(const QString &key, const QString &name) const;
    // An int, a QString or a QByteArray; def when absent.
    QVariant value(const QString &key, const QString &name, const QVariant &def = QVariant()) const;

    // Stores the value (int/uint as a 32-bit integer, QByteArray as bytes, anything else as
    // text). Returns true only when the stored value changed (absent before, or different);
    // *ok (when given) tells whether the file could be written.
    bool setValue(const QString &key, const QString &name, const QVariant &value, bool *ok = nullptr);
    // True when something was removed.
    bool remove(const QString &key, const QString &name);

    QString lastError() const { return lastError_; }

private:
    QString path_;
    QString lastError_;
};

} // namespace platform
