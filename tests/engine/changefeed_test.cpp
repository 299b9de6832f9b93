// The change log: writers append to it without waiting on each other, and readers find
// every committed change once, whatever order the writers commit in.

#include "db_fixture.h"
#include "engine/bulk.h"

#include <QSqlQuery>
#include <functional>

using namespace engine;

namespace {

class ChangeFeed : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("caixa.db"))
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Importe"))
                  .key({QStringLiteral("Numero")}));
        c.add(TableDef(QStringLiteral("recibos.db"))
                  .flt(QStringLiteral("Numero"))
                  .str(QStringLiteral("Concepto"), 20)
                  .key({QStringLiteral("Numero")}));
    }

    // Appends a line and returns its row id.
    static qint64 add(Table &t, double number)
    {
        t.append();
        t[QStringLiteral("Numero")].setValue(number);
        t.post();
        return t.currentRid();
    }
};

TEST_P(ChangeFeed, AWriterDoesNotWaitForAnotherWritersOpenTransaction)
{
    if (!pg())
        GTEST_SKIP() << "SQLite has one writer at a time";
    auto other = connect();
    Table mine(*db_, QStringLiteral("caixa.db"));
    Table theirs(*other, QStringLiteral("caixa.db"));
    mine.open();
    theirs.open();

    db_->startTransaction();
    add(mine, 1);
    // the other desk appends to the same table and commits at once
    EXPECT_NO_THROW(add(theirs, 2));
    db_->commit();

    mine.refresh();
    EXPECT_EQ(mine.recordCount(), 2);
}

TEST_P(ChangeFeed, TransactionsWritingTwoTablesInOppositeOrderBothCommit)
{
    if (!pg())
        GTEST_SKIP() << "SQLite has one writer at a time";
    auto other = connect();
    Table caixaA(*db_, QStringLiteral("caixa.db")), recibosA(*db_, QStringLiteral("recibos.db"));
    Table caixaB(*other, QStringLiteral("caixa.db")), recibosB(*other, QStringLiteral("recibos.db"));
    for (Table *t : {&caixaA, &recibosA, &caixaB, &recibosB})
        t->open();

    db_->startTransaction();
    other->startTransaction();
    add(caixaA, 1);
    add(recibosB, 1);
    EXPECT_NO_THROW(add(recibosA, 2));
    EXPECT_NO_THROW(add(caixaB, 2));
    EXPECT_NO_THROW(db_->commit());
    EXPECT_NO_THROW(other->commit());

    caixaA.refresh();
    recibosA.refresh();
    EXPECT_EQ(caixaA.recordCount(), 2);
    EXPECT_EQ(recibosA.recordCount(), 2);
}

// A writer takes its sequence when it writes, not when it commits: a change committed after
// a later one is still read, once.
TEST_P(ChangeFeed, AChangeCommittedAfterALaterOneIsStillReadOnce)
{
    if (!pg())
        GTEST_SKIP() << "SQLite has one writer at a time";
    auto writer = connect();
    auto reader = connect();
    ChangeMark mark = reader->changeMark();
    Table early(*db_, QStringLiteral("caixa.db"));
    Table late(*writer, QStringLiteral("caixa.db"));
    early.open();
    late.open();

    db_->startTransaction();
    const qint64 first = add(early, 1); // the lower sequence, not committed yet
    const qint64 second = add(late, 2);
    Changes c = reader->changesSince(mark);
    EXPECT_EQ(c.rows.value(QStringLiteral("caixa")), QSet<qint64>{second});

    db_->commit();
    c = reader->changesSince(mark);
    EXPECT_EQ(c.rows.value(QStringLiteral("caixa")), QSet<qint64>{first});
    EXPECT_TRUE(reader->changesSince(mark).isEmpty());

    // a transaction that was open when the mark was taken counts too
    db_->startTransaction();
    const qint64 third = add(early, 3);
    ChangeMark fresh = reader->changeMark();
    db_->commit();
    EXPECT_EQ(reader->changesSince(fresh).rows.value(QStringLiteral("caixa")), QSet<qint64>{third});
}

