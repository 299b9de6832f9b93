#include "bulk.h"
#include "drivertext.h"

#include "database.h"
#include "filter.h"
#include "sortkey.h"
#include "sqlitevalues.h"
#include "transaction.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace engine {

namespace {

// Rows an insert sends SQLite in one statement inside a transaction.
constexpr qsizetype kSqliteRowsPerInsert = 100;
// Bytes of the copy's text a bulk insert on PostgreSQL makes before sending them.
constexpr qsizetype kCopyPiece = 32 * 1024;

void bindAll(QSqlQuery &q, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
}

qint64 countWhere(Database &db, const TableDef &def, const QString &where, const QVariantList &binds)
{
    QSqlQuery &q = db.prepared(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(db.quote(def.sqlName), where));
    bindAll(q, binds);
    db.exec(q, def.sqlName);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

// Rows being edited elsewhere keep their edit: nothing is written when the filter takes one.
// On PostgreSQL the rows are locked first, held by the server in the rows themselves (a
// booking of any size takes no place a row in its lock table) until the transaction ends: an
// edit another workstation starts after this meets the row lock, and one open there before
// holds an advisory lock, looked for after. A row another transaction holds is waited for,
// for a bounded time that ends in "record locked".
void refuseLocked(Database &db, const TableDef &def, const QString &whereSql, const QVariantList &whereBinds)
{
    if (db.dialect() == Dialect::PostgreSQL) {
        QSqlQuery &q = db.prepared(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 FOR UPDATE) AS l")
                                       .arg(db.quote(def.sqlName), whereSql));
        bindAll(q, whereBinds);
        db.exec(q, def.sqlName);
        q.finish();
        if (rowLockWindow)
            rowLockWindow(def.sqlName);
    }
    const QList<qint64> locked = db.lockedByOthers(def.sqlName);
    if (locked.isEmpty())
        return;
    QStringList marks;
    QVariantList binds = whereBinds;
    for (qint64 rid : locked) {
        marks << QStringLiteral("?");
        binds << rid;
    }
    if (countWhere(db, def, QStringLiteral("(%1) AND \"__rid\" IN (%2)").arg(whereSql, marks.join(QLatin1Char(','))),
                   binds)
        > 0)
        throw DbError(ErrorKind::RecordLocked, QStringLiteral("Registro bloqueado"), def.sqlName);
}

// On PostgreSQL the rows a set-based write locks must stay locked until it has written:
// outside the caller's transaction it runs in one of its own.
bool needsOwnTransaction(Database &db) { return db.dialect() == Dialect::PostgreSQL && !db.inTransaction(); }

qint64 ownTransaction(Database &db, const std::function<qint64()> &write)
{
    Transaction tr(db);
    const qint64 n = write();
    tr.commit();
    return n;
}

// Stops at a value SQLite did not take (`rc`, what its binding returned).
void checkBound(sqlite3_stmt *st, int rc, const QString &table)
{
    if (rc != SQLITE_OK)
        throw driverError(QStringLiteral("No se ha podido preparar una fila para la tabla %1").arg(table),
                          QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))), table);
}

// Binds a value as the SQLite driver would (values already made SQL values by toSql).
void bindSqlite(sqlite3_stmt *st, int at, const QVariant &v, const QString &table)
{
    checkBound(st, detail::bindSqliteValue(st, at, v), table);
}

// Runs a bound statement that returns no rows and leaves it ready for the next.
void stepSqlite(Database &db, sqlite3_stmt *st, const QString &table)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        throw db.sqliteError(st, table);
}

// SQLite: the values of `fields` in the columns from `first` on of the row a statement
// stands on, each as a dataset's field holds it.
QVariantList sqliteRow(sqlite3_stmt *st, const QVector<const FieldDef *> &fields, int first = 1)
{
    QVariantList row;
    row.reserve(fields.size());
    for (int c = 0; c < fields.size(); ++c) {
        const int storage = sqlite3_column_type(st, first + c);
        row << (storage == SQLITE_NULL ? QVariant() : detail::sqliteValue(fields[c]->type, storage, st, first + c));
    }
    return row;
}

// SQLite: the statement reading the row id and `fields` of the rows holding one key.
sqlite3_stmt *byKeyStatement(Database &db, const TableDef &def, const QVector<const FieldDef *> &keyDefs,
                             const QVector<const FieldDef *> &fields)
{
    QStringList cols{QStringLiteral("\"__rid\"")}, where;
    for (const FieldDef *f : fields)
        cols << db.quote(f->name);
    for (const FieldDef *k : keyDefs)
        where << db.quote(k->name) + QStringLiteral(" = ?");
    return db.sqliteStatement(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                  .arg(cols.join(QStringLiteral(", ")), db.quote(def.sqlName), where.join(QStringLiteral(" AND "))));
}

// Binds a key's values to byKeyStatement's statement, each as the field stores it: a blank
// value, which names no row, as NULL, which no row's value equals. `text` is a buffer kept
// from key to key.
void bindKey(sqlite3_stmt *st, const TableDef &def, const QVector<const FieldDef *> &keyDefs, const QVariantList &key,
             QByteArray &text)
{
    static const QVariant blank;
    for (int k = 0; k < keyDefs.size(); ++k)
        checkBound(st,
                   detail::bindSqliteField(st, k + 1, keyDefs[k]->type, keyDefs[k]->size, k < key.size() ? key[k] : blank, text),
                   def.sqlName);
}

