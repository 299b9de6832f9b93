// Several workstations on one database: record locks held to the end of a booking, bounded
// waits, a start that never waits on another desk's booking.

#include "db_fixture.h"
#include "engine/bulk.h"
#include "engine/filter.h"

#include <QSqlQuery>

using namespace engine;

namespace {

class Locks : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("articulos.db"))
                  .flt(QStringLiteral("Codigo"))
                  .flt(QStringLiteral("Stock"))
                  .nameIndex(QStringLiteral("ICODIGO"), {QStringLiteral("Codigo")})
                  .key({QStringLiteral("Codigo")}));
        c.add(TableDef(QStringLiteral("lista.db")).flt(QStringLiteral("Codigo")).work());
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        Table t(*db_, QStringLiteral("articulos.db"));
        t.open();
        t.append();
        t[QStringLiteral("Codigo")].setValue(1);
        t[QStringLiteral("Stock")].setValue(10);
        t.post();
        params_.lockTimeoutMs = 300; // the other workstations give up quickly
    }

    // Another workstation: on PostgreSQL with record locks of its own, as another program's.
    std::unique_ptr<Database> workstation()
    {
        auto db = connect();
        if (pg())
            db->separateLockRegistry();
        return db;
    }

    static void expectLocked(const std::function<void()> &f)
    {
        try {
            f();
            ADD_FAILURE() << "not refused";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::RecordLocked) << e.message().toStdString();
        }
    }

    static double stock(Database &db)
    {
        Table t(db, QStringLiteral("articulos.db"));
        t.open();
        return t.findKey({1}) ? t[QStringLiteral("Stock")].asFloat() : -1;
    }

    // One sale through the booking path: the article's stock is lowered in a transaction.
    static void sell(Database &db, Table &t)
    {
        db.startTransaction();
        try {
            if (!t.findKey({1}))
                throw DbError(ErrorKind::Other, QStringLiteral("no article"));
            t.edit();
            t[QStringLiteral("Stock")].setValue(t[QStringLiteral("Stock")].asFloat() - 1);
            t.post();
        } catch (...) {
            if (t.editing())
                t.cancel();
            db.rollback();
            throw;
        }
    }
};

TEST_P(Locks, ALockIsHeldUntilTheBookingEndsAgainstAnotherWorkstation)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    auto other = workstation();
    Table a(*db_, QStringLiteral("articulos.db"));
    Table b(*other, QStringLiteral("articulos.db"));
    a.open();
    b.open();

    // an edit outside a booking keeps the other out until it ends
    a.edit();
    expectLocked([&] { b.edit(); });
    a.cancel();
    b.edit();
    b.cancel();

    // inside a booking the lock outlives the post, and the same booking may edit again
    db_->startTransaction();
    a.edit();
    a[QStringLiteral("Stock")].setValue(9);
    a.post();
    expectLocked([&] { b.edit(); });
    Table again(*db_, QStringLiteral("articulos.db"));
    again.open();
    again.edit();
    again[QStringLiteral("Stock")].setValue(8);
    again.post();
    expectLocked([&] { b.edit(); });
    db_->commit();

    b.edit();
    EXPECT_EQ(b[QStringLiteral("Stock")].asFloat(), 8) << "reads the committed value";
    b.cancel();

    // a rolled back booking frees its locks too
    db_->startTransaction();
    a.edit();
    a.post();
    expectLocked([&] { b.remove(); });
    db_->rollback();
    b.edit();
    b.cancel();

    // a row changed without a record lock (emptying the table) is refused until committed
    db_->startTransaction();
    a.emptyTable();
    expectLocked([&] { b.edit(); });
    db_->rollback();
    b.edit();
    b.cancel();
}

