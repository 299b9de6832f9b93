/*
 * Presents a dataset as a flat table model. Columns come from setColumns or addColumn, or by
 * default from every visible non-blob field, and resolveFields maps each column to a field index.
 * Cells are read by row position through the dataset without moving its cursor. The cursor is
 * followed through currentRow and emitRowChanged and moved by moveTo. The dataset's signals drive
 * resets, per-row repaints and the extra insert row at index count_. When estimated positions
 * become exact, offset_ collects the shift so that row r keeps reading position r + offset_ until
 * a queued rebase reloads and emits rebased.
 */
#include "datasetmodel.h"

#include "asker.h"
#include "fieldtext.h"
#include "numberkeys.h"

#include "engine/dataset.h"
#include "engine/table.h"

#include <QBrush>

namespace controls {

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(engine::DataSet *ds)
{
    // The previous dataset's connections are dropped first, so its signals no longer reach this
    // model.
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    ds_ = ds;
    if (ds) {
        connections_ << connect(ds, &engine::DataSet::dataSetChanged, this, &DataSetModel::reload);
        connections_ << connect(ds, &engine::DataSet::stateChanged, this, &DataSetModel::onStateChanged);
        connections_ << connect(ds, &engine::DataSet::recordChanged, this, &DataSetModel::onRecordChanged);
        connections_ << connect(ds, &engine::DataSet::fieldChanged, this, &DataSetModel::onFieldChanged);
        connections_ << connect(ds, &engine::DataSet::positionsShifted, this, &DataSetModel::onPositionsShifted);
        connections_ << connect(ds, &engine::DataSet::positionsRenumbered, this, &DataSetModel::onPositionsRenumbered);
        // By the time destroyed fires, the QPointer is null, so reload() leaves the model empty.
        connections_ << connect(ds, &QObject::destroyed, this, [this] {
            connections_.clear();
            reload();
        });
    }
    reload();
}

void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    // Explicit columns stay as given across later dataset changes; reload() only re-resolves their
    // field indexes.
    explicitColumns_ = true;
    resolveFields();
    endResetModel();
}

void DataSetModel::addColumn(const QString &field, const QString &title, int width)
{
    // The first addColumn discards the automatic columns, so a grid builds its own list from
    // empty.
    QList<GridColumn> cols = explicitColumns_ ? columns_ : QList<GridColumn>();
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    cols << c;
    setColumns(cols);
}

void DataSetModel::resolveFields()
{
    if (!explicitColumns_) {
        columns_.clear();
        if (ds_) {
            for (int i = 0; i < ds_->fieldCount(); ++i) {
                const engine::Field &f = ds_->field(i);
                // Hidden fields and blob fields get no automatic column.
                if (!f.visible || f.type() == engine::FieldType::Blob)
                    continue;
                GridColumn c;
                c.field = f.name();
                columns_ << c;
            }
        }
    }
    // fieldIndexes_ runs parallel to columns_. A -1 marks a column whose field the dataset lacks,
    // and data() and columnField() return nothing for it.
    fieldIndexes_.clear();
    for (const GridColumn &c : columns_) {
        engine::Field *f = ds_ ? ds_->findField(c.field) : nullptr;
        fieldIndexes_ << (f ? f->index() : -1);
    }
}

int DataSetModel::columnOfField(const QString &field) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field == field)
            return i;
    return -1;
}

engine::Field *DataSetModel::columnField(int column) const
{
    if (!ds_ || column < 0 || column >= fieldIndexes_.size() || fieldIndexes_[column] < 0)
        return nullptr;
    // The field is looked up by index on each call, not cached as a pointer, so it follows the
    // current dataset.
    return &ds_->field(fieldIndexes_[column]);
}

void DataSetModel::setTitleColor(int column, const QColor &color)
{
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column].titleColor = color;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setColumnColor(int column, const QColor &color)
{
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column].color = color;
    // The range ends at rowCount() - 1, which includes the insert row when there is one.
    if (count_ > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::BackgroundRole});
}

QColor DataSetModel::titleColor(int column) const
{
    if (column < 0 || column >= columns_.size())
        return QColor();
    // An unset title colour falls back to fixedColor().
    return columns_[column].titleColor.isValid() ? columns_[column].titleColor : fixedColor();
}

void DataSetModel::highlightField(const QString &field)
{
    for (int i = 0; i < columns_.size(); ++i)
        columns_[i].titleColor = columns_[i].field == field ? searchColor() : fixedColor();
    if (!columns_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, columns_.size() - 1);
}

void DataSetModel::setEditable(bool on) { editable_ = on; }

void DataSetModel::setIndicator(bool on)
{
    indicator_ = on;
    // The range covers the insert row too. For example, count_ 5 with an insert in progress
    // refreshes sections 0 to 5.
    if (count_ + (insertRow_ ? 1 : 0) > 0)
        emit headerDataChanged(Qt::Vertical, 0, count_ + (insertRow_ ? 1 : 0) - 1);
}

