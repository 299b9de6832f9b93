/*
 * Implements a date line edit that works either on a dataset field reached through `link_` or,
 * never bound, on its own date in `own_`. Typing goes through onTextEdited, which writes a blank
 * or a complete date at once. Return or leaving the edit runs commitText, which writes a good
 * date, clears the field on empty text, or calls refuse. refuse warns through Asker, records the
 * refused text in `kept_` so that refresh does not overwrite it, and gives the focus back once the
 * focus change is over. A calendar popup, built on first use, writes the picked day through
 * setDateByUser.
 */
#include "dbdateedit.h"

#include "asker.h"
#include "fieldtext.h"

#include "engine/dataset.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace controls {

DBDateEdit::DBDateEdit(QWidget *parent) : QLineEdit(parent)
{
    // Only digits and the separators "/", "." and "-" can be typed, in any number; whether they
    // form a date is decided by dateFromText.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\-]*")), this));
    setPlaceholderText(QString());
    // updateEditable enables this trailing button only while the date can be changed.
    calendarAction_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendarAction_->setToolTip(QStringLiteral("Calendario"));
    connect(calendarAction_, &QAction::triggered, this, &DBDateEdit::showCalendar);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBDateEdit::refresh);
    connect(&link_, &FieldDataLink::editableChanged, this, &DBDateEdit::updateEditable);
    connect(this, &QLineEdit::textEdited, this, &DBDateEdit::onTextEdited);
    connect(this, &QLineEdit::returnPressed, this, &DBDateEdit::commitText);
}

DBDateEdit::DBDateEdit(const QString &objectName, QWidget *parent) : DBDateEdit(parent)
{
    setObjectName(objectName);
}

// The popup is made with no parent, so Qt does not delete it with the edit; it is deleted here.
DBDateEdit::~DBDateEdit() { delete popup_; }

void DBDateEdit::bind(engine::DataSet *ds, const QString &fieldName)
{
    bound_ = true;
    link_.bind(ds, fieldName);
    refresh();
}

QDate DBDateEdit::date() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return QDate();
    const QDate d = dateFromText(t);
    // A readable text gives its date. Unbound, an unreadable text gives `own_`, the last date set.
    // Bound, it gives the field's date, which keeps its last good value because only readable
    // dates are ever written.
    if (d.isValid() || !bound_)
        return d.isValid() ? d : own_;
    engine::Field *f = link_.field();
    try {
        // asDate may throw; the date then reads as invalid.
        return f && link_.active() ? f->asDate() : QDate();
    } catch (const std::exception &) {
        return QDate();
    }
}

bool DBDateEdit::check()
{
    const QString t = text().trimmed();
    if (t.isEmpty() || dateFromText(t).isValid())
        return true;
    // With tellAgain false, a text already told is refused silently, but the focus still comes
    // back.
    refuse(false);
    return false;
}

