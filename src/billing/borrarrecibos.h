#pragma once
// Deleting member receipts with everything booked for them: their pending entries, their
// collections and their cash-book lines (type "C" of the receipt's series and number).
// One transaction: a failure anywhere deletes nothing.

#include <QSet>
#include <QString>

namespace core {
class Tdm1;
}

namespace billing {

// Receipts of the series numbered from `desde` to `hasta` (both included).
int contarRecibos(core::Tdm1 &dm, const QString &serie, double desde, double hasta);

// What a deletion of the series' numbers from `desde` to `hasta` takes: the member receipts
// and whatever is booked under those numbers, whether its receipt is still there or not,
// except what belongs to customers' invoices and tickets of those numbers (billing/documentos.h).
struct BorradoRecibos {
    int recibos = 0;
    int pendientes = 0;
    int cobros = 0;
    int apuntes = 0; // cash-book lines
    bool vacio() const { return recibos + pendientes + cobros + apuntes == 0; }
    // What the range holds of customers' invoices and tickets: it stays.
    struct Quedan {
        int recibos = 0, pendientes = 0, cobros = 0, apuntes = 0;
        bool vacio() const { return recibos + pendientes + cobros + apuntes == 0; }
    } quedan;
    // Not empty when the deletion is refused, for this reason.
    QString noSePuede;
};
BorradoRecibos contarBorrado(core::Tdm1 &dm, const QString &serie, double desde, double hasta);

// Deletes the receipts of the series numbered from `desde` to `hasta` with their pending
// entries, collections and cash-book lines, leaving those of customers' invoices and
// tickets; returns how many receipts went. Refused with a DbError, deleting nothing, when
// `contarBorrado` gives a reason not to. The receipt
// counter is not changed, so the numbers are not given out again. A database error rolls
// everything back and is raised again. `recibos`, when given, receives the row ids of the
// receipts deleted, so that a view of the receipts can drop just those rows.
int borrarRecibos(core::Tdm1 &dm, const QString &serie, double desde, double hasta,
                  QSet<qint64> *recibos = nullptr);

} // namespace billing
