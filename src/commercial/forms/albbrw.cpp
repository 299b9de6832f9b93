/*
 * Builds the sales notes browser on the shared browse window over dm1->alb. The setup gives the
 * key field, two index items and the grid columns. The constructor adds invoice and print buttons,
 * a series selector, a customer bar and a splitter with the current note's lines from dm1->lalb.
 * Index item 0 shows one series by a range on the default index, item 1 orders every note by
 * customer name, and choosing a customer replaces both with a range on "icliente". Note actions
 * first check for a current note through enNota, then call the note and invoice routines and
 * reread articles, lines and notes.
 */
#include "commercial/forms/albbrw.h"

#include "commercial/albaranes.h"
#include "commercial/facturas.h"
#include "commercial/forms/albdlg.h"
#include "commercial/forms/formhelpers.h"
#include "commercial/ventas.h"
#include "controls/dbgrid.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/forms/registration.h"
#include "core/forms/windowlayout.h"
#include "core/routines.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "reports/layouts/storedlayouts.h"
#include "core/datamodule/views.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// Shown in the name box whenever no customer restricts the notes; the customer bar is given the
// same text.
const QString kTodos = QStringLiteral("TODOS LOS CLIENTES");

} // namespace

// indexItems and indexNames pair up by position: the empty name is the table's default index
// (series and number), and indiceClick takes item 1's name from indexNames. The table is null
// while dm1 does not exist yet.
core::BrowseSetup albBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Ventas");
    s.table = core::dm1 ? core::dm1->alb : nullptr;
    s.keyField = QStringLiteral("Albaran");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Nº Albaran"), QStringLiteral("Nombre Cliente")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Serie"), QStringLiteral("S"), 0},
                 {QStringLiteral("Albaran"), QStringLiteral("Albaran"), 0},
                 {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 0},
                 {QStringLiteral("Cliente"), QStringLiteral("Cliente"), 0},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 0},
                 {QStringLiteral("tbase"), QStringLiteral("Base Imp."), 0},
                 {QStringLiteral("total"), QStringLiteral("Total"), 0},
                 {QStringLiteral("Factura"), QStringLiteral("Factura"), 0},
                 {QStringLiteral("Fechafac"), QStringLiteral("Fecha Fra."), 0}};
    s.dialogClass = QStringLiteral("Tdlgalb");
    return s;
}

Tbrwalb::Tbrwalb(QWidget *parent) : core::Twndbrowers(albBrowseSetup(), parent)
{
    setObjectName(QStringLiteral("brwalb"));
    salir_->setObjectName(QStringLiteral("bsalir"));
    auto *lay = static_cast<QVBoxLayout *>(layout());

    facturar_ = controls::addToolButton(bar_, QStringLiteral("facturar"), QStringLiteral("Facturar albarán en curso"),
                                        QStringLiteral("Facturar"), salir_->defaultAction());
    imprimiralb_ = controls::addToolButton(bar_, QStringLiteral("imprimiralb"), QStringLiteral("Imprimir albarán"),
                                           QStringLiteral("Imprimir"), salir_->defaultAction());
    tipo_ = new QComboBox;
    tipo_->setObjectName(QStringLiteral("tipo"));
    tipo_->addItems({QStringLiteral("Albaranes "), QStringLiteral("Ventas Contado")});
    tipo_->setFocusPolicy(Qt::ClickFocus);
    bar_->addWidget(tipo_);
    // the invoice dialog is built apart: the button waits for it
    facturar_->setEnabled(core::hasDialog(QStringLiteral("Tdlgfactura")));

    const BarraTercero barra = barraTercero(this, {"pcliente", "Cliente", "codcli", "nomcli", "bcli", "Buscar un cliente",
                                                   "btodas", "Todos los clientes"}, kTodos);
    codcli_ = barra.codigo;
    nomcli_ = barra.nombre;
    QPushButton *bcli = barra.buscar, *btodas = barra.quitar;
    // The customer bar goes second in the window's layout, after its first item.
    lay->insertWidget(1, barra.barra);

    // the notes above, the current note's lines below
    lay->removeWidget(grid_);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(grid_);
    lineas_ = new controls::DBGrid(QStringLiteral("albaranes"), split);
    lineas_->setDataSet(core::dm1->lalb);
    lineas_->setColumns({{QStringLiteral("Ref"), QStringLiteral("Ref"), 0},
                         {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 0},
                         {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 0},
                         {QStringLiteral("Precio"), QStringLiteral("Precio"), 0},
                         {QStringLiteral("Dto"), QStringLiteral("Dto"), 0},
                         {QStringLiteral("importe"), QStringLiteral("Importe"), 0}});
    lineas_->setReadOnly(true);
    split->addWidget(lineas_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);

    // clave_ is filtered so that focusing it empties it; codcli_ is filtered for the customer code
    // keys.
    clave_->setMaxLength(10);
    clave_->installEventFilter(this);
    codcli_->installEventFilter(this);
    connect(bcli, &QPushButton::clicked, this, &Tbrwalb::bcliClick);
    connect(btodas, &QPushButton::clicked, this, &Tbrwalb::btodasClick);
    connect(facturar_, &QToolButton::clicked, this, &Tbrwalb::facturarClick);
    connect(imprimiralb_, &QToolButton::clicked, this, &Tbrwalb::imprimiralbClick);
    // activated fires only on the user's choice, and reapplies the series range so the grid
    // follows the selector.
    connect(tipo_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { indiceClick(); });
    resize(860, 600);
}

