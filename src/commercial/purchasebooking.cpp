/*
 * Books purchase-note lines against the article master, the supplier price rows and the note's
 * three VAT bases. Free functions check and fill a line as the user leaves its reference, supplier
 * reference, discount or price. AlbaranCompra books a completed line, a line deletion or a whole
 * note deletion, each in one transaction, first taking back what the line booked before (a
 * LineaAnterior) and then applying it anew. On failure the transaction is rolled back and the note
 * and line are put back to how they were being edited; screen upkeep after a booking runs through
 * aparte so its errors leave the outcome standing. preguntaPvp computes what an article would
 * become, so a new sale price can be asked for and passed to grabarLinea.
 */
#include "commercial/purchasebooking.h"
#include "commercial/ventas.h"

#include "commercial/rules.h"
#include "controls/asker.h"
#include "core/datamodule/reserva.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QDate>
#include <QVariantList>

namespace commercial {

namespace {

const QString kArticulos = QStringLiteral("articulo.DB");
const QString kArtprov = QStringLiteral("artprov");
const QString kLineas = QStringLiteral("lincom.db");

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// Screen upkeep after a booking (re-reading, back to editing): a failure there is told, the
// booking's outcome stands.
template <class F>
void aparte(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        warn(razon(e));
    }
}

// What was not done and why; for a commit in doubt, that it is not known yet.
void avisar(const QString &texto, const std::exception &e)
{
    warn(engine::failureText(texto, e));
}

double num(const engine::DataSet &t, const char *field) { return t.field(QString::fromLatin1(field)).asFloat(); }
QString str(const engine::DataSet &t, const char *field) { return t.field(QString::fromLatin1(field)).asString(); }
void put(engine::DataSet &t, const char *field, const QVariant &v) { t.field(QString::fromLatin1(field)).setValue(v); }
bool esS(const engine::DataSet &t, const char *field) { return str(t, field) == QLatin1String("S"); }

// The note's part in its lines' bookings.
struct Nota {
    double proveedor = 0;
    QDate fecha;
    bool stock = false, pedidos = false;
    double iva[3] = {0, 0, 0};

