/*
 * Registers the members subsystem's browse windows and edit dialogs with the window registry, each
 * under a string equal to its own class name. It then calls the registration functions of the code
 * tables, fitness, desk screens and extras.
 */
#include "members.h"

#include "core/forms/registration.h"
#include "members/forms/actibrw.h"
#include "members/forms/actidlg.h"
#include "members/forms/alum1brw.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/bajasbrw.h"
#include "members/forms/codetables.h"
#include "members/forms/deskscreens.h"
#include "members/forms/extras.h"
#include "members/forms/fpagobrw.h"
#include "members/forms/fpagodlg.h"
#include "members/forms/fitnessreg.h"

namespace members {

// Each class is registered under the exact text of its class name, so looking up that text finds
// that class. Renaming a class without changing its string breaks the lookup.
void registerMembers()
{
    core::registerMenuBrowse<Tbrwacti>(QStringLiteral("Tbrwacti"));
    core::registerMenuBrowse<Tbrwprec>(QStringLiteral("Tbrwprec"));
    core::registerMenuBrowse<Tbrwfpag>(QStringLiteral("Tbrwfpag"));
    core::registerMenuBrowse<Tbrwalum1>(QStringLiteral("Tbrwalum1"));
    core::registerDialogClass<Tdlgacti>(QStringLiteral("Tdlgacti"));
    core::registerDialogClass<Tdlgprec>(QStringLiteral("Tdlgprec"));
    core::registerDialogClass<Tdlgfpago>(QStringLiteral("Tdlgfpago"));
    core::registerDialogClass<Tdlgalum1>(QStringLiteral("Tdlgalum1"));
    registerCodeTables();
    core::registerMenuBrowse<Tbrwbajas>(QStringLiteral("Tbrwbajas"));
    core::registerDialogClass<Tdlgbaja>(QStringLiteral("Tdlgbaja"));
    registerFitness();
    registerDeskScreens();
    registerMemberExtras();
}

} // namespace members
