/*
 * The cash-sale screens: Tdlgvar keeps the header of one series "C" note on a table of its own and
 * edits its lines in a grid, booking, changing or deleting each line through RegistroLineas in its
 * own step rather than through the grid's post. Tdlgvar1 takes the payment on the shared invoice
 * table fcli, with a first and second payment method and a pending one, and registers it. On
 * Aceptar, Tdlgvar prepares the invoice into the global ventaacobrar and opens Tdlgvar1, then
 * starts the next sale and stays open. On Cancelar it annuls the sale and closes. Globals
 * ventacontado, pulsoenter, pulsoescape and selart carry state between screens.
 */
#include "commercial/forms/vardlg.h"

#include "commercial/forms/facturaprint.h"
#include "commercial/forms/formhelpers.h"
#include "core/datamodule/views.h"

#include "commercial/cobroventa.h"
#include "commercial/ticket.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/devices/dispodlg.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "engine/values.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace commercial {

using forms::seguro;

namespace {

// Name of the line's reference field, used for the grid column, the empty-reference check and
// every article lookup.
const QString kRef = QStringLiteral("Ref");

// Warnings to the cashier all pass through forms::warn, so this screen shows them the way the
// other forms do.
void tell(const QString &text) { forms::warn(text); }
// The sale (series and number) is gone from the database or invoiced at another desk.
QString nadaQueAnular(const QVariantList &venta)
{
    // Position 0 of the list is the series and position 1 is the number, the layout recuerdaVenta
    // gives venta_.
    return QStringLiteral("La venta %1 %2 ya no existe o está facturada en otro puesto; no hay nada que anular.")
        .arg(venta.value(0).toString().trimmed(), numeroTexto(venta.value(1).toDouble()));
}
// Ticket printing failures only are shown this way, under the title "Error" with a warning icon.
void tellError(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Error"), controls::Icon::Warning); }

// Builds a data-aware edit bound to one field of ds; the read-only flag is set only when asked, so
// other edits keep the control's own default.
controls::DBEdit *edit(QWidget *parent, engine::DataSet *ds, const QString &name, const char *field, bool readOnly = false)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(ds, QString::fromLatin1(field));
    if (readOnly)
        e->setReadOnly(true);
    return e;
}

// The hint becomes the tooltip; an empty hint leaves the button without one.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint = QString())
{
    QPushButton *b = forms::button(parent, name, text);
    b->setToolTip(hint);
    return b;
}

} // namespace

// ================================================================ Tdlgvar

namespace {

// The sale's header: a table of the screen's own on the notes (series "C", on the primary
// order), so that the notes an open browser lists stay what its bar says during the sale.
// The data module's error handlers go with it (a sale number taken meanwhile is told so).
engine::Table *cabeceraPropia()
{
    engine::Table *shared = core::dm1->alb;
    // ownTable hands over ownership; it is released here and taken back by alb_ in the
    // constructor, while the base window only keeps the pointer.
    engine::Table *t = core::dm1->ownTable(QStringLiteral("alb")).release();
    // All three handlers are copied, so posting, editing or deleting on this table reports errors
    // exactly as the shared notes table does.
    t->onPostError = shared->onPostError;
    t->onEditError = shared->onEditError;
    t->onDeleteError = shared->onDeleteError;
    return t;
}

} // namespace

