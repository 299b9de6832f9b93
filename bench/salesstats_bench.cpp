// The sales statistics over a year of sale lines (1,000,000 by default; SALES_BENCH_LINES
// sets another number), on SQLite and, when a server is named (benchdb.h), on PostgreSQL,
// each beside plain SQL doing the same work in the same run: one grouped SELECT of the same
// sums (with the same rounding of each line) inserted into a plain table of the same columns.
//
// Two shapes of data:
// - "repetidos": 5,000 members and 2,000 articles in a pattern that repeats every 10,000
//   notes (40,000 to 120,000 sums);
// - "repartidos": a shop's year as it comes, 20,000 members and 5,000 articles of uneven
//   popularity, tickets of one to eight lines, prices raised in summer, some discounts and
//   some units sold by halves (about a million sums per article and member).
//
// The plain SQL runs in two plans: the one the database picks by itself (on SQLite it reads
// the lines through the references' index, each line looked up at random) and the faster
// one for a year of lines (BM_PlainRapido...: SQLite reads the lines straight through, NOT
// INDEXED, and looks each one's note up; PostgreSQL is given the memory the program gives
// its own statement, work_mem 64 MB, so that it hashes and sorts in memory).
//
// Every run checks its row count against a count of the groups made beforehand, and fails
// on 0 or on another number. Each statistic reports the peak of resident memory over its
// run (peak_MB) beside what the process held when it started (held_MB). At the end the
// medians are printed with each statistic's ratio to the faster plain plan of the run.
// Goal: each statistic within 2x of the faster plain plan on both engines, the process
// under 200 MB.
// SALES_BENCH_DB names a SQLite file to keep the big databases between runs (the spread
// data in the same name ending in "-repartidos").

#include "benchdb.h"
#include "peakmemory.h"
#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"
#include "engine/table.h"
#include "reports/predefined/salesstatsdlgs.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <random>

namespace {

enum class Shape { Repeating, Spread };

const char *shapeName(Shape s) { return s == Shape::Spread ? "repartidos" : "repetidos"; }

int lineCount() { return qEnvironmentVariableIsSet("SALES_BENCH_LINES") ? qEnvironmentVariableIntValue("SALES_BENCH_LINES") : 1000000; }

// The groupings of the three statistics, as plain SQL names them.
enum Grouping { Summary, ArticleMember, MemberArticlePrice, kGroupings };

// Per grouping: what plain SQL groups by, and the columns of the plain table filled beside
// each statistic, in the work table's order.
const struct {
    const char *groups, *columns;
} kPlain[kGroupings] = {
    {"l.\"Ref\"", "l.\"Ref\", MIN(l.\"Concepto\"), MIN(a.\"Cliente\"), NULL, NULL"},
    {"l.\"Ref\", a.\"Cliente\"", "l.\"Ref\", MIN(l.\"Concepto\"), a.\"Cliente\", NULL, NULL"},
    {"a.\"Cliente\", l.\"Ref\", l.\"Precio\", l.\"Dto\"", "l.\"Ref\", MIN(l.\"Concepto\"), a.\"Cliente\", l.\"Precio\", l.\"Dto\""},
};

const QString kWhere = QStringLiteral("FROM \"linalb\" l JOIN \"cabalb\" a ON a.\"Serie\" = l.\"Serie\" AND a.\"Albaran\" = l.\"Albaran\" "
                                      "WHERE a.\"Fecha\" >= '2025-01-01' AND a.\"Fecha\" <= '2025-12-31' "
                                      "AND l.\"Ref\" >= '0' AND l.\"Ref\" <= '9999'");

struct Fixture {
    std::unique_ptr<BenchDb> temp;
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> kept;
    engine::Database *db = nullptr;
    std::unique_ptr<core::Tdm1> dm;
    BenchEngine engine;
    Shape shape;
    int groups[kGroupings] = {-1, -1, -1}; // the rows each grouping gives, counted once

