/*
 * A browse window over the listados table, which indexes the layout files of the report folder by
 * file name ("Informe") and title ("Titulo"). Every action first repositions on the grid's current
 * row, reads its file name, and resolves that name inside the folder ignoring letter case. Preview
 * and print hand the name to runStoredLayout. New and edit run the designer, then recordLayout
 * writes the saved file's row. Delete removes the file before the row, and the process button
 * empties the table and refills it from the folder. In pick mode a double-click stores the name in
 * selinforme and closes the window.
 */
#include "reportbrw.h"

#include "controls/asker.h"
#include "controls/toolbutton.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "reports/designer/forms/designerwnd.h"
#include "reports/layouts/storedlayouts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolBar>
#include <QAction>
#include <QToolButton>

namespace reports {

namespace {

// The combo's items pair with indexNames by position: item 0 is the primary order (empty index
// name) and item 1 is the "title" index, which is the order indiceClick depends on. With no dm1
// the table is null, and the handlers that use it return early.
core::BrowseSetup reportBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Generador de Informes");
    s.table = core::dm1 ? core::dm1->listados : nullptr;
    s.keyField = QStringLiteral("Informe");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Informe"), QStringLiteral("Título")};
    s.indexNames = {QString(), QStringLiteral("title")};
    s.columns = {{QStringLiteral("Titulo"), QStringLiteral("Título"), 320},
                 {QStringLiteral("Informe"), QStringLiteral("Informe"), 220}};
    s.pickedText = &core::selinforme;
    return s;
}

// The warning box used for database errors and for failed runs of a layout.
void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

} // namespace

Tbrwreport::Tbrwreport(QWidget *parent) : core::Tbrwstd(reportBrowseSetup(), parent)
{
    setObjectName(QStringLiteral("brwreport"));
    folder_ = reportFolder();
    // bar_->actions().value(4) is read again on each call, so it already counts the buttons added
    // before. QList::value gives a null action rather than failing when fewer than five exist.
    auto button = [&](const QString &name, const QString &hint, const QString &text) {
        // after the toolbar's own buttons
        return controls::addToolButton(bar_, name, hint, text, bar_->actions().value(4));
    };
    auto *previa = button(QStringLiteral("previa"), QStringLiteral("Vista previa informe"), QStringLiteral("Vista previa"));
    auto *imprimir = button(QStringLiteral("imprimir"), QStringLiteral("Imprimir informe"), QStringLiteral("Imprimir"));
    auto *bdef = button(QStringLiteral("bdef"), QStringLiteral("Pasar a informes definidos"), QStringLiteral("Definidos"));
    auto *bprocesar = button(QStringLiteral("bprocesar"), QStringLiteral("Procesar carpeta informe"), QStringLiteral("Procesar"));
    // "Pasar a informes definidos" never had a task of its own; a toolbar shows its widgets
    // through their actions, so the action is what hides it
    for (QAction *a : bar_->actions())
        if (bar_->widgetForAction(a) == bdef)
            a->setVisible(false);
    // Enter edits (the designer's); only a double-click picks
    disconnect(grid_, &controls::DBGrid::enterPressed, this, nullptr);
    // The disconnect just above drops every connection from enterPressed to this window, because a
    // null slot matches all of them. Only this one is left, so Enter edits instead of picking.
    connect(grid_, &controls::DBGrid::enterPressed, this, [this] { editarClick(); });
    // a layout goes only through the toolbar's button, never by Ctrl+Delete in the grid
    disconnect(grid_, &controls::DBGrid::deletePressed, this, nullptr);
    connect(previa, &QToolButton::clicked, this, [this] { previaClick(); });
    connect(imprimir, &QToolButton::clicked, this, [this] { imprimirClick(); });
    connect(bprocesar, &QToolButton::clicked, this, [this] { bprocesarClick(); });
    // "Título" is the order the window opens with
    indice_->setCurrentIndex(1);
}

