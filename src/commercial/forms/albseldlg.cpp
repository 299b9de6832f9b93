/*
 * Lets the user choose, from one customer's open delivery notes, the ones to take together. Rows
 * of a read-only grid are marked by Serie and Albaran, while marcadas_ holds the same notes keyed
 * by clave(), so grid marks and map are always changed together. motivoNoMarcar checks each mark
 * against notes already kept, and the total is recomputed from marcadas_ after every change. On
 * Aceptar the notes are read again, checked against the first of them and summed into seleccion_
 * and albaranessel; any other close empties seleccion_.
 */
#include "commercial/forms/albseldlg.h"

#include "engine/money.h"
#include "commercial/facturas.h"
#include "commercial/forms/formhelpers.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"
#include "engine/values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// Marked rows: navy text on the info-tip colour; the current cell of one, white on red.
controls::CellStyle colorMarcada(int, int, bool marked, bool current)
{
    // Unmarked rows get a default style, so the grid's normal colours apply to them.
    if (!marked)
        return {};
    if (current)
        return {QColor(Qt::red), QColor(Qt::white)};
    return {QColor(255, 255, 225), QColor(0, 0, 128)};
}

} // namespace

Tdlgalbsel::Tdlgalbsel(double cliente, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgalbsel"));
    setWindowTitle(QStringLiteral("Seleccionar albaranes"));
    // If loading fails, notas_ is not assigned; the handlers below test it before use.
    runSafely([&] { notas_ = notasAbiertas(*core::dm1, cliente); });

    auto *lay = new QVBoxLayout(this);
    auto *botones = new QHBoxLayout;
    auto *nuevo = button(this, "nuevo", QStringLiteral("+"));
    nuevo->setToolTip(QStringLiteral("Seleccionar"));
    auto *borrar = button(this, "borrar", QStringLiteral("-"));
    borrar->setToolTip(QStringLiteral("No seleccionar"));
    auto *todos = button(this, "todos", QStringLiteral("Seleccionar todos"));
    auto *ninguno = button(this, "ninguno", QStringLiteral("Anular selección"));
    for (QPushButton *b : {nuevo, borrar, todos, ninguno}) {
        // The buttons take no focus, so the grid keeps it and its plus and minus keys keep
        // reaching nuevoClick and borrarClick.
        b->setFocusPolicy(Qt::NoFocus);
        botones->addWidget(b);
    }
    botones->addStretch(1);
    lay->addLayout(botones);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setDataSet(notas_.get());
    grid_->setColumns({{QStringLiteral("Fecha"), QStringLiteral("Fecha"), 0},
                       {QStringLiteral("Albaran"), QStringLiteral("Albarán"), 0},
                       {QStringLiteral("total"), QStringLiteral("Total"), 0}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    grid_->setMarkKey({QStringLiteral("Serie"), QStringLiteral("Albaran")});
    grid_->setCellColors(colorMarcada);
    lay->addWidget(grid_, 1);

    auto *pie = new QHBoxLayout;
    pie->addWidget(new QLabel(QStringLiteral("Total factura"), this));
    total_ = new QLineEdit(this);
    total_->setObjectName(QStringLiteral("DBEdit1"));
    total_->setReadOnly(true);
    total_->setFocusPolicy(Qt::NoFocus);
    total_->setAlignment(Qt::AlignRight);
    pie->addWidget(total_);
    pie->addStretch(1);
    auto *aceptar = button(this, "aceptar", QStringLiteral("Aceptar"));
    auto *cancelar = button(this, "cancelar", QStringLiteral("Cancelar"));
    pie->addWidget(aceptar);
    pie->addWidget(cancelar);
    lay->addLayout(pie);

    connect(nuevo, &QPushButton::clicked, this, &Tdlgalbsel::nuevoClick);
    connect(borrar, &QPushButton::clicked, this, &Tdlgalbsel::borrarClick);
    connect(todos, &QPushButton::clicked, this, &Tdlgalbsel::todosClick);
    connect(ninguno, &QPushButton::clicked, this, &Tdlgalbsel::ningunoClick);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &controls::DBGrid::plusPressed, this, &Tdlgalbsel::nuevoClick);
    connect(grid_, &controls::DBGrid::minusPressed, this, &Tdlgalbsel::borrarClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, &Tdlgalbsel::DBGrid1DblClick);
    // Shows the total of an empty selection before any row is marked.
    mostrarTotal();
    resize(420, 420);
    grid_->setFocus();
}

// The grid is a child widget, deleted by the QWidget base destructor after the member notas_ is
// already gone, hence the unhooking below.
Tdlgalbsel::~Tdlgalbsel()
{
    // the grid lets go of the table before the table goes
    if (grid_)
        grid_->setDataSet(nullptr);
}

bool Tdlgalbsel::marcar(bool avisar)
{
    // Also false when the current row is already marked, when the row cannot be read or when the
    // grid refuses the mark.
    if (!notas_ || notas_->isEmpty() || grid_->currentMarked())
        return false;
    NotaAbierta n;
    if (!runSafely([&] { n = NotaAbierta::de(*notas_); }))
        return false;
    // An empty reason means the note may go with those already kept.
    const QString no = motivoNoMarcar(n, marcadas_.values());
    if (!no.isEmpty()) {
        if (avisar)
            warn(no);
        return false;
    }
    // The map gets the note only once the grid shows the mark, keeping both in step.
    if (!grid_->setCurrentMarked(true))
        return false;
    marcadas_.insert(n.clave(), n);
    return true;
}

void Tdlgalbsel::desmarcar()
{
    if (!notas_ || notas_->isEmpty() || !grid_->setCurrentMarked(false))
        return;
    // Removes the current row's key, the same key marcar inserted for it.
    runSafely([&] { marcadas_.remove(NotaAbierta::de(*notas_).clave()); });
}

void Tdlgalbsel::nuevoClick()
{
    marcar(true);
    mostrarTotal();
}

void Tdlgalbsel::borrarClick()
{
    desmarcar();
    mostrarTotal();
}

void Tdlgalbsel::DBGrid1DblClick()
{
    // A double-click toggles the current row's mark.
    if (grid_->currentMarked())
        desmarcar();
    else
        marcar(true);
    mostrarTotal();
}

void Tdlgalbsel::todosClick()
{
    if (!notas_)
        return;
    // Starts from nothing, so every row is judged afresh.
    grid_->clearMarks();
    marcadas_.clear();
    int fuera = 0;
    runSafely([&] {
        // Controls stay off during the walk so the grid does not follow the cursor; the catch
        // turns them back on before the error goes on to runSafely.
        notas_->disableControls();
        try {
            for (notas_->first(); !notas_->eof(); notas_->next()) {
                const NotaAbierta n = NotaAbierta::de(*notas_);
                // Each row is compared with at most one kept note, the first of marcadas_'s
                // values; rows refused are counted in fuera.
                if (!motivoNoMarcar(n, marcadas_.values().mid(0, 1)).isEmpty()) {
                    ++fuera;
                    continue;
                }
                marcadas_.insert(n.clave(), n);
            }
            notas_->first();
        } catch (...) {
            notas_->enableControls();
            throw;
        }
        notas_->enableControls();
    });
    // Grid marks are set from the map only after the walk, by Serie and Albaran.
    for (const NotaAbierta &n : std::as_const(marcadas_))
        grid_->setMarked({n.serie, n.albaran}, true);
    mostrarTotal();
    // For example, with 5 notes of which 2 are refused, 3 are marked and the message reports 2.
    if (fuera > 0)
        warn(QStringLiteral("%1 albaranes con otros tipos de IVA o recargo no se han seleccionado").arg(fuera));
}

void Tdlgalbsel::ningunoClick()
{
    grid_->clearMarks();
    marcadas_.clear();
    // Cursor back to the first row, as after selecting all.
    runSafely([this] {
        if (notas_)
            notas_->first();
    });
    mostrarTotal();
}

void Tdlgalbsel::mostrarTotal()
{
    // The sum is rebuilt from every kept note on each call rather than kept running.
    const SeleccionAlbaranes s = sumaSeleccion(marcadas_.values());
    total_->setText(engine::formatMoney(s.total));
}

// Walks the table again, so changes since marking show, keeping only rows whose clave() is in
// marcadas_, in the table's order; the cursor ends on the first row. Needs a non-null notas_.
QList<NotaAbierta> Tdlgalbsel::marcadasEnOrden()
{
    // the notes as they stand now, in the list's order
    QList<NotaAbierta> lista;
    notas_->disableControls();
    try {
        for (notas_->first(); !notas_->eof(); notas_->next()) {
            const NotaAbierta n = NotaAbierta::de(*notas_);
            if (marcadas_.contains(n.clave()))
                lista << n;
        }
        notas_->first();
    } catch (...) {
        notas_->enableControls();
        throw;
    }
    notas_->enableControls();
    return lista;
}

void Tdlgalbsel::done(int r)
{
    if (r == QDialog::Accepted) {
        QList<NotaAbierta> lista;
        // A failed read keeps the dialog open with focus on the grid; with no notas_, the list
        // stays empty and an empty selection is summed.
        if (notas_ && !runSafely([&] { lista = marcadasEnOrden(); })) {
            grid_->setFocus();
            return;
        }
        // Every note is compared with the first of the list, so one mismatch blocks the whole
        // acceptance.
        for (const NotaAbierta &n : std::as_const(lista)) {
            // a note changed meanwhile may no longer go with the others
            const QString no = motivoNoMarcar(n, lista.mid(0, 1));
            if (!no.isEmpty()) {
                warn(no);
                grid_->setFocus();
                return;
            }
        }
        seleccion_ = sumaSeleccion(lista);
        // albaranessel takes the notes counted in the sum.
        albaranessel = seleccion_.albaranes;
    } else {
        // Any other result clears the selection, so a caller finds nothing chosen.
        seleccion_ = SeleccionAlbaranes();
    }
    QDialog::done(r);
}

} // namespace commercial