    Fixture(BenchEngine e, Shape s) : engine(e), shape(s)
    {
        QString file = qEnvironmentVariable("SALES_BENCH_DB");
        bool fill = true;
        if (file.isEmpty() || e == BenchEngine::PostgreSQL) {
            temp = std::make_unique<BenchDb>(QStringLiteral("ventas.sqlite"), e);
            db = temp->db.get();
        } else {
            if (s == Shape::Spread)
                file += QStringLiteral("-repartidos");
            fill = !QFileInfo::exists(file);
            core::declareTables(catalog);
            kept = std::make_unique<engine::Database>(engine::ConnectionParams::sqlite(file), &catalog);
            kept->ensureSchema();
            if (fill)
                core::seedDatabase(*kept);
            db = kept.get();
        }
        if (fill) {
            std::fprintf(stderr, "filling %d lines (%s, %s)\n", lineCount(), shapeName(s), benchEngineName(e));
            if (s == Shape::Spread)
                llenarRepartidos();
            else
                llenarRepetidos();
            if (e == BenchEngine::PostgreSQL)
                db->execDirect(QStringLiteral("VACUUM ANALYZE")); // as autovacuum leaves the tables after a bulk load
        }
        dm = std::make_unique<core::Tdm1>(*db);
    }

    bool pg() const { return engine == BenchEngine::PostgreSQL; }

    // Rows go in many a statement, a few thousand at a time.
    struct Writer {
        engine::Database &db;
        QString table;
        QStringList fields;
        QList<QVariantList> rows;
        void add(QVariantList row)
        {
            rows.append(std::move(row));
            if (rows.size() >= 5000)
                flush();
        }
        void flush()
        {
            engine::insertRows(db, table, fields, rows);
            rows.clear();
        }
    };

    void members(int n)
    {
        Writer w{*db, QStringLiteral("alumnos.db"), {QStringLiteral("Codigo"), QStringLiteral("Nombre")}, {}};
        for (int i = 1; i <= n; ++i)
            w.add({double(i), QStringLiteral("SOCIO %1").arg(i)});
        w.flush();
    }

    Writer notes() { return {*db, QStringLiteral("cabalb.DB"), {QStringLiteral("Serie"), QStringLiteral("Albaran"), QStringLiteral("Fecha"), QStringLiteral("Cliente")}, {}}; }
    Writer lines()
    {
        return {*db, QStringLiteral("linalb.DB"),
                {QStringLiteral("Serie"), QStringLiteral("Albaran"), QStringLiteral("Numlin"), QStringLiteral("Ref"), QStringLiteral("Concepto"),
                 QStringLiteral("Cantidad"), QStringLiteral("Precio"), QStringLiteral("Dto")},
                {}};
    }

    // Notes spread over 2025, four lines each of articles, prices and discounts that repeat.
    void llenarRepetidos()
    {
        constexpr int kMembers = 5000, kArticles = 2000, kLinesPerNote = 4;
        const int count = lineCount() / kLinesPerNote;
        db->startTransaction();
        members(kMembers);
        Writer cab = notes(), lin = lines();
        const QDate start(2025, 1, 1);
        for (int n = 1; n <= count; ++n) {
            cab.add({QStringLiteral("A"), double(n), start.addDays(qint64(n) * 365 / (count + 1)), double(1 + (n * 7919) % kMembers)});
            for (int l = 1; l <= kLinesPerNote; ++l) {
                const int a = (n * 31 + l * 977) % kArticles;
                lin.add({QStringLiteral("A"), double(n), double(l), QStringLiteral("%1").arg(1000 + a), QStringLiteral("ARTICULO %1").arg(1000 + a),
                         double(1 + (n + l) % 3), 5.0 + a % 50 + ((n / 7) % 3) * 0.25, double((n % 4) == 0 ? 10 : 0)});
            }
        }
        cab.flush();
        lin.flush();
        db->commit();
    }

