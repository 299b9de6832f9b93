/*
 * Books the lines of sales documents and runs the counter sale. RegistroLineas keeps its own
 * article, barcode and pass tables; quita and pone move one line's article stock and header VAT
 * base in opposite directions. grabarLinea, borrarLinea, anularVenta and borrarAlbaran run those
 * moves together with their posts and deletes through enTransaccion, which hands the work to
 * core::confirmaReserva and, on failure, takes every data set out of edit. VentaAbierta and
 * exigeVentaCerrada share one named record lock per sale, so a screen holding a counter sale and a
 * deletion of its note exclude each other.
 */
#include "commercial/ventas.h"

#include "commercial/albaranes.h"
#include "commercial/rules.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QDate>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace commercial {

namespace {
const QString kRef = QStringLiteral("Ref");
const QString kStock = QStringLiteral("Stock");
const QString kSerie = QStringLiteral("Serie");
const QString kAlbaran = QStringLiteral("Albaran");
} // namespace

// ---------------------------------------------------------------- lines

LineaVenta LineaVenta::de(const engine::DataSet &linea)
{
    // Read from the data set's current record; the line is a pass only when Bono is exactly "S".
    LineaVenta l;
    l.ref = linea.field(kRef).asString();
    l.cantidad = linea.field(QStringLiteral("Cantidad")).asFloat();
    l.importe = linea.field(QStringLiteral("importe")).asFloat();
    l.iva = linea.field(QStringLiteral("Iva")).asFloat();
    l.bono = linea.field(QStringLiteral("Bono")).asString() == QLatin1String("S");
    return l;
}

// Two handles on the same article table: art_ on its default index for references and barras_ on
// IBARRAS for barcodes, so a barcode lookup does not move the reference cursor. The index is set
// before barras_ opens.
RegistroLineas::RegistroLineas(engine::Database &db)
    : art_(std::make_unique<engine::Table>(db, QStringLiteral("articulo.DB"))),
      barras_(std::make_unique<engine::Table>(db, QStringLiteral("articulo.DB"))),
      bonos_(std::make_unique<engine::Table>(db, QStringLiteral("bonos.db")))
{
    art_->open();
    barras_->setIndexName(QStringLiteral("IBARRAS"));
    barras_->open();
    bonos_->open();
}

RegistroLineas::~RegistroLineas() = default;

int RegistroLineas::banda(const engine::DataSet &cab, double iva)
{
    return bandaIva(iva, cab.field(QStringLiteral("Iva1")).asFloat(), cab.field(QStringLiteral("Iva2")).asFloat(),
                    cab.field(QStringLiteral("Iva3")).asFloat());
}

QString RegistroLineas::compruebaLinea(const engine::DataSet &cab, const LineaVenta &l)
{
    return banda(cab, l.iva) == 0 ? QStringLiteral("Tipo de IVA no válido") : QString();
}

engine::Table *RegistroLineas::articulo(const QString &ref)
{
    // The pointer is the shared art_ table positioned on the row, so the next lookup through this
    // object moves it.
    if (ref.isEmpty() || !art_->findKey({ref}))
        return nullptr;
    return art_.get();
}

Referencia RegistroLineas::busca(const QString &texto, const engine::DataSet &params)
{
    Referencia r;
    const double ivan = params.field(QStringLiteral("IVAN")).asFloat();
    engine::Table *art = nullptr;
    // A reference wins over a barcode with the same text; empty text skips both and then fails the
    // pass lookup too, since it is not a number.
    if (!texto.isEmpty()) {
        if (art_->findKey({texto}))
            art = art_.get();
        else if (barras_->findKey({texto}))
            art = barras_.get();
    }
    if (art) {
        r.tipo = Referencia::Tipo::Articulo;
        r.ref = art->field(kRef).asString();
        r.nombre = art->field(QStringLiteral("Nombre")).asString();
        r.precio = art->field(QStringLiteral("Pventa")).asFloat();
        r.pcoste = art->field(QStringLiteral("Pcostem")).asFloat();
        // the settings field "iva" + the article's letter; the normal rate when none is named
        r.iva = tipoIva(art->field(QStringLiteral("Iva")).asString().trimmed().toUpper(), ivan,
                        params.field(QStringLiteral("IVAR")).asFloat(), params.field(QStringLiteral("IVAS")).asFloat());
        r.stock = art->field(kStock).asFloat();
        r.cstock = art->field(QStringLiteral("Cstock")).asString() == QLatin1String("S");
        return r;
    }
    bool numero = false;
    const double codigo = texto.trimmed().toDouble(&numero);
    // Only text that parses as a number is tried as a pass code ("12a" gives Ninguna); the number
    // is read trimmed, but r.ref keeps the text as typed.
    if (numero && bonos_->findKey({codigo})) {
        r.tipo = Referencia::Tipo::Bono;
        r.ref = texto;
        r.nombre = bonos_->field(QStringLiteral("Nombre")).asString();
        r.precio = bonos_->field(QStringLiteral("Pvp")).asFloat();
        r.cantidad = bonos_->field(QStringLiteral("Unidades")).asFloat();
        r.iva = ivan;
    }
    return r;
}

