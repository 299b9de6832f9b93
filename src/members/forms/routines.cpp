/*
 * Provides the routine browser, the routine dialog with its grid of exercise lines, and the dialog
 * for one line. The lines live in dm1->lrutinas, and a new line takes the routine's code through
 * the master link. For a routine that is new when its dialog opens, written_ collects the record
 * ids of the lines accepted and linesKey_ the code they were written under. followCode moves those
 * lines when the routine's code changes, and closeRecord deletes them when the new routine is not
 * kept. engine::Abort is swallowed silently, and for other exceptions tellError shows only
 * database errors.
 */
#include "routines.h"

#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "controls/dbnavigator.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// Only engine::DbError messages reach the user. Any other std::exception is caught by the callers
// and dropped without a message.
void tellError(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const engine::DbError *>(&e))
        warn(db->message());
}

core::BrowseSetup rutinaSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Rutinas");
    s.table = core::dm1 ? core::dm1->rutinas : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 300}};
    s.dialogClass = QStringLiteral("Tdlgrutinas");
    s.pickedNumber = &core::selrutina;
    // After a new routine is saved, the focus goes to the browser's grid.
    s.focusGridAfterNew = true;
    return s;
}

// Describes the routine-lines table, by its file, index and key field, to the helpers that delete,
// move or remove lines.
TablaLineas lineasRutina() { return {QStringLiteral("lrutinas.db"), QStringLiteral("icodigo"), QStringLiteral("Codigo")}; }

} // namespace

// ---- browse window

Tbrwrutina::Tbrwrutina(QWidget *parent) : core::Twndbrowers(rutinaSetup(), parent)
{
    setObjectName(QStringLiteral("brwrutina"));
}

// Deletes the current record of t together with its lines, after asking. A null table, an empty
// table, a position past the end or a declined confirmation leaves everything as it was.
void borrarDocumento(engine::Table *t, const QString &keyField, const TablaLineas &lines, engine::DataSet *shown)
{
    if (!t)
        return;
    try {
        // The table is repositioned first, so the emptiness check and the delete act on the row
        // now shown.
        core::reposicionar(*t);
        if (t->isEmpty() || t->eof() || !core::confirmaborrar())
            return;
        borrarConLineas(*t, keyField, lines, shown);
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        tellError(e);
    }
}

// Without a data module there is no table to delete from, so the click does nothing.
void Tbrwrutina::borrarClick()
{
    if (core::dm1)
        borrarDocumento(setup_.table, QStringLiteral("Codigo"), lineasRutina(), core::dm1->lrutinas);
}

// ---- routine dialog

