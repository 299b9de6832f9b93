// A view over a 1,000,000-row access log on SQLite (run by hand: build/bench/largeview_bench).
// Each figure through `Table` stands beside a plain prepared SELECT doing the same work in
// the same run:
//   BM_OpenFirst50 / BM_PlainFirst50: open in name order and read the first 50 rows
//     (goal: under 50 ms).
//   BM_RefreshAfterOneChange / BM_PlainReread50: another connection changes one row, the
//     view is refreshed and its 50 rows around the current record read again (goal: under
//     20 ms).
//   BM_LastThenBack50, BM_FindNearestAndShow50: the end of the view, and a search as you
//     type, each showing 50 rows.
//   BM_MemoryHeldByTheView: the memory an open view holds after walking 10,000 rows, going
//     to the end and searching (counter held_MB; goal: under 20 MB), beside a plain query
//     holding its 50 rows.
// Figures are in bench/README.md.

#include "benchcheck.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace engine;

namespace {

constexpr int kRows = 1000000;

Catalog &catalog()
{
    static Catalog c;
    if (c.tables().isEmpty()) {
        c.add(TableDef(QStringLiteral("accesog.db"))
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 35)
                  .date(QStringLiteral("Fecha"))
                  .str(QStringLiteral("Hora"), 5)
                  .str(QStringLiteral("Tipo"), 1)
                  .key({QStringLiteral("Numero")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
    }
    return c;
}

struct Log {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> other; // another workstation
    Log()
    {
        const auto params = ConnectionParams::sqlite(dir.filePath(QStringLiteral("l.sqlite")));
        db = std::make_unique<Database>(params, &catalog());
        db->ensureSchema();
        const QString name = QStringLiteral("'SOCIO ' || CAST(100000000 + (i * 7919) % 1000003 AS TEXT)");
        db->startTransaction();
        db->execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO \"accesog\" (\"Numero\", \"Codigo\", \"Nombre\", \"__sk_nombre\", "
                                      "\"Fecha\", \"Hora\", \"Tipo\") SELECT i, i %% 5000, %2, %2, "
                                      "date('2015-01-01', '+' || (i / 300) || ' days'), '10:00', 'E' FROM n")
                           .arg(kRows)
                           .arg(name)
                           .replace(QStringLiteral("%%"), QStringLiteral("%")));
        db->commit();
        other = std::make_unique<Database>(params, &catalog());
    }
};

Log &log()
{
    static Log l;
    return l;
}

void show50(Table &t)
{
    for (int i = 0; i < 50 && !t.eof(); ++i, t.next()) {
        benchmark::DoNotOptimize(t[QStringLiteral("Nombre")].asString());
        benchmark::DoNotOptimize(t[QStringLiteral("Fecha")].asDate());
    }
}

// The 50 rows of a plain statement; fewer make the benchmark an error.
bool read50(benchmark::State &state, QSqlQuery &q)
{
    int n = 0;
    for (; n < 50 && q.next(); ++n) {
        benchmark::DoNotOptimize(q.value(0).toString());
        benchmark::DoNotOptimize(q.value(1).toString());
    }
    q.finish();
    return expectRows(state, n, 50, "rows read by the plain SELECT");
}

void BM_OpenFirst50(benchmark::State &state)
{
    Log &l = log();
    for (auto _ : state) {
        Table t(*l.db, QStringLiteral("accesog.db"));
        t.setIndexName(QStringLiteral("INOMBRE"));
        t.open();
        show50(t);
    }
}
BENCHMARK(BM_OpenFirst50)->Unit(benchmark::kMillisecond);

void BM_PlainFirst50(benchmark::State &state)
{
    Log &l = log();
    QSqlQuery q(l.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Nombre\", \"Fecha\" FROM \"accesog\" ORDER BY \"__sk_nombre\", \"__rid\" LIMIT 50"));
    for (auto _ : state) {
        q.exec();
        if (!read50(state, q))
            break;
    }
}
BENCHMARK(BM_PlainFirst50)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterOneChange(benchmark::State &state)
{
    Log &l = log();
    Table t(*l.db, QStringLiteral("accesog.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    QSqlQuery change(l.other->sql());
    change.prepare(QStringLiteral("UPDATE \"accesog\" SET \"Tipo\" = ? WHERE \"Numero\" = ?"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.findNearest({QStringLiteral("SOCIO 100500000")});
        change.bindValue(0, (++n % 2) ? QStringLiteral("S") : QStringLiteral("E"));
        change.bindValue(1, double(1 + n * 37 % kRows));
        change.exec();
        state.ResumeTiming();
        t.refresh();
        show50(t);
    }
}
BENCHMARK(BM_RefreshAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_PlainReread50(benchmark::State &state)
{
    Log &l = log();
    QSqlQuery q(l.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Nombre\", \"Fecha\" FROM \"accesog\" WHERE \"__sk_nombre\" >= ? "
                             "ORDER BY \"__sk_nombre\", \"__rid\" LIMIT 50"));
    for (auto _ : state) {
        q.bindValue(0, QStringLiteral("SOCIO 100500000"));
        q.exec();
        if (!read50(state, q))
            break;
    }
}
BENCHMARK(BM_PlainReread50)->Unit(benchmark::kMillisecond);

void BM_LastThenBack50(benchmark::State &state)
{
    Log &l = log();
    Table t(*l.db, QStringLiteral("accesog.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    for (auto _ : state) {
        t.first();
        t.last();
        for (int i = 0; i < 50 && !t.bof(); ++i, t.prior())
            benchmark::DoNotOptimize(t[QStringLiteral("Nombre")].asString());
    }
}
BENCHMARK(BM_LastThenBack50)->Unit(benchmark::kMillisecond);

void BM_FindNearestAndShow50(benchmark::State &state)
{
    Log &l = log();
    Table t(*l.db, QStringLiteral("accesog.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    int n = 0;
    for (auto _ : state) {
        t.findNearest({QStringLiteral("SOCIO 1%1").arg(++n * 7717 % 1000, 3, 10, QLatin1Char('0'))});
        show50(t);
    }
}
BENCHMARK(BM_FindNearestAndShow50)->Unit(benchmark::kMillisecond);

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void BM_MemoryHeldByTheView(benchmark::State &state)
{
    Log &l = log();
    double held = 0, plain = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        {
            auto t = std::make_unique<Table>(*l.db, QStringLiteral("accesog.db"));
            t->setIndexName(QStringLiteral("INOMBRE"));
            t->open();
            for (int i = 0; i < 10000; ++i, t->next())
                benchmark::DoNotOptimize(t->field(QStringLiteral("Nombre")).asString());
            t->last();
            t->findNearest({QStringLiteral("SOCIO 1005")});
            show50(*t);
            held = double(heapInUse() - before) / (1024 * 1024);
        }
        const size_t again = heapInUse();
        QSqlQuery q(l.db->sql());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT \"Nombre\", \"Fecha\" FROM \"accesog\" ORDER BY \"__sk_nombre\", \"__rid\" LIMIT 50"));
        for (int i = 0; i < 50 && q.next(); ++i)
            benchmark::DoNotOptimize(q.value(0).toString());
        plain = double(heapInUse() - again) / (1024 * 1024);
    }
    state.counters["held_MB"] = held;
    state.counters["plain_MB"] = plain;
}
BENCHMARK(BM_MemoryHeldByTheView)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
