#pragma once
// The bookings of purchase delivery notes: a line saved (stock and supplier orders,
// costs, sale price, the supplier's price row and the note's VAT bases), a line deleted
// and a whole note deleted. Each runs in one transaction that stops at the first error,
// rolls everything back and shows the reason.
//
// Stock moves only for articles kept in stock (`Cstock` "S") on notes with "Actualizar
// stock" (`Stock` "S"); the quantity on supplier order (`Pedipr`) moves with it when the
// note also has `Pedidos` "S":
//   line saved    Stock - old quantity of the old article + new quantity of the new one;
//                 Pedipr + old quantity - new quantity, each result below 0 becoming 0
//   line deleted  Stock - Cantidad, Pedipr + Cantidad
//   note deleted  the same for every line

#include <QString>
#include <memory>
#include <optional>

namespace engine {
class DataSet;
class Table;
}

namespace commercial {

// The line as the line dialog found it when it opened (all empty for a new line).
struct LineaAnterior {
    QString ref;
    double cantidad = 0, precio = 0, pcoste = 0, iva = 0, importe = 0;
};
// The current line of `lcom`; a line being inserted gives an empty one.
LineaAnterior lineaAnterior(const engine::DataSet &lcom);

// The average cost of an article after buying `cantidad` units for `importe` in all
// (`pcoste` each), with `stock` units at `pcostem` before: the weighted average to the
// cent. With no stock (0 or below) the purchase's own unit cost, importe / cantidad, or
// `pcoste` for a quantity of 0: stock already sold below zero has no cost to weigh.
double costeMedio(double stock, double pcostem, double cantidad, double importe, double pcoste);

// What the sale-price question shows: the article as it is ("Actual") and as the
// booking leaves it ("Nuevo"). Only the new sale price is the user's to change.
struct PreguntaPvp {
    QString ref, nombre;
    double pventa = 0, pcostem = 0, upcoste = 0, stock = 0, pedicl = 0;
    double nuevoPventa = 0, nuevoPcostem = 0, nuevoUpcoste = 0, nuevoStock = 0;
};

// ---- the line dialog's rules, on the line being edited in `lcom` of the note `com`

// Leaving the article reference: an empty one, or the one the line had when the dialog
// opened (`refAlAbrir`), changes nothing; an article not in articulo.DB is NoExiste; any
// other fills the line from the article (name, sale price as P.v.p., last cost, the
// rate of its VAT letter) and then from the note's supplier's price row for it, when
// there is one (supplier reference, price, discount, net cost).
enum class Salida { Sigue, NoExiste, NoValida, IvaNoValido };
// The message of a refusal: "Referencia no existe", "referencia no válida", "Tipo de IVA
// no válido".
QString mensaje(Salida s);
Salida salirReferencia(engine::DataSet &lcom, const engine::DataSet &com, const QString &refAlAbrir);
// Leaving the supplier reference: with no reference at all NoValida; with only the
// supplier's one, the note's supplier's price row with it fills the line (its article,
// price, discount and net cost, and the article's name and rate), NoValida when that
// supplier has no such row; with an article reference nothing happens.
Salida salirRefProveedor(engine::DataSet &lcom, const engine::DataSet &com);
// Whether the line may be saved: it names an article (NoValida without a reference,
// NoExiste when articulo.DB has no such article) and its rate is one of the note's
// (IvaNoValido).
Salida comprobarLinea(const engine::DataSet &lcom, const engine::DataSet &com);
// Leaving the discount: with one the net cost is the price less it and cannot be typed;
// returns whether the net cost may be typed.
bool salirDto(engine::DataSet &lcom);
// Leaving the price or the net cost with the price changed from `precioAlEntrar`: with a
// discount the net cost is computed again; without one it follows the price only when it
// still equalled the old price.
void salirPrecio(engine::DataSet &lcom, double precioAlEntrar);

// The bookings of one purchase note: `com` the headers (standing on the note), `lcom`
// its lines (a detail of `com`). Articles and supplier prices are read and written
// through tables of the booking's own, so that no window's cursor moves; the caller
// refreshes its views of them afterwards. Those tables stay open from one line to the next:
// every booking finds its rows by key again and reads each one under its lock.
class AlbaranCompra {
public:
    AlbaranCompra(engine::Table &com, engine::Table &lcom);
    ~AlbaranCompra();

    // Whether saving the line being edited in `lcom` asks to change the article's sale
    // price (the line's price differs from it), with the figures to show. Asked before
    // the booking, so that no question waits while records are locked.
    std::optional<PreguntaPvp> preguntaPvp(const LineaAnterior &antes);

    // Saves the line being edited in `lcom` (inserted or changed), undoing what the line
    // booked before (`antes`) and booking it anew; `nuevoPvp` is the sale price the user
    // chose in the question (none: unchanged). A line whose VAT rate is none of the note's
    // rates is refused ("Tipo de IVA no válido"). On success the line is posted and the
    // note is left in edit. On failure "error al grabar linea" with the reason is shown,
    // nothing is written, and the line and the note are again being edited with the
    // values they had; returns false.
    bool grabarLinea(const LineaAnterior &antes, std::optional<double> nuevoPvp = std::nullopt);

    // Deletes the current line of `lcom`, giving back its stock and taking its amount out
    // of its VAT base; the note is posted and left in edit. False (reason shown, nothing
    // changed) on failure or when there is no line.
    bool borrarLinea();

    // Deletes the current note with all its lines, giving their stock back. An invoiced
    // note (`Factura` not empty) is refused with "Albaran ya está facturado". False
    // (reason shown, nothing changed) on failure.
    bool borrarAlbaran();

private:
    engine::Table &articulos();
    engine::Table &preciosProveedor();

    engine::Table &com_;
    engine::Table &lcom_;
    std::unique_ptr<engine::Table> art_, artp_;
};

} // namespace commercial
