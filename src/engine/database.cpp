#include "database.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <atomic>
#include <sqlite3.h>

namespace engine {

// ---------------------------------------------------------------- parameters

ConnectionParams ConnectionParams::sqlite(const QString &path)
{
    ConnectionParams p;
    p.dialect = Dialect::SQLite;
    p.path = path;
    return p;
}

ConnectionParams ConnectionParams::postgres(const QString &conninfo)
{
    ConnectionParams p;
    p.dialect = Dialect::PostgreSQL;
    const QStringList parts = conninfo.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString k = part.left(eq).trimmed().toLower();
        const QString v = part.mid(eq + 1).trimmed();
        if (k == QLatin1String("host"))
            p.host = v;
        else if (k == QLatin1String("port"))
            p.port = v.toInt();
        else if (k == QLatin1String("dbname"))
            p.dbname = v;
        else if (k == QLatin1String("user"))
            p.user = v;
        else if (k == QLatin1String("password"))
            p.password = v;
        else if (k == QLatin1String("schema"))
            p.schema = v;
    }
    return p;
}

ConnectionParams ConnectionParams::parse(const QString &text)
{
    if (text.startsWith(QLatin1String("postgres:")))
        return postgres(text.mid(9));
    if (text.startsWith(QLatin1String("sqlite:")))
        return sqlite(text.mid(7));
    return sqlite(text);
}

QString ConnectionParams::identity() const
{
    if (dialect == Dialect::SQLite)
        return QStringLiteral("sqlite:") + QFileInfo(path).absoluteFilePath();
    return QStringLiteral("pg:%1:%2/%3/%4").arg(host).arg(port).arg(dbname, schema);
}

// ---------------------------------------------------------------- locks shared by the process

namespace {
QMutex lockMutex;
QHash<QString, const void *> &lockTable()
{
    static QHash<QString, const void *> t;
    return t;
}

quint32 stableHash(const QString &s)
{
    quint32 h = 2166136261u;
    for (const char c : s.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}
} // namespace

QString Database::nextConnectionName()
{
    static std::atomic<int> seq{0};
    return QStringLiteral("kestrova_%1").arg(++seq);
}

// ---------------------------------------------------------------- connection

Database::Database(const ConnectionParams &params, const Catalog *catalog)
    : params_(params), catalog_(catalog), connName_(nextConnectionName())
{
    connectDb();
}

Database::~Database()
{
    qDeleteAll(statements_);
    statements_.clear();
    for (sqlite3_stmt *st : std::as_const(sqliteStatements_))
        sqlite3_finalize(st);
    sqliteStatements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connName_);
}

void Database::connectDb()
{
    if (params_.dialect == Dialect::SQLite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName_);
        QDir().mkpath(QFileInfo(params_.path).absolutePath());
        db_.setDatabaseName(params_.path);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName_);
        db_.setHostName(params_.host);
        db_.setPort(params_.port);
        db_.setDatabaseName(params_.dbname);
        db_.setUserName(params_.user);
        db_.setPassword(params_.password);
    }
    if (!db_.open())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("No se puede abrir la base de datos: %1").arg(db_.lastError().text()));
    if (params_.dialect == Dialect::SQLite) {
        execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
        execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execDirect(QStringLiteral("PRAGMA foreign_keys=OFF"));
    } else {
        execDirect(QStringLiteral("SET client_min_messages TO warning"));
        if (!params_.schema.isEmpty()) {
            execDirect(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(quote(params_.schema)));
            execDirect(QStringLiteral("SET search_path TO %1").arg(quote(params_.schema)));
        }
    }
}