// The lookup of many keys on SQLite: one prepared statement of the library's own, stepped
// once a key, each step a search of the key's index (every row of the key is read and the
// first by row id kept, so that no plan walks the table in row id order instead).
QList<QVariantList> lookupRowsSqlite(Database &db, const TableDef &def, const QVector<const FieldDef *> &keyDefs,
                                     const QList<QVariantList> &keys, const QVector<const FieldDef *> &results)
{
    sqlite3_stmt *st = byKeyStatement(db, def, keyDefs, results);
    const QVariantList blank(results.size());
    QList<QVariantList> out;
    out.reserve(keys.size());
    QByteArray text;
    for (const QVariantList &key : keys) {
        // a key with a blank value finds nothing, as a lookup
        bindKey(st, def, keyDefs, key, text);
        QVariantList row;
        qint64 first = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 rid = sqlite3_column_int64(st, 0);
            if (!row.isEmpty() && rid >= first)
                continue;
            first = rid;
            row = sqliteRow(st, results);
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw db.sqliteError(st, def.sqlName);
        out << (row.isEmpty() ? blank : row);
    }
    return out;
}

// A text in the copy's text format: backslash, tab, line feed and carriage return escaped
// (what else the text held that the server refuses was dropped when it was made storable).
void appendCopyText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *from = utf8.constData();
    const char *const end = from + utf8.size();
    // the runs between the characters to escape go in whole
    for (const char *c = from; c != end; ++c) {
        const char *escaped = *c == '\\' ? "\\\\" : *c == '\t' ? "\\t" : *c == '\n' ? "\\n" : *c == '\r' ? "\\r" : nullptr;
        if (!escaped)
            continue;
        out.append(from, c - from);
        out.append(escaped, 2);
        from = c + 1;
    }
    out.append(from, end - from);
}

void appendDigits(QByteArray &out, int value, int digits)
{
    char buf[8];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        buf[i] = char('0' + value % 10);
    out.append(buf, digits);
}

void appendCopyDate(QByteArray &out, const QDate &d)
{
    if (d.year() < 1 || d.year() > 9999) {
        out += d.toString(Qt::ISODate).toLatin1();
        return;
    }
    appendDigits(out, d.year(), 4);
    out += '-';
    appendDigits(out, d.month(), 2);
    out += '-';
    appendDigits(out, d.day(), 2);
}

void appendCopyTime(QByteArray &out, const QTime &t)
{
    appendDigits(out, t.hour(), 2);
    out += ':';
    appendDigits(out, t.minute(), 2);
    out += ':';
    appendDigits(out, t.second(), 2);
    out += '.';
    appendDigits(out, t.msec(), 3);
}

// A field's value (as coerce made it) in the copy's text format, as its column's type reads it.
void appendCopyValue(QByteArray &out, FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        appendCopyText(out, v.toString());
        return;
    case FieldType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            out += "NaN";
        else if (std::isinf(d))
            out += d < 0 ? "-Infinity" : "Infinity";
        else
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return;
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        out += QByteArray::number(v.toLongLong());
        return;
    case FieldType::Date:
        appendCopyDate(out, valueToDate(v));
        return;
    case FieldType::Time:
        appendCopyTime(out, valueToTime(v));
        return;
    case FieldType::DateTime: {
        const QDateTime dt = valueToDateTime(v);
        appendCopyDate(out, dt.date());
        out += ' ';
        appendCopyTime(out, dt.time());
        return;
    }
    case FieldType::Boolean:
        out += v.toBool() ? 't' : 'f';
        return;
    case FieldType::Blob:
        // bytea's hex form, its backslash escaped for the copy
        out += "\\\\x";
        out += v.toByteArray().toHex();
        return;
    }
}

// The SET list of a set-based write, its values appended to `binds`.
QString setClause(Database &db, const TableDef &def, const QList<Assignment> &values, QVariantList &binds)
{
    const QStringList skFields = def.sortKeyFields();
    QStringList sets;
    for (const Assignment &a : values) {
        const FieldDef *f = def.findField(a.field);
        if (!f || f->type == FieldType::AutoInc)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(a.field), def.sqlName);
        if (!a.fromField.isEmpty()) {
            // another field's value, which the field holds as it stands (a sort key with it)
            const FieldDef *from = def.findField(a.fromField);
            if (!from)
                throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(a.fromField), def.sqlName);
            const bool sortKey = skFields.contains(f->name);
            if (from->type != f->type || (isTextType(f->type) && (from->size <= 0 || from->size > f->size))
                || (sortKey && !skFields.contains(from->name)))
                throw DbError(ErrorKind::Other,
                              QStringLiteral("El campo %1 no puede tomar el valor del campo %2").arg(f->name, from->name),
                              def.sqlName);
            sets << db.quote(f->name) + QStringLiteral(" = ") + db.quote(from->name);
            if (sortKey)
                sets << db.quote(TableDef::sortKeyColumn(f->name)) + QStringLiteral(" = ")
                            + db.quote(TableDef::sortKeyColumn(from->name));
            continue;
        }
        const QVariant v = coerce(*f, a.value);
        sets << db.quote(f->name) + QStringLiteral(" = ?");
        binds << toSql(f->type, v, db.dialect());
        if (skFields.contains(f->name)) {
            sets << db.quote(TableDef::sortKeyColumn(f->name)) + QStringLiteral(" = ?");
            const QString k = nameSortKey(valueToString(v));
            binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
        }
    }
    return sets.join(QStringLiteral(", "));
}

} // namespace

