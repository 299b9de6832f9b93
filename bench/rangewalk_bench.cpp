// Walks over a range of receipts (run by hand: build/bench/rangewalk_bench), on SQLite and,
// when a server is named (benchdb.h), on PostgreSQL, with 10,000 and with 100,000 receipts
// of the walked series among those of other series, each beside the plain SQL reading the
// same rows in the same order:
//   BM_RangeForward / BM_RangeBackward: a range of one series' numbers walked from its
//     first row to its last (and back), the amount of each row read.
//   BM_RangeByDate: a range of dates walked in a descending index of date and number.
//   BM_RangePlain / BM_RangeByDatePlain: the plain SELECT of those rows in that order.
//   BM_FilteredWalk / BM_FilteredPlain: a filtered view of the whole table (the receipts
//     of one remittance, written after the server last took the table's statistics, which
//     say none is) walked in its key's order, beside the plain SELECT of those rows in that
//     order.
// Goal: every walk grows with the rows it returns (10,000 to 100,000: about 10x), and stays
// within a few times its plain SQL. The medians of each engine and size are printed at
// the end.

#include "benchdb.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

using namespace engine;

namespace {

const QDate kStart(2020, 1, 1);

void declareRecibos(Catalog &c)
{
    c.add(TableDef(QStringLiteral("recibos.db"))
              .str(QStringLiteral("Serie"), 1)
              .flt(QStringLiteral("Factura"))
              .flt(QStringLiteral("Cliente"))
              .date(QStringLiteral("Fecha"))
              .flt(QStringLiteral("Importe"))
              .flt(QStringLiteral("Remesa"))
              .key({QStringLiteral("Serie"), QStringLiteral("Factura")})
              .descIndex(QStringLiteral("IFECHA"), {QStringLiteral("Fecha"), QStringLiteral("Factura")},
                         {QStringLiteral("Fecha")}));
}

// The dates of the walk by date: the middle half of the series' dates, high to low.
QDate dateHi(int n) { return kStart.addDays(n * 3 / 4 / 20); }
QDate dateLo(int n) { return kStart.addDays(n / 4 / 20); }

// `n` receipts of series "A" numbered 1..n, and n / 4 of each of the series "B" and "C"
// around them; a date for every twenty receipts, a few blank. For the filtered walk (in a
// database of its own, its rows rewritten) the statistics are taken, and then every receipt
// of "A" goes into remittance 7, on the server with the statistics left as they were: they
// say no receipt is in a remittance.
struct Fixture : BenchDb {
    int n;
    int byDate = 0; // receipts of the walk by date
    Fixture(BenchEngine e, int rows, bool remitted) : BenchDb(QStringLiteral("w.sqlite"), e, declareRecibos), n(rows)
    {
        QList<QVariantList> lines;
        const auto add = [&](const QString &serie, int factura) {
            const QVariant fecha = factura % 997 == 0 ? QVariant() : QVariant(kStart.addDays(factura / 20));
            if (fecha.isValid() && fecha.toDate() >= dateLo(n) && fecha.toDate() <= dateHi(n))
                ++byDate;
            lines << QVariantList{serie, double(factura), double(factura * 7 % 5000), fecha, 19.9 + factura % 300};
        };
        for (int i = 1; i <= n / 4; ++i)
            add(QStringLiteral("B"), i);
        for (int i = 1; i <= n; ++i)
            add(QStringLiteral("A"), i);
        for (int i = 1; i <= n / 4; ++i)
            add(QStringLiteral("C"), i);
        db->startTransaction();
        insertRows(*db, QStringLiteral("recibos.db"),
                   {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"), QStringLiteral("Fecha"),
                    QStringLiteral("Importe")},
                   lines);
        db->commit();
        db->execDirect(QStringLiteral("ANALYZE"));
        if (!remitted)
            return;
        const bool pg = e == BenchEngine::PostgreSQL;
        if (pg)
            db->execDirect(QStringLiteral("ALTER TABLE \"recibos\" SET (autovacuum_enabled = false)"));
        db->startTransaction();
        db->execDirect(QStringLiteral("UPDATE \"recibos\" SET \"Remesa\" = 7 WHERE \"Serie\" = 'A'"));
        db->commit();
        if (pg) // the old rows' space back, the statistics of the columns kept as they were
            db->execDirect(QStringLiteral("VACUUM \"recibos\""));
    }
};

std::map<std::tuple<BenchEngine, int, bool>, std::unique_ptr<Fixture>> made;
Fixture &fixture(BenchEngine e, int n, bool remitted)
{
    auto &f = made[{e, n, remitted}];
    if (!f)
        f = std::make_unique<Fixture>(e, n, remitted);
    return *f;
}

std::map<std::string, BenchTimes> times;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }


enum class Walk { Range, ByDate, Filtered };

