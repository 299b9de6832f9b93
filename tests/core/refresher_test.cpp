// Tables that refresh themselves when another connection changes them, on SQLite and on
// PostgreSQL.

#include "core/refresh/refresher.h"
#include "db_fixture.h"

using namespace engine;
using core::TRefresher;
using core::TSelfRefreshTable;

namespace {

// Each test drives a TRefresher by hand over two keyed tables, maestro and its detalle lines,
// seeded with codes 1 to 3, while a second connection, other_, plays another workstation writing
// to the same database. Tables join through TSelfRefreshTable, register when opened and leave when
// closed, destroyed or switched off. Changes are noticed on a tick or on activation and kept in a
// pending list. That list is reloaded unless a watched detail or the table itself is being edited.
// The tests check the refresh hooks, the pending list, the kept current record, failure handling
// and the changed row ids.
class Refresher : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("maestro.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 20)
                  .key({QStringLiteral("Codigo")}));
        c.add(TableDef(QStringLiteral("detalle.db"))
                  .flt(QStringLiteral("Codigo"))
                  .flt(QStringLiteral("Linea"))
                  .str(QStringLiteral("Texto"), 20)
                  .key({QStringLiteral("Codigo"), QStringLiteral("Linea")}));
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        // Refreshes then happen only where a test calls tick, processPending or the activation
        // calls.
        refresher_.stopTimer(); // the tests tick by hand
        // Writes through this second connection are the outside changes the refresher must notice.
        other_ = connect();
        for (double c : {1.0, 2.0, 3.0})
            put(*db_, c, QStringLiteral("socio %1").arg(c));
    }

    void TearDown() override
    {
        other_.reset();
        DbFixture::TearDown();
    }

    // Writes a row of maestro through its own dataset (another workstation when db is other_).
    void put(Database &db, double code, const QString &name)
    {
        Table t(db, QStringLiteral("maestro.db"));
        t.open();
        // An existing key is edited in place, so put with a known code changes the name instead of
        // adding a row; the key is set only on append.
        if (t.findKey({code}))
            t.edit();
        else {
            t.append();
            t[QStringLiteral("Codigo")].setValue(code);
        }
        t[QStringLiteral("Nombre")].setValue(name);
        t.post();
    }

    void putDetail(Database &db, double code, double line)
    {
        Table t(db, QStringLiteral("detalle.db"));
        t.open();
        t.append();
        t[QStringLiteral("Codigo")].setValue(code);
        t[QStringLiteral("Linea")].setValue(line);
        t.post();
    }

    TRefresher refresher_;
    std::unique_ptr<Database> other_;
};

TEST_P(Refresher, ChangeByAnotherConnectionIsRefreshedInOnePassKeepingTheCurrentRecord)
{
    Table m(*db_, QStringLiteral("maestro.db"));
    // Attaching does not register the table; it registers when opened, as the assert after open
    // checks.
    auto *w = TSelfRefreshTable::attach(&m, &refresher_);
    int before = 0, after = 0;
    w->beforeRefresh = [&](DataSet &) { ++before; };
    // The refresh runs with controls disabled; afterRefresh still sees them off, and they are back
    // on once tick returns.
    w->afterRefresh = [&](DataSet &ds) {
        ++after;
        EXPECT_TRUE(ds.controlsDisabled());
    };
    m.open();
    ASSERT_TRUE(refresher_.isRegistered(&m));
    ASSERT_TRUE(m.findKey({2.0}));

    refresher_.tick(); // nothing changed yet
    EXPECT_EQ(before, 0);

    put(*other_, 0, QStringLiteral("nuevo"));
    put(*other_, 2, QStringLiteral("cambiado"));
    // Until a tick, the open dataset still shows the three rows it loaded.
    EXPECT_EQ(m.recordCount(), 3);
    // One tick takes both writes in a single refresh: code 0 is a new row, four in all, and code
    // 2's new name shows with the cursor still on code 2.
    refresher_.tick();

    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(m.controlsDisabled());
    EXPECT_TRUE(refresher_.pending().isEmpty());
    EXPECT_EQ(m.recordCount(), 4);
    EXPECT_EQ(m[QStringLiteral("Codigo")].asInteger(), 2);
    EXPECT_EQ(m[QStringLiteral("Nombre")].asString(), QStringLiteral("cambiado"));

    refresher_.tick(); // seen: no second refresh
    EXPECT_EQ(before, 1);
}

TEST_P(Refresher, EachTickAndEachActivationTakesEveryChangedTable)
{
    Table m(*db_, QStringLiteral("maestro.db"));
    Table d(*db_, QStringLiteral("detalle.db"));
    TSelfRefreshTable::attach(&m, &refresher_);
    TSelfRefreshTable::attach(&d, &refresher_);
    m.open();
    d.open();

    put(*other_, 9, QStringLiteral("otro"));
    // Two tables changed in one round; the single tick below reloads both.
    putDetail(*other_, 9, 1);
    refresher_.tick();
    EXPECT_EQ(m.recordCount(), 4) << "both changed tables within one tick";
    EXPECT_EQ(d.recordCount(), 1);

    put(*other_, 10, QStringLiteral("otro"));
    putDetail(*other_, 9, 2);
    // Activation checks for changes too, so code 10 and the second detail line arrive without a
    // tick.
    refresher_.applicationDeactivated();
    EXPECT_FALSE(refresher_.applicationActive());
    refresher_.applicationActivated();
    EXPECT_TRUE(refresher_.applicationActive());
    EXPECT_EQ(m.recordCount(), 5);
    EXPECT_EQ(d.recordCount(), 2);
}

