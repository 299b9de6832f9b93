#pragma once
// Sales invoices built from delivery notes: the notes chosen for the invoice in hand, the
// invoice record for one note, the booking of an invoice (notes marked as invoiced, the
// member's advance, the payments to the cash desk, the receivables of the unpaid part, the
// counter and the invoice record, in one transaction) and its undo.

#include <QDate>
#include <QString>
#include <QStringList>

namespace engine {
class DataSet;
}
namespace core {
class Tdm1;
}

namespace commercial {

// The delivery notes of the invoice in hand, one entry per note: its series (one letter)
// followed by its number ("A123"). The invoice dialog empties it when it opens on a new
// invoice; the note selection replaces it.
inline QStringList albaranessel;
// The invoice in hand is made by hand from the invoice browser (true), or from one
// delivery note (false).
inline bool facturanueva = false;

// The entry of a note in albaranessel.
QString entradaAlbaran(const QString &serie, double albaran);

// Appends to the module's invoice table an invoice of series `serie` ("A", "B" or "C") for
// the current delivery note of `alb`: today, the series' counter in PARAMS, the note's
// customer, name, bases, rates and surcharges.
void cabeceraFacturaDeAlbaran(core::Tdm1 &dm, const QString &serie, const engine::DataSet &alb);

// Appends to the module's invoice table the series "A" invoice of the current delivery
// note of `alb`: today, number PARAMS FACTURAA, the note's customer, name, bases, rates and
// surcharges. `facturanueva` is cleared. The caller then opens "Tdlgfactura".
void facturaDeAlbaran(core::Tdm1 &dm);

} // namespace commercial

namespace commercial {

// The note of an entry of albaranessel: its series (the first character) and number (the
// rest); false when the entry names none.
bool leeEntrada(const QString &entrada, QString *serie, double *albaran);

// The texts that name an invoice in the member receipts it leaves (receivables, pending
// entries and their collections): "FRA Nº:" and, for a counter sale, "TICKET Nº:", each
// followed by the series and the number.
QString descripcionFactura(const QString &serie, double factura);

// Empty when the advance lies between 0 and what the member holds (`acuenta`); otherwise
// "Anticipo no válido".
QString compruebaAnticipo(double anticipo, double acuenta);

// Books the invoice in insert in the module's `fcli` over the notes of `albaranes` (entries
// as in albaranessel), in one transaction: each note marked as invoiced (the write takes
// only a note of the customer still not invoiced), the advance taken from the member, a
// cash-book line for each payment to the cash desk, the receivables of the pending part,
// the series' counter moved past the number, the invoice record. Empty when booked;
// otherwise the reason (blank when a handler has told it) and nothing written, the
// invoice record still in insert. `costeventa` receives the cost of the invoiced lines.
QString registrarFactura(core::Tdm1 &dm, const QStringList &albaranes, double *costeventa = nullptr);

// Undoes the current invoice of `fcli` with everything its booking wrote, in one
// transaction: its notes freed, its pending entries, collections, cash-book lines and
// receivables deleted, the advance given back to the member, the invoice record deleted.
// Entries are the invoice's only when they are its customer's and name it; when that
// customer also has a member receipt with the invoice's series and number nothing is
// deleted. Empty when done; otherwise the reason, nothing changed.
QString deshacerFactura(core::Tdm1 &dm);

} // namespace commercial
