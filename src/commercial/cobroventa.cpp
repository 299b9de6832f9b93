/*
 * Charges a counter sale. preparaFactura builds a series "C" invoice record from the sale's header
 * and names the sale in a VentaACobrar. registrarVenta checks the payments and their methods, then
 * books, in one transaction, the note as invoiced, the sold passes, the cash-book lines, a pending
 * entry, the counter and the invoice. It sets `perdida` when the note is gone or already invoiced.
 * The booking is confirmed through core::confirmaReserva under a name that ventaPerdida can later
 * recognise as this desk's own.
 */
#include "commercial/cobroventa.h"
#include "commercial/facturas.h"

#include "billing/documentos.h"
#include "billing/lineacaja.h"
#include "commercial/ventas.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QDate>
#include <cmath>

namespace commercial {

namespace {

double num(const engine::DataSet &ds, const char *f) { return ds.field(QString::fromLatin1(f)).asFloat(); }
QString str(const engine::DataSet &ds, const char *f) { return ds.field(QString::fromLatin1(f)).asString(); }
void put(engine::DataSet &ds, const char *f, const QVariant &v) { ds.field(QString::fromLatin1(f)).setValue(v); }

// Rounds to 4 decimals so that compruebaCobro's equality tests ignore float noise. For example,
// 10.00004 becomes 10.0.
double cuatro(double v) { return std::round(v * 10000.0) / 10000.0; }

// The sold passes go onto the member's passes: more uses on one held, else a new one.
void pasaBonos(core::Tdm1 &dm, double cliente, const QString &serie, double albaran)
{
    // The lines and passes are read in tables of their own; the range holds the lines of this one
    // note.
    auto lineas = dm.ownTable(QStringLiteral("lalb"));
    lineas->open();
    lineas->setRange({serie, albaran}, {serie, albaran});
    auto bonos = dm.ownTable(QStringLiteral("lsocbon"));
    bonos->open();
    for (lineas->first(); !lineas->eof(); lineas->next()) {
        if (str(*lineas, "Bono") != QLatin1String("S"))
            continue;
        const QString ref = str(*lineas, "Ref").trimmed();
        bool ok = false;
        // A pass line's Ref must parse as a number, the pass code. Any other text aborts the whole
        // booking with a DbError.
        const double codigob = ref.toDouble(&ok);
        if (!ok)
            throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("Bono no existe: ") + ref);
        const double cantidad = num(*lineas, "Cantidad");
        // lsocbon is looked up by member then pass code. A held pass gains the sold quantity: Max
        // 10 with 5 sold gives 15.
        if (bonos->findKey({cliente, codigob})) {
            bonos->edit();
            put(*bonos, "Max", num(*bonos, "Max") + cantidad);
        } else {
            bonos->append();
            put(*bonos, "Codigo", cliente);
            put(*bonos, "Codigob", codigob);
            put(*bonos, "Max", cantidad);
        }
        // One post() serves both the edit and the append branch.
        bonos->post();
    }
}

} // namespace

double costeVenta(engine::DataSet &lineas)
{
    double coste = 0;
    for (lineas.first(); !lineas.eof(); lineas.next())
        coste += num(lineas, "impcoste");
    // Each line's impcoste is added in order, and the sum is rounded to 2 decimals at the end.
    return core::redondea(coste, 2);
}

VentaACobrar preparaFactura(core::Tdm1 &dm, double coste)
{
    engine::Table &fcli = *dm.fcli;
    engine::Table &alb = cabeceraVenta(dm);
    // Appends the series "C" record, so `fcli` is in insert from here on.
    cabeceraFacturaDeAlbaran(dm, QStringLiteral("C"), alb);
    put(fcli, "Icobro1", num(fcli, "total"));
    put(fcli, "Icobro2", 0.0);
    // The series and number are read from the header now, so registrarVenta can find the note by
    // its key even if the screen's header moves away from it.
    return VentaACobrar{str(alb, "Serie"), num(alb, "Albaran"), coste};
}

