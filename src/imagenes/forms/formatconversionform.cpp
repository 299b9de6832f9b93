/*
 * Builds a group of radio buttons, one for each Formato value from 0 to ColorVerdadero, plus check
 * boxes for quantizing and dithering. The accessors read the widgets directly, so they give the
 * state at the moment they are called.
 */
#include "formatconversionform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace imagenes {

TFormatConversionForm::TFormatConversionForm(Formato actual, QWidget *parent)
    : SmallDialog(QStringLiteral("FormatConversionForm"), QStringLiteral("Conversión de formatos"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("Formato"), this);
    box->setObjectName(QStringLiteral("Formatos"));
    auto *v = new QVBoxLayout(box);
    // A button's position in options_ equals its enum value, and formato() relies on this to map a
    // checked button back to a Formato.
    for (int f = 0; f <= int(Formato::ColorVerdadero); ++f) {
        auto *r = new QRadioButton(nombreFormato(Formato(f)), box);
        r->setObjectName(QStringLiteral("Formato%1").arg(f));
        // The current format cannot be chosen. No button is checked at first.
        r->setEnabled(Formato(f) != actual);
        v->addWidget(r);
        options_ << r;
    }
    grid()->addWidget(box, 0, 0, 1, 2);
    quantize_ = new QCheckBox(QStringLiteral("&Quantize"), this);
    quantize_->setObjectName(QStringLiteral("Quantize"));
    dither_ = new QCheckBox(QStringLiteral("Floyd Steinberg &Dither"), this);
    dither_->setObjectName(QStringLiteral("Dither"));
    grid()->addWidget(quantize_, 1, 0, 1, 2);
    grid()->addWidget(dither_, 2, 0, 1, 2);
}

Formato TFormatConversionForm::formato() const
{
    for (int f = 0; f < options_.size(); ++f)
        if (options_[f]->isChecked())
            return Formato(f);
    // When no button is checked, the result is true colour.
    return Formato::ColorVerdadero;
}

bool TFormatConversionForm::cuantiza() const
{
    return quantize_->isChecked();
}

bool TFormatConversionForm::difumina() const
{
    return dither_->isChecked();
}

} // namespace imagenes
