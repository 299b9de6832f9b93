#pragma once
// The utility screens of the main menu: company data, printers, table verification and
// rebuilding, the tax-number check, the loan calculator, the euro converter and About.

#include <QString>
#include <functional>

class QPrinter;

namespace platform {
class PrinterList;
}

namespace core {

struct UtilityHooks {
    // The program INI file (default: `fichini`, set at start-up).
    std::function<QString()> programIni;
    // The installed printers (default: the system's) and the printer set-up dialog
    // (default: the print dialog; true when accepted).
    const platform::PrinterList *printers = nullptr;
    std::function<bool(QPrinter &)> printerSetup;
};

// Registers every utility screen under its class name, so its menu entries enable.
void registerUtilities(const UtilityHooks &hooks);

} // namespace core
