/*
 * Deletes one receipt, together with the pending entries, collections and cash-book lines that
 * belong to it, in one transaction. reciboElegido takes the key of the row chosen. suprimirRecibo
 * opens that row again under edit and counts the owner's other receipts with the same series and
 * number. It then reads and holds the related rows of the same kind, and refuses when it cannot
 * tell which of them are this receipt's. Otherwise it removes the receipt and deletes every held
 * row as it was read. Any failure rolls back and rethrows the first error.
 */
#include "billing/suprimirrecibo.h"

#include "billing/documentos.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/table.h"

#include <functional>

using engine::Filter;

namespace billing {

// Reads the dataset's current row, so the dataset must be positioned on the receipt chosen.
ReciboElegido reciboElegido(const engine::DataSet &pena)
{
    ReciboElegido r;
    r.serie = pena.field(QStringLiteral("Serie")).asString();
    r.factura = pena.field(QStringLiteral("Factura")).asFloat();
    r.autonum = pena.field(QStringLiteral("Autonum")).asFloat();
    r.cliente = pena.field(QStringLiteral("Cliente")).asFloat();
    return r;
}

namespace {

[[noreturn]] void falla(const QString &motivo, const QString &tabla = QString())
{
    throw engine::DbError(engine::ErrorKind::Other, motivo, tabla);
}

// The values of `campos` of the rows of the table that the filter selects and `tambien`
// takes, held until the transaction ends when they are to be written.
engine::RowsRead leidas(engine::Database &db, const QString &tabla, const Filter &f, const QStringList &campos,
                        bool hold, const std::function<bool(const QVariantList &)> &tambien = {})
{
    const engine::RowsRead todas = engine::readRows(db, tabla, f, campos, hold);
    return tambien ? engine::keptRows(todas, tambien) : todas;
}

} // namespace

void suprimirRecibo(core::Tdm1 &dm, const ReciboElegido &r)
{
    // These texts are only for messages: series " A" with number 123 gives "A 123", and member 45
    // gives "45".
    const QString numero = r.serie.trimmed() + QLatin1Char(' ') + QString::number(qint64(r.factura));
    const QString socio = QString::number(qint64(r.cliente));
    engine::Database &db = dm.database();
    auto pena = dm.ownTable(QStringLiteral("pena"));
    pena->open();
    db.startTransaction();
    try {
        // the receipt chosen, read again by its key under its lock
        const QStringList clave{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Autonum"),
                                QStringLiteral("Cliente")};
        // findKey looks the row up by series, number and running number only; editaMismaFila is
        // then given all four fields, the member included.
        if (!pena->findKey({r.serie, r.factura, r.autonum}))
            falla(QStringLiteral("El recibo %1 del socio %2 ya no está: se ha borrado en otro puesto.").arg(numero, socio),
                  QStringLiteral("recibos"));
        core::editaMismaFila(*pena, clave, {r.serie, r.factura, r.autonum, r.cliente});
        const bool documento =
            nombraDocumento(pena->field(QStringLiteral("Descripcion")).asString(), r.serie, r.factura);
        // whether a row read, its text (description or concept) last, is of the same kind
        const auto mismaClaseQue = [&](const QVariantList &v) {
            return nombraDocumento(v.constLast().toString(), r.serie, r.factura) == documento;
        };

        // its owner's rows of that series and number
        const Filter suyo = Filter::eq(QStringLiteral("Serie"), r.serie) && Filter::eq(QStringLiteral("Factura"), r.factura)
                            && Filter::eq(QStringLiteral("Cliente"), r.cliente);
        int mismaClase = 0, otraClase = 0; // the owner's other receipts of that number
        for (const QVariantList &v :
             leidas(db, QStringLiteral("recibos.db"), suyo && Filter::ne(QStringLiteral("Autonum"), r.autonum),
                    {QStringLiteral("Descripcion")}, false)
                 .rows)
            ++(mismaClaseQue(v) ? mismaClase : otraClase);
        const QStringList camposEntrada{QStringLiteral("Cliente"), QStringLiteral("Autonum"), QStringLiteral("Serie"),
                                        QStringLiteral("Factura"), QStringLiteral("Pendiente"),
                                        QStringLiteral("Descripcion")};
        const QStringList camposCobro{QStringLiteral("Clave"), QStringLiteral("Serie"), QStringLiteral("Factura"),
                                      QStringLiteral("Cliente"), QStringLiteral("Importe"), QStringLiteral("Concepto")};
        const QStringList camposLinea{QStringLiteral("Fecha"), QStringLiteral("Autonum"), QStringLiteral("Tipo"),
                                      QStringLiteral("Numero"), QStringLiteral("Serie"), QStringLiteral("Cuenta"),
                                      QStringLiteral("Debe")};
        const engine::RowsRead entradas =
            leidas(db, QStringLiteral("pendientea.DB"), suyo, camposEntrada, true, mismaClaseQue);
        const engine::RowsRead cobros = leidas(db, QStringLiteral("cobrosa.db"), suyo, camposCobro, true, mismaClaseQue);
        const engine::RowsRead lineas =
            leidas(db, QStringLiteral("caixa"),
                   Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C")) && Filter::eq(QStringLiteral("Serie"), r.serie)
                       && Filter::eq(QStringLiteral("Numero"), r.factura)
                       && Filter::eq(QStringLiteral("Cuenta"), core::calculasubcuenta(r.cliente, db)),
                   camposLinea, true);
        // Refuses when rows could belong to another receipt. Either a same-kind sibling exists
        // alongside any related row, or an other-kind sibling exists alongside any cash-book line,
        // since lines are not filtered by kind. One same-kind sibling with one pending entry is
        // refused; one other-kind sibling with only pending entries goes ahead.
        if ((mismaClase > 0 && !(entradas.rows.isEmpty() && cobros.rows.isEmpty() && lineas.rows.isEmpty()))
            || (otraClase > 0 && !lineas.rows.isEmpty()))
            falla(QStringLiteral("El socio %1 tiene otro recibo %2: de sus pendientes, cobros y apuntes de caja no se "
                                 "sabe cuáles son de este. No se ha borrado.")
                      .arg(socio, numero),
                  QStringLiteral("recibos"));

        // The receipt is removed first; the transaction still undoes this if a later deletion
        // fails.
        pena->remove();
        // each row goes as it was read: one changed at another desk meanwhile (a collection
        // taken) stops the deletion
        const auto borrar = [&db](const QString &tabla, const QStringList &campos, const engine::RowsRead &filas) {
            // A non-negative result from deleteRowsAsRead fails the whole deletion, and the error
            // names the table by its SQL name.
            if (engine::deleteRowsAsRead(db, tabla, campos, filas) >= 0)
                falla(QStringLiteral("El registro ha sido borrado o cambiado por otro usuario"),
                      db.tableDef(tabla).sqlName);
        };
        borrar(QStringLiteral("pendientea.DB"), camposEntrada, entradas);
        borrar(QStringLiteral("cobrosa.db"), camposCobro, cobros);
        borrar(QStringLiteral("caixa"), camposLinea, lineas);
        db.commit();
    } catch (...) {
        // Errors from the rollback and the cancel are swallowed, so the first error is the one
        // rethrown. The cancel closes the receipt's edit if it is still open.
        try {
            db.rollback();
        } catch (...) {
        } // the error that stopped the deletion is the one to tell
        try {
            if (pena->editing())
                pena->cancel();
        } catch (...) {
        }
        throw;
    }
}

} // namespace billing
