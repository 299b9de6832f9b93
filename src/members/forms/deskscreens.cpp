/*
 * Registers the desk screens with the core form registry by class name: each browse through
 * registerMenuBrowse and each dialog through registerDialogClass. The pass access window also gets
 * its own Screens entry. That entry runs Tdlgaccesobonos::abrir rather than a plain open by name.
 */
#include "deskscreens.h"

#include "core/forms/registration.h"
#include "members/forms/groups.h"
#include "members/forms/lockers.h"
#include "members/forms/passes.h"
#include "members/forms/teachers.h"

namespace members {

void registerDeskScreens()
{
    core::registerMenuBrowse<Tbrwprof>(QStringLiteral("Tbrwprof"));
    core::registerDialogClass<Tdlgprof>(QStringLiteral("Tdlgprof"));
    core::registerMenuBrowse<Tbrwhorasprof>(QStringLiteral("Tbrwhorasprof"));
    core::registerDialogClass<Tdlghorasprof>(QStringLiteral("Tdlghorasprof"));
    core::registerMenuBrowse<Tbrwgrupos>(QStringLiteral("Tbrwgrupos"));
    core::registerDialogClass<Tdlggrupos>(QStringLiteral("Tdlggrupos"));
    core::registerDialogClass<Tdlggrupos1>(QStringLiteral("Tdlggrupos1"));
    core::registerMenuBrowse<Tbrwbonos>(QStringLiteral("Tbrwbonos"));
    core::registerDialogClass<Tdlgbonos>(QStringLiteral("Tdlgbonos"));
    core::registerDialogClass<Tdlgaccesobonos>(QStringLiteral("Tdlgaccesobonos"));
    // the menu opens the access window on a new access row
    core::Screens::instance().add(QStringLiteral("Tdlgaccesobonos"), [] { Tdlgaccesobonos::abrir(); });
    core::registerMenuBrowse<Tbrwtaquilla>(QStringLiteral("Tbrwtaquilla"));
    core::registerDialogClass<Tdlgtaquilla>(QStringLiteral("Tdlgtaquilla"));
}

} // namespace members