// Item 0 drops the index name (primary order, by file name) and item 1 sets "title". The matching
// column is coloured even when setting the index failed and was only reported. Any other item
// changes nothing but the focus.
void Tbrwreport::indiceClick()
{
    engine::Table *t = setup_.table;
    const int item = indice_->currentIndex();
    if (t && (item == 0 || item == 1)) {
        try {
            t->setIndexName(item == 0 ? QString() : QStringLiteral("title"));
        } catch (const engine::DbError &e) {
            warn(e.message());
        }
        colorcolumna(item == 0 ? QStringLiteral("Informe") : QStringLiteral("Titulo"));
    }
    clave_->setFocus();
}

// A click on the "Titulo" or "Informe" header selects the matching combo item and reapplies the
// order. Clicks on other columns return before indiceClick.
void Tbrwreport::titleClick(int, const QString &field)
{
    if (field == QLatin1String("Titulo"))
        indice_->setCurrentIndex(1);
    else if (field == QLatin1String("Informe"))
        indice_->setCurrentIndex(0);
    else
        return;
    indiceClick();
}

// An empty file name makes the designer start a new layout. runDesigner returns the full path it
// saved, or an empty string. recordLayout gets only the file part and an empty edited name, so the
// row is looked up by name or appended.
void Tbrwreport::nuevoClick()
{
    savedName_.clear();
    savedName_ = designer::runDesigner(folder_, QString(), this);
    if (!savedName_.isEmpty())
        recordLayout(QFileInfo(savedName_).fileName(), QString());
}

// Reads the current row's file name, trimmed, and opens its file in the designer. An empty list or
// a database error opens nothing.
void Tbrwreport::editarClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    QString remembered;
    try {
        core::reposicionar(*t);
        if (t->eof())
            return;
        remembered = t->field(QStringLiteral("Informe")).asString().trimmed();
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    }
    // only layouts of the report folder are opened
    if (!isBareFileName(remembered)) {
        warn(QStringLiteral("«%1» no es un nombre de informe válido.").arg(remembered));
        return;
    }
    savedName_.clear();
    // layoutFileName finds the file whatever its letter case: a row "RECIBO.QR2" opens
    // "recibo.qr2" when that is the file present. Passing remembered lets a save under the same
    // name update this row.
    savedName_ = designer::runDesigner(folder_, QDir(folder_).filePath(layoutFileName(folder_, remembered)), this);
    if (!savedName_.isEmpty())
        recordLayout(QFileInfo(savedName_).fileName(), remembered);
}

// Writes the row for a saved layout and refreshes its title from the file. Example: edited
// "recibo.qr2", saved as "Recibo.qr2" gives same, so the current row (the one editarClick read) is
// edited and its "Informe" keeps its old spelling. Saved as "otro.qr2", a row already named
// "OTRO.QR2" is located and edited; otherwise a row is appended.
void Tbrwreport::recordLayout(const QString &name, const QString &edited)
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    const QString title = readLayoutTitle(QDir(folder_).filePath(name));
    try {
        // the same file (names differing only in letter case are one file): its row
        // takes the title again; another name gets a row of its own, or takes over the
        // row that name already has
        const bool same = !edited.isEmpty() && name.compare(edited, Qt::CaseInsensitive) == 0;
        if (same || t->locate(QStringLiteral("Informe"), name, engine::Table::CaseInsensitive)) {
            t->edit();
        } else {
            t->append();
            t->field(QStringLiteral("Informe")).setAsString(name);
        }
        t->field(QStringLiteral("Titulo")).setAsString(title);
        t->post();
    } catch (const std::exception &) {
        try {
            if (t->editing())
                t->cancel();
        } catch (const std::exception &) {
        }
        controls::Asker::instance().tell(QStringLiteral("Error al grabar listado"), QStringLiteral("Error"),
                                         controls::Icon::Critical);
    }
}

