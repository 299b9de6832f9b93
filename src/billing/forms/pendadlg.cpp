/*
 * Tdlgpenda edits a pending entry of penda or, when its collections table is in insert state,
 * books a collection against that entry. The collections table comes from cobroEnCurso, which
 * gives the one set by ponCobroEnCurso or else the shared dm1->coba; it is read once in the
 * constructor, so the setter must run before the dialog is built. Page p1 holds editors bound to
 * penda, and p2 holds a disabled copy of the entry plus editors bound to the collection; the tab
 * bar is hidden and showEvent picks the page. Lookups check the member and the payment method, and
 * closeRecord decides on close whether to finish the penda edit or book the collection through
 * cobrarPendiente.
 */
#include "pendadlg.h"

#include "billing/cobros.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/reserva.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace billing {

namespace {

// Each editor is bound to one field of the given table.
controls::DBEdit *edit(QWidget *parent, const QString &name, engine::Table *t, const QString &field)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(t, field);
    return e;
}

// The "..." button opens a lookup's picker; NoFocus keeps focus in the edit beside it.
QPushButton *button(QWidget *parent, const QString &name, const QString &hint)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The four concept fields; editor names come from them lowercased, e.g. "vdescripcion2".
const char *const kDescripciones[] = {"Descripcion", "Descripcion1", "Descripcion2", "Descripcion3"};

} // namespace

namespace {
// A QPointer, so once the table set by ponCobroEnCurso is destroyed, cobroEnCurso falls back to
// the shared dm1->coba.
QPointer<engine::Table> gCobro;
}

engine::Table &cobroEnCurso() { return gCobro ? *gCobro : *core::dm1->coba; }

void ponCobroEnCurso(engine::Table *cobro) { gCobro = cobro; }

