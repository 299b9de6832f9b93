/*
 * Two record dialogs over the shared data module: Tdlgalb1 edits one line of dm1->lalb and Tdlgalb
 * edits the note header of dm1->alb with its lines grid, VAT bands and a navigator. The note
 * dialog adds a line by appending it and opening Tdlgalb1, edits or deletes the current line, and
 * afterwards rereads lines and articles and puts the note back in edit. A line is saved by
 * grabarLinea through the dialog's RegistroLineas, given the line as it stood when the dialog
 * opened (antes_) together with the note in edit. An invoiced note is read-only: soloLectura_
 * disables its widgets and edits are cancelled, never written.
 */
#include "commercial/forms/albdlg.h"

#include "commercial/albaranes.h"
#include "commercial/forms/formhelpers.h"
#include "controls/dbdateedit.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/dbtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "engine/values.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// An edit bound to one field of the data set, optionally forcing upper case.
controls::DBEdit *campo(QWidget *parent, engine::DataSet *ds, const char *name, const char *field, bool upper = false)
{
    auto *e = new controls::DBEdit(QString::fromLatin1(name), parent);
    e->bind(ds, QString::fromLatin1(field));
    e->setUpperCase(upper);
    return e;
}

// A read-only text bound to one field.
controls::DBText *texto(QWidget *parent, engine::DataSet *ds, const QString &name, const QString &field)
{
    auto *t = new controls::DBText(name, parent);
    t->bind(ds, field);
    return t;
}

// The reason of a failed step for the user: the step's own words, then why (only why when
// it is not known yet whether the step was saved).
QString conMotivo(const QString &que, const QString &motivo)
{
    return engine::failureText(que, motivo, QStringLiteral(": "));
}

} // namespace

// ================================================================ line dialog

Tdlgalb1::Tdlgalb1(QWidget *parent) : core::TWndDatos(core::dm1->lalb, parent)
{
    setObjectName(QStringLiteral("dlgalb1"));
    setWindowTitle(QStringLiteral("Albaranes de Venta"));
    // The line dialog's own RegistroLineas on dm1's database looks up articles and saves the line.
    registro_ = std::make_unique<RegistroLineas>(core::dm1->database());
    engine::Table *t = table();
    auto *form = new QFormLayout;
    ref_ = campo(this, t, "ref", "Ref", true);
    auto *bref = button(this, "bref", QStringLiteral("..."));
    bref->setFocusPolicy(Qt::NoFocus);
    auto *refRow = new QHBoxLayout;
    refRow->addWidget(ref_, 1);
    refRow->addWidget(bref);
    form->addRow(QStringLiteral("Referencia"), refRow);
    concepto_ = campo(this, t, "mconcepto", "Concepto", true);
    // The concept stays disabled until the article found has "Editar" = "S" (set on showing and
    // when the reference is left).
    concepto_->setEnabled(false);
    form->addRow(QStringLiteral("Concepto"), concepto_);
    cantidad_ = campo(this, t, "cantidad", "Cantidad");
    cantidad_->setMaxLength(5);
    form->addRow(QStringLiteral("Cantidad"), cantidad_);
    auto *precio = campo(this, t, "precio", "Precio");
    form->addRow(QStringLiteral("Precio"), precio);
    auto *dto = campo(this, t, "dto", "Dto");
    form->addRow(QStringLiteral("Dto %"), dto);
    form->addRow(QStringLiteral("Precio neto"), texto(this, t, QStringLiteral("mpneto"), QStringLiteral("pneto")));
    form->addRow(QStringLiteral("Importe"), texto(this, t, QStringLiteral("importe"), QStringLiteral("importe")));
    form->addRow(QStringLiteral("I.V.A %"), texto(this, t, QStringLiteral("iva"), QStringLiteral("Iva")));
    auto *pcoste = campo(this, t, "mpcoste", "Pcoste");
    form->addRow(QStringLiteral("P.Coste"), pcoste);
    body()->addLayout(form);
    setTabOrder(ref_, concepto_);
    setTabOrder(concepto_, cantidad_);
    setTabOrder(cantidad_, precio);
    setTabOrder(precio, dto);
    setTabOrder(dto, pcoste);

    statusBar()->setObjectName(QStringLiteral("barra"));
    stock_ = new QLabel(statusBar());
    stock_->setObjectName(QStringLiteral("stock"));
    statusBar()->addWidget(new QLabel(QStringLiteral("Stock"), statusBar()));
    statusBar()->addWidget(stock_, 1);

    connect(bref, &QPushButton::clicked, this, &Tdlgalb1::brefClick);
    connect(ref_, &controls::DBEdit::pickRequested, this, &Tdlgalb1::brefClick);
    // Entering in the reference or discount edit clears core::pulsoenter, which refExit reads to
    // decide whether focus moves on.
    connect(ref_, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });
    connect(dto, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });
    onLeave(this, ref_, [this] { refExit(); });
    onLeave(this, cantidad_, [this] { cantidadExit(); });
    resize(460, 360);
}