void RegistroLineas::mueveStock(const LineaVenta &l, double signo)
{
    // Passes, lines without a reference and zero quantities leave the stock alone; a reference no
    // longer found is skipped without an error.
    if (l.bono || l.ref.isEmpty() || l.cantidad == 0)
        return;
    engine::Table *art = articulo(l.ref);
    if (!art)
        return;
    art->edit(); // reads the row again under its lock, held until the transaction ends
    // An article not marked Cstock "S" keeps no stock; the edit is cancelled so nothing is posted
    // for it. With stock 10 and a line of 3, pone leaves 7 and quita gives 13.
    if (art->field(QStringLiteral("Cstock")).asString() != QLatin1String("S")) {
        art->cancel();
        return;
    }
    art->field(kStock).setValue(art->field(kStock).asFloat() + signo * l.cantidad);
    art->post();
}

void RegistroLineas::mueveBanda(engine::DataSet &cab, const LineaVenta &l, double signo)
{
    // A zero amount moves no base; borraDocumento relies on this to move only the stock.
    if (l.importe == 0)
        return;
    const int b = banda(cab, l.iva);
    if (b == 0)
        return;
    engine::Field &base = cab.field(QStringLiteral("Base%1").arg(b));
    // The base is rounded to cents after each move, so repeated edits do not pile up float error:
    // 100.10 less 20.05 is stored as 80.05.
    base.setValue(core::redondea(base.asFloat() + signo * l.importe, 2));
}

void RegistroLineas::quita(engine::DataSet &cab, const LineaVenta &l)
{
    // quita and pone mirror each other, so quita(antes) followed by pone(nueva) books only the
    // difference between the two versions of a line.
    mueveStock(l, +1);
    mueveBanda(cab, l, -1);
}

void RegistroLineas::pone(engine::DataSet &cab, const LineaVenta &l)
{
    mueveStock(l, -1);
    mueveBanda(cab, l, +1);
}

namespace {

// After a failure: nothing stays in edit, so that reading the tables again posts nothing.
void sueltaEdicion(std::initializer_list<engine::DataSet *> sets)
{
    for (engine::DataSet *ds : sets) {
        try {
            // Each set is cancelled under its own guard, so one failing cancel does not keep the
            // others in edit; its error is dropped because a failure is already being reported.
            if (ds->editing())
                ds->cancel();
        } catch (...) {
        }
    }
}

// What a booking of the note's saves, named by the note as the header shows it.
QString delAlbaran(const engine::DataSet &cab)
{
    const double n = cab.field(kAlbaran).asFloat();
    // Serie "C " and number 125 give "del albarán C 125".
    return QStringLiteral("del albarán %1 %2").arg(cab.field(kSerie).asString().trimmed(), QString::number(qint64(n)));
}

template <typename F>
QString enTransaccion(engine::Database &db, std::initializer_list<engine::DataSet *> sets, const QString &que, F pasos)
{
    try {
        // t lives inside the try, so an exception destroys it (the rollback) before sueltaEdicion
        // runs in the handler.
        Transaccion t(db);
        pasos();
        core::confirmaReserva(t, db, core::Reserva{que, {}, {}});
        // An empty string means success; callers test isEmpty.
        return QString();
    } catch (const std::exception &e) {
        sueltaEdicion(sets);
        const QString r = razon(e);
        return r.isEmpty() ? QStringLiteral(" ") : r; // a blank reason: the handler has spoken
    }
}

} // namespace

QString grabarLinea(RegistroLineas &r, engine::DataSet &lineas, engine::DataSet &cab, const LineaVenta &antes, bool bono)
{
    // The new values are read from the line still in edit, so compruebaLinea can refuse before any
    // transaction starts; Bono is taken from the argument, not the record.
    LineaVenta nueva = LineaVenta::de(lineas);
    nueva.bono = bono;
    const QString no = RegistroLineas::compruebaLinea(cab, nueva);
    if (!no.isEmpty())
        return no;
    return enTransaccion(lineas.database(), {&lineas, &cab}, QStringLiteral("una línea ") + delAlbaran(cab), [&] {
        lineas.field(QStringLiteral("Bono")).setValue(bono ? QStringLiteral("S") : QStringLiteral("N"));
        lineas.post();
        // The old version goes back before the new one is taken; for a new line antes is blank (no
        // reference, zero amount), so quita does nothing. The header is posted last, carrying both
        // band moves.
        r.quita(cab, antes);
        r.pone(cab, nueva);
        cab.post();
    });
}

