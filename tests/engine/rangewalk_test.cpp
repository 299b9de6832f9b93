// Walks over a range: forwards and backwards over ranges of one and several fields, in
// ascending, descending and name orders, with blanks at their ends, give exactly the rows
// of the range in the view's order; and each window of a walk deep in a range is read from
// the index by the walk's own step, so it costs what it returns however far into the range
// it stands. On SQLite and on PostgreSQL.

#include "db_fixture.h"
#include "generated_receipts.h"
#include "engine/sortkey.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <sqlite3.h>
#include <utility>

using namespace engine;
using testutil::dateOf;
using testutil::nameOf;
using testutil::numeroOf;
using testutil::serieOf;

namespace {

constexpr int kRows = 20000;

// A row's value in one field of an order, as the view compares it.
std::optional<QVariant> valueOf(int i, const QString &field)
{
    if (field == QLatin1String("Serie"))
        return serieOf(i) ? std::optional<QVariant>(*serieOf(i)) : std::nullopt;
    if (field == QLatin1String("Numero"))
        return numeroOf(i) ? std::optional<QVariant>(double(*numeroOf(i))) : std::nullopt;
    if (field == QLatin1String("Nombre"))
        return nameOf(i) ? std::optional<QVariant>(nameSortKey(*nameOf(i))) : std::nullopt;
    return dateOf(i) ? std::optional<QVariant>(*dateOf(i)) : std::nullopt;
}

// -1, 0, 1: a value against another in a field of the order, blanks first in an ascending
// field and last in a descending one.
int compareInOrder(const std::optional<QVariant> &a, const std::optional<QVariant> &b, bool desc)
{
    int c;
    if (!a || !b) {
        c = (a ? 1 : 0) - (b ? 1 : 0);
    } else if (a->typeId() == QMetaType::QString) {
        c = QString::compare(a->toString(), b->toString());
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else if (a->typeId() == QMetaType::QDate) {
        c = a->toDate() < b->toDate() ? -1 : (b->toDate() < a->toDate() ? 1 : 0);
    } else {
        c = a->toDouble() < b->toDouble() ? -1 : (b->toDouble() < a->toDouble() ? 1 : 0);
    }
    return desc ? -c : c;
}

struct OrderField {
    QString name;
    bool desc;
};

QVector<OrderField> orderOf(const QString &index)
{
    if (index.isEmpty() || index == QLatin1String("ISERIE")) // the key's third field is the row's number
        return {{QStringLiteral("Serie"), false}, {QStringLiteral("Numero"), false}};
    if (index == QLatin1String("INOMBRE"))
        return {{QStringLiteral("Nombre"), false}};
    return {{QStringLiteral("Fecha"), true}, {QStringLiteral("Numero"), false}};
}

// A key given to setRange as the view compares it (names by their sort key).
std::optional<QVariant> keyValue(const QVariant &v, const QString &field)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (field == QLatin1String("Nombre"))
        return QVariant(nameSortKey(v.toString()));
    return v;
}

// The row ids of the range in the view's order, worked out from the rows: those whose
// leading fields lie between the two keys, the row id last.
QVector<int> expectedRange(const QString &index, const QVariantList &lo, const QVariantList &hi)
{
    const QVector<OrderField> order = orderOf(index);
    const auto against = [&](int i, const QVariantList &key) {
        for (int f = 0; f < key.size() && f < order.size(); ++f)
            if (const int c = compareInOrder(valueOf(i, order[f].name), keyValue(key[f], order[f].name), order[f].desc))
                return c;
        return 0;
    };
    QVector<int> rows;
    for (int i = 1; i <= kRows; ++i)
        if (against(i, lo) >= 0 && against(i, hi) <= 0)
            rows << i;
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const OrderField &f : order)
            if (const int c = compareInOrder(valueOf(a, f.name), valueOf(b, f.name), f.desc))
                return c < 0;
        return a < b;
    });
    return rows;
}

