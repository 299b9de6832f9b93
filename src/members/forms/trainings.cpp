/*
 * Builds the member-trainings browser and dialog on the `entre` table. The dialog has one tab per
 * weekday. Each tab owns its own `engine::Table` on `entrenamientos_socios.db`, linked to `entre`
 * by `Socio` and filtered to its `Dia`. A day's routine is typed or picked; leaving its box runs
 * `salirRutina`, which checks the routine in `rutinas` and, when it changed, copies the routine's
 * lines into that day. Monday's routine is stored in the training's `R1`/`N1`. Other days show
 * theirs in plain boxes, read back from their lines. While the training is new, the rids of posted
 * lines are gathered in `written_`, so `followMember` can move them to a changed member and
 * `closeRecord` can delete them on cancel.
 */
#include "trainings.h"

#include "routines.h"

#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/table.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace members {

namespace {

// Each day in `dayPage` opens this file as its own table.
const QString kLines = QStringLiteral("entrenamientos_socios.db");

// Built fresh for each use; `borrarDocumento` and `written_` both take it.
TablaLineas lineasEntrenamiento() { return {kLines, QString(), QStringLiteral("Socio")}; }

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// Only database errors show a message; any other exception is dropped silently.
void tellError(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const engine::DbError *>(&e))
        warn(db->message());
}

core::BrowseSetup entreSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Entrenamientos socios");
    s.table = core::dm1 ? core::dm1->entre : nullptr;
    s.keyField = QStringLiteral("Socio");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("inombre")};
    s.columns = {{QStringLiteral("Socio"), QStringLiteral("Socio"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 300}};
    s.dialogClass = QStringLiteral("Tdlgentre");
    // The setup names no picked number, so this browser is not used as a picker.
    s.focusGridAfterNew = true;
    return s;
}

// Tab captions indexed by day minus one, Monday first.
const char *const kDays[] = {" Lunes ", " Martes ", " Miercoles ", " Jueves ", " Viernes ", " Sabado ", " Domingo "};

// Dots are dropped and a comma becomes the decimal point: " 1.234,5 " gives 1234.5. Text that does
// not parse gives 0, which the callers refuse.
double codeOf(const QLineEdit *edit)
{
    QString t = edit->text().trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

} // namespace

// ---- browse window

Tbrwentre::Tbrwentre(QWidget *parent) : core::Twndbrowers(entreSetup(), parent)
{
    setObjectName(QStringLiteral("brwentre"));
}

void Tbrwentre::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        // The first index is restored before appending, by selecting it and running `indiceClick`.
        if (indice_->currentIndex() != 0) {
            indice_->setCurrentIndex(0);
            indiceClick();
        }
        // no code is proposed: the member is typed in the dialog
        t->append();
        runDialog();
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        tellError(e);
    }
    grid_->setFocus();
}

void Tbrwentre::borrarClick()
{
    // `lentre` is passed as the shown dataset of `borrarDocumento`; without a data module nothing
    // happens.
    if (core::dm1)
        borrarDocumento(setup_.table, QStringLiteral("Socio"), lineasEntrenamiento(), core::dm1->lentre);
}

// ---- training dialog

