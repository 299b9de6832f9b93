#pragma once
// Saving a member receipt from its dialog: the receipt, the receipt counter for a new
// one, its one pending entry and, when it is paid, its own cash-book line, all in one
// transaction.

#include <QString>

namespace core {
class Tdm1;
}
namespace engine {
class Table;
}

namespace billing {

// Saves the receipt that `pena` (recibos.db, in insert or edit state) holds.
// - A new receipt takes the receipt counter + 1, and the counter moves on to it.
// - `Pendiente` is 0 when `pagado`, else what is still owed: `Total` less what the
//   collections of the receipt hold; `Enletra` spells `Total` (empty for 0).
// - Its pending entry (pendientea.DB, found by series, number and member) is written
//   again with the receipt's data and `Pendiente`, or added when it has none.
// - Its own cash-book line (type "C", account kind "A", outside any remittance) is
//   replaced: written when paid, for the part of `Total` not collected elsewhere. Lines of
//   the remittance and of the collection desk are never touched.
// On any error the transaction is rolled back, `pena` is back in its editing state with
// the values it had, and the error is raised again.
void guardarRecibo(core::Tdm1 &dm, engine::Table &pena, bool pagado);

// What the collections (cobrosa.db) of the member's receipt of that series and number hold.
double cobradoRecibo(core::Tdm1 &dm, const QString &serie, double factura, double cliente);

} // namespace billing