class RangeWalk : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(testutil::generatedReceiptsTable()
                  .key({QStringLiteral("Serie"), QStringLiteral("Numero"), QStringLiteral("Codigo")})
                  .index(QStringLiteral("ISERIE"), {QStringLiteral("Serie"), QStringLiteral("Numero")})
                  .index(QStringLiteral("ICODIGO"), {QStringLiteral("Codigo"), QStringLiteral("Serie"), QStringLiteral("Numero")})
                  .index(QStringLiteral("IFECHASERIE"), {QStringLiteral("Fecha"), QStringLiteral("Serie"), QStringLiteral("Numero")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")})
                  .descIndex(QStringLiteral("IFECHA"), {QStringLiteral("Fecha"), QStringLiteral("Numero")},
                             {QStringLiteral("Fecha")}));
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        testutil::fillGeneratedReceipts(*db_, pg(), kRows);
    }

    static int code(Table &t) { return t[QStringLiteral("Codigo")].asInteger(); }
};

TEST_P(RangeWalk, WalkingARangeBothWaysGivesExactlyItsRowsInOrder)
{
    const QDate d1(2024, 5, 5), d2(2022, 6, 1);
    struct Case {
        const char *what;
        QString index;
        QVariantList lo, hi;
    };
    const QVector<Case> cases{
        {"numbers of one series", {}, {QStringLiteral("A"), 100}, {QStringLiteral("A"), 12500}},
        {"one series by its first field only", {}, {QStringLiteral("B")}, {QStringLiteral("B")}},
        {"from a number of one series to a number of the next", {}, {QStringLiteral("A"), 15000},
         {QStringLiteral("B"), 3000}},
        {"from the blank series to a number of the first", {}, {QVariant()}, {QStringLiteral("A"), 400}},
        {"blank numbers and the first ones of a series", {}, {QStringLiteral("A"), QVariant()},
         {QStringLiteral("A"), 90}},
        {"a range that holds no row", {}, {QStringLiteral("A"), 7}, {QStringLiteral("A"), 7}},
        {"numbers of one series in an index of its own", QStringLiteral("ISERIE"), {QStringLiteral("A"), 5000},
         {QStringLiteral("A"), 19000}},
        {"dates high to low", QStringLiteral("IFECHA"), {d1}, {d2}},
        {"dates and numbers high to low", QStringLiteral("IFECHA"), {d1, 9000}, {d2, 3000}},
        {"a date to the blank dates at the end", QStringLiteral("IFECHA"), {QDate(2020, 3, 1)}, {QVariant()}},
        {"names in their order, whatever their case", QStringLiteral("INOMBRE"), {QStringLiteral("n103")},
         {QStringLiteral("n1071")}},
    };
    Table t(*db_, QStringLiteral("recibos.db"));
    t.open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<int> want = expectedRange(c.index, c.lo, c.hi);
        t.setIndexName(c.index);
        t.setRange(c.lo, c.hi);
        QVector<int> forwards, backwards;
        for (t.first(); !t.eof() && forwards.size() <= kRows; t.next())
            forwards << code(t);
        for (t.last(); !t.bof() && backwards.size() <= kRows; t.prior())
            backwards << code(t);
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(forwards, want) << "forwards";
        EXPECT_EQ(backwards, want) << "backwards";
        // a search for the range's first key, whole or in part, lands on its first row
        if (!want.isEmpty())
            for (int k = 1; k <= c.lo.size(); ++k) {
                t.findNearest(c.lo.mid(0, k));
                EXPECT_EQ(code(t), want.first()) << "searching the first " << k << " fields of the range's start";
            }
        // from the middle of the range to both of its ends
        if (want.size() > 2) {
            const int middle = int(want.size()) / 2;
            t.setRecNo(middle);
            ASSERT_EQ(code(t), want[middle]);
            int k = middle;
            for (; !t.eof(); t.next())
                ASSERT_EQ(code(t), want[k++]) << "forwards from the middle";
            EXPECT_EQ(k, want.size());
            t.setRecNo(middle);
            for (k = middle; !t.bof(); t.prior())
                ASSERT_EQ(code(t), want[k--]) << "backwards from the middle";
            EXPECT_EQ(k, -1);
        }
        t.cancelRange();
    }
}

// The statements SQLite ran while tracing, each with its text and the virtual-machine steps
// it took: a statement that steps over rows it does not return takes steps for each of them.
struct SqliteRuns {
    struct Run {
        QString sqlText;
        int steps;
    };
    QVector<Run> runs;

    static int profile(unsigned, void *self, void *stmt, void *)
    {
        auto *st = static_cast<sqlite3_stmt *>(stmt);
        static_cast<SqliteRuns *>(self)->runs.append(
            Run{QString::fromUtf8(sqlite3_sql(st)), sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1)});
        return 0;
    }
};

