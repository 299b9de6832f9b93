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
// Binds a value given for a field as a post stores it: what toSql makes for SQLite of what
// coerce makes of it. A text, a number, a date, a flag or bytes given as the field holds
// them are bound straight, without values in between. `text` is a buffer of the caller's,
// kept from value to value; for a text field it is left holding the stored text in UTF-8
// (empty for a blank). With `kept`, the caller keeps the buffer as it is until the statement
// has been stepped, and SQLite binds it without a copy of its own. Returns SQLite's code.
int bindSqliteField(sqlite3_stmt *st, int at, FieldType type, int size, const QVariant &v, QByteArray &text,
                    bool kept = false);
// Binds the name sort key of a text field's stored text (UTF-8, as bindSqliteField leaves
// it), NULL for a blank; `key` is a buffer of the caller's, `kept` as for bindSqliteField.
// Returns SQLite's code.
int bindSqliteSortKey(sqlite3_stmt *st, int at, const QByteArray &text, QByteArray &key, bool kept = false);

} // namespace engine::detail
