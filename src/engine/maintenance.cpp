/*
 * Checks and rebuilds the declared tables of a Database that runs on SQLite or PostgreSQL. check
 * compares the live table with its TableDef (columns, sort-key columns, triggers and indexes),
 * asks the engine for its own integrity report and can count stale sort keys, collecting problems
 * with a code and a level. rebuild first runs a quick check and uses its result to choose between
 * a repair in place and a copy. A repair in place adds missing columns, reindexes and refreshes
 * the sort keys. A copy saves every readable row in a per-table SQLite work file, recreates the
 * table and inserts the rows back, setting aside those that break a key. Work files are kept in a
 * folder for the run, named at construction, and progress goes to an optional callback as a phase
 * and a percent.
 */
#include "maintenance.h"
#include "drivertext.h"

#include "sortkey.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <limits>

namespace engine {

namespace {

// Gives the nominal bytes of one field, summed by facts into the record size. A string counts its
// declared size.
int fieldWidth(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::String:
        return f.size;
    case FieldType::Float:
    case FieldType::DateTime:
        return 8;
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time:
        return 4;
    case FieldType::SmallInt:
        return 2;
    case FieldType::Boolean:
        return 1;
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Blob:
        return 10; // the part kept in the record; the rest is stored apart
    }
    return 0;
}

void report(const TableMaintenance::Progress &p, Phase phase, int percent)
{
    // The progress callback is optional, so an empty one is skipped.
    if (p)
        p(phase, percent);
}

// A query of this connection that throws the engine's error when it fails.
QSqlQuery run(Database &db, const QString &sql, const QVariantList &binds = {}, const QString &table = {})
{
    // Runs a prepared, forward-only query on the database's own connection. Every failure goes
    // through db.toError with the table name, so it is classified the same way as the engine's
    // other errors.
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw db.toError(q.lastError(), table);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw db.toError(q.lastError(), table);
    return q;
}

// The work file of one table in one run: a SQLite file of its own, with the rows copied
// before the table was rebuilt ("copia") and the rows set aside ("apartados").
const QString kWorkFileFailed = QStringLiteral("Error en el fichero de trabajo de la reorganización");

// Each WorkFile opens its own SQLite connection under a unique name, so it cannot clash with the
// database's connection or with another WorkFile. All of its inserts run inside one transaction,
// opened at the end of the constructor and committed by the destructor.
class WorkFile {
public:
    WorkFile(const QString &path, const TableDef &def) : def_(def)
    {
        name_ = QStringLiteral("regen_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            w.setDatabaseName(path);
            if (!w.open())
                throw driverError(QStringLiteral("No se puede crear el fichero de trabajo «%1»").arg(path), w.lastError().text());
        }
        // The columns have no declared type: "__rid" first, then every declared field in its
        // declared order, which is the order of the rows that rebuild reads.
        QStringList cols{QStringLiteral("\"__rid\"")};
        for (const FieldDef &f : def.fields)
            cols << quote(f.name);
        cols_ = cols;
        exec(QStringLiteral("CREATE TABLE \"copia\" (%1)").arg(cols.join(QStringLiteral(", "))));
        exec(QStringLiteral("CREATE TABLE \"apartados\" (%1, \"motivo\")").arg(cols.join(QStringLiteral(", "))));
        exec(QStringLiteral("CREATE TABLE \"problemas\" (\"mensaje\", \"codigo\", \"nivel\")"));
        exec(QStringLiteral("BEGIN"));
    }
    ~WorkFile()
    {
        {
            QSqlDatabase w = QSqlDatabase::database(name_, false);
            if (w.isOpen()) {
                QSqlQuery(w).exec(QStringLiteral("COMMIT"));
                w.close();
            }
        }
        QSqlDatabase::removeDatabase(name_);
    }
    static QString quote(const QString &s) { return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.prepare(sql))
            throw driverError(kWorkFileFailed, q.lastError().text());
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            throw driverError(kWorkFileFailed, q.lastError().text());
    }
    // A null motivo adds no value, so rows of "copia" hold "__rid" plus the fields and rows of
    // "apartados" hold those values plus the reason. A non-null empty motivo still takes a column.
    void add(const QString &table, const QVariantList &row, const QString &motivo = QString())
    {
        QStringList marks;
        for (int i = 0; i < row.size() + (motivo.isNull() ? 0 : 1); ++i)
            marks << QStringLiteral("?");
        QVariantList binds = row;
        if (!motivo.isNull())
            binds << motivo;
        exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quote(table), marks.join(QStringLiteral(", "))), binds);
    }
    void problem(const QString &message, int code, int level) { exec(QStringLiteral("INSERT INTO \"problemas\" VALUES (?, ?, ?)"), {message, code, level}); }
    // Reads the copied rows back, `chunk` at a time, in row order.
    QList<QVariantList> copied(qint64 after, int chunk)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM \"copia\" WHERE \"__rid\" > ? ORDER BY \"__rid\" LIMIT %1").arg(chunk));
        q.addBindValue(after);
        if (!q.exec())
            throw driverError(kWorkFileFailed, q.lastError().text());
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < cols_.size(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }

