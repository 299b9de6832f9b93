#pragma once
// Columns of a statement of the SQLite library read straight into the values the engine
// holds, without the Qt driver between: for pages of table rows and long reads.

#include "schema.h"

#include <QVariant>

struct sqlite3_stmt;

namespace engine::detail {

// A column as the Qt SQLite driver gives it.
QVariant sqliteColumn(sqlite3_stmt *st, int c);
// A column (not NULL, of the given storage class) turned into the field's in-memory type,
// as fromSql turns the driver's value.
QVariant sqliteValue(FieldType type, int storage, sqlite3_stmt *st, int c);
// Binds a value as the Qt SQLite driver binds it: NULL for no value, a null number, text or
// array; numbers as numbers, arrays as blobs, anything else as its text. Returns SQLite's code.
int bindSqliteValue(sqlite3_stmt *st, int at, const QVariant &v);

} // namespace engine::detail
