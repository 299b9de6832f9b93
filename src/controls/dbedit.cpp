#include "dbedit.h"

#include "fieldtext.h"

#include "engine/dataset.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QValidator>

namespace controls {

namespace {

// Keeps typed text in the field's form: capitals for upper-case edits, digits with a
// sign and one decimal comma for numbers.
class FieldValidator : public QValidator {
public:
    FieldValidator(bool upper, bool numeric, bool integer, QObject *parent)
        : QValidator(parent), upper_(upper), numeric_(numeric), integer_(integer)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (upper_)
            input = upperText(input);
        if (!numeric_)
            return Acceptable;
        // Thousands separators are allowed so that the display form is valid text too.
        static const QRegularExpression dec(QStringLiteral("^-?[0-9.]*(,[0-9]*)?$"));
        static const QRegularExpression whole(QStringLiteral("^-?[0-9.]*$"));
        return (integer_ ? whole : dec).match(input).hasMatch() ? Acceptable : Invalid;
    }

private:
    bool upper_, numeric_, integer_;
};

// The width of a text field; 0 for other fields.
int fieldWidth(const engine::Field *f)
{
    return f && f->type() == engine::FieldType::String && f->size() > 0 ? f->size() : 0;
}

// A text field never takes more than its width, whatever limit the screen gave the edit
// after binding it (or a field known only once its dataset opened).
void keepToFieldWidth(QLineEdit &e, const engine::Field *f)
{
    if (const int width = fieldWidth(f); width > 0 && e.maxLength() > width)
        e.setMaxLength(width);
}

} // namespace

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(&link_, &FieldDataLink::dataChanged, this, &DBEdit::refresh);
    connect(&link_, &FieldDataLink::editableChanged, this, &DBEdit::updateEditable);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
}

DBEdit::DBEdit(const QString &objectName, QWidget *parent) : DBEdit(parent) { setObjectName(objectName); }

void DBEdit::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    configure();
    refresh();
}

void DBEdit::setUpperCase(bool on)
{
    upper_ = on;
    configure();
    refresh();
}

void DBEdit::setReadOnly(bool on) { link_.setReadOnly(on); }

void DBEdit::configure()
{
    engine::Field *f = link_.field();
    const engine::FieldType type = f ? f->type() : engine::FieldType::String;
    const bool numeric = isNumericType(type);
    const int width = fieldWidth(f);
    setMaxLength(width > 0 ? width : 32767);
    setValidator(nullptr);
    if (upper_ || numeric)
        setValidator(new FieldValidator(upper_, numeric, isIntegerType(type), this));
    setAlignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void DBEdit::updateEditable() { QLineEdit::setReadOnly(!link_.canModify()); }

void DBEdit::refresh()
{
    updateEditable();
    engine::Field *f = link_.field();
    QString text;
    showingEditText_ = hasFocus();
    if (f && link_.active()) {
        try {
            text = showingEditText_ ? editText(*f) : f->displayText();
        } catch (const std::exception &) {
            text.clear();
        }
    }
    if (text != this->text()) {
        const int pos = cursorPosition();
        setText(text);
        if (showingEditText_)
            setCursorPosition(qMin(pos, text.size()));
    }
}

void DBEdit::onTextEdited(const QString &text)
{
    engine::Field *f = link_.field();
    if (!f)
        return;
    QVariant value;
    if (isNumericType(f->type())) {
        // "-" or "," alone reads as blank until a digit follows.
        value = typedNumber(text, *f);
    } else {
        value = text;
    }
    link_.write(value);
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    keepToFieldWidth(*this, link_.field());
    QLineEdit::focusInEvent(e);
    if (!showingEditText_) {
        // the text for typing replaces the one shown; a field entered by Tab keeps its text
        // marked, so that what is typed replaces it
        const bool marked = !text().isEmpty() && selectedText() == text();
        refresh();
        if (marked)
            selectAll();
    }
    emit entered();
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        refresh();
    emit exited();
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    keepToFieldWidth(*this, link_.field());
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        emit pickRequested();
        e->accept();
        return;
    }
    engine::Field *f = link_.field();
    if (f && isNumericType(f->type()) && e->text() == QLatin1String(".")) {
        // The decimal separator is a comma, whichever key typed it.
        QKeyEvent comma(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","), e->isAutoRepeat(),
                        ushort(e->count()));
        QLineEdit::keyPressEvent(&comma);
        e->setAccepted(comma.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace controls
