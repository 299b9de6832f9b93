/*
 * Sales-invoice browser built on the shared browse base, over the `fcli` table. It narrows the
 * table to one series or to one customer. For a series it sets a key range and jumps near the
 * number held in the params counter. For a customer it switches to index CLIFEC and ranges on the
 * customer code. Two read-only grids over `alb1` and `lalb1` sit below the invoices in a splitter.
 * The customer filter and the series selector exclude each other: choosing a customer disables the
 * series and the number search, and btodasClick restores both. Every invoice action first calls
 * enFactura, and dataset steps run inside `seguro`, so a failure shows its reason and stops the
 * step.
 */
#include "commercial/forms/fclibrw.h"

#include "commercial/facturas.h"
#include "commercial/forms/facturaprint.h"
#include "commercial/forms/formhelpers.h"
#include "commercial/recibofra.h"
#include "commercial/ventas.h"
#include "controls/dbgrid.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/forms/maildocument.h"
#include "core/forms/windowlayout.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/table.h"
#include "reports/dialogs/reportrun.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// The name shown while no customer narrows the list. It seeds the bar and is written back by
// btodasClick.
const QString kTodos = QStringLiteral("TODOS LOS CLIENTES");


// Reads the table through dm1 on each call, so no pointer is kept past the data module's life.
engine::Table *fcli() { return core::dm1->fcli; }

} // namespace

// `numericKey` false makes the base treat `Factura` as text. Each column is field, caption, width.
// `table` is null while dm1 does not exist yet.
core::BrowseSetup fcliBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Facturas de Venta");
    s.table = core::dm1 ? core::dm1->fcli : nullptr;
    s.keyField = QStringLiteral("Factura");
    s.numericKey = false;
    s.columns = {{QStringLiteral("Serie"), QStringLiteral("Serie"), 0},
                 {QStringLiteral("Factura"), QStringLiteral("Factura"), 0},
                 {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 0},
                 {QStringLiteral("Cliente"), QStringLiteral("Cliente"), 0},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 0},
                 {QStringLiteral("tbase"), QStringLiteral("Base Imp."), 0},
                 {QStringLiteral("total"), QStringLiteral("Total"), 0},
                 {QStringLiteral("Conta"), QStringLiteral("Conta"), 0}};
    s.dialogClass = QStringLiteral("Tdlgfactura");
    return s;
}

