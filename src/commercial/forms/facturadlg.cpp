/*
 * Builds the customer-invoice dialog over core::dm1->fcli and keeps its amounts consistent while
 * the record is edited. The constructor lays out grouped edits bound to fcli fields and wires
 * lookups for the customer and the three payment methods. It then picks one of three modes from
 * the table state and facturanueva: a hand-made invoice whose notes are chosen with balbarClick,
 * the invoice of the note dm->alb stands on, or a read-only view (viendo_). Changes that move the
 * amounts end in icobro1Exit, which decides whether the second payment method is open. closeRecord
 * books through registrarFactura and, on success, keeps the dialog open with reservada_ set so
 * imprimefraClick can find that invoice again.
 */
#include "commercial/forms/facturadlg.h"

#include "commercial/facturas.h"
#include "commercial/forms/albseldlg.h"
#include "commercial/forms/facturaprint.h"
#include "commercial/forms/formhelpers.h"
#include "commercial/ventas.h"
#include "controls/dbcombobox.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace commercial {

using forms::seguro;

namespace {


engine::Table *fcli() { return core::dm1->fcli; }
// Reads an fcli field as a number; the field name is given in Latin-1.
double num(const char *f) { return fcli()->field(QString::fromLatin1(f)).asFloat(); }
// Writes only while fcli is being edited, so calls made in view mode or after a cancel are dropped
// without notice.
void put(const char *f, const QVariant &v)
{
    if (fcli()->editing())
        fcli()->field(QString::fromLatin1(f)).setValue(v);
}

// Every edit made here is bound to fcli; read-only ones also take no focus, so Tab and Enter skip
// them.
controls::DBEdit *edit(QWidget *parent, const QString &name, const char *field, bool readOnly = false)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(core::dm1->fcli, QString::fromLatin1(field));
    e->setReadOnly(readOnly);
    if (readOnly)
        e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint = QString())
{
    QPushButton *b = forms::button(parent, name, text);
    b->setToolTip(hint);
    return b;
}

QGroupBox *grupo(QWidget *parent, const char *name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

} // namespace

