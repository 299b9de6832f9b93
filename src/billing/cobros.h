#pragma once
// The collection desk of pending member receipts: the balance still pending, and the
// booking of one collection.

#include <QString>

namespace core {
class Tdm1;
}
namespace engine {
class Database;
class Table;
}

namespace billing {

// The sum of `Pendiente` over every pending member entry (every member).
double saldoPendiente(engine::Database &db);

// The cash-book concept of a collection: "COBRO REC PEND " + series + number + " " +
// the member's name, cut to 40 characters.
QString conceptoCobro(const QString &serie, double factura, const QString &nomcli);

// The pending entry a collection was started on, as the desk showed it. The collection
// stays tied to it whatever the desk's cursor does afterwards: a refused attempt and a
// retry book this entry or nothing.
struct EntradaCobro {
    double cliente = 0;
    double autonum = 0;
    QString serie;
    double factura = 0;
    QString nomcli;
    double pendiente = 0; // the amount pending the desk showed
};
// The entry `penda` stands on.
EntradaCobro entradaCobro(const engine::Table &penda);

// Books the collection that `coba` (cobrosa.db, in insert state) holds for the pending
// entry, in one transaction. The entry is read by its key under its lock and must still be
// the one the collection was started on (member, number, series and receipt) with the
// amount pending the desk showed; else nothing is stored. The collection takes the entry's
// member, series and receipt.
// - the collection is stored;
// - when its payment method goes to the cash desk (`Caja` "S"), a cash-book line: type
//   "C", the concept above, the collection's date and amount in `Debe`, the member's "43"
//   sub-account (kind "C"), the receipt's series and number, the payment method;
// - amounts compared in cents: less than pending lowers the entry; the whole pending
//   amount deletes the entry and marks the receipt (recibos.db) paid (`Pendiente` 0);
//   more marks the receipt paid too and keeps the excess on the entry as a negative
//   `Pendiente`, a credit of the member.
// No shared cursor is read or moved; once booked, the module's pending entries are read
// again around their current record. On any error nothing is stored: the transaction is
// rolled back, `coba` is back in insert state with the values typed, and the error is
// raised again.
void cobrarPendiente(core::Tdm1 &dm, engine::Table &coba, const EntradaCobro &entrada);

} // namespace billing
