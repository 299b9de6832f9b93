// Search as you type in a browse window over 100,000 members (run by hand, offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/grid_bench). Each iteration types one more letter
// into `clave` on the name index and lets the grid repaint on the new current row.
// Goal: under 30 ms a letter. Figures are in bench/README.md.

#include "controls/dbgrid.h"
#include "core/forms/browse.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Members {
    QTemporaryDir dir;
    Catalog catalog;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> table;
    Members()
    {
        catalog.add(TableDef(QStringLiteral("alumnos.db"))
                        .flt(QStringLiteral("Codigo"))
                        .str(QStringLiteral("Nombre"), 35)
                        .str(QStringLiteral("POBLACION"), 35)
                        .key({QStringLiteral("Codigo")})
                        .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        db = std::make_unique<Database>(ConnectionParams::sqlite(dir.filePath(QStringLiteral("g.sqlite"))), &catalog);
        db->ensureSchema();
        table = std::make_unique<Table>(*db, QStringLiteral("alumnos.db"));
        table->open();
        static const char *last[] = {"GARCÍA", "LÓPEZ", "MUÑOZ", "PÉREZ", "SÁNCHEZ", "NÚÑEZ", "ORTEGA", "RUIZ", "DÍAZ", "BELTRÁN"};
        QRandomGenerator g(3);
        db->startTransaction();
        for (int i = 1; i <= 100000; ++i) {
            table->append();
            (*table)[QStringLiteral("Codigo")].setValue(i);
            (*table)[QStringLiteral("Nombre")].setValue(QString::fromUtf8(last[g.bounded(10)]) + QLatin1Char(' ')
                                                        + QString::fromUtf8(last[g.bounded(10)]) + QLatin1Char(' ')
                                                        + QString::number(g.bounded(1000000)));
            table->post();
        }
        db->commit();
    }
};

void BM_TypeALetterInClave(benchmark::State &state)
{
    static Members m;
    core::BrowseSetup s;
    s.caption = QStringLiteral("Socios");
    s.table = m.table.get();
    s.keyField = QStringLiteral("Codigo");
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código")}, {QStringLiteral("Nombre"), QStringLiteral("Nombre")}};
    core::Twndbrowers w(s);
    w.resize(800, 600);
    w.show();
    w.indice()->setCurrentIndex(1);
    w.indiceClick();
    QCoreApplication::processEvents();
    const QString letters = QStringLiteral("MUÑOZ RUIZ 5");
    int i = 0;
    for (auto _ : state) {
        if (i == letters.size()) {
            state.PauseTiming();
            w.clave()->clear();
            i = 0;
            state.ResumeTiming();
        }
        QTest::keyClicks(w.clave(), letters.mid(i++, 1));
        w.grid()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TypeALetterInClave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