Tdlgvar::Tdlgvar(QWidget *parent) : core::TWndDatos(cabeceraPropia(), parent)
{
    // The header table the base was given is this window's own, so moving it never moves the
    // shared notes table other windows list.
    core::Tdm1 *dm = core::dm1;
    setObjectName(QStringLiteral("Tdlgvar"));
    setWindowTitle(QStringLiteral("Ventas Contado"));
    // no close box: the sale ends through Aceptar or Cancelar
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    engine::Table *alb = table();
    // alb_ owns the table from here on; the destructor releases it after the base has finished
    // with it.
    alb_.reset(alb);
    // The header is published as the sale's header; the destructor clears it only if it still
    // points at this table.
    ponCabeceraVenta(alb);
    seguro([&] {
        alb->open();
        // Only series "C" notes are visible, so the header can never be positioned on a note of
        // another series.
        alb->setRange({QStringLiteral("C")}, {QStringLiteral("C")});
    });
    // Both helpers work on the database directly: registro_ books the lines, abierta_ holds the
    // sale so no other desk deletes or invoices it.
    registro_ = std::make_unique<RegistroLineas>(dm->database());
    abierta_ = std::make_unique<VentaAbierta>(dm->database());
    lalb2_ = lineasVenta(*dm, *alb);
    // The line table's own events are routed into this window's handlers, which decide whether a
    // post really writes.
    lalb2_->onNewRecord = [this](engine::DataSet &) { lalb2NewRecord(); };
    lalb2_->beforeEdit = [this](engine::DataSet &) { lalb2BeforeEdit(); };
    lalb2_->beforePost = [this](engine::DataSet &) { lalb2BeforePost(); };

    auto *head = new QWidget(this);
    auto *g = new QGridLayout(head);
    g->addWidget(new QLabel(QStringLiteral("Número")), 0, 0);
    g->addWidget(edit(head, alb, QStringLiteral("valbaran"), "Albaran"), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Fecha")), 0, 2);
    auto *vfecha = new controls::DBDateEdit(QStringLiteral("vfecha"), head);
    vfecha->bind(alb, QStringLiteral("Fecha"));
    g->addWidget(vfecha, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Cliente")), 1, 0);
    auto *vcliente = edit(head, alb, QStringLiteral("vcliente"), "Cliente");
    vcliente_ = vcliente;
    g->addWidget(vcliente, 1, 1);
    auto *bcliente = button(head, "bcliente", QStringLiteral("..."), QStringLiteral("Buscar cliente"));
    g->addWidget(bcliente, 1, 2);
    // Customer name and the read-only fields below come from the header; they change only through
    // the customer lookup.
    g->addWidget(edit(head, alb, QStringLiteral("vnomcli"), "Nombre", true), 1, 3, 1, 3);
    g->addWidget(edit(head, alb, QStringLiteral("DBEdit1"), "nifcli", true), 2, 1);
    g->addWidget(edit(head, alb, QStringLiteral("DBEdit2"), "dircli", true), 2, 3, 1, 3);
    g->addWidget(edit(head, alb, QStringLiteral("DBEdit3"), "cpcli", true), 3, 1);
    g->addWidget(edit(head, alb, QStringLiteral("DBEdit4"), "pobcli", true), 3, 3, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Total")), 4, 4);
    auto *total = edit(head, alb, QStringLiteral("DBEdit5"), "total", true);
    QFont big = total->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    total->setFont(big);
    g->addWidget(total, 4, 5);
    body()->addWidget(head);

    auto *tools = new QHBoxLayout;
    auto *nav = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    // The navigator only moves between lines; inserting, posting and deleting go through the
    // grid's column flow and the Borrar button.
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                            controls::DBNavigator::Last});
    nav->setDataSet(lalb2_.get());
    tools->addWidget(nav);
    auto *bborrar = button(this, "bborrar", QStringLiteral("Borrar"), QStringLiteral("Borrar linea"));
    tools->addWidget(bborrar);
    tools->addStretch();
    body()->addLayout(tools);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setDataSet(lalb2_.get());
    grid_->setRowSelect(false);
    grid_->setReadOnly(false);
    grid_->setIndicator(true);
    grid_->setColumns({});
    grid_->addColumn(kRef, QStringLiteral("Referencia"), 110);
    grid_->addColumn(QStringLiteral("Concepto"), QStringLiteral("Concepto"), 260);
    grid_->addColumn(QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 70);
    grid_->addColumn(QStringLiteral("Precio"), QStringLiteral("Precio"), 70);
    grid_->addColumn(QStringLiteral("Dto"), QStringLiteral("Dto"), 40);
    grid_->addColumn(QStringLiteral("Pcoste"), QStringLiteral("Coste"), 70);
    grid_->addColumn(QStringLiteral("Iva"), QStringLiteral("Iva"), 40);
    grid_->addColumn(QStringLiteral("importe"), QStringLiteral("Importe"), 80);
    // The button on the reference column opens the article picker through DBGrid1EditButtonClick.
    grid_->setEllipsisColumn(colventa::Ref);
    // The filter watches the grid's focus entering and leaving and turns F2 and F3 into picker and
    // delete.
    grid_->installEventFilter(this);
    body()->addWidget(grid_, 1);

    statusBar()->setObjectName(QStringLiteral("barra"));
    statusBar()->addWidget(new QLabel(QStringLiteral("Stock")));
    // Stock of the article on the line, shown in red; it is cleared whenever the line goes back to
    // its reference column.
    stock_ = new QLabel(statusBar());
    stock_->setObjectName(QStringLiteral("stock"));
    stock_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stock_->setMinimumWidth(80);
    stock_->setStyleSheet(QStringLiteral("color: red; font-weight: bold; background: #ffffe1;"));
    statusBar()->addWidget(stock_);
    statusBar()->addWidget(new QLabel, 1);

    Lookup l;
    l.edit = vcliente;
    l.field = QStringLiteral("Cliente");
    // The customer is looked up by Codigo in the alumnos table; Tbrwalum1 is the picker and its
    // choice comes back through selalumno.
    l.lookupTable = dm->alumnos;
    l.lookupKey = QStringLiteral("Codigo");
    l.message = QStringLiteral("Cliente no válido");
    l.skipBackwards = true;
    l.pickerClass = QStringLiteral("Tbrwalum1");
    l.pickedNumber = &core::selalumno;
    l.button = bcliente;
    // The name is copied only while the header is being edited, so a lookup never puts the header
    // into edit by itself.
    l.onFound = [this](engine::DataSet &socio) {
        if (table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(socio.field(QStringLiteral("Nombre")).value());
    };
    addLookup(l);
    // Entering the customer edit resets the global Enter flag, as the payment dialog's edits do.
    connect(vcliente, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });
    connect(bborrar, &QPushButton::clicked, this, &Tdlgvar::bborrarClick);
    connect(grid_, &controls::DBGrid::columnEntered, this, &Tdlgvar::columnaEntrada);
    connect(grid_, &controls::DBGrid::columnExited, this, &Tdlgvar::columnaSalida);
    connect(grid_, &controls::DBGrid::ellipsisClicked, this, [this] { DBGrid1EditButtonClick(); });

    // ventacontado is set by the screen registration; only then does the window open a fresh sale,
    // before recuerdaVenta so the held sale is the new one.
    if (ventacontado)
        seguro([dm] { nuevaventa(*dm); });
    recuerdaVenta();
    // Deferred so the grid takes the focus once the window is shown, which runs DBGrid1Enter
    // through the event filter.
    QTimer::singleShot(0, grid_, [this] { grid_->setFocus(); });
}

void Tdlgvar::recuerdaVenta()
{
    engine::Table *alb = table();
    // venta_ always has two entries, the series as text and the number as a double: series "C"
    // number 125 gives {"C", 125.0}.
    venta_ = {alb->field(QStringLiteral("Serie")).asString(), alb->field(QStringLiteral("Albaran")).asFloat()};
    // held from its start: no other desk deletes or invoices it while it is on screen
    abierta_->sujeta(venta_.value(0).toString(), venta_.value(1).toDouble());
}

// Whether the notes table stands on this window's own note, not invoiced; it is looked for
// when the table stands elsewhere. Closing deletes only that note, never another one.
bool Tdlgvar::enLaVenta()
{
    engine::Table *alb = table();
    auto es = [&] {
        return alb->field(QStringLiteral("Serie")).asString() == venta_.value(0).toString()
               && alb->field(QStringLiteral("Albaran")).asFloat() == venta_.value(1).toDouble();
    };
    // No remembered sale, or number 0, means nothing to look for; the header is not moved.
    if (venta_.size() != 2 || venta_.value(1).toDouble() == 0)
        return false;
    // localiza moves the header onto the remembered series and number; when it is not found the
    // header stands wherever the search left it.
    if (!es() && !core::localiza(*alb, {QStringLiteral("Serie"), QStringLiteral("Albaran")}, venta_))
        return false;
    // Checked again after a successful search, and an invoiced note does not count as this
    // window's.
    return es() && !albaranFacturado(*alb);
}

// Whether this window's own note is still in the database and not invoiced, as it stands
// there now, wherever the header stands.
Tdlgvar::Nota Tdlgvar::comoSigueLaVenta()
{
    // Without a remembered sale the note is reported as deleted, which lets cierraVenta start a
    // new sale.
    if (venta_.size() != 2 || venta_.value(1).toDouble() == 0)
        return Nota::Borrada;
    // A fresh table of its own is opened so the check never moves the screen's header or the
    // shared notes table.
    auto nota = core::dm1->ownTable(QStringLiteral("alb"));
    nota->open();
    // The key is venta_ itself, series then number.
    if (!nota->findKey(venta_))
        return Nota::Borrada;
    return albaranFacturado(*nota) ? Nota::Facturada : Nota::Sigue;
}

Tdlgvar::~Tdlgvar()
{
    // Only cleared if the published header is still this window's table, so a header published
    // later is left alone.
    if (&commercial::cabeceraVenta(*core::dm1) == alb_.get())
        ponCabeceraVenta(nullptr);
    // The grid is detached first so it does not read the line table while it is cancelled and
    // closed.
    grid_->setDataSet(nullptr);
    // Any error while dropping the line in hand or closing is swallowed so the destructor never
    // throws.
    try {
        if (lalb2_->editing())
            lalb2_->cancel();
        lalb2_->close();
    } catch (...) {
    }
}

EstadoLinea Tdlgvar::estado() const
{
    // Snapshot of the line for flujoColumna: refVacia is false when the line table is closed, and
    // modificada only while the line is being edited.
    EstadoLinea e;
    e.validada = validada_;
    e.refVacia = lalb2_->active() && lalb2_->field(kRef).asString().isEmpty();
    e.bono = bono_;
    e.anterior = anterior_;
    e.insertando = lalb2_->state() == engine::State::Insert;
    e.modificada = lalb2_->editing() && lalb2_->modified();
    return e;
}

void Tdlgvar::irAColumna(int column)
{
    // redirigiendo_ makes columnaEntrada and columnaSalida ignore the grid signals caused by this
    // move.
    redirigiendo_ = true;
    grid_->setCurrentColumn(column);
    redirigiendo_ = false;
    anterior_ = column;
    // Going back to the reference means the reference must be checked again before the line can be
    // booked.
    if (column == colventa::Ref) {
        validada_ = false;
        stock_->clear();
    }
}

// ---- the line table's events

void Tdlgvar::lalb2NewRecord()
{
    // proxlinea_ is incremented first: after it is reset to 0 for a new sale, the first line gets
    // number 1.
    lalb2_->field(QStringLiteral("Numlin")).setValue(++proxlinea_);
    lalb2_->field(QStringLiteral("Cantidad")).setValue(0.0);
    // New lines take the default VAT rate from the PARAMS field IVAN.
    lalb2_->field(QStringLiteral("Iva")).setValue(core::dm1->params->field(QStringLiteral("IVAN")).asFloat());
    // An empty before-image means the line took nothing from stock yet and any reference counts as
    // changed.
    antes_ = LineaVenta();
    validada_ = false;
    bono_ = false;
    // the grid shows the new row first; the line's state is already that of column 0
    QTimer::singleShot(0, this, [this] {
        redirigiendo_ = true;
        grid_->setCurrentColumn(colventa::Ref);
        redirigiendo_ = false;
        anterior_ = colventa::Ref;
    });
}

void Tdlgvar::lalb2BeforeEdit()
{
    // While grabarLinea runs, the edits and posts it causes must not overwrite the before-image.
    if (grabando_)
        return;
    // The line as it stood before editing; grabarLinea uses it to undo its old effect, avisaStock
    // to give back its quantity.
    antes_ = LineaVenta::de(*lalb2_);
    bono_ = antes_.bono;
}

void Tdlgvar::lalb2BeforePost()
{
    if (grabando_)
        return;
    // a post the screen did not ask for (moving to another line): the line is booked here,
    // in its own transaction, and the post asked for is not done again
    if (!validada_) {
        // A line whose reference was never checked is dropped; Abort stops the post without an
        // error message.
        lalb2_->cancel();
        throw engine::Abort();
    }
    grabando_ = true;
    // grabando_ keeps these handlers out of the way while the line is booked.
    const QString r = grabarLinea(*registro_, *lalb2_, *table(), antes_, bono_);
    grabando_ = false;
    // The refresh and any message wait until the grid has left the post it is in.
    QTimer::singleShot(0, this, [this, r] { despuesDeGrabar(r, QStringLiteral("Error al grabar linea")); });
    // The line was already written by grabarLinea, so the dataset's own post is stopped.
    throw engine::Abort();
}

bool Tdlgvar::grabaLinea()
{
    // Nothing in hand counts as booked.
    if (!lalb2_->editing())
        return true;
    // An unchecked line is discarded and reported as not booked.
    if (!validada_) {
        seguro([this] { lalb2_->cancel(); });
        return false;
    }
    // A non-empty text means the line is refused; the cursor goes to the Iva column with the line
    // still in hand.
    const QString no = RegistroLineas::compruebaLinea(*table(), LineaVenta::de(*lalb2_));
    if (!no.isEmpty()) {
        tell(no);
        irAColumna(colventa::Iva);
        return false;
    }
    grabando_ = true;
    const QString r = grabarLinea(*registro_, *lalb2_, *table(), antes_, bono_);
    grabando_ = false;
    // Called directly, not deferred, so callers see the refreshed data and the result.
    despuesDeGrabar(r, QStringLiteral("Error al grabar linea"));
    return r.isEmpty();
}

void Tdlgvar::releer()
{
    core::Tdm1 *dm = core::dm1;
    seguro([&] {
        dm->art->refresh();
        // The header's pending edit is dropped only when no booking is running, so a booking in
        // progress keeps its header change.
        if (table()->editing() && !grabando_)
            table()->cancel();
        table()->refresh();
        if (lalb2_->editing())
            lalb2_->cancel();
        lalb2_->refresh();
        dm->lalb->refresh();
        // The header is put back into edit so the grid's next entry can post it.
        if (!table()->isEmpty())
            table()->edit();
    });
}

void Tdlgvar::despuesDeGrabar(const QString &error, const QString &mensaje)
{
    // Success: articles, header, lines and the shared lines are refreshed so totals and stock show
    // the booking.
    if (error.isEmpty()) {
        core::Tdm1 *dm = core::dm1;
        seguro([&] {
            dm->art->refresh();
            table()->refresh();
            lalb2_->refresh();
            dm->lalb->refresh();
            if (!table()->editing())
                table()->edit();
        });
        return;
    }
    releer();
    const QString r = error.trimmed();
    // The reason is added under the message: an error of only spaces shows just the message.
    tell(r.isEmpty() ? mensaje : mensaje + QLatin1Char('\n') + r);
    irAColumna(colventa::Ref);
}

// ---- the grid

void Tdlgvar::DBGrid1Enter()
{
    engine::Table *alb = table();
    const bool ok = seguro([&] {
        // Posting the header before any line is booked; if that fails the cashier goes back to the
        // customer instead of the lines.
        alb->post();
        alb->edit();
    });
    if (!ok) {
        vcliente_->setFocus();
        return;
    }
    anterior_ = colventa::Ref;
    // held now if another desk had its number when the sale started
    abierta_->sujeta(venta_.value(0).toString(), venta_.value(1).toDouble());
    // In a counter sale, entering the grid opens a new line unless one is already being inserted.
    if (ventacontado && lalb2_->state() != engine::State::Insert)
        seguro([this] { lalb2_->append(); });
}

void Tdlgvar::DBGrid1Exit()
{
    // where the focus stands on this screen, whatever window has the keyboard meanwhile
    QWidget *to = focusWidget();
    // The focus moving within the grid or its cell editor is no exit.
    if (to && (to == grid_ || grid_->isAncestorOf(to)))
        return;
    // Leaving for Aceptar books the line in hand, so the sale being accepted includes it.
    if (to && to->objectName() == QLatin1String("aceptar")) {
        grabaLinea();
        return;
    }
    // Any other exit drops the line in hand.
    seguro([this] {
        if (lalb2_->editing())
            lalb2_->cancel();
    });
}

bool Tdlgvar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_) {
        if (event->type() == QEvent::FocusIn) {
            auto *fe = static_cast<QFocusEvent *>(event);
            // coming back from the grid's own cell editor is no entry
            if (fe->reason() != Qt::PopupFocusReason && !grid_->property("kestrovaInside").toBool())
                DBGrid1Enter();
            // The grid is marked as entered, so later focus coming back from inside it does not
            // run DBGrid1Enter again.
            grid_->setProperty("kestrovaInside", true);
        } else if (event->type() == QEvent::FocusOut) {
            // another window taking the keyboard (a message about the line, a picker) leaves
            // the line in hand as it stands: the grid is left only for another control here
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return core::TWndDatos::eventFilter(watched, event);
            // The check is deferred until the focus has settled; the window may be gone by then,
            // hence the guarded pointer.
            QPointer<Tdlgvar> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self)
                    return;
                QWidget *to = self->focusWidget();
                // Focus that came back into the grid means it was never left.
                if (to && (to == self->grid_ || self->grid_->isAncestorOf(to)))
                    return;
                self->grid_->setProperty("kestrovaInside", false);
                self->DBGrid1Exit();
            });
        } else if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            // F2 opens the article picker and F3 deletes the line; both keys are consumed so the
            // grid does not see them.
            if (ke->key() == Qt::Key_F2) {
                DBGrid1EditButtonClick();
                return true;
            }
            if (ke->key() == Qt::Key_F3) {
                bborrarClick();
                return true;
            }
        }
    }
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgvar::columnaEntrada(int column)
{
    if (redirigiendo_)
        return;
    // flujoColumna decides from the line's state which column the cursor may stand on and what to
    // do.
    const PasoColumna p = flujoColumna(column, EventoColumna::Entrar, estado());
    // A different column sends the cursor there, which also clears validation if that column is
    // the reference.
    if (p.columna != column)
        irAColumna(p.columna);
    else {
        anterior_ = column;
        if (p.accion == AccionColumna::Invalidar) {
            validada_ = false;
            stock_->clear();
        }
    }
}

