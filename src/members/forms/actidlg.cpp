/*
 * Edit dialogs for one activity and for one activity price table, both built on TWndDatos over the
 * table they edit. Both dialogs share a prices grid with six periodicity columns and two rows,
 * cash ("Efectivo") and bank ("Domiciliado"). In the activity dialog the twelve prices are DBText
 * controls beside a price-table code that is looked up in the price tables. In the price dialog
 * the same twelve prices are DBEdit controls. The activity dialog also links up to two teachers
 * through lookups whose picker fills core::selprof.
 */
#include "actidlg.h"

#include "actibrw.h"
#include "controls/dbedit.h"
#include "controls/dbtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/table.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace members {

namespace {

// The group " Precios ": the six periodicity titles over the rows "Efectivo" and
// "Domiciliado"; cell(prefix, i) makes the control of price prefix + i.
QGroupBox *pricesGroup(const std::function<QWidget *(const QString &, int)> &cell)
{
    // Row 0 holds the titles over columns 1 to 6, and column 0 holds the row captions. The cell in
    // row 1 is price i of kind "e", and the cell in row 2 is price i of kind "d". For example, the
    // cell under "Trimestral" in row 2 comes from cell("d", 3).
    auto *box = new QGroupBox(QStringLiteral(" Precios "));
    auto *grid = new QGridLayout(box);
    const QStringList titles = periodicityTitles();
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new QLabel(titles[i]), 0, i + 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Efectivo")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Domiciliado")), 2, 0);
    // made row by row, so that Tab walks the cash prices first, then the bank ones
    for (int i = 1; i <= 6; ++i)
        grid->addWidget(cell(QStringLiteral("e"), i), 1, i);
    for (int i = 1; i <= 6; ++i)
        grid->addWidget(cell(QStringLiteral("d"), i), 2, i);
    return box;
}

// Creates a DBEdit with the given object name, binds it to the named field of ds, and sets whether
// its text is forced to capitals.
controls::DBEdit *edit(QWidget *parent, const QString &name, engine::DataSet *ds, const QString &field, bool upper)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(ds, field);
    e->setUpperCase(upper);
    return e;
}

// The "..." button beside a lookup edit. NoFocus keeps it out of the Tab chain, so Tab moves from
// edit to edit.
QPushButton *pickButton(const QString &name)
{
    auto *b = new QPushButton(QStringLiteral("..."));
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(28);
    return b;
}

} // namespace

Tdlgacti::Tdlgacti(QWidget *parent) : core::TWndDatos(core::dm1->acti, parent)
{
    setWindowTitle(QStringLiteral("Actividades - Clases"));
    engine::Table *acti = core::dm1->acti;
    // codes are typed in capitals everywhere and looked up exactly
    auto *vcodigo = edit(this, QStringLiteral("vcodigo"), acti, QStringLiteral("Codigo"), true);
    auto *vnombre = edit(this, QStringLiteral("vnombre"), acti, QStringLiteral("Nombre"), false);
    // The price is a price-table code, so it is typed in capitals like the activity code.
    auto *vprecio = edit(this, QStringLiteral("vprecio"), acti, QStringLiteral("Precio"), true);
    auto *bprec = pickButton(QStringLiteral("bprec"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    auto *precio = new QHBoxLayout;
    precio->addWidget(vprecio);
    precio->addWidget(bprec);
    precio->addStretch();
    form->addRow(QStringLiteral("Precio"), precio);
    body()->addLayout(form);
    // The lambda captures by reference but is called only inside pricesGroup, while acti and this
    // are alive. Each cell is a DBText named and bound as "p" + kind + i, for example "pd3", and
    // its text is aligned to the right.
    body()->addWidget(pricesGroup([&](const QString &kind, int i) {
        auto *t = new controls::DBText(QStringLiteral("p%1%2").arg(kind).arg(i), this);
        t->bind(acti, QStringLiteral("p%1%2").arg(kind).arg(i));
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setMinimumWidth(60);
        return t;
    }));
    auto *profs = new QGroupBox(QStringLiteral("Profesores"));
    auto *pg = new QGridLayout(profs);
    // There are two teacher slots. Slot 1 edits "Prof" and shows "nomprof"; slot 2 edits "Prof1"
    // and shows "nomprof1". Both are checked against the "CODIGO" key of the teacher table and
    // picked through Tbrwprof.
    for (int k = 1; k <= 2; ++k) {
        const QString field = k == 1 ? QStringLiteral("Prof") : QStringLiteral("Prof1");
        auto *v = edit(this, QStringLiteral("vacti%1").arg(k), acti, field, true);
        auto *b = pickButton(QStringLiteral("bacti%1").arg(k));
        const QString nameField = k == 1 ? QStringLiteral("nomprof") : QStringLiteral("nomprof1");
        auto *n = new controls::DBText(nameField, this);
        n->bind(acti, nameField);
        pg->addWidget(new QLabel(QStringLiteral("#%1").arg(k)), k, 0);
        pg->addWidget(v, k, 1);
        pg->addWidget(b, k, 2);
        pg->addWidget(n, k, 3);
        Lookup l;
        l.edit = v;
        l.field = field;
        l.lookupTable = core::dm1->prof;
        l.lookupKey = QStringLiteral("CODIGO");
        l.message = QStringLiteral("Profesor no válido");
        l.optional = true; // teacher 0: none
        l.pickerClass = QStringLiteral("Tbrwprof");
        l.pickedNumber = &core::selprof;
        l.button = b;
        addLookup(l);
    }
    pg->setColumnStretch(3, 1);
    body()->addWidget(profs);

    setKeyEdit(vcodigo, false);
    setNameEdit(vnombre);
    // The price code is checked against the "Codigo" key of the price tables. Its picker is
    // Tbrwprec, whose pick arrives in core::selprecio and is taken through the "..." button bprec.
    Lookup price;
    price.edit = vprecio;
    price.field = QStringLiteral("Precio");
    price.lookupTable = core::dm1->prea;
    price.lookupKey = QStringLiteral("Codigo");
    price.message = QStringLiteral("Precio no válido");
    price.pickerClass = QStringLiteral("Tbrwprec");
    price.pickedText = &core::selprecio;
    price.button = bprec;
    addLookup(price);
    setTabOrder(vcodigo, vnombre);
    setTabOrder(vnombre, vprecio);
}

Tdlgprec::Tdlgprec(QWidget *parent) : core::TWndDatos(core::dm1->prea, parent)
{
    setWindowTitle(QStringLiteral("Precios actividades"));
    engine::Table *prea = core::dm1->prea;
    auto *vcodigo = edit(this, QStringLiteral("vcodigo"), prea, QStringLiteral("Codigo"), true);
    auto *vnombre = edit(this, QStringLiteral("vnombre"), prea, QStringLiteral("Nombre"), false);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    body()->addLayout(form);
    body()->addWidget(pricesGroup([&](const QString &kind, int i) {
        // Here the field is "P" + kind + i, for example "Pe1", and its edit is named "vpe1". These
        // edits are not forced to capitals.
        const QString field = QStringLiteral("P%1%2").arg(kind).arg(i);
        return edit(this, QStringLiteral("v") + field.toLower(), prea, field, false);
    }));
    // Both dialogs register their "Codigo" edit as the key edit and their "Nombre" edit as the
    // name edit, through the same TWndDatos calls.
    setKeyEdit(vcodigo, false);
    setNameEdit(vnombre);
}

} // namespace members