sqlite3 *sqliteHandle(Database &db)
{
    const QVariant h = db.sql().driver()->handle();
    return *static_cast<sqlite3 *const *>(h.constData());
}

TEST_P(RangeWalk, EachWindowDeepInARangeIsReadByItsStepAlone)
{
    // the receipts' own order is a secondary index of the fields the key starts with
    Table t(*db_, QStringLiteral("recibos.db"));
    t.setIndexName(QStringLiteral("ISERIE"));
    t.open();
    t.setRange({QStringLiteral("A"), 1}, {QStringLiteral("A"), kRows});
    // A walk of a few windows from where the range starts, and the same walk from far into it
    // (a search lands there, and the walk goes on by steps).
    const auto walkFrom = [&](int number) {
        t.findNearest({QStringLiteral("A"), number});
        for (int k = 0; k < 1500 && !t.eof(); ++k)
            t.next();
        for (int k = 0; k < 1200 && !t.bof(); ++k)
            t.prior();
        EXPECT_FALSE(t.eof() || t.bof()) << "the walk from " << number << " stays in the range";
    };
    if (!pg()) {
        sqlite3 *conn = sqliteHandle(*db_);
        SqliteRuns near, deep;
        sqlite3_trace_v2(conn, SQLITE_TRACE_PROFILE, &SqliteRuns::profile, &near);
        walkFrom(50);
        sqlite3_trace_v2(conn, SQLITE_TRACE_PROFILE, &SqliteRuns::profile, &deep);
        walkFrom(kRows - 3000);
        sqlite3_trace_v2(conn, 0, nullptr, nullptr);
        // the plan of each window: the index searched on its series and a range of numbers
        int windows = 0;
        for (const SqliteRuns::Run &r : deep.runs) {
            if (!r.sqlText.contains(QLatin1String("ORDER BY")))
                continue;
            ++windows;
            sqlite3_stmt *plan = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(conn, ("EXPLAIN QUERY PLAN " + r.sqlText).toUtf8().constData(), -1, &plan,
                                         nullptr),
                      SQLITE_OK);
            QString text;
            while (sqlite3_step(plan) == SQLITE_ROW)
                text += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3))) + '\n';
            sqlite3_finalize(plan);
            EXPECT_FALSE(text.contains(QLatin1String("SCAN recibos"))) << text.toStdString() << r.sqlText.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String("SEARCH"))) << text.toStdString() << r.sqlText.toStdString();
        }
        EXPECT_GE(windows, 10) << "the walk read its windows";
        // and what each window steps over: far into the range, no more than near its start
        const auto total = [](const SqliteRuns &s) {
            qint64 n = 0;
            for (const SqliteRuns::Run &r : s.runs)
                n += r.steps;
            return n;
        };
        EXPECT_LT(total(deep), 2 * total(near) + 20000)
            << "near the start " << total(near) << " steps, far into the range " << total(deep);
        // and none steps over the range: a window reads a few hundred rows of the ~17,000
        for (const SqliteRuns::Run &r : deep.runs)
            EXPECT_LT(r.steps, 40000) << r.sqlText.toStdString();
        return;
    }
    // On PostgreSQL, the entries of the index the walks read: far into the range, about as
    // many as near its start.
    const auto entriesRead = [&]() {
        return pgStat(QStringLiteral("SELECT COALESCE(sum(idx_tup_read), 0) FROM pg_stat_user_indexes "
                                     "WHERE schemaname = current_schema() AND relname = 'recibos'"));
    };
    const qint64 start = entriesRead();
    walkFrom(50);
    const qint64 afterNear = entriesRead();
    walkFrom(kRows - 3000);
    const qint64 afterDeep = entriesRead();
    const qint64 near = afterNear - start, deep = afterDeep - afterNear;
    EXPECT_GT(near, 0);
    EXPECT_LT(deep, 2 * near + 2000) << "near the start " << near << " entries, far into the range " << deep;
}

