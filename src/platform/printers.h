#pragma once
// The printers of this workstation, and the choices made in a printer's set-up dialog,
// which hold for the rest of the run.

#include <QPrinter>
#include <QStringList>

namespace platform {

class PrinterList {
public:
    virtual ~PrinterList() = default;
    virtual QStringList names() const = 0;
};

// The printers installed on the system.
class SystemPrinters : public PrinterList {
public:
    QStringList names() const override;
};

// A fixed list (tests, or a workstation without a print system).
class FixedPrinters : public PrinterList {
public:
    explicit FixedPrinters(QStringList list) : list_(std::move(list)) {}
    QStringList names() const override { return list_; }

private:
    QStringList list_;
};

// Keeps what the user chose for the printer of that name (copies, duplex, colour,
// orientation and paper), for later prints of this run.
void rememberPrinterSetup(const QString &printerName, const QPrinter &p);
// Applies to p what was chosen for the printer of that name; false when nothing was
// chosen. The page layout is left alone when `keepLayout` (reports set their own paper).
bool applyPrinterSetup(const QString &printerName, QPrinter &p, bool keepLayout = true);
void forgetPrinterSetups();

} // namespace platform