QString borrarLinea(RegistroLineas &r, engine::DataSet &lineas, engine::DataSet &cab)
{
    return enTransaccion(lineas.database(), {&lineas, &cab}, QStringLiteral("el borrado de una línea ") + delAlbaran(cab), [&] {
        // the line read again under its lock: what it holds now goes back, once; a line
        // deleted at another workstation, or one whose key changed, stops the deletion
        core::editaMismaFila(lineas, {kSerie, kAlbaran, QStringLiteral("Numlin")});
        // Read after the locked re-read, so what goes back is the stored line, not what the screen
        // shows.
        const LineaVenta l = LineaVenta::de(lineas);
        // The base moves need the header in edit; it may already be there from the screen.
        if (!cab.editing())
            cab.edit();
        r.quita(cab, l);
        lineas.remove();
        cab.post();
    });
}

namespace {

// Every line of the header's document, their stock back, then the header.
void borraDocumento(RegistroLineas &r, engine::Table &lineas, engine::DataSet &cab)
{
    // A pending edit is dropped so that first() and remove() work on stored rows.
    if (lineas.editing())
        lineas.cancel();
    // Always takes the first row again, since each remove brings the next one to the front; a
    // document with no lines skips the loop.
    for (lineas.first(); !lineas.isEmpty(); lineas.first()) {
        LineaVenta l = LineaVenta::de(lineas);
        l.importe = 0; // the header goes too
        r.quita(cab, l);
        lineas.remove();
    }
    // A header still being inserted was never stored, so it is discarded rather than removed.
    if (cab.state() == engine::State::Insert) {
        cab.cancel();
        return;
    }
    if (cab.editing())
        cab.cancel();
    cab.remove();
}

} // namespace

QString anularVenta(RegistroLineas &r, engine::Table &lineas, engine::DataSet &cab)
{
    return enTransaccion(lineas.database(), {&lineas, &cab}, QStringLiteral("la anulación ") + delAlbaran(cab), [&] { borraDocumento(r, lineas, cab); });
}

bool albaranFacturado(const engine::DataSet &cab)
{
    return cab.field(QStringLiteral("Marca")).asString() == QLatin1String("F")
           || cab.field(QStringLiteral("Factura")).asFloat() != 0
           || !cab.field(QStringLiteral("Serief")).asString().trimmed().isEmpty();
}

QString borrarAlbaran(RegistroLineas &r, engine::Table &lineas, engine::DataSet &cab)
{
    return enTransaccion(lineas.database(), {&lineas, &cab}, QStringLiteral("el borrado ") + delAlbaran(cab), [&] {
        // The screen's unposted changes to the header are dropped before the re-read, so none of
        // them is saved with the deletion.
        if (cab.editing())
            cab.cancel();
        exigeVentaCerrada(lineas.database(), cab.field(kSerie).asString(), cab.field(kAlbaran).asFloat());
        // read again under its lock, held until the transaction ends
        core::editaMismaFila(cab, {kSerie, kAlbaran});
        // Checked after the locked re-read, so an invoicing committed at another desk meanwhile is
        // seen here.
        if (albaranFacturado(cab))
            throw std::runtime_error("Albaran ya está facturado");
        borraDocumento(r, lineas, cab);
    });
}

// ---------------------------------------------------------------- a counter sale on screen

namespace {

// The hold of a sale is a record lock of its own, apart from the note row's: the sale's
// own bookings lock the row as every booking does, and meet nothing of it.
QString nombreVenta(const QString &serie) { return QStringLiteral("cabalb venta ") + serie.trimmed(); }
// Keeps the lock key within 1..4294967295, dropping any fraction: 125.0 gives 125, while 0, a
// negative or a larger number gives 0, meaning no lock at all.
qint64 numeroVenta(double albaran) { return albaran > 0 && albaran < 4294967296.0 ? qint64(albaran) : 0; }

} // namespace

VentaAbierta::VentaAbierta(engine::Database &db) : db_(db) {}

VentaAbierta::~VentaAbierta()
{
    try {
        suelta();
    } catch (...) {
    }
}

bool VentaAbierta::sujetaLa(const QString &serie, double albaran) const
{
    return sujeta_ && serie_ == serie.trimmed() && albaran_ == albaran;
}

bool VentaAbierta::sujeta(const QString &serie, double albaran)
{
    // Holding the same sale again changes nothing and keeps the lock.
    if (sujetaLa(serie, albaran))
        return true;
    // The previous hold is always let go first, so when the new lock fails nothing stays held.
    suelta();
    const qint64 n = numeroVenta(albaran);
    // The lock's owner is this object; suelta unlocks with the same owner.
    if (n == 0 || !db_.lockRecord(nombreVenta(serie), n, this))
        return false;
    serie_ = serie.trimmed();
    albaran_ = albaran;
    sujeta_ = true;
    return true;
}

