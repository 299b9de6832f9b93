#pragma once
// Fixed report forms made in code: the predefined reports share a page header with the
// title, the date, the page number and the company name, a row of column titles over a
// detail band, groups on a field or on the first letter of a name, and totals.

#include "reports/engine/model.h"

#include <QString>
#include <QVector>

namespace reports {

// Masks of the predefined reports.
inline const QString kMoneyMask = QStringLiteral("#,0.00");
inline const QString kUnitsMask = QStringLiteral("#,0");

// One column of a list: its title in the column header and its field in the detail.
struct Column {
    QString title;
    QString field;
    double width = 20; // millimetres
    QString mask;
    HAlign align = HAlign::Left;
    QString name;    // the element's name; the field's in lower case when empty
    QString dataSet; // empty: the report's dataset
};

// A new form over a dataset, A4, with the title.
ReportModel fixedForm(const QString &title, const QString &dataSet, Orientation o = Orientation::Portrait);

// The page header `piepag`: the title label `titulo`, "Fecha:" with the date of printing,
// "Página:" with the page number and the company name (PARAMS Nombre). With a period,
// the labels "Desde dia" and "Hasta dia" with `ldesde` and `lhasta` for the dialog to fill.
Band &addPageHeader(ReportModel &m, bool period = false);

// The column header `cabecera` with the titles and the detail band `detalle` with the
// fields, laid left to right from the left margin. A value set to the left stands 3 mm
// after a value set to the right; a title too wide for its column takes the untitled
// columns beside it. Returns the left edge of each column.
QVector<double> addColumns(ReportModel &m, const QVector<Column> &columns);

// A group header `name` on an expression, inserted before the detail band (groups nest
// in the order they are added), with its elements.
Band &addGroup(ReportModel &m, const QString &name, const QString &expression, const QVector<Element> &elements = {});
// The group `grupo` on the initial of a name field as the name order compares it (case
// and accents aside, Ñ apart), printing that letter (`letra`).
Band &addLetterGroup(ReportModel &m, const QString &nameField);
// A group footer `name` after its header's last row; its sums restart after it prints.
Band &addGroupFooter(ReportModel &m, const QString &name, const QString &groupName, const QVector<Element> &elements);
// The summary band with the grand totals.
Band &addSummary(ReportModel &m, const QString &name, const QVector<Element> &elements);

// Elements.
Element label(const QString &name, double x, double width, const QString &caption, bool bold = false,
              HAlign align = HAlign::Left);
Element dataField(const QString &name, double x, double width, const QString &field, const QString &mask = QString(),
                  HAlign align = HAlign::Left, const QString &dataSet = QString());
// The element in bold.
Element bold(Element e);
// The sum of a field over the rows since its band last printed.
Element sumOf(const QString &name, double x, double width, const QString &field, const QString &mask = kMoneyMask);

// The usable width of the form's page, margins taken off.
double usableWidth(const ReportModel &m);

} // namespace reports
