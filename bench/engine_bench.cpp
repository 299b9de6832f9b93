// Database layer benchmarks over the 100,000 members of a real centre (centro.h; run by hand:
// build/bench/engine_bench), on SQLite and, when a server is named (benchdb.h), on
// PostgreSQL, each beside plain SQL doing the same work in the same run:
//   BM_OpenNameOrderFirst50 / BM_PlainFirst50: open the member table in name order and
//     read the first 50 rows (goal: under 50 ms).
//   BM_FindNearestName / BM_PlainFindNearest: findNearest on the name index with what a
//     person types, the row found read (goal: under 1 ms).
//   BM_AppendThroughTable / BM_AppendPlainStatement: the 100,000 members written again in
//     one transaction; the Table figure should stay within 3x of the plain prepared
//     statement.
// The medians of each engine are printed at the end; figures are in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace engine;

namespace {

// The member count, used both to build the shared data and as the row count that the append
// benchmarks expect.
constexpr int kMembers = 100000;

const QVector<SocioDeCentro> &socios()
{
    // This is a function-local static, so the member list is generated once, on first use, and
    // shared by every fixture and benchmark; both append forms write the same members.
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}

// Fills the database of one engine with all members inside a single transaction, then runs ANALYZE
// so the planner has statistics before any timed query.
struct Fixture : BenchDb {
    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, socios());
        db->commit();
        db->execDirect(QStringLiteral("ANALYZE"));
    }
};

// One fixture per engine, reached through fixtures(e). Each BenchTimes collects seconds per engine
// for one measured operation, and main prints their medians.
PerEngine<Fixture> fixtures;
BenchTimes open50, plain50, nearest, plainNearest, append, plainAppend;

// Converts elapsed nanoseconds to seconds; for example, 2,500,000 ns gives 0.0025 s.
double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

QString typed(QRandomGenerator &g) { return nombreTecleado(g, socios()); }

// The Table is built and opened inside the loop, so the open is part of every measured pass along
// with reading the first 50 names.
void BM_OpenNameOrderFirst50(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        Table a(*f.db, QStringLiteral("alumnos.db"));
        a.setIndexName(QStringLiteral("INOMBRE"));
        a.open();
        int n = 0;
        // The loop stops at 50 rows or at the end of the table. n counts the rows read, so
        // expectRows can fail the benchmark when fewer come back.
        for (a.first(); !a.eof() && n < 50; a.next(), ++n)
            benchmark::DoNotOptimize(a[QStringLiteral("Nombre")].asString());
        open50.add(e, seconds(t));
        if (!expectRows(state, n, 50, "rows shown in name order"))
            break;
    }
}