// A booking that locked several rows frees every one of them when it ends, committed or not.
TEST_P(Locks, ABookingFreesEveryRowItLockedWhenItEnds)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    Table t(*db_, QStringLiteral("articulos.db"));
    t.open();
    for (const int c : {2, 3}) {
        t.append();
        t[QStringLiteral("Codigo")].setValue(c);
        t[QStringLiteral("Stock")].setValue(5);
        t.post();
    }
    auto other = workstation();
    Table b(*other, QStringLiteral("articulos.db"));
    b.open();
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        db_->startTransaction();
        for (const int c : {1, 2, 3}) {
            ASSERT_TRUE(t.findKey({c}));
            t.edit();
            t[QStringLiteral("Stock")].setValue(t[QStringLiteral("Stock")].asFloat() - 1);
            t.post();
        }
        for (const int c : {1, 2, 3}) {
            ASSERT_TRUE(b.findKey({c}));
            expectLocked([&] { b.edit(); });
        }
        if (commit)
            db_->commit();
        else
            db_->rollback();
        for (const int c : {1, 2, 3}) {
            SCOPED_TRACE(c);
            ASSERT_TRUE(b.findKey({c}));
            b.edit();
            EXPECT_EQ(b[QStringLiteral("Stock")].asFloat(), c == 1 ? 9 : 4);
            b.cancel();
        }
    }
}

// A booking told that a record is locked may go on with other records (or wait and try
// again): the refused read must not spoil its transaction.
TEST_P(Locks, ARefusedEditLeavesTheBookingUsable)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    {
        Table t(*db_, QStringLiteral("articulos.db"));
        t.open();
        t.append();
        t[QStringLiteral("Codigo")].setValue(2);
        t[QStringLiteral("Stock")].setValue(20);
        t.post();
    }
    auto other = workstation();
    other->startTransaction();
    other->execDirect(QStringLiteral("UPDATE \"articulos\" SET \"Stock\" = 5 WHERE \"Codigo\" = 1"));

    Table a(*db_, QStringLiteral("articulos.db"));
    a.open();
    db_->startTransaction();
    ASSERT_TRUE(a.findKey({1}));
    expectLocked([&] { a.edit(); });
    ASSERT_TRUE(a.findKey({2}));
    ASSERT_NO_THROW({
        a.edit();
        a[QStringLiteral("Stock")].setValue(19);
        a.post();
        db_->commit();
    });
    other->rollback();
    Table check(*db_, QStringLiteral("articulos.db"));
    check.open();
    ASSERT_TRUE(check.findKey({2}));
    EXPECT_EQ(check[QStringLiteral("Stock")].asFloat(), 19);
}

TEST_P(Locks, TwoWorkstationsSellingOneArticleAtOnceLowerTheStockTwice)
{
    auto other = workstation();
    Table a(*db_, QStringLiteral("articulos.db"));
    Table b(*other, QStringLiteral("articulos.db"));
    a.open();
    b.open();

    sell(*db_, a);
    expectLocked([&] { sell(*other, b); });
    expectLocked([&] { b.edit(); }); // also before it starts its own booking
    db_->commit();
    sell(*other, b);
    other->commit();

    EXPECT_EQ(stock(*db_), 8);
    EXPECT_EQ(stock(*other), 8);
}

TEST_P(Locks, AWaitOnAnotherWorkstationsBookingEndsInRecordLocked)
{
    auto other = workstation();
    Table a(*db_, QStringLiteral("articulos.db"));
    Table b(*other, QStringLiteral("articulos.db"));
    a.open();
    b.open();

    db_->startTransaction();
    a.append();
    a[QStringLiteral("Codigo")].setValue(5);
    a.post();
    b.append();
    b[QStringLiteral("Codigo")].setValue(5);
    expectLocked([&] { b.post(); });
    EXPECT_EQ(b.state(), State::Insert) << "nothing typed is lost";
    db_->rollback();
    b.post();
    EXPECT_EQ(stock(*db_), 10);
}

TEST_P(Locks, AWorkstationStartsAtOnceWhileAnotherHoldsABookingOpen)
{
    Table a(*db_, QStringLiteral("articulos.db"));
    a.open();
    db_->startTransaction();
    ASSERT_TRUE(a.findKey({1}));
    a.edit();
    a[QStringLiteral("Stock")].setValue(3);
    a.post();
    a.append();
    a[QStringLiteral("Codigo")].setValue(2);
    a.post();

    std::unique_ptr<Database> starting;
    ASSERT_NO_THROW(starting = connect()); // creates what it lacks: its work table
    EXPECT_EQ(stock(*starting), 10);
    Table work(*starting, QStringLiteral("lista.db"));
    EXPECT_NO_THROW(work.open());
    db_->commit();
    EXPECT_EQ(stock(*starting), 3);
}

