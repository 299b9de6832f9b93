/*
 * Builds three windows: the teachers browser and dialog on the `prof` table, and the "Control
 * horas profesorado" window with its dialog on the `hprof` table. The hours window has a filter
 * box. Code 0 shows every row, with no index and no range. Any other code is looked up in `prof`;
 * if found, the hours are cut to that code with `setRange` on the primary index, and `filtro_`
 * keeps the applied code. "Nuevo" works only while `filtro_` is non-zero; it appends a row stamped
 * with that teacher and today's date. New and edited rows are both filled in through
 * `Tdlghorasprof`, opened by name with `abrirdialogo`.
 */
#include "teachers.h"

#include "formkit.h"
#include "controls/dbdateedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "controls/dbnavigator.h"
#include "controls/dbtext.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/forms/windowlayout.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/grouprules.h"
#include "core/datamodule/views.h"

#include <QDate>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

const QString kTodos = QStringLiteral("TODOS LOS PROFESORES");

// `indexItems` and `indexNames` pair by position, so "Código " picks the first entry and "Nombre"
// picks `INOMBRE`. `bproveedorClick` reads `core::selprof` after opening this browser to learn
// which teacher was picked.
core::BrowseSetup profSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Profesores");
    // With no data module the setup carries a null table instead of dereferencing `dm1`.
    s.table = core::dm1 ? core::dm1->prof : nullptr;
    s.keyField = QStringLiteral("CODIGO");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código "), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 70},
                 {QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 240},
                 {QStringLiteral("TELEFONO"), QStringLiteral("Tel #1"), 100},
                 {QStringLiteral("TELEFONO1"), QStringLiteral("Tel #2"), 100},
                 {QStringLiteral("FAX"), QStringLiteral("Fax"), 100},
                 {QStringLiteral("EMAIL"), QStringLiteral("e mail"), 200}};
    // The dialog is named as a class string, not referenced as a type.
    s.dialogClass = QStringLiteral("Tdlgprof");
    s.pickedNumber = &core::selprof;
    return s;
}

} // namespace

// ---------------------------------------------------------------- teachers

Tbrwprof::Tbrwprof(QWidget *parent) : core::Twndbrowers(profSetup(), parent)
{
    setObjectName(QStringLiteral("brwprof"));
}

