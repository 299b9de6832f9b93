#pragma once
// Printing a sales invoice from the stored layout of its series (PARAMS PfacturaA, PfacturaB,
// PfacturaC) and its PDF copy for e-mail: the layout reads the invoice table, so while it
// runs the table holds that one invoice; the notes and lines of the invoice follow it.

#include <QString>
#include <functional>

class QWidget;

namespace commercial {

// The PARAMS field naming the layout of a series' invoices.
QString campoPlantillaFactura(const QString &serie);

// Prints (or previews, as set) the invoice the module's `fcli` stands on. A customer who is
// not a member is told ("Cliente no existe") and printing goes on; no layout for the series
// opens the user report generator. The invoice table is given back as the caller had it
// (order, range, filter), on the invoice.
void imprimirFactura(QWidget *parent);

// The PDF copy of the current invoice in the "exportar" folder, named by its series and
// number ("A57.pdf"); the path, or empty with the reason told. The table as above.
QString pdfFactura(QWidget *parent);

} // namespace commercial
