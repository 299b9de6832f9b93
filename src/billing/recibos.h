#pragma once
// Saving a member receipt from its dialog: the receipt, the receipt counter for a new
// one, its one pending entry and, when it is paid, its own cash-book line, all in one
// transaction.

#include <QString>
#include <functional>

namespace core {
class Tdm1;
}
namespace engine {
class Table;
}

namespace billing {

// Saves the receipt that `pena` (recibos.db, in insert or edit state) holds.
// - A new receipt takes the receipt counter + 1, and the counter moves on to it.
// - What the desk and the bank collected of it (cobradoFueraRecibo) stays theirs: unpaid,
//   `Pendiente` is `Total` less that; paid, its own cash-book line takes the rest, if any,
//   and `Pendiente` is 0 (or the credit left when they collected more than `Total`).
//   `Enletra` spells `Total` (empty for 0).
// - Its pending entry (pendientea.DB, found by series, number and member) is written
//   again with the receipt's data and `Pendiente`, or added when it has none.
// - Its own cash-book line (type "C", account kind "A", outside any remittance, in the
//   member's account) is replaced. Lines of the remittance and of the collection desk, and
//   those of another member's or customer's receipt of the same number, are never touched.
// So a receipt saved as it stands books nothing.
// On any error the transaction is rolled back, `pena` is back in its editing state with
// the values it had, and the error is raised again.
void guardarRecibo(core::Tdm1 &dm, engine::Table &pena, bool pagado);
// For tests: runs once the save has found the receipt's pending entry and before it takes
// the entry's lock, where another workstation may change it.
inline std::function<void()> entreBuscarYBloquearEntrada;

// What the collections (cobrosa.db) of the member's receipt of that series and number hold.
double cobradoRecibo(core::Tdm1 &dm, const QString &serie, double factura, double cliente);

// An existing receipt as it stands: what the desk and the bank have collected of it (its
// pending entry's `Total` less its `Pendiente` and less the receipt's own cash-book line
// when it has an entry, else what its collections hold), and what it still owes of
// `total` once that and its own line are counted.
struct EstadoRecibo {
    double cobradoFuera = 0;
    double pendiente = 0;
    // Nothing left to collect: the receipt is paid.
    bool pagado() const;
};
EstadoRecibo estadoRecibo(core::Tdm1 &dm, const QString &serie, double factura, double cliente, double total);

// The `Pendiente` a receipt of `total` is saved with, `cobradoFuera` of it collected
// elsewhere: what is left unpaid; paid, 0, or the negative credit of an excess.
double pendienteAlGuardar(double total, double cobradoFuera, bool pagado);

} // namespace billing