// Unlike `profSetup`, this constructor dereferences `core::dm1` directly, so the data module must
// exist before the dialog is built.
Tdlgprof::Tdlgprof(QWidget *parent) : core::TWndDatos(core::dm1->prof, parent)
{
    setWindowTitle(QStringLiteral("Profesores"));
    engine::Table *p = core::dm1->prof;
    auto *vcodigo = dbEdit(this, QStringLiteral("vcodigo"), p, QStringLiteral("CODIGO"));
    // The key is typed as at most five characters.
    vcodigo->setMaxLength(5);
    auto *vnombre = dbEdit(this, QStringLiteral("vnombre"), p, QStringLiteral("NOMBRE"), true);
    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Código"), vcodigo);
    top->addRow(QStringLiteral("Nombre"), vnombre);
    // Code and name sit above the tabs, so they stay visible on either page.
    body()->addLayout(top);

    auto *pc1 = new QTabWidget(this);
    pc1->setObjectName(QStringLiteral("pc1"));
    auto *datos = new QWidget;
    auto *form = new QFormLayout(datos);
    auto *vnif = dbEdit(datos, QStringLiteral("vnif"), p, QStringLiteral("CIF"), true);
    form->addRow(QStringLiteral("N.I.F."), vnif);
    form->addRow(QStringLiteral("Domicilio"), dbEdit(datos, QStringLiteral("vdomicilio"), p, QStringLiteral("DOMICILIO"), true));
    form->addRow(QStringLiteral("C. Postal"), dbEdit(datos, QStringLiteral("vcpostal"), p, QStringLiteral("CPOSTAL")));
    form->addRow(QStringLiteral("Población"), dbEdit(datos, QStringLiteral("vpoblacion"), p, QStringLiteral("POBLACION"), true));
    form->addRow(QStringLiteral("Nacionalidad"),
                 dbEdit(datos, QStringLiteral("vnacionalidad"), p, QStringLiteral("Nacionalidad"), true));
    form->addRow(QStringLiteral("Provincia"), dbEdit(datos, QStringLiteral("vprovincia"), p, QStringLiteral("PROVINCIA"), true));
    auto *tels = new QGroupBox(QStringLiteral(" Teléfonos "), datos);
    auto *tl = new QFormLayout(tels);
    tl->addRow(QStringLiteral("Tel #1"), dbEdit(tels, QStringLiteral("vtelefono"), p, QStringLiteral("TELEFONO")));
    tl->addRow(QStringLiteral("Tel #2"), dbEdit(tels, QStringLiteral("vtelefono1"), p, QStringLiteral("TELEFONO1")));
    tl->addRow(QStringLiteral("Fax"), dbEdit(tels, QStringLiteral("vfax"), p, QStringLiteral("FAX")));
    form->addRow(tels);
    form->addRow(QStringLiteral("Titulación"), dbEdit(datos, QStringLiteral("vtitulacion"), p, QStringLiteral("Titulacion")));
    form->addRow(QStringLiteral("Precio hora"), dbEdit(datos, QStringLiteral("vphora"), p, QStringLiteral("Preciohora")));
    form->addRow(QStringLiteral("Comisión"), dbEdit(datos, QStringLiteral("vpcomis"), p, QStringLiteral("Comision")));
    form->addRow(QStringLiteral("E mail"), dbEdit(datos, QStringLiteral("vemail"), p, QStringLiteral("EMAIL")));
    pc1->addTab(datos, QStringLiteral("Datos generales"));
    auto *obs = new QWidget;
    auto *ol = new QVBoxLayout(obs);
    // The notes get a page of their own, bound to `NOTAS`.
    auto *observ = new controls::DBRichMemo(QStringLiteral("observ"), obs);
    observ->bind(p, QStringLiteral("NOTAS"));
    ol->addWidget(observ);
    pc1->addTab(obs, QStringLiteral("Observaciones"));
    // The dialog always opens on "Datos generales".
    pc1->setCurrentIndex(0);
    body()->addWidget(pc1, 1);

    // code 0 stands for "no teacher" on every other screen: it is refused here
    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    setPages(pc1);
    // Tab runs code, then name, then the pages.
    setTabOrder(vcodigo, vnombre);
    setTabOrder(vnombre, pc1);
}

// ---------------------------------------------------------------- teacher hours

