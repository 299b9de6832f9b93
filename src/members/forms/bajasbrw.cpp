/*
 * Manages former members. Tbrwbajas is a browse window over the bajas table, configured by
 * bajasSetup. It has a letter tab bar that ranges the list on the name index, and a "Pasar a
 * socios" button that hands the selected row to restaurarSocio. Its nuevoClick clears the tabs and
 * range and appends a row that takes the code a new member would get and the province from params,
 * then runs the dialog. Tdlgbaja is the data window over the same table; its four buttons cancel
 * any pending edit, move, and put the new row into edit mode.
 */
#include "bajasbrw.h"

#include "formkit.h"
#include "lettertabs.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/memberrules.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

// indexItems and indexNames pair up by position: "Codigo" uses the table's default index (empty
// name), and "Nombre" uses INOMBRE. A pick writes the chosen code into core::selalumno. With no
// data module, the table is null, and every handler here then does nothing.
core::BrowseSetup bajasSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Bajas");
    s.table = core::dm1 ? core::dm1->bajas : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 60},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                 {QStringLiteral("DOMICILIO"), QStringLiteral("Dirección"), 220},
                 {QStringLiteral("POBLACION"), QStringLiteral("Población"), 150},
                 {QStringLiteral("TELEFONO"), QStringLiteral("TELEFONO"), 100}};
    s.dialogClass = QStringLiteral("Tdlgbaja");
    s.pickedNumber = &core::selalumno;
    return s;
}

} // namespace

Tbrwbajas::Tbrwbajas(QWidget *parent) : core::Twndbrowers(bajasSetup(), parent)
{
    setObjectName(QStringLiteral("brwbajas"));
    // The new button is placed before the bar's fifth action. QList::value returns nullptr when
    // the bar has fewer than five actions.
    auto *pasar = controls::addToolButton(bar_, QStringLiteral("ToolbarButton971"), QStringLiteral("Pasar a socios"),
                                          QStringLiteral("A socios"), bar_->actions().value(4));
    connect(pasar, &QToolButton::clicked, this, [this] { pasarClick(); });
    tabs_ = new LetterTabs(this, false);
    static_cast<QVBoxLayout *>(layout())->addWidget(tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, [this] { TabSet1Change(); });
}

// Switches to the name index (item 1) before applying the tab's range on INOMBRE, so the letter
// ranges names rather than codes. An Abort is dropped; a database error is shown.
void Tbrwbajas::TabSet1Change()
{
    if (!setup_.table)
        return;
    indice_->setCurrentIndex(1);
    indiceClick();
    try {
        tabs_->apply(*setup_.table, QStringLiteral("INOMBRE"));
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        avisar(e.message());
    }
}

// If the window is picking and the dialog is not accepted, selalumno is reset to 0 so the caller
// sees no pick. This also happens when an error prevents runDialog from running, because result
// starts as Rejected.
void Tbrwbajas::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1)
        return;
    int result = QDialog::Rejected;
    try {
        {
            // Signals are blocked so that moving back to tab 0 does not run TabSet1Change, which
            // would switch to the name index and range the table again just before the new row is
            // appended.
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(0);
        }
        t->cancelRange();
        indice_->setCurrentIndex(0);
        indiceClick();
        // the code a member would get, so a restored former member never takes another's code
        const double code = proponerCodigoSocio(t->database());
        core::selalumno = code;
        // The province default is read from the first params row, before the append.
        core::dm1->params->first();
        const QVariant provincia = core::dm1->params->field(QStringLiteral("PROVINCIA")).value();
        t->append();
        t->field(QStringLiteral("Codigo")).setValue(code);
        t->field(QStringLiteral("PROVINCIA")).setValue(provincia);
        result = runDialog();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        avisar(e.message());
    }
    if (pick_ && result != QDialog::Accepted)
        core::selalumno = 0;
}

// After reposicionar, eof means no row is selected, and nothing is asked. A database error is
// shown and ends the action.
void Tbrwbajas::pasarClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1)
        return;
    try {
        core::reposicionar(*t);
        if (t->eof())
            return;
    } catch (const engine::DbError &e) {
        avisar(e.message());
        return;
    }
    if (controls::Asker::instance().ask(QStringLiteral("¿Pasar socio de baja a socios activos?"), QStringLiteral("Atención"),
                                        controls::Icon::Question, {controls::Button::Yes, controls::Button::No},
                                        controls::Button::No)
        != controls::Button::Yes)
        return;
    // An empty reason or "-" shows nothing. Any other text from restaurarSocio is shown as a
    // warning.
    const QString reason = restaurarSocio(*core::dm1);
    if (!reason.isEmpty() && reason != QLatin1String("-"))
        avisar(reason);
}