qint64 countRows(Database &db, const QString &table, const Filter &where)
{
    const TableDef &def = db.tableDef(table);
    QVariantList binds;
    const QString sql = where.toSql(def, db.dialect() == Dialect::PostgreSQL, binds);
    return countWhere(db, def, sql, binds);
}

namespace {

QVector<const FieldDef *> fieldsOf(const TableDef &def, const QStringList &fields)
{
    QVector<const FieldDef *> defs;
    for (const QString &name : fields) {
        const FieldDef *f = def.findField(name);
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(name), def.sqlName);
        defs << f;
    }
    return defs;
}

// The row ids and the fields of the rows a WHERE clause selects, in row id order; PostgreSQL
// locks each as it reads it with `lock` (waiting, for a bounded time, for one another
// transaction holds).
RowsRead readWhere(Database &db, const TableDef &def, const QVector<const FieldDef *> &defs, const QString &whereSql,
                   const QVariantList &binds, bool lock)
{
    const bool pg = db.dialect() == Dialect::PostgreSQL;
    QStringList cols{QStringLiteral("\"__rid\"")};
    for (const FieldDef *f : defs)
        cols << db.quote(f->name);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"__rid\"%4")
                            .arg(cols.join(QStringLiteral(", ")), db.quote(def.sqlName), whereSql,
                                 lock && pg ? QStringLiteral(" FOR UPDATE") : QString());
    RowsRead out;
    if (pg) {
        QSqlQuery &q = db.prepared(sql);
        bindAll(q, binds);
        db.exec(q, def.sqlName);
        if (q.size() > 0) {
            out.rids.reserve(q.size());
            out.rows.reserve(q.size());
        }
        while (q.next()) {
            out.rids << q.value(0).toLongLong();
            QVariantList row;
            row.reserve(defs.size());
            for (int c = 0; c < defs.size(); ++c)
                row << fromSql(defs[c]->type, q.value(c + 1));
            out.rows << row;
        }
        q.finish();
        return out;
    }
    sqlite3_stmt *st = db.sqliteStatement(sql);
    for (int i = 0; i < binds.size(); ++i)
        bindSqlite(st, i + 1, binds[i], def.sqlName);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        out.rids << sqlite3_column_int64(st, 0);
        out.rows << sqliteRow(st, defs);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
        throw db.sqliteError(st, def.sqlName);
    return out;
}

// A record lock another holder has on one of the rows: an edit open elsewhere since before
// they were held.
void refuseLockedRows(Database &db, const TableDef &def, const QVector<qint64> &rids)
{
    const QList<qint64> locked = db.lockedByOthers(def.sqlName);
    if (locked.isEmpty())
        return;
    const QSet<qint64> ours(rids.cbegin(), rids.cend());
    for (qint64 rid : locked)
        if (ours.contains(rid))
            throw DbError(ErrorKind::RecordLocked, QStringLiteral("Registro bloqueado"), def.sqlName);
}

void needTransaction(Database &db, const TableDef &def)
{
    if (!db.inTransaction())
        throw DbError(ErrorKind::Other, QStringLiteral("Las filas se retienen solo dentro de una transacción"), def.sqlName);
}

// SQLite, rows about to be held inside a transaction: where the change log stands, so that
// writing them later can tell from the log alone whether this transaction changed them since.
void markHeld(Database &db, RowsRead &read, qint64 mark)
{
    if (mark < 0)
        return;
    read.transaction = db.transactionNumber();
    read.changeMark = mark;
}

qint64 changeMark(Database &db, const TableDef &def)
{
    if (db.dialect() != Dialect::SQLite || def.temporary || !db.inTransaction())
        return -1;
    sqlite3_stmt *st = db.sqliteStatement(QStringLiteral("SELECT COALESCE(max(\"seq\"), 0) FROM \"__changes\""));
    const int rc = sqlite3_step(st);
    const qint64 mark = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_reset(st);
    if (rc != SQLITE_ROW)
        throw db.sqliteError(st, QStringLiteral("__changes"));
    return mark;
}