QString compruebaCobro(const engine::DataSet &fcli)
{
    // Every term is rounded to 4 decimals before comparing. acobrar 50 with payments 30 and 0 and
    // pendiente 20 passes. Payments 55 and 0 with pendiente -5 also add up to 50, but are refused
    // because the pending part is negative.
    const double acobrar = cuatro(num(fcli, "acobrar"));
    const double pagado = cuatro(cuatro(num(fcli, "Icobro1")) + cuatro(num(fcli, "Icobro2")));
    const double pendiente = cuatro(num(fcli, "pendiente"));
    // more paid than there is to collect would leave a negative pending part, and a payment
    // taken back on an amount owed would book money out of the cash desk and owe more than
    // the invoice
    const bool devolucion = cuatro(num(fcli, "Icobro1")) < 0 || cuatro(num(fcli, "Icobro2")) < 0;
    // When acobrar is negative, only the sum must agree, so negative payments and pending parts
    // are allowed there.
    if (acobrar != cuatro(pagado + pendiente) || (acobrar >= 0 && (pendiente < 0 || devolucion)))
        return QStringLiteral("Importe de cobro no válido");
    return QString();
}

QString numeroTexto(double n)
{
    // Whole values below 1e15 print through qint64, so 57.0 gives "57". Other values use
    // QString::number, so 57.5 gives "57.5".
    return n == std::floor(n) && std::abs(n) < 1e15 ? QString::number(qint64(n)) : QString::number(n);
}

QString descripcionTicket(const QString &serie, double factura) { return billing::descripcionTicket(serie, factura); }

namespace {

// The sale's note as a booked row, and its payment as a booking is named.
QString filaVenta(const QString &serie, double albaran)
{
    // The cabalb row keyed by series and number, as the reservation names it.
    return core::filaReservada(QStringLiteral("cabalb"), {serie, albaran});
}

QString cobroDeVenta(const QString &serie, double albaran)
{
    // The series is trimmed: "C " and 12 give "el cobro de la venta C 12".
    return QStringLiteral("el cobro de la venta %1 %2").arg(serie.trimmed(), numeroTexto(albaran));
}

} // namespace

QString ventaPerdida(engine::Database &db, const QString &serie, double albaran, bool borrada)
{
    // this desk's own payment, whose answer was lost, is not another desk's
    if (const auto propia = core::yaReservada(db, filaVenta(serie, albaran), cobroDeVenta(serie, albaran),
                                              QStringLiteral("No se ha vuelto a cobrar.")))
        return propia->message();
    return QStringLiteral("La venta %1 %2").arg(serie.trimmed(), numeroTexto(albaran))
           + (borrada ? QStringLiteral(" ya no existe: se ha borrado en otro puesto. No se ha cobrado.")
                      : QStringLiteral(" ya está facturada en otro puesto. No se ha cobrado."));
}

