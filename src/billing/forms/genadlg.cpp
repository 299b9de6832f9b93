/*
 * Builds the cash-receipt generation options on top of the base generation dialog. The options are
 * the concept text, a choice between activity prices and a fixed amount, and whether activity
 * names go on the receipts. `preparar` copies them into `Generacion`, and it rejects an unreadable
 * or negative fixed amount before the base dialog runs anything.
 */
#include "billing/forms/genadlg.h"

#include "controls/asker.h"
#include "controls/fieldtext.h"
#include "controls/syscolours.h"
#include "core/routines.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace billing {

Tdlggens::Tdlggens(QWidget *parent) : TdlgGeneracion(QStringLiteral("Generar recibos para cobro en efectivo"), parent)
{
    setObjectName(QStringLiteral("Tdlggens"));
    // Renames the base dialog's progress label.
    setEtiquetaName(QStringLiteral("Label4"));
    mcomen = new QLineEdit(this);
    mcomen->setObjectName(QStringLiteral("mcomen"));
    mcomen->setMaxLength(40);
    // The default concept names the current month. It can be changed before generating.
    mcomen->setText(QStringLiteral("CUOTA MES DE ") + core::nombremes(QDate::currentDate().month()));
    opciones()->addWidget(new QLabel(QStringLiteral("Concepto")), 0, 0);
    opciones()->addWidget(mcomen, 0, 1);

    vcobro = new QGroupBox(QStringLiteral(" Cobro "), this);
    vcobro->setObjectName(QStringLiteral("vcobro"));
    auto *cl = new QGridLayout(vcobro);
    cobro = new QButtonGroup(this);
    auto *precio = new QRadioButton(QStringLiteral("Precio actividades / clases"), vcobro);
    precio->setObjectName(QStringLiteral("vcobro0"));
    auto *importe = new QRadioButton(QStringLiteral("Importe Fijo"), vcobro);
    importe->setObjectName(QStringLiteral("vcobro1"));
    cobro->addButton(precio, 0);
    cobro->addButton(importe, 1);
    precio->setChecked(true);
    cl->addWidget(precio, 0, 0);
    cl->addWidget(importe, 0, 1);
    fijo = new QLineEdit(this);
    fijo->setObjectName(QStringLiteral("fijo"));
    // The default uses a comma as the decimal separator, as typed amounts do.
    fijo->setText(QStringLiteral("0,00"));
    fijo->setAlignment(Qt::AlignRight);
    // unused (the fee comes from the activities) it takes the inactive caption colour
    controls::setDisabledBackground(fijo, controls::inactiveCaptionColour());
    cl->addWidget(fijo, 1, 1);
    opciones()->addWidget(vcobro, 1, 0, 1, 2);

    vclase = new QCheckBox(QStringLiteral("Visualizar actividades / clases en los recibos"), this);
    vclase->setObjectName(QStringLiteral("vclase"));
    vclase->setChecked(true);
    opciones()->addWidget(vclase, 2, 0, 1, 2);

    connect(cobro, &QButtonGroup::idClicked, this, [this] { vcobroClick(); });
    // Called once here so that `fijo` starts disabled, matching the checked price option.
    vcobroClick();
}

// Only id 1, "Importe Fijo", enables the amount field.
void Tdlggens::vcobroClick() { fijo->setEnabled(cobro->checkedId() == 1); }

bool Tdlggens::preparar(Generacion &g)
{
    g.tipo = TipoGeneracion::Efectivo;
    g.concepto = mcomen->text();
    g.conActividades = vclase->isChecked();
    g.importeFijo = cobro->checkedId() == 1;
    if (g.importeFijo) {
        // read as the amount fields read a typed amount: "12.50" and "12,50" alike
        bool ok = false;
        // `ok` reports whether the text parsed. An invalid variant is also treated as a failure.
        const QVariant importe = controls::numberFromText(fijo->text(), engine::FieldType::Float, &ok);
        ok = ok && importe.isValid();
        // An unreadable amount becomes 0 and shows "Importe no válido". A negative one, for
        // example "-5", shows the negative message. Zero is accepted. Returning false stops the
        // base dialog before any check or run.
        g.fijo = ok ? importe.toDouble() : 0;
        if (!ok || g.fijo < 0) {
            controls::Asker::instance().tell(ok ? QStringLiteral("El importe fijo no puede ser negativo")
                                                : QStringLiteral("Importe no válido"),
                                             QStringLiteral("Aviso"), controls::Icon::Warning);
            fijo->setFocus();
            return false;
        }
    }
    return true;
}

} // namespace billing