void VentaAbierta::suelta()
{
    // The flag is cleared first, so a second suelta, or the destructor after suelta, does nothing.
    if (!std::exchange(sujeta_, false))
        return;
    db_.unlockRecord(nombreVenta(serie_), numeroVenta(albaran_), this);
}

void exigeVentaCerrada(engine::Database &db, const QString &serie, double albaran)
{
    const qint64 n = numeroVenta(albaran);
    // A number that no screen could have locked is not checked.
    if (n == 0)
        return;
    // A local byte's address serves as an owner different from any screen's, so a screen holding
    // the same name and number makes lockRecord fail.
    const char propio = 0;
    if (!db.lockRecord(nombreVenta(serie), n, &propio))
        throw engine::DbError(engine::ErrorKind::Other,
                              QStringLiteral("Registro bloqueado: la venta %1 %2 está en curso en un puesto de venta")
                                  .arg(serie.trimmed(), QString::number(n)),
                              QStringLiteral("cabalb"));
    // inside the transaction the hold passes to it until commit or rollback
    db.unlockRecord(nombreVenta(serie), n, &propio);
}

// ---------------------------------------------------------------- the counter sale

std::unique_ptr<engine::Table> lineasVenta(core::Tdm1 &dm, engine::DataSet &cab)
{
    // The caller owns the returned table; it follows the header by Serie and Albaran under its own
    // object name.
    auto t = dm.ownTable(QStringLiteral("lalb"));
    t->setObjectName(QStringLiteral("lalb2"));
    t->setMaster(&cab, {kSerie, kAlbaran});
    t->open();
    return t;
}

namespace {
QPointer<engine::Table> gCabeceraVenta;
}

engine::Table &cabeceraVenta(core::Tdm1 &dm) { return gCabeceraVenta ? *gCabeceraVenta : *dm.alb; }

void ponCabeceraVenta(engine::Table *cab) { gCabeceraVenta = cab; }

void nuevaventa(core::Tdm1 &dm)
{
    const double numero = siguienteAlbaran(dm, QStringLiteral("C"));
    engine::DataSet *p = dm.params;
    engine::Table *alb = &cabeceraVenta(dm);
    // The header is left in insert, not posted; discarding it then goes through borraDocumento's
    // insert branch.
    alb->append();
    alb->field(kSerie).setValue(QStringLiteral("C"));
    alb->field(kAlbaran).setValue(numero);
    alb->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    alb->field(QStringLiteral("Cliente")).setValue(1.0);
    alb->field(QStringLiteral("Nombre")).setValue(QStringLiteral("CLIENTES CONTADO"));
    // The header's band rates come from the settings, the same IVAN, IVAR and IVAS that busca
    // gives lines, so a found article's rate can match a band.
    alb->field(QStringLiteral("Iva1")).setValue(p->field(QStringLiteral("IVAN")).asFloat());
    alb->field(QStringLiteral("Iva2")).setValue(p->field(QStringLiteral("IVAR")).asFloat());
    alb->field(QStringLiteral("Iva3")).setValue(p->field(QStringLiteral("IVAS")).asFloat());
}

// ---------------------------------------------------------------- the column flow

PasoColumna flujoColumna(int columna, EventoColumna evento, const EstadoLinea &e)
{
    using namespace colventa;
    PasoColumna paso;
    if (evento == EventoColumna::Entrar) {
        // On entering, a line not validated always goes to Ref; Concepto is skipped forward to
        // Cantidad when coming from Ref, otherwise back to Ref, and stays put while the reference
        // is empty; Importe goes to Ref. Every arrival at Ref, including entering Ref itself,
        // invalidates the line.
        int destino = columna;
        if (!e.validada)
            destino = Ref;
        else if (columna == Concepto && !e.refVacia)
            destino = e.anterior == Ref ? Cantidad : Ref;
        else if (columna == Importe)
            destino = Ref;
        paso.columna = destino;
        paso.accion = destino == Ref ? AccionColumna::Invalidar : AccionColumna::Ninguna;
        return paso;
    }
    switch (columna) {
    // On leaving, the cursor stays where it is (-1) except after Pcoste.
    case Ref:
        paso.accion = AccionColumna::BuscarReferencia;
        break;
    case Cantidad:
        // The stock warning applies only to an article line with a reference.
        if (!e.bono && !e.refVacia)
            paso.accion = AccionColumna::AvisarStock;
        break;
    case Pcoste:
        paso.columna = Ref;
        // A new line is always posted and followed by another, even without changes; an existing
        // unchanged line just goes back to the reference.
        paso.accion = e.insertando   ? AccionColumna::GrabarYNueva
                      : e.modificada ? AccionColumna::Grabar
                                     : AccionColumna::Volver;
        break;
    default:
        break;
    }
    return paso;
}

} // namespace commercial
