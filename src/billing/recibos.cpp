#include "billing/recibos.h"

#include "billing/contador.h"
#include "billing/letras.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/table.h"

#include <cmath>
#include <optional>

using engine::Table;

namespace billing {

namespace {

// Puts `pena` back into the state it had before a failed save, with the same values.
void restaurar(Table &pena, bool nuevo, const QVector<QVariant> &valores)
{
    if (pena.editing())
        return; // the post itself failed: nothing to undo
    if (nuevo) {
        pena.append();
    } else {
        const QStringList clave{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Autonum")};
        QVariantList v;
        for (const QString &f : clave)
            v << valores.value(pena.field(f).index());
        if (!pena.locate(clave, v))
            return;
        pena.edit();
    }
    for (int i = 0; i < pena.dataFieldCount(); ++i)
        if (pena.field(i).type() != engine::FieldType::AutoInc)
            pena.field(i).setValue(valores.value(i));
}

} // namespace

double cobradoRecibo(core::Tdm1 &dm, const QString &serie, double factura, double cliente)
{
    auto coba = dm.ownTable(QStringLiteral("coba"));
    coba->setIndexName(QStringLiteral("cobfac"));
    coba->open();
    coba->setRange({serie, factura}, {serie, factura});
    double cobrado = 0;
    for (coba->first(); !coba->eof(); coba->next())
        if (coba->field(QStringLiteral("Cliente")).asFloat() == cliente)
            cobrado += coba->field(QStringLiteral("Importe")).asFloat();
    return core::redondea(cobrado, 2);
}

namespace {

// A line of `caixa` (standing on it) that is the receipt's own: account kind "A", outside
// any remittance, in the account of the receipt's member (another member's receipt or a
// customer's invoice may have the same series and number).
bool lineaPropia(const Table &caixa, const QString &cuenta)
{
    return caixa.field(QStringLiteral("Tipocta")).asString() == QLatin1String("A")
           && caixa.field(QStringLiteral("Remesa")).asFloat() == 0
           && caixa.field(QStringLiteral("Cuenta")).asString() == cuenta;
}

// The receipt's own cash-book lines (type "C") on `caixa`, its index set to "sernum";
// their sum.
double lineasPropias(Table &caixa, const QString &serie, double factura, const QString &cuenta)
{
    caixa.setRange({QStringLiteral("C"), factura, serie}, {QStringLiteral("C"), factura, serie});
    double suma = 0;
    for (caixa.first(); !caixa.eof(); caixa.next())
        if (lineaPropia(caixa, cuenta))
            suma += caixa.field(QStringLiteral("Debe")).asFloat();
    return core::redondea(suma, 2);
}

// What the desk and the bank have collected of the receipt, its own line aside: told by
// its pending entry (`penda` standing on it) when it has one, else by its collections
// (a receipt collected in full has no pending entry left).
double cobradoFuera(core::Tdm1 &dm, Table *penda, double propio, const QString &serie, double factura,
                    double cliente)
{
    if (!penda)
        return cobradoRecibo(dm, serie, factura, cliente);
    return core::redondea(qMax(0.0, penda->field(QStringLiteral("Total")).asFloat()
                                        - penda->field(QStringLiteral("Pendiente")).asFloat() - propio),
                          2);
}

const QStringList kClaveEntrada{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente")};

} // namespace

bool EstadoRecibo::pagado() const { return std::llround(pendiente * 100) <= 0; }

EstadoRecibo estadoRecibo(core::Tdm1 &dm, const QString &serie, double factura, double cliente, double total)
{
    auto penda = dm.ownTable(QStringLiteral("penda"));
    penda->open();
    const bool habia = penda->locate(kClaveEntrada, {serie, factura, cliente});
    auto caixa = dm.ownTable(QStringLiteral("caixa"));
    caixa->setIndexName(QStringLiteral("sernum"));
    caixa->open();
    const double propio = lineasPropias(*caixa, serie, factura, core::calculasubcuenta(cliente, dm.database()));
    EstadoRecibo e;
    e.cobradoFuera = cobradoFuera(dm, habia ? penda.get() : nullptr, propio, serie, factura, cliente);
    e.pendiente = core::redondea(total - e.cobradoFuera - propio, 2);
    return e;
}

double pendienteAlGuardar(double total, double cobradoFuera, bool pagado)
{
    const double resto = core::redondea(total - cobradoFuera, 2);
    return pagado ? qMin(0.0, resto) : resto;
}

void guardarRecibo(core::Tdm1 &dm, Table &pena, bool pagado)
{
    if (!pena.editing())
        throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("El recibo no se está editando"));
    const bool nuevo = pena.state() == engine::State::Insert;
    QVector<QVariant> valores;
    for (int i = 0; i < pena.dataFieldCount(); ++i)
        valores << pena.field(i).value();

