#pragma once
// `Tcalcinterdlg`: the repayment table of a loan with a constant monthly payment.

#include <QDialog>

class QLineEdit;
class QDoubleSpinBox;
class QTreeWidget;

namespace core {

class Tcalcinterdlg : public QDialog {
    Q_OBJECT
public:
    explicit Tcalcinterdlg(QWidget *parent = nullptr);
    void calcular();
    void borrar();

private:
    QLineEdit *capital_ = nullptr;
    QDoubleSpinBox *interes_ = nullptr;
    QLineEdit *anyos_ = nullptr;
    QTreeWidget *lista_ = nullptr;
};

} // namespace core