// The rows of the table this transaction wrote since the rows read were held, when the
// change log can tell (SQLite, read in this same transaction); nullopt when it cannot.
std::optional<QSet<qint64>> writtenSinceHeld(Database &db, const TableDef &def, const RowsRead &read)
{
    if (db.dialect() != Dialect::SQLite || read.changeMark < 0 || read.transaction == 0
        || read.transaction != db.transactionNumber())
        return std::nullopt;
    sqlite3_stmt *st = db.sqliteStatement(QStringLiteral("SELECT \"rid\" FROM \"__changes\" WHERE \"seq\" > ? AND \"tbl\" = ?"));
    sqlite3_bind_int64(st, 1, read.changeMark);
    const QByteArray tbl = def.sqlName.toUtf8();
    sqlite3_bind_text(st, 2, tbl.constData(), int(tbl.size()), SQLITE_TRANSIENT);
    QSet<qint64> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.insert(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
        throw db.sqliteError(st, QStringLiteral("__changes"));
    return out;
}

// Rows named by their row ids: one array on PostgreSQL (its plan a search of the row ids
// whatever the table's statistics say), a list of values on SQLite.
QString ridsWhere(Database &db, const QVector<qint64> &rids, QVariantList &binds)
{
    if (db.dialect() == Dialect::PostgreSQL) {
        QString list;
        list.reserve(rids.size() * 8 + 2);
        list += QLatin1Char('{');
        for (qsizetype i = 0; i < rids.size(); ++i) {
            if (i > 0)
                list += QLatin1Char(',');
            list += QString::number(rids[i]);
        }
        list += QLatin1Char('}');
        binds << list;
        return QStringLiteral("\"__rid\" = ANY(?::bigint[])");
    }
    QStringList marks;
    for (qint64 rid : rids) {
        marks << QStringLiteral("?");
        binds << rid;
    }
    return QStringLiteral("\"__rid\" IN (%1)").arg(marks.join(QLatin1Char(',')));
}

constexpr qsizetype kAsReadBatch = 500;

// Writes the rows read, a batch a statement, each batch locked and compared with what was
// read first; the place of the first row changed or gone, or -1 when every one was written.
qsizetype writeAsRead(Database &db, const TableDef &def, const QStringList &fields, const RowsRead &read,
                      const std::function<QString(const QString &where, QVariantList &binds)> &statement)
{
    needTransaction(db, def);
    const QVector<const FieldDef *> defs = fieldsOf(def, fields);
    // A batch's rows named by row id are searched in the row id index whatever the table's
    // statistics say: planned for the values of a table whose statistics were taken when it
    // was small, or once for any values while it was nearly empty, each batch read the whole
    // table, so a booking grew with the square of its rows. No table of this transaction is
    // read from end to end where an index serves, until the rows are written.
    const PlannerSetting byRowId(db, {{QStringLiteral("enable_seqscan"), QStringLiteral("off")}}, true);
    // Rows held by this same SQLite transaction are as read unless it wrote them since: only
    // those are read again and compared.
    const std::optional<QSet<qint64>> writtenSince = writtenSinceHeld(db, def, read);
    bool wrote = false;
    for (qsizetype start = 0; start < read.rids.size(); start += kAsReadBatch) {
        const QVector<qint64> rids = read.rids.mid(start, kAsReadBatch);
        QVariantList ridBinds;
        const QString where = ridsWhere(db, rids, ridBinds);
        const bool asHeld = writtenSince && std::none_of(rids.cbegin(), rids.cend(), [&](qint64 rid) {
                                return writtenSince->contains(rid);
                            });
        if (asHeld) {
            refuseLockedRows(db, def, rids);
        } else {
            const RowsRead now = readWhere(db, def, defs, where, ridBinds, true);
            refuseLockedRows(db, def, now.rids);
            QHash<qint64, qsizetype> at;
            at.reserve(now.rids.size());
            for (qsizetype i = 0; i < now.rids.size(); ++i)
                at.insert(now.rids[i], i);
            for (qsizetype i = 0; i < rids.size(); ++i) {
                const qsizetype k = at.value(rids[i], -1);
                if (k < 0 || now.rows[k] != read.rows[start + i]) {
                    if (wrote)
                        db.notifyWritten(def.sqlName);
                    return start + i;
                }
            }
        }
        QVariantList binds;
        const QString sql = statement(where, binds);
        binds << ridBinds;
        qint64 n = 0;
        if (sqlite3_stmt *st = db.sqliteStatement(sql)) {
            for (int i = 0; i < binds.size(); ++i)
                bindSqlite(st, i + 1, binds[i], def.sqlName);
            stepSqlite(db, st, def.sqlName);
            n = sqlite3_changes64(sqlite3_db_handle(st));
        } else {
            QSqlQuery &q = db.prepared(sql);
            bindAll(q, binds);
            db.exec(q, def.sqlName);
            n = q.numRowsAffected();
            q.finish();
        }
        wrote = wrote || n > 0;
        if (n != rids.size()) // not after the rows were locked and compared, but never taken for written
            throw DbError(ErrorKind::Other, QStringLiteral("El registro ha cambiado en otro puesto"), def.sqlName);
    }
    if (wrote)
        db.notifyWritten(def.sqlName);
    return -1;
}

} // namespace

RowsRead keptRows(const RowsRead &read, const std::function<bool(const QVariantList &)> &keep)
{
    RowsRead kept;
    kept.transaction = read.transaction;
    kept.changeMark = read.changeMark;
    for (qsizetype i = 0; i < read.rows.size(); ++i)
        if (keep(read.rows[i])) {
            kept.rids << read.rids[i];
            kept.rows << read.rows[i];
        }
    return kept;
}

RowsRead readRows(Database &db, const QString &table, const Filter &where, const QStringList &fields, bool hold)
{
    const TableDef &def = db.tableDef(table);
    if (hold)
        needTransaction(db, def);
    const QVector<const FieldDef *> defs = fieldsOf(def, fields);
    QVariantList binds;
    const QString whereSql = where.toSql(def, db.dialect() == Dialect::PostgreSQL, binds);
    const qint64 mark = hold ? changeMark(db, def) : -1;
    RowsRead out = readWhere(db, def, defs, whereSql, binds, hold);
    markHeld(db, out, mark);
    if (hold)
        refuseLockedRows(db, def, out.rids);
    return out;
}

