#pragma once
// Deleting one receipt chosen in the receipts browser, with what was booked for it and
// nothing of another member's or customer's receipt of the same series and number.

#include <QString>

namespace core {
class Tdm1;
}
namespace engine {
class DataSet;
}

namespace billing {

// A receipt named by its key (series, number, running number) and its owner.
struct ReciboElegido {
    QString serie;
    double factura = 0;
    double autonum = 0;
    double cliente = 0;
};
// The receipt the dataset (recibos.db) stands on.
ReciboElegido reciboElegido(const engine::DataSet &pena);

// Deletes the receipt, in one transaction, with what was booked for it: the pending entries
// and collections of its owner with its series and number that are of its kind (a member's
// receipt, or a customer's invoice or ticket: billing/documentos.h), and the cash-book lines
// of type "C" of its series and number in its owner's account. The receipt is read again by
// its key under its lock and must still be its owner's.
// Refused with a DbError, deleting nothing, when the receipt is gone or changed, when a row
// read changed meanwhile, or when its owner has another receipt of that series and number
// and what was booked cannot be told apart (the same kind: pending entries, collections and
// cash-book lines; the other kind: cash-book lines).
void suprimirRecibo(core::Tdm1 &dm, const ReciboElegido &recibo);

} // namespace billing
