#include "fitnessreg.h"

#include "exercises.h"
#include "measures.h"
#include "routines.h"
#include "trainings.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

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

void registerFitness()
{
    browse<Tbrwejer>(QStringLiteral("Tbrwejer"));
    dialog<Tdlgejer>(QStringLiteral("Tdlgejer"));
    dialog<Tdlgdefmed>(QStringLiteral("Tdlgdefmed"));
    core::Screens::instance().add(QStringLiteral("Tdlgdefmed"), [] { abrirDefmed(); });
    browse<Tbrwmedida>(QStringLiteral("Tbrwmedida"));
    dialog<Tdlgmedidas>(QStringLiteral("Tdlgmedidas"));
    browse<Tbrwrutina>(QStringLiteral("Tbrwrutina"));
    dialog<Tdlgrutinas>(QStringLiteral("Tdlgrutinas"));
    dialog<Tdlgrutinas1>(QStringLiteral("Tdlgrutinas1"));
    browse<Tbrwentre>(QStringLiteral("Tbrwentre"));
    dialog<Tdlgentre>(QStringLiteral("Tdlgentre"));
}

} // namespace members
