#pragma once
// The property grid of the designer: the properties of the selected elements, of the
// selected band, or of the report when nothing is selected. Each editor is named
// "prop_" + the property's key; a value is handed to the document when its editor is
// left (or at once for check boxes and lists).

#include "reports/designer/properties.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QFormLayout;
class QLabel;

namespace reports::designer {

class LayoutDocument;

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(LayoutDocument &doc, QWidget *parent = nullptr);

    // What the panel shows: elements by name, else a band, else the report.
    void showSelection(const QStringList &elements, const QString &band);
    // Values again from the document (the same selection).
    void refresh();

    QWidget *editor(const QString &key) const { return editors_.value(key); }
    // The message under an expression being typed (empty when it is sound).
    QString expressionError() const;

    // Dataset names and the fields of a dataset (the data module's).
    std::function<QStringList()> dataSetNames;
    std::function<QStringList(const QString &)> fieldNames;
    // An error message for an expression read against a dataset, empty when sound.
    std::function<QString(const QString &text, const QString &dataSet)> checkExpression;

signals:
    // A value refused by the document, with its reason.
    void refused(const QString &message);

private:
    void build();
    QVariant currentValue(const QString &key) const;
    void commit(const QString &key, const QVariant &value);
    QString elementDataSet() const;
    QString expressionDataSet() const;

    LayoutDocument &doc_;
    QStringList elements_;
    QString band_;
    QVector<Property> props_;
    QFormLayout *form_ = nullptr;
    QHash<QString, QWidget *> editors_;
    QLabel *expressionError_ = nullptr;
    bool loading_ = false;
};

} // namespace reports::designer
