#pragma once
// Set-based writes: one statement changes every row of a table that a typed filter
// selects, for rules that move many rows at once (a member's code through his history).
// Values are coerced to their fields as a post coerces them, name sort keys follow, and
// the change feed sees every row changed.

#include <QList>
#include <QString>
#include <QVariant>

namespace engine {

class Database;
class Filter;

struct Assignment {
    QString field;
    QVariant value;
};

// Rows of the table (file or SQL name) that the filter selects.
qint64 countRows(Database &db, const QString &table, const Filter &where);

// Sets the fields on every row the filter selects and returns how many rows changed.
// Refused with a "record locked" DbError, writing nothing, when one of those rows is
// being edited by another holder (a dataset here or another workstation). Run it inside
// the caller's transaction when it is one step of a booking.
qint64 updateRows(Database &db, const QString &table, const Filter &where, const QList<Assignment> &values);

// Appends rows: each holds the values of the named fields in their order, the other fields
// left blank as a new record leaves them. Several rows go in one statement; returns how
// many went in. Run it inside the caller's transaction to have all or none.
qint64 insertRows(Database &db, const QString &table, const QStringList &fields, const QList<QVariantList> &rows);

// Deletes every row the filter selects and returns how many went; refused as updateRows
// is when one of them is being edited elsewhere.
qint64 deleteRows(Database &db, const QString &table, const Filter &where);

} // namespace engine