Tbrwhorasprof::Tbrwhorasprof(QWidget *parent) : QWidget(parent), t_(core::dm1->hprof)
{
    // the table as this window found it, given back when the window goes
    new core::VistaPropia(t_, this);
    // The teacher box starts at "0" and the name box at `kTodos`, which matches `filtro_` = 0.
    setObjectName(QStringLiteral("brwhorasprof"));
    setWindowTitle(QStringLiteral("Control horas profesorado"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QWidget(this);
    auto *bl = new QHBoxLayout(bar);
    codprov_ = new QLineEdit(QStringLiteral("0"), bar);
    codprov_->setObjectName(QStringLiteral("codprov"));
    // Up to seven characters are accepted in the filter box.
    codprov_->setMaxLength(7);
    codprov_->setMaximumWidth(80);
    nomprov_ = new QLineEdit(kTodos, bar);
    nomprov_->setObjectName(QStringLiteral("nomprov"));
    nomprov_->setReadOnly(true);
    nomprov_->setFocusPolicy(Qt::NoFocus);
    auto *bproveedor = barButton(bar, QStringLiteral("bproveedor"), QStringLiteral("..."));
    auto *btodos = barButton(bar, QStringLiteral("btodos"), QStringLiteral("Todos"));
    auto *bsalir = barButton(bar, QStringLiteral("bsalir"), QStringLiteral("Salir"));
    bl->addWidget(new QLabel(QStringLiteral("Profesor"), bar));
    bl->addWidget(codprov_);
    bl->addWidget(nomprov_, 1);
    bl->addWidget(bproveedor);
    bl->addWidget(btodos);
    bl->addWidget(bsalir);
    lay->addWidget(bar);

    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbopciones"));
    auto *nuevo = controls::addToolButton(tb, QStringLiteral("nuevo"), QStringLiteral("Nuevo"), QStringLiteral("+"));
    auto *borrar = controls::addToolButton(tb, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("-"));
    auto *editar = controls::addToolButton(tb, QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    auto *nav = new controls::DBNavigator(QStringLiteral("nav"), tb);
    // Only movement buttons are shown: insert, delete and edit go through the toolbar and the
    // dialog.
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                            controls::DBNavigator::Last});
    nav->setDataSet(t_);
    const QStringList hints{QStringLiteral("Principio"), QStringLiteral("Registro anterior"),
                            QStringLiteral("Siguiente registro"), QStringLiteral("Final")};
    const controls::DBNavigator::Button navButtons[] = {controls::DBNavigator::First, controls::DBNavigator::Prior,
                                                        controls::DBNavigator::Next, controls::DBNavigator::Last};
    // `hints` and `navButtons` are in the same order, so `hints[i]` is the tooltip of
    // `navButtons[i]`. A button the navigator does not return is skipped.
    for (int i = 0; i < 4; ++i)
        if (QToolButton *b = nav->button(navButtons[i]))
            b->setToolTip(hints[i]);
    tb->addWidget(nav);
    lay->addWidget(tb);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setDataSet(t_);
    grid_->setColumns({{QStringLiteral("Prof"), QStringLiteral("Profesor"), 70},
                       {QStringLiteral("nombre"), QStringLiteral("Nombre"), 200},
                       {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 90},
                       {QStringLiteral("Horas"), QStringLiteral("Horas"), 60},
                       {QStringLiteral("Grupo"), QStringLiteral("Grupo"), 60},
                       {QStringLiteral("nomgrupo"), QStringLiteral("Descripción"), 200}});
    // Rows are never edited in the grid; `editarClick` opens the dialog instead.
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    lay->addWidget(grid_, 1);

    connect(bproveedor, &QPushButton::clicked, this, &Tbrwhorasprof::bproveedorClick);
    connect(btodos, &QPushButton::clicked, this, &Tbrwhorasprof::todosClick);
    connect(bsalir, &QPushButton::clicked, this, &QWidget::close);
    connect(nuevo, &QToolButton::clicked, this, &Tbrwhorasprof::nuevoClick);
    connect(borrar, &QToolButton::clicked, this, &Tbrwhorasprof::borrarClick);
    connect(editar, &QToolButton::clicked, this, &Tbrwhorasprof::editarClick);
    connect(grid_, &controls::DBGrid::enterPressed, this, &Tbrwhorasprof::editarClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, &Tbrwhorasprof::editarClick);
    // Enter moves focus to the grid, and that focus-out (reason `TabFocusReason`) makes the event
    // filter run `codprovExit`. Typing "12" and Enter therefore applies teacher 12.
    connect(codprov_, &QLineEdit::returnPressed, this, [this] { grid_->setFocus(Qt::TabFocusReason); });
    codprov_->installEventFilter(this);
    // Any typing forgets the code already warned about, so the next unknown code is told again.
    connect(codprov_, &QLineEdit::textEdited, this, [this] { toldFor_.clear(); });
    grid_->installEventFilter(this);
    resize(760, 460);
}

// The shown-once guard stops a later re-show from resetting the filter. On the first show the
// window starts with all teachers, sits on the last record and gets its saved column layout back.
void Tbrwhorasprof::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    todosClick();
    runSafely([this] { t_->last(); });
    core::restoreWindowLayout(this, grid_->horizontalHeader());
    grid_->setFocus();
}

// The layout is saved while the header still exists. The table is given back after the base close
// handling.
void Tbrwhorasprof::closeEvent(QCloseEvent *e)
{
    core::saveWindowLayout(this, grid_->horizontalHeader());
    QWidget::closeEvent(e);
    core::VistaPropia::devolverDe(this);
}

