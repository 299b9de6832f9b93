#include "billing/borrarrecibos.h"
#include "billing/documentos.h"

#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"
#include "engine/filter.h"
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
        // Every row is read first and held from then on (another desk's edit of one is refused
        // while the deletion runs), then deleted a batch a statement only as it was read: one
        // deleted or changed meanwhile (only this connection can) stops the deletion.
        const QStringList serfac{QStringLiteral("Serie"), QStringLiteral("Factura")};
        // each row's key, then the text that names a document (a line's account)
        const QStringList camposRecibo = QStringList{QStringLiteral("Autonum")} + serfac + QStringList{QStringLiteral("Descripcion")};
        const QStringList camposEntrada = QStringList{QStringLiteral("Cliente"), QStringLiteral("Autonum")} + serfac
                                          + QStringList{QStringLiteral("Descripcion")};
        const QStringList camposCobro = QStringList{QStringLiteral("Clave")} + serfac + QStringList{QStringLiteral("Concepto")};
        const QStringList camposLinea{QStringLiteral("Fecha"), QStringLiteral("Autonum"), QStringLiteral("Tipo"),
                                      QStringLiteral("Numero"), QStringLiteral("Serie"), QStringLiteral("Cuenta")};
        // Customers' invoices and tickets of these numbers stay, with what is booked for them.
        const DocumentosDelRango documentos(dm, serie, desde, hasta);
        if (!documentos.mezclado.isEmpty())
            throw engine::DbError(engine::ErrorKind::Other, documentos.mezclado);
        const engine::Filter rango = engine::Filter::eq(QStringLiteral("Serie"), serie)
                                     && engine::Filter::between(QStringLiteral("Factura"), desde, hasta);
        // The rows read and held, less those of documents: `esDocumento` looks at a row's values.
        const auto leer = [&db](const QString &tabla, const engine::Filter &donde, const QStringList &campos,
                                const std::function<bool(const QVariantList &)> &esDocumento) {
            return engine::keptRows(engine::readRows(db, tabla, donde, campos, true),
                                    [&esDocumento](const QVariantList &v) { return !esDocumento(v); });
        };
        const auto nombrada = [&documentos](int numero) {
            return [&documentos, numero](const QVariantList &v) {
                return documentos.nombra(v[numero].toDouble(), v.constLast().toString());
            };
        };
        const engine::RowsRead susRecibos = leer(QStringLiteral("recibos.db"), rango,
                                                 camposRecibo, nombrada(2));
        const engine::RowsRead entradas = leer(QStringLiteral("pendientea.DB"), rango,
                                               camposEntrada, nombrada(3));
        const engine::RowsRead cobros = leer(QStringLiteral("cobrosa.db"), rango,
                                             camposCobro, nombrada(2));
        // the cash-book lines of the receipts: type "C", this series and the numbers of the
        // range, less those on the account of a document's owner
        const engine::RowsRead lineas = leer(QStringLiteral("caixa"),
                                             engine::Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C"))
                                                 && engine::Filter::between(QStringLiteral("Numero"), desde, hasta)
                                                 && engine::Filter::eq(QStringLiteral("Serie"), serie),
                                             camposLinea,
                                             [&documentos](const QVariantList &v) {
                                                 return documentos.lineaDe(v[3].toDouble(), v.constLast().toString());
                                             });
        const auto borrar = [&db](const QString &tabla, const QStringList &campos, const engine::RowsRead &filas) {
            if (engine::deleteRowsAsRead(db, tabla, campos, filas) >= 0)
                throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"),
                                      db.tableDef(tabla).sqlName);
        };
        borrar(QStringLiteral("recibos.db"), camposRecibo, susRecibos);
        borrar(QStringLiteral("pendientea.DB"), camposEntrada, entradas);
        borrar(QStringLiteral("cobrosa.db"), camposCobro, cobros);
        borrar(QStringLiteral("caixa"), camposLinea, lineas);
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
