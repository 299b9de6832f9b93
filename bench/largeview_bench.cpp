// A view over a 1,000,000-row access log (run by hand: build/bench/largeview_bench), on SQLite
// and, when a server is named (benchdb.h), on PostgreSQL: six years of visits of the 100,000
// members of a real centre (centro.h; some come daily, most now and then), each row with the
// member's name. Each figure through `Table` stands beside a plain prepared SELECT doing the
// same work in the same run:
//   BM_OpenFirst50 / BM_PlainFirst50: open in name order and read the first 50 rows
//     (goal: under 50 ms).
//   BM_RefreshAfterOneChange / BM_PlainReread50: another connection changes one row, the
//     view is refreshed and its 50 rows around the current record read again (goal: under
//     20 ms).
//   BM_LastThenBack50, BM_FindNearestAndShow50 / BM_PlainFindAndShow50: the end of the
//     view, and a search as you type, each showing 50 rows.
//   BM_MemoryHeldByTheView: the memory an open view holds after walking 10,000 rows, going
//     to the end and searching (counter held_MB; goal: under 20 MB), beside a plain query
//     holding its 50 rows.
// The medians of each engine are printed at the end; figures are in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "engine/table.h"
#include "lotes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTime>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>

using namespace engine;

namespace {

constexpr int kRows = 1000000;
constexpr int kMembers = 100000;

void declareLog(Catalog &c)
{
    c.add(TableDef(QStringLiteral("accesog.db"))
              .flt(QStringLiteral("Numero"))
              .flt(QStringLiteral("Codigo"))
              .str(QStringLiteral("Nombre"), 35)
              .date(QStringLiteral("Fecha"))
              .str(QStringLiteral("Hora"), 5)
              .str(QStringLiteral("Tipo"), 1)
              .key({QStringLiteral("Numero")})
              .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
}

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}

// The members who come most days: every one of them is in the log many times.
const QVector<SocioDeCentro> &frecuentes()
{
    static const QVector<SocioDeCentro> f = [] {
        QVector<SocioDeCentro> out;
        for (int k = 0; k < kMembers; k += 5)
            out << socios()[k];
        return out;
    }();
    return f;
}

// What a person types to find a member in the log: the start of the name of one who came.
QString typed(QRandomGenerator &g) { return nombreTecleado(g, frecuentes()); }

struct Log : BenchDb {
    std::unique_ptr<Database> other; // another workstation
    explicit Log(BenchEngine e) : BenchDb(QStringLiteral("l.sqlite"), e, declareLog)
    {
        // a fifth of the members come most days and make most of the visits
        QRandomGenerator g(20190101);
        const QDate inicio(2019, 1, 1);
        Lote rows(*db, QStringLiteral("accesog.db"),
                  {QStringLiteral("Numero"), QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("Fecha"),
                   QStringLiteral("Hora"), QStringLiteral("Tipo")});
        db->startTransaction();
        for (int i = 1; i <= kRows; ++i) {
            const int k = g.bounded(100) < 70 ? int(g.bounded(kMembers / 5)) * 5 : int(g.bounded(kMembers));
            const SocioDeCentro &s = socios()[k];
            const QTime hora = QTime(7, 0).addSecs(int(g.bounded(15 * 3600)));
            rows.add({double(i), s.codigo, s.nombre, inicio.addDays(int(qint64(i) * 2190 / kRows)),
                      hora.toString(QStringLiteral("HH:mm")), g.bounded(100) < 52 ? QStringLiteral("E") : QStringLiteral("S")});
        }
        rows.finish();
        db->commit();
        db->execDirect(QStringLiteral("ANALYZE"));
        other = std::make_unique<Database>(params, &catalog);
    }
};

PerEngine<Log> logs;
BenchTimes open50, plainOpen50, refresh50, plainReread50, lastBack50, find50, plainFind50;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

int show50(Table &t)
{
    int n = 0;
    for (; n < 50 && !t.eof(); ++n, t.next()) {
        benchmark::DoNotOptimize(t[QStringLiteral("Nombre")].asString());
        benchmark::DoNotOptimize(t[QStringLiteral("Fecha")].asDate());
    }
    return n;
}

// The 50 rows of a plain statement; fewer make the benchmark an error.
bool read50(benchmark::State &state, QSqlQuery &q)
{
    int n = 0;
    for (; n < 50 && q.next(); ++n) {
        benchmark::DoNotOptimize(q.value(0).toString());
        benchmark::DoNotOptimize(q.value(1).toString());
    }
    q.finish();
    return expectRows(state, n, 50, "rows read by the plain SELECT");
}

const QString kFirst50 = QStringLiteral("SELECT \"Nombre\", \"Fecha\" FROM \"accesog\" ORDER BY \"__sk_nombre\" NULLS FIRST, \"__rid\" LIMIT 50");
const QString kFrom50 = QStringLiteral("SELECT \"Nombre\", \"Fecha\" FROM \"accesog\" WHERE \"__sk_nombre\" >= ? "
                                       "ORDER BY \"__sk_nombre\" NULLS FIRST, \"__rid\" LIMIT 50");

void BM_OpenFirst50(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Table t(*l.db, QStringLiteral("accesog.db"));
        t.setIndexName(QStringLiteral("INOMBRE"));
        t.open();
        const int n = show50(t);
        open50.add(e, seconds(timer));
        if (!expectRows(state, n, 50, "rows shown"))
            break;
    }
}

