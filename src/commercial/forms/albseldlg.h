#pragma once
// Choosing which of a customer's delivery notes not yet invoiced go into a hand-made
// invoice (Tdlgalbsel). Rows are marked and unmarked; the total of the marked notes is
// shown as it changes; OK gives the marked notes with their bases summed from zero and
// puts their entries in `albaranessel`. Cancel gives nothing and changes nothing.

#include "commercial/albsel.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QLineEdit;
class QPushButton;

namespace controls {
class DBGrid;
}
namespace engine {
class Table;
}

namespace commercial {

class Tdlgalbsel : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgalbsel(double cliente, QWidget *parent = nullptr);
    ~Tdlgalbsel() override;

    // The marked notes as OK left them (empty before OK or after Cancel).
    const SeleccionAlbaranes &seleccion() const { return seleccion_; }

    controls::DBGrid *grid() const { return grid_; }
    engine::Table *notas() const { return notas_.get(); }

    // The buttons' handlers ("+", "-", double click, "Seleccionar todos", "Anular selección").
    void nuevoClick();
    void borrarClick();
    void DBGrid1DblClick();
    void todosClick();
    void ningunoClick();

protected:
    void done(int r) override;

private:
    // Marks the current note; false when it cannot go with the marked ones (told).
    bool marcar(bool avisar);
    void desmarcar();
    void mostrarTotal();
    QList<NotaAbierta> marcadasEnOrden();

    std::unique_ptr<engine::Table> notas_;
    controls::DBGrid *grid_ = nullptr;
    QLineEdit *total_ = nullptr;
    QHash<QString, NotaAbierta> marcadas_; // by entry ("A123")
    SeleccionAlbaranes seleccion_;
};

} // namespace commercial