// Selector item 1 ("Ventas Contado") gives "C"; item 0 ("Albaranes ") gives "A".
QString Tbrwalb::serie() const { return tipo_->currentIndex() == 1 ? QStringLiteral("C") : QStringLiteral("A"); }

void Tbrwalb::showEvent(QShowEvent *e)
{
    // Only on the first show: start on the number index, and enable invoicing if the invoice
    // dialog has been registered since construction.
    if (!shown_) {
        indice_->setCurrentIndex(0);
        facturar_->setEnabled(core::hasDialog(QStringLiteral("Tdlgfactura")));
    }
    core::Twndbrowers::showEvent(e); // applies the index item
    // placed_ makes this run once: the grid starts on the last note and the saved window layout is
    // restored.
    if (!placed_) {
        placed_ = true;
        runSafely([this] { setup_.table->last(); });
        core::restoreWindowLayout(this, grid_);
    }
}

void Tbrwalb::closeEvent(QCloseEvent *e)
{
    core::saveWindowLayout(this, grid_);
    core::Twndbrowers::closeEvent(e);
}

void Tbrwalb::keyPressEvent(QKeyEvent *e)
{
    // F5 steps through the index items only while the selector is shown
    if (e->key() == Qt::Key_F5 && !indice_->isVisible())
        return;
    core::Twndbrowers::keyPressEvent(e);
}

bool Tbrwalb::eventFilter(QObject *watched, QEvent *event)
{
    // A new search starts from an empty key box.
    if (watched == clave_ && event->type() == QEvent::FocusIn)
        clave_->clear();
    // teclasCodigoTercero gets the search and the leave actions; when it reports the key handled,
    // the event is consumed.
    if (watched == codcli_
        && teclasCodigoTercero(this, event, [this] { bcliClick(); }, [this] { codcliExit(); }))
        return true;
    return core::Twndbrowers::eventFilter(watched, event);
}

void Tbrwalb::indiceClick()
{
    const int item = indice_->currentIndex();
    // Only the two index items are handled.
    if (item < 0 || item > 1)
        return;
    engine::Table *t = setup_.table;
    if (item == 0) {
        const QString s = serie();
        // The range uses the series alone on the series-and-number index, so only that series is
        // listed: with "Ventas Contado" chosen, the range is "C" to "C".
        runSafely([&] {
            t->setIndexName(QString());
            t->setRange({s}, {s});
        });
        grid_->highlightField(QStringLiteral("Albaran"));
        clave_->setToolTip(QStringLiteral("Introduzca nº de albaran"));
        tipo_->setVisible(true);
    } else {
        // The range is cancelled before the index changes, so the name order covers every series;
        // the series selector is hidden because it no longer applies.
        runSafely([&] {
            t->cancelRange();
            t->setIndexName(setup_.indexNames.value(1));
        });
        grid_->highlightField(QStringLiteral("Nombre"));
        clave_->setToolTip(QStringLiteral("Introduzca nombre de cliente"));
        tipo_->setVisible(false);
    }
    clave_->setEnabled(true);
    clave_->setFocus();
}