QString registrarVenta(core::Tdm1 &dm, VentaACobrar &venta)
{
    engine::Table &fcli = *dm.fcli;
    engine::Table &alb = cabeceraVenta(dm);
    // The amounts are checked before anything is read from the database.
    const QString no = compruebaCobro(fcli);
    if (!no.isEmpty())
        return no;
    // Prefix for the failures below; a refusal of the sale itself is told without it.
    const QString noCobrada = QStringLiteral("No se ha cobrado la venta %1 %2.").arg(venta.serie.trimmed(), numeroTexto(venta.albaran));
    // money taken needs the method it was taken with: the cash book depends on it
    try {
        for (int k = 1; k <= 2; ++k) {
            const engine::Field &fpago = fcli.field(k == 1 ? QStringLiteral("Fpago1") : QStringLiteral("Fpago2"));
            // A payment of 0 needs no method.
            if (num(fcli, k == 1 ? "Icobro1" : "Icobro2") == 0)
                continue;
            // A null method, or a code with no fpago row, refuses with nothing written yet.
            if (fpago.isNull()
                || !dm.database()
                        .lookupValue(QStringLiteral("fpago.DB"), {QStringLiteral("Codigo")}, {fpago.asFloat()},
                                     QStringLiteral("Codigo"))
                        .isValid())
                return QStringLiteral("Forma de pago no existe");
        }
    } catch (const std::exception &e) {
        // the methods cannot be read (the server is gone): nothing is charged
        return engine::failureText(noCobrada, e);
    }
    // Marks the sale lost and builds the "deleted elsewhere" refusal. It is thrown, so the rest of
    // the booking is abandoned.
    const auto borrada = [&] {
        venta.perdida = true;
        return engine::DbError(engine::ErrorKind::Other, ventaPerdida(dm.database(), venta.serie, venta.albaran, true),
                               QStringLiteral("cabalb"));
    };
    QString resultado;
    // Declared outside the try so that the catch can cancel an edit left open on the note.
    std::unique_ptr<engine::Table> nota;
    bool reservada = false;
    try {
        nota = dm.ownTable(QStringLiteral("alb"));
        nota->open();
        Transaccion t(dm.database());
        const QString serie = str(fcli, "Serie");
        const double factura = num(fcli, "Factura");
        const QDate fecha = fcli.field(QStringLiteral("Fecha")).asDate();
        const double cliente = num(fcli, "Cliente");
        // 1. the sale's own note, read again by its key under its lock (another workstation
        // may have deleted or invoiced it, and the screen's header may stand elsewhere), is
        // invoiced and takes the invoice's customer
        if (venta.albaran == 0 || !nota->findKey({venta.serie, venta.albaran}))
            throw borrada();
        // The key is compared again after edit(), on the row as it is read under the lock.
        nota->edit();
        if (str(*nota, "Serie") != venta.serie || num(*nota, "Albaran") != venta.albaran)
            throw borrada();
        // A note already invoiced gets the "invoiced elsewhere" wording and also sets perdida.
        if (albaranFacturado(*nota)) {
            venta.perdida = true;
            throw engine::DbError(engine::ErrorKind::Other, ventaPerdida(dm.database(), venta.serie, venta.albaran, false),
                                  QStringLiteral("cabalb"));
        }
        // The note takes the invoice's customer and name, not the ones it was sold with.
        put(*nota, "Cliente", cliente);
        put(*nota, "Nombre", str(fcli, "Nombre"));
        put(*nota, "Serief", serie);
        put(*nota, "Factura", factura);
        put(*nota, "Fechafac", fecha);
        put(*nota, "Marca", QStringLiteral("F"));
        nota->post();
        // 2. the passes sold
        pasaBonos(dm, cliente, venta.serie, venta.albaran);
        // 3, 4. the payments that go to the cash desk
        std::unique_ptr<engine::Table> caixa;
        for (int k = 1; k <= 2; ++k) {
            const double importe = num(fcli, k == 1 ? "Icobro1" : "Icobro2");
            if (importe == 0)
                continue;
            const double fpago = num(fcli, k == 1 ? "Fpago1" : "Fpago2");
            // Only a method whose Caja is "S" gets a cash-book line. Amounts paid with other
            // methods are booked on the invoice but write no line.
            const QVariant caja = dm.database().lookupValue(QStringLiteral("fpago.DB"), {QStringLiteral("Codigo")},
                                                            {fpago}, QStringLiteral("Caja"));
            if (caja.toString() != QLatin1String("S"))
                continue;
            // The cash-book table is opened once, on the first payment that needs it.
            if (!caixa) {
                caixa = dm.ownTable(QStringLiteral("caixa"));
                caixa->open();
            }
            billing::LineaCaja l;
            l.fecha = fecha;
            l.concepto = QStringLiteral("VENTA CONTADO Nº ") + numeroTexto(factura);
            l.debe = importe;
            // The account is derived from the customer's code.
            l.cuenta = core::calculasubcuenta(cliente, dm.database());
            l.tipo = QStringLiteral("F");
            l.tipocta = QStringLiteral("C");
            l.serie = serie;
            l.numero = factura;
            l.fpago = fpago;
            billing::escribeLineaCaja(*caixa, l);
        }
        // 5. the unpaid part is collected later like a member's receipt
        const double pendiente = num(fcli, "pendiente");
        // Only a positive pending part writes an entry; 0 or a negative amount writes none.
        if (pendiente > 0) {
            auto penda = dm.ownTable(QStringLiteral("penda"));
            penda->open();
            penda->append();
            put(*penda, "Cliente", cliente);
            put(*penda, "Nomcli", str(fcli, "Nombre"));
            put(*penda, "Fechafra", fecha);
            put(*penda, "Vto", fecha);
            put(*penda, "Descripcion", descripcionTicket(serie, factura));
            put(*penda, "Factura", factura);
            put(*penda, "Serie", serie);
            put(*penda, "Pendiente", pendiente);
            put(*penda, "Total", num(fcli, "total"));
            penda->post();
        }
        // 6. the counter passes a number typed above it
        engine::Table &params = *dm.params;
        params.edit();
        // The counter only moves forward: FACTURAC 40 with invoice 45 gives 46, while invoice 30
        // leaves it at 40.
        if (num(params, "FACTURAC") <= factura)
            put(params, "FACTURAC", factura + 1);
        params.post();
        // 7. the invoice record, last
        put(fcli, "Benef", core::redondea(num(fcli, "tbase") - venta.coste, 2));
        // Posted last, so a failure at any step above leaves the record still in insert.
        fcli.post();
        // should its answer be lost, the cashier is told once it is known
        core::confirmaReserva(t, dm.database(),
                              core::Reserva{cobroDeVenta(venta.serie, venta.albaran),
                                            {filaVenta(venta.serie, venta.albaran)},
                                            [factura = QStringLiteral("%1 %2").arg(serie.trimmed(), numeroTexto(factura))](
                                                bool guardada) {
                                                return guardada ? QStringLiteral("Su factura es la %1.").arg(factura)
                                                                : QString();
                                            }});
        reservada = true;
    } catch (const std::exception &e) {
        // Open edits on the note and the settings are cancelled. Errors while cancelling are
        // swallowed so that the original reason is still reported.
        for (engine::DataSet *ds : {static_cast<engine::DataSet *>(nota.get()), static_cast<engine::DataSet *>(dm.params)})
            try {
                if (ds && ds->editing())
                    ds->cancel();
            } catch (...) {
            }
        // what was not done goes before why, unless the reason is the sale's own account
        const QString r = razon(e);
        // A blank reason gives a single space, which is not empty but says nothing more. A lost
        // sale's reason stands alone. Any other reason gets the "No se ha cobrado" prefix on a
        // line before it.
        resultado = r.isEmpty()       ? QStringLiteral(" ")
                    : venta.perdida ? r
                                                    : engine::failureText(noCobrada, r, QStringLiteral("\n"));
    }
    // Refreshed whether or not the booking succeeded; failures to refresh are ignored.
    for (engine::DataSet *ds : {static_cast<engine::DataSet *>(dm.params), static_cast<engine::DataSet *>(&alb),
                                static_cast<engine::DataSet *>(dm.caixa)})
        try {
            ds->refresh();
        } catch (...) {
        }
    // the screen's header shows the sale booked
    if (reservada)
        try {
            // Only after a booking, and only when the header is not being edited and stands
            // elsewhere, is it moved back to the sale's note.
            if (!alb.editing() && (str(alb, "Serie") != venta.serie || num(alb, "Albaran") != venta.albaran))
                core::localiza(alb, {QStringLiteral("Serie"), QStringLiteral("Albaran")}, {venta.serie, venta.albaran});
        } catch (...) {
        }
    return resultado;
}

} // namespace commercial