TEST_P(Refresher, MasterWaitsWhileADetailOrItselfIsBeingEdited)
{
    enum class End { Post, Cancel };
    for (End end : {End::Post, End::Cancel}) {
        SCOPED_TRACE(end == End::Post ? "post" : "cancel");
        Table m(*db_, QStringLiteral("maestro.db"));
        Table d(*db_, QStringLiteral("detalle.db"));
        TSelfRefreshTable::attach(&m, &refresher_);
        TSelfRefreshTable::attach(&d, &refresher_)->setSelfRefreshEnabled(false); // watched, not refreshed
        m.open();
        d.setMaster(&m, {QStringLiteral("Codigo")});
        d.open();
        ASSERT_TRUE(m.findKey({1.0}));
        const int rows = m.recordCount();

        // A detail in insert state holds the master: two ticks leave it pending and unreloaded,
        // and the detail keeps its unposted line.
        d.append();
        d[QStringLiteral("Linea")].setValue(end == End::Post ? 1 : 2);
        // 100 + int(end) gives code 100 in the post round and 101 in the cancel round, so each
        // round adds one row to what rows counted.
        put(*other_, 100 + int(end), QStringLiteral("de fuera"));
        refresher_.tick();
        refresher_.tick();
        EXPECT_EQ(refresher_.pending(), QList<Table *>{&m});
        EXPECT_EQ(m.recordCount(), rows);
        EXPECT_EQ(d.state(), State::Insert);

        // Either ending releases the master; the next tick reloads it and keeps the cursor on code
        // 1.
        if (end == End::Post)
            d.post();
        else
            d.cancel();
        refresher_.tick();
        EXPECT_TRUE(refresher_.pending().isEmpty());
        EXPECT_EQ(m.recordCount(), rows + 1);
        EXPECT_EQ(m[QStringLiteral("Codigo")].asInteger(), 1);
        EXPECT_EQ(d.recordCount(), 1); // the line posted in the first round
    }

    // The table's own edit is never thrown away: it is refreshed after the post.
    Table m(*db_, QStringLiteral("maestro.db"));
    TSelfRefreshTable::attach(&m, &refresher_);
    m.open();
    ASSERT_TRUE(m.findKey({3.0}));
    m.edit();
    m[QStringLiteral("Nombre")].setValue(QStringLiteral("mío"));
    put(*other_, 200, QStringLiteral("de fuera"));
    refresher_.applicationActivated(); // a table being edited is not looked at
    EXPECT_TRUE(refresher_.pending().isEmpty());
    refresher_.markChanged(&m);        // a change reported while it is edited waits
    refresher_.processPending();
    EXPECT_EQ(refresher_.pending(), QList<Table *>{&m});
    EXPECT_EQ(m.state(), State::Edit);
    EXPECT_EQ(m[QStringLiteral("Nombre")].asString(), QStringLiteral("mío"));
    // Only after the post does a tick reload it, bringing row 200 while code 3 keeps the table's
    // own name.
    m.post();
    refresher_.tick();
    EXPECT_TRUE(refresher_.pending().isEmpty());
    ASSERT_TRUE(m.findKey({200.0}));
    ASSERT_TRUE(m.findKey({3.0}));
    EXPECT_EQ(m[QStringLiteral("Nombre")].asString(), QStringLiteral("mío"));
}

TEST_P(Refresher, RegisteringTwiceKeepsOneEntryAndClosingOrDestroyingLeavesThePendingList)
{
    auto m = std::make_unique<Table>(*db_, QStringLiteral("maestro.db"));
    Table d(*db_, QStringLiteral("detalle.db"));
    TSelfRefreshTable::attach(m.get(), &refresher_);
    // Attaching again returns the wrapper of() already finds.
    EXPECT_EQ(TSelfRefreshTable::attach(m.get(), &refresher_), TSelfRefreshTable::of(m.get()));
    EXPECT_TRUE(refresher_.registered().isEmpty()) << "registers when opened";
    m->open();
    // Duplicate registrations and duplicate change marks each leave one entry.
    refresher_.registerTable(m.get());
    refresher_.registerTable(m.get());
    EXPECT_EQ(refresher_.registered(), QList<Table *>{m.get()});
    refresher_.markChanged(m.get());
    refresher_.markChanged(m.get());
    EXPECT_EQ(refresher_.pending().size(), 1);

    // Held pending by a detail in insert state, then closed.
    refresher_.watchDataSet(&d);
    d.setMaster(m.get(), {QStringLiteral("Codigo")});
    d.open();
    d.append();
    refresher_.tick();
    ASSERT_EQ(refresher_.pending().size(), 1);
    // Closing removes the table from the pending and registered lists at once.
    m->close();
    EXPECT_TRUE(refresher_.pending().isEmpty());
    EXPECT_TRUE(refresher_.registered().isEmpty());

    // Reopened, pending again, then destroyed.
    m->open();
    EXPECT_EQ(refresher_.registered().size(), 1);
    refresher_.markChanged(m.get());
    d.cancel();
    // A fresh insert holds the change again; processPending leaves it pending as tick does.
    d.append();
    refresher_.processPending();
    ASSERT_EQ(refresher_.pending().size(), 1);
    d.cancel();
    d.close();
    // Destroying the table drops it from both lists, so the tick after it must not reach the freed
    // table.
    m.reset();
    EXPECT_TRUE(refresher_.pending().isEmpty());
    EXPECT_TRUE(refresher_.registered().isEmpty());
    refresher_.tick();
}

