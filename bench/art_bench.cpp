// The articles browser over 50,000 articles on SQLite (run by hand, offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/art_bench). Goals: opening Tbrwart with its
// first 50 rows shown under 50 ms; a letter typed on "Descripción" and a barcode on
// "Cod.Barras" reposition the grid under 30 ms, also with a family range and the stock
// filter on. BM_OpenArticleBrowser reports its ratio to a plain prepared statement
// reading the same 50 rows. Figures are in bench/README.md.

#include "benchdb.h"
#include "commercial/commercial.h"
#include "commercial/forms/artbrw.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Shop : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    Shop() : BenchDb(QStringLiteral("a.sqlite"))
    {
        // 50,000 articles in 20 families, one in three in stock (through the table, which
        // keeps the name-order columns)
        db->startTransaction();
        Table art(*db, QStringLiteral("articulo.DB"));
        art.open();
        static const char *words[] = {"CAMISETA", "BALON", "RAQUETA", "TOALLA", "GUANTES", "ZAPATILLA", "MALLA", "GORRA"};
        for (int i = 1; i <= 50000; ++i) {
            art.append();
            art[QStringLiteral("Ref")].setValue(QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
            art[QStringLiteral("Nombre")].setValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(words[i % 8])).arg((i * 7919) % 100000));
            art[QStringLiteral("Familia")].setValue(QStringLiteral("F%1").arg(i % 20, 2, 10, QLatin1Char('0')));
            art[QStringLiteral("Stock")].setValue(double(i % 3));
            art[QStringLiteral("Barras")].setValue(QStringLiteral("84%1").arg(i * 37, 11, 10, QLatin1Char('0')));
            art[QStringLiteral("Pventa")].setValue(10.0 + i % 50);
            art[QStringLiteral("Iva")].setValue(QStringLiteral("N"));
            art.post();
        }
        Table fam(*db, QStringLiteral("Familias.db"));
        fam.open();
        for (int i = 0; i < 20; ++i) {
            fam.append();
            fam[QStringLiteral("Codigo")].setValue(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')));
            fam[QStringLiteral("Nombre")].setValue(QStringLiteral("FAMILIA %1").arg(i));
            fam.post();
        }
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
        commercial::registerCommercial();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

double plainStatementMs()
{
    QSqlQuery &q = shop().db->prepared(QStringLiteral(
        "SELECT \"Ref\", \"Nombre\", \"Pventa\", \"Iva\", \"Stock\", \"Familia\", \"Internet\" FROM \"articulo\" "
        "ORDER BY \"Ref\" LIMIT 50"));
    QElapsedTimer t;
    t.start();
    const int runs = 200;
    for (int i = 0; i < runs; ++i) {
        shop().db->exec(q);
        while (q.next())
            benchmark::DoNotOptimize(q.value(1));
        q.finish();
    }
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

void BM_OpenArticleBrowser(benchmark::State &state)
{
    shop();
    const double plain = plainStatementMs();
    QElapsedTimer total;
    qint64 ns = 0;
    for (auto _ : state) {
        total.start();
        auto *w = new commercial::Tbrwart;
        w->resize(900, 1200); // about 50 rows shown
        w->show();
        w->grid()->grab();
        ns += total.nsecsElapsed();
        state.PauseTiming();
        w->close();
        delete w;
        state.ResumeTiming();
    }
    state.counters["ratio_vs_plain"] = (double(ns) / 1e6 / double(state.iterations())) / plain;
    state.counters["plain_ms"] = plain;
}

// Types letters into `clave` on an order; `family` and `stock` add the family range and the stock filter.
void typing(benchmark::State &state, int item, const QString &text, bool family, bool stock)
{
    shop();
    commercial::Tbrwart w;
    w.resize(900, 1200);
    w.show();
    if (family) {
        w.indice()->setCurrentIndex(3);
        w.indiceClick();
        w.mcfam()->setText(QStringLiteral("F07"));
        w.mcfamExit();
    } else {
        w.indice()->setCurrentIndex(item);
        w.indiceClick();
    }
    if (stock)
        w.bfiltro()->click();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        if (i == text.size()) {
            state.PauseTiming();
            w.clave()->clear();
            i = 0;
            state.ResumeTiming();
        }
        QTest::keyClicks(w.clave(), text.mid(i++, 1));
        w.grid()->grab();
    }
    w.close();
}

void BM_LetterOnDescripcion(benchmark::State &state) { typing(state, 1, QStringLiteral("RAQUETA 5"), false, false); }
void BM_LetterOnDescripcionFamilyAndStock(benchmark::State &state)
{
    typing(state, 1, QStringLiteral("MALLA 4"), true, true);
}
void BM_BarcodeOnCodBarras(benchmark::State &state) { typing(state, 2, QStringLiteral("840000001850"), false, false); }
void BM_BarcodeOnCodBarrasWithStock(benchmark::State &state)
{
    typing(state, 2, QStringLiteral("840000001850"), false, true);
}

BENCHMARK(BM_OpenArticleBrowser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterOnDescripcion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterOnDescripcionFamilyAndStock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarcodeOnCodBarras)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarcodeOnCodBarrasWithStock)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
