#pragma once
// "Entidades bancarias": the bank entities over the offices of the current one. Read-only;
// a double click on an office hands back its entity and office codes in `selentidad` and
// `seloficina` and closes the window (the member dialog's bank picker).

#include "core/forms/browse.h"

namespace controls {
class DBGrid;
class DBNavigator;
}

namespace billing {

class Tbrwentidades : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwentidades(QWidget *parent = nullptr);

    controls::DBGrid *DBGrid2 = nullptr;
    controls::DBNavigator *DBNavigator2 = nullptr;

    // Nothing is added, changed or deleted here, and the entity grid picks nothing.
    void nuevoClick() override {}
    void editarClick() override {}
    void borrarClick() override {}
    void DBGrid1DblClick() override {}
    // The office picked: its entity and office codes, then the window closes.
    void DBGrid2DblClick();
};

} // namespace billing
