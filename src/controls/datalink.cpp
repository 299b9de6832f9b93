/*
 * Binds one control to one named field of a dataset. It turns the dataset's record, state, field
 * and destruction signals into dataChanged and editableChanged for the control, and writes the
 * control's values back through edit() and write(). Both write paths raise writing_ around their
 * dataset calls, so the notifications those calls provoke do not overwrite what the user typed.
 * The dataset is held in a QPointer, and every connection is kept in one list so that a rebind
 * drops the old ones first. Errors other than engine::Abort are shown through the shared Asker
 * before false is returned.
 */
#include "datalink.h"

#include "asker.h"
#include "engine/dataset.h"
#include "engine/table.h"

namespace controls {

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent) {}

void FieldDataLink::bind(engine::DataSet *ds, const QString &fieldName)
{
    fieldName_ = fieldName;
    setDataSet(ds);
}

void FieldDataLink::setDataSet(engine::DataSet *ds)
{
    // A non-empty list means attach() already ran for this dataset. A rebind then keeps the
    // connections and only tells the control to read again, which matters when bind() changed just
    // the field name.
    if (ds_ == ds && !connections_.isEmpty()) {
        emit editableChanged();
        emit dataChanged();
        return;
    }
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    ds_ = ds;
    attach();
    emit editableChanged();
    emit dataChanged();
}

void FieldDataLink::setFieldName(const QString &name)
{
    fieldName_ = name;
    emit editableChanged();
    emit dataChanged();
}

void FieldDataLink::attach()
{
    if (!ds_)
        return;
    // While this link writes, the control keeps what the user typed: the dataset's own
    // notifications (going into edit, the field changing) are not echoed back to it.
    connections_ << connect(ds_, &engine::DataSet::recordChanged, this, [this] {
        if (!writing())
            emit dataChanged();
    });
    connections_ << connect(ds_, &engine::DataSet::dataSetChanged, this, [this] {
        if (!writing())
            emit dataChanged();
    });
    connections_ << connect(ds_, &engine::DataSet::stateChanged, this, [this] {
        emit editableChanged();
        if (!writing())
            emit dataChanged();
    });
    connections_ << connect(ds_, &engine::DataSet::fieldChanged, this, [this](int i) { onFieldChanged(i); });
    // The QPointer is already null here, so field() now returns nullptr. The stale list is
    // emptied, and the control re-reads a field that no longer exists.
    connections_ << connect(ds_, &QObject::destroyed, this, [this] {
        connections_.clear();
        emit editableChanged();
        emit dataChanged();
    });
}

void FieldDataLink::onFieldChanged(int index)
{
    engine::Field *f = field();
    if (!f)
        return;
    // Lookup and calculated fields follow the data fields they are computed from.
    const bool mine = f->index() == index;
    if (!mine && f->kind() == engine::FieldKind::Data)
        return;
    if (mine && writing())
        return;
    emit dataChanged();
}

engine::Field *FieldDataLink::field() const
{
    if (!ds_ || fieldName_.isEmpty())
        return nullptr;
    return ds_->findField(fieldName_);
}

bool FieldDataLink::active() const { return ds_ && ds_->active() && field(); }

bool FieldDataLink::editing() const { return ds_ && ds_->editing(); }

void FieldDataLink::setReadOnly(bool on)
{
    readOnly_ = on;
    emit editableChanged();
}

void FieldDataLink::setAutoEdit(bool on)
{
    autoEdit_ = on;
    emit editableChanged();
}

bool FieldDataLink::canModify() const
{
    if (readOnly_ || !active())
        return false;
    engine::Field *f = field();
    // field() cannot be null here, because active() already required it.
    if (f->kind() != engine::FieldKind::Data || f->readOnly)
        return false;
    // Queries are read-only; tables are written.
    if (!qobject_cast<engine::Table *>(ds_.data()))
        return false;
    // With autoEdit off, a browsing dataset keeps the control read-only until something else puts
    // the dataset into edit.
    return ds_->editing() || autoEdit_;
}

void FieldDataLink::reportError(const QString &message)
{
    Asker::instance().tell(message, QStringLiteral("Error"), Icon::Critical);
}

bool FieldDataLink::edit()
{
    if (!canModify())
        return false;
    if (ds_->editing())
        return true;
    // writing_ is raised before ds_->edit(), so the stateChanged it fires updates editability but
    // does not reset the control's value.
    ++writing_;
    bool ok = false;
    try {
        ds_->edit();
        // Success is read from the dataset's state afterwards, not assumed from edit() returning
        // normally.
        ok = ds_->editing();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        reportError(e.message());
    }
    --writing_;
    // On failure the control shows the stored value again, discarding what the user typed.
    if (!ok)
        emit dataChanged();
    return ok;
}

bool FieldDataLink::write(const QVariant &value)
{
    if (!edit())
        return false;
    engine::Field *f = field();
    ++writing_;
    bool ok = false;
    try {
        // While writing_ is raised, onFieldChanged ignores this field's own fieldChanged, so the
        // control is not reset in the middle of typing.
        f->setValue(value);
        ok = true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        reportError(e.message());
    }
    --writing_;
    // A refused value, whether by Abort or DbError, makes the control show the field's current
    // value again.
    if (!ok)
        emit dataChanged();
    return ok;
}

} // namespace controls
