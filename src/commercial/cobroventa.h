#pragma once
// The booking of a counter sale once its payment is chosen: the sale marked as invoiced,
// the sold passes onto the member's passes, a cash-book line for each payment whose method
// goes to the cash desk, a pending entry for the unpaid part, the invoice counter and the
// invoice record, in one transaction and in that order.

#include <QString>

namespace engine {
class DataSet;
class Database;
}
namespace core {
class Tdm1;
}

namespace commercial {

// The counter sale a payment books: its note by its key (series and number), named when the
// invoice record is prepared, and the cost of its lines.
struct VentaACobrar {
    QString serie;
    double albaran = 0;
    double coste = 0;
    bool cobrada = false; // the payment booked it
    bool perdida = false; // the payment found it deleted or invoiced, elsewhere or by an earlier attempt (ventaPerdida)
};

// What the cashier is told of a sale that another desk deleted (`borrada`) or invoiced
// before it was charged: which sale, and that nothing was charged. A sale this desk's own
// earlier payment invoiced, whose answer was lost, is told as this desk's.
QString ventaPerdida(engine::Database &db, const QString &serie, double albaran, bool borrada);

// The cost of the sale: the lines' cost amounts.
double costeVenta(engine::DataSet &lineas);
// Appends the series "C" invoice record of the sale's header (`cabeceraVenta`) to `fcli` (its range
// cancelled): number PARAMS FACTURAC, today, the header's customer, bases and rates; the
// whole amount paid with the first method, which is left for the operator to choose, and
// nothing with the second. Returns the sale to book: the header's note, with `coste`.
VentaACobrar preparaFactura(core::Tdm1 &dm, double coste);

// Empty when the payments of the invoice record add up to what is to be collected and,
// on an amount owed, neither exceed it nor are negative; otherwise "Importe de cobro no
// válido".
QString compruebaCobro(const engine::DataSet &fcli);

// Books the sale `venta` with the invoice record in insert or edit in `fcli`. An amount paid
// needs a payment method that exists ("Forma de pago no existe" otherwise, nothing
// written). The sale's note is read again by its key under its lock inside the booking,
// wherever the sale's header (`cabeceraVenta`) stands: a note another workstation deleted or
// invoiced meanwhile is refused (`perdida`) and nothing is written. The invoice's customer reaches the
// note here. Empty when booked; otherwise the reason (blank when a handler has told it),
// everything rolled back, the invoice record still in insert. The settings, the sale header
// and the cash book are read again in both cases; once booked, the header stands on the note.
QString registrarVenta(core::Tdm1 &dm, VentaACobrar &venta);

// A document number as text: 57 gives "57".
QString numeroTexto(double n);

// The pending entry's description of a counter-sale invoice: "TICKET Nº:" + series + number.
QString descripcionTicket(const QString &serie, double factura);

} // namespace commercial
