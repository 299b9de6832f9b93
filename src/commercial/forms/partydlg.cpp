/*
 * Builds the customer and supplier screens: a browse setup for each list, one data-entry dialog
 * shared by both kinds, and a customer browse that adds new-customer numbering and a clipboard
 * copy. Setups name their dialog by a class string, and registerParties binds those strings to
 * factories, so "Tdlgcli1" and "Tdlgpro" must match on both sides. Tdlgparty binds every edit to
 * the table chosen by its Kind. An accepted new customer is saved by grabarClienteNuevo together
 * with the counter kept in the params table.
 */
#include "commercial/forms/partydlg.h"

#include "commercial/masters.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "controls/dbradiogroup.h"
#include "controls/dbtext.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/table.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace commercial {

namespace {

// The second phone column is added only when telefono1 is true. For example, false gives five
// columns (CODIGO, NOMBRE, TELEFONO, FAX, EMAIL), while true puts TELEFONO1 between TELEFONO and
// FAX for six.
QList<controls::GridColumn> partyColumns(bool telefono1)
{
    QList<controls::GridColumn> c = {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 0},
                                     {QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 0},
                                     {QStringLiteral("TELEFONO"), QStringLiteral("Tel #1"), 0}};
    if (telefono1)
        c.append({QStringLiteral("TELEFONO1"), QStringLiteral("Tel #2"), 0});
    c.append({QStringLiteral("FAX"), QStringLiteral("Fax"), 0});
    c.append({QStringLiteral("EMAIL"), QStringLiteral("E mail"), 0});
    return c;
}

// The table is null while dm1 does not exist yet. indexItems and indexNames pair by position:
// "Codigo" carries a null index name and "Nombre" maps to INOMBRE. A pick is written to
// core::selcli.
core::BrowseSetup cliBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Clientes");
    s.table = core::dm1 ? core::dm1->cli : nullptr;
    s.keyField = QStringLiteral("CODIGO");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = partyColumns(false);
    s.dialogClass = QStringLiteral("Tdlgcli1");
    s.pickedNumber = &core::selcli;
    s.focusGridAfterNew = true;
    return s;
}

// The object name is "v" plus the lowercased field, so "Fpago" gives "vfpago" and "CPOSTAL" gives
// "vcpostal". Text is uppercased unless upper is false, as the callers pass for phones, email,
// postal code and bank numbers.
controls::DBEdit *edit(QWidget *parent, engine::Table *t, const char *field, bool upper = true)
{
    auto *e = new controls::DBEdit(QStringLiteral("v") + QString::fromLatin1(field).toLower(), parent);
    e->bind(t, QString::fromLatin1(field));
    e->setUpperCase(upper);
    return e;
}

} // namespace

// Unlike the customer setup, this shows the Tel #2 column, writes picks to core::selprov, opens
// Tdlgpro and leaves focusGridAfterNew unset.
core::BrowseSetup provBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Proveedores");
    s.table = core::dm1 ? core::dm1->pro : nullptr;
    s.keyField = QStringLiteral("CODIGO");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código "), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = partyColumns(true);
    s.dialogClass = QStringLiteral("Tdlgpro");
    s.pickedNumber = &core::selprov;
    return s;
}