private:
    // Only a reference is kept, so the TableDef must outlive the WorkFile.
    const TableDef &def_;
    QString name_;
    QStringList cols_;
};

// The next field of a row of a copy's text after the tab at `at`, its escapes undone, into
// `out` (empty for a null; read in place in `row` when it has no escapes); `at` moves to the
// tab after it. False when the row has no more.
bool copyField(QByteArrayView row, qsizetype &at, QByteArray &out)
{
    // This reads PostgreSQL's COPY text form, where \N is a null and a backslash escapes the next
    // character. `at` is the position of the previous tab. Example: the row "7\tAna\tx" with at =
    // 1 yields "Ana" and leaves at = 5. When nothing is escaped, out points into row's bytes and
    // is valid only while they live.
    if (at < 0 || at >= row.size())
        return false;
    const qsizetype from = at + 1;
    qsizetype to = row.indexOf('\t', from);
    if (to < 0)
        to = row.size();
    at = to;
    const QByteArrayView f = row.sliced(from, to - from);
    out = QByteArray();
    if (f == QByteArrayView("\\N"))
        return true;
    if (!f.contains('\\')) { // as it stands, read where it is
        out = QByteArray::fromRawData(f.data(), f.size());
        return true;
    }
    out.reserve(f.size());
    for (qsizetype i = 0; i < f.size(); ++i) {
        char c = f[i];
        // Letters without a case below, and a backslash at the very end of the field, are kept as
        // they stand.
        if (c == '\\' && i + 1 < f.size()) {
            c = f[++i];
            switch (c) {
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'v': c = '\v'; break;
            default: break; // a backslash, or a character taken as it stands
            }
        }
        out.append(c);
    }
    return true;
}

} // namespace

TableMaintenance::TableMaintenance(Database &db, const QString &workFolder) : db_(db), workFolder_(workFolder)
{
    // The folder is only named here; workFile creates it when a copy first needs it. The stamp
    // goes down to milliseconds.
    runFolder_ = QDir(workFolder_).filePath(QStringLiteral("regen-")
                                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
}

// Gives the file names of the non-temporary tables, sorted without regard to case. With no catalog
// the list is empty.
QStringList TableMaintenance::tables() const
{
    QStringList out;
    if (!db_.catalog())
        return out;
    for (const TableDef &d : db_.catalog()->tables())
        if (!d.temporary)
            out << d.fileName;
    out.sort(Qt::CaseInsensitive);
    return out;
}

const TableDef &TableMaintenance::def(const QString &table) const { return db_.tableDef(table); }

// Example: the SQL name Socios with the suffix pk gives socios__pk.
QString TableMaintenance::expectedIndexName(const TableDef &d, const QString &suffix) const
{
    return (d.sqlName + QLatin1String("__") + suffix).toLower();
}

// Names are lowered so they can be compared with the names of the indexes that exist.
QStringList TableMaintenance::expectedIndexes(const TableDef &d) const
{
    QStringList out;
    for (const QString &name : db_.declaredIndexNames(d))
        out << name.toLower();
    return out;
}

// The names and the field lists are filled in parallel, primary key first. fieldsOut is
// dereferenced, so it must not be null.
QStringList TableMaintenance::uniqueKeys(const TableDef &d, QList<QStringList> *fieldsOut) const
{
    QStringList names;
    if (!d.primaryKey.isEmpty()) {
        names << expectedIndexName(d, QStringLiteral("pk"));
        fieldsOut->append(d.primaryKey);
    }
    for (const IndexDef &i : d.indexes)
        if (i.unique) {
            names << expectedIndexName(d, i.name);
            fieldsOut->append(i.fields);
        }
    return names;
}

// Gives the lowered column names of the table. On PostgreSQL, system columns (attnum 0 or below)
// and dropped columns are left out.
QStringList TableMaintenance::existingColumns(const QString &sqlName)
{
    QStringList out;
    QSqlQuery q = db_.dialect() == Dialect::SQLite
                      ? run(db_, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {sqlName}, sqlName)
                      : run(db_,
                            QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(quote_ident(?)) "
                                           "AND attnum > 0 AND NOT attisdropped"),
                            {sqlName}, sqlName);
    while (q.next())
        out << q.value(0).toString().toLower();
    return out;
}

