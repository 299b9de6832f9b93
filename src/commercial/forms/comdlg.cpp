/*
 * Dialogs for purchase delivery notes. Tdlgcom edits a note header in com, shows its lines from
 * lcom and the three-rate VAT table. Its line buttons first post the header through entrarLineas,
 * then put lcom into append or edit and open Tdlgcom1. Tdlgcom1 edits one line: leaving the
 * reference, supplier reference, discount and price edits runs the price rules. Saving a line
 * checks it, may ask a new sale price in Tdlgpvp, then books it through AlbaranCompra against
 * antes_, the snapshot taken when the line dialog first showed.
 */
#include "commercial/forms/comdlg.h"

#include "engine/money.h"
#include "commercial/forms/formhelpers.h"
#include "controls/dbcheckbox.h"
#include "controls/dbgrid.h"
#include "controls/dbtext.h"
#include "controls/fieldtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/views.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "engine/values.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// Formats a money value for the read-only labels of the price question.
QString dinero(double v) { return engine::formatMoney(v); }

QLabel *etiqueta(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A price typed as the amount fields read it ("12,50", "12.50", "1.234,5"); false when it
// is not a number.
bool leePrecio(const QString &text, double *out)
{
    bool ok = false;
    const QVariant v = controls::numberFromText(text, engine::FieldType::Float, &ok);
    // The conversion must both report success and give a valid value before the price is taken.
    ok = ok && v.isValid();
    if (ok)
        *out = core::redondea(v.toDouble(), 2);
    return ok;
}

} // namespace

// ---------------------------------------------------------------- sale-price question

Tdlgpvp::Tdlgpvp(const PreguntaPvp &p, QWidget *parent) : QDialog(parent)
{
    // Shows current versus new cost and stock for the article, with the proposed sale price
    // editable.
    setObjectName(QStringLiteral("dlgpvp"));
    setWindowTitle(QStringLiteral("Cambiar pvp"));
    auto *lay = new QVBoxLayout(this);
    auto *aviso = etiqueta(this, "laviso", QStringLiteral("El precio de este artículo ha cambiado"));
    aviso->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lay->addWidget(aviso);
    lay->addWidget(etiqueta(this, "lref", p.ref));
    lay->addWidget(etiqueta(this, "lnombre", p.nombre));

    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Actual")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nuevo")), 0, 2);
    vpvp_ = new QLineEdit(this);
    vpvp_->setObjectName(QStringLiteral("vpvpnuevo"));
    // Prefills the edit with the proposed new sale price in the 0.00 pattern.
    vpvp_->setText(engine::formatNumber(p.nuevoPventa, QStringLiteral("0.00")));
    // Each row holds its title, the object names of its current and new labels, and their texts. A
    // null new name leaves the new column empty.
    const struct {
        const char *title, *actual, *nuevo;
        QString ahora, despues;
    } filas[] = {
        {"Pvp Actual", "lpventa", nullptr, dinero(p.pventa), QString()},
        {"Precio de coste medio", "lpcostem", "lpcostemnuevo", dinero(p.pcostem), dinero(p.nuevoPcostem)},
        {"Ultimo precio de coste", "lupcoste", "lupcostenuevo", dinero(p.upcoste), dinero(p.nuevoUpcoste)},
        {"Stock", "lstock", "lstocknuevo", engine::formatNumber(p.stock, QStringLiteral("#,0")),
         engine::formatNumber(p.nuevoStock, QStringLiteral("#,0"))},
        {"Pedidos cliente", "lpedicl", nullptr, engine::formatNumber(p.pedicl, QStringLiteral("#,0")), QString()},
    };
    int row = 1;
    for (const auto &f : filas) {
        g->addWidget(new QLabel(QString::fromUtf8(f.title)), row, 0);
        g->addWidget(etiqueta(this, f.actual, f.ahora), row, 1);
        // Row 1, the sale price, gets the editable price in the new column instead of a label.
        if (row == 1)
            g->addWidget(vpvp_, row, 2);
        else if (f.nuevo)
            g->addWidget(etiqueta(this, f.nuevo, f.despues), row, 2);
        ++row;
    }
    lay->addLayout(g);

    auto *botones = new QHBoxLayout;
    auto *cambiar = button(this, "cambiar", QStringLiteral("Cambiar"));
    auto *nocambiar = button(this, "nocambiar", QStringLiteral("No cambiar"));
    botones->addStretch(1);
    botones->addWidget(cambiar);
    botones->addWidget(nocambiar);
    lay->addLayout(botones);
    // Both buttons go through done, which checks the price before accepting.
    connect(cambiar, &QPushButton::clicked, this, &QDialog::accept);
    connect(nocambiar, &QPushButton::clicked, this, &QDialog::reject);
    vpvp_->setFocus();
    vpvp_->selectAll();
}