Tdlgalb1::~Tdlgalb1() = default;

void Tdlgalb1::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // Runs once per dialog, on the first show.
    if (shown_)
        return;
    shown_ = true;
    // the line as it stands: what saving it gives back first (nothing for a new line)
    if (table()->state() == engine::State::Edit)
        antes_ = LineaVenta::de(*table());
    // The stock label and the concept's editability come from the article of the line's current
    // reference; with no such article both are left as they are.
    runSafely([this] {
        if (engine::Table *art = registro_->articulo(table()->field(QStringLiteral("Ref")).asString())) {
            stock_->setText(engine::formatNumber(art->field(QStringLiteral("Stock")).asFloat(), QStringLiteral("#,0")));
            concepto_->setEnabled(art->field(QStringLiteral("Editar")).asString() == QLatin1String("S"));
        }
    });
    ref_->setFocus();
}

void Tdlgalb1::brefClick()
{
    // selart is cleared before the modal picker, so an empty value afterwards means nothing was
    // chosen.
    core::selart.clear();
    core::abrirventana(QStringLiteral("Tbrwart"), true);
    // The pick is written only while the line is being edited; the stock shown is the current row
    // of dm1->art.
    if (!core::selart.isEmpty() && table()->editing()) {
        table()->field(QStringLiteral("Ref")).setValue(core::selart);
        table()->field(QStringLiteral("Concepto")).setValue(core::selartnombre);
        runSafely([this] {
            stock_->setText(engine::formatNumber(core::dm1->art->field(QStringLiteral("Stock")).asFloat(),
                                                 QStringLiteral("#,0")));
        });
    }
    ref_->setFocus();
}

// params is moved to its first row because busca reads it. Only a reference resolving to an
// article yields a table; any other kind, or a failure, gives null and, when avisar is set, a
// warning with focus back on the reference.
engine::Table *Tdlgalb1::articulo(bool avisar, Referencia *encontrada)
{
    engine::Table *lalb = table();
    Referencia r;
    engine::Table *art = nullptr;
    runSafely([&] {
        core::dm1->params->first();
        r = registro_->busca(lalb->field(QStringLiteral("Ref")).asString(), *core::dm1->params);
        if (r.tipo == Referencia::Tipo::Articulo)
            art = registro_->articulo(r.ref);
    });
    if (!art) {
        if (avisar) {
            warn(QStringLiteral("Referencia no existe"));
            ref_->setFocus();
        }
        return nullptr;
    }
    // a barcode typed gives way to the article's reference
    if (lalb->field(QStringLiteral("Ref")).asString() != r.ref)
        lalb->field(QStringLiteral("Ref")).setValue(r.ref);
    if (encontrada)
        *encontrada = r;
    return art;
}