void Tdlgvar::columnaSalida(int column)
{
    if (redirigiendo_)
        return;
    // Leaving a column may check the reference, warn about stock, book the line or send the cursor
    // back.
    const PasoColumna p = flujoColumna(column, EventoColumna::Salir, estado());
    switch (p.accion) {
    case AccionColumna::BuscarReferencia:
        buscaReferencia();
        break;
    case AccionColumna::AvisarStock:
        avisaStock();
        break;
    case AccionColumna::Grabar:
    case AccionColumna::GrabarYNueva: {
        const bool nueva = p.accion == AccionColumna::GrabarYNueva;
        // Deferred so the grid finishes leaving the column before the line is posted.
        QTimer::singleShot(0, this, [this, nueva] {
            const bool grabada = grabaLinea();
            // GrabarYNueva opens the next line only after the booking succeeded.
            if (grabada && nueva)
                seguro([this] { lalb2_->append(); });
            // a line refused for what was typed stays in hand where it is to be put right
            if (grabada || !lalb2_->editing())
                irAColumna(colventa::Ref);
        });
        return;
    }
    case AccionColumna::Volver:
        // Deferred for the same reason as the booking: the grid is still moving.
        QTimer::singleShot(0, this, [this] { irAColumna(colventa::Ref); });
        return;
    default:
        break;
    }
}