// Gives 0 for text that does not parse; done keeps the dialog from being accepted with such text.
double Tdlgpvp::nuevoPvp() const
{
    double v = 0;
    leePrecio(vpvp_->text(), &v);
    return v;
}

// Rejection always closes. Acceptance is held back, with a warning and focus on the price, until
// the typed text parses as a number.
void Tdlgpvp::done(int r)
{
    double v = 0;
    if (r == QDialog::Accepted && !leePrecio(vpvp_->text(), &v)) {
        warn(QStringLiteral("Precio no válido"));
        vpvp_->setFocus();
        return;
    }
    QDialog::done(r);
}

// ---------------------------------------------------------------- line dialog

Tdlgcom1::Tdlgcom1(QWidget *parent) : core::TWndDatos(core::dm1->lcom, parent)
{
    // Edits the current lcom row, which the note dialog has already put into append or edit before
    // opening it.
    setWindowTitle(QStringLiteral("Albaranes de Compra"));
    engine::Table *t = table();
    auto *form = new QFormLayout;
    vref_ = edit(this, t, "Ref", true);
    auto *bref = button(this, "bref", QStringLiteral("..."));
    // The picker button takes no focus, so tabbing moves only between the data edits.
    bref->setFocusPolicy(Qt::NoFocus);
    auto *refRow = new QHBoxLayout;
    refRow->addWidget(vref_, 1);
    refRow->addWidget(bref);
    form->addRow(QStringLiteral("Referencia"), refRow);
    vrefp_ = edit(this, t, "Refp", true);
    form->addRow(QStringLiteral("Referencia\nProveedor"), vrefp_);
    auto *vconcepto = edit(this, t, "Concepto");
    // Concepto is read-only here; it is filled from the chosen article.
    vconcepto->setEnabled(false);
    form->addRow(QStringLiteral("Concepto"), vconcepto);
    vcantidad_ = edit(this, t, "Cantidad");
    vcantidad_->setMaxLength(5);
    form->addRow(QStringLiteral("Cantidad"), vcantidad_);
    vprecio_ = edit(this, t, "Precio");
    vprecio_->setMaxLength(8);
    form->addRow(QStringLiteral("P.v.p."), vprecio_);
    vdto_ = edit(this, t, "Dto");
    vdto_->setMaxLength(5);
    form->addRow(QStringLiteral("Dto %"), vdto_);
    vpcoste_ = edit(this, t, "Pcoste");
    vpcoste_->setMaxLength(8);
    form->addRow(QStringLiteral("P.Coste"), vpcoste_);
    auto *vimporte = new controls::DBText(QStringLiteral("vimporte"), this);
    vimporte->bind(t, QStringLiteral("importe"));
    form->addRow(QStringLiteral("Importe"), vimporte);
    auto *viva = new controls::DBText(QStringLiteral("viva"), this);
    viva->bind(t, QStringLiteral("Iva"));
    form->addRow(QStringLiteral("I.V.A %"), viva);
    body()->addLayout(form);
    setTabOrder(vref_, vrefp_);
    setTabOrder(vrefp_, vcantidad_);
    setTabOrder(vcantidad_, vprecio_);
    setTabOrder(vprecio_, vdto_);
    setTabOrder(vdto_, vpcoste_);

    // the article picker: the reference's exit then fills the line
    auto pickArticle = [this] {
        // selart is cleared first, so an empty value after the modal browser means nothing was
        // picked. Ref and Concepto are copied from art's current record only while the line is
        // still being edited.
        core::selart.clear();
        core::abrirventana(QStringLiteral("Tbrwart"), true);
        if (!core::selart.isEmpty() && table()->editing()) {
            engine::Table *art = core::dm1->art;
            table()->field(QStringLiteral("Ref")).setValue(art->field(QStringLiteral("Ref")).value());
            table()->field(QStringLiteral("Concepto")).setValue(art->field(QStringLiteral("Nombre")).value());
        }
        vref_->setFocus();
    };
    connect(bref, &QPushButton::clicked, this, pickArticle);
    connect(vref_, &controls::DBEdit::pickRequested, this, pickArticle);

    // onLeave runs the exit checks when focus leaves these edits; each returns false to keep the
    // user in the field.
    onLeave(this, vref_, [this] { vrefExit(); });
    onLeave(this, vrefp_, [this] { vrefpExit(); });
    // the price rules run as the edit is left, before the next one records its price
    connect(vdto_, &controls::DBEdit::exited, this, &Tdlgcom1::vdtoExit);
    // On entry to either price edit, the current Precio is recorded. On exit, salirPrecio receives
    // it, so it can tell whether the price was changed in that visit.
    for (controls::DBEdit *e : {vprecio_, vpcoste_}) {
        connect(e, &controls::DBEdit::entered, this, [this] {
            precioAlEntrar_ = table()->field(QStringLiteral("Precio")).asFloat();
        });
        connect(e, &controls::DBEdit::exited, this, &Tdlgcom1::vprecioExit);
    }
}