QString Database::quote(const QString &ident) const
{
    QString s = ident;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

const TableDef &Database::tableDef(const QString &name) const
{
    const TableDef *d = catalog_ ? catalog_->find(name) : nullptr;
    if (!d)
        throw DbError(ErrorKind::Other, QStringLiteral("Tabla no declarada: %1").arg(name), name);
    return *d;
}

// ---------------------------------------------------------------- statements and errors

DbError Database::toError(const QSqlError &err, const QString &table) const
{
    const QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    const QString code = err.nativeErrorCode();
    if (params_.dialect == Dialect::SQLite) {
        static const QRegularExpression uniq(QStringLiteral("UNIQUE constraint failed: (.*)$"));
        const auto m = uniq.match(text);
        if (m.hasMatch()) {
            QStringList fields;
            for (QString col : m.captured(1).split(QLatin1Char(','))) {
                col = col.trimmed();
                const int dot = col.indexOf(QLatin1Char('.'));
                if (dot >= 0)
                    col = col.mid(dot + 1);
                if (const TableDef *d = catalog_ ? catalog_->find(table) : nullptr) {
                    if (const FieldDef *f = d->findField(col))
                        col = f->name;
                }
                fields.append(col);
            }
            return DbError(ErrorKind::KeyViolation, QStringLiteral("Key violation"), table, fields);
        }
        if (text.contains(QLatin1String("database is locked")) || code == QLatin1String("5")
            || code == QLatin1String("6"))
            return DbError(ErrorKind::RecordLocked, QStringLiteral("Record locked"), table);
    } else {
        if (code == QLatin1String("23505")) {
            QStringList fields;
            static const QRegularExpression cons(QStringLiteral("constraint \"([^\"]+)\""));
            const auto m = cons.match(text);
            if (m.hasMatch() && catalog_) {
                const QString name = m.captured(1);
                if (const TableDef *d = catalog_->find(table)) {
                    if (name == d->sqlName + QLatin1String("__pk"))
                        fields = d->primaryKey;
                    for (const IndexDef &i : d->indexes)
                        if (name == d->sqlName + QLatin1String("__") + i.name.toLower())
                            fields = i.fields;
                }
            }
            return DbError(ErrorKind::KeyViolation, QStringLiteral("Key violation"), table, fields);
        }
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
            return DbError(ErrorKind::RecordLocked, QStringLiteral("Record locked"), table);
    }
    return DbError(ErrorKind::Other, QStringLiteral("Error de base de datos: %1").arg(text.trimmed()), table);
}

QSqlQuery &Database::prepared(const QString &sqlText)
{
    auto it = statements_.find(sqlText);
    if (it != statements_.end())
        return **it;
    auto *q = new QSqlQuery(db_);
    q->setForwardOnly(true);
    if (!q->prepare(sqlText)) {
        const DbError e = toError(q->lastError(), QString());
        delete q;
        throw e;
    }
    statements_.insert(sqlText, q);
    return *q;
}

void Database::exec(QSqlQuery &q, const QString &table)
{
    const bool guard = params_.dialect == Dialect::PostgreSQL && inTransaction_;
    QString sp;
    if (guard) {
        sp = QStringLiteral("kes_sp%1").arg(++savepointSeq_);
        execDirect(QStringLiteral("SAVEPOINT ") + sp);
    }
    if (!q.exec()) {
        const DbError e = toError(q.lastError(), table);
        q.finish();
        if (guard) {
            execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
            execDirect(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        }
        throw e;
    }
    if (guard)
        execDirect(QStringLiteral("RELEASE SAVEPOINT ") + sp);
}

sqlite3_stmt *Database::sqliteStatement(const QString &sqlText)
{
    if (params_.dialect != Dialect::SQLite)
        return nullptr;
    auto it = sqliteStatements_.constFind(sqlText);
    if (it != sqliteStatements_.constEnd())
        return *it;
    const QVariant h = db_.driver() ? db_.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *conn = *static_cast<sqlite3 *const *>(h.constData());
    if (!conn)
        return nullptr;
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sqlText.toUtf8();
    const int rc = sqlite3_prepare_v3(conn, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(conn));
        sqlite3_finalize(st);
        throw toError(QSqlError(msg, msg, QSqlError::StatementError, QString::number(rc)), QString());
    }
    sqliteStatements_.insert(sqlText, st);
    return st;
}

void Database::execDirect(const QString &sqlText, const QString &table)
{
    QSqlQuery q(db_);
    if (!q.exec(sqlText))
        throw toError(q.lastError(), table);
}

void Database::notifyWritten(const QString &sqlName)
{
    invalidateLookups(sqlName);
    emit tableWritten(sqlName);
}

// ---------------------------------------------------------------- transactions

void Database::startTransaction()
{
    if (inTransaction_)
        throw DbError(ErrorKind::Other, QStringLiteral("Ya hay una transacción en curso"));
    execDirect(params_.dialect == Dialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    inTransaction_ = true;
}

void Database::commit()
{
    if (!inTransaction_)
        return;
    execDirect(QStringLiteral("COMMIT"));
    inTransaction_ = false;
}

void Database::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    execDirect(QStringLiteral("ROLLBACK"));
    invalidateLookups();
    emit rolledBack();
}

// ---------------------------------------------------------------- schema

QString Database::columnType(const FieldDef &f) const
{
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    switch (f.type) {
    case FieldType::String:
        return pg ? (f.size > 0 ? QStringLiteral("varchar(%1) COLLATE \"C\"").arg(f.size)
                                : QStringLiteral("text COLLATE \"C\""))
                  : QStringLiteral("TEXT");
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return pg ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT");
    case FieldType::Float:
        return pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    case FieldType::Integer:
        return pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    case FieldType::SmallInt:
        return pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return pg ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY") : QStringLiteral("INTEGER");
    case FieldType::Date:
        return pg ? QStringLiteral("date") : QStringLiteral("TEXT");
    case FieldType::Time:
        return pg ? QStringLiteral("time") : QStringLiteral("TEXT");
    case FieldType::DateTime:
        return pg ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
    case FieldType::Boolean:
        return pg ? QStringLiteral("boolean") : QStringLiteral("INTEGER");
    case FieldType::Blob:
        return pg ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QStringList Database::createTableSql(const TableDef &def) const
{
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    const QString t = quote(def.sqlName);
    QStringList cols;
    cols << (pg ? QStringLiteral("\"__rid\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                : QStringLiteral("\"__rid\" INTEGER PRIMARY KEY"));
    for (const FieldDef &f : def.fields)
        cols << quote(f.name) + QLatin1Char(' ') + columnType(f);
    for (const QString &f : def.sortKeyFields())
        cols << quote(TableDef::sortKeyColumn(f)) + (pg ? QStringLiteral(" text COLLATE \"C\"") : QStringLiteral(" TEXT"));

    QStringList out;
    const QString temp = def.temporary ? QStringLiteral("TEMP ") : QString();
    out << QStringLiteral("CREATE %1TABLE IF NOT EXISTS %2 (%3)").arg(temp, t, cols.join(QStringLiteral(", ")));

    auto indexName = [&](const QString &suffix) {
        const QString n = quote(def.sqlName + QLatin1String("__") + suffix.toLower());
        if (!pg && def.temporary)
            return QStringLiteral("\"temp\".") + n;
        return n;
    };
    if (!def.primaryKey.isEmpty()) {
        QStringList c;
        for (const QString &f : def.primaryKey)
            c << quote(def.findField(f) ? def.findField(f)->name : f);
        out << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                   .arg(indexName(QStringLiteral("pk")), t, c.join(QStringLiteral(", ")));
    }
    for (const IndexDef &i : def.indexes) {
        QStringList c;
        for (const QString &f : i.fields) {
            const FieldDef *fd = def.findField(f);
            const QString name = fd ? fd->name : f;
            const bool sk = i.nameOrder && fd && isTextType(fd->type);
            const bool desc = i.descending.contains(f, Qt::CaseInsensitive);
            QString col = quote(sk ? TableDef::sortKeyColumn(name) : name);
            if (pg)
                col += desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
            else if (desc)
                col += QStringLiteral(" DESC");
            c << col;
        }
        if (pg && !i.unique)
            c << QStringLiteral("\"__rid\"");
        out << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(i.name), t,
                        c.join(QStringLiteral(", ")));
    }
    if (!def.temporary) {
        const QString lit = QLatin1Char('\'') + def.sqlName + QLatin1Char('\'');
        if (pg) {
            out << QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION \"__bump_version\"()")
                       .arg(quote(def.sqlName + QLatin1String("__ver")), t);
            out << QStringLiteral("INSERT INTO \"__versions\" (\"tbl\", \"ver\") VALUES (%1, 0) ON CONFLICT DO NOTHING")
                       .arg(lit);
        } else {
            for (const char *ev : {"INSERT", "UPDATE", "DELETE"}) {
                out << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN "
                                      "UPDATE \"__versions\" SET \"ver\" = \"ver\" + 1 WHERE \"tbl\" = %4; END")
                           .arg(quote(def.sqlName + QLatin1String("__v") + QString::fromLatin1(ev).toLower()),
                                QString::fromLatin1(ev), t, lit);
            }
            out << QStringLiteral("INSERT OR IGNORE INTO \"__versions\" (\"tbl\", \"ver\") VALUES (%1, 0)").arg(lit);
        }
    }
    return out;
}