bool Tdlgalb1::refExit()
{
    // Hidden, cancelling or not editing: leaving is allowed without checking.
    if (!isVisible() || cancelando() || !table()->editing())
        return true;
    Referencia r;
    engine::Table *art = articulo(true, &r);
    if (!art)
        return false;
    engine::Table *lalb = table();
    const bool ok = runSafely([&] {
        stock_->setText(engine::formatNumber(art->field(QStringLiteral("Stock")).asFloat(), QStringLiteral("#,0")));
        concepto_->setEnabled(art->field(QStringLiteral("Editar")).asString() == QLatin1String("S"));
        // The same article the line had on opening keeps its saved concept, price, cost and VAT; a
        // new line's antes_ holds no reference, so any article fills them.
        if (r.ref == antes_.ref)
            return;
        // another article: its name, the customer's price, its cost and its VAT rate
        lalb->field(QStringLiteral("Concepto")).setValue(r.nombre);
        // The price uses tarifacli, the tariff the note dialog took from the note's customer.
        lalb->field(QStringLiteral("Precio")).setValue(precioCliente(*art, tarifacli));
        lalb->field(QStringLiteral("Pcoste")).setValue(r.pcoste);
        lalb->field(QStringLiteral("Iva")).setValue(r.iva);
    });
    if (ok && core::pulsoenter)
        focusNextChild();
    return ok;
}

void Tdlgalb1::cantidadExit()
{
    // Only a line being edited with a positive quantity and a reference is checked.
    if (!isVisible() || cancelando() || !table()->editing())
        return;
    engine::Table *lalb = table();
    const QString ref = lalb->field(QStringLiteral("Ref")).asString();
    const double cantidad = lalb->field(QStringLiteral("Cantidad")).asFloat();
    if (cantidad <= 0 || ref.isEmpty())
        return;
    bool falta = false;
    // The quantity the line already held is passed only when the article is unchanged, and zero
    // otherwise; a shortage is only warned about and does not block leaving.
    runSafely([&] {
        if (engine::Table *art = registro_->articulo(ref))
            falta = faltaStock(art->field(QStringLiteral("Cstock")).asString() == QLatin1String("S"),
                               art->field(QStringLiteral("Stock")).asFloat(), ref == antes_.ref ? antes_.cantidad : 0,
                               cantidad);
    });
    if (falta)
        warn(QStringLiteral("Stock insuficiente"));
}

// A failed save can leave the line out of edit: a new line is appended again and an existing one
// reopened, then the captured values are written back.
void Tdlgalb1::volverAEditar(const QList<QPair<QString, QVariant>> &valores, bool nueva)
{
    // the line as the user left it, so that nothing typed is lost
    engine::Table *lalb = table();
    runSafely([&] {
        if (!lalb->editing())
            nueva ? lalb->append() : lalb->edit();
        for (const auto &[f, v] : valores)
            lalb->field(f).setValue(v);
    });
}

bool Tdlgalb1::closeRecord(int r)
{
    engine::Table *lalb = table();
    engine::Table *alb = core::dm1->alb;
    // Cancelling, or a line not in edit, goes to the base class; an accepted line must name an
    // existing article.
    if (r != QDialog::Accepted || !lalb->editing())
        return core::TWndDatos::closeRecord(r);
    if (!articulo(true))
        return false;
    const bool nueva = lalb->state() == engine::State::Insert;
    // The typed values are captured before saving so they can be put back if the save fails.
    QList<QPair<QString, QVariant>> valores;
    for (const char *f : {"Numlin", "Ref", "Concepto", "Cantidad", "Precio", "Dto", "Pcoste", "Iva"})
        valores << qMakePair(QString::fromLatin1(f), lalb->field(QString::fromLatin1(f)).value());
    QString error;
    // The note is put in edit before grabarLinea, which is given the note along with the line;
    // without it the save is not tried.
    if (!runSafely([&] {
            if (!alb->editing())
                alb->edit();
        }))
        return false;
    error = grabarLinea(*registro_, *lalb, *alb, antes_, false);
    // After the attempt the articles are reread and, if the note left edit, it is reread and
    // reopened so the dialog keeps editing it.
    runSafely([alb] {
        core::dm1->art->refresh();
        if (!alb->editing()) {
            alb->refresh();
            alb->edit();
        }
    });
    // On failure the reason is shown, the typed line restored and the dialog stays open (false).
    if (error.isEmpty())
        return true;
    warn(conMotivo(QStringLiteral("error al grabar linea"), error));
    volverAEditar(valores, nueva);
    ref_->setFocus();
    return false;
}

