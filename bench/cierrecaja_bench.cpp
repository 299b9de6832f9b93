// A year's cash closing (run by hand: QT_QPA_PLATFORM=offscreen build/bench/cierrecaja_bench),
// on SQLite and, when a server is named (benchdb.h), on PostgreSQL: a centre's cash book
// with 100,000 lines in the year over four payment methods (cash, transfer, card, direct
// debit; busy and quiet days, receipts of the members of centro.h, counter sales, payments
// out) and the last two months of the year before. The closing's figures against a plain
// SELECT reading the same rows in the same order, which must read every line of the year;
// and the year's report written to PDF. Goals: the figures under 1 s and within 3x of the
// plain SELECT, the report under 20 s. The medians of each engine are printed at the end.

#include "benchdb.h"
#include "billing/cajarep.h"
#include "billing/cierrecaja.h"
#include "centro.h"
#include "core/datamodule/datamodule.h"
#include "engine/query.h"
#include "engine/values.h"
#include "lotes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kLines = 100000; // in the year
const QDate kDesde(2025, 1, 1), kHasta(2025, 12, 31);

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("c.sqlite"), e)
    {
        const QVector<SocioDeCentro> socios = sociosDeCentro(20000);
        QRandomGenerator g(20251231);
        db->startTransaction();
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"fpago\" (\"Codigo\", \"Nombre\", \"Caja\") VALUES (?, ?, 'S')"));
        for (const auto &[codigo, nombre] : {std::pair{3, "TARJETA"}, std::pair{4, "DOMICILIACIÓN"}}) {
            q.addBindValue(double(codigo));
            q.addBindValue(QString::fromUtf8(nombre));
            q.exec();
        }
        Lote caja(*db, QStringLiteral("caixa"),
                  {QStringLiteral("Fecha"), QStringLiteral("Concept"), QStringLiteral("Debe"), QStringLiteral("Haber"),
                   QStringLiteral("Cuenta"), QStringLiteral("Fpago"), QStringLiteral("Tipocta")});
        // Days in order, each with its share of the lines: Mondays and January busy,
        // Sundays and August quiet; within a day lines of every kind.
        auto peso = [](const QDate &d) {
            int p = d.dayOfWeek() == 7 ? 3 : d.dayOfWeek() == 6 ? 6 : d.dayOfWeek() == 1 ? 14 : 10;
            if (d.month() == 1 || d.month() == 9)
                p += 4;
            if (d.month() == 8)
                p /= 2;
            return p;
        };
        auto llenar = [&](const QDate &desde, const QDate &hasta, int lineas) {
            int total = 0;
            for (QDate d = desde; d <= hasta; d = d.addDays(1))
                total += peso(d);
            int hechas = 0, acumulado = 0;
            long long ticket = desde.year() * 100000LL;
            for (QDate d = desde; d <= hasta; d = d.addDays(1)) {
                acumulado += peso(d);
                const int fin = int(qint64(lineas) * acumulado / total);
                for (; hechas < fin; ++hechas) {
                    const int r = int(g.bounded(100));
                    const double fpago = r < 42 ? 1 : r < 50 ? 2 : r < 82 ? 3 : 4;
                    const int k = int(g.bounded(100));
                    QString concepto, cuenta = QStringLiteral("570000");
                    double debe = 0, haber = 0;
                    if (k < 55) { // a member's receipt
                        const SocioDeCentro &s = socios[g.bounded(socios.size())];
                        concepto = QStringLiteral("COBRO RECIBO %1").arg(s.nombre);
                        cuenta = QStringLiteral("430%1").arg(qint64(s.codigo), 6, 10, QLatin1Char('0'));
                        debe = 19.9 + g.bounded(6000) / 100.0;
                    } else if (k < 90) { // a counter sale
                        concepto = QStringLiteral("VENTA TICKET %1").arg(++ticket);
                        debe = 0.5 + g.bounded(8000) / 100.0;
                    } else if (k < 97) { // a payment out
                        concepto = g.bounded(2) ? QStringLiteral("PAGO PROVEEDOR BEBIDAS ISOTÓNICAS")
                                                : QStringLiteral("COMPRA MATERIAL LIMPIEZA Y ASEO");
                        haber = 5 + g.bounded(40000) / 100.0;
                    } else { // a return
                        concepto = QStringLiteral("DEVOLUCIÓN TICKET %1").arg(ticket - g.bounded(50));
                        haber = 1 + g.bounded(3000) / 100.0;
                    }
                    caja.add({d, concepto, debe, haber, cuenta, fpago, QStringLiteral("O")});
                }
            }
        };
        llenar(QDate(2024, 11, 1), QDate(2024, 12, 31), 17000);
        llenar(kDesde, kHasta, kLines);
        caja.finish();
        q.prepare(QStringLiteral("INSERT INTO \"saldos\" (\"FETXA\", \"SALDO\") VALUES (?, ?)"));
        for (const auto &[dia, saldo] : {std::pair{QDate(2024, 11, 30), 1320.4}, std::pair{QDate(2024, 12, 31), 1500.0}}) {
            q.addBindValue(engine::toSql(engine::FieldType::Date, dia, db->dialect()));
            q.addBindValue(saldo);
            q.exec();
        }
        db->commit();
        db->execDirect(QStringLiteral("ANALYZE"));
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

