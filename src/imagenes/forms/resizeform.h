#pragma once
// TResizeForm ("Resize"): the new width and height, and the filter and destination format of an
// interpolated resize.

#include "imagenes/transforms.h"
#include "smalldialog.h"

#include <QImage>

class QCheckBox;
class QComboBox;

namespace imagenes {

class TResizeForm : public SmallDialog {
public:
    explicit TResizeForm(const QImage &image, QWidget *parent = nullptr);
    // Valid after OK.
    int ancho() const { return ancho_; }
    int alto() const { return alto_; }
    bool interpolado() const;
    Filtro filtro() const;
    Formato destino() const;

protected:
    bool check() override;

private:
    QLineEdit *width_, *height_;
    QCheckBox *interpolated_;
    QComboBox *filter_, *format_;
    int ancho_ = 0, alto_ = 0;
};

} // namespace imagenes
