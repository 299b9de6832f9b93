/*
 * Books collections of pending member receipts. entradaCobro snapshots the pending entry the desk
 * is on. cobrarPendiente then works in one transaction: it finds that entry again by key and
 * checks it still matches the snapshot. It stores the typed collection, writes a cash-book line
 * when the payment method goes to the cash desk, settles the receipt, and lowers or deletes the
 * entry. Any failure rolls back and restaurar puts the typed values back into coba.
 */
#include "billing/cobros.h"

#include "billing/documentos.h"
#include "billing/lineacaja.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/query.h"
#include "engine/values.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <cmath>
#include <optional>

using engine::Table;

namespace billing {

namespace {

qint64 centimos(double importe) { return qint64(std::llround(core::redondea(importe, 2) * 100)); }

// The typed collection, put back after a failed booking.
void restaurar(Table &coba, const QVector<QVariant> &valores)
{
    // The values are copied back by field index from the snapshot, and AutoInc fields are skipped.
    if (coba.editing())
        return; // its own post failed: the values are still there
    coba.append();
    for (int i = 0; i < coba.dataFieldCount(); ++i)
        if (coba.field(i).type() != engine::FieldType::AutoInc)
            coba.field(i).setValue(valores.value(i));
}

} // namespace

double saldoPendiente(engine::Database &db)
{
    engine::Query q(db);
    q.setSql(QStringLiteral("select sum(\"Pendiente\") as saldo from pendientea"));
    q.setFieldType(QStringLiteral("saldo"), engine::FieldType::Float);
    q.open();
    // No rows gives 0; otherwise the sum is rounded to cents.
    return q.isEmpty() ? 0 : core::redondea(q.field(QStringLiteral("saldo")).asFloat(), 2);
}

QString conceptoCobro(const QString &serie, double factura, const QString &nomcli)
{
    QString s = serie;
    // Leading blanks of the series are dropped and the number is truncated to an integer: serie "
    // A", factura 123 and nomcli "PEREZ" give "COBRO REC PEND A123 PEREZ".
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return (QStringLiteral("COBRO REC PEND ") + s + QString::number(qint64(factura)) + QLatin1Char(' ') + nomcli).left(40);
}

EntradaCobro entradaCobro(const Table &penda)
{
    EntradaCobro e;
    e.cliente = penda.field(QStringLiteral("Cliente")).asFloat();
    e.autonum = penda.field(QStringLiteral("Autonum")).asFloat();
    e.serie = penda.field(QStringLiteral("Serie")).asString();
    e.factura = penda.field(QStringLiteral("Factura")).asFloat();
    e.nomcli = penda.field(QStringLiteral("Nomcli")).asString();
    e.pendiente = penda.field(QStringLiteral("Pendiente")).asFloat();
    return e;
}

void cobrarPendiente(core::Tdm1 &dm, Table &coba, const EntradaCobro &entrada)
{
    // This refusal comes before anything is read or locked, when no collection is being typed.
    if (coba.state() != engine::State::Insert)
        throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("No hay ningún cobro en curso"));
    QVector<QVariant> valores;
    // The typed values are saved by field index before anything changes, so restaurar can rebuild
    // coba on failure.
    for (int i = 0; i < coba.dataFieldCount(); ++i)
        valores << coba.field(i).value();
    const QString recibo = QStringLiteral("recibo %1 %2 del socio %3 (%4)")
                               .arg(entrada.serie.trimmed(), QString::number(qint64(entrada.factura)),
                                    QString::number(qint64(entrada.cliente)), entrada.nomcli.trimmed());
    engine::Database &db = dm.database();
    const QString fila = core::filaReservada(QStringLiteral("pendientea"), {entrada.cliente, entrada.autonum});
    // A refusal after this desk's own collection of the entry, whose answer was lost, says so
    // instead of blaming another desk.
    const auto deEstePuesto = [&] {
        return core::yaReservada(db, fila, QStringLiteral("el cobro del ") + recibo,
                                 QStringLiteral("El recibo ya no está pendiente de este cobro, y no se ha vuelto a "
                                                "cobrar."));
    };
    // Both refusal builders first ask deEstePuesto. If it yields an error, that error is thrown
    // instead of the generic message.
    const auto yaNoEsta = [&] {
        if (auto propio = deEstePuesto())
            throw *propio;
        return engine::DbError(engine::ErrorKind::Other,
                               QStringLiteral("El ") + recibo
                                   + QStringLiteral(" ya no está pendiente: se ha cobrado o remesado en otro "
                                                    "puesto. No se ha guardado este cobro."),
                               QStringLiteral("pendientea"));
    };

