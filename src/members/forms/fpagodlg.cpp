/*
 * Edits one row of the dm1 fpago table: code, name, a deferment kind stored as "F", "P" or "Z", a
 * fixed amount, days, instalments, five percent/days deferment pairs, an account and a cash-book
 * flag. The edits that depend on the kind are kept in importe_, dias_, plazos_ and aplazos_.
 * habilitar switches them on or off from the radio index, both when the dialog is shown and
 * whenever the choice changes.
 */
#include "fpagodlg.h"

#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/dbradiogroup.h"
#include "controls/syscolours.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace members {

namespace {

controls::DBEdit *edit(QWidget *parent, engine::DataSet *ds, const QString &field)
{
    // Object names follow the field, lowercased with a "v" in front: "Importefijo" gives
    // "vimportefijo".
    auto *e = new controls::DBEdit(QStringLiteral("v") + field.toLower(), parent);
    e->bind(ds, field);
    return e;
}

} // namespace

Tdlgfpago::Tdlgfpago(QWidget *parent) : core::TWndDatos(core::dm1->fpago, parent)
{
    setWindowTitle(QStringLiteral("Formas de pago"));
    engine::Table *fp = core::dm1->fpago;
    auto *vcodigo = edit(this, fp, QStringLiteral("Codigo"));
    auto *vnombre = edit(this, fp, QStringLiteral("Nombre"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    body()->addLayout(form);

    tipo_ = new controls::DBRadioGroup(QStringLiteral("tipo"), QStringLiteral(" Tipo de aplazamiento "), this);
    tipo_->setItems({QStringLiteral("Importe fijo"), QStringLiteral("Importe porcentual"), QStringLiteral("Pagos a plazos")},
                    {QStringLiteral("F"), QStringLiteral("P"), QStringLiteral("Z")});
    tipo_->bind(fp, QStringLiteral("Tipo"));
    body()->addWidget(tipo_);

    auto *amounts = new QFormLayout;
    importe_ = edit(this, fp, QStringLiteral("Importefijo"));
    dias_ = edit(this, fp, QStringLiteral("Dias"));
    plazos_ = edit(this, fp, QStringLiteral("Plazos"));
    amounts->addRow(QStringLiteral("Importe fijo"), importe_);
    amounts->addRow(QStringLiteral("Días"), dias_);
    amounts->addRow(QStringLiteral("Plazos"), plazos_);
    body()->addLayout(amounts);

    auto *box = new QGroupBox(QStringLiteral(" Aplazamientos "));
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("% Importe")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Días")), 0, 2);
    // Rows 1 to 5 of the grid hold Porcenapla1..5 beside Diasapla1..5. aplazos_ collects them in
    // pairs (p1, d1, p2, d2 and so on), ten edits in all.
    for (int i = 1; i <= 5; ++i) {
        auto *p = edit(this, fp, QStringLiteral("Porcenapla%1").arg(i));
        auto *d = edit(this, fp, QStringLiteral("Diasapla%1").arg(i));
        grid->addWidget(new QLabel(QStringLiteral("#%1").arg(i)), i, 0);
        grid->addWidget(p, i, 1);
        grid->addWidget(d, i, 2);
        aplazos_ << p << d;
    }
    body()->addWidget(box);

    auto *rest = new QFormLayout;
    rest->addRow(QStringLiteral("Cuenta contable"), edit(this, fp, QStringLiteral("Contable")));
    auto *caja = new controls::DBCheckBox(QStringLiteral("caja"), QStringLiteral("Añadir a caja"), this);
    caja->bind(fp, QStringLiteral("Caja"));
    rest->addRow(QString(), caja);
    body()->addLayout(rest);

    // the edits a payment kind does not use are shown in the grey text colour
    for (QWidget *w : QList<QWidget *>{importe_, dias_, plazos_} + aplazos_)
        controls::setDisabledBackground(w, controls::grayTextColour());

    setKeyEdit(vcodigo, true, QStringLiteral("Codigo no válido"));
    setNameEdit(vnombre);
    connect(tipo_, &controls::DBRadioGroup::itemChanged, this, [this] { habilitar(); });
}

void Tdlgfpago::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // habilitar runs on every show, so the enabled edits match the kind stored in the record the
    // dialog opens on, not only later changes of the radio group.
    habilitar();
}

void Tdlgfpago::habilitar()
{
    const int kind = tipo_->itemIndex(); // -1: none chosen, every edit as designed
    // With no item chosen, the edits keep whatever enabled state they already had.
    if (kind < 0)
        return;
    // Worked cases: index 0 ("F") enables Importe fijo and Días. Index 1 ("P") enables only the
    // ten deferment edits. Index 2 ("Z") enables Días and Plazos. Every edit not named for the
    // kind is disabled.
    importe_->setEnabled(kind == 0);
    dias_->setEnabled(kind == 0 || kind == 2);
    plazos_->setEnabled(kind == 2);
    for (QWidget *w : aplazos_)
        w->setEnabled(kind == 1);
}

} // namespace members
