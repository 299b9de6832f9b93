/*
 * Registers the remittance screens by name: the bank-account picker only as a browse, while the
 * remittance dialog and the remittance history are also added as screen entries that open them,
 * the dialog through abrirdialogo and the history through abrirventana.
 */
#include "billing/forms/remesareg.h"

#include "billing/forms/bancbbrw.h"
#include "billing/forms/remesabrwa.h"
#include "billing/forms/remesadlga.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

namespace billing {

void registerRemittanceScreens()
{
    core::registerBrowse(QStringLiteral("Tbrwbancb"), [] { return new Tbrwbancb; }); // a picker only
    core::registerDialog(QStringLiteral("Tremesadlga"), [] { return new Tremesadlga; });
    core::Screens::instance().add(QStringLiteral("Tremesadlga"), [] { core::abrirdialogo(QStringLiteral("Tremesadlga")); });
    core::registerBrowse(QStringLiteral("Tbrwremesaa"), [] { return new Tbrwremesaa; });
    core::Screens::instance().add(QStringLiteral("Tbrwremesaa"),
                                  [] { core::abrirventana(QStringLiteral("Tbrwremesaa"), false); });
}

} // namespace billing
