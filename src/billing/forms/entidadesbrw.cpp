/*
 * Shows the bank entities through the shared browse window over `dm1->bancos`, with a second grid
 * and navigator bound to `dm1->oficinas` beneath it. The add, edit and delete buttons are hidden.
 * Double-clicking an office writes its entity and office codes to `selentidad` and `seloficina`
 * and closes the window.
 */
#include "entidadesbrw.h"

#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// Unlike the accounts setup, this names no dialog and no picked value, so nothing here edits or
// picks an entity.
core::BrowseSetup entidadesSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Entidades bancarias");
    s.table = core::dm1 ? core::dm1->bancos : nullptr;
    s.keyField = QStringLiteral("CodEntidad");
    s.numericKey = false; // the codes are texts: searched as typed
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("CodEntidad"), QStringLiteral("Entidad"), 60},
                 {QStringLiteral("Denominacion"), QStringLiteral("Nombre"), 320}};
    return s;
}

} // namespace

Tbrwentidades::Tbrwentidades(QWidget *parent) : core::Twndbrowers(entidadesSetup(), parent)
{
    setObjectName(QStringLiteral("brwentidades"));
    // Hides the actions whose toolbar widgets are the new, edit and delete buttons. Other toolbar
    // actions stay visible.
    for (QAction *a : bar_->actions())
        if (QWidget *b = bar_->widgetForAction(a); b == nuevo_ || b == editar_ || b == borrar_)
            a->setVisible(false);

    // The offices of the current entity, with their own navigator.
    DBNavigator2 = new controls::DBNavigator(QStringLiteral("DBNavigator2"), this);
    DBGrid2 = new controls::DBGrid(QStringLiteral("DBGrid2"), this);
    // Stays null when `dm1` does not exist. The grid and navigator are then bound to nothing.
    engine::Table *oficinas = core::dm1 ? core::dm1->oficinas : nullptr;
    DBGrid2->setDataSet(oficinas);
    DBGrid2->setColumns({{QStringLiteral("CodEntidad"), QStringLiteral("Entidad"), 60},
                         {QStringLiteral("CodSucursal"), QStringLiteral("Oficina"), 60},
                         {QStringLiteral("Denominacion"), QStringLiteral("Nombre"), 220},
                         {QStringLiteral("Domicilio"), QStringLiteral("Dirección"), 220},
                         {QStringLiteral("CodPostal"), QStringLiteral("C.Postal"), 70}});
    DBGrid2->setReadOnly(true);
    DBGrid2->setRowSelect(true);
    DBNavigator2->setDataSet(oficinas);
    // Assumes the base window's layout is a `QVBoxLayout`; the offices go below what the base
    // window already placed.
    auto *lay = static_cast<QVBoxLayout *>(layout());
    lay->addWidget(DBNavigator2);
    lay->addWidget(DBGrid2, 1);
    connect(DBGrid2, &controls::DBGrid::recordDoubleClicked, this, [this] { DBGrid2DblClick(); });
    resize(720, 520);
}

// Closes only once both codes have been read. On no table, an inactive or empty table, an `Abort`
// or a `DbError`, the window stays open. If reading `CodSucursal` fails, `selentidad` has already
// been overwritten.
void Tbrwentidades::DBGrid2DblClick()
{
    engine::Table *oficinas = core::dm1 ? core::dm1->oficinas : nullptr;
    if (!oficinas)
        return;
    try {
        if (!oficinas->active() || oficinas->isEmpty())
            return;
        core::selentidad = oficinas->field(QStringLiteral("CodEntidad")).asString();
        core::seloficina = oficinas->field(QStringLiteral("CodSucursal")).asString();
    } catch (const engine::Abort &) {
        return;
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
        return;
    }
    close();
}

} // namespace billing
