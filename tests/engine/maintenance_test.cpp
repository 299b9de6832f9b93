// Checking and rebuilding tables: what is missing comes back, rows breaking a key are set
// aside in a work file of their own, a damaged SQLite index is cured, and a table another
// connection is writing is left alone.

#include "db_fixture.h"
#include "engine/maintenance.h"
#include "engine/sortkey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

using namespace engine;

namespace {

// Each test starts from three declared tables, six members written through the program's own path,
// two notes inserted by plain SQL, and a TableMaintenance that writes its work files under a fresh
// temporary folder.
class Maintenance : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        // The first test pins this shape: four fields, a record size of 42 bytes (4 for Codigo, 30
        // for Nombre, 4 for Alta, 4 for Orden), and two indexes, the key plus INOMBRE; the work
        // table trabajo.db is expected to be left out of tables().
        c.add(TableDef(QStringLiteral("socios.DB"))
                  .integer(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 30)
                  .date(QStringLiteral("Alta"))
                  .autoInc(QStringLiteral("Orden"))
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        c.add(TableDef(QStringLiteral("notas.db")).integer(QStringLiteral("Id")).str(QStringLiteral("Texto"), 20).key({QStringLiteral("Id")}));
        c.add(TableDef(QStringLiteral("trabajo.db")).integer(QStringLiteral("X")).work());
    }

    // maint_ is built last, so it sees the seeded rows. A skipped engine, or one with no database,
    // returns before anything is written.
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        ASSERT_TRUE(work_.isValid());
        addSocios(1, 6);
        sql(QStringLiteral("INSERT INTO \"notas\" (\"Id\", \"Texto\") VALUES (1, 'uno'), (2, 'dos')"));
        maint_ = std::make_unique<TableMaintenance>(*db_, work_.path());
    }

    // maint_ is built on *db_, so it is destroyed first and never outlives the database the base
    // teardown closes.
    void TearDown() override
    {
        maint_.reset();
        DbFixture::TearDown();
    }

    void sql(const QString &text) { db_->execDirect(text); }
    // Members written as the program writes them (sort keys included).
    void addSocios(int from, int to)
    {
        Table t(*db_, QStringLiteral("socios.DB"));
        t.open();
        for (int i = from; i <= to; ++i) {
            t.append();
            t.field(QStringLiteral("Codigo")).setValue(i);
            t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("Núñez %1").arg(i));
            if (i <= 9)
                t.field(QStringLiteral("Alta")).setValue(QDate(2024, 1, i));
            t.post();
        }
    }
    // table is the SQL name with no file suffix, and where is pasted in as it is. A failed
    // statement is recorded as a non-fatal failure, and -1 comes back when no row is read.
    qint64 count(const QString &table, const QString &where = QString())
    {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM \"%1\" %2").arg(table, where)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // Rows of a table of a work file.
    static qint64 workRows(const QString &file, const QString &table)
    {
        const QString name = QUuid::createUuid().toString();
        qint64 n = -1;
        {
            QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            w.setDatabaseName(file);
            if (w.open()) {
                QSqlQuery q(w);
                if (q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)) && q.next())
                    n = q.value(0).toLongLong();
            }
            w.close();
        }
        QSqlDatabase::removeDatabase(name);
        return n;
    }
    // Problem codes in their reported order, so that a verify can be compared whole with a list
    // such as {MissingIndex}.
    static QList<int> codes(const VerifyResult &r)
    {
        QList<int> out;
        for (const TableProblem &p : r.problems)
            out << p.code;
        return out;
    }

    // Rebuild work files and run folders are created under this folder; the set-aside test checks
    // that prefix.
    QTemporaryDir work_;
    std::unique_ptr<TableMaintenance> maint_;
};

