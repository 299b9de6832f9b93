/*
 * Lists the rows of a lookup dataset in a combo box and stores the chosen row's key in a bound
 * field. LookupListModel reads rows directly by index from the dataset without moving its cursor,
 * and resets itself on every dataSetChanged. The combo's refresh runs on link changes and on model
 * resets; it maps the field value back to a row through rowOfKey. A user's activation writes that
 * row's keyValue through the link. While the link cannot modify, keys other than focus and
 * Enter/Escape, the wheel and the popup are held back.
 */
#include "dblookupcombo.h"

#include "fieldtext.h"

#include "engine/dataset.h"

#include <QKeyEvent>

namespace controls {

// ---------------------------------------------------------------- LookupListModel

LookupListModel::LookupListModel(QObject *parent) : QAbstractListModel(parent) {}

void LookupListModel::setList(engine::DataSet *ds, const QString &keyField, const QStringList &listFields)
{
    // Drops the old dataset's connection so a replaced list no longer resets this model.
    if (conn_)
        disconnect(conn_);
    ds_ = ds;
    keyIndex_ = -1;
    listIndexes_.clear();
    if (ds) {
        // An unknown key field leaves keyIndex_ at -1, so keyValue and rowOfKey then answer
        // nothing.
        if (engine::Field *k = ds->findField(keyField))
            keyIndex_ = k->index();
        for (const QString &name : listFields)
            if (engine::Field *f = ds->findField(name.trimmed()))
                listIndexes_ << f->index();
        // With no usable list field, the key column itself is shown.
        if (listIndexes_.isEmpty() && keyIndex_ >= 0)
            listIndexes_ << keyIndex_;
        conn_ = connect(ds, &engine::DataSet::dataSetChanged, this, &LookupListModel::reload);
    }
    reload();
}

void LookupListModel::reload()
{
    // The key cache is cleared inside the reset so rowOfKey rebuilds it from the new rows. count_
    // is taken once here and bounds data and keyValue until the next reload.
    beginResetModel();
    keyRows_.clear();
    keysBuilt_ = false;
    count_ = 0;
    if (ds_ && ds_->active()) {
        try {
            count_ = ds_->rowCount();
        } catch (const std::exception &) {
            count_ = 0;
        }
    }
    endResetModel();
}

int LookupListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count_; }

QVariant LookupListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !ds_ || index.row() >= count_ || role != Qt::DisplayRole)
        return QVariant();
    QStringList parts;
    try {
        for (int i : listIndexes_)
            parts << ds_->rowDisplayText(index.row(), i);
    } catch (const std::exception &) {
        return QVariant();
    }
    // List fields are joined by two spaces, so fields "code;name" show a row as "A1  Apple".
    return parts.join(QStringLiteral("  "));
}

QVariant LookupListModel::keyValue(int row) const
{
    if (!ds_ || keyIndex_ < 0 || row < 0 || row >= count_)
        return QVariant();
    try {
        return ds_->rowValue(row, keyIndex_);
    } catch (const std::exception &) {
        return QVariant();
    }
}

int LookupListModel::rowOfKey(const QVariant &key) const
{
    if (!ds_ || keyIndex_ < 0 || !key.isValid() || key.isNull())
        return -1;
    const engine::FieldType type = ds_->field(keyIndex_).type();
    // Keys are compared by their edit text for the key field's type, so a value held in another
    // variant type still matches if it formats the same. For a duplicate key, the first row wins.
    if (!keysBuilt_) {
        // Lookup lists are small code tables; their keys are read once per change.
        keysBuilt_ = true;
        for (int r = 0; r < count_; ++r) {
            const QString k = editText(type, keyValue(r));
            if (!keyRows_.contains(k))
                keyRows_.insert(k, r);
        }
    }
    return keyRows_.value(editText(type, key), -1);
}

// ---------------------------------------------------------------- DBLookupCombo

DBLookupCombo::DBLookupCombo(QWidget *parent) : QComboBox(parent), model_(new LookupListModel(this))
{
    setModel(model_);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBLookupCombo::refresh);
    connect(this, &QComboBox::activated, this, &DBLookupCombo::onActivated);
    connect(model_, &QAbstractItemModel::modelReset, this, &DBLookupCombo::refresh);
}

DBLookupCombo::DBLookupCombo(const QString &objectName, QWidget *parent) : DBLookupCombo(parent)
{
    setObjectName(objectName);
}

void DBLookupCombo::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    refresh();
}

void DBLookupCombo::setList(engine::DataSet *listDs, const QString &keyField, const QString &listFields)
{
    model_->setList(listDs, keyField, listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    refresh();
}

void DBLookupCombo::refresh()
{
    engine::Field *f = link_.field();
    int row = -1;
    if (f && link_.active()) {
        try {
            row = model_->rowOfKey(f->value());
        } catch (const std::exception &) {
            row = -1;
        }
    }
    // Blocking signals keeps an index change that came from the field from being reported as a
    // user choice; -1 leaves the combo blank when no row matches.
    const QSignalBlocker block(this);
    setCurrentIndex(row);
}

void DBLookupCombo::onActivated(int row)
{
    if (!link_.field() || !link_.canModify()) {
        // A read-only field puts the combo back on the row the field holds, undoing the user's
        // pick.
        refresh();
        return;
    }
    const QVariant key = model_->keyValue(row);
    if (!link_.write(key))
        return;
    refresh();
}

void DBLookupCombo::keyPressEvent(QKeyEvent *e)
{
    const bool bound = link_.field() != nullptr;
    // A bound read-only combo swallows every key except Tab, Backtab, Enter and Escape, so typing
    // cannot change the shown row.
    if (bound && !link_.canModify()) {
        if (e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab && e->key() != Qt::Key_Return
            && e->key() != Qt::Key_Enter && e->key() != Qt::Key_Escape) {
            e->accept();
            return;
        }
    }
    // Only unmodified Delete or Backspace clears, writing a null value.
    if (bound && clearable_ && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)
        && e->modifiers() == Qt::NoModifier) {
        link_.write(QVariant());
        refresh();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBLookupCombo::wheelEvent(QWheelEvent *e)
{
    if (link_.field() && !link_.canModify()) {
        // Ignoring passes the wheel on to the parent, so a form can still scroll over a read-only
        // combo.
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void DBLookupCombo::showPopup()
{
    if (link_.field() && !link_.canModify())
        return;
    QComboBox::showPopup();
}

} // namespace controls
