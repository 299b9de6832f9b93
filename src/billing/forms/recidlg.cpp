/*
 * Builds and runs the member-receipt dialog over the receipts table it is given, or the data
 * module's pena when none is given. Each control is bound to a column. The member code drives
 * valumnoExit, which copies the member's name, activities and fee from a members table the dialog
 * owns. Any change to the total or to "Pagado" goes through vpagadoClick, which recomputes
 * Pendiente from estado(). For an existing receipt, comoEsta sets the checkbox and snapshots the
 * field values, so done() can cancel an edit the user never touched. On OK, done() checks a new
 * receipt's member, saves through guardarRecibo and records the new receipt's series, number and
 * autonum in globals.
 */
#include "billing/forms/recidlg.h"

#include "billing/letras.h"
#include "billing/recibos.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbradiogroup.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace billing {

namespace {

// Creates a data-aware edit with the given object name, bound to field of t; upper turns on
// upper-case entry.
controls::DBEdit *edit(QWidget *parent, const char *name, engine::Table *t, const char *field, bool upper = false)
{
    auto *e = new controls::DBEdit(QLatin1String(name), parent);
    e->bind(t, QLatin1String(field));
    e->setUpperCase(upper);
    return e;
}

} // namespace

// The form is a three-column grid: a label, the bound control, and an optional extra widget such
// as the member picker button.
Tdlgreci::Tdlgreci(engine::Table *pena, QWidget *parent)
    : core::TWndDatos(pena ? pena : core::dm1->pena, parent)
{
    setObjectName(QStringLiteral("Tdlgreci"));
    setWindowTitle(QStringLiteral("Recibos socios"));
    engine::Table *t = table();
    auto *grid = new QGridLayout;
    body()->addLayout(grid);
    int row = 0;
    // row is captured by reference, so each call fills the next grid row and the rows follow the
    // order of the calls.
    auto line = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    vserie = edit(this, "vserie", t, "Serie");
    vserie->setEnabled(false);
    vrecibo = edit(this, "vrecibo", t, "Factura");
    vrecibo->setEnabled(false);
    line(QStringLiteral("Serie"), vserie);
    line(QStringLiteral("Recibo"), vrecibo);
    valumno = edit(this, "valumno", t, "Cliente");
    balu = new QToolButton(this);
    balu->setObjectName(QStringLiteral("balu"));
    balu->setText(QStringLiteral("..."));
    balu->setToolTip(QStringLiteral("Consultar alumnos"));
    balu->setFocusPolicy(Qt::NoFocus);
    balu->setEnabled(core::hasBrowse(QStringLiteral("Tbrwalum1")));
    line(QStringLiteral("Socio"), valumno, balu);
    vnombre = edit(this, "vnombre", t, "Nomcli", true);
    vnombre->setEnabled(false);
    line(QStringLiteral("Nombre"), vnombre);
    vfecha = new controls::DBDateEdit(QStringLiteral("vfecha"), this);
    vfecha->bind(t, QStringLiteral("Fechafra"));
    line(QStringLiteral("Fecha"), vfecha);
    vvto = new controls::DBDateEdit(QStringLiteral("vvto"), this);
    vvto->bind(t, QStringLiteral("Vto"));
    // The due date stays bound to Vto but is never shown.
    vvto->hide();
    vtotal = edit(this, "vtotal", t, "Total");
    line(QStringLiteral("Importe"), vtotal);
    DBEdit1 = edit(this, "DBEdit1", t, "Pendiente");
    DBEdit1->setReadOnly(true);
    line(QStringLiteral("Pendiente"), DBEdit1);
    vcon = edit(this, "vcon", t, "Descripcion", true);
    line(QStringLiteral("Concepto"), vcon);
    // Builds four activity edits, vdes1 to vdes4, bound to Des1 to Des4. For example, k=2 builds
    // "vdes3" on "Des3". Only the first row carries the "Actividades" label.
    for (int k = 0; k < 4; ++k) {
        const QByteArray name = "vdes" + QByteArray::number(k + 1), field = "Des" + QByteArray::number(k + 1);
        vdes[k] = edit(this, name.constData(), t, field.constData(), true);
        line(k == 0 ? QStringLiteral("Actividades") : QString(), vdes[k]);
    }
    paga = new controls::DBRadioGroup(QStringLiteral("paga"), QString(), this);
    // The group stores "E" or "B" in the Eb column.
    paga->setItems({QStringLiteral("Efectivo"), QStringLiteral("Banco")}, {QStringLiteral("E"), QStringLiteral("B")});
    paga->setColumns(2);
    paga->bind(t, QStringLiteral("Eb"));
    line(QStringLiteral("Forma de pago"), paga);
    auto *banco = new QHBoxLayout;
    ventidad = edit(this, "ventidad", t, "mentidad");
    voficina = edit(this, "voficina", t, "moficina");
    vdc = edit(this, "vdc", t, "mdc");
    vccclib = edit(this, "vccclib", t, "mccclib");
    vnombanc = edit(this, "vnombanc", t, "nentidad");
    // The bank details are shown for reference only: they are read-only, kept out of the tab
    // order, and span columns 1 and 2 together.
    for (controls::DBEdit *e : {ventidad, voficina, vdc, vccclib, vnombanc}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        banco->addWidget(e);
    }
    grid->addWidget(new QLabel(QStringLiteral("Banco")), row, 0);
    grid->addLayout(banco, row++, 1, 1, 2);
    vpagado = new QCheckBox(QStringLiteral("Pagado"), this);
    vpagado->setObjectName(QStringLiteral("vpagado"));
    // This is the default for a new receipt; for a receipt being edited, comoEsta resets it.
    vpagado->setChecked(true);
    grid->addWidget(vpagado, row++, 1);
    // Runs only after vpagado exists, because comoEsta reads and sets it before snapshotting the
    // fields.
    if (t->state() == engine::State::Edit)
        comoEsta();

    // The dialog's own members table, opened here so that valumnoExit and done() can look members
    // up by key.
    alu_ = core::dm1->ownTable(QStringLiteral("alumnos"));
    alu_->open();

    // Entering the member field clears core::pulsoenter; valumnoExit moves focus on only when the
    // flag has been set again since.
    connect(valumno, &controls::DBEdit::entered, this, [] { core::pulsoenter = false; });
    // The lookup is skipped when focus went to the cancel button, when the table is not being
    // edited, when the dialog is hidden, or when another modal widget is on top.
    connect(valumno, &controls::DBEdit::exited, this, [this] {
        const QWidget *to = QApplication::focusWidget();
        if (to == static_cast<QWidget *>(cancelar()) || !table()->editing() || !isVisible())
            return;
        if (QApplication::activeModalWidget() != this)
            return; // a picker or a message took the focus
        valumnoExit();
    });
    connect(valumno, &controls::DBEdit::pickRequested, this, [this] { baluClick(); });
    connect(balu, &QToolButton::clicked, this, [this] { baluClick(); });
    connect(vtotal, &controls::DBEdit::exited, this, [this] { vtotalExit(); });
    connect(vpagado, &QCheckBox::clicked, this, [this] { vpagadoClick(); });
}

