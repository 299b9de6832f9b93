#pragma once
// TFormatConversionForm: the format a picture is converted to, with quantizing and dithering.

#include "imagenes/picture.h"
#include "smalldialog.h"

#include <QList>

class QCheckBox;
class QRadioButton;

namespace imagenes {

class TFormatConversionForm : public SmallDialog {
public:
    // The picture's own format is offered disabled.
    explicit TFormatConversionForm(Formato actual, QWidget *parent = nullptr);
    // The format chosen; none chosen means true colour.
    Formato formato() const;
    bool cuantiza() const;
    bool difumina() const;

private:
    QList<QRadioButton *> options_;
    QCheckBox *quantize_;
    QCheckBox *dither_;
};

} // namespace imagenes
