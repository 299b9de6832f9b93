/*
 * The edit dialog for one cash-book line, bound to the current row of dm1->caixa that the browse
 * window has put in insert or edit state. The account is either typed, or picked from accounting
 * accounts or from students depending on the "Cuenta contable" box, which also sets Tipocta to "O"
 * or "C". comprobarCuenta checks the account when its edit is left and again on OK. Entrada and
 * Salida exclude each other: a nonzero amount in one sets the other to zero and disables it.
 * Focus-out checks run through a zero-delay timer, and they are skipped when the focus is going to
 * the cancel button.
 */
#include "caixadlg.h"

#include "billing/caja.h"
#include "controls/asker.h"
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace billing {

namespace {

// Binds a new edit to the named field of dm1->caixa. The edit's object name may differ from the
// field name, for example "concepto" on "Concept".
controls::DBEdit *edit(QWidget *parent, const QString &name, const QString &field)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(core::dm1->caixa, field);
    return e;
}

// Validation failures are shown as critical messages.
void stop(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Critical); }

} // namespace

Tdlgcaixa::Tdlgcaixa(QWidget *parent) : core::TWndDatos(core::dm1->caixa, parent)
{
    setObjectName(QStringLiteral("dlgcaixa"));
    setWindowTitle(QStringLiteral("Movimientos de caja"));
    fecha = edit(this, QStringLiteral("fecha"), QStringLiteral("Fecha"));
    // The date is shown only.
    fecha->setEnabled(false); // the day comes from the browse window
    cuenta = edit(this, QStringLiteral("cuenta"), QStringLiteral("Cuenta"));
    bccli = new QPushButton(QStringLiteral("..."), this);
    bccli->setObjectName(QStringLiteral("bccli"));
    bccli->setToolTip(QStringLiteral("Buscar cliente - F2"));
    bccli->setFocusPolicy(Qt::NoFocus);
    nomcta = edit(this, QStringLiteral("nomcta"), QStringLiteral("nomcta"));
    nomcta->setReadOnly(true);
    nomcta->setFocusPolicy(Qt::NoFocus);
    tipocta = new QCheckBox(QStringLiteral("Cuenta contable"), this);
    tipocta->setObjectName(QStringLiteral("tipocta"));
    concepto = edit(this, QStringLiteral("concepto"), QStringLiteral("Concept"));
    debe = edit(this, QStringLiteral("debe"), QStringLiteral("Debe"));
    Haber = edit(this, QStringLiteral("Haber"), QStringLiteral("Haber"));
    fpago = edit(this, QStringLiteral("fpago"), QStringLiteral("Fpago"));
    buscafp = new QPushButton(QStringLiteral("..."), this);
    buscafp->setObjectName(QStringLiteral("buscafp"));
    buscafp->setToolTip(QStringLiteral("Buscar forma de pago - F2"));
    buscafp->setFocusPolicy(Qt::NoFocus);
    nomfpago = edit(this, QStringLiteral("nomfpago"), QStringLiteral("nomfpago"));
    nomfpago->setReadOnly(true);
    nomfpago->setFocusPolicy(Qt::NoFocus);
    vnegro = new controls::DBCheckBox(QStringLiteral("vnegro"), QString(), this);
    // Stores "S" when ticked and "N" when not, in the field "Ne".
    vnegro->setValues(QStringLiteral("S"), QStringLiteral("N"));
    vnegro->bind(core::dm1->caixa, QStringLiteral("Ne"));

    auto *g = new QGridLayout;
    int row = 0;
    g->addWidget(new QLabel(QStringLiteral("Fecha")), row, 0);
    g->addWidget(fecha, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Cuenta")), row, 0);
    g->addWidget(cuenta, row, 1);
    g->addWidget(bccli, row, 2);
    g->addWidget(nomcta, row, 3);
    g->addWidget(tipocta, row++, 4);
    g->addWidget(new QLabel(QStringLiteral("Concepto")), row, 0);
    g->addWidget(concepto, row++, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Entrada")), row, 0);
    g->addWidget(debe, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Salida")), row, 0);
    g->addWidget(Haber, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("Forma de pago")), row, 0);
    g->addWidget(fpago, row, 1);
    g->addWidget(buscafp, row, 2);
    g->addWidget(nomfpago, row, 3);
    g->addWidget(vnegro, row++, 4);
    body()->addLayout(g);
    setTabOrder(cuenta, concepto);
    setTabOrder(concepto, debe);
    setTabOrder(debe, Haber);
    setTabOrder(Haber, fpago);

    // The payment method must be a Codigo in dm1->fpago. A blank code counts as zero, and an
    // unknown one gives "Forma de pago no válida". The Tbrwfpag picker hands its choice back
    // through selfpago.
    Lookup fp;
    fp.edit = fpago;
    fp.field = QStringLiteral("Fpago");
    fp.lookupTable = core::dm1->fpago;
    fp.lookupKey = QStringLiteral("Codigo");
    fp.message = QStringLiteral("Forma de pago no válida");
    fp.blankIsZero = true;
    fp.pickerClass = QStringLiteral("Tbrwfpag");
    fp.pickedNumber = &core::selfpago;
    fp.button = buscafp;
    addLookup(fp);
    setNameEdit(cuenta); // a failed post puts the focus back on the account

    // This filter catches F2 on the account, and the focus leaving the account and the two amount
    // edits.
    for (QWidget *w : {static_cast<QWidget *>(cuenta), static_cast<QWidget *>(debe), static_cast<QWidget *>(Haber)})
        w->installEventFilter(this);
    connect(tipocta, &QCheckBox::clicked, this, &Tdlgcaixa::tipoctaClick);
    connect(bccli, &QPushButton::clicked, this, &Tdlgcaixa::bccliClick);
}

void Tdlgcaixa::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // The box is not bound to data. It is set from Tipocta once, on first show ("O" means ticked),
    // and is written back only by tipoctaClick.
    tipocta->setChecked(table()->field(QStringLiteral("Tipocta")).asString() == QLatin1String("O"));
    cuenta->setFocus();
}

bool Tdlgcaixa::focusGoesToCancel() const
{
    const QWidget *f = QApplication::focusWidget();
    // The cancel button is recognised by its object name alone.
    return f && f->objectName() == QLatin1String("cancelar");
}

bool Tdlgcaixa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cuenta && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        bccliClick();
        return true;
    }
    if ((watched == cuenta || watched == debe || watched == Haber) && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing the focus to another window or to a popup triggers no check, so switching windows
        // or opening a menu raises no message.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // checked once the focus has settled, so that a message never fights the move
            QPointer<Tdlgcaixa> self(this);
            QObject *w = watched;
            QTimer::singleShot(0, this, [self, w] {
                // By the time the timer fires, the dialog may be gone, hidden, or no longer
                // editing after a post or cancel. In any of those cases nothing is checked.
                if (!self || !self->isVisible() || !self->table()->editing())
                    return;
                if (w == self->cuenta)
                    self->cuentaExit();
                else if (w == self->debe)
                    self->debeExit();
                else
                    self->HaberExit();
            });
        }
    }
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgcaixa::tipoctaClick()
{
    // The field changes only while the row is being edited. Otherwise only the box changes.
    if (table()->editing())
        table()->field(QStringLiteral("Tipocta")).setValue(tipocta->isChecked() ? QStringLiteral("O") : QStringLiteral("C"));
    cuenta->setFocus();
}

