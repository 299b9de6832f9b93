#include "database.h"
#include "drivertext.h"
#include "stablehash.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <algorithm>
#include <memory>
#include <atomic>
#include <optional>
#include <utility>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        else if (k == QLatin1String("connect_timeout") && v.toInt() > 0)
            p.connectTimeout = v.toInt();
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

namespace {
// The file behind a path as typed: links and ".." resolved, so that one file is one
// database however it is reached. A file not made yet is named from its real folder.
QString realPath(const QString &path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : folder + QLatin1Char('/') + fi.fileName();
}
} // namespace

QString ConnectionParams::identity() const
{
    if (dialect == Dialect::SQLite)
        return QStringLiteral("sqlite:") + realPath(path);
    return QStringLiteral("pg:%1:%2/%3/%4").arg(host).arg(port).arg(dbname, schema);
}

// ---------------------------------------------------------------- driver texts

DbError driverError(const QString &sentence, const QString &text, const QString &table)
{
    qWarning("%s: %s", qPrintable(sentence), qPrintable(text));
    DbError e(ErrorKind::Other, sentence, table);
    e.setDetail(text);
    return e;
}

QString driverText(const DbError &e) { return e.detail(); }

QString Database::nextConnectionName()
{
    static std::atomic<int> seq{0};
    return QStringLiteral("kestrova_%1").arg(++seq);
}

// ---------------------------------------------------------------- connection

Database::Database(const ConnectionParams &params, const Catalog *catalog)
    : params_(params), catalog_(catalog), connName_(nextConnectionName()),
      // random, so that no other connection, of this program or another, writes its marks
      commitOwner_(qint64(QRandomGenerator::system()->generate64() >> 1) | 1)
{
    try {
        connectDb();
    } catch (...) {
        disconnectDb();
        throw;
    }
}

Database::~Database() { disconnectDb(); }

void Database::disconnectDb()
{
    qDeleteAll(statements_);
    statements_.clear();
    for (sqlite3_stmt *st : std::as_const(sqliteStatements_))
        sqlite3_finalize(st);
    sqliteStatements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connName_);
    releaseProgramLock();
}

// ---------------------------------------------------------------- one program per embedded database

namespace {
// The lock this program holds on each embedded database it has open, by the file's
// identity (device and inode), shared by its connections.
struct ProgramLock {
    int fd = -1; // the database file, open to hold its lock
    int users = 0;
};
QMutex programLockMutex;
QHash<QString, ProgramLock> &programLocks()
{
    static QHash<QString, ProgramLock> h;
    return h;
}
} // namespace

// Two programs on one SQLite file would share no record locks (the last post would win),
// so the file is opened by one program at a time; its connections share the lock. The
// lock is on the file itself (flock, apart from SQLite's own locks), so no other name of
// it (a link, a second hard link, another path to its folder) is a way round it, and it
// goes with the program that dies holding it.
void Database::takeProgramLock()
{
    const QByteArray path = QFile::encodeName(params_.path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // a file that cannot be opened: the database tells what it allows
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    const QString key = QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
    QMutexLocker g(&programLockMutex);
    auto &locks = programLocks();
    auto it = locks.find(key);
    if (it != locks.end()) {
        ::close(fd); // this program holds it already
    } else {
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            if (held)
                throw DbError(ErrorKind::Other,
                              QStringLiteral("La base de datos %1 está abierta en otro programa. Ciérrelo antes de "
                                             "abrirla en este.")
                                  .arg(QDir::toNativeSeparators(QFileInfo(params_.path).absoluteFilePath())));
            return; // a file system without such locks: the database tells what it allows
        }
        it = locks.insert(key, ProgramLock{fd, 0});
    }
    ++it->users;
    programLockKey_ = key;
}

void Database::releaseProgramLock()
{
    if (programLockKey_.isEmpty())
        return;
    QMutexLocker g(&programLockMutex);
    auto &locks = programLocks();
    auto it = locks.find(programLockKey_);
    programLockKey_.clear();
    if (it != locks.end() && --it->users <= 0) {
        // no connection of this program has the file open any more: closing it drops no
        // lock of SQLite's
        ::close(it->fd);
        locks.erase(it);
    }
}

// ---------------------------------------------------------------- connection

QString Database::place() const
{
    if (params_.dialect == Dialect::SQLite)
        return QDir::toNativeSeparators(QFileInfo(params_.path).absoluteFilePath());
    return QStringLiteral("%1:%2/%3").arg(params_.host).arg(params_.port).arg(params_.dbname);
}

void Database::connectDb()
{
    if (params_.dialect == Dialect::SQLite) {
        QDir().mkpath(QFileInfo(params_.path).absolutePath());
        // A new database holds names, addresses and accounts: it is made readable by its
        // owner only (its journal files take the same mode from it).
        if (!QFileInfo::exists(params_.path)) {
            QFile file(params_.path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser))
                file.close();
        }
        takeProgramLock();
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName_);
        db_.setDatabaseName(params_.path);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(1, params_.lockTimeoutMs)));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName_);
        db_.setHostName(params_.host);
        db_.setPort(params_.port);
        db_.setDatabaseName(params_.dbname);
        db_.setUserName(params_.user);
        db_.setPassword(params_.password);
        // A server that accepts and never answers ends the attempt; a peer that died is
        // noticed by the keepalives instead of never.
        db_.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=30;"
                                             "keepalives_interval=10;keepalives_count=3")
                                  .arg(connectTimeout()));
    }
    if (!db_.open())
        throw openError();
    openSession();
}

int Database::connectTimeout() const { return std::max(2, params_.connectTimeout); }

DbError Database::openError() const
{
    const QSqlError err = db_.lastError();
    const QString text = (err.databaseText().isEmpty() ? err.text() : err.databaseText()).trimmed();
    if (params_.dialect == Dialect::PostgreSQL && text.contains(QLatin1String("timeout expired")))
        return driverError(QStringLiteral("El servidor de base de datos %1 no ha respondido en %2 segundos")
                               .arg(place())
                               .arg(connectTimeout()),
                           text);
    const QString sentence = knownFailure(text, err.nativeErrorCode(), QString());
    return driverError(sentence.isEmpty() ? QStringLiteral("No se puede abrir la base de datos %1").arg(place()) : sentence,
                       text);
}

QSqlDatabase &Database::sql()
{
    ensureConnected();
    return db_;
}

