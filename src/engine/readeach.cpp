/*
 * Reads the chosen fields of every row a filter selects and hands each row to a callback as a
 * RowValues that decodes a column only when asked. readEachRow builds one SELECT whose column 0 is
 * "__rid" and whose column i+1 is field i, then walks it. On PostgreSQL it runs the prepared query
 * and, when the driver's libpq result matches the query's shape, reads common types straight from
 * the server's text through pgValue, leaving the rest to the driver. On SQLite it steps the
 * library's statement and resets it however the walk ends.
 */
#include "readeach.h"

#include "database.h"
#include "filter.h"
#include "sqlitevalues.h"
#include "values.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <libpq-fe.h>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace engine {

namespace {

// The text kinds: for these an empty value reads as blank, just as a null one does.
bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo || t == FieldType::FmtMemo; }

// PostgreSQL's types whose text is read here as the driver reads it (the others go through
// the driver): text, varchar, float8, int2, int4, date.
constexpr Oid kText = 25, kVarchar = 1043, kFloat8 = 701, kInt2 = 21, kInt4 = 23, kDate = 1082;

// A whole number of PostgreSQL's text; nullopt for anything else.
std::optional<qint64> wholeNumber(const char *p, int n)
{
    // A leading '-' is allowed but '+' is not; "-42" (n=3) skips the sign, builds 42 and returns
    // -42.
    const bool negative = n > 0 && p[0] == '-';
    int k = negative ? 1 : 0;
    // This rejects "" and a bare "-". Allowing at most 18 digits keeps v*10 plus a digit below the
    // qint64 limit, so the loop cannot overflow.
    if (k == n || n - k > 18)
        return std::nullopt;
    qint64 v = 0;
    for (; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9')
            return std::nullopt;
        v = v * 10 + (p[k] - '0');
    }
    return negative ? -v : v;
}

// PostgreSQL: a value of the result as the field holds it, read from the server's text
// for the common types; nullopt for what the driver has to read.
std::optional<QVariant> pgValue(FieldType type, const pg_result *res, int row, int col)
{
    // A null reads as an invalid QVariant, which isBlank and the to-value helpers treat as blank.
    if (PQgetisnull(res, row, col))
        return QVariant();
    const char *p = PQgetvalue(res, row, col);
    const int n = PQgetlength(res, row, col);
    const Oid oid = PQftype(res, col);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (oid == kText || oid == kVarchar)
            return n == 0 ? QVariant() : QVariant(QString::fromUtf8(p, n));
        break;
    case FieldType::Float:
        if (oid == kFloat8) {
            bool ok = false;
            // fromRawData wraps libpq's bytes without copying them. Text that fails to parse falls
            // through to the driver.
            const double d = QByteArray::fromRawData(p, n).toDouble(&ok);
            if (ok)
                return QVariant(d);
        }
        break;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        if (oid == kInt4 || oid == kInt2) {
            const std::optional<qint64> v = wholeNumber(p, n);
            // An int2/int4 value parsed as 64 bits is kept only if it fits an int. Anything else
            // goes to the driver.
            if (v && *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max())
                return QVariant(int(*v));
        }
        break;
    case FieldType::Date:
        // yyyy-MM-dd, as the session gives dates
        if (oid == kDate && n == 10 && p[4] == '-' && p[7] == '-') {
            // Year 0 is refused, and a day QDate rejects (month 13, say) fails isValid. In both
            // cases the driver reads the value.
            const std::optional<qint64> y = wholeNumber(p, 4), m = wholeNumber(p + 5, 2), d = wholeNumber(p + 8, 2);
            if (y && m && d && *y > 0) {
                const QDate date{int(*y), int(*m), int(*d)};
                if (date.isValid())
                    return QVariant(date);
            }
        }
        break;
    default:
        break;
    }
    // nullopt tells the caller to ask the driver for this value.
    return std::nullopt;
}

} // namespace

// Field i is result column i+1, because column 0 holds the row id.
QVariant RowValues::value(int i) const
{
    const FieldType type = fields_[i]->type;
    if (result_) {
        if (std::optional<QVariant> v = pgValue(type, result_, row_, i + 1))
            return *v;
        // The read over result_ does not move the QSqlQuery, so it is moved to the current row
        // before the driver reads it.
        query_->seek(row_);
    }
    if (query_)
        return fromSql(type, query_->value(i + 1));
    // SQLite: a NULL storage class is blank, and any other is decoded by the field's type.
    const int storage = sqlite3_column_type(st_, i + 1);
    return storage == SQLITE_NULL ? QVariant() : detail::sqliteValue(type, storage, st_, i + 1);
}

bool RowValues::isBlank(int i) const
{
    // On SQLite, blank text is judged from the storage class and byte count, without building a
    // string.
    if (st_ && isText(fields_[i]->type)) {
        const int storage = sqlite3_column_type(st_, i + 1);
        if (storage == SQLITE_NULL)
            return true;
        if (storage == SQLITE_TEXT)
            return sqlite3_column_bytes(st_, i + 1) == 0;
    }
    return !value(i).isValid();
}

