/*
 * Books and deletes hand-made invoices made from delivery notes, and fills an invoice record from
 * a note's header. registrarFactura checks the series, number, date and payments. It then, in one
 * transaction, marks the notes, takes the advance from the member, writes the cash-book lines,
 * receivables and series counter, and posts the invoice record last. deshacerFactura undoes those
 * bookings for the invoice the record stands on. It refuses when a member receipt of the same
 * series and number would make the bookings impossible to tell apart. The invoice's own refusals
 * are thrown as Rechazo, so they can be told apart from database failures.
 */
#include "commercial/facturas.h"

#include "billing/documentos.h"
#include "billing/lineacaja.h"
#include "commercial/albsel.h"
#include "commercial/cobroventa.h"
#include "commercial/vencimientos.h"
#include "commercial/ventas.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QDate>
#include <cmath>

namespace commercial {

using engine::Filter;

namespace {

double num(const engine::DataSet &ds, const char *f) { return ds.field(QString::fromLatin1(f)).asFloat(); }
QString str(const engine::DataSet &ds, const char *f) { return ds.field(QString::fromLatin1(f)).asString(); }
void put(engine::DataSet &ds, const char *f, const QVariant &v) { ds.field(QString::fromLatin1(f)).setValue(v); }

// Amounts are compared as whole cents after rounding to 2 decimals. For example, 12.34 gives 1234.
qint64 centimos(double v) { return std::llround(core::redondea(v, 2) * 100); }

// Only leading spaces are removed: " A" gives "A", and trailing spaces stay.
QString sinBlancos(QString s)
{
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return s;
}

// A booking refused by the invoice's own rules: its reason is told as it stands.
class Rechazo : public engine::DbError {
public:
    explicit Rechazo(const QString &motivo) : engine::DbError(engine::ErrorKind::Other, motivo) {}
};
[[noreturn]] void falla(const QString &motivo) { throw Rechazo(motivo); }

// The counter of a series in PARAMS ("" for a series that has none).
QString contador(const QString &serie)
{
    // Only series A, B and C have counters (FACTURAA, FACTURAB, FACTURAC). Any other series gives
    // empty, which registrarFactura refuses.
    if (serie == QLatin1String("A") || serie == QLatin1String("B") || serie == QLatin1String("C"))
        return QStringLiteral("FACTURA") + serie;
    return QString();
}

MetodoVencimientos metodo(engine::Database &db, double codigo)
{
    MetodoVencimientos m;
    engine::Table fp(db, QStringLiteral("fpago.DB"));
    fp.open();
    // A code with no row returns `m` before `existe` is set.
    if (!fp.findKey({codigo}))
        return m;
    m.existe = true;
    m.caja = str(fp, "Caja") == QLatin1String("S");
    m.tipo = str(fp, "Tipo").trimmed();
    m.importefijo = num(fp, "Importefijo");
    m.dias = num(fp, "Dias");
    m.plazos = num(fp, "Plazos");
    // Five pairs of instalment percentage and days, from fields Porcenapla1..5 and Diasapla1..5.
    for (int k = 0; k < 5; ++k) {
        m.porcen[k] = fp.field(QStringLiteral("Porcenapla%1").arg(k + 1)).asFloat();
        m.diasapla[k] = fp.field(QStringLiteral("Diasapla%1").arg(k + 1)).asFloat();
    }
    return m;
}

// Marks the notes as invoiced and returns the cost of their lines.
double marcaAlbaranes(core::Tdm1 &dm, const QStringList &albaranes, const QString &serie, double factura,
                      const QDate &fecha, double cliente)
{
    engine::Database &db = dm.database();
    auto lineas = dm.ownTable(QStringLiteral("lalb"));
    lineas->open();
    double coste = 0;
    for (const QString &entrada : albaranes) {
        QString s;
        double n = 0;
        // One entry that does not parse aborts the booking of all the notes.
        if (!leeEntrada(entrada, &s, &n))
            falla(QStringLiteral("Albarán no válido: ") + entrada);
        // a sale still on a counter-sale screen is that screen's to book
        exigeVentaCerrada(db, s, n);
        const Filter nota = Filter::eq(QStringLiteral("Serie"), s) && Filter::eq(QStringLiteral("Albaran"), n);
        // only a note still not invoiced takes the invoice, in the same statement that marks it
        const Filter libre = nota && sinFacturar() && Filter::eq(QStringLiteral("Cliente"), cliente);
        // The free condition sits in the update's own filter. A note invoiced elsewhere since it
        // was selected matches no row and is left as it stands.
        const qint64 hechas = engine::updateRows(db, QStringLiteral("cabalb.DB"), libre,
                                                 {{QStringLiteral("Serief"), serie},
                                                  {QStringLiteral("Factura"), factura},
                                                  {QStringLiteral("Fechafac"), fecha},
                                                  {QStringLiteral("Marca"), QStringLiteral("F")}});
        // Any count but 1 refuses the note. A free note of this number that belongs to another
        // customer is named as such; any other case, a missing note included, is told as already
        // invoiced.
        if (hechas != 1) {
            const Filter deOtro = nota && sinFacturar() && Filter::ne(QStringLiteral("Cliente"), cliente);
            if (engine::countRows(db, QStringLiteral("cabalb.DB"), deOtro) > 0)
                falla(QStringLiteral("El albarán %1 es de otro cliente").arg(entrada));
            falla(QStringLiteral("Albaran ya está facturado: ") + entrada);
        }
        // The cost of this note's lines is added to the running total.
        lineas->setRange({s, n}, {s, n});
        for (lineas->first(); !lineas->eof(); lineas->next())
            coste += num(*lineas, "impcoste");
    }
    return core::redondea(coste, 2);
}

// The receivables of the pending part in the member receipts; returns the due dates' text.
QString escribeVencimientos(core::Tdm1 &dm, const engine::DataSet &fcli, engine::Table *socio)
{
    // The receivables need the member record and its payment day.
    if (!socio)
        falla(QStringLiteral("Cliente no válido"));
    const QString serie = str(fcli, "Serie");
    const double factura = num(fcli, "Factura");
    const QDate fecha = fcli.field(QStringLiteral("Fecha")).asDate();
    // The split comes from calculaVencimientos, given the pending part, the total, the date, the
    // method in Fpago3 and the member's Diapago.
    const Vencimientos v = calculaVencimientos(num(fcli, "pendiente"), num(fcli, "total"), fecha,
                                               metodo(dm.database(), num(fcli, "Fpago3")), int(num(*socio, "Diapago")));
    auto pena = dm.ownTable(QStringLiteral("pena"));
    pena->open();
    for (const Vencimiento &r : v.recibos) {
        pena->append();
        // A failed field or post leaves the append open; it is cancelled before rethrowing so the
        // table does not stay in insert.
        try {
            put(*pena, "Cliente", num(fcli, "Cliente"));
            put(*pena, "Nomcli", str(fcli, "Nombre"));
            put(*pena, "Fechafra", fecha);
            put(*pena, "Vto", r.vto);
            put(*pena, "Descripcion", descripcionFactura(serie, factura));
            put(*pena, "Factura", factura);
            put(*pena, "Serie", serie);
            put(*pena, "Total", r.total);
            put(*pena, "Pendiente", r.pendiente);
            pena->post();
        } catch (...) {
            if (pena->editing())
                pena->cancel();
            throw;
        }
    }
    return v.vtos;
}

void refresca(core::Tdm1 &dm, std::initializer_list<engine::Table *> tablas)
{
    for (engine::Table *t : tablas)
        try {
            // Null or closed tables are skipped, and refresh failures are ignored.
            if (t && t->active())
                t->refresh();
        } catch (...) {
        }
}

// Deletes every row of `tabla` the filter selects; returns how many.
int borraFiltradas(core::Tdm1 &dm, const QString &tabla, const Filter &f)
{
    auto t = dm.ownTable(tabla);
    t->setFilter(f);
    t->open();
    int n = 0;
    // After each remove() the loop goes back to first() and stops once the filtered view is empty,
    // counting the rows deleted.
    for (t->first(); !t->isEmpty(); t->first()) {
        t->remove();
        ++n;
    }
    return n;
}

} // namespace

// Only the series' first character is kept: series "AB" with 123 gives "A123".
QString entradaAlbaran(const QString &serie, double albaran) { return serie.left(1) + numeroTexto(albaran); }

bool leeEntrada(const QString &entrada, QString *serie, double *albaran)
{
    // Fewer than 2 characters cannot hold a series and a number.
    if (entrada.size() < 2)
        return false;
    bool ok = false;
    // Up to 10 characters after the series are read, trimmed. "A 123" gives "A" and 123, while
    // "AX" is refused.
    const double n = entrada.mid(1, 10).trimmed().toDouble(&ok);
    if (!ok)
        return false;
    *serie = entrada.left(1);
    *albaran = n;
    return true;
}

QString descripcionFactura(const QString &serie, double factura) { return billing::descripcionFactura(serie, factura); }

QString compruebaAnticipo(double anticipo, double acuenta)
{
    // Compared in cents, the advance must lie between 0 and what the member holds. For example,
    // 20.00 against 15.50 is refused.
    if (centimos(anticipo) < 0 || centimos(anticipo) > centimos(acuenta))
        return QStringLiteral("Anticipo no válido");
    return QString();
}

void cabeceraFacturaDeAlbaran(core::Tdm1 &dm, const QString &serie, const engine::DataSet &alb)
{
    engine::Table &fcli = *dm.fcli;
    fcli.cancelRange();
    fcli.append();
    put(fcli, "Serie", serie);
    // The number is the series' counter in the settings row, e.g. FACTURAA for series A.
    put(fcli, "Factura", num(*dm.params, contador(serie).toLatin1().constData()));
    put(fcli, "Fecha", QDate::currentDate());
    put(fcli, "Cliente", num(alb, "Cliente"));
    put(fcli, "Nombre", str(alb, "Nombre"));
    for (const char *f : {"Base1", "Base2", "Base3", "Iva1", "Iva2", "Iva3", "Re1", "Re2", "Re3"})
        put(fcli, f, num(alb, f));
}

void facturaDeAlbaran(core::Tdm1 &dm)
{
    facturanueva = false;
    // The settings row is placed on its first record before its counter is read.
    dm.params->first();
    cabeceraFacturaDeAlbaran(dm, QStringLiteral("A"), *dm.alb);
}

QString registrarFactura(core::Tdm1 &dm, const QStringList &albaranes, double *costeventa)
{
    engine::Table &fcli = *dm.fcli;
    engine::Database &db = dm.database();
    // These checks need nothing written. Each returns its message before the transaction starts.
    if (albaranes.isEmpty())
        return QStringLiteral("No ha seleccionado ningún albarán");
    const QString serie = str(fcli, "Serie");
    const double factura = num(fcli, "Factura");
    const QDate fecha = fcli.field(QStringLiteral("Fecha")).asDate();
    const double cliente = num(fcli, "Cliente");
    const QString campoContador = contador(serie);
    if (campoContador.isEmpty())
        return QStringLiteral("Serie no válida");
    // The number must be whole and above 0, so 0 and 12.5 are refused.
    if (factura <= 0 || factura != std::floor(factura))
        return QStringLiteral("Número de factura no válido");
    if (!fecha.isValid())
        return QStringLiteral("Fecha no válida");
    QString no = compruebaCobro(fcli);
    if (!no.isEmpty())
        return no;
    // an amount taken now is booked in the cash book: its method must go to the cash desk
    for (int k = 1; k <= 2; ++k) {
        if (centimos(num(fcli, k == 1 ? "Icobro1" : "Icobro2")) == 0)
            continue;
        const QVariantList caja = db.lookupValues(QStringLiteral("fpago.DB"), {QStringLiteral("Codigo")},
                                                  {num(fcli, k == 1 ? "Fpago1" : "Fpago2")},
                                                  {QStringLiteral("Codigo"), QStringLiteral("Caja")});
        // A code with no row leaves the Codigo lookup null.
        if (caja.value(0).isNull())
            return QStringLiteral("Forma de pago no existe");
        if (caja.value(1).toString() != QLatin1String("S"))
            return QStringLiteral("Forma de pago no válida");
    }
    QString resultado;
    engine::Table &params = *dm.params;
    try {
        Transaccion t(db);
        // 1. the notes
        const double coste = marcaAlbaranes(dm, albaranes, serie, factura, fecha, cliente);
        if (costeventa)
            *costeventa = coste;
        // 2. the advance, out of what the member holds (read under the member's lock)
        auto socios = dm.ownTable(QStringLiteral("alumnos"));
        socios->open();
        // The member is found by CODIGO. A missing member leaves `socio` null, which is refused
        // only when there is an advance or a pending part.
        engine::Table *socio = socios->locate(QStringLiteral("CODIGO"), cliente) ? socios.get() : nullptr;
        const double anticipo = core::redondea(num(fcli, "Anticipo"), 2);
        if (anticipo != 0) {
            if (!socio)
                falla(QStringLiteral("Anticipo no válido"));
            // Acuenta is checked after edit(), on the amount as it is read under the member's
            // lock.
            socio->edit();
            no = compruebaAnticipo(anticipo, num(*socio, "Acuenta"));
            if (!no.isEmpty())
                falla(no);
            // For example, Acuenta 50 with an advance of 20 leaves 30.
            put(*socio, "Acuenta", core::redondea(num(*socio, "Acuenta") - anticipo, 2));
            socio->post();
        }
        // 3, 4. the payments that go to the cash desk
        std::unique_ptr<engine::Table> caixa;
        for (int k = 1; k <= 2; ++k) {
            const double importe = num(fcli, k == 1 ? "Icobro1" : "Icobro2");
            if (centimos(importe) == 0)
                continue;
            const double fpago = num(fcli, k == 1 ? "Fpago1" : "Fpago2");
            if (!caixa) {
                caixa = dm.ownTable(QStringLiteral("caixa"));
                caixa->open();
            }
            billing::LineaCaja l;
            l.fecha = fecha;
            // The concept is the series without leading spaces, the number and the customer's
            // name, cut to 40 characters.
            l.concepto = (QStringLiteral("COBRO FRA Nº ") + sinBlancos(serie) + numeroTexto(factura) + QLatin1Char(' ')
                          + str(fcli, "Nombre"))
                             .left(40);
            l.debe = importe;
            l.cuenta = core::calculasubcuenta(cliente, db);
            l.tipo = QStringLiteral("F");
            l.tipocta = QStringLiteral("C");
            l.serie = serie;
            l.numero = factura;
            l.fpago = fpago;
            billing::escribeLineaCaja(*caixa, l);
        }
        // 5. the pending part becomes the member's receipts
        QString vtos;
        // Any non-zero pending part, negative included, goes to escribeVencimientos. Otherwise
        // Vtos stays empty.
        if (centimos(num(fcli, "pendiente")) != 0)
            vtos = escribeVencimientos(dm, fcli, socio);
        // 6. the series' counter passes the number
        params.first();
        params.edit();
        if (num(params, campoContador.toLatin1().constData()) <= factura)
            params.field(campoContador).setValue(factura + 1);
        params.post();
        // 7. the invoice record, last
        put(fcli, "Vtos", vtos);
        put(fcli, "Benef", core::redondea(num(fcli, "tbase") - coste, 2));
        fcli.post();
        // The reservation names the invoice and its facturas row by series and number.
        core::confirmaReserva(t, db, core::Reserva{QStringLiteral("la factura %1 %2").arg(sinBlancos(serie), numeroTexto(factura)),
                                                   {core::filaReservada(QStringLiteral("facturas"), {serie, factura})},
                                                   {}});
    } catch (const std::exception &e) {
        try {
            if (params.editing())
                params.cancel();
        } catch (...) {
        }
        // what was not saved goes before a failure of the database; the invoice's own
        // refusals say it themselves
        const QString r = razon(e);
        // A blank reason gives a single space. A Rechazo is told as it stands. Any other failure
        // is prefixed with "No se ha guardado la factura" and the series and number.
        resultado = r.isEmpty()                          ? QStringLiteral(" ")
                    : dynamic_cast<const Rechazo *>(&e) ? r
                                                        : engine::failureText(
                                                              QStringLiteral("No se ha guardado la factura %1 %2.")
                                                                  .arg(sinBlancos(serie), numeroTexto(factura)),
                                                              r, QStringLiteral("\n"));
    }
    // Refreshed whether or not the booking succeeded.
    refresca(dm, {dm.params, dm.alb, dm.caixa, dm.pena, dm.alumnos});
    return resultado;
}

QString deshacerFactura(core::Tdm1 &dm)
{
    engine::Table &fcli = *dm.fcli;
    engine::Database &db = dm.database();
    // Only a record in browse can be deleted; one being typed or edited is refused.
    if (fcli.isEmpty() || fcli.state() != engine::State::Browse)
        return QStringLiteral("No hay ninguna factura");
    const QString serie = str(fcli, "Serie");
    const double factura = num(fcli, "Factura");
    const double cliente = num(fcli, "Cliente");
    // The values as shown are kept so they can be compared after the lock.
    const double anticipo = core::redondea(num(fcli, "Anticipo"), 2);
    const QString fra = descripcionFactura(serie, factura);
    const QString ticket = descripcionTicket(serie, factura);
    const Filter documento = Filter::eq(QStringLiteral("Serie"), serie) && Filter::eq(QStringLiteral("Factura"), factura);
    const Filter suyo = documento && Filter::eq(QStringLiteral("Cliente"), cliente);
    // Rows of this customer's document whose text names it by its invoice or its ticket
    // description.
    auto nombraLa = [&](const QString &campo) {
        return Filter::in(campo, {fra, ticket});
    };
    // a blank text names no document
    auto noLaNombra = [&](const QString &campo) { return Filter::blank(campo) || !nombraLa(campo); };
    QString resultado;
    try {
        Transaccion t(db);
        // the invoice read again under its lock: the one the person chose, as it was shown
        fcli.edit();
        // After edit(), any change in series, number, customer or advance refuses the deletion.
        if (str(fcli, "Serie") != serie || num(fcli, "Factura") != factura || num(fcli, "Cliente") != cliente
            || core::redondea(num(fcli, "Anticipo"), 2) != anticipo)
            falla(QStringLiteral("La factura ha cambiado en otro puesto"));
        // a member receipt of the customer with the same series and number (the receipt, its
        // pending entry or a collection of it): its cash-book lines could not be told from
        // the invoice's
        if (engine::countRows(db, QStringLiteral("recibos.db"), suyo && noLaNombra(QStringLiteral("Descripcion"))) > 0
            || engine::countRows(db, QStringLiteral("pendientea.DB"), suyo && noLaNombra(QStringLiteral("Descripcion")))
                   > 0
            || engine::countRows(db, QStringLiteral("cobrosa.db"), suyo && noLaNombra(QStringLiteral("Concepto"))) > 0)
            falla(QStringLiteral("El cliente tiene un recibo con la misma serie y número que la factura"));
        // 1. the notes are free again
        engine::updateRows(db, QStringLiteral("cabalb.DB"),
                           Filter::eq(QStringLiteral("Serief"), serie) && Filter::eq(QStringLiteral("Factura"), factura),
                           {{QStringLiteral("Serief"), QString()},
                            {QStringLiteral("Fechafac"), QVariant()},
                            {QStringLiteral("Factura"), 0.0},
                            {QStringLiteral("Marca"), QString()}});
        // 2, 3. its pending entries and their collections
        borraFiltradas(dm, QStringLiteral("penda"), suyo && nombraLa(QStringLiteral("Descripcion")));
        // Collections name the document in Concepto, not Descripcion.
        borraFiltradas(dm, QStringLiteral("coba"), suyo && nombraLa(QStringLiteral("Concepto")));
        // 4. its payments and the collections of its receipts in the cash book
        const Filter lineas = Filter::eq(QStringLiteral("Serie"), serie) && Filter::eq(QStringLiteral("Numero"), factura);
        // Type "F" lines of the series and number are the invoice's payments. Type "C" lines count
        // only when they are in the customer's account.
        borraFiltradas(dm, QStringLiteral("caixa"), lineas && Filter::eq(QStringLiteral("Tipo"), QStringLiteral("F")));
        borraFiltradas(dm, QStringLiteral("caixa"),
                       lineas && Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C"))
                           && Filter::eq(QStringLiteral("Cuenta"), core::calculasubcuenta(cliente, db)));
        // 5. its receivables, and the advance back to the member
        borraFiltradas(dm, QStringLiteral("pena"), suyo && nombraLa(QStringLiteral("Descripcion")));
        if (anticipo != 0) {
            auto socios = dm.ownTable(QStringLiteral("alumnos"));
            socios->open();
            // When the member is gone, the advance is not returned and the deletion goes on.
            if (socios->locate(QStringLiteral("CODIGO"), cliente)) {
                socios->edit();
                put(*socios, "Acuenta", core::redondea(num(*socios, "Acuenta") + anticipo, 2));
                socios->post();
            }
        }
        // 6. the invoice
        fcli.remove();
        core::confirmaReserva(t, db, core::Reserva{QStringLiteral("el borrado de la factura %1 %2")
                                                       .arg(sinBlancos(serie), numeroTexto(factura)),
                                                   {},
                                                   {}});
    } catch (const std::exception &e) {
        try {
            if (fcli.editing())
                fcli.cancel();
        } catch (...) {
        }
        // Every failure gets the "Error al borrar factura" prefix, the invoice's own refusals
        // included.
        resultado = engine::failureText(QStringLiteral("Error al borrar factura"), razon(e), QStringLiteral("\n"));
    }
    // Each table the deletion touched is refreshed, whether or not it succeeded.
    refresca(dm, {dm.alb, dm.caixa, dm.alumnos, dm.pena, dm.penda, dm.coba, dm.fcli});
    return resultado;
}

} // namespace commercial
