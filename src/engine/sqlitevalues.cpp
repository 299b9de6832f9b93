#include "sqlitevalues.h"

#include "values.h"

#include <QDate>
#include <limits>
#include <sqlite3.h>

namespace engine::detail {

int bindSqliteValue(sqlite3_stmt *st, int at, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return sqlite3_bind_null(st, at);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return v.isNull() ? sqlite3_bind_null(st, at) : sqlite3_bind_int64(st, at, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.isNull() ? sqlite3_bind_null(st, at) : sqlite3_bind_double(st, at, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return b.isNull() ? sqlite3_bind_null(st, at)
                          : sqlite3_bind_blob64(st, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.toString();
        if (v.isNull() || text.isNull())
            return sqlite3_bind_null(st, at);
        const QByteArray t = text.toUtf8();
        return sqlite3_bind_text64(st, at, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// A column as the Qt SQLite driver gives it.
QVariant sqliteColumn(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_BLOB: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(st, c));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, c)));
    }
    default: {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
    }
    }
}

namespace {

int digits(const unsigned char *p, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9')
            return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

} // namespace

// A column (not NULL, of the given storage class) turned into the field's in-memory type, as fromSql turns the driver's value;
// the common storage classes are decoded directly.
QVariant sqliteValue(FieldType type, int storage, sqlite3_stmt *st, int c)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (storage == SQLITE_TEXT) {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            return n == 0 ? QVariant() : QVariant(QString::fromUtf8(p, n));
        }
        break;
    case FieldType::Float:
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
            return QVariant(sqlite3_column_double(st, c));
        break;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        if (storage == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(st, c);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return QVariant(int(v));
        }
        break;
    case FieldType::Boolean:
        if (storage == SQLITE_INTEGER)
            return QVariant(sqlite3_column_int64(st, c) != 0);
        break;
    case FieldType::Date:
        if (storage == SQLITE_TEXT && sqlite3_column_bytes(st, c) >= 10) {
            // yyyy-MM-dd, as dates are written
            const unsigned char *p = sqlite3_column_text(st, c);
            if (p[4] == '-' && p[7] == '-') {
                const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
                if (y > 0 && m >= 0 && d >= 0) {
                    const QDate date(y, m, d);
                    if (date.isValid())
                        return QVariant(date);
                }
            }
        }
        break;
    default:
        break;
    }
    return fromSql(type, sqliteColumn(st, c));
}

} // namespace engine::detail
