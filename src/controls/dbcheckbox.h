#pragma once
// A check box bound to a field: a text field holds "S" when ticked and "N" when not (or
// another pair of values); a logical field holds true or false. A blank field shows
// unticked.

#include "datalink.h"

#include <QCheckBox>

namespace controls {

class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    DBCheckBox(const QString &objectName, const QString &text, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }

    // The values written for ticked and unticked (text fields). The ticked value may list
    // several accepted spellings separated by ";"; the first is written. Compared without
    // regard to letter case.
    void setValues(const QString &checked, const QString &unchecked);
    QString valueChecked() const { return checked_; }
    QString valueUnchecked() const { return unchecked_; }

    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void refresh();

protected:
    void nextCheckState() override;

private:
    void onClicked(bool checked);

    FieldDataLink link_;
    QString checked_ = QStringLiteral("S");
    QString unchecked_ = QStringLiteral("N");
};

} // namespace controls
