// Opening the database and losing it: one program per embedded file, a server that never
// answers, a server connection that goes away, failures told in Spanish.

#include "commit_cut.h"
#include "crash_reuse.h"
#include "db_fixture.h"
#include "engine/bulk.h"
#include "engine/drivertext.h"
#include "engine/transaction.h"
#include "own_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace engine;

namespace {

Catalog oneTable()
{
    Catalog c;
    c.add(TableDef(QStringLiteral("socios.db")).flt(QStringLiteral("Codigo")).key({QStringLiteral("Codigo")}));
    return c;
}

void addRow(Database &db, double code)
{
    Table t(db, QStringLiteral("socios.db"));
    t.open();
    t.append();
    t[QStringLiteral("Codigo")].setValue(code);
    t.post();
}

int rows(Database &db)
{
    Table t(db, QStringLiteral("socios.db"));
    t.open();
    return t.recordCount();
}

// What a second program prints when it opens the file named by KESTROVA_SECOND_PROGRAM.
const char *const kSecondProgram = "KESTROVA_SECOND_PROGRAM";

TEST(OneProgram, ASecondProgramOpeningTheSameFileIsRefusedByNameAndTheFirstGoesOn)
{
    testutil::ensureApp();
    const QString asSecond = qEnvironmentVariable(kSecondProgram);
    if (!asSecond.isEmpty()) {
        try {
            Database db(ConnectionParams::sqlite(asSecond));
            std::cout << "ABIERTA" << std::endl;
        } catch (const DbError &e) {
            std::cout << e.message().toStdString() << std::endl;
        }
        return;
    }
    auto secondProgram = [](const QString &path) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSecondProgram), path);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OneProgram.ASecondProgramOpeningTheSameFileIsRefusedByNameAndTheFirstGoesOn")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kestrova.sqlite"));
    const Catalog catalog = oneTable();
    auto first = std::make_unique<Database>(ConnectionParams::sqlite(path), &catalog);
    first->ensureSchema();
    addRow(*first, 1);
    auto sameProgram = std::make_unique<Database>(ConnectionParams::sqlite(path), &catalog);
    EXPECT_EQ(rows(*sameProgram), 1) << "one program may open the file more than once";

    const QString told = secondProgram(path);
    EXPECT_TRUE(told.contains(QStringLiteral("está abierta en otro programa"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))) << told.toStdString();

    // The same file reached through a link, to the file or to its folder, is the same file.
    const QString linkToFile = dir.filePath(QStringLiteral("enlace.sqlite"));
    const QString linkToFolder = dir.filePath(QStringLiteral("carpeta"));
    ASSERT_TRUE(QFile::link(path, linkToFile));
    ASSERT_TRUE(QFile::link(dir.path(), linkToFolder));
    // a second name of the file itself, in another folder
    QTemporaryDir otherDir(QDir(dir.path()).filePath(QStringLiteral("otra-XXXXXX")));
    const QString hardLink = QDir(otherDir.path()).filePath(QStringLiteral("copia.sqlite"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    // ".." after a link to a folder goes up from where the link leads, as the system goes
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    for (const QString &other : {linkToFile, linkToFolder + QStringLiteral("/kestrova.sqlite"),
                                 dir.filePath(QStringLiteral("carpeta/sub/../kestrova.sqlite")), hardLink}) {
        const QString byLink = secondProgram(other);
        EXPECT_TRUE(byLink.contains(QStringLiteral("está abierta en otro programa"))) << other.toStdString() << ": "
                                                                                       << byLink.toStdString();
    }

    addRow(*first, 2);
    EXPECT_EQ(rows(*first), 2);

    first.reset();
    EXPECT_FALSE(secondProgram(path).contains(QStringLiteral("ABIERTA"))) << "still open by this program";
    sameProgram.reset();
    EXPECT_TRUE(secondProgram(path).contains(QStringLiteral("ABIERTA"))) << "free once this program closed it";
}

TEST(OneProgram, ANewDatabaseIsReadableByItsOwnerOnly)
{
    testutil::ensureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db/kestrova.sqlite"));
    const Catalog catalog = oneTable();
    {
        Database db(ConnectionParams::sqlite(path), &catalog);
        db.ensureSchema();
        addRow(db, 1);
        // the journal beside it holds the same names while the database is open
        for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            SCOPED_TRACE(f.toStdString());
            ASSERT_TRUE(QFile::exists(f));
            EXPECT_EQ(QFile::permissions(f) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST(Connection, AServerThatNeverAnswersEndsInTheTimeoutMessage)
{
    testutil::ensureApp();
    // a socket that accepts connections (the system's backlog does) and never answers
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(s, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
    const int port = ntohs(addr.sin_port);

    const ConnectionParams p = ConnectionParams::postgres(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=kestrova user=kestrova connect_timeout=2").arg(port));
    EXPECT_EQ(p.connectTimeout, 2);
    EXPECT_EQ(ConnectionParams::postgres(QStringLiteral("host=x")).connectTimeout, 10) << "the default";
    QElapsedTimer clock;
    clock.start();
    try {
        Database db(p);
        ADD_FAILURE() << "connected";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("El servidor de base de datos 127.0.0.1:%1/kestrova no ha respondido en 2 segundos").arg(port));
        EXPECT_TRUE(e.detail().contains(QLatin1String("timeout expired"))) << e.detail().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 8000);
    ::close(s);
}

TEST(Connection, AFileThatCannotBeOpenedIsToldInSpanishAndTheDriversTextIsForTheLog)
{
    testutil::ensureApp();
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.sqlite"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString place = QDir::toNativeSeparators(QFileInfo(junk).absoluteFilePath());
    try {
        Database db(ConnectionParams::sqlite(junk));
        ADD_FAILURE() << "opened";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("El archivo %1 no es una base de datos. No se ha guardado nada.").arg(place));
        EXPECT_EQ(e.detail(), QStringLiteral("file is not a database"));
    }
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x')) << "the file is left as it was";

    // a folder where the file should be
    const QString folder = dir.filePath(QStringLiteral("carpeta.sqlite"));
    QDir().mkpath(folder);
    try {
        Database db(ConnectionParams::sqlite(folder));
        ADD_FAILURE() << "opened";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se puede abrir el archivo de la base de datos %1")
                                   .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())));
        EXPECT_TRUE(e.detail().contains(QStringLiteral("unable to open database file"))) << e.detail().toStdString();
    }
}

class SpanishOnly : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override { c = oneTable(); }
};