Tdlgreci::~Tdlgreci() = default;

void Tdlgreci::showEvent(QShowEvent *e)
{
    // Runs on the first showing only. The member code can be changed only on a new receipt, which
    // starts on that field; an existing receipt starts on the date.
    core::TWndDatos::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    const bool nuevo = table()->state() == engine::State::Insert;
    valumno->setEnabled(nuevo);
    (nuevo ? static_cast<QWidget *>(valumno) : vfecha)->setFocus();
}

bool Tdlgreci::valumnoExit()
{
    engine::Table *t = table();
    const double codigo = t->field(QStringLiteral("Cliente")).asFloat();
    // Refreshing first lets findKey see members added since the table was opened.
    alu_->refresh();
    if (!alu_->findKey({codigo})) {
        controls::Asker::instance().tell(QStringLiteral("Socio no existe"), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
        // Focus returns through a zero-delay timer, after the message and the focus change in
        // progress are done. The QPointer skips the call if the edit is gone.
        QTimer::singleShot(0, valumno, [e = QPointer<QWidget>(valumno)] {
            if (e)
                e->setFocus();
        });
        return false;
    }
    t->field(QStringLiteral("Nomcli")).setValue(alu_->field(QStringLiteral("Nombre")).value());
    // For k = 1 to 4, the member's nacti{k} becomes the receipt's Des{k} and Acti{k} is copied
    // across.
    for (int k = 1; k <= 4; ++k) {
        t->field(QStringLiteral("Des%1").arg(k)).setValue(alu_->field(QStringLiteral("nacti%1").arg(k)).value());
        t->field(QStringLiteral("Acti%1").arg(k)).setValue(alu_->field(QStringLiteral("Acti%1").arg(k)).value());
    }
    // The member's fee becomes the receipt total. Enletra is written only for a nonzero fee, so a
    // zero fee leaves it as it was.
    const double cuota = alu_->field(QStringLiteral("cuota")).asFloat();
    t->field(QStringLiteral("Total")).setAsFloat(cuota);
    if (cuota != 0)
        t->field(QStringLiteral("Enletra")).setAsString(importeEnLetras(cuota));
    vpagadoClick();
    if (core::pulsoenter)
        focusNextChild();
    return true;
}

// The member browser opens modally and reports its pick through core::selalumno. It is zeroed
// first, so a 0 afterwards means nothing was chosen; the code is then read from the current
// alumnos record.
void Tdlgreci::baluClick()
{
    if (!core::hasBrowse(QStringLiteral("Tbrwalum1")))
        return;
    core::selalumno = 0;
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    if (core::selalumno != 0 && table()->editing() && core::dm1->alumnos->active()) {
        table()->field(QStringLiteral("Cliente")).setValue(core::dm1->alumnos->field(QStringLiteral("Codigo")).value());
        valumnoExit();
    }
    valumno->setFocus();
}

void Tdlgreci::vtotalExit()
{
    if (table()->editing())
        vpagadoClick();
}

// Starts as a receipt that owes its whole total. Only a receipt in Edit state is looked up. On a
// DbError the message is shown and that default is returned.
EstadoRecibo Tdlgreci::estado()
{
    engine::Table *t = table();
    EstadoRecibo e;
    e.pendiente = t->field(QStringLiteral("Total")).asFloat();
    if (t->state() != engine::State::Edit)
        return e;
    try {
        e = estadoRecibo(*core::dm1, t->field(QStringLiteral("Serie")).asString(),
                         t->field(QStringLiteral("Factura")).asFloat(), t->field(QStringLiteral("Cliente")).asFloat(),
                         t->field(QStringLiteral("Total")).asFloat());
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Critical);
    }
    return e;
}