Tbrwfcli::Tbrwfcli(QWidget *parent) : core::Twndbrowers(fcliBrowseSetup(), parent)
{
    setObjectName(QStringLiteral("brwfcli"));
    // The cast assumes the base lays the window out with a QVBoxLayout; insertWidget and
    // removeWidget below depend on it.
    auto *lay = static_cast<QVBoxLayout *>(layout());
    grid_->setObjectName(QStringLiteral("facturas"));
    grid_->setRowSelect(true);
    salir_->setObjectName(QStringLiteral("bsalir"));
    borrar_->setToolTip(QStringLiteral("Suprimir factura en curso"));
    // Hidden because indiceClick does nothing here.
    indice_->hide();
    clave_->setObjectName(QStringLiteral("tfactura"));
    clave_->setToolTip(QStringLiteral("Introduzca nº de albaran"));
    clave_->setMaxLength(10);
    imprimiralb_ = controls::addToolButton(bar_, QStringLiteral("imprimiralb"), QStringLiteral("Imprimir factura en curso"),
                                           QStringLiteral("Imprimir"));
    bestado_ = controls::addToolButton(bar_, QStringLiteral("bestado"), QStringLiteral("Cambiar estado contable"),
                                       QStringLiteral("Estado"));
    irecibo_ = controls::addToolButton(bar_, QStringLiteral("irecibo"), QStringLiteral("Imprimir Recibo"),
                                       QStringLiteral("Recibo"));
    email_ = controls::addToolButton(bar_, QStringLiteral("ToolbarButton971"), QStringLiteral("Enviar email"),
                                     QStringLiteral("Email"));
    // The button is disabled when no mail dialog is available; ToolbarButton971Click checks the
    // same condition again.
    email_->setEnabled(core::hasMailDialog());

    // The bar starts with code "0" and the name kTodos, the same state btodasClick restores.
    const BarraTercero barra = barraTercero(this, {"pcliente", "Cliente", "codcliente", "nomcliente", "bcliente", "...",
                                                   "btodas", "Todos los clientes"}, kTodos);
    codcliente_ = barra.codigo;
    nomcliente_ = barra.nombre;
    codcliente_->setToolTip(QStringLiteral("F2 Consulta de cliente"));
    QPushButton *bcliente = barra.buscar, *btodas = barra.quitar;
    bcliente->setToolTip(QStringLiteral("Buscar un cliente"));
    // Index 0 is "A", which the constructor and btodasClick select. seriesClick tests the text
    // "Todas" to mean no range.
    series_ = new QComboBox(barra.barra);
    series_->setObjectName(QStringLiteral("series"));
    series_->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Todas")});
    QHBoxLayout *bl = barra.fila;
    bl->addWidget(new QLabel(QStringLiteral("Serie"), barra.barra));
    bl->addWidget(series_);
    // Position 1 puts the customer bar right after the first widget the base placed in the layout.
    lay->insertWidget(1, barra.barra);

    // the invoices above; their notes and the current note's lines below
    lay->removeWidget(grid_);
    // The grid is taken out of the window's layout before the splitter adopts it, so it is laid
    // out only once.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(grid_);
    notas_ = new controls::DBGrid(QStringLiteral("DBGrid1"), split);
    notas_->setDataSet(core::dm1->alb1);
    notas_->setColumns({{QStringLiteral("Serie"), QStringLiteral("S"), 0},
                        {QStringLiteral("Albaran"), QStringLiteral("Nº Albarán"), 0},
                        {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 0},
                        {QStringLiteral("total"), QStringLiteral("Total"), 0}});
    notas_->setReadOnly(true);
    lineas_ = new controls::DBGrid(QStringLiteral("albaranes"), split);
    lineas_->setDataSet(core::dm1->lalb1);
    lineas_->setColumns({{QStringLiteral("Ref"), QStringLiteral("Ref"), 0},
                         {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 0},
                         {QStringLiteral("Precio"), QStringLiteral("Precio"), 0},
                         {QStringLiteral("Dto"), QStringLiteral("Dto"), 0},
                         {QStringLiteral("importe"), QStringLiteral("Importe"), 0}});
    lineas_->setReadOnly(true);
    // Gives the three panes a 3:1:2 share: invoices, delivery notes, lines.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 2);
    lay->addWidget(split, 1);

    // `clave_` is filtered so that it is cleared on entry; `codcliente_` is filtered for F2 and
    // for leaving the field.
    codcliente_->installEventFilter(this);
    clave_->installEventFilter(this);
    connect(bcliente, &QPushButton::clicked, this, &Tbrwfcli::bclienteClick);
    connect(btodas, &QPushButton::clicked, this, &Tbrwfcli::btodasClick);
    // `activated` fires only on a user's choice, not on setCurrentIndex. So the constructor's
    // setCurrentIndex(0) does not run seriesClick; the first showEvent does.
    connect(series_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { seriesClick(); });
    connect(imprimiralb_, &QToolButton::clicked, this, &Tbrwfcli::imprimiralbClick);
    connect(bestado_, &QToolButton::clicked, this, &Tbrwfcli::bestadoClick);
    connect(irecibo_, &QToolButton::clicked, this, &Tbrwfcli::ireciboClick);
    connect(email_, &QToolButton::clicked, this, &Tbrwfcli::ToolbarButton971Click);

    // FormCreate: the primary order, series A
    seguro([] {
        // Clears any range or index another screen left on the shared table before the first show.
        fcli()->cancelRange();
        fcli()->setIndexName(QString());
    });
    series_->setCurrentIndex(0);
    resize(860, 600);
}