// What a person reads of a failure of the database is one Spanish sentence of what
// happened and of what was saved; the driver's own words (English) are the error's detail,
// for the log, and reach no message.
TEST_P(SpanishOnly, EachFailureOfTheDatabaseIsToldInSpanishAndTheDriversTextIsForTheLog)
{
    const QString where = db_->place();
    const QString nothing = QStringLiteral("No se ha guardado nada.");
    const QString nothingOfIt = QStringLiteral("No se ha guardado nada de la operación.");
    const struct {
        const char *engine; // "pg", "sqlite"
        const char *code;   // PostgreSQL's SQL state or SQLite's result code
        const char *driverText;
        bool inBooking;
        ErrorKind kind;
        QString expected; // %1: the database
    } cases[] = {
        {"pg", "53200", "ERROR:  out of shared memory\nHINT:  You might need to increase max_locks_per_transaction.", true,
         ErrorKind::Other, QStringLiteral("El servidor de base de datos %1 se ha quedado sin memoria para esta operación. ") + nothingOfIt},
        {"pg", "53200", "ERROR:  out of memory", false, ErrorKind::Other,
         QStringLiteral("El servidor de base de datos %1 se ha quedado sin memoria para esta operación. ") + nothing},
        {"pg", "53100", "ERROR:  could not extend file: No space left on device", true, ErrorKind::Other,
         QStringLiteral("No queda sitio en el disco del servidor de base de datos %1. ") + nothingOfIt},
        {"pg", "42P01", "ERROR:  relation \"socios.db\" does not exist", false, ErrorKind::Other,
         QStringLiteral("No se encuentra la tabla socios.db en la base de datos %1. ") + nothing},
        {"pg", "57014", "ERROR:  canceling statement due to statement timeout", true, ErrorKind::Other,
         QStringLiteral("El servidor de base de datos %1 ha cancelado la operación. ") + nothingOfIt},
        {"pg", "57P03", "FATAL:  the database system is starting up", false, ErrorKind::Other,
         QStringLiteral("El servidor de base de datos %1 se está poniendo en marcha; vuelva a intentarlo en unos segundos. ") + nothing},
        {"pg", "XX000", "ERROR:  could not read block 7 in file \"base/5/16384\"", false, ErrorKind::Other,
         QStringLiteral("Error de la base de datos %1 en la tabla socios.db. ") + nothing},
        {"pg", "23505", "ERROR:  duplicate key value violates unique constraint \"socios.db__pk\"", true,
         ErrorKind::KeyViolation, QStringLiteral("Ya existe un registro con la misma clave en la tabla socios.db. ") + nothingOfIt},
        {"pg", "55P03", "ERROR:  canceling statement due to lock timeout", false, ErrorKind::RecordLocked,
         QStringLiteral("El registro está bloqueado por otro usuario. ") + nothing},
        {"sqlite", "8", "attempt to write a readonly database", false, ErrorKind::Other,
         QStringLiteral("No se puede escribir en la base de datos %1: es de solo lectura. ") + nothing},
        {"sqlite", "13", "database or disk is full", true, ErrorKind::Other,
         QStringLiteral("No queda sitio en el disco de la base de datos %1. ") + nothingOfIt},
        {"sqlite", "7", "out of memory", true, ErrorKind::Other,
         QStringLiteral("La base de datos %1 se ha quedado sin memoria para esta operación. ") + nothingOfIt},
        {"sqlite", "11", "database disk image is malformed", false, ErrorKind::Other,
         QStringLiteral("El archivo de la base de datos %1 está dañado. ") + nothing},
        {"sqlite", "1", "no such table: socios.db", false, ErrorKind::Other,
         QStringLiteral("No se encuentra la tabla socios.db en la base de datos %1. ") + nothing},
        {"sqlite", "1", "no such column: x", false, ErrorKind::Other,
         QStringLiteral("Error de la base de datos %1 en la tabla socios.db. ") + nothing},
        {"sqlite", "19", "UNIQUE constraint failed: socios.db.Codigo", true, ErrorKind::KeyViolation,
         QStringLiteral("Ya existe un registro con la misma clave en la tabla socios.db. ") + nothingOfIt},
        {"sqlite", "5", "database is locked", false, ErrorKind::RecordLocked,
         QStringLiteral("El registro está bloqueado por otro usuario. ") + nothing},
    };
    for (const auto &c : cases) {
        if (GetParam() != c.engine)
            continue;
        const QString text = QString::fromUtf8(c.driverText);
        SCOPED_TRACE(text.toStdString());
        if (c.inBooking)
            db_->startTransaction();
        const DbError e = db_->toError(QSqlError(text, text, QSqlError::StatementError, QString::fromLatin1(c.code)),
                                       QStringLiteral("socios.db"));
        if (c.inBooking)
            db_->rollback();
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.message(), c.expected.arg(where));
        EXPECT_EQ(e.detail(), c.kind == ErrorKind::Other ? text.trimmed() : QString()) << "the driver's text, for the log";
        EXPECT_EQ(driverText(e), e.detail());
        const QString forUser = failureReason(e);
        EXPECT_FALSE(forUser.isEmpty());
        EXPECT_FALSE(forUser.contains(text.section(QLatin1Char('\n'), 0, 0).section(QLatin1String("  "), -1)))
            << forUser.toStdString();
    }

    // a real failure of each engine: a table that is not there
    try {
        db_->execDirect(QStringLiteral("SELECT * FROM \"nohay\""));
        ADD_FAILURE() << "read a table that is not there";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Falta una tabla en la base de datos %1. ").arg(where) + nothing);
        EXPECT_TRUE(e.detail().contains(QLatin1String("nohay"))) << e.detail().toStdString();
        EXPECT_EQ(failureReason(e), e.message());
    }
}