RowsRead readRowsByKey(Database &db, const QString &table, const QStringList &keyFields, const QList<QVariantList> &keys,
                       const QStringList &fields, bool hold)
{
    const TableDef &def = db.tableDef(table);
    if (hold)
        needTransaction(db, def);
    const QVector<const FieldDef *> defs = fieldsOf(def, fields), keyDefs = fieldsOf(def, keyFields);
    if (keyDefs.isEmpty())
        throw DbError(ErrorKind::Other, QStringLiteral("Faltan los campos de la clave"), def.sqlName);
    const qint64 mark = hold ? changeMark(db, def) : -1;
    QVector<std::pair<qint64, QVariantList>> found; // each row once
    found.reserve(keys.size());
    QSet<qint64> seen;
    seen.reserve(keys.size());
    const auto take = [&](qint64 rid, const auto &row) {
        if (!seen.contains(rid)) {
            seen.insert(rid);
            found.append({rid, row()});
        }
    };
    if (db.dialect() == Dialect::PostgreSQL) {
        for (qsizetype start = 0; start < keys.size(); start += kAsReadBatch) {
            QVariantList binds;
            const QString whereSql = Filter::inRows(keyFields, keys.mid(start, kAsReadBatch)).toSql(def, true, binds);
            const RowsRead page = readWhere(db, def, defs, whereSql, binds, hold);
            for (qsizetype i = 0; i < page.rids.size(); ++i)
                take(page.rids[i], [&] { return page.rows[i]; });
        }
    } else {
        // one prepared statement of the library's own, stepped once a key
        sqlite3_stmt *st = byKeyStatement(db, def, keyDefs, defs);
        QByteArray text;
        for (const QVariantList &key : keys) {
            bindKey(st, def, keyDefs, key, text);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                take(sqlite3_column_int64(st, 0), [&] { return sqliteRow(st, defs); });
            sqlite3_reset(st);
            if (rc != SQLITE_DONE)
                throw db.sqliteError(st, def.sqlName);
        }
        sqlite3_clear_bindings(st);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    RowsRead out;
    out.rids.reserve(found.size());
    out.rows.reserve(found.size());
    for (auto &[rid, row] : found) {
        out.rids << rid;
        out.rows << std::move(row);
    }
    markHeld(db, out, mark);
    if (hold)
        refuseLockedRows(db, def, out.rids);
    return out;
}

qsizetype updateRowsAsRead(Database &db, const QString &table, const QStringList &fields, const RowsRead &read,
                           const QList<Assignment> &values)
{
    const TableDef &def = db.tableDef(table);
    if (values.isEmpty())
        return -1;
    return writeAsRead(db, def, fields, read, [&](const QString &where, QVariantList &binds) {
        const QString sets = setClause(db, def, values, binds);
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(db.quote(def.sqlName), sets, where);
    });
}

qsizetype deleteRowsAsRead(Database &db, const QString &table, const QStringList &fields, const RowsRead &read)
{
    const TableDef &def = db.tableDef(table);
    return writeAsRead(db, def, fields, read, [&](const QString &where, QVariantList &) {
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(db.quote(def.sqlName), where);
    });
}

QList<QVariantList> lookupRows(Database &db, const QString &table, const QStringList &keyFields,
                               const QList<QVariantList> &keys, const QStringList &resultFields)
{
    const TableDef &def = db.tableDef(table);
    const QVector<const FieldDef *> keyDefs = fieldsOf(def, keyFields), results = fieldsOf(def, resultFields);
    QStringList cols;
    for (const FieldDef *f : keyDefs + results)
        cols << db.quote(f->name);
    const int nk = int(keyDefs.size());
    if (nk == 0)
        throw DbError(ErrorKind::Other, QStringLiteral("Faltan los campos de la clave"), def.sqlName);
    if (db.dialect() == Dialect::SQLite)
        return lookupRowsSqlite(db, def, keyDefs, keys, results);
    const auto textOf = [&](const auto &valueAt) {
        QString t;
        for (int i = 0; i < nk; ++i) {
            t += valueToString(valueAt(i));
            t += QChar(0x1f);
        }
        return t;
    };
    // each key once, its values as the key fields hold them; a key with a blank value
    // finds nothing, as a lookup
    QStringList asText(keys.size());
    QHash<QString, QVariantList> found;
    QList<QVector<QVariant>> pending;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QVector<QVariant> key(nk);
        bool blank = false;
        for (int k = 0; k < nk && !blank; ++k) {
            key[k] = coerce(*keyDefs[k], keys[i].value(k));
            blank = !key[k].isValid() || key[k].isNull();
        }
        if (blank)
            continue;
        asText[i] = textOf([&](int k) { return key[k]; });
        if (!found.contains(asText[i])) {
            found.insert(asText[i], QVariantList());
            pending << key;
        }
    }
    // a page of keys a statement
    constexpr qsizetype page = 500;
    for (qsizetype start = 0; start < pending.size(); start += page) {
        const qsizetype n = qMin(page, pending.size() - start);
        QList<QVariantList> given;
        for (qsizetype i = 0; i < n; ++i)
            given << QVariantList(pending[start + i].cbegin(), pending[start + i].cend());
        QVariantList binds;
        const QString where = Filter::inRows(keyFields, given).toSql(def, db.dialect() == Dialect::PostgreSQL, binds);
        QSqlQuery &q = db.prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"__rid\"")
                                       .arg(cols.join(QStringLiteral(", ")), db.quote(def.sqlName), where));
        bindAll(q, binds);
        db.exec(q, def.sqlName);
        while (q.next()) {
            QVariantList &row = found[textOf([&](int k) { return fromSql(keyDefs[k]->type, q.value(k)); })];
            if (!row.isEmpty()) // a later row of the same key
                continue;
            for (int c = 0; c < results.size(); ++c)
                row << fromSql(results[c]->type, q.value(nk + c));
        }
        q.finish();
    }
    const QVariantList blank(resultFields.size());
    QList<QVariantList> out;
    out.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QVariantList row = asText[i].isNull() ? QVariantList() : found.value(asText[i]);
        out << (row.isEmpty() ? blank : row);
    }
    return out;
}

