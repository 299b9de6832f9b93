// One invoice over the 1,000 delivery notes of one customer, on SQLite and, when a server is
// named (benchdb.h), on PostgreSQL (run by hand: QT_QPA_PLATFORM=offscreen
// build/bench/albsel_bench). The customers are members of a real centre (centro.h), the lines
// articles of its shop (tienda.h): notes over a year of one to nine lines (five on average), at
// the three VAT rates, among the notes of other customers. What the operator waits for: the
// note selection opened on the customer, "Seleccionar todos" and OK (the bases summed from
// zero over the marked notes), then the invoice's booking over the chosen notes (each note
// marked as invoiced, its lines' cost summed, the cash-book line, the counter, the invoice).
// Goal: under 1 s on both engines. Printed beside it: the same reads, sums and writes as
// prepared statements in one transaction over another customer's 1,000 notes (each checked to
// find or change its row), and the ratio. Figures are in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "tienda.h"
#include "commercial/facturas.h"
#include "commercial/forms/albseldlg.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kNotes = 1000;
constexpr int kOtherNotes = 3000;

// The notes of a customer (and of others around them), their lines drawn from the shop by
// popularity; every note starts at number `first`.
void fillNotes(Database &db, const QVector<ArticuloDeTienda> &articulos, const SocioDeCentro &cliente, int first, int notes,
               QRandomGenerator &rng)
{
    QList<QVariantList> cabs, lins;
    const QStringList cabFields{QStringLiteral("Serie"), QStringLiteral("Albaran"), QStringLiteral("Fecha"),
                                QStringLiteral("Cliente"), QStringLiteral("Nombre"), QStringLiteral("Base1"),
                                QStringLiteral("Base2"), QStringLiteral("Base3"), QStringLiteral("Iva1"),
                                QStringLiteral("Iva2"), QStringLiteral("Iva3"), QStringLiteral("Factura")};
    const QStringList linFields{QStringLiteral("Serie"),    QStringLiteral("Albaran"), QStringLiteral("Numlin"),
                                QStringLiteral("Ref"),      QStringLiteral("Concepto"), QStringLiteral("Cantidad"),
                                QStringLiteral("Precio"),   QStringLiteral("Pcoste"), QStringLiteral("Iva")};
    for (int n = first; n < first + notes; ++n) {
        double base[3] = {0, 0, 0};
        const int r = int(rng.bounded(100));
        const int lines = r < 15 ? 1 + int(rng.bounded(2)) : r < 85 ? 3 + int(rng.bounded(5)) : 8 + int(rng.bounded(2));
        for (int l = 1; l <= lines; ++l) {
            const ArticuloDeTienda &a = articulos[articuloVendido(rng, articulos.size())];
            const double cantidad = rng.bounded(100) < 85 ? 1 : 2 + int(rng.bounded(3));
            const int b = a.iva == QLatin1String("R") ? 1 : a.iva == QLatin1String("S") ? 2 : 0;
            base[b] += std::round(cantidad * a.pventa * 100) / 100;
            lins << QVariantList{QStringLiteral("A"), double(n), double(l), a.ref, a.nombre, cantidad, a.pventa, a.pcoste,
                                 b == 1 ? 10.0 : b == 2 ? 4.0 : 21.0};
        }
        cabs << QVariantList{QStringLiteral("A"), double(n), QDate(2026, 1, 2).addDays(int(rng.bounded(330))), cliente.codigo,
                             cliente.nombre, base[0], base[1], base[2], 21.0, 10.0, 4.0, 0.0};
        if (cabs.size() == 500 || n == first + notes - 1) {
            insertRows(db, QStringLiteral("cabalb.DB"), cabFields, cabs);
            insertRows(db, QStringLiteral("linalb.DB"), linFields, lins);
            cabs.clear();
            lins.clear();
        }
    }
}