void Tbrwfcli::showEvent(QShowEvent *e)
{
    // Taken before the base's showEvent runs, so the first-show check sees `shown_` as it was on
    // arrival.
    const bool primera = !shown_;
    core::Twndbrowers::showEvent(e);
    if (primera)
        seriesClick();
    // `placed_` restores the stored layout once, not on every re-show.
    if (!placed_) {
        placed_ = true;
        core::restoreWindowLayout(this, grid_);
    }
}

void Tbrwfcli::closeEvent(QCloseEvent *e)
{
    // the base gives the invoice table back as the window found it
    core::saveWindowLayout(this, grid_);
    core::Twndbrowers::closeEvent(e);
}

bool Tbrwfcli::eventFilter(QObject *watched, QEvent *event)
{
    // A new number search starts from an empty box each time the field is entered.
    if (watched == clave_ && event->type() == QEvent::FocusIn)
        clave_->clear();
    // F2 opens the customer picker and consumes the key. Leaving the code runs codclienteExit
    // after the focus settles. All other events go to the base.
    if (watched == codcliente_
        && teclasCodigoTercero(this, event, [this] { bclienteClick(); }, [this] { codclienteExit(); }))
        return true;
    return core::Twndbrowers::eventFilter(watched, event);
}

// The base's index selector is not used: the series selector and the customer filter order.
void Tbrwfcli::indiceClick() {}

// With "Todas" the range is dropped and the table goes to its first row. Otherwise the primary
// index is ranged on the series. The search then targets the number just below that series'
// counter. Example: series B with FACTURAB = 120 seeks {"B", 119}. If no key at or after it
// exists, eof sends the table to the last row. The grid takes the focus even when the step fails.
void Tbrwfcli::seriesClick()
{
    const QString s = series_->currentText();
    seguro([&] {
        engine::Table *t = fcli();
        t->setIndexName(QString());
        if (s == QLatin1String("Todas")) {
            t->cancelRange();
            t->first();
            return;
        }
        t->setRange({s}, {s});
        // the last invoice of the series: the counter holds the next number
        core::dm1->params->first();
        const double siguiente = core::dm1->params->field(QStringLiteral("FACTURA") + s).asFloat();
        t->findNearest({s, siguiente - 1});
        if (t->eof())
            t->last();
    });
    grid_->setFocus();
}

// Blank or non-numeric text gives 0, which callers treat as "all customers". Example: "12a" gives
// 0.
double Tbrwfcli::cliente() const
{
    bool ok = false;
    const qlonglong n = codcliente_->text().trimmed().toLongLong(&ok);
    return ok ? double(n) : 0;
}

void Tbrwfcli::filtrarCliente(double codigo)
{
    codcliente_->setText(QString::number(qlonglong(codigo)));
    // The name comes from whatever row `alumnos` is on, so the caller must leave that table on
    // this customer.
    nomcliente_->setText(core::dm1->alumnos->field(QStringLiteral("Nombre")).asString());
    // The series combo and the number search are disabled because index CLIFEC replaces the series
    // ordering they work on.
    series_->setEnabled(false);
    clave_->clear();
    clave_->setEnabled(false);
    seguro([&] {
        fcli()->setIndexName(QStringLiteral("CLIFEC"));
        // Both ends of the range are the same code, so only that customer's invoices stay visible.
        fcli()->setRange({codigo}, {codigo});
        fcli()->first();
    });
    grid_->setFocus();
}

bool Tbrwfcli::codclienteExit()
{
    const double codigo = cliente();
    // An empty or zero code lifts the filter instead of failing.
    if (codigo == 0) {
        btodasClick();
        return true;
    }
    bool found = false;
    // A failed lookup leaves `found` false, so a database error is shown and then followed by
    // "Cliente no existe".
    seguro([&] { found = core::buscaFila(*core::dm1->alumnos, QStringLiteral("CODIGO"), codigo).encontrada(); });
    if (!found) {
        warn(QStringLiteral("Cliente no existe"));
        codcliente_->setFocus();
        return false;
    }
    filtrarCliente(codigo);
    return true;
}

