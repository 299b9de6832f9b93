/*
 * Screens on the purchase data. Tbrwfrasprov is a plain widget browsing `dm1->fpro`, with a
 * supplier filter, an incremental search and add, edit and delete. It prepares the row, either
 * appended with defaults or put into edit, and then opens Tdlgfraprov by name. The dialog
 * therefore works on whatever state the table is in. The dialog edits one `fpro` record, checks
 * the supplier, group and payment codes through lookups, and recomputes the VAT quotas. Tbrwcongi
 * and Tdlgcongi are the browser and dialog of the expense-group table `congi`. registerPurchases
 * makes all four reachable by class name.
 */
#include "commercial/forms/frasprov.h"

#include "commercial/forms/formhelpers.h"
#include "commercial/purchases.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/dbtext.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/table.h"
#include "platform/settingsfiles.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

const QString kTodos = QStringLiteral("TODOS LOS PROVEEDORES");

} // namespace

// ---------------------------------------------------------------- register browser

Tbrwfrasprov::Tbrwfrasprov(QWidget *parent) : QWidget(parent), t_(core::dm1->fpro)
{
    // the table as this window found it, given back when the window goes
    new core::VistaPropia(t_, this);
    // The object name is also the section key under which showEvent and closeEvent store the
    // window placement.
    setObjectName(QStringLiteral("brwfrasprov"));
    setWindowTitle(QStringLiteral("Compras y gastos"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);

    // The supplier bar is built by hand here. None of its three buttons takes the focus, so
    // leaving the code edit always lands elsewhere in the window.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pproveedor"));
    auto *bl = new QHBoxLayout(bar);
    codprov_ = new QLineEdit(bar);
    codprov_->setObjectName(QStringLiteral("codprov"));
    codprov_->setMaxLength(7);
    codprov_->setMaximumWidth(80);
    codprov_->setText(QStringLiteral("0"));
    nomprov_ = new QLineEdit(kTodos, bar);
    nomprov_->setObjectName(QStringLiteral("nomprov"));
    nomprov_->setReadOnly(true);
    nomprov_->setFocusPolicy(Qt::NoFocus);
    auto *bconsultar = button(bar, "bconsultar", QStringLiteral("Consultar proveedor"));
    auto *btodos = button(bar, "btodos", QStringLiteral("Todos los proveedores"));
    auto *bsalir = button(bar, "bsalir", QStringLiteral("Salir"));
    for (QPushButton *b : {bconsultar, btodos, bsalir})
        b->setFocusPolicy(Qt::NoFocus);
    bl->addWidget(new QLabel(QStringLiteral("Proveedor"), bar));
    bl->addWidget(codprov_);
    bl->addWidget(nomprov_, 1);
    bl->addWidget(bconsultar);
    bl->addWidget(btodos);
    bl->addWidget(bsalir);
    lay->addWidget(bar);

    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbopciones"));
    auto *nuevo = controls::addToolButton(tb, QStringLiteral("nuevo"), QStringLiteral("Nuevo"), QStringLiteral("+"));
    auto *borrar = controls::addToolButton(tb, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("-"));
    auto *editar = controls::addToolButton(tb, QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    auto *nav = new controls::DBNavigator(QStringLiteral("nav"), tb);
    nav->setDataSet(t_);
    tb->addWidget(nav);
    // The search text is matched together with the supplier code in the bar; see talbaranChange.
    talbaran_ = new QLineEdit(tb);
    talbaran_->setObjectName(QStringLiteral("talbaran"));
    talbaran_->setToolTip(QStringLiteral("Buscar..."));
    talbaran_->setMaxLength(10);
    talbaran_->setMaximumWidth(160);
    tb->addWidget(talbaran_);
    lay->addWidget(tb);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setDataSet(t_);
    grid_->setColumns({{QStringLiteral("FACTURA"), QStringLiteral("Factura"), 0},
                       {QStringLiteral("Nompro"), QStringLiteral("Proveedor"), 0},
                       {QStringLiteral("Nomgrupo"), QStringLiteral("Grupo"), 0},
                       {QStringLiteral("FECHA"), QStringLiteral("Fecha"), 0},
                       {QStringLiteral("totb"), QStringLiteral("Bases"), 0},
                       {QStringLiteral("toti"), QStringLiteral("Iva"), 0},
                       {QStringLiteral("totr"), QStringLiteral("Re"), 0},
                       {QStringLiteral("Baseexe"), QStringLiteral("Base Ex"), 0},
                       {QStringLiteral("iretencion"), QStringLiteral("Retención"), 0},
                       {QStringLiteral("totalfra"), QStringLiteral("Total Fra"), 0}});
    grid_->setReadOnly(true);
    lay->addWidget(grid_, 1);

    connect(bconsultar, &QPushButton::clicked, this, &Tbrwfrasprov::consultarClick);
    connect(btodos, &QPushButton::clicked, this, &Tbrwfrasprov::todosClick);
    connect(bsalir, &QPushButton::clicked, this, &QWidget::close);
    connect(nuevo, &QToolButton::clicked, this, &Tbrwfrasprov::nuevoClick);
    connect(borrar, &QToolButton::clicked, this, &Tbrwfrasprov::borrarClick);
    connect(editar, &QToolButton::clicked, this, &Tbrwfrasprov::editarClick);
    // The grid's +, - and Enter keys and a double-click run the same handlers as the toolbar.
    connect(grid_, &controls::DBGrid::plusPressed, this, &Tbrwfrasprov::nuevoClick);
    connect(grid_, &controls::DBGrid::minusPressed, this, &Tbrwfrasprov::borrarClick);
    connect(grid_, &controls::DBGrid::enterPressed, this, &Tbrwfrasprov::editarClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, &Tbrwfrasprov::editarClick);
    connect(talbaran_, &QLineEdit::textEdited, this, &Tbrwfrasprov::talbaranChange);
    // Enter in the search box hands the focus to the grid, on the row found.
    connect(talbaran_, &QLineEdit::returnPressed, this, [this] { grid_->setFocus(); });
    codprov_->installEventFilter(this);
    talbaran_->installEventFilter(this);
    // The window opens in primary order with no range, matching the "0" in the code edit.
    runSafely([this] {
        t_->setIndexName(QString());
        t_->cancelRange();
    });
    resize(900, 480);
}

void Tbrwfrasprov::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Runs once, so later re-shows keep the focus and placement where they are.
    if (shown_)
        return;
    shown_ = true;
    // placement kept in the layout file
    const platform::SettingsFiles files(core::directoriowindows());
    const QString g = files.layoutIni().readString(objectName(), QStringLiteral("Ventana"));
    // The placement is stored as Base64 of saveGeometry and applied to the parent widget, not to
    // this widget.
    if (!g.isEmpty() && parentWidget())
        parentWidget()->restoreGeometry(QByteArray::fromBase64(g.toLatin1()));
    codprov_->setFocus();
}

void Tbrwfrasprov::closeEvent(QCloseEvent *e)
{
    // The parent's geometry is saved under the same key that showEvent reads.
    if (parentWidget()) {
        const platform::SettingsFiles files(core::directoriowindows());
        platform::IniFile ini = files.layoutIni();
        ini.writeString(objectName(), QStringLiteral("Ventana"), QString::fromLatin1(parentWidget()->saveGeometry().toBase64()));
    }
    QWidget::closeEvent(e);
    // Runs after the base close, giving `fpro` back the view this window found.
    core::VistaPropia::devolverDe(this);
}

bool Tbrwfrasprov::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == codprov_) {
        // F2 opens the supplier picker and consumes the key.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            consultarClick();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // A window switch or a popup does not count as leaving. The check is queued so it runs
            // once the focus has settled. The QPointer skips it when the window is gone first.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                QPointer<Tbrwfrasprov> self(this);
                QTimer::singleShot(0, this, [self] {
                    if (self)
                        self->codprovExit();
                });
            }
        }
    }
    // A new search starts from an empty box each time the field is entered.
    if (watched == talbaran_ && event->type() == QEvent::FocusIn)
        talbaran_->clear();
    return QWidget::eventFilter(watched, event);
}

