// The sales statistics over a year of sale lines (1,000,000 by default; SALES_BENCH_LINES
// sets another number), on SQLite, each beside a plain grouped SELECT of the same sums in
// the same run. Set SALES_BENCH_DB to a file name to keep the big database between runs.
// Goal: each statistic under 5 s and within 3x of its plain SELECT, with the process under
// 2 GB. Each statistic reports the peak of resident memory over its run (peak_MB) beside
// what the process held when it started (held_MB).

#include "benchdb.h"
#include "peakmemory.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"
#include "reports/predefined/salesstatsdlgs.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kLinesPerNote = 4;
constexpr int kMembers = 5000;
constexpr int kArticles = 2000;

int lineCount() { return qEnvironmentVariableIsSet("SALES_BENCH_LINES") ? qEnvironmentVariableIntValue("SALES_BENCH_LINES") : 1000000; }

struct Fixture {
    std::unique_ptr<BenchDb> temp;
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> kept;
    engine::Database *db = nullptr;
    std::unique_ptr<core::Tdm1> dm;

    Fixture()
    {
        const QString file = qEnvironmentVariable("SALES_BENCH_DB");
        bool fill = true;
        if (file.isEmpty()) {
            temp = std::make_unique<BenchDb>(QStringLiteral("ventas.sqlite"));
            db = temp->db.get();
        } else {
            fill = !QFileInfo::exists(file);
            core::declareTables(catalog);
            kept = std::make_unique<engine::Database>(engine::ConnectionParams::sqlite(file), &catalog);
            kept->ensureSchema();
            if (fill)
                core::seedDatabase(*kept);
            db = kept.get();
        }
        if (fill)
            llenar();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    // Notes spread over 2025, four lines each of articles, prices and discounts that repeat.
    void llenar()
    {
        const int notes = lineCount() / kLinesPerNote;
        db->startTransaction();
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\") VALUES (?, ?)"));
        for (int i = 1; i <= kMembers; ++i) {
            q.addBindValue(double(i));
            q.addBindValue(QStringLiteral("SOCIO %1").arg(i));
            q.exec();
        }
        QSqlQuery cab(db->sql()), lin(db->sql());
        cab.prepare(QStringLiteral("INSERT INTO \"cabalb\" (\"Serie\", \"Albaran\", \"Fecha\", \"Cliente\") VALUES ('A', ?, ?, ?)"));
        lin.prepare(QStringLiteral("INSERT INTO \"linalb\" (\"Serie\", \"Albaran\", \"Numlin\", \"Ref\", \"Concepto\", "
                                   "\"Cantidad\", \"Precio\", \"Dto\") VALUES ('A', ?, ?, ?, ?, ?, ?, ?)"));
        const QDate start(2025, 1, 1);
        for (int n = 1; n <= notes; ++n) {
            cab.addBindValue(double(n));
            cab.addBindValue(start.addDays(qint64(n) * 365 / (notes + 1)).toString(Qt::ISODate));
            cab.addBindValue(double(1 + (n * 7919) % kMembers));
            cab.exec();
            for (int l = 1; l <= kLinesPerNote; ++l) {
                const int a = (n * 31 + l * 977) % kArticles;
                lin.addBindValue(double(n));
                lin.addBindValue(double(l));
                lin.addBindValue(QStringLiteral("%1").arg(1000 + a));
                lin.addBindValue(QStringLiteral("ARTICULO %1").arg(1000 + a));
                lin.addBindValue(double(1 + (n + l) % 3));
                lin.addBindValue(5.0 + a % 50 + ((n / 7) % 3) * 0.25);
                lin.addBindValue(double((n % 4) == 0 ? 10 : 0));
                lin.exec();
            }
        }
        db->commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

reports::SalesRange year()
{
    return {QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("0"), QStringLiteral("9999"), 0, 99999};
}

// The peak is measured from here (what the process holds now is returned).
double startPeak()
{
    benchmem::resetPeak();
    return benchmem::statusMb("VmRSS");
}

void notePeak(benchmark::State &state, double held)
{
    state.counters["peak_MB"] = benchmem::statusMb("VmHWM");
    state.counters["held_MB"] = held;
}

void BM_PorArticuloResumen(benchmark::State &state)
{
    Fixture &f = fixture();
    engine::Table t(*f.db, QStringLiteral("tmpven.db"));
    for (auto _ : state) {
        const double held = startPeak();
        state.counters["rows"] = reports::fillSalesByArticle(*f.db, t, year(), true);
        notePeak(state, held);
    }
}
BENCHMARK(BM_PorArticuloResumen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PorArticuloYSocio(benchmark::State &state)
{
    Fixture &f = fixture();
    engine::Table t(*f.db, QStringLiteral("tmpven.db"));
    for (auto _ : state) {
        const double held = startPeak();
        state.counters["rows"] = reports::fillSalesByArticle(*f.db, t, year(), false);
        notePeak(state, held);
    }
}
BENCHMARK(BM_PorArticuloYSocio)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PorSocioArticuloPrecioDto(benchmark::State &state)
{
    Fixture &f = fixture();
    engine::Table t(*f.db, QStringLiteral("tmpven.db"));
    for (auto _ : state) {
        const double held = startPeak();
        state.counters["rows"] = reports::fillSalesByMember(*f.db, t, year());
        notePeak(state, held);
    }
}
BENCHMARK(BM_PorSocioArticuloPrecioDto)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The same sums through one plain grouped SELECT, read to the end.
void plain(benchmark::State &state, const char *groups)
{
    Fixture &f = fixture();
    const QString sql = QStringLiteral(
        "SELECT %1, SUM(l.\"Cantidad\"), SUM(ROUND((l.\"Precio\" - ROUND(l.\"Dto\" * l.\"Precio\" / 100.0, 2)) * "
        "l.\"Cantidad\", 2)), MIN(l.\"Concepto\") FROM \"linalb\" l JOIN \"cabalb\" a ON a.\"Serie\" = l.\"Serie\" "
        "AND a.\"Albaran\" = l.\"Albaran\" WHERE a.\"Fecha\" >= '2025-01-01' AND a.\"Fecha\" <= '2025-12-31' "
        "AND l.\"Ref\" >= '0' AND l.\"Ref\" <= '9999' GROUP BY %1 ORDER BY %1").arg(QString::fromLatin1(groups));
    for (auto _ : state) {
        const double held = startPeak();
        QSqlQuery q(f.db->sql());
        q.setForwardOnly(true);
        q.exec(sql);
        int n = 0;
        while (q.next())
            ++n;
        state.counters["rows"] = n;
        notePeak(state, held);
    }
}

void BM_PlainPorArticulo(benchmark::State &state) { plain(state, "l.\"Ref\""); }
BENCHMARK(BM_PlainPorArticulo)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
void BM_PlainPorArticuloYSocio(benchmark::State &state) { plain(state, "l.\"Ref\", a.\"Cliente\""); }
BENCHMARK(BM_PlainPorArticuloYSocio)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
void BM_PlainPorSocioArticuloPrecioDto(benchmark::State &state)
{
    plain(state, "a.\"Cliente\", l.\"Ref\", l.\"Precio\", l.\"Dto\"");
}
BENCHMARK(BM_PlainPorSocioArticuloPrecioDto)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