Tdlgentre::Tdlgentre(QWidget *parent) : core::TWndDatos(core::dm1->entre, parent)
{
    setObjectName(QStringLiteral("dlgentre"));
    setWindowTitle(QStringLiteral("Entrenamientos socios"));
    engine::Table *t = core::dm1->entre;
    auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    vcodigo->bind(t, QStringLiteral("Socio"));
    vcodigo->setMaxLength(5);
    auto *bsoc = new QPushButton(QStringLiteral("..."), this);
    bsoc->setObjectName(QStringLiteral("bsoc"));
    bsoc->setAutoDefault(false);
    bsoc->setFocusPolicy(Qt::NoFocus);
    auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vnombre->bind(t, QStringLiteral("Nombre"));
    // The name is filled by the member lookup's `onFound`, never typed.
    vnombre->setReadOnly(true);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Socio")));
    head->addWidget(vcodigo);
    head->addWidget(bsoc);
    head->addWidget(vnombre, 1);
    body()->addLayout(head);

    // The state is read once, here, so the dialog must be built while `entre` is already in Insert
    // for a new training; `Tbrwentre::nuevoClick` appends before `runDialog`. `linesKey_` starts
    // at the member code the record has now.
    isNew_ = t->state() == engine::State::Insert;
    written_ = {lineasEntrenamiento(), {}};
    linesKey_ = t->field(QStringLiteral("Socio")).asFloat();

    pc1_ = new QTabWidget;
    pc1_->setObjectName(QStringLiteral("pc1"));
    // `dayPage` pushes in order, so `days_[d - 1]` is day d; every other method indexes this way.
    for (int d = 1; d <= 7; ++d)
        pc1_->addTab(dayPage(d), QString::fromLatin1(kDays[d - 1]));
    pc1_->setCurrentIndex(0);
    body()->addWidget(pc1_, 1);
    setPages(pc1_);
    // Both the tab widget and its bar are watched for the FocusIn that starts an empty line.
    pc1_->installEventFilter(this);
    pc1_->tabBar()->installEventFilter(this);

    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    Lookup socio;
    socio.edit = vcodigo;
    socio.field = QStringLiteral("Socio");
    socio.lookupTable = core::dm1->alumnos;
    socio.lookupKey = QStringLiteral("Codigo");
    socio.message = QStringLiteral("Socio no existe");
    socio.pickerClass = QStringLiteral("Tbrwalum1");
    socio.pickedNumber = &core::selalumno;
    socio.button = bsoc;
    // The name is copied only while the training is being edited. Then the written lines are moved
    // to the member just found.
    socio.onFound = [this](engine::DataSet &al) {
        if (table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(al.field(QStringLiteral("Nombre")).value());
        followMember();
    };
    addLookup(socio);
    showDayRoutines();
    resize(760, 520);
}

// Defined here, where `engine::Table` is complete, so the `unique_ptr` in each `Day` can be
// destroyed.
Tdlgentre::~Tdlgentre() = default;

QWidget *Tdlgentre::dayPage(int d)
{
    Day day;
    // The table is created on the same database as `entre`. Master link, day filter and hooks are
    // all set before `open()`.
    day.lines = std::make_unique<engine::Table>(table()->database(), kLines);
    engine::Table *lines = day.lines.get();
    lines->setObjectName(QStringLiteral("Table%1").arg(d));
    lines->setMaster(core::dm1->entre, {QStringLiteral("Socio")});
    lines->setFilter(engine::Filter::eq(QStringLiteral("Dia"), double(d)));
    // A new line gets the page's day, so it passes the page's filter.
    lines->onNewRecord = [d](engine::DataSet &ds) { ds.field(QStringLiteral("Dia")).setValue(double(d)); };
    // The hook keeps `this`; each day's table lives in `days_` and goes with the dialog.
    lines->afterPost = [this](engine::DataSet &ds) {
        // a line written for a training still being made is removed with it
        if (isNew_)
            written_.rids.insert(static_cast<engine::Table &>(ds).currentRid());
    };
    dosDecimales(*lines, {QStringLiteral("Tiempo"), QStringLiteral("Series"), QStringLiteral("Repeticiones"),
                          QStringLiteral("Carga")});
    lines->open();

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet%1").arg(d));
    auto *pl = new QVBoxLayout(page);
    auto *routine = new QGroupBox(QStringLiteral(" Rutina "), page);
    auto *rl = new QHBoxLayout(routine);
    rl->addWidget(new QLabel(QStringLiteral("Código")));
    // Only Monday's boxes are bound to the training (`R1`, `N1`) and saved with it. The other
    // days' boxes are plain text of up to 10 characters.
    if (d == 1) {
        // Monday's routine is the training's own
        auto *code = new controls::DBEdit(QStringLiteral("vrutina1"), routine);
        code->bind(table(), QStringLiteral("R1"));
        auto *name = new controls::DBEdit(QStringLiteral("vnrutina1"), routine);
        name->bind(table(), QStringLiteral("N1"));
        name->setReadOnly(true);
        day.code = code;
        day.name = name;
    } else {
        day.code = new QLineEdit(routine);
        day.code->setObjectName(QStringLiteral("vrutina%1").arg(d));
        day.code->setMaxLength(10);
        day.name = new QLineEdit(routine);
        day.name->setObjectName(QStringLiteral("vnrutina%1").arg(d));
        day.name->setReadOnly(true);
    }
    day.name->setFocusPolicy(Qt::NoFocus);
    auto *button = new QPushButton(QStringLiteral("..."), routine);
    button->setObjectName(QStringLiteral("brutina%1").arg(d));
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, d] { elegirRutina(d); });
    rl->addWidget(day.code);
    rl->addWidget(button);
    rl->addWidget(day.name, 1);
    pl->addWidget(routine);
    // Only the code box is watched: `dayOf` maps it back to its day for F2 and focus-out.
    day.code->installEventFilter(this);

    auto *exercises = new QGroupBox(QStringLiteral(" Ejercicios "), page);
    auto *el = new QVBoxLayout(exercises);
    day.grid = new controls::DBGrid(QStringLiteral("DBGrid%1").arg(d), exercises);
    day.grid->setDataSet(lines);
    day.grid->setColumns({{QStringLiteral("Ejercicio"), QStringLiteral("Ejercicio"), 70},
                          {QStringLiteral("Nombree"), QStringLiteral("Nombre"), 220},
                          {QStringLiteral("Tiempo"), QStringLiteral("Tiempo"), 70},
                          {QStringLiteral("Series"), QStringLiteral("Series"), 70},
                          {QStringLiteral("Repeticiones"), QStringLiteral("Repeticiones"), 90},
                          {QStringLiteral("Carga"), QStringLiteral("Carga"), 70}});
    day.grid->setRowSelect(false);
    // Exercise values are edited directly in the grid cells.
    day.grid->setReadOnly(false);
    el->addWidget(day.grid);
    pl->addWidget(exercises, 1);
    days_.push_back(std::move(day));
    return page;
}

