#pragma once
// The booking of a counter sale once its payment is chosen: the sale marked as invoiced,
// the sold passes onto the member's passes, a cash-book line for each payment whose method
// goes to the cash desk, a pending entry for the unpaid part, the invoice counter and the
// invoice record, in one transaction and in that order.

#include <QString>

namespace engine {
class DataSet;
}
namespace core {
class Tdm1;
}

namespace commercial {

// The cost of the sale: the lines' cost amounts.
double costeVenta(engine::DataSet &lineas);
// Appends the series "C" invoice record of the sale's header (`cabeceraVenta`) to `fcli` (its range
// cancelled): number PARAMS FACTURAC, today, the header's customer, bases and rates; the
// whole amount paid with the first method, which is left for the operator to choose, and
// nothing with the second.
void preparaFactura(core::Tdm1 &dm);

// Empty when the payments of the invoice record add up to what is to be collected and,
// on an amount owed, neither exceed it nor are negative; otherwise "Importe de cobro no
// válido".
QString compruebaCobro(const engine::DataSet &fcli);

// Books the sale of the sale's header (`cabeceraVenta`) with the invoice record in insert or edit
// in `fcli`; `costeventa` is the cost of the sale. An amount paid needs a payment method
// that exists ("Forma de pago no existe" otherwise, nothing written). The invoice's
// customer reaches the sale header here. Empty when booked; otherwise the reason (blank when a handler has told it),
// everything rolled back, the invoice record still in insert. The settings, the sale
// header and the cash book are read again in both cases.
QString registrarVenta(core::Tdm1 &dm, double costeventa);

// A document number as text: 57 gives "57".
QString numeroTexto(double n);

// The pending entry's description of a counter-sale invoice: "TICKET Nº:" + series + number.
QString descripcionTicket(const QString &serie, double factura);

} // namespace commercial