double Tbrwfrasprov::proveedor() const
{
    bool ok = false;
    // Blank or non-numeric text gives 0, meaning all suppliers.
    const qlonglong n = codprov_->text().trimmed().toLongLong(&ok);
    return ok ? double(n) : 0;
}

bool Tbrwfrasprov::codprovExit()
{
    const double code = proveedor();
    if (code == 0) {
        nomprov_->setText(kTodos);
        runSafely([this] { t_->cancelRange(); });
        return true;
    }
    core::FilaBuscada pro;
    // A failed lookup leaves `pro` empty, so a database error is followed by "Proveedor
    // inexistente".
    runSafely([&] { pro = core::buscaFila(*core::dm1->pro, QStringLiteral("CODIGO"), code); });
    if (!pro) {
        warn(QStringLiteral("Proveedor inexistente"));
        codprov_->setFocus();
        return false;
    }
    nomprov_->setText(pro.field(QStringLiteral("NOMBRE")).asString());
    runSafely([&] {
        // The primary index is set first, so the range applies to its leading field, the supplier.
        // Example: "35" keeps only supplier 35's invoices.
        t_->setIndexName(QString());
        t_->setRange({code}, {code});
    });
    return true;
}

void Tbrwfrasprov::consultarClick()
{
    // Reset before the picker, so 0 afterwards means nothing was chosen.
    core::selprov = 0;
    core::abrirventana(QStringLiteral("Tbrwprov"), true);
    if (core::selprov == 0) {
        codprov_->setFocus();
        return;
    }
    codprov_->setText(QString::number(qlonglong(core::selprov)));
    nomprov_->setText(core::dm1->pro->field(QStringLiteral("NOMBRE")).asString());
    // leaving the code applies it
    codprovExit();
    grid_->setFocus();
}