// The routine each day holds: Monday's is the training's; another day's is named by its lines.
void Tdlgentre::showDayRoutines()
{
    // Monday's copied routine is simply `R1`.
    days_[0].copied = table()->field(QStringLiteral("R1")).asFloat();
    for (int d = 2; d <= 7; ++d) {
        Day &day = days_[d - 1];
        day.copied = 0;
        engine::Table &lines = *day.lines;
        // Scans the day's lines for the first non-zero `Rutina`; it sets `copied` and both boxes.
        // With none, `copied` stays 0 and the boxes are left as they were.
        for (lines.first(); !lines.eof(); lines.next())
            if (lines.field(QStringLiteral("Rutina")).asFloat() != 0) {
                day.copied = lines.field(QStringLiteral("Rutina")).asFloat();
                day.code->setText(lines.field(QStringLiteral("Rutina")).displayText());
                day.name->setText(lines.field(QStringLiteral("Nombrer")).asString());
                break;
            }
        // Each day's table is left on its first line.
        lines.first();
    }
}

int Tdlgentre::dayOf(QObject *edit) const
{
    // Maps a code box to its day, 1 to 7, and anything else to 0; Wednesday's box is `days_[2]`,
    // so it returns 3.
    for (size_t i = 0; i < days_.size(); ++i)
        if (days_[i].code == edit)
            return int(i) + 1;
    return 0;
}

// The member lookup runs only when the base key check passed.
bool Tdlgentre::checkKey() { return core::TWndDatos::checkKey() && checkLookup(findChild<QLineEdit *>(QStringLiteral("vcodigo"))); }

// Lines written while the training is new follow its member.
void Tdlgentre::followMember()
{
    // Only a new training's lines are moved.
    if (!isNew_)
        return;
    const double code = table()->field(QStringLiteral("Socio")).asFloat();
    // Same member as the lines' key: nothing to move.
    if (code == linesKey_)
        return;
    if (!written_.rids.isEmpty()) {
        // A line being typed is cancelled before moving, and every day is refreshed afterwards to
        // show the moved lines. For example, lines posted under member 12 move to 15 when 15 is
        // chosen.
        for (Day &day : days_)
            if (day.lines->editing())
                day.lines->cancel();
        moverLineasEscritas(table()->database(), written_, linesKey_, code);
        for (Day &day : days_)
            day.lines->refresh();
    }
    // Updated even with no lines written, so a later move starts from the current key.
    linesKey_ = code;
}

void Tdlgentre::setRoutine(int d, double code, const QString &name)
{
    Day &day = days_[d - 1];
    if (d == 1) {
        table()->field(QStringLiteral("R1")).setValue(code);
        table()->field(QStringLiteral("N1")).setValue(name);
    } else {
        // Code 0 empties the box; otherwise it is shown without decimals, so 7.0 becomes "7".
        day.code->setText(code == 0 ? QString() : QString::number(code, 'f', 0));
        day.name->setText(name);
    }
}

