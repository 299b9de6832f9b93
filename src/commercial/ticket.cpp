/*
 * Builds the receipt of a cash sale and sends it to a ticket printer. leeTicket gathers the
 * centre, the sale header, its lines and its two payments from the data module. piezasTicket
 * renders them as encoded printer lines with fixed columns and ends with the drawer pulse.
 * enviaTicket writes those pieces in order to a byte sink. bytesTicket joins the same pieces into
 * one buffer.
 */
#include "commercial/ticket.h"
#include "commercial/ventas.h"

#include "engine/money.h"
#include "core/datamodule/datamodule.h"
#include "engine/values.h"
#include "platform/winlatin.h"

namespace commercial {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxLinea = 255; // the line buffer of the printout

QString izq(const QString &s, int n) { return s.rightJustified(n, QLatin1Char(' ')); } // blanks before
QString der(const QString &s, int n) { return s.leftJustified(n, QLatin1Char(' ')); } // blanks after
QString dinero(double v) { return engine::formatMoney(v); }

// Each piece is cut to kMaxLinea characters before it is encoded, so a longer piece loses its
// tail, CR LF included.
QByteArray pieza(const QString &text) { return platform::winlatin::encode(text.left(kMaxLinea)); }

// The text is padded to 29, then come three blanks and the amount right-aligned in 7, 39
// characters in all. The padding never cuts, so a longer text or amount widens the line.
QString importeLinea(const QString &texto, double importe)
{
    return der(texto, 29) + QStringLiteral("   ") + izq(dinero(importe), 7) + kCrLf;
}

} // namespace

QList<QByteArray> piezasTicket(const DatosTicket &d)
{
    QList<QByteArray> out;
    const QString esc = QStringLiteral("\x1b");
    const QString regla = QString(40, QLatin1Char('-')) + kCrLf;
    // double height and width for the name, then back to the small font
    out << pieza(esc + QStringLiteral("!1") + d.nombre + esc + QStringLiteral("!") + QChar(1) + kCrLf);
    out << pieza(d.cif + kCrLf);
    out << pieza(d.direccion + kCrLf);
    out << pieza(kCrLf);
    out << pieza(QStringLiteral("FACTURA CONTADO: ") + engine::formatNumber(d.albaran, QStringLiteral("#####"))
                 + QLatin1Char(' ') + d.serie + kCrLf);
    out << pieza(d.momento.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ")
                 + d.momento.time().toString(QStringLiteral("HH:mm:ss")) + kCrLf);
    out << pieza(QStringLiteral("Cliente ") + QString::number(qint64(d.cliente)) + kCrLf);
    out << pieza(regla);
    out << pieza(QStringLiteral("     Descripcion                 Importe  ") + kCrLf);
    out << pieza(regla);
    for (const LineaTicket &l : d.lineas) {
        // The quantity takes 4, the concept is cut to 25 and the amount takes 7: 4+1+25+2+7 = 39
        // columns. Only the concept is cut; the numbers are padded but never shortened.
        out << pieza(izq(dinero(l.cantidad), 4) + QLatin1Char(' ') + der(l.concepto.left(25), 25)
                     + QStringLiteral("  ") + izq(dinero(l.importe), 7) + kCrLf);
        // A second line with quantity x unit price appears only when the quantity is not exactly
        // 1, for example a quantity of 3.
        if (l.cantidad != 1)
            out << pieza(QStringLiteral("   ") + izq(engine::formatNumber(l.cantidad, QStringLiteral("##")), 2)
                         + QStringLiteral(" x ") + izq(dinero(l.precio), 7) + kCrLf);
    }
    out << pieza(QStringLiteral(" ") + kCrLf);
    out << pieza(importeLinea(QStringLiteral("TOTAL.. (Iva incluido).."), d.total));
    for (int i = 0; i < 2; ++i)
        out << pieza(QStringLiteral(" ") + kCrLf);
    // Each payment method prints only when it collected something; an amount of 0 drops its line.
    if (d.icobro1 != 0)
        out << pieza(importeLinea(d.nomfpago1, d.icobro1));
    if (d.icobro2 != 0)
        out << pieza(importeLinea(d.nomfpago2, d.icobro2));
    for (int i = 0; i < 6; ++i)
        out << pieza(QStringLiteral(" ") + kCrLf);
    // the drawer: pin 2, 100 x 2 ms on, 250 x 2 ms off
    out << QByteArray("\x1bp\x00\x64\xfa", 5);
    return out;
}

QByteArray bytesTicket(const DatosTicket &d)
{
    QByteArray all;
    for (const QByteArray &p : piezasTicket(d))
        all += p;
    return all;
}

DatosTicket leeTicket(core::Tdm1 &dm, const QDateTime &momento)
{
    auto s = [](engine::DataSet *ds, const char *f) { return ds->field(QString::fromLatin1(f)).asString(); };
    auto n = [](engine::DataSet *ds, const char *f) { return ds->field(QString::fromLatin1(f)).asFloat(); };
    DatosTicket d;
    d.nombre = s(dm.params, "NOMBRE");
    d.cif = s(dm.params, "CIF");
    d.direccion = s(dm.params, "DIRECCION");
    // The header is the module's current sale, and its Serie and Albaran select the lines below,
    // so it must stand on the sale being printed.
    engine::Table *alb = &cabeceraVenta(dm);
    d.albaran = n(alb, "Albaran");
    d.serie = s(alb, "Serie");
    d.momento = momento;
    d.cliente = n(alb, "Cliente");
    d.total = n(alb, "total");
    // the sale's lines in the order of their table, read apart from the module's cursor
    auto lineas = dm.ownTable(QStringLiteral("lalb"));
    lineas->open();
    lineas->setRange({d.serie, d.albaran}, {d.serie, d.albaran});
    for (lineas->first(); !lineas->eof(); lineas->next())
        d.lineas << LineaTicket{n(lineas.get(), "Cantidad"), s(lineas.get(), "Concepto"), n(lineas.get(), "Precio"),
                                n(lineas.get(), "importe")};
    d.nomfpago1 = s(dm.fcli, "nomfpago1");
    d.nomfpago2 = s(dm.fcli, "nomfpago2");
    d.icobro1 = n(dm.fcli, "Icobro1");
    d.icobro2 = n(dm.fcli, "Icobro2");
    return d;
}

// Stops at the first failed write and returns false with the sink's error. Pieces already written
// are not taken back, so the printer may have received part of a ticket.
bool enviaTicket(const QList<QByteArray> &piezas, platform::ByteSink &sink, QString *error)
{
    for (const QByteArray &p : piezas)
        if (!sink.write(p, error))
            return false;
    return true;
}

} // namespace commercial
