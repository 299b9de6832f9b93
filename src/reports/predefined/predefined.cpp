/*
 * Hooks the predefined reports into the reports tree. The generic list opener is installed first,
 * and then each selection dialog is registered under its class name with a factory. Each call to a
 * factory builds a fresh instance that has no parent.
 */
#include "predefined.h"

#include "actiprodlg.h"
#include "articledlgs.h"
#include "core/forms/forms.h"
#include "expensedlgs.h"
#include "invoicedlgs.h"
#include "listdlg.h"
#include "notedlgs.h"
#include "pendingdlgs.h"
#include "recibodlgs.h"
#include "salesstatsdlgs.h"

namespace reports {

void registerPredefinedReports()
{
    // abririnforme becomes the handler the tree calls for its list entries.
    setListDialogOpener(&abririnforme);
    // The registered name is the key by which dialogs are looked up, so it must match the class
    // name the tree stores for that entry.
    core::registerDialog(QStringLiteral("Tdlgartfamsto"), []() -> QDialog * { return new Tdlgartfamsto; });
    core::registerDialog(QStringLiteral("Tdlgartpvp"), []() -> QDialog * { return new Tdlgartpvp; });
    core::registerDialog(QStringLiteral("Tprovfras"), []() -> QDialog * { return new Tprovfras; });
    core::registerDialog(QStringLiteral("Tgrupfrasdlg"), []() -> QDialog * { return new Tgrupfrasdlg; });
    core::registerDialog(QStringLiteral("Tdlgfactcli"), []() -> QDialog * { return new Tdlgfactcli; });
    core::registerDialog(QStringLiteral("Tdlgfraclirep"), []() -> QDialog * { return new Tdlgfraclirep; });
    core::registerDialog(QStringLiteral("Tdlgalbacli"), []() -> QDialog * { return new Tdlgalbacli; });
    core::registerDialog(QStringLiteral("Tdlgalbapro"), []() -> QDialog * { return new Tdlgalbapro; });
    core::registerDialog(QStringLiteral("Tdlgpenrep"), []() -> QDialog * { return new Tdlgpenrep; });
    core::registerDialog(QStringLiteral("Tdlgpenpedcli"), []() -> QDialog * { return new Tdlgpenpedcli; });
    core::registerDialog(QStringLiteral("Tdlgvenart"), []() -> QDialog * { return new Tdlgvenart; });
    core::registerDialog(QStringLiteral("Tdlgventarticli"), []() -> QDialog * { return new Tdlgventarticli; });
    core::registerDialog(QStringLiteral("Tdlgactipro"), []() -> QDialog * { return new Tdlgactipro; });
    core::registerDialog(QStringLiteral("Tdlgrecialuacti"), []() -> QDialog * { return new Tdlgrecialuacti; });
    core::registerDialog(QStringLiteral("Tdlgrecicli"), []() -> QDialog * { return new Tdlgrecicli; });
}

} // namespace reports
