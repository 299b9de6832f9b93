#include "reports.h"

#include "core/mainwindow/screens.h"
#include "reports/forms/informesdlg.h"
#include "reports/forms/reportbrw.h"
#include "reports/layouts/storedlayouts.h"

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

} // namespace reports