Tdlgpenda::Tdlgpenda(QWidget *parent) : core::TWndDatos(core::dm1->penda, parent), coba_(&cobroEnCurso())
{
    setObjectName(QStringLiteral("dlgpenda"));
    setWindowTitle(QStringLiteral("Cobros pendientes"));
    engine::Table *penda = core::dm1->penda;
    engine::Table *coba = coba_;
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    pc->tabBar()->hide(); // the page follows what is being done
    body()->addWidget(pc);

    // p1: the pending entry
    p1 = new QWidget;
    p1->setObjectName(QStringLiteral("p1"));
    auto *g1 = new QGridLayout(p1);
    vcliente = edit(p1, QStringLiteral("vcliente"), penda, QStringLiteral("Cliente"));
    bcli = button(p1, QStringLiteral("bcli"), QStringLiteral("Consultar cliente"));
    nomcli = edit(p1, QStringLiteral("nomcli"), penda, QStringLiteral("Nomcli"));
    vfactura = edit(p1, QStringLiteral("vfactura"), penda, QStringLiteral("Factura"));
    vfecha = new controls::DBDateEdit(QStringLiteral("vfecha"), p1);
    vfecha->bind(penda, QStringLiteral("Fechafra"));
    for (int i = 0; i < 4; ++i)
        vdescripcion[i] = edit(p1, QStringLiteral("v") + QString::fromLatin1(kDescripciones[i]).toLower(), penda,
                               QString::fromLatin1(kDescripciones[i]));
    vtotal = edit(p1, QStringLiteral("vtotal"), penda, QStringLiteral("Total"));
    vpendiente = edit(p1, QStringLiteral("vpendiente"), penda, QStringLiteral("Pendiente"));
    int row = 0;
    g1->addWidget(new QLabel(QStringLiteral("Socio")), row, 0);
    g1->addWidget(vcliente, row, 1);
    g1->addWidget(bcli, row, 2);
    g1->addWidget(nomcli, row++, 3);
    g1->addWidget(new QLabel(QStringLiteral("Recibo")), row, 0);
    g1->addWidget(vfactura, row++, 1);
    g1->addWidget(new QLabel(QStringLiteral("Fecha recibo")), row, 0);
    g1->addWidget(vfecha, row++, 1);
    for (controls::DBEdit *d : vdescripcion) {
        g1->addWidget(new QLabel(QStringLiteral("Concepto")), row, 0);
        g1->addWidget(d, row++, 1, 1, 3);
    }
    g1->addWidget(new QLabel(QStringLiteral("Importe total")), row, 0);
    g1->addWidget(vtotal, row++, 1);
    g1->addWidget(new QLabel(QStringLiteral("Importe pendiente")), row, 0);
    g1->addWidget(vpendiente, row++, 1);
    pc->addTab(p1, QString());

    // p2: the collection, under the entry it collects. The collection is tied to the entry
    // it was started on: the entry is shown as it was then, whatever the shared cursor does.
    if (cobrando())
        entrada_ = entradaCobro(*penda);
    p2 = new QWidget;
    p2->setObjectName(QStringLiteral("p2"));
    auto *g2 = new QGridLayout(p2);
    row = 0;
    // The texts are copied once, from penda's current row at construction, into disabled edits;
    // outside a collection they stay blank, and row advances by reference so each call takes the
    // next grid row.
    auto shown = [&](const QString &caption, const QString &field, int span = 1) {
        auto *e = new QLineEdit(p2);
        if (cobrando())
            e->setText(penda->field(field).displayText());
        e->setEnabled(false);
        g2->addWidget(new QLabel(caption), row, 0);
        g2->addWidget(e, row++, 1, 1, span);
    };
    shown(QStringLiteral("Socio"), QStringLiteral("Cliente"));
    shown(QStringLiteral("Nombre"), QStringLiteral("Nomcli"), 3);
    shown(QStringLiteral("Recibo"), QStringLiteral("Factura"));
    shown(QStringLiteral("Fecha recibo"), QStringLiteral("Fechafra"));
    for (const char *d : kDescripciones)
        shown(QStringLiteral("Concepto"), QString::fromLatin1(d), 3);
    shown(QStringLiteral("Importe total"), QStringLiteral("Total"));
    shown(QStringLiteral("Importe pendiente"), QStringLiteral("Pendiente"));
    vfechacob = new controls::DBDateEdit(QStringLiteral("vfechacob"), p2);
    vfechacob->bind(coba, QStringLiteral("Fecha"));
    vimporte = edit(p2, QStringLiteral("vimporte"), coba, QStringLiteral("Importe"));
    vcomentario = edit(p2, QStringLiteral("vcomentario"), coba, QStringLiteral("Comentario"));
    cfpago = edit(p2, QStringLiteral("cfpago"), coba, QStringLiteral("Fpago"));
    buscarfp = button(p2, QStringLiteral("buscarfp"), QStringLiteral("Consultar forma de pago"));
    nfpago = edit(p2, QStringLiteral("nfpago"), coba, QStringLiteral("nomfpago"));
    nfpago->setEnabled(false);
    g2->addWidget(new QLabel(QStringLiteral("Fecha cobro")), row, 0);
    g2->addWidget(vfechacob, row++, 1);
    g2->addWidget(new QLabel(QStringLiteral("Cobrado")), row, 0);
    g2->addWidget(vimporte, row++, 1);
    g2->addWidget(new QLabel(QStringLiteral("Comentario")), row, 0);
    g2->addWidget(vcomentario, row++, 1, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("Forma de pago")), row, 0);
    g2->addWidget(cfpago, row, 1);
    g2->addWidget(buscarfp, row, 2);
    g2->addWidget(nfpago, row++, 3);
    pc->addTab(p2, QString());

    // The member of the entry: checked when left, named when it changed.
    Lookup socio;
    socio.edit = vcliente;
    socio.field = QStringLiteral("Cliente");
    socio.lookupTable = core::dm1->alumnos;
    socio.lookupKey = QStringLiteral("Codigo");
    socio.message = QStringLiteral("Socio no existe");
    socio.blankIsZero = true;
    socio.errorBox = true;
    socio.pickerClass = QStringLiteral("Tbrwalum1");
    socio.pickedNumber = &core::selalumno;
    socio.button = bcli;
    socio.onFound = [this](engine::DataSet &hallado) {
        engine::Table *t = table();
        const double code = t->field(QStringLiteral("Cliente")).asFloat();
        if (code != socioAlEntrar_ && t->editing())
            t->field(QStringLiteral("Nomcli")).setValue(hallado.field(QStringLiteral("Nombre")).value());
    };
    addLookup(socio);
    // The payment method of the collection.
    Lookup fp;
    fp.edit = cfpago;
    fp.field = QStringLiteral("Fpago");
    // The payment-method editor is bound to the collection table, so the lookup is told to read
    // and write there.
    fp.fieldTable = coba;
    fp.lookupTable = core::dm1->fpago;
    fp.lookupKey = QStringLiteral("Codigo");
    fp.message = QStringLiteral("Forma de pago no existe");
    fp.blankIsZero = true;
    fp.pickerClass = QStringLiteral("Tbrwfpag");
    fp.pickedNumber = &core::selfpago;
    fp.button = buscarfp;
    addLookup(fp);

    vcliente->installEventFilter(this);
    vtotal->installEventFilter(this);
}

