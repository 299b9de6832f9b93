/*
 * A read-only picker over the centre's bank accounts in dm1->bancosb, built on the shared browse
 * window. The setup supplies the table, the "Autonum" key, the single "Tarifa" index and the
 * columns. The constructor disables every editing control, and a double click copies the current
 * row's entity and running number into the shared selection globals, then closes the window.
 */
#include "bancbbrw.h"

#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace billing {

namespace {

core::BrowseSetup cuentasSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Entidades bancarias");
    // If the data module does not exist yet, the browse gets no table, and DBGrid1DblClick then
    // returns without selecting anything.
    s.table = core::dm1 ? core::dm1->bancosb : nullptr;
    s.keyField = QStringLiteral("Autonum");
    s.indexItems = {QStringLiteral("Tarifa")};
    s.indexNames = {QString()};
    s.columns = {{QStringLiteral("Entidad"), QString(), 55},
                 {QStringLiteral("Nombre"), QString(), 220},
                 {QStringLiteral("Oficina"), QString(), 55},
                 {QStringLiteral("Dc"), QString(), 35},
                 {QStringLiteral("Ccclib"), QStringLiteral("Cuenta"), 100},
                 {QStringLiteral("Titular"), QString(), 200},
                 {QStringLiteral("Nif"), QString(), 90}};
    return s;
}

} // namespace

Tbrwbancb::Tbrwbancb(QWidget *parent) : core::Twndbrowers(cuentasSetup(), parent)
{
    setObjectName(QStringLiteral("brwbancb"));
    for (QWidget *w : {static_cast<QWidget *>(nuevo_), static_cast<QWidget *>(editar_),
                       static_cast<QWidget *>(borrar_), static_cast<QWidget *>(clave_),
                       static_cast<QWidget *>(indice_)})
        w->setEnabled(false);
    resize(780, 360);
}

void Tbrwbancb::DBGrid1DblClick()
{
    engine::Table *t = table();
    try {
        // An inactive or empty table leaves both selections unchanged and keeps the window open.
        if (!t || !t->active() || t->isEmpty())
            return;
        core::selentidadb = t->field(QStringLiteral("Entidad")).asString();
        core::selbancob = t->field(QStringLiteral("Autonum")).asFloat();
    } catch (const engine::Abort &) {
        return;
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
        return;
    }
    // Reached only after both values were read, so the caller always finds the two selections set
    // together.
    close();
}

} // namespace billing
