// Birthdays over the 100,000 members of a real centre (centro.h; run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/cumple_bench), on SQLite and, when a server is named
// (benchdb.h), on PostgreSQL. Goal: the search under 1 s on SQLite and within 3x of a plain
// prepared SELECT of the three fields with the same date test, which must find the same
// members. The chosen date is a Saturday (three days).

#include "benchdb.h"
#include "centro.h"
#include "engine/database.h"
#include "engine/table.h"
#include "members/cumple.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

const QDate kChosen(2026, 3, 14);
constexpr int kMembers = 100000;

struct World : BenchDb {
    explicit World(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, sociosDeCentro(kMembers));
        db->commit();
    }
};

PerEngine<World> worlds;
std::map<BenchEngine, int> foundBySearch;

void BM_Cumpleanos(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    engine::Table cumple(*w.db, QStringLiteral("tmpcumpl.db"));
    cumple.open();
    int found = 0;
    for (auto _ : state) {
        cumple.emptyTable();
        found = members::buscarCumpleanos(*w.db, cumple, kChosen, QDate(2026, 3, 1));
    }
    foundBySearch[e] = found;
    state.counters["found"] = found;
    if (found <= 0)
        failBench(state, "no birthday found");
}

void BM_PlainSelect(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    QSqlQuery q(w.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"Fecnac\" FROM \"alumnos\" ORDER BY \"Codigo\""));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        q.exec();
        while (q.next()) {
            const QVariant v = q.value(2);
            const QDate born = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
            if (members::cumpleEn(born, kChosen)) {
                benchmark::DoNotOptimize(q.value(1).toString());
                ++found;
            }
        }
        q.finish();
    }
    state.counters["found"] = found;
    // the plain statement must find what the search found, and something
    if (foundBySearch.count(e))
        expectRows(state, found, foundBySearch[e], "birthdays found by the plain SELECT");
    else if (found <= 0)
        failBench(state, "no birthday found by the plain SELECT");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] :
         {std::pair{"BM_Cumpleanos", &BM_Cumpleanos}, std::pair{"BM_PlainSelect", &BM_PlainSelect}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds.clear();
    return benchFailed() ? 1 : 0;
}