// A workstation whose view still shows a row another one deleted: deleting it, or changing
// it, is refused (a booking counting on it stops) and the view drops it.
TEST_P(Locks, ARowDeletedElsewhereCannotBeDeletedOrChangedAgain)
{
    for (bool borrar : {true, false}) {
        SCOPED_TRACE(borrar ? "delete" : "edit");
        Table mine(*db_, QStringLiteral("articulos.db"));
        mine.open();
        ASSERT_TRUE(mine.findKey({1}));
        {
            auto other = workstation();
            Table theirs(*other, QStringLiteral("articulos.db"));
            theirs.open();
            ASSERT_TRUE(theirs.findKey({1}));
            theirs.remove();
        }
        db_->startTransaction();
        try {
            if (borrar) {
                mine.remove();
            } else {
                mine.edit();
                mine[QStringLiteral("Stock")].setValue(9);
                mine.post();
            }
            ADD_FAILURE() << "a row that is gone was booked";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_EQ(e.message(), QStringLiteral("El registro ha sido borrado por otro usuario"));
        }
        if (mine.editing())
            mine.cancel();
        db_->rollback();
        EXPECT_EQ(stock(*db_), -1);
        // the row again for the next case
        mine.append();
        mine[QStringLiteral("Codigo")].setValue(1);
        mine[QStringLiteral("Stock")].setValue(10);
        mine.post();
    }
}

// Another workstation deletes the row a search found, or moves its key, between the
// statement that finds it and those that read the window around it: the search answers
// false and the cursor stays where it stood, never on the row's neighbour.
TEST_P(Locks, ASearchStandsOnTheRowItFoundOrAnswersFalse)
{
    {
        Table t(*db_, QStringLiteral("articulos.db"));
        t.open();
        for (int codigo : {2, 3}) {
            t.append();
            t[QStringLiteral("Codigo")].setValue(codigo);
            t[QStringLiteral("Stock")].setValue(10 * codigo);
            t.post();
        }
    }
    enum Meanwhile { Nothing, DeleteIt, MoveItsKey, DeleteAnother };
    enum Search { FindKey, Locate, FindRow };
    struct Case {
        Search search;
        Meanwhile meanwhile;
        bool found;
        double standsOn;
    } cases[] = {
        {FindKey, Nothing, true, 2},        {Locate, Nothing, true, 2},        {FindRow, Nothing, true, 2},
        {FindKey, DeleteIt, false, 1},      {Locate, DeleteIt, false, 1},      {FindRow, DeleteIt, false, 1},
        {FindKey, MoveItsKey, false, 1},    {Locate, MoveItsKey, false, 1},    {FindRow, MoveItsKey, false, 1},
        {FindKey, DeleteAnother, true, 2},  {Locate, DeleteAnother, true, 2},  {FindRow, DeleteAnother, true, 2},
    };
    const char *const searches[] = {"findKey", "locate", "findRow"};
    const char *const meanwhiles[] = {"nothing", "delete it", "move its key", "delete another"};
    auto other = workstation();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(searches[c.search]) + ", meanwhile " + meanwhiles[c.meanwhile]);
        {
            Table theirs(*other, QStringLiteral("articulos.db"));
            theirs.open();
            theirs.emptyTable();
            for (int codigo : {1, 2, 3}) {
                theirs.append();
                theirs[QStringLiteral("Codigo")].setValue(codigo);
                theirs[QStringLiteral("Stock")].setValue(10 * codigo);
                theirs.post();
            }
        }
        Table mine(*db_, QStringLiteral("articulos.db"));
        mine.open();
        qint64 rid2 = 0;
        ASSERT_TRUE(mine.findKey({2}));
        rid2 = mine.currentRid();
        mine.first();
        ASSERT_EQ(mine[QStringLiteral("Codigo")].asFloat(), 1);
        mine.betweenFindAndMove = [&] {
            if (c.meanwhile == DeleteIt)
                other->execDirect(QStringLiteral("DELETE FROM \"articulos\" WHERE \"Codigo\" = 2"));
            else if (c.meanwhile == MoveItsKey)
                {
                Table theirs(*other, QStringLiteral("articulos.db"));
                theirs.open();
                theirs.findKey({2});
                theirs.edit();
                theirs[QStringLiteral("Codigo")].setValue(9);
                theirs.post();
            }
            else if (c.meanwhile == DeleteAnother)
                other->execDirect(QStringLiteral("DELETE FROM \"articulos\" WHERE \"Codigo\" = 3"));
        };
        bool found = false;
        switch (c.search) {
        case FindKey:
            found = mine.findKey({2});
            break;
        case Locate:
            found = mine.locate(QStringLiteral("Stock"), 20);
            break;
        case FindRow:
            found = mine.findRow(rid2);
            break;
        }
        mine.betweenFindAndMove = nullptr;
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(mine[QStringLiteral("Codigo")].asFloat(), c.standsOn);
        EXPECT_FALSE(mine.eof());
        if (c.found) {
            // a booking on what the search answered changes that row and no other
            mine.edit();
            mine[QStringLiteral("Stock")].setValue(21);
            mine.post();
            Table check(*db_, QStringLiteral("articulos.db"));
            check.open();
            ASSERT_TRUE(check.findKey({2}));
            EXPECT_EQ(check[QStringLiteral("Stock")].asFloat(), 21);
            ASSERT_TRUE(check.findKey({1}));
            EXPECT_EQ(check[QStringLiteral("Stock")].asFloat(), 10);
        }
    }
}

