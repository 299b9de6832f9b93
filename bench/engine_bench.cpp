// Database layer benchmarks on SQLite (run by hand: build/bench/engine_bench).
//   BM_OpenNameOrderFirst50: open a 100,000-member table in name order and read the
//     first 50 rows (goal: under 50 ms).
//   BM_FindNearestName: findNearest on the name index of that table (goal: under 1 ms).
//   BM_AppendThroughTable / BM_AppendPlainStatement: 100,000 rows in one transaction;
//     the Table figure should stay within 3x of the plain prepared statement.
// Figures are in bench/README.md.

#include "benchcheck.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

Catalog &catalog()
{
    static Catalog c;
    if (c.tables().isEmpty()) {
        c.add(TableDef(QStringLiteral("alumnos.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 35)
                  .str(QStringLiteral("DOMICILIO"), 35)
                  .str(QStringLiteral("POBLACION"), 35)
                  .date(QStringLiteral("Falta"))
                  .flt(QStringLiteral("Cuota"))
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
    }
    return c;
}

QString randomName(QRandomGenerator &g)
{
    static const char *first[] = {"ANA", "LUIS", "MARÍA", "JOSÉ", "NÚRIA", "PEDRO", "ÁNGELA", "IÑAKI", "SARA", "JUAN"};
    static const char *last[] = {"GARCÍA", "LÓPEZ", "MUÑOZ", "PÉREZ", "SÁNCHEZ", "NÚÑEZ", "ORTEGA", "RUIZ", "DÍAZ", "BELTRÁN"};
    return QString::fromUtf8(last[g.bounded(10)]) + QLatin1Char(' ') + QString::fromUtf8(last[g.bounded(10)])
           + QStringLiteral(", ") + QString::fromUtf8(first[g.bounded(10)]) + QLatin1Char(' ')
           + QString::number(g.bounded(100000));
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    explicit Fixture(int rows)
    {
        db = std::make_unique<Database>(ConnectionParams::sqlite(dir.filePath(QStringLiteral("b.sqlite"))), &catalog());
        db->ensureSchema();
        if (rows == 0)
            return;
        QRandomGenerator g(42);
        Table t(*db, QStringLiteral("alumnos.db"));
        t.open();
        db->startTransaction();
        for (int i = 1; i <= rows; ++i) {
            t.append();
            t[QStringLiteral("Codigo")].setValue(i);
            t[QStringLiteral("Nombre")].setValue(randomName(g));
            t.post();
        }
        db->commit();
    }
};

Fixture &members()
{
    static Fixture f(100000);
    return f;
}

void BM_OpenNameOrderFirst50(benchmark::State &state)
{
    Fixture &f = members();
    for (auto _ : state) {
        Table t(*f.db, QStringLiteral("alumnos.db"));
        t.setIndexName(QStringLiteral("INOMBRE"));
        t.open();
        int n = 0;
        for (t.first(); !t.eof() && n < 50; t.next(), ++n)
            benchmark::DoNotOptimize(t[QStringLiteral("Nombre")].asString());
    }
}
BENCHMARK(BM_OpenNameOrderFirst50)->Unit(benchmark::kMillisecond);

void BM_FindNearestName(benchmark::State &state)
{
    Fixture &f = members();
    Table t(*f.db, QStringLiteral("alumnos.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    QRandomGenerator g(7);
    for (auto _ : state) {
        t.findNearest({randomName(g).left(8)});
        benchmark::DoNotOptimize(t[QStringLiteral("Nombre")].asString());
    }
}
BENCHMARK(BM_FindNearestName)->Unit(benchmark::kMicrosecond);

void BM_AppendThroughTable(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f(0);
        Table t(*f.db, QStringLiteral("alumnos.db"));
        t.open();
        QRandomGenerator g(1);
        state.ResumeTiming();
        f.db->startTransaction();
        for (int i = 1; i <= 100000; ++i) {
            t.append();
            t[QStringLiteral("Codigo")].setValue(i);
            t[QStringLiteral("Nombre")].setValue(randomName(g));
            t.post();
        }
        f.db->commit();
    }
}
BENCHMARK(BM_AppendThroughTable)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AppendPlainStatement(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f(0);
        QRandomGenerator g(1);
        state.ResumeTiming();
        QSqlQuery q(f.db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\", \"DOMICILIO\", \"POBLACION\", \"Falta\", "
                                 "\"Cuota\", \"__sk_nombre\") VALUES (?, ?, ?, ?, ?, ?, ?)"));
        f.db->startTransaction();
        long long written = 0;
        for (int i = 1; i <= 100000; ++i) {
            const QString name = randomName(g);
            q.bindValue(0, double(i));
            q.bindValue(1, name);
            q.bindValue(2, QVariant(QMetaType(QMetaType::QString)));
            q.bindValue(3, QVariant(QMetaType(QMetaType::QString)));
            q.bindValue(4, QVariant(QMetaType(QMetaType::QString)));
            q.bindValue(5, QVariant(QMetaType(QMetaType::Double)));
            q.bindValue(6, name.toUpper());
            q.exec();
            written += q.numRowsAffected();
        }
        f.db->commit();
        if (!expectRows(state, written, 100000, "rows written by the plain statement"))
            break;
    }
}
BENCHMARK(BM_AppendPlainStatement)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
