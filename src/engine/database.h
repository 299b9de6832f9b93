#pragma once
// One connection to the program's database through an alias: embedded SQLite (one file,
// one workstation) or a PostgreSQL server (several workstations).

#include "errors.h"
#include "schema.h"
#include "values.h"

#include <QBitArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace engine {

// One lookup (a table, its key fields and the result fields) resolved once by the
// database; its rows stay cached until the table is written.
struct LookupSource;

struct ConnectionParams {
    Dialect dialect = Dialect::SQLite;
    QString path;     // SQLite: the database file
    QString host;     // PostgreSQL
    int port = 5432;
    QString dbname;
    QString user;
    QString password;
    QString schema;   // PostgreSQL: schema to work in (created when missing); empty = public
    int connectTimeout = 10;  // PostgreSQL: seconds a connection attempt may take ("connect_timeout=")
    int lockTimeoutMs = 5000; // PostgreSQL: a wait on another workstation's lock ends in "record locked"

    // "sqlite:/path/file" or "postgres:host=... port=... dbname=... user=... password=... schema=..."
    static ConnectionParams parse(const QString &text);
    static ConnectionParams sqlite(const QString &path);
    // Key=value pairs of a PostgreSQL connection string.
    static ConnectionParams postgres(const QString &conninfo);
    QString identity() const; // names the database, for locks shared in one process
};

// A reader's place in the change log: the changes after it have not been read yet.
struct ChangeMark {
    qint64 seq = 0;       // the highest sequence read
    QVector<qint64> open; // PostgreSQL: transactions not committed then; their changes are still to come
};

// What the change log holds after a mark.
struct Changes {
    QHash<QString, QSet<qint64>> rows; // changed row ids ("__rid", also of deleted rows) by table (SQL name)
    bool everything = false;           // more than can be told row by row: take every table as changed
    bool isEmpty() const { return rows.isEmpty() && !everything; }
    bool touches(const QString &sqlName) const { return everything || rows.contains(sqlName); }
};

// A point a test stops at while a booking locks a row against edits at other workstations
// (PostgreSQL): inside a transaction's record lock, after it looked for an edit elsewhere and
// before it locks the row; in a write of many rows, after it locked them and before it looks
// for edits elsewhere. An edit opened elsewhere at that point must still be kept apart from
// the booking. Unset in the program.
inline std::function<void(const QString &sqlName)> rowLockWindow;

class Database : public QObject {
    Q_OBJECT
public:
    Database(const ConnectionParams &params, const Catalog *catalog = nullptr);
    ~Database() override;

    Dialect dialect() const { return params_.dialect; }
    const ConnectionParams &params() const { return params_; }
    const Catalog *catalog() const { return catalog_; }
    void setCatalog(const Catalog *c) { catalog_ = c; }
    const TableDef &tableDef(const QString &name) const; // throws when not declared
    // The connection (reconnected first when the server went away).
    QSqlDatabase &sql();
    QString identity() const { return params_.identity(); }

    // Creates every missing table, index and change trigger of the catalogue, and this
    // connection's work tables.
    void ensureSchema();
    void ensureTable(const TableDef &def);
    bool tableExists(const QString &sqlName);
    QStringList indexNames(const QString &sqlName); // index names as created, lower case

