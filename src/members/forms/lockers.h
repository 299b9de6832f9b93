#pragma once
// Lockers ("Taquillas"): the browser and the locker dialog.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

namespace members {

class Tbrwtaquilla : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwtaquilla(QWidget *parent = nullptr);
};

class Tdlgtaquilla : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgtaquilla(QWidget *parent = nullptr);
};

} // namespace members
