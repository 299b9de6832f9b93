/*
 * Sets up the ledger-account window over `dm1->cta` through a `BrowseSetup`, and provides
 * `Tdlgcuent`, the dialog that edits one account's code and name on the same table.
 */
#include "cuentbrw.h"

#include "controls/dbedit.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/table.h"

#include <QFormLayout>

namespace billing {

namespace {

// Leaves the table null when `dm1` does not exist yet. `indexItems` and `indexNames` pair by
// position, so "Nombre" selects `INOMBRE` and the code item has an empty index name. `dialogClass`
// names the editing dialog, and a pick is written to `selcuenta`.
core::BrowseSetup cuentasSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Cuentas");
    s.table = core::dm1 ? core::dm1->cta : nullptr;
    s.keyField = QStringLiteral("CODIGO");
    s.numericKey = false; // codes are typed by the user, never generated
    s.indexItems = {QStringLiteral("Código "), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 110},
                 {QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 280}};
    s.dialogClass = QStringLiteral("Tdlgcuent");
    s.pickedText = &core::selcuenta;
    return s;
}

} // namespace

Tbrwcuent::Tbrwcuent(QWidget *parent) : core::Twndbrowers(cuentasSetup(), parent)
{
    setObjectName(QStringLiteral("brwcuent"));
}

// Unlike `cuentasSetup`, this needs `dm1` to exist, because it reads `dm1->cta` directly.
Tdlgcuent::Tdlgcuent(QWidget *parent) : core::TWndDatos(core::dm1->cta, parent)
{
    setWindowTitle(QStringLiteral("Cuentas"));
    engine::Table *cta = core::dm1->cta;
    vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    vcodigo->bind(cta, QStringLiteral("CODIGO"));
    vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vnombre->bind(cta, QStringLiteral("NOMBRE"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Descripción"), vnombre);
    body()->addLayout(form);
    // Registers the code edit as the record's key and the description edit as its name for the
    // base dialog.
    setKeyEdit(vcodigo, false);
    setNameEdit(vnombre);
}

} // namespace billing