// A sound table: verify reports status 0 and passes through the header, index and data phases. A
// rebuild keeps all 6 rows, sets none aside and creates no work file.
TEST_P(Maintenance, ASoundTableVerifiesCleanAndRebuildsKeepingEveryRow)
{
    EXPECT_EQ(maint_->tables(), (QStringList{QStringLiteral("notas.db"), QStringLiteral("socios.DB")}));
    QList<Phase> phases;
    const VerifyResult v = maint_->verify(QStringLiteral("socios.DB"), [&](Phase p, int) { phases << p; });
    // On failure, shows the first problem, or the failure text when there are no problems.
    EXPECT_EQ(v.status, 0) << (v.problems.isEmpty() ? v.failure.toStdString() : v.problems[0].message.toStdString());
    EXPECT_TRUE(phases.contains(Phase::Header) && phases.contains(Phase::Indexes) && phases.contains(Phase::Data));
    const RebuildResult r = maint_->rebuild(QStringLiteral("socios.DB"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.rowsKept, 6);
    EXPECT_EQ(r.rowsSetAside, 0);
    EXPECT_TRUE(r.workFile.isEmpty());
    EXPECT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0);
    const TableFacts f = maint_->facts(QStringLiteral("socios.DB"));
    EXPECT_EQ(f.fields, 4);
    EXPECT_EQ(f.recordSize, 4 + 30 + 4 + 4);
    EXPECT_EQ(f.indexes, 2);
    EXPECT_GT(f.blockSize, 0);
    EXPECT_EQ(f.references, 0);
}

// Trigger names and DROP syntax differ by engine: on PostgreSQL the trigger is named together with
// its table. Each damage must show up as exactly one problem code.
TEST_P(Maintenance, ADroppedIndexTriggerAndTableComeBack)
{
    sql(QStringLiteral("DROP INDEX \"socios__inombre\""));
    sql(GetParam() == "pg" ? QStringLiteral("DROP TRIGGER \"notas__chg\" ON \"notas\"")
                           : QStringLiteral("DROP TRIGGER \"notas__cins\""));
    EXPECT_EQ(codes(maint_->verify(QStringLiteral("socios.DB"))), QList<int>{MissingIndex});
    EXPECT_EQ(codes(maint_->verify(QStringLiteral("notas.db"))), QList<int>{MissingTrigger});
    ASSERT_TRUE(maint_->rebuild(QStringLiteral("socios.DB")).ok);
    ASSERT_TRUE(maint_->rebuild(QStringLiteral("notas.db")).ok);
    EXPECT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0);
    EXPECT_EQ(maint_->verify(QStringLiteral("notas.db")).status, 0);
    EXPECT_EQ(count(QStringLiteral("socios")), 6);

    // A table that is gone gives status 1 and MissingTable alone, and a rebuild creates it again.
    sql(QStringLiteral("DROP TABLE \"notas\""));
    const VerifyResult v = maint_->verify(QStringLiteral("notas.db"));
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(codes(v), QList<int>{MissingTable});
    ASSERT_TRUE(maint_->rebuild(QStringLiteral("notas.db")).ok);
    EXPECT_EQ(maint_->verify(QStringLiteral("notas.db")).status, 0);
}

TEST_P(Maintenance, StaleSortKeysAreFound)
{
    // Two rows are given a wrong key; the problem message starts with how many rows are affected,
    // here "2 ".
    sql(QStringLiteral("UPDATE \"socios\" SET \"__sk_nombre\" = 'ZZZ' WHERE \"Codigo\" IN (2, 3)"));
    const VerifyResult v = maint_->verify(QStringLiteral("socios.DB"));
    ASSERT_EQ(codes(v), QList<int>{StaleSortKey});
    EXPECT_TRUE(v.problems[0].message.startsWith(QStringLiteral("2 ")));
    ASSERT_TRUE(maint_->rebuild(QStringLiteral("socios.DB")).ok);
    EXPECT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0);
}

