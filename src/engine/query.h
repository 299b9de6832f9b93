#pragma once
// A read-only dataset over a SELECT with named bound parameters (":name"). Values are
// only ever bound, never pasted into the text.

#include "dataset.h"
#include "values.h"

#include <QSqlQuery>
#include <memory>

struct sqlite3_stmt;

namespace engine {

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Database &db, QObject *parent = nullptr);
    ~Query() override;

    void setSql(const QString &sqlText);
    QString sql() const { return sql_; }
    void setParam(const QString &name, const QVariant &value);
    void clearParams() { params_.clear(); }
    // The type of a result column that no table column gives (an expression such as
    // "max(fecha)" or "sum(cuota)"), the same on every engine. A column read from a table
    // takes its field's type; other expressions read as text or as numbers.
    void setFieldType(const QString &name, FieldType type, int size = 0);
    // Rows read from the server so far (the rest are read as the cursor gets there).
    int fetchedRows() const { return dropped_ + int(rows_.size()); }
    // A walk that only goes forwards (first, then next) over a long result: the rows
    // passed are let go, so the query holds the current row and the one before it,
    // not every row it has read. Going back to a row let go throws. Set before opening.
    void setWalkOnce(bool on) { walkOnce_ = on; }
    // Rows held in memory now.
    int heldRows() const { return int(rows_.size()); }

protected:
    void doOpen() override;
    void doClose() override;
    int doRowCount() override;
    Row *doRow(int i) override;
    bool doHasRow(int i) override { return i >= 0 && fetchUpTo(i, true); }

private:
    // Reads rows until row i is read; cursorThere: the cursor is going to row i (a walk
    // once lets go of the rows before the one it leaves).
    bool fetchUpTo(int i, bool cursorThere);
    QList<FieldDef> resultFields() const;

    QString sql_;
    QList<QPair<QString, QVariant>> params_;
    QList<FieldDef> givenTypes_;
    std::unique_ptr<QSqlQuery> query_;
    QVector<Row> rows_; // the rows from dropped_ on
    int dropped_ = 0;   // rows let go by a walk once
    bool walkOnce_ = false;
    bool done_ = true;
};

// A SELECT read once, front to back, as plain values: for work that passes over many rows
// and keeps none of them (a year of sales lines summed). Parameters are bound as a Query
// binds them. On SQLite the library's own statement is stepped, and a column is decoded
// only when asked for. Nothing else may run on the connection until the reader is done
// with: on PostgreSQL a result read a row at a time is lost then.
class RowReader {
public:
    RowReader(Database &db, const QString &sqlText, const QList<QPair<QString, QVariant>> &params = {});
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;
    // To the next row (the first at the start); false past the last.
    bool next();
    // A column of the row, blank read as "" / 0 / an invalid date.
    QString text(int column) const;
    double number(int column) const;
    QDate date(int column) const;

private:
    QVariant value(int column) const;
    [[noreturn]] void fail() const;

    Database &db_;
    sqlite3_stmt *st_ = nullptr;       // SQLite
    bool done_ = false;                // past the last row
    std::unique_ptr<QSqlQuery> query_; // PostgreSQL
};

} // namespace engine