    engine::Database &db = dm.database();
    db.startTransaction();
    try {
        std::optional<ContadorRecibos> contador;
        if (nuevo) {
            contador.emplace(dm);
            pena.field(QStringLiteral("Factura")).setAsFloat(contador->siguiente());
        }
        const double total = core::redondea(pena.field(QStringLiteral("Total")).asFloat(), 2);
        pena.field(QStringLiteral("Total")).setAsFloat(total);
        const QString serie = pena.field(QStringLiteral("Serie")).asString();
        const double factura = pena.field(QStringLiteral("Factura")).asFloat();
        const double cliente = pena.field(QStringLiteral("Cliente")).asFloat();
        const QDate fecha = pena.field(QStringLiteral("Fechafra")).asDate();
        const QString nomcli = pena.field(QStringLiteral("Nomcli")).asString();

        // Its pending entry, held from here on, and its own cash-book line as they stand:
        // what the desk and the bank collected is not booked again.
        auto penda = dm.ownTable(QStringLiteral("penda"));
        penda->open();
        const bool habia = penda->locate(kClaveEntrada, {serie, factura, cliente});
        if (habia) {
            if (entreBuscarYBloquearEntrada)
                entreBuscarYBloquearEntrada();
            // read again under its lock: still this receipt's entry (another workstation may
            // have given it to another receipt, or deleted it and, on SQLite, appended another
            // that takes its row id)
            core::editaMismaFila(*penda, kClaveEntrada, {serie, factura, cliente});
        }
        auto caixa = dm.ownTable(QStringLiteral("caixa"));
        caixa->setIndexName(QStringLiteral("sernum"));
        caixa->open();
        const QString cuenta = core::calculasubcuenta(cliente, db);
        const double propioAntes = lineasPropias(*caixa, serie, factura, cuenta);
        const double fuera = habia   ? cobradoFuera(dm, penda.get(), propioAntes, serie, factura, cliente)
                             : nuevo ? 0.0
                                     : cobradoRecibo(dm, serie, factura, cliente);
        const double pendiente = pendienteAlGuardar(total, fuera, pagado);
        // paid, its own line takes what nobody else collected
        const double importe = pagado ? qMax(0.0, core::redondea(total - fuera, 2)) : 0.0;
        pena.field(QStringLiteral("Pendiente")).setAsFloat(pendiente);
        pena.field(QStringLiteral("Enletra")).setValue(total != 0 ? QVariant(importeEnLetras(total)) : QVariant());
        pena.post();

        if (!habia)
            penda->append();
        auto copia = [&](const char *campo, const char *de) {
            penda->field(QLatin1String(campo)).setValue(pena.field(QLatin1String(de)).value());
        };
        copia("Serie", "Serie");
        copia("Cliente", "Cliente");
        copia("Factura", "Factura");
        copia("Fechafra", "Fechafra");
        copia("Vto", "Vto");
        copia("Descripcion", "Descripcion");
        copia("Total", "Total");
        copia("Pendiente", "Pendiente");
        copia("Nomcli", "Nomcli");
        penda->post();

        // Its own cash-book line, written again: the remittance's carry a remittance number,
        // the desk's account kind "C".
        caixa->setRange({QStringLiteral("C"), factura, serie}, {QStringLiteral("C"), factura, serie});
        for (caixa->first(); !caixa->eof();) {
            if (lineaPropia(*caixa, cuenta))
                caixa->remove();
            else
                caixa->next();
        }
        if (importe != 0) {
            caixa->cancelRange();
            caixa->append();
            caixa->field(QStringLiteral("Tipo")).setAsString(QStringLiteral("C"));
            caixa->field(QStringLiteral("Concept"))
                .setAsString(QStringLiteral("COB REC Nº ") + serie.trimmed() + QString::number(qint64(factura))
                             + QLatin1Char(' ') + nomcli);
            caixa->field(QStringLiteral("Fecha")).setAsDate(fecha);
            caixa->field(QStringLiteral("Debe")).setAsFloat(importe);
            caixa->field(QStringLiteral("Cuenta")).setAsString(cuenta);
            caixa->field(QStringLiteral("Tipocta")).setAsString(QStringLiteral("A"));
            caixa->field(QStringLiteral("Serie")).setAsString(serie);
            caixa->field(QStringLiteral("Fpago")).setAsFloat(1);
            caixa->field(QStringLiteral("Numero")).setAsFloat(factura);
            caixa->post();
        }
        if (contador)
            contador->guardar();
        core::confirmaReserva(db, core::Reserva{QStringLiteral("el recibo %1 %2 del socio %3 (%4)")
                                                    .arg(serie.trimmed(), QString::number(qint64(factura)),
                                                         QString::number(qint64(cliente)), nomcli.trimmed()),
                                                {core::filaReservada(QStringLiteral("recibos"), {serie, factura})},
                                                {}});
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        } // the error that stopped the save is the one to tell
        try {
            restaurar(pena, nuevo, valores);
        } catch (...) {
        }
        throw;
    }
}

} // namespace billing
