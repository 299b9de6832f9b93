#include "dbedit.h"

#include "fieldtext.h"
#include "numberkeys.h"

#include "engine/dataset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QValidator>

namespace controls {

namespace {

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
        setValidator(fieldValidator(upper_, type, this));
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
            // a number refused and kept for correcting stays while the field keeps the
            // value it had then
            if (!kept_.isEmpty() && this->text() == kept_ && f->value() == keptOver_)
                return;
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

bool DBEdit::textIsNumber() const
{
    engine::Field *f = link_.field();
    if (!f || !link_.active() || !isNumericType(f->type()) || !link_.canModify())
        return true;
    bool ok = false;
    typedNumber(text(), *f, &ok);
    return ok;
}

bool DBEdit::check()
{
    if (textIsNumber())
        return true;
    refuse(false);
    return false;
}

// Tells that the text is no number and brings the focus back to it, the text as typed.
void DBEdit::refuse(bool tellAgain)
{
    engine::Field *f = link_.field();
    if (complaining_ || !f)
        return;
    // the amount stays the one the field had when the edit was entered
    if (link_.canModify() && f->value() != entered_)
        link_.write(entered_);
    kept_ = text();
    keptOver_ = f->value();
    if (tellAgain || told_ != text()) {
        complaining_ = true;
        told_ = text();
        tellNotANumber(*f);
        complaining_ = false;
    }
    // once the move that left the edit is over
    QPointer<DBEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->isEnabled() && !self->hasFocus())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void DBEdit::onTextEdited(const QString &text)
{
    told_.clear();
    engine::Field *f = link_.field();
    if (!f)
        return;
    QVariant value;
    if (isNumericType(f->type())) {
        // A text that is no number yet ("-", "1.2.") leaves the field as it was; it is
        // refused if the edit is left so.
        bool ok = false;
        value = typedNumber(text, *f, &ok);
        if (!ok)
            return;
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
    // (a text refused and back for correcting keeps the value from before it)
    if (engine::Field *f = link_.field(); f && link_.active() && textIsNumber())
        entered_ = f->value();
    emit entered();
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason) {
        if (textIsNumber()) {
            refresh();
        } else {
            // a text that is no number is not told on the way to Cancelar, nor when another
            // window takes the keyboard: it is told when the edit is left within its window
            const QWidget *to = QApplication::focusWidget();
            const bool quiet = e->reason() == Qt::ActiveWindowFocusReason
                               || (to && to->objectName() == QLatin1String("cancelar"));
            if (!quiet)
                refuse(true);
        }
    }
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
    if (engine::Field *f = link_.field(); f && isKeypadDecimal(*this, *e, f->type())) {
        QKeyEvent comma = decimalComma(*e);
        QLineEdit::keyPressEvent(&comma);
        e->setAccepted(comma.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace controls