// What every session needs, on the first connection and on a reconnection.
void Database::openSession()
{
    if (params_.dialect == Dialect::SQLite) {
        execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
        execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execDirect(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // work tables (a statistic's sums) stay in memory up to 64 MB instead of spilling to disk
        execDirect(QStringLiteral("PRAGMA temp.cache_size=-65536"));
    } else {
        execDirect(QStringLiteral("SET client_min_messages TO warning"));
        // a wait on another workstation's lock ends in "record locked"
        execDirect(QStringLiteral("SET lock_timeout = %1").arg(std::max(1, params_.lockTimeoutMs)));
        // the server notices a workstation that died and frees its locks
        execDirect(QStringLiteral("SET tcp_keepalives_idle = 30"));
        execDirect(QStringLiteral("SET tcp_keepalives_interval = 10"));
        execDirect(QStringLiteral("SET tcp_keepalives_count = 3"));
        // Every run of a statement is planned for its values and for the tables as they are
        // then: a plan kept from when a table was nearly empty (after a bulk deletion) or
        // made without the values scanned the whole table or change log on each run once
        // they held their rows again.
        execDirect(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
        if (!params_.schema.isEmpty()) {
            execDirect(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(quote(params_.schema)));
            execDirect(QStringLiteral("SET search_path TO %1").arg(quote(params_.schema)));
        }
    }
}

namespace {

// While it lives, the first message that holds `words` goes to the error output and the
// others alike are dropped: each statement of a connection the server let go fails to
// be freed there with the same words, and once is enough to say so.
class SaidOnce {
public:
    explicit SaidOnce(const char *words)
    {
        words_ = words;
        said_ = false;
        previous_ = qInstallMessageHandler(&SaidOnce::pass);
    }
    ~SaidOnce() { qInstallMessageHandler(previous_); }
    SaidOnce(const SaidOnce &) = delete;
    SaidOnce &operator=(const SaidOnce &) = delete;

private:
    static void pass(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (msg.contains(QLatin1String(words_))) {
            if (said_)
                return;
            said_ = true;
        }
        previous_(type, context, msg);
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline const char *words_ = "";
    static inline bool said_ = false;
};

} // namespace

// A workstation whose server went away reconnects on its next operation, and its session
// gets back what it had: its settings and its work tables (made again, empty).
void Database::ensureConnected()
{
    if (!lost_ && !goneWhileIdle())
        return;
    {
        const SaidOnce once("Unable to free statement");
        qDeleteAll(statements_);
    }
    statements_.clear();
    invalidateLookups();
    db_.close();
    if (!db_.open()) {
        // still lost: the operation after this one tries again by itself
        const QSqlError err = db_.lastError();
        throw driverError(QStringLiteral("No hay conexión con el servidor de base de datos %1. Compruebe que el servidor "
                                         "está en marcha y la red; la próxima operación volverá a intentar la conexión")
                              .arg(place()),
                          (err.databaseText().isEmpty() ? err.text() : err.databaseText()).trimmed());
    }
    lost_ = false;
    openSession();
    retakeSessionLocks();
    remakeWorkTables();
    // a commit whose answer went with the connection before can be asked about now
    settleInDoubt();
}

// PostgreSQL, between transactions: whether the server has let this session go since its
// last statement (a restart or a stop ends every session; the server says so and closes the
// connection). A session found gone is reconnected before anything is sent on it, so the
// operation goes on instead of failing.
bool Database::goneWhileIdle()
{
    if (params_.dialect != Dialect::PostgreSQL || inTransaction_ || !db_.isOpen())
        return false;
    const QVariant h = db_.driver() ? db_.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return false;
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    if (!conn)
        return false;
    if (PQstatus(conn) == CONNECTION_BAD)
        return lost_ = true;
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false; // a result still being read, or a transaction of a statement's own
    // An idle session is sent nothing unasked but the server's farewell (which ends it) or a
    // rare notice; what there is to read is read, without waiting, and then a round trip
    // tells which.
    pollfd p{PQsocket(conn), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 0) <= 0)
        return false;
    if (PQconsumeInput(conn) && PQstatus(conn) == CONNECTION_OK) {
        PGresult *probe = PQexec(conn, "SELECT 1");
        const bool answered = PQresultStatus(probe) == PGRES_TUPLES_OK;
        PQclear(probe);
        if (answered)
            return false;
    }
    return lost_ = true;
}

// The work tables this connection made, made again on a new session of the server (the
// old session's went with it).
void Database::remakeWorkTables()
{
    if (!catalog_)
        return;
    for (const QString &name : std::as_const(workTables_)) {
        const TableDef *def = catalog_->find(name);
        if (!def)
            continue;
        QStringList sql;
        for (const SchemaObject &o : tableObjects(*def))
            sql << o.sql;
        runSchemaStatements(sql, false);
    }
}

// After a failed statement on PostgreSQL: whether the connection itself is gone. A
// statement the server refused carries its SQL state; a broken connection carries none
// (or a connection or shutdown state), and then a probe tells.
bool Database::connectionLost(const QSqlError &err)
{
    if (params_.dialect != Dialect::PostgreSQL || lost_)
        return lost_;
    const QString code = err.nativeErrorCode();
    if (!code.isEmpty() && !code.startsWith(QLatin1String("08")) && !code.startsWith(QLatin1String("57P")))
        return false;
    QSqlQuery probe(db_);
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false;
    if (probe.lastError().nativeErrorCode() == QLatin1String("25P02"))
        return false; // a transaction spoilt by the failure, not a lost connection
    lost_ = true;
    ++timesLost_;
    openSavepoint_.clear();
    if (inTransaction_) {
        // the server undid the transaction; its record locks went with the session
        inTransaction_ = false;
        transactionLost_ = true;
        durable_ = false;
        forgetTransactionLocks();
        emit rolledBack();
    }
    return true;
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

DbError Database::sqliteError(sqlite3_stmt *st, const QString &table)
{
    sqlite3 *conn = sqlite3_db_handle(st);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(conn));
    return toError(QSqlError(msg, msg, QSqlError::StatementError, QString::number(sqlite3_extended_errcode(conn) & 0xff)),
                   table);
}

DbError Database::toError(const QSqlError &err, const QString &table)
{
    const QString text = (err.databaseText().isEmpty() ? err.text() : err.databaseText()).trimmed();
    if (connectionLost(err))
        return driverError(QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1; lo que no se "
                                          "había guardado no se ha guardado, y la próxima operación volverá a conectar")
                               .arg(place()),
                           text, table);
    const QString code = err.nativeErrorCode();
    // what was saved: a failed statement wrote nothing, and a booking stops and is undone
    const QString unsaved = inTransaction_ ? QStringLiteral("No se ha guardado nada de la operación.")
                                           : QStringLiteral("No se ha guardado nada.");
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
            return DbError(ErrorKind::KeyViolation, keyViolation(table, unsaved), table, fields);
        }
        if (text.contains(QLatin1String("database is locked")) || code == QLatin1String("5")
            || code == QLatin1String("6"))
            return DbError(ErrorKind::RecordLocked, recordLocked(unsaved), table);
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
            return DbError(ErrorKind::KeyViolation, keyViolation(table, unsaved), table, fields);
        }
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
            return DbError(ErrorKind::RecordLocked, recordLocked(unsaved), table);
    }
    QString sentence = knownFailure(text, code, table);
    if (sentence.isEmpty())
        sentence = table.isEmpty() ? QStringLiteral("Error de la base de datos %1").arg(place())
                                   : QStringLiteral("Error de la base de datos %1 en la tabla %2").arg(place(), table);
    return driverError(sentence + QStringLiteral(". ") + unsaved, text, table);
}

QString Database::keyViolation(const QString &table, const QString &unsaved) const
{
    return (table.isEmpty() ? QStringLiteral("Ya existe un registro con la misma clave")
                            : QStringLiteral("Ya existe un registro con la misma clave en la tabla %1").arg(table))
           + QStringLiteral(". ") + unsaved;
}

QString Database::recordLocked(const QString &unsaved) const
{
    return QStringLiteral("El registro está bloqueado por otro usuario. ") + unsaved;
}

