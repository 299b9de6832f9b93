#pragma once
// "Previsión ingresos": what one charging of each kind brings in, by way of payment and
// periodicity (opened from the member browser).

#include <QDialog>

class QLabel;
class QPushButton;

namespace billing {

class Tdlgprevision : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgprevision(QWidget *parent = nullptr);

    QPushButton *Button1 = nullptr;
    void Button1Click();

    // The result label of a way of payment ("efectivo", "banco") and periodicity; the
    // totals are "totalefectivo", "totalbanco", the counts "nefectivo", "nbanco".
    QLabel *resultado(const QString &name) const;
};

} // namespace billing
