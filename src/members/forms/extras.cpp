/*
 * Registers the member dialogs around the member record. Code change and birthdays are menu
 * dialogs through menuDialog; contacts and labels register through their own functions.
 * Tdlgeditarbonos is registered by name only, with no Screens entry.
 */
#include "extras.h"

#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "members/forms/cambiodlg.h"
#include "members/forms/contactos.h"
#include "members/forms/alumhistoria.h"
#include "members/forms/cumpledlg.h"
#include "members/forms/etisocdlg.h"

namespace members {

namespace {

// A dialog the main menu opens.
template <class D>
void menuDialog(const QString &className)
{
    // Registers the factory plus a Screens entry that opens the dialog by the same name; className
    // is captured by value for the later call.
    core::registerDialog(className, [] { return new D; });
    core::Screens::instance().add(className, [className] { core::abrirdialogo(className); });
}

} // namespace

void registerMemberExtras()
{
    menuDialog<Tdlgcambio>(QStringLiteral("Tdlgcambio"));
    menuDialog<Tdlgselcumple>(QStringLiteral("Tdlgselcumple"));
    registerContacts();
    registerLabels();
    core::registerDialog(QStringLiteral("Tdlgeditarbonos"), [] { return new Tdlgeditarbonos; });
}

} // namespace members