Tdlgrutinas::Tdlgrutinas(QWidget *parent) : core::TWndDatos(core::dm1->rutinas, parent)
{
    setObjectName(QStringLiteral("dlgrutinas"));
    setWindowTitle(QStringLiteral("Rutinas"));
    engine::Table *t = core::dm1->rutinas;
    engine::Table *l = core::dm1->lrutinas;
    // The four numeric line fields get two decimals for the grid below as well as for the line
    // dialog.
    dosDecimales(*l, {QStringLiteral("Tiempo"), QStringLiteral("Serie"), QStringLiteral("Repet"), QStringLiteral("Carga")});
    auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    vcodigo->bind(t, QStringLiteral("Codigo"));
    auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vnombre->bind(t, QStringLiteral("Nombre"));
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Codigo"), vcodigo);
    head->addRow(QStringLiteral("Nombre"), vnombre);
    body()->addLayout(head);
    auto *desBox = new QGroupBox(QStringLiteral("Descripción"));
    auto *dl = new QVBoxLayout(desBox);
    auto *des = new controls::DBRichMemo(QStringLiteral("DBRichEdit1"), desBox);
    des->bind(t, QStringLiteral("Des"));
    des->setMaximumHeight(110);
    dl->addWidget(des);
    body()->addWidget(desBox);

    auto *pc1 = new QTabWidget;
    pc1->setObjectName(QStringLiteral("pc1"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *pl = new QVBoxLayout(page);
    auto *bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto *nuevo = controls::addToolButton(bar, QStringLiteral("nuevo"), QStringLiteral("Añadir"), QStringLiteral("añadir"));
    auto *editar = controls::addToolButton(bar, QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    auto *borrar = controls::addToolButton(bar, QStringLiteral("borrar"), QStringLiteral("Borrar"), QStringLiteral("Borrar"));
    auto *nav = new controls::DBNavigator(QStringLiteral("DBNavigator1"), page);
    nav->setDataSet(l);
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                            controls::DBNavigator::Last});
    bar->addWidget(nav);
    pl->addWidget(bar);
    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), page);
    grid_->setDataSet(l);
    grid_->setColumns({{QStringLiteral("Nombre"), QStringLiteral("Nombre"), 220},
                       {QStringLiteral("Tiempo"), QStringLiteral("Tiempo"), 70},
                       {QStringLiteral("Serie"), QStringLiteral("Serie"), 70},
                       {QStringLiteral("Repet"), QStringLiteral("Repetición"), 80},
                       {QStringLiteral("Carga"), QStringLiteral("Carga"), 70}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    pl->addWidget(grid_, 1);
    pc1->addTab(page, QStringLiteral(" Ejercicios "));
    body()->addWidget(pc1, 1);

    connect(nuevo, &QToolButton::clicked, this, [this] { nuevoClick(); });
    connect(editar, &QToolButton::clicked, this, [this] { editarClick(); });
    connect(borrar, &QToolButton::clicked, this, [this] { borrarClick(); });
    // In the grid, + adds a line, - deletes one, and Enter or a double click edits one, the same
    // as the toolbar buttons.
    connect(grid_, &controls::DBGrid::plusPressed, this, [this] { nuevoClick(); });
    connect(grid_, &controls::DBGrid::minusPressed, this, [this] { borrarClick(); });
    connect(grid_, &controls::DBGrid::enterPressed, this, [this] { editarClick(); });
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, [this] { editarClick(); });

    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    // Whether the routine is new is fixed when the dialog is built, from the table's insert state,
    // and decides whether lines are tracked and cleaned up.
    isNew_ = t->state() == engine::State::Insert;
    written_ = {lineasRutina(), {}};
    // This is the code the first lines will be written under, and it is compared later with the
    // routine's current code.
    linesKey_ = t->field(QStringLiteral("Codigo")).asFloat();
    resize(620, 520);
}

void Tdlgrutinas::followCode()
{
    // Lines need moving only for a new routine with at least one accepted line.
    if (!isNew_ || written_.rids.isEmpty())
        return;
    const double code = table()->field(QStringLiteral("Codigo")).asFloat();
    // For example, a new routine opened with code 7 that gets two lines and is then given code 9
    // has both lines moved from 7 to 9. A later call with 9 still set finds no change and does
    // nothing.
    if (code == linesKey_)
        return;
    moverLineasEscritas(table()->database(), written_, linesKey_, code);
    linesKey_ = code;
    core::dm1->lrutinas->refresh();
}

bool Tdlgrutinas::checkKey()
{
    // A refused key stops the check before any line is moved.
    if (!core::TWndDatos::checkKey())
        return false;
    try {
        // A failure while moving the lines is reported, but the key is still accepted.
        followCode();
    } catch (const std::exception &e) {
        tellError(e);
    }
    return true;
}

void Tdlgrutinas::nuevoClick()
{
    engine::Table *l = core::dm1->lrutinas;
    try {
        // The earlier lines are moved first, so the new line's code from the master link matches
        // theirs.
        followCode();
        l->append(); // the master link gives the routine's code
        // A line's record id is kept only when its dialog is accepted, so a cancelled line is
        // never moved or deleted later.
        if (core::abrirdialogo(QStringLiteral("Tdlgrutinas1")) == QDialog::Accepted)
            written_.rids.insert(l->currentRid());
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        tellError(e);
    }
    // The focus returns to the grid in every case, including after an error.
    grid_->setFocus();
}

void Tdlgrutinas::editarClick()
{
    engine::Table *l = core::dm1->lrutinas;
    try {
        // The table is repositioned so that the empty and end checks and the edit apply to the row
        // shown in the grid.
        core::reposicionar(*l);
        if (l->isEmpty() || l->eof())
            return;
        l->edit();
        // Editing adds nothing to written_, because a line of a new routine was already recorded
        // when it was added.
        core::abrirdialogo(QStringLiteral("Tdlgrutinas1"));
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        tellError(e);
    }
    grid_->setFocus();
}

void Tdlgrutinas::borrarClick()
{
    engine::Table *l = core::dm1->lrutinas;
    try {
        // The line is removed straight away, after the confirmation, without opening a dialog.
        core::reposicionar(*l);
        if (l->isEmpty() || l->eof() || !core::confirmaborrar())
            return;
        l->remove();
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        tellError(e);
    }
}

