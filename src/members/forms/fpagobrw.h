#pragma once
// Payment methods ("Formas de pago"): the browse window and the payment-method picker of
// `selfpago`. With `fpagocobro` set the picker lists only the methods whose collections go
// into the cash book.

#include "core/forms/browse.h"

namespace members {

class Tbrwfpag : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwfpag(QWidget *parent = nullptr);

    void indiceClick() override;
    void claveChange(const QString &text) override;
    void nuevoClick() override;
    void DBGrid1DblClick() override;
};

} // namespace members
