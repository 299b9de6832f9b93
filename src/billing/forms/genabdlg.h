#pragma once
// "Generar recibos para cobro de domiciliaciones": the month's receipts of the members
// who pay by bank, with the pending entries the remittance sends to the bank.

#include "billing/forms/generaciondlg.h"

class QButtonGroup;

namespace billing {

class Tdlggenab : public TdlgGeneracion {
    Q_OBJECT
public:
    explicit Tdlggenab(QWidget *parent = nullptr);

    QGroupBox *calendario = nullptr; // the month charged, "Octubre" first
    QButtonGroup *meses = nullptr;
    // The month of an item of `calendario` (item 0 is October), 1..12; 0 for none.
    static int mesDeItem(int item);
    static int itemDeMes(int month);

protected:
    bool preparar(Generacion &g) override;
};

} // namespace billing
