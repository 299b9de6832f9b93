#include "billing/billing.h"

#include "billing/forms/caixabrw.h"
#include "billing/forms/caixadlg.h"
#include "billing/forms/cierrecajdlg.h"
#include "billing/forms/cobabrw.h"
#include "billing/forms/cuentbrw.h"
#include "billing/forms/entidadesbrw.h"
#include "billing/forms/genabdlg.h"
#include "billing/forms/genadlg.h"
#include "billing/forms/penabrw.h"
#include "billing/forms/pendadlg.h"
#include "billing/forms/recibosreg.h"
#include "billing/forms/remesareg.h"
#include "billing/forms/recidlg.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

namespace billing {

namespace {

// A browse window of the menu: registered by class and opened as a child window.
template <class W>
void browse(const QString &className)
{
    core::registerBrowse(className, [] { return new W; });
    core::Screens::instance().add(className, [className] { core::abrirventana(className, false); });
}

} // namespace

void registerBilling()
{
    browse<Tbrwentidades>(QStringLiteral("Tbrwentidades"));
    browse<Tbrwcuent>(QStringLiteral("Tbrwcuent"));
    core::registerDialog(QStringLiteral("Tdlgcuent"), [] { return new Tdlgcuent; });
    browse<Tbrwcaixa>(QStringLiteral("Tbrwcaixa"));
    core::registerDialog(QStringLiteral("Tdlgcaixa"), [] { return new Tdlgcaixa; });
    browse<Tbrwpena>(QStringLiteral("Tbrwpena"));
    core::registerDialog(QStringLiteral("Tdlgpenda"), [] { return new Tdlgpenda; });
    core::registerBrowse(QStringLiteral("Tbrwcoba"), [] { return new Tbrwcoba; }); // opened by Tbrwpena
    // the cash closing, from the menu and from the reports tree
    core::registerDialog(QStringLiteral("Tdlgcierrecaj"), [] { return new Tdlgcierrecaj; });
    core::Screens::instance().add(QStringLiteral("Tdlgcierrecaj"), [] { core::abrirdialogo(QStringLiteral("Tdlgcierrecaj")); });
    core::registerDialog(QStringLiteral("Tdlgreci"), [] { return new Tdlgreci; });
    core::registerDialog(QStringLiteral("Tdlggenab"), [] { return new Tdlggenab; });
    core::registerDialog(QStringLiteral("Tdlggens"), [] { return new Tdlggens; });
    for (const QString &dialog : {QStringLiteral("Tdlggenab"), QStringLiteral("Tdlggens")})
        core::Screens::instance().add(dialog, [dialog] { core::abrirdialogo(dialog); });
    registerReceiptScreens();
    registerRemittanceScreens();
}

} // namespace billing
