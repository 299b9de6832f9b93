#pragma once
// The sales invoices browser (Tbrwfcli): the invoices of one series, of all, or of one
// customer, with the current invoice's delivery notes and their lines below; new
// hand-made invoices, viewing, undoing an invoice with everything its booking wrote,
// printing it, its payment receipt, its accounting state and sending it by e-mail.

#include "core/forms/browse.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace controls {
class DBGrid;
}

namespace commercial {

core::BrowseSetup fcliBrowseSetup();

class Tbrwfcli : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwfcli(QWidget *parent = nullptr);

    QLineEdit *codcliente() const { return codcliente_; }
    QLineEdit *nomcliente() const { return nomcliente_; }
    QComboBox *series() const { return series_; }
    QLineEdit *tfactura() const { return clave_; }

    void seriesClick();
    bool codclienteExit();
    void bclienteClick();
    void btodasClick();
    void claveChange(const QString &text) override;
    void indiceClick() override;
    void nuevoClick() override;
    void editarClick() override;
    void borrarClick() override;
    void imprimiralbClick();
    void ireciboClick();
    void bestadoClick();
    void ToolbarButton971Click();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // On an invoice (stepping back from the end); false when there is none.
    bool enFactura();
    void filtrarCliente(double codigo);
    double cliente() const;

    QLineEdit *codcliente_ = nullptr, *nomcliente_ = nullptr;
    QComboBox *series_ = nullptr;
    QToolButton *imprimiralb_ = nullptr, *bestado_ = nullptr, *irecibo_ = nullptr, *email_ = nullptr;
    controls::DBGrid *notas_ = nullptr, *lineas_ = nullptr;
    bool placed_ = false;
};

void registerInvoices();

} // namespace commercial
