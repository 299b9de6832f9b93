/*
 * Shows the bound field's display text in a plain-text label and redraws it whenever the link
 * reports dataChanged.
 */
#include "dbtext.h"

#include "fieldtext.h"

#include "engine/dataset.h"

namespace controls {

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBText::refresh);
}

DBText::DBText(const QString &objectName, QWidget *parent) : DBText(parent) { setObjectName(objectName); }

void DBText::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    refresh();
}

void DBText::refresh()
{
    engine::Field *f = link_.field();
    QString text;
    // Without a field or an active link the label is emptied; an exception from displayText also
    // leaves it empty. Numeric fields are right-aligned.
    if (f && link_.active()) {
        try {
            text = f->displayText();
        } catch (const std::exception &) {
        }
        setAlignment((isNumericType(f->type()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    setText(text);
}

} // namespace controls