// Failures of the server, the driver and SQLite in a Spanish sentence naming what failed,
// by the server's SQL state or by the driver's text; empty when it is none of them.
QString Database::knownFailure(const QString &driverText, const QString &code, const QString &table) const
{
    struct Known {
        const char *key; // an SQL state of PostgreSQL's, or words of the driver's text
        const char *sentence; // %1: the database file or server; %2: the table
    };
    static const Known byState[] = {
        {"53200", "El servidor de base de datos %1 se ha quedado sin memoria para esta operación"},
        {"53100", "No queda sitio en el disco del servidor de base de datos %1"},
        {"53300", "El servidor de base de datos %1 no admite más conexiones"},
        {"57014", "El servidor de base de datos %1 ha cancelado la operación"},
        {"57P01", "El servidor de base de datos %1 se está deteniendo"},
        {"57P02", "El servidor de base de datos %1 se está deteniendo"},
        {"57P03", "El servidor de base de datos %1 se está poniendo en marcha; vuelva a intentarlo en unos segundos"},
        {"42P01", "No se encuentra la tabla %2 en la base de datos %1"},
        {"28P01", "El servidor de base de datos %1 no acepta el usuario o la contraseña"},
        {"3D000", "No existe la base de datos %1 en el servidor"},
        {"25006", "No se puede escribir en la base de datos %1: es de solo lectura"},
    };
    static const Known byText[] = {
        {"no connection to the server", "No hay conexión con el servidor de base de datos %1"},
        {"server closed the connection", "El servidor de base de datos %1 ha cerrado la conexión"},
        {"terminating connection", "El servidor de base de datos %1 ha cerrado la conexión"},
        {"could not connect to server", "No se puede conectar con el servidor de base de datos %1"},
        {"connection to server", "No se puede conectar con el servidor de base de datos %1"},
        {"password authentication failed", "El servidor de base de datos %1 no acepta el usuario o la contraseña"},
        {"attempt to write a readonly database", "No se puede escribir en la base de datos %1: es de solo lectura"},
        {"unable to open database file", "No se puede abrir el archivo de la base de datos %1"},
        {"file is not a database", "El archivo %1 no es una base de datos"},
        {"database disk image is malformed", "El archivo de la base de datos %1 está dañado"},
        {"database or disk is full", "No queda sitio en el disco de la base de datos %1"},
        {"disk I/O error", "Error de lectura o escritura en el disco de la base de datos %1"},
        {"out of memory", "La base de datos %1 se ha quedado sin memoria para esta operación"},
        {"no such table", "No se encuentra la tabla %2 en la base de datos %1"},
    };
    const auto told = [&](const char *sentence) {
        const QString s = QString::fromUtf8(sentence);
        if (s.contains(QLatin1String("%2")) && table.isEmpty())
            return QStringLiteral("Falta una tabla en la base de datos %1").arg(place());
        return s.contains(QLatin1String("%2")) ? s.arg(place(), table) : s.arg(place());
    };
    for (const Known &k : byState)
        if (code == QLatin1String(k.key))
            return told(k.sentence);
    for (const Known &k : byText)
        if (driverText.contains(QLatin1String(k.key), Qt::CaseInsensitive))
            return told(k.sentence);
    return QString();
}

QSqlQuery &Database::prepared(const QString &sqlText)
{
    ensureConnected();
    auto it = statements_.find(sqlText);
    if (it != statements_.end())
        return **it;
    auto *q = new QSqlQuery(db_);
    // On PostgreSQL a forward-only result is read a row at a time and is cut short by the
    // next statement on the connection, such as the savepoint released after each
    // statement inside a transaction: there the whole result is read at once.
    q->setForwardOnly(params_.dialect != Dialect::PostgreSQL);
    if (!q->prepare(sqlText)) {
        const DbError e = toError(q->lastError(), QString());
        delete q;
        throw e;
    }
    statements_.insert(sqlText, q);
    return *q;
}

// A savepoint keeps a failed statement (a write, or an edit's read of a row another
// workstation holds) from spoiling the transaction on PostgreSQL. The savepoint of the
// statement before is released in the same round trip that opens this one's, or by the
// commit, so a statement costs two round trips instead of three.
QString Database::openStatementSavepoint()
{
    if (params_.dialect != Dialect::PostgreSQL || !inTransaction_)
        return QString();
    const QString sp = QStringLiteral("kes_sp%1").arg(++savepointSeq_);
    const QString open = QStringLiteral("SAVEPOINT ") + sp;
    execDirect(openSavepoint_.isEmpty() ? open
                                        : QStringLiteral("RELEASE SAVEPOINT ") + std::exchange(openSavepoint_, {})
                                              + QStringLiteral("; ") + open);
    return sp;
}

void Database::undoStatementSavepoint(const QString &sp)
{
    if (lost_ || sp.isEmpty())
        return; // the savepoint went with the connection
    execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(sp));
}

void Database::exec(QSqlQuery &q, const QString &table)
{
    const QString sp = openStatementSavepoint();
    // A forward-only result is fetched row by row as it is read, and the next statement on
    // the connection would discard the rows not read yet: take the whole result at once.
    if (!sp.isEmpty())
        q.setForwardOnly(false);
    if (!q.exec()) {
        const DbError e = toError(q.lastError(), table);
        q.finish();
        undoStatementSavepoint(sp);
        throw e;
    }
    if (!sp.isEmpty())
        openSavepoint_ = sp;
}

// The settings as they were and the new ones in one round trip, and back in one more.
PlannerSetting::PlannerSetting(Database &db, std::initializer_list<std::pair<QString, QString>> settings, bool local)
    : db_(db), local_(local)
{
    if (db.dialect() != Dialect::PostgreSQL)
        return;
    QStringList was, set;
    for (const auto &s : settings) {
        names_ << s.first;
        was << QStringLiteral("current_setting(?)");
        set << QStringLiteral("set_config(?, ?, ?)");
    }
    try {
        QSqlQuery &q = db.prepared(QStringLiteral("SELECT %1, %2").arg(was.join(QStringLiteral(", ")), set.join(QStringLiteral(", "))));
        for (const auto &s : settings)
            q.addBindValue(s.first);
        for (const auto &s : settings) {
            q.addBindValue(s.first);
            q.addBindValue(s.second);
            q.addBindValue(local);
        }
        if (q.exec() && q.next())
            for (int i = 0; i < names_.size(); ++i)
                before_ << q.value(i).toString();
        q.finish();
    } catch (const DbError &) {
    }
}

PlannerSetting::~PlannerSetting()
{
    if (before_.isEmpty())
        return;
    try {
        QStringList set;
        for (int i = 0; i < names_.size(); ++i)
            set << QStringLiteral("set_config(?, ?, ?)");
        QSqlQuery &q = db_.prepared(QStringLiteral("SELECT ") + set.join(QStringLiteral(", ")));
        for (int i = 0; i < names_.size(); ++i) {
            q.addBindValue(names_[i]);
            q.addBindValue(before_[i]);
            q.addBindValue(local_);
        }
        q.exec();
        q.finish();
    } catch (...) {
    }
}

void Database::execRead(QSqlQuery &q, const QString &table)
{
    if (!q.exec()) {
        const DbError e = toError(q.lastError(), table);
        q.finish();
        throw e;
    }
}

