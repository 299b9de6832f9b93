/*
 * Helps a line editor take numbers. A validator optionally uppercases the text and limits numeric
 * fields to a sign, digits, dots and, for non-integer types, one comma. An event filter turns the
 * keypad's decimal key into a comma. typeNumbersIn installs both on an editor, and the
 * not-a-number helpers give the warning text, calling it an amount for money fields.
 */
#include "numberkeys.h"

#include "asker.h"
#include "fieldtext.h"

#include "engine/dataset.h"
#include "engine/money.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

namespace controls {

namespace {

class FieldValidator : public QValidator {
public:
    FieldValidator(bool upper, engine::FieldType type, QObject *parent)
        : QValidator(parent), upper_(upper), numeric_(isNumericType(type)), integer_(isIntegerType(type))
    {
    }

    State validate(QString &input, int &) const override
    {
        // The input is uppercased in place before the numeric check, so the editor shows the
        // uppercased text.
        if (upper_)
            input = upperText(input);
        // Non-numeric fields accept any text.
        if (!numeric_)
            return Acceptable;
        // Thousands separators are allowed so that the display form is valid text too. A dot
        // after the comma ("1,234.56") is kept, so that the amount is refused when the field is
        // left rather than read as another amount with the dot dropped.
        static const QRegularExpression dec(QStringLiteral("^-?[0-9.]*(,[0-9.]*)?$"));
        static const QRegularExpression whole(QStringLiteral("^-?[0-9.]*$"));
        // Integer types allow no comma, so "12,5" is invalid there; dots are allowed so that
        // "1.234" stays valid while typing.
        return (integer_ ? whole : dec).match(input).hasMatch() ? Acceptable : Invalid;
    }

private:
    bool upper_, numeric_, integer_;
};

// Turns the keypad's decimal key into the comma in a grid cell's editor.
class NumberKeys : public QObject {
public:
    NumberKeys(QLineEdit *editor, engine::FieldType type) : QObject(editor), editor_(editor), type_(type) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == editor_ && e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            // The original key is consumed and a comma is sent to the editor itself, so the
            // validator sees a comma.
            if (isKeypadDecimal(*editor_, *k, type_)) {
                QKeyEvent comma = decimalComma(*k);
                QCoreApplication::sendEvent(editor_, &comma);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QLineEdit *editor_;
    engine::FieldType type_;
};

} // namespace

QValidator *fieldValidator(bool upper, engine::FieldType type, QObject *parent)
{
    return new FieldValidator(upper, type, parent);
}

bool isKeypadDecimal(const QLineEdit &edit, const QKeyEvent &e, engine::FieldType type)
{
    // Only the keypad's "." on a non-integer numeric field qualifies.
    if (!(e.modifiers() & Qt::KeypadModifier) || e.text() != QLatin1String(".") || !isNumericType(type)
        || isIntegerType(type))
        return false;
    // The text that would remain once the selection is replaced; if it already has a comma, the
    // key is left as typed.
    QString kept = edit.text();
    if (edit.hasSelectedText())
        kept.remove(edit.selectionStart(), edit.selectedText().size());
    return !kept.contains(QLatin1Char(','));
}

QKeyEvent decimalComma(const QKeyEvent &e)
{
    // The keypad modifier is removed, so the filter passes the new event on instead of converting
    // it again.
    return QKeyEvent(e.type(), Qt::Key_Comma, e.modifiers() & ~Qt::KeypadModifier, QStringLiteral(","),
                     e.isAutoRepeat(), ushort(e.count()));
}

void typeNumbersIn(QLineEdit *editor, engine::FieldType type)
{
    // A null editor or a non-numeric type leaves the editor unchanged.
    if (!editor || !isNumericType(type))
        return;
    // The validator never uppercases here, and the editor is the parent of both objects, so they
    // are deleted with it.
    editor->setValidator(fieldValidator(false, type, editor));
    editor->installEventFilter(new NumberKeys(editor, type));
}

QString notANumberText(const engine::Field &f)
{
    return f.type() == engine::FieldType::Float && f.displayFormat == engine::kMoneyFormat
               ? QStringLiteral("Importe no válido")
               : QStringLiteral("Número no válido");
}

void tellNotANumber(const engine::Field &f)
{
    Asker::instance().tell(notANumberText(f), QStringLiteral("Aviso"), Icon::Warning);
}

} // namespace controls