Tdlgfactura::Tdlgfactura(QWidget *parent) : core::TWndDatos(core::dm1->fcli, parent)
{
    core::Tdm1 *dm = core::dm1;
    setObjectName(QStringLiteral("Tdlgfactura"));
    setWindowTitle(QStringLiteral("Facturas de clientes"));
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);

    // number, series, date
    auto *gfactura = grupo(w, "gfactura", QString());
    auto *gf = new QGridLayout(gfactura);
    gf->addWidget(new QLabel(QStringLiteral("Serie")), 0, 0);
    serie_ = new controls::DBComboBox(QStringLiteral("serie"), gfactura);
    // Only these three series exist; ponerTasas treats B apart, and the print layouts are named
    // per series.
    serie_->setItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    serie_->bind(dm->fcli, QStringLiteral("Serie"));
    gf->addWidget(serie_, 0, 1);
    gf->addWidget(new QLabel(QStringLiteral("Nº Factura")), 0, 2);
    auto *nofra = edit(gfactura, QStringLiteral("nofra"), "Factura");
    gf->addWidget(nofra, 0, 3);
    gf->addWidget(new QLabel(QStringLiteral("Fecha")), 0, 4);
    auto *mfecha = new controls::DBDateEdit(QStringLiteral("mfecha"), gfactura);
    mfecha->bind(dm->fcli, QStringLiteral("Fecha"));
    gf->addWidget(mfecha, 0, 5);
    g->addWidget(gfactura, 0, 0, 1, 2);

    // the customer
    auto *gcliente = grupo(w, "gcliente", QStringLiteral("Cliente"));
    auto *gc = new QGridLayout(gcliente);
    codcli_ = edit(gcliente, QStringLiteral("codcli"), "Cliente");
    bccli_ = button(gcliente, "bccli", QStringLiteral("..."), QStringLiteral("Buscar cliente"));
    gc->addWidget(codcli_, 0, 0);
    gc->addWidget(bccli_, 0, 1);
    gc->addWidget(edit(gcliente, QStringLiteral("nomcli"), "Nombre", true), 0, 2);
    balbar_ = button(gcliente, "balbar", QStringLiteral("Seleccionar Albaranes"));
    gc->addWidget(balbar_, 0, 3);
    g->addWidget(gcliente, 1, 0, 1, 2);

    // the bands
    auto *gimportes = grupo(w, "gimportes", QStringLiteral("Importes"));
    auto *gi = new QGridLayout(gimportes);
    const QStringList titulos{QStringLiteral("% IVA"), QStringLiteral("Base"), QStringLiteral("Cuota IVA"),
                              QStringLiteral("Recargo"), QStringLiteral("Total")};
    for (int c = 0; c < titulos.size(); ++c)
        gi->addWidget(new QLabel(titulos[c]), 0, c);
    // Three VAT bands, rows 1 to 3, each bound to its numbered fields (Iva1, Base1, iiva1, ire1,
    // total1 for k = 1); none can be typed here.
    for (int k = 1; k <= 3; ++k) {
        const QByteArray n = QByteArray::number(k);
        gi->addWidget(edit(gimportes, QStringLiteral("mpor") + n, ("Iva" + n).constData(), true), k, 0);
        gi->addWidget(edit(gimportes, QStringLiteral("mbase") + n, ("Base" + n).constData(), true), k, 1);
        gi->addWidget(edit(gimportes, QStringLiteral("mcuota") + n, ("iiva" + n).constData(), true), k, 2);
        gi->addWidget(edit(gimportes, QStringLiteral("DBEdit") + n, ("ire" + n).constData(), true), k, 3);
        gi->addWidget(edit(gimportes, QStringLiteral("mtotal") + n, ("total" + n).constData(), true), k, 4);
    }
    g->addWidget(gimportes, 2, 0, 1, 2);

    // total, advance, to collect
    auto *gtotales = grupo(w, "gtotales", QString());
    auto *gt = new QGridLayout(gtotales);
    gt->addWidget(new QLabel(QStringLiteral("Total factura")), 0, 0);
    gt->addWidget(edit(gtotales, QStringLiteral("total"), "total", true), 0, 1);
    lanticipo_ = new QLabel(QStringLiteral("A cuenta"));
    lanticipo_->setObjectName(QStringLiteral("lanticipo"));
    gt->addWidget(lanticipo_, 1, 0);
    // The advance is the one typed amount in the totals; ianticipoExit checks it when the user
    // leaves it.
    ianticipo_ = edit(gtotales, QStringLiteral("ianticipo"), "Anticipo");
    gt->addWidget(ianticipo_, 1, 1);
    gt->addWidget(new QLabel(QStringLiteral("A cobrar")), 2, 0);
    gt->addWidget(edit(gtotales, QStringLiteral("acobrar"), "acobrar", true), 2, 1);
    g->addWidget(gtotales, 3, 0);

    // what is paid now and what stays pending
    auto *gcobrado = grupo(w, "gcobrado", QStringLiteral("Cobrado"));
    auto *gp = new QGridLayout(gcobrado);
    cfpago1_ = edit(gcobrado, QStringLiteral("cfpago1"), "Fpago1");
    cfpago2_ = edit(gcobrado, QStringLiteral("cfpago2"), "Fpago2");
    icobro1_ = edit(gcobrado, QStringLiteral("icobro1"), "Icobro1");
    icobro2_ = edit(gcobrado, QStringLiteral("icobro2"), "Icobro2");
    buscafp1_ = button(gcobrado, "buscafp1", QStringLiteral("..."));
    buscafp2_ = button(gcobrado, "buscafp2", QStringLiteral("..."));
    gp->addWidget(cfpago1_, 0, 0);
    gp->addWidget(buscafp1_, 0, 1);
    gp->addWidget(edit(gcobrado, QStringLiteral("nfpago1"), "nomfpago1", true), 0, 2);
    gp->addWidget(icobro1_, 0, 3);
    gp->addWidget(cfpago2_, 1, 0);
    gp->addWidget(buscafp2_, 1, 1);
    gp->addWidget(edit(gcobrado, QStringLiteral("nfpago2"), "nomfpago2", true), 1, 2);
    gp->addWidget(icobro2_, 1, 3);
    g->addWidget(gcobrado, 3, 1);

    auto *gpendiente = grupo(w, "gpendiente", QStringLiteral("Pendiente"));
    auto *gq = new QGridLayout(gpendiente);
    gq->addWidget(edit(gpendiente, QStringLiteral("ipend"), "pendiente", true), 0, 0);
    gq->addWidget(new QLabel(QStringLiteral("Tipo")), 0, 1);
    cfpago3_ = edit(gpendiente, QStringLiteral("cfpago3"), "Fpago3");
    buscafp3_ = button(gpendiente, "buscafp3", QStringLiteral("..."));
    gq->addWidget(cfpago3_, 0, 2);
    gq->addWidget(buscafp3_, 0, 3);
    gq->addWidget(edit(gpendiente, QStringLiteral("nfpago3"), "nomfpago3", true), 0, 4);
    g->addWidget(gpendiente, 4, 0, 1, 2);
    body()->addWidget(w);

    // Hidden until closeRecord has booked the invoice.
    imprimefra_ = button(this, "imprimefra", QStringLiteral("&Imprimir Fra"));
    imprimefra_->hide();
    auto *prints = new QHBoxLayout;
    prints->addStretch();
    prints->addWidget(imprimefra_);
    body()->addLayout(prints);
    // These are disabled together when an existing invoice is only shown.
    grupos_ = {serie_, nofra, mfecha, gcliente, gimportes, gtotales, gcobrado, gpendiente};

    // the customer: a member; a new one empties the notes chosen for the earlier one
    Lookup c;
    c.edit = codcli_;
    c.field = QStringLiteral("Cliente");
    c.lookupTable = dm->alumnos;
    c.lookupKey = QStringLiteral("CODIGO");
    c.message = QStringLiteral("Cliente no válido");
    c.pickerClass = QStringLiteral("Tbrwalum1");
    c.pickedNumber = &core::selalumno;
    c.button = bccli_;
    // The name is copied only when the customer number changed since the edit was entered or the
    // name is still empty, so a typed name survives confirming the same customer. If notes were
    // chosen for another customer they are dropped and Base1 to Base3 zeroed: notes chosen for
    // customer 12, then 15 typed, empties albaranessel.
    c.onFound = [this](engine::DataSet &socio) {
        if (!fcli()->editing())
            return;
        const double ahora = num("Cliente");
        if (ahora != clienteAlEntrar_ || fcli()->field(QStringLiteral("Nombre")).asString().isEmpty())
            put("Nombre", socio.field(QStringLiteral("Nombre")).value());
        clienteAlEntrar_ = ahora;
        if (!albaranessel.isEmpty() && ahora != clienteNotas_) {
            albaranessel.clear();
            for (const char *f : {"Base1", "Base2", "Base3"})
                put(f, 0.0);
        }
    };
    addLookup(c);
    // the payment methods: those paid now go to the cash desk
    for (controls::DBEdit *e : {cfpago1_, cfpago2_, cfpago3_}) {
        Lookup f;
        f.edit = e;
        f.field = e == cfpago1_ ? QStringLiteral("Fpago1") : e == cfpago2_ ? QStringLiteral("Fpago2") : QStringLiteral("Fpago3");
        f.lookupTable = dm->fpago;
        f.lookupKey = QStringLiteral("Codigo");
        f.message = QStringLiteral("Forma de pago no existe");
        f.pickerClass = QStringLiteral("Tbrwfpag");
        f.pickedNumber = &core::selfpago;
        // Only methods 1 and 2, paid now, must be cash-desk methods; method 3, for what stays
        // pending, takes any.
        if (e != cfpago3_)
            f.onFound = [this, e](engine::DataSet &fpago) { fpagoCaja(fpago, e); };
        addLookup(f);
    }
    for (controls::DBEdit *e : {cfpago1_, cfpago2_, cfpago3_, icobro1_, icobro2_})
        connect(e, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });
    // The customer at entry, so onFound can tell whether it changed.
    connect(codcli_, &controls::DBEdit::entered, this, [this] { clienteAlEntrar_ = num("Cliente"); });
    // Leave checks are skipped while forms::cancelando() reports a cancel under way.
    forms::onLeave(this, ianticipo_, [this] {
        if (!forms::cancelando())
            ianticipoExit();
    });
    forms::onLeave(this, icobro1_, [this] {
        if (!forms::cancelando())
            icobro1Exit();
    });
    forms::onLeave(this, icobro2_, [this] {
        if (core::pulsoenter && !forms::cancelando())
            focusNextChild();
    });
    // the second method opens as soon as the first amount typed leaves part to collect, so
    // that the Tab or Enter that leaves the amount reaches it
    connect(icobro1_, &QLineEdit::textEdited, this, [this] { abreSegundoPago(); });
    // the keyboard's way through the payment: each method, then its amount
    forms::caminoDelPago({cfpago1_, icobro1_, cfpago2_, icobro2_, cfpago3_});
    connect(buscafp1_, &QPushButton::clicked, this, [this] { buscafpClick(1); });
    connect(buscafp2_, &QPushButton::clicked, this, [this] { buscafpClick(2); });
    connect(buscafp3_, &QPushButton::clicked, this, [this] { buscafpClick(3); });
    // For F2, handled in eventFilter.
    for (QWidget *e : {static_cast<QWidget *>(cfpago1_), static_cast<QWidget *>(cfpago2_), static_cast<QWidget *>(cfpago3_)})
        e->installEventFilter(this);
    connect(serie_, &QComboBox::activated, this, [this](int) { serieClick(); });
    connect(balbar_, &QPushButton::clicked, this, &Tdlgfactura::balbarClick);
    connect(imprimefra_, &QPushButton::clicked, this, &Tdlgfactura::imprimefraClick);

    // opening
    for (int k = 0; k < 3; ++k) {
        // The rates start as the record's own; ponerTasas writes them back, zeroed for series B.
        iva_[k] = num(QStringLiteral("Iva%1").arg(k + 1).toLatin1().constData());
        re_[k] = num(QStringLiteral("Re%1").arg(k + 1).toLatin1().constData());
    }
    // Insert state means a new invoice, hand-made or from a note; any other state means an
    // existing invoice shown read-only.
    if (fcli()->state() == engine::State::Insert) {
        albaranessel.clear();
        // Choosing the customer and the notes is allowed only for a hand-made invoice.
        balbar_->setVisible(facturanueva);
        codcli_->setEnabled(facturanueva);
        bccli_->setEnabled(facturanueva);
        if (!facturanueva) {
            // The one note is the row dm->alb stands on, and clienteNotas_ is set so onFound keeps
            // it. The first amount starts at the whole total; for a member with a positive total
            // the advance is the member's Acuenta and the first amount the rest, rounded to cents:
            // total 100, Acuenta 30 gives Anticipo 30 and Icobro1 70. A total of zero or less
            // skips the lookup and hides the advance.
            seguro([&] {
                engine::Table *alb = dm->alb;
                clienteNotas_ = num("Cliente");
                albaranessel << entradaAlbaran(alb->field(QStringLiteral("Serie")).asString(),
                                               alb->field(QStringLiteral("Albaran")).asFloat());
                const double total = num("total");
                put("Icobro1", total);
                put("Icobro2", 0.0);
                const core::FilaBuscada socio =
                    total > 0 ? core::buscaFila(*dm->alumnos, QStringLiteral("CODIGO"), num("Cliente")) : core::FilaBuscada();
                if (socio) {
                    put("Anticipo", socio.field(QStringLiteral("Acuenta")).asFloat());
                    put("Icobro1", core::redondea(total - num("Anticipo"), 2));
                }
                if (total <= 0) {
                    lanticipo_->hide();
                    ianticipo_->hide();
                }
            });
        }
        // Sets the second method's state for the opening amounts.
        icobro1Exit();
    } else {
        viendo_ = true;
        for (QWidget *x : grupos_)
            x->setEnabled(false);
        balbar_->hide();
        aceptar()->hide();
        ianticipo_->setEnabled(false);
        cancelar()->setText(QStringLiteral("Cerrar"));
    }
}