namespace {

// A failure the client library reported, as the Qt driver reports one: its SQL state and
// the server's text.
QSqlError libpqError(PGconn *conn, const PGresult *res, bool reading = false)
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *text = res ? PQresultErrorMessage(res) : nullptr;
    if (!text || !*text)
        text = PQerrorMessage(conn);
    return QSqlError(reading ? QStringLiteral("No se han podido leer las filas") : QStringLiteral("No se han podido añadir las filas"),
                     QString::fromUtf8(text).trimmed(),
                     QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

// Reads the results of what the connection ran until none is left; the first failure, if any.
std::optional<QSqlError> drainResults(PGconn *conn)
{
    std::optional<QSqlError> failure;
    while (PGresult *res = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_COPY_IN) // still taking data after a failure to send it: give up the copy
            PQputCopyEnd(conn, "cancelado");
        else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failure)
            failure = libpqError(conn, res);
        PQclear(res);
        if (status == PGRES_COPY_IN && PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return failure;
}

} // namespace

PGconn *Database::copyConnection()
{
    if (params_.dialect != Dialect::PostgreSQL)
        return nullptr;
    ensureConnected();
    const QVariant h = db_.driver() ? db_.driver()->handle() : QVariant();
    // the driver names the handle by the client library's type or by the structure behind it
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    PGconn *conn = *static_cast<PGconn *const *>(h.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQisnonblocking(conn)
        || qstrcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") != 0)
        return nullptr;
    // the rows of a result the driver is still reading a row at a time are let go by the
    // driver's next statement, as any statement on the connection lets them go
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        execDirect(QStringLiteral("SELECT 1"));
    return conn;
}

QString Database::startCopy(PGconn *conn, const QString &copySql, bool reading, const QString &table)
{
    const QString sp = openStatementSavepoint();
    PGresult *started = PQexec(conn, copySql.toUtf8().constData());
    if (PQresultStatus(started) != (reading ? PGRES_COPY_OUT : PGRES_COPY_IN)) {
        const QSqlError err = libpqError(conn, started, reading);
        PQclear(started);
        drainResults(conn);
        throw copyFailed(err, table, sp);
    }
    PQclear(started);
    return sp;
}

DbError Database::copyFailed(const QSqlError &err, const QString &table, const QString &savepoint)
{
    const DbError e = toError(err, table);
    undoStatementSavepoint(savepoint);
    return e;
}

bool Database::copyOut(const QString &copySql, const std::function<void(const char *, int)> &take, const QString &table)
{
    PGconn *conn = copyConnection();
    if (!conn)
        return false;
    const QString sp = startCopy(conn, copySql, true, table);
    const auto fail = [&](const QSqlError &err) { return copyFailed(err, table, sp); };
    const auto endCopy = [&] { // whatever the server still sends is read and let go
        char *rest = nullptr;
        while (PQgetCopyData(conn, &rest, 0) > 0)
            PQfreemem(std::exchange(rest, nullptr));
    };
    try {
        for (;;) {
            char *row = nullptr;
            const int n = PQgetCopyData(conn, &row, 0);
            if (n < 0)
                break; // -1: the copy is over; -2: failed, said by the result below
            const std::unique_ptr<char, decltype(&PQfreemem)> hold(row, &PQfreemem);
            take(row, n > 0 && row[n - 1] == '\n' ? n - 1 : n);
        }
    } catch (...) {
        // the rest of the copy is read off the connection so that it can go on
        endCopy();
        drainResults(conn);
        undoStatementSavepoint(sp);
        throw;
    }
    if (const std::optional<QSqlError> failure = drainResults(conn))
        throw fail(*failure);
    if (PQstatus(conn) == CONNECTION_BAD)
        throw fail(libpqError(conn, nullptr, true));
    if (!sp.isEmpty())
        openSavepoint_ = sp;
    return true;
}

bool Database::copyIn(const QString &copySql, const std::function<bool(QByteArray &)> &feed, const QString &table)
{
    PGconn *conn = copyConnection();
    if (!conn)
        return false;
    const QString sp = startCopy(conn, copySql, false, table);
    const auto fail = [&](const QSqlError &err) { return copyFailed(err, table, sp); };

    QByteArray buffer;
    buffer.reserve(512 * 1024);
    bool sent = true;
    try {
        bool more = true;
        while (more && sent) {
            buffer.resize(0); // keeps what it holds for the next piece
            more = feed(buffer);
            if (!buffer.isEmpty())
                sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
        }
    } catch (...) {
        // what went is thrown away by the server with the copy
        PQputCopyEnd(conn, "cancelado");
        drainResults(conn);
        undoStatementSavepoint(sp);
        throw;
    }
    std::optional<QSqlError> failure;
    if (!sent || PQputCopyEnd(conn, nullptr) != 1)
        failure = libpqError(conn, nullptr);
    if (const std::optional<QSqlError> server = drainResults(conn); server && (!failure || !server->nativeErrorCode().isEmpty()))
        failure = server; // the server's reason rather than a broken pipe
    if (failure)
        throw fail(*failure);
    if (!sp.isEmpty())
        openSavepoint_ = sp;
    return true;
}

sqlite3_stmt *Database::sqliteStatement(const QString &sqlText)
{
    if (params_.dialect != Dialect::SQLite)
        return nullptr;
    auto it = sqliteStatements_.constFind(sqlText);
    if (it != sqliteStatements_.constEnd())
        return *it;
    sqlite3_stmt *st = newSqliteStatement(sqlText, true);
    if (st)
        sqliteStatements_.insert(sqlText, st);
    return st;
}

sqlite3 *Database::sqliteConnection()
{
    if (params_.dialect != Dialect::SQLite)
        return nullptr;
    ensureConnected();
    const QVariant h = db_.driver() ? db_.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

int Database::sqliteVariableLimit()
{
    if (params_.dialect != Dialect::SQLite)
        return 0;
    sqlite3 *conn = sqliteConnection();
    return conn ? sqlite3_limit(conn, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

sqlite3_stmt *Database::newSqliteStatement(const QString &sqlText, bool persistent)
{
    sqlite3 *conn = sqliteConnection();
    if (!conn)
        return nullptr;
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sqlText.toUtf8();
    const int rc = sqlite3_prepare_v3(conn, utf8.constData(), int(utf8.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(conn));
        sqlite3_finalize(st);
        throw toError(QSqlError(msg, msg, QSqlError::StatementError, QString::number(rc)), QString());
    }
    return st;
}

void Database::execDirect(const QString &sqlText, const QString &table)
{
    ensureConnected();
    QSqlQuery q(db_);
    if (!q.exec(sqlText))
        throw toError(q.lastError(), table);
}

void Database::notifyWritten(const QString &sqlName)
{
    invalidateLookups(sqlName);
    emit tableWritten(sqlName);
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

namespace {
// Serialises workstations that create the same schema objects at once (the second key is
// the schema's: a database kept in another schema of the same server starts meanwhile).
constexpr qint32 kSchemaLock = 1262834516;
// One workstation at a time prunes a schema's change log; the others skip it. Databases kept
// in other schemas of the same server prune on their own (the second key is the schema's).
constexpr qint32 kPruneLock = 1262834517;
// Rows of the change log read at once; beyond them a reader takes every table as changed.
constexpr int kChangesAtOnce = 20000;
// How often a connection prunes the change log as it reads it; and how soon after bulk work
// (or while rows below the floor wait for the readers still reading them).
constexpr qint64 kPruneEveryMs = 10 * 60 * 1000;
constexpr qint64 kPruneSoonMs = 60 * 1000;

// PostgreSQL: the marks transactions write as they begin, by the writing connection's key
// and the transaction's number on it.
QString commitMarksSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"__commits\" (\"owner\" bigint NOT NULL, \"seq\" bigint NOT NULL, "
                          "\"at\" timestamptz NOT NULL DEFAULT now(), PRIMARY KEY (\"owner\", \"seq\"))");
}
} // namespace

void Database::ensureCommitMarks()
{
    if (commitMarksReady_ || params_.dialect != Dialect::PostgreSQL)
        return;
    // two workstations making it at once: the one that loses finds it made on its second try
    for (int attempt = 0;; ++attempt) {
        try {
            execDirect(commitMarksSql());
            break;
        } catch (const DbError &) {
            if (attempt > 0 || lost_)
                throw;
        }
    }
    commitMarksReady_ = true;
}

QVector<Database::SchemaObject> Database::changeLogObjects() const
{
    if (params_.dialect == Dialect::PostgreSQL) {
        return {
            {QStringLiteral("__changes"),
             {QStringLiteral("CREATE TABLE IF NOT EXISTS \"__changes\" ("
                             "\"seq\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                             "\"tbl\" text COLLATE \"C\" NOT NULL, \"rid\" bigint NOT NULL, "
                             "\"xid\" xid8 NOT NULL DEFAULT pg_current_xact_id(), "
                             "\"at\" timestamptz NOT NULL DEFAULT clock_timestamp())")}},
            {QStringLiteral("__changes__xid"),
             {QStringLiteral("CREATE INDEX IF NOT EXISTS \"__changes__xid\" ON \"__changes\" (\"xid\")")}},
            {QStringLiteral("__change_floor"),
             {QStringLiteral("CREATE TABLE IF NOT EXISTS \"__change_floor\" (\"one\" integer PRIMARY KEY "
                             "CHECK (\"one\" = 1), \"seq\" bigint NOT NULL)"),
              QStringLiteral("INSERT INTO \"__change_floor\" VALUES (1, 0) ON CONFLICT DO NOTHING")}},
            // each transaction's mark (see Database::commit)
            {QStringLiteral("__commits"), {commitMarksSql()}},
            // Its statement is the same for every row written: planned once per session, not
            // again for each row as the session's own setting (every run planned) would have it.
            // The setting is its shape: a function made without it is made again at start-up.
            {QStringLiteral("__log_change"),
             {QStringLiteral("CREATE OR REPLACE FUNCTION \"__log_change\"() RETURNS trigger LANGUAGE plpgsql "
                             "SET plan_cache_mode = force_generic_plan AS $f$ "
                             "BEGIN IF TG_OP = 'DELETE' THEN "
                             "INSERT INTO \"__changes\" (\"tbl\", \"rid\") VALUES (TG_TABLE_NAME, OLD.\"__rid\"); "
                             "ELSE INSERT INTO \"__changes\" (\"tbl\", \"rid\") VALUES (TG_TABLE_NAME, NEW.\"__rid\"); "
                             "END IF; RETURN NULL; END $f$")},
             QStringLiteral("F:plan_cache_mode=force_generic_plan")},
        };
    }
    return {
        {QStringLiteral("__changes"),
         {QStringLiteral("CREATE TABLE IF NOT EXISTS \"__changes\" (\"seq\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "\"tbl\" TEXT NOT NULL, \"rid\" INTEGER NOT NULL, "
                         "\"at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', 'now') AS INTEGER)))")}},
        {QStringLiteral("__change_floor"),
         {QStringLiteral("CREATE TABLE IF NOT EXISTS \"__change_floor\" (\"one\" INTEGER PRIMARY KEY "
                         "CHECK (\"one\" = 1), \"seq\" INTEGER NOT NULL)"),
          QStringLiteral("INSERT OR IGNORE INTO \"__change_floor\" VALUES (1, 0)")}},
    };
}

QVector<Database::SchemaObject> Database::tableObjects(const TableDef &def) const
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

    QVector<SchemaObject> out;
    const QString temp = def.temporary ? QStringLiteral("TEMP ") : QString();
    out.append({def.sqlName,
                {QStringLiteral("CREATE %1TABLE IF NOT EXISTS %2 (%3)").arg(temp, t, cols.join(QStringLiteral(", ")))}});

    auto indexName = [&](const QString &suffix) { return def.sqlName + QLatin1String("__") + suffix.toLower(); };
    auto indexRef = [&](const QString &name) {
        if (!pg && def.temporary)
            return QStringLiteral("\"temp\".") + quote(name);
        return quote(name);
    };
    // An index in the order of the views that read it: ascending columns with the blanks
    // first and descending ones with the blanks last, as Table orders them, the row id last.
    // SQLite keeps the row id at the end of every index and puts the blanks first already;
    // PostgreSQL needs both spelled out, or a view's page sorts every row past its key.
    struct IndexColumn {
        QString name;
        bool desc;
    };
    auto addIndex = [&](const QString &name, bool unique, const QVector<IndexColumn> &cols) {
        // A unique index cannot end with the row id: on PostgreSQL it keeps the engine's own
        // order, as plain statements ordered by the key read it, and a twin gives the views
        // theirs, so that rows with equal (blank) keys page by an index too.
        const bool viewOrder = pg && !unique;
        QStringList c, shape;
        for (const IndexColumn &col : cols) {
            // the flags of pg_index.indoption: 1 descending, 2 blanks first
            if (viewOrder) {
                c << quote(col.name) + (col.desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
                shape << col.name + (col.desc ? QStringLiteral("/1") : QStringLiteral("/2"));
            } else {
                c << quote(col.name) + (col.desc ? QStringLiteral(" DESC") : QString());
                shape << col.name + (col.desc ? (pg ? QStringLiteral("/3") : QStringLiteral("/1")) : QStringLiteral("/0"));
            }
        }
        if (viewOrder) {
            c << QStringLiteral("\"__rid\"");
            shape << QStringLiteral("__rid/0");
        }
        out.append({name,
                    {QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                         .arg(unique ? QStringLiteral("UNIQUE ") : QString(), indexRef(name), t, c.join(QStringLiteral(", ")))},
                    (unique ? QStringLiteral("U:") : QStringLiteral("I:")) + shape.join(QLatin1Char(','))});
    };
    auto addKeyIndex = [&](const QString &suffix, bool unique, const QVector<IndexColumn> &cols) {
        addIndex(indexName(suffix), unique, cols);
        if (pg && unique)
            addIndex(indexName(suffix + QLatin1String("_order")), false, cols);
    };
    if (!def.primaryKey.isEmpty()) {
        QVector<IndexColumn> cols;
        for (const QString &f : def.primaryKey)
            cols.append({def.findField(f) ? def.findField(f)->name : f, false});
        addKeyIndex(QStringLiteral("pk"), true, cols);
    }
    for (const IndexDef &i : def.indexes) {
        QVector<IndexColumn> cols;
        for (const QString &f : i.fields) {
            const FieldDef *fd = def.findField(f);
            const QString name = fd ? fd->name : f;
            const bool sk = i.nameOrder && fd && isTextType(fd->type);
            cols.append({sk ? TableDef::sortKeyColumn(name) : name, i.descending.contains(f, Qt::CaseInsensitive)});
        }
        addKeyIndex(i.name, i.unique, cols);
    }
    if (!pg) {
        // a new row's counter is 1 + the highest stored: with an index that is one seek, not
        // a scan of the whole table on every insert
        for (const FieldDef &f : def.fields)
            if (f.type == FieldType::AutoInc)
                addIndex(indexName(QStringLiteral("ai_") + f.name), false, {{f.name, false}});
    }
    if (!def.temporary) {
        // every write appends the row id to the change log
        if (pg) {
            const QString name = def.sqlName + QLatin1String("__chg");
            out.append({name, {QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 "
                                              "FOR EACH ROW EXECUTE FUNCTION \"__log_change\"()")
                                   .arg(quote(name), t)}});
        } else {
            const QString lit = QLatin1Char('\'') + def.sqlName + QLatin1Char('\'');
            for (const char *ev : {"INSERT", "UPDATE", "DELETE"}) {
                const QString event = QString::fromLatin1(ev);
                const QString name = def.sqlName + QLatin1String("__c") + event.left(3).toLower();
                out.append({name, {QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN "
                                                  "INSERT INTO \"__changes\" (\"tbl\", \"rid\") VALUES (%4, %5.\"__rid\"); END")
                                       .arg(quote(name), event, t, lit,
                                            event == QLatin1String("DELETE") ? QStringLiteral("OLD")
                                                                             : QStringLiteral("NEW"))}});
            }
        }
    }
    return out;
}

QStringList Database::objectNames(const TableDef &def) const
{
    QStringList out;
    for (const SchemaObject &o : tableObjects(def))
        out << o.name;
    return out;
}

QStringList Database::declaredIndexNames(const TableDef &def) const
{
    QStringList out;
    for (const SchemaObject &o : tableObjects(def))
        if (!o.shape.isEmpty())
            out << o.name;
    return out;
}

// Triggers of earlier versions that bumped one row per table, a row every writer waited on.
QStringList Database::obsoleteObjectSql(const TableDef &def, const QSet<QString> &existing) const
{
    QStringList out;
    if (def.temporary)
        return out;
    if (params_.dialect == Dialect::PostgreSQL) {
        const QString name = def.sqlName + QLatin1String("__ver");
        if (existing.contains(name))
            out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(quote(name), quote(def.sqlName));
    } else {
        for (const char *ev : {"insert", "update", "delete"}) {
            const QString name = def.sqlName + QLatin1String("__v") + QString::fromLatin1(ev);
            if (existing.contains(name))
                out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quote(name));
        }
    }
    return out;
}

// A query of the database's catalogue, run: the PostgreSQL text or the SQLite one.
QSqlQuery Database::catalogueQuery(const QString &pgSql, const QString &sqliteSql)
{
    ensureConnected();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(params_.dialect == Dialect::PostgreSQL ? pgSql : sqliteSql))
        throw toError(q.lastError(), QString());
    return q;
}

