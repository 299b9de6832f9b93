// Measured (RelWithDebInfo, SQLite, 100,000 members, 2 activities each): 0.73 s per walk
// (it was 5.1-5.9 s); walking and fetching alone (BM_WalkingMembersOnly) 0.38 s. Pages bring
// only the columns read so far; the eight lookup fields of the member cost nothing here,
// being computed only when read. Without suspending the details that follow the member
// (disableControls) the walk is slower.
// Member fee for every member while walking the member table, as receipt generation and
// the income forecast do: 100,000 members with two activities each, on SQLite.

#include "benchdb.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMembers = 100000;

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    Fixture() : BenchDb(QStringLiteral("b.sqlite"))
    {
        db->startTransaction();
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"precacti\" (\"Codigo\", \"Pe1\", \"Pd1\", \"Pe3\", \"Pd3\") VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < 10; ++i) {
            q.addBindValue(QStringLiteral("P%1").arg(i));
            q.addBindValue(20.0 + i);
            q.addBindValue(18.5 + i);
            q.addBindValue(55.0 + i);
            q.addBindValue(50.0 + i);
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO \"actividades\" (\"Codigo\", \"Precio\", \"Nombre\") VALUES (?, ?, ?)"));
        for (int i = 0; i < 20; ++i) {
            q.addBindValue(QStringLiteral("A%1").arg(i));
            q.addBindValue(QStringLiteral("P%1").arg(i % 10));
            q.addBindValue(QStringLiteral("ACTIVIDAD %1").arg(i));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\", \"Eb\", \"Pc\", \"Acti1\", \"Acti2\", "
                                 "\"Dto1\", \"Recargo\", \"Fpago\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= kMembers; ++i) {
            q.addBindValue(double(i));
            q.addBindValue(QStringLiteral("SOCIO %1").arg(i));
            q.addBindValue(i % 2 ? QStringLiteral("E") : QStringLiteral("B"));
            q.addBindValue(i % 3 ? 1.0 : 3.0);
            q.addBindValue(QStringLiteral("A%1").arg(i % 20));
            q.addBindValue(QStringLiteral("A%1").arg((i * 7) % 20));
            q.addBindValue(i % 5 ? 0.0 : 2.5);
            q.addBindValue(i % 11 ? 0.0 : 1.25);
            q.addBindValue(1.0);
            q.exec();
        }
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CuotaWalkingMembers(benchmark::State &state)
{
    Fixture &f = fixture();
    engine::Table &alumnos = *f.dm->alumnos;
    const int cuota = alumnos.field(QStringLiteral("cuota")).index();
    for (auto _ : state) {
        state.PauseTiming();
        alumnos.refresh(); // rows fetched and calculated afresh
        state.ResumeTiming();
        double sum = 0;
        int n = 0;
        // a long walk suspends the screens and the details that follow the member
        alumnos.disableControls();
        for (alumnos.first(); !alumnos.eof(); alumnos.next()) {
            sum += engine::valueToDouble(alumnos.valueOf(cuota));
            ++n;
        }
        alumnos.enableControls();
        benchmark::DoNotOptimize(sum);
        if (n != kMembers)
            state.SkipWithError("not every member was walked");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_CuotaWalkingMembers)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same walk reading only the member code: fetching the rows, without the fee.
void BM_WalkingMembersOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    engine::Table &alumnos = *f.dm->alumnos;
    const int codigo = alumnos.field(QStringLiteral("Codigo")).index();
    for (auto _ : state) {
        state.PauseTiming();
        alumnos.refresh();
        state.ResumeTiming();
        double sum = 0;
        alumnos.disableControls();
        for (alumnos.first(); !alumnos.eof(); alumnos.next())
            sum += engine::valueToDouble(alumnos.valueOf(codigo));
        alumnos.enableControls();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_WalkingMembersOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
