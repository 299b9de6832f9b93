// The articles browser over the 50,000 articles of a real shop (tienda.h), on SQLite and, when
// a server is named (benchdb.h), on PostgreSQL (run by hand, offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/art_bench). Goals: opening Tbrwart with its first 50
// rows shown under 50 ms; a letter typed on "Descripción" and a barcode on "Cod.Barras"
// reposition the grid under 30 ms, also with a family range and the stock filter on. Each case
// stands beside a plain prepared SELECT reading the 50 rows the grid shows from the same
// place, checked to read 50 rows; the program checks that the grid lands on what was typed.
// Medians per engine are printed at the end; figures are in bench/README.md.

#include "benchdb.h"
#include "tienda.h"
#include "commercial/commercial.h"
#include "commercial/forms/artbrw.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "engine/sortkey.h"
#include "engine/table.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kArticles = 50000;
constexpr int kShown = 50;
const QString kFamily = QStringLiteral("NAT");

const QVector<ArticuloDeTienda> &articulos()
{
    static const QVector<ArticuloDeTienda> a = articulosDeTienda(kArticles);
    return a;
}

struct Shop : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    explicit Shop(BenchEngine e) : BenchDb(QStringLiteral("a.sqlite"), e)
    {
        db->startTransaction();
        llenarTienda(*db, articulos());
        db->commit();
        if (pg())
            db->execDirect(QStringLiteral("VACUUM ANALYZE")); // as autovacuum leaves a table after a bulk load
        dm = std::make_unique<core::Tdm1>(*db);
        commercial::registerCommercial();
    }
};

PerEngine<Shop> shops;

Shop &shop(BenchEngine e)
{
    Shop &s = shops(e);
    core::dm1 = s.dm.get();
    return s;
}

enum Case { Open, Letter, LetterFamilyStock, Barcode, BarcodeStock, kCases };
const char *const kCaseNames[kCases] = {"open with 50 rows shown", "a letter on Descripción",
                                        "the same with a family range and the stock filter", "a barcode digit on Cod.Barras",
                                        "the same with the stock filter"};
const double kGoalMs[kCases] = {50, 30, 30, 30, 30};
BenchTimes times[kCases], plain[kCases];

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// What is typed in each case: the names and barcodes of articles of the shop, letter by letter.
QStringList typed(Case c)
{
    QStringList out;
    const auto &a = articulos();
    for (int k : {101, 7777, 23456, 40001}) {
        while (a[k].stock <= 0) // an article in stock, which the stock filter keeps
            ++k;
        if (c == Letter)
            out << a[k].nombre.left(14);
        else if (c == Barcode || c == BarcodeStock)
            out << a[k].barras.left(9);
    }
    if (c == LetterFamilyStock)
        for (int k = 0, found = 0; found < 3; ++k)
            if (a[k * 97 % kArticles].familia == kFamily && a[k * 97 % kArticles].stock > 0) {
                out << a[k * 97 % kArticles].nombre.left(12);
                ++found;
            }
    return out;
}

void BM_OpenArticleBrowser(benchmark::State &state, BenchEngine e)
{
    shop(e);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *w = new commercial::Tbrwart;
        w->resize(900, 1200); // about 50 rows shown
        w->show();
        w->grid()->grab();
        times[Open].add(e, ms(t));
        state.PauseTiming();
        w->close();
        delete w;
        state.ResumeTiming();
    }
}

// Types into `clave` on an order; a family range and the stock filter as the case asks.
void typing(benchmark::State &state, BenchEngine e, Case c)
{
    Table *t = shop(e).dm->art;
    commercial::Tbrwart w;
    w.resize(900, 1200);
    w.show();
    if (c == LetterFamilyStock) {
        w.indice()->setCurrentIndex(3);
        w.indiceClick();
        w.mcfam()->setText(kFamily);
        w.mcfamExit();
    } else {
        w.indice()->setCurrentIndex(c == Letter ? 1 : 2);
        w.indiceClick();
    }
    if (c == LetterFamilyStock || c == BarcodeStock)
        w.bfiltro()->click();
    QCoreApplication::processEvents();
    const QStringList texts = typed(c);
    const bool byName = c == Letter || c == LetterFamilyStock;
    int text = 0, i = 0;
    for (auto _ : state) {
        if (i == texts[text % texts.size()].size()) {
            state.PauseTiming();
            w.clave()->clear();
            QCoreApplication::processEvents();
            i = 0;
            ++text;
            state.ResumeTiming();
        }
        const QString &now = texts[text % texts.size()];
        QElapsedTimer timer;
        timer.start();
        QTest::keyClicks(w.clave(), now.mid(i++, 1));
        w.grid()->grab();
        times[c].add(e, ms(timer));
        const QString shown = t->field(byName ? QStringLiteral("Nombre") : QStringLiteral("Barras")).asString();
        const bool lands = byName ? engine::nameSortKey(shown).startsWith(engine::nameSortKey(now.left(i)))
                                  : shown.startsWith(now.left(i));
        if (!lands || (c == LetterFamilyStock && t->field(QStringLiteral("Familia")).asString() != kFamily)) {
            failBench(state, "the grid does not stand on what was typed");
            break;
        }
    }
    w.close();
}