QSet<QString> Database::existingObjects()
{
    QSqlQuery q = catalogueQuery(
        QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = to_regnamespace(current_schema()) "
                       "UNION ALL SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                       "WHERE c.relnamespace = to_regnamespace(current_schema()) AND NOT t.tgisinternal "
                       "UNION ALL SELECT p.proname FROM pg_proc p "
                       "WHERE p.pronamespace = to_regnamespace(current_schema())"),
        QStringLiteral("SELECT name FROM sqlite_master"));
    QSet<QString> out;
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

// The shape of every index of the database's own tables, and of its functions, as
// SchemaObject gives it.
QHash<QString, QString> Database::existingShapes()
{
    QSqlQuery q = catalogueQuery(
        QStringLiteral("SELECT c.relname, i.indisunique, a.attname, i.indoption[k] FROM pg_index i "
                       "JOIN pg_class c ON c.oid = i.indexrelid "
                       "CROSS JOIN LATERAL generate_series(0, i.indnkeyatts - 1) k "
                       "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[k] "
                       "WHERE c.relnamespace = to_regnamespace(current_schema()) ORDER BY c.relname, k"),
        QStringLiteral("SELECT il.name, il.\"unique\", x.name, x.\"desc\" FROM sqlite_master m "
                       "JOIN pragma_index_list(m.name) il JOIN pragma_index_xinfo(il.name) x "
                       "WHERE m.type = 'table' AND x.key = 1 ORDER BY il.name, x.seqno"));
    QHash<QString, QString> out;
    while (q.next()) {
        QString &shape = out[q.value(0).toString()];
        if (shape.isEmpty())
            shape = q.value(1).toBool() ? QStringLiteral("U:") : QStringLiteral("I:");
        else
            shape += QLatin1Char(',');
        shape += q.value(2).toString() + QLatin1Char('/') + QString::number(q.value(3).toInt());
    }
    if (params_.dialect == Dialect::PostgreSQL) {
        // a function's settings
        QSqlQuery f = catalogueQuery(QStringLiteral("SELECT p.proname, array_to_string(p.proconfig, ',') FROM pg_proc p "
                                                    "WHERE p.pronamespace = to_regnamespace(current_schema())"),
                                     QString());
        while (f.next())
            out.insert(f.value(0).toString(), QStringLiteral("F:") + f.value(1).toString());
    }
    return out;
}