// On the first show only, antes_ snapshots the line as it stood before editing. salirReferencia,
// preguntaPvp and grabarLinea compare against it. Net cost is editable only while the discount is
// 0.
void Tdlgcom1::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    antes_ = lineaAnterior(*table());
    vpcoste_->setEnabled(table()->field(QStringLiteral("Dto")).asFloat() == 0);
    vref_->setFocus();
}

bool Tdlgcom1::vrefExit()
{
    // Nothing is checked while hidden, while cancelling, or when the line is not being edited.
    if (!isVisible() || cancelando() || !table()->editing())
        return true;
    Salida s = Salida::Sigue;
    // A throw inside salirReferencia returns false, so focus stays on the reference.
    if (!runSafely([&] { s = salirReferencia(*table(), *core::dm1->com, antes_.ref); }))
        return false;
    if (s == Salida::NoExiste) {
        warn(mensaje(s));
        vref_->setFocus();
        return false;
    }
    // A new reference may bring its own discount, so whether net cost is editable is worked out
    // again.
    vpcoste_->setEnabled(table()->field(QStringLiteral("Dto")).asFloat() == 0);
    return true;
}

bool Tdlgcom1::vrefpExit()
{
    if (!isVisible() || cancelando() || !table()->editing())
        return true;
    Salida s = Salida::Sigue;
    if (!runSafely([&] { s = salirRefProveedor(*table(), *core::dm1->com); }))
        return false;
    if (s == Salida::NoValida) {
        warn(mensaje(s));
        const bool sinNada = table()->field(QStringLiteral("Refp")).asString().trimmed().isEmpty();
        (sinNada ? vref_ : vrefp_)->setFocus();
        return false;
    }
    vpcoste_->setEnabled(table()->field(QStringLiteral("Dto")).asFloat() == 0);
    return true;
}

// salirDto applies the discount to the line and returns whether net cost may still be typed.
void Tdlgcom1::vdtoExit()
{
    if (table()->editing())
        vpcoste_->setEnabled(salirDto(*table()));
}

void Tdlgcom1::vprecioExit()
{
    if (table()->editing())
        salirPrecio(*table(), precioAlEntrar_);
}

// Only an accepted close with the line in edit is checked and booked; other closes go to the base
// class. A false return keeps the dialog open with focus on the reference.
bool Tdlgcom1::closeRecord(int r)
{
    if (r != QDialog::Accepted)
        return core::TWndDatos::closeRecord(r);
    engine::Table *lcom = table();
    if (!lcom->editing())
        return true;
    Salida s = Salida::Sigue;
    if (!runSafely([&] { s = comprobarLinea(*lcom, *core::dm1->com); }))
        return false;
    if (s != Salida::Sigue) {
        warn(mensaje(s));
        vref_->setFocus();
        return false;
    }
    AlbaranCompra albaran(*core::dm1->com, *lcom);
    // the question comes before the booking, so that it never waits on locked records
    std::optional<double> pvp;
    // preguntaPvp returns a question only when the sale price is worth asking about. If the
    // question is rejected, pvp stays empty for grabarLinea.
    if (const auto pregunta = albaran.preguntaPvp(antes_)) {
        Tdlgpvp dlg(*pregunta, this);
        if (dlg.exec() == QDialog::Accepted)
            pvp = dlg.nuevoPvp();
    }
    const bool ok = albaran.grabarLinea(antes_, pvp);
    // art and artp are refreshed whether or not booking succeeded.
    runSafely([] {
        core::dm1->art->refresh();
        core::dm1->artp->refresh();
    });
    if (!ok)
        vref_->setFocus();
    return ok;
}