void Tbrwfcli::bclienteClick()
{
    // Reset before opening the picker, so that 0 afterwards means nothing was chosen.
    core::selalumno = 0;
    // `core::selalumno` is read right after this call, which relies on the call returning only
    // once the picker is done.
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    if (core::selalumno != 0)
        filtrarCliente(core::selalumno);
    else
        codcliente_->setFocus();
}

void Tbrwfcli::btodasClick()
{
    codcliente_->setText(QStringLiteral("0"));
    nomcliente_->setText(kTodos);
    series_->setEnabled(true);
    series_->setCurrentIndex(0);
    // Runs before `clave_` is re-enabled, so the series A range is in place when a number search
    // becomes possible.
    seriesClick();
    clave_->setEnabled(true);
    clave_->setFocus();
}

void Tbrwfcli::claveChange(const QString &text)
{
    // "Todas" has no single series, so a number typed there is searched in series A.
    QString s = series_->currentText();
    if (s == QLatin1String("Todas"))
        s = QStringLiteral("A");
    bool ok = false;
    // Text that is not a number searches for 0, which lands on the series' first invoice. Example:
    // series B and "45" seek {"B", 45}.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    try {
        fcli()->findNearest({s, ok ? double(n) : 0.0});
    } catch (const std::exception &) {
        // a number that does not fit the index finds nothing new
    }
}

// Any failure while repositioning counts as "no invoice", so callers simply return.
bool Tbrwfcli::enFactura()
{
    bool hay = false;
    seguro([&] {
        core::reposicionar(*fcli());
        hay = !fcli()->isEmpty();
    });
    return hay;
}

void Tbrwfcli::editarClick()
{
    if (!enFactura())
        return;
    core::Twndbrowers::editarClick();
}

void Tbrwfcli::nuevoClick()
{
    engine::Table *t = fcli();
    engine::Table *params = core::dm1->params;
    // `facturanueva` is true only while the dialog runs for this new row. It is reset whether or
    // not the append went through.
    facturanueva = true;
    const bool ok = seguro([&] {
        params->first();
        t->append();
        t->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
        t->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
        // Takes the series A counter as the new number; the counter is not advanced here.
        t->field(QStringLiteral("Factura")).setValue(params->field(QStringLiteral("FACTURAA")).asFloat());
        t->field(QStringLiteral("Cliente")).setValue(0.0);
        // Band k takes its VAT rate from IVAN, IVAR or IVAS in that order, and its Re from params
        // "Re1" to "Re3".
        static const char *const iva[] = {"IVAN", "IVAR", "IVAS"};
        for (int k = 1; k <= 3; ++k) {
            t->field(QStringLiteral("Base%1").arg(k)).setValue(0.0);
            t->field(QStringLiteral("Iva%1").arg(k)).setValue(params->field(QString::fromLatin1(iva[k - 1])).value());
            t->field(QStringLiteral("Re%1").arg(k)).setValue(params->field(QStringLiteral("Re%1").arg(k)).value());
        }
    });
    // The dialog opens only when the row was appended and filled.
    if (ok)
        runDialog();
    facturanueva = false;
    notas_->setFocus();
}

void Tbrwfcli::borrarClick()
{
    if (!enFactura())
        return;
    // the invoice chosen, whatever the table does while the question is on screen
    core::FilaElegida elegida(*core::dm1->fcli);
    if (!core::confirmaborrar())
        return;
    // False when the kept row no longer exists or has changed since it was chosen.
    if (!elegida.volver()) {
        warn(QStringLiteral("Error al borrar factura\nEl registro ha sido borrado o cambiado por otro usuario"));
        return;
    }
    // An empty string means the invoice was undone; any other text is the reason it was not.
    const QString error = deshacerFactura(*core::dm1);
    if (!error.isEmpty())
        warn(error);
}

void Tbrwfcli::imprimiralbClick()
{
    if (!enFactura())
        return;
    imprimirFactura(this);
}