KESTROVA_ENGINES(SpanishOnly);

class ServerLoss : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c = oneTable();
        c.add(TableDef(QStringLiteral("trabajo.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 20)
                  .index(QStringLiteral("inombre"), {QStringLiteral("Nombre")})
                  .key({QStringLiteral("Codigo")})
                  .work());
    }

    // Ends this workstation's server connection from another one, as a server restart does.
    void dropConnection()
    {
        QSqlQuery q(db_->sql());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next());
        const qint64 pid = q.value(0).toLongLong();
        q.finish();
        auto other = connect();
        QSqlQuery k(other->sql());
        ASSERT_TRUE(k.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
        for (int i = 0; i < 200; ++i) { // until the server has let it go
            ASSERT_TRUE(k.exec(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = %1").arg(pid)));
            if (!k.next())
                return;
            QThread::msleep(10);
        }
    }
};

TEST_P(ServerLoss, TheNextOperationAfterTheServerWentAwayConnectsAgain)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    addRow(*db_, 1);
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();

    // let go between operations: the next one finds out before it sends anything, connects
    // again and goes on without a word
    dropConnection();
    t.refresh();
    EXPECT_EQ(t.recordCount(), 1);
    addRow(*db_, 2);

    // inside a booking: what it wrote is undone, the person is told, and the program goes on
    db_->startTransaction();
    addRow(*db_, 3);
    dropConnection();
    try {
        addRow(*db_, 4);
        ADD_FAILURE() << "the lost connection went unnoticed";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1; lo que no se "
                                              "había guardado no se ha guardado, y la próxima operación volverá a conectar")
                                   .arg(db_->place()));
        EXPECT_FALSE(e.detail().isEmpty()) << "the driver's text, for the log";
    }
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ(rows(*db_), 2);
    // a booking that let that failure pass is told at its commit that nothing was saved
    EXPECT_THROW(db_->commit(), DbError);
    db_->commit(); // told once: no booking is open any more
    db_->startTransaction();
    addRow(*db_, 5);
    db_->commit();
    EXPECT_EQ(rows(*db_), 3);
}

// What the program writes to its error output while a connection is lost and made again.
class WarningsCaught {
public:
    WarningsCaught() { previous_ = qInstallMessageHandler(&WarningsCaught::keep); }
    ~WarningsCaught() { qInstallMessageHandler(previous_); }
    static QStringList lines() { return lines_; }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &msg) { lines_ << msg; }
    static inline QtMessageHandler previous_ = nullptr;
    static inline QStringList lines_;
};

// The statements a lost connection had ready cannot be freed on the server; that is said
// once, not once for each statement, and the connection made again works as before.
TEST_P(ServerLoss, ALostConnectionSaysOnceThatItsStatementsCouldNotBeFreed)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    addRow(*db_, 1);
    for (int i = 0; i < 40; ++i) {
        QSqlQuery &q = db_->prepared(QStringLiteral("SELECT %1 + COUNT(*) FROM %2").arg(i).arg(db_->quote(db_->tableDef(QStringLiteral("socios.db")).sqlName)));
        ASSERT_TRUE(q.exec()) << i;
        q.finish();
    }
    dropConnection();
    QStringList said;
    {
        WarningsCaught caught;
        Table t(*db_, QStringLiteral("socios.db"));
        t.open(); // finds the connection gone and makes it again
        EXPECT_EQ(t.recordCount(), 1);
        said = caught.lines();
    }
    EXPECT_EQ(said.filter(QStringLiteral("Unable to free statement")).size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    QSqlQuery &again = db_->prepared(QStringLiteral("SELECT 7"));
    ASSERT_TRUE(again.exec() && again.next());
    EXPECT_EQ(again.value(0).toInt(), 7);
}

// The work tables of a session the server let go are made again, empty, with their
// indexes, on the next operation: a work table open before reads again, and a screen's
// fill of it works as before.
TEST_P(ServerLoss, TheWorkTablesOfASessionTheServerLetGoAreThereAgainEmpty)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    Table work(*db_, QStringLiteral("trabajo.db"));
    work.open();
    const auto fill = [&](double from) {
        for (double c : {from, from + 1}) {
            work.append();
            work[QStringLiteral("Codigo")].setValue(c);
            work[QStringLiteral("Nombre")].setValue(QStringLiteral("FILA %1").arg(c));
            work.post();
        }
    };
    fill(1);
    const QStringList indexes = db_->indexNames(QStringLiteral("trabajo"));
    ASSERT_FALSE(indexes.isEmpty());

    dropConnection();
    work.refresh();
    EXPECT_EQ(work.recordCount(), 0) << "made again, empty";
    EXPECT_EQ(db_->indexNames(QStringLiteral("trabajo")), indexes);
    fill(10);
    Table again(*db_, QStringLiteral("trabajo.db"));
    again.open();
    EXPECT_EQ(again.recordCount(), 2);
    EXPECT_TRUE(again.findKey({11.0}));

    // lost in a booking: the work table is back for the next operation too
    db_->startTransaction();
    fill(20);
    dropConnection();
    EXPECT_THROW(fill(30), DbError);
    EXPECT_FALSE(db_->inTransaction());
    Table third(*db_, QStringLiteral("trabajo.db"));
    third.open();
    EXPECT_EQ(third.recordCount(), 0);
}

