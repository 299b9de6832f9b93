/*
 * Wires the reports subsystem into the program's start-up. registerReports adds the "Tdlginformes"
 * screen, whose factory runs that dialog modally, then the report browser and the predefined
 * reports. prepareReportFolder installs the default layouts, and the names it hands back can be
 * passed on to indexLayoutsIfEmpty.
 */
#include "reports.h"

#include "core/forms/delante.h"

#include "core/mainwindow/screens.h"
#include "reports/forms/informesdlg.h"
#include "reports/forms/reportbrw.h"
#include "reports/predefined/predefined.h"
#include "core/routines.h"
#include "engine/table.h"
#include "reports/engine/model.h"
#include "reports/layouts/storedlayouts.h"

#include <QDir>

namespace reports {

void registerReports()
{
    core::Screens::instance().add(QStringLiteral("Tdlginformes"), [] {
        Tdlginformes dlg;
        core::delanteDe(&dlg);
        dlg.exec();
    });
    registerReportBrowser();
    registerPredefinedReports();
}

QString prepareReportFolder(const QString &programFolder, QStringList *restored)
{
    QString error;
    const QStringList copied = installDefaultLayouts(programFolder, &error);
    if (restored)
        *restored = copied;
    return error;
}

// A closed table gives 0. A table that already has rows only gets the restored names listed again.
// An empty one gets a row for every layout file in the report folder.
int indexLayoutsIfEmpty(engine::Table &listados, const QString &programFolder, const QStringList &restored)
{
    if (!listados.active())
        return 0;
    if (!listados.isEmpty())
        return listLayouts(listados, programFolder, restored);
    return appendLayoutRows(listados, reportFolder(programFolder));
}

} // namespace reports
