#pragma once
// Routines ("Rutinas"): lists of exercises with their time, sets, repetitions and load.
// The browse window (also the routine picker of the member trainings), the routine
// dialog with its lines, and the dialog of one line.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"
#include "members/fitness.h"

namespace controls {
class DBGrid;
}

namespace members {

// The browse windows' delete of a routine or a training: after confirmation, the current
// record with every line of it (a failure is told and deletes nothing).
void borrarDocumento(engine::Table *t, const QString &keyField, const TablaLineas &lines, engine::DataSet *shown);

class Tbrwrutina : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwrutina(QWidget *parent = nullptr);
    // Deletes the routine with its lines.
    void borrarClick() override;
};

class Tdlgrutinas : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgrutinas(QWidget *parent = nullptr);
    controls::DBGrid *lineas() const { return grid_; }
    // The line bar: "añadir" (also "+" in the grid), edit (also Enter and double click),
    // delete (also "-").
    void nuevoClick();
    void editarClick();
    void borrarClick();
    bool checkKey() override;

protected:
    bool closeRecord(int r) override;

private:
    // Lines written while the routine is new follow its code.
    void followCode();

    controls::DBGrid *grid_ = nullptr;
    bool isNew_ = false;
    LineasEscritas written_;
    double linesKey_ = 0;
};

class Tdlgrutinas1 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgrutinas1(QWidget *parent = nullptr);
    bool checkKey() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *vcodigo_ = nullptr;
};

} // namespace members