bool TableMaintenance::hasChangeTrigger(const TableDef &d)
{
    // Any object on the table that is neither the table nor an expected index is taken as a
    // trigger. When there is none the answer is true; otherwise every such name must be found as a
    // trigger of this table for the count to match.
    const QStringList indexes = expectedIndexes(d);
    QStringList triggers;
    for (const QString &n : db_.objectNames(d))
        if (n != d.sqlName && !indexes.contains(n.toLower()))
            triggers << n;
    if (triggers.isEmpty())
        return true;
    QStringList marks;
    for (int i = 0; i < triggers.size(); ++i)
        marks << QStringLiteral("?");
    QVariantList binds{d.sqlName};
    for (const QString &t : triggers)
        binds << t;
    QSqlQuery q = db_.dialect() == Dialect::SQLite
                      ? run(db_, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                                                "AND name IN (%1)").arg(marks.join(QStringLiteral(", "))),
                            binds)
                      : run(db_, QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass(quote_ident(?)) "
                                                "AND tgname IN (%1)").arg(marks.join(QStringLiteral(", "))),
                            binds);
    return q.next() && q.value(0).toInt() == triggers.size();
}

// For each row, compares the stored key of each sort-key field with nameSortKey of its name.
// Returns how many rows differ, whether or not fix is set. With fix, those rows are updated by
// "__rid".
qint64 TableMaintenance::staleSortKeys(const TableDef &d, bool fix, const Progress &progress)
{
    const QStringList fields = d.sortKeyFields();
    if (fields.isEmpty())
        return 0;
    // the row ids only to mend the rows by; a verification counts them
    QStringList cols{fix ? db_.quote(QStringLiteral("__rid")) : QStringLiteral("0")};
    for (const QString &f : fields)
        cols << db_.quote(f) << db_.quote(TableDef::sortKeyColumn(f));
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), db_.quote(d.sqlName));
    QList<QPair<qint64, QVariantList>> stale;
    qint64 rows = 0;
    // Progress is reported every 4096 rows, always at 50 percent of the data phase.
    const auto counted = [&] {
        if (++rows % 4096 == 0)
            report(progress, Phase::Data, 50);
    };
    const auto staleRow = [&](qint64 rid, const QStringList &names) {
        // An empty key is stored as a typed null string rather than as an empty text.
        QVariantList keys;
        for (const QString &name : names) {
            const QString k = nameSortKey(name);
            keys << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
        }
        stale.append({rid, keys});
    };

    // On PostgreSQL the rows come as the server's copy text, and each name's key is worked
    // out from its bytes and compared with the stored key's, without a value object each.
    QByteArray name, key, want;
    bool badLine = false;
    // Each row of the copy text reads: row id, then a name and key pair for each field, all
    // separated by tabs. A row whose id cannot be read, or whose pair is missing, marks the whole
    // copy as unreadable.
    const auto onCopy = [&](const char *data, int size) {
        const QByteArrayView row(data, size);
        qsizetype at = row.indexOf('\t');
        bool ok = at > 0;
        const qint64 rid = ok ? row.first(at).toLongLong(&ok) : 0;
        if (!ok) {
            badLine = true;
            return;
        }
        bool differs = false;
        for (int i = 0; i < fields.size() && !badLine; ++i) {
            if (!copyField(row, at, name) || !copyField(row, at, key)) {
                badLine = true;
                return;
            }
            if (!nameSortKeyUtf8(name, want))
                want = nameSortKey(QString::fromUtf8(name)).toUtf8();
            // The loop goes on through every pair after a difference is found, so a short row is
            // still caught.
            differs = differs || want != key;
        }
        if (differs) {
            QStringList names;
            // A second pass from the first tab collects all the names, because the buffers were
            // overwritten during the comparison.
            qsizetype again = row.indexOf('\t');
            for (int i = 0; i < fields.size(); ++i) {
                copyField(row, again, name);
                copyField(row, again, key);
                names << QString::fromUtf8(name);
            }
            staleRow(rid, names);
        }
        counted();
    };
    // The copy is only tried on PostgreSQL. When copyOut returns false, the query below reads the
    // rows instead.
    const bool copied = db_.dialect() == Dialect::PostgreSQL
                        && db_.copyOut(QStringLiteral("COPY (%1) TO STDOUT").arg(select), onCopy, d.sqlName);
    if (badLine)
        throw DbError(ErrorKind::Other, QStringLiteral("Fila ilegible al leer las claves de orden de %1").arg(d.fileName));
    if (!copied) {
        // Results from a copy that did not complete are dropped, so no row is counted twice.
        stale.clear();
        rows = 0;
        QSqlQuery q = run(db_, select, {}, d.sqlName);
        // names repeat (a member's in every access and receipt): their keys are kept, as many
        // as a centre has members
        constexpr qsizetype keysKept = 1 << 17;
        QHash<QString, QString> keyOfName;
        while (q.next()) {
            bool differs = false;
            QStringList names;
            for (int i = 0; i < fields.size(); ++i) {
                const QString n = q.value(1 + 2 * i).toString();
                auto it = keyOfName.constFind(n);
                if (it == keyOfName.constEnd()) {
                    if (keyOfName.size() >= keysKept)
                        keyOfName.clear();
                    it = keyOfName.insert(n, nameSortKey(n));
                }
                // Column 0 is the id, the name of field i is at 1 + 2i and its stored key is at 2
                // + 2i.
                differs = differs || *it != q.value(2 + 2 * i).toString();
                names << n;
            }
            if (differs)
                staleRow(q.value(0).toLongLong(), names);
            counted();
        }
        q.finish();
    }
    if (fix && !stale.isEmpty()) {
        QStringList sets;
        for (const QString &f : fields)
            sets << db_.quote(TableDef::sortKeyColumn(f)) + QStringLiteral(" = ?");
        // One UPDATE runs per stale row, with the new keys in field order and then the row id.
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"__rid\" = ?")
                                .arg(db_.quote(d.sqlName), sets.join(QStringLiteral(", ")));
        for (const auto &[rid, keys] : stale) {
            QVariantList binds = keys;
            binds << rid;
            run(db_, sql, binds, d.sqlName);
        }
    }
    return stale.size();
}

