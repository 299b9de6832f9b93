/*
 * Purchase delivery notes browser built on the generic browse window. comBrowseSetup names the com
 * table, its key, three index items and the grid columns. The constructor adds a supplier bar on
 * top and a read-only grid of lcom below the notes. A supplier filter sets a range on the notes
 * table and locks the index selector until it is cleared. New notes get their VAT rates from
 * params before the note dialog opens, and deletion hands the note and its lines to AlbaranCompra.
 */
#include "commercial/forms/combrw.h"

#include "commercial/forms/comdlg.h"
#include "commercial/forms/formhelpers.h"
#include "commercial/purchasebooking.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/forms/windowlayout.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/table.h"
#include "core/datamodule/views.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// Shown as the supplier name whenever no supplier filter applies, and handed to barraTercero as
// the bar's starting name.
const QString kTodos = QStringLiteral("TODOS LOS PROVEEDORES");
// The column whose title is yellow for each index item.
const char *const kCampoDeIndice[] = {"Albaran", "Nombre", "Fecha"};

} // namespace

// Builds the browse description that the base class works from; dm1 may still be null, in which
// case no table is set.
core::BrowseSetup comBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Albaranes de Compra");
    s.table = core::dm1 ? core::dm1->com : nullptr;
    s.keyField = QStringLiteral("Albaran");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Nº Albaran"), QStringLiteral("Nombre Proveedor"), QStringLiteral("Fecha")};
    // Each entry is the index name for the indexItems entry at the same position. Item 0 passes an
    // empty name, the same index that filtrar ranges by supplier code and claveChange searches by
    // supplier then text.
    s.indexNames = {QString(), QStringLiteral("INOMBRE"), QStringLiteral("Ifecha")};
    s.columns = {{QStringLiteral("Proveedor"), QStringLiteral("Proveedor"), 0},
                 {QStringLiteral("Albaran"), QStringLiteral("Albaran"), 0},
                 {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 0},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 0},
                 {QStringLiteral("tbase"), QStringLiteral("Base Imp."), 0},
                 {QStringLiteral("total"), QStringLiteral("Total"), 0},
                 {QStringLiteral("Factura"), QStringLiteral("Factura"), 0},
                 {QStringLiteral("Fechafac"), QStringLiteral("Fecha Fra."), 0}};
    // Must match the name registered in registerPurchaseNotes so the base class can open the note
    // dialog.
    s.dialogClass = QStringLiteral("Tdlgcom");
    return s;
}

// Builds the window in two parts: the supplier bar is inserted above the base layout, and the grid
// is moved into a splitter above the lines grid.
Tbrwcom::Tbrwcom(QWidget *parent) : core::Twndbrowers(comBrowseSetup(), parent)
{
    setObjectName(QStringLiteral("brwcom"));
    // Relies on the base window using a QVBoxLayout; insertWidget and addWidget with a stretch
    // need that type.
    auto *lay = static_cast<QVBoxLayout *>(layout());

    const BarraTercero barra = barraTercero(this, {"pproveedor", "Proveedor", "codpro", "nompro", "bproveedor", "...",
                                                   "btodos", "Todos los proveedores"}, kTodos);
    barra_ = barra.barra;
    codpro_ = barra.codigo;
    nompro_ = barra.nombre;
    QPushButton *bproveedor = barra.buscar, *btodos = barra.quitar;
    // Index 0 places the bar above every widget the base class already added.
    lay->insertWidget(0, barra_);

    // the notes above, the current note's lines below
    lay->removeWidget(grid_);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(grid_);
    lineas_ = new controls::DBGrid(QStringLiteral("DBGrid2"), split);
    lineas_->setDataSet(core::dm1->lcom);
    lineas_->setColumns({{QStringLiteral("Ref"), QStringLiteral("Ref"), 0},
                         {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 0},
                         {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 0},
                         {QStringLiteral("Precio"), QStringLiteral("Precio"), 0},
                         {QStringLiteral("Dto"), QStringLiteral("Dto"), 0},
                         {QStringLiteral("Pcoste"), QStringLiteral("Coste Neto"), 0},
                         {QStringLiteral("importe"), QStringLiteral("Importe"), 0}});
    lineas_->setReadOnly(true);
    split->addWidget(lineas_);
    // Gives the notes and the lines a 3:2 share of the height.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);

    clave_->setMaxLength(10);
    // The filter clears the search text on focus and routes supplier-code keys. See eventFilter.
    clave_->installEventFilter(this);
    codpro_->installEventFilter(this);
    connect(bproveedor, &QPushButton::clicked, this, &Tbrwcom::proveedorClick);
    connect(btodos, &QPushButton::clicked, this, &Tbrwcom::todosClick);
    resize(860, 560);
}

