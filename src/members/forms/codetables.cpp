/*
 * Builds one browse window and one edit dialog for any code table and registers them under the
 * class names the table gives. `codeTables()` holds the fixed list; `registerCodeTables` walks it
 * and hands each entry to `registerCodeTable`. `registerCodeTable` stores a browse factory, a
 * dialog factory and a menu entry that opens the browse window. Each window looks up its dataset
 * through `tableOf` only when it is built, so the data module has to exist by then.
 */
#include "codetables.h"

#include "controls/dbedit.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "engine/table.h"

#include <QFormLayout>

namespace members {

namespace {

engine::Table *tableOf(const CodeTable &t)
{
    // Null when there is no data module, or when the dataset name doesn't resolve to an
    // `engine::Table`, because `qobject_cast` gives null on a type mismatch.
    return core::dm1 ? qobject_cast<engine::Table *>(core::dm1->dataset(QString::fromLatin1(t.dataset))) : nullptr;
}

core::BrowseSetup codeSetup(const CodeTable &t)
{
    core::BrowseSetup s;
    s.caption = QString::fromUtf8(t.caption);
    s.table = tableOf(t);
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    // Pairs with `indexItems` by position: "Código" gets an empty index name and "Nombre" gets the
    // table's `nameIndex`, which defaults to "INOMBRE".
    s.indexNames = {QString(), QString::fromLatin1(t.nameIndex)};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 300}};
    s.dialogClass = QString::fromLatin1(t.dialogClass);
    s.pickedNumber = t.picked;
    return s;
}

} // namespace

const QList<CodeTable> &codeTables()
{
    // A function-local static, built once on the first call. The fields left out of each entry
    // keep the struct's defaults.
    static const QList<CodeTable> tables{
        {"Tbrwtiposoc", "Tdlgtiposoc", "Tipos de socios", "tiposoc", &core::seltiposoc},
        {"Tbrwtipoprof", "Tdlgtipoprof", "Tipos de profesiones", "tipoprof", &core::seltipoprof},
        {"Tbrwaltas", "Tdlgaltas", "Clave altas", "altas", &core::selalta},
        {"Tbrwbajass", "Tdlgbajass", "Clave bajas", "bajass", &core::selbaja},
    };
    return tables;
}

Tbrwcodigos::Tbrwcodigos(const CodeTable &table, QWidget *parent) : core::Twndbrowers(codeSetup(table), parent)
{
    // Drops the class name's first letter and lowercases the rest, e.g. "Tbrwtiposoc" gives
    // "brwtiposoc".
    setObjectName(QString::fromLatin1(table.browseClass).mid(1).toLower());
}

Tdlgcodigos::Tdlgcodigos(const CodeTable &table, QWidget *parent) : core::TWndDatos(tableOf(table), parent)
{
    setWindowTitle(QString::fromUtf8(table.caption));
    auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    vcodigo->bind(tableOf(table), QStringLiteral("Codigo"));
    // With 0, the edit's maximum length is left as it is; none of the four tables in
    // `codeTables()` sets a width.
    if (table.codeWidth > 0)
        vcodigo->setMaxLength(table.codeWidth);
    auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vnombre->bind(tableOf(table), QStringLiteral("Nombre"));
    vnombre->setUpperCase(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Codigo"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    body()->addLayout(form);
    setKeyEdit(vcodigo, true, QString::fromUtf8(table.badCode));
    setNameEdit(vnombre);
}

void registerCodeTable(const CodeTable &t)
{
    const QString browse = QString::fromLatin1(t.browseClass);
    // Each lambda captures its own copy of `t`, so the factory doesn't need the caller's argument
    // to outlive the call.
    core::registerBrowse(browse, [t] { return new Tbrwcodigos(t); });
    core::registerDialog(QString::fromLatin1(t.dialogClass), [t] { return new Tdlgcodigos(t); });
    core::Screens::instance().add(browse, [browse] { core::abrirventana(browse, false); });
}

void registerCodeTables()
{
    for (const CodeTable &t : codeTables())
        registerCodeTable(t);
}

} // namespace members
