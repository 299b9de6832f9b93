/*
 * Shows one member's collections from the shared collections table `dm1->coba`. The constructor
 * lays out a row with the member's name, buttons and navigator above a read-only, row-select grid,
 * all bound to that table. It also registers a `VistaPropia` that records the table's state, and
 * `closeEvent` hands it back through `devolverDe(this)`. `mostrarSocio` narrows the table to one
 * member. Every database step runs inside `runSafely`, so a failure shows a message and leaves the
 * window open.
 */
#include "cobabrw.h"

#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "core/datamodule/views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// Runs `f`. An `engine::Abort` ends it silently, and an `engine::DbError` is shown as a warning.
// Any other exception reaches the caller.
template <class F>
void runSafely(F &&f)
{
    try {
        f();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
}

} // namespace

Tbrwcoba::Tbrwcoba(QWidget *parent) : QWidget(parent)
{
    // the table as this window found it, given back when the window goes
    new core::VistaPropia(core::dm1->coba, this);
    setObjectName(QStringLiteral("brwcoba"));
    setWindowTitle(QStringLiteral("Histórico de cobros de socios"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 6, 6, 0);
    top->addWidget(new QLabel(QStringLiteral("Socio")));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    top->addWidget(Edit1, 1);
    // The buttons take no focus, so the keyboard stays on the grid.
    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    borrar = button(QStringLiteral("borrar"), QStringLiteral("Suprimir"));
    irecibo = button(QStringLiteral("irecibo"), QStringLiteral("Imprimir Recibo"));
    bsalir = button(QStringLiteral("bsalir"), QStringLiteral("Salir"));
    navegador = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    navegador->setDataSet(core::dm1->coba);
    for (QWidget *w : {static_cast<QWidget *>(borrar), static_cast<QWidget *>(irecibo),
                       static_cast<QWidget *>(navegador), static_cast<QWidget *>(bsalir)})
        top->addWidget(w);
    lay->addLayout(top);

    DBGrid1 = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSet(core::dm1->coba);
    // Each entry is a field, a caption and a width. The `Factura` field is headed "Recibo".
    DBGrid1->setColumns({{QStringLiteral("Fecha"), QString(), 80},
                         {QStringLiteral("Factura"), QStringLiteral("Recibo"), 70},
                         {QStringLiteral("Comentario"), QString(), 220},
                         {QStringLiteral("Importe"), QString(), 80},
                         {QStringLiteral("Fpago"), QString(), 50}});
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    lay->addWidget(DBGrid1, 1);

    connect(borrar, &QPushButton::clicked, this, &Tbrwcoba::borrarClick);
    connect(irecibo, &QPushButton::clicked, this, &Tbrwcoba::ireciboClick);
    connect(bsalir, &QPushButton::clicked, this, &QWidget::close);
    // The minus key on the grid deletes, the same as "Suprimir".
    connect(DBGrid1, &controls::DBGrid::minusPressed, this, &Tbrwcoba::borrarClick);
    resize(620, 360);
}

void Tbrwcoba::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Focus goes to the grid on every show, because the name box and the buttons never take it.
    DBGrid1->setFocus();
}

void Tbrwcoba::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    // Puts `coba` back as the window found it, after the base handler has run.
    core::VistaPropia::devolverDe(this);
}

void Tbrwcoba::mostrarSocio(double socio, const QString &nombre)
{
    // The name is set before the database step, so it shows even if narrowing fails.
    Edit1->setText(nombre);
    // The index is set before the range because the range bounds are keys of `cobcli`. Passing
    // `socio` as both bounds keeps that member only, and `first()` puts the table on the first of
    // its collections.
    runSafely([socio] {
        engine::Table *coba = core::dm1->coba;
        coba->setIndexName(QStringLiteral("cobcli"));
        coba->setRange({socio}, {socio});
        coba->first();
    });
}

void Tbrwcoba::borrarClick()
{
    runSafely([] {
        core::borraFilaConfirmada(*core::dm1->coba);
    });
}

void Tbrwcoba::ireciboClick()
{
    runSafely([] {
        engine::Table *alumnos = core::dm1->alumnos;
        // The member table is repositioned in every case. It is moved to the collection's
        // `Cliente` only when `coba` has a current row.
        core::reposicionar(*alumnos);
        engine::Table *coba = core::dm1->coba;
        if (!coba->isEmpty())
            core::localiza(*alumnos, QStringLiteral("Codigo"), coba->field(QStringLiteral("Cliente")).asFloat());
    });
}

} // namespace billing
