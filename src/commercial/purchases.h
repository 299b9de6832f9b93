#pragma once
// Rules of the register of purchases and expenses.

namespace engine {
class DataSet;
}

namespace commercial {

// The six quotas of a register record in edit: Cuotai k := redondea(Base k * Iva k / 100, 2)
// and Cuotar k := redondea(Base k * Re k / 100, 2) for k = 1..3; a quota that cannot be
// computed becomes 0.
void calcularcuotas(engine::DataSet &fpro);

} // namespace commercial
