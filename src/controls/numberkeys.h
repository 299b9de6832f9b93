#pragma once
// Typing a number, the same in a bound edit box and in a grid's cell. The text takes digits,
// a sign, dots and one decimal comma, and is read by typedNumber (fieldtext.h) once typed:
// a dot typed on the main keys stays a dot, which groups thousands where it can ("1.234",
// "12.345") and is the decimal point where it cannot ("12.50"); the keypad's decimal key
// types the decimal comma while the text has none. A text that is no number is refused when
// the field is left.

#include "engine/schema.h"

#include <QString>

class QKeyEvent;
class QLineEdit;
class QObject;
class QValidator;

namespace engine {
class Field;
}

namespace controls {

// Keeps typed text in the field's form: capitals for an upper-case text field; for a number,
// digits, a sign, dots and (not for whole numbers) one comma.
QValidator *fieldValidator(bool upper, engine::FieldType type, QObject *parent);

// Whether `e`, typed into `edit` of a number of `type`, is the keypad's decimal key to be
// typed as the decimal comma: a field with decimals whose text, less what is marked (which
// the key replaces), has no comma yet.
bool isKeypadDecimal(const QLineEdit &edit, const QKeyEvent &e, engine::FieldType type);
// The comma key standing for `e`.
QKeyEvent decimalComma(const QKeyEvent &e);

// Makes the line editor of a grid's cell of a number take keys as an edit box does.
void typeNumbersIn(QLineEdit *editor, engine::FieldType type);

// What the person is told of a text that is no number: "Importe no válido" for an amount of
// money, "Número no válido" for other numbers.
QString notANumberText(const engine::Field &f);
void tellNotANumber(const engine::Field &f);

} // namespace controls
