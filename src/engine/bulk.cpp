#include "bulk.h"

#include "database.h"
#include "filter.h"
#include "sortkey.h"

#include <QSqlQuery>

namespace engine {

namespace {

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
void refuseLocked(Database &db, const TableDef &def, const QString &whereSql, const QVariantList &whereBinds)
{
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

} // namespace

qint64 countRows(Database &db, const QString &table, const Filter &where)
{
    const TableDef &def = db.tableDef(table);
    QVariantList binds;
    const QString sql = where.toSql(def, db.dialect() == Dialect::PostgreSQL, binds);
    return countWhere(db, def, sql, binds);
}

qint64 updateRows(Database &db, const QString &table, const Filter &where, const QList<Assignment> &values)
{
    const TableDef &def = db.tableDef(table);
    if (values.isEmpty())
        return 0;
    const bool pg = db.dialect() == Dialect::PostgreSQL;
    QVariantList whereBinds;
    const QString whereSql = where.toSql(def, pg, whereBinds);

    refuseLocked(db, def, whereSql, whereBinds);

    const QStringList skFields = def.sortKeyFields();
    QStringList sets;
    QVariantList binds;
    for (const Assignment &a : values) {
        const FieldDef *f = def.findField(a.field);
        if (!f || f->type == FieldType::AutoInc)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(a.field), def.sqlName);
        const QVariant v = coerce(*f, a.value);
        sets << db.quote(f->name) + QStringLiteral(" = ?");
        binds << toSql(f->type, v, db.dialect());
        if (skFields.contains(f->name)) {
            sets << db.quote(TableDef::sortKeyColumn(f->name)) + QStringLiteral(" = ?");
            const QString k = nameSortKey(valueToString(v));
            binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
        }
    }
    binds << whereBinds;
    QSqlQuery &q = db.prepared(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(db.quote(def.sqlName), sets.join(QStringLiteral(", ")), whereSql));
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

} // namespace engine
