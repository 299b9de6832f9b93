#pragma once
// A group of radio buttons bound to a field: each button stores its value (its caption
// when no values are given). A field value that matches no button leaves all unchecked.

#include "datalink.h"

#include <QGroupBox>
#include <QVariantList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace controls {

class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    DBRadioGroup(const QString &objectName, const QString &title, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }

    void setItems(const QStringList &captions, const QVariantList &values = QVariantList());
    void setColumns(int columns);
    int count() const { return buttons_.size(); }
    QRadioButton *button(int i) const { return buttons_.value(i); }
    int itemIndex() const;
    QVariant storedValue(int i) const;

    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void refresh();

signals:
    void itemChanged(int index); // the user chose another item

private:
    void rebuild();
    void onClicked(int index);
    void updateEditable();

    FieldDataLink link_;
    QStringList captions_;
    QVariantList values_;
    int columns_ = 1;
    QList<QRadioButton *> buttons_;
    QButtonGroup *group_;
    QGridLayout *grid_;
};

} // namespace controls