bool Tbrwhorasprof::eventFilter(QObject *watched, QEvent *event)
{
    // F2 in the filter box opens the picker and is consumed, so the box never sees the key.
    if (watched == codprov_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            bproveedorClick();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Losing focus because another application was activated or a popup opened does not
            // validate the code.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                QPointer<Tbrwhorasprof> self(this);
                // `codprovExit` runs on the next event-loop turn, after the focus change has
                // finished, so its own `setFocus` back to the box takes effect. The `QPointer`
                // skips the call if the window was destroyed in between.
                QTimer::singleShot(0, this, [self] {
                    if (self)
                        self->codprovExit();
                });
            }
        }
    }
    // the grid answers the keypad's "+" and "-" only, not the typed characters
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // The keypad "+" runs `nuevoClick` and the keypad "-" runs `borrarClick`. A typed "+" or
        // "-" is swallowed so the grid never acts on it.
        if (k->modifiers() & Qt::KeypadModifier) {
            if (k->key() == Qt::Key_Plus) {
                nuevoClick();
                return true;
            }
            if (k->key() == Qt::Key_Minus) {
                borrarClick();
                return true;
            }
        } else if (k->key() == Qt::Key_Plus || k->key() == Qt::Key_Minus) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tbrwhorasprof::mostrarProfesor(double code, const QString &name)
{
    // The code is shown without decimals: 12.0 becomes "12".
    codprov_->setText(QString::number(qint64(code)));
    nomprov_->setText(name);
}

void Tbrwhorasprof::todosClick()
{
    // Clearing the index name and the range shows every teacher's hours.
    runSafely([this] {
        t_->setIndexName(QString());
        t_->cancelRange();
    });
    filtro_ = 0;
    codprov_->setText(QStringLiteral("0"));
    nomprov_->setText(kTodos);
}

void Tbrwhorasprof::codprovExit()
{
    // A value of 0 means "all teachers" rather than an error.
    const double code = codigoTecleado(codprov_->text());
    if (code == 0) {
        todosClick();
        return;
    }
    // `found` is read by position: value 0 is `CODIGO` and value 1 is `NOMBRE`. If the lookup
    // itself fails, the filter is left untouched.
    QVariantList found;
    if (!runSafely([&] {
            found = core::dm1->prof->lookupInFile({QStringLiteral("CODIGO")}, {code},
                                            {QStringLiteral("CODIGO"), QStringLiteral("NOMBRE")});
        }))
        return;
    // A result whose first value is not the typed code counts as no such teacher. For example,
    // typing 15 with no teacher 15 warns once and keeps the previous filter.
    if (found.value(0).toDouble() != code) {
        // the filter shown stays as it was; one message for each code typed
        if (codprov_->text() == toldFor_)
            return;
        toldFor_ = codprov_->text();
        avisar(QStringLiteral("Profesor inexistente"));
        codprov_->setFocus();
        return;
    }
    // A valid code clears the warning memory, so a later unknown code is told again.
    toldFor_.clear();
    mostrarProfesor(code, found.value(1).toString());
    // The range [code, code] on the primary index shows that one teacher. `filtro_` changes only
    // when this succeeds, so `nuevoClick` never stamps a teacher whose filter was not applied.
    if (runSafely([&] {
            t_->setIndexName(QString());
            t_->setRange({code}, {code});
        }))
        filtro_ = code;
}

void Tbrwhorasprof::bproveedorClick()
{
    // Reset first, so a picker closed without a choice leaves 0 and the box keeps the focus.
    core::selprof = 0;
    core::abrirventana(QStringLiteral("Tbrwprof"), true);
    if (core::selprof == 0) {
        codprov_->setFocus();
        return;
    }
    engine::Table *p = core::dm1->prof;
    // The picked teacher is read from the current record of `prof`.
    mostrarProfesor(p->field(QStringLiteral("CODIGO")).asFloat(), p->field(QStringLiteral("NOMBRE")).asString());
    // through the filter box to the grid: the filter is applied on the way
    codprovExit();
    grid_->setFocus();
}

