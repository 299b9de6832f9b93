#include "readeach.h"

#include "database.h"
#include "filter.h"
#include "sqlitevalues.h"
#include "values.h"

#include <QSqlQuery>
#include <sqlite3.h>

namespace engine {

namespace {

bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo || t == FieldType::FmtMemo; }

} // namespace

QVariant RowValues::value(int i) const
{
    const FieldType type = fields_[i]->type;
    if (query_)
        return fromSql(type, query_->value(i + 1));
    const int storage = sqlite3_column_type(st_, i + 1);
    return storage == SQLITE_NULL ? QVariant() : detail::sqliteValue(type, storage, st_, i + 1);
}

bool RowValues::isBlank(int i) const
{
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
    if (query_) {
        const QVariant v = query_->value(i + 1);
        if (v.isNull())
            return QString();
        QString s = v.toString();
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
    const QString whereSql = where.toSql(def, pg, binds);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"__rid\"")
                            .arg(cols.join(QStringLiteral(", ")), db.quote(def.sqlName), whereSql);
    if (pg) {
        QSqlQuery &q = db.prepared(sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        db.exec(q, def.sqlName);
        row.query_ = &q;
        try {
            while (q.next()) {
                row.rid_ = q.value(0).toLongLong();
                take(row);
            }
        } catch (...) {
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
    if (rc != SQLITE_DONE)
        throw db.sqliteError(st, def.sqlName);
}

} // namespace engine
