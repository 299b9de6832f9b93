#pragma once
// A label that shows a field of the current record in its display form.

#include "datalink.h"

#include <QLabel>

namespace controls {

class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
    DBText(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }
    void refresh();

private:
    FieldDataLink link_;
};

} // namespace controls
