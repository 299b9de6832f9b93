#pragma once
// Passes ("Bonos"): the pass-definition browser (also the pass picker, `selbono`) and
// dialog, and the access window "Acceso clientes bonos" that records a member's visit and
// spends one use of the pass chosen.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

#include <memory>

namespace controls {
class DBEdit;
class DBGrid;
}
namespace engine {
class DataSet;
class Table;
}

namespace members {

class FotoBox;

class Tbrwbonos : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwbonos(QWidget *parent = nullptr);
};

class Tdlgbonos : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgbonos(QWidget *parent = nullptr);
};

class Tdlgaccesobonos : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgaccesobonos(QWidget *parent = nullptr);
    ~Tdlgaccesobonos() override;

    // The handlers, public so that keys and tests can run them.
    void masClick();     // the grid's current pass, when it has uses left
    void bbonoClick();   // the pass picker
    bool vbonoExit();    // the three checks of the pass typed
    engine::Table *lalu() const { return lalu_.get(); }

    // The menu's way in: a new access row of today and now, then the window.
    static int abrir();

protected:
    bool closeRecord(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void socioEncontrado(engine::DataSet &socio);
    void elegir(double bono);
    void limpiarEleccion();
    void cargarFoto(const QString &photo);

    std::unique_ptr<engine::Table> lalu_;
    controls::DBEdit *valumno_;
    controls::DBEdit *vbono_;
    controls::DBGrid *grid_;
    FotoBox *foto_;
    double socio_ = -1; // the member whose passes are shown
};

} // namespace members
