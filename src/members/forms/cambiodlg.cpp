/*
 * Changes a member's code. The user types or picks the current code, which shows the member's name
 * beside it, and types the new code. Leaving either code edit triggers a deferred check. Aceptar
 * runs cambiar, which checks both codes, refuses a new code that is already taken, asks for
 * confirmation and calls cambiarCodigoSocio, which also reports whether the photo could be
 * renamed. The dialog stays open after a change. Whenever it closes, VistasDelModulo::reponer
 * runs.
 */
#include "cambiodlg.h"

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "members/cambiocodigo.h"
#include "members/memberrules.h"
#include "core/datamodule/views.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

const QString kAtencion = QStringLiteral("Atención");

// A typed code: a whole number above 0, or 0 when the text is not one.
double codeOf(const QLineEdit *e)
{
    // For example, " 42 " gives 42, while "0", "-3", "abc" or an empty field give 0.
    bool ok = false;
    const qlonglong v = e->text().trimmed().toLongLong(&ok);
    return ok && v > 0 ? double(v) : 0;
}

// Messages in this dialog are titled "Atención", with a warning icon unless another icon is given.
void tell(const QString &text, controls::Icon icon = controls::Icon::Warning)
{
    controls::Asker::instance().tell(text, kAtencion, icon);
}

} // namespace

Tdlgcambio::Tdlgcambio(QWidget *parent) : QDialog(parent), vistas_(std::make_unique<core::VistasDelModulo>())
{
    setObjectName(QStringLiteral("Tdlgcambio"));
    setWindowTitle(QStringLiteral("Cambiar codigo socio"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // One validator, limited to 0..999999999, is shared by both code edits. The validator itself
    // admits 0, so codeOf's "above 0" rule is what rejects it.
    auto *validator = new QIntValidator(0, 999999999, this);

    mref_ = new QLineEdit(this);
    mref_->setObjectName(QStringLiteral("mref"));
    mref_->setValidator(validator);
    auto *bref = new QToolButton(this);
    bref->setObjectName(QStringLiteral("bref"));
    bref->setText(QStringLiteral("..."));
    bref->setFocusPolicy(Qt::NoFocus);
    edit2_ = new QLineEdit(this);
    edit2_->setObjectName(QStringLiteral("Edit2"));
    edit2_->setReadOnly(true);
    edit2_->setFocusPolicy(Qt::NoFocus);
    edit2_->setStyleSheet(QStringLiteral("background-color: #ffffe1;")); // clInfoBk
    auto *actual = new QHBoxLayout;
    actual->addWidget(mref_);
    actual->addWidget(bref);
    actual->addWidget(edit2_, 1);
    form->addRow(QStringLiteral("Código actual"), actual);

    mref1_ = new QLineEdit(this);
    mref1_->setObjectName(QStringLiteral("mref1"));
    mref1_->setValidator(validator);
    form->addRow(QStringLiteral("Nuevo código"), mref1_);
    lay->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("aceptar"));
    cancelar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cancelar_->setObjectName(QStringLiteral("cancelar"));
    buttons->addStretch();
    buttons->addWidget(aceptar);
    buttons->addWidget(cancelar_);
    lay->addLayout(buttons);

    // The filter lets eventFilter see each code edit losing the focus.
    mref_->installEventFilter(this);
    mref1_->installEventFilter(this);
    connect(bref, &QToolButton::clicked, this, &Tdlgcambio::elegirSocio);
    connect(aceptar, &QPushButton::clicked, this, [this] { cambiar(); });
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
}

Tdlgcambio::~Tdlgcambio() = default;

// reponer runs on every close path before the base class ends the dialog.
void Tdlgcambio::done(int r)
{
    vistas_->reponer();
    QDialog::done(r);
}

void Tdlgcambio::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // members are read by code in the table's file: the member table keeps the order an
    // open member browser gave it
    mref_->clear();
    edit2_->clear();
    mref1_->clear();
    mref_->setFocus();
}

// Counts the mouse being over Cerrar as well, so leaving a code edit to close the dialog raises no
// warning first.
bool Tdlgcambio::focusGoesToCerrar() const { return focusWidget() == cancelar_ || cancelar_->underMouse(); }

