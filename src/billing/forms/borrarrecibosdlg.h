#pragma once
// "Borrar recibos": deletes a block of series "A" receipts by number with everything
// booked for them, after saying how many go.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace billing {

class Tdlgborrarrecibos : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgborrarrecibos(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // "Desde"
    QLineEdit *Edit2 = nullptr; // "Hasta"
    QPushButton *Button1 = nullptr;

    void Button1Click();
};

} // namespace billing
