#pragma once
// The sales invoice dialog (Tdlgfactura) over the module's invoice record: a hand-made
// invoice whose notes are chosen here, the invoice of one delivery note, or an invoice
// shown read-only. Accepting books it and keeps the dialog open for printing.

#include "core/forms/dialog.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace controls {
class DBEdit;
class DBComboBox;
}

namespace commercial {

class Tdlgfactura : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgfactura(QWidget *parent = nullptr);

    void serieClick();
    void ianticipoExit();
    void icobro1Exit();
    void balbarClick();
    void buscafpClick(int k); // 1, 2: methods to the cash desk only; 3: any
    void imprimefraClick();
    bool reservada() const { return reservada_; }
    bool viendo() const { return viendo_; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool closeRecord(int r) override;

private:
    // the payment method found for that edit must go to the cash desk
    void fpagoCaja(engine::DataSet &fpago, QLineEdit *edit);
    void ponerTasas();
    bool quedaParaSegundo() const;
    void abreSegundoPago();

    controls::DBComboBox *serie_ = nullptr;
    controls::DBEdit *codcli_ = nullptr, *cfpago1_ = nullptr, *cfpago2_ = nullptr, *cfpago3_ = nullptr;
    controls::DBEdit *icobro1_ = nullptr, *icobro2_ = nullptr, *ianticipo_ = nullptr;
    QLabel *lanticipo_ = nullptr;
    QPushButton *bccli_ = nullptr, *buscafp1_ = nullptr, *buscafp2_ = nullptr, *buscafp3_ = nullptr;
    QPushButton *balbar_ = nullptr, *imprimefra_ = nullptr;
    QList<QWidget *> grupos_;
    // the rates of the notes chosen (series A and C take them; B none)
    std::array<double, 3> iva_{}, re_{};
    double clienteAlEntrar_ = 0;
    double clienteNotas_ = 0; // the customer whose notes are chosen
    bool viendo_ = false;
    bool reservada_ = false; // booked: the dialog stays open for printing
    QString serieReservada_;  // the invoice booked
    double facturaReservada_ = 0;
};

void registerInvoiceDialog();

} // namespace commercial
