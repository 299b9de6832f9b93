#pragma once
// The table exporter of the lists: besides the formats of the report export, comma- and
// tab-separated text, DIF, SYLK and the clipboard, each with column headers and the rows
// numbered; the titled formats carry the moment of the export.

#include "exportdata.h"

#include <QDateTime>

namespace reports {

enum class TableFormat { Html, Word, Excel, Text, Rtf, Csv, Tab, Dif, Sylk, Clipboard };

QList<TableFormat> tableFormats(); // in the order offered, Excel preselected
QString tableFormatName(TableFormat f);

// Writes the dataset's visible fields, a header row and a row number in front of each
// row. Clipboard ignores the path. False with a message for the user on failure.
bool exportTable(engine::DataSet &ds, TableFormat format, const QString &path, const QString &title,
                 QString *error = nullptr, const QDateTime &stamp = QDateTime::currentDateTime());

// What the user chose in the table exporter; tests replace it.
struct TableChoice {
    TableFormat format = TableFormat::Excel;
    QString path;
};
using TableChooser = std::function<std::optional<TableChoice>(QWidget *parent, const QString &title)>;
void setTableChooser(TableChooser chooser); // empty: the dialog again

// Asks, writes (under a progress window), tells a failure and opens a written file.
bool exportTableWithDialog(engine::DataSet &ds, const QString &title, QWidget *parent = nullptr);

} // namespace reports
