/*
 * Keeps registry-like named values in one JSON file, reading the whole file on each call and
 * rewriting it whole through QSaveFile on each change. Helpers normalize key paths, match keys and
 * names without regard to case, and convert QVariant values to and from tagged JSON objects.
 * setValue refuses to write when an existing file cannot be read or parsed, so a damaged store is
 * not replaced by one holding only the new value. Nothing read from the file is kept between
 * calls.
 */
#include "registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace platform {

namespace {

// File layout: { "<key path>": { "<value name>": { "type": "dword"|"sz"|"binary", "data": ... } } }
QJsonObject loadAll(const QString &path, bool *readable = nullptr)
{
    // readable starts true, so a missing file counts as an empty store that may be written; only
    // an open or parse failure clears it.
    if (readable)
        *readable = true;
    QFile f(path);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        if (readable)
            *readable = false;
        return {};
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (readable)
            *readable = false; // a damaged file is not rewritten from scratch
        return {};
    }
    return doc.object();
}

// Returns the stored spelling of the first key matching case-insensitively, or a null QString,
// which callers test with isNull.
QString findName(const QJsonObject &o, const QString &name)
{
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

// "/HKLM/Soft/" becomes "HKLM\Soft": slashes turn into backslashes and outer separators are
// dropped, while doubled inner ones stay.
QString normalKey(const QString &key)
{
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    return k;
}

QJsonObject encode(const QVariant &v)
{
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        o.insert(QStringLiteral("type"), QStringLiteral("dword"));
        // Integers keep only their low 32 bits, read as signed, so 4294967295 and 0x1FFFFFFFF are
        // both stored as -1.
        o.insert(QStringLiteral("data"), qint64(qint32(quint32(v.toLongLong()))));
        break;
    case QMetaType::QByteArray:
        o.insert(QStringLiteral("type"), QStringLiteral("binary"));
        // Bytes are stored as lowercase hex text, so {0x01, 0xAB} becomes "01ab".
        o.insert(QStringLiteral("data"), QString::fromLatin1(v.toByteArray().toHex()));
        break;
    default:
        o.insert(QStringLiteral("type"), QStringLiteral("sz"));
        o.insert(QStringLiteral("data"), v.toString());
        break;
    }
    return o;
}

QVariant decode(const QJsonObject &o)
{
    const QString type = o.value(QStringLiteral("type")).toString();
    const QJsonValue d = o.value(QStringLiteral("data"));
    if (type == QLatin1String("dword"))
        return int(d.toInteger());
    if (type == QLatin1String("binary"))
        return QByteArray::fromHex(d.toString().toLatin1());
    // A missing or unknown type tag is read back as text.
    return d.toString();
}

} // namespace

RegistryStore::RegistryStore(const QString &filePath) : path_(filePath) {}

bool RegistryStore::contains(const QString &key, const QString &name) const
{
    const QJsonObject all = loadAll(path_);
    const QString k = findName(all, normalKey(key));
    return !k.isNull() && !findName(all.value(k).toObject(), name).isNull();
}

QVariant RegistryStore::value(const QString &key, const QString &name, const QVariant &def) const
{
    const QJsonObject all = loadAll(path_);
    const QString k = findName(all, normalKey(key));
    if (k.isNull())
        return def;
    const QJsonObject values = all.value(k).toObject();
    const QString n = findName(values, name);
    return n.isNull() ? def : decode(values.value(n).toObject());
}

bool RegistryStore::setValue(const QString &key, const QString &name, const QVariant &value, bool *ok)
{
    lastError_.clear();
    if (ok)
        *ok = true;
    bool readable = true;
    QJsonObject all = loadAll(path_, &readable);
    if (!readable) {
        // writing now would throw away every other value of the store
        lastError_ = QStringLiteral("No se puede leer %1: no se modifica").arg(path_);
        if (ok)
            *ok = false;
        return false;
    }
    QString k = findName(all, normalKey(key));
    // A new key keeps the caller's normalized spelling, and an existing key keeps the stored one.
    if (k.isNull())
        k = normalKey(key);
    QJsonObject values = all.value(k).toObject();
    QString n = findName(values, name);
    const QJsonObject encoded = encode(value);
    // An identical stored value returns false without writing while *ok stays true, so no change
    // can be told from a failure.
    if (!n.isNull() && values.value(n).toObject() == encoded)
        return false;
    if (n.isNull())
        n = name;
    values.insert(n, encoded);
    all.insert(k, values);

    // If mkpath fails, the open below reports the failure.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    const QByteArray bytes = QJsonDocument(all).toJson();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        lastError_ = QStringLiteral("No se puede escribir %1: %2").arg(path_, f.errorString());
        if (ok)
            *ok = false;
        return false;
    }
    return true;
}

bool RegistryStore::remove(const QString &key, const QString &name)
{
    bool readable = true;
    QJsonObject all = loadAll(path_, &readable);
    if (!readable)
        return false;
    const QString k = findName(all, normalKey(key));
    if (k.isNull())
        return false;
    QJsonObject values = all.value(k).toObject();
    const QString n = findName(values, name);
    if (n.isNull())
        return false;
    values.remove(n);
    all.insert(k, values);
    // Unlike setValue, remove makes no folder and leaves lastError_ untouched on failure.
    QSaveFile f(path_);
    const QByteArray bytes = QJsonDocument(all).toJson();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace platform