// The 50 rows the grid shows from the same place as plain prepared SELECTs, each in its
// index's order (the row id last).
void plainSql(benchmark::State &state, BenchEngine e, Case c)
{
    Shop &s = shop(e);
    const QString nombre = s.db->quote(TableDef::sortKeyColumn(QStringLiteral("Nombre")));
    const QString familia = s.db->quote(TableDef::sortKeyColumn(QStringLiteral("Familia")));
    const QString cols = QStringLiteral("SELECT \"Ref\", \"Nombre\", \"Pventa\", \"Iva\", \"Stock\", \"Familia\", \"Barras\" "
                                        "FROM \"articulo\" ");
    const QString limit = QStringLiteral(" LIMIT %1").arg(kShown);
    QSqlQuery q(s.db->sql());
    q.setForwardOnly(true);
    switch (c) {
    case Open:
        q.prepare(cols + QStringLiteral("ORDER BY \"Ref\"") + limit);
        break;
    case Letter:
        q.prepare(cols + QStringLiteral("WHERE %1 >= ? ORDER BY %1 NULLS FIRST, \"__rid\"").arg(nombre) + limit);
        break;
    case LetterFamilyStock:
        q.prepare(cols + QStringLiteral("WHERE %1 = ? AND %2 >= ? AND \"Stock\" > 0 ORDER BY %1 NULLS FIRST, %2 NULLS FIRST, \"__rid\"")
                             .arg(familia, nombre)
                  + limit);
        break;
    case Barcode:
        q.prepare(cols + QStringLiteral("WHERE \"Barras\" >= ? ORDER BY \"Barras\" NULLS FIRST, \"__rid\"") + limit);
        break;
    case BarcodeStock:
        q.prepare(cols + QStringLiteral("WHERE \"Barras\" >= ? AND \"Stock\" > 0 ORDER BY \"Barras\" NULLS FIRST, \"__rid\"") + limit);
        break;
    default:
        break;
    }
    const QStringList texts = typed(c);
    int text = 0, i = 0;
    for (auto _ : state) {
        if (c != Open && i == texts[text % texts.size()].size()) {
            i = 0;
            ++text;
        }
        QElapsedTimer timer;
        timer.start();
        if (c == LetterFamilyStock)
            q.addBindValue(engine::nameSortKey(kFamily));
        if (c == Letter || c == LetterFamilyStock)
            q.addBindValue(engine::nameSortKey(texts[text % texts.size()].left(++i)));
        else if (c != Open)
            q.addBindValue(texts[text % texts.size()].left(++i));
        q.exec();
        int n = 0;
        while (q.next()) {
            for (int col = 0; col < 7; ++col)
                benchmark::DoNotOptimize(q.value(col));
            ++n;
        }
        q.finish();
        plain[c].add(e, ms(timer));
        if (!expectRows(state, n, kShown, "rows read by the plain SELECT"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const char *const names[kCases] = {"BM_OpenArticleBrowser", "BM_LetterOnDescripcion", "BM_LetterOnDescripcionFamilyAndStock",
                                       "BM_BarcodeOnCodBarras", "BM_BarcodeOnCodBarrasWithStock"};
    for (int c = 0; c < kCases; ++c) {
        for (auto *b : registerOnEngines(names[c], [c](benchmark::State &s, BenchEngine e) {
                 if (c == Open)
                     BM_OpenArticleBrowser(s, e);
                 else
                     typing(s, e, Case(c));
             }))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(c == Open ? 20 : 40);
        for (auto *b : registerOnEngines(std::string(names[c]) + "Plain",
                                         [c](benchmark::State &s, BenchEngine e) { plainSql(s, e, Case(c)); }))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    core::dm1 = nullptr;
    shops.clear();
    for (BenchEngine e : benchEngines())
        for (int c = 0; c < kCases; ++c)
            std::printf("%s: %s %.2f ms (goal < %.0f ms), plain SELECT %.3f ms; medians\n", benchEngineName(e), kCaseNames[c],
                        times[c].median(e), kGoalMs[c], plain[c].median(e));
    return benchFailed() ? 1 : 0;
}
