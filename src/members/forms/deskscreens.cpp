#include "deskscreens.h"

#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "members/forms/groups.h"
#include "members/forms/lockers.h"
#include "members/forms/passes.h"
#include "members/forms/teachers.h"

namespace members {

namespace {

template <class W>
void browse(const QString &className)
{
    core::registerBrowse(className, [] { return new W; });
    core::Screens::instance().add(className, [className] { core::abrirventana(className, false); });
}

template <class D>
void dialog(const QString &className)
{
    core::registerDialog(className, [] { return new D; });
}

} // namespace

void registerDeskScreens()
{
    browse<Tbrwprof>(QStringLiteral("Tbrwprof"));
    dialog<Tdlgprof>(QStringLiteral("Tdlgprof"));
    browse<Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    dialog<Tdlghorasprof>(QStringLiteral("Tdlghorasprof"));
    browse<Tbrwgrupos>(QStringLiteral("Tbrwgrupos"));
    dialog<Tdlggrupos>(QStringLiteral("Tdlggrupos"));
    dialog<Tdlggrupos1>(QStringLiteral("Tdlggrupos1"));
    browse<Tbrwbonos>(QStringLiteral("Tbrwbonos"));
    dialog<Tdlgbonos>(QStringLiteral("Tdlgbonos"));
    dialog<Tdlgaccesobonos>(QStringLiteral("Tdlgaccesobonos"));
    // the menu opens the access window on a new access row
    core::Screens::instance().add(QStringLiteral("Tdlgaccesobonos"), [] { Tdlgaccesobonos::abrir(); });
    browse<Tbrwtaquilla>(QStringLiteral("Tbrwtaquilla"));
    dialog<Tdlgtaquilla>(QStringLiteral("Tdlgtaquilla"));
}

} // namespace members
