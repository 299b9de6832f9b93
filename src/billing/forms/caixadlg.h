#pragma once
// "Movimientos de caja": one cash-book line, put in edit or insert state by the caller.
// The account is a ledger account ("Cuenta contable" ticked) or a member's "43"
// sub-account; an amount in "Entrada" blanks and locks "Salida" and the other way round.

#include "core/forms/dialog.h"

class QCheckBox;
class QPushButton;

namespace controls {
class DBCheckBox;
class DBEdit;
}

namespace billing {

class Tdlgcaixa : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcaixa(QWidget *parent = nullptr);

    controls::DBEdit *fecha = nullptr, *cuenta = nullptr, *nomcta = nullptr, *concepto = nullptr, *debe = nullptr,
                     *Haber = nullptr, *fpago = nullptr, *nomfpago = nullptr;
    QCheckBox *tipocta = nullptr;
    controls::DBCheckBox *vnegro = nullptr;
    QPushButton *bccli = nullptr, *buscafp = nullptr;

    // The handlers, public for the keyboard rules and tests.
    void tipoctaClick();
    // F2 or bccli: the ledger-account picker or the member picker, by "Cuenta contable".
    void bccliClick();
    // Leaving the account; false (message shown, focus back) when it is not valid.
    bool cuentaExit();
    // Leaving an amount: a non-zero one blanks and disables the other.
    void debeExit();
    void HaberExit();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool closeRecord(int r) override;

private:
    void importeExit(controls::DBEdit *left, controls::DBEdit *other);
    bool focusGoesToCancel() const;
    bool shown_ = false;
};

} // namespace billing
