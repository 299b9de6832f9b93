#pragma once
// TCropForm: the four margins of "Expandir - Contraer".

#include "imagenes/transforms.h"
#include "smalldialog.h"

namespace imagenes {

class TCropForm : public SmallDialog {
public:
    // The margins must leave some of this picture.
    explicit TCropForm(const QImage &image, QWidget *parent = nullptr);
    // The margins typed (valid after OK).
    Margenes margenes() const { return margenes_; }

protected:
    bool check() override;

private:
    QLineEdit *izquierda_, *arriba_, *derecha_, *abajo_;
    QImage image_;
    Margenes margenes_;
};

} // namespace imagenes