void BM_PlainFirst50(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    QSqlQuery q(l.db->sql());
    q.setForwardOnly(true);
    q.prepare(kFirst50);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        q.exec();
        const bool ok = read50(state, q);
        plainOpen50.add(e, seconds(timer));
        if (!ok)
            break;
    }
}

void BM_RefreshAfterOneChange(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    Table t(*l.db, QStringLiteral("accesog.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    QSqlQuery change(l.other->sql());
    change.prepare(QStringLiteral("UPDATE \"accesog\" SET \"Tipo\" = ? WHERE \"Numero\" = ?"));
    QRandomGenerator g(11);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.findNearest({typed(g)});
        change.bindValue(0, (++n % 2) ? QStringLiteral("S") : QStringLiteral("E"));
        change.bindValue(1, double(1 + g.bounded(kRows)));
        change.exec();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        t.refresh();
        const int shown = show50(t);
        refresh50.add(e, seconds(timer));
        if (change.numRowsAffected() != 1 || shown == 0) {
            failBench(state, "the change or the refresh found no row");
            break;
        }
    }
}

void BM_PlainReread50(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    QSqlQuery q(l.db->sql());
    q.setForwardOnly(true);
    q.prepare(kFrom50);
    for (auto _ : state) {
        // from a name early enough in the order to have 50 rows after it
        const QString from = engine::nameSortKey(QStringLiteral("MARTÍN"));
        QElapsedTimer timer;
        timer.start();
        q.bindValue(0, from);
        q.exec();
        const bool ok = read50(state, q);
        plainReread50.add(e, seconds(timer));
        if (!ok)
            break;
    }
}

void BM_LastThenBack50(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    Table t(*l.db, QStringLiteral("accesog.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        t.first();
        t.last();
        int n = 0;
        for (; n < 50 && !t.bof(); ++n, t.prior())
            benchmark::DoNotOptimize(t[QStringLiteral("Nombre")].asString());
        lastBack50.add(e, seconds(timer));
        if (!expectRows(state, n, 50, "rows shown back from the end"))
            break;
    }
}

void BM_FindNearestAndShow50(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    Table t(*l.db, QStringLiteral("accesog.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    QRandomGenerator g(7);
    for (auto _ : state) {
        const QString text = typed(g);
        QElapsedTimer timer;
        timer.start();
        t.findNearest({text});
        const QString found = t[QStringLiteral("Nombre")].asString();
        show50(t);
        find50.add(e, seconds(timer));
        if (!engine::nameSortKey(found).startsWith(engine::nameSortKey(text))) {
            failBench(state, "findNearest stopped on " + found.toStdString() + " for " + text.toStdString());
            break;
        }
    }
}

// The same search as a plain SELECT from the typed text's sort key; the rows after it (the
// end of the order may hold fewer than 50).
void BM_PlainFindAndShow50(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    QSqlQuery q(l.db->sql());
    q.setForwardOnly(true);
    q.prepare(kFrom50);
    QRandomGenerator g(7);
    for (auto _ : state) {
        const QString text = typed(g);
        QElapsedTimer timer;
        timer.start();
        q.bindValue(0, engine::nameSortKey(text));
        q.exec();
        int n = 0;
        QString found;
        for (; n < 50 && q.next(); ++n) {
            if (n == 0)
                found = q.value(0).toString();
            benchmark::DoNotOptimize(q.value(1).toString());
        }
        q.finish();
        plainFind50.add(e, seconds(timer));
        if (n == 0 || !engine::nameSortKey(found).startsWith(engine::nameSortKey(text))) {
            failBench(state, "the plain SELECT found nothing for " + text.toStdString());
            break;
        }
    }
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void BM_MemoryHeldByTheView(benchmark::State &state, BenchEngine e)
{
    Log &l = logs(e);
    double held = 0, plain = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        {
            auto t = std::make_unique<Table>(*l.db, QStringLiteral("accesog.db"));
            t->setIndexName(QStringLiteral("INOMBRE"));
            t->open();
            for (int i = 0; i < 10000; ++i, t->next())
                benchmark::DoNotOptimize(t->field(QStringLiteral("Nombre")).asString());
            t->last();
            t->findNearest({QStringLiteral("MART")});
            show50(*t);
            held = double(heapInUse() - before) / (1024 * 1024);
        }
        const size_t again = heapInUse();
        QSqlQuery q(l.db->sql());
        q.setForwardOnly(true);
        q.exec(kFirst50);
        if (!read50(state, q))
            break;
        plain = double(heapInUse() - again) / (1024 * 1024);
    }
    state.counters["held_MB"] = held;
    state.counters["plain_MB"] = plain;
    std::printf("%s: memory held by the view %.2f MB (goal: under 20 MB), plain query %.4f MB\n", benchEngineName(e), held,
                plain);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State &, BenchEngine);
    for (const auto &[name, fn] : std::initializer_list<std::pair<const char *, Fn>>{
             {"BM_OpenFirst50", &BM_OpenFirst50},
             {"BM_PlainFirst50", &BM_PlainFirst50},
             {"BM_RefreshAfterOneChange", &BM_RefreshAfterOneChange},
             {"BM_PlainReread50", &BM_PlainReread50},
             {"BM_LastThenBack50", &BM_LastThenBack50},
             {"BM_FindNearestAndShow50", &BM_FindNearestAndShow50},
             {"BM_PlainFindAndShow50", &BM_PlainFindAndShow50}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
    for (auto *b : registerOnEngines("BM_MemoryHeldByTheView", &BM_MemoryHeldByTheView))
        b->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    logs.clear();
    for (BenchEngine e : benchEngines())
        std::printf("%s, medians: open and 50 rows %.2f ms (plain %.2f ms; goal under 50 ms), refresh after a change "
                    "and 50 rows %.2f ms (plain reread %.2f ms; goal under 20 ms), last and 50 back %.2f ms, search "
                    "and 50 rows %.2f ms (plain %.2f ms)\n",
                    benchEngineName(e), open50.median(e) * 1e3, plainOpen50.median(e) * 1e3, refresh50.median(e) * 1e3,
                    plainReread50.median(e) * 1e3, lastBack50.median(e) * 1e3, find50.median(e) * 1e3,
                    plainFind50.median(e) * 1e3);
    return benchFailed() ? 1 : 0;
}
