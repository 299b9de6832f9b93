#pragma once
// What the program does when it starts, for the scenarios through its main window: its
// folder, its default pictures and the screens of every subsystem (the shop's are
// registered by the shop fixture).

#include "billing/billing.h"
#include "core/mainwindow/pictures.h"
#include "members/members.h"
#include "reports/reports.h"

#include <QFile>
#include <QString>

namespace testutil {

inline void startAsTheProgram(const QString &home)
{
    qputenv("KESTROVA_HOME", QFile::encodeName(home));
    core::installDefaultPictures(home);
    billing::registerBilling();
    members::registerMembers();
    reports::registerReports();
}

} // namespace testutil