// A record whose edit is open when the server lets the session go is locked again on the
// new session: another workstation cannot edit it meanwhile; one released meanwhile is free.
TEST_P(ServerLoss, AnEditOpenWhenTheServerWentAwayKeepsItsRecordFromOtherWorkstations)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    addRow(*db_, 1);
    addRow(*db_, 2);
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    t.first();
    const qint64 editada = t.currentRid();
    t.edit();
    int tomado = 0;
    const qint64 soltada = editada + 1;
    ASSERT_TRUE(db_->lockRecord(QStringLiteral("socios"), soltada, &tomado));

    dropConnection();
    db_->unlockRecord(QStringLiteral("socios"), soltada, &tomado); // while the server is away
    EXPECT_EQ(rows(*db_), 2); // the next operation connects again

    auto other = connect();
    other->separateLockRegistry(); // as another program's
    int otro = 0;
    EXPECT_FALSE(other->lockRecord(QStringLiteral("socios"), editada, &otro));
    EXPECT_TRUE(other->lockRecord(QStringLiteral("socios"), soltada, &otro));
    other->unlockRecord(QStringLiteral("socios"), soltada, &otro);

    // the edit posts as ever, and its record is free then
    t[QStringLiteral("Codigo")].setValue(5.0);
    t.post();
    EXPECT_TRUE(other->lockRecord(QStringLiteral("socios"), editada, &otro));
    other->unlockRecord(QStringLiteral("socios"), editada, &otro);
}

// Rows appended in bulk on a connection the server let go inside a booking are refused with
// the lost connection's message, nothing of them stays, and the next append connects again;
// outside a booking the append connects again first and is whole.
TEST_P(ServerLoss, ABulkAppendAfterTheServerWentAwayFailsInABookingAndTheNextConnectsAgain)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    const auto lote = [](double desde) {
        QList<QVariantList> filas;
        for (int i = 0; i < 2000; ++i)
            filas << QVariantList{desde + i};
        return filas;
    };
    for (const bool enTransaccion : {false, true}) {
        SCOPED_TRACE(enTransaccion ? "inside a booking" : "alone");
        const int antes = rows(*db_);
        if (enTransaccion)
            db_->startTransaction();
        dropConnection();
        try {
            EXPECT_EQ(insertRows(*db_, QStringLiteral("socios.db"), {QStringLiteral("Codigo")},
                                 lote(enTransaccion ? 10000 : 20000)),
                      2000);
            EXPECT_FALSE(enTransaccion) << "the lost connection went unnoticed";
        } catch (const DbError &e) {
            EXPECT_TRUE(enTransaccion) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Se ha perdido la conexión con el servidor de base de datos")) ||
                        e.message().startsWith(QStringLiteral("No hay conexión con el servidor de base de datos")))
                << e.message().toStdString();
        }
        EXPECT_FALSE(db_->inTransaction());
        EXPECT_EQ(insertRows(*db_, QStringLiteral("socios.db"), {QStringLiteral("Codigo")}, lote(enTransaccion ? 30000 : 40000)),
                  2000);
        EXPECT_EQ(rows(*db_), antes + (enTransaccion ? 2000 : 4000));
    }
}

// A way to the test's server that can be cut and laid again: socat forwarding a local
// port to the server, in a process group of its own so that cutting it ends every
// connection it carries.
class CuttableRoad {
public:
    explicit CuttableRoad(const ConnectionParams &server) : server_(server), port_(testutil::freeLocalPort()) {}
    ~CuttableRoad() { cut(); }
    int port() const { return port_; }
    bool lay()
    {
        const QString to = server_.host.startsWith(QLatin1Char('/'))
                               ? QStringLiteral("UNIX-CONNECT:%1/.s.PGSQL.%2").arg(server_.host).arg(server_.port)
                               : QStringLiteral("TCP:%1:%2").arg(server_.host).arg(server_.port);
        proc_ = std::make_unique<QProcess>();
        proc_->setChildProcessModifier([] { ::setpgid(0, 0); });
        proc_->start(QStringLiteral("socat"),
                     {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port_), to});
        if (!proc_->waitForStarted())
            return false;
        // listening once a connection gets through
        for (int i = 0; i < 500; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(quint16(port_));
            const bool up = ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
            ::close(s);
            if (up)
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    void cut()
    {
        if (!proc_)
            return;
        ::kill(-pid_t(proc_->processId()), SIGKILL);
        proc_->waitForFinished();
        proc_.reset();
    }

private:
    ConnectionParams server_;
    int port_ = 0;
    std::unique_ptr<QProcess> proc_;
};

// While the server cannot be reached, each operation says so in Spanish and tries again by
// itself; the driver's own words go to the log, and once the server is back the next
// operation goes on as if nothing had happened.
TEST_P(ServerLoss, WhileTheServerCannotBeReachedEachOperationTriesAgain)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        GTEST_SKIP() << "socat";
    addRow(*db_, 1);
    CuttableRoad road(params_);
    ASSERT_TRUE(road.lay());
    ConnectionParams far = params_;
    far.host = QStringLiteral("127.0.0.1");
    far.port = road.port();
    far.connectTimeout = 5;
    Database db(far, &catalog_);
    Table t(db, QStringLiteral("socios.db"));
    t.open();
    ASSERT_EQ(t.recordCount(), 1);

