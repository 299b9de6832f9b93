#pragma once
// `Tdlgcambio`: gives a member another code. The dialog stays open after each change and
// is left with "Cerrar".

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace core {
class VistasDelModulo;
}

namespace members {

class Tdlgcambio : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgcambio(QWidget *parent = nullptr);
    ~Tdlgcambio() override;
    void done(int r) override;

    // Leaving "Código actual": the member's name, or "Código no existe" with the focus back.
    bool comprobarActual();
    // Leaving "Nuevo código": an empty text is refused.
    bool comprobarNuevo();
    // "Buscar": the member picker; a pick fills the code and the name.
    void elegirSocio();
    // "Aceptar": checks, asks, and changes the code; true when it was changed.
    bool cambiar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    bool focusGoesToCerrar() const;

    QLineEdit *mref_ = nullptr;
    QLineEdit *edit2_ = nullptr;
    QLineEdit *mref1_ = nullptr;
    QPushButton *cancelar_ = nullptr;
    // the member table's view as the dialog found it, given back when it closes
    std::unique_ptr<core::VistasDelModulo> vistas_;
};

} // namespace members
