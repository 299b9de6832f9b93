#pragma once
// Set-based writes: one statement changes every row of a table that a typed filter
// selects, for rules that move many rows at once (a member's code through his history).
// Values are coerced to their fields as a post coerces them, name sort keys follow, and
// the change feed sees every row changed.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

struct sqlite3_stmt;

namespace engine {

class Database;
class Filter;

// A field set by a set-based write: to a value, or to another field of the same row (its
// value before the write; of the same type, and for text no wider than the field set).
struct Assignment {
    QString field;
    QVariant value;
    QString fromField; // when given, the value is this field's

    static Assignment copied(const QString &field, const QString &from) { return {field, QVariant(), from}; }
};

// Rows read at once: the row id of each and the values of the fields named, in their order.
struct RowsRead {
    QVector<qint64> rids;
    QList<QVariantList> rows;
    // SQLite, rows held: the transaction that read them and where the change log stood
    // then (the transaction keeps every other program from writing, so what changed them
    // since is this transaction, and its writes are in the log).
    qint64 transaction = 0;
    qint64 changeMark = -1;
};

// Rows of the table (file or SQL name) that the filter selects.
qint64 countRows(Database &db, const QString &table, const Filter &where);

// The lookup of many keys at once: for each key of `keys` (its values in the order of
// `keyFields`), the result fields of the first row (by row id) that holds it, as a lookup
// reads it; all blank when no row holds it or one of its values is blank. Hundreds of keys
// are read by each statement, not one a query.
QList<QVariantList> lookupRows(Database &db, const QString &table, const QStringList &keyFields,
                               const QList<QVariantList> &keys, const QStringList &resultFields);

// Reads the named fields of every row the filter selects, in row id order, each value as a
// dataset's field holds it (a blank field blank). With `hold`, inside the caller's
// transaction, a booking holds the rows it will write from its start until the transaction
// ends: on PostgreSQL the server locks them (in the rows themselves, taking no place a row in
// its lock table), so that another workstation's edit of one is refused while the booking
// runs; on SQLite the transaction already keeps every other program from writing. A row
// being edited by another holder refuses the read with a "record locked" DbError, as does a
// row another transaction holds past the wait for locks.
RowsRead readRows(Database &db, const QString &table, const Filter &where, const QStringList &fields, bool hold = false);

// The rows holding one of the keys given (each key's values in the order of `keyFields`),
// read and held as readRows reads them with Filter::inRows, in row id order, each row once;
// a key with a blank value names none. Hundreds of keys a statement on PostgreSQL, a search
// of the key's index each on SQLite.
RowsRead readRowsByKey(Database &db, const QString &table, const QStringList &keyFields, const QList<QVariantList> &keys,
                       const QStringList &fields, bool hold = false);

// The rows read that `keep` takes (it is given each row's values), with their row ids.
RowsRead keptRows(const RowsRead &read, const std::function<bool(const QVariantList &)> &keep);

// The rows read by readRows with `fields` (or some of them), written again named by their row
// ids, a few hundred a statement, each only while it still holds every value read: inside the
// caller's transaction each batch is locked and compared with what was read before it is
// written (on SQLite, rows held by this same transaction are compared only when its change
// log shows it wrote them since, no other program being able to). A row changed or gone meanwhile stops the writing at its batch, and its place in
// `read` is returned (what was written before it stays for the caller's transaction to undo);
// -1 when every row was written. Refused as updateRows is when one is being edited elsewhere.
qsizetype updateRowsAsRead(Database &db, const QString &table, const QStringList &fields, const RowsRead &read,
                           const QList<Assignment> &values);
qsizetype deleteRowsAsRead(Database &db, const QString &table, const QStringList &fields, const RowsRead &read);

// Sets the fields on every row the filter selects and returns how many rows changed.
// Refused with a "record locked" DbError, writing nothing, when one of those rows is
// being edited by another holder (a dataset here or another workstation). Run it inside
// the caller's transaction when it is one step of a booking.
qint64 updateRows(Database &db, const QString &table, const Filter &where, const QList<Assignment> &values);

// Appends rows: each holds the values of the named fields in their order, the other fields
// left blank as a new record leaves them. Several rows go in one statement (on PostgreSQL
// all of them in one copy); returns how many went in. Run it inside the caller's transaction
// to have all or none.
qint64 insertRows(Database &db, const QString &table, const QStringList &fields, const QList<QVariantList> &rows);

// Appends rows one after another, as insertRows does (values coerced to their fields, the
// other fields blank) without holding them all: SQLite steps one prepared statement a row,
// PostgreSQL is sent a few thousand rows a copy. For tables without counters. Run it
// inside the caller's transaction; finish() writes what is still held and returns the rows.
class RowAppender {
public:
    RowAppender(Database &db, const QString &table, const QStringList &fields);
    ~RowAppender();
    RowAppender(const RowAppender &) = delete;
    RowAppender &operator=(const RowAppender &) = delete;
    void append(const QVariantList &row);
    qint64 finish();

private:
    Database &db_;
    QString table_;
    QStringList fields_;
    QVector<int> types_, sizes_; // per named field
    QVector<int> sortKeys_;      // the named fields whose name sort key is stored too
    sqlite3_stmt *st_ = nullptr;
    QList<QVariantList> held_;
    qint64 count_ = 0;
};

// Fills a work table of this connection (a per-connection temporary table) with its indexes
// set aside: they are dropped, `fill` runs, and the ones named in `build` (declared names,
// an empty name for the primary key) are built from the rows in place, at once instead of
// row by row. The others stay out until the table is made again: the table reads in their
// order all the same, by sorting. On SQLite the table's pages go to its file while it is
// filled rather than staying in memory. Run it inside the caller's transaction.
void fillWithoutIndexes(Database &db, const QString &table, const QStringList &build, const std::function<void()> &fill);

// Deletes every row the filter selects and returns how many went; refused as updateRows
// is when one of them is being edited elsewhere.
qint64 deleteRows(Database &db, const QString &table, const Filter &where);

} // namespace engine