void BM_PlainFirst50(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    QSqlQuery q(f.db->sql());
    q.setForwardOnly(true);
    // Orders by the stored sort-key column, nulls first, with the row id breaking ties. The query
    // is prepared once, outside the loop, so only execution and reading are timed.
    q.prepare(QStringLiteral("SELECT \"Nombre\" FROM \"alumnos\" ORDER BY \"__sk_nombre\" NULLS FIRST, \"__rid\" LIMIT 50"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        q.exec();
        int n = 0;
        for (; q.next(); ++n)
            benchmark::DoNotOptimize(q.value(0).toString());
        // Releases the result so the same prepared query can run again in the next iteration.
        q.finish();
        plain50.add(e, seconds(t));
        if (!expectRows(state, n, 50, "rows read by the plain SELECT"))
            break;
    }
}

// The Table is opened once, before the loop; only findNearest and reading the name found are
// timed.
void BM_FindNearestName(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    Table a(*f.db, QStringLiteral("alumnos.db"));
    a.setIndexName(QStringLiteral("INOMBRE"));
    a.open();
    // Both findNearest benchmarks seed their generator with 7, so they look up the same sequence
    // of typed texts.
    QRandomGenerator g(7);
    for (auto _ : state) {
        const QString text = typed(g);
        QElapsedTimer t;
        t.start();
        a.findNearest({text});
        // The name is read before the time is recorded, so the figure includes fetching the found
        // row's field.
        const QString found = a[QStringLiteral("Nombre")].asString();
        nearest.add(e, seconds(t));
        // the typed text is the start of a member's name: the row found starts with it
        if (!engine::nameSortKey(found).startsWith(engine::nameSortKey(text))) {
            failBench(state, "findNearest stopped on " + found.toStdString() + " for " + text.toStdString());
            break;
        }
    }
}

void BM_PlainFindNearest(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    QSqlQuery q(f.db->sql());
    q.setForwardOnly(true);
    // Finds the first row whose sort key is at or after the key of the typed text, with ties taken
    // in row-id order.
    q.prepare(QStringLiteral("SELECT \"Nombre\" FROM \"alumnos\" WHERE \"__sk_nombre\" >= ? "
                             "ORDER BY \"__sk_nombre\" NULLS FIRST, \"__rid\" LIMIT 1"));
    QRandomGenerator g(7);
    for (auto _ : state) {
        const QString text = typed(g);
        QElapsedTimer t;
        t.start();
        // The bound value is the sort key of the text, so the comparison is made in the same form
        // as the stored column.
        q.addBindValue(engine::nameSortKey(text));
        q.exec();
        // When no row lies at or after the key, found is left empty for the check below.
        const QString found = q.next() ? q.value(0).toString() : QString();
        q.finish();
        plainNearest.add(e, seconds(t));
        if (!engine::nameSortKey(found).startsWith(engine::nameSortKey(text))) {
            failBench(state, "the plain SELECT found " + found.toStdString() + " for " + text.toStdString());
            break;
        }
    }
}

// The fields written for each member, by both ways of appending.
const QStringList &appended()
{
    // The order matters: valuesOf returns its values in this same order, and both append
    // benchmarks pair fields and values by index.
    static const QStringList f{QStringLiteral("Codigo"),    QStringLiteral("Nombre"),   QStringLiteral("Fecnac"),
                               QStringLiteral("Falta"),     QStringLiteral("POBLACION"), QStringLiteral("CPOSTAL"),
                               QStringLiteral("TELEFONO"),  QStringLiteral("Eb"),       QStringLiteral("Activo"),
                               QStringLiteral("Acti1"),     QStringLiteral("Dto1")};
    return f;
}

QVariantList valuesOf(const SocioDeCentro &s)
{
    // Empty text is written as null rather than as an empty string, and so is an invalid birth
    // date.
    auto blankable = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
    return {s.codigo,    s.nombre,  s.fecnac.isValid() ? QVariant(s.fecnac) : QVariant(), s.falta, s.poblacion,
            s.cpostal,   s.telefono, s.eb, s.activo, blankable(s.acti[0]), s.dto1};
}

// Empties the member table and the __changes table between append iterations; it is always called
// while timing is paused.
void emptyMembers(Fixture &f)
{
    f.db->execDirect(QStringLiteral("DELETE FROM \"alumnos\""));
    f.db->execDirect(QStringLiteral("DELETE FROM \"__changes\""));
}

long long membersHeld(Fixture &f)
{
    QSqlQuery q(f.db->sql());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM \"alumnos\""));
    // Returns 0 when the count query yields no row.
    return q.next() ? q.value(0).toLongLong() : 0;
}

void BM_AppendThroughTable(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    for (auto _ : state) {
        // Emptying the table, opening the Table and looking up the fields all happen with timing
        // paused. The QElapsedTimer starts only after timing resumes, so both clocks measure the
        // same span.
        state.PauseTiming();
        emptyMembers(f);
        Table a(*f.db, QStringLiteral("alumnos.db"));
        a.open();
        QVector<Field *> fields;
        for (const QString &name : appended())
            fields << &a[name];
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // All 100,000 appends run inside one transaction that is committed once.
        f.db->startTransaction();
        for (const SocioDeCentro &s : socios()) {
            a.append();
            const QVariantList v = valuesOf(s);
            for (int i = 0; i < v.size(); ++i)
                fields[i]->setValue(v[i]);
            a.post();
        }
        f.db->commit();
        append.add(e, seconds(t));
        // Counts the rows actually held after the commit and compares that count with kMembers.
        if (!expectRows(state, membersHeld(f), kMembers, "members appended through Table"))
            break;
    }
}