bool Tdlgrutinas::closeRecord(int r)
{
    try {
        if (r == QDialog::Accepted)
            followCode();
        const bool closed = core::terminaedicion(r, *table());
        // the lines of a new routine that is not kept go with it
        if (closed && r != QDialog::Accepted && isNew_) {
            borrarLineasEscritas(table()->database(), written_, linesKey_);
            core::dm1->lrutinas->refresh();
        }
        return closed;
    } catch (const engine::Abort &) {
        // An abort returns false, which keeps the dialog open, as does a reported error.
        return false;
    } catch (const std::exception &e) {
        tellError(e);
        return false;
    }
}

// ---- routine-line dialog

Tdlgrutinas1::Tdlgrutinas1(QWidget *parent) : core::TWndDatos(core::dm1->lrutinas, parent)
{
    setObjectName(QStringLiteral("dlgrutinas1"));
    setWindowTitle(QStringLiteral("Selección ejercicios en rutinas"));
    engine::Table *l = core::dm1->lrutinas;
    dosDecimales(*l, {QStringLiteral("Tiempo"), QStringLiteral("Serie"), QStringLiteral("Repet"), QStringLiteral("Carga")});
    auto edit = [this](engine::Table *t, const QString &name, const QString &field) {
        auto *e = new controls::DBEdit(name, this);
        e->bind(t, field);
        return e;
    };
    auto *form = new QFormLayout;
    // The routine's name comes from the master table and is shown only, so it never takes the
    // focus.
    auto *rutina = edit(core::dm1->rutinas, QStringLiteral("vrutina"), QStringLiteral("Nombre"));
    rutina->setReadOnly(true);
    rutina->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("Rutina"), rutina);
    vcodigo_ = edit(l, QStringLiteral("vcodigo"), QStringLiteral("Ejer"));
    auto *bacti1 = new QPushButton(QStringLiteral("..."), this);
    bacti1->setObjectName(QStringLiteral("bacti1"));
    bacti1->setAutoDefault(false);
    bacti1->setFocusPolicy(Qt::NoFocus);
    // The exercise name is filled by the lookup below and cannot be typed.
    auto *nombre = edit(l, QStringLiteral("vnombre"), QStringLiteral("Nombre"));
    nombre->setReadOnly(true);
    nombre->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout;
    row->addWidget(vcodigo_);
    row->addWidget(bacti1);
    row->addWidget(nombre, 1);
    form->addRow(QStringLiteral("Ejercicio"), row);
    auto *vtiempo = edit(l, QStringLiteral("vtiempo"), QStringLiteral("Tiempo"));
    form->addRow(QStringLiteral("Tiempo"), vtiempo);
    form->addRow(QStringLiteral("Serie"), edit(l, QStringLiteral("vserie"), QStringLiteral("Serie")));
    form->addRow(QStringLiteral("Repetición"), edit(l, QStringLiteral("vrepet"), QStringLiteral("Repet")));
    form->addRow(QStringLiteral("Carga"), edit(l, QStringLiteral("vcarga"), QStringLiteral("Carga")));
    body()->addLayout(form);

    setKeyEdit(vcodigo_, true);
    setNameEdit(vtiempo); // an edited line starts at the time
    Lookup ejercicio;
    ejercicio.edit = vcodigo_;
    ejercicio.field = QStringLiteral("Ejer");
    ejercicio.lookupTable = core::dm1->ejer;
    ejercicio.lookupKey = QStringLiteral("Codigo");
    ejercicio.message = QStringLiteral("Ejercicio no válida");
    ejercicio.pickerClass = QStringLiteral("Tbrwejer");
    ejercicio.pickedNumber = &core::selejer;
    ejercicio.button = bacti1;
    // The name is copied only while the line is in edit.
    ejercicio.onFound = [this](engine::DataSet &ejercicio) {
        if (table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(ejercicio.field(QStringLiteral("Nombre")).value());
    };
    addLookup(ejercicio);
    // the exercise is picked with the button only
    vcodigo_->installEventFilter(this);
}

// The base key check runs first, and the exercise code must then also be found in ejer, so either
// failure refuses the key.
bool Tdlgrutinas1::checkKey() { return core::TWndDatos::checkKey() && checkLookup(vcodigo_); }

bool Tdlgrutinas1::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows F2 on the code edit, so that key never reaches it.
    if (watched == vcodigo_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2)
        return true;
    return core::TWndDatos::eventFilter(watched, event);
}

} // namespace members