void Tbrwhorasprof::nuevoClick()
{
    // New hours need one teacher in the filter; with all teachers shown, nothing happens.
    if (filtro_ == 0)
        return;
    if (!runSafely([this] {
            t_->append();
            // The row gets the filtered teacher and today's date before the dialog opens; the
            // dialog shows the teacher fields disabled.
            t_->field(QStringLiteral("Prof")).setValue(filtro_);
            t_->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
        }))
        return;
    core::abrirdialogo(QStringLiteral("Tdlghorasprof"));
    grid_->setFocus();
}

void Tbrwhorasprof::editarClick()
{
    // `editing` becomes true only when the table has a row and `edit()` returned. An empty table
    // or a failed `edit()` opens no dialog.
    bool editing = false;
    runSafely([&] {
        core::reposicionar(*t_);
        if (t_->isEmpty())
            return;
        t_->edit();
        editing = true;
    });
    if (!editing)
        return;
    core::abrirdialogo(QStringLiteral("Tdlghorasprof"));
    grid_->setFocus();
}

void Tbrwhorasprof::borrarClick()
{
    // Nothing is removed on an empty table or when the confirmation is refused.
    runSafely([this] {
        core::reposicionar(*t_);
        if (!t_->isEmpty() && core::confirmaborrar())
            t_->remove();
    });
}

Tdlghorasprof::Tdlghorasprof(QWidget *parent) : core::TWndDatos(core::dm1->hprof, parent)
{
    setWindowTitle(QStringLiteral("Control horas profesorado"));
    engine::Table *h = core::dm1->hprof;
    auto *vcodigo = dbEdit(this, QStringLiteral("vcodigo"), h, QStringLiteral("Prof"));
    // Teacher code and name come from the row the hours window prepared, so they are shown but not
    // editable.
    vcodigo->setEnabled(false);
    auto *vnombre = dbEdit(this, QStringLiteral("vnombre"), h, QStringLiteral("nombre"));
    vnombre->setEnabled(false);
    vfecha_ = new controls::DBDateEdit(QStringLiteral("vfecha"), this);
    vfecha_->bind(h, QStringLiteral("Fecha"));
    auto *vhoras = dbEdit(this, QStringLiteral("vhoras"), h, QStringLiteral("Horas"));
    vhoras->setMaxLength(5);
    auto *vgrupo = dbEdit(this, QStringLiteral("vgrupo"), h, QStringLiteral("Grupo"));
    vgrupo->setMaxLength(5);
    auto *bacti1 = pickButton(QStringLiteral("bacti1"));
    auto *nomgrupo = new controls::DBText(QStringLiteral("nomgrupo"), this);
    nomgrupo->bind(h, QStringLiteral("nomgrupo"));

    auto *form = new QFormLayout;
    auto *prof = new QHBoxLayout;
    prof->addWidget(vcodigo);
    prof->addWidget(vnombre, 1);
    form->addRow(QStringLiteral("Profesor"), prof);
    form->addRow(QStringLiteral("Fecha"), vfecha_);
    form->addRow(QStringLiteral("Horas"), vhoras);
    auto *grupo = new QHBoxLayout;
    grupo->addWidget(vgrupo);
    grupo->addWidget(bacti1);
    grupo->addWidget(nomgrupo, 1);
    form->addRow(QStringLiteral("Grupo"), grupo);
    body()->addLayout(form);

    // The group is checked against `grupos.Codigo`. It is optional, so 0 is accepted. The "..."
    // button and the picker `Tbrwgrupos` return their choice through `core::selgrupo`.
    Lookup l;
    l.edit = vgrupo;
    l.field = QStringLiteral("Grupo");
    l.lookupTable = core::dm1->grupos;
    l.lookupKey = QStringLiteral("Codigo");
    l.message = QStringLiteral("Grupo no válida");
    l.optional = true; // group 0: none
    l.pickerClass = QStringLiteral("Tbrwgrupos");
    l.pickedNumber = &core::selgrupo;
    l.button = bacti1;
    addLookup(l);
    setNameEdit(vfecha_); // a refused OK puts the focus on the date
    setTabOrder(vfecha_, vhoras);
    setTabOrder(vhoras, vgrupo);
}

// The date gets the focus after the base show handling has run.
void Tdlghorasprof::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    vfecha_->setFocus();
}

} // namespace members
