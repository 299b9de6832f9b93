/*
 * Keeps each printer's dialog choices in one process-wide table keyed by the lower-cased printer
 * name, so rememberPrinterSetup and applyPrinterSetup match names without regard to letter case. A
 * later remember for the same name replaces the earlier one, and forgetPrinterSetups empties the
 * table.
 */
#include "printers.h"

#include <QHash>
#include <QPrinterInfo>

namespace platform {

namespace {

struct Setup {
    int copies = 1;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode color = QPrinter::Color;
    QPageLayout layout;
};

QHash<QString, Setup> &setups()
{
    static QHash<QString, Setup> s;
    return s;
}

} // namespace

QStringList SystemPrinters::names() const { return QPrinterInfo::availablePrinterNames(); }

void rememberPrinterSetup(const QString &printerName, const QPrinter &p)
{
    Setup s;
    s.copies = p.copyCount();
    s.duplex = p.duplex();
    s.color = p.colorMode();
    s.layout = p.pageLayout();
    // Lower-casing here and in the lookup makes "Ticket" and "TICKET" the same printer.
    setups().insert(printerName.toLower(), s);
}

bool applyPrinterSetup(const QString &printerName, QPrinter &p, bool keepLayout)
{
    const auto it = setups().constFind(printerName.toLower());
    if (it == setups().constEnd())
        return false;
    p.setCopyCount(it->copies);
    p.setDuplex(it->duplex);
    p.setColorMode(it->color);
    if (!keepLayout)
        p.setPageLayout(it->layout);
    return true;
}

void forgetPrinterSetups() { setups().clear(); }

} // namespace platform
