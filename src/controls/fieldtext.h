#pragma once
// Text forms of field values shared by the data-aware controls.

#include "engine/schema.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace engine {
class Field;
}

namespace controls {

bool isNumericType(engine::FieldType t);
bool isIntegerType(engine::FieldType t);

// The value as the user edits it: numbers with a decimal comma and no thousands
// separators, dates dd/MM/yyyy, blank as "".
QString editText(const engine::Field &f);
QString editText(engine::FieldType type, const QVariant &value);

// A number typed in Spanish form ("1.234,5", "-12,50", "7"); blank text is a blank value.
// Dots group thousands where they can ("1.234", "12.345" is twelve thousand three hundred
// and forty-five); without a comma, one dot that cannot group thousands is the decimal
// point ("12.50"); dots anywhere else make no number ("12.75,5", "1.2.3", "1,234.56"). A
// leading 0 groups no thousands: "0.500" is a half.
// `ok` is false for text that is not a number, or a whole number the field's integer type
// cannot hold (SmallInt ±32767, Integer 32 bits).
QVariant numberFromText(const QString &text, engine::FieldType type, bool *ok = nullptr);

// The value of what is typed into a control of a numeric field: numberFromText, and money
// (a float field shown with the money format) rounded to the cent with the shared
// rounding routine, so that an amount is stored as it is shown.
QVariant typedNumber(const QString &text, const engine::Field &f, bool *ok = nullptr);

// A date typed as d/m/yyyy, d/m/yy, ddmmyyyy or ddmmyy ("-" and "." also separate).
// Two-digit years fall within fifty years of `today`. Invalid QDate when not a date.
QDate dateFromText(const QString &text, const QDate &today = QDate::currentDate());

// Upper case letter by letter (the length never changes).
QString upperText(const QString &s);

} // namespace controls
