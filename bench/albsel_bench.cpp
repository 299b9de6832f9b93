// One invoice over 1,000 delivery notes of 5 lines each on SQLite (run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/albsel_bench). What the operator waits for: the
// note selection opened on the customer, "Seleccionar todos" and OK (the bases summed from
// zero over the marked notes), then the invoice's booking over the chosen notes (each note
// marked as invoiced, its lines' cost summed, the cash-book line, the counter, the
// invoice). Goal: under 1 s. Printed beside it: the same reads, sums and writes as prepared
// statements in one transaction, and the ratio. Figures are in bench/README.md.

#include "commercial/facturas.h"
#include "commercial/forms/albseldlg.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace engine;

namespace {

constexpr int kNotes = 1000;
constexpr int kLines = 5;
constexpr double kCliente = 7;

void fillNotes(Database &db, double cliente, int first)
{
    Table cab(db, QStringLiteral("cabalb.DB"));
    Table lin(db, QStringLiteral("linalb.DB"));
    cab.open();
    lin.open();
    for (int n = first; n < first + kNotes; ++n) {
        cab.append();
        cab[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
        cab[QStringLiteral("Albaran")].setValue(double(n));
        cab[QStringLiteral("Fecha")].setValue(QDate(2026, 1, 1).addDays(n % 300));
        cab[QStringLiteral("Cliente")].setValue(cliente);
        cab[QStringLiteral("Nombre")].setValue(QStringLiteral("ANA PEREZ"));
        cab[QStringLiteral("Base1")].setValue(kLines * 10.0);
        cab[QStringLiteral("Iva1")].setValue(21.0);
        cab[QStringLiteral("Iva2")].setValue(10.0);
        cab[QStringLiteral("Iva3")].setValue(4.0);
        cab[QStringLiteral("Factura")].setValue(0.0);
        cab.post();
        for (int l = 1; l <= kLines; ++l) {
            lin.append();
            lin[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
            lin[QStringLiteral("Albaran")].setValue(double(n));
            lin[QStringLiteral("Numlin")].setValue(double(l));
            lin[QStringLiteral("Ref")].setValue(QStringLiteral("R%1").arg(l));
            lin[QStringLiteral("Cantidad")].setValue(1.0);
            lin[QStringLiteral("Precio")].setValue(10.0);
            lin[QStringLiteral("Pcoste")].setValue(4.0);
            lin[QStringLiteral("Iva")].setValue(21.0);
            lin.post();
        }
    }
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
        Table socios(db, QStringLiteral("alumnos.DB"));
        socios.open();
        socios.append();
        socios[QStringLiteral("CODIGO")].setValue(kCliente);
        socios[QStringLiteral("NOMBRE")].setValue(QStringLiteral("ANA PEREZ"));
        socios.post();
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
    fillNotes(db, kCliente, 1);
    fillNotes(db, kCliente + 1, 1 + kNotes); // the baseline's customer
    db.commit();
    core::Tdm1 dm(db);
    core::dm1 = &dm;

    QElapsedTimer t;
    t.start();
    commercial::SeleccionAlbaranes s;
    {
        commercial::Tdlgalbsel d(kCliente);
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
    fcli->field(QStringLiteral("Cliente")).setValue(kCliente);
    fcli->field(QStringLiteral("Nombre")).setValue(QStringLiteral("ANA PEREZ"));
    for (int k = 0; k < 3; ++k) {
        fcli->field(QStringLiteral("Base%1").arg(k + 1)).setValue(s.base[k]);
        fcli->field(QStringLiteral("Iva%1").arg(k + 1)).setValue(s.iva[k]);
        fcli->field(QStringLiteral("Re%1").arg(k + 1)).setValue(s.re[k]);
    }
    fcli->field(QStringLiteral("Fpago1")).setValue(1.0);
    fcli->field(QStringLiteral("Icobro1")).setValue(fcli->field(QStringLiteral("total")).asFloat());
    const QString e = commercial::registrarFactura(dm, commercial::albaranessel);
    const double total = t.nsecsElapsed() / 1e6;
    if (!e.trimmed().isEmpty() || s.albaranes.size() != kNotes) {
        std::fprintf(stderr, "booking failed (%lld notes): %s\n", qlonglong(s.albaranes.size()), qPrintable(e));
        return 1;
    }

    // the same reads, sums and writes as prepared statements in one transaction
    QElapsedTimer p;
    p.start();
    db.sql().transaction();
    QSqlQuery notas(db.sql()), marca(db.sql()), coste(db.sql()), caja(db.sql()), cont(db.sql()), fra(db.sql());
    notas.prepare(QStringLiteral("SELECT \"Serie\", \"Albaran\", \"Base1\", \"Base2\", \"Base3\" FROM \"cabalb\" "
                                 "WHERE \"Cliente\" = ? AND \"Serief\" IS NULL AND (\"Factura\" IS NULL OR \"Factura\" = 0) "
                                 "ORDER BY \"Cliente\", \"Fecha\""));
    notas.addBindValue(kCliente + 1);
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
    for (double n : numeros) {
        marca.addBindValue(QStringLiteral("2026-11-30"));
        marca.addBindValue(n);
        marca.exec();
        coste.addBindValue(n);
        coste.exec();
        if (coste.next())
            costeventa += coste.value(0).toDouble();
        coste.finish();
    }
    caja.prepare(QStringLiteral("INSERT INTO \"caixa\" (\"Autonum\", \"Fecha\", \"Concept\", \"Debe\", \"Tipo\", \"Serie\", "
                                "\"Numero\", \"Fpago\") VALUES ((SELECT COALESCE(MAX(\"Autonum\"), 0) + 1 FROM \"caixa\"), "
                                "'2026-11-30', 'COBRO FRA', ?, 'F', 'A', 2, 1)"));
    caja.addBindValue(bases[0] * 1.21);
    caja.exec();
    cont.exec(QStringLiteral("UPDATE \"params\" SET \"FACTURAA\" = 3"));
    fra.prepare(QStringLiteral("INSERT INTO \"factucli\" (\"Serie\", \"Factura\", \"Fecha\", \"Cliente\", \"Base1\", \"Iva1\", "
                               "\"Benef\") VALUES ('A', 2, '2026-11-30', ?, ?, 21, ?)"));
    fra.addBindValue(kCliente + 1);
    fra.addBindValue(bases[0]);
    fra.addBindValue(bases[0] - costeventa);
    fra.exec();
    db.sql().commit();
    const double plano = p.nsecsElapsed() / 1e6;
    if (numeros.size() != kNotes)
        std::fprintf(stderr, "baseline saw %lld notes\n", qlonglong(numeros.size()));

    std::printf("invoice over %d notes of %d lines: selection (all + OK) %.1f ms, with the booking %.1f ms (goal < 1000 ms)\n",
                kNotes, kLines, seleccion, total);
    std::printf("same reads, sums and writes as prepared statements in one transaction: %.1f ms; ratio %.1f\n", plano,
                plano > 0 ? total / plano : 0.0);
    core::dm1 = nullptr;
    return 0;
}