bool Tdlgcambio::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && isVisible() && (watched == mref_ || watched == mref1_)) {
        // The check is deferred until the focus has moved, so focusWidget() names the new owner.
        // It is skipped when the dialog has been hidden, when heading for Cerrar, or when the
        // focus has returned to the same edit. The new-code check is also skipped when
        // core::controlanterior returns true for the name of the widget that now has the focus.
        // The event is always passed on.
        QTimer::singleShot(0, this, [this, watched] {
            if (!isVisible() || focusGoesToCerrar())
                return;
            if (watched == mref_ && focusWidget() != mref_)
                comprobarActual();
            else if (watched == mref1_ && focusWidget() != mref1_ && !core::controlanterior(mref1_, focusWidget()
                                                                                               ? focusWidget()->objectName()
                                                                                               : QString()))
                comprobarNuevo();
        });
    }
    return QDialog::eventFilter(watched, event);
}

bool Tdlgcambio::comprobarActual()
{
    // The name is cleared first so that a stale name never stays next to a code that fails. A zero
    // code, a missing data module or an unknown code all warn, return the focus to the edit and
    // give false.
    edit2_->clear();
    engine::Table *al = core::dm1 ? core::dm1->alumnos : nullptr;
    const double code = codeOf(mref_);
    if (al && code > 0) {
        const QVariant name = al->lookupInFile({QStringLiteral("Codigo")}, {code}, {QStringLiteral("Nombre")}).value(0);
        if (name.isValid()) {
            edit2_->setText(name.toString());
            return true;
        }
    }
    tell(QStringLiteral("Código no existe"));
    mref_->setFocus();
    return false;
}

bool Tdlgcambio::comprobarNuevo()
{
    // Only the form is checked here. Whether the code is already taken is checked later, in
    // cambiar.
    if (codeOf(mref1_) > 0)
        return true;
    tell(QStringLiteral("Código no válido"));
    mref1_->setFocus();
    return false;
}

void Tdlgcambio::elegirSocio()
{
    // selalumno is reset before the browser opens, so a nonzero value afterwards means a member
    // was picked. The name is read from the alumnos row current at that point.
    core::selalumno = 0;
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    if (core::selalumno != 0 && core::dm1) {
        mref_->setText(QString::number(qint64(core::selalumno)));
        edit2_->setText(core::dm1->alumnos->field(QStringLiteral("Nombre")).asString());
    }
    mref_->setFocus();
}

bool Tdlgcambio::cambiar()
{
    // The steps run in order: a change already done, the new code's form, the current code's
    // existence, the new code being free, and then the user's confirmation. cambioYaHecho runs on
    // the raw codes, which may still be 0.
    if (!core::dm1)
        return false;
    engine::Database &db = core::dm1->database();
    // this desk's own change, whose answer was lost, is not done twice nor blamed on anyone
    if (const QString hecho = cambioYaHecho(db, codeOf(mref_), codeOf(mref1_)); !hecho.isEmpty()) {
        tell(hecho);
        return false;
    }
    if (!comprobarNuevo())
        return false;
    if (!comprobarActual())
        return false;
    const double from = codeOf(mref_);
    const double to = codeOf(mref1_);
    QString taken;
    try {
        taken = codigoOcupado(db, to);
    } catch (const engine::DbError &e) {
        // A failed lookup is treated like a taken code: its message is shown and nothing is
        // changed.
        taken = e.message();
    }
    if (!taken.isEmpty()) {
        tell(taken + QStringLiteral("\rNo se ha cambiado el código."));
        mref1_->setFocus();
        return false;
    }
    if (controls::Asker::instance().ask(QStringLiteral("¿Seguro que quiere cambiarlo?"), kAtencion,
                                        controls::Icon::Question, {controls::Button::Yes, controls::Button::No},
                                        controls::Button::No)
        != controls::Button::Yes)
        return false;
    bool photoFailed = false;
    const QString reason = cambiarCodigoSocio(db, from, to, core::dirfotosoc, &photoFailed);
    if (!reason.isEmpty()) {
        // "-" means failure with no message to show. Any other reason is shown. In both cases the
        // dialog stays open.
        if (reason != QLatin1String("-"))
            tell(reason);
        return false;
    }
    // the windows on the members show the new code
    core::dm1->refrescartablas();
    // The code change stands even when the photo was not renamed; the message names the file it
    // should have had, nombreFoto(to).
    if (photoFailed)
        tell(QStringLiteral("El código se ha cambiado, pero la fotografía no se ha podido renombrar a %1.")
                 .arg(nombreFoto(to)));
    return true;
}

} // namespace members