void Tbrwfrasprov::todosClick()
{
    // Lifts the range but leaves the focus where it was.
    runSafely([this] { t_->cancelRange(); });
    codprov_->setText(QStringLiteral("0"));
    nomprov_->setText(kTodos);
}

void Tbrwfrasprov::talbaranChange(const QString &text)
{
    try {
        // The key pairs the code in the bar with the typed text. With "0" in the bar the search
        // starts at supplier 0, wherever the table's order puts that. Errors and aborts are
        // ignored, leaving the row where it was.
        t_->findNearest({proveedor(), text});
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
}

void Tbrwfrasprov::nuevoClick()
{
    engine::Table *params = core::dm1->params;
    const bool ok = runSafely([&] {
        params->first();
        t_->append();
        t_->field(QStringLiteral("FECHA")).setValue(QDate::currentDate());
        t_->field(QStringLiteral("Vto")).setValue(QDate::currentDate());
        // A "0" in the bar is not blank, so 0 is written as the supplier; only an empty edit
        // leaves the field untouched.
        if (!codprov_->text().trimmed().isEmpty())
            t_->field(QStringLiteral("PROVEEDOR")).setValue(proveedor());
        // Band k takes its VAT rate from IVAN, IVAR or IVAS and its Re from params "Re1" to "Re3".
        // `params->first()` above puts those values on the first params row.
        for (int k = 1; k <= 3; ++k) {
            static const char *iva[] = {"IVAN", "IVAR", "IVAS"};
            t_->field(QStringLiteral("Iva%1").arg(k)).setValue(params->field(QString::fromLatin1(iva[k - 1])).value());
            t_->field(QStringLiteral("Re%1").arg(k)).setValue(params->field(QStringLiteral("Re%1").arg(k)).value());
        }
    });
    // The dialog opens only when the row was appended and filled.
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgfraprov"));
}

void Tbrwfrasprov::editarClick()
{
    const bool ok = runSafely([this] {
        core::reposicionar(*t_);
        // The abort is silent: runSafely returns false, no message is shown and no dialog opens.
        if (t_->isEmpty())
            throw engine::Abort();
        t_->edit();
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgfraprov"));
    // The grid takes the focus whether or not the dialog ran.
    grid_->setFocus();
}

void Tbrwfrasprov::borrarClick()
{
    runSafely([this] {
        core::reposicionar(*t_);
        // The question is asked inside the step, so a refused delete shows its database error; an
        // empty table asks nothing.
        if (!t_->isEmpty() && core::confirmaborrar())
            t_->remove();
    });
}

// ---------------------------------------------------------------- register dialog

Tdlgfraprov::Tdlgfraprov(QWidget *parent) : core::TWndDatos(core::dm1->fpro, parent)
{
    // The dialog works on the `fpro` row the browser left in insert or edit.
    setWindowTitle(QStringLiteral("Registro de compras y gastos"));
    engine::Table *t = table();
    core::Tdm1 *dm = core::dm1;

    // The header holds the supplier and the group, each with its name as read-only text. The names
    // are filled by the lookups' `onFound`.
    cabecera_ = new QGroupBox(this);
    cabecera_->setObjectName(QStringLiteral("gbcabecera"));
    auto *hl = new QGridLayout(cabecera_);
    vproveedor_ = edit(cabecera_, t, "PROVEEDOR");
    auto *vnompro = new controls::DBText(QStringLiteral("vnompro"), cabecera_);
    vnompro->bind(t, QStringLiteral("Nompro"));
    auto *bproveedor = button(cabecera_, "bproveedor", QStringLiteral("..."));
    auto *vgrupo = edit(cabecera_, t, "Grupo");
    auto *vnomgrupo = new controls::DBText(QStringLiteral("vnomgrupo"), cabecera_);
    vnomgrupo->bind(t, QStringLiteral("Nomgrupo"));
    auto *bgrupo = button(cabecera_, "bgrupo", QStringLiteral("..."));
    hl->addWidget(new QLabel(QStringLiteral("Proveedor")), 0, 0);
    hl->addWidget(vproveedor_, 0, 1);
    hl->addWidget(bproveedor, 0, 2);
    hl->addWidget(vnompro, 0, 3);
    hl->addWidget(new QLabel(QStringLiteral("Grupo")), 1, 0);
    hl->addWidget(vgrupo, 1, 1);
    hl->addWidget(bgrupo, 1, 2);
    hl->addWidget(vnomgrupo, 1, 3);
    hl->setColumnStretch(3, 1);
    body()->addWidget(cabecera_);

    auto *doc = new QFormLayout;
    // The number, series and description are typed in upper case.
    vfactura_ = edit(this, t, "FACTURA", true);
    auto *vserie = edit(this, t, "Serie", true);
    auto *vdes = edit(this, t, "Des", true);
    doc->addRow(QStringLiteral("Nº Factura"), vfactura_);
    doc->addRow(QStringLiteral("Fecha Fra"), dateEdit(this, t, "FECHA"));
    doc->addRow(QStringLiteral("Vto"), dateEdit(this, t, "Vto"));
    doc->addRow(QStringLiteral("Serie"), vserie);
    doc->addRow(QStringLiteral("Descripción"), vdes);
    body()->addLayout(doc);

    auto *ivas = new QGridLayout;
    const QStringList heads = {QStringLiteral("% Iva"), QStringLiteral("Base Imponible"), QStringLiteral("Cuota Iva"),
                               QStringLiteral("% Re"), QStringLiteral("Cuota Re")};
    for (int c = 0; c < heads.size(); ++c)
        ivas->addWidget(new QLabel(heads[c]), 0, c);
    QList<controls::DBEdit *> bases;
    // Row k shows band k. The rate is read-only and skipped by the keyboard. The base, quota and
    // Re edits are named "v" plus the field: "vbase1", "vcuotai1", and so on.
    for (int k = 1; k <= 3; ++k) {
        const QByteArray n = QByteArray::number(k);
        auto *viva = edit(this, t, QByteArray("Iva" + n).constData());
        viva->setReadOnly(true);
        viva->setFocusPolicy(Qt::NoFocus);
        auto *vbase = edit(this, t, QByteArray("Base" + n).constData());
        bases << vbase;
        ivas->addWidget(viva, k, 0);
        ivas->addWidget(vbase, k, 1);
        ivas->addWidget(edit(this, t, QByteArray("Cuotai" + n).constData()), k, 2);
        ivas->addWidget(edit(this, t, QByteArray("Re" + n).constData()), k, 3);
        ivas->addWidget(edit(this, t, QByteArray("Cuotar" + n).constData()), k, 4);
    }
    // The first base is where the focus goes after a refused post on an existing record; see done.
    vbase1_ = bases.first();
    body()->addLayout(ivas);

    auto *tot = new QFormLayout;
    tot->addRow(QStringLiteral("Base exenta"), edit(this, t, "Baseexe"));
    tot->addRow(QStringLiteral("% Retención"), edit(this, t, "Retencion"));
    // The five totals are display-only texts named "v" plus the field, such as "vtotalfra".
    for (const auto &[name, caption] : {std::pair{"iretencion", "Retención"}, std::pair{"totb", "TOTAL BASES"},
                                        std::pair{"toti", "TOTAL CUOTA IVA"}, std::pair{"totr", "TOTAL CUOTA RE"},
                                        std::pair{"totalfra", "TOTAL FACTURA"}}) {
        auto *v = new controls::DBText(QStringLiteral("v") + QString::fromLatin1(name), this);
        v->bind(t, QString::fromLatin1(name));
        tot->addRow(QString::fromUtf8(caption), v);
    }
    body()->addLayout(tot);

    pago_ = new QGroupBox(QStringLiteral("Forma de pago"), this);
    pago_->setObjectName(QStringLiteral("gbpago"));
    auto *pl = new QHBoxLayout(pago_);
    auto *vfpago = edit(pago_, t, "Fpago");
    auto *bfpago = button(pago_, "bfpago", QStringLiteral("..."));
    auto *vnomfpago = new controls::DBText(QStringLiteral("vnomfpago"), pago_);
    vnomfpago->bind(t, QStringLiteral("nomfpago"));
    pl->addWidget(vfpago);
    pl->addWidget(bfpago);
    pl->addWidget(vnomfpago, 1);
    body()->addWidget(pago_);
    for (QPushButton *b : {bproveedor, bgrupo, bfpago})
        b->setFocusPolicy(Qt::NoFocus);

    // Each lookup reports a failure in a message box. The picker named by `picker` returns its
    // choice through `picked`.
    auto lookup = [&](QLineEdit *e, const char *field, engine::Table *l, const char *key, const QString &msg,
                      const char *picker, double *picked, QWidget *b) {
        Lookup x;
        x.edit = e;
        x.field = QString::fromLatin1(field);
        x.lookupTable = l;
        x.lookupKey = QString::fromLatin1(key);
        x.message = msg;
        x.errorBox = true;
        x.pickerClass = QString::fromLatin1(picker);
        x.pickedNumber = picked;
        x.button = b;
        return x;
    };
    Lookup lp = lookup(vproveedor_, "PROVEEDOR", dm->pro, "CODIGO", QStringLiteral("Proveedor inexistente"), "Tbrwprov",
                       &core::selprov, bproveedor);
    lp.optional = true; // an expense without supplier
    // Copies the supplier's name into `Nompro` once the code is found.
    lp.onFound = [this](engine::DataSet &pro) { copiar(pro, "NOMBRE", "Nompro"); };
    addLookup(lp);
    Lookup lg = lookup(vgrupo, "Grupo", dm->congi, "Codigo", QStringLiteral("Grupo inexistente"), "Tbrwcongi",
                       &core::selcongi, bgrupo);
    // An empty group code is taken as 0.
    lg.blankIsZero = true;
    lg.onFound = [this](engine::DataSet &grupo) { copiar(grupo, "Des", "Nomgrupo"); };
    addLookup(lg);
    addLookup(lookup(vfpago, "Fpago", dm->fpago, "CODIGO", QStringLiteral("Forma de pago inexistente"), "Tbrwfpag",
                     &core::selfpago, bfpago));

    // The number check runs on leaving the number, the series or the description. It is queued so
    // the focus has settled first.
    for (controls::DBEdit *e : {static_cast<controls::DBEdit *>(vfactura_), vserie, vdes})
        onLeave(this, e, [this] { checkFactura(); });
    // Connected directly, so the quotas are recomputed as soon as any base is left.
    for (controls::DBEdit *b : bases)
        connect(b, &controls::DBEdit::exited, this, &Tdlgfraprov::calcularcuotas);
}

void Tdlgfraprov::copiar(engine::DataSet &from, const char *field, const char *to)
{
    // Copies only while the record is editing; in browse mode the lookup leaves the record alone.
    if (table()->editing())
        table()->field(QString::fromLatin1(to)).setValue(from.field(QString::fromLatin1(field)).value());
}

void Tdlgfraprov::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // On an existing record (state Edit) the supplier, group and payment groups are disabled and
    // the focus starts on the number. A new row starts on the supplier.
    const bool editing = table()->state() == engine::State::Edit;
    cabecera_->setEnabled(!editing);
    pago_->setEnabled(!editing);
    if (editing)
        vfactura_->setFocus();
    else
        vproveedor_->setFocus();
}

bool Tdlgfraprov::checkFactura()
{
    // Skipped while the dialog is hidden, while the focus is moving to "cancelar", or when the
    // record is not editing, so closing or cancelling does not trigger it.
    if (!isVisible() || cancelando() || !table()->editing())
        return true;
    // A number made only of spaces counts as empty.
    if (!table()->field(QStringLiteral("FACTURA")).asString().trimmed().isEmpty())
        return true;
    controls::Asker::instance().tell(QStringLiteral("Nº de factura no válido"), QStringLiteral("Error"),
                                     controls::Icon::Critical);
    vfactura_->setFocus();
    return false;
}

void Tdlgfraprov::calcularcuotas()
{
    if (table()->editing())
        commercial::calcularcuotas(*table());
}

void Tdlgfraprov::done(int r)
{
    core::TWndDatos::done(r);
    if (r == QDialog::Accepted && isVisible()) {
        // the post was refused
        if (table()->state() == engine::State::Insert)
            vproveedor_->setFocus();
        else
            vbase1_->setFocus();
    }
}

// ---------------------------------------------------------------- expense groups

core::BrowseSetup congiBrowseSetup()
{
    // Two orders: by code (primary index) and by description (index "nom"). The code is numeric,
    // and a pick is returned in `core::selcongi`.
    core::BrowseSetup s;
    s.caption = QStringLiteral("Conceptos Grupos de gastos ");
    s.table = core::dm1 ? core::dm1->congi : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Descripción")};
    s.indexNames = {QString(), QStringLiteral("nom")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 0},
                 {QStringLiteral("Des"), QStringLiteral("Descripción"), 0}};
    s.dialogClass = QStringLiteral("Tdlgcongi");
    s.pickedNumber = &core::selcongi;
    return s;
}

Tbrwcongi::Tbrwcongi(QWidget *parent) : core::Twndbrowers(congiBrowseSetup(), parent)
{
    // The filter lets Escape in the grid close the window.
    grid_->installEventFilter(this);
    // Only when not picking: the primary order and the first row are set. In pick mode the table
    // keeps its position.
    if (!pick_)
        runSafely([this] {
            setup_.table->setIndexName(QString());
            setup_.table->first();
        });
}

bool Tbrwcongi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return core::Twndbrowers::eventFilter(watched, event);
}