void Database::ensureTable(const TableDef &def)
{
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    const bool own = !inTransaction_;
    if (own)
        execDirect(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (pg)
            execDirect(QStringLiteral("SELECT pg_advisory_xact_lock(1262834516)"));
        if (pg) {
            execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS \"__versions\" (\"tbl\" text COLLATE \"C\" PRIMARY KEY, "
                                      "\"ver\" bigint NOT NULL DEFAULT 0)"));
            execDirect(QStringLiteral(
                "CREATE OR REPLACE FUNCTION \"__bump_version\"() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                "BEGIN UPDATE \"__versions\" SET \"ver\" = \"ver\" + 1 WHERE \"tbl\" = TG_TABLE_NAME; RETURN NULL; END $f$"));
        } else {
            execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS \"__versions\" (\"tbl\" TEXT PRIMARY KEY, "
                                      "\"ver\" INTEGER NOT NULL DEFAULT 0)"));
        }
        for (const QString &s : createTableSql(def))
            execDirect(s, def.sqlName);
        if (own)
            execDirect(QStringLiteral("COMMIT"));
    } catch (...) {
        if (own)
            rollbackQuietly();
        throw;
    }
}

void Database::ensureSchema()
{
    if (!catalog_)
        return;
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    execDirect(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    inTransaction_ = true;
    try {
        for (const TableDef &d : catalog_->tables())
            ensureTable(d);
        inTransaction_ = false;
        execDirect(QStringLiteral("COMMIT"));
    } catch (...) {
        inTransaction_ = false;
        rollbackQuietly();
        throw;
    }
}

// Undoes a failed schema step; a failing rollback must not hide the error that caused it.
void Database::rollbackQuietly()
{
    try {
        execDirect(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

bool Database::tableExists(const QString &sqlName)
{
    QSqlQuery q(db_);
    if (params_.dialect == Dialect::SQLite) {
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? "
                                 "UNION SELECT name FROM sqlite_temp_master WHERE type='table' AND name=?"));
        q.addBindValue(sqlName);
        q.addBindValue(sqlName);
    } else {
        q.prepare(QStringLiteral("SELECT to_regclass(quote_ident(?)) IS NOT NULL"));
        q.addBindValue(sqlName);
    }
    if (!q.exec())
        throw toError(q.lastError(), sqlName);
    if (!q.next())
        return false;
    return params_.dialect == Dialect::SQLite ? true : q.value(0).toBool();
}

QStringList Database::indexNames(const QString &sqlName)
{
    QSqlQuery q(db_);
    if (params_.dialect == Dialect::SQLite) {
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? "
                                 "UNION SELECT name FROM sqlite_temp_master WHERE type='index' AND tbl_name=?"));
        q.addBindValue(sqlName);
        q.addBindValue(sqlName);
    } else {
        q.prepare(QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                 "WHERE i.indrelid = to_regclass(quote_ident(?))"));
        q.addBindValue(sqlName);
    }
    if (!q.exec())
        throw toError(q.lastError(), sqlName);
    QStringList out;
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