// ================================================================ note dialog

Tdlgalb::Tdlgalb(QWidget *parent) : core::TWndDatos(core::dm1->alb, parent)
{
    setObjectName(QStringLiteral("dlgalb"));
    setWindowTitle(QStringLiteral("Albaranes de Venta"));
    core::Tdm1 *dm = core::dm1;
    engine::Table *t = table();
    registro_ = std::make_unique<RegistroLineas>(dm->database());

    // walking through the notes; new notes and deletions stay with the browser
    nav_ = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    // The navigator only moves between notes; new notes and deletions are done from the browser.
    nav_->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                             controls::DBNavigator::Last});
    nav_->setDataSet(t);
    body()->addWidget(nav_);

    auto *cab = new QGridLayout;
    auto *mserie = campo(this, t, "mserie", "Serie", true);
    mserie->setEnabled(false);
    malb_ = campo(this, t, "malb", "Albaran");
    mfecha_ = new controls::DBDateEdit(this);
    mfecha_->setObjectName(QStringLiteral("mfecha"));
    mfecha_->bind(t, QStringLiteral("Fecha"));
    auto *mserief = campo(this, t, "mserief", "Serief");
    mserief->setEnabled(false);
    auto *mfactura = campo(this, t, "mfactura", "Factura");
    mfactura->setEnabled(false);
    auto *mfechaf = campo(this, t, "mfechaf", "Fechafac");
    mfechaf->setEnabled(false);
    cab->addWidget(new QLabel(QStringLiteral("Serie")), 0, 0);
    cab->addWidget(mserie, 0, 1);
    cab->addWidget(new QLabel(QStringLiteral("Albarán")), 0, 2);
    cab->addWidget(malb_, 0, 3);
    cab->addWidget(new QLabel(QStringLiteral("Fecha")), 0, 4);
    cab->addWidget(mfecha_, 0, 5);
    cab->addWidget(new QLabel(QStringLiteral("Factura")), 1, 0);
    cab->addWidget(mserief, 1, 1);
    cab->addWidget(mfactura, 1, 3);
    cab->addWidget(mfechaf, 1, 5);

    mcli_ = campo(this, t, "mcli", "Cliente");
    mcli_->setMaxLength(5);
    bcli_ = button(this, "bcli", QStringLiteral("..."));
    bcli_->setFocusPolicy(Qt::NoFocus);
    auto *mnomcli = campo(this, t, "mnomcli", "Nombre", true);
    mnomcli->setEnabled(false);
    cab->addWidget(new QLabel(QStringLiteral("Cliente")), 2, 0);
    cab->addWidget(mcli_, 2, 1);
    cab->addWidget(bcli_, 2, 2);
    cab->addWidget(mnomcli, 2, 3, 1, 3);
    int fila = 3;
    // The customer's NIF, address, postal code and town are read-only texts spanning columns 1 to
    // 5, one row each from row 3.
    for (const auto &[name, field, title] : {std::tuple{"mnifcli", "nifcli", "NIF"}, std::tuple{"mdircli", "dircli", "Domicilio"},
                                             std::tuple{"mcpcli", "cpcli", "C.P."}, std::tuple{"mpobcli", "pobcli", "Población"}}) {
        cab->addWidget(new QLabel(QString::fromUtf8(title)), fila, 0);
        cab->addWidget(texto(this, t, QString::fromLatin1(name), QString::fromLatin1(field)), fila, 1, 1, 5);
        ++fila;
    }
    mobserv_ = campo(this, t, "mobserv", "Observ", true);
    cab->addWidget(new QLabel(QStringLiteral("Observaciones")), fila, 0);
    cab->addWidget(mobserv_, fila, 1, 1, 5);
    cab->setColumnStretch(5, 1);
    body()->addLayout(cab);

    grid_ = new controls::DBGrid(QStringLiteral("gridlineas"), this);
    grid_->setDataSet(dm->lalb);
    grid_->setColumns({{QStringLiteral("Ref"), QStringLiteral("Ref"), 0},
                       {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 0},
                       {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 0},
                       {QStringLiteral("Precio"), QStringLiteral("Precio"), 0},
                       {QStringLiteral("Dto"), QStringLiteral("Dto"), 0},
                       {QStringLiteral("importe"), QStringLiteral("Importe"), 0}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    BotonesLineas botones;
    body()->addLayout(lineasConBotones(this, grid_, botones), 1);
    mas_ = botones.mas;
    menos_ = botones.menos;
    editar_ = botones.editar;

    // the VAT bands: rate, base, VAT, surcharge rate and amount, total
    auto *ivas = new QGridLayout;
    const QStringList heads = {QStringLiteral("% IVA"), QStringLiteral("Base Imp."), QStringLiteral("Cuota IVA"),
                               QStringLiteral("% R.E."), QStringLiteral("Cuota R.E."), QStringLiteral("Total")};
    for (int c = 0; c < heads.size(); ++c)
        ivas->addWidget(new QLabel(heads[c]), 0, c);
    // Three VAT bands, k = 1..3: each field f is bound as f plus k and named "m" plus lower-case f
    // plus k, so for k = 2 "Base" gives field Base2 in widget "mbase2".
    for (int k = 1; k <= 3; ++k) {
        const QString n = QString::number(k);
        int c = 0;
        for (const QString &f : {QStringLiteral("Iva"), QStringLiteral("Base"), QStringLiteral("iiva"), QStringLiteral("Re"),
                                 QStringLiteral("ire"), QStringLiteral("total")})
            ivas->addWidget(texto(this, t, QStringLiteral("m") + f.toLower() + n, f + n), k, c++);
    }
    ivas->addWidget(new QLabel(QStringLiteral("IMPORTE ALBARAN")), 4, 4);
    ivas->addWidget(texto(this, t, QStringLiteral("mtotal"), QStringLiteral("total")), 4, 5);
    body()->addLayout(ivas);

    // malb_ is the note's key edit; a zero number is refused with "Albarán no válido".
    setKeyEdit(malb_, true, QStringLiteral("Albarán no válido"));
    Lookup lc;
    lc.edit = mcli_;
    lc.field = QStringLiteral("Cliente");
    lc.lookupTable = dm->alumnos;
    lc.lookupKey = QStringLiteral("CODIGO");
    lc.message = QStringLiteral("Cliente no existe");
    // A blank customer code counts as 0. When the member is found, its tariff becomes tarifacli
    // for line prices and its name is copied into the note while editing.
    lc.blankIsZero = true;
    lc.pickerClass = QStringLiteral("Tbrwalum1");
    lc.pickedNumber = &core::selalumno;
    lc.button = bcli_;
    lc.onFound = [this](engine::DataSet &socio) {
        tarifacli = tarifaCliente(socio.field(QStringLiteral("Tarifa")).asString());
        if (table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(socio.field(QStringLiteral("NOMBRE")).value());
    };
    addLookup(lc);
    connect(mcli_, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });

    grid_->installEventFilter(this);
    // Moving to another note requires dejarNota to leave this one (saved, or cancelled when
    // read-only); saving the position is always allowed.
    nav_->setBeforeAction([this](controls::DBNavigator::Button b) {
        return b == controls::DBNavigator::SavePosition || dejarNota();
    });
    // After any move except saving the position, the new note is opened by tomarNota.
    connect(nav_, &controls::DBNavigator::clicked, this, [this](controls::DBNavigator::Button b) {
        if (b != controls::DBNavigator::SavePosition)
            tomarNota();
    });
    connect(mas_, &QPushButton::clicked, this, &Tdlgalb::masClick);
    connect(menos_, &QPushButton::clicked, this, &Tdlgalb::menosClick);
    connect(editar_, &QPushButton::clicked, this, &Tdlgalb::editarClick);
    connect(grid_, &controls::DBGrid::plusPressed, this, &Tdlgalb::masClick);
    connect(grid_, &controls::DBGrid::minusPressed, this, &Tdlgalb::menosClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, [this] {
        if (editar_->isEnabled())
            editarClick();
    });
    resize(760, 600);
}

Tdlgalb::~Tdlgalb() = default;

// Whether the current note is invoiced, as albaranFacturado reads it.
bool Tdlgalb::facturado() const { return albaranFacturado(*table()); }

void Tdlgalb::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // The previous note's tariff is dropped; a new note starts on its number, which stays enabled,
    // and abrirNota is skipped.
    tarifacli.clear();
    engine::Table *t = table();
    if (t->state() == engine::State::Insert) {
        malb_->setFocus();
        return;
    }
    abrirNota();
}

