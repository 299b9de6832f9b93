/*
 * Sets up the browse window over dm1 taquillas and the dialog that edits one locker. The browser
 * lists code, type, price, member, member name and delivery date on the single code index, and
 * opens Tdlgtaquilla for a row. The dialog binds each field and checks the member code against dm1
 * alumnos, with a picker button that uses Tbrwalum1 and selalumno.
 */
#include "lockers.h"

#include "formkit.h"
#include "controls/dbdateedit.h"
#include "controls/dbtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/table.h"

#include <QFormLayout>
#include <QHBoxLayout>

namespace members {

namespace {

core::BrowseSetup taquillaSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Taquillas");
    s.table = core::dm1 ? core::dm1->taquillas : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    // There is one index only: the caption "Código" pairs with the empty index name.
    s.indexItems = {QStringLiteral("Código")};
    s.indexNames = {QString()};
    // The "nomsocio" column is captioned "Nombre" and sits beside the Socio code column.
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 70},
                 {QStringLiteral("Tipo"), QStringLiteral("Tipo"), 40},
                 {QStringLiteral("Precio"), QStringLiteral("Precio"), 80},
                 {QStringLiteral("Socio"), QStringLiteral("Socio"), 70},
                 {QStringLiteral("nomsocio"), QStringLiteral("Nombre"), 240},
                 {QStringLiteral("Fecha entrega"), QStringLiteral("Fecha entrega"), 100}};
    s.dialogClass = QStringLiteral("Tdlgtaquilla");
    s.pickedNumber = &core::seltaquilla;
    return s;
}

} // namespace

Tbrwtaquilla::Tbrwtaquilla(QWidget *parent) : core::Twndbrowers(taquillaSetup(), parent)
{
    setObjectName(QStringLiteral("brwtaquilla"));
}

Tdlgtaquilla::Tdlgtaquilla(QWidget *parent) : core::TWndDatos(core::dm1->taquillas, parent)
{
    setWindowTitle(QStringLiteral("Taquillas"));
    engine::Table *t = core::dm1->taquillas;
    auto *vcodigo = dbEdit(this, QStringLiteral("vcodigo"), t, QStringLiteral("Codigo"));
    auto *vtipo = dbEdit(this, QStringLiteral("vtipo"), t, QStringLiteral("Tipo"), true);
    auto *vsocio = dbEdit(this, QStringLiteral("vsocio"), t, QStringLiteral("Socio"));
    auto *bacti1 = pickButton(QStringLiteral("bacti1"));
    auto *nomsocio = new controls::DBText(QStringLiteral("nomsocio"), this);
    nomsocio->bind(t, QStringLiteral("nomsocio"));
    auto *vprecio = dbEdit(this, QStringLiteral("vprecio"), t, QStringLiteral("Precio"));
    // The delivery date uses a date edit bound to the field "Fecha entrega", whose name contains a
    // space.
    auto *vfecha = new controls::DBDateEdit(QStringLiteral("vfecha"), this);
    vfecha->bind(t, QStringLiteral("Fecha entrega"));
    auto *vobserv = dbEdit(this, QStringLiteral("vobserv"), t, QStringLiteral("Observacion"), true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Codigo"), vcodigo);
    form->addRow(QStringLiteral("Tipo"), vtipo);
    auto *socio = new QHBoxLayout;
    socio->addWidget(vsocio);
    socio->addWidget(bacti1);
    socio->addWidget(nomsocio, 1);
    form->addRow(QStringLiteral("Socio"), socio);
    form->addRow(QStringLiteral("Pvp"), vprecio);
    form->addRow(QStringLiteral("Fecha entrega"), vfecha);
    form->addRow(QStringLiteral("Observación"), vobserv);
    body()->addLayout(form);

    setKeyEdit(vcodigo, true);
    setNameEdit(vtipo);
    Lookup l;
    l.edit = vsocio;
    l.field = QStringLiteral("Socio");
    l.lookupTable = core::dm1->alumnos;
    l.lookupKey = QStringLiteral("Codigo");
    l.message = QStringLiteral("Socio no válido");
    l.blankIsZero = true; // 0 and empty are looked up too, and refused
    l.pickerClass = QStringLiteral("Tbrwalum1");
    l.pickedNumber = &core::selalumno;
    l.button = bacti1;
    addLookup(l);
    // Tab order follows the form rows from code through type, member, price and date to
    // observation.
    setTabOrder(vcodigo, vtipo);
    setTabOrder(vtipo, vsocio);
    setTabOrder(vsocio, vprecio);
    setTabOrder(vprecio, vfecha);
    setTabOrder(vfecha, vobserv);
}

} // namespace members