// ---------------------------------------------------------------- change feed

qint64 Database::tableVersion(const QString &sqlName)
{
    QSqlQuery &q = prepared(QStringLiteral("SELECT \"ver\" FROM \"__versions\" WHERE \"tbl\" = ?"));
    q.bindValue(0, sqlName);
    exec(q);
    const qint64 v = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return v;
}

QHash<QString, qint64> Database::tableVersions()
{
    QSqlQuery &q = prepared(QStringLiteral("SELECT \"tbl\", \"ver\" FROM \"__versions\""));
    exec(q);
    QHash<QString, qint64> out;
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toLongLong());
    q.finish();
    return out;
}

// ---------------------------------------------------------------- record locks

bool Database::lockRecord(const QString &sqlName, qint64 rid, const void *owner)
{
    const QString key = identity() + QLatin1Char('|') + sqlName + QLatin1Char('|') + QString::number(rid);
    {
        QMutexLocker g(&lockMutex);
        auto &t = lockTable();
        auto it = t.find(key);
        if (it != t.end())
            return it.value() == owner;
        t.insert(key, owner);
    }
    if (params_.dialect == Dialect::PostgreSQL) {
        const qint64 k = (static_cast<qint64>(stableHash(params_.schema + QLatin1Char('.') + sqlName)) << 32)
                         | static_cast<qint64>(static_cast<quint32>(rid));
        QSqlQuery &q = prepared(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
        q.bindValue(0, k);
        bool ok = false;
        try {
            exec(q);
            ok = q.next() && q.value(0).toBool();
            q.finish();
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            QMutexLocker g(&lockMutex);
            lockTable().remove(key);
            return false;
        }
    }
    return true;
}

void Database::unlockRecord(const QString &sqlName, qint64 rid, const void *owner)
{
    const QString key = identity() + QLatin1Char('|') + sqlName + QLatin1Char('|') + QString::number(rid);
    {
        QMutexLocker g(&lockMutex);
        auto &t = lockTable();
        auto it = t.find(key);
        if (it == t.end() || it.value() != owner)
            return;
        t.erase(it);
    }
    if (params_.dialect == Dialect::PostgreSQL) {
        const qint64 k = (static_cast<qint64>(stableHash(params_.schema + QLatin1Char('.') + sqlName)) << 32)
                         | static_cast<qint64>(static_cast<quint32>(rid));
        QSqlQuery &q = prepared(QStringLiteral("SELECT pg_advisory_unlock(?)"));
        q.bindValue(0, k);
        try {
            exec(q);
            q.finish();
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------- lookups

struct LookupSource {
    // as asked, to tell sources apart by name
    QString table;
    QStringList keyFields;
    QStringList resultFields;
    // resolved once
    const TableDef *def = nullptr;
    QVector<const FieldDef *> keyDefs;    // nullptr: not a field of the table
    QVector<const FieldDef *> resultDefs; // nullptr: not a field of the table
    QString sqlText;
    QVariantList blank;
    QHash<QString, QVariantList> rows; // by the key values as text
};

static size_t lookupNameHash(const QString &table, const QStringList &keyFields, const QString *results,
                             int resultCount)
{
    size_t h = qHash(table);
    for (const QString &k : keyFields)
        h = h * 31 + qHash(k);
    h = h * 17 + size_t(keyFields.size());
    for (int i = 0; i < resultCount; ++i)
        h = h * 31 + qHash(results[i]);
    return h;
}

LookupSource *Database::findLookupSource(const QString &table, const QStringList &keyFields, const QString *results,
                                         int resultCount)
{
    const size_t h = lookupNameHash(table, keyFields, results, resultCount);
    auto range = lookupByName_.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
        LookupSource *s = it->second;
        if (s->table != table || s->keyFields != keyFields || s->resultFields.size() != resultCount)
            continue;
        bool same = true;
        for (int i = 0; i < resultCount && same; ++i)
            same = s->resultFields[i] == results[i];
        if (same)
            return s;
    }
    const TableDef &def = tableDef(table); // throws when not declared
    auto src = std::make_unique<LookupSource>();
    src->table = table;
    src->keyFields = keyFields;
    for (int i = 0; i < resultCount; ++i)
        src->resultFields << results[i];
    src->def = &def;
    QStringList cols, where;
    bool complete = true;
    for (const QString &k : keyFields) {
        const FieldDef *f = def.findField(k);
        src->keyDefs << f;
        if (f)
            where << quote(f->name) + QStringLiteral(" = ?");
        complete = complete && f;
    }
    for (const QString &r : src->resultFields) {
        const FieldDef *f = def.findField(r);
        src->resultDefs << f;
        if (f)
            cols << quote(f->name);
        complete = complete && f;
        src->blank << QVariant();
    }
    if (complete)
        src->sqlText = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"__rid\" LIMIT 1")
                           .arg(cols.join(QStringLiteral(", ")), quote(def.sqlName), where.join(QStringLiteral(" AND ")));
    LookupSource *out = src.get();
    lookupSources_.push_back(std::move(src));
    lookupByName_.emplace(h, out);
    lookupsByTable_[def.sqlName].append(out);
    return out;
}

LookupSource *Database::lookupSource(const QString &table, const QStringList &keyFields,
                                     const QStringList &resultFields)
{
    return findLookupSource(table, keyFields, resultFields.constData(), int(resultFields.size()));
}

const QVariantList &Database::lookupRow(LookupSource *src, const QVariant *keyValues, int count)
{
    const TableDef &def = *src->def;
    QVarLengthArray<QVariant, 4> keys;
    QString valueKey;
    const int n = int(src->keyDefs.size());
    for (int i = 0; i < n; ++i) {
        const FieldDef *f = src->keyDefs[i];
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(src->keyFields[i]), def.sqlName);
        QVariant v = coerce(*f, i < count ? keyValues[i] : QVariant());
        if (v.isNull() || !v.isValid())
            return src->blank;
        if (n == 1) {
            valueKey = valueToString(v);
        } else {
            valueKey += valueToString(v);
            valueKey += QChar(0x1f);
        }
        keys.append(std::move(v));
    }
    auto hit = src->rows.constFind(valueKey);
    if (hit != src->rows.constEnd())
        return *hit;

    for (int i = 0; i < src->resultDefs.size(); ++i)
        if (!src->resultDefs[i])
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(src->resultFields[i]),
                          def.sqlName);
    QSqlQuery &q = prepared(src->sqlText);
    for (int i = 0; i < keys.size(); ++i)
        q.bindValue(i, toSql(src->keyDefs[i]->type, keys[i], dialect()));
    exec(q, def.sqlName);
    QVariantList out = src->blank;
    if (q.next()) {
        for (int i = 0; i < src->resultDefs.size(); ++i)
            out[i] = fromSql(src->resultDefs[i]->type, q.value(i));
    }
    q.finish();
    if (src->rows.size() > 20000)
        src->rows.clear();
    return *src->rows.insert(valueKey, out);
}

QVariant Database::lookupValue(const QString &table, const QStringList &keyFields, const QVariantList &keyValues,
                               const QString &resultField)
{
    LookupSource *src = findLookupSource(table, keyFields, &resultField, 1);
    return lookupRow(src, keyValues.constData(), int(keyValues.size())).value(0);
}

QVariantList Database::lookupValues(const QString &table, const QStringList &keyFields,
                                    const QVariantList &keyValues, const QStringList &resultFields)
{
    return lookupRow(lookupSource(table, keyFields, resultFields), keyValues.constData(), int(keyValues.size()));
}

void Database::invalidateLookups(const QString &sqlName)
{
    if (sqlName.isEmpty()) {
        for (auto &s : lookupSources_)
            s->rows.clear();
        return;
    }
    for (LookupSource *s : lookupsByTable_.value(sqlName))
        s->rows.clear();
}

} // namespace engine