Tdlgcongi::Tdlgcongi(QWidget *parent) : core::TWndDatos(core::dm1->congi, parent)
{
    setWindowTitle(QStringLiteral("Conceptos Grupos de gastos"));
    auto *form = new QFormLayout;
    auto *vcodigo = edit(this, table(), "Codigo");
    // Codes are limited to five characters.
    vcodigo->setMaxLength(5);
    auto *vdes = edit(this, table(), "Des", true);
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Descripción"), vdes);
    body()->addLayout(form);
    setKeyEdit(vcodigo, true, QString()); // an empty code returns the focus without a message
    setNameEdit(vdes);
}

void registerPurchases()
{
    core::registerBrowse(QStringLiteral("Tbrwfrasprov"), [] { return new Tbrwfrasprov; });
    core::registerBrowse(QStringLiteral("Tbrwcongi"), [] { return new Tbrwcongi; });
    core::registerDialog(QStringLiteral("Tdlgfraprov"), [] { return new Tdlgfraprov; });
    core::registerDialog(QStringLiteral("Tdlgcongi"), [] { return new Tdlgcongi; });
    // Only the two browsers get screen entries; the dialogs are opened by name from them.
    for (const char *c : {"Tbrwfrasprov", "Tbrwcongi"}) {
        const QString name = QString::fromLatin1(c);
        core::Screens::instance().add(name, [name] { core::abrirventana(name, false); });
    }
}

} // namespace commercial