void Tdlgalb::abrirNota(bool soloMirar)
{
    engine::Table *t = table();
    core::Tdm1 *dm = core::dm1;
    // The tariff is taken from the note's customer when that member is found; otherwise it stays
    // cleared.
    tarifacli.clear();
    runSafely([&] {
        if (const core::FilaBuscada socio = core::buscaFila(*dm->alumnos, QStringLiteral("CODIGO"),
                                                            t->field(QStringLiteral("Cliente")).value()))
            tarifacli = tarifaCliente(socio.field(QStringLiteral("Tarifa")).asString());
    });
    // The number of an existing note cannot be changed here.
    malb_->setEnabled(false);
    // an invoiced note is only looked at
    soloLectura_ = soloMirar || facturado();
    for (QWidget *w : std::initializer_list<QWidget *>{mcli_, bcli_, mfecha_, mobserv_, mas_, menos_, editar_})
        w->setEnabled(!soloLectura_);
    grid_->setFocus();
}

bool Tdlgalb::dejarNota()
{
    engine::Table *t = table();
    // A read-only note is left without writing: any edit is cancelled.
    if (soloLectura_) {
        runSafely([t] {
            if (t->editing())
                t->cancel();
        });
        return true;
    }
    if (!t->editing())
        return true;
    // the customer still being typed is checked as leaving its edit would
    if (QApplication::focusWidget() == mcli_ && !checkLookup(mcli_))
        return false;
    const bool nueva = t->state() == engine::State::Insert;
    // A note needs a non-zero number before it can be saved.
    if (t->field(QStringLiteral("Albaran")).asFloat() == 0) {
        warn(QStringLiteral("Albarán no válido"));
        malb_->setEnabled(true);
        malb_->setFocus();
        return false;
    }
    // The note is saved as if accepted; on failure focus returns to the number for a new note, or
    // to the date otherwise.
    if (!closeRecord(QDialog::Accepted)) {
        (nueva ? static_cast<QWidget *>(malb_) : mfecha_)->setFocus();
        return false;
    }
    return true;
}