    explicit Nota(const engine::DataSet &com)
        : proveedor(num(com, "Proveedor")), fecha(com.field(QStringLiteral("Fecha")).asDate()),
          stock(esS(com, "Stock")), pedidos(esS(com, "Pedidos"))
    {
        for (int k = 0; k < 3; ++k)
            iva[k] = com.field(QStringLiteral("Iva%1").arg(k + 1)).asFloat();
    }
    // The band (1..3) of a line's rate, 0 when the note has no such rate.
    int banda(double tipo) const { return bandaIva(tipo, iva[0], iva[1], iva[2]); }
};

// The purchase note as a booking names it.
QString delAlbaranCompra(const engine::DataSet &com)
{
    return QStringLiteral("del albarán de compra %1 del proveedor %2")
        .arg(str(com, "Albaran").trimmed(), QString::number(qint64(num(com, "Proveedor"))));
}

// The line's values as they stand in `lcom` now.
LineaAnterior lineaActual(const engine::DataSet &lcom)
{
    LineaAnterior l;
    l.ref = str(lcom, "Ref");
    l.cantidad = num(lcom, "Cantidad");
    l.precio = num(lcom, "Precio");
    l.pcoste = num(lcom, "Pcoste");
    l.iva = num(lcom, "Iva");
    l.importe = num(lcom, "importe");
    return l;
}

// Whether the line moves anything besides the VAT bases.
bool mueveExistencias(const LineaAnterior &antes, const LineaAnterior &linea)
{
    return linea.ref != antes.ref || linea.cantidad != antes.cantidad || linea.precio != antes.precio
        || linea.pcoste != antes.pcoste;
}

// Example: 10.004 and 10.00 both round to 10.00 and count as the same price.
bool mismoImporte(double a, double b) { return core::redondea(a, 2) == core::redondea(b, 2); }

double noNegativo(double v) { return v < 0 ? 0 : v; }

// Adds `importe` to the base of the line rate's band (nothing when the note has no such rate).
void sumarBase(engine::DataSet &com, const Nota &nota, double tipo, double importe)
{
    const int b = nota.banda(tipo);
    // Example: an amount of 50 at the note's second rate adds 50 to Base2, rounded to cents.
    if (importe == 0 || b == 0)
        return;
    const QString base = QStringLiteral("Base%1").arg(b);
    com.field(base).setValue(core::redondea(com.field(base).asFloat() + importe, 2));
}

// Takes a purchase of `cantidad` units of the article `art` stands on back out of its
// stock (and back onto its supplier orders), when the note moves stock and the article
// keeps it.
void devolverExistencias(engine::Table &art, const Nota &nota, double cantidad, bool pedidosSinNegativos)
{
    // Example: stock 10 and Pedipr 2, taking back 4 gives stock 6 and Pedipr 6; with
    // pedidosSinNegativos a negative order count is held at 0. An article that does not keep stock
    // is left untouched, its edit cancelled.
    if (!nota.stock)
        return;
    art.edit(); // the row read again under its lock
    if (!esS(art, "Cstock")) {
        art.cancel();
        return;
    }
    put(art, "Stock", num(art, "Stock") - cantidad);
    if (nota.pedidos) {
        const double p = num(art, "Pedipr") + cantidad;
        put(art, "Pedipr", pedidosSinNegativos ? noNegativo(p) : p);
    }
    art.post();
}

// A record being edited, to be put back as it was after a rollback.
struct Registro {
    engine::State state = engine::State::Browse;
    QVariantList values;
    QStringList keyFields;
    QVariantList key;
};

// Only a record in insert or edit state keeps values; its primary key is saved so that reponer can
// find the row again.
Registro recordar(engine::Table &t)
{
    Registro r;
    r.state = t.state();
    if (!t.editing())
        return r;
    for (int i = 0; i < t.dataFieldCount(); ++i)
        r.values << t.field(i).value();
    r.keyFields = t.def().primaryKey;
    for (const QString &k : r.keyFields)
        r.key << t.field(k).value();
    return r;
}

// Cancels, re-reads, then re-enters the former state: a fresh append for an insert, or the same
// row located by key for an edit; if that row is gone the table stays browsing. Only values that
// differ are written back.
void reponer(engine::Table &t, const Registro &r)
{
    if (t.editing())
        t.cancel();
    t.refresh();
    if (r.state == engine::State::Insert)
        t.append();
    else if (r.state == engine::State::Edit && t.locate(r.keyFields, r.key))
        t.edit();
    if (!t.editing())
        return;
    for (int i = 0; i < r.values.size(); ++i)
        if (t.field(i).value() != r.values[i])
            t.field(i).setValue(r.values[i]);
}

} // namespace

LineaAnterior lineaAnterior(const engine::DataSet &lcom)
{
    // A line being inserted has booked nothing yet, so the empty line is returned: no reference,
    // zero quantity and amount.
    if (lcom.state() == engine::State::Insert)
        return {};
    return lineaActual(lcom);
}

// Examples: with no stock, 5 units for 50.00 give 10.00, and 0 units give the line cost; stock 3
// and quantity -3 would divide by zero, so the line cost is kept; stock 10 at 4.00 plus 5 units
// for 30.00 gives (40 + 30) / 15 = 4.67.
double costeMedio(double stock, double pcostem, double cantidad, double importe, double pcoste)
{
    if (stock <= 0)
        return cantidad != 0 ? core::redondea(importe / cantidad, 2) : pcoste;
    if (stock + cantidad == 0)
        return pcoste;
    return core::redondea((stock * pcostem + importe) / (cantidad + stock), 2);
}

