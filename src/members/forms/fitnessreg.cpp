/*
 * Registers the fitness browses and dialogs with the form registry by class name. The measure
 * definitions window is the only one here given its own Screens entry, which runs abrirDefmed.
 * Routines have two dialog classes, Tdlgrutinas and Tdlgrutinas1.
 */
#include "fitnessreg.h"

#include "exercises.h"
#include "measures.h"
#include "routines.h"
#include "trainings.h"
#include "core/forms/registration.h"

namespace members {

void registerFitness()
{
    core::registerMenuBrowse<Tbrwejer>(QStringLiteral("Tbrwejer"));
    core::registerDialogClass<Tdlgejer>(QStringLiteral("Tdlgejer"));
    core::registerDialogClass<Tdlgdefmed>(QStringLiteral("Tdlgdefmed"));
    core::Screens::instance().add(QStringLiteral("Tdlgdefmed"), [] { abrirDefmed(); });
    core::registerMenuBrowse<Tbrwmedida>(QStringLiteral("Tbrwmedida"));
    core::registerDialogClass<Tdlgmedidas>(QStringLiteral("Tdlgmedidas"));
    core::registerMenuBrowse<Tbrwrutina>(QStringLiteral("Tbrwrutina"));
    core::registerDialogClass<Tdlgrutinas>(QStringLiteral("Tdlgrutinas"));
    core::registerDialogClass<Tdlgrutinas1>(QStringLiteral("Tdlgrutinas1"));
    core::registerMenuBrowse<Tbrwentre>(QStringLiteral("Tbrwentre"));
    core::registerDialogClass<Tdlgentre>(QStringLiteral("Tdlgentre"));
}

} // namespace members