// ---------------------------------------------------------------- note dialog

Tdlgcom::Tdlgcom(QWidget *parent) : core::TWndDatos(core::dm1->com, parent)
{
    // Header edits on com, the lines grid on lcom with its buttons, stock and order flags, and the
    // VAT table with the grand total.
    setWindowTitle(QStringLiteral("Albaranes de Compra"));
    engine::Table *t = table();
    core::Tdm1 *dm = core::dm1;

    auto *cab = new QGridLayout;
    vproveedor_ = edit(this, t, "Proveedor");
    vproveedor_->setMaxLength(5);
    bproveedor_ = button(this, "bproveedor", QStringLiteral("..."));
    bproveedor_->setFocusPolicy(Qt::NoFocus);
    auto *vnombre = edit(this, t, "Nombre");
    vnombre->setEnabled(false);
    valbaran_ = edit(this, t, "Albaran");
    vfecha_ = dateEdit(this, t, "Fecha");
    cab->addWidget(new QLabel(QStringLiteral("Proveedor")), 0, 0);
    cab->addWidget(vproveedor_, 0, 1);
    cab->addWidget(bproveedor_, 0, 2);
    cab->addWidget(vnombre, 0, 3);
    cab->addWidget(new QLabel(QStringLiteral("Albarán")), 1, 0);
    cab->addWidget(valbaran_, 1, 1);
    cab->addWidget(new QLabel(QStringLiteral("Fecha")), 1, 2);
    cab->addWidget(vfecha_, 1, 3);
    cab->setColumnStretch(3, 1);
    body()->addLayout(cab);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setDataSet(dm->lcom);
    grid_->setColumns({{QStringLiteral("Ref"), QStringLiteral("Ref"), 0},
                       {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 0},
                       {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 0},
                       {QStringLiteral("Precio"), QStringLiteral("Precio"), 0},
                       {QStringLiteral("Dto"), QStringLiteral("Dto"), 0},
                       {QStringLiteral("Pcoste"), QStringLiteral("Pcoste"), 0},
                       {QStringLiteral("importe"), QStringLiteral("Importe"), 0}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    BotonesLineas botones;
    body()->addLayout(lineasConBotones(this, grid_, botones), 1);
    mas_ = botones.mas;
    menos_ = botones.menos;
    editar_ = botones.editar;

    vstock_ = new controls::DBCheckBox(QStringLiteral("vstock"), QStringLiteral("Actualizar stock"), this);
    vstock_->bind(t, QStringLiteral("Stock"));
    vpedidos_ = new controls::DBCheckBox(QStringLiteral("vpedidos"), QStringLiteral("Actualizar Pedidos"), this);
    vpedidos_->bind(t, QStringLiteral("Pedidos"));
    // The order flag stays hidden but keeps its binding and the read-only and focus handling
    // below.
    vpedidos_->setVisible(false);
    body()->addWidget(vstock_);
    body()->addWidget(vpedidos_);

    // the VAT table
    auto *ivas = new QGridLayout;
    const QStringList heads = {QStringLiteral(" % "), QStringLiteral("Bases Imp."), QStringLiteral("Cuotas Iva"),
                               QStringLiteral("TOTALES")};
    for (int c = 0; c < heads.size(); ++c)
        ivas->addWidget(new QLabel(heads[c]), 0, c);
    // Three VAT rows, with k as the row and the field suffix. For k=2, the edits bind Iva2, Base2,
    // iiva2 and total2 under the names viva2, vbase2, viiva2 and vtotal2.
    for (int k = 1; k <= 3; ++k) {
        const QString n = QString::number(k);
        int c = 0;
        for (const QString &f : {QStringLiteral("Iva"), QStringLiteral("Base"), QStringLiteral("iiva"), QStringLiteral("total")}) {
            auto *v = new controls::DBText(QStringLiteral("v") + f.toLower() + n, this);
            v->bind(t, f + n);
            ivas->addWidget(v, k, c++);
        }
    }
    ivas->addWidget(new QLabel(QStringLiteral("TOTAL ALBARAN")), 4, 2);
    auto *vtotal = new controls::DBText(QStringLiteral("vtotal"), this);
    vtotal->bind(t, QStringLiteral("total"));
    ivas->addWidget(vtotal, 4, 3);
    body()->addLayout(ivas);

    // The supplier code is checked against pro.CODIGO and can be picked through Tbrwprov via
    // selprov. A found supplier copies its NOMBRE into the note only while it is being edited.
    Lookup lp;
    lp.edit = vproveedor_;
    lp.field = QStringLiteral("Proveedor");
    lp.lookupTable = dm->pro;
    lp.lookupKey = QStringLiteral("CODIGO");
    lp.message = QStringLiteral("Proveedor no existe");
    lp.pickerClass = QStringLiteral("Tbrwprov");
    lp.pickedNumber = &core::selprov;
    lp.button = bproveedor_;
    lp.onFound = [this](engine::DataSet &pro) {
        if (table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(pro.field(QStringLiteral("NOMBRE")).value());
    };
    addLookup(lp);

    onLeave(this, valbaran_, [this] { valbaranExit(); });
    grid_->installEventFilter(this);
    vstock_->installEventFilter(this);
    vpedidos_->installEventFilter(this);
    connect(mas_, &QPushButton::clicked, this, &Tdlgcom::masClick);
    connect(menos_, &QPushButton::clicked, this, &Tdlgcom::menosClick);
    connect(editar_, &QPushButton::clicked, this, &Tdlgcom::editarClick);
    // The grid's +, - and Enter keys act as the three line buttons.
    connect(grid_, &controls::DBGrid::plusPressed, this, &Tdlgcom::masClick);
    connect(grid_, &controls::DBGrid::minusPressed, this, &Tdlgcom::menosClick);
    connect(grid_, &controls::DBGrid::enterPressed, this, &Tdlgcom::editarClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, [this] {
        // Double-click edits only while the edit button is enabled; showEvent disables it for
        // invoiced notes.
        if (editar_->isEnabled())
            editarClick();
    });
    resize(720, 520);
}

// An invoiced note is one whose Marca is exactly "F"; every line action and the header locks test
// this.
bool Tdlgcom::facturado() const { return table()->field(QStringLiteral("Marca")).asString() == QLatin1String("F"); }

// Also false when reading lcom throws.
bool Tdlgcom::tieneLineas() const
{
    bool any = false;
    runSafely([&] { any = !core::dm1->lcom->isEmpty(); });
    return any;
}

// On the first show only, a note not in Edit state gets focus on the supplier. An existing note
// has its supplier and number locked. If invoiced, its date, line buttons and flags are also
// locked.
void Tdlgcom::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    if (table()->state() != engine::State::Edit) {
        vproveedor_->setFocus();
        return;
    }
    const bool f = facturado();
    vproveedor_->setEnabled(false);
    bproveedor_->setEnabled(false);
    valbaran_->setEnabled(false);
    vfecha_->setEnabled(!f);
    for (QPushButton *b : {mas_, menos_, editar_})
        b->setEnabled(!f);
    vstock_->setReadOnly(f);
    vpedidos_->setReadOnly(f);
    grid_->setFocus();
}

bool Tdlgcom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && isVisible()) {
        if (watched == grid_) {
            QPointer<Tdlgcom> self(this);
            // Posting the header is deferred to the event loop so the focus change completes
            // first. The QPointer and the focus recheck skip the post if the dialog is gone or
            // focus has already moved on.
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible() && self->grid_->hasFocus())
                    self->entrarLineas();
            });
        } else if ((watched == vstock_ || watched == vpedidos_) && tieneLineas()) {
            // the flags are set before the first line only
            vfecha_->setFocus();
        }
    }
    return core::TWndDatos::eventFilter(watched, event);
}