TEST_P(ChangeFeed, PruningKeepsRecentChangesAndTellsAReaderLeftBehind)
{
    auto other = connect();
    ChangeMark behind = db_->changeMark();
    Table t(*other, QStringLiteral("caixa.db"));
    t.open();
    add(t, 1);
    add(t, 2);

    EXPECT_EQ(db_->pruneChanges(3600), 0) << "recent changes are kept";
    ChangeMark copy = behind;
    EXPECT_EQ(db_->changesSince(copy).rows.value(QStringLiteral("caixa")).size(), 2);

    ChangeMark current = db_->changeMark();
    EXPECT_EQ(db_->pruneChanges(-1), 2);
    EXPECT_TRUE(db_->changesSince(behind).everything) << "the rows it had not read are gone";
    EXPECT_TRUE(db_->changesSince(behind).isEmpty()) << "and it goes on from where the log is";
    EXPECT_TRUE(db_->changesSince(current).isEmpty());

    const qint64 rid = add(t, 3);
    EXPECT_EQ(db_->changesSince(current).rows.value(QStringLiteral("caixa")), QSet<qint64>{rid});
}

TEST_P(ChangeFeed, BulkWorkLeavesASmallLogAndTheNextChangeIsStillSeenAlone)
{
    auto other = anotherWorkstation();
    Table t(*other, QStringLiteral("caixa.db"));
    t.open();
    ChangeMark mark = db_->changeMark();
    const auto logRows = [&] {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"__changes\"")));
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    // three bulk bookings of 25,000 lines each at the other desk, this desk reading the log
    // after each one as its refresh does, and pruning when it comes to
    qint64 largest = 0;
    for (int run = 0; run < 3; ++run) {
        QList<QVariantList> lines;
        for (int i = 0; i < 25000; ++i)
            lines << QVariantList{double(run * 100000 + i + 1), 1.0};
        other->startTransaction();
        insertRows(*other, QStringLiteral("caixa.db"), {QStringLiteral("Numero"), QStringLiteral("Importe")}, lines);
        other->commit();
        EXPECT_TRUE(db_->changesSince(mark).everything) << "run " << run << ": more than can be told row by row";
        db_->pruneChanges();
        db_->pruneChanges();
        largest = std::max(largest, logRows());
    }
    EXPECT_LE(largest, 20001) << "the log kept the bulk work's rows";
    // a change at the other desk after the bulk work comes alone
    t.findKey({7.0});
    t.edit();
    t[QStringLiteral("Importe")].setValue(2.5);
    t.post();
    const Changes c = db_->changesSince(mark);
    EXPECT_FALSE(c.everything);
    EXPECT_EQ(c.rows.value(QStringLiteral("caixa")), QSet<qint64>{t.currentRid()});
}

TEST_P(ChangeFeed, PruningAfterBulkWorkKeepsTheChangesOfATransactionThatEndedSinceForItsReaders)
{
    if (!pg())
        GTEST_SKIP() << "SQLite has one writer at a time";
    auto other = anotherWorkstation();
    auto bulk = anotherWorkstation();
    Table t(*other, QStringLiteral("caixa.db"));
    t.open();
    // a booking open while this desk reads, and bulk work committed meanwhile
    other->startTransaction();
    const qint64 booked = add(t, 1);
    ChangeMark mark = db_->changeMark();
    QList<QVariantList> lines;
    for (int i = 0; i < 25000; ++i)
        lines << QVariantList{double(i + 10), 1.0};
    bulk->startTransaction();
    insertRows(*bulk, QStringLiteral("caixa.db"), {QStringLiteral("Numero"), QStringLiteral("Importe")}, lines);
    bulk->commit();
    EXPECT_TRUE(db_->changesSince(mark).everything);
    // the booking ends, and the log is pruned before this desk reads it again
    other->commit();
    db_->pruneChanges();
    const Changes c = db_->changesSince(mark);
    EXPECT_TRUE(c.everything || c.rows.value(QStringLiteral("caixa")).contains(booked))
        << "the booking's line was pruned before this desk read it";
}