    // Transactions (not nested). SQLite starts them IMMEDIATE, or EXCLUSIVE when asked
    // (no other connection may write until the end).
    void startTransaction(bool exclusive = false);
    // A transaction whose commit is on the disk once commit() returns, whatever the
    // connection does for every day's bookings (SQLite syncs its journal at this commit;
    // PostgreSQL waits for its log): for a booking that something outside the database
    // follows, such as a file that may leave the program only for what was committed.
    void startDurableTransaction();
    // A commit whose answer is lost with the server connection (PostgreSQL) is in doubt, not
    // failed: commit() connects again and looks on the server for the mark its transaction
    // wrote when it began (a number of this connection's own, which no other transaction can
    // write, not even after a server crash); the mark is there only if the transaction took
    // effect. Committed, it returns as any commit; not, it throws the lost connection's
    // failure; while the server cannot tell (it cannot be reached, or still holds the old
    // session), it throws CommitInDoubt, and the database asks again on each reconnection and
    // transaction start. What happens meanwhile on the connection (a screen that reloads on
    // `rolledBack` and so connects again) does not change what the commit is told.
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // The transaction in course, numbered on this connection from its opening (0 outside one):
    // what was read under one number is known to have been read in the same transaction.
    qint64 transactionNumber() const { return inTransaction_ ? transactionsBegun_ : 0; }
    // What a booking whose commit was in doubt does once its outcome is known (at once when
    // it is known already): it is given whether the transaction committed, and returns what
    // to tell the person (empty: nothing), which goes with `settled`. The booking is named by
    // the number CommitInDoubt carries.
    using Settled = std::function<QString(bool committed)>;
    void whenSettled(qint64 transaction, Settled then);
    // Asks the server about the transactions still in doubt; how many are left so.
    int settleInDoubt();

    // Change feed: triggers append (table, row id, sequence) to a change log in the writer's
    // transaction; the log takes no lock that lasts to the writer's commit.
    // The place in the log now: what is committed so far counts as read.
    ChangeMark changeMark();
    // The changes committed after the mark, and moves the mark past them.
    Changes changesSince(ChangeMark &mark);
    // Removes what the log has held for longer than keepSeconds (never while a writer
    // waits on it); a reader left behind is told `everything`. Returns the rows removed.
    int pruneChanges(int keepSeconds = 3600);
    // The advisory lock (two keys) a PostgreSQL workstation holds while it prunes the log of
    // the database kept in `schema`; a workstation finding it held skips its pruning.
    static std::pair<qint32, qint32> pruneLock(const QString &schema);
    // The advisory lock (two keys) a PostgreSQL workstation holds while it creates what is
    // missing of the database kept in `schema`: another starting on the same database waits
    // for it (up to the wait for locks), one on a database in another schema does not.
    static std::pair<qint32, qint32> schemaLock(const QString &schema);

    // Record locks, held by an owner until released (inside a transaction: until commit or
    // rollback); refused to any other holder, in this process and (on PostgreSQL) on every
    // other workstation.
    bool lockRecord(const QString &sqlName, qint64 rid, const void *owner);
    void unlockRecord(const QString &sqlName, qint64 rid, const void *owner);
    // Keeps this connection's record locks apart from the other connections of the process,
    // as another program's are.
    void separateLockRegistry();
    // Rows of the table whose record lock another holder has: an edit in course in this
    // process, or an edit open at another workstation outside a transaction (another
    // workstation's transaction holds its records as rows locked by the server, which a
    // write meets). Locks this connection's transaction holds are its own.
    QList<qint64> lockedByOthers(const QString &sqlName);
    // Whether the record lock of an edit open on this connection was not held the whole time
    // since the edit read its row: the server let the session go (a restart) and the lock with
    // it, so another workstation may have changed the record meanwhile. A server found gone is
    // connected to again first. The lock is held again once this answers true; when another
    // workstation holds it now, it is refused as locked, saying `unsaved`.
    bool lockLapsed(const QString &sqlName, qint64 rid, const QString &unsaved);
    // The edit found its row still as it read it, under the lock: the lock counts as held
    // all along again.
    void lockConfirmed(const QString &sqlName, qint64 rid);

    // Values of another table by exact key match, cached until the table is written.
    QVariant lookupValue(const QString &table, const QStringList &keyFields, const QVariantList &keyValues,
                         const QString &resultField);
    QVariantList lookupValues(const QString &table, const QStringList &keyFields, const QVariantList &keyValues,
                              const QStringList &resultFields);
    LookupSource *lookupSource(const QString &table, const QStringList &keyFields, const QStringList &resultFields);
    // The result values of a resolved lookup for `count` key values (blanks when a key is
    // blank or no row matches). The reference holds until the next lookup call.
    const QVariantList &lookupRow(LookupSource *source, const QVariant *keyValues, int count);
    // Whether lookupRow has those key values' results at hand (a blank key counts as had).
    bool lookupCached(LookupSource *source, const QVariant *keyValues, int count);
    // Reads the results of a lookup on one key field for many key values with one statement
    // (some hundreds; values had already or blank are passed over), as lookupRow would read
    // each, so that lookupRow then has them at hand. A key value no row matches is left to
    // lookupRow.
    void prefetchLookups(LookupSource *source, const QVariantList &keyValues);
    void invalidateLookups(const QString &sqlName = QString());