// Among many rows whose names repeat, the few with a key stored wrong behind the program's
// back are found, also where another row of the same name is sound, and only they are
// mended; names with quotes, backslashes, tabs and line breaks keep their sound keys.
TEST_P(Maintenance, AFewStaleKeysAmongRepeatedNamesAreFoundAndMended)
{
    // The list covers an empty name, and a name made of the two characters backslash and N, which
    // is how PostgreSQL's COPY text format writes NULL. Both must keep their sound keys.
    const QStringList names{QStringLiteral("Núñez Peña, María José"), QStringLiteral("O'Brien-García"),
                            QStringLiteral("Çelik Müller"), QStringLiteral("Ruiz\\Barra"), QStringLiteral("Tab\tulador"),
                            QStringLiteral("Dos\nLíneas"), QStringLiteral("  Espacios  12 "), QString(),
                            QStringLiteral("\\N"), QStringLiteral("Ávila")};
    {
        Table t(*db_, QStringLiteral("socios.DB"));
        t.open();
        // Codes 100 to 399 cycle through the 10 names, so code i gets names[i % 10]. Together with
        // the 6 seeded rows the table holds 306.
        for (int i = 100; i < 400; ++i) {
            t.append();
            t.field(QStringLiteral("Codigo")).setValue(i);
            t.field(QStringLiteral("Nombre")).setValue(names[i % names.size()]);
            t.post();
        }
    }
    // Every key is sound before any tampering. value(0) gives an empty problem when the list is
    // empty, so the message print never indexes out of range.
    ASSERT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0)
        << maint_->verify(QStringLiteral("socios.DB")).problems.value(0).message.toStdString();

    // rows 150 and 250 share "Núñez..." with sound rows read before them (110, 120...) and after them;
    // 333 the backslash name; 201 an empty key for a name; 147 a key for an empty name
    sql(QStringLiteral("UPDATE \"socios\" SET \"__sk_nombre\" = 'NUNEZ PENA, MARIA JOSE' WHERE \"Codigo\" IN (150, 250)"));
    // 333 % 10 = 3 selects the backslash name, 201 % 10 = 1 a quoted name, and 147 % 10 = 7 the
    // empty name. Together with 150 and 250 (both % 10 = 0), five rows are stale.
    sql(QStringLiteral("UPDATE \"socios\" SET \"__sk_nombre\" = 'RUIZBARRA' WHERE \"Codigo\" = 333"));
    sql(QStringLiteral("UPDATE \"socios\" SET \"__sk_nombre\" = NULL WHERE \"Codigo\" = 201"));
    sql(QStringLiteral("UPDATE \"socios\" SET \"__sk_nombre\" = 'X' WHERE \"Codigo\" = 147"));
    const VerifyResult v = maint_->verify(QStringLiteral("socios.DB"));
    ASSERT_EQ(codes(v), QList<int>{StaleSortKey});
    EXPECT_TRUE(v.problems[0].message.startsWith(QStringLiteral("5 "))) << v.problems[0].message.toStdString();

    const RebuildResult r = maint_->rebuild(QStringLiteral("socios.DB"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.rowsKept, 306);
    EXPECT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0);
    // Every stored key must equal nameSortKey of its name. This shows the rebuild computes keys
    // with the program's function and mends only the five bad rows.
    QSqlQuery q(db_->sql());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"__sk_nombre\" FROM \"socios\"")));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString want = nameSortKey(q.value(1).toString());
        EXPECT_EQ(q.value(2).toString(), want) << q.value(0).toInt();
    }
    EXPECT_EQ(rows, 306);
}

