#pragma once
// Rows read once, each handed to the caller as it comes: for work that turns every row a
// filter selects into values of its own (the entries chosen for a remittance, the members'
// accounts) without a list of rows of values in between.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QSqlQuery;
struct sqlite3_stmt;
struct pg_result;

namespace engine {

class Database;
class Filter;
struct FieldDef;

// The row a read stands on: its row id and the fields named, in their order, each read as
// readRows gives it (a dataset's field value: blank for a blank field, text as the field
// holds it, a date, a number), decoded straight from the statement's column when asked for.
// Valid only inside the call it is handed to.
class RowValues {
public:
    qint64 rid() const { return rid_; }
    int size() const { return int(fields_.size()); }
    // The value as readRows gives it.
    QVariant value(int i) const;
    bool isBlank(int i) const;
    // The value as a dataset's field reads it (valueToString, valueToDouble, valueToDate of
    // the value): blank as "" / 0 / an invalid date.
    QString text(int i) const;
    double number(int i) const;
    QDate date(int i) const;

private:
    friend void readEachRow(Database &, const QString &, const Filter &, const QStringList &,
                            const std::function<void(const RowValues &)> &);
    QVector<const FieldDef *> fields_;
    qint64 rid_ = 0;
    sqlite3_stmt *st_ = nullptr; // SQLite: the statement, the fields from column 1 on
    QSqlQuery *query_ = nullptr; // PostgreSQL
    pg_result *result_ = nullptr; // PostgreSQL: the query's result in the server's text, when at hand
    int row_ = 0;                 // its row
};

// Reads the named fields of every row the filter selects, in row id order, as readRows reads
// them (without holding them), and hands each row to `take` as it is read; no row is kept.
// `take` must not use the connection: the read is still going on.
void readEachRow(Database &db, const QString &table, const Filter &where, const QStringList &fields,
                 const std::function<void(const RowValues &)> &take);

} // namespace engine
