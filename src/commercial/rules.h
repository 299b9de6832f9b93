#pragma once
// Small rules of the shop shared by its documents and masters: the VAT rate of an
// article's band, the sale price of a customer's tariff, the band of a line's rate in a
// document, a price net of its discount, and the column rules of the supplier-price grid.

#include <QString>

namespace commercial {

// The rate of an article's VAT letter: "R" reduced (IVAR), "S" super-reduced (IVAS),
// anything else normal (IVAN).
double tipoIva(const QString &letra, double ivan, double ivar, double ivas);

// The sale price of a customer's tariff: "2" Pventa2, "3" Pventa3, anything else Pventa.
double precioTarifa(const QString &tarifa, double pventa, double pventa2, double pventa3);

// The band (1 to 3) of a line's VAT rate in a document: the first of the header's own
// rates equal to it at 2 decimals; 0 when none is.
int bandaIva(double tipo, double iva1, double iva2, double iva3);

// A price less its discount in percent, the discount rounded to cents:
// precio - redondea(precio * dto / 100, 2).
double netoDescuento(double precio, double dto);

// ---- the supplier-price grid of the article dialog
// Columns: 0 supplier, 1 its name, 2 supplier's reference, 3 list price, 4 discount,
// 5 net cost, 6 last purchase.
namespace colsprov {
constexpr int Proveedor = 0, Nombre = 1, Refp = 2, Pventa = 3, Dto = 4, Pcoste = 5, Ultcompra = 6;
}

// Where the cursor goes when it enters `entrada` coming from `anterior`: a row without a
// valid supplier always goes back to the supplier; the name column is skipped forwards
// (from the supplier) and backwards (to the supplier); the net cost is not typed while
// there is a discount.
int columnaAlEntrar(int entrada, int anterior, bool sinProveedor, bool conDto);

enum class AccionAlSalir { Nada, Coste, CosteYGrabar, Grabar };
// What leaving a column does to a row being edited: leaving the list price with a
// discount computes the net cost; leaving the discount with a discount computes it and
// saves the row; leaving the net cost saves the row.
AccionAlSalir accionAlSalir(int salida, bool editando, bool conDto);

} // namespace commercial
