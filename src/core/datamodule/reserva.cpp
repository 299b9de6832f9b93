/*
 * Handles bookings whose commit answer was lost, and rebuilds the error and outcome message around
 * the booking's own words. A CommitInDoubt raised while committing is replaced by one whose
 * message names the booking. The database's whenSettled gets callbacks that later give the outcome
 * text. The rows each such booking touched are kept in a per-connection QObject child of the
 * Database, first as EnDuda and then as Guardada or NoGuardada, so yaReservada can refuse a repeat
 * attempt. A commit through confirmaReserva that returns normally forgets those rows.
 */
#include "core/datamodule/reserva.h"

#include "engine/database.h"
#include "engine/transaction.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace core {

namespace {

// The rows of this connection's bookings whose commit was in doubt, with their outcome.
// It lives and dies with the connection.
class Reservadas : public QObject {
public:
    // Parenting to the Database makes Qt delete the registry with the connection; the object name
    // is how de, confirma and reservaDeEstePuesto find it, so the three literals must stay equal.
    explicit Reservadas(engine::Database &db) : QObject(&db) { setObjectName(QStringLiteral("reservasEnDuda")); }
    static Reservadas &de(engine::Database &db)
    {
        // Returns the connection's single registry, creating it on first use; only direct children
        // are searched.
        if (auto *r = db.findChild<Reservadas *>(QStringLiteral("reservasEnDuda"), Qt::FindDirectChildrenOnly))
            return *r;
        return *new Reservadas(db);
    }
    // Keyed by filaReservada names; a row booked in doubt again keeps only its latest state, since
    // insert overwrites.
    QHash<QString, DeEstePuesto> filas;
};

// Upper-cases only the first character so a phrase meant for mid-sentence can open one; empty text
// comes back unchanged.
QString mayuscula(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

} // namespace

QString filaReservada(const QString &tabla, const QVariantList &clave)
{
    QStringList partes{tabla.toLower()};
    for (const QVariant &v : clave)
        partes << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString().trimmed());
    return partes.join(QLatin1Char('|'));
}

QString textoEnDuda(engine::Database &db, const QString &que)
{
    return QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1 mientras se guardaba %2, y aún "
                          "no se sabe si se ha guardado. Se le avisará en cuanto se sepa; hasta entonces no lo vuelva a "
                          "hacer.")
        .arg(db.place(), que);
}

QString textoResuelto(const QString &que, bool guardada)
{
    return mayuscula(que)
           + (guardada ? QStringLiteral(" se ha guardado.")
                       : QStringLiteral(" no se ha guardado: se perdió la conexión con el servidor antes de guardarlo. "
                                        "Vuelva a hacerlo."));
}

void recuerdaReserva(engine::Database &db, qint64 transaction, const QStringList &filas)
{
    // With no rows nothing is registered and no registry is created.
    if (filas.isEmpty())
        return;
    // QPointer lets the later callback see whether the registry died with the connection before
    // the outcome arrived.
    QPointer<Reservadas> reservadas = &Reservadas::de(db);
    for (const QString &f : filas)
        reservadas->filas.insert(f, DeEstePuesto::EnDuda);
    // Overwrites EnDuda with the settled outcome and returns no text of its own; the wording comes
    // from the caller's callback.
    db.whenSettled(transaction, [reservadas, filas](bool guardada) {
        if (reservadas)
            for (const QString &f : filas)
                reservadas->filas.insert(f, guardada ? DeEstePuesto::Guardada : DeEstePuesto::NoGuardada);
        return QString();
    });
}

engine::CommitInDoubt reservaEnDuda(engine::Database &db, const engine::CommitInDoubt &e, const Reserva &r)
{
    recuerdaReserva(db, e.transaction(), r.filas);
    // Reserva is captured by value so que and despues outlive the caller; e.g. "El cobro de la
    // venta C 3 se ha guardado." followed by despues' trimmed result when that is not empty.
    db.whenSettled(e.transaction(), [r](bool guardada) {
        QString told = textoResuelto(r.que, guardada);
        if (r.despues)
            if (const QString mas = r.despues(guardada).trimmed(); !mas.isEmpty())
                told += QLatin1Char(' ') + mas;
        return told;
    });
    // Same transaction id, but the message now names the booking and the server's place.
    return engine::CommitInDoubt(textoEnDuda(db, r.que), e.transaction());
}

namespace {
void confirma(engine::Database &db, const Reserva &r, const std::function<void()> &commit)
{
    // A doubt leaves enReserva as an exception, so the removal below runs only after a commit that
    // returned normally.
    enReserva(db, r, commit);
    // booked here again: what an earlier attempt left behind is told no more
    if (auto *reservadas = db.findChild<Reservadas *>(QStringLiteral("reservasEnDuda"), Qt::FindDirectChildrenOnly))
        for (const QString &f : r.filas)
            reservadas->filas.remove(f);
}
} // namespace

void confirmaReserva(engine::Database &db, const Reserva &r)
{
    confirma(db, r, [&db] { db.commit(); });
}

void confirmaReserva(engine::Transaction &t, engine::Database &db, const Reserva &r)
{
    confirma(db, r, [&t] { t.commit(); });
}

DeEstePuesto reservaDeEstePuesto(engine::Database &db, const QString &fila)
{
    const auto *reservadas = db.findChild<Reservadas *>(QStringLiteral("reservasEnDuda"), Qt::FindDirectChildrenOnly);
    // A missing registry and an unknown row both read as Nada.
    return reservadas ? reservadas->filas.value(fila, DeEstePuesto::Nada) : DeEstePuesto::Nada;
}

std::optional<YaReservada> yaReservada(engine::Database &db, const QString &fila, const QString &que,
                                       const QString &repetida)
{
    // NoGuardada falls to default like Nada: an attempt known not to be saved does not block a new
    // one.
    switch (reservaDeEstePuesto(db, fila)) {
    case DeEstePuesto::Guardada:
        return YaReservada(mayuscula(que) + QStringLiteral(" ya se ha guardado en este puesto. ") + repetida, true);
    case DeEstePuesto::EnDuda:
        return YaReservada(QStringLiteral("Aún no se sabe si %1 se ha guardado en este puesto. No se ha vuelto a hacer; "
                                          "se le avisará en cuanto se sepa.")
                               .arg(que),
                           false);
    default:
        return std::nullopt;
    }
}

} // namespace core