TEST_P(ChangeFeed, PruningNeitherWaitsForNorLosesAnOpenTransactionsChanges)
{
    if (!pg())
        GTEST_SKIP() << "SQLite has one writer at a time";
    auto other = connect();
    Table t(*other, QStringLiteral("caixa.db"));
    t.open();
    add(t, 1);
    other->startTransaction();
    const qint64 open = add(t, 2);
    ChangeMark mark = db_->changeMark();

    EXPECT_EQ(db_->pruneChanges(-1), 1) << "only what is committed, without waiting";
    const qint64 more = add(t, 3);
    other->commit();
    const Changes c = db_->changesSince(mark);
    EXPECT_FALSE(c.everything);
    EXPECT_EQ(c.rows.value(QStringLiteral("caixa")), (QSet<qint64>{open, more}));
}

TEST_P(ChangeFeed, PruningSkipsOnlyWhileThisDatabasesLogIsBeingPrunedElsewhere)
{
    if (!pg())
        GTEST_SKIP() << "the pruning lock is PostgreSQL's";
    auto other = connect();
    Table t(*other, QStringLiteral("caixa.db"));
    t.open();
    add(t, 1);
    add(t, 2);
    auto hold = [&](const QString &schema, bool take) {
        const auto [k1, k2] = Database::pruneLock(schema);
        other->execDirect(QStringLiteral("SELECT pg_advisory_%1(%2, %3)")
                              .arg(take ? QStringLiteral("lock") : QStringLiteral("unlock"))
                              .arg(k1)
                              .arg(k2));
    };

    hold(schema_, true);
    EXPECT_EQ(db_->pruneChanges(-1), 0) << "another workstation is pruning this log";
    hold(schema_, false);
    EXPECT_EQ(db_->pruneChanges(-1), 2) << "and nothing was lost meanwhile";

    add(t, 3);
    hold(schema_ + QStringLiteral("_otra"), true);
    EXPECT_EQ(db_->pruneChanges(-1), 1) << "a database in another schema prunes on its own";
    hold(schema_ + QStringLiteral("_otra"), false);
}

// Workstations starting at once on a database whose objects are missing make them one at a
// time; a database kept in another schema of the same server starts meanwhile, and a start
// of the same database waits for the one making them, up to the wait for locks.
TEST_P(ChangeFeed, AStartWaitsOnlyForAnotherStartOfTheSameDatabase)
{
    if (!pg())
        GTEST_SKIP() << "the schema lock is PostgreSQL's";
    const QString otra = schema_ + QStringLiteral("_otra"), misma = schema_ + QStringLiteral("_misma");
    const auto start = [&](const QString &schema) {
        engine::ConnectionParams p = engine::ConnectionParams::postgres(testutil::pgConninfo() + QStringLiteral(" schema=") + schema);
        p.lockTimeoutMs = 300;
        Database db(p, &catalog_);
        db.ensureSchema();
        Table t(db, QStringLiteral("caixa.db"));
        t.open();
        return add(t, 1) > 0;
    };
    auto other = connect();
    const auto hold = [&](const QString &schema) {
        const auto [k1, k2] = Database::schemaLock(schema);
        other->execDirect(QStringLiteral("BEGIN"));
        other->execDirect(QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(k1).arg(k2));
    };

    hold(otra); // another centre's database is being made
    EXPECT_TRUE(start(misma)) << "this one starts all the same";
    other->execDirect(QStringLiteral("ROLLBACK"));

    const QString nueva = schema_ + QStringLiteral("_nueva");
    hold(nueva); // another workstation is making this database
    try {
        start(nueva);
        ADD_FAILURE() << "made the objects another workstation was making";
    } catch (const engine::DbError &e) {
        EXPECT_EQ(e.kind(), engine::ErrorKind::RecordLocked) << e.message().toStdString();
    }
    other->execDirect(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(start(nueva)) << "once it is done";

    for (const QString &s : {otra, misma, nueva})
        db_->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(s));
}

