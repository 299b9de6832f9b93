/*
 * Moves values between SQLite statements and the engine's QVariants. bindSqliteValue binds an
 * already converted value. bindSqliteField first tries a direct path for a value that already has
 * the field's in-memory type, and otherwise converts it with coerce and toSql before handing it to
 * bindSqliteValue. For a text field the stored UTF-8 is left in the caller's buffer, and
 * bindSqliteSortKey keys that buffer, so the field must be bound before its sort key. Reading
 * works the same way: sqliteValue decodes the common storage classes itself and passes anything
 * else, as sqliteColumn reads it, to fromSql.
 */
#include "sqlitevalues.h"

#include "sortkey.h"
#include "values.h"

#include <QDate>
#include <cmath>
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
        // A null QVariant of a number type binds NULL, not 0.
        return v.isNull() ? sqlite3_bind_null(st, at) : sqlite3_bind_int64(st, at, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.isNull() ? sqlite3_bind_null(st, at) : sqlite3_bind_double(st, at, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // A null array binds NULL, while an empty non-null one binds a zero-length blob.
        // SQLITE_TRANSIENT makes SQLite copy the local buffer.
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

namespace {

// A text in UTF-8 into `out` as it is stored, when storing leaves it as it is: false, `out`
// then of no use, for one with a character storing drops (a control character other than
// tab, line feed and carriage return), one longer than `size` UTF-16 units (0: no limit)
// that may have to be cut, or a half of a character beyond the basic plane.
bool storedUtf8(QStringView s, int size, QByteArray &out)
{
    // A text longer than a String field's width goes to the coerce path: 12 units for a field of
    // size 10 return false here.
    if (size > 0 && s.size() > size)
        return false;
    // Three bytes per unit always suffice, because a surrogate pair is two units written as four
    // bytes. Five units reserve 15 bytes, and truncate trims to what was written.
    out.resize(3 * s.size()); // three bytes a UTF-16 unit at most (a pair of them takes four)
    char *w = out.data();
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    for (; p < end; ++p) {
        const char16_t u = *p;
        if (u < 0x80) {
            // Storing drops these control characters, so the direct path refuses them and leaves
            // the cleaning to coerce.
            if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
                return false;
            *w++ = char(u);
        } else if (u < 0x800) {
            *w++ = char(0xC0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            // A low surrogate on its own, or a high one without a low one after it, returns false.
            if (!QChar::isHighSurrogate(u) || p + 1 == end || !QChar::isLowSurrogate(p[1]))
                return false;
            const char32_t c = QChar::surrogateToUcs4(u, p[1]);
            ++p;
            *w++ = char(0xF0 | (c >> 18));
            *w++ = char(0x80 | ((c >> 12) & 0x3F));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        } else {
            *w++ = char(0xE0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3F));
            *w++ = char(0x80 | (u & 0x3F));
        }
    }
    out.truncate(w - out.data());
    return true;
}

int bindUtf8(sqlite3_stmt *st, int at, const QByteArray &text, bool kept)
{
    // An empty text binds NULL, which is how a blank is stored. SQLITE_STATIC lets SQLite read the
    // buffer in place, so the caller must leave it unchanged until the statement is stepped.
    return text.isEmpty() ? sqlite3_bind_null(st, at)
                          : sqlite3_bind_text64(st, at, text.constData(), sqlite3_uint64(text.size()),
                                                kept ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A whole number given as a double or an int, as coerce makes it for an integer field: cut
// toward zero, blank past the field's range.
int bindWholeNumber(sqlite3_stmt *st, int at, FieldType type, double d)
{
    // A SmallInt accepts -32768 to 32767 and the other integer types accept 32-bit int. For a
    // SmallInt, 40000.7 binds NULL; for an Integer, -3.9 binds -3 because the value is cut toward
    // zero.
    const double lim = type == FieldType::SmallInt ? 32767.0 : 2147483647.0;
    if (!std::isfinite(d) || d > lim || d < -lim - 1)
        return sqlite3_bind_null(st, at);
    return sqlite3_bind_int64(st, at, static_cast<int>(std::trunc(d)));
}

void writeDigits(char *out, int value, int digits)
{
    // Writes exactly `digits` characters from right to left, zero-padded: 7 with 2 digits gives
    // "07". Callers pass non-negative values that fit.
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

} // namespace

int bindSqliteField(sqlite3_stmt *st, int at, FieldType type, int size, const QVariant &v, QByteArray &text, bool kept)
{
    // The buffer starts empty, so a blank value leaves it empty; the Date path reuses it for the
    // ISO text.
    text.truncate(0);
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, at);
    const int id = v.typeId();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        // Only a QString takes this path. The limit is the width for String and none for memos, so
        // a memo is never refused here for its length.
        if (id == QMetaType::QString
            && storedUtf8(*static_cast<const QString *>(v.constData()), type == FieldType::String ? size : 0, text))
            return bindUtf8(st, at, text, kept);
        break;
    case FieldType::Float:
        if (id == QMetaType::Double) {
            const double d = *static_cast<const double *>(v.constData());
            // An infinite or NaN double is stored as NULL.
            return std::isfinite(d) ? sqlite3_bind_double(st, at, d) : sqlite3_bind_null(st, at);
        }
        if (id == QMetaType::Int)
            return sqlite3_bind_double(st, at, *static_cast<const int *>(v.constData()));
        break;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        if (id == QMetaType::Double)
            return bindWholeNumber(st, at, type, *static_cast<const double *>(v.constData()));
        if (id == QMetaType::Int)
            return bindWholeNumber(st, at, type, *static_cast<const int *>(v.constData()));
        break;
    case FieldType::Date:
        if (id == QMetaType::QDate) {
            const QDate &d = *static_cast<const QDate *>(v.constData());
            if (!d.isValid())
                return sqlite3_bind_null(st, at);
            int y, m, day;
            d.getDate(&y, &m, &day);
            // A year outside 1 to 9999 does not fit four digits and goes through coerce and toSql;
            // year 7 would be written as 0007.
            if (y >= 1 && y <= 9999) { // yyyy-MM-dd, as toSql writes a date
                text.resize(10);
                char *iso = text.data();
                writeDigits(iso, y, 4);
                iso[4] = '-';
                writeDigits(iso + 5, m, 2);
                iso[7] = '-';
                writeDigits(iso + 8, day, 2);
                return bindUtf8(st, at, text, kept);
            }
        }
        break;
    case FieldType::Boolean:
        if (id == QMetaType::Bool)
            return sqlite3_bind_int64(st, at, *static_cast<const bool *>(v.constData()) ? 1 : 0);
        break;
    case FieldType::Blob:
        if (id == QMetaType::QByteArray) {
            const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
            // An empty blob binds NULL here, unlike bindSqliteValue, which binds a non-null empty
            // array as a zero-length blob.
            return b.isEmpty() ? sqlite3_bind_null(st, at)
                               : sqlite3_bind_blob64(st, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        }
        break;
    default:
        break;
    }
    // any other value as coerce and toSql make it: a text as storing cleaned and cut it
    const QVariant c = coerce(type, size, v);
    if (isTextType(type)) {
        // After coerce the text is already cleaned and cut, so it is encoded with no limit. If
        // storedUtf8 still refuses it, `text` gets Qt's UTF-8 of the value for the sort key, and
        // binding goes through toSql.
        if (c.typeId() == QMetaType::QString && storedUtf8(*static_cast<const QString *>(c.constData()), 0, text))
            return bindUtf8(st, at, text, kept);
        text = c.toString().toUtf8();
    }
    return bindSqliteValue(st, at, toSql(type, c, Dialect::SQLite));
}

int bindSqliteSortKey(sqlite3_stmt *st, int at, const QByteArray &text, QByteArray &key, bool kept)
{
    // A blank binds NULL, matching the NULL that bindUtf8 stored for the empty text.
    if (text.isEmpty())
        return sqlite3_bind_null(st, at);
    // The byte-level key covers ASCII and the two-byte Latin letters; any other name is decoded
    // and keyed by nameSortKey instead.
    if (!nameSortKeyUtf8(text, key))
        key = nameSortKey(QString::fromUtf8(text)).toUtf8();
    return bindUtf8(st, at, key, kept);
}

// A column as the Qt SQLite driver gives it.
QVariant sqliteColumn(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        // Integers come back as qlonglong, not int, as the driver gives them.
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
    // Any character that is not a digit gives -1 so the caller can reject the text: "07" gives 7,
    // "2a" gives -1.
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
            // Empty text reads as a null QVariant, the blank that binding stored as NULL.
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
            // A value outside the int range falls through to fromSql.
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return QVariant(int(v));
        }
        break;
    case FieldType::Boolean:
        if (storage == SQLITE_INTEGER)
            return QVariant(sqlite3_column_int64(st, c) != 0);
        break;
    case FieldType::Date:
        // Ten bytes must be present before p[0] to p[9] are read; a longer text is judged by its
        // first ten.
        if (storage == SQLITE_TEXT && sqlite3_column_bytes(st, c) >= 10) {
            // yyyy-MM-dd, as dates are written
            const unsigned char *p = sqlite3_column_text(st, c);
            if (p[4] == '-' && p[7] == '-') {
                const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
                // The checks reject only parts that are not digits. A month of 0 or a day of 32
                // fails isValid and goes to fromSql.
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
    // Anything not decoded above, such as a text stored in an Integer column, is converted by
    // fromSql from the value sqliteColumn reads.
    return fromSql(type, sqliteColumn(st, c));
}

} // namespace engine::detail