// A copy read that fails part way, by the server or by the reader, throws and leaves the
// transaction and what it wrote as they were, and the connection reads on.
TEST_P(Maintenance, ACopyReadCutShortLeavesTheTransactionUsable)
{
    // SQLite has no COPY, so copyOut answers false there and the test ends. On PostgreSQL an
    // uncommitted insert is made first, to check it survives both failed reads.
    if (!pg()) {
        EXPECT_FALSE(db_->copyOut(QStringLiteral("COPY (SELECT 1) TO STDOUT"), [](const char *, int) {}));
        return;
    }
    db_->startTransaction();
    sql(QStringLiteral("INSERT INTO \"notas\" (\"Id\", \"Texto\") VALUES (3, 'tres')"));
    QList<QByteArray> rows;
    const auto take = [&](const char *d, int n) { rows << QByteArray(d, n); };
    // The server fails with a division by zero once x reaches 5, after some rows have already been
    // streamed.
    EXPECT_THROW(db_->copyOut(QStringLiteral("COPY (SELECT 10 / (5 - x) FROM generate_series(1, 100000) x) TO STDOUT"), take),
                 DbError);
    EXPECT_THROW(db_->copyOut(QStringLiteral("COPY (SELECT x FROM generate_series(1, 100000) x) TO STDOUT"),
                              [](const char *, int) { throw DbError(ErrorKind::Other, QStringLiteral("basta")); }),
                 DbError);
    // Rows from the failed reads are cleared. The third read must see the uncommitted row 3,
    // proving the same transaction is still open. Each row arrives tab-separated, with no line
    // ending.
    rows.clear();
    ASSERT_TRUE(db_->copyOut(QStringLiteral("COPY (SELECT \"Id\", \"Texto\" FROM \"notas\" ORDER BY \"Id\") TO STDOUT"), take));
    EXPECT_EQ(rows, (QList<QByteArray>{"1\tuno", "2\tdos", "3\ttres"}));
    db_->commit();
    EXPECT_EQ(count(QStringLiteral("notas")), 3);
}

// With the key indexes dropped, duplicates can be stored. socios gets 4 more rows, 10 in all: two
// more with code 2 and two with a blank code. notas gets a second Id 1.
TEST_P(Maintenance, RowsBreakingARemovedKeyAreSetAsideInTheirOwnFiles)
{
    sql(QStringLiteral("DROP INDEX \"socios__pk\""));
    sql(QStringLiteral("DROP INDEX \"notas__pk\""));
    // Orden is given explicitly (20 to 23), so the numbering after the rebuild must continue above
    // these values.
    sql(QStringLiteral("INSERT INTO \"socios\" (\"Codigo\", \"Nombre\", \"Orden\") VALUES (2, 'Otro dos', 20), (2, 'Y otro', 21), "
                       "(NULL, 'Sin código', 22), (NULL, 'Sin código 2', 23)"));
    sql(QStringLiteral("INSERT INTO \"notas\" (\"Id\", \"Texto\") VALUES (1, 'uno bis')"));
    const VerifyResult v = maint_->verify(QStringLiteral("socios.DB"));
    EXPECT_TRUE(codes(v).contains(MissingIndex));
    EXPECT_TRUE(codes(v).contains(StaleSortKey)); // written without their sort keys

    // "Reconstruir Todo": both tables in one run
    const RebuildResult s = maint_->rebuild(QStringLiteral("socios.DB"));
    const RebuildResult n = maint_->rebuild(QStringLiteral("notas.db"));
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    ASSERT_TRUE(n.ok) << n.message.toStdString();
    EXPECT_EQ(s.rowsBefore, 10);
    // 10 before, minus 2 set aside, leaves 8. The kept code 2 row is the seeded 'Núñez 2'.
    EXPECT_EQ(s.rowsSetAside, 2); // the later two code 2 rows; blank codes break no key
    EXPECT_EQ(s.rowsKept + s.rowsSetAside, s.rowsBefore);
    EXPECT_EQ(count(QStringLiteral("socios")), 8);
    EXPECT_EQ(count(QStringLiteral("socios"), QStringLiteral("WHERE \"Codigo\" = 2 AND \"Nombre\" = 'Núñez 2'")), 1);
    EXPECT_EQ(n.rowsSetAside, 1);
    // Each table gets its own work file. Inside it, "apartados" holds the rows set aside and
    // "copia" holds all the rows from before the rebuild.
    EXPECT_NE(s.workFile, n.workFile);
    EXPECT_EQ(workRows(s.workFile, QStringLiteral("apartados")), 2);
    EXPECT_EQ(workRows(s.workFile, QStringLiteral("copia")), 10);
    EXPECT_EQ(workRows(n.workFile, QStringLiteral("apartados")), 1);
    EXPECT_TRUE(s.workFile.startsWith(work_.path()));
    EXPECT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0);
    EXPECT_EQ(maint_->verify(QStringLiteral("notas.db")).status, 0);

    // the numbering goes on above the rows copied back, and the dates survived
    sql(QStringLiteral("INSERT INTO \"socios\" (\"Codigo\", \"Nombre\") VALUES (50, 'Nuevo')"));
    EXPECT_EQ(count(QStringLiteral("socios"), QStringLiteral("WHERE \"Codigo\" = 50")), 1);
    EXPECT_EQ(count(QStringLiteral("socios"), QStringLiteral("WHERE \"Alta\" = '2024-01-03'")), 1);

    // a second run never writes over the first run's files
    TableMaintenance again(*db_, work_.path());
    EXPECT_NE(again.runFolder(), maint_->runFolder());
}