TableFacts TableMaintenance::facts(const QString &table)
{
    const TableDef &d = def(table);
    // Declared figures come from the TableDef. The engine's figures stay 0 when a query fails,
    // because its DbError is swallowed, and structureVersion is only read on SQLite.
    TableFacts f;
    f.fields = int(d.fields.size());
    for (const FieldDef &fd : d.fields)
        f.recordSize += fieldWidth(fd);
    f.indexes = int(d.indexes.size()) + (d.primaryKey.isEmpty() ? 0 : 1); // the declared ones
    f.codePage = 65001; // both engines store UTF-8
    try {
        if (db_.dialect() == Dialect::SQLite) {
            QSqlQuery q = run(db_, QStringLiteral("PRAGMA schema_version"));
            f.structureVersion = q.next() ? q.value(0).toInt() : 0;
            QSqlQuery p = run(db_, QStringLiteral("PRAGMA page_size"));
            f.blockSize = p.next() ? p.value(0).toInt() : 0;
        } else {
            QSqlQuery p = run(db_, QStringLiteral("SELECT current_setting('block_size')::int"));
            f.blockSize = p.next() ? p.value(0).toInt() : 0;
        }
    } catch (const DbError &) {
    }
    return f;
}

VerifyResult TableMaintenance::verify(const QString &table, const Progress &progress)
{
    return check(table, progress, true);
}