// Refuses to leave the number edit while it is blank. It does nothing when the edit is locked,
// hidden or not editing.
bool Tdlgcom::valbaranExit()
{
    if (!isVisible() || !valbaran_->isEnabled() || !table()->editing())
        return true;
    if (!table()->field(QStringLiteral("Albaran")).asString().trimmed().isEmpty())
        return true;
    warn(QStringLiteral("Albarán no válido"));
    valbaran_->setFocus();
    return false;
}

// Posts the header so lines can be added against it, then returns it to edit so the dialog keeps
// editing the same note. A blank number is refused. Invoiced or non-editing notes pass without
// posting.
bool Tdlgcom::entrarLineas()
{
    engine::Table *t = table();
    if (t->field(QStringLiteral("Albaran")).asString().trimmed().isEmpty()) {
        warn(QStringLiteral("Albarán no válido"));
        valbaran_->setFocus();
        return false;
    }
    if (facturado() || !t->editing())
        return true;
    const bool inserting = t->state() == engine::State::Insert;
    const bool ok = runSafely([t] {
        t->post();
        t->edit();
    });
    if (!ok) {
        (inserting ? static_cast<QWidget *>(valbaran_) : vfecha_)->setFocus();
        return false;
    }
    // the note exists now: its supplier and number hold its lines
    vproveedor_->setEnabled(false);
    bproveedor_->setEnabled(false);
    valbaran_->setEnabled(false);
    return true;
}