void Tdlgvar::ponArticulo(const Referencia &r, bool recarga)
{
    // Stock shows with thousands separators and no decimals, for every article found, even when
    // the other fields are kept.
    stock_->setText(engine::formatNumber(r.stock, QStringLiteral("#,0")));
    lalb2_->field(kRef).setValue(r.ref);
    // Without a reload only the reference is written, keeping what the cashier typed in the other
    // fields.
    if (!recarga)
        return;
    lalb2_->field(QStringLiteral("Concepto")).setValue(r.nombre);
    lalb2_->field(QStringLiteral("Precio")).setValue(r.precio);
    lalb2_->field(QStringLiteral("Pcoste")).setValue(r.pcoste);
    lalb2_->field(QStringLiteral("Iva")).setValue(r.iva);
}

void Tdlgvar::buscaReferencia()
{
    // Nothing to check when the line table is closed, or empty with no line in hand.
    if (!lalb2_->active() || (lalb2_->isEmpty() && !lalb2_->editing()))
        return;
    seguro([this] {
        // busca reads the reference against articles and bonos, with PARAMS as its settings.
        const Referencia r = registro_->busca(lalb2_->field(kRef).asString(), *core::dm1->params);
        if (r.tipo == Referencia::Tipo::Ninguna) {
            validada_ = false;
            tell(QStringLiteral("Artículo no existe / Bono no existe"));
            return;
        }
        validada_ = true;
        if (!lalb2_->editing())
            lalb2_->edit();
        // A bono fills concept, price, quantity and rate from itself, overriding what was typed.
        bono_ = r.tipo == Referencia::Tipo::Bono;
        if (bono_) {
            lalb2_->field(QStringLiteral("Concepto")).setValue(r.nombre);
            lalb2_->field(QStringLiteral("Precio")).setValue(r.precio);
            lalb2_->field(QStringLiteral("Cantidad")).setValue(r.cantidad);
            lalb2_->field(QStringLiteral("Iva")).setValue(r.iva);
            return;
        }
        // an unchanged reference keeps the line's price, cost and rate
        ponArticulo(r, r.ref != antes_.ref);
    });
}

