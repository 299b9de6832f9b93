#pragma once
// "Cuentas": the ledger accounts, and the account picker of the cash book (`selcuenta`).

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

namespace controls {
class DBEdit;
}

namespace billing {

class Tbrwcuent : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwcuent(QWidget *parent = nullptr);
};

// One ledger account: its code (typed by the user, fixed once saved) and description.
class Tdlgcuent : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcuent(QWidget *parent = nullptr);
    controls::DBEdit *vcodigo = nullptr, *vnombre = nullptr;
};

} // namespace billing