void Tdlgcom::masClick()
{
    if (facturado() || !mas_->isEnabled() || !entrarLineas())
        return;
    engine::Table *lcom = core::dm1->lcom;
    engine::Table *params = core::dm1->params;
    const bool ok = runSafely([&] {
        lcom->last();
        // The next line number is one past the last line's Numlin, or 1 when there are none. For
        // example, a last Numlin of 4 gives 5.
        const double proxlinea = lcom->isEmpty() ? 1 : lcom->field(QStringLiteral("Numlin")).asFloat() + 1;
        params->first();
        lcom->append();
        lcom->field(QStringLiteral("Numlin")).setValue(proxlinea);
        lcom->field(QStringLiteral("Cantidad")).setValue(0.0);
        // New lines start with quantity 0 and the IVAN rate from the first params record.
        lcom->field(QStringLiteral("Iva")).setValue(params->field(QStringLiteral("IVAN")).value());
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgcom1"));
    grid_->setFocus();
}

void Tdlgcom::editarClick()
{
    if (facturado() || !editar_->isEnabled())
        return;
    engine::Table *lcom = core::dm1->lcom;
    const bool ok = runSafely([lcom] {
        core::reposicionar(*lcom);
        // With no line to edit, Abort makes runSafely fail, so the line dialog does not open.
        if (lcom->isEmpty())
            throw engine::Abort();
        lcom->edit();
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgcom1"));
    grid_->setFocus();
}

void Tdlgcom::menosClick()
{
    if (facturado() || !menos_->isEnabled())
        return;
    borrarlinea();
}

// Deletes the line under the cursor after confirmation. Nothing happens when there are no lines or
// the chosen line can no longer be required after the question.
void Tdlgcom::borrarlinea()
{
    engine::Table *lcom = core::dm1->lcom;
    bool hay = false;
    runSafely([&] {
        core::reposicionar(*lcom);
        hay = !lcom->isEmpty();
    });
    if (!hay)
        return;
    // the line chosen, whatever the lines do while the question is on screen
    core::FilaElegida linea(*lcom);
    if (!core::confirmaborrar() || !runSafely([&] { linea.exigir(); }))
        return;
    // AlbaranCompra removes the line against its note header; the article table is refreshed
    // afterwards.
    AlbaranCompra(*table(), *lcom).borrarLinea();
    runSafely([] { core::dm1->art->refresh(); });
}

// When the dialog is still visible after an accepted close, the base class kept it open. Focus
// then returns to the number for a new note, or to the date otherwise.
void Tdlgcom::done(int r)
{
    core::TWndDatos::done(r);
    if (r == QDialog::Accepted && isVisible())
        (table()->state() == engine::State::Insert ? static_cast<QWidget *>(valbaran_) : vfecha_)->setFocus();
}

} // namespace commercial
