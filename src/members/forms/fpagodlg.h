#pragma once
// The edit dialog of a payment method: its kind of deferment decides which amounts,
// days and instalments can be typed.

#include "core/forms/dialog.h"

namespace controls {
class DBRadioGroup;
}

namespace members {

class Tdlgfpago : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgfpago(QWidget *parent = nullptr);

    // Enables the edits that the kind shown ("F", "P", "Z") uses.
    void habilitar();

protected:
    void showEvent(QShowEvent *e) override;

private:
    controls::DBRadioGroup *tipo_ = nullptr;
    QWidget *importe_ = nullptr, *dias_ = nullptr, *plazos_ = nullptr;
    QList<QWidget *> aplazos_;
};

} // namespace members
