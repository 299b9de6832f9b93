#pragma once
// The link between one data-aware control and one field of a dataset. It tells the
// control when to show the field again (another record, a field changed, the state
// changed) and writes the control's value into the field, putting the dataset into
// edit first when it is browsing.

#include "engine/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace controls {

class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);

    void bind(engine::DataSet *ds, const QString &fieldName);
    void setDataSet(engine::DataSet *ds);
    engine::DataSet *dataSet() const { return ds_; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return fieldName_; }

    // The bound field, or nullptr when there is no dataset or it has no such field.
    engine::Field *field() const;
    // The dataset is open and the field exists.
    bool active() const;
    // The dataset is in edit or insert state.
    bool editing() const;

    // The control's own read-only setting (the field's and the dataset's count too).
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }
    // Typing into a control of a browsing dataset puts it into edit (on by default).
    void setAutoEdit(bool on);
    bool autoEdit() const { return autoEdit_; }

    // The user may change the value through the control: the field is a data field that
    // is not read-only, the dataset can be written, and it is editing or may be put into edit.
    bool canModify() const;

    // Puts the dataset into edit when needed; false when that was not possible (any
    // message has been shown).
    bool edit();
    // Writes a value typed by the user; false when the dataset could not be put into
    // edit or refused the value. The control is told to show the field again on failure.
    bool write(const QVariant &value);
    // True while write() runs (the control keeps what the user typed).
    bool writing() const { return writing_ > 0; }

signals:
    // Show the field's value again.
    void dataChanged();
    // Editability may have changed (state, dataset or field changed).
    void editableChanged();

private:
    void attach();
    void onFieldChanged(int index);
    void reportError(const QString &message);

    QPointer<engine::DataSet> ds_;
    QString fieldName_;
    bool readOnly_ = false;
    bool autoEdit_ = true;
    int writing_ = 0;
    QList<QMetaObject::Connection> connections_;
};

} // namespace controls