// Tells that the text is no date and brings the focus back to it, the text as typed.
void DBDateEdit::refuse(bool tellAgain)
{
    // Stops a second refuse from starting while the message of the first one is being told.
    if (complaining_)
        return;
    kept_ = text();
    keptOver_ = date();
    if (tellAgain || told_ != text()) {
        complaining_ = true;
        told_ = text();
        Asker::instance().tell(QStringLiteral("Fecha no válida"), QStringLiteral("Error"), Icon::Warning);
        complaining_ = false;
    }
    // once the move that left the edit is over
    QPointer<DBDateEdit> self(this);
    // The zero timer runs after the focus move now under way has finished. The QPointer skips the
    // call when the edit was deleted meanwhile.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->isEnabled() && !self->hasFocus())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void DBDateEdit::setDate(const QDate &d)
{
    own_ = d;
    // setText does not emit textEdited, so this never writes to a field through onTextEdited.
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void DBDateEdit::updateEditable()
{
    // An unbound edit is always editable; a bound one follows the link.
    const bool can = !bound_ || link_.canModify();
    QLineEdit::setReadOnly(!can);
    calendarAction_->setEnabled(can);
}

void DBDateEdit::refresh()
{
    updateEditable();
    if (!bound_)
        return;
    engine::Field *f = link_.field();
    QString shown;
    if (f && link_.active()) {
        try {
            const QDate d = f->asDate();
            if (d.isValid())
                shown = d.toString(QStringLiteral("dd/MM/yyyy"));
        } catch (const std::exception &) {
        }
    }
    // Keeps a refused text while the field still holds the date it had at the refusal. Example:
    // "31/02/2026" is refused while the field holds 15/01/2026; a re-read of 15/01/2026 leaves the
    // text as typed, while any other date replaces it.
    if (!kept_.isEmpty() && text() == kept_ && QDate::fromString(shown, QStringLiteral("dd/MM/yyyy")) == keptOver_)
        return;
    if (shown != text())
        setText(shown);
}

void DBDateEdit::onTextEdited(const QString &t)
{
    told_.clear();
    if (!bound_)
        return; // checked when the edit is left
    // Empty text is a blank date; a complete date is written as soon as it is typed.
    // Anything in between waits for the edit to be left.
    if (t.trimmed().isEmpty()) {
        link_.write(QVariant());
        return;
    }
    const QDate d = dateFromText(t);
    // Short texts wait even when they read as a date. "1/2/26" (6 characters) is written only by
    // commitText; "01022026" (8 characters) is written while typing.
    if (d.isValid() && t.trimmed().size() >= 8)
        link_.write(d);
}

void DBDateEdit::commitText()
{
    if (!bound_) {
        const QString t = text().trimmed();
        const QDate d = dateFromText(t);
        if (t.isEmpty() || d.isValid()) {
            // setDate stores `own_` and rewrites the text in the dd/MM/yyyy form.
            setDate(t.isEmpty() ? QDate() : d);
            return;
        }
        refuse(true);
        return;
    }
    engine::Field *f = link_.field();
    if (!f || !link_.canModify())
        return;
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        // Writes null only when the field is not null already; refresh then shows the blank.
        if (!f->isNull())
            link_.write(QVariant());
        refresh();
        return;
    }
    const QDate d = dateFromText(t);
    if (!d.isValid()) {
        refuse(true); // the field keeps its last good date
        return;
    }
    // Writes only a changed date; refresh then shows the text again in the dd/MM/yyyy form.
    if (f->asDate() != d)
        link_.write(d);
    refresh();
}

void DBDateEdit::setDateByUser(const QDate &d)
{
    if (!bound_) {
        setDate(d);
        return;
    }
    if (!link_.canModify())
        return;
    link_.write(d.isValid() ? QVariant(d) : QVariant());
    refresh();
}

void DBDateEdit::showCalendar()
{
    if (bound_ && !link_.canModify())
        return;
    if (!popup_) {
        // A Qt::Popup window closes by itself on a click outside it; it is built once and reused.
        popup_ = new QFrame(nullptr, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto *lay = new QVBoxLayout(popup_);
        lay->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(QStringLiteral("calendario"));
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setGridVisible(true);
        lay->addWidget(calendar_);
        // A day activated and a day clicked are handled the same way. Giving the focus back with
        // PopupFocusReason keeps focusOutEvent and this path apart.
        connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate &d) {
            hideCalendar();
            setDateByUser(d);
            setFocus(Qt::PopupFocusReason);
        });
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            hideCalendar();
            setDateByUser(d);
            setFocus(Qt::PopupFocusReason);
        });
    }
    const QDate current = date();
    // With no date yet, the calendar opens on today.
    calendar_->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    popup_->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // The popup opens below the edit, or above it when it would pass the screen's bottom. x is
        // then clamped into the screen, and qMax keeps the range valid when the popup is wider
        // than the screen.
        if (pos.y() + popup_->height() > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        pos.setX(qBound(avail.left(), pos.x(), qMax(avail.left(), avail.right() - popup_->width())));
    }
    popup_->move(pos);
    popup_->show();
    calendar_->setFocus();
}

void DBDateEdit::hideCalendar()
{
    if (popup_)
        popup_->hide();
}

bool DBDateEdit::calendarVisible() const { return popup_ && popup_->isVisible(); }

void DBDateEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit entered();
}

void DBDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // a text that is no date is not told on the way to Cancelar, nor when another window
    // takes the keyboard: it is told when the edit is left within its window
    if (e->reason() != Qt::PopupFocusReason) {
        const QWidget *to = QApplication::focusWidget();
        const bool quiet = e->reason() == Qt::ActiveWindowFocusReason
                           || (to && to->objectName() == QLatin1String("cancelar"));
        const QString t = text().trimmed();
        // Quiet only holds back a bad text; an empty or valid text is still committed.
        if (!quiet || t.isEmpty() || dateFromText(t).isValid())
            commitText();
    }
    emit exited();
}

void DBDateEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        emit pickRequested();
        e->accept();
        return;
    }
    // Alt+Down or F4 open the calendar, as in a combo box.
    if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
        showCalendar();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace controls
