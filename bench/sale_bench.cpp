// Posting counter-sale lines among 50,000 articles on SQLite (run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/sale_bench). One post is what the screen does when
// a line is completed: the barcode looked up, the line written, the article's stock and the
// header's band moved and the header posted, in one transaction. Goal: median under 5 ms
// over 100-line sales. Printed beside it: the same reads and writes as prepared statements
// in one transaction, and the ratio. Figures are in bench/README.md.

#include "commercial/ventas.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kArticles = 50000;
constexpr int kLines = 100;
constexpr int kSales = 5;

QString barcode(int i) { return QStringLiteral("84%1").arg(i * 37, 11, 10, QLatin1Char('0')); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Catalog catalog;
    core::declareTables(catalog);
    Database db(ConnectionParams::sqlite(dir.filePath(QStringLiteral("a.sqlite"))), &catalog);
    db.ensureSchema();
    core::seedDatabase(db);
    db.startTransaction();
    {
        Table art(db, QStringLiteral("articulo.DB"));
        art.open();
        for (int i = 1; i <= kArticles; ++i) {
            art.append();
            art[QStringLiteral("Ref")].setValue(QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
            art[QStringLiteral("Nombre")].setValue(QStringLiteral("ARTICULO %1").arg(i));
            art[QStringLiteral("Barras")].setValue(barcode(i));
            art[QStringLiteral("Stock")].setValue(1000.0);
            art[QStringLiteral("Cstock")].setValue(QStringLiteral("S"));
            art[QStringLiteral("Pventa")].setValue(10.0 + i % 50);
            art[QStringLiteral("Iva")].setValue(QStringLiteral("N"));
            art.post();
        }
    }
    db.commit();
    core::Tdm1 dm(db);
    dm.alb->setRange({QStringLiteral("C")}, {QStringLiteral("C")});
    commercial::RegistroLineas registro(db);

    std::vector<double> posts;
    for (int s = 0; s < kSales; ++s) {
        commercial::nuevaventa(dm);
        dm.alb->post();
        dm.alb->edit();
        auto lineas = commercial::lineasVenta(dm, *dm.alb);
        for (int n = 1; n <= kLines; ++n) {
            const int i = 1 + (s * 7919 + n * 104729) % kArticles;
            QElapsedTimer t;
            t.start();
            const commercial::Referencia r = registro.busca(barcode(i), *dm.params);
            lineas->append();
            lineas->field(QStringLiteral("Numlin")).setValue(double(n));
            lineas->field(QStringLiteral("Ref")).setValue(r.ref);
            lineas->field(QStringLiteral("Cantidad")).setValue(1.0);
            lineas->field(QStringLiteral("Precio")).setValue(r.precio);
            lineas->field(QStringLiteral("Iva")).setValue(r.iva);
            const QString e = commercial::grabarLinea(registro, *lineas, *dm.alb, {}, false);
            dm.alb->edit();
            posts.push_back(t.nsecsElapsed() / 1e6);
            if (!e.isEmpty()) {
                std::fprintf(stderr, "post failed: %s\n", qPrintable(e));
                return 1;
            }
        }
        dm.alb->post();
    }

    // the same reads and writes as prepared statements, one transaction per line
    QSqlQuery find(db.sql()), stock(db.sql()), band(db.sql()), line(db.sql());
    find.prepare(QStringLiteral("SELECT \"Ref\", \"Pventa\", \"Cstock\" FROM \"articulo\" WHERE \"Barras\" = ?"));
    stock.prepare(QStringLiteral("UPDATE \"articulo\" SET \"Stock\" = \"Stock\" - ? WHERE \"Ref\" = ?"));
    band.prepare(QStringLiteral("UPDATE \"cabalb\" SET \"Base1\" = \"Base1\" + ? WHERE \"Serie\" = 'C' AND \"Albaran\" = ?"));
    line.prepare(QStringLiteral("INSERT INTO \"linalb\" (\"Serie\", \"Albaran\", \"Numlin\", \"Ref\", \"Cantidad\", \"Precio\", "
                                "\"Iva\", \"Bono\") VALUES ('C', ?, ?, ?, 1, ?, 21, 'N')"));
    std::vector<double> plain;
    for (int n = 1; n <= kLines * kSales; ++n) {
        const int i = 1 + (n * 104729) % kArticles;
        QElapsedTimer t;
        t.start();
        db.sql().transaction();
        find.addBindValue(barcode(i));
        find.exec();
        find.next();
        const QString ref = find.value(0).toString();
        const double precio = find.value(1).toDouble();
        find.finish();
        stock.addBindValue(1.0);
        stock.addBindValue(ref);
        stock.exec();
        band.addBindValue(precio);
        band.addBindValue(1000.0);
        band.exec();
        line.addBindValue(1000.0);
        line.addBindValue(double(n));
        line.addBindValue(ref);
        line.addBindValue(precio);
        line.exec();
        db.sql().commit();
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    const double m = median(posts), p = median(plain);
    std::printf("line post among %d articles, %d-line sales: median %.3f ms (goal < 5 ms)\n", kArticles, kLines, m);
    std::printf("same reads and writes as prepared statements: median %.3f ms; ratio %.1f\n", p, p > 0 ? m / p : 0.0);
    return 0;
}
