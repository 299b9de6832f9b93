#pragma once
// Export of a report's data: every visible field of a dataset, a title row, the rows as
// the dataset stands (its range, filter and order). Formats: text (Windows-1252, tab
// between fields, CR LF between records), HTML, Excel (XLSX), Word (RTF) and PDF.
//
// Numbers are written as the program shows them (thousands ".", decimals ","): with the
// field's display format, amounts with two decimals at least, codes and document numbers
// as plain digits. Dates as
// dd/mm/yyyy, times as hh:mm:ss, Booleans as "True"/"False". In Excel, numbers and dates
// stay numbers and dates with those formats. Files are written atomically: a failed
// export leaves any previous file as it was.

#include "reports/engine/report.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace engine {
class DataSet;
}

namespace reports {

enum class ExportFormat { Text, Html, Excel, Word, Pdf };

// The formats in the order the export dialog offers them, their names and extensions.
QList<ExportFormat> exportFormats();
QString exportFormatName(ExportFormat f);
QString exportFormatExtension(ExportFormat f); // "txt", "html", "xlsx", "rtf", "pdf"

// Characters of a text as Windows-1252 bytes; characters the code page lacks become "?".
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);

// Writes the dataset to path. False with a message for the user on failure.
bool exportDataSet(engine::DataSet &ds, ExportFormat format, const QString &path, const QString &title,
                   QString *error = nullptr);

// The pages of the PDF export: columns as wide as their data, landscape when they do not
// fit across, and the columns that still do not fit on the following pages. Throws on a
// database or report error.
Document exportPdfDocument(engine::DataSet &ds, const QString &title);

// What the user chose in the export dialog.
struct ExportChoice {
    ExportFormat format = ExportFormat::Excel;
    QString path;
};
// Asks for the format (Excel preselected) and the file, proposed in the program's
// "exportar" folder; nullopt when cancelled. Tests
// replace it with setExportChooser.
std::optional<ExportChoice> chooseExport(QWidget *parent, const QString &title);
using ExportChooser = std::function<std::optional<ExportChoice>(QWidget *parent, const QString &title)>;
void setExportChooser(ExportChooser chooser); // empty: the dialog again

// Opens a written file with the program the desktop associates with it. Tests replace
// it with setFileOpener so that nothing is started.
void openFile(const QString &path);
using FileOpener = std::function<void(const QString &path)>;
void setFileOpener(FileOpener opener); // empty: the desktop again

// The export of a report dialog: ask, write, tell where the file went (or why it did not),
// open the file. True when a file was written.
bool exportWithDialog(engine::DataSet &ds, const QString &title, QWidget *parent = nullptr);

// Tells the user which file an export was written to.
void tellExported(const QString &path);

} // namespace reports