void Tdlgfactura::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // Deferred to the event loop so the focus lands after the window is shown: Cancel when viewing
    // or when the first amount is disabled, the customer for a hand-made invoice, the first method
    // otherwise.
    QTimer::singleShot(0, this, [this] {
        if (viendo_ || !icobro1_->isEnabled())
            cancelar()->setFocus();
        else if (facturanueva)
            codcli_->setFocus();
        else
            cfpago1_->setFocus();
    });
}

bool Tdlgfactura::eventFilter(QObject *watched, QEvent *event)
{
    // F2 in a payment method runs its search button
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        const int k = watched == cfpago1_ ? 1 : watched == cfpago2_ ? 2 : watched == cfpago3_ ? 3 : 0;
        if (k) {
            buscafpClick(k);
            // Consumed, so F2 reaches no other handler.
            return true;
        }
    }
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgfactura::buscafpClick(int k)
{
    QLineEdit *e = k == 1 ? cfpago1_ : k == 2 ? cfpago2_ : cfpago3_;
    // core::fpagocobro is true only while pick runs for methods 1 and 2, and is reset afterwards.
    core::fpagocobro = k != 3;
    pick(e);
    core::fpagocobro = false;
}

void Tdlgfactura::fpagoCaja(engine::DataSet &fpago, QLineEdit *edit)
{
    // A cash-desk method has Caja "S"; any other value warns and sends the focus back to that
    // edit.
    if (fpago.field(QStringLiteral("Caja")).asString() == QLatin1String("S"))
        return;
    core::pulsoenter = false;
    forms::warn(QStringLiteral("Forma de pago no válida"));
    edit->setFocus();
}

