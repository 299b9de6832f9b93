#pragma once
// Rules of the sales documents' lines and of the counter sale: the booking of a line (the
// article's stock, the VAT band of the header, the header), its deletion, the discarding of
// a whole sale, each in one transaction; the start of a counter sale; and the way the
// cursor moves along the columns of the counter sale's line grid.

#include "engine/transaction.h"

#include <QString>
#include <exception>
#include <memory>

namespace engine {
class Database;
class DataSet;
class Table;
}
namespace core {
class Tdm1;
}

namespace commercial {

// One transaction, opened and closed by the same code: rolled back when the scope ends
// without commit(); and the reason of a failure for the user (empty for a silent abort).
using Transaccion = engine::Transaction;
inline QString razon(const std::exception &e) { return engine::failureReason(e); }

// A line of a sales document as booked: what it takes from the stock and adds to a band.
struct LineaVenta {
    QString ref;
    double cantidad = 0;
    double importe = 0;
    double iva = 0;
    bool bono = false; // a pass: no stock
    // the values of a line record (Ref, Cantidad, importe, Iva, Bono "S")
    static LineaVenta de(const engine::DataSet &linea);
};

// What a reference typed on a sale line names: an article (by its reference, else by its
// barcode) or a pass (by its code, when the text is a number).
struct Referencia {
    enum class Tipo { Ninguna, Articulo, Bono };
    Tipo tipo = Tipo::Ninguna;
    QString ref;       // the article's own reference (a barcode typed is replaced by it)
    QString nombre;
    double precio = 0; // sale price / the pass's price
    double pcoste = 0;
    double iva = 0;    // the rate of the article's VAT letter; the normal rate for a pass
    double cantidad = 0; // a pass: its units
    double stock = 0;
    bool cstock = false;
};

// Moves the stock of the articles and the bases of a header for the lines of a sales
// document. Only inside a transaction; errors are thrown. The header must be in edit.
class RegistroLineas {
public:
    explicit RegistroLineas(engine::Database &db);
    ~RegistroLineas();

    // The band of a rate in the header: the first of its own Iva1..Iva3 equal to it (1..3);
    // 0 when none is.
    static int banda(const engine::DataSet &cab, double iva);
    // Empty when the line may be booked; otherwise why not ("Tipo de IVA no válido").
    static QString compruebaLinea(const engine::DataSet &cab, const LineaVenta &l);

    // Gives back what the line took: its quantity to the article's stock, its amount out of
    // its band.
    void quita(engine::DataSet &cab, const LineaVenta &l);
    // Takes the line: its quantity from the stock, its amount into its band.
    void pone(engine::DataSet &cab, const LineaVenta &l);

    // The article of a reference (its Stock, Cstock...), read now; nullptr when none.
    engine::Table *articulo(const QString &ref);
    // Looks a typed reference up, exact and case-sensitive: article reference, article
    // barcode, pass code. The rates are the settings record's IVAN, IVAR, IVAS.
    Referencia busca(const QString &texto, const engine::DataSet &params);

private:
    void mueveStock(const LineaVenta &l, double signo);
    static void mueveBanda(engine::DataSet &cab, const LineaVenta &l, double signo);
    std::unique_ptr<engine::Table> art_;
    std::unique_ptr<engine::Table> barras_;
    std::unique_ptr<engine::Table> bonos_;
};

// Posts the line in edit in `lineas` (its Bono from `bono`), gives back what it was before
// the edit (`antes`, blank for a new line), takes what it is now and posts the header, in
// one transaction. Empty when done; otherwise the reason, nothing written, and the line and
// header are left out of edit (the caller reads them again). A rate that names no band of
// the header refuses the line before anything is written, the line still in edit.
QString grabarLinea(RegistroLineas &r, engine::DataSet &lineas, engine::DataSet &cab, const LineaVenta &antes, bool bono);
// Deletes the current line, giving back its stock and amount; the header posted.
QString borrarLinea(RegistroLineas &r, engine::DataSet &lineas, engine::DataSet &cab);
// Deletes every line of the sale, giving their stock back, then the header.
QString anularVenta(RegistroLineas &r, engine::Table &lineas, engine::DataSet &cab);
// True when the note is invoiced: marked "F", or naming an invoice.
bool albaranFacturado(const engine::DataSet &cab);
// Deletes the current delivery note as anularVenta does (pass lines take no stock back),
// after reading the header again under its lock: a note on a counter-sale screen
// (exigeVentaCerrada), a note whose key changed or one invoiced meanwhile ("Albaran ya
// está facturado") is refused and nothing changes.
QString borrarAlbaran(RegistroLineas &r, engine::Table &lineas, engine::DataSet &cab);

// A counter sale on screen: the screen holds its note, by series and number, from the
// moment the sale starts until it is booked, discarded or the screen closes; the server
// frees it when the workstation stops. Deleting or invoicing the note meanwhile, at this
// desk or another one, meets it.
class VentaAbierta {
public:
    explicit VentaAbierta(engine::Database &db);
    ~VentaAbierta();
    VentaAbierta(const VentaAbierta &) = delete;
    VentaAbierta &operator=(const VentaAbierta &) = delete;
    // Holds the note (the one held before is let go); false when it is held elsewhere.
    bool sujeta(const QString &serie, double albaran);
    void suelta();

private:
    bool sujetaLa(const QString &serie, double albaran) const;

