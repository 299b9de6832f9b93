#include "billing/billing.h"

#include "billing/forms/genabdlg.h"
#include "billing/forms/genadlg.h"
#include "billing/forms/recibosreg.h"
#include "billing/forms/recidlg.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

namespace billing {

void registerBilling()
{
    core::registerDialog(QStringLiteral("Tdlgreci"), [] { return new Tdlgreci; });
    core::registerDialog(QStringLiteral("Tdlggenab"), [] { return new Tdlggenab; });
    core::registerDialog(QStringLiteral("Tdlggens"), [] { return new Tdlggens; });
    for (const QString &dialog : {QStringLiteral("Tdlggenab"), QStringLiteral("Tdlggens")})
        core::Screens::instance().add(dialog, [dialog] { core::abrirdialogo(dialog); });
    registerReceiptScreens();
}

} // namespace billing