    // A shop's year: tickets through the year on two counters, most members buying now and
    // then and a fifth of them often; a few articles sell much and most a little; prices
    // in cents, raised in July for some articles; a quarter of the lines discounted.
    void llenarRepartidos()
    {
        constexpr int kMembers = 20000, kArticles = 5000;
        std::mt19937_64 rng(20250101);
        const auto below = [&](int n) { return int(rng() % quint64(n)); };
        const auto unit = [&] { return double(rng() >> 11) * 0x1.0p-53; };
        std::vector<int> cents(kArticles);
        std::vector<int> raise(kArticles);
        for (int a = 0; a < kArticles; ++a) {
            cents[a] = 150 + below(12000);
            raise[a] = below(10) < 4 ? 3 + below(6) : 0; // per cent
        }
        db->startTransaction();
        members(kMembers);
        Writer cab = notes(), lin = lines();
        const int total = lineCount();
        const int perNote[] = {1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 8};
        int written = 0;
        double number[2] = {0, 0};
        const QDate start(2025, 1, 1);
        while (written < total) {
            const int serie = below(10) == 0 ? 1 : 0;
            const double albaran = ++number[serie];
            const QDate fecha = start.addDays(qint64(written) * 365 / total);
            const int member = below(10) < 3 ? 1 + below(kMembers / 5) : 1 + below(kMembers);
            const QString s = serie ? QStringLiteral("B") : QStringLiteral("A");
            cab.add({s, albaran, fecha, double(member)});
            const int n = std::min(perNote[below(int(std::size(perNote)))], total - written);
            for (int l = 1; l <= n; ++l) {
                const int a = std::min(kArticles - 1, int(kArticles * std::pow(unit(), 1.8)));
                int c = cents[a];
                if (fecha.month() >= 7 && raise[a])
                    c = int(std::lround(c * (100 + raise[a]) / 100.0));
                const int q = below(20);
                const double qty = q < 14 ? 1 : q < 17 ? 2 : q < 18 ? 3 + below(4) : 0.5 + below(3);
                const int d = below(4) == 0 ? std::array{5, 10, 15, 20, 25, 50}[below(6)] : 0;
                const QString ref = QString::number(10000 + a);
                const QString concepto = below(50) == 0 ? QStringLiteral("ARTICULO %1 OFERTA").arg(ref) : QStringLiteral("ARTICULO %1").arg(ref);
                lin.add({s, albaran, double(l), ref, concepto, qty, c / 100.0, double(d)});
            }
            written += n;
        }
        cab.flush();
        lin.flush();
        db->commit();
    }

    // The rows a grouping gives, counted once.
    int groupCount(int g)
    {
        if (groups[g] < 0) {
            QSqlQuery q(db->sql());
            if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 %1 GROUP BY %2) x").arg(kWhere, QLatin1String(kPlain[g].groups))) || !q.next())
                std::fprintf(stderr, "count: %s\n", qPrintable(q.lastError().text()));
            groups[g] = q.value(0).toInt();
        }
        return groups[g];
    }

    // The same sums through plain SQL: one grouped SELECT inserted into a plain table of the
    // work table's columns, in the plan the database picks or in the faster one (see the
    // top). Returns the rows inserted, -1 on a failure.
    int plain(int g, bool fast)
    {
        // a line's amount rounded as the program rounds it: half away from zero, on the
        // decimal value (PostgreSQL's numeric does that; SQLite's ROUND on its reals)
        const QString amount =
            pg() ? QStringLiteral("ROUND(((l.\"Precio\" - ROUND((l.\"Dto\" * l.\"Precio\" / 100.0)::numeric, 2)::float8) * l.\"Cantidad\")::numeric, 2)")
                 : QStringLiteral("ROUND((l.\"Precio\" - ROUND(l.\"Dto\" * l.\"Precio\" / 100.0, 2)) * l.\"Cantidad\", 2)");
        QString where = kWhere;
        if (fast && !pg())
            where.replace(QStringLiteral("\"linalb\" l"), QStringLiteral("\"linalb\" l NOT INDEXED"));
        QSqlQuery q(db->sql());
        if (fast && pg())
            q.exec(QStringLiteral("SET work_mem = '64MB'"));
        const bool done = q.exec(QStringLiteral("INSERT INTO plain_sums SELECT %1, SUM(l.\"Cantidad\"), SUM(%2) %3 GROUP BY %4")
                                     .arg(QLatin1String(kPlain[g].columns), amount, where, QLatin1String(kPlain[g].groups)));
        const int rows = done ? q.numRowsAffected() : -1;
        if (!done)
            std::fprintf(stderr, "plain: %s\n", qPrintable(q.lastError().text()));
        if (fast && pg())
            q.exec(QStringLiteral("RESET work_mem"));
        return rows;
    }

    void emptyPlain()
    {
        const QString real = pg() ? QStringLiteral("double precision") : QStringLiteral("REAL");
        db->execDirect(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS plain_sums (ref text, concepto text, cliente %1, precio %1, "
                                      "dto %1, unidades %1, importe %1)")
                           .arg(real));
        db->execDirect(QStringLiteral("DELETE FROM plain_sums"));
    }
};

std::map<std::pair<BenchEngine, Shape>, std::unique_ptr<Fixture>> fixtures;

