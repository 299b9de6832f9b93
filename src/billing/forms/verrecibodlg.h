#pragma once
// "Visualización de recibos": the current receipt of the receipts table drawn over the
// blank receipt form, the outstanding one or the paid one.

#include "core/forms/dialog.h"

class QLabel;

namespace billing {

class Tverrecibodlg : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tverrecibodlg(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    // The form file shown (empty when it could not be loaded).
    QString forma() const { return forma_; }

private:
    QString forma_;
};

} // namespace billing
