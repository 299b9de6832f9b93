#pragma once
// Rules of the sales delivery notes: the next number of a series, a new note's header,
// the price of a customer's tariff and the stock warning. Booking and deleting lines and
// notes: ventas.h.

#include <QString>

namespace engine {
class DataSet;
class Table;
}
namespace core {
class Tdm1;
}

namespace commercial {

// The price tariff of the customer of the delivery note in hand (empty: Pventa).
inline QString tarifacli;

// The number a new note of the series takes: the highest of that series, as the database
// holds it now, + 1.
double siguienteAlbaran(core::Tdm1 &dm, const QString &serie);
// Appends a new delivery note of the series to the module's headers: its next number,
// today, the bands' rates and surcharges from the settings.
void nuevoAlbaran(core::Tdm1 &dm, const QString &serie);

// A member's price tariff as the notes use it: empty for tariff "1".
QString tarifaCliente(const QString &tarifa);
// The price of an article (its record) for a tariff: "2" Pventa2, "3" Pventa3, else Pventa.
double precioCliente(const engine::DataSet &articulo, const QString &tarifacli);

// Whether a line leaves its article short: the quantity is above 0, the article keeps
// stock, and its stock, with what the line already took back (when it was already booked
// on this article), does not cover the quantity.
bool faltaStock(bool cstock, double stock, double cantidadAntes, double cantidad);


} // namespace commercial