Fixture &fixture(BenchEngine e, Shape s)
{
    auto &f = fixtures[{e, s}];
    if (!f)
        f = std::make_unique<Fixture>(e, s);
    return *f;
}

reports::SalesRange year()
{
    return {QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("0"), QStringLiteral("9999"), 0, 99999};
}

// The peak is measured from here (what the process holds now is returned); the heap
// freed by what ran before (the fill, an earlier statistic) is handed back first.
double startPeak()
{
    malloc_trim(0);
    benchmem::resetPeak();
    return benchmem::statusMb("VmRSS");
}

void notePeak(benchmark::State &state, double held)
{
    state.counters["peak_MB"] = benchmem::statusMb("VmHWM");
    state.counters["held_MB"] = held;
}

// The seconds of each run: per shape, grouping and way (the program, plain SQL in the plan
// the database picks, plain SQL in the faster plan).
enum Way { Program, PlainPicked, PlainFast, kWays };
BenchTimes times[2][kGroupings][kWays];

double seconds(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void checkRows(benchmark::State &state, int rows, int want)
{
    state.counters["rows"] = rows;
    if (want <= 0 || rows != want)
        failBench(state, QStringLiteral("%1 rows, %2 groups").arg(rows).arg(want).toStdString());
}

void statistic(benchmark::State &state, BenchEngine e, Shape s, int g)
{
    Fixture &f = fixture(e, s);
    const int want = f.groupCount(g);
    engine::Table t(*f.db, QStringLiteral("tmpven.db"));
    for (auto _ : state) {
        const double held = startPeak();
        const auto start = std::chrono::steady_clock::now();
        const int rows = g == MemberArticlePrice ? reports::fillSalesByMember(*f.db, t, year())
                                                 : reports::fillSalesByArticle(*f.db, t, year(), g == Summary);
        times[int(s)][g][Program].add(e, seconds(start));
        notePeak(state, held);
        checkRows(state, rows, want);
    }
}

void plain(benchmark::State &state, BenchEngine e, Shape s, int g, bool fast)
{
    Fixture &f = fixture(e, s);
    const int want = f.groupCount(g);
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyPlain();
        state.ResumeTiming();
        const double held = startPeak();
        const auto start = std::chrono::steady_clock::now();
        const int rows = f.plain(g, fast);
        times[int(s)][g][fast ? PlainFast : PlainPicked].add(e, seconds(start));
        notePeak(state, held);
        checkRows(state, rows, want);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const char *names[kGroupings][kWays] = {{"BM_PorArticuloResumen", "BM_PlainPorArticulo", "BM_PlainRapidoPorArticulo"},
                                            {"BM_PorArticuloYSocio", "BM_PlainPorArticuloYSocio", "BM_PlainRapidoPorArticuloYSocio"},
                                            {"BM_PorSocioArticuloPrecioDto", "BM_PlainPorSocioArticuloPrecioDto",
                                             "BM_PlainRapidoPorSocioArticuloPrecioDto"}};
    for (Shape s : {Shape::Repeating, Shape::Spread})
        for (int g = 0; g < kGroupings; ++g)
            for (int way = 0; way < kWays; ++way) {
                const std::string name = std::string(names[g][way]) + "/" + shapeName(s);
                for (auto *b : registerOnEngines(name, [s, g, way](benchmark::State &st, BenchEngine e) {
                         way == Program ? statistic(st, e, s, g) : plain(st, e, s, g, way == PlainFast);
                     }))
                    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    const char *statNames[kGroupings] = {"by article, summary", "by article and member", "by member, article, price and discount"};
    for (BenchEngine e : benchEngines())
        for (Shape s : {Shape::Repeating, Shape::Spread})
            for (int g = 0; g < kGroupings; ++g) {
                const auto &t = times[int(s)][g];
                const double program = t[Program].median(e), picked = t[PlainPicked].median(e), fast = t[PlainFast].median(e);
                if (program <= 0)
                    continue;
                const double best = picked > 0 && fast > 0 ? std::min(picked, fast) : std::max(picked, fast);
                std::printf("%s, %s, %s: %.2f s; plain SQL %.2f s picked, %.2f s faster plan; %.2fx the faster; medians (goal within 2x)\n",
                            benchEngineName(e), shapeName(s), statNames[g], program, picked, fast, best > 0 ? program / best : 0.0);
            }
    return benchFailed() ? 1 : 0;
}
