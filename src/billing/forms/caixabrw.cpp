/*
 * The browse window for the cash-book lines of one chosen day, working directly on dm1->caixa
 * restricted to that day by a range. The new, edit and delete buttons, and +, -, Enter or a double
 * click on the grid, put the table's current row in the right state. New and edit then open the
 * "Tdlgcaixa" dialog, which works on that same row. A VistaPropia keeps the table's state as this
 * window found it and gives it back on close, so the day range and index do not carry over to
 * other screens. The window layout is restored on first show and saved on close.
 */
#include "caixabrw.h"

#include "billing/caja.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/forms/forms.h"
#include "core/forms/windowlayout.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "core/datamodule/views.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// Database errors from this window are shown as warnings.
void tellError(const engine::DbError &e)
{
    controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
}

// Runs a step on the table; an error its handler already reported says nothing more.
template <class F>
bool runSafely(F &&f)
{
    // Returns true only when the step ran to the end. It returns false after an Abort (said
    // nothing) or a DbError (shown). New and edit open the dialog only on true, so a failed append
    // or edit does not bring up the dialog.
    try {
        f();
        return true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        tellError(e);
    }
    return false;
}

} // namespace

Tbrwcaixa::Tbrwcaixa(QWidget *parent) : QWidget(parent), t_(core::dm1->caixa)
{
    // the table as this window found it, given back when the window goes
    new core::VistaPropia(t_, this);
    setObjectName(QStringLiteral("brwcaixa"));
    setWindowTitle(QStringLiteral("Movimientos de caja"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 6, 6, 6);
    top->addWidget(new QLabel(QStringLiteral("Fecha")));
    mfecha = new QDateEdit(this);
    mfecha->setObjectName(QStringLiteral("mfecha"));
    mfecha->setCalendarPopup(true);
    mfecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    top->addWidget(mfecha);
    top->addStretch(1);
    lay->addLayout(top);

    DBGrid1 = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSet(t_);
    controls::GridColumn debe{QStringLiteral("Debe"), QString(), 80};
    debe.color = QColor(208, 255, 208); // 13696976
    controls::GridColumn haber{QStringLiteral("Haber"), QString(), 80};
    haber.color = QColor(192, 255, 255); // 16777152
    DBGrid1->setColumns({{QStringLiteral("Cuenta"), QString(), 90},
                         {QStringLiteral("Concept"), QStringLiteral("Concepto"), 260},
                         debe,
                         haber,
                         {QStringLiteral("Fpago"), QString(), 45},
                         {QStringLiteral("Contabil"), QStringLiteral("Conta"), 45},
                         {QStringLiteral("nomcta"), QStringLiteral("Cuenta"), 200}});
    // The grid itself never edits. Changes go through the dialog, the delete button or the
    // accounting-state button.
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    lay->addWidget(DBGrid1, 1);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    nuevo = controls::addToolButton(bar, QStringLiteral("nuevo"), QStringLiteral("Nuevo"), QStringLiteral("Nuevo"));
    borrar = controls::addToolButton(bar, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("Suprimir"));
    editar = controls::addToolButton(bar, QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    bestado = controls::addToolButton(bar, QStringLiteral("bestado"), QStringLiteral("Cambiar estado contable"),
                                      QStringLiteral("Cambiar estado contable"));
    bsalir = controls::addToolButton(bar, QStringLiteral("bsalir"), QStringLiteral("Salir"), QStringLiteral("Salir"));
    navegador = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    navegador->setDataSet(t_);
    bar->addWidget(navegador);
    lay->addWidget(bar);

    connect(nuevo, &QToolButton::clicked, this, &Tbrwcaixa::nuevoClick);
    connect(borrar, &QToolButton::clicked, this, &Tbrwcaixa::borrarClick);
    connect(editar, &QToolButton::clicked, this, &Tbrwcaixa::editarClick);
    connect(bestado, &QToolButton::clicked, this, &Tbrwcaixa::bestadoClick);
    connect(bsalir, &QToolButton::clicked, this, &QWidget::close);
    // The grid's keys lead to the same handlers as the toolbar buttons.
    connect(DBGrid1, &controls::DBGrid::plusPressed, this, &Tbrwcaixa::nuevoClick);
    connect(DBGrid1, &controls::DBGrid::minusPressed, this, &Tbrwcaixa::borrarClick);
    connect(DBGrid1, &controls::DBGrid::enterPressed, this, &Tbrwcaixa::editarClick);
    connect(DBGrid1, &controls::DBGrid::recordDoubleClicked, this, &Tbrwcaixa::editarClick);
    connect(mfecha, &QDateEdit::dateChanged, this, &Tbrwcaixa::mfechaChange);
    // After a day is picked, the focus goes back to the grid.
    connect(mfecha, &QDateEdit::editingFinished, this, [this] { DBGrid1->setFocus(); });

    // One day at a time, today first.
    runSafely([this] {
        // Clears any earlier range and selects the default index (empty name) before the day range
        // is applied.
        t_->cancelRange();
        t_->setIndexName(QString());
    });
    {
        // Setting the date with signals blocked and then calling mfechaChange once applies the
        // range exactly once. This also covers an edit that already shows today, where dateChanged
        // would not fire.
        const QSignalBlocker quiet(mfecha);
        mfecha->setDate(QDate::currentDate());
    }
    mfechaChange();
    resize(760, 460);
}

Tbrwcaixa::~Tbrwcaixa() = default;

void Tbrwcaixa::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The layout is restored on the first show only, so later shows keep any changes the user made
    // since.
    if (shown_)
        return;
    shown_ = true;
    core::restoreWindowLayout(this, DBGrid1);
}

void Tbrwcaixa::closeEvent(QCloseEvent *e)
{
    // Saved before the close goes on and before the table's state is given back.
    core::saveWindowLayout(this, DBGrid1);
    QWidget::closeEvent(e);
    // the other screens of the cash book find the table as this window found it
    core::VistaPropia::devolverDe(this);
}

void Tbrwcaixa::mfechaChange()
{
    const QDate dia = mfecha->date();
    runSafely([this, dia] {
        // The same day is both the start and the end of the range, so picking a day shows only
        // that day's lines, placed on the first one.
        t_->setRange({dia}, {dia});
        t_->first();
    });
}

void Tbrwcaixa::nuevoClick()
{
    const bool ok = runSafely([this] {
        // Moves to the last line, then appends. The new line is prepared by iniciarLineaCaja with
        // the date shown in the edit.
        t_->last();
        t_->append();
        iniciarLineaCaja(*t_, mfecha->date());
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgcaixa"));
    DBGrid1->setFocus();
}

void Tbrwcaixa::editarClick()
{
    const bool ok = runSafely([this] {
        // An empty day throws Abort, so runSafely returns false without a message and no dialog
        // opens.
        core::reposicionar(*t_);
        if (t_->isEmpty())
            throw engine::Abort();
        t_->edit();
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgcaixa"));
    DBGrid1->setFocus();
}

void Tbrwcaixa::borrarClick()
{
    runSafely([this] {
        core::reposicionar(*t_);
        // The row is deleted only after confirmation, and any error is reported through runSafely.
        core::borraFilaConfirmada(*t_);
    });
}

void Tbrwcaixa::bestadoClick()
{
    // A line that cannot be changed (locked elsewhere) keeps its state; the data module's
    // handler has said why.
    try {
        // On an empty day nothing changes.
        core::reposicionar(*t_);
        if (t_->isEmpty())
            return;
        t_->edit();
        engine::Field &f = t_->field(QStringLiteral("Contabil"));
        // cambioEstadoContable turns "S" into "N" and any other value into "S".
        f.setValue(cambioEstadoContable(f.asString()));
        t_->post();
    } catch (const std::exception &) {
        // Any failure in edit, setValue or post cancels a pending edit, so the line is not left
        // half-changed. A failing cancel is ignored, and nothing is shown here.
        try {
            if (t_->editing())
                t_->cancel();
        } catch (const std::exception &) {
        }
    }
}

} // namespace billing