void Tdlgreci::comoEsta()
{
    engine::Table *t = table();
    // paid only when nothing is left to collect: opening and accepting books nothing
    vpagado->setChecked(estado().pagado());
    vpagadoClick();
    // The snapshot is taken after vpagadoClick has brought Pendiente up to date, so done()
    // compares against the refreshed values.
    abierto_.clear();
    for (int i = 0; i < t->dataFieldCount(); ++i)
        abierto_ << t->field(i).value();
}

// Does nothing unless the table is being edited.
void Tdlgreci::vpagadoClick()
{
    engine::Table *t = table();
    if (!t->editing())
        return;
    // what is still owed: the total less what the desk or the bank has collected of it
    const double pendiente =
        pendienteAlGuardar(t->field(QStringLiteral("Total")).asFloat(), estado().cobradoFuera, vpagado->isChecked());
    // The comparison is in cents so float noise does not dirty the record. For example, a stored
    // 12.30 and a computed 12.2999999 both round to 1230, so the field is left alone.
    if (t->field(QStringLiteral("Pendiente")).isNull()
        || std::llround(t->field(QStringLiteral("Pendiente")).asFloat() * 100) != std::llround(pendiente * 100))
        t->field(QStringLiteral("Pendiente")).setAsFloat(pendiente);
}

void Tdlgreci::done(int r)
{
    engine::Table *t = table();
    // Cancel, or OK while not editing: the dialog closes through the base class without saving.
    if (r != QDialog::Accepted || !t->editing()) {
        if (r != QDialog::Accepted && t->state() == engine::State::Edit && !abierto_.isEmpty()) {
            // the pending amount brought up to date on opening is no change of the user's
            bool igual = true;
            // Field by field against the snapshot. If nothing differs from the values as refreshed
            // on opening, the edit is cancelled.
            for (int i = 0; i < t->dataFieldCount() && igual; ++i)
                igual = t->field(i).value() == abierto_.value(i);
            if (igual)
                t->cancel();
        }
        core::TWndDatos::done(r);
        return;
    }
    const bool nuevo = t->state() == engine::State::Insert;
    // valumnoExit is skipped in several cases, so a new receipt's member is checked again here; on
    // failure the dialog stays open.
    if (nuevo && !alu_->findKey({t->field(QStringLiteral("Cliente")).asFloat()})) {
        controls::Asker::instance().tell(QStringLiteral("Socio no existe"), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
        valumno->setFocus();
        return;
    }
    try {
        // The receipt, its pending entry and, when "Pagado" is ticked, its cash-book line are
        // saved together. On a DbError the dialog stays open, with focus on the member field for a
        // new receipt or on the date otherwise.
        guardarRecibo(*core::dm1, *t, vpagado->isChecked());
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(engine::failureText(QStringLiteral("No se ha guardado el recibo."), e, QStringLiteral("\r")),
                                         QStringLiteral("Aviso"), controls::Icon::Critical);
        (t->state() == engine::State::Insert ? static_cast<QWidget *>(valumno) : vfecha)->setFocus();
        return;
    }
    // Read after the save, so the globals hold the series, number and autonum as stored.
    if (nuevo) {
        core::ultserie = t->field(QStringLiteral("Serie")).asString();
        core::ultrecibo = t->field(QStringLiteral("Factura")).asFloat();
        core::ultautonum = t->field(QStringLiteral("Autonum")).asFloat();
    }
    // On acceptance this calls QDialog::done directly, not the core::TWndDatos::done that the
    // cancel path uses.
    QDialog::done(r);
}

} // namespace billing