void Tbrwfcli::ireciboClick()
{
    if (!enFactura())
        return;
    core::Tdm1 *dm = core::dm1;
    // Series, number and total are read before the lookup, so later steps cannot move the table
    // under them.
    const QString serie = fcli()->field(QStringLiteral("Serie")).asString();
    const double factura = fcli()->field(QStringLiteral("Factura")).asFloat();
    const double total = fcli()->field(QStringLiteral("total")).asFloat();
    // the customer block: the member with the invoice's code, never another record
    ClienteRecibo c;
    seguro([&] {
        // A lookup that finds no member gives an empty list, and `value(i)` then yields empty
        // strings, so the receipt prints a blank customer block.
        const QVariantList v = dm->database().lookupValues(
            QStringLiteral("alumnos.db"), {QStringLiteral("CODIGO")}, {fcli()->field(QStringLiteral("Cliente")).value()},
            {QStringLiteral("Nombre"), QStringLiteral("Razonsocial"), QStringLiteral("DOMICILIO"),
             QStringLiteral("CPOSTAL"), QStringLiteral("POBLACION"), QStringLiteral("CIF")});
        c = {v.value(0).toString(), v.value(1).toString(), v.value(2).toString(),
             v.value(3).toString(), v.value(4).toString(), v.value(5).toString()};
    });
    seguro([dm] { dm->params->first(); });
    auto r = Treprecibo(dm->params, textosRecibo(serie, factura, total), c);
    QString error;
    // Only a failure that comes with a reason is shown; an output that failed silently says
    // nothing.
    if (!reports::outputReport(*r, reports::OutputKind::Preview, core::impfacturas, this, &error) && !error.isEmpty())
        warn(error);
}

void Tbrwfcli::bestadoClick()
{
    if (!enFactura())
        return;
    try {
        engine::Table *t = fcli();
        // Only "S" counts as booked. Any other value, including empty, is switched to "S".
        const bool pasada = t->field(QStringLiteral("Conta")).asString() == QLatin1String("S");
        t->edit();
        t->field(QStringLiteral("Conta")).setValue(pasada ? QStringLiteral("N") : QStringLiteral("S"));
        t->post();
    } catch (...) {
        // the state stays as it was
        try {
            // A failed post is cancelled silently so the row does not stay in edit mode.
            if (fcli()->editing())
                fcli()->cancel();
        } catch (...) {
        }
    }
}

void Tbrwfcli::ToolbarButton971Click()
{
    if (!core::hasMailDialog() || !enFactura())
        return;
    core::Tdm1 *dm = core::dm1;
    const double factura = fcli()->field(QStringLiteral("Factura")).asFloat();
    // An empty name means no PDF was made, so nothing is sent.
    const QString pdf = pdfFactura(this);
    if (pdf.isEmpty())
        return;
    // the member's address only when the member was found
    QString para;
    seguro([&] {
        // The recipient is filled only when `alumnos` is on a row whose code equals the invoice's
        // customer. Otherwise the message goes out with no address.
        if (dm->alumnos->field(QStringLiteral("CODIGO")).asFloat() == fcli()->field(QStringLiteral("Cliente")).asFloat()
            && !dm->alumnos->isEmpty())
            para = dm->alumnos->field(QStringLiteral("EMAIL")).asString();
    });
    engine::Table *params = dm->params;
    // The document number is the invoice number truncated to an integer: 1234.0 gives "1234".
    core::enviarPorEmail(core::mensajeDocumento(core::Documento::Factura, QString::number(qint64(factura)),
                                                params->field(QStringLiteral("EMAIL")).asString(), para, pdf,
                                                params->field(QStringLiteral("NOMBRE")).asString()));
}

void registerInvoices()
{
    // Registers the browser factory under its class name and a screen entry that opens it with
    // `false`.
    core::registerBrowse(QStringLiteral("Tbrwfcli"), [] { return new Tbrwfcli; });
    core::Screens::instance().add(QStringLiteral("Tbrwfcli"), [] { core::abrirventana(QStringLiteral("Tbrwfcli"), false); });
}

} // namespace commercial