// Runs the statements that create what is missing, in one short transaction of their own
// (a work table of this connection needs none: it locks nothing another workstation uses).
void Database::runSchemaStatements(const QStringList &statements, bool shared)
{
    if (statements.isEmpty())
        return;
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    const bool own = shared && !inTransaction_;
    if (own)
        execDirect(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (own && pg) {
            const auto [k1, k2] = schemaLock(params_.schema);
            execDirect(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(k1).arg(k2));
        }
        for (const QString &s : statements)
            execDirect(s);
        if (own)
            execDirect(QStringLiteral("COMMIT"));
    } catch (...) {
        if (own)
            rollbackQuietly();
        throw;
    }
}

void Database::ensureObjects(const QVector<const TableDef *> &defs)
{
    // Read the catalogue first: what exists as declared is left alone, so a start takes no
    // lock on a table another workstation is writing.
    const QSet<QString> existing = existingObjects();
    const QHash<QString, QString> shapes = existingShapes();
    QStringList shared;
    for (const SchemaObject &o : changeLogObjects())
        // missing, or a function of an earlier version (replaced in place: its triggers stay)
        if (!existing.contains(o.name) || (!o.shape.isEmpty() && shapes.value(o.name, o.shape) != o.shape))
            shared << o.sql;
    runSchemaStatements(shared, true);
    commitMarksReady_ = params_.dialect == Dialect::PostgreSQL;
    for (const TableDef *def : defs) {
        QStringList sql;
        for (const SchemaObject &o : tableObjects(*def)) {
            if (def->temporary || !existing.contains(o.name)) {
                sql << o.sql;
            } else if (!o.shape.isEmpty() && shapes.value(o.name, o.shape) != o.shape) {
                // an index of an earlier version, in another order: made again as declared
                sql << QStringLiteral("DROP INDEX IF EXISTS %1").arg(quote(o.name)) << o.sql;
            }
        }
        sql << obsoleteObjectSql(*def, existing);
        runSchemaStatements(sql, !def->temporary);
        if (def->temporary)
            workTables_.insert(def->sqlName);
    }
}

void Database::ensureTable(const TableDef &def) { ensureObjects({&def}); }

void Database::ensureSchema()
{
    if (!catalog_)
        return;
    QVector<const TableDef *> defs;
    for (const TableDef &d : catalog_->tables())
        defs << &d;
    ensureObjects(defs);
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
    // asked on every table's open: the statement is prepared once per connection (on
    // PostgreSQL a fresh one was three round trips: prepare, run and drop)
    QSqlQuery &q = prepared(params_.dialect == Dialect::SQLite
                                ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? "
                                                 "UNION SELECT name FROM sqlite_temp_master WHERE type='table' AND name=?")
                                : QStringLiteral("SELECT to_regclass(quote_ident(?)) IS NOT NULL"));
    q.addBindValue(sqlName);
    if (params_.dialect == Dialect::SQLite)
        q.addBindValue(sqlName);
    if (!q.exec()) {
        const DbError e = toError(q.lastError(), sqlName);
        q.finish();
        throw e;
    }
    const bool exists = q.next() && (params_.dialect == Dialect::SQLite || q.value(0).toBool());
    q.finish();
    return exists;
}

