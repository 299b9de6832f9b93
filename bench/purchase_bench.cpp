// Booking purchase-note lines among 50,000 articles and 100,000 supplier prices on SQLite
// (run by hand: QT_QPA_PLATFORM=offscreen build/bench/purchase_bench). One booking is what
// the line dialog's OK does: the article's stock and costs, the supplier's price row, the
// note's band, the line and the note posted, in one transaction. Goal: median under 5 ms
// over 100-line notes. Printed beside it: the same reads and writes as prepared statements
// in one transaction, and the ratio. Figures are in bench/README.md.

#include "commercial/purchasebooking.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kArticles = 50000;
constexpr int kLines = 100;
constexpr int kNotes = 5;

QString ref(int i) { return QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    controls::ScriptedAsker asker;
    QTemporaryDir dir;
    Catalog catalog;
    core::declareTables(catalog);
    Database db(ConnectionParams::sqlite(dir.filePath(QStringLiteral("a.sqlite"))), &catalog);
    db.ensureSchema();
    core::seedDatabase(db);
    db.startTransaction();
    {
        Table art(db, QStringLiteral("articulo.DB")), artp(db, QStringLiteral("artprov"));
        art.open();
        artp.open();
        for (int i = 1; i <= kArticles; ++i) {
            art.append();
            art[QStringLiteral("Ref")].setValue(ref(i));
            art[QStringLiteral("Nombre")].setValue(QStringLiteral("ARTICULO %1").arg(i));
            art[QStringLiteral("Stock")].setValue(10.0);
            art[QStringLiteral("Pcostem")].setValue(5.0);
            art[QStringLiteral("Cstock")].setValue(QStringLiteral("S"));
            art[QStringLiteral("Pventa")].setValue(10.0);
            art[QStringLiteral("Iva")].setValue(QStringLiteral("N"));
            art.post();
            for (double proveedor : {1.0, 2.0}) {
                artp.append();
                artp[QStringLiteral("Ref")].setValue(ref(i));
                artp[QStringLiteral("Proveedor")].setValue(proveedor);
                artp[QStringLiteral("Refp")].setValue(QStringLiteral("P%1-%2").arg(proveedor).arg(i));
                artp[QStringLiteral("Pventa")].setValue(10.0);
                artp[QStringLiteral("Pcoste")].setValue(6.0);
                artp.post();
            }
        }
    }
    db.commit();
    core::Tdm1 dm(db);

    std::vector<double> posts;
    for (int s = 0; s < kNotes; ++s) {
        dm.com->append();
        dm.com->field(QStringLiteral("Proveedor")).setValue(1.0);
        dm.com->field(QStringLiteral("Albaran")).setValue(QStringLiteral("N%1").arg(s));
        dm.com->field(QStringLiteral("Fecha")).setValue(QDate(2026, 5, 10));
        dm.com->field(QStringLiteral("Iva1")).setValue(21.0);
        dm.com->field(QStringLiteral("Stock")).setValue(QStringLiteral("S"));
        dm.com->post();
        dm.com->edit();
        commercial::AlbaranCompra albaran(*dm.com, *dm.lcom);
        for (int n = 1; n <= kLines; ++n) {
            const int i = 1 + (s * 7919 + n * 104729) % kArticles;
            QElapsedTimer t;
            t.start();
            dm.lcom->append();
            dm.lcom->field(QStringLiteral("Numlin")).setValue(double(n));
            dm.lcom->field(QStringLiteral("Ref")).setValue(ref(i));
            dm.lcom->field(QStringLiteral("Cantidad")).setValue(2.0);
            dm.lcom->field(QStringLiteral("Precio")).setValue(10.0);
            dm.lcom->field(QStringLiteral("Pcoste")).setValue(6.5);
            dm.lcom->field(QStringLiteral("Iva")).setValue(21.0);
            const bool ok = albaran.grabarLinea({});
            posts.push_back(t.nsecsElapsed() / 1e6);
            if (!ok) {
                std::fprintf(stderr, "booking failed: %s\n", qPrintable(asker.told.join(QLatin1Char('|'))));
                return 1;
            }
        }
        dm.com->post();
    }

    // the same reads and writes as prepared statements, one transaction per line
    QSqlQuery find(db.sql()), stock(db.sql()), row(db.sql()), price(db.sql()), band(db.sql()), line(db.sql());
    find.prepare(QStringLiteral("SELECT \"Stock\", \"Pcostem\", \"Cstock\" FROM \"articulo\" WHERE \"Ref\" = ?"));
    stock.prepare(QStringLiteral("UPDATE \"articulo\" SET \"Stock\" = ?, \"Pcostem\" = ?, \"Upcoste\" = ? WHERE \"Ref\" = ?"));
    row.prepare(QStringLiteral("SELECT \"Ultcompra\" FROM \"artprov\" WHERE \"Ref\" = ? AND \"Proveedor\" = 1"));
    price.prepare(QStringLiteral("UPDATE \"artprov\" SET \"Pventa\" = 10, \"Pcoste\" = ?, \"Ultcompra\" = ? "
                                 "WHERE \"Ref\" = ? AND \"Proveedor\" = 1"));
    band.prepare(QStringLiteral("UPDATE \"cabcom\" SET \"Base1\" = \"Base1\" + ? WHERE \"Proveedor\" = 1 AND \"Albaran\" = 'N0'"));
    line.prepare(QStringLiteral("INSERT INTO \"lincom\" (\"Proveedor\", \"Albaran\", \"Numlin\", \"Ref\", \"Cantidad\", "
                                "\"Precio\", \"Pcoste\", \"Iva\") VALUES (1, 'X', ?, ?, 2, 10, 6.5, 21)"));
    std::vector<double> plain;
    for (int n = 1; n <= kLines * kNotes; ++n) {
        const int i = 1 + (n * 104729) % kArticles;
        QElapsedTimer t;
        t.start();
        db.sql().transaction();
        find.addBindValue(ref(i));
        find.exec();
        find.next();
        const double s = find.value(0).toDouble(), m = find.value(1).toDouble();
        find.finish();
        stock.addBindValue(s + 2);
        stock.addBindValue((s * m + 13) / (s + 2));
        stock.addBindValue(6.5);
        stock.addBindValue(ref(i));
        stock.exec();
        row.addBindValue(ref(i));
        row.exec();
        row.next();
        row.finish();
        price.addBindValue(6.5);
        price.addBindValue(QDate(2026, 5, 10));
        price.addBindValue(ref(i));
        price.exec();
        band.addBindValue(13.0);
        band.exec();
        line.addBindValue(double(n));
        line.addBindValue(ref(i));
        line.exec();
        db.sql().commit();
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    const double m = median(posts), p = median(plain);
    std::printf("purchase line booking among %d articles and %d supplier prices, %d-line notes: median %.3f ms "
                "(goal < 5 ms)\n",
                kArticles, 2 * kArticles, kLines, m);
    std::printf("same reads and writes as prepared statements: median %.3f ms; ratio %.1f\n", p, p > 0 ? m / p : 0.0);
    return 0;
}
