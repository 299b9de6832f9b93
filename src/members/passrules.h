#pragma once
// Rules of the passes ("bonos") and of the access window, apart from any window: the code
// proposed for a new pass definition, the three checks of a pass at the desk, and the
// booking of an access that spends one use of a pass.

#include <QString>
#include <functional>

namespace engine {
class Database;
class Table;
}

namespace members {

// 1 + the highest pass code among the pass definitions and the passes members hold, so a
// new definition never takes over the uses bought of a deleted one.
double proponerCodigoBono(engine::Database &db);

// The checks of a pass at the desk, in their order.
enum class EstadoBono {
    Valido,     // the member holds the pass and has uses left
    NoExiste,   // no such pass definition
    SinBono,    // the member holds no such pass
    Finalizado, // every use has been spent (Utilizado >= Max)
};
EstadoBono comprobarBono(engine::Database &db, double socio, double bono);
// The message of a failed check, as the access window shows it (blanks included).
QString mensajeBono(EstadoBono estado);

// OK of the access window: posts the access row `accesog` stands on (in insert or edit)
// and, for a chosen pass, counts one use of the member's row of that pass, in one
// transaction. The uses left are judged on the pass row read again under its lock, inside
// the transaction, so two desks never spend the last use twice. Returns the reason it was
// refused (empty on success; "-" when a handler already spoke): nothing is stored then and
// the access row stays as typed, still to be saved. `antesDelBloqueo` runs after the pass
// row has been found and before the booking starts (another desk may book then).
QString registrarAcceso(engine::Database &db, engine::Table &accesog, bool bonoElegido,
                        const std::function<void()> &antesDelBloqueo = {});

} // namespace members