void Tdlgfactura::ponerTasas()
{
    // Series B gets zero VAT and surcharge in all three bands; A and C get the rates kept in iva_
    // and re_.
    const bool b = fcli()->field(QStringLiteral("Serie")).asString() == QLatin1String("B");
    for (int k = 0; k < 3; ++k) {
        put(QStringLiteral("Iva%1").arg(k + 1).toLatin1().constData(), b ? 0.0 : iva_[k]);
        put(QStringLiteral("Re%1").arg(k + 1).toLatin1().constData(), b ? 0.0 : re_[k]);
    }
}

void Tdlgfactura::serieClick()
{
    if (!fcli()->editing())
        return;
    seguro([this] {
        // every series proposes its own counter; its rates are the notes' (none for B)
        core::dm1->params->first();
        const QString campo = QStringLiteral("FACTURA") + fcli()->field(QStringLiteral("Serie")).asString();
        put("Factura", core::dm1->params->field(campo).asFloat());
        ponerTasas();
        put("Icobro1", num("acobrar"));
        put("Icobro2", 0.0);
    });
    icobro1Exit();
    // Looked up by the object name given in the constructor.
    if (QWidget *n = findChild<QWidget *>(QStringLiteral("nofra")))
        n->setFocus();
}

void Tdlgfactura::ianticipoExit()
{
    if (!fcli()->editing())
        return;
    // Stays 0 when the customer is not a member, so compruebaAnticipo checks against no advance
    // available.
    double acuenta = 0;
    seguro([&] {
        if (const core::FilaBuscada socio = core::buscaFila(*core::dm1->alumnos, QStringLiteral("CODIGO"), num("Cliente")))
            acuenta = socio.field(QStringLiteral("Acuenta")).asFloat();
    });
    // An empty message means the advance is accepted; otherwise the focus stays on the advance and
    // the amounts are left as they were.
    const QString no = compruebaAnticipo(num("Anticipo"), acuenta);
    if (!no.isEmpty()) {
        forms::warn(no);
        ianticipo_->setFocus();
        return;
    }
    // Total 120 with advance 20 sets the first amount to 100 and clears the second.
    put("Icobro1", core::redondea(num("total") - num("Anticipo"), 2));
    put("Icobro2", 0.0);
    icobro1Exit();
}

