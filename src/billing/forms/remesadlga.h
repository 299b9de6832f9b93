#pragma once
// "Remesa soporte magnético": the centre's account that presents the remittance, the
// pending direct-debit entries with the member's bank data, chosen one by one or all
// (+ - * / in the grid and their buttons), and on Aceptar the Norma 19 file with, when
// "Marcar" is ticked, the collections booked and the listing previewed.

#include "billing/remesa.h"
#include "core/forms/dialog.h"

#include <QColor>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace controls {
class DBGrid;
class DBEdit;
}
namespace engine {
class Table;
}

namespace billing {

class PresentadorRemesa;

class Tremesadlga : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tremesadlga(QWidget *parent = nullptr);
    ~Tremesadlga() override;

    PresentadorRemesa *presentador = nullptr;
    QComboBox *tipoproc = nullptr;
    QLineEdit *fichero = nullptr;
    QLineEdit *unidad = nullptr; // the folder the file goes to
    QToolButton *bunidad = nullptr;
    QLineEdit *nremesa = nullptr;
    QDateEdit *fechapresenta = nullptr;
    QRadioButton *norma19 = nullptr, *norma34 = nullptr;
    QCheckBox *marcar = nullptr, *impresion = nullptr;
    controls::DBGrid *DBGrid1 = nullptr;
    QPushButton *nuevo = nullptr, *borrar = nullptr, *todos = nullptr, *ninguno = nullptr;
    QLabel *mensaje = nullptr, *totalremesa = nullptr;

    engine::Table *pd() const { return pd_.get(); }
    const SeleccionRemesa &seleccion() const { return seleccion_; }

    void nuevoClick();   // "+": the current entry
    void borrarClick();  // "-"
    void todosClick();   // "*": every valid entry
    void ningunoClick(); // "/"
    // The remittance (Aceptar); true when the dialog may close.
    bool actualizar();

    // The colours a row is painted in (background, text): white on blue when chosen, white
    // on red when it is also the current row; invalid colours for a row not chosen.
    std::pair<QColor, QColor> coloresFila(int row) const;

    // Chooses the folder of the file (a folder dialog; tests replace it).
    static inline std::function<QString(const QString &start)> elegirCarpeta;

    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrarSeleccion();
    void tell(const QString &text);

    std::unique_ptr<engine::Table> pd_;
    SeleccionRemesa seleccion_;
    bool avisando_ = false;
};

} // namespace billing
