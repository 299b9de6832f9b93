/*
 * Builds a one-row widget, a line edit, a picker button and a name label, for a code in a table
 * described by a RangeSource. code() turns the typed text into a query value, and setCode() writes
 * a code and its name back. check() looks the code up with nameOfCode on a separately opened
 * table, and the event filter runs it when the edit loses focus. pick() clears the source's
 * picked-key variables, opens the browse window and then reads them back: a non-empty value means
 * a row was chosen, and the shared table's current row is copied. The free functions rename the
 * button and label, or fill a from/to pair with the table's first and last rows.
 */
#include "core/forms/rangefield.h"

#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/table.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace core {

// With name "total" the button is named "btotal" and the label "ltotal".
RangeField::RangeField(const QString &name, const RangeSource &source, QWidget *parent)
    : RangeField(name, QStringLiteral("b") + name, QStringLiteral("l") + name, source, parent)
{
}

RangeField::RangeField(const QString &editName, const QString &buttonName, const QString &labelName,
                       const RangeSource &source, QWidget *parent)
    : QWidget(parent), src_(source)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(editName);
    edit_->setMaximumWidth(110);
    // The edit takes the code field's size as its length limit; with no table, an unknown field or
    // a size of 0 it has no limit.
    if (src_.table)
        if (engine::Field *f = src_.table->findField(src_.codeField); f && f->size() > 0)
            edit_->setMaxLength(f->size());
    button_ = new QToolButton(this);
    button_->setObjectName(buttonName);
    button_->setToolTip(QStringLiteral("Selección"));
    button_->setText(QStringLiteral("..."));
    button_->setFocusPolicy(Qt::NoFocus);
    label_ = new QLabel(this);
    label_->setObjectName(labelName);
    label_->setMinimumWidth(200);
    lay->addWidget(edit_);
    lay->addWidget(button_);
    lay->addWidget(label_, 1);
    // Through this filter, F2 opens the picker and leaving the edit checks the code.
    edit_->installEventFilter(this);
    connect(button_, &QToolButton::clicked, this, [this] { pick(); });
    // a picker not built yet leaves its button off
    button_->setEnabled(src_.pickerClass.isEmpty() || hasBrowse(src_.pickerClass));
}

QVariant RangeField::code() const
{
    const QString t = edit_->text().trimmed();
    // A text reference is returned as the trimmed text even when that text is empty, so it stays a
    // valid value.
    if (!src_.numeric)
        return t;
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    // The Spanish reading comes first, so "12,5" gives 12.5; text it rejects is read again with
    // the C locale's decimal point, and text neither accepts gives an invalid value.
    const double v = QLocale(QLocale::Spanish, QLocale::Spain).toDouble(t, &ok);
    if (ok)
        return v;
    const double c = QLocale::c().toDouble(t, &ok);
    return ok ? QVariant(c) : QVariant();
}

void RangeField::setCode(const QVariant &code, const QString &name)
{
    // Example: 12.5 is formatted as "12.500000", the zeros are cut to "12.5" and the result is
    // shown as "12,5". 3 becomes "3." and then "3". Anything finer than six decimals is rounded
    // away. An invalid code shows empty text.
    if (src_.numeric && code.isValid()) {
        // the code as typed: no thousands separators, a decimal comma only when needed
        QString t = QString::number(code.toDouble(), 'f', 6);
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        edit_->setText(t.replace(QLatin1Char('.'), QLatin1Char(',')));
    } else
        edit_->setText(code.toString());
    label_->setText(name);
}

bool RangeField::check()
{
    // With no table, any text passes.
    if (!src_.table)
        return true;
    if (const std::optional<QString> name = nameOfCode(*src_.table, src_.codeField, code(), src_.nameField)) {
        label_->setText(*name);
        return true;
    }
    label_->clear();
    controls::Asker::instance().tell(src_.notFound.isEmpty() ? QStringLiteral("Código inexistente") : src_.notFound,
                                     QStringLiteral("Aviso"), controls::Icon::Warning);
    // The focus goes back once the current focus change has finished. The guarded pointer skips
    // this if the edit is destroyed before the timer fires.
    QPointer<QLineEdit> e(edit_);
    QTimer::singleShot(0, edit_, [e] {
        if (e)
            e->setFocus();
    });
    return false;
}

void RangeField::pick()
{
    // Both picked-key variables are cleared first, so a value left from an earlier pick is not
    // taken for a new one.
    if (src_.pickedNumber)
        *src_.pickedNumber = 0;
    if (src_.pickedText)
        src_.pickedText->clear();
    if (pickByCode_)
        selporcodigo = pickByCode_();
    if (!src_.pickerClass.isEmpty())
        abrirventana(src_.pickerClass, true);
    // selporcodigo is only set for this one picker run and is reset once abrirventana returns.
    if (pickByCode_)
        selporcodigo = false;
    const bool picked = (src_.pickedNumber && *src_.pickedNumber != 0) || (src_.pickedText && !src_.pickedText->isEmpty());
    // The name and code are read from the shared table's current row, and only when that table is
    // open and on a row.
    if (picked && src_.table && src_.table->active() && !src_.table->eof()) {
        setCode(src_.table->field(src_.codeField).value(), src_.table->field(src_.nameField).asString());
    }
    edit_->setFocus();
}

bool RangeField::eventFilter(QObject *o, QEvent *e)
{
    if (o == edit_) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
            pick();
            return true;
        }
        // checking_ stops a second check from starting while one is already running.
        if (e->type() == QEvent::FocusOut && !checking_) {
            auto *fe = static_cast<QFocusEvent *>(e);
            // a message box or a picker taking the focus is not the user leaving the field
            if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason) {
                checking_ = true;
                check();
                checking_ = false;
            }
        }
    }
    // Every event, including those handled above except F2, is passed on to the base class.
    return QWidget::eventFilter(o, e);
}

// An invalid code returns nullopt without a query. A database error is treated the same as "not
// found". lookup returns the code field and the name field, and a missing, invalid or null first
// value means no row matched.
std::optional<QString> nameOfCode(const engine::Table &table, const QString &codeField, const QVariant &code,
                                  const QString &nameField)
{
    if (!code.isValid())
        return std::nullopt;
    QVariantList found;
    try {
        engine::Table t(table.database(), table.tableFileName());
        t.open();
        found = t.lookup({codeField}, {code}, {codeField, nameField});
    } catch (const engine::DbError &) {
        return std::nullopt;
    }
    if (found.isEmpty() || !found.value(0).isValid() || found.value(0).isNull())
        return std::nullopt;
    return found.value(1).toString();
}

void nameRangeControls(RangeField *f, const QString &button, const QString &label)
{
    f->button()->setObjectName(button);
    f->label()->setObjectName(label);
}

// Both fields use the from field's source. An empty table clears both, and a database error is
// shown as a warning.
void fillFirstLast(RangeField *from, RangeField *to)
{
    const RangeSource &s = from->source();
    if (!s.table)
        return;
    try {
        engine::Table t(s.table->database(), s.table->tableFileName());
        t.open();
        if (t.isEmpty()) {
            from->setCode(QVariant(), QString());
            to->setCode(QVariant(), QString());
            return;
        }
        // first() and last() move only the separately opened table, in that table's own order.
        t.first();
        from->setCode(t.field(s.codeField).value(), t.field(s.nameField).asString());
        t.last();
        to->setCode(t.field(s.codeField).value(), t.field(s.nameField).asString());
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
}

} // namespace core
