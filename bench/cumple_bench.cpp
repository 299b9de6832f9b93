// Birthdays over 100,000 members (run by hand: QT_QPA_PLATFORM=offscreen build/bench/cumple_bench).
// Goal: the search under 1 s on SQLite and within 3x of a plain prepared SELECT of the
// three fields with the same date test. The chosen date is a Saturday (three days).

#include "benchdb.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"
#include "members/cumple.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QDate kChosen(2026, 3, 14);

struct World : BenchDb {
    World() : BenchDb(QStringLiteral("b.sqlite"))
    {
        // every day of the year about equally, one member in ten without a date
        db->execDirect(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                                      "INSERT INTO %1 (\"Codigo\", \"Nombre\", \"Fecnac\") SELECT x, 'SOCIO ' || x, "
                                      "CASE WHEN x % 10 = 0 THEN NULL ELSE date('1950-01-01', '+' || (x * 7919 % 20000) "
                                      "|| ' days') END FROM c")
                           .arg(db->quote(db->tableDef(QStringLiteral("alumnos.db")).sqlName)));
    }
};

World &world()
{
    static World w;
    return w;
}

void BM_Cumpleanos(benchmark::State &state)
{
    World &w = world();
    engine::Table cumple(*w.db, QStringLiteral("tmpcumpl.db"));
    cumple.open();
    int found = 0;
    for (auto _ : state) {
        cumple.emptyTable();
        found = members::buscarCumpleanos(*w.db, cumple, kChosen, QDate(2026, 3, 1));
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_Cumpleanos)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainSelect(benchmark::State &state)
{
    World &w = world();
    QSqlQuery q(w.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"Fecnac\" FROM %1 ORDER BY \"Codigo\"")
                  .arg(w.db->quote(w.db->tableDef(QStringLiteral("alumnos.db")).sqlName)));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        q.exec();
        while (q.next()) {
            const QDate born = QDate::fromString(q.value(2).toString(), Qt::ISODate);
            if (members::cumpleEn(born, kChosen)) {
                benchmark::DoNotOptimize(q.value(1).toString());
                ++found;
            }
        }
        q.finish();
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