QString RowValues::text(int i) const
{
    if (!isText(fields_[i]->type))
        return valueToString(value(i));
    if (result_) {
        if (PQgetisnull(result_, row_, i + 1))
            return QString();
        const Oid oid = PQftype(result_, i + 1);
        if (oid == kText || oid == kVarchar) {
            const int n = PQgetlength(result_, row_, i + 1);
            return n == 0 ? QString() : QString::fromUtf8(PQgetvalue(result_, row_, i + 1), n);
        }
        return valueToString(value(i));
    }
    if (query_) {
        const QVariant v = query_->value(i + 1);
        if (v.isNull())
            return QString();
        QString s = v.toString();
        // An empty string from the driver is returned as a null QString, the same blank as a SQL
        // NULL.
        return s.isEmpty() ? QString() : s;
    }
    const int storage = sqlite3_column_type(st_, i + 1);
    if (storage == SQLITE_NULL)
        return QString();
    if (storage != SQLITE_TEXT)
        return valueToString(value(i));
    // the text as it is stored; an empty one is blank
    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, i + 1));
    const int n = sqlite3_column_bytes(st_, i + 1);
    return n == 0 ? QString() : QString::fromUtf8(p, n);
}

// Numbers and dates are held in the value itself, with nothing to allocate.
double RowValues::number(int i) const { return valueToDouble(value(i)); }
QDate RowValues::date(int i) const { return valueToDate(value(i)); }

void readEachRow(Database &db, const QString &table, const Filter &where, const QStringList &fields,
                 const std::function<void(const RowValues &)> &take)
{
    // An unknown field name throws before any SQL is built or run.
    const TableDef &def = db.tableDef(table);
    RowValues row;
    QStringList cols{QStringLiteral("\"__rid\"")};
    for (const QString &name : fields) {
        const FieldDef *f = def.findField(name);
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(name), def.sqlName);
        row.fields_ << f;
        cols << db.quote(f->name);
    }
    const bool pg = db.dialect() == Dialect::PostgreSQL;
    QVariantList binds;
    // toSql adds its values to binds in the order of its placeholders, which the bind loops below
    // follow.
    const QString whereSql = where.toSql(def, pg, binds);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"__rid\"")
                            .arg(cols.join(QStringLiteral(", ")), db.quote(def.sqlName), whereSql);
    if (pg) {
        QSqlQuery &q = db.prepared(sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        db.exec(q, def.sqlName);
        row.query_ = &q;
        // the whole result is at hand (the connection's statements are not read a row at a
        // time): its text is read straight, the driver asked only for what it alone reads
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        // The handle's type name is accepted under either spelling. Any other handle leaves
        // result_ null and uses the driver path.
        if (h.isValid() && (qstrcmp(h.typeName(), "PGresult*") == 0 || qstrcmp(h.typeName(), "pg_result*") == 0))
            row.result_ = *static_cast<pg_result *const *>(h.constData());
        // The result is used directly only if its column and row counts match the query and column
        // 0 is in text format (0). Otherwise every value goes through the driver.
        if (row.result_ && (PQnfields(row.result_) != cols.size() || PQntuples(row.result_) != q.size()
                            || PQfformat(row.result_, 0) != 0))
            row.result_ = nullptr;
        try {
            if (row.result_) {
                const int rows = PQntuples(row.result_);
                // row.row_ is the loop counter, so every RowValues read inside take sees the
                // current row.
                for (row.row_ = 0; row.row_ < rows; ++row.row_) {
                    const std::optional<qint64> rid =
                        wholeNumber(PQgetvalue(row.result_, row.row_, 0), PQgetlength(row.result_, row.row_, 0));
                    if (rid)
                        row.rid_ = *rid;
                    else {
                        // A row id whose text is not a plain whole number is read by the driver
                        // instead.
                        q.seek(row.row_);
                        row.rid_ = q.value(0).toLongLong();
                    }
                    take(row);
                }
            } else {
                while (q.next()) {
                    row.rid_ = q.value(0).toLongLong();
                    take(row);
                }
            }
        } catch (...) {
            // finish() runs whether the read ends normally or by an exception, so the prepared
            // query can be used again.
            q.finish();
            throw;
        }
        q.finish();
        return;
    }
    sqlite3_stmt *st = db.sqliteStatement(sql);
    // the statement is left ready for its next use however the read ends
    struct Done {
        sqlite3_stmt *st;
        ~Done()
        {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } done{st};
    for (int i = 0; i < binds.size(); ++i)
        if (detail::bindSqliteValue(st, i + 1, binds[i]) != SQLITE_OK)
            throw db.sqliteError(st, def.sqlName);
    row.st_ = st;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        row.rid_ = sqlite3_column_int64(st, 0);
        take(row);
    }
    // Any end other than SQLITE_DONE throws. Done still resets the statement on the way out.
    if (rc != SQLITE_DONE)
        throw db.sqliteError(st, def.sqlName);
}

} // namespace engine
