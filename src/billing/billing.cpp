/*
 * Registers each billing screen and dialog under its class name as a string key, through the
 * shared form-registration helpers and the screen list, then adds the receipt and remittance
 * screens. The order of the calls does not matter: each call only adds one named entry.
 */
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
#include "core/forms/registration.h"
#include "core/mainwindow/screens.h"

namespace billing {

void registerBilling()
{
    core::registerMenuBrowse<Tbrwentidades>(QStringLiteral("Tbrwentidades"));
    core::registerMenuBrowse<Tbrwcuent>(QStringLiteral("Tbrwcuent"));
    core::registerDialogClass<Tdlgcuent>(QStringLiteral("Tdlgcuent"));
    core::registerMenuBrowse<Tbrwcaixa>(QStringLiteral("Tbrwcaixa"));
    core::registerDialogClass<Tdlgcaixa>(QStringLiteral("Tdlgcaixa"));
    core::registerMenuBrowse<Tbrwpena>(QStringLiteral("Tbrwpena"));
    core::registerDialogClass<Tdlgpenda>(QStringLiteral("Tdlgpenda"));
    // Registered with an explicit factory instead of the menu-browse template, under the same
    // string key as its class.
    core::registerBrowse(QStringLiteral("Tbrwcoba"), [] { return new Tbrwcoba; }); // opened by Tbrwpena
    // the cash closing, from the menu and from the reports tree
    core::registerDialogClass<Tdlgcierrecaj>(QStringLiteral("Tdlgcierrecaj"));
    // Also put in the screen list under the same name, so the reports tree can open the closing
    // dialog by name through `abrirdialogo`.
    core::Screens::instance().add(QStringLiteral("Tdlgcierrecaj"), [] { core::abrirdialogo(QStringLiteral("Tdlgcierrecaj")); });
    core::registerDialogClass<Tdlgreci>(QStringLiteral("Tdlgreci"));
    core::registerDialogClass<Tdlggenab>(QStringLiteral("Tdlggenab"));
    core::registerDialogClass<Tdlggens>(QStringLiteral("Tdlggens"));
    // `dialog` is captured by value: the loop variable is gone before a screen is ever opened, so
    // a reference would dangle.
    for (const QString &dialog : {QStringLiteral("Tdlggenab"), QStringLiteral("Tdlggens")})
        core::Screens::instance().add(dialog, [dialog] { core::abrirdialogo(dialog); });
    registerReceiptScreens();
    registerRemittanceScreens();
}

} // namespace billing