    road.cut();
    EXPECT_THROW(t.refresh(), DbError) << "the lost connection";
    const QString expected = QStringLiteral("No hay conexión con el servidor de base de datos %1. Compruebe que el servidor "
                                            "está en marcha y la red; la próxima operación volverá a intentar la conexión");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            t.refresh();
            ADD_FAILURE() << "reached a server that is cut off";
        } catch (const DbError &e) {
            const QString told = failureReason(e);
            EXPECT_EQ(told, expected.arg(QStringLiteral("127.0.0.1:%1/%2").arg(road.port()).arg(far.dbname)))
                << "the driver's English lines are for the log";
            EXPECT_FALSE(driverText(e).isEmpty()) << "the driver's text is kept for the log";
        }
    }

    ASSERT_TRUE(road.lay());
    t.refresh();
    EXPECT_EQ(t.recordCount(), 1) << "the next operation connected again";
    addRow(db, 2);
    EXPECT_EQ(rows(*db_), 2);
}

// A commit whose answer is lost tells what really happened: saved, not saved, or, while
// the server cannot say, that it is not known yet; that last is settled once the server
// can be asked, and the booking is told the outcome. The same with a screen open that
// reads its table again as soon as the connection is found lost (and so connects again)
// before the commit is told anything.
TEST_P(ServerLoss, ACommitWhoseAnswerIsLostTellsWhetherItWasSaved)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    double code = 100;
    for (const bool screenOpen : {false, true})
    for (const testutil::LostAnswer &c : testutil::kLostAnswers) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(screenOpen ? "a screen open" : "nothing else open");
        testutil::CommitCut road(params_);
        Database db(road.params(), &catalog_);
        int reloads = 0;
        if (screenOpen)
            QObject::connect(&db, &Database::rolledBack, [&] {
                ++reloads;
                try {
                    rows(db);
                } catch (const DbError &) {
                } // a server out of reach: the screen says so itself
            });
        QList<std::pair<bool, QString>> settled;
        QObject::connect(&db, &Database::settled, [&](qint64, bool committed, const QString &told) {
            settled.append({committed, told});
        });
        const double mine = ++code;
        const int before = rows(*db_);
        db.startTransaction();
        addRow(db, mine);
        road.arm(c.cut);
        road.setReachable(c.reachable);
        std::optional<bool> outcome;
        qint64 transaction = 0;
        try {
            db.commit();
            EXPECT_TRUE(c.saved && !c.inDoubt);
        } catch (const CommitInDoubt &e) {
            EXPECT_TRUE(c.inDoubt);
            EXPECT_TRUE(failureReason(e).contains(QStringLiteral("aún no se sabe si se ha guardado")))
                << e.message().toStdString();
            EXPECT_TRUE(inDoubt(e));
            // a screen that adds what was not done to a reason says only that it is not known
            EXPECT_EQ(failureText(QStringLiteral("No se ha podido borrar"), failureReason(e), QStringLiteral(": ")),
                      failureReason(e));
            transaction = e.transaction();
            EXPECT_NE(transaction, 0);
            db.whenSettled(transaction, [&](bool committed) {
                outcome = committed;
                return QStringLiteral("resuelto");
            });
        } catch (const DbError &e) {
            EXPECT_TRUE(!c.saved && !c.inDoubt);
            EXPECT_FALSE(inDoubt(e));
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Se ha perdido la conexión con el servidor de base de datos")))
                << e.message().toStdString();
        }
        EXPECT_EQ(road.cuts(), 1);
        EXPECT_FALSE(db.inTransaction());
        if (screenOpen)
            EXPECT_GE(reloads, 1) << "the screen read again while the commit was told";
        // what another workstation sees
        QElapsedTimer clock;
        clock.start();
        while (rows(*db_) != before + (c.saved ? 1 : 0) && clock.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_EQ(rows(*db_), before + (c.saved ? 1 : 0));

        if (c.inDoubt) {
            EXPECT_FALSE(outcome.has_value()) << "told before it was known";
            road.setReachable(true);
            road.letHeldGo();
            // the next operation that connects again asks, and so does each booking's start
            clock.restart();
            while (!outcome && clock.elapsed() < 10000) {
                if (c.reachable)
                    Transaction t(db);
                else
                    rows(db);
                QThread::msleep(20);
            }
            ASSERT_TRUE(outcome.has_value()) << "never settled";
            EXPECT_EQ(*outcome, c.saved);
            ASSERT_EQ(settled.size(), 1);
            EXPECT_EQ(settled.front(), std::make_pair(c.saved, QStringLiteral("resuelto")));
            EXPECT_EQ(db.settleInDoubt(), 0);
            // settled already: told at once
            std::optional<bool> again;
            db.whenSettled(transaction, [&](bool committed) {
                again = committed;
                return QString();
            });
            EXPECT_EQ(again, c.saved);
        } else {
            EXPECT_TRUE(settled.isEmpty());
        }
        // the connection goes on
        addRow(db, mine + 1000);
        EXPECT_EQ(rows(db), before + (c.saved ? 2 : 1));
    }
}