// A booking of thousands of rows, by record (edits and deletions) and by set (updates and
// deletions of many rows a statement): the server keeps its locks in the rows, not in its
// lock table, whose places are shared by every workstation (by default 64 for each allowed
// connection). While it is open another workstation connects and works on other rows, and
// every row of the booking is refused to it, also to a booking of its own, until the end.
TEST_P(Locks, ABookingOfThousandsOfRowsTakesNoServerLockARowAndHoldsEveryRowToItsEnd)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    constexpr int kPorParte = 500; // rows of each way of booking
    const QString articulos = QStringLiteral("articulos.db");
    QList<QVariantList> filas;
    for (int c = 2; c <= 4 * kPorParte + 1; ++c) // 1 is already there; the last one is not booked
        filas << QVariantList{c, 10};
    insertRows(*db_, articulos, {QStringLiteral("Codigo"), QStringLiteral("Stock")}, filas);
    const auto parte = [&](int k) { return Filter::between(QStringLiteral("Codigo"), k * kPorParte + 1, (k + 1) * kPorParte); };
    const int libre = 4 * kPorParte + 1;

    db_->startTransaction();
    Table t(*db_, articulos);
    t.open();
    for (int c = 1; c <= kPorParte; ++c) {
        ASSERT_TRUE(t.findKey({c}));
        t.edit();
        t[QStringLiteral("Stock")].setValue(9);
        t.post();
    }
    for (int c = kPorParte + 1; c <= 2 * kPorParte; ++c) {
        ASSERT_TRUE(t.findKey({c}));
        t.remove();
    }
    ASSERT_EQ(updateRows(*db_, articulos, parte(2), {{QStringLiteral("Stock"), 8}}), kPorParte);
    ASSERT_EQ(deleteRows(*db_, articulos, parte(3)), kPorParte);

    QSqlQuery pid(db_->sql());
    ASSERT_TRUE(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
    std::unique_ptr<Database> other;
    ASSERT_NO_THROW(other = workstation()) << "another workstation connects";
    QSqlQuery held(other->sql());
    held.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = ?"));
    held.addBindValue(pid.value(0));
    ASSERT_TRUE(held.exec() && held.next());
    EXPECT_LT(held.value(0).toInt(), 50) << "server locks held for " << 4 * kPorParte << " rows";

    Table b(*other, articulos);
    b.open();
    ASSERT_TRUE(b.findKey({libre}));
    b.edit();
    b[QStringLiteral("Stock")].setValue(7);
    ASSERT_NO_THROW(b.post()) << "another row is free";
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const int c = k * kPorParte + 1 + k; // one row of each part
        ASSERT_TRUE(b.findKey({c})) << "not committed yet";
        expectLocked([&] { b.edit(); });
        expectLocked([&] { b.remove(); });
        other->startTransaction();
        expectLocked([&] { b.edit(); });
        expectLocked([&] { updateRows(*other, articulos, Filter::eq(QStringLiteral("Codigo"), c), {{QStringLiteral("Stock"), 1}}); });
        other->rollback();
    }
    db_->commit();

    for (int k = 0; k < 4; ++k) {
        const int c = k * kPorParte + 1 + k;
        if (k % 2) {
            EXPECT_FALSE(b.findKey({c})) << k;
            continue;
        }
        ASSERT_TRUE(b.findKey({c})) << k;
        b.edit();
        EXPECT_EQ(b[QStringLiteral("Stock")].asFloat(), k == 0 ? 9 : 8);
        b.cancel();
    }
    EXPECT_EQ(countRows(*db_, articulos, Filter()), 2 * kPorParte + 1);
}

