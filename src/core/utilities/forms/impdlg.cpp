/*
 * Edits this workstation's printer settings. The constructor reads the stored settings from the
 * INI file at hooks_.iniPath, lists the printers from hooks_.printers in the three printer combos,
 * and loads the paper, preview and draft choices. Each combo item carries the printer name as its
 * data, and printerOf reads that data back. Each ... button runs setupPrinter for the combo beside
 * it. done is the single exit: every close, accepted or rejected, writes the settings back, and a
 * failed write keeps the dialog open.
 */
#include "impdlg.h"

#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "core/utilities/forms/papelcontrols.h"
#include "core/utilities/printsettings.h"
#include "platform/inifile.h"
#include "platform/printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

namespace {

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(260);
    return c;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

Tdlgimp::Tdlgimp(const Hooks &hooks, QWidget *parent) : QDialog(parent), hooks_(hooks)
{
    setObjectName(QStringLiteral("Tdlgimp"));
    setWindowTitle(QStringLiteral("Configurar Impresoras"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lay->addLayout(form);
    vimp1_ = combo(this, "vimp1");
    vimp2_ = combo(this, "vimp2");
    vimp3_ = combo(this, "vimp3");
    // Builds a combo and its ... button as one row. The button's lambda captures that combo, so
    // setupPrinter configures whatever printer is chosen in the same row at click time.
    auto row = [&](QComboBox *c, const char *name) {
        auto *h = new QHBoxLayout;
        h->addWidget(c, 1);
        auto *b = button(this, name, QStringLiteral("..."), QStringLiteral("Configurar impresora"));
        connect(b, &QPushButton::clicked, this, [this, c] { setupPrinter(c); });
        h->addWidget(b);
        return h;
    };
    form->addRow(QStringLiteral("Impresora para Facturas,Albaranes"), row(vimp1_, "bimp1"));
    form->addRow(QStringLiteral("Impresora para Listados"), row(vimp2_, "bimp2"));
    // The list-paper controls add their own rows to form, and Letter is shown here as 216 x 279
    // mm.
    papel_ = new PapelControls(this, form, QStringLiteral("Listados"), QStringLiteral("216"), QStringLiteral("279"));
    vista_ = new QCheckBox(QStringLiteral("Previsualizar impresiones"), this);
    vista_->setObjectName(QStringLiteral("vista"));
    mborrador_ = new QCheckBox(QStringLiteral("Borrador"), this);
    mborrador_->setObjectName(QStringLiteral("mborrador"));
    form->addRow(vista_);
    form->addRow(mborrador_);

    auto *tickets = new QGroupBox(QStringLiteral(" Impresora de Tickets"), this);
    auto *tf = new QFormLayout(tickets);
    auto *tr = row(vimp3_, "bimp3");
    auto *todas = button(tickets, "btodas", QStringLiteral("X"), QStringLiteral("Sin impresora de tickets"));
    tr->addWidget(todas);
    tf->addRow(QStringLiteral("Impresora"), tr);
    // The settings read here also fill the combos and checkboxes at the end of the constructor.
    const ImpresorasIni s = leeImpresoras(platform::IniFile(hooks_.iniPath));
    mfcontrol_ = edit(tickets, "mfcontrol", s.fuenteControl);
    macajon_ = edit(tickets, "macajon", s.abrirCajon);
    mcpapel_ = edit(tickets, "mcpapel", s.cortarPapel);
    tf->addRow(QStringLiteral("Nombre de la fuente de control"), mfcontrol_);
    tf->addRow(QStringLiteral("Abrir cajón"), macajon_);
    tf->addRow(QStringLiteral("Cortar papel"), mcpapel_);
    lay->addWidget(tickets);
    // X leaves the ticket combo with no selection, so printerOf gives an empty ticket printer on
    // close. It also clears imptickets at once, without waiting for the save.
    connect(todas, &QPushButton::clicked, this, [this] {
        vimp3_->setCurrentIndex(-1);
        imptickets.clear();
    });

    auto *buttons = new QHBoxLayout;
    auto *aceptar = button(this, "aceptar", QStringLiteral("Aceptar"), QString());
    // Only Cerrar is visible. done also saves on reject, so closing with Cerrar or Escape stores
    // the settings just as accepting would.
    aceptar->hide();
    auto *cerrar = button(this, "cancelar", QStringLiteral("Cerrar"), QString());
    buttons->addStretch();
    buttons->addWidget(aceptar);
    buttons->addWidget(cerrar);
    lay->addLayout(buttons);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);

    // With no printer-list hook, every combo starts empty and holds only its configured printer,
    // marked as not available.
    const QStringList installed = hooks_.printers ? hooks_.printers->names() : QStringList();
    fillCombo(vimp1_, installed, s.facturas);
    fillCombo(vimp2_, installed, s.listados);
    fillCombo(vimp3_, installed, s.tickets);
    papel_->set(s.papel);
    vista_->setChecked(s.visualizar);
    mborrador_->setChecked(s.borrador);
}

// Adds one item per installed printer with the name as its data, then selects the configured
// printer. An empty configured name leaves no selection.
void Tdlgimp::fillCombo(QComboBox *c, const QStringList &installed, const QString &configured)
{
    for (const QString &n : installed)
        c->addItem(n, n);
    c->setCurrentIndex(-1);
    if (configured.isEmpty())
        return;
    // MatchFixedString compares without regard to case, so a stored name that differs only in case
    // still selects the installed printer.
    int i = c->findData(configured, Qt::UserRole, Qt::MatchFixedString);
    if (i < 0) {
        // kept, so that a printer switched off today is not forgotten by closing
        c->addItem(configured + QStringLiteral(" (no disponible)"), configured);
        // Example: with two installed printers, a configured one that is missing becomes item 2
        // and is selected.
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

// Returns the item data, not the text, so an unavailable printer yields its bare name without the
// " (no disponible)" suffix. No selection yields an empty string.
QString Tdlgimp::printerOf(const QComboBox *c)
{
    return c->currentIndex() < 0 ? QString() : c->currentData().toString();
}

void Tdlgimp::setupPrinter(QComboBox *c)
{
    // Starts from the remembered setup for this printer and lets hooks_.setup show the print
    // dialog. The result is stored only when that hook returns true; with no hook, or no selected
    // printer, nothing is stored.
    const QString name = printerOf(c);
    if (name.isEmpty())
        return;
    QPrinter printer(QPrinterInfo::printerInfo(name));
    platform::applyPrinterSetup(name, printer, false); // the dialog opens on what was chosen before
    if (hooks_.setup && hooks_.setup(printer))
        platform::rememberPrinterSetup(name, printer);
}

// Collects every control into an ImpresorasIni and writes it before closing, whatever r is.
void Tdlgimp::done(int r)
{
    ImpresorasIni s;
    s.facturas = printerOf(vimp1_);
    s.listados = printerOf(vimp2_);
    s.tickets = printerOf(vimp3_);
    s.fuenteControl = mfcontrol_->text();
    s.abrirCajon = macajon_->text();
    s.cortarPapel = mcpapel_->text();
    s.papel = papel_->value();
    s.visualizar = vista_->isChecked();
    s.borrador = mborrador_->isChecked();
    platform::IniFile ini(hooks_.iniPath);
    QString error;
    if (!escribeImpresoras(ini, s, &error)) {
        controls::Asker::instance().tell(error, windowTitle(), controls::Icon::Warning);
        // When the write fails, the error is shown and the dialog stays open. With a custom paper
        // (index 2), focus goes to the width edit so the size can be corrected.
        if (s.papel.papel == 2)
            papel_->anchol()->setFocus();
        return;
    }
    QDialog::done(r);
}

} // namespace core
