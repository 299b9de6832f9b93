/*
 * Registers the shop's screens at start-up: the article browser directly, then each other group
 * through its own register function.
 */
#include "commercial/commercial.h"

#include "commercial/forms/albbrw.h"
#include "commercial/forms/artbrw.h"
#include "commercial/forms/artdlg.h"
#include "commercial/forms/combrw.h"
#include "commercial/forms/facturadlg.h"
#include "commercial/forms/fclibrw.h"
#include "commercial/forms/famdlg.h"
#include "commercial/forms/frasprov.h"
#include "commercial/forms/partydlg.h"
#include "commercial/forms/vardlg.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

namespace commercial {

void registerCommercial()
{
    // The same name is registered both as a browse factory and as a screen whose action opens it
    // through core::abrirventana.
    core::registerBrowse(QStringLiteral("Tbrwart"), [] { return new Tbrwart; });
    core::Screens::instance().add(QStringLiteral("Tbrwart"), [] { core::abrirventana(QStringLiteral("Tbrwart"), false); });
    // Each remaining group, from articles to invoices, registers its own screens.
    registerArticles();
    registerFamilies();
    registerParties();
    registerPurchases();
    registerCounterSale();
    registerPurchaseNotes();
    registerSalesNotes();
    registerInvoiceDialog();
    registerInvoices();
}

} // namespace commercial
