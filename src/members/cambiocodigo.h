#pragma once
// Giving a member another code: the member record and every row that names him (receipts,
// pending entries, collections, invoices, delivery notes, passes, restrictions, cards,
// measures, accesses, trainings, lockers, group lists) move to the new code together.
// Cash-book sub-accounts keep the old one: they are accounting history.

#include <QList>
#include <QString>

namespace engine {
class Database;
}

namespace members {

// A table holding member codes, the field that holds them and how messages name it.
struct RastroSocio {
    const char *file;
    const char *field;
    const char *where;
};
const QList<RastroSocio> &rastrosSocio();

// Why a code cannot be given to a member: held by a member ("El código N ya existe,
// corresponde a :" CR name), a former member or a row of one of the tables above. Empty
// when the code is free.
QString codigoOcupado(engine::Database &db, double code);

// The change of a member's code from `from` to `to` as a booked row.
QString filaCambioCodigo(double from, double to);
// What this desk's own earlier change of the code, whose answer was lost, tells a retry
// (empty: none, or it was not saved).
QString cambioYaHecho(engine::Database &db, double from, double to);

// Gives member `from` the code `to` in one transaction; the photograph named after the
// old code is renamed after the commit and `Photo` (with its copies in the group lists)
// follows. Returns why nothing was changed (empty on success): the member is gone, the new
// code is taken, a row is being edited elsewhere, or the database refused; or, when the
// answer to its commit was lost and the server cannot tell yet, that it is not known whether
// the code changed (the photograph follows once it is known). When only the photograph file
// could not be renamed, the change stands and *photoFailed is set.
QString cambiarCodigoSocio(engine::Database &db, double from, double to, const QString &photoFolder,
                           bool *photoFailed = nullptr);

} // namespace members
