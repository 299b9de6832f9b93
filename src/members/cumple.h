#pragma once
// Birthdays: which members have their birthday on a chosen date, for the birthday letters.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace engine {
class Database;
class Table;
}

namespace members {

// The days a chosen date covers: the date itself, and on a Saturday also the Sunday and
// the Monday after it (the letters of a weekend go out together).
QList<QDate> diasCumple(const QDate &d);

// Whether someone born on `nacimiento` has a birthday on one of the days `d` covers: the
// day and month are compared (30 December covers 1 January of the next year), and
// 29 February counts as 1 March in common years. No date of birth: never.
bool cumpleEn(const QDate &nacimiento, const QDate &d);

// Appends to the birthday work table (`Codigo`, `Nombre`, `Edad` = the age on `today`)
// every member whose birthday falls on the days `d` covers, in code order. `progress`
// (when given) is told the members examined so far, the total and the last name, every
// few hundred members. Returns the rows appended.
int buscarCumpleanos(engine::Database &db, engine::Table &cumple, const QDate &d, const QDate &today,
                     const std::function<void(int done, int total, const QString &name)> &progress = {});

} // namespace members