    // The columns of a table that its datasets on this connection have read so far: a
    // dataset opened on the table later brings them with its rows from the start, instead
    // of asking for each one the first time it is read (a booking that opens its tables
    // for every line would ask on every line).
    QBitArray columnsRead(const QString &sqlName) const { return columnsRead_.value(sqlName); }
    void noteColumnRead(const QString &sqlName, int field, int fieldCount)
    {
        QBitArray &read = columnsRead_[sqlName];
        if (read.size() != fieldCount)
            read = QBitArray(fieldCount);
        read.setBit(field);
    }

    // Statements: prepared once per SQL text and reused.
    QSqlQuery &prepared(const QString &sqlText);
    // SQLite only: a statement of the SQLite library itself, prepared once per SQL text and
    // finalized with the connection; nullptr on PostgreSQL. Reset it after use.
    sqlite3_stmt *sqliteStatement(const QString &sqlText);
    // SQLite only: a statement of its own that the caller finalizes; nullptr on PostgreSQL.
    sqlite3_stmt *newSqliteStatement(const QString &sqlText, bool persistent = false);
    // SQLite only: how many values one statement may bind (999 on an old library).
    int sqliteVariableLimit();
    // Runs a prepared statement; failures become DbError. Inside a transaction on
    // PostgreSQL the statement runs under a savepoint, so a failed statement does not
    // spoil the rest of the transaction (the savepoint is released with the next one).
    void exec(QSqlQuery &q, const QString &table = QString());
    // Runs a prepared read that takes no lock, as the table layer's seeks and pages: it
    // fails only when the table or the connection has gone, which ends what the transaction
    // was doing anyway, so on PostgreSQL it goes without a savepoint of its own (a round
    // trip fewer inside a transaction).
    void execRead(QSqlQuery &q, const QString &table = QString());
    void execDirect(const QString &sqlText, const QString &table = QString());
    // PostgreSQL only: runs `COPY <table> (<columns>) FROM STDIN` (text format) on the
    // connection, its data written by `feed` a piece at a time into the buffer it is given
    // (emptied after each piece is sent) until it returns false. Inside a transaction it runs
    // under a savepoint as exec runs a statement, so that a failed copy leaves the
    // transaction usable and nothing of the copy in it; failures become DbError, an
    // exception thrown by `feed` ends the copy with nothing written. Returns false, having
    // sent nothing, when the connection offers no client library handle in UTF-8 to copy through.
    bool copyIn(const QString &copySql, const std::function<bool(QByteArray &)> &feed, const QString &table = QString());
    // PostgreSQL only: runs `COPY (<query>) TO STDOUT` (text format) on the connection and
    // hands each row, as the server sends it (its ending newline left out), to `take`.
    // Inside a transaction it runs under a savepoint as exec runs a statement; failures
    // become DbError. Returns false, having read nothing, when the connection offers no
    // client library handle in UTF-8 to read through.
    bool copyOut(const QString &copySql, const std::function<void(const char *, int)> &take, const QString &table = QString());
    // A failure as the screens need it: key violation, record locked, or anything else, told
    // in a Spanish sentence of what happened and what was saved; the driver's text is the
    // error's detail and goes to the log. Notices a lost server connection.
    DbError toError(const QSqlError &err, const QString &table);
    // The same for the last failure of a statement of the SQLite library's own.
    DbError sqliteError(sqlite3_stmt *st, const QString &table);
    // The database file, or the server, as messages name it.
    QString place() const;

    QString quote(const QString &ident) const;
    // Names of what the declaration gives a table: the table, its indexes and its change
    // triggers, as the database's catalogue lists them.
    QStringList objectNames(const TableDef &def) const;
    // Names of the indexes the declaration gives a table on this connection's engine.
    QStringList declaredIndexNames(const TableDef &def) const;
    // The column type a declared field gets on this connection's engine.
    QString columnType(const FieldDef &f) const;
    void notifyWritten(const QString &sqlName);