qint64 updateRows(Database &db, const QString &table, const Filter &where, const QList<Assignment> &values)
{
    const TableDef &def = db.tableDef(table);
    if (values.isEmpty())
        return 0;
    if (needsOwnTransaction(db))
        return ownTransaction(db, [&] { return updateRows(db, table, where, values); });
    const bool pg = db.dialect() == Dialect::PostgreSQL;
    QVariantList whereBinds;
    const QString whereSql = where.toSql(def, pg, whereBinds);

    refuseLocked(db, def, whereSql, whereBinds);

    QVariantList binds;
    const QString sets = setClause(db, def, values, binds);
    binds << whereBinds;
    QSqlQuery &q = db.prepared(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(db.quote(def.sqlName), sets, whereSql));
    bindAll(q, binds);
    db.exec(q, def.sqlName);
    const qint64 changed = q.numRowsAffected();
    q.finish();
    if (changed > 0)
        db.notifyWritten(def.sqlName);
    return changed;
}

qint64 deleteRows(Database &db, const QString &table, const Filter &where)
{
    if (needsOwnTransaction(db))
        return ownTransaction(db, [&] { return deleteRows(db, table, where); });
    const TableDef &def = db.tableDef(table);
    QVariantList binds;
    const QString whereSql = where.toSql(def, db.dialect() == Dialect::PostgreSQL, binds);
    refuseLocked(db, def, whereSql, binds);
    QSqlQuery &q = db.prepared(QStringLiteral("DELETE FROM %1 WHERE %2").arg(db.quote(def.sqlName), whereSql));
    bindAll(q, binds);
    db.exec(q, def.sqlName);
    const qint64 gone = q.numRowsAffected();
    q.finish();
    if (gone > 0)
        db.notifyWritten(def.sqlName);
    return gone;
}