void BM_AppendPlainStatement(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixtures(e);
    QStringList cols, marks;
    for (const QString &c : appended()) {
        cols << f.db->quote(c);
        marks << QStringLiteral("?");
    }
    // The plain statement writes the same eleven columns plus the sort-key column of Nombre, which
    // is bound below from nameSortKey.
    cols << f.db->quote(TableDef::sortKeyColumn(QStringLiteral("Nombre")));
    marks << QStringLiteral("?");
    // Positions 2 and 3 of valuesOf's list are Fecnac and Falta. They are converted to the SQL
    // date form of the database's dialect before binding.
    const int fecha[] = {2, 3};
    for (auto _ : state) {
        state.PauseTiming();
        emptyMembers(f);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QSqlQuery q(f.db->sql());
        // The statement is prepared inside the timed part, so its preparation counts in the
        // figure.
        q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (%1) VALUES (%2)")
                      .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        f.db->startTransaction();
        long long written = 0;
        for (const SocioDeCentro &s : socios()) {
            QVariantList v = valuesOf(s);
            for (int i : fecha)
                v[i] = engine::toSql(FieldType::Date, v[i].toDate(), f.db->dialect());
            for (int i = 0; i < v.size(); ++i)
                q.bindValue(i, v[i]);
            // The sort key takes bind position 11, just after the eleven field values.
            q.bindValue(v.size(), engine::nameSortKey(s.nombre));
            q.exec();
            // Rows affected are summed so the final check can confirm all 100,000 were written.
            written += q.numRowsAffected();
        }
        f.db->commit();
        plainAppend.add(e, seconds(t));
        if (!expectRows(state, written, kMembers, "members written by the plain statement"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each benchmark is registered on every engine it runs on, in milliseconds of real time, with
    // a fixed 50 iterations.
    for (const auto &[name, fn] : {std::pair{"BM_OpenNameOrderFirst50", &BM_OpenNameOrderFirst50},
                                   std::pair{"BM_PlainFirst50", &BM_PlainFirst50}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
    // Lookups are short, so they are reported in microseconds over 500 iterations.
    for (const auto &[name, fn] : {std::pair{"BM_FindNearestName", &BM_FindNearestName},
                                   std::pair{"BM_PlainFindNearest", &BM_PlainFindNearest}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);
    // Each iteration writes 100,000 rows, so only 3 iterations are run.
    for (const auto &[name, fn] : {std::pair{"BM_AppendThroughTable", &BM_AppendThroughTable},
                                   std::pair{"BM_AppendPlainStatement", &BM_AppendPlainStatement}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixtures are dropped after benchmark::Shutdown; the recorded medians stay in the
    // BenchTimes objects for printing.
    fixtures.clear();
    // Medians in seconds are scaled by 1e3 for milliseconds, while the append figures stay in
    // seconds. The ratio prints 0 when the plain median is 0 instead of dividing by it.
    for (BenchEngine e : benchEngines())
        std::printf("%s: open in name order and 50 rows %.2f ms (plain %.2f ms; goal under 50 ms), findNearest %.3f ms "
                    "(plain %.3f ms; goal under 1 ms), append 100,000 %.2f s (plain %.2f s, %.2fx; goal within 3x), "
                    "medians\n",
                    benchEngineName(e), open50.median(e) * 1e3, plain50.median(e) * 1e3, nearest.median(e) * 1e3,
                    plainNearest.median(e) * 1e3, append.median(e), plainAppend.median(e),
                    plainAppend.median(e) > 0 ? append.median(e) / plainAppend.median(e) : 0.0);
    // Exits with 1 when any check marked a benchmark as failed.
    return benchFailed() ? 1 : 0;
}