// Status 0 means no problems and 1 means problems were found. Status 2 means the engine step
// failed, and 3 means the table is not declared or a step before the engine failed. A missing
// table returns at once, with status 1 and MissingTable as its only problem; rebuild relies on
// that exact shape.
VerifyResult TableMaintenance::check(const QString &table, const Progress &progress, bool thorough)
{
    VerifyResult r;
    const TableDef *dp = db_.catalog() ? db_.catalog()->find(table) : nullptr;
    if (!dp) {
        r.status = 3;
        r.failure = QStringLiteral("La tabla «%1» no está declarada").arg(table);
        return r;
    }
    const TableDef &d = *dp;
    const bool pg = db_.dialect() == Dialect::PostgreSQL;
    auto problem = [&](const QString &m, int code, int level) { r.problems.append({m, code, level}); };
    bool engineStep = false;
    try {
        report(progress, Phase::Header, 0);
        if (!db_.tableExists(d.sqlName)) {
            problem(QStringLiteral("Falta la tabla %1").arg(d.fileName), MissingTable, 1);
            r.status = 1;
            report(progress, Phase::Header, 100);
            return r;
        }
        const QStringList cols = existingColumns(d.sqlName);
        // When a sort-key column is missing, the stale-key count is skipped, because its SELECT
        // names that column.
        bool sortColumns = true;
        for (const FieldDef &f : d.fields)
            if (!cols.contains(f.name.toLower()))
                problem(QStringLiteral("Falta el campo %1").arg(f.name), MissingColumn, 1);
        for (const QString &f : d.sortKeyFields())
            if (!cols.contains(TableDef::sortKeyColumn(f).toLower())) {
                problem(QStringLiteral("Falta la clave de orden del campo %1").arg(f), MissingColumn, 1);
                sortColumns = false;
            }
        if (!hasChangeTrigger(d))
            problem(QStringLiteral("Falta el aviso de cambios de la tabla"), MissingTrigger, 1);
        report(progress, Phase::Header, 100);

        report(progress, Phase::Indexes, 0);
        const QStringList present = db_.indexNames(d.sqlName);
        for (const QString &i : expectedIndexes(d))
            if (!present.contains(i))
                problem(QStringLiteral("Falta el índice %1").arg(i), MissingIndex, 1);
        // From here on, a failure counts as the engine's (status 2), which rebuild treats as
        // damage.
        engineStep = true;
        if (!pg) {
            // integrity_check runs when thorough and quick_check otherwise; every line other than
            // "ok" becomes a problem of level 2.
            QSqlQuery q = run(db_, QStringLiteral("PRAGMA %1(%2)")
                                       .arg(thorough ? QStringLiteral("integrity_check") : QStringLiteral("quick_check"),
                                            db_.quote(d.sqlName)),
                              {}, d.sqlName);
            while (q.next()) {
                const QString line = q.value(0).toString();
                if (line != QLatin1String("ok"))
                    for (const QString &l : line.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                        problem(l, EngineReport, 2);
            }
        } else {
            // Lists indexes that are not valid or not ready. When amcheck is installed,
            // bt_index_check also checks every btree index of the table; an error it raises
            // reaches the catch as status 2.
            QSqlQuery q = run(db_, QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                                  "WHERE i.indrelid = to_regclass(quote_ident(?)) AND NOT (i.indisvalid AND i.indisready)"),
                              {d.sqlName}, d.sqlName);
            while (q.next())
                problem(QStringLiteral("Índice no válido: %1").arg(q.value(0).toString()), InvalidIndex, 1);
            QSqlQuery am = run(db_, QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'amcheck'"));
            if (am.next() && am.value(0).toInt() > 0)
                run(db_, QStringLiteral("SELECT bt_index_check(i.indexrelid) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                        "JOIN pg_am a ON a.oid = c.relam WHERE a.amname = 'btree' AND i.indrelid = to_regclass(quote_ident(?))"),
                    {d.sqlName}, d.sqlName);
        }
        report(progress, Phase::Indexes, 100);

        report(progress, Phase::Data, 0);
        // every row read through on PostgreSQL, large values too (on its own: a row made whole
        // for each row read with the keys costs the server more than the two reads apart)
        if (pg)
            run(db_, QStringLiteral("SELECT sum(length(t::text)) FROM %1 t").arg(db_.quote(d.sqlName)), {}, d.sqlName);
        if (sortColumns && thorough) { // a rebuild brings them up to date anyway
            const qint64 stale = staleSortKeys(d, false, progress);
            if (stale > 0)
                problem(QStringLiteral("%1 filas con la clave de orden desfasada").arg(stale), StaleSortKey, 1);
        }
        report(progress, Phase::Data, 100);
    } catch (const DbError &e) {
        r.status = engineStep ? 2 : 3;
        r.failure = e.message();
        return r;
    }
    // With no problems the status is 0, otherwise 1.
    r.status = r.problems.isEmpty() ? 0 : 1;
    return r;
}

QString TableMaintenance::workFile(const QString &sqlName)
{
    QDir().mkpath(runFolder_);
    QString path = QDir(runFolder_).filePath(sqlName + QStringLiteral(".sqlite"));
    // Example: when socios.sqlite already exists, the path becomes socios-2.sqlite, then
    // socios-3.sqlite.
    for (int n = 2; QFileInfo::exists(path); ++n) // never over an earlier file
        path = QDir(runFolder_).filePath(QStringLiteral("%1-%2.sqlite").arg(sqlName).arg(n));
    return path;
}

RebuildResult TableMaintenance::rebuild(const QString &table, const Progress &progress)
{
    RebuildResult r;
    const TableDef *dp = db_.catalog() ? db_.catalog()->find(table) : nullptr;
    if (!dp || dp->temporary) {
        r.message = QStringLiteral("La tabla «%1» no está declarada").arg(table);
        return r;
    }
    const TableDef &d = *dp;
    const bool pg = db_.dialect() == Dialect::PostgreSQL;
    // The quick check decides the path taken.
    const VerifyResult before = check(table, progress, false);
    // The table counts as missing only when MissingTable is the check's one problem.
    const bool exists = !(before.status == 1 && before.problems.size() == 1 && before.problems[0].code == MissingTable);
    bool damaged = before.status == 2;
    QList<QStringList> keyFields;
    const QStringList keys = uniqueKeys(d, &keyFields);
    bool uniqueMissing = false;
    for (const TableProblem &p : before.problems) {
        damaged = damaged || p.level == 2;
        for (const QString &k : keys)
            uniqueMissing = uniqueMissing || (p.code == MissingIndex && p.message.endsWith(k));
    }
    const bool copy = exists && (damaged || uniqueMissing);

    // The table for this rebuild alone: refused while another connection writes it.
    int busy = 0;
    try {
        // SQLite's busy timeout is saved and set to 0, so the write transaction fails at once
        // instead of waiting for another connection. It is restored on both paths. On PostgreSQL,
        // NOWAIT makes the lock fail at once in the same way.
        if (!pg) {
            QSqlQuery b = run(db_, QStringLiteral("PRAGMA busy_timeout"));
            busy = b.next() ? b.value(0).toInt() : 0;
            run(db_, QStringLiteral("PRAGMA busy_timeout = 0"));
        }
        db_.startTransaction(true);
        if (pg && exists)
            db_.execDirect(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE NOWAIT").arg(db_.quote(d.sqlName)), d.sqlName);
    } catch (const DbError &e) {
        if (db_.inTransaction())
            db_.rollback();
        if (!pg)
            run(db_, QStringLiteral("PRAGMA busy_timeout = %1").arg(busy));
        r.message = QStringLiteral("La tabla %1 está en uso en otro puesto; ciérrela allí y vuelva a intentarlo (%2)")
                        .arg(d.fileName, e.message());
        return r;
    }
    if (!pg)
        run(db_, QStringLiteral("PRAGMA busy_timeout = %1").arg(busy));

    try {
        report(progress, Phase::Creation, 0);
        if (copy) {
            r.workFile = workFile(d.sqlName);
            WorkFile work(r.workFile, d);
            for (const TableProblem &p : before.problems)
                work.problem(p.message, p.code, p.level);
            // 1. every row that can be read goes to the work file first
            QStringList cols{db_.quote(QStringLiteral("__rid"))};
            for (const FieldDef &f : d.fields)
                cols << db_.quote(f.name);
            // Rows are read 500 at a time by "__rid". On SQLite, NOT INDEXED keeps the read off
            // the table's indexes.
            const QString read = QStringLiteral("SELECT %1 FROM %2%3 WHERE \"__rid\" > ? ORDER BY \"__rid\" LIMIT 500")
                                     .arg(cols.join(QStringLiteral(", ")), db_.quote(d.sqlName),
                                          pg ? QString() : QStringLiteral(" NOT INDEXED"));
            // Starting from the lowest qint64 lets the first page begin at any id.
            qint64 last = std::numeric_limits<qint64>::min();
            int skips = 0;
            for (;;) {
                int got = 0;
                bool failed = false;
                QSqlQuery q(db_.sql());
                q.setForwardOnly(true);
                q.prepare(read);
                q.addBindValue(last);
                if (q.exec()) {
                    while (q.next()) {
                        // the row id as a number: some drivers hand large integers over as text
                        QVariantList row{q.value(0).toLongLong()};
                        for (int i = 1; i < cols.size(); ++i)
                            row << q.value(i);
                        last = row[0].toLongLong();
                        work.add(QStringLiteral("copia"), row);
                        ++got;
                        ++r.rowsBefore;
                    }
                    failed = q.lastError().isValid();
                } else {
                    failed = true;
                }
                // PostgreSQL skips nothing: any read failure ends the rebuild and rolls it back.
                if (pg && failed)
                    throw db_.toError(q.lastError(), d.sqlName);
                if (failed) { // damaged rows: jump over them, further each time
                    if (++skips > 40)
                        break;
                    // The jump doubles with each failure. Example: reads failing after id 100 move
                    // to 101, then 103, then 107. skips counts failures over the whole copy and
                    // stops the copy after 40. A failure before any row restarts from id 0.
                    const qint64 step = qint64(1) << (skips - 1);
                    work.problem(QStringLiteral("Filas ilegibles tras la fila %1").arg(last), EngineReport, 2);
                    // Adds the size of the jump, that is the number of ids passed over.
                    r.rowsUnreadable += step;
                    last = last == std::numeric_limits<qint64>::min() ? 0 : last + step;
                    continue;
                }
                if (got == 0)
                    break;
                report(progress, Phase::Data, 25);
            }
            // 2. the old table goes. Dropping a damaged SQLite table would read its broken
            // pages, so only its entries in the schema go; the compaction gives back its pages.
            if (pg || !damaged) {
                db_.execDirect(QStringLiteral("DROP TABLE %1").arg(db_.quote(d.sqlName)), d.sqlName);
            } else {
                run(db_, QStringLiteral("PRAGMA writable_schema = ON"));
                run(db_, QStringLiteral("DELETE FROM sqlite_master WHERE tbl_name = ?"), {d.sqlName});
                run(db_, QStringLiteral("PRAGMA writable_schema = RESET"));
            }
            // 3. a fresh table with its keys, and the rows back; those breaking a key are set aside
            db_.ensureTable(d);
            report(progress, Phase::Creation, 50);
            const QStringList skFields = d.sortKeyFields();
            // The insert lists "__rid", the fields, and then the sort-key columns, whose keys are
            // worked out again from each row's names.
            QStringList ins = cols, marks;
            for (const QString &f : skFields)
                ins << db_.quote(TableDef::sortKeyColumn(f));
            for (int i = 0; i < ins.size(); ++i)
                marks << QStringLiteral("?");
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(db_.quote(d.sqlName), ins.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            qint64 after = std::numeric_limits<qint64>::min();
            for (;;) {
                const QList<QVariantList> rows = work.copied(after, 500);
                if (rows.isEmpty())
                    break;
                for (const QVariantList &row : rows) {
                    after = row[0].toLongLong();
                    QVariantList binds{row[0]};
                    for (int i = 0; i < d.fields.size(); ++i)
                        binds << toSql(d.fields[i].type, fromSql(d.fields[i].type, row[i + 1]), db_.dialect());
                    for (const QString &f : skFields) {
                        const QString k = nameSortKey(row[1 + d.fieldIndex(f)].toString());
                        binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
                    }
                    QSqlQuery &q = db_.prepared(insert);
                    for (int i = 0; i < binds.size(); ++i)
                        q.bindValue(i, binds[i]);
                    try {
                        db_.exec(q, d.sqlName);
                        ++r.rowsKept;
                    } catch (const DbError &e) {
                        // Only key violations are set aside; any other error ends the rebuild and
                        // rolls it back, while the work file keeps what it holds.
                        if (e.kind() != ErrorKind::KeyViolation)
                            throw;
                        work.add(QStringLiteral("apartados"), row, QStringLiteral("Clave duplicada"));
                        ++r.rowsSetAside;
                    }
                }
            }
            if (pg) { // the numbering goes on after the highest row copied back
                QStringList counters{QStringLiteral("__rid")};
                for (const FieldDef &f : d.fields)
                    if (f.type == FieldType::AutoInc)
                        counters << f.name;
                // setval with false makes the next value exactly MAX + 1, so a highest value of 41
                // gives 42 and an empty table gives 1.
                for (const QString &c : counters)
                    run(db_, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(MAX(%1), 0) + 1 FROM %2), false)")
                                 .arg(db_.quote(c), db_.quote(d.sqlName)),
                        {db_.quote(d.sqlName), c}, d.sqlName);
            }
        } else {
            // what is missing is created; the indexes are built again from the rows
            if (exists) {
                const QStringList have = existingColumns(d.sqlName);
                for (const FieldDef &f : d.fields)
                    if (!have.contains(f.name.toLower()))
                        db_.execDirect(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(db_.quote(d.sqlName), db_.quote(f.name) + QLatin1Char(' ') + db_.columnType(f)), d.sqlName);
                for (const QString &f : d.sortKeyFields())
                    if (!have.contains(TableDef::sortKeyColumn(f).toLower()))
                        db_.execDirect(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(db_.quote(d.sqlName), db_.quote(TableDef::sortKeyColumn(f)), pg ? QStringLiteral("text COLLATE \"C\"") : QStringLiteral("TEXT")), d.sqlName);
            }
            db_.ensureTable(d);
            report(progress, Phase::Indexes, 50);
            db_.execDirect((pg ? QStringLiteral("REINDEX TABLE %1") : QStringLiteral("REINDEX %1")).arg(db_.quote(d.sqlName)), d.sqlName);
            report(progress, Phase::Indexes, 100);
            // Stored keys that are stale are rewritten here.
            staleSortKeys(d, true, progress);
        }
        report(progress, Phase::Data, 100);
        QSqlQuery c = run(db_, QStringLiteral("SELECT count(*) FROM %1").arg(db_.quote(d.sqlName)), {}, d.sqlName);
        // The live count replaces the counter; if the count gives no row, the counter is kept. In
        // place, no row leaves the table, so the count before equals the count after.
        r.rowsKept = c.next() ? c.value(0).toLongLong() : r.rowsKept;
        if (!copy)
            r.rowsBefore = r.rowsKept;
        db_.commit();
        db_.notifyWritten(d.sqlName);
    } catch (const DbError &e) {
        if (db_.inTransaction())
            db_.rollback();
        r.message = e.message();
        return r;
    }
    report(progress, Phase::Creation, 100);
    r.ok = true;
    // The compaction runs after the commit, since SQLite's VACUUM cannot run inside a transaction.
    // Its result is not looked at.
    if (copy && damaged && !pg) // the pages of the damaged table are given back
        compact();
    return r;
}

bool TableMaintenance::compact(QString *error)
{
    // SQLite runs VACUUM and PostgreSQL runs ANALYZE. The message of a failure goes to error only
    // when a pointer is given.
    try {
        db_.execDirect(db_.dialect() == Dialect::SQLite ? QStringLiteral("VACUUM") : QStringLiteral("ANALYZE"));
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace engine