// Whether the first amount, with the advance, leaves part of the invoice to a second method.
bool Tdlgfactura::quedaParaSegundo() const
{
    bool segundo = false;
    seguro([&] {
        // Both sides are rounded to cents so float drift cannot open the second method. Total 100,
        // advance 0, first amount 60: 100 differs from 60, so a second is needed; a first amount
        // of 0 never opens it.
        segundo = core::redondea(num("total"), 2) != core::redondea(num("Icobro1") + num("Anticipo"), 2)
                  && num("Icobro1") != 0;
    });
    return segundo;
}

void Tdlgfactura::abreSegundoPago()
{
    const bool segundo = quedaParaSegundo();
    // In view mode these stay disabled whatever the amounts.
    for (QWidget *x : {static_cast<QWidget *>(cfpago2_), static_cast<QWidget *>(buscafp2_), static_cast<QWidget *>(icobro2_)})
        x->setEnabled(segundo && !viendo_);
}

void Tdlgfactura::icobro1Exit()
{
    // When nothing is left for a second method, its code and amount are cleared so an earlier
    // split is not kept.
    if (!quedaParaSegundo())
        seguro([] {
            put("Fpago2", 0.0);
            put("Icobro2", 0.0);
        });
    abreSegundoPago();
    // Moves on only after Enter and only when the first amount still has the focus, so calls from
    // the constructor or from serieClick do not shift it.
    if (core::pulsoenter && isVisible() && QApplication::focusWidget() == icobro1_)
        focusNextChild();
}