// A collection is signalled only by the insert state that cobrarClick leaves on the table it
// passes in; any other state means the entry itself is being edited.
bool Tdlgpenda::cobrando() const { return coba_->state() == engine::State::Insert; }

void Tdlgpenda::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // The page and starting focus are chosen on the first show only.
    if (shown_)
        return;
    shown_ = true;
    if (cobrando()) {
        pc->setCurrentWidget(p2);
        vfechacob->setFocus();
    } else {
        pc->setCurrentWidget(p1);
        vcliente->setFocus();
    }
}

bool Tdlgpenda::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vcliente && event->type() == QEvent::FocusIn)
        socioAlEntrar_ = table()->field(QStringLiteral("Cliente")).asFloat();
    if (watched == vtotal && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // As in the browser, the check is deferred to the event loop and skipped when the dialog
        // is gone or hidden, and when focus was lost only to deactivation or a popup.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QPointer<Tdlgpenda> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible())
                    self->vtotalExit();
            });
        }
    }
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgpenda::vtotalExit()
{
    const QWidget *f = QApplication::focusWidget();
    // Leaving the total by pressing "cancelar" changes nothing.
    if (f && f->objectName() == QLatin1String("cancelar"))
        return;
    engine::Table *t = table();
    // Pendiente defaults to Total only while it is 0: a new entry with Total 120 gets Pendiente
    // 120, while one that already has a pending amount keeps it.
    if (t->editing() && t->field(QStringLiteral("Pendiente")).asFloat() == 0)
        t->field(QStringLiteral("Pendiente")).setValue(t->field(QStringLiteral("Total")).value());
}

// Returning false keeps the dialog open; r is the dialog result.
bool Tdlgpenda::closeRecord(int r)
{
    engine::Table *coba = coba_;
    if (!cobrando()) {
        // an entry is saved for a member that exists, even when its edit was never left
        if (r == QDialog::Accepted && !checkLookup(vcliente))
            return false;
        // In entry mode the edit is finished on penda with the dialog's result.
        return core::terminaedicion(r, *table());
    }
    if (r != QDialog::Accepted)
        return core::terminaedicion(r, *coba);
    // a payment method that does not exist is never booked
    if (!checkLookup(cfpago))
        return false;
    try {
        // entrada_ ties the booking to the entry the collection was started on, not to wherever
        // penda's cursor is now.
        cobrarPendiente(*core::dm1, *coba, entrada_);
        return true;
    } catch (const engine::Abort &) {
    } catch (const core::YaReservada &e) {
        // this desk's own earlier collection: once saved, there is nothing left to collect here
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Information);
        // Only when the earlier collection was already saved does the dialog close, by cancelling
        // its own insert; otherwise it stays open.
        if (e.guardada())
            return core::terminaedicion(QDialog::Rejected, *coba);
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(engine::failureText(QStringLiteral("No se ha guardado el cobro."), e),
                                         QStringLiteral("Aviso"), controls::Icon::Critical);
    }
    // Every failed path returns focus to the collection date and keeps the dialog open for another
    // try.
    vfechacob->setFocus();
    return false;
}

} // namespace billing