// After a bulk deletion and reload (the table's statistics say it is empty, the change log
// holds both), the statements a walk and the refresh run are each served from an index
// even under a plan made without their values, and a session plans every run afresh.
TEST_P(RangeWalk, TheStatementsOfAWalkAndOfTheRefreshReadTheirKeysUnderAnyPlan)
{
    if (!pg())
        GTEST_SKIP() << "the plans a server keeps for a session are PostgreSQL's";
    const auto one = [&](const QString &sqlText) {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(sqlText)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QString();
    };
    EXPECT_EQ(one(QStringLiteral("SHOW plan_cache_mode")), QStringLiteral("force_custom_plan"));
    db_->execDirect(QStringLiteral("CREATE TEMPORARY TABLE \"copia\" AS SELECT * FROM \"recibos\""));
    db_->startTransaction();
    db_->execDirect(QStringLiteral("DELETE FROM \"recibos\""));
    db_->commit();
    db_->execDirect(QStringLiteral("ANALYZE \"recibos\""));
    db_->startTransaction();
    db_->execDirect(QStringLiteral("INSERT INTO \"recibos\" SELECT * FROM \"copia\""));
    db_->commit();

    ChangeMark mark = db_->changeMark();
    Table t(*db_, QStringLiteral("recibos.db"));
    t.open();
    t.setRange({QStringLiteral("A"), 100}, {QStringLiteral("A"), 9000});
    for (t.first(); !t.eof(); t.next())
        t[QStringLiteral("Nombre")].asString();
    t.setIndexName(QStringLiteral("IFECHA"));
    t.findNearest({QDate(2024, 1, 1)});
    for (int k = 0; k < 500; ++k)
        t.prior();
    db_->changesSince(mark);
    // the change log of a long day of bulk work, not pruned yet
    db_->execDirect(QStringLiteral("INSERT INTO \"__changes\" (\"tbl\", \"rid\") "
                                   "SELECT 'recibos', i FROM generate_series(1, 300000) i"));
    db_->execDirect(QStringLiteral("ANALYZE \"__changes\""));

    db_->execDirect(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    QSqlQuery list(db_->sql());
    ASSERT_TRUE(list.exec(QStringLiteral("SELECT name, statement, parameter_types::text[] FROM pg_prepared_statements "
                                         "WHERE statement LIKE '%\"recibos\"%' OR statement LIKE '%\"__changes\"%'")));
    int pages = 0, polls = 0;
    static const QRegularExpression scan(QStringLiteral("Seq Scan on (recibos|__changes)"));
    while (list.next()) {
        const QString sqlText = list.value(1).toString();
        const QString types = list.value(2).toString();
        QStringList values;
        for (QString ty : types.mid(1, types.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            ty.remove(QLatin1Char('"'));
            if (ty.endsWith(QLatin1String("[]")))
                values << QStringLiteral("'{1,2,3}'");
            else if (ty == QLatin1String("double precision") || ty == QLatin1String("bigint") || ty == QLatin1String("integer"))
                values << QStringLiteral("64");
            else if (ty == QLatin1String("date"))
                values << QStringLiteral("'2024-01-01'");
            else
                values << QStringLiteral("'{}'");
        }
        QSqlQuery plan(db_->sql());
        const QString args = values.isEmpty() ? QString() : QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN EXECUTE %1%2").arg(list.value(0).toString(), args)))
            << plan.lastError().text().toStdString() << sqlText.toStdString();
        QString text;
        while (plan.next())
            text += plan.value(0).toString() + QLatin1Char('\n');
        EXPECT_FALSE(text.contains(scan)) << sqlText.toStdString() << '\n' << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("Index"))) << sqlText.toStdString() << '\n' << text.toStdString();
        pages += sqlText.contains(QLatin1String("= ANY(")) && sqlText.contains(QLatin1String("\"recibos\""));
        polls += sqlText.contains(QLatin1String("\"__change_floor\" f LEFT JOIN"));
    }
    db_->execDirect(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
    EXPECT_GE(pages, 1) << "the pages read by row id";
    EXPECT_EQ(polls, 1) << "the reading of the change log";
}

// A filtered view walked after many rows changed and before the server took the table's
// statistics again: those say no row meets the filter, and a page planned as "the rows
// meeting it, then sorted" read every one of them for each page. The walk reads the key's
// index a page at a time however old the statistics are, and gives the rows in order.
TEST_P(RangeWalk, AFilteredViewIsWalkedInItsKeysOrderWhateverTheStatisticsSay)
{
    constexpr int kChosen = 18000;
    if (pg()) {
        db_->execDirect(QStringLiteral("ALTER TABLE \"recibos\" SET (autovacuum_enabled = false)"));
        db_->execDirect(QStringLiteral("ANALYZE \"recibos\"")); // no row of series "C" yet
    }
    db_->startTransaction();
    db_->execDirect(QStringLiteral("UPDATE \"recibos\" SET \"Serie\" = 'C' WHERE \"Codigo\" <= %1").arg(kChosen));
    db_->commit();

    qint64 readBefore = 0;
    // the rows the server read since it was last asked, in this transaction
    const auto rowsRead = [&]() -> qint64 {
        if (!pg())
            return 0;
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT seq_tup_read + COALESCE(idx_tup_fetch, 0) FROM pg_stat_xact_user_tables "
                                          "WHERE relname = 'recibos' AND schemaname = current_schema()")));
        const qint64 now = q.next() ? q.value(0).toLongLong() : -1;
        return now - std::exchange(readBefore, now);
    };
    Table t(*db_, QStringLiteral("recibos.db"));
    t.setIndexName(QStringLiteral("ICODIGO"));
    t.setFilter(Filter::eq(QStringLiteral("Serie"), QStringLiteral("C")));
    db_->startTransaction(); // the server counts the rows each transaction reads
    t.open();
    int expected = 1, visited = 0;
    for (t.first(); !t.eof(); t.next(), ++visited)
        ASSERT_EQ(code(t), expected++);
    EXPECT_EQ(expected - 1, kChosen);
    for (t.last(); !t.bof() && expected > kChosen / 2; t.prior(), ++visited)
        ASSERT_EQ(code(t), --expected);
    t.findNearest({kChosen / 3});
    EXPECT_EQ(code(t), kChosen / 3);
    for (int k = 0; k < 2000; ++k, ++visited)
        t.prior();
    EXPECT_EQ(code(t), kChosen / 3 - 2000);
    // each row visited is read twice (its key in the walk, its fields in a page), with a
    // page's margin around every jump; a page planned by the old statistics read all the
    // rows chosen, so a walk read them some hundred times over
    const qint64 walked = rowsRead();
    EXPECT_LT(walked, 3 * visited) << "rows the server read for a walk over " << visited << " rows";

    constexpr int kJumps = 10;
    for (int k = 1; k <= kJumps; ++k) { // jumps, each placed on the grid's scroll bar
        t.findNearest({k * 1500 + 7});
        ASSERT_EQ(code(t), k * 1500 + 7);
        const int at = t.recNo(Positions::Estimated);
        EXPECT_GE(at, 0);
        EXPECT_LT(at, kChosen);
    }
    // a jump reads its window and counts a couple of thousand rows on each side of it at most
    // to place it; planned by the old statistics, each of these statements read all the rows
    // on its side
    const qint64 jumped = rowsRead();
    EXPECT_LT(jumped, kJumps * 2 * (2 * 2048 + 3 * 64)) << "rows the server read for " << kJumps << " jumps";
    db_->rollback();
}

