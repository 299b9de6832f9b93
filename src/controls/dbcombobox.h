#pragma once
// A combo box bound to a field. Each item has a caption and the value stored in the
// field for it (the caption itself when no value is given). A drop-down list (the
// default) only writes item values; an editable combo also writes the text typed.

#include "datalink.h"

#include <QComboBox>

namespace controls {

class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    DBComboBox(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }

    // Adds an item; an invalid stored value stores the caption.
    void addValue(const QString &caption, const QVariant &stored = QVariant());
    // Replaces the items; values[i] is stored for captions[i] (the caption when missing).
    void setItems(const QStringList &captions, const QVariantList &values = QVariantList());
    QVariant storedValue(int index) const;

    // Free text besides the items (stops at the field's width).
    void setEditable(bool on);
    void setUpperCase(bool on);
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void showPopup() override;

private:
    void onActivated(int index);
    void onTextEdited(const QString &text);
    void configureEdit();

    FieldDataLink link_;
    bool upper_ = false;
};

} // namespace controls