// Unlike the browse setups, this dereferences core::dm1 with no check, so the data module must
// exist before the dialog is built.
Tdlgparty::Tdlgparty(Kind kind, QWidget *parent)
    : core::TWndDatos(kind == Kind::Cliente ? core::dm1->cli : core::dm1->pro, parent), kind_(kind)
{
    const bool cliente = kind == Kind::Cliente;
    setWindowTitle(cliente ? QStringLiteral("Clientes") : QStringLiteral("Proveedores"));
    engine::Table *t = table();
    auto *top = new QFormLayout;
    auto *vcodigo = edit(this, t, "CODIGO");
    vcodigo->setMaxLength(5);
    auto *vnombre = edit(this, t, "NOMBRE");
    top->addRow(QStringLiteral("Código"), vcodigo);
    top->addRow(QStringLiteral("Nombre"), vnombre);
    top->addRow(QStringLiteral("Razón social"), edit(this, t, "RAZONSOCIAL"));
    body()->addLayout(top);

    pc1_ = new QTabWidget(this);
    pc1_->setObjectName(QStringLiteral("pc1"));
    auto page = [&](const char *name, const QString &caption) {
        auto *p = new QWidget;
        p->setObjectName(QString::fromLatin1(name));
        pc1_->addTab(p, caption);
        return p;
    };
    // general data
    QWidget *p1 = page("p1", QStringLiteral("Datos generales"));
    auto *g = new QFormLayout(p1);
    auto *vcif = edit(p1, t, "CIF");
    // The tax id allows 10 characters for customers and 12 for suppliers.
    vcif->setMaxLength(cliente ? 10 : 12);
    g->addRow(QStringLiteral("Nif"), vcif);
    g->addRow(QStringLiteral("Domicilio"), edit(p1, t, "DOMICILIO"));
    g->addRow(QStringLiteral("C.Postal"), edit(p1, t, "CPOSTAL", false));
    g->addRow(QStringLiteral("Población"), edit(p1, t, "POBLACION"));
    g->addRow(QStringLiteral("Provincia"), edit(p1, t, "PROVINCIA"));
    g->addRow(QStringLiteral("E mail"), edit(p1, t, "EMAIL", false));
    // The payment-method code is checked by the lookup added at the end of the constructor. vnomfp
    // only displays the table's "nomfp" field.
    auto *vfpago = edit(p1, t, "Fpago");
    auto *vnomfp = new controls::DBText(QStringLiteral("vnomfp"), p1);
    vnomfp->bind(t, QStringLiteral("nomfp"));
    auto *bfpago = new QPushButton(QStringLiteral("..."), p1);
    bfpago->setObjectName(QStringLiteral("bfpago"));
    bfpago->setToolTip(QStringLiteral("Buscar forma de pago"));
    bfpago->setAutoDefault(false);
    // NoFocus keeps the button out of the tab order and stops a click from taking keyboard focus.
    bfpago->setFocusPolicy(Qt::NoFocus);
    auto *fp = new QHBoxLayout;
    fp->addWidget(vfpago);
    fp->addWidget(bfpago);
    fp->addWidget(vnomfp, 1);
    g->addRow(QStringLiteral("F.Pago"), fp);
    // Advances, fixed pay day, VAT regime (G, R or E) and price tariff (1 to 3) are customer-only
    // fields.
    if (cliente) {
        g->addRow(QStringLiteral("Anticipos"), edit(p1, t, "Acuenta"));
        g->addRow(QStringLiteral("Dia de pago fijo"), edit(p1, t, "Diapago"));
        auto *viva = new controls::DBRadioGroup(QStringLiteral("viva"), QStringLiteral("Iva"), p1);
        viva->setItems({QStringLiteral("General"), QStringLiteral("Recargo"), QStringLiteral("Exento")},
                       {QStringLiteral("G"), QStringLiteral("R"), QStringLiteral("E")});
        viva->bind(t, QStringLiteral("Iva"));
        auto *vtarifa = new controls::DBRadioGroup(QStringLiteral("vtarifa"), QStringLiteral("Tarifa de Precios"), p1);
        vtarifa->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                          {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        vtarifa->bind(t, QStringLiteral("Tarifa"));
        auto *radios = new QHBoxLayout;
        radios->addWidget(viva);
        radios->addWidget(vtarifa);
        g->addRow(radios);
    }
    g->addRow(QStringLiteral("Tel #1"), edit(p1, t, "TELEFONO", false));
    g->addRow(QStringLiteral("Tel #2"), edit(p1, t, "TELEFONO1", false));
    g->addRow(QStringLiteral("Fax"), edit(p1, t, "FAX", false));
    // bank data
    QWidget *p2 = page("p2", QStringLiteral("Datos bancarios"));
    auto *b = new QFormLayout(p2);
    b->addRow(QStringLiteral("Entidad"), edit(p2, t, "ENTIDAD", false));
    b->addRow(QStringLiteral("Oficina"), edit(p2, t, "OFICINA", false));
    b->addRow(QStringLiteral("D.C."), edit(p2, t, "DC", false));
    b->addRow(QStringLiteral("Cuenta"), edit(p2, t, "CCC", false));
    b->addRow(QStringLiteral("Banco"), edit(p2, t, "NB"));
    b->addRow(QStringLiteral("Domicilio"), edit(p2, t, "DB"));
    b->addRow(QStringLiteral("Población"), edit(p2, t, "PB"));
    b->addRow(QStringLiteral("Provincia"), edit(p2, t, "PRB"));
    b->addRow(QStringLiteral("Cta.Contable"), edit(p2, t, "CONTABLE", false));
    // notes
    QWidget *p3 = page("p3", QStringLiteral("Observaciones"));
    auto *n = new QHBoxLayout(p3);
    auto *vnotas = new controls::DBMemo(QStringLiteral("vnotas"), p3);
    vnotas->bind(t, QStringLiteral("NOTAS"));
    n->addWidget(vnotas);
    body()->addWidget(pc1_, 1);
    pc1_->setCurrentIndex(0);
    // Called after all three tabs exist, with the first tab selected.
    setPages(pc1_);

    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    // The lookup checks Fpago against CODIGO in the fpago table, shows the message when no match
    // is found, uses picker Tbrwfpag, whose pick goes to core::selfpago, and is tied to bfpago.
    Lookup l;
    l.edit = vfpago;
    l.field = QStringLiteral("Fpago");
    l.lookupTable = core::dm1->fpago;
    l.lookupKey = QStringLiteral("CODIGO");
    l.message = QStringLiteral("Forma de pago no válida");
    l.blankIsZero = true; // an empty method is method 0
    l.pickerClass = QStringLiteral("Tbrwfpag");
    l.pickedNumber = &core::selfpago;
    l.button = bfpago;
    addLookup(l);
}

// Only an accepted insert of a customer takes the grabarClienteNuevo path, and its return value
// replaces the base result. Edits, cancels and all supplier records go to the base closeRecord.
bool Tdlgparty::closeRecord(int result)
{
    // a new customer and the customer counter are saved together
    if (kind_ == Kind::Cliente && result == QDialog::Accepted && table()->state() == engine::State::Insert)
        return grabarClienteNuevo(*table(), *core::dm1->params);
    return core::TWndDatos::closeRecord(result);
}

Tbrwcli::Tbrwcli(QWidget *parent) : core::Twndbrowers(cliBrowseSetup(), parent)
{
    // The copy button is added to the browse toolbar next to the action at index 4 of bar_.
    auto *copiar = controls::addToolButton(bar_, QStringLiteral("bcopiar"), QStringLiteral("Copiar al portapapeles"),
                                           QStringLiteral("Copiar"), bar_->actions().value(4));
    connect(copiar, &QToolButton::clicked, this, &Tbrwcli::copiarClick);
}

// Does nothing without a table. result stays Rejected when an exception escapes before runDialog
// returns.
void Tbrwcli::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    int result = QDialog::Rejected;
    try {
        // The browse is switched back to the code order, and indiceClick applies it before the new
        // record is appended.
        if (indice_->currentIndex() != 0) {
            indice_->setCurrentIndex(0);
            indiceClick();
        }
        engine::Table *params = core::dm1->params;
        // The proposed code is written to core::selcli before the dialog runs. The params province
        // fills both the address province and the bank province (PRB).
        const double code = codigoClienteNuevo(*params);
        const QString provincia = params->field(QStringLiteral("PROVINCIA")).asString();
        core::selcli = code;
        t->append();
        t->field(QStringLiteral("CODIGO")).setValue(code);
        t->field(QStringLiteral("PROVINCIA")).setValue(provincia);
        t->field(QStringLiteral("PRB")).setValue(provincia);
        result = runDialog();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
    // the customer kept is the pick, under whatever code it was saved
    if (pick_ && result != QDialog::Accepted)
        clearPicked();
    else if (pick_)
        setPicked();
    // Focus returns to the grid whether the dialog was accepted, cancelled or failed.
    grid_->setFocus();
}

// The table is repositioned first. An empty table returns without touching the clipboard, and
// textoPortapapeles builds the text from the current record.
void Tbrwcli::copiarClick()
{
    engine::Table *t = setup_.table;
    try {
        core::reposicionar(*t);
        if (t->isEmpty())
            return;
        QApplication::clipboard()->setText(textoPortapapeles(*t));
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
}

void registerParties()
{
    // The supplier browse needs no subclass and uses the plain Twndbrowers with its setup. The
    // customer browse uses Tbrwcli for numbering and copying.
    core::registerBrowse(QStringLiteral("Tbrwprov"), [] { return new core::Twndbrowers(provBrowseSetup()); });
    core::registerBrowse(QStringLiteral("Tbrwcli"), [] { return new Tbrwcli; });
    core::registerDialog(QStringLiteral("Tdlgpro"), [] { return new Tdlgparty(Tdlgparty::Kind::Proveedor); });
    core::registerDialog(QStringLiteral("Tdlgcli1"), [] { return new Tdlgparty(Tdlgparty::Kind::Cliente); });
    // Both browses are listed in Screens. Each lambda captures its own copy of name, so it still
    // opens the right window after the loop ends.
    for (const char *c : {"Tbrwprov", "Tbrwcli"}) {
        const QString name = QString::fromLatin1(c);
        core::Screens::instance().add(name, [name] { core::abrirventana(name, false); });
    }
}

} // namespace commercial