// The marks commits leave on the server stay few: a connection keeps only the mark of its
// last commit (the earlier ones go with its next transaction, at no cost of their own), and
// the pruning of the change log removes those a week old, left by programs that ended.
TEST_P(ServerLoss, TheMarksOfCommitsStayFew)
{
    if (!pg())
        GTEST_SKIP() << "the server's marks";
    auto other = connect();
    for (int i = 1; i <= 6; ++i) {
        Database &db = i % 2 ? *db_ : *other;
        Transaction t(db);
        addRow(db, i);
        t.commit();
    }
    const auto marks = [this](const QString &where) {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM \"__commits\" WHERE %1").arg(where)) && q.next());
        return q.value(0).toInt();
    };
    EXPECT_EQ(marks(QStringLiteral("true")), 2) << "one for each connection";
    // those of programs that ended: a week and a day old, and six days old
    db_->execDirect(QStringLiteral("INSERT INTO \"__commits\" (\"owner\", \"seq\", \"at\") VALUES "
                                   "(-1, 1, now() - interval '8 days'), (-2, 1, now() - interval '6 days')"));
    db_->pruneChanges();
    EXPECT_EQ(marks(QStringLiteral("\"owner\" = -1")), 0);
    EXPECT_EQ(marks(QStringLiteral("\"owner\" = -2")), 1);
    EXPECT_EQ(marks(QStringLiteral("true")), 3);
}

// A server that crashes before the booking's commit reached its disk comes back with its
// counter behind the booking's transaction id and gives it to another transaction, which
// commits: the booking is still told that it was not saved.
TEST(ServerCrash, ABookingWhoseTransactionIdTheServerGivesAgainIsToldNotSaved)
{
    if (testutil::pgConninfo().isEmpty())
        GTEST_SKIP() << "KESTROVA_TEST_PG is not set";
    testutil::ensureApp();
    testutil::OwnServer server;
    ASSERT_TRUE(server.ok()) << server.why().toStdString();
    const Catalog catalog = oneTable();
    const ConnectionParams params = ConnectionParams::postgres(server.conninfo());
    Database side(params, &catalog);
    side.ensureSchema();
    addRow(side, 1);
    testutil::CommitCut road(params);
    Database desk(road.params(), &catalog);
    std::optional<bool> outcome;
    testutil::checkpoint(side);
    desk.startTransaction();
    addRow(desk, 2);
    // the server never gets the commit; the desk cannot reach it again until it is back
    road.arm(testutil::CommitCut::Cut::BeforeCommitHeld);
    road.setReachable(false);
    try {
        desk.commit();
        ADD_FAILURE() << "committed";
    } catch (const CommitInDoubt &e) {
        desk.whenSettled(e.transaction(), [&](bool committed) {
            outcome = committed;
            return QString();
        });
    }
    const qint64 id = testutil::openTransactionId(side);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(testutil::crashGivingTransactionIdAgain(server, params, id));
    ASSERT_TRUE(road.settle(desk));
    EXPECT_EQ(outcome, std::optional<bool>(false)) << "a commit that never was is told saved";
    EXPECT_EQ(rows(side), 1);
    EXPECT_EQ(rows(desk), 1);
}

// A commit the server refuses (a deferred check) is not saved, on either engine: a refusal
// is no lost answer.
TEST_P(ServerLoss, ACommitTheServerRefusesIsNotSaved)
{
    const QStringList sql = pg()
        ? QStringList{QStringLiteral("CREATE TABLE veto_padre (id integer PRIMARY KEY)"),
                      QStringLiteral("CREATE TABLE veto_hijo (p integer REFERENCES veto_padre (id) "
                                     "DEFERRABLE INITIALLY DEFERRED)")}
        : QStringList{QStringLiteral("PRAGMA foreign_keys = ON"),
                      QStringLiteral("CREATE TABLE veto_padre (id integer PRIMARY KEY)"),
                      QStringLiteral("CREATE TABLE veto_hijo (p integer REFERENCES veto_padre (id) "
                                     "DEFERRABLE INITIALLY DEFERRED)")};
    for (const QString &q : sql)
        db_->execDirect(q);
    {
        Transaction t(*db_);
        addRow(*db_, 1);
        db_->execDirect(QStringLiteral("INSERT INTO veto_hijo VALUES (1)"));
        try {
            t.commit();
            ADD_FAILURE() << "committed";
        } catch (const DbError &e) {
            EXPECT_FALSE(inDoubt(e)) << e.message().toStdString();
            EXPECT_EQ(failureText(QStringLiteral("No se ha guardado."), e),
                      QStringLiteral("No se ha guardado.\n") + failureReason(e));
        }
    }
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ(rows(*db_), 0);
}

KESTROVA_ENGINES(ServerLoss);

// A step that failed is told with why; a commit in doubt only with why, since it may have been
// saved after all.
TEST(FailureText, AStepThatFailedIsToldWithWhyAndACommitInDoubtWithWhyAlone)
{
    const CommitInDoubt dudosa(QStringLiteral("Se ha perdido la conexión con el servidor de base de datos s:5432/k "
                                              "mientras se guardaba, y aún no se sabe si se ha guardado. Cuando vuelva "
                                              "la conexión, compruebe si está guardado antes de volver a hacerlo"),
                               7);
    const QString enDuda = failureReason(dudosa);
    struct Case {
        QString reason;
        QString told;
    } cases[] = {
        {QStringLiteral("Registro bloqueado"), QStringLiteral("No se ha podido borrar la línea: Registro bloqueado")},
        {QStringLiteral(" "), QStringLiteral("No se ha podido borrar la línea")}, // the handler has spoken
        {QString(), QStringLiteral("No se ha podido borrar la línea")},
        {enDuda, enDuda},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureText(QStringLiteral("No se ha podido borrar la línea"), c.reason, QStringLiteral(": ")), c.told)
            << c.reason.toStdString();
    // the commit's own message is the one recognised
    EXPECT_TRUE(inDoubt(dudosa));
}

