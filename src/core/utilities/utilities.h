#pragma once
// The utility screens of the main menu: company data, printers, table verification and
// rebuilding, the tax-number check, the loan calculator, the euro converter and About.

#include <QString>
#include <functional>

namespace core {

struct UtilityHooks {
    // The INI file of the About window's contact settings (the program INI file).
    std::function<QString()> programIni;
};

// Registers every utility screen under its class name, so its menu entries enable.
void registerUtilities(const UtilityHooks &hooks);

} // namespace core