// The other connection keeps a transaction open with an uncommitted row. The rebuild must refuse
// with a message containing "en uso" and leave db_ outside any transaction. Once that transaction
// commits, 7 rows remain and a later rebuild keeps all 7.
TEST_P(Maintenance, RefusedWhileAnotherConnectionWrites)
{
    sql(QStringLiteral("DROP INDEX \"socios__inombre\""));
    std::unique_ptr<Database> other = connect();
    other->startTransaction();
    other->execDirect(QStringLiteral("INSERT INTO \"socios\" (\"Codigo\", \"Nombre\") VALUES (99, 'Otro puesto')"));
    const RebuildResult r = maint_->rebuild(QStringLiteral("socios.DB"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("en uso"))) << r.message.toStdString();
    EXPECT_FALSE(db_->inTransaction());
    other->commit();
    EXPECT_EQ(count(QStringLiteral("socios")), 7); // nothing of the other desk's work was lost
    const RebuildResult later = maint_->rebuild(QStringLiteral("socios.DB"));
    ASSERT_TRUE(later.ok) << later.message.toStdString();
    EXPECT_EQ(later.rowsKept, 7);
}

// SQLite only: the name index's root page is overwritten with random bytes, straight in the
// database file.
TEST_P(Maintenance, ADamagedSqliteIndexIsCuredByTheRebuild)
{
    if (pg())
        GTEST_SKIP() << "the stored pages of SQLite";
    addSocios(7, 400);
    int root = 0, pageSize = 0;
    {
        QSqlQuery q(db_->sql());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'socios__inombre'")) && q.next());
        root = q.value(0).toInt();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        pageSize = q.value(0).toInt();
        // Truncating the WAL puts every page in the main file, so the overwrite hits the page
        // SQLite actually reads.
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Both objects are closed before the file is written, and reopened afterwards on the damaged
    // file.
    maint_.reset();
    db_.reset();
    {
        QFile f(params_.path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1. For example, root 5 with 4096-byte pages starts at byte
        // offset 16384.
        ASSERT_TRUE(f.seek(qint64(root - 1) * pageSize));
        QByteArray junk(pageSize, '\0');
        for (char &c : junk)
            c = char(QRandomGenerator::global()->generate());
        f.write(junk);
    }
    db_ = std::make_unique<Database>(params_, &catalog_);
    maint_ = std::make_unique<TableMaintenance>(*db_, work_.path());
    const VerifyResult v = maint_->verify(QStringLiteral("socios.DB"));
    EXPECT_NE(v.status, 0);
    const RebuildResult r = maint_->rebuild(QStringLiteral("socios.DB"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The 6 seeded rows plus codes 7 to 400 make 400. A copy of them is written even though
    // nothing is set aside.
    EXPECT_EQ(r.rowsKept, 400);
    EXPECT_FALSE(r.workFile.isEmpty()); // the rows were backed up first
    EXPECT_EQ(workRows(r.workFile, QStringLiteral("copia")), 400);
    EXPECT_EQ(maint_->verify(QStringLiteral("socios.DB")).status, 0);
    EXPECT_EQ(maint_->verify(QStringLiteral("notas.db")).status, 0);
    // If the sqlite3 command-line tool is installed, its integrity check must print exactly "ok".
    // Without the tool, this check is skipped.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!sqlite3.isEmpty()) {
        QProcess p;
        p.start(sqlite3, {params_.path, QStringLiteral("PRAGMA integrity_check;")});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
    }
}

KESTROVA_ENGINES(Maintenance);

} // namespace
