#pragma once
// `Tdlgimp`: this workstation's printers, list paper, preview and draft printing and the
// ticket printer's control texts. Every way of closing saves (a bad custom paper size is
// told and keeps the dialog open).

#include <QDialog>
#include <functional>

class QComboBox;
class QCheckBox;
class QLineEdit;
class QPrinter;

namespace platform {
class PrinterList;
}

namespace core {

class PapelControls;

class Tdlgimp : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        QString iniPath;                        // the program INI file
        const platform::PrinterList *printers = nullptr;
        std::function<bool(QPrinter &)> setup;  // the print dialog; true when accepted
    };
    explicit Tdlgimp(const Hooks &hooks, QWidget *parent = nullptr);
    // The printer a combo stands for (a configured printer not installed now keeps its name).
    static QString printerOf(const QComboBox *combo);

protected:
    void done(int r) override;

private:
    void fillCombo(QComboBox *combo, const QStringList &installed, const QString &configured);
    void setupPrinter(QComboBox *combo);

    Hooks hooks_;
    QComboBox *vimp1_ = nullptr, *vimp2_ = nullptr, *vimp3_ = nullptr;
    QLineEdit *mfcontrol_ = nullptr, *macajon_ = nullptr, *mcpapel_ = nullptr;
    QCheckBox *vista_ = nullptr, *mborrador_ = nullptr;
    PapelControls *papel_ = nullptr;
};

} // namespace core
