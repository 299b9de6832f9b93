#pragma once
// The properties the designer shows for an element, a band and the report: a key, a
// caption, a kind of editor, and how each is read from and written to the model.

#include "reports/engine/model.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

namespace reports::designer {

enum class PropertyType {
    Text,
    Number,     // millimetres, points
    Integer,
    Bool,
    Choice,     // value: the index of the choice
    Expression, // checked as typed
    DataSet,    // a dataset of the data module, or none
    Field,      // a field of the element's dataset
    Band,       // the name of another band
    Color,      // "#rrggbb", or empty for none
};

struct Property {
    QString key;
    QString caption;
    PropertyType type = PropertyType::Text;
    QStringList choices;
};

QVector<Property> elementProperties(ElementKind kind);
QVector<Property> bandProperties(BandType type);
QVector<Property> reportProperties(const ReportModel &model);

QVariant elementValue(const Element &e, const QString &key);
QVariant bandValue(const Band &b, const QString &key);
QVariant reportValue(const ReportModel &m, const QString &key);

// Each returns an error message for the user, empty when the value was taken. Names and
// references to other bands are handled by the document, not here.
QString setElementValue(Element &e, const QString &key, const QVariant &value);
QString setBandValue(Band &b, const QString &key, const QVariant &value);
QString setReportValue(ReportModel &m, const QString &key, const QVariant &value);

} // namespace reports::designer
