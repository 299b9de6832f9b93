/*
 * Maps table file names to the fields that hold money amounts, and gives those fields the money
 * display format. A single hash, built on first use and kept for the life of the program, is keyed
 * by lower-case file names. camposDinero lower-cases its argument to look it up, and formatoDinero
 * walks the result to set the format on a dataset's fields. A table with no entry yields an empty
 * list, and formatoDinero then changes nothing.
 */
#include "core/schema/money.h"

#include "engine/dataset.h"
#include "engine/money.h"

#include <QHash>

namespace core {

namespace {

// Builds prefix+from through prefix+to. numbered("Pe", 1, 6) gives Pe1 to Pe6, and from greater
// than to gives an empty list.
QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QString::number(i);
    return out;
}

const QHash<QString, QStringList> &moneyFields()
{
    // A function-local static, so the lambda runs once on the first call and later calls return
    // the same hash. C++ guarantees that this first initialisation happens only once, even across
    // threads.
    static const QHash<QString, QStringList> fields = [] {
        const QStringList bases = numbered(QStringLiteral("Base"), 1, 3);
        QHash<QString, QStringList> h{
            // activities, passes, lockers, teachers
            {QStringLiteral("precacti.db"), numbered(QStringLiteral("Pe"), 1, 6) + numbered(QStringLiteral("Pd"), 1, 6)},
            {QStringLiteral("profeso.db"), {QStringLiteral("Preciohora")}},
            {QStringLiteral("bonos.db"), {QStringLiteral("Pvp")}},
            {QStringLiteral("taquillas.db"), {QStringLiteral("Precio")}},
            // members: advance, the four discounts and the surcharge are amounts
            {QStringLiteral("alumnos.db"),
             QStringList{QStringLiteral("Acuenta"), QStringLiteral("Recargo")} + numbered(QStringLiteral("Dto"), 1, 4)},
            // receipts, collections and cash
            {QStringLiteral("recibos.db"), {QStringLiteral("Total"), QStringLiteral("Pendiente")}},
            {QStringLiteral("pendientea.db"), {QStringLiteral("Total"), QStringLiteral("Pendiente")}},
            {QStringLiteral("cobrosa.db"), {QStringLiteral("Importe")}},
            {QStringLiteral("caixa"), {QStringLiteral("Debe"), QStringLiteral("Haber")}},
            {QStringLiteral("saldos.db"), {QStringLiteral("SALDO")}},
            {QStringLiteral("fpago.db"), {QStringLiteral("Importefijo")}},
            // shop and office
            {QStringLiteral("clientes.db"), {QStringLiteral("Acuenta")}},
            {QStringLiteral("articulo.db"),
             {QStringLiteral("Pventa"), QStringLiteral("Pventa2"), QStringLiteral("Pventa3"), QStringLiteral("Upcoste"),
              QStringLiteral("Pcostem")}},
            {QStringLiteral("artprov"), {QStringLiteral("Pventa"), QStringLiteral("Pcoste")}},
            {QStringLiteral("cabalb.db"), bases},
            {QStringLiteral("linalb.db"), {QStringLiteral("Precio"), QStringLiteral("Pcoste")}},
            {QStringLiteral("factucli.db"),
             bases + QStringList{QStringLiteral("Icobro1"), QStringLiteral("Icobro2"), QStringLiteral("Anticipo")}},
            {QStringLiteral("pendient.db"), {QStringLiteral("Total"), QStringLiteral("Pendiente")}},
            {QStringLiteral("cobros.db"), {QStringLiteral("Importe")}},
            {QStringLiteral("cabcom.db"), bases},
            {QStringLiteral("lincom.db"), {QStringLiteral("Precio"), QStringLiteral("Pcoste")}},
            {QStringLiteral("fraprov.db"),
             bases + QStringList{QStringLiteral("Baseexe")} + numbered(QStringLiteral("Cuotai"), 1, 3)
                 + numbered(QStringLiteral("Cuotar"), 1, 3)},
            {QStringLiteral("tmpped"), {QStringLiteral("Precio")}},
            {QStringLiteral("tmpven.db"), {QStringLiteral("Precio"), QStringLiteral("Importe")}},
        };
        return h;
    }();
    return fields;
}

} // namespace

// Lower-casing lets "FRAPROV.db" and "Clientes.DB" find their entries. QHash::value returns an
// empty list for an unknown name.
QStringList camposDinero(const QString &tableFile) { return moneyFields().value(tableFile.toLower()); }

void formatoDinero(engine::DataSet &ds, const QString &tableFile)
{
    // Fields missing from the dataset are skipped, and a field that already has a display format
    // keeps it, so a format set before this call is not overwritten.
    for (const QString &name : camposDinero(tableFile))
        if (engine::Field *f = ds.findField(name); f && f->displayFormat.isEmpty())
            f->displayFormat = engine::kMoneyFormat;
}

} // namespace core