namespace {

// The rate of an article's VAT letter in PARAMS.
double tipoDeArticulo(engine::Database &db, const QString &letra)
{
    // The rates come from the first PARAMS row, and the letter is trimmed and upper-cased before
    // tipoIva picks among them.
    engine::Table params(db, QStringLiteral("PARAMS.DB"));
    params.open();
    params.first();
    return tipoIva(letra.trimmed().toUpper(), num(params, "IVAN"), num(params, "IVAR"), num(params, "IVAS"));
}

// Name and rate of the line's article, when it exists.
void datosDelArticulo(engine::DataSet &lcom, engine::Table &art)
{
    put(lcom, "Concepto", art.field(QStringLiteral("Nombre")).value());
    put(lcom, "Iva", tipoDeArticulo(lcom.database(), str(art, "Iva")));
}

void datosDelProveedor(engine::DataSet &lcom, const engine::Table &artp)
{
    put(lcom, "Precio", num(artp, "Pventa"));
    put(lcom, "Dto", num(artp, "Dto"));
    put(lcom, "Pcoste", num(artp, "Pcoste"));
}

} // namespace

QString mensaje(Salida s)
{
    // Sigue falls through to an empty message.
    switch (s) {
    case Salida::NoExiste:
        return QStringLiteral("Referencia no existe");
    case Salida::NoValida:
        return QStringLiteral("referencia no válida");
    case Salida::IvaNoValido:
        return QStringLiteral("Tipo de IVA no válido");
    case Salida::Sigue:
        break;
    }
    return QString();
}

Salida salirReferencia(engine::DataSet &lcom, const engine::DataSet &com, const QString &refAlAbrir)
{
    const QString ref = str(lcom, "Ref").trimmed();
    // A blank reference passes here; comprobarLinea returns NoValida for it.
    if (ref.isEmpty())
        return Salida::Sigue;
    engine::Table art(lcom.database(), kArticulos);
    art.open();
    if (!art.findKey({ref}))
        return Salida::NoExiste;
    // Leaving the field on the same article it had when entered keeps whatever price and cost the
    // user has typed; only a different article refills the line.
    if (str(art, "Ref") == refAlAbrir)
        return Salida::Sigue;
    // Filled from the article first, sale price as Precio and last cost as Pcoste, then overridden
    // by this supplier's row when one exists.
    put(lcom, "Ref", art.field(QStringLiteral("Ref")).value());
    put(lcom, "Precio", num(art, "Pventa"));
    put(lcom, "Pcoste", num(art, "Upcoste"));
    datosDelArticulo(lcom, art);
    engine::Table artp(lcom.database(), kArtprov);
    artp.open();
    if (artp.findKey({str(art, "Ref"), num(com, "Proveedor")})) {
        put(lcom, "Refp", artp.field(QStringLiteral("Refp")).value());
        datosDelProveedor(lcom, artp);
    }
    return Salida::Sigue;
}

Salida salirRefProveedor(engine::DataSet &lcom, const engine::DataSet &com)
{
    const QString ref = str(lcom, "Ref").trimmed(), refp = str(lcom, "Refp").trimmed();
    // Consulted only when the article reference is blank; then the supplier reference must find a
    // row of this note's supplier.
    if (!ref.isEmpty())
        return Salida::Sigue;
    if (refp.isEmpty())
        return Salida::NoValida;
    engine::Table artp(lcom.database(), kArtprov);
    artp.open();
    if (!artp.locate({QStringLiteral("Proveedor"), QStringLiteral("Refp")}, {num(com, "Proveedor"), refp}))
        return Salida::NoValida;
    put(lcom, "Ref", artp.field(QStringLiteral("Ref")).value());
    datosDelProveedor(lcom, artp);
    engine::Table art(lcom.database(), kArticulos);
    art.open();
    if (art.findKey({str(artp, "Ref")}))
        datosDelArticulo(lcom, art);
    return Salida::Sigue;
}

Salida comprobarLinea(const engine::DataSet &lcom, const engine::DataSet &com)
{
    // Checked in order: blank reference, unknown article, then a rate that is none of the note's
    // three.
    const QString ref = str(lcom, "Ref").trimmed();
    if (ref.isEmpty())
        return Salida::NoValida;
    engine::Table art(lcom.database(), kArticulos);
    art.open();
    if (!art.findKey({ref}))
        return Salida::NoExiste;
    return Nota(com).banda(num(lcom, "Iva")) == 0 ? Salida::IvaNoValido : Salida::Sigue;
}