// The fields of the rows walked come a page at a time whichever way the walk goes: walking
// back, each page read held the few rows before the one asked for and the rows after it,
// read already, so a walk back took seven times the pages (and round trips) of a walk forward.
TEST_P(RangeWalk, AWalkReadsAPageOfFieldsForEveryPageOfRowsEitherWay)
{
    struct Case {
        const char *what;
        bool back;
        QString index;
        bool range;
    };
    const QVector<Case> cases{
        {"forward in key order", false, {}, false},
        {"back in key order", true, {}, false},
        {"back over a range", true, {}, true},
        {"back in a descending order", true, QStringLiteral("IFECHA"), false},
        {"forward in name order", false, QStringLiteral("INOMBRE"), false},
        {"back in name order", true, QStringLiteral("INOMBRE"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Table t(*db_, QStringLiteral("recibos.db"));
        t.setIndexName(c.index);
        t.open();
        if (c.range)
            t.setRange({QStringLiteral("A"), 100}, {QStringLiteral("A"), 15000});
        const int before = t.pagesRead();
        int visited = 0;
        if (c.back) {
            for (t.last(); !t.bof(); t.prior(), ++visited)
                t[QStringLiteral("Nombre")].asString();
        } else {
            for (t.first(); !t.eof(); t.next(), ++visited)
                t[QStringLiteral("Nombre")].asString();
        }
        EXPECT_GT(visited, 10000);
        EXPECT_LE(t.pagesRead() - before, visited / 48 + 4) << visited << " rows walked";
    }
}

KESTROVA_ENGINES(RangeWalk);

} // namespace
