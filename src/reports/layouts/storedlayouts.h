#pragma once
// The report layouts kept as files in the "report" folder of the program: the default
// ones shipped with the program, and running a layout over the data module's datasets.

#include "reports/dialogs/reportrun.h"
#include "reports/engine/exportarpdf.h" // isBareFileName

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace engine {
class Table;
}

namespace reports {

// The "report" folder of a program folder (no trailing separator).
QString reportFolder(const QString &programFolder);
// The one of the running program.
QString reportFolder();

// The file names of the default layouts shipped with the program.
QStringList defaultLayoutNames();
// Copies every default layout that is missing into the report folder of the program
// folder (created when missing); existing files, the user's, are left alone. Returns the
// names copied; a file that cannot be written is reported in *error and the others are
// still copied.
QStringList installDefaultLayouts(const QString &programFolder, QString *error = nullptr);

// Binds every dataset a layout names (its own, its bands', its elements') to the data
// module's dataset of that name. False with a message when the module lacks one.
bool bindDataModule(Report &report, QString *error = nullptr);

// How a screen runs a stored layout.
struct StoredLayoutOptions {
    // A band named "PIEPAGINA" prints only when the report's data stand at their end
    // (invoices and delivery notes: the totals follow the last line).
    bool footerAtEnd = false;
    PrintSettings settings; // preview or print, printer; papel -1 keeps the layout's paper
    // Runs once the layout is loaded and bound, before it prints: a screen binds its own
    // datasets or hooks the bands the layout has.
    std::function<void(Report &)> afterLoad;
};

// Loads fileName (a bare file name) from the report folder, binds it to the data module,
// and previews or prints it. A missing, foreign or damaged file, an unknown dataset or
// field, or nothing to print gives false and a message for the user.
bool runStoredLayout(const QString &fileName, const StoredLayoutOptions &options, QWidget *parent = nullptr,
                     QString *error = nullptr);

// The name a layout file has in `folder`: the name itself when present, else the file
// whose name differs only in letter case ("RECIBO.QR2" finds "recibo.qr2"); the name as
// given when there is none.
QString layoutFileName(const QString &folder, const QString &fileName);

// Loads and binds a stored layout without running it (for the PDF copy of a document).
bool loadStoredLayout(const QString &fileName, Report &report, bool footerAtEnd, QString *error = nullptr);

// The PDF copy of a document for e-mail: the stored layout (the name PARAMS keeps for the
// document) over the data as the caller restricted them, written by exportarpdf to
// pdfName, a bare file name, in the "exportar" folder. Returns the path written; throws
// ReportError with a message for the user (also for a name with a folder part).
QString exportStoredLayoutPdf(const QString &layoutName, const QString &pdfName, bool footerAtEnd);

// Appends to the list of stored layouts (listados) one row per layout file (*.qr2) of
// `folder`, with the title read from the file. A row that cannot be written is cancelled
// and skipped, so the table is left browsing whatever happens. `eachRow` runs before
// every row (the browser keeps painting). Returns the rows written.
int appendLayoutRows(engine::Table &listados, const QString &folder, const std::function<void()> &eachRow = {});

// Lists the named layouts whose file is in the report folder and that have no row yet
// (default layouts the generator deleted and the start-up put back). Returns the rows
// written.
int listLayouts(engine::Table &listados, const QString &programFolder, const QStringList &names);

// The "PIEPAGINA" rule on a loaded report.
void footerOnlyAtEnd(Report &report);

} // namespace reports
