#include "billing/borrarrecibos.h"
#include "billing/documentos.h"
#include "billing/filasleidas.h"

#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <functional>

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

// The values of `campos` of every row of the range that `tambien` takes (every one when not
// given); the row ids to `rids` when given.
QList<QVariantList> leer(engine::Table &t, const QStringList &campos, QSet<qint64> *rids = nullptr,
                         const std::function<bool()> &tambien = {})
{
    QList<QVariantList> filas;
    for (t.first(); !t.eof(); t.next()) {
        if (tambien && !tambien())
            continue;
        filas << valoresLeidos(t, campos);
        if (rids)
            rids->insert(t.currentRid());
    }
    return filas;
}

} // namespace

BorradoRecibos contarBorrado(core::Tdm1 &dm, const QString &serie, double desde, double hasta)
{
    BorradoRecibos b;
    if (desde > hasta)
        return b;
    const QVariantList lo{serie, desde}, hi{serie, hasta};
    const DocumentosDelRango documentos(dm, serie, desde, hasta);
    b.noSePuede = documentos.mezclado;
    b.quedan.recibos = documentos.recibos;
    b.quedan.pendientes = documentos.entradas;
    b.quedan.cobros = documentos.cobros;
    auto contar = [](engine::Table &t) {
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            ++n;
        return n;
    };
    b.recibos = contar(*rango(dm, QStringLiteral("pena"), QStringLiteral("serfac"), lo, hi)) - b.quedan.recibos;
    b.pendientes = contar(*rango(dm, QStringLiteral("penda"), QStringLiteral("serfac"), lo, hi)) - b.quedan.pendientes;
    b.cobros = contar(*rango(dm, QStringLiteral("coba"), QStringLiteral("cobfac"), lo, hi)) - b.quedan.cobros;
    auto caixa = rango(dm, QStringLiteral("caixa"), QStringLiteral("sernum"), {QStringLiteral("C"), desde},
                       {QStringLiteral("C"), hasta});
    for (caixa->first(); !caixa->eof(); caixa->next())
        if (caixa->field(QStringLiteral("Serie")).asString() == serie)
            ++(documentos.linea(*caixa) ? b.quedan.apuntes : b.apuntes);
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
        const QVariantList lo{serie, desde}, hi{serie, hasta};
        // Every row is read first, then deleted named by what was read, a batch a statement:
        // one deleted or changed at another desk meanwhile stops the deletion.
        const QStringList serfac{QStringLiteral("Serie"), QStringLiteral("Factura")};
        const QStringList claveRecibo = QStringList{QStringLiteral("Autonum")} + serfac;
        const QStringList claveEntrada = QStringList{QStringLiteral("Cliente"), QStringLiteral("Autonum")} + serfac;
        const QStringList claveCobro = QStringList{QStringLiteral("Clave")} + serfac;
        const QStringList claveLinea{QStringLiteral("Fecha"), QStringLiteral("Autonum"), QStringLiteral("Tipo"),
                                     QStringLiteral("Numero"), QStringLiteral("Serie")};
        // Customers' invoices and tickets of these numbers stay, with what is booked for them.
        const DocumentosDelRango documentos(dm, serie, desde, hasta);
        if (!documentos.mezclado.isEmpty())
            throw engine::DbError(engine::ErrorKind::Other, documentos.mezclado);
        QSet<qint64> rids;
        auto pena = rango(dm, QStringLiteral("pena"), QStringLiteral("serfac"), lo, hi);
        const QList<QVariantList> susRecibos = leer(*pena, claveRecibo, &rids, [&] { return !documentos.recibo(*pena); });
        auto penda = rango(dm, QStringLiteral("penda"), QStringLiteral("serfac"), lo, hi);
        const QList<QVariantList> entradas = leer(*penda, claveEntrada, nullptr, [&] { return !documentos.entrada(*penda); });
        auto coba = rango(dm, QStringLiteral("coba"), QStringLiteral("cobfac"), lo, hi);
        const QList<QVariantList> cobros = leer(*coba, claveCobro, nullptr, [&] { return !documentos.cobro(*coba); });
        // The cash-book index runs type, number, series: the number range holds the lines of
        // every series, and only this series' lines go.
        auto caixa = rango(dm, QStringLiteral("caixa"), QStringLiteral("sernum"), {QStringLiteral("C"), desde},
                           {QStringLiteral("C"), hasta});
        const QList<QVariantList> lineas = leer(*caixa, claveLinea, nullptr, [&] {
            return caixa->field(QStringLiteral("Serie")).asString() == serie && !documentos.linea(*caixa);
        });
        const auto borrar = [&db](const QString &tabla, const QStringList &campos, const QList<QVariantList> &filas) {
            if (!borrarLeidas(db, tabla, campos, filas))
                throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"),
                                      db.tableDef(tabla).sqlName);
        };
        borrar(QStringLiteral("recibos.db"), claveRecibo, susRecibos);
        borrar(QStringLiteral("pendientea.DB"), claveEntrada, entradas);
        borrar(QStringLiteral("cobrosa.db"), claveCobro, cobros);
        borrar(QStringLiteral("caixa"), claveLinea, lineas);
        const int borrados = int(susRecibos.size());
        db.commit();
        if (recibos)
            *recibos = rids;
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