// Outside pick mode a double-click edits, like Enter. In pick mode the untrimmed file name goes to
// selinforme and the window closes; an empty list leaves the window open.
void Tbrwreport::DBGrid1DblClick()
{
    if (!pick_) {
        editarClick();
        return;
    }
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        core::reposicionar(*t);
        if (t->eof())
            return;
        core::selinforme = t->field(QStringLiteral("Informe")).asString();
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    }
    close();
}

// preview=true uses the AlwaysPreview rule. preview=false uses PerSetting with preview forced off,
// so it prints. Returns false for no table, an empty list, a database error, or a run that failed
// (its message shown); true once the layout was output.
bool Tbrwreport::runCurrent(bool preview)
{
    engine::Table *t = setup_.table;
    if (!t)
        return false;
    QString name;
    try {
        core::reposicionar(*t);
        if (t->eof()) {
            controls::Asker::instance().tell(QStringLiteral("No existe informe"), QStringLiteral("Aviso"),
                                             controls::Icon::Information);
            return false;
        }
        name = t->field(QStringLiteral("Informe")).asString();
    } catch (const engine::DbError &e) {
        warn(e.message());
        return false;
    }
    StoredLayoutOptions o;
    o.settings = currentPrintSettings(PaperRule::Designed, preview ? RunRule::AlwaysPreview : RunRule::PerSetting,
                                      core::impfacturas);
    o.settings.preview = preview;
    // a layout's preview stays open beside the list
    o.settings.previewMode = PreviewMode::Modeless;
    QString error;
    if (!runStoredLayout(name, o, this, &error)) {
        warn(error);
        return false;
    }
    return true;
}

void Tbrwreport::previaClick() { runCurrent(true); }
void Tbrwreport::imprimirClick() { runCurrent(false); }

// The order is: confirmation, then the file, then the row. Deleting the row first would lose the
// index entry even when the file stays. An engine::Abort ends the deletion without a message.
void Tbrwreport::borrarClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        core::reposicionar(*t);
        if (t->eof() || !core::confirmaborrar())
            return;
        const QString name = t->field(QStringLiteral("Informe")).asString();
        // the row goes only when its file went; a file that is missing, read-only or in
        // use keeps the row, without a message
        if (!isBareFileName(name))
            return;
        // the file found the way running the layout finds it, letter case ignored
        const QString path = QDir(folder_).filePath(layoutFileName(folder_, name.trimmed()));
        if (!QFileInfo(path).isFile() || !QFile::remove(path))
            return;
        t->remove();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
}

// Rebuilds the index from the folder. The table is emptied one row at a time, then
// appendLayoutRows adds one row per *.qr2 file. processEvents excludes user input, so the window
// repaints but ignores clicks mid-rebuild. Controls are re-enabled on every exit path. Rows that
// cannot be written are skipped silently, and the completion message shows only when nothing
// threw.
void Tbrwreport::bprocesarClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        t->disableControls();
        // every row goes, also those of files no longer there
        while (!t->isEmpty()) {
            t->first();
            t->remove();
        }
        appendLayoutRows(*t, folder_, [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        t->enableControls();
        t->first();
    } catch (const engine::Abort &) {
        t->enableControls();
        return;
    } catch (const engine::DbError &e) {
        t->enableControls();
        warn(e.message());
        return;
    }
    controls::Asker::instance().tell(QStringLiteral(" Proceso finalizado "), QStringLiteral("Aviso"),
                                     controls::Icon::Information);
}

// Registers the factory under the class name, used by browse and pick, and the menu entry that
// opens the window.
void registerReportBrowser()
{
    core::registerBrowse(QStringLiteral("Tbrwreport"), [] { return new Tbrwreport; });
    core::Screens::instance().add(QStringLiteral("Tbrwreport"),
                                  [] { core::abrirventana(QStringLiteral("Tbrwreport"), false); });
}

} // namespace reports