void DataSetModel::reload()
{
    beginResetModel();
    // While resetting_ is set, position signals raised by the count only adjust offset_. They
    // queue no rebase and repaint nothing, and offset_ is zeroed below because the rows are
    // numbered afresh.
    resetting_ = true;
    resolveFields();
    count_ = 0;
    insertRow_ = false;
    if (ds_ && ds_->active()) {
        try {
            // An estimated count suffices for the scroll range. If the count fails, the model is
            // left empty instead of passing the error on.
            count_ = ds_->rowCount(engine::Positions::Estimated);
            insertRow_ = ds_->state() == engine::State::Insert;
        } catch (const std::exception &) {
            count_ = 0;
        }
    }
    offset_ = 0;
    resetting_ = false;
    endResetModel();
    // -2 never equals a row or the -1 for no record, so emitRowChanged always fires after a reset.
    lastRow_ = -2;
    emitRowChanged(currentRow());
}

// The dataset's estimated positions were made exact: the rows keep their numbers here for
// now (the view may be painting them), and are renumbered as soon as control returns.
void DataSetModel::onPositionsShifted(int delta)
{
    // Example: after a shift of +3, row 10 reads position 13 until rebase runs. Only one rebase is
    // queued, however many shifts arrive before control returns to the event loop.
    offset_ += delta;
    if (resetting_ || rebaseQueued_)
        return;
    rebaseQueued_ = true;
    QMetaObject::invokeMethod(this, &DataSetModel::rebase, Qt::QueuedConnection);
}

// Numbers given before name other rows now: whatever is shown is read again.
void DataSetModel::onPositionsRenumbered()
{
    offset_ = 0;
    if (resetting_)
        return;
    // Only the data is repainted. The row count stays, and the view reads every shown cell again
    // under the same numbers.
    const int n = rowCount();
    if (n > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(n - 1, columns_.size() - 1));
}

void DataSetModel::rebase()
{
    rebaseQueued_ = false;
    // Shifts that cancel out, such as +2 then -2, need no reset.
    if (offset_ == 0)
        return;
    // The shift is captured before reload() zeroes offset_, so the view learns how far the rows
    // moved.
    const int shift = offset_;
    reload();
    emit rebased(shift);
}

QVariant DataSetModel::rowValue(int row, int fieldIndex) const
{
    if (!ds_ || !ds_->active())
        return QVariant();
    return ds_->rowValue(row + offset_, fieldIndex, engine::Positions::Estimated);
}

int DataSetModel::currentRow() const
{
    if (!ds_ || !ds_->active())
        return -1;
    // The insert row always follows the count_ stored rows.
    if (insertRow_)
        return count_;
    try {
        const int pos = ds_->recNo(engine::Positions::Estimated);
        // Negative positions pass through unchanged. A position past the counted rows is clamped,
        // so count_ 100 with position 105 gives row 99.
        const int r = pos < 0 ? pos : pos - offset_;
        return r < count_ ? r : count_ - 1;
    } catch (const std::exception &) {
        return -1;
    }
}

void DataSetModel::emitRowChanged(int row)
{
    // A repeated report of the same row does not repaint the header or signal the view again.
    if (row == lastRow_)
        return;
    const int old = lastRow_;
    lastRow_ = row;
    if (indicator_) {
        // After a reset the old row may no longer exist, so only a row still inside the model is
        // repainted.
        if (old >= 0 && old < rowCount())
            emit headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit currentRowChanged(row);
}

void DataSetModel::onStateChanged()
{
    const bool want = ds_ && ds_->active() && ds_->state() == engine::State::Insert;
    // The insert row is added or removed only when the dataset's insert state differs from what
    // the model shows. This keeps rowCount in step with the begin/end calls the view relies on.
    if (want != insertRow_) {
        if (want) {
            beginInsertRows(QModelIndex(), count_, count_);
            insertRow_ = true;
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), count_, count_);
            insertRow_ = false;
            endRemoveRows();
        }
    }
    const int row = currentRow();
    if (row >= 0 && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, columns_.size() - 1));
    emitRowChanged(row);
}

void DataSetModel::onRecordChanged()
{
    const int row = currentRow();
    // A cancelled edit shows the stored values again.
    if (row >= 0 && row < rowCount() && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, columns_.size() - 1));
    emitRowChanged(row);
}

void DataSetModel::onFieldChanged(int)
{
    const int row = currentRow();
    if (row >= 0 && row < rowCount() && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, columns_.size() - 1));
}

