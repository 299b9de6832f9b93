/*
 * Shows a field through a combo box whose items each carry a caption and a stored value in
 * StoredRole, which defaults to the caption. refresh() looks first for an item whose stored
 * value's edit text matches the field exactly, then for one that matches ignoring case and
 * surrounding spaces. When nothing matches, the line edit shows the field's own text. Picking an
 * item writes its stored value, and each edit in an editable combo writes the matching item's
 * value or the typed text. When the link cannot write, keys, the wheel and the popup that would
 * change the choice are blocked.
 */
#include "dbcombobox.h"

#include "fieldtext.h"

#include "engine/dataset.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace controls {

static constexpr int StoredRole = Qt::UserRole + 1;

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(&link_, &FieldDataLink::dataChanged, this, &DBComboBox::refresh);
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
}

DBComboBox::DBComboBox(const QString &objectName, QWidget *parent) : DBComboBox(parent)
{
    setObjectName(objectName);
}

void DBComboBox::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    configureEdit();
    refresh();
}

void DBComboBox::addValue(const QString &caption, const QVariant &stored)
{
    const QSignalBlocker block(this);
    QComboBox::addItem(caption);
    // An invalid stored value means the caption itself is stored.
    setItemData(count() - 1, stored.isValid() ? stored : QVariant(caption), StoredRole);
    refresh();
}

void DBComboBox::setItems(const QStringList &captions, const QVariantList &values)
{
    {
        const QSignalBlocker block(this);
        clear();
        for (int i = 0; i < captions.size(); ++i) {
            QComboBox::addItem(captions[i]);
            // values may be shorter than captions. A missing entry gives an invalid QVariant, and
            // the caption is stored instead.
            const QVariant v = values.value(i);
            setItemData(i, v.isValid() ? v : QVariant(captions[i]), StoredRole);
        }
    }
    refresh();
}

QVariant DBComboBox::storedValue(int index) const
{
    const QVariant v = itemData(index, StoredRole);
    return v.isValid() ? v : QVariant(itemText(index));
}

void DBComboBox::setEditable(bool on)
{
    QComboBox::setEditable(on);
    if (on) {
        // UniqueConnection keeps repeated setEditable(true) calls from connecting the handler
        // twice.
        connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::onTextEdited, Qt::UniqueConnection);
        configureEdit();
    }
    refresh();
}

void DBComboBox::setUpperCase(bool on)
{
    upper_ = on;
    refresh();
}

void DBComboBox::configureEdit()
{
    if (!lineEdit())
        return;
    engine::Field *f = link_.field();
    // A string field limits typing to its declared size. Any other field gets 32767, QLineEdit's
    // default maximum.
    lineEdit()->setMaxLength(f && f->type() == engine::FieldType::String && f->size() > 0 ? f->size() : 32767);
}

void DBComboBox::refresh()
{
    engine::Field *f = link_.field();
    const QSignalBlocker block(this);
    if (lineEdit())
        lineEdit()->setReadOnly(!link_.canModify());
    if (!f || !link_.active() || f->isNull()) {
        setCurrentIndex(-1);
        if (lineEdit())
            lineEdit()->clear();
        return;
    }
    const QString current = editText(*f);
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i)
        if (editText(f->type(), storedValue(i)) == current)
            found = i;
    for (int i = 0; i < count() && found < 0; ++i)
        if (editText(f->type(), storedValue(i)).trimmed().compare(current.trimmed(), Qt::CaseInsensitive) == 0)
            found = i;
    setCurrentIndex(found);
    if (lineEdit()) {
        // An unmatched value is still shown, upper-cased when upper_ is on.
        const QString shown = found >= 0 ? itemText(found) : (upper_ ? upperText(current) : current);
        if (lineEdit()->text() != shown)
            lineEdit()->setText(shown);
    }
}

void DBComboBox::onActivated(int index)
{
    if (index < 0 || !link_.canModify()) {
        refresh();
        return;
    }
    link_.write(storedValue(index));
    refresh();
}

void DBComboBox::onTextEdited(const QString &typed)
{
    QString text = typed;
    if (upper_ && text != upperText(text)) {
        const int pos = lineEdit()->cursorPosition();
        // The caret is restored after the text is replaced, so typing continues where it was.
        lineEdit()->setText(upperText(text));
        lineEdit()->setCursorPosition(pos);
        text = upperText(text);
    }
    // MatchFixedString compares without regard to case, so typed "abc" selects an item captioned
    // "ABC".
    const int i = findText(text, Qt::MatchFixedString);
    link_.write(i >= 0 ? storedValue(i) : QVariant(text));
}

void DBComboBox::keyPressEvent(QKeyEvent *e)
{
    // A combo that cannot write lets the keys move focus but not the choice.
    if (!link_.canModify() && link_.field()) {
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_F4:
            e->accept();
            return;
        default:
            // A printable key would otherwise select an item by its first letter.
            if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
                e->accept();
                return;
            }
        }
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::wheelEvent(QWheelEvent *e)
{
    if (!link_.canModify() && link_.field()) {
        // The event is ignored so that the wheel goes on to the parent instead of changing the
        // value.
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void DBComboBox::showPopup()
{
    if (!link_.canModify() && link_.field())
        return;
    QComboBox::showPopup();
}

} // namespace controls
