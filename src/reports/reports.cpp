#include "reports.h"

#include "core/mainwindow/screens.h"
#include "reports/forms/informesdlg.h"
#include "reports/forms/reportbrw.h"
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
        dlg.exec();
    });
    registerReportBrowser();
}

QString prepareReportFolder(const QString &programFolder)
{
    QString error;
    installDefaultLayouts(programFolder, &error);
    return error;
}

int indexLayoutsIfEmpty(engine::Table &listados, const QString &programFolder)
{
    if (!listados.active() || !listados.isEmpty())
        return 0;
    return appendLayoutRows(listados, reportFolder(programFolder));
}

} // namespace reports
