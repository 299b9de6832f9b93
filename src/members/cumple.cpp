/*
 * Finds the members whose birthday falls on a chosen date and appends them to a work table.
 * diasCumple widens a Saturday to Saturday, Sunday and Monday. matches compares a birth date's
 * anniversary, taken in each covered day's own year, with that day. buscarCumpleanos runs this
 * test over every member, read in code order.
 */
#include "cumple.h"

#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/filter.h"
#include "engine/query.h"
#include "engine/table.h"

namespace members {

QList<QDate> diasCumple(const QDate &d)
{
    // An invalid date covers no days, so buscarCumpleanos returns 0 without reading any member.
    if (!d.isValid())
        return {};
    if (d.dayOfWeek() == Qt::Saturday)
        return {d, d.addDays(1), d.addDays(2)};
    return {d};
}

namespace {

// The birthday of someone born on b in the given year (29 February: 1 March in a common year).
QDate birthdayIn(const QDate &b, int year)
{
    const QDate d(year, b.month(), b.day());
    // A birthday of 29 February has no date in a common year. For someone born 2000-02-29, the
    // year 2023 gives 2023-03-01.
    return d.isValid() ? d : QDate(year, 3, 1);
}

bool matches(const QDate &nacimiento, const QList<QDate> &days)
{
    if (!nacimiento.isValid())
        return false;
    for (const QDate &day : days)
        if (birthdayIn(nacimiento, day.year()) == day)
            return true;
    return false;
}

} // namespace

bool cumpleEn(const QDate &nacimiento, const QDate &d) { return matches(nacimiento, diasCumple(d)); }

int buscarCumpleanos(engine::Database &db, engine::Table &cumple, const QDate &d, const QDate &today,
                     const std::function<void(int, int, const QString &)> &progress)
{
    const QList<QDate> days = diasCumple(d);
    if (days.isEmpty())
        return 0;
    const QString alumnos = QStringLiteral("alumnos.db");
    // Counted apart from the query, only to report progress.
    const int total = int(engine::countRows(db, alumnos, engine::Filter()));
    engine::Query q(db);
    q.setSql(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"Fecnac\" FROM %1 ORDER BY \"Codigo\"")
                 .arg(db.quote(db.tableDef(alumnos).sqlName)));
    q.open();
    engine::Field &codigo = q.field(QStringLiteral("Codigo"));
    engine::Field &nombre = q.field(QStringLiteral("Nombre"));
    engine::Field &fecnac = q.field(QStringLiteral("Fecnac"));
    int done = 0, found = 0;
    for (q.first(); !q.eof(); q.next()) {
        const QDate born = fecnac.asDate();
        if (matches(born, days)) {
            cumple.append();
            cumple.field(QStringLiteral("Codigo")).setValue(codigo.asFloat());
            cumple.field(QStringLiteral("Nombre")).setValue(nombre.asString());
            cumple.field(QStringLiteral("Edad")).setValue(core::calculaedad(born, today));
            cumple.post();
            ++found;
        }
        // Reported every 500 members read, then once more at the end with an empty name.
        if (++done % 500 == 0 && progress)
            progress(done, total, nombre.asString());
    }
    if (progress)
        progress(done, total, QString());
    return found;
}

} // namespace members
