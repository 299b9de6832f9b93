#pragma once
// A booking whose commit answer was lost may be saved or not, and the server tells which
// only later. What every booking does then, in one place: it tells the person at once that
// it is not known yet, names itself, and registers what to tell once it is known (the data
// module shows it); and it remembers the rows it booked with the outcome, so that a later
// attempt on one of them is told that the first was this desk's own, not another desk's.

#include "engine/errors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace engine {
class Database;
class Transaction;
}

namespace core {

struct Reserva {
    // What the booking saves, as said inside a sentence: "la generación de recibos del
    // 01/03/2026", "el cobro de la venta C 3".
    QString que;
    // The rows it booked, as `filaReservada` names them, remembered with its outcome.
    QStringList filas;
    // Anything the booking still has to do once the outcome is known (a file to rename or
    // remove); what it returns is told after the outcome.
    std::function<QString(bool guardada)> despues;
};

// A booked row's name: its table and key ("pendientea|7|12").
QString filaReservada(const QString &tabla, const QVariantList &clave);

// Commits the booking's transaction. A commit in doubt registers what the booking tells
// once its outcome is known and is raised again as a commit in doubt that names it.
void confirmaReserva(engine::Database &db, const Reserva &r);
void confirmaReserva(engine::Transaction &t, engine::Database &db, const Reserva &r);
// The same for a commit in doubt caught elsewhere: the error to raise instead.
engine::CommitInDoubt reservaEnDuda(engine::Database &db, const engine::CommitInDoubt &e, const Reserva &r);
// Runs a booking that commits by itself: should its commit be in doubt, as above.
template <class F>
auto enReserva(engine::Database &db, const Reserva &r, F &&booking) -> decltype(booking())
{
    try {
        return booking();
    } catch (const engine::CommitInDoubt &e) {
        throw reservaEnDuda(db, e, r);
    }
}

// Only remembers the rows of a booking whose commit is in doubt with its outcome, for a
// booking that tells its outcome in words of its own.
void recuerdaReserva(engine::Database &db, qint64 transaction, const QStringList &filas);

// What the person reads while it is not known, and once it is.
QString textoEnDuda(engine::Database &db, const QString &que);
QString textoResuelto(const QString &que, bool guardada);

// What this desk knows of its last booking of a row whose commit was in doubt.
enum class DeEstePuesto { Nada, EnDuda, Guardada, NoGuardada };
DeEstePuesto reservaDeEstePuesto(engine::Database &db, const QString &fila);

// A booking refused because this desk's own earlier attempt at it, whose answer was lost,
// was saved or is not known yet: its message says so, and no "not saved" goes before it.
class YaReservada : public engine::DbError {
public:
    YaReservada(const QString &message, bool guardada)
        : engine::DbError(engine::ErrorKind::Other, message), guardada_(guardada)
    {
    }
    // The earlier attempt was saved (else: it is not known yet).
    bool guardada() const { return guardada_; }

private:
    bool guardada_;
};
// The refusal of a booking of `fila` that this desk's earlier attempt explains, if any:
// "<que> ya se ha guardado en este puesto. <repetida>" once saved, or that it is not known
// yet while it is in doubt.
std::optional<YaReservada> yaReservada(engine::Database &db, const QString &fila, const QString &que,
                                       const QString &repetida);

} // namespace core