// Two workstations on a server of the test's own, which stops and starts as an administrator
// restarts it: every session ends, and the advisory locks of the edits open then with them.
class LapsedLock : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("socios.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 30)
                  .memo(QStringLiteral("Notas"))
                  .key({QStringLiteral("Codigo")}));
    }
    void SetUp() override
    {
        if (!pg())
            GTEST_SKIP() << "a server that restarts: PostgreSQL only";
        if (testutil::pgConninfo().isEmpty())
            GTEST_SKIP() << "KESTROVA_TEST_PG is not set";
        server_ = std::make_unique<testutil::OwnServer>();
        ASSERT_TRUE(server_->ok()) << server_->why().toStdString();
        const QByteArray shared = qgetenv("KESTROVA_TEST_PG");
        qputenv("KESTROVA_TEST_PG", server_->conninfo().toUtf8());
        DbFixture::SetUp();
        qputenv("KESTROVA_TEST_PG", shared);
        if (HasFatalFailure() || !db_)
            return;
        Table t(*db_, QStringLiteral("socios.db"));
        t.open();
        t.append();
        t[QStringLiteral("Codigo")].setValue(1000);
        t[QStringLiteral("Nombre")].setValue(QStringLiteral("ANA"));
        t.post();
    }
    void TearDown() override
    {
        b_.reset();
        a_.reset();
        other_.reset();
        DbFixture::TearDown();
        server_.reset();
    }
    // Desk 1 opens member 1000 for edit (inside a booking when asked) and types a name; the
    // server restarts; desk 2 connects and stands on the member.
    void editaYReinicia(bool enReserva)
    {
        b_.reset();
        other_.reset();
        a_ = std::make_unique<Table>(*db_, QStringLiteral("socios.db"));
        a_->open();
        ASSERT_TRUE(a_->findKey({1000}));
        if (enReserva)
            db_->startTransaction();
        a_->edit();
        (*a_)[QStringLiteral("Nombre")].setValue(QStringLiteral("ANA DESK 1"));
        restartServer();
        other_ = anotherWorkstation();
        b_ = std::make_unique<Table>(*other_, QStringLiteral("socios.db"));
        b_->open();
        ASSERT_TRUE(b_->findKey({1000}));
    }
    void restartServer()
    {
        ASSERT_TRUE(server_->stop()) << server_->why().toStdString();
        ASSERT_TRUE(server_->start()) << server_->why().toStdString();
    }
    // Whether the edit of the table's current record is refused as locked.
    static ::testing::AssertionResult editRefused(Table &t)
    {
        try {
            t.edit();
        } catch (const DbError &e) {
            if (e.kind() == ErrorKind::RecordLocked)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << e.message().toStdString();
        }
        t.cancel();
        return ::testing::AssertionFailure() << "not refused";
    }
    std::unique_ptr<testutil::OwnServer> server_;
    std::unique_ptr<Database> other_;
    std::unique_ptr<Table> a_, b_; // member 1000 at desk 1 and at desk 2
};

// Desk 1 opens member 1000 for edit and types; the server restarts, which lets its lock go;
// desk 2 then saves the member, or only opens it, or does nothing; desk 1 saves, in a booking
// or not. Desk 1's save goes through only over the row it read: a change saved elsewhere
// meanwhile (in any field, a long text too) stays and desk 1 is told that nothing was saved,
// its typing kept on screen; while desk 2 holds the record the save is refused as locked,
// and goes through once desk 2 lets it go unchanged.
TEST_P(LapsedLock, AnEditWhoseLockLapsedSavesOnlyOverTheRowItRead)
{
    const QString socios = QStringLiteral("socios.db");
    enum class Fuera { Nada, Nombre, Notas, Abierto };
    const struct {
        const char *what;
        Fuera fuera;
        bool enReserva;
        const char *told; // part of what desk 1 is told; none: saved
        const char *nombre, *notas; // as stored at the end
    } cases[] = {
        {"nothing elsewhere", Fuera::Nada, false, nullptr, "ANA DESK 1", ""},
        {"nothing elsewhere, saved in a booking", Fuera::Nada, true, nullptr, "ANA DESK 1", ""},
        {"the name saved elsewhere", Fuera::Nombre, false, "ha cambiado en otro puesto", "ANA DESK 2", ""},
        {"the name saved elsewhere, saved in a booking", Fuera::Nombre, true, "ha cambiado en otro puesto", "ANA DESK 2", ""},
        {"a long text saved elsewhere", Fuera::Notas, false, "ha cambiado en otro puesto", "ANA", "LLAMAR"},
        {"open elsewhere", Fuera::Abierto, false, "está bloqueado por otro usuario", "ANA DESK 1", ""},
        {"open elsewhere, saved in a booking", Fuera::Abierto, true, "está bloqueado por otro usuario", "ANA DESK 1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db_->execDirect(QStringLiteral("UPDATE \"socios\" SET \"Nombre\" = 'ANA', \"Notas\" = NULL"));
        editaYReinicia(false);
        Table &a = *a_, &b = *b_;
        if (c.fuera != Fuera::Nada)
            b.edit(); // free: desk 1 has not been back since the restart
        if (c.fuera == Fuera::Nombre)
            b[QStringLiteral("Nombre")].setValue(QStringLiteral("ANA DESK 2"));
        if (c.fuera == Fuera::Notas)
            b[QStringLiteral("Notas")].setValue(QStringLiteral("LLAMAR"));
        if (c.fuera == Fuera::Nombre || c.fuera == Fuera::Notas)
            b.post();

        const auto guarda = [&]() -> QString {
            try {
                if (c.enReserva)
                    db_->startTransaction();
                a.post();
                if (c.enReserva)
                    db_->commit();
                return QString();
            } catch (const DbError &e) {
                if (db_->inTransaction())
                    db_->rollback();
                return e.message();
            }
        };
        QString told = guarda();
        if (c.fuera == Fuera::Abierto) {
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("No se han guardado los cambios"))) << told.toStdString();
            EXPECT_EQ(a.state(), State::Edit);
            b.cancel();
            told = guarda(); // desk 2 let it go unchanged
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        } else if (c.told) {
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("No se han guardado los cambios"))) << told.toStdString();
            EXPECT_EQ(a.state(), State::Edit) << "the typing stays";
            EXPECT_EQ(a[QStringLiteral("Nombre")].asString().toStdString(), "ANA DESK 1");
            EXPECT_EQ(guarda().toStdString(), told.toStdString()) << "refused again";
            try {
                a.remove(); // nor deleted over the change
                ADD_FAILURE() << "deleted";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("No se ha borrado"))) << e.message().toStdString();
            }
            b.refresh();
            ASSERT_TRUE(b.findKey({1000}));
            EXPECT_TRUE(editRefused(b)) << "desk 1 still holds the record until it cancels";
            a.cancel();
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        }
        EXPECT_EQ(a.state(), State::Browse);
        Table check(*other_, socios);
        check.open();
        ASSERT_TRUE(check.findKey({1000}));
        EXPECT_EQ(check[QStringLiteral("Nombre")].asString().toStdString(), c.nombre);
        EXPECT_EQ(check[QStringLiteral("Notas")].asString().toStdString(), c.notas);
        // the record is free again for the other desk
        ASSERT_NO_THROW(check.edit());
        check.cancel();
    }
}

