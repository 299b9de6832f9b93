#include "deskscreens.h"

#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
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
}

} // namespace members