    auto penda = dm.ownTable(QStringLiteral("penda"));
    penda->open();
    db.startTransaction();
    try {
        // The entry is read again by its key under its lock: another workstation may have
        // remitted or collected it since the screen read it.
        if (entrada.autonum == 0 || !penda->findKey({entrada.cliente, entrada.autonum}))
            throw yaNoEsta();
        penda->edit();
        const auto haCambiado = [&](const QString &como) {
            if (auto propio = deEstePuesto())
                throw *propio;
            return engine::DbError(engine::ErrorKind::Other,
                                   QStringLiteral("El ") + recibo + QStringLiteral(" ha cambiado en otro puesto") + como
                                       + QStringLiteral(". No se ha guardado este cobro; vuelva a empezarlo."),
                                   QStringLiteral("pendientea"));
        };
        // The key fields are checked again on the record as edit left it. A mismatch is reported
        // as the entry no longer being pending.
        if (penda->field(QStringLiteral("Autonum")).asFloat() != entrada.autonum
            || penda->field(QStringLiteral("Cliente")).asFloat() != entrada.cliente)
            throw yaNoEsta();
        if (penda->field(QStringLiteral("Serie")).asString() != entrada.serie
            || penda->field(QStringLiteral("Factura")).asFloat() != entrada.factura)
            throw haCambiado(QStringLiteral(": ahora es del recibo %1 %2")
                                 .arg(penda->field(QStringLiteral("Serie")).asString().trimmed(),
                                      QString::number(qint64(penda->field(QStringLiteral("Factura")).asFloat()))));
        // Amounts are compared in cents, so a stored 24.999999 and a shown 25.00 both count as
        // 2500 and match. Any other difference refuses the booking and reports the current amount.
        const qint64 ahora = centimos(penda->field(QStringLiteral("Pendiente")).asFloat());
        if (ahora != centimos(entrada.pendiente))
            throw haCambiado(QStringLiteral(": ahora tiene pendientes %1")
                                 .arg(engine::formatNumber(double(ahora) / 100.0, QStringLiteral("#,0.00"))));
        // the collection is of this entry's receipt and member
        coba.field(QStringLiteral("Cliente")).setValue(entrada.cliente);
        coba.field(QStringLiteral("Serie")).setValue(entrada.serie);
        coba.field(QStringLiteral("Factura")).setValue(entrada.factura);
        const QString &serie = entrada.serie;
        const double factura = entrada.factura;
        const double importe = core::redondea(coba.field(QStringLiteral("Importe")).asFloat(), 2);
        const QDate fecha = coba.field(QStringLiteral("Fecha")).asDate();
        const double fpago = coba.field(QStringLiteral("Fpago")).asFloat();
        // The rounded amount is written back before posting, so the collection, the cash line and
        // the entry's new pending amount all use the same cents.
        coba.field(QStringLiteral("Importe")).setAsFloat(importe);
        coba.post();

        // Only a method whose Caja field is exactly "S" gets a cash-book line.
        const bool aCaja = db.lookupValue(QStringLiteral("fpago.DB"), {QStringLiteral("Codigo")}, {fpago},
                                          QStringLiteral("Caja"))
                               .toString()
                           == QLatin1String("S");
        if (aCaja) {
            LineaCaja l;
            l.fecha = fecha;
            // The concept uses the member name as the entry now holds it, not the name in the
            // snapshot.
            l.concepto = conceptoCobro(serie, factura, penda->field(QStringLiteral("Nomcli")).asString());
            l.debe = importe;
            l.cuenta = core::calculasubcuenta(entrada.cliente, db);
            l.tipo = QStringLiteral("C");
            l.tipocta = QStringLiteral("C");
            l.serie = serie;
            l.numero = factura;
            l.fpago = fpago;
            auto caixa = dm.ownTable(QStringLiteral("caixa"));
            caixa->open();
            escribeLineaCaja(*caixa, l);
        }

        const qint64 pendiente = ahora;
        const qint64 cobrado = centimos(importe);
        // Example: with 5000 cents pending, paying 3000 leaves 20.00 on the entry, paying 5000
        // deletes it, and paying 6000 keeps -10.00. The last two cases also mark the receipt paid.
        if (cobrado >= pendiente) {
            // nothing left to collect on the receipt: the entry's member's, of the entry's kind
            // (another member's receipt or a customer's invoice may have the same number)
            const QString descripcion = penda->field(QStringLiteral("Descripcion")).asString();
            const bool deDocumento = nombraDocumento(descripcion, serie, factura);
            auto pena = dm.ownTable(QStringLiteral("pena"));
            // A member receipt and an invoice may share series, number and member. Only rows whose
            // description names a document exactly when the entry's does are taken, rows already
            // at 0 are filtered out, and only the first match is zeroed.
            pena->setFilter(engine::Filter::eq(QStringLiteral("Serie"), serie)
                            && engine::Filter::eq(QStringLiteral("Factura"), factura)
                            && engine::Filter::eq(QStringLiteral("Cliente"), entrada.cliente)
                            && engine::Filter::ne(QStringLiteral("Pendiente"), 0.0));
            pena->open();
            for (pena->first(); !pena->eof(); pena->next()) {
                if (nombraDocumento(pena->field(QStringLiteral("Descripcion")).asString(), serie, factura)
                    != deDocumento)
                    continue;
                pena->edit();
                pena->field(QStringLiteral("Pendiente")).setAsFloat(0);
                pena->post();
                break;
            }
        }
        if (cobrado == pendiente) {
            penda->remove();
        } else {
            penda->field(QStringLiteral("Pendiente")).setAsFloat(double(pendiente - cobrado) / 100.0);
            penda->post();
        }
        // Saved or not, should the server be unable to tell yet, the collection stays on the
        // screen (a second try meets the entry as the server has it, and is refused if this
        // one was saved), and the desk is told once it is known.
        core::confirmaReserva(db, core::Reserva{QStringLiteral("el cobro del ") + recibo, {fila}, {}});
    } catch (...) {
        // Errors while rolling back or restoring are swallowed, so the rethrow carries the error
        // that stopped the booking.
        try {
            db.rollback();
        } catch (...) {
        } // the error that stopped the booking is the one to tell
        try {
            if (penda->editing())
                penda->cancel();
            restaurar(coba, valores);
        } catch (...) {
        }
        throw;
    }
    // the desk's list shows what the collection left of the entry
    try {
        // This runs only once the booking has gone through. A list being edited is left alone, and
        // a refresh error is swallowed.
        if (dm.penda->active() && !dm.penda->editing())
            dm.penda->refresh();
    } catch (const engine::DbError &) {
    }
}

} // namespace billing