QStringList Database::indexNames(const QString &sqlName)
{
    ensureConnected();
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

namespace {
// The transactions in progress of a PostgreSQL snapshot ("xmin:xmax:xid,xid").
QVector<qint64> openTransactions(const QString &snapshot)
{
    QVector<qint64> out;
    const QStringList parts = snapshot.split(QLatin1Char(':'));
    if (parts.size() == 3)
        for (const QString &x : parts[2].split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << x.toLongLong();
    return out;
}

QString bigintArray(const QVector<qint64> &values)
{
    QStringList s;
    for (const qint64 v : values)
        s << QString::number(v);
    return QLatin1Char('{') + s.join(QLatin1Char(',')) + QLatin1Char('}');
}
} // namespace

// A sequence is taken when a writer appends, but writers commit in any order: a reader
// that only remembered the highest sequence would skip a lower one committed later. So a
// mark also keeps the transactions that were still open (PostgreSQL), and the next read
// takes their rows whatever their sequence. SQLite has one writer at a time.
ChangeMark Database::changeMark()
{
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    QSqlQuery &q = prepared(
        pg ? QStringLiteral("SELECT pg_current_snapshot()::text, "
                            "GREATEST(f.\"seq\", (SELECT max(\"seq\") FROM \"__changes\")) FROM \"__change_floor\" f")
           : QStringLiteral("SELECT '', max(f.\"seq\", COALESCE((SELECT max(\"seq\") FROM \"__changes\"), 0)) "
                            "FROM \"__change_floor\" f"));
    exec(q);
    ChangeMark m;
    if (q.next()) {
        m.open = openTransactions(q.value(0).toString());
        m.seq = q.value(1).toLongLong();
    }
    q.finish();
    return m;
}

Changes Database::changesSince(ChangeMark &mark)
{
    if (!inTransaction_
        && (!lastPrune_.isValid() || lastPrune_.elapsed() > (pruneSoon_ ? kPruneSoonMs : kPruneEveryMs))) {
        try {
            pruneChanges();
        } catch (const DbError &) {
            // pruning is housekeeping: the next read tries again
        }
    }
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    // One statement, so the snapshot, the floor and the rows agree. The rows past the mark
    // and those of the transactions open then are read apart, each from its own index:
    // asked together (an OR) the server read the whole log whenever it planned without
    // the values. A row in both comes twice and counts once.
    QSqlQuery &q = prepared(
        (pg ? QStringLiteral("SELECT pg_current_snapshot()::text, f.\"seq\", (SELECT max(\"seq\") FROM \"__changes\"), "
                             "c.\"seq\", c.\"tbl\", c.\"rid\" FROM \"__change_floor\" f LEFT JOIN "
                             "((SELECT \"seq\", \"tbl\", \"rid\" FROM \"__changes\" WHERE \"seq\" > ? ORDER BY \"seq\" LIMIT %1) "
                             "UNION ALL (SELECT \"seq\", \"tbl\", \"rid\" FROM \"__changes\" "
                             "WHERE \"xid\" = ANY(CAST(? AS xid8[])))) c ON true ORDER BY c.\"seq\" LIMIT %1")
            : QStringLiteral("SELECT '', f.\"seq\", (SELECT max(\"seq\") FROM \"__changes\"), "
                             "c.\"seq\", c.\"tbl\", c.\"rid\" FROM \"__change_floor\" f LEFT JOIN \"__changes\" c "
                             "ON c.\"seq\" > ? ORDER BY c.\"seq\" LIMIT %1"))
            .arg(kChangesAtOnce + 1));
    q.bindValue(0, mark.seq);
    if (pg)
        q.bindValue(1, bigintArray(mark.open));
    exec(q);
    Changes out;
    QString snapshot;
    qint64 floor = 0, top = 0;
    int n = 0;
    while (q.next()) {
        if (n++ == 0) {
            snapshot = q.value(0).toString();
            floor = q.value(1).toLongLong();
            top = q.value(2).toLongLong();
        }
        if (q.isNull(3))
            continue;
        if (n > kChangesAtOnce) {
            out.everything = true;
            pruneSoon_ = true; // bulk work: the log is kept small
            break;
        }
        out.rows[q.value(4).toString()].insert(q.value(5).toLongLong());
    }
    q.finish();
    if (mark.seq < floor) // pruned before this reader came back
        out.everything = true;
    if (out.everything)
        out.rows.clear();
    mark.seq = std::max({mark.seq, floor, top});
    mark.open = openTransactions(snapshot);
    return out;
}

std::pair<qint32, qint32> Database::pruneLock(const QString &schema)
{
    return {kPruneLock, static_cast<qint32>(stableHash(schema))};
}

std::pair<qint32, qint32> Database::schemaLock(const QString &schema)
{
    return {kSchemaLock, static_cast<qint32>(stableHash(schema))};
}

int Database::pruneChanges(int keepSeconds)
{
    if (inTransaction_)
        return 0; // would hold its deletions until the booking ends
    lastPrune_.start();
    const bool pg = params_.dialect == Dialect::PostgreSQL;
    auto run = [&](const QString &sqlText, const QVariantList &binds = {}) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.prepare(sqlText))
            throw toError(q.lastError(), QStringLiteral("__changes"));
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            throw toError(q.lastError(), QStringLiteral("__changes"));
        return q;
    };
    execDirect(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    int removed = 0;
    try {
        if (pg) {
            const auto [k1, k2] = pruneLock(params_.schema);
            QSqlQuery got = run(QStringLiteral("SELECT pg_try_advisory_xact_lock(%1, %2)").arg(k1).arg(k2));
            if (!got.next() || !got.value(0).toBool()) {
                rollbackQuietly(); // another workstation is pruning
                return 0;
            }
        }
        // Writers only append, so removing old rows never waits on them nor they on it.
        // The floor rises past the rows older than `keepSeconds` and past all but the
        // newest kChangesAtOnce rows: a reader behind those would read more than it can
        // tell row by row and take every table as changed, as one behind the floor does,
        // so bulk work leaves a log of that size. The rows above the bound are few, so
        // finding the old ones among them reads no more.
        const QString beyondBound =
            QStringLiteral("(SELECT \"seq\" FROM \"__changes\" ORDER BY \"seq\" DESC LIMIT 1 OFFSET %1)").arg(kChangesAtOnce);
        run(pg ? QStringLiteral("UPDATE \"__change_floor\" SET \"seq\" = GREATEST(\"seq\", %1, (SELECT max(\"seq\") "
                                "FROM \"__changes\" WHERE \"seq\" > COALESCE(%1, 0) "
                                "AND \"at\" < clock_timestamp() - make_interval(secs => ?)))")
                     .arg(beyondBound)
               : QStringLiteral("UPDATE \"__change_floor\" SET \"seq\" = max(\"seq\", COALESCE(%1, 0), COALESCE((SELECT "
                                "max(\"seq\") FROM \"__changes\" WHERE \"seq\" > COALESCE(%1, 0) "
                                "AND \"at\" < CAST(strftime('%s', 'now') AS INTEGER) - ?), 0))")
                     .arg(beyondBound),
            {keepSeconds});
        // On PostgreSQL a reader also reads the rows of the transactions open when it last
        // read, whatever their place: the rows below the floor of a transaction that ended
        // since the last pruning stay until the next one, so every reader still reading
        // has met them. (Rows older than `keepSeconds` go whatever wrote them.)
        QSqlQuery del = run(pg ? QStringLiteral("DELETE FROM \"__changes\" WHERE \"seq\" <= (SELECT \"seq\" FROM \"__change_floor\") "
                                                "AND (\"at\" < clock_timestamp() - make_interval(secs => ?) "
                                                "OR pg_visible_in_snapshot(\"xid\", CAST(? AS pg_snapshot)))")
                               : QStringLiteral("DELETE FROM \"__changes\" WHERE \"seq\" <= (SELECT \"seq\" FROM \"__change_floor\")"),
                            pg ? QVariantList{keepSeconds, lastPruneSnapshot_.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                                        : QVariant(lastPruneSnapshot_)}
                               : QVariantList{});
        removed = del.numRowsAffected();
        // what is left below the floor is pruned soon after
        QSqlQuery left = run(pg ? QStringLiteral("SELECT pg_current_snapshot()::text, (SELECT min(\"seq\") FROM \"__changes\") "
                                                 "<= (SELECT \"seq\" FROM \"__change_floor\")")
                                : QStringLiteral("SELECT '', (SELECT min(\"seq\") FROM \"__changes\") "
                                                 "<= (SELECT \"seq\" FROM \"__change_floor\")"));
        const bool more = left.next() && left.value(1).toBool();
        const QString snapshot = left.value(0).toString();
        left.finish();
        // the marks of transactions a week old: each connection removes its own as they
        // are settled, but not those of a program that ended without another booking
        if (pg && commitMarksReady_)
            run(QStringLiteral("DELETE FROM \"__commits\" WHERE \"at\" < now() - interval '7 days'"));
        execDirect(QStringLiteral("COMMIT"));
        lastPruneSnapshot_ = snapshot;
        pruneSoon_ = more;
    } catch (...) {
        rollbackQuietly();
        throw;
    }
    return removed;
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

namespace {

// The key values of a lookup coerced to its key fields, and the text its cache knows them
// by; false when a key value is blank (its results are blanks). Key fields must be known.
bool lookupKeyOf(const LookupSource &src, const QVariant *keyValues, int count, QVarLengthArray<QVariant, 4> *keys,
                 QString *valueKey)
{
    const int n = int(src.keyDefs.size());
    for (int i = 0; i < n; ++i) {
        QVariant v = coerce(*src.keyDefs[i], i < count ? keyValues[i] : QVariant());
        if (v.isNull() || !v.isValid())
            return false;
        if (n == 1) {
            *valueKey = valueToString(v);
        } else {
            *valueKey += valueToString(v);
            *valueKey += QChar(0x1f);
        }
        if (keys)
            keys->append(std::move(v));
    }
    return true;
}

// Up to this many results a lookup keeps; past them it starts again.
constexpr qsizetype kLookupRowsKept = 20000;

} // namespace

// The other lookups on the same table and key (a member's bank fields, say) are read by the
// same statement as this one: a row's lookups cost one query, not one each. The columns
// read are those of every lookup of the group.
QVector<LookupSource *> Database::lookupGroup(LookupSource *src, QVector<const FieldDef *> *cols)
{
    const TableDef &def = *src->def;
    for (int i = 0; i < src->resultDefs.size(); ++i)
        if (!src->resultDefs[i])
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(src->resultFields[i]),
                          def.sqlName);
    QVector<LookupSource *> group;
    *cols = QVector<const FieldDef *>(src->resultDefs.cbegin(), src->resultDefs.cend());
    const auto sameTable = lookupsByTable_.constFind(def.sqlName);
    if (sameTable != lookupsByTable_.constEnd())
        for (LookupSource *s : *sameTable) {
            if (s == src || s->sqlText.isEmpty() || s->keyDefs != src->keyDefs)
                continue;
            group << s;
            for (const FieldDef *f : s->resultDefs)
                if (!cols->contains(f))
                    *cols << f;
        }
    return group;
}

const QVariantList &Database::lookupRow(LookupSource *src, const QVariant *keyValues, int count)
{
    const TableDef &def = *src->def;
    for (int i = 0; i < src->keyDefs.size(); ++i)
        if (!src->keyDefs[i])
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(src->keyFields[i]), def.sqlName);
    QVarLengthArray<QVariant, 4> keys;
    QString valueKey;
    if (!lookupKeyOf(*src, keyValues, count, &keys, &valueKey))
        return src->blank;
    auto hit = src->rows.constFind(valueKey);
    if (hit != src->rows.constEnd())
        return *hit;

    QVector<const FieldDef *> cols;
    const QVector<LookupSource *> group = lookupGroup(src, &cols);
    QString sqlText = src->sqlText;
    if (!group.isEmpty()) {
        QStringList names, where;
        for (const FieldDef *f : cols)
            names << quote(f->name);
        for (const FieldDef *f : src->keyDefs)
            where << quote(f->name) + QStringLiteral(" = ?");
        sqlText = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"__rid\" LIMIT 1")
                      .arg(names.join(QStringLiteral(", ")), quote(def.sqlName), where.join(QStringLiteral(" AND ")));
    }
    QSqlQuery &q = prepared(sqlText);
    for (int i = 0; i < keys.size(); ++i)
        q.bindValue(i, toSql(src->keyDefs[i]->type, keys[i], dialect()));
    exec(q, def.sqlName);
    const bool found = q.next();
    const auto take = [&](LookupSource *s) -> const QVariantList & {
        QVariantList out = s->blank;
        if (found)
            for (int i = 0; i < s->resultDefs.size(); ++i)
                out[i] = fromSql(s->resultDefs[i]->type, q.value(int(cols.indexOf(s->resultDefs[i]))));
        if (s->rows.size() > kLookupRowsKept)
            s->rows.clear();
        return *s->rows.insert(valueKey, out);
    };
    for (LookupSource *s : group)
        take(s);
    const QVariantList &out = take(src);
    q.finish();
    return out;
}

