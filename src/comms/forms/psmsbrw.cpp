/*
 * Sets up the browse window and edit dialog for the SMS templates in dm1's psms table, and lets
 * other screens pick a template's text. pickSmsTemplate clears selpsms, opens the Tbrwpsms window
 * modally and reads the Texto of whatever code the window left in selpsms. registerSmsTemplates
 * makes both windows known by the names that pickSmsTemplate and the browse setup's dialogClass
 * use.
 */
#include "psmsbrw.h"

#include "controls/dbedit.h"
#include "controls/dbmemo.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "engine/table.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace comms {

namespace {

core::BrowseSetup psmsBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Plantillas Sms");
    // With no data module the setup carries a null table; the dialog below checks the same way
    // before binding its fields.
    s.table = core::dm1 ? core::dm1->psms : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("inom")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 92}, {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 421}};
    s.dialogClass = QStringLiteral("Tdlgpsms");
    // The browse writes the code of a chosen template here, and pickSmsTemplate reads it from
    // here.
    s.pickedNumber = &core::selpsms;
    s.focusGridAfterNew = true;
    return s;
}

} // namespace

Tbrwpsms::Tbrwpsms(QWidget *parent) : core::Tbrwstd(psmsBrowseSetup(), parent) { setObjectName(QStringLiteral("brwpsms")); }

void Tbrwpsms::nuevoClick()
{
    // Whatever the base nuevoClick leaves in selpsms is overwritten with the value from before the
    // click.
    const double picked = core::selpsms;
    core::Tbrwstd::nuevoClick();
    core::selpsms = picked;
}

Tdlgpsms::Tdlgpsms(QWidget *parent) : core::TWndDatos(core::dm1 ? core::dm1->psms : nullptr, parent)
{
    setObjectName(QStringLiteral("dlgpsms"));
    setWindowTitle(QStringLiteral("Plantillas Sms"));
    auto *form = new QFormLayout;
    auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    auto *vtexto = new controls::DBMemo(QStringLiteral("vtexto"), this);
    if (table()) {
        vcodigo->bind(table(), QStringLiteral("Codigo"));
        vnombre->bind(table(), QStringLiteral("Nombre"));
        vtexto->bind(table(), QStringLiteral("Texto"));
    }
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    form->addRow(QStringLiteral("Texto"), vtexto);
    body()->addLayout(form);
    setKeyEdit(vcodigo, true, QStringLiteral("Codigo no válido"));
    setNameEdit(vnombre);
}

QString pickSmsTemplate()
{
    // Cleared first so that closing the window without a choice reads as 0, not as an earlier
    // pick.
    core::selpsms = 0;
    core::abrirventana(QStringLiteral("Tbrwpsms"), true);
    if (core::selpsms == 0 || !core::dm1)
        return QString();
    // Only the first looked-up value, Texto, is used; when the lookup returns nothing, value(0)
    // gives an empty string.
    return core::dm1->psms->lookupInFile({QStringLiteral("Codigo")}, {core::selpsms}, {QStringLiteral("Texto")}).value(0).toString();
}

void registerSmsTemplates()
{
    core::registerBrowse(QStringLiteral("Tbrwpsms"), [] { return new Tbrwpsms; });
    core::registerDialog(QStringLiteral("Tdlgpsms"), [] { return new Tdlgpsms; });
    core::Screens::instance().add(QStringLiteral("Tbrwpsms"), [] { core::abrirventana(QStringLiteral("Tbrwpsms"), false); });
}

} // namespace comms