bool salirDto(engine::DataSet &lcom)
{
    // Returns true, changing nothing, when there is no discount; otherwise the cost becomes the
    // discounted price and false is returned.
    if (num(lcom, "Dto") == 0)
        return true;
    put(lcom, "Pcoste", netoDescuento(num(lcom, "Precio"), num(lcom, "Dto")));
    return false;
}

void salirPrecio(engine::DataSet &lcom, double precioAlEntrar)
{
    const double precio = num(lcom, "Precio");
    if (precio == precioAlEntrar)
        return;
    // Example: entered at 10.00 with cost 10.00 and no discount, a new price of 12.00 moves the
    // cost to 12.00; a cost of 9.00 differs from the old price and stays.
    if (num(lcom, "Dto") != 0)
        put(lcom, "Pcoste", netoDescuento(precio, num(lcom, "Dto")));
    else if (num(lcom, "Pcoste") == precioAlEntrar)
        put(lcom, "Pcoste", precio);
}

AlbaranCompra::AlbaranCompra(engine::Table &com, engine::Table &lcom) : com_(com), lcom_(lcom) {}

AlbaranCompra::~AlbaranCompra() = default;

namespace {

// A table of the booking's own, opened when first needed and kept while the booking lasts.
engine::Table &abierta(std::unique_ptr<engine::Table> &tabla, engine::Database &db, const QString &nombre)
{
    // Opened once and kept in art_ or artp_ until grabarLinea resets them after a failure.
    if (!tabla) {
        auto t = std::make_unique<engine::Table>(db, nombre);
        t->open();
        tabla = std::move(t);
    }
    return *tabla;
}

} // namespace

engine::Table &AlbaranCompra::articulos() { return abierta(art_, com_.database(), kArticulos); }

engine::Table &AlbaranCompra::preciosProveedor() { return abierta(artp_, com_.database(), kArtprov); }

std::optional<PreguntaPvp> AlbaranCompra::preguntaPvp(const LineaAnterior &antes)
{
    const LineaAnterior linea = lineaActual(lcom_);
    // No question when the line has no article or moves no stock or cost, the article is missing,
    // its sale price already equals the line's at two decimals, or anything throws.
    if (linea.ref.isEmpty() || !mueveExistencias(antes, linea))
        return std::nullopt;
    try {
        const Nota nota(com_);
        engine::Table art(com_.database(), kArticulos);
        art.open();
        if (!art.findKey({linea.ref}) || mismoImporte(num(art, "Pventa"), linea.precio))
            return std::nullopt;
        PreguntaPvp p;
        p.ref = str(art, "Ref");
        p.nombre = str(art, "Nombre");
        p.pventa = num(art, "Pventa");
        p.pcostem = num(art, "Pcostem");
        p.upcoste = num(art, "Upcoste");
        p.pedicl = num(art, "Pedicl");
        // the stock the line finds once its old quantity of the same article is undone
        p.stock = num(art, "Stock");
        // Matches the stock grabarLinea sees after devolverExistencias, under the same conditions.
        // Example: stock 20, the line held 5 of this article and now holds 8: stock 15, new stock
        // 23.
        if (antes.ref == linea.ref && nota.stock && esS(art, "Cstock"))
            p.stock -= antes.cantidad;
        p.nuevoPventa = linea.precio;
        p.nuevoPcostem = costeMedio(p.stock, p.pcostem, linea.cantidad, linea.importe, linea.pcoste);
        p.nuevoUpcoste = linea.pcoste;
        p.nuevoStock = p.stock + linea.cantidad;
        return p;
    } catch (const std::exception &) {
        // the booking meets the same error and reports it
        return std::nullopt;
    }
}