void Tdlgvar::avisaStock()
{
    seguro([this] {
        const QString ref = lalb2_->field(kRef).asString();
        engine::Table *art = registro_->articulo(ref);
        // Only articles whose Cstock field is "S" are checked; unknown references give no warning.
        if (!art || art->field(QStringLiteral("Cstock")).asString() != QLatin1String("S"))
            return;
        // the quantity the line already took from this article comes back first
        const double tenia = !antes_.bono && antes_.ref == ref ? antes_.cantidad : 0;
        // Example: stock 5, the line held 3 of the same article and now asks for 9; 5 + 3 - 9 =
        // -1, so the warning shows. It only warns; the line is not blocked.
        if (art->field(QStringLiteral("Stock")).asFloat() + tenia - lalb2_->field(QStringLiteral("Cantidad")).asFloat() < 0)
            tell(QStringLiteral("Stock insuficiente"));
    });
}

void Tdlgvar::DBGrid1EditButtonClick()
{
    // The line is put into edit first; if that fails the picker is not opened.
    if (!seguro([this] {
            if (!lalb2_->editing())
                lalb2_->edit();
        }))
        return;
    // The picker only works from the reference column.
    if (grid_->currentColumn() != colventa::Ref)
        return;
    // selart is cleared so that an empty value after the picker means nothing was chosen.
    core::selart.clear();
    core::abrirventana(QStringLiteral("Tbrwart"), true);
    if (core::selart.isEmpty())
        return;
    seguro([this] {
        const Referencia r = registro_->busca(core::selart, *core::dm1->params);
        // Only an article is taken from the picker; a bono result is ignored.
        if (r.tipo != Referencia::Tipo::Articulo)
            return;
        if (!lalb2_->editing())
            lalb2_->edit();
        validada_ = true;
        bono_ = false;
        ponArticulo(r, true);
    });
    // The cursor goes straight to the quantity, bypassing flujoColumna, because the reference is
    // already checked.
    if (validada_) {
        redirigiendo_ = true;
        grid_->setCurrentColumn(colventa::Cantidad);
        redirigiendo_ = false;
        anterior_ = colventa::Cantidad;
    }
}

void Tdlgvar::bborrarClick()
{
    seguro([this] {
        // Whether inserting or editing, the line in hand is dropped before anything is deleted.
        if (lalb2_->state() == engine::State::Insert)
            lalb2_->cancel();
        else if (lalb2_->editing())
            lalb2_->cancel();
        // Cancelling an insert at the end can leave the cursor past the last line; it is moved
        // back onto a real one.
        if (lalb2_->eof() && !lalb2_->isEmpty())
            lalb2_->last();
    });
    // No stored line means nothing to delete or ask about.
    if (lalb2_->isEmpty())
        return;
    const controls::Button b = controls::Asker::instance().ask(
        QStringLiteral("¿ Eliminar linea en curso ?"), QStringLiteral("Atención"), controls::Icon::Question,
        {controls::Button::Yes, controls::Button::No}, controls::Button::No);
    if (b != controls::Button::Yes)
        return;
    // The line is deleted through registro_ with its effects on the sale; grabando_ keeps the line
    // events from interfering.
    grabando_ = true;
    const QString r = borrarLinea(*registro_, *lalb2_, *table());
    grabando_ = false;
    despuesDeGrabar(r, QStringLiteral("Error al borrar linea"));
}

// The customer picker is the one registered with the lookup on vcliente_.
void Tdlgvar::bclienteClick() { pick(vcliente_); }

void Tdlgvar::keyPressEvent(QKeyEvent *e)
{
    // Esc never ends the sale
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    core::TWndDatos::keyPressEvent(e);
}

// ---- closing