// An edit begun inside a booking whose transaction the server lost with a restart: the
// booking is refused, the edit stays open, and its save afterwards goes through only over the
// row it read, which another workstation changed meanwhile.
TEST_P(LapsedLock, AnEditLeftOpenByABookingTheServerLostSavesOnlyOverTheRowItRead)
{
    editaYReinicia(true);
    Table &a = *a_, &b = *b_;
    b.edit();
    b[QStringLiteral("Nombre")].setValue(QStringLiteral("ANA DESK 2"));
    b.post();

    EXPECT_THROW(a.post(), DbError) << "the booking went with the server";
    if (db_->inTransaction())
        db_->rollback();
    ASSERT_EQ(a.state(), State::Edit);
    try {
        a.post();
        ADD_FAILURE() << "saved over the other desk's change";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ha cambiado en otro puesto"))) << e.message().toStdString();
    }
    a.cancel();
    Table check(*other_, QStringLiteral("socios.db"));
    check.open();
    ASSERT_TRUE(check.findKey({1000}));
    EXPECT_EQ(check[QStringLiteral("Nombre")].asString().toStdString(), "ANA DESK 2");
    ASSERT_NO_THROW(check.edit()) << "the record is free";
    check.cancel();
}

class Durability : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override { c = oneTable(); }
};

// How this connection syncs its commits: SQLite's synchronous level ("1" normal, "2"
// full), PostgreSQL's synchronous_commit ("on", "off").
QString sincronia(Database &db)
{
    QSqlQuery q(db.sql());
    const bool ok = q.exec(db.dialect() == Dialect::SQLite ? QStringLiteral("PRAGMA synchronous")
                                                           : QStringLiteral("SHOW synchronous_commit"))
                    && q.next();
    return ok ? q.value(0).toString() : q.lastError().text();
}

// A durable transaction commits to the disk, whatever the connection does every day; and
// the connection goes back to its everyday syncing once it ends, committed or not.
TEST_P(Durability, ADurableTransactionSyncsItsCommitAndOnlyIt)
{
    // the server's every day made lazy, so that a commit to the disk shows
    if (pg())
        db_->execDirect(QStringLiteral("SET synchronous_commit TO off"));
    const QString cadaDia = pg() ? QStringLiteral("off") : QStringLiteral("1");
    const QString aDisco = pg() ? QStringLiteral("on") : QStringLiteral("2");
    EXPECT_EQ(sincronia(*db_), cadaDia);
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma ? "committed" : "rolled back");
        {
            Transaction tr(*db_, Transaction::Commit::Durable);
            EXPECT_EQ(sincronia(*db_), aDisco);
            addRow(*db_, confirma ? 1 : 2);
            if (confirma)
                tr.commit();
        }
        EXPECT_FALSE(db_->inTransaction());
        EXPECT_EQ(sincronia(*db_), cadaDia);
    }
    {
        Transaction tr(*db_);
        EXPECT_EQ(sincronia(*db_), cadaDia) << "an everyday booking";
        addRow(*db_, 3);
        tr.commit();
    }
    EXPECT_EQ(rows(*db_), 2);
    // a durable transaction is not nested in another either
    db_->startTransaction();
    EXPECT_THROW(db_->startDurableTransaction(), DbError);
    EXPECT_TRUE(db_->inTransaction());
    db_->rollback();
    EXPECT_EQ(sincronia(*db_), cadaDia);
}

KESTROVA_ENGINES(LapsedLock);
KESTROVA_ENGINES(Durability);

} // namespace
