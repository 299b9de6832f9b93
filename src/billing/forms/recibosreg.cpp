#include "billing/forms/recibosreg.h"

#include "billing/forms/borrarrecibosdlg.h"
#include "billing/forms/previsiondlg.h"
#include "billing/forms/recibrw.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

namespace billing {

void registerReceiptScreens()
{
    core::registerDialog(QStringLiteral("Tdlgborrarrecibos"), [] { return new Tdlgborrarrecibos; });
    core::Screens::instance().add(QStringLiteral("Tdlgborrarrecibos"),
                                  [] { core::abrirdialogo(QStringLiteral("Tdlgborrarrecibos")); });
    core::registerDialog(QStringLiteral("Tdlgprevision"), [] { return new Tdlgprevision; });
    core::registerBrowse(QStringLiteral("Tbrwreci"), [] { return new Tbrwreci; });
    core::Screens::instance().add(QStringLiteral("Tbrwreci"),
                                  [] { core::abrirventana(QStringLiteral("Tbrwreci"), false); });
}

} // namespace billing
