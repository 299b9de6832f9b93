// Booking purchase-note lines among the 50,000 articles of a real shop (tienda.h) and their
// 100,000 supplier prices, on SQLite and, when a server is named (benchdb.h), on PostgreSQL
// (run by hand: QT_QPA_PLATFORM=offscreen build/bench/purchase_bench). One booking is what
// the line dialog's OK does: the article's stock and costs, the supplier's price row, the
// note's band, the line and the note posted, in one transaction. Goal: median under 5 ms
// over 100-line notes on both engines. Printed beside it: the same reads and writes as
// prepared statements in one transaction per line (each checked to find or change its one
// row), and the ratio. Figures are in bench/README.md.

#include "benchdb.h"
#include "tienda.h"
#include "commercial/purchasebooking.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kArticles = 50000;
constexpr int kSuppliers = 40;
constexpr int kLines = 100;
// Five notes of a hundred lines give 500 timed bookings per engine, and the same 500 lines are
// then replayed as plain statements.
constexpr int kNotes = 5;

// Each article is bought from two suppliers of the forty, each price row with its own cost,
// last purchase date and the supplier's reference.
struct Proveedores {
    QVector<QVector<int>> articulos; // per supplier (1 to kSuppliers), the articles it sells
    QList<QVariantList> filas;        // the price rows
};

// For each article, this draws a first supplier and then a second. The second is 1 + (primero + r)
// % 40 with r in 0..38, so it always differs from the first: with primero 40 and r 0 it is 1. Each
// (Ref, Proveedor) pair is therefore unique, and every line drawn later finds exactly one price
// row.
Proveedores proveedores(const QVector<ArticuloDeTienda> &articulos)
{
    QRandomGenerator rng(20261220);
    Proveedores p;
    p.articulos.resize(kSuppliers + 1);
    for (int i = 0; i < articulos.size(); ++i) {
        const ArticuloDeTienda &a = articulos[i];
        const int primero = 1 + int(rng.bounded(kSuppliers));
        for (int k = 0; k < 2; ++k) {
            const int prov = k == 0 ? primero : 1 + (primero + int(rng.bounded(kSuppliers - 1))) % kSuppliers;
            p.articulos[prov].append(i);
            // The cost falls within ±10% of the article's cost, rounded to cents: 10.00 × 1.05
            // gives 10.50, and the Pventa beside it is round(10.50 × 1.1) = 11.55.
            const double coste = std::round(a.pcoste * (0.9 + rng.generateDouble() * 0.2) * 100) / 100;
            p.filas << QVariantList{a.ref, double(prov), std::round(coste * 1.1 * 100) / 100, coste,
                                    QDate(2025, 1, 1).addDays(int(rng.bounded(500))),
                                    QStringLiteral("%1-%2").arg(prov).arg(rng.bounded(1000000))};
        }
    }
    return p;
}

struct LineaCompra {
    // An index into the articulos vector, not a Ref; the Ref is looked up when the line is
    // written.
    int articulo;
    double cantidad, precio, dto, pcoste, iva;
};