qint64 insertRows(Database &db, const QString &table, const QStringList &fields, const QList<QVariantList> &rows)
{
    const TableDef &def = db.tableDef(table);
    if (rows.isEmpty())
        return 0;
    QVector<const FieldDef *> named;
    for (const QString &name : fields) {
        const FieldDef *f = def.findField(name);
        if (!f || f->type == FieldType::AutoInc)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(name), def.sqlName);
        named << f;
    }
    // every stored field but the counters, which the database numbers, then the name sort keys
    QVector<const FieldDef *> cols;
    QVector<int> from; // per column: its value's place in a row, or -1 for a blank
    bool counters = false;
    for (const FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc) {
            counters = true;
            continue;
        }
        cols << &f;
        from << int(std::find(named.cbegin(), named.cend(), &f) - named.cbegin());
        if (from.last() == named.size())
            from.last() = -1;
    }
    const QStringList skFields = def.sortKeyFields();
    QStringList names;
    for (const FieldDef *f : cols)
        names << db.quote(f->name);
    for (const QString &sk : skFields)
        names << db.quote(TableDef::sortKeyColumn(sk));
    QStringList one;
    for (int i = 0; i < names.size(); ++i)
        one << QStringLiteral("?");
    // The counters: PostgreSQL numbers them itself. SQLite numbers a counter from the
    // table's highest one: inside a transaction, which holds the database's write lock
    // until its end, the highest is read once and the rows numbered on from it; outside
    // one, row by row in the statement itself.
    const bool pg = db.dialect() == Dialect::PostgreSQL;
    QVector<qint64> lastNumber; // SQLite's counters numbered here, bound after the sort keys
    QString counterCols, counterMarks;
    if (counters && !pg)
        for (const FieldDef &f : def.fields)
            if (f.type == FieldType::AutoInc) {
                if (db.inTransaction()) {
                    names << db.quote(f.name);
                    one << QStringLiteral("?");
                    QSqlQuery &m = db.prepared(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2")
                                                   .arg(db.quote(f.name), db.quote(def.sqlName)));
                    db.exec(m, def.sqlName);
                    lastNumber << (m.next() ? m.value(0).toLongLong() : 0);
                    m.finish();
                } else {
                    counterCols += QStringLiteral(", ") + db.quote(f.name);
                    counterMarks += QStringLiteral(", (SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)")
                                        .arg(db.quote(f.name), db.quote(def.sqlName));
                }
            }
    const bool rowByRow = !counterCols.isEmpty();
    const QString tuple = QLatin1Char('(') + one.join(QLatin1Char(',')) + QLatin1Char(')');
    // SQLite: prepared statements of the library's own, their values bound straight.
    // PostgreSQL: up to a thousand rows a statement, their
    // values under the server's limit of bound values, so that a statement's round trips
    // are shared by many rows.
    sqlite3_stmt *st = pg ? nullptr
                          : db.sqliteStatement(QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4%5)")
                                                   .arg(db.quote(def.sqlName), names.join(QStringLiteral(", ")), counterCols,
                                                        one.join(QLatin1Char(',')), counterMarks));
    const int perStatement = rowByRow || st ? 1 : pg ? qBound(1, 30000 / int(names.size()), 1000) : qMax(1, 999 / int(names.size()));
    const auto statement = [&](int n) -> QSqlQuery & {
        if (rowByRow)
            return db.prepared(QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4%5)")
                                   .arg(db.quote(def.sqlName), names.join(QStringLiteral(", ")), counterCols,
                                        one.join(QLatin1Char(',')), counterMarks));
        QStringList tuples;
        for (int i = 0; i < n; ++i)
            tuples << tuple;
        return db.prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                               .arg(db.quote(def.sqlName), names.join(QStringLiteral(", ")), tuples.join(QLatin1Char(','))));
    };
    QVector<int> skPlace;
    for (const QString &sk : skFields)
        skPlace << int(std::find_if(cols.cbegin(), cols.cend(), [&](const FieldDef *f) { return f->name == sk; }) - cols.cbegin());
    QVector<QVariant> values(cols.size());
    // binds one row's values from the place given on
    const auto bindRow = [&](const QVariantList &row, int b, const auto &bind) {
        if (row.size() != named.size())
            throw DbError(ErrorKind::Other, QStringLiteral("Fila incompleta"), def.sqlName);
        for (int c = 0; c < cols.size(); ++c) {
            values[c] = from[c] < 0 ? QVariant() : coerce(*cols[c], row[from[c]]);
            bind(b++, toSql(cols[c]->type, values[c], db.dialect()));
        }
        for (int place : skPlace) {
            const QString k = place < cols.size() ? nameSortKey(valueToString(values[place])) : QString();
            bind(b++, k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
        }
        for (qint64 &last : lastNumber)
            bind(b++, ++last);
        return b;
    };
    // SQLite: each value bound straight from the row as a post stores it, its text (and the
    // sort key of a name) written in a buffer of its own that stays as it is until the
    // statement has been stepped, so that SQLite takes it without a copy
    QVector<QByteArray> texts, keys;
    const auto bindSqliteRow = [&](sqlite3_stmt *s, const QVariantList &row, int b) {
        if (row.size() != named.size())
            throw DbError(ErrorKind::Other, QStringLiteral("Fila incompleta"), def.sqlName);
        const auto check = [&](int rc) { checkBound(s, rc, def.sqlName); };
        const int first = b;
        if (texts.size() < first + names.size()) {
            texts.resize(first + names.size());
            keys.resize(first + names.size());
        }
        for (int c = 0; c < cols.size(); ++c, ++b) {
            QByteArray &text = texts[b];
            if (from[c] < 0) {
                text.truncate(0);
                check(sqlite3_bind_null(s, b));
            } else {
                check(detail::bindSqliteField(s, b, cols[c]->type, cols[c]->size, row[from[c]], text, true));
            }
        }
        for (int place : skPlace) {
            check(place < cols.size() ? detail::bindSqliteSortKey(s, b, texts[first + place], keys[b], true)
                                      : sqlite3_bind_null(s, b));
            ++b;
        }
        for (qint64 &last : lastNumber)
            check(sqlite3_bind_int64(s, b++, ++last));
        return b;
    };
    // PostgreSQL: the rows go in one copy, in pieces of a few tens of kilobytes, so that the
    // server stores the rows of one piece while the desk makes the next
    if (pg) {
        qsizetype next = 0;
        const bool copied = db.copyIn(
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(db.quote(def.sqlName), names.join(QStringLiteral(", "))),
            [&](QByteArray &out) {
                for (; next < rows.size() && out.size() < kCopyPiece; ++next) {
                    const QVariantList &row = rows[next];
                    if (row.size() != named.size())
                        throw DbError(ErrorKind::Other, QStringLiteral("Fila incompleta"), def.sqlName);
                    for (int c = 0; c < cols.size(); ++c) {
                        values[c] = from[c] < 0 ? QVariant() : coerce(*cols[c], row[from[c]]);
                        if (c > 0)
                            out += '\t';
                        appendCopyValue(out, cols[c]->type, values[c]);
                    }
                    for (int place : skPlace) {
                        out += '\t';
                        const QString k = place < cols.size() ? nameSortKey(valueToString(values[place])) : QString();
                        appendCopyValue(out, FieldType::String, k.isEmpty() ? QVariant() : QVariant(k));
                    }
                    out += '\n';
                }
                return next < rows.size();
            },
            def.sqlName);
        if (copied) {
            db.notifyWritten(def.sqlName);
            return rows.size();
        }
    }
    if (st) {
        // inside a transaction a row that fails takes back the rows before it, as a failed
        // statement takes back its own, and leaves the transaction to go on
        const bool guard = db.inTransaction();
        if (guard)
            db.execDirect(QStringLiteral("SAVEPOINT kes_bulk"), def.sqlName);
        sqlite3_stmt *many = nullptr;
        // the statements let go of the buffers of this call's values
        const auto unbind = [&] {
            sqlite3_clear_bindings(st);
            if (many)
                sqlite3_clear_bindings(many);
        };
        try {
            // Inside the transaction, a hundred rows a statement: SQLite keeps, for each
            // statement, a copy of every page it changes so that it can take the statement
            // back, and one row a statement copied the same pages over and over.
            qsizetype next = 0;
            const int perMany = guard ? int(qMin<qsizetype>(kSqliteRowsPerInsert, db.sqliteVariableLimit() / names.size())) : 1;
            if (perMany > 1 && rows.size() >= perMany) {
                QStringList tuples;
                for (int k = 0; k < perMany; ++k)
                    tuples << tuple;
                many = db.sqliteStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                              .arg(db.quote(def.sqlName), names.join(QStringLiteral(", ")),
                                                   tuples.join(QLatin1Char(','))));
                for (; next + perMany <= rows.size(); next += perMany) {
                    int b = 1;
                    for (int k = 0; k < perMany; ++k)
                        b = bindSqliteRow(many, rows[next + k], b);
                    stepSqlite(db, many, def.sqlName);
                }
            }
            for (; next < rows.size(); ++next) {
                bindSqliteRow(st, rows[next], 1);
                stepSqlite(db, st, def.sqlName);
            }
        } catch (...) {
            sqlite3_reset(st);
            unbind();
            if (guard) {
                db.execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT kes_bulk"), def.sqlName);
                db.execDirect(QStringLiteral("RELEASE SAVEPOINT kes_bulk"), def.sqlName);
            }
            throw;
        }
        unbind();
        if (guard)
            db.execDirect(QStringLiteral("RELEASE SAVEPOINT kes_bulk"), def.sqlName);
    } else {
        for (qsizetype start = 0; start < rows.size(); start += perStatement) {
            const int n = int(qMin<qsizetype>(perStatement, rows.size() - start));
            QSqlQuery &q = statement(n);
            int b = 0;
            for (int r = 0; r < n; ++r)
                b = bindRow(rows[start + r], b, [&](int at, const QVariant &v) { q.bindValue(at, v); });
            db.exec(q, def.sqlName);
            q.finish();
        }
    }
    db.notifyWritten(def.sqlName);
    return rows.size();
}

