/*
 * Lays out one radio button per caption in a grid and keeps them in a QButtonGroup with each
 * button's index as its id. The field link's dataChanged drives refresh, which checks the button
 * whose stored value matches the field's edit text; a click writes that button's stored value back
 * through the link. The buttons are rebuilt whenever the captions, values or column count change.
 */
#include "dbradiogroup.h"

#include "fieldtext.h"

#include "engine/dataset.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace controls {

DBRadioGroup::DBRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    group_ = new QButtonGroup(this);
    grid_ = new QGridLayout(this);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBRadioGroup::refresh);
    connect(&link_, &FieldDataLink::editableChanged, this, &DBRadioGroup::updateEditable);
    connect(group_, &QButtonGroup::idClicked, this, &DBRadioGroup::onClicked);
}

DBRadioGroup::DBRadioGroup(const QString &objectName, const QString &title, QWidget *parent)
    : DBRadioGroup(parent)
{
    setObjectName(objectName);
    setTitle(title);
}

void DBRadioGroup::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    refresh();
}

void DBRadioGroup::setItems(const QStringList &captions, const QVariantList &values)
{
    captions_ = captions;
    values_ = values;
    rebuild();
}

void DBRadioGroup::setColumns(int columns)
{
    // At least one column, so the row count below never divides by zero.
    columns_ = qMax(1, columns);
    rebuild();
}

void DBRadioGroup::rebuild()
{
    // Old buttons are taken out of the group and deleted before the new ones get ids from 0.
    for (QRadioButton *b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    // Rows is the ceiling of captions over columns. Example: 7 captions in 3 columns gives 3 rows,
    // and caption 4 goes to row 4 % 3 = 1, column 4 / 3 = 1.
    const int rows = (captions_.size() + columns_ - 1) / columns_;
    for (int i = 0; i < captions_.size(); ++i) {
        auto *b = new QRadioButton(captions_[i], this);
        // Filled column by column, like the original groups.
        grid_->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
        group_->addButton(b, i);
        buttons_ << b;
    }
    refresh();
}

QVariant DBRadioGroup::storedValue(int i) const
{
    const QVariant v = values_.value(i);
    // A missing or invalid value at index i falls back to the caption, so fewer values than
    // captions is allowed.
    return v.isValid() ? v : QVariant(captions_.value(i));
}

int DBRadioGroup::itemIndex() const { return group_->checkedId(); }

void DBRadioGroup::updateEditable()
{
    // With no field bound the buttons stay clickable; otherwise a link that cannot modify makes
    // them ignore the mouse and take no focus while keeping their normal look.
    const bool can = link_.canModify() || !link_.field();
    for (QRadioButton *b : buttons_) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents, !can);
        b->setFocusPolicy(can ? Qt::StrongFocus : Qt::NoFocus);
    }
}

void DBRadioGroup::refresh()
{
    updateEditable();
    engine::Field *f = link_.field();
    int found = -1;
    // Two passes: an exact edit-text match first, then a trimmed, case-insensitive one, so an
    // exact match beats an earlier loose one; a null field checks nothing.
    if (f && link_.active() && !f->isNull()) {
        const QString current = editText(*f);
        for (int i = 0; i < buttons_.size() && found < 0; ++i)
            if (editText(f->type(), storedValue(i)) == current)
                found = i;
        for (int i = 0; i < buttons_.size() && found < 0; ++i)
            if (editText(f->type(), storedValue(i)).trimmed().compare(current.trimmed(), Qt::CaseInsensitive) == 0)
                found = i;
    }
    // An exclusive group will not let every button be unchecked, so exclusivity is off while the
    // checks are set, and the group's signals are blocked meanwhile.
    const QSignalBlocker block(group_);
    group_->setExclusive(false);
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == found);
    group_->setExclusive(true);
}

void DBRadioGroup::onClicked(int index)
{
    // Without a bound field the choice is only reported.
    if (!link_.field()) {
        emit itemChanged(index);
        return;
    }
    // A refused or failed write restores the check from the field, and itemChanged is not emitted.
    if (!link_.canModify() || !link_.write(storedValue(index))) {
        refresh();
        return;
    }
    emit itemChanged(index);
}

} // namespace controls