// Builds a fresh database for one engine, books every line through the purchase booking, then
// replays the lines as plain statements. The two medians come back in m and p. On the first
// failure it returns failRun's result and leaves m and p as they were given.
bool runOn(BenchEngine e, const QVector<ArticuloDeTienda> &articulos, const Proveedores &provs, double &m, double &p)
{
    // When a booking fails, the messages collected in told are joined into the failure text.
    controls::ScriptedAsker asker;
    BenchDb world(QStringLiteral("a.sqlite"), e);
    Database &db = *world.db;
    db.startTransaction();
    llenarTienda(db, articulos);
    for (int i = 0; i < provs.filas.size(); i += 2000)
        insertRows(db, QStringLiteral("artprov"),
                   {QStringLiteral("Ref"), QStringLiteral("Proveedor"), QStringLiteral("Pventa"), QStringLiteral("Pcoste"),
                    QStringLiteral("Ultcompra"), QStringLiteral("Refp")},
                   provs.filas.mid(i, 2000));
    db.commit();
    if (world.pg())
        db.execDirect(QStringLiteral("VACUUM ANALYZE"));

    // the notes: each from a supplier, its lines among what the supplier sells
    QRandomGenerator rng(20261221);
    // Notes and lines are drawn before any timing. The lines are stored flat, so note s owns
    // lineas[s*100] to lineas[s*100+99].
    QVector<int> proveedorDeNota;
    QVector<LineaCompra> lineas;
    for (int s = 0; s < kNotes; ++s) {
        const int prov = 1 + int(rng.bounded(kSuppliers));
        proveedorDeNota << prov;
        const QVector<int> &vende = provs.articulos[prov];
        for (int n = 0; n < kLines; ++n) {
            // The article is drawn from what this note's supplier sells, so its price row exists.
            // The same article can appear twice in one note.
            const int i = vende[int(rng.bounded(vende.size()))];
            const ArticuloDeTienda &a = articulos[i];
            const int q = int(rng.bounded(100));
            LineaCompra l;
            l.articulo = i;
            // q in 0..39 gives 1 to 6 units, q in 40..89 gives 6, 12, 18 or 24, and q in 90..99
            // gives 48.
            l.cantidad = q < 40 ? 1 + int(rng.bounded(6)) : q < 90 ? 6 * (1 + int(rng.bounded(4))) : 48;
            l.precio = std::round(a.pcoste * (0.95 + rng.generateDouble() * 0.15) * 100) / 100;
            l.dto = rng.bounded(100) < 30 ? 5.0 * (1 + int(rng.bounded(3))) : 0;
            // The net cost after the discount, rounded to cents: a price of 12.40 with a 10%
            // discount gives round(1116.0)/100 = 11.16.
            l.pcoste = std::round(l.precio * (100 - l.dto)) / 100;
            l.iva = a.iva == QLatin1String("R") ? 10 : a.iva == QLatin1String("S") ? 4 : 21;
            lineas << l;
        }
    }

    core::Tdm1 dm(db);
    const QDate fecha(2026, 5, 10);
    BenchTimes posts;
    for (int s = 0; s < kNotes; ++s) {
        dm.com->append();
        dm.com->field(QStringLiteral("Proveedor")).setValue(double(proveedorDeNota[s]));
        dm.com->field(QStringLiteral("Albaran")).setValue(QStringLiteral("A-%1/26").arg(1000 + s * 37));
        dm.com->field(QStringLiteral("Fecha")).setValue(fecha);
        dm.com->field(QStringLiteral("Iva1")).setValue(21.0);
        dm.com->field(QStringLiteral("Iva2")).setValue(10.0);
        dm.com->field(QStringLiteral("Iva3")).setValue(4.0);
        dm.com->field(QStringLiteral("Stock")).setValue(QStringLiteral("S"));
        dm.com->post();
        dm.com->edit();
        commercial::AlbaranCompra albaran(*dm.com, *dm.lcom);
        for (int n = 1; n <= kLines; ++n) {
            const LineaCompra &l = lineas[s * kLines + n - 1];
            QElapsedTimer t;
            // The timer covers filling the line's fields and the booking, the work the line
            // dialog's OK does.
            t.start();
            dm.lcom->append();
            dm.lcom->field(QStringLiteral("Numlin")).setValue(double(n));
            dm.lcom->field(QStringLiteral("Ref")).setValue(articulos[l.articulo].ref);
            dm.lcom->field(QStringLiteral("Cantidad")).setValue(l.cantidad);
            dm.lcom->field(QStringLiteral("Precio")).setValue(l.precio);
            dm.lcom->field(QStringLiteral("Dto")).setValue(l.dto);
            dm.lcom->field(QStringLiteral("Pcoste")).setValue(l.pcoste);
            dm.lcom->field(QStringLiteral("Iva")).setValue(l.iva);
            const bool ok = albaran.grabarLinea({});
            posts.add(e, t.nsecsElapsed() / 1e6);
            if (!ok)
                return failRun(world.engineName(), QStringLiteral("booking failed: ") + asker.told.join(QLatin1Char('|')));
        }
        dm.com->post();
    }

    // the same reads and writes as prepared statements, one transaction per line, on notes of
    // their own from the same suppliers
    for (int n = 0; n < kNotes; ++n) {
        QSqlQuery head(db.sql());
        if (!head.exec(QStringLiteral("INSERT INTO \"cabcom\" (\"Proveedor\", \"Albaran\", \"Base1\", \"Base2\", \"Base3\") "
                                      "VALUES (%1, 'PLANO-%2', 0, 0, 0)")
                           .arg(proveedorDeNota[n])
                           .arg(n)))
            return failRun(world.engineName(), QStringLiteral("the plain note was not written"));
    }
    // All statements are prepared once, outside the timing.
    QSqlQuery find(db.sql()), stock(db.sql()), row(db.sql()), price(db.sql()), line(db.sql());
    find.prepare(QStringLiteral("SELECT \"Stock\", \"Pcostem\", \"Cstock\" FROM \"articulo\" WHERE \"Ref\" = ?"));
    stock.prepare(QStringLiteral("UPDATE \"articulo\" SET \"Stock\" = ?, \"Pcostem\" = ?, \"Upcoste\" = ? WHERE \"Ref\" = ?"));
    row.prepare(QStringLiteral("SELECT \"Ultcompra\" FROM \"artprov\" WHERE \"Ref\" = ? AND \"Proveedor\" = ?"));
    price.prepare(QStringLiteral("UPDATE \"artprov\" SET \"Pventa\" = ?, \"Dto\" = ?, \"Pcoste\" = ?, \"Ultcompra\" = ? "
                                 "WHERE \"Ref\" = ? AND \"Proveedor\" = ?"));
    QSqlQuery band[3] = {QSqlQuery(db.sql()), QSqlQuery(db.sql()), QSqlQuery(db.sql())};
    for (int b = 0; b < 3; ++b)
        band[b].prepare(QStringLiteral("UPDATE \"cabcom\" SET \"Base%1\" = \"Base%1\" + ? WHERE \"Proveedor\" = ? AND \"Albaran\" = ?")
                            .arg(b + 1));
    line.prepare(QStringLiteral("INSERT INTO \"lincom\" (\"Proveedor\", \"Albaran\", \"Numlin\", \"Ref\", \"Cantidad\", "
                                "\"Precio\", \"Dto\", \"Pcoste\", \"Iva\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    BenchTimes plain;
    for (int n = 1; n <= kLines * kNotes; ++n) {
        const LineaCompra &l = lineas[n - 1];
        const QString ref = articulos[l.articulo].ref;
        const double prov = proveedorDeNota[(n - 1) / kLines];
        const QString nota = QStringLiteral("PLANO-%1").arg((n - 1) / kLines);
        QElapsedTimer t;
        t.start();
        // One transaction per line, matching the single transaction of each booking.
        db.sql().transaction();
        find.addBindValue(ref);
        find.exec();
        if (!find.next())
            return failRun(world.engineName(), QStringLiteral("the plain SELECT did not find %1").arg(ref));
        const double s = find.value(0).toDouble(), c = find.value(1).toDouble();
        find.finish();
        stock.addBindValue(s + l.cantidad);
        // The stock's average cost is weighted by quantity: 10 units at 5.00 plus 6 bought at 6.00
        // gives (50 + 36) / 16 = 5.375.
        stock.addBindValue((s * c + l.cantidad * l.pcoste) / (s + l.cantidad));
        stock.addBindValue(l.pcoste);
        stock.addBindValue(ref);
        stock.exec();
        const int stocks = stock.numRowsAffected(); // SQLite tells the last statement's rows only
        row.addBindValue(ref);
        row.addBindValue(prov);
        row.exec();
        // The supplier row is read only to prove it exists; its Ultcompra value is never used.
        const bool hasRow = row.next();
        row.finish();
        price.addBindValue(l.precio);
        price.addBindValue(l.dto);
        price.addBindValue(l.pcoste);
        price.addBindValue(fecha);
        price.addBindValue(ref);
        price.addBindValue(prov);
        price.exec();
        const int prices = price.numRowsAffected();
        // A rate of 10 goes to Base2, a rate of 4 to Base3, and any other rate to Base1.
        const int b = l.iva == 10 ? 1 : l.iva == 4 ? 2 : 0;
        band[b].addBindValue(l.cantidad * l.pcoste);
        band[b].addBindValue(prov);
        band[b].addBindValue(nota);
        band[b].exec();
        const int bands = band[b].numRowsAffected();
        line.addBindValue(prov);
        line.addBindValue(nota);
        // Numlin here runs from 1 to 500 across all five notes, whereas the bookings number each
        // note 1 to 100.
        line.addBindValue(double(n));
        line.addBindValue(ref);
        line.addBindValue(l.cantidad);
        line.addBindValue(l.precio);
        line.addBindValue(l.dto);
        line.addBindValue(l.pcoste);
        line.addBindValue(l.iva);
        const bool written = line.exec();
        db.sql().commit();
        plain.add(e, t.nsecsElapsed() / 1e6);
        // The checks come after the commit, so the failing line is already written. Any failed
        // check ends this engine's run.
        if (stocks != 1 || !hasRow || prices != 1 || bands != 1 || !written)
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
    const Proveedores provs = proveedores(articulos);
    // Each engine runs on the same generated articles and prices. An engine that fails prints
    // nothing, and the exit status comes from benchFailed.
    for (BenchEngine e : benchEngines()) {
        double m = 0, p = 0;
        if (!runOn(e, articulos, provs, m, p))
            continue;
        // The ratio is the booking median over the plain median: 2.4 ms against 0.8 ms prints 3.0.
        std::printf("%s: purchase line booking among %d articles and %lld supplier prices, %d-line notes: median %.3f ms "
                    "(goal < 5 ms); same reads and writes as prepared statements: median %.3f ms; ratio %.1f\n",
                    benchEngineName(e), kArticles, qlonglong(provs.filas.size()), kLines, m, p, p > 0 ? m / p : 0.0);
    }
    return benchFailed() ? 1 : 0;
}
