#include "billing/borrarrecibos.h"

#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/table.h"


namespace billing {

namespace {

// A table of its own over one of the module's datasets, on `index`, restricted to the
// series and number range.
std::unique_ptr<engine::Table> rango(core::Tdm1 &dm, const QString &dataset, const QString &index,
                                     const QVariantList &desde, const QVariantList &hasta)
{
    auto t = dm.ownTable(dataset);
    t->setIndexName(index);
    t->open();
    t->setRange(desde, hasta);
    return t;
}

} // namespace

BorradoRecibos contarBorrado(core::Tdm1 &dm, const QString &serie, double desde, double hasta)
{
    BorradoRecibos b;
    if (desde > hasta)
        return b;
    const QVariantList lo{serie, desde}, hi{serie, hasta};
    auto contar = [](engine::Table &t) {
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            ++n;
        return n;
    };
    b.recibos = contar(*rango(dm, QStringLiteral("pena"), QStringLiteral("serfac"), lo, hi));
    b.pendientes = contar(*rango(dm, QStringLiteral("penda"), QStringLiteral("serfac"), lo, hi));
    b.cobros = contar(*rango(dm, QStringLiteral("coba"), QStringLiteral("cobfac"), lo, hi));
    auto caixa = rango(dm, QStringLiteral("caixa"), QStringLiteral("sernum"), {QStringLiteral("C"), desde},
                       {QStringLiteral("C"), hasta});
    for (caixa->first(); !caixa->eof(); caixa->next())
        if (caixa->field(QStringLiteral("Serie")).asString() == serie)
            ++b.apuntes;
    return b;
}

int contarRecibos(core::Tdm1 &dm, const QString &serie, double desde, double hasta)
{
    return contarBorrado(dm, serie, desde, hasta).recibos;
}

int borrarRecibos(core::Tdm1 &dm, const QString &serie, double desde, double hasta, QSet<qint64> *recibos)
{
    if (desde > hasta)
        return 0;
    engine::Database &db = dm.database();
    db.startTransaction();
    try {
        // Every row is read first and held from then on (another desk's edit of one is refused
        // while the deletion runs), then deleted a batch a statement only as it was read: one
        // deleted or changed meanwhile (only this connection can) stops the deletion.
        const QStringList serfac{QStringLiteral("Serie"), QStringLiteral("Factura")};
        const QStringList claveRecibo = QStringList{QStringLiteral("Autonum")} + serfac;
        const QStringList claveEntrada = QStringList{QStringLiteral("Cliente"), QStringLiteral("Autonum")} + serfac;
        const QStringList claveCobro = QStringList{QStringLiteral("Clave")} + serfac;
        const QStringList claveLinea{QStringLiteral("Fecha"), QStringLiteral("Autonum"), QStringLiteral("Tipo"),
                                     QStringLiteral("Numero"), QStringLiteral("Serie")};
        const engine::Filter rango = engine::Filter::eq(QStringLiteral("Serie"), serie)
                                     && engine::Filter::between(QStringLiteral("Factura"), desde, hasta);
        const auto leer = [&db](const QString &tabla, const engine::Filter &donde, const QStringList &campos) {
            return engine::readRows(db, tabla, donde, campos, true);
        };
        const engine::RowsRead susRecibos = leer(QStringLiteral("recibos.db"), rango, claveRecibo);
        const engine::RowsRead entradas = leer(QStringLiteral("pendientea.DB"), rango, claveEntrada);
        const engine::RowsRead cobros = leer(QStringLiteral("cobrosa.db"), rango, claveCobro);
        // the cash-book lines of the receipts: type "C", this series and the numbers of the range
        const engine::RowsRead lineas = leer(QStringLiteral("caixa"),
                                             engine::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C"))
                                                 && engine::Filter::between(QStringLiteral("Numero"), desde, hasta)
                                                 && engine::Filter::eq(QStringLiteral("Serie"), serie),
                                             claveLinea);
        const auto borrar = [&db](const QString &tabla, const QStringList &campos, const engine::RowsRead &filas) {
            if (engine::deleteRowsAsRead(db, tabla, campos, filas) >= 0)
                throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"),
                                      db.tableDef(tabla).sqlName);
        };
        borrar(QStringLiteral("recibos.db"), claveRecibo, susRecibos);
        borrar(QStringLiteral("pendientea.DB"), claveEntrada, entradas);
        borrar(QStringLiteral("cobrosa.db"), claveCobro, cobros);
        borrar(QStringLiteral("caixa"), claveLinea, lineas);
        const int borrados = int(susRecibos.rows.size());
        db.commit();
        if (recibos)
            *recibos = QSet<qint64>(susRecibos.rids.cbegin(), susRecibos.rids.cend());
        return borrados;
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        } // the error that stopped the deletion is the one to tell
        throw;
    }
}

} // namespace billing