bool Tdlgvar::cierraVenta(int r)
{
    core::Tdm1 *dm = core::dm1;
    engine::Table *alb = table();
    // The flag is consumed here: one Escape blocks exactly one close.
    if (core::pulsoescape) {
        core::pulsoescape = false;
        return false;
    }
    // On Aceptar the line in hand is booked; on any other close it is dropped.
    if (r == QDialog::Accepted && lalb2_->editing())
        grabaLinea();
    else
        seguro([this] {
            if (lalb2_->editing())
                lalb2_->cancel();
        });
    // the header back on this window's own note, wherever a refresh or a refused attempt left
    // it, so that the lines looked at below are that note's
    if (!alb->editing())
        seguro([this] { enLaVenta(); });
    if (lalb2_->isEmpty()) {
        // a sale without lines goes
        return seguro([this, alb] {
            // A header never posted is simply cancelled.
            if (alb->state() == engine::State::Insert) {
                alb->cancel();
                return;
            }
            if (alb->editing())
                alb->cancel();
            // Nothing is deleted unless the header stands on this window's own note, still not
            // invoiced.
            if (alb->isEmpty() || !enLaVenta())
                return;
            // read again under its lock: a note invoiced elsewhere meanwhile stays, and so does
            // another note that took the row of this one once it was deleted elsewhere
            try {
                core::editaMismaFila(*alb, {QStringLiteral("Serie"), QStringLiteral("Albaran")});
            } catch (const engine::DbError &) {
                // An error on a note that still exists, invoiced or not, is passed on; only a note
                // deleted meanwhile is told as nothing to annul.
                if (comoSigueLaVenta() != Nota::Borrada)
                    throw;
                tell(nadaQueAnular(venta_));
                return;
            }
            // Invoiced between the search and the lock: the note is left untouched.
            if (albaranFacturado(*alb)) {
                alb->cancel();
                return;
            }
            alb->remove();
        });
    }
    // Marca "F" marks an invoiced note, which is never charged again.
    const bool facturada = alb->field(QStringLiteral("Marca")).asString() == QLatin1String("F");
    if (r == QDialog::Accepted && !facturada) {
        bool avisada = false; // the cashier was told that the sale went
        {
            // the booking gives the invoice table back as the other windows had it
            core::VistaGuardada facturas(dm->fcli);
            // The number is shown as an integer: 125.0 gives "C 125".
            const QString noCobrada = QStringLiteral("No se ha cobrado la venta %1 %2.")
                                          .arg(venta_.value(0).toString().trimmed(),
                                               QString::number(qint64(venta_.value(1).toDouble())));
            // seguro shows noCobrada if preparing fails, and reports whether everything ran.
            const bool listo = seguro(noCobrada, [&] {
                alb->post();
                // the payment is of this window's own note, wherever its header was moved
                if (!enLaVenta()) {
                    avisada = true;
                    tell(ventaPerdida(dm->database(), venta_.value(0).toString(), venta_.value(1).toDouble(),
                                      comoSigueLaVenta() == Nota::Borrada));
                    // Abort stops the preparation after the cashier was told why.
                    throw engine::Abort();
                }
                // ventaacobrar carries the invoice and the lines' cost to Tdlgvar1, which reads it
                // back on registration.
                ventaacobrar = preparaFactura(*dm, costeVenta(*lalb2_));
            });
            if (listo)
                core::abrirdialogo(QStringLiteral("Tdlgvar1"));
            if (listo && (ventaacobrar.cobrada || ventaacobrar.perdida))
                avisada = true; // booked here, or the payment told why not
            // An invoice left in edit after payment is dropped before the saved view of fcli is
            // restored when this block ends.
            seguro([&] {
                if (dm->fcli->editing())
                    dm->fcli->cancel();
            });
        }
        seguro([&] {
            // booked here, or deleted or invoiced at another desk meanwhile: nothing of this sale
            // is left to book, and the next one starts; the cashier is told which sale went
            // uncharged
            const Nota nota = comoSigueLaVenta();
            // Any state but Sigue means nothing is left to book: a new sale is started, held and
            // shown.
            if (nota != Nota::Sigue) {
                if (!avisada)
                    tell(ventaPerdida(dm->database(), venta_.value(0).toString(), venta_.value(1).toDouble(), nota == Nota::Borrada));
                if (alb->editing())
                    alb->cancel();
                // Line numbers start again from 1 in the new sale.
                proxlinea_ = 0;
                nuevaventa(*dm);
                recuerdaVenta();
                lalb2_->refresh();
            } else if (!alb->editing() && enLaVenta()) {
                alb->edit();
            }
        });
        // The property is reset so the next focus counts as a fresh entry into the grid, and the
        // window stays open.
        grid_->setProperty("kestrovaInside", false);
        grid_->setFocus();
        return false;
    }
    // Accepting an invoiced note only drops its pending edit; the window closes if that worked.
    if (r == QDialog::Accepted)
        return seguro([alb] { alb->cancel(); });
    if (alb->editing())
        seguro([alb] { alb->cancel(); });
    if (!enLaVenta()) {
        // deleted or invoiced at another desk: nothing of it is this window's to discard, and
        // the cashier is not kept on a screen that cannot be left
        tell(nadaQueAnular(venta_));
        return true;
    }
    // anularVenta undoes the lines' effects and the note; an error keeps the window open on
    // re-read data.
    const QString error = anularVenta(*registro_, *lalb2_, *alb);
    if (!error.isEmpty()) {
        releer();
        const QString t = error.trimmed();
        tell(t.isEmpty() ? QStringLiteral("Error al anular la venta") : QStringLiteral("Error al anular la venta\n") + t);
        // The window stays open, so Cancelar can be tried again.
        return false;
    }
    // After annulling, lines, header and articles are read again before the window closes.
    seguro([&] {
        lalb2_->refresh();
        alb->refresh();
        dm->art->refresh();
    });
    return true;
}

void Tdlgvar::done(int r)
{
    // cierraVenta decides whether the window closes at all; false keeps the sale on screen.
    if (!cierraVenta(r))
        return;
    abierta_->suelta(); // the sale is over: its note is free for the other desks
    // the notes table goes back to what the other windows had (not to a series of its own),
    // read again for the sales made here
    devolverVistas();
    // Notes booked or annulled here show in the shared table afterwards.
    seguro([] { core::dm1->alb->refresh(); });
    QDialog::done(r);
}

// ================================================================ Tdlgvar1

