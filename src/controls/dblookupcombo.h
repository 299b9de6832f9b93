#pragma once
// A combo box that lists the records of another dataset and writes the chosen record's
// key into the bound field: `keyField` of the list dataset is stored, `listFields`
// (one or more, separated by ";") are shown. The list dataset's cursor is never moved.

#include "datalink.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHash>
#include <QPointer>

namespace controls {

// The rows of a dataset as a list, for the lookup combo's drop-down.
class LookupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LookupListModel(QObject *parent = nullptr);
    void setList(engine::DataSet *ds, const QString &keyField, const QStringList &listFields);
    engine::DataSet *dataSet() const { return ds_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QVariant keyValue(int row) const;
    // The row whose key equals the value (exact comparison of the key's text), or -1.
    int rowOfKey(const QVariant &key) const;

private:
    void reload();

    QPointer<engine::DataSet> ds_;
    int keyIndex_ = -1;
    QList<int> listIndexes_;
    int count_ = 0;
    mutable QHash<QString, int> keyRows_;
    mutable bool keysBuilt_ = false;
    QMetaObject::Connection conn_;
};

class DBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);
    DBLookupCombo(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }
    void setList(engine::DataSet *listDs, const QString &keyField, const QString &listFields);
    LookupListModel *listModel() const { return model_; }
    QVariant keyValue(int row) const { return model_->keyValue(row); }

    // Delete or Backspace blanks the field (for optional lookups).
    void setClearable(bool on) { clearable_ = on; }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void showPopup() override;

private:
    void onActivated(int row);

    FieldDataLink link_;
    LookupListModel *model_;
    bool clearable_ = false;
};

} // namespace controls