bool AlbaranCompra::grabarLinea(const LineaAnterior &antes, std::optional<double> nuevoPvp)
{
    engine::Database &db = com_.database();
    const Nota nota(com_);
    const LineaAnterior linea = lineaActual(lcom_);
    // Checked before anything is read or locked: a rate outside the note's bands books nothing and
    // leaves the line being edited.
    if (nota.banda(linea.iva) == 0) {
        warn(mensaje(Salida::IvaNoValido));
        return false;
    }
    // Both records are captured before the transaction so that a rollback can restore what was
    // being typed.
    const Registro lineaTecleada = recordar(lcom_), notaAntes = recordar(com_);
    try {
        db.startTransaction();
        try {
            engine::Table &art = articulos(), &artp = preciosProveedor();
            // Old first, then new: when both are the same article, the second findKey and edit
            // read the row as the take-back left it.
            if (mueveExistencias(antes, linea)) {
                // what the line booked before goes back
                if (!antes.ref.isEmpty() && art.findKey({antes.ref}))
                    devolverExistencias(art, nota, antes.cantidad, true);
                // and the line is booked anew
                if (!linea.ref.isEmpty() && art.findKey({linea.ref})) {
                    art.edit();
                    // The new sale price is written only when given and different at two decimals;
                    // the last cost and average cost are updated even for articles that do not
                    // keep stock.
                    if (nuevoPvp && !mismoImporte(num(art, "Pventa"), linea.precio))
                        put(art, "Pventa", *nuevoPvp);
                    put(art, "Upcoste", linea.pcoste);
                    const double stock = num(art, "Stock");
                    // The average uses the stock after the old quantity went back, the same figure
                    // preguntaPvp shows.
                    put(art, "Pcostem", costeMedio(stock, num(art, "Pcostem"), linea.cantidad, linea.importe, linea.pcoste));
                    if (esS(art, "Cstock") && nota.stock) {
                        put(art, "Stock", stock + linea.cantidad);
                        if (nota.pedidos)
                            put(art, "Pedipr", noNegativo(num(art, "Pedipr") - linea.cantidad));
                    }
                    art.post();

                    // the supplier's price row, unless it holds a later purchase
                    if (artp.findKey({linea.ref, nota.proveedor})) {
                        artp.edit(); // the row read again under its lock
                        const QDate ultima = artp.field(QStringLiteral("Ultcompra")).asDate();
                        // Example: editing a note of an earlier date leaves a supplier row last
                        // bought on a later date as it is; an equal date or no date is updated.
                        if (!(ultima.isValid() && ultima > nota.fecha)) {
                            put(artp, "Pventa", linea.precio);
                            put(artp, "Dto", num(lcom_, "Dto"));
                            put(artp, "Pcoste", linea.pcoste);
                            put(artp, "Ultcompra", nota.fecha);
                            put(artp, "Refp", str(lcom_, "Refp"));
                            artp.post();
                        } else {
                            artp.cancel();
                        }
                    } else {
                        artp.append();
                        put(artp, "Proveedor", nota.proveedor);
                        put(artp, "Ref", linea.ref);
                        put(artp, "Refp", str(lcom_, "Refp"));
                        put(artp, "Pventa", linea.precio);
                        put(artp, "Dto", num(lcom_, "Dto"));
                        put(artp, "Pcoste", linea.pcoste);
                        put(artp, "Ultcompra", nota.fecha);
                        artp.post();
                    }
                }
            }
            // the note's VAT bases
            if (!com_.editing())
                com_.edit();
            // Run even when nothing else moved: the old amount comes off the old rate's band and
            // the new goes on the new one, e.g. 100 off Base1 and 120 onto Base2.
            sumarBase(com_, nota, antes.iva, -antes.importe);
            sumarBase(com_, nota, linea.iva, linea.importe);
            // Line before header, then the booking is confirmed under a description naming the
            // note.
            lcom_.post();
            com_.post();
            core::confirmaReserva(db, core::Reserva{QStringLiteral("una línea ") + delAlbaranCompra(com_), {}, {}});
        } catch (...) {
            // Any exception, of any type, rolls back before being passed on.
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        // the booking's tables may have been left mid-edit: the next line opens them anew
        art_.reset();
        artp_.reset();
        avisar(QStringLiteral("error al grabar linea"), e);
        try {
            if (lcom_.editing())
                lcom_.cancel(); // the line first, so that moving the note does not post it
            // Header restored before the line, each to insert or edit as recorded.
            reponer(com_, notaAntes);
            reponer(lcom_, lineaTecleada);
        } catch (const std::exception &again) {
            avisar(QStringLiteral("error al grabar linea"), again);
        }
        return false;
    }
    try {
        // The header goes back into edit after success; a failure here is told, but the line stays
        // booked and true is returned.
        com_.edit();
    } catch (const std::exception &e) {
        avisar(QStringLiteral("El albarán no ha quedado en edición"), e);
    }
    return true;
}

bool AlbaranCompra::borrarLinea()
{
    engine::Database &db = com_.database();
    const Registro notaAntes = recordar(com_);
    try {
        // An empty line table is refused before any transaction starts.
        if (lcom_.isEmpty())
            return false;
        const Nota nota(com_);
        db.startTransaction();
        try {
            // the line read again under its lock: what it holds now goes back, once; a line
            // deleted at another workstation, or one whose key changed, stops the deletion
            core::editaMismaFila(lcom_, {QStringLiteral("Proveedor"), QStringLiteral("Albaran"), QStringLiteral("Numlin")});
            const LineaAnterior linea = lineaActual(lcom_);
            engine::Table art(db, kArticulos);
            art.open();
            if (!linea.ref.isEmpty() && art.findKey({linea.ref}))
                devolverExistencias(art, nota, linea.cantidad, false);
            if (!com_.editing())
                com_.edit();
            sumarBase(com_, nota, linea.iva, -linea.importe);
            const QString que = QStringLiteral("el borrado de una línea ") + delAlbaranCompra(com_);
            lcom_.remove();
            com_.post();
            core::confirmaReserva(db, core::Reserva{que, {}, {}});
        } catch (...) {
            // The line edit opened by editaMismaFila is cancelled before the rollback; an error
            // doing so is only told.
            aparte([&] {
                if (lcom_.editing())
                    lcom_.cancel();
            });
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        avisar(QStringLiteral("No se ha borrado la línea"), e);
        aparte([&] {
            // Header put back as it was being edited and the lines re-read, so the screen shows
            // the lines as stored.
            reponer(com_, notaAntes);
            lcom_.refresh();
        });
        return false;
    }
    aparte([&] {
        // After success the lines are re-read and the header goes back into edit; errors here do
        // not change the result.
        lcom_.refresh();
        com_.edit();
    });
    return true;
}

bool AlbaranCompra::borrarAlbaran()
{
    engine::Database &db = com_.database();
    try {
        if (com_.isEmpty())
            return false;
        // An invoiced note is refused with a warning before any transaction starts.
        if (!str(com_, "Factura").trimmed().isEmpty()) {
            warn(QStringLiteral("Albaran ya está facturado"));
            return false;
        }
        const Nota nota(com_);
        const QVariantList clave{nota.proveedor, com_.field(QStringLiteral("Albaran")).value()};
        db.startTransaction();
        try {
            engine::Table art(db, kArticulos), lineas(db, kLineas);
            art.open();
            lineas.open();
            // The range on supplier and note number selects this note's lines; each is taken back
            // from stock and removed until the range is empty, then the header goes, all in one
            // transaction.
            lineas.setRange(clave, clave);
            while (!lineas.isEmpty()) {
                lineas.first();
                const QString ref = str(lineas, "Ref");
                if (!ref.isEmpty() && art.findKey({ref}))
                    devolverExistencias(art, nota, num(lineas, "Cantidad"), false);
                lineas.remove();
            }
            const QString que = QStringLiteral("el borrado ") + delAlbaranCompra(com_);
            com_.remove();
            core::confirmaReserva(db, core::Reserva{que, {}, {}});
        } catch (...) {
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        avisar(QStringLiteral("No se ha borrado el albarán"), e);
        aparte([&] {
            com_.refresh();
            lcom_.refresh();
        });
        return false;
    }
    aparte([&] {
        // Both tables are re-read after success, as after failure.
        com_.refresh();
        lcom_.refresh();
    });
    return true;
}

} // namespace commercial
