/*
 * Shows a field as a check box and writes clicks back through a FieldDataLink. A logical field
 * maps directly to true and false. Any other field counts as ticked when its text matches one of
 * the ';'-separated checked spellings, and a click writes the first spelling of the checked or
 * unchecked list. The link's dataChanged drives refresh(), which sets the tick with the box's
 * signals blocked.
 */
#include "dbcheckbox.h"

#include "engine/dataset.h"

namespace controls {

namespace {

// Example: with the list "S; Si" and the value " si ", the trimmed "si" matches "Si" regardless of
// case.
bool matches(const QString &list, const QString &value)
{
    const QString v = value.trimmed();
    for (const QString &one : list.split(QLatin1Char(';')))
        if (one.trimmed().compare(v, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Example: "S;Si" gives "S", and an empty list gives an empty string.
QString firstOf(const QString &list) { return list.split(QLatin1Char(';')).value(0).trimmed(); }

} // namespace

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    connect(&link_, &FieldDataLink::dataChanged, this, &DBCheckBox::refresh);
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::onClicked);
}

DBCheckBox::DBCheckBox(const QString &objectName, const QString &text, QWidget *parent) : DBCheckBox(parent)
{
    setObjectName(objectName);
    setText(text);
}

void DBCheckBox::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    refresh();
}

void DBCheckBox::setValues(const QString &checked, const QString &unchecked)
{
    checked_ = checked;
    unchecked_ = unchecked;
    refresh();
}

void DBCheckBox::refresh()
{
    engine::Field *f = link_.field();
    bool on = false;
    if (f && link_.active()) {
        try {
            if (f->type() == engine::FieldType::Boolean)
                on = f->asBoolean();
            else
                on = !f->isNull() && matches(checked_, f->asString());
        } catch (const std::exception &) {
        }
    }
    // Signals are blocked so that mirroring the field does not look like a user change.
    const QSignalBlocker block(this);
    setChecked(on);
}

void DBCheckBox::nextCheckState()
{
    // A box that cannot write keeps its tick.
    if (link_.canModify())
        QCheckBox::nextCheckState();
}

void DBCheckBox::onClicked(bool checked)
{
    engine::Field *f = link_.field();
    // Without a field or permission to write, the box returns to showing the field's value.
    if (!f || !link_.canModify()) {
        refresh();
        return;
    }
    if (f->type() == engine::FieldType::Boolean)
        link_.write(QVariant(checked));
    else
        link_.write(checked ? firstOf(checked_) : firstOf(unchecked_));
}

} // namespace controls