// A database made by an earlier version, whose log function planned its statement again for
// every row written: a start brings the function up to date, in place, and every kind of
// write is still logged through the tables' triggers; the log's own statement reads no table.
TEST_P(ChangeFeed, AStartBringsAnEarlierLogFunctionUpToDateAndEveryWriteIsStillLogged)
{
    const auto settings = [&] {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT coalesce(array_to_string(proconfig, ','), '') FROM pg_proc "
                                          "WHERE proname = '__log_change' AND pronamespace = to_regnamespace(current_schema())")));
        return q.next() ? q.value(0).toString() : QStringLiteral("(none)");
    };
    if (pg()) {
        db_->execDirect(QStringLiteral(
            "CREATE OR REPLACE FUNCTION \"__log_change\"() RETURNS trigger LANGUAGE plpgsql AS $f$ "
            "BEGIN IF TG_OP = 'DELETE' THEN "
            "INSERT INTO \"__changes\" (\"tbl\", \"rid\") VALUES (TG_TABLE_NAME, OLD.\"__rid\"); "
            "ELSE INSERT INTO \"__changes\" (\"tbl\", \"rid\") VALUES (TG_TABLE_NAME, NEW.\"__rid\"); "
            "END IF; RETURN NULL; END $f$"));
        ASSERT_EQ(settings(), QString());
        db_ = connect(); // a start of this version
        EXPECT_EQ(settings(), QStringLiteral("plan_cache_mode=force_generic_plan"));
    }

    auto reader = connect();
    Table t(*db_, QStringLiteral("caixa.db"));
    t.open();
    const qint64 kept = add(t, 1);
    struct Case {
        const char *write;
        std::function<qint64()> run;
    };
    const Case cases[] = {
        {"insert", [&] { return add(t, 2); }},
        {"update", [&] {
             EXPECT_TRUE(t.findKey({1.0}));
             t.edit();
             t[QStringLiteral("Importe")].setValue(4.5);
             t.post();
             return kept;
         }},
        {"delete", [&] {
             EXPECT_TRUE(t.findKey({2.0}));
             const qint64 rid = t.currentRid();
             t.remove();
             return rid;
         }},
        {"bulk insert", [&] {
             db_->startTransaction();
             insertRows(*db_, QStringLiteral("caixa.db"), {QStringLiteral("Numero"), QStringLiteral("Importe")},
                        {QVariantList{3.0, 1.0}});
             db_->commit();
             t.refresh();
             EXPECT_TRUE(t.findKey({3.0}));
             return t.currentRid();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        ChangeMark mark = reader->changeMark();
        const qint64 rid = c.run();
        const Changes seen = reader->changesSince(mark);
        EXPECT_FALSE(seen.everything);
        EXPECT_EQ(seen.rows.value(QStringLiteral("caixa")), QSet<qint64>{rid});
    }

    if (pg()) {
        // the function's statement under the plan it keeps: an append, no scan of any table
        db_->execDirect(QStringLiteral("PREPARE log_append(text, bigint) AS "
                                       "INSERT INTO \"__changes\" (\"tbl\", \"rid\") VALUES ($1, $2)"));
        db_->execDirect(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
        QSqlQuery plan(db_->sql());
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN EXECUTE log_append('caixa', 1)")));
        QString text;
        while (plan.next())
            text += plan.value(0).toString() + QLatin1Char('\n');
        db_->execDirect(QStringLiteral("RESET plan_cache_mode"));
        db_->execDirect(QStringLiteral("DEALLOCATE log_append"));
        EXPECT_TRUE(text.startsWith(QLatin1String("Insert on"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("Scan"))) << text.toStdString();
    }
}

KESTROVA_ENGINES(ChangeFeed);

} // namespace