// On the name index the text is sought as typed. On the number index the key is the series plus
// the number: "123" with series A seeks {"A", 123}; text that is not a number seeks number 0, the
// start of the series.
void Tbrwalb::claveChange(const QString &text)
{
    engine::Table *t = setup_.table;
    try {
        if (indice_->currentIndex() == 1) {
            t->findNearest({text});
            return;
        }
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        t->findNearest({serie(), ok ? double(n) : 0.0});
    } catch (const std::exception &) {
        // a text that does not fit the index finds nothing new
    }
}

// The name is read from the current row of dm1->alumnos, so callers must have that table on the
// member first. The range on "icliente" replaces the index choice, so the index selector, series
// selector and key box are hidden or disabled until btodasClick brings them back.
void Tbrwalb::filtrarCliente(double code)
{
    codcli_->setText(QString::number(qlonglong(code)));
    nomcli_->setText(core::dm1->alumnos->field(QStringLiteral("NOMBRE")).asString());
    engine::Table *t = setup_.table;
    runSafely([&] {
        t->setIndexName(QStringLiteral("icliente"));
        t->setRange({code}, {code});
        t->first();
    });
    indice_->setVisible(false);
    tipo_->setVisible(false);
    clave_->setEnabled(false);
    grid_->highlightField(QString());
    grid_->setFocus();
}

bool Tbrwalb::codcliExit()
{
    bool ok = false;
    const qlonglong n = codcli_->text().trimmed().toLongLong(&ok);
    // A blank, non-numeric or zero code means every customer and is accepted: "abc" clears the
    // filter.
    if (!ok || n == 0) {
        btodasClick();
        return true;
    }
    bool found = false;
    // A failure while searching counts as not found.
    runSafely([&] { found = core::buscaFila(*core::dm1->alumnos, QStringLiteral("CODIGO"), double(n)).encontrada(); });
    if (!found) {
        warn(QStringLiteral("cliente no existe"));
        codcli_->setFocus();
        return false;
    }
    filtrarCliente(double(n));
    return true;
}

void Tbrwalb::bcliClick()
{
    // selalumno is zeroed before the modal picker, so zero afterwards means nothing was picked.
    core::selalumno = 0;
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    if (core::selalumno != 0)
        filtrarCliente(core::selalumno);
    else
        codcli_->setFocus();
}

void Tbrwalb::btodasClick()
{
    // Restores the number index and the selector, and indiceClick replaces the customer range with
    // the series range; the code box shows "0" for all customers.
    indice_->setVisible(true);
    indice_->setCurrentIndex(0);
    indiceClick();
    codcli_->setText(QStringLiteral("0"));
    nomcli_->setText(kTodos);
}

bool Tbrwalb::enNota()
{
    bool hay = false;
    // The table is repositioned before checking; a failure counts as no note.
    runSafely([&] {
        core::reposicionar(*setup_.table);
        hay = !setup_.table->isEmpty() && !setup_.table->eof();
    });
    return hay;
}

void Tbrwalb::refrescar()
{
    // Articles, lines and notes are reread after any change so the grids show stock and totals as
    // saved.
    runSafely([] {
        core::dm1->art->refresh();
        core::dm1->lalb->refresh();
        core::dm1->alb->refresh();
    });
}

void Tbrwalb::nuevoClick()
{
    // The customer filter is dropped first, so the new note appears within its series range; the
    // dialog opens only when nuevoAlbaran succeeded.
    btodasClick();
    const QString s = serie();
    if (runSafely([&] { nuevoAlbaran(*core::dm1, s); }))
        runDialog();
    grid_->setFocus();
}