bool runOn(BenchEngine e)
{
    BenchDb world(QStringLiteral("a.sqlite"), e);
    Database &db = *world.db;
    const QVector<SocioDeCentro> socios = sociosDeCentro(2000);
    const SocioDeCentro &cliente = socios[1234], &otro = socios[321];
    const QVector<ArticuloDeTienda> articulos = articulosDeTienda(5000);
    QRandomGenerator rng(20261222);
    db.startTransaction();
    llenarCentro(db, socios);
    llenarTienda(db, articulos);
    {
        Table fpago(db, QStringLiteral("fpago.DB"));
        fpago.open();
        if (!fpago.findKey({1.0})) {
            fpago.append();
            fpago[QStringLiteral("Codigo")].setValue(1.0);
        } else {
            fpago.edit();
        }
        fpago[QStringLiteral("Nombre")].setValue(QStringLiteral("CONTADO"));
        fpago[QStringLiteral("Caja")].setValue(QStringLiteral("S"));
        fpago.post();
    }
    // the other customers' notes before, between and after
    int numero = 1;
    for (int k = 0; k < kOtherNotes; ++k) {
        int i = int(rng.bounded(socios.size()));
        if (i == 1234 || i == 321)
            ++i;
        fillNotes(db, articulos, socios[i], numero++, 1, rng);
    }
    fillNotes(db, articulos, cliente, numero, kNotes, rng);
    numero += kNotes;
    fillNotes(db, articulos, otro, numero, kNotes, rng); // the plain statements' customer
    numero += kNotes;
    db.commit();
    if (world.pg())
        db.execDirect(QStringLiteral("VACUUM ANALYZE"));
    core::Tdm1 dm(db);
    core::dm1 = &dm;

    QElapsedTimer t;
    t.start();
    commercial::SeleccionAlbaranes s;
    {
        commercial::Tdlgalbsel d(cliente.codigo);
        d.todosClick();
        d.accept();
        s = d.seleccion();
    }
    const double seleccion = t.nsecsElapsed() / 1e6;
    Table *fcli = dm.fcli;
    fcli->append();
    fcli->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
    fcli->field(QStringLiteral("Factura")).setValue(1.0);
    fcli->field(QStringLiteral("Fecha")).setValue(QDate(2026, 11, 30));
    fcli->field(QStringLiteral("Cliente")).setValue(cliente.codigo);
    fcli->field(QStringLiteral("Nombre")).setValue(cliente.nombre);
    for (int k = 0; k < 3; ++k) {
        fcli->field(QStringLiteral("Base%1").arg(k + 1)).setValue(s.base[k]);
        fcli->field(QStringLiteral("Iva%1").arg(k + 1)).setValue(s.iva[k]);
        fcli->field(QStringLiteral("Re%1").arg(k + 1)).setValue(s.re[k]);
    }
    fcli->field(QStringLiteral("Fpago1")).setValue(1.0);
    fcli->field(QStringLiteral("Icobro1")).setValue(fcli->field(QStringLiteral("total")).asFloat());
    const QString err = commercial::registrarFactura(dm, commercial::albaranessel);
    const double total = t.nsecsElapsed() / 1e6;
    core::dm1 = nullptr;
    if (!err.trimmed().isEmpty() || s.albaranes.size() != kNotes)
        return failRun(world.engineName(), QStringLiteral("booking failed (%1 notes): %2").arg(s.albaranes.size()).arg(err));
    QSqlQuery marked(db.sql());
    marked.exec(QStringLiteral("SELECT COUNT(*) FROM \"cabalb\" WHERE \"Factura\" = 1 AND \"Cliente\" = %1").arg(cliente.codigo));
    if (!marked.next() || marked.value(0).toInt() != kNotes)
        return failRun(world.engineName(), QStringLiteral("the booking marked %1 notes").arg(marked.value(0).toInt()));

    // the same reads, sums and writes as prepared statements in one transaction
    QElapsedTimer p;
    p.start();
    db.sql().transaction();
    QSqlQuery notas(db.sql()), marca(db.sql()), coste(db.sql()), caja(db.sql()), cont(db.sql()), fra(db.sql());
    notas.prepare(QStringLiteral("SELECT \"Serie\", \"Albaran\", \"Base1\", \"Base2\", \"Base3\" FROM \"cabalb\" "
                                 "WHERE \"Cliente\" = ? AND \"Serief\" IS NULL AND (\"Factura\" IS NULL OR \"Factura\" = 0) "
                                 "ORDER BY \"Cliente\", \"Fecha\""));
    notas.addBindValue(otro.codigo);
    notas.exec();
    QList<double> numeros;
    double bases[3] = {0, 0, 0};
    while (notas.next()) {
        numeros << notas.value(1).toDouble();
        for (int k = 0; k < 3; ++k)
            bases[k] += notas.value(2 + k).toDouble();
    }
    marca.prepare(QStringLiteral("UPDATE \"cabalb\" SET \"Serief\" = 'A', \"Factura\" = 2, \"Fechafac\" = ?, \"Marca\" = 'F' "
                                 "WHERE \"Serie\" = 'A' AND \"Albaran\" = ? AND \"Serief\" IS NULL"));
    coste.prepare(QStringLiteral("SELECT SUM(\"Pcoste\" * \"Cantidad\") FROM \"linalb\" WHERE \"Serie\" = 'A' AND \"Albaran\" = ?"));
    double costeventa = 0;
    int marcadas = 0, costes = 0;
    for (double n : numeros) {
        marca.addBindValue(QDate(2026, 11, 30));
        marca.addBindValue(n);
        marca.exec();
        marcadas += marca.numRowsAffected();
        coste.addBindValue(n);
        coste.exec();
        if (coste.next() && !coste.value(0).isNull()) {
            costeventa += coste.value(0).toDouble();
            ++costes;
        }
        coste.finish();
    }
    caja.prepare(QStringLiteral("INSERT INTO \"caixa\" (\"Autonum\", \"Fecha\", \"Concept\", \"Debe\", \"Tipo\", \"Serie\", "
                                "\"Numero\", \"Fpago\") VALUES ((SELECT COALESCE(MAX(\"Autonum\"), 0) + 1 FROM \"caixa\"), "
                                "?, 'COBRO FRA', ?, 'F', 'A', 2, 1)"));
    caja.addBindValue(QDate(2026, 11, 30));
    caja.addBindValue(bases[0] * 1.21 + bases[1] * 1.10 + bases[2] * 1.04);
    const bool cajaOk = caja.exec();
    const bool contOk = cont.exec(QStringLiteral("UPDATE \"params\" SET \"FACTURAA\" = 3")) && cont.numRowsAffected() > 0;
    fra.prepare(QStringLiteral("INSERT INTO \"factucli\" (\"Serie\", \"Factura\", \"Fecha\", \"Cliente\", \"Base1\", \"Base2\", "
                               "\"Base3\", \"Iva1\", \"Iva2\", \"Iva3\", \"Benef\") VALUES ('A', 2, ?, ?, ?, ?, ?, 21, 10, 4, ?)"));
    fra.addBindValue(QDate(2026, 11, 30));
    fra.addBindValue(otro.codigo);
    for (double b : bases)
        fra.addBindValue(b);
    fra.addBindValue(bases[0] + bases[1] + bases[2] - costeventa);
    const bool fraOk = fra.exec();
    db.sql().commit();
    const double plano = p.nsecsElapsed() / 1e6;
    if (numeros.size() != kNotes || marcadas != kNotes || costes != kNotes || !cajaOk || !contOk || !fraOk)
        return failRun(world.engineName(), QStringLiteral("the plain statements read %1 notes, marked %2, costed %3")
                                            .arg(numeros.size())
                                            .arg(marcadas)
                                            .arg(costes));

    std::printf("%s: invoice over %d notes: selection (all + OK) %.1f ms, with the booking %.1f ms (goal < 1000 ms); "
                "same reads, sums and writes as prepared statements in one transaction: %.1f ms; ratio %.1f\n",
                world.engineName(), kNotes, seleccion, total, plano, plano > 0 ? total / plano : 0.0);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (BenchEngine e : benchEngines())
        runOn(e);
    return benchFailed() ? 1 : 0;
}
