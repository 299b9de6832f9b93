#pragma once
// `Tdlgselcumple`: the members whose birthday falls on a chosen date; the ones the user
// selects get the birthday letter (the stored layout named in PARAMS `Pcartasoc`).

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace controls {
class DBDateEdit;
class DBGrid;
}

namespace members {

class Tdlgselcumple : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgselcumple(QWidget *parent = nullptr);

    // "Proceder": fills the list for the date typed (once per opening).
    void filtrarClick();
    void nuevoClick();   // "Seleccionar": the current row
    void borrarClick();  // "No seleccionar"
    void todosClick();   // "Seleccionar todos"
    void ningunoClick(); // "Anular selección"
    // The selected members (codes).
    const QSet<double> &seleccion() const { return selected_; }
    bool isSelected(double code) const { return selected_.contains(code); }

protected:
    void done(int r) override;

private:
    double currentCode() const;
    void imprimir();

    controls::DBDateEdit *fecha_ = nullptr;
    QPushButton *filtrar_ = nullptr;
    QLineEdit *plantilla_ = nullptr;
    QCheckBox *vistaprevia_ = nullptr;
    QProgressBar *pbar_ = nullptr;
    QLabel *examinado_ = nullptr;
    controls::DBGrid *grid_ = nullptr;
    QSet<double> selected_;
};

} // namespace members