    // Default name for a new connection.
    static QString nextConnectionName();

signals:
    void tableWritten(const QString &sqlName);
    void rolledBack();
    // A commit in doubt was settled; `told` is what its booking has to tell the person.
    void settled(qint64 transaction, bool committed, const QString &told);

private:
    // The client library's connection for a copy, or none (SQLite, another driver, not UTF-8).
    pg_conn *copyConnection();
    // Starts a copy on it under a statement savepoint, returned; throws what the server said.
    QString startCopy(pg_conn *conn, const QString &copySql, bool reading, const QString &table);
    // A failed copy's error, its savepoint undone.
    DbError copyFailed(const QSqlError &err, const QString &table, const QString &savepoint);
    void connectDb();
    void disconnectDb();
    void openSession();
    void ensureConnected();
    bool goneWhileIdle();
    void remakeWorkTables();
    int connectTimeout() const;
    DbError openError() const;
    bool connectionLost(const QSqlError &err);
    QString knownFailure(const QString &driverText, const QString &code, const QString &table) const;
    QString keyViolation(const QString &table, const QString &unsaved) const;
    QString recordLocked(const QString &unsaved) const;
    void takeProgramLock();
    void releaseProgramLock();
    void rollbackQuietly();
    // PostgreSQL, inside a transaction: the savepoint a statement runs under (the one of the
    // statement before released in the same round trip); empty elsewhere.
    QString openStatementSavepoint();
    // After the statement under that savepoint failed: back to where it began.
    void undoStatementSavepoint(const QString &sp);
    // Back to every day's syncing once a durable transaction ended.
    void endDurable();
    // PostgreSQL: whether a transaction whose commit's answer was lost took effect, asked
    // after connecting again, for a few seconds at most; nullopt while it cannot be told.
    std::optional<bool> commitOutcome(qint64 transaction);
    // The server's word on this connection's transaction of that number: committed (its mark
    // is there), not (the mark is not, and the transaction is over: the mark is taken here,
    // so it can never come), or nullopt (the server still holds the old session after
    // waiting up to waitMs for it, or was not asked: the connection failed).
    std::optional<bool> transactionStatus(qint64 transaction, int waitMs);
    // PostgreSQL: the table of the marks, made on this connection's first transaction when
    // the schema was not made by it.
    void ensureCommitMarks();
    QString lockKey(const QString &sqlName, qint64 rid) const;
    qint64 advisoryKey(const QString &sqlName, qint64 rid) const;
    // The statement of a record lock inside a transaction; without the look for another
    // workstation's edit made before the row is locked (a test's stop takes that place).
    QString rowLockSql(const QString &sqlName, bool lookFirst = true) const;
    static QString freeOfEditsSql();
    // Takes the lock of a record on the server (PostgreSQL): the row inside a transaction,
    // else an advisory lock of the session. False when another workstation holds it.
    bool serverLock(const QString &key, const QString &sqlName, qint64 rid);
    void releaseAdvisoryLock(const QString &sqlName, qint64 rid);
    void releaseTransactionLocks();
    // Forgets the record locks of a transaction the server undid with a lost session.
    void forgetTransactionLocks();
    // On a new session of the server: the advisory locks of the records still held here.
    void retakeSessionLocks();
    // A schema object: its name as the database's catalogue lists it, and what creates it;
    // for an index, its shape (unique or not, columns with their order), for a function its
    // settings, which an object left by an earlier version is compared with.
    struct SchemaObject {
        QString name;
        QStringList sql;
        QString shape;
    };
    QVector<SchemaObject> changeLogObjects() const;
    QVector<SchemaObject> tableObjects(const TableDef &def) const;
    QStringList obsoleteObjectSql(const TableDef &def, const QSet<QString> &existing) const;
    QSqlQuery catalogueQuery(const QString &pgSql, const QString &sqliteSql);
    // SQLite: the library's handle of the connection (nullptr on PostgreSQL).
    sqlite3 *sqliteConnection();
    QSet<QString> existingObjects();
    QHash<QString, QString> existingShapes();
    void runSchemaStatements(const QStringList &statements, bool shared);
    void ensureObjects(const QVector<const TableDef *> &defs);

