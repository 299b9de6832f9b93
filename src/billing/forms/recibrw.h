#pragma once
// "Recibos de socios - Efectivo": every member receipt, found by number or listed for one
// member; a receipt still pending opens in the receipt dialog; deleting a receipt takes
// its pending entries, collections and cash-book lines with it (never another member's or
// customer's receipt of the same number); printing and e-mail go through the stored
// receipt layout.

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {
class DBGrid;
class DBNavigator;
}
namespace engine {
class Table;
}

namespace billing {

struct ReciboElegido;

class Tbrwreci : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwreci(QWidget *parent = nullptr);

    // The handlers, public so that keys and tests can run them.
    void indiceClick();
    void mremesaExit();
    void codcliExit();
    void bclienteClick();
    void btodosClick();
    void editarClick();
    void reciboClick();
    void borrarClick();
    void imprimirClick();
    void bemailClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrarSocio(double codigo, const QString &nombre);
    void soloSocio(double codigo);
    bool enRecibo(); // repositions; false at the end of data
    // The table shows only that receipt; stands on it again.
    void soloElRecibo(const ReciboElegido &r);
    void alRecibo(const ReciboElegido &r);
    engine::Table *t_;
    QComboBox *indice_;
    QLineEdit *mserie_, *mremesa_, *codcli_, *nomcli_;
    QPushButton *bcliente_, *btodos_;
    QToolButton *recibo_, *bemail_;
    controls::DBGrid *grid_;
    controls::DBNavigator *nav_;
    bool shown_ = false;
};

} // namespace billing