void Tdlgfactura::balbarClick()
{
    // The chooser lists the current customer's notes; a cancel leaves everything as it was.
    Tdlgalbsel dlg(num("Cliente"), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const SeleccionAlbaranes &s = dlg.seleccion();
    albaranessel = s.albaranes;
    clienteNotas_ = num("Cliente");
    seguro([&] {
        // The bases are always taken; the rates only from a selection that is not empty, so an
        // empty one keeps the earlier rates.
        for (int k = 0; k < 3; ++k) {
            put(QStringLiteral("Base%1").arg(k + 1).toLatin1().constData(), s.base[k]);
            if (!s.vacia()) {
                iva_[k] = s.iva[k];
                re_[k] = s.re[k];
            }
        }
        ponerTasas();
    });
    icobro1Exit();
}

bool Tdlgfactura::closeRecord(int r)
{
    // Viewing: any pending edit is cancelled and the dialog may close.
    if (viendo_) {
        seguro([] {
            if (fcli()->editing())
                fcli()->cancel();
        });
        return true;
    }
    // Already booked: closing is always allowed.
    if (reservada_)
        return true;
    if (r != QDialog::Accepted)
        return core::terminaedicion(r, *fcli());
    // Accepting needs at least one note chosen.
    if (albaranessel.isEmpty()) {
        forms::warn(QStringLiteral("No ha seleccionado ningún albarán"));
        return false;
    }
    // Taken before registrarFactura runs; they are the key imprimefraClick looks up later.
    const QString serie = fcli()->field(QStringLiteral("Serie")).asString();
    const double factura = num("Factura");
    const QString error = registrarFactura(*core::dm1, albaranessel);
    if (!error.isEmpty()) {
        // A message made only of spaces fails the booking without a warning.
        if (!error.trimmed().isEmpty())
            forms::warn(error.trimmed());
        if (fcli()->state() == engine::State::Insert)
            cfpago1_->setFocus();
        else
            aceptar()->setFocus();
        return false;
    }
    // Returns false although booked, so the dialog stays open for printing; Cancel now reads
    // Cerrar and the next close goes through the booked branch.
    reservada_ = true;
    serieReservada_ = serie;
    facturaReservada_ = factura;
    balbar_->hide();
    aceptar()->hide();
    cancelar()->setText(QStringLiteral("Cerrar"));
    imprimefra_->show();
    imprimefra_->setFocus();
    return false;
}

void Tdlgfactura::imprimefraClick()
{
    // the invoice just booked, which the invoices' range of a browser may leave out
    bool hay = false;
    seguro([&] {
        // Range and index are cleared so findKey searches the whole table by its primary key; they
        // are not restored here.
        fcli()->cancelRange();
        fcli()->setIndexName(QString());
        hay = fcli()->findKey({serieReservada_, facturaReservada_});
    });
    if (hay)
        imprimirFactura(this);
}

void registerInvoiceDialog()
{
    // Opened by its class name through the dialog registry.
    core::registerDialog(QStringLiteral("Tdlgfactura"), [] { return new Tdlgfactura; });
}

} // namespace commercial
