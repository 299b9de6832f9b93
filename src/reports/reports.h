#pragma once
// What the reports subsystem hands the program at start-up.

#include <QString>
#include <QStringList>

namespace engine {
class Table;
}

namespace reports {

// Registers the reports' screens: the predefined reports tree ("Tdlginformes") and the
// report generator's browser ("Tbrwreport", also as a picker of layouts).
void registerReports();

// Copies the default layouts that are missing into the program's "report" folder; their
// names go to *restored. Returns a message for the user when some could not be copied,
// else empty.
QString prepareReportFolder(const QString &programFolder, QStringList *restored = nullptr);

// On a database whose list of stored layouts is empty, lists the layout files present in
// the program's "report" folder (the default ones after a first start). On one that lists
// some, lists the `restored` default layouts that have no row (deleted in the generator,
// put back by the start-up). Returns how many rows were written.
int indexLayoutsIfEmpty(engine::Table &listados, const QString &programFolder, const QStringList &restored = {});

} // namespace reports
