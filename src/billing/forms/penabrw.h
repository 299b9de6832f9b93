#pragma once
// "Cobros pendientes": the pending member receipts of every member or of one, with the
// balance still pending over all of them; entries are entered, corrected, deleted and
// collected here. The window's placement and its grid are kept between runs.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class DBGrid;
class DBNavigator;
}
namespace engine {
class Table;
}

namespace billing {

class Tbrwpena : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwpena(QWidget *parent = nullptr);
    ~Tbrwpena() override;

    QLineEdit *codcli = nullptr, *nomcli = nullptr;
    QPushButton *bcliente = nullptr, *btodos = nullptr, *cobros = nullptr, *bsalir = nullptr;
    QPushButton *nuevo = nullptr, *borrar = nullptr, *editar = nullptr, *cobrar = nullptr;
    QLabel *saldo = nullptr;
    controls::DBGrid *DBGrid1 = nullptr;
    controls::DBNavigator *navegador = nullptr;

    // The balance pending over every member's entries.
    void calculasaldo();
    // The member typed in codcli: its entries only (0: everybody's). False when there is no
    // such member ("Socio no existe", focus back).
    bool codcliExit();
    void bclienteClick();
    void btodosClick();
    void nuevoClick();
    void editarClick();
    void borrarClick();
    void cobrarClick();
    void cobrosClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool entradaActual();
    engine::Table *t_;
    bool shown_ = false;
};

} // namespace billing
