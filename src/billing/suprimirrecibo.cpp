#include "billing/suprimirrecibo.h"

#include "billing/documentos.h"
#include "billing/filasleidas.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/filter.h"
#include "engine/table.h"

using engine::Filter;

namespace billing {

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

// The values of `campos` of the rows of `dataset` that the filter selects and `tambien`
// takes.
QList<QVariantList> leidas(core::Tdm1 &dm, const QString &dataset, const Filter &f, const QStringList &campos,
                           const std::function<bool(const engine::Table &)> &tambien = {})
{
    auto t = dm.ownTable(dataset);
    t->setFilter(f);
    t->open();
    QList<QVariantList> filas;
    for (t->first(); !t->eof(); t->next())
        if (!tambien || tambien(*t))
            filas << valoresLeidos(*t, campos);
    return filas;
}

} // namespace

void suprimirRecibo(core::Tdm1 &dm, const ReciboElegido &r)
{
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
        if (!pena->findKey({r.serie, r.factura, r.autonum}))
            falla(QStringLiteral("El recibo %1 del socio %2 ya no está: se ha borrado en otro puesto.").arg(numero, socio),
                  QStringLiteral("recibos"));
        core::editaMismaFila(*pena, clave, {r.serie, r.factura, r.autonum, r.cliente});
        const auto deDocumento = [&](const engine::Table &t, const char *campo) {
            return nombraDocumento(t.field(QLatin1String(campo)).asString(), r.serie, r.factura);
        };
        const bool documento = deDocumento(*pena, "Descripcion");

        // its owner's rows of that series and number
        const Filter suyo = Filter::eq(QStringLiteral("Serie"), r.serie) && Filter::eq(QStringLiteral("Factura"), r.factura)
                            && Filter::eq(QStringLiteral("Cliente"), r.cliente);
        int mismaClase = 0, otraClase = 0; // the owner's other receipts of that number
        for (const QVariantList &v :
             leidas(dm, QStringLiteral("pena"), suyo && Filter::ne(QStringLiteral("Autonum"), r.autonum),
                    {QStringLiteral("Descripcion")}))
            ++(nombraDocumento(v.value(0).toString(), r.serie, r.factura) == documento ? mismaClase : otraClase);
        const QStringList claveEntrada{QStringLiteral("Cliente"), QStringLiteral("Autonum"), QStringLiteral("Serie"),
                                       QStringLiteral("Factura"), QStringLiteral("Pendiente")};
        const QStringList claveCobro{QStringLiteral("Clave"), QStringLiteral("Serie"), QStringLiteral("Factura"),
                                     QStringLiteral("Cliente"), QStringLiteral("Importe")};
        const QStringList claveLinea{QStringLiteral("Fecha"), QStringLiteral("Autonum"), QStringLiteral("Tipo"),
                                     QStringLiteral("Numero"), QStringLiteral("Serie"), QStringLiteral("Cuenta"),
                                     QStringLiteral("Debe")};
        const QList<QVariantList> entradas =
            leidas(dm, QStringLiteral("penda"), suyo, claveEntrada,
                   [&](const engine::Table &t) { return deDocumento(t, "Descripcion") == documento; });
        const QList<QVariantList> cobros =
            leidas(dm, QStringLiteral("coba"), suyo, claveCobro,
                   [&](const engine::Table &t) { return deDocumento(t, "Concepto") == documento; });
        const QList<QVariantList> lineas =
            leidas(dm, QStringLiteral("caixa"),
                   Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C")) && Filter::eq(QStringLiteral("Serie"), r.serie)
                       && Filter::eq(QStringLiteral("Numero"), r.factura)
                       && Filter::eq(QStringLiteral("Cuenta"), core::calculasubcuenta(r.cliente, db)),
                   claveLinea);
        if ((mismaClase > 0 && !(entradas.isEmpty() && cobros.isEmpty() && lineas.isEmpty()))
            || (otraClase > 0 && !lineas.isEmpty()))
            falla(QStringLiteral("El socio %1 tiene otro recibo %2: de sus pendientes, cobros y apuntes de caja no se "
                                 "sabe cuáles son de este. No se ha borrado.")
                      .arg(socio, numero),
                  QStringLiteral("recibos"));

        pena->remove();
        // each row goes as it was read: one changed at another desk meanwhile (a collection
        // taken) stops the deletion
        const auto borrar = [&db](const QString &tabla, const QStringList &campos, const QList<QVariantList> &filas) {
            if (!borrarLeidas(db, tabla, campos, filas))
                falla(QStringLiteral("El registro ha sido borrado o cambiado por otro usuario"),
                      db.tableDef(tabla).sqlName);
        };
        borrar(QStringLiteral("pendientea.DB"), claveEntrada, entradas);
        borrar(QStringLiteral("cobrosa.db"), claveCobro, cobros);
        borrar(QStringLiteral("caixa"), claveLinea, lineas);
        db.commit();
    } catch (...) {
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