// On the first show only, any range left on the shared notes table from an earlier use is dropped
// and the date index is chosen.
void Tbrwcom::showEvent(QShowEvent *e)
{
    if (!shown_) {
        runSafely([this] { setup_.table->cancelRange(); });
        indice_->setCurrentIndex(2);
    }
    core::Twndbrowers::showEvent(e); // applies the index item
    // placed_ keeps the saved layout from being restored again on later shows.
    if (placed_)
        return;
    placed_ = true;
    core::restoreWindowLayout(this, grid_->horizontalHeader());
}

void Tbrwcom::closeEvent(QCloseEvent *e)
{
    core::saveWindowLayout(this, grid_->horizontalHeader());
    core::Twndbrowers::closeEvent(e);
}

void Tbrwcom::keyPressEvent(QKeyEvent *e)
{
    // F5 steps through the index items only while the selector is free
    if (e->key() == Qt::Key_F5 && !indice_->isEnabled())
        return;
    core::Twndbrowers::keyPressEvent(e);
}

// Focusing the search box empties it, so each search starts from a blank text. For the supplier
// code, teclasCodigoTercero gets a picker action and an exit action. When it returns true the key
// is consumed here.
bool Tbrwcom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == clave_ && event->type() == QEvent::FocusIn)
        clave_->clear();
    if (watched == codpro_
        && teclasCodigoTercero(this, event, [this] { proveedorClick(); }, [this] { codproExit(); }))
        return true;
    return core::Twndbrowers::eventFilter(watched, event);
}

// Switches the notes table to the chosen index. The range check also guards the kCampoDeIndice
// lookup. Only item 0 keeps the supplier bar usable; the other items reset it to code 0 and
// kTodos.
void Tbrwcom::indiceClick()
{
    const int item = indice_->currentIndex();
    if (item < 0 || item > 2)
        return;
    engine::Table *t = setup_.table;
    runSafely([&] { t->setIndexName(setup_.indexNames.value(item)); });
    if (item == 0) {
        barra_->setEnabled(true);
    } else {
        barra_->setEnabled(false);
        codpro_->setText(QStringLiteral("0"));
        nompro_->setText(kTodos);
    }
    grid_->highlightField(QString::fromLatin1(kCampoDeIndice[item]));
    if (item == 2) // the notes of today, or the nearest after
        runSafely([t] { t->findNearest({QDate::currentDate()}); });
    clave_->setFocus();
}

// Item 1 searches by name alone; other items search with the supplier code first. For example,
// code 12 with text "A-5" looks up {12, "A-5"}. Errors from a text that does not fit the index are
// swallowed.
void Tbrwcom::claveChange(const QString &text)
{
    engine::Table *t = setup_.table;
    try {
        if (indice_->currentIndex() == 1)
            t->findNearest({text});
        else
            t->findNearest({proveedor(), text});
    } catch (const std::exception &) {
        // a text that does not fit the index finds nothing new
    }
}

// Reads the bar's supplier code. A blank or non-numeric text gives 0, which the callers treat as
// "no supplier". For example, " 42 " gives 42.
double Tbrwcom::proveedor() const
{
    bool ok = false;
    const qlonglong n = codpro_->text().trimmed().toLongLong(&ok);
    return ok ? double(n) : 0;
}

// Filters the notes to one supplier. The name is read from dm1->pro's current record, so the
// caller must have positioned pro on that supplier first, as codproExit and the picker do.
void Tbrwcom::filtrar(double code)
{
    codpro_->setText(QString::number(qlonglong(code)));
    nompro_->setText(core::dm1->pro->field(QStringLiteral("NOMBRE")).asString());
    indice_->setCurrentIndex(0);
    engine::Table *t = setup_.table;
    runSafely([&] {
        t->setIndexName(QString());
        // A range from code to code on the supplier-first index keeps only that supplier's notes.
        t->setRange({code}, {code});
        t->first();
    });
    grid_->highlightField(QStringLiteral("Albaran"));
    // Locks the index selector so that neither a click nor F5 can leave the range's index while
    // the filter is on.
    indice_->setEnabled(false);
    clave_->setFocus();
}

