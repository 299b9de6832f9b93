// A year's cash closing: 100,000 cash-book lines over four payment methods on SQLite. The
// closing's figures against a plain SELECT reading the same rows in the same order (the
// ratio is printed), and the year's report written to PDF.

#include "benchdb.h"
#include "billing/cajarep.h"
#include "billing/cierrecaja.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kLines = 100000;
const QDate kDesde(2025, 1, 1), kHasta(2025, 12, 31);

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    Fixture() : BenchDb(QStringLiteral("c.sqlite"))
    {
        db->startTransaction();
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"fpago\" (\"Codigo\", \"Nombre\", \"Caja\") VALUES (?, ?, 'S')"));
        for (int m = 3; m <= 4; ++m) {
            q.addBindValue(double(m));
            q.addBindValue(QStringLiteral("METODO %1").arg(m));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO \"caixa\" (\"Fecha\", \"Concept\", \"Debe\", \"Haber\", \"Cuenta\", "
                                 "\"Fpago\", \"Tipocta\") VALUES (?, ?, ?, ?, '570000', ?, 'O')"));
        for (int i = 0; i < kLines; ++i) {
            q.addBindValue(kDesde.addDays(i % 365).toString(Qt::ISODate));
            q.addBindValue(QStringLiteral("MOVIMIENTO %1").arg(i));
            q.addBindValue(i % 3 ? 12.35 + i % 50 : 0.0);
            q.addBindValue(i % 3 ? 0.0 : 7.10);
            q.addBindValue(double(1 + i % 4));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO \"saldos\" (\"FETXA\", \"SALDO\") VALUES ('2024-12-31', 1500)"));
        q.exec();
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double lastClosing = 0, lastPlain = 0;

// The closing's figures: the lines read in the report's order, the opening balance, the
// sums and running balances.
void BM_CierreCaja(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto lineas = billing::lineasCierre(*f.db, kDesde, kHasta);
        lineas->open();
        const billing::SaldoAnterior s = billing::saldoAnterior(*f.db, kDesde);
        billing::CierreCaja c(*lineas, s.saldo);
        if (c.saldos().size() != kLines)
            state.SkipWithError("not every line was read");
        benchmark::DoNotOptimize(c.saldoFinal());
        lastClosing = t.nsecsElapsed() / 1e6;
    }
}
BENCHMARK(BM_CierreCaja)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows in the same order through a plain SELECT, each column read.
void BM_SelectPlano(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(f.db->sql());
        q.prepare(QStringLiteral("SELECT \"Autonum\", \"Fecha\", \"Concept\", \"Debe\", \"Haber\", \"Cuenta\", \"Fpago\", "
                                 "\"Tipocta\" FROM \"caixa\" WHERE \"Fecha\" >= ? AND \"Fecha\" <= ? "
                                 "ORDER BY \"Fpago\", \"Fecha\", \"Autonum\""));
        q.addBindValue(kDesde.toString(Qt::ISODate));
        q.addBindValue(kHasta.toString(Qt::ISODate));
        q.exec();
        double sum = 0;
        int n = 0;
        while (q.next()) {
            for (int i = 0; i < 8; ++i)
                benchmark::DoNotOptimize(q.value(i));
            sum += q.value(3).toDouble() - q.value(4).toDouble();
            ++n;
        }
        if (!expectRows(state, n, kLines, "lines read by the plain SELECT"))
            break;
        benchmark::DoNotOptimize(sum);
        lastPlain = t.nsecsElapsed() / 1e6;
    }
}
BENCHMARK(BM_SelectPlano)->Unit(benchmark::kMillisecond)->Iterations(3);

// The year's report (about 2,000 pages) to PDF.
void BM_InformeAnualPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto lineas = billing::lineasCierre(*f.db, kDesde, kHasta);
        lineas->open();
        const billing::SaldoAnterior s = billing::saldoAnterior(*f.db, kDesde);
        billing::CierreCaja c(*lineas, s.saldo);
        auto r = billing::Tcajarep(*lineas, c, s, kDesde, kHasta, f.dm->params);
        const reports::Document d = r->run();
        state.counters["pages"] = d.pageCount();
        if (!d.writePdf(f.dir.filePath(QStringLiteral("caja.pdf"))))
            state.SkipWithError("the PDF could not be written");
    }
}
BENCHMARK(BM_InformeAnualPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // fonts for the report
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (lastPlain > 0 && lastClosing > 0)
        std::printf("closing / plain SELECT: %.2f\n", lastClosing / lastPlain);
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
