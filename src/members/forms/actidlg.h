#pragma once
// The edit dialogs of an activity and of a price table.

#include "core/forms/dialog.h"

namespace members {

class Tdlgacti : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgacti(QWidget *parent = nullptr);
};

class Tdlgprec : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgprec(QWidget *parent = nullptr);
};

} // namespace members