bool Database::lookupCached(LookupSource *src, const QVariant *keyValues, int count)
{
    for (const FieldDef *f : src->keyDefs)
        if (!f)
            return false; // lookupRow tells
    QString valueKey;
    return !lookupKeyOf(*src, keyValues, count, nullptr, &valueKey) || src->rows.contains(valueKey);
}

void Database::prefetchLookups(LookupSource *src, const QVariantList &keyValues)
{
    if (src->keyDefs.size() != 1 || !src->keyDefs[0] || src->sqlText.isEmpty())
        return;
    const FieldDef &keyDef = *src->keyDefs[0];
    // the key values not had yet, each once, by the text the cache knows them by
    QHash<QString, QVariant> wanted;
    for (const QVariant &k : keyValues) {
        QVarLengthArray<QVariant, 4> key;
        QString valueKey;
        if (lookupKeyOf(*src, &k, 1, &key, &valueKey) && !src->rows.contains(valueKey))
            wanted.insert(valueKey, key[0]);
    }
    if (wanted.size() < 2)
        return; // one is read by lookupRow as it stands
    QVector<const FieldDef *> cols;
    const QVector<LookupSource *> group = lookupGroup(src, &cols);
    QStringList names{quote(keyDef.name)};
    for (const FieldDef *f : cols)
        names << quote(f->name);
    const QString marks = QStringLiteral("?,").repeated(int(wanted.size()) - 1) + QLatin1Char('?');
    // the first row of each key by row id, as lookupRow takes it
    QSqlQuery &q = prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4) ORDER BY \"__rid\"")
                                .arg(names.join(QStringLiteral(", ")), quote(src->def->sqlName), quote(keyDef.name), marks));
    int b = 0;
    for (const QVariant &k : std::as_const(wanted))
        q.bindValue(b++, toSql(keyDef.type, k, dialect()));
    exec(q, src->def->sqlName);
    QVector<LookupSource *> all = group;
    all << src;
    for (LookupSource *s : all)
        if (s->rows.size() + wanted.size() > kLookupRowsKept)
            s->rows.clear();
    QSet<QString> taken;
    while (q.next()) {
        const QVariant stored = fromSql(keyDef.type, q.value(0));
        QString valueKey;
        if (!lookupKeyOf(*src, &stored, 1, nullptr, &valueKey) || !wanted.contains(valueKey) || taken.contains(valueKey))
            continue;
        taken.insert(valueKey);
        for (LookupSource *s : all) {
            QVariantList out = s->blank;
            for (int i = 0; i < s->resultDefs.size(); ++i)
                out[i] = fromSql(s->resultDefs[i]->type, q.value(1 + int(cols.indexOf(s->resultDefs[i]))));
            s->rows.insert(valueKey, out);
        }
    }
    q.finish();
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
