#pragma once
// PDF copy of a prepared report, for sending documents by e-mail.

#include <QString>

namespace reports {

class Report;

// The folder PDF copies go to: "exportar" in the program folder (created when missing).
QString exportFolder();

// A file name that is safe to join to a folder: a bare name, no folder parts.
bool isBareFileName(const QString &name);

// Runs the report and writes it to fileName, a bare file name, in the export folder; a
// name with a folder part is refused. An existing file is replaced (atomically). Returns the full path
// written. Throws ReportError on failure, also when the report has no rows; nothing is
// kept from the run, so the same report can be previewed or exported again.
QString exportarpdf(Report &report, const QString &fileName);

} // namespace reports
