#include "passrules.h"

#include "core/datamodule/reserva.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/transaction.h"
#include "engine/table.h"
#include "members/grouprules.h"

#include <QVariantList>
#include <cmath>

namespace members {

using engine::Table;

namespace {

const QString kLalubonos = QStringLiteral("lalubonos.db");
const QString kMax = QStringLiteral("Max");
const QString kUtilizado = QStringLiteral("Utilizado");

bool quedanUsos(const Table &t) { return t.field(kMax).asFloat() > t.field(kUtilizado).asFloat(); }

// A refusal of the booking with the message for the user.
struct Rechazo {
    QString message;
};

} // namespace

double proponerCodigoBono(engine::Database &db)
{
    const double top = std::max(mayorValor(db, QStringLiteral("bonos.db"), QStringLiteral("Codigo")),
                                mayorValor(db, kLalubonos, QStringLiteral("Codigob")));
    return std::floor(top) + 1;
}

EstadoBono comprobarBono(engine::Database &db, double socio, double bono)
{
    Table bonos(db, QStringLiteral("bonos.db"));
    bonos.open();
    if (bono == 0 || !bonos.findKey({bono}))
        return EstadoBono::NoExiste;
    Table lalu(db, kLalubonos);
    lalu.open();
    if (!lalu.findKey({socio, bono}))
        return EstadoBono::SinBono;
    return quedanUsos(lalu) ? EstadoBono::Valido : EstadoBono::Finalizado;
}

QString mensajeBono(EstadoBono estado)
{
    switch (estado) {
    case EstadoBono::Valido:
        return QString();
    case EstadoBono::NoExiste:
        return QStringLiteral("Bono no existe");
    case EstadoBono::SinBono:
        return QStringLiteral(" Socio sin bono o no es valido ");
    case EstadoBono::Finalizado:
        return QStringLiteral(" Este bono ha finalizado. Debe adquirir otro ");
    }
    return QString();
}

QString registrarAcceso(engine::Database &db, Table &accesog, bool bonoElegido,
                        const std::function<void()> &antesDelBloqueo)
{
    const bool inserting = accesog.state() == engine::State::Insert;
    QVariantList typed;
    for (int i = 0; i < accesog.dataFieldCount(); ++i)
        typed << accesog.field(i).value();
    const double socio = accesog.field(QStringLiteral("Socio")).asFloat();
    const double bono = accesog.field(QStringLiteral("Bono")).asFloat();
    const auto notSaved = [socio](const engine::DbError &e) {
        return engine::failureText(QStringLiteral("No se ha guardado el acceso del socio %1.").arg(qint64(socio)), e,
                                   QStringLiteral("\r"));
    };

    // the member's row of the pass, as this desk sees it before the booking
    Table lalu(db, kLalubonos);
    bool tiene = false;
    try {
        if (bonoElegido) {
            lalu.open();
            tiene = lalu.findKey({socio, bono});
        }
        if (antesDelBloqueo)
            antesDelBloqueo();
        db.startTransaction();
    } catch (const engine::DbError &e) {
        return notSaved(e);
    }
    QString reason;
    try {
        accesog.post();
        if (bonoElegido) {
            if (!tiene)
                throw Rechazo{mensajeBono(EstadoBono::SinBono)};
            // edit takes the lock and reads the row again: the uses left are judged on what
            // is stored now, a use spent at another desk included
            lalu.edit();
            // still this member's row of this pass: a row given to another member or pass
            // meanwhile is not charged
            if (lalu.field(QStringLiteral("Codigo")).asFloat() != socio
                || lalu.field(QStringLiteral("Codigob")).asFloat() != bono)
                throw Rechazo{mensajeBono(EstadoBono::SinBono)};
            if (!quedanUsos(lalu))
                throw Rechazo{mensajeBono(EstadoBono::Finalizado)};
            lalu.field(kUtilizado).setValue(lalu.field(kUtilizado).asFloat() + 1);
            lalu.post();
        }
        core::confirmaReserva(db, core::Reserva{QStringLiteral("el acceso del socio %1").arg(qint64(socio)), {}, {}});
        return QString();
    } catch (const Rechazo &r) {
        reason = r.message;
    } catch (const engine::Abort &) {
        reason = QStringLiteral("-");
    } catch (const engine::DbError &e) {
        reason = notSaved(e);
    }
    if (lalu.active() && lalu.editing())
        lalu.cancel();
    db.rollback();
    // the access row goes back to what was typed, still to be saved
    try {
        if (!accesog.editing()) {
            if (inserting) {
                accesog.append();
            } else {
                accesog.edit();
            }
            for (int i = 0; i < typed.size(); ++i)
                accesog.field(i).setValue(typed[i]);
        }
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
    return reason;
}

} // namespace members