void Tbrwalb::borrarClick()
{
    if (!enNota())
        return;
    engine::Table *t = setup_.table;
    // An invoiced note is refused before the question is asked.
    if (albaranFacturado(*t)) {
        warn(QStringLiteral("Albaran ya está facturado"));
        return;
    }
    // the note chosen, whatever the table does while the question is on screen
    core::FilaElegida elegida(*t);
    if (!core::confirmaborrar())
        return;
    QString error;
    // volver fails when the chosen note is gone or has changed while the confirmation was open.
    if (!elegida.volver()) {
        error = QStringLiteral("El registro ha sido borrado o cambiado por otro usuario");
    } else {
        // The note's lines come from lineasVenta and are deleted with it by borrarAlbaran through
        // a RegistroLineas over the table's database; a failure getting the lines leaves the error
        // blank, so nothing is shown.
        RegistroLineas registro(t->database());
        std::unique_ptr<engine::Table> lineas;
        if (runSafely([&] { lineas = lineasVenta(*core::dm1, *t); }))
            error = borrarAlbaran(registro, *lineas, *t);
    }
    // The "already invoiced" reason is shown alone; any other reason gets the step's wording
    // through failureText.
    if (!error.trimmed().isEmpty())
        warn(error == QStringLiteral("Albaran ya está facturado")
                 ? error
                 : engine::failureText(QStringLiteral("No se ha podido borrar el albarán"), error, QStringLiteral(": ")));
    refrescar();
}

void Tbrwalb::facturarClick()
{
    // Invoicing needs the invoice dialog registered and a current note not yet invoiced.
    if (!core::hasDialog(QStringLiteral("Tdlgfactura")) || !enNota())
        return;
    engine::Table *t = setup_.table;
    if (albaranFacturado(*t)) {
        warn(QStringLiteral("Albaran ya está facturado"));
        return;
    }
    {
        // invoicing gives the invoice table back as the other windows had it
        core::VistaGuardada facturas(core::dm1->fcli);
        // facturaDeAlbaran appends the series "A" invoice record of this note; the dialog opens
        // only if that succeeded, and the saved view of fcli is restored when this block ends,
        // before the refresh.
        if (runSafely([] { facturaDeAlbaran(*core::dm1); }))
            core::abrirdialogo(QStringLiteral("Tdlgfactura"));
    }
    refrescar();
    grid_->setFocus();
}

void Tbrwalb::imprimiralbClick()
{
    if (!enNota())
        return;
    core::Tdm1 *dm = core::dm1;
    // dm1->alumnos is placed on the note's customer; a missing one is warned about but printing
    // goes on. params is moved to its first row, where the layout name is read.
    runSafely([dm] {
        if (!core::localiza(*dm->alumnos, QStringLiteral("CODIGO"), dm->alb->field(QStringLiteral("Cliente")).value()))
            warn(QStringLiteral("Cliente no existe"));
        dm->params->first();
    });
    const QString layout = dm->params->field(QStringLiteral("Palbaran")).asString().trimmed();
    // Without a stored layout name nothing is printed.
    if (layout.isEmpty()) {
        warn(QStringLiteral("No hay plantilla definida"));
        return;
    }
    reports::StoredLayoutOptions o;
    o.footerAtEnd = true; // the totals under the last line
    o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::AlwaysPreview,
                                               core::impfacturas, true);
    QString error;
    // The lines start from the first one for the report.
    runSafely([dm] { dm->lalb->first(); });
    if (!reports::runStoredLayout(layout, o, this, &error))
        warn(error);
}

// The note and line dialogs are registered under the class names the browser and note dialog open
// them by.
void registerSalesNotes()
{
    core::registerDialogClass<Tdlgalb>(QStringLiteral("Tdlgalb"));
    core::registerDialogClass<Tdlgalb1>(QStringLiteral("Tdlgalb1"));
    core::registerMenuBrowse<Tbrwalb>(QStringLiteral("Tbrwalb"));
}

} // namespace commercial