TEST_P(Refresher, SelfRefreshEnabledFalseStopsAtOnceAndTrueRegistersWithoutReopening)
{
    Table m(*db_, QStringLiteral("maestro.db"));
    Table d(*db_, QStringLiteral("detalle.db"));
    auto *w = TSelfRefreshTable::attach(&m, &refresher_);
    m.open();
    refresher_.watchDataSet(&d);
    d.setMaster(&m, {QStringLiteral("Codigo")});
    d.open();
    d.append();
    put(*other_, 50, QStringLiteral("x"));
    refresher_.tick();
    ASSERT_EQ(refresher_.pending().size(), 1);

    // Switching off drops the pending entry and unregisters at once, without a tick.
    w->setSelfRefreshEnabled(false);
    EXPECT_TRUE(refresher_.pending().isEmpty());
    EXPECT_FALSE(refresher_.isRegistered(&m));
    d.cancel();
    // Unregistered, the table is not reloaded on activation: code 50 stays unseen.
    refresher_.applicationActivated();
    EXPECT_EQ(m.recordCount(), 3);

    // Switching on registers the open table; the next tick reloads codes 50 and 51, five rows.
    w->setSelfRefreshEnabled(true);
    EXPECT_TRUE(refresher_.isRegistered(&m));
    put(*other_, 51, QStringLiteral("y"));
    refresher_.tick();
    EXPECT_EQ(m.recordCount(), 5);
}

TEST_P(Refresher, AFailingRefreshLeavesThePendingListSilentlyAndControlsEnabled)
{
    Table m(*db_, QStringLiteral("maestro.db"));
    auto *w = TSelfRefreshTable::attach(&m, &refresher_);
    bool fail = true;
    w->beforeRefresh = [&](DataSet &) {
        if (fail)
            throw DbError(ErrorKind::Other, QStringLiteral("fallo"));
    };
    m.open();
    put(*other_, 60, QStringLiteral("z"));
    // The thrown error is swallowed: the table leaves the pending list, controls come back on and
    // the rows stay as loaded.
    refresher_.tick();
    EXPECT_TRUE(refresher_.pending().isEmpty());
    EXPECT_FALSE(m.controlsDisabled());
    EXPECT_EQ(m.recordCount(), 3);

    fail = false; // the next change brings it back
    put(*other_, 61, QStringLiteral("z"));
    refresher_.tick();
    // The reload after a later change brings code 60 as well as 61.
    EXPECT_EQ(m.recordCount(), 5);
}

TEST_P(Refresher, ChangedRowsNameTheRowsAnotherConnectionWroteUntilRefreshed)
{
    Table m(*db_, QStringLiteral("maestro.db"));
    Table d(*db_, QStringLiteral("detalle.db"));
    TSelfRefreshTable::attach(&m, &refresher_);
    m.open();
    ASSERT_TRUE(m.findKey({2.0}));
    const qint64 two = m.currentRid();
    refresher_.watchDataSet(&d);
    d.setMaster(&m, {QStringLiteral("Codigo")});
    d.open();
    d.append(); // holds the refresh

    put(*other_, 2, QStringLiteral("cambiado"));
    put(*other_, 7, QStringLiteral("nuevo"));
    putDetail(*other_, 7, 1); // another table
    refresher_.tick();
    // While held, changedRows names the row ids written to maestro, code 2 and the new code 7; the
    // detalle write is not counted.
    const TRefresher::ChangedRows rows = refresher_.changedRows(&m);
    EXPECT_FALSE(rows.all);
    EXPECT_EQ(rows.rids.size(), 2);
    EXPECT_TRUE(rows.rids.contains(two));

    d.cancel();
    refresher_.tick();
    // The reload clears the changed rows.
    EXPECT_TRUE(refresher_.changedRows(&m).isEmpty());
    EXPECT_EQ(m.recordCount(), 4);
    // A change marked by hand names no rows, so changedRows reports all.
    refresher_.markChanged(&m);
    EXPECT_TRUE(refresher_.changedRows(&m).all);
}

KESTROVA_ENGINES(Refresher);

} // namespace