void Tdlgentre::elegirRutina(int d)
{
    if (d < 1 || d > 7)
        return;
    // Reset first, so a picker closed without a choice leaves 0 and changes nothing.
    core::selrutina = 0;
    core::abrirventana(QStringLiteral("Tbrwrutina"), true);
    if (core::selrutina != 0) {
        engine::Table *r = core::dm1->rutinas;
        try {
            // The pick only fills the boxes. The lines are copied by `salirRutina` when focus
            // later leaves the code box, which gets the focus back below.
            setRoutine(d, r->field(QStringLiteral("Codigo")).asFloat(), r->field(QStringLiteral("Nombre")).asString());
        } catch (const std::exception &e) {
            tellError(e);
        }
    }
    days_[d - 1].code->setFocus();
}

bool Tdlgentre::salirRutina(int d)
{
    Day &day = days_[d - 1];
    const double code = codeOf(day.code);
    // Code 0, or text that does not parse, is refused and the focus goes back.
    if (code == 0) {
        warn(QStringLiteral("Código no válido"));
        day.code->setFocus();
        return false;
    }
    core::FilaBuscada r;
    try {
        r = core::buscaFila(*core::dm1->rutinas, QStringLiteral("Codigo"), code);
    } catch (const engine::DbError &) {
    }
    if (!r) {
        warn(QStringLiteral("Rutina no existe"));
        day.code->setFocus();
        return false;
    }
    try {
        const QString name = r.field(QStringLiteral("Nombre")).asString();
        setRoutine(d, code, name);
        // the routine's lines are copied when the day takes another routine
        if (code != day.copied) {
            copiarRutina(*day.lines, code, name, d);
            day.copied = code;
            day.lines->first();
        }
    } catch (const engine::Abort &) {
        return false;
    } catch (const std::exception &e) {
        tellError(e);
        return false;
    }
    // `pulsoenter` is cleared when the code box gains focus; if it is set by now, focus moves on
    // to the day's grid.
    if (core::pulsoenter)
        day.grid->setFocus(Qt::TabFocusReason);
    return true;
}

bool Tdlgentre::eventFilter(QObject *watched, QEvent *event)
{
    // entering the days of a new training starts an empty line
    if (pc1_ && (watched == pc1_ || watched == pc1_->tabBar()) && event->type() == QEvent::FocusIn && isNew_) {
        // The current tab index is day minus one. A line is started only when none is being edited
        // and a member code is already set.
        engine::Table *lines = days_[pc1_->currentIndex()].lines.get();
        try {
            if (!lines->editing() && table()->field(QStringLiteral("Socio")).asFloat() != 0)
                lines->append();
        } catch (const std::exception &e) {
            tellError(e);
        }
    }
    const int d = dayOf(watched);
    if (d > 0) {
        // Entering a code box clears `pulsoenter` before any key there.
        if (event->type() == QEvent::FocusIn)
            core::pulsoenter = false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            elegirRutina(d);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Window deactivation and popups do not validate. The check is deferred to the next
            // event-loop turn; it is skipped if the dialog has gone or is hidden, or if focus went
            // to the "cancelar" button, so cancelling never forces a valid routine.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                QPointer<Tdlgentre> self(this);
                QTimer::singleShot(0, this, [self, d] {
                    if (!self || !self->isVisible())
                        return;
                    const QWidget *f = QApplication::focusWidget();
                    if (f && f->objectName() == QLatin1String("cancelar"))
                        return;
                    self->salirRutina(d);
                });
            }
        }
    }
    return core::TWndDatos::eventFilter(watched, event);
}

bool Tdlgentre::closeRecord(int r)
{
    try {
        // On OK only lines that were typed into are posted. Every other open line, and every open
        // line on cancel, is dropped.
        const bool ok = r == QDialog::Accepted;
        for (Day &day : days_) {
            if (!day.lines->editing())
                continue;
            // a line started on entering the days but never typed into is not kept
            if (ok && day.lines->modified())
                day.lines->post();
            else
                day.lines->cancel();
        }
        // On OK the lines follow the final member code before the training is written.
        if (ok)
            followMember();
        // `closed` decides the clean-up: nothing is deleted or refreshed while the dialog stays
        // open.
        const bool closed = core::terminaedicion(r, *table());
        // the lines of a new training that is not kept go with it
        if (closed && !ok && isNew_)
            borrarLineasEscritas(table()->database(), written_, linesKey_);
        // The browser's lines dataset is refreshed after any close, kept or not.
        if (closed)
            core::dm1->lentre->refresh();
        return closed;
    } catch (const engine::Abort &) {
        return false;
    } catch (const std::exception &e) {
        tellError(e);
        return false;
    }
}

} // namespace members
