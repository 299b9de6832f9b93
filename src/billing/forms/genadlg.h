#pragma once
// "Generar recibos para cobro en efectivo": receipts collected at the desk, the month's fee
// of the members who pay in cash or a fixed amount for every active member.

#include "billing/forms/generaciondlg.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace billing {

class Tdlggens : public TdlgGeneracion {
    Q_OBJECT
public:
    explicit Tdlggens(QWidget *parent = nullptr);

    QLineEdit *mcomen = nullptr;   // the receipt concept
    QGroupBox *vcobro = nullptr;   // " Cobro ": activity prices or a fixed amount
    QButtonGroup *cobro = nullptr;
    QLineEdit *fijo = nullptr;     // the fixed amount
    QCheckBox *vclase = nullptr;   // copy the activity names onto the receipts

    void vcobroClick();

protected:
    bool preparar(Generacion &g) override;
};

} // namespace billing
