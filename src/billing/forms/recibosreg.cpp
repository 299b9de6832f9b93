/*
 * Registers the receipt screens by name, so that core::abrirdialogo and core::abrirventana can
 * build them. For the deletion dialog, the printing dialog and the receipts browser, it also adds
 * an entry to core::Screens that opens them.
 */
#include "billing/forms/recibosreg.h"

#include "billing/forms/borrarrecibosdlg.h"
#include "billing/forms/previsiondlg.h"
#include "billing/forms/prnrecibodlg.h"
#include "billing/forms/recibrw.h"
#include "billing/forms/verrecibodlg.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

namespace billing {

void registerReceiptScreens()
{
    core::registerDialog(QStringLiteral("Tdlgborrarrecibos"), [] { return new Tdlgborrarrecibos; });
    core::Screens::instance().add(QStringLiteral("Tdlgborrarrecibos"),
                                  [] { core::abrirdialogo(QStringLiteral("Tdlgborrarrecibos")); });
    core::registerDialog(QStringLiteral("Tdlgprevision"), [] { return new Tdlgprevision; });
    // The forecast and receipt-preview dialogs get only a factory. The receipts browser opens the
    // preview through core::abrirdialogo.
    core::registerDialog(QStringLiteral("Tverrecibodlg"), [] { return new Tverrecibodlg; });
    core::registerDialog(QStringLiteral("Tprnrecibodlg"), [] { return new Tprnrecibodlg; });
    core::Screens::instance().add(QStringLiteral("Tprnrecibodlg"),
                                  [] { core::abrirdialogo(QStringLiteral("Tprnrecibodlg")); });
    core::registerBrowse(QStringLiteral("Tbrwreci"), [] { return new Tbrwreci; });
    core::Screens::instance().add(QStringLiteral("Tbrwreci"),
                                  [] { core::abrirventana(QStringLiteral("Tbrwreci"), false); });
}

} // namespace billing