Tdlgvar1::Tdlgvar1(QWidget *parent) : core::TWndDatos(core::dm1->fcli, parent)
{
    // The payment works on the shared invoice table fcli, not a table of its own; cierraVenta
    // saves and restores that table's view around this dialog.
    core::Tdm1 *dm = core::dm1;
    engine::Table *fcli = dm->fcli;
    setObjectName(QStringLiteral("Tdlgvar1"));
    setWindowTitle(QStringLiteral("Ventas Contado"));
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    int row = 0;
    auto label = [&](const QString &t, int r, int c) { g->addWidget(new QLabel(t), r, c); };
    label(QStringLiteral("Serie"), row, 0);
    auto *serie = edit(w, fcli, QStringLiteral("serie"), "Serie", true);
    // The series edit is read-only and shows in upper case.
    serie->setUpperCase(true);
    g->addWidget(serie, row, 1);
    label(QStringLiteral("Nº Factura"), row, 2);
    g->addWidget(edit(w, fcli, QStringLiteral("nofra"), "Factura"), row, 3);
    label(QStringLiteral("Fecha"), row, 4);
    auto *fecha = new controls::DBDateEdit(QStringLiteral("fechafra"), w);
    fecha->bind(fcli, QStringLiteral("Fecha"));
    g->addWidget(fecha, row, 5);
    ++row;
    label(QStringLiteral("Cliente"), row, 0);
    auto *codcli = edit(w, fcli, QStringLiteral("codcli"), "Cliente");
    g->addWidget(codcli, row, 1);
    auto *bccli = button(w, "bccli", QStringLiteral("..."), QStringLiteral("Buscar cliente"));
    g->addWidget(bccli, row, 2);
    g->addWidget(edit(w, fcli, QStringLiteral("nomcli"), "Nombre", true), row, 3, 1, 3);
    ++row;
    label(QStringLiteral("TOTAL VENTA A COBRAR"), row, 0);
    auto *total = edit(w, fcli, QStringLiteral("total"), "total", true);
    QFont big = total->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    total->setFont(big);
    g->addWidget(total, row, 1, 1, 2);
    ++row;
    auto *buscafp1 = button(w, "buscafp1", QStringLiteral("..."));
    buscafp2_ = button(w, "buscafp2", QStringLiteral("..."));
    cfpago1_ = edit(w, fcli, QStringLiteral("cfpago1"), "Fpago1");
    cfpago2_ = edit(w, fcli, QStringLiteral("cfpago2"), "Fpago2");
    icobro1_ = edit(w, fcli, QStringLiteral("icobro1"), "Icobro1");
    icobro2_ = edit(w, fcli, QStringLiteral("icobro2"), "Icobro2");
    label(QStringLiteral("Forma de pago 1"), row, 0);
    g->addWidget(cfpago1_, row, 1);
    g->addWidget(buscafp1, row, 2);
    g->addWidget(edit(w, fcli, QStringLiteral("nfpago1"), "nomfpago1", true), row, 3);
    label(QStringLiteral("Importe"), row, 4);
    g->addWidget(icobro1_, row, 5);
    ++row;
    label(QStringLiteral("Forma de pago 2"), row, 0);
    g->addWidget(cfpago2_, row, 1);
    g->addWidget(buscafp2_, row, 2);
    g->addWidget(edit(w, fcli, QStringLiteral("nfpago2"), "nomfpago2", true), row, 3);
    label(QStringLiteral("Importe"), row, 4);
    g->addWidget(icobro2_, row, 5);
    ++row;
    label(QStringLiteral("Pendiente"), row, 4);
    g->addWidget(edit(w, fcli, QStringLiteral("ipend"), "pendiente", true), row, 5);
    ++row;
    label(QStringLiteral("Forma de pago pendiente"), row, 0);
    g->addWidget(edit(w, fcli, QStringLiteral("cfpago3"), "Fpago3"), row, 1);
    g->addWidget(edit(w, fcli, QStringLiteral("nfpago3"), "nomfpago3", true), row, 3);
    body()->addWidget(w);

    auto *prints = new QHBoxLayout;
    imprimeticket_ = button(this, "imprimeticket", QStringLiteral("&Imprimir Ticket"));
    imprimefra_ = button(this, "imprimefra", QStringLiteral("&Imprimir Fra"));
    // The print buttons stay hidden until the sale is registered.
    imprimeticket_->hide();
    imprimefra_->hide();
    prints->addStretch();
    prints->addWidget(imprimeticket_);
    prints->addWidget(imprimefra_);
    body()->addLayout(prints);

    // the customer changes the invoice in memory; the booking carries it to the sale
    Lookup c;
    c.edit = codcli;
    c.field = QStringLiteral("Cliente");
    c.lookupTable = dm->alumnos;
    c.lookupKey = QStringLiteral("Codigo");
    c.message = QStringLiteral("Cliente no válido");
    c.pickerClass = QStringLiteral("Tbrwalum1");
    c.pickedNumber = &core::selalumno;
    c.button = bccli;
    c.onFound = [dm](engine::DataSet &socio) {
        if (dm->fcli->editing())
            dm->fcli->field(QStringLiteral("Nombre")).setValue(socio.field(QStringLiteral("Nombre")).value());
    };
    addLookup(c);
    // Both payment methods are looked up by Codigo in fpago, each on its own field, with Tbrwfpag
    // as picker.
    for (auto [e, b] : {std::pair{cfpago1_, static_cast<QPushButton *>(buscafp1)}, std::pair{cfpago2_, buscafp2_}}) {
        Lookup f;
        f.edit = e;
        f.field = e == cfpago1_ ? QStringLiteral("Fpago1") : QStringLiteral("Fpago2");
        f.lookupTable = dm->fpago;
        f.lookupKey = QStringLiteral("Codigo");
        f.message = QStringLiteral("Forma de pago no existe");
        f.pickerClass = QStringLiteral("Tbrwfpag");
        f.pickedNumber = &core::selfpago;
        f.button = b;
        addLookup(f);
    }
    // Entering any of these edits resets the global Enter flag that icobro1Exit reads.
    for (controls::DBEdit *e : {codcli, static_cast<controls::DBEdit *>(cfpago1_), static_cast<controls::DBEdit *>(cfpago2_),
                                static_cast<controls::DBEdit *>(icobro1_), static_cast<controls::DBEdit *>(icobro2_)})
        connect(e, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });
    // Deferred so the new focus is known; leaving the amount for Cancelar does not fill in the
    // second method.
    connect(static_cast<controls::DBEdit *>(icobro1_), &controls::DBEdit::exited, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (QApplication::focusWidget() != cancelar())
                icobro1Exit();
        });
    });
    // the second method opens as soon as the first amount typed leaves part of the total,
    // so that the Tab that leaves the amount reaches it
    connect(icobro1_, &QLineEdit::textEdited, this, [this] { abreSegundoPago(); });
    // the keyboard's way through the payment: each method, then its amount
    QWidget::setTabOrder(cfpago1_, icobro1_);
    QWidget::setTabOrder(icobro1_, cfpago2_);
    QWidget::setTabOrder(cfpago2_, icobro2_);
    // The pending method's edit is found by its object name, as it has no member pointer.
    QWidget::setTabOrder(icobro2_, findChild<QWidget *>(QStringLiteral("cfpago3")));
    connect(imprimeticket_, &QPushButton::clicked, this, &Tdlgvar1::imprimeticketClick);
    connect(imprimefra_, &QPushButton::clicked, this, &Tdlgvar1::imprimefraClick);
    // Run once at start so the second method is open or closed to match the amounts already on the
    // invoice.
    icobro1Exit();
}

