#pragma once
// What the reports subsystem hands the program at start-up.

#include <QString>

namespace engine {
class Table;
}

namespace reports {

// Registers the reports' screens: the predefined reports tree ("Tdlginformes") and the
// report generator's browser ("Tbrwreport", also as a picker of layouts).
void registerReports();

// Copies the default layouts that are missing into the program's "report" folder.
// Returns a message for the user when some could not be copied, else empty.
QString prepareReportFolder(const QString &programFolder);

// On a database whose list of stored layouts is empty, lists the layout files present in
// the program's "report" folder (the default ones after a first start). Returns how many.
int indexLayoutsIfEmpty(engine::Table &listados, const QString &programFolder);

} // namespace reports
