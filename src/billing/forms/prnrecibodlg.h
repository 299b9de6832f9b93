#pragma once
// "Impresión de recibos socios cobro efectivo": previews through the stored receipt layout
// every receipt of one issue date or every receipt of one member.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {
class DateField;
}

namespace billing {

class Tprnrecibodlg : public QDialog {
    Q_OBJECT
public:
    explicit Tprnrecibodlg(QWidget *parent = nullptr);

    QGroupBox *eleccion = nullptr;
    QRadioButton *porFechaOpcion = nullptr, *porSocioOpcion = nullptr;
    QGroupBox *porfecha = nullptr, *porcliente = nullptr;
    reports::DateField *mfecha = nullptr;
    QLineEdit *codcli = nullptr, *nomcli = nullptr;
    QPushButton *bcli1 = nullptr, *imprimir = nullptr, *cancelar = nullptr;
    QLabel *imagen = nullptr; // the decorative picture: a receipt form to be collected

    // The handlers, public so that keys and tests can run them.
    void eleccionClick();
    void bcli1Click();
    void codcliExit();
    void imprimirClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace billing