void Tdlgalb::tomarNota()
{
    engine::Table *t = table();
    if (t->editing())
        return; // the move did not happen
    // edit() reads the note again: one invoiced meanwhile elsewhere is caught there; one
    // that cannot be had (locked elsewhere, told) is only looked at
    const bool editable = !albaranFacturado(*t) && runSafely([t] { t->edit(); });
    abrirNota(!editable);
    if (soloLectura_)
        runSafely([t] {
            if (t->editing())
                t->cancel();
        });
}

bool Tdlgalb::eventFilter(QObject *watched, QEvent *event)
{
    // The check is deferred to the event loop so it runs once focus has settled; the QPointer
    // skips it if the dialog is gone by then.
    if (watched == grid_ && event->type() == QEvent::FocusIn && isVisible()) {
        QPointer<Tdlgalb> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && self->grid_->hasFocus())
                self->gridlineasEnter();
        });
    }
    return core::TWndDatos::eventFilter(watched, event);
}

bool Tdlgalb::gridlineasEnter()
{
    engine::Table *t = table();
    // Lines need a numbered note: a zero number sends focus back to the number.
    if (t->field(QStringLiteral("Albaran")).asFloat() == 0) {
        warn(QStringLiteral("Albarán no válido"));
        malb_->setEnabled(true);
        malb_->setFocus();
        return false;
    }
    if (soloLectura_ || !t->editing())
        return true;
    const bool nueva = t->state() == engine::State::Insert;
    // The header is posted and reopened so the note stays in edit after being stored.
    const bool ok = runSafely([t] {
        t->post();
        t->edit();
    });
    if (!ok) {
        (nueva ? static_cast<QWidget *>(malb_) : mfecha_)->setFocus();
        return false;
    }
    // the note exists now: its series and number hold its lines
    malb_->setEnabled(false);
    return true;
}