void Tdlgcaixa::bccliClick()
{
    engine::Table *t = table();
    // Ticked: an accounting account is picked through Tbrwcuent and copied from selcuenta.
    // Unticked: a student is picked through Tbrwalum1, and the sub-account is calculated from
    // selalumno. Each selection global is cleared before the picker opens, so an empty or zero
    // value afterwards means nothing was picked and the field stays as it was.
    if (tipocta->isChecked()) {
        core::selcuenta.clear();
        core::abrirventana(QStringLiteral("Tbrwcuent"), true);
        if (!core::selcuenta.isEmpty() && t->editing())
            t->field(QStringLiteral("Cuenta")).setValue(core::selcuenta);
    } else {
        core::selalumno = 0;
        core::abrirventana(QStringLiteral("Tbrwalum1"), true);
        if (core::selalumno != 0 && t->editing())
            t->field(QStringLiteral("Cuenta")).setValue(core::calculasubcuenta(core::selalumno, t->database()));
    }
    // pulsoenter is cleared so that an Enter from the picker does not move the focus on at the
    // next amount exit.
    core::pulsoenter = false;
    cuenta->setFocus();
}

bool Tdlgcaixa::cuentaExit()
{
    // Going to cancel counts as valid. Otherwise the reason is shown and the focus stays on the
    // account.
    if (focusGoesToCancel())
        return true;
    engine::Table *t = table();
    const CuentaCaja c = comprobarCuenta(t->database(), t->field(QStringLiteral("Tipocta")).asString(),
                                         t->field(QStringLiteral("Cuenta")).asString());
    if (c == CuentaCaja::Valida)
        return true;
    stop(mensajeCuenta(c));
    cuenta->setFocus();
    return false;
}

void Tdlgcaixa::importeExit(controls::DBEdit *left, controls::DBEdit *other)
{
    if (focusGoesToCancel())
        return;
    engine::Table *t = table();
    // For example, typing 50 in Entrada and leaving sets Salida to 0 and disables it, while
    // leaving Entrada at 0 enables Salida again.
    const bool importe = t->field(left->fieldName()).asFloat() != 0;
    if (importe && t->editing())
        t->field(other->fieldName()).setValue(0.0);
    other->setEnabled(!importe);
    // Left with Enter: the focus goes on past the field (and past a field just disabled).
    if (core::pulsoenter) {
        core::pulsoenter = false;
        const QWidget *f = QApplication::focusWidget();
        // Moves on only when the focus is still on the edit just left, is nowhere, or sits on a
        // disabled widget. A focus that already went elsewhere is kept.
        if (!f || f == left || !f->isEnabled())
            focusNextChild();
    }
}

void Tdlgcaixa::debeExit() { importeExit(debe, Haber); }
void Tdlgcaixa::HaberExit() { importeExit(Haber, debe); }

bool Tdlgcaixa::closeRecord(int r)
{
    // OK checks the account and the payment method even when their edits were never left.
    if (r == QDialog::Accepted && (!cuentaExit() || !checkLookup(fpago)))
        return false;
    // When the base window does not close the record, for instance because the post failed, the
    // focus goes back to the account.
    if (core::TWndDatos::closeRecord(r))
        return true;
    cuenta->setFocus();
    return false;
}

} // namespace billing
