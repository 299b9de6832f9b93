// Search as you type in a browse window over the 100,000 members of a real centre (centro.h;
// run by hand, offscreen: QT_QPA_PLATFORM=offscreen build/bench/grid_bench), on SQLite and,
// when a server is named (benchdb.h), on PostgreSQL. Each iteration types one more letter of
// a member's name into `clave` on the name index and lets the grid repaint on the new current
// row. Beside it in the same run: a plain prepared SELECT seeking the same name-order key and
// reading the rows the grid shows. Goal: under 30 ms a letter on both engines. Medians per
// engine are printed at the end; figures are in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "controls/dbgrid.h"
#include "core/forms/browse.h"
#include "engine/sortkey.h"
#include "engine/table.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMembers = 100000;
constexpr int kShown = 25; // the rows of an 800 x 600 grid

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}

struct Members : BenchDb {
    std::unique_ptr<engine::Table> table;
    explicit Members(BenchEngine e) : BenchDb(QStringLiteral("g.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, socios());
        db->commit();
        if (pg())
            db->execDirect(QStringLiteral("VACUUM ANALYZE")); // as autovacuum leaves a table after a bulk load
        table = std::make_unique<engine::Table>(*db, QStringLiteral("alumnos.db"));
        table->open();
    }
};

PerEngine<Members> worlds;
BenchTimes typed, plainSeek;

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void BM_TypeALetterInClave(benchmark::State &state, BenchEngine e)
{
    Members &m = worlds(e);
    core::BrowseSetup s;
    s.caption = QStringLiteral("Socios");
    s.table = m.table.get();
    s.keyField = QStringLiteral("Codigo");
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código")}, {QStringLiteral("Nombre"), QStringLiteral("Nombre")},
                 {QStringLiteral("POBLACION"), QStringLiteral("Población")}};
    core::Twndbrowers w(s);
    w.resize(800, 600);
    w.show();
    w.indice()->setCurrentIndex(1);
    w.indiceClick();
    QCoreApplication::processEvents();
    const QStringList names = nombresTecleados(socios());
    int name = 0, i = 0;
    for (auto _ : state) {
        const QString &letters = names[name % names.size()];
        if (i == letters.size()) {
            state.PauseTiming();
            w.clave()->clear();
            QCoreApplication::processEvents();
            i = 0;
            ++name;
            state.ResumeTiming();
        }
        const QString &now = names[name % names.size()];
        QElapsedTimer t;
        t.start();
        QTest::keyClicks(w.clave(), now.mid(i++, 1));
        w.grid()->viewport()->repaint();
        QCoreApplication::processEvents();
        typed.add(e, ms(t));
        // the grid stands on a member whose name starts with what was typed
        const QString typedSoFar = engine::nameSortKey(now.left(i));
        if (!engine::nameSortKey(m.table->field(QStringLiteral("Nombre")).asString()).startsWith(typedSoFar)) {
            failBench(state, "the grid does not stand on the name typed");
            break;
        }
    }
}

// The same seek as a plain prepared SELECT on the name-order key, in its index's order (the row id
// last), reading the rows shown.
void BM_PlainSeekOnName(benchmark::State &state, BenchEngine e)
{
    Members &m = worlds(e);
    const QString sk = m.db->quote(engine::TableDef::sortKeyColumn(QStringLiteral("Nombre")));
    QSqlQuery q(m.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"POBLACION\" FROM \"alumnos\" WHERE %1 >= ? "
                             "ORDER BY %1 NULLS FIRST, \"__rid\" LIMIT %2")
                  .arg(sk)
                  .arg(kShown));
    const QStringList names = nombresTecleados(socios());
    int name = 0, i = 0;
    for (auto _ : state) {
        if (i == names[name % names.size()].size()) {
            i = 0;
            ++name;
        }
        const QString prefix = names[name % names.size()].left(++i);
        QElapsedTimer t;
        t.start();
        q.addBindValue(engine::nameSortKey(prefix));
        q.exec();
        int n = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1).toString());
            ++n;
        }
        q.finish();
        plainSeek.add(e, ms(t));
        if (!expectRows(state, n, kShown, "rows read by the plain seek"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_TypeALetterInClave", &BM_TypeALetterInClave},
                                   std::pair{"BM_PlainSeekOnName", &BM_PlainSeekOnName}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds.clear();
    for (BenchEngine e : benchEngines())
        std::printf("%s: a letter typed in clave, grid repainted %.2f ms (goal < 30 ms); plain seek %.3f ms; medians\n",
                    benchEngineName(e), typed.median(e), plainSeek.median(e));
    return benchFailed() ? 1 : 0;
}