void Tdlgalb::despuesDeLinea()
{
    engine::Table *t = table();
    runSafely([t] {
        core::dm1->lalb->refresh();
        core::dm1->art->refresh();
        if (!t->editing()) {
            t->refresh();
            t->edit();
        }
    });
    grid_->setFocus();
}

void Tdlgalb::masClick()
{
    // gridlineasEnter stores a new note's header first, so the line has a note to belong to.
    if (soloLectura_ || !mas_->isEnabled() || !gridlineasEnter())
        return;
    engine::Table *lalb = core::dm1->lalb;
    engine::Table *params = core::dm1->params;
    const bool ok = runSafely([&] {
        lalb->last();
        const double proxlinea = lalb->isEmpty() ? 1 : lalb->field(QStringLiteral("Numlin")).asFloat() + 1;
        params->first();
        lalb->append();
        lalb->field(QStringLiteral("Numlin")).setValue(proxlinea);
        lalb->field(QStringLiteral("Cantidad")).setValue(0.0);
        lalb->field(QStringLiteral("Iva")).setValue(params->field(QStringLiteral("IVAN")).value());
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgalb1"));
    despuesDeLinea();
}

void Tdlgalb::editarClick()
{
    if (soloLectura_ || !editar_->isEnabled())
        return;
    engine::Table *lalb = core::dm1->lalb;
    const bool ok = runSafely([lalb] {
        core::reposicionar(*lalb);
        // An empty line list aborts, so the line dialog is not opened.
        if (lalb->isEmpty())
            throw engine::Abort();
        lalb->edit();
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgalb1"));
    despuesDeLinea();
}

void Tdlgalb::menosClick()
{
    if (soloLectura_ || !menos_->isEnabled())
        return;
    engine::Table *lalb = core::dm1->lalb;
    engine::Table *t = table();
    bool hay = false;
    runSafely([&] {
        core::reposicionar(*lalb);
        hay = !lalb->isEmpty();
    });
    if (!hay)
        return;
    // the line chosen, whatever the lines do while the question is on screen
    core::FilaElegida linea(*lalb);
    // exigir fails when the chosen line has changed or gone while the question was open; then
    // nothing is deleted.
    if (!core::confirmaborrar() || !runSafely([&] { linea.exigir(); }))
        return;
    QString error;
    // borrarLinea is given the note in edit; it is not called when the note cannot be put in edit.
    if (runSafely([t] {
            if (!t->editing())
                t->edit();
        }))
        error = borrarLinea(*registro_, *lalb, *t);
    if (!error.isEmpty())
        warn(conMotivo(QStringLiteral("No se ha podido borrar la línea"), error));
    despuesDeLinea();
}

bool Tdlgalb::closeRecord(int r)
{
    // an invoiced note is never written from here
    if (soloLectura_) {
        runSafely([this] {
            if (table()->editing())
                table()->cancel();
        });
        return true;
    }
    return core::TWndDatos::closeRecord(r);
}

void Tdlgalb::done(int r)
{
    core::TWndDatos::done(r);
    // If the dialog is still visible after done (the close was refused), focus goes to the number
    // for a new note, or to the date otherwise.
    if (r == QDialog::Accepted && isVisible())
        (table()->state() == engine::State::Insert ? static_cast<QWidget *>(malb_) : mfecha_)->setFocus();
}

} // namespace commercial
