#include "utilities.h"

#include "core/datamodule/globals.h"
#include "core/mainwindow/screens.h"
#include "core/utilities/forms/aboutform.h"
#include "core/utilities/forms/calcinterdlg.h"
#include "core/utilities/forms/calculanifdlg.h"
#include "core/utilities/forms/feuro.h"

namespace core {

void registerUtilities(const UtilityHooks &hooks)
{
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
        TAboutForm dlg(aboutInfo(hooks.programIni ? hooks.programIni() : fichini));
        dlg.exec();
    });
}

} // namespace core
