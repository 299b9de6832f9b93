#pragma once
// The utility screens of the main menu: company data, printers, table verification and
// rebuilding, the tax-number check, the loan calculator, the euro converter and About.

#include <QString>
#include <functional>

class QPrinter;

namespace engine {
class Catalog;
struct ConnectionParams;
}
namespace platform {
class EngineConfig;
class PrinterList;
class SecretStore;
class SoundPlayer;
}

namespace core {

struct UtilityHooks {
    // The program INI file (default: `fichini`, set at start-up).
    std::function<QString()> programIni;
    // The installed printers (default: the system's) and the printer set-up dialog
    // (default: the print dialog; true when accepted).
    const platform::PrinterList *printers = nullptr;
    std::function<bool(QPrinter &)> printerSetup;
    // The keyring of the web passwords, the sound player (default: the system's) and the
    // file-open dialog (caption, folder, filter; empty when cancelled).
    platform::SecretStore *secrets = nullptr;
    platform::SoundPlayer *player = nullptr;
    std::function<QString(const QString &, const QString &, const QString &)> chooseFile;

    // Table verification and rebuilding ("Reorganizar archivos") runs while the data module
    // is freed, on a connection of its own, and creates the module again afterwards.
    std::function<void()> freeDataModule;
    std::function<void()> createDataModule;
    std::function<engine::ConnectionParams()> connection;
    const engine::Catalog *catalog = nullptr;
    platform::EngineConfig *engineConfig = nullptr;
    QString programFolder; // its "temp" folder holds the rebuild's work files
};

// "Reorganizar archivos": closes the child windows, frees the data module, runs the table
// verification and rebuilding, and creates the data module again.
void reorganizarArchivos(const UtilityHooks &hooks);

// Registers every utility screen under its class name, so its menu entries enable.
void registerUtilities(const UtilityHooks &hooks);

} // namespace core
