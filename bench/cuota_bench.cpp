// The member fee for every member while walking the member table in key order, as receipt
// generation and the income forecast do, and a seek into the middle of the members, on the
// members of a real centre (centro.h: 100,000 of them); on SQLite and, when a server is
// named (benchdb.h), on PostgreSQL, each beside plain SQL doing the same reading in the same
// run. The medians of each engine are printed at the end.

#include "benchdb.h"
#include "centro.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMembers = 100000;
constexpr int kShown = 50;

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, socios());
        db->commit();
        if (pg())
            db->execDirect(QStringLiteral("ANALYZE"));
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

PerEngine<Fixture> fixtures;
BenchTimes walk, plainWalk, seek, plainSeek;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

void BM_CuotaWalkingMembers(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    engine::Table &alumnos = *f.dm->alumnos;
    const int cuota = alumnos.field(QStringLiteral("cuota")).index();
    for (auto _ : state) {
        state.PauseTiming();
        alumnos.refresh(); // rows fetched and calculated afresh
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        double sum = 0;
        int n = 0;
        // a long walk suspends the screens and the details that follow the member
        alumnos.disableControls();
        for (alumnos.first(); !alumnos.eof(); alumnos.next()) {
            sum += engine::valueToDouble(alumnos.valueOf(cuota));
            ++n;
        }
        alumnos.enableControls();
        walk.add(e, seconds(t));
        benchmark::DoNotOptimize(sum);
        if (!expectRows(state, n, kMembers, "members walked for their fee") || sum <= 0)
            break;
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// The same rows in the same order through plain keyset pages of the key index, reading the
// columns the fee reads.
void BM_PlainWalk(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    QSqlQuery q(f.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Codigo\", \"Pc\", \"Acti1\", \"Acti2\", \"Acti3\", \"Acti4\", \"Dto1\", \"Recargo\", "
                             "\"Fpago\", \"Eb\" FROM \"alumnos\" WHERE \"Codigo\" > ? ORDER BY \"Codigo\" LIMIT 256"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double last = -1, sum = 0;
        int n = 0;
        for (bool more = true; more;) {
            q.addBindValue(last);
            q.exec();
            more = false;
            while (q.next()) {
                last = q.value(0).toDouble();
                for (int c = 1; c < 10; ++c)
                    benchmark::DoNotOptimize(q.value(c));
                sum += q.value(1).toDouble();
                ++n;
                more = true;
            }
            q.finish();
        }
        plainWalk.add(e, seconds(t));
        benchmark::DoNotOptimize(sum);
        if (!expectRows(state, n, kMembers, "members read by the plain walk"))
            break;
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// Codes from the middle of the members, a different one each time.
double middleCode(int k) { return socios()[kMembers / 2 + (k * 37) % 1000].codigo; }

// A member found by code in the middle of the key order, and the rows shown from there.
void BM_SeekMiddle(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    engine::Table t(*f.db, QStringLiteral("alumnos.db"));
    t.open();
    int k = 0;
    for (auto _ : state) {
        const double code = middleCode(k++);
        QElapsedTimer timer;
        timer.start();
        const bool found = t.findKey({code});
        int n = 0;
        for (; n < kShown && !t.eof(); ++n, t.next())
            benchmark::DoNotOptimize(t.field(QStringLiteral("Nombre")).asString());
        seek.add(e, seconds(timer));
        if (!found || !expectRows(state, n, kShown, "rows shown after the seek"))
            break;
    }
}

void BM_PlainSeekMiddle(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    QSqlQuery q(f.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Codigo\", \"Nombre\" FROM \"alumnos\" WHERE \"Codigo\" >= ? ORDER BY \"Codigo\" LIMIT ?"));
    int k = 0;
    for (auto _ : state) {
        const double code = middleCode(k++);
        QElapsedTimer timer;
        timer.start();
        q.addBindValue(code);
        q.addBindValue(kShown);
        q.exec();
        int n = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1).toString());
            ++n;
        }
        q.finish();
        plainSeek.add(e, seconds(timer));
        if (!expectRows(state, n, kShown, "rows of the plain seek"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_CuotaWalkingMembers", &BM_CuotaWalkingMembers},
                                   std::pair{"BM_PlainWalk", &BM_PlainWalk}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    for (const auto &[name, fn] :
         {std::pair{"BM_SeekMiddle", &BM_SeekMiddle}, std::pair{"BM_PlainSeekMiddle", &BM_PlainSeekMiddle}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    for (BenchEngine e : benchEngines())
        std::printf("%s: fee walk %.3f s (plain walk %.3f s), seek from the middle %.3f ms (plain %.3f ms), medians\n",
                    benchEngineName(e), walk.median(e), plainWalk.median(e), seek.median(e) * 1000,
                    plainSeek.median(e) * 1000);
    if (walk.median(BenchEngine::PostgreSQL) > 0 && walk.median(BenchEngine::SQLite) > 0)
        std::printf("fee walk PostgreSQL / SQLite: %.1f (goal: within 5); seek goal: under 5 ms\n",
                    walk.median(BenchEngine::PostgreSQL) / walk.median(BenchEngine::SQLite));
    return benchFailed() ? 1 : 0;
}