PerEngine<Fixture> fixtures;
BenchTimes closing, plain, pdf;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// The closing's figures: the lines read in the report's order, the opening balance, the
// sums and running balances.
void BM_CierreCaja(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto lineas = billing::lineasCierre(*f.db, kDesde, kHasta);
        lineas->open();
        const billing::SaldoAnterior s = billing::saldoAnterior(*f.db, kDesde);
        billing::CierreCaja c(*lineas, s.saldo);
        benchmark::DoNotOptimize(c.saldoFinal());
        closing.add(e, seconds(t));
        if (!expectRows(state, c.saldos().size(), kLines, "lines of the closing") || s.saldo != 1500.0)
            break;
    }
}

// The same rows in the same order through a plain SELECT, each column read and summed.
void BM_SelectPlano(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    QSqlQuery q(f.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Autonum\", \"Fecha\", \"Concept\", \"Debe\", \"Haber\", \"Cuenta\", \"Fpago\", "
                             "\"Tipocta\" FROM \"caixa\" WHERE \"Fecha\" >= ? AND \"Fecha\" <= ? "
                             "ORDER BY \"Fpago\", \"Fecha\", \"Autonum\""));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        q.addBindValue(engine::toSql(engine::FieldType::Date, kDesde, f.db->dialect()));
        q.addBindValue(engine::toSql(engine::FieldType::Date, kHasta, f.db->dialect()));
        q.exec();
        double sum = 0;
        int n = 0;
        while (q.next()) {
            for (int i = 0; i < 8; ++i)
                benchmark::DoNotOptimize(q.value(i));
            sum += q.value(3).toDouble() - q.value(4).toDouble();
            ++n;
        }
        q.finish();
        benchmark::DoNotOptimize(sum);
        plain.add(e, seconds(t));
        if (!expectRows(state, n, kLines, "lines read by the plain SELECT"))
            break;
    }
}

// The year's report (about 2,000 pages) to PDF.
void BM_InformeAnualPdf(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto lineas = billing::lineasCierre(*f.db, kDesde, kHasta);
        lineas->open();
        const billing::SaldoAnterior s = billing::saldoAnterior(*f.db, kDesde);
        billing::CierreCaja c(*lineas, s.saldo);
        auto r = billing::Tcajarep(*lineas, c, s, kDesde, kHasta, f.dm->params);
        const reports::Document d = r->run();
        state.counters["pages"] = d.pageCount();
        if (!d.writePdf(f.dir.filePath(QStringLiteral("caja.pdf")))) {
            failBench(state, "the PDF could not be written");
            break;
        }
        pdf.add(e, seconds(t));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // fonts for the report
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_CierreCaja", &BM_CierreCaja}, std::pair{"BM_SelectPlano", &BM_SelectPlano}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    for (auto *b : registerOnEngines("BM_InformeAnualPdf", &BM_InformeAnualPdf))
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    for (BenchEngine e : benchEngines())
        std::printf("%s: closing %.0f ms, plain SELECT %.0f ms, %.2fx (goal: under 1 s, within 3x); "
                    "year's report to PDF %.2f s (goal: under 20 s), medians\n",
                    benchEngineName(e), closing.median(e) * 1000, plain.median(e) * 1000,
                    plain.median(e) > 0 ? closing.median(e) / plain.median(e) : 0.0, pdf.median(e));
    return benchFailed() ? 1 : 0;
}