    ConnectionParams params_;
    const Catalog *catalog_;
    QString connName_;
    QSqlDatabase db_;
    bool inTransaction_ = false;
    bool durable_ = false; // the transaction in course commits to the disk
    // PostgreSQL: each transaction writes, in the round trip that begins it, a mark of its
    // own in "__commits": this connection's random key and the transaction's number here.
    qint64 commitOwner_ = 0;
    qint64 commitSeq_ = 0;     // the number of the last transaction begun
    qint64 transactionId_ = 0; // the number of the transaction in course
    qint64 transactionsBegun_ = 0;
    bool commitMarksReady_ = false; // the marks' table is known to be there
    // How many times the connection was found lost: a commit tells its own lost answer from
    // a refusal by it, whatever was done on the connection since (a reconnection).
    quint64 timesLost_ = 0;
    // PostgreSQL: the server undid the transaction in course with a lost connection; its
    // commit must not pass for one that saved it
    bool transactionLost_ = false;
    struct InDoubt {
        qint64 transaction;
        QVector<Settled> then;
    };
    QVector<InDoubt> inDoubt_;       // commits whose outcome is not known yet
    QHash<qint64, bool> settledOf_;  // and those settled since, with their outcome
    bool settling_ = false;
    int savepointSeq_ = 0;
    QString openSavepoint_; // PostgreSQL: the last statement's savepoint, not released yet
    QElapsedTimer lastPrune_;
    QString lastPruneSnapshot_; // PostgreSQL: what had ended when this connection last pruned
    bool pruneSoon_ = false;    // the change log holds more than the floor lets it keep
    QString lockScope_;
    QString programLockKey_; // SQLite: the identity of the file whose lock this connection shares
    QVector<QPair<QString, qint64>> transactionLocks_; // released by this transaction's posts
    QHash<QString, QPair<QString, qint64>> rowLocks_;  // PostgreSQL: records this transaction holds as locked rows, by key
    // PostgreSQL: the records this session holds by advisory locks, by key; taken again on a
    // new session when the server let the old one go
    QHash<QString, QPair<QString, qint64>> sessionLocks_;
    // PostgreSQL: the records of edits still open whose lock the server let go with a session,
    // by key, with whether the lock is held again now; their rows are compared before saving
    QHash<QString, bool> lapsedLocks_;
    bool lost_ = false; // PostgreSQL: the server connection went away; the next operation reconnects
    QSet<QString> workTables_; // the work tables made on this connection, by SQL name
    QHash<QString, QSqlQuery *> statements_;
    QHash<QString, sqlite3_stmt *> sqliteStatements_;
    QHash<QString, QBitArray> columnsRead_;
    QVector<LookupSource *> lookupGroup(LookupSource *src, QVector<const FieldDef *> *cols);
    LookupSource *findLookupSource(const QString &table, const QStringList &keyFields, const QString *results,
                                   int resultCount);
    std::vector<std::unique_ptr<LookupSource>> lookupSources_;
    std::unordered_multimap<size_t, LookupSource *> lookupByName_; // by hash of table, keys and results
    QHash<QString, QVector<LookupSource *>> lookupsByTable_;
};

// PostgreSQL only (nothing elsewhere): while it lives, some of the connection's planner
// settings have the values given, for the session or (`local`) for the transaction; then
// they go back to what they were. A plan is made as each statement runs, so the settings
// hold for the statements run while it lives. Failures are left to the statements that
// follow: a transaction already failed or a connection lost fails them too.
class PlannerSetting {
public:
    PlannerSetting(Database &db, std::initializer_list<std::pair<QString, QString>> settings, bool local);
    ~PlannerSetting();
    PlannerSetting(const PlannerSetting &) = delete;
    PlannerSetting &operator=(const PlannerSetting &) = delete;

private:
    Database &db_;
    QStringList names_, before_;
    bool local_;
};

} // namespace engine
