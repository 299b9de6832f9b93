#pragma once
// "Movimientos de caja": the cash-book lines of one day, added, changed, deleted and
// marked as passed to accounting here. The window's placement and its grid are kept in the
// layout file between runs.

#include <QWidget>

class QDateEdit;
class QToolButton;

namespace controls {
class DBGrid;
class DBNavigator;
}
namespace engine {
class Table;
}

namespace billing {

class Tbrwcaixa : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwcaixa(QWidget *parent = nullptr);
    ~Tbrwcaixa() override;

    QDateEdit *mfecha = nullptr;
    controls::DBGrid *DBGrid1 = nullptr;
    controls::DBNavigator *navegador = nullptr;
    QToolButton *nuevo = nullptr, *borrar = nullptr, *editar = nullptr, *bestado = nullptr, *bsalir = nullptr;

    // The day shown: the table restricted to it, on its first line.
    void mfechaChange();
    void nuevoClick();
    void editarClick();
    void borrarClick();
    // "Cambiar estado contable": "S" becomes "N", anything else "S".
    void bestadoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    engine::Table *t_;
    bool shown_ = false;
};

} // namespace billing