bool DataSetModel::moveTo(int row)
{
    if (!ds_ || !ds_->active())
        return false;
    if (isInsertRow(row))
        return true;
    if (row < 0 || row >= count_)
        return false;
    bool ok = true;
    try {
        // the first and the last row are those of the view, wherever estimates stand
        const engine::Positions p = row == 0 || row == count_ - 1 ? engine::Positions::Exact
                                                                   : engine::Positions::Estimated;
        const int pos = ds_->recNo(p);
        const int target = p == engine::Positions::Exact ? (row == 0 ? 0 : ds_->rowCount() - 1) : row + offset_;
        // No move is made when the dataset already stands at the target.
        if (pos != target)
            ds_->setRecNo(target, p);
    } catch (const engine::Abort &) {
        ok = false;
    } catch (const engine::DbError &e) {
        Asker::instance().tell(e.message(), QStringLiteral("Error"), Icon::Critical);
        ok = false;
    }
    if (!ok) {
        // The view goes back to the record the dataset stayed on.
        lastRow_ = -2;
        emitRowChanged(currentRow());
    }
    return ok;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count_ + (insertRow_ ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns_.size(); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !ds_ || !ds_->active())
        return QVariant();
    const int col = index.column();
    // value() with a default of -1 covers a column beyond fieldIndexes_.
    const int fi = fieldIndexes_.value(col, -1);
    if (fi < 0)
        return QVariant();
    const int row = index.row();
    try {
        switch (role) {
        case Qt::DisplayRole:
            // The insert row has no stored position, so its text comes from the field's current
            // value.
            if (isInsertRow(row))
                return ds_->field(fi).displayText();
            return ds_->rowDisplayText(row + offset_, fi, engine::Positions::Estimated);
        case Qt::EditRole: {
            const engine::FieldType type = ds_->field(fi).type();
            // The editor gets text made by editText from the raw value, not the display text.
            return editText(type, isInsertRow(row) ? ds_->field(fi).value() : rowValue(row, fi));
        }
        case Qt::BackgroundRole:
            return columns_[col].color.isValid() ? QVariant(QBrush(columns_[col].color)) : QVariant();
        case Qt::TextAlignmentRole:
            return isNumericType(ds_->field(fi).type()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                        : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return QVariant();
        }
    } catch (const std::exception &) {
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return indicator_ && section == lastRow_ ? QStringLiteral("\u25B6") : QString();
        return QVariant();
    }
    if (section < 0 || section >= columns_.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const GridColumn &c = columns_[section];
        // The title falls back to the field's display label, then its name, and then the
        // configured field name when the dataset lacks the field.
        if (!c.title.isEmpty())
            return c.title;
        if (engine::Field *f = columnField(section))
            return f->displayLabel.isEmpty() ? f->name() : f->displayLabel;
        return c.field;
    }
    case Qt::BackgroundRole:
        return QBrush(titleColor(section));
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    default:
        return QVariant();
    }
}

bool DataSetModel::cellEditable(int column) const
{
    if (!editable_ || !ds_ || !ds_->active() || column < 0 || column >= columns_.size() || columns_[column].readOnly)
        return false;
    engine::Field *f = columnField(column);
    // As in FieldDataLink::canModify, only non-read-only data fields of a Table qualify, and blob
    // fields are excluded as well.
    return f && f->kind() == engine::FieldKind::Data && !f->readOnly && qobject_cast<engine::Table *>(ds_.data())
           && f->type() != engine::FieldType::Blob;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (cellEditable(index.column()))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !cellEditable(index.column()))
        return false;
    // The cursor must stand on the edited row before the field is written. A failed move has
    // already been reported, and it abandons the edit.
    if (!moveTo(index.row()))
        return false;
    engine::Field *f = columnField(index.column());
    try {
        if (!ds_->editing())
            ds_->edit();
        QVariant v = value;
        // Typed text for a numeric field goes through typedNumber. Text that is not a number is
        // reported by tellNotANumber, and the edit is refused without writing.
        if (isNumericType(f->type()) && v.typeId() == QMetaType::QString) {
            bool number = false;
            v = typedNumber(v.toString(), *f, &number);
            if (!number) {
                tellNotANumber(*f);
                return false;
            }
        } else if (f->type() == engine::FieldType::Date && v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            const QDate d = dateFromText(t);
            // Blank text clears a date field to null. Non-blank text that does not parse is
            // refused with a warning.
            if (!t.isEmpty() && !d.isValid()) {
                Asker::instance().tell(QStringLiteral("Fecha no válida"), QStringLiteral("Error"), Icon::Warning);
                return false;
            }
            v = d.isValid() ? QVariant(d) : QVariant();
        }
        f->setValue(v);
    } catch (const engine::Abort &) {
        return false;
    } catch (const engine::DbError &e) {
        Asker::instance().tell(e.message(), QStringLiteral("Error"), Icon::Critical);
        return false;
    }
    return true;
}

} // namespace controls