// Undoes filtrar: the range is cancelled, the index, bar and highlighted column are reset, and the
// selector is freed.
void Tbrwcom::limpiarFiltro()
{
    engine::Table *t = setup_.table;
    runSafely([t] {
        t->cancelRange();
        t->setIndexName(QString());
    });
    indice_->setCurrentIndex(0);
    grid_->highlightField(QStringLiteral("Albaran"));
    codpro_->setText(QStringLiteral("0"));
    nompro_->setText(kTodos);
    indice_->setEnabled(true);
}

// A code of 0 clears the filter. Any other code must exist in pro.CODIGO. If buscaFila throws,
// found stays false and the same warning is shown.
bool Tbrwcom::codproExit()
{
    const double code = proveedor();
    if (code == 0) {
        limpiarFiltro();
        return true;
    }
    bool found = false;
    runSafely([&] { found = core::buscaFila(*core::dm1->pro, QStringLiteral("CODIGO"), code).encontrada(); });
    if (!found) {
        warn(QStringLiteral("Proveedor no existe"));
        codpro_->setFocus();
        return false;
    }
    filtrar(code);
    return true;
}

// selprov is zeroed first, so a value still at 0 after the modal picker means nothing was chosen.
void Tbrwcom::proveedorClick()
{
    core::selprov = 0;
    core::abrirventana(QStringLiteral("Tbrwprov"), true);
    if (core::selprov != 0)
        filtrar(core::selprov);
    else
        codpro_->setFocus();
}

void Tbrwcom::todosClick() { limpiarFiltro(); }

// Appends a note for the current supplier filter (0 when none) dated today. It copies IVAN, IVAR
// and IVAS into Iva1 to Iva3 and Re1 to Re3 from the first params record. The dialog opens only if
// every step succeeded.
void Tbrwcom::nuevoClick()
{
    engine::Table *t = setup_.table;
    engine::Table *params = core::dm1->params;
    const bool ok = runSafely([&] {
        params->first();
        const double code = proveedor();
        t->append();
        t->field(QStringLiteral("Proveedor")).setValue(code);
        // With no supplier filter the name is left for the dialog's supplier lookup to fill.
        if (code != 0)
            t->field(QStringLiteral("Nombre")).setValue(nompro_->text());
        t->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
        static const char *const iva[] = {"IVAN", "IVAR", "IVAS"};
        for (int k = 1; k <= 3; ++k) {
            t->field(QStringLiteral("Iva%1").arg(k)).setValue(params->field(QString::fromLatin1(iva[k - 1])).value());
            t->field(QStringLiteral("Re%1").arg(k)).setValue(params->field(QStringLiteral("Re%1").arg(k)).value());
        }
    });
    if (ok)
        runDialog();
    grid_->setFocus();
}

// Repositions first so the emptiness check and the Factura test see the row under the cursor.
void Tbrwcom::borrarClick()
{
    engine::Table *t = setup_.table;
    bool hay = false;
    runSafely([&] {
        core::reposicionar(*t);
        hay = !t->isEmpty();
    });
    if (!hay)
        return;
    // A note with any text in Factura is refused before the confirmation question.
    if (!t->field(QStringLiteral("Factura")).asString().trimmed().isEmpty()) {
        warn(QStringLiteral("Albaran ya está facturado"));
        return;
    }
    if (!core::confirmaborrar())
        return;
    // AlbaranCompra removes the note together with its lines from lcom; the article table is
    // refreshed afterwards.
    AlbaranCompra(*t, *core::dm1->lcom).borrarAlbaran();
    runSafely([] { core::dm1->art->refresh(); });
}

// Registers both dialogs and the browser under the class names used by abrirventana and
// abrirdialogo, and adds the browser to the screen list.
void registerPurchaseNotes()
{
    core::registerDialog(QStringLiteral("Tdlgcom"), [] { return new Tdlgcom; });
    core::registerDialog(QStringLiteral("Tdlgcom1"), [] { return new Tdlgcom1; });
    core::registerBrowse(QStringLiteral("Tbrwcom"), [] { return new Tbrwcom; });
    core::Screens::instance().add(QStringLiteral("Tbrwcom"), [] { core::abrirventana(QStringLiteral("Tbrwcom"), false); });
}

} // namespace commercial
