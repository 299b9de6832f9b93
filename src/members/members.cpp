#include "members.h"

#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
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

void registerMembers()
{
    browse<Tbrwacti>(QStringLiteral("Tbrwacti"));
    browse<Tbrwprec>(QStringLiteral("Tbrwprec"));
    browse<Tbrwfpag>(QStringLiteral("Tbrwfpag"));
    browse<Tbrwalum1>(QStringLiteral("Tbrwalum1"));
    dialog<Tdlgacti>(QStringLiteral("Tdlgacti"));
    dialog<Tdlgprec>(QStringLiteral("Tdlgprec"));
    dialog<Tdlgfpago>(QStringLiteral("Tdlgfpago"));
    dialog<Tdlgalum1>(QStringLiteral("Tdlgalum1"));
    registerCodeTables();
    browse<Tbrwbajas>(QStringLiteral("Tbrwbajas"));
    dialog<Tdlgbaja>(QStringLiteral("Tdlgbaja"));
    registerFitness();
    registerDeskScreens();
    registerMemberExtras();
}

} // namespace members