// The two sides of a record lock on PostgreSQL: a lock a booking takes (even before it reads
// or writes the row) keeps another workstation's edit out, also one inside a booking of its
// own; an edit open at another workstation keeps out a booking's record lock and its
// updates and deletions of many rows.
TEST_P(Locks, ABookingsRecordLockAndAnEditElsewhereKeepEachOtherOut)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    const QString articulos = QStringLiteral("articulos.db");
    auto other = workstation();
    Table a(*db_, articulos), b(*other, articulos);
    a.open();
    b.open();
    ASSERT_TRUE(a.findKey({1}));
    ASSERT_TRUE(b.findKey({1}));
    const qint64 rid = a.currentRid();
    const int owner = 0;

    db_->startTransaction();
    ASSERT_TRUE(db_->lockRecord(QStringLiteral("articulos"), rid, &owner));
    expectLocked([&] { b.edit(); });
    other->startTransaction();
    expectLocked([&] { b.edit(); });
    other->rollback();
    db_->unlockRecord(QStringLiteral("articulos"), rid, &owner);
    expectLocked([&] { b.edit(); }); // held to the end of the booking
    db_->commit();
    b.edit();
    b.cancel();

    b.edit();
    const Filter fila = Filter::eq(QStringLiteral("Codigo"), 1);
    const std::pair<const char *, std::function<void()>> intentos[] = {
        {"record lock", [&] { EXPECT_FALSE(db_->lockRecord(QStringLiteral("articulos"), rid, &owner)); }},
        {"edit", [&] { expectLocked([&] { a.edit(); }); }},
        {"update", [&] { expectLocked([&] { updateRows(*db_, articulos, fila, {{QStringLiteral("Stock"), 1}}); }); }},
        {"delete", [&] { expectLocked([&] { deleteRows(*db_, articulos, fila); }); }},
    };
    for (const auto &[nombre, intento] : intentos) {
        SCOPED_TRACE(nombre);
        db_->startTransaction();
        intento();
        db_->rollback();
        intento(); // outside a booking as well
    }
    b[QStringLiteral("Stock")].setValue(4);
    ASSERT_NO_THROW(b.post()) << "the edit kept its record";
    EXPECT_EQ(stock(*db_), 4);
}

// An edit begun inside a booking and still open when the booking ends keeps its record
// against another workstation until it is posted, whether the booking was committed or not.
TEST_P(Locks, AnEditLeftOpenPastTheEndOfItsBookingKeepsItsRecord)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    auto other = workstation();
    Table a(*db_, QStringLiteral("articulos.db")), b(*other, QStringLiteral("articulos.db"));
    a.open();
    b.open();
    ASSERT_TRUE(b.findKey({1}));
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_TRUE(a.findKey({1}));
        db_->startTransaction();
        a.edit();
        if (commit)
            db_->commit();
        else
            db_->rollback();
        expectLocked([&] { b.edit(); });
        a[QStringLiteral("Stock")].setValue(commit ? 6 : 5);
        a.post();
        b.edit();
        EXPECT_EQ(b[QStringLiteral("Stock")].asFloat(), commit ? 6 : 5);
        b.cancel();
    }
}