    engine::Database &db_;
    QString serie_;
    double albaran_ = 0;
    bool sujeta_ = false;
};
// Inside the transaction of a deletion or an invoicing of a note: refused with "Registro
// bloqueado" (a DbError naming the sale) while a counter-sale screen holds it; otherwise
// no screen can take it until the transaction ends.
void exigeVentaCerrada(engine::Database &db, const QString &serie, double albaran);

// ---- the counter sale

// The lines of the module's sale header, in a table of their own following it.
std::unique_ptr<engine::Table> lineasVenta(core::Tdm1 &dm, engine::DataSet &cab);
// The header of the counter sale in hand: the sale screen's own table on the notes, so
// that the notes an open browser lists stay what its bar says while a sale is made; the
// module's notes table when no sale screen is open. The payment, its ticket and its
// invoice read the sale there.
engine::Table &cabeceraVenta(core::Tdm1 &dm);
// The sale screen names its header (nullptr: none).
void ponCabeceraVenta(engine::Table *cab);
// Appends a new counter sale (series "C") to the sale's header: number the highest series
// "C" number + 1, today, customer 1 "CLIENTES CONTADO", the bands' rates from the settings.
void nuevaventa(core::Tdm1 &dm);

// Columns of the counter sale's line grid.
namespace colventa {
constexpr int Ref = 0, Concepto = 1, Cantidad = 2, Precio = 3, Dto = 4, Pcoste = 5, Iva = 6, Importe = 7;
}

// The state of the line in hand as the column flow needs it.
struct EstadoLinea {
    bool validada = false;   // its reference was found
    bool refVacia = true;
    bool bono = false;       // a pass line
    int anterior = 0;        // the column last entered
    bool insertando = false; // a new line
    bool modificada = false; // a line in edit or insert with changes
};

enum class EventoColumna { Entrar, Salir };
enum class AccionColumna {
    Ninguna,
    Invalidar,        // the line's reference is under edit again: not validated, stock panel cleared
    BuscarReferencia, // look the reference up
    AvisarStock,      // warn when the stock does not cover the quantity
    Grabar,           // post the line
    GrabarYNueva,     // post the new line and append another
    Volver,           // nothing to post, back to the reference
};
struct PasoColumna {
    int columna = -1; // where the cursor goes (-1: where it is)
    AccionColumna accion = AccionColumna::Ninguna;
};
// What entering or leaving a column does: a line whose reference is not validated always
// goes back to the reference; the description is skipped (forwards from the reference, else
// back to it); the amount goes back to the reference; leaving the reference looks it up,
// leaving the quantity of an article checks the stock, and leaving the cost completes the
// line (posted, and a new line after a new one) and goes back to the reference.
PasoColumna flujoColumna(int columna, EventoColumna evento, const EstadoLinea &e);

} // namespace commercial
