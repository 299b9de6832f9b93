// Posting counter-sale lines among the 50,000 articles of a real shop (tienda.h), on SQLite
// and, when a server is named (benchdb.h), on PostgreSQL (run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/sale_bench). One post is what the screen does when a
// line is completed: the barcode looked up, the line written, the article's stock and the
// header's band moved and the header posted, in one transaction. Goal: median under 5 ms over
// 100-line sales on both engines. Printed beside it: the same reads and writes as prepared
// statements in one transaction per line (each checked to find or change its one row), and
// the ratio. Figures are in bench/README.md.

#include "benchdb.h"
#include "tienda.h"
#include "commercial/ventas.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kArticles = 50000;
constexpr int kLines = 100;
constexpr int kSales = 5;

// The articles of every line of every sale, popular ones more often, and how many of each.
struct Linea {
    int articulo;
    double cantidad;
};

QVector<Linea> lineasDeVentas()
{
    QRandomGenerator rng(20261219);
    QVector<Linea> out;
    for (int n = 0; n < kLines * kSales; ++n) {
        const int c = int(rng.bounded(100));
        out.append({articuloVendido(rng, kArticles), c < 80 ? 1.0 : c < 95 ? 2.0 : 3.0});
    }
    return out;
}

// The program's posts and the plain statements' on one engine; their medians in ms.
bool runOn(BenchEngine e, const QVector<ArticuloDeTienda> &articulos, double &m, double &p)
{
    BenchDb world(QStringLiteral("a.sqlite"), e);
    Database &db = *world.db;
    db.startTransaction();
    llenarTienda(db, articulos);
    db.commit();
    if (world.pg())
        db.execDirect(QStringLiteral("VACUUM ANALYZE"));
    const QVector<Linea> lineas = lineasDeVentas();
    core::Tdm1 dm(db);
    dm.alb->setRange({QStringLiteral("C")}, {QStringLiteral("C")});
    commercial::RegistroLineas registro(db);

    BenchTimes posts;
    for (int s = 0; s < kSales; ++s) {
        commercial::nuevaventa(dm);
        dm.alb->post();
        dm.alb->edit();
        auto lineasVenta = commercial::lineasVenta(dm, *dm.alb);
        for (int n = 1; n <= kLines; ++n) {
            const Linea &l = lineas[s * kLines + n - 1];
            const ArticuloDeTienda &a = articulos[l.articulo];
            QElapsedTimer t;
            t.start();
            const commercial::Referencia r = registro.busca(a.barras, *dm.params);
            lineasVenta->append();
            lineasVenta->field(QStringLiteral("Numlin")).setValue(double(n));
            lineasVenta->field(QStringLiteral("Ref")).setValue(r.ref);
            lineasVenta->field(QStringLiteral("Cantidad")).setValue(l.cantidad);
            lineasVenta->field(QStringLiteral("Precio")).setValue(r.precio);
            lineasVenta->field(QStringLiteral("Iva")).setValue(r.iva);
            const QString err = commercial::grabarLinea(registro, *lineasVenta, *dm.alb, {}, false);
            dm.alb->edit();
            posts.add(e, t.nsecsElapsed() / 1e6);
            if (!err.isEmpty())
                return failRun(world.engineName(), QStringLiteral("post failed: ") + err);
            if (r.ref != a.ref)
                return failRun(world.engineName(), QStringLiteral("barcode %1 found %2, not %3").arg(a.barras, r.ref, a.ref));
        }
        dm.alb->post();
    }

    // the same reads and writes as prepared statements, one transaction per line, on a
    // header of their own
    QSqlQuery head(db.sql());
    if (!head.exec(QStringLiteral("INSERT INTO \"cabalb\" (\"Serie\", \"Albaran\", \"Base1\", \"Base2\", \"Base3\") "
                                  "VALUES ('C', 1000000, 0, 0, 0)")))
        return failRun(world.engineName(), QStringLiteral("the plain header was not written"));
    QSqlQuery find(db.sql()), stock(db.sql()), band(db.sql()), line(db.sql());
    find.prepare(QStringLiteral("SELECT \"Ref\", \"Pventa\", \"Cstock\", \"Iva\" FROM \"articulo\" WHERE \"Barras\" = ?"));
    stock.prepare(QStringLiteral("UPDATE \"articulo\" SET \"Stock\" = \"Stock\" - ? WHERE \"Ref\" = ?"));
    const char *bandColumns[] = {"Base1", "Base2", "Base3"};
    QSqlQuery bandUpdate[3] = {QSqlQuery(db.sql()), QSqlQuery(db.sql()), QSqlQuery(db.sql())};
    for (int b = 0; b < 3; ++b)
        bandUpdate[b].prepare(QStringLiteral("UPDATE \"cabalb\" SET \"%1\" = \"%1\" + ? WHERE \"Serie\" = 'C' AND \"Albaran\" = ?")
                                  .arg(QLatin1String(bandColumns[b])));
    line.prepare(QStringLiteral("INSERT INTO \"linalb\" (\"Serie\", \"Albaran\", \"Numlin\", \"Ref\", \"Cantidad\", \"Precio\", "
                                "\"Iva\", \"Bono\") VALUES ('C', ?, ?, ?, ?, ?, ?, 'N')"));
    BenchTimes plain;
    for (int n = 1; n <= kLines * kSales; ++n) {
        const Linea &l = lineas[n - 1];
        const ArticuloDeTienda &a = articulos[l.articulo];
        QElapsedTimer t;
        t.start();
        db.sql().transaction();
        find.addBindValue(a.barras);
        find.exec();
        if (!find.next())
            return failRun(world.engineName(), QStringLiteral("the plain SELECT did not find barcode %1").arg(a.barras));
        const QString ref = find.value(0).toString();
        const double precio = find.value(1).toDouble();
        const QString iva = find.value(3).toString();
        find.finish();
        stock.addBindValue(l.cantidad);
        stock.addBindValue(ref);
        stock.exec();
        const int stocks = stock.numRowsAffected(); // SQLite tells the last statement's rows only
        const int b = iva == QLatin1String("R") ? 1 : iva == QLatin1String("S") ? 2 : 0;
        bandUpdate[b].addBindValue(precio * l.cantidad);
        bandUpdate[b].addBindValue(1000000.0);
        bandUpdate[b].exec();
        const int bands = bandUpdate[b].numRowsAffected();
        line.addBindValue(1000000.0);
        line.addBindValue(double(n));
        line.addBindValue(ref);
        line.addBindValue(l.cantidad);
        line.addBindValue(precio);
        line.addBindValue(b == 1 ? 10.0 : b == 2 ? 4.0 : 21.0);
        const bool written = line.exec();
        db.sql().commit();
        plain.add(e, t.nsecsElapsed() / 1e6);
        if (stocks != 1 || bands != 1 || !written)
            return failRun(world.engineName(), QStringLiteral("a plain statement changed no row at line %1").arg(n));
    }
    m = posts.median(e);
    p = plain.median(e);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QVector<ArticuloDeTienda> articulos = articulosDeTienda(kArticles);
    for (BenchEngine e : benchEngines()) {
        double m = 0, p = 0;
        if (!runOn(e, articulos, m, p))
            continue;
        std::printf("%s: line post among %d articles, %d-line sales: median %.3f ms (goal < 5 ms); same reads and writes as "
                    "prepared statements: median %.3f ms; ratio %.1f\n",
                    benchEngineName(e), kArticles, kLines, m, p, p > 0 ? m / p : 0.0);
    }
    return benchFailed() ? 1 : 0;
}