// Two workstations selling one article, each booking naming the article's row, locking it,
// reading its stock and writing it less one; their record locks are apart, as two programs'
// are. While the first booking holds the row, the second's lock is refused (the row locked by
// another transaction is not taken for one of its own); tried again once the first is
// committed, it reads the stock the first left: two sales lower the stock twice.
TEST_P(Locks, ARowAnotherBookingHoldsIsRefusedToASecondBooking)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    auto other = workstation();
    Table t(*db_, QStringLiteral("articulos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({1}));
    const qint64 rid = t.currentRid();
    const QString articulos = QStringLiteral("articulos");
    const Filter fila = Filter::eq(QStringLiteral("Codigo"), 1);
    const int owner = 0;
    // the sale's lock, passed to its booking, and the stock read under it
    const auto bloqueaYLee = [&](Database &db, double *leido) {
        if (!db.lockRecord(articulos, rid, &owner))
            return false;
        db.unlockRecord(articulos, rid, &owner);
        *leido = stock(db);
        return true;
    };

    db_->startTransaction();
    double primero = 0, segundo = 0;
    ASSERT_TRUE(bloqueaYLee(*db_, &primero));
    ASSERT_EQ(updateRows(*db_, QStringLiteral("articulos.db"), fila, {{QStringLiteral("Stock"), primero - 1}}), 1);

    other->startTransaction();
    const bool tomada = bloqueaYLee(*other, &segundo);
    EXPECT_FALSE(tomada) << "the row the first booking holds";
    db_->commit();
    if (!tomada) { // refused: the sale is tried again
        other->rollback();
        other->startTransaction();
        ASSERT_TRUE(bloqueaYLee(*other, &segundo));
    }
    EXPECT_EQ(updateRows(*other, QStringLiteral("articulos.db"), fila, {{QStringLiteral("Stock"), segundo - 1}}), 1);
    other->commit();
    EXPECT_EQ(stock(*db_), 8);
}

// A booking's lock of a row and an edit another workstation opens at the point in between
// the booking's look for edits and its lock (rowLockWindow): one of the two is refused, and
// the other's change is the one that stays. A record lock inside a transaction looked for
// edits first: the edit opened then goes ahead and the booking's lock is refused. A write of
// many rows locked them first: the edit is refused and the write goes ahead.
TEST_P(Locks, AnEditOpenedWhileABookingLocksItsRowKeepsOneOfThemOut)
{
    if (!pg())
        GTEST_SKIP() << "one program per SQLite file";
    struct Stop {
        ~Stop() { rowLockWindow = nullptr; }
    } stop;
    const QString articulos = QStringLiteral("articulos.db");
    auto other = workstation();
    Table a(*db_, articulos), b(*other, articulos);
    a.open();
    b.open();
    ASSERT_TRUE(b.findKey({1}));
    enum class Edicion { Ninguna, Abierta, Rechazada } edicion = Edicion::Ninguna;
    int paradas = 0;
    rowLockWindow = [&](const QString &sqlName) {
        if (sqlName != QStringLiteral("articulos") || paradas++ > 0)
            return;
        try {
            b.edit();
            edicion = Edicion::Abierta;
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::RecordLocked) << e.message().toStdString();
            edicion = Edicion::Rechazada;
        }
    };

    // a sale's record lock: refused, and the edit saved
    expectLocked([&] { sell(*db_, a); });
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ(paradas, 1);
    ASSERT_EQ(edicion, Edicion::Abierta);
    b[QStringLiteral("Stock")].setValue(4);
    ASSERT_NO_THROW(b.post());
    EXPECT_EQ(stock(*db_), 4);

    // a write of many rows: the edit refused, the write saved
    for (const bool enReserva : {true, false}) {
        SCOPED_TRACE(enReserva ? "in a booking" : "on its own");
        paradas = 0;
        edicion = Edicion::Ninguna;
        if (enReserva)
            db_->startTransaction();
        try {
            EXPECT_EQ(updateRows(*db_, articulos, Filter::eq(QStringLiteral("Codigo"), 1), {{QStringLiteral("Stock"), 3}}), 1);
        } catch (const DbError &e) {
            ADD_FAILURE() << "the write was refused: " << e.message().toStdString();
            if (b.editing())
                b.cancel();
        }
        EXPECT_EQ(paradas, 1);
        EXPECT_EQ(edicion, Edicion::Rechazada);
        EXPECT_FALSE(b.editing());
        if (enReserva)
            db_->commit();
        EXPECT_EQ(stock(*other), 3);
        b.refresh();
        ASSERT_TRUE(b.findKey({1}));
        b.edit();
        EXPECT_EQ(b[QStringLiteral("Stock")].asFloat(), 3);
        b.cancel();
        db_->execDirect(QStringLiteral("UPDATE \"articulos\" SET \"Stock\" = 10"));
    }
}

KESTROVA_ENGINES(Locks);

} // namespace