RowAppender::RowAppender(Database &db, const QString &table, const QStringList &fields) : db_(db), fields_(fields)
{
    const TableDef &def = db.tableDef(table);
    table_ = def.sqlName;
    const QStringList skFields = def.sortKeyFields();
    QStringList names, marks;
    for (const QString &name : fields) {
        const FieldDef *f = def.findField(name);
        if (!f || f->type == FieldType::AutoInc)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(name), def.sqlName);
        types_ << int(f->type);
        sizes_ << f->size;
        names << db.quote(f->name);
        marks << QStringLiteral("?");
        if (skFields.contains(f->name))
            sortKeys_ << int(types_.size() - 1);
    }
    for (int i : sortKeys_) {
        names << db.quote(TableDef::sortKeyColumn(def.findField(fields[i])->name));
        marks << QStringLiteral("?");
    }
    st_ = db.sqliteStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(db.quote(table_), names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
}

RowAppender::~RowAppender()
{
    if (st_)
        sqlite3_reset(st_);
}

void RowAppender::append(const QVariantList &row)
{
    if (row.size() != fields_.size())
        throw DbError(ErrorKind::Other, QStringLiteral("Fila incompleta"), table_);
    ++count_;
    if (!st_) {
        held_.append(row);
        if (held_.size() >= 5000) {
            insertRows(db_, table_, fields_, held_);
            held_.clear();
        }
        return;
    }
    QVarLengthArray<QVariant, 16> values(row.size());
    for (int i = 0; i < row.size(); ++i) {
        const FieldType type = FieldType(types_[i]);
        values[i] = coerce(type, sizes_[i], row[i]);
        bindSqlite(st_, i + 1, toSql(type, values[i], Dialect::SQLite), table_);
    }
    for (int k = 0; k < sortKeys_.size(); ++k) {
        const QString key = nameSortKey(valueToString(values[sortKeys_[k]]));
        bindSqlite(st_, int(row.size()) + k + 1, key.isEmpty() ? QVariant() : QVariant(key), table_);
    }
    stepSqlite(db_, st_, table_);
}

qint64 RowAppender::finish()
{
    if (!held_.isEmpty())
        insertRows(db_, table_, fields_, held_);
    held_.clear();
    if (count_ > 0)
        db_.notifyWritten(table_);
    return count_;
}

void fillWithoutIndexes(Database &db, const QString &table, const QStringList &build, const std::function<void()> &fill)
{
    const TableDef &def = db.tableDef(table);
    if (!def.temporary)
        throw DbError(ErrorKind::Other, QStringLiteral("No es una tabla de trabajo: %1").arg(table), def.sqlName);
    const bool pg = db.dialect() == Dialect::PostgreSQL;
    for (const QString &name : db.objectNames(def))
        if (name != def.sqlName)
            db.execDirect(QStringLiteral("DROP INDEX IF EXISTS %1%2").arg(pg ? QString() : QStringLiteral("\"temp\"."), db.quote(name)));
    // SQLite: what is written goes on to the table's file past a few megabytes, and the
    // memory it held is let go (the setting of the connection comes back after)
    QString cacheSize;
    if (!pg) {
        QSqlQuery q(db.sql());
        if (q.exec(QStringLiteral("PRAGMA temp.cache_size")) && q.next())
            cacheSize = q.value(0).toString();
        db.execDirect(QStringLiteral("PRAGMA temp.cache_size=-4096"));
    }
    const auto restore = [&] {
        if (!cacheSize.isEmpty())
            db.execDirect(QStringLiteral("PRAGMA temp.cache_size=%1").arg(cacheSize.toLongLong()));
    };
    // the declaration with only the indexes to build
    TableDef built = def;
    if (!build.contains(QString()))
        built.primaryKey.clear();
    built.indexes.erase(std::remove_if(built.indexes.begin(), built.indexes.end(),
                                       [&](const IndexDef &i) { return !build.contains(i.name, Qt::CaseInsensitive); }),
                        built.indexes.end());
    try {
        fill();
        db.ensureTable(built);
    } catch (...) {
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
}

} // namespace engine
