#include "utilities.h"

#include "core/datamodule/globals.h"
#include "core/mainwindow/screens.h"
#include "core/utilities/forms/aboutform.h"
#include "core/utilities/forms/calcinterdlg.h"
#include "core/utilities/forms/calculanifdlg.h"
#include "core/utilities/forms/feuro.h"
#include "core/datamodule/datamodule.h"
#include "core/utilities/forms/empresadlg.h"
#include "core/utilities/forms/impdlg.h"
#include "platform/printers.h"
#include "platform/sounds.h"

#include <QFileDialog>
#include <QPrintDialog>

namespace core {

void registerUtilities(const UtilityHooks &given)
{
    UtilityHooks hooks = given;
    if (!hooks.programIni)
        hooks.programIni = [] { return fichini; };
    if (!hooks.printers) {
        static const platform::SystemPrinters system;
        hooks.printers = &system;
    }
    if (!hooks.printerSetup)
        hooks.printerSetup = [](QPrinter &p) {
            QPrintDialog d(&p);
            return d.exec() == QDialog::Accepted;
        };
    if (!hooks.player) {
        static platform::SystemSoundPlayer system;
        hooks.player = &system;
    }
    if (!hooks.chooseFile)
        hooks.chooseFile = [](const QString &caption, const QString &folder, const QString &filter) {
            return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
        };
    Screens &s = Screens::instance();
    s.add(QStringLiteral("Tdlgcalculanif"), [] {
        Tdlgcalculanif dlg;
        dlg.exec();
    });
    s.add(QStringLiteral("Tcalcinterdlg"), [] {
        Tcalcinterdlg dlg;
        dlg.exec();
    });
    s.add(QStringLiteral("Tfeuro"), [] { Tfeuro::abrir(); });
    s.add(QStringLiteral("TAboutForm"), [hooks] {
        TAboutForm dlg(aboutInfo(hooks.programIni()));
        dlg.exec();
    });
    s.add(QStringLiteral("Tempresadlg1"), [hooks] {
        if (!dm1)
            return;
        Tempresadlg1 dlg({hooks.programIni(), hooks.secrets, hooks.player, hooks.chooseFile, {}});
        if (dlg.ready())
            dlg.exec();
    });
    s.add(QStringLiteral("Tdlgimp"), [hooks] {
        Tdlgimp dlg({hooks.programIni(), hooks.printers, hooks.printerSetup});
        dlg.exec();
    });
}

} // namespace core