// Every edit is bound to the bajas table. The lambda's upper flag is set only for the address,
// postal code, town and province edits.
Tdlgbaja::Tdlgbaja(QWidget *parent) : core::TWndDatos(core::dm1->bajas, parent)
{
    setWindowTitle(QStringLiteral("Socios de baja"));
    engine::Table *b = core::dm1->bajas;
    auto edit = [&](QWidget *p, const QString &name, const QString &field, bool upper = false) {
        auto *e = new controls::DBEdit(name, p);
        e->bind(b, field);
        e->setUpperCase(upper);
        return e;
    };
    auto *vcodigo = edit(this, QStringLiteral("vcodigo"), QStringLiteral("Codigo"));
    vcodigo->setMaxLength(5);
    auto *vnombre = edit(this, QStringLiteral("vnombre"), QStringLiteral("Nombre"));
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Código"), vcodigo);
    head->addRow(QStringLiteral("Nombre"), vnombre);
    body()->addLayout(head);
    auto *pc1 = new QTabWidget;
    pc1->setObjectName(QStringLiteral("pc1"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("p1"));
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("Razon social"), edit(page, QStringLiteral("vrazonsocial"), QStringLiteral("Razonsocial")));
    form->addRow(QStringLiteral("Nif"), edit(page, QStringLiteral("vnif"), QStringLiteral("CIF")));
    form->addRow(QStringLiteral("Dirección"), edit(page, QStringLiteral("vdomicilio"), QStringLiteral("DOMICILIO"), true));
    auto *cp = edit(page, QStringLiteral("vcpostal"), QStringLiteral("CPOSTAL"), true);
    cp->setMaxLength(12);
    form->addRow(QStringLiteral("C. Postal"), cp);
    form->addRow(QStringLiteral("Población"), edit(page, QStringLiteral("vpoblacion"), QStringLiteral("POBLACION"), true));
    form->addRow(QStringLiteral("Provincia"), edit(page, QStringLiteral("vprovincia"), QStringLiteral("PROVINCIA"), true));
    auto *phones = new QGroupBox(QStringLiteral(" Teléfonos / Internet "));
    auto *pl = new QFormLayout(phones);
    pl->addRow(QStringLiteral("#1"), edit(page, QStringLiteral("vtelefono"), QStringLiteral("TELEFONO")));
    pl->addRow(QStringLiteral("#2"), edit(page, QStringLiteral("vtelefono1"), QStringLiteral("TELEFONO1")));
    pl->addRow(QStringLiteral("#3"), edit(page, QStringLiteral("vtelefono2"), QStringLiteral("Telefono2")));
    pl->addRow(QStringLiteral("#4"), edit(page, QStringLiteral("vfax"), QStringLiteral("FAX")));
    pl->addRow(QStringLiteral("E mail"), edit(page, QStringLiteral("vemail"), QStringLiteral("EMAIL")));
    form->addRow(phones);
    pc1->addTab(page, QStringLiteral("Datos generales"));
    body()->addWidget(pc1, 1);
    setPages(pc1);
    auto *nav = new QHBoxLayout;
    int how = 0;
    // how runs 0..3 alongside the captions and object names. It is captured by value, so each
    // button keeps its own direction, matching the 0 first, 1 previous, 2 next, 3 last order of
    // walk.
    for (const char *caption : {"Principio", "Anterior", "Siguiente", "Final"}) {
        auto *button = new QPushButton(QString::fromLatin1(caption));
        button->setObjectName(QStringList{"inicial", "banterior", "bproximo", "final"}.at(how));
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, how] { walk(how); });
        nav->addWidget(button);
        ++how;
    }
    nav->addStretch();
    body()->addLayout(nav);
    setKeyEdit(vcodigo, true, QStringLiteral("Referencia no válida"));
    setNameEdit(vnombre);
}

// An edit in progress is cancelled before moving, so unsaved changes are dropped rather than
// posted. Any how other than 0..2 goes to the last row.
void Tdlgbaja::walk(int how)
{
    engine::Table *t = table();
    try {
        if (t->editing())
            t->cancel();
        switch (how) {
        case 0: t->first(); break;
        case 1: t->prior(); break;
        case 2: t->next(); break;
        default: t->last(); break;
        }
        core::reposicionar(*t);
        // After the move, the dialog stays in edit mode on the new row unless the table is empty.
        if (!t->isEmpty())
            t->edit();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        avisar(e.message());
    }
}

} // namespace members