void Tdlgvar1::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // The cursor always starts on the first payment method.
    cfpago1_->setFocus();
}

// Whether the first amount pays the whole sale.
bool Tdlgvar1::pagaTodo() const
{
    engine::Table *fcli = core::dm1->fcli;
    bool todo = true;
    seguro([&] {
        // Exact equality: a total of 50 with 50 in the first amount gives true, 30 gives false and
        // opens the second method.
        todo = fcli->field(QStringLiteral("Icobro1")).asFloat() == fcli->field(QStringLiteral("total")).asFloat();
    });
    // If reading the fields fails, the first amount counts as paying everything.
    return todo;
}

void Tdlgvar1::abreSegundoPago()
{
    const bool todo = pagaTodo();
    // Method, picker button and amount of the second payment open and close together.
    for (QWidget *w : {static_cast<QWidget *>(cfpago2_), static_cast<QWidget *>(buscafp2_), static_cast<QWidget *>(icobro2_)})
        w->setEnabled(!todo);
}

void Tdlgvar1::icobro1Exit()
{
    engine::Table *fcli = core::dm1->fcli;
    // When the first amount pays everything, the second method is set to 1 with amount 0, but only
    // while the invoice is being edited.
    if (pagaTodo())
        seguro([&] {
            if (fcli->editing()) {
                fcli->field(QStringLiteral("Fpago2")).setValue(1.0);
                fcli->field(QStringLiteral("Icobro2")).setValue(0.0);
            }
        });
    abreSegundoPago();
    // Enter goes on to the control after the amount (once: the key has moved the focus
    // already when it could)
    if (!core::pulsoenter || !isVisible())
        return;
    // The focus chain is walked past disabled, hidden and unfocusable controls, stopping if it
    // comes back to the amount.
    QWidget *next = icobro1_->nextInFocusChain();
    while (next && next != icobro1_ && (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus))
        next = next->nextInFocusChain();
    // No move when the key already put the focus on that control.
    if (next && next != icobro1_ && QApplication::focusWidget() != next)
        next->setFocus(Qt::TabFocusReason);
}

bool Tdlgvar1::closeRecord(int r)
{
    engine::Table *fcli = core::dm1->fcli;
    // Any close other than Aceptar drops the invoice edit and closes if that worked.
    if (r != QDialog::Accepted) {
        return seguro([fcli] {
            if (fcli->editing())
                fcli->cancel();
        });
    }
    // Once registered, accepting just closes.
    if (reservada_)
        return true;
    const QString error = registrarVenta(*core::dm1, ventaacobrar);
    if (!error.isEmpty()) {
        // An error of only spaces refuses the sale without a message.
        if (!error.trimmed().isEmpty())
            tell(error.trimmed());
        // A new invoice goes back to the first method; an existing one keeps the focus on Aceptar.
        if (fcli->state() == engine::State::Insert)
            cfpago1_->setFocus();
        else
            aceptar()->setFocus();
        return false;
    }
    // Registered: the dialog stays open for printing, Cancelar becomes Cerrar, and cobrada tells
    // the sale screen the payment was booked.
    reservada_ = true;
    ventaacobrar.cobrada = true;
    aceptar()->hide();
    cancelar()->setText(QStringLiteral("Cerrar"));
    cancelar()->setFocus();
    imprimefra_->show();
    imprimeticket_->setVisible(core::hayticket);
    return false;
}

void Tdlgvar1::imprimeticketClick()
{
    // Without a ticket printer the button does nothing.
    if (!core::hayticket)
        return;
    try {
        const DatosTicket d = leeTicket(*core::dm1);
        // A ticket without lines is not sent.
        if (d.lineas.isEmpty())
            return;
        // The default message covers a missing device and any failure that leaves the text as it
        // was.
        QString error = QStringLiteral("el puerto no está abierto");
        if (!core::dispodlg || !enviaTicket(piezasTicket(d), core::dispodlg->ticket, &error))
            tellError(core::errorTicket(error));
    } catch (const std::exception &e) {
        // Errors thrown while reading or building the ticket are shown the same way as a failed
        // send.
        tellError(core::errorTicket(razon(e)));
    }
}

// The invoice printing runs with this dialog as its parent.
void Tdlgvar1::imprimefraClick() { imprimirFactura(this); }

// ================================================================ registration

void registerCounterSale()
{
    // Both dialogs are created by name, which is how cierraVenta opens Tdlgvar1.
    core::registerDialog(QStringLiteral("Tdlgvar"), [] { return new Tdlgvar; });
    core::registerDialog(QStringLiteral("Tdlgvar1"), [] { return new Tdlgvar1; });
    core::Screens::instance().add(QStringLiteral("Tdlgvar"), [] {
        // The flag is set before the dialog is built, so the constructor starts a new sale.
        ventacontado = true;
        core::abrirdialogo(QStringLiteral("Tdlgvar"));
    });
}

} // namespace commercial
