#pragma once
// Field values in memory and on the wire.
// In memory: String/Memo/FmtMemo QString, Float double, Integer/SmallInt/AutoInc int,
// Date QDate, Time QTime, DateTime QDateTime, Boolean bool, Blob QByteArray; a blank
// field is an invalid QVariant (NULL in the database).

#include "schema.h"

#include <QVariant>

namespace engine {

enum class Dialect { SQLite, PostgreSQL };

// Coerces a value to the field's in-memory type; text is cleaned (storableText) and cut
// to the field width in whole characters, and an empty text, an invalid date or an unconvertible value becomes blank.
QVariant coerce(const FieldDef &f, const QVariant &v);
QVariant coerce(FieldType type, int size, const QVariant &v);

// Text as it is stored: control characters other than tab, line feed and carriage return
// are dropped (PostgreSQL refuses a NUL in text).
QString storableText(const QString &s);
// The length of a text in characters as SQL counts them (a character outside the basic
// plane is one character, not two UTF-16 units).
int charCount(const QString &s);
// The first n characters of a text, never splitting a character in two.
QString leftChars(const QString &s, int n);

// The value as it is bound into a statement of the given dialect.
QVariant toSql(FieldType type, const QVariant &v, Dialect d);
// A statement's parameter as it is bound: a date, time or flag as its field type binds
// it, a text cleaned as it is stored, any other value as it is.
QVariant paramToSql(const QVariant &v, Dialect d);
// A value read from the database, turned into the in-memory type.
QVariant fromSql(FieldType type, const QVariant &v);

// Ordering of two in-memory values of one field, blank first. Returns <0, 0, >0.
int compareValues(FieldType type, const QVariant &a, const QVariant &b);

// Conversions used by Field accessors; blank reads as "" / 0 / invalid date / false.
QString valueToString(const QVariant &v);
double valueToDouble(const QVariant &v);
QDate valueToDate(const QVariant &v);
QTime valueToTime(const QVariant &v);
QDateTime valueToDateTime(const QVariant &v);

// Rounding half away from zero on the decimal value: 2.675 -> 2.68, -1.005 -> -1.01.
double roundHalfAway(double value, int decimals);
namespace detail {
// The same, always through the value's 15 significant decimal digits (what the quick way
// has to agree with).
double roundHalfAwayByDigits(double value, int decimals);
}

// Spanish number text with a display mask such as "#,0.00", "#,0", "0.00", "#,##0.000":
// "," in the mask asks for thousands separators ("."), the digits after "." the decimals (",").
QString formatNumber(double value, const QString &mask);

} // namespace engine