void walk(benchmark::State &state, BenchEngine e, const char *name, Walk how, bool backward)
{
    Fixture &f = fixture(e, int(state.range(0)), how == Walk::Filtered);
    const bool byDate = how == Walk::ByDate;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        Table r(*f.db, QStringLiteral("recibos.db"));
        if (how == Walk::Filtered)
            r.setFilter(Filter::eq(QStringLiteral("Remesa"), 7));
        r.open();
        if (how == Walk::Filtered) {
        } else if (byDate) {
            r.setIndexName(QStringLiteral("IFECHA"));
            r.setRange({dateHi(f.n)}, {dateLo(f.n)});
        } else {
            r.setRange({QStringLiteral("A"), 1}, {QStringLiteral("A"), f.n});
        }
        int rows = 0;
        double sum = 0;
        if (backward) {
            for (r.last(); !r.bof(); r.prior(), ++rows)
                sum += r[QStringLiteral("Importe")].asFloat();
        } else {
            for (r.first(); !r.eof(); r.next(), ++rows)
                sum += r[QStringLiteral("Importe")].asFloat();
        }
        benchmark::DoNotOptimize(sum);
        times[std::string(name) + "/" + std::to_string(f.n)].add(e, seconds(t));
        state.counters["rows"] = rows;
        if (!expectRows(state, rows, byDate ? f.byDate : f.n, "receipts walked"))
            break;
    }
}

void plain(benchmark::State &state, BenchEngine e, const char *name, Walk how)
{
    Fixture &f = fixture(e, int(state.range(0)), how == Walk::Filtered);
    const bool pg = e == BenchEngine::PostgreSQL;
    const bool byDate = how == Walk::ByDate;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(f.db->sql());
        q.setForwardOnly(true);
        if (how == Walk::Filtered) {
            q.prepare(QStringLiteral("SELECT \"Importe\" FROM \"recibos\" WHERE \"Remesa\" = 7 "
                                     "ORDER BY \"Serie\", \"Factura\", \"__rid\""));
        } else if (byDate) {
            q.prepare(QStringLiteral("SELECT \"Importe\" FROM \"recibos\" WHERE \"Fecha\" <= ? AND \"Fecha\" >= ? "
                                     "ORDER BY \"Fecha\" DESC%1, \"Factura\"%2, \"__rid\"")
                          .arg(pg ? QStringLiteral(" NULLS LAST") : QString(), pg ? QStringLiteral(" NULLS FIRST") : QString()));
            q.addBindValue(dateHi(f.n));
            q.addBindValue(dateLo(f.n));
        } else {
            q.prepare(QStringLiteral("SELECT \"Importe\" FROM \"recibos\" WHERE \"Serie\" = 'A' AND \"Factura\" BETWEEN 1 AND ? "
                                     "ORDER BY \"Serie\", \"Factura\", \"__rid\""));
            q.addBindValue(double(f.n));
        }
        q.exec();
        int rows = 0;
        double sum = 0;
        while (q.next()) {
            sum += q.value(0).toDouble();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        times[std::string(name) + "/" + std::to_string(f.n)].add(e, seconds(t));
        state.counters["rows"] = rows;
        if (!expectRows(state, rows, byDate ? f.byDate : f.n, "rows read by the plain statement"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::vector<std::pair<std::string, std::function<void(benchmark::State &, BenchEngine)>>> benches{
        {"BM_RangeForward", [](benchmark::State &s, BenchEngine e) { walk(s, e, "forward", Walk::Range, false); }},
        {"BM_RangeBackward", [](benchmark::State &s, BenchEngine e) { walk(s, e, "backward", Walk::Range, true); }},
        {"BM_RangePlain", [](benchmark::State &s, BenchEngine e) { plain(s, e, "plain", Walk::Range); }},
        {"BM_RangeByDate", [](benchmark::State &s, BenchEngine e) { walk(s, e, "bydate", Walk::ByDate, false); }},
        {"BM_RangeByDatePlain", [](benchmark::State &s, BenchEngine e) { plain(s, e, "bydateplain", Walk::ByDate); }},
        {"BM_FilteredWalk", [](benchmark::State &s, BenchEngine e) { walk(s, e, "filtered", Walk::Filtered, false); }},
        {"BM_FilteredPlain", [](benchmark::State &s, BenchEngine e) { plain(s, e, "filteredplain", Walk::Filtered); }},
    };
    for (const auto &[name, fn] : benches)
        for (auto *b : registerOnEngines(name, fn))
            b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.clear();
    for (BenchEngine e : benchEngines())
        for (const int n : {10000, 100000})
            for (const auto &[walked, base] : {std::pair{"forward", "plain"}, std::pair{"backward", "plain"},
                                               std::pair{"bydate", "bydateplain"},
                                               std::pair{"filtered", "filteredplain"}}) {
                const std::string k = "/" + std::to_string(n);
                const double a = times[walked + k].median(e), b = times[base + k].median(e);
                if (a > 0 && b > 0)
                    std::printf("%s, %d receipts: %s %.1f ms, SQL plano %.1f ms, razón %.1f\n", benchEngineName(e), n,
                                walked, a * 1000, b * 1000, a / b);
            }
    return benchFailed() ? 1 : 0;
}
