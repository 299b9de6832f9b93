/*
 * Works out the cash closing in whole cents. saldoAnterior reads the balance stored in saldos.DB
 * for the day before the period, and lineasCierre lists the period's cash-book lines by payment
 * method. CierreCaja walks those lines once to get each method's totals and running balance.
 * cerrarCaja then stores the balance reached under the period's last day, which is where the next
 * period's saldoAnterior finds it.
 */
#include "billing/cierrecaja.h"

#include "billing/caja.h"
#include "core/routines.h"
#include "engine/query.h"
#include "engine/table.h"

#include <cmath>

namespace billing {

namespace {

// Money is added up in whole cents, so that a long period carries no binary noise.
qint64 centimos(double importe) { return qint64(std::llround(core::redondea(importe, 2) * 100)); }
double euros(qint64 centimos) { return double(centimos) / 100.0; }

} // namespace

SaldoAnterior saldoAnterior(engine::Database &db, const QDate &desde)
{
    const QDate dia = desde.addDays(-1);
    engine::Table saldos(db, QStringLiteral("saldos.DB"));
    saldos.open();
    SaldoAnterior s;
    if (saldos.isEmpty())
        return s;
    // If the search leaves the cursor past the end or on a record after dia, the steps below move
    // back so that the latest balance not after dia is taken.
    saldos.findNearest({dia});
    if (saldos.eof())
        saldos.last();
    if (saldos.field(QStringLiteral("FETXA")).asDate() > dia)
        saldos.prior();
    // If the record is still later after stepping back, no stored balance precedes the period, so
    // `hay` stays false.
    if (saldos.field(QStringLiteral("FETXA")).asDate() > dia)
        return s; // every stored balance is later

    s.hay = true;
    s.fecha = saldos.field(QStringLiteral("FETXA")).asDate();
    s.saldo = saldos.field(QStringLiteral("SALDO")).asFloat();
    return s;
}

QString rotuloSaldoAnterior(const SaldoAnterior &s)
{
    if (!s.hay)
        return QStringLiteral("SALDO ANTERIOR........");
    return QStringLiteral("SALDO ANTERIOR (%1)........").arg(s.fecha.toString(QStringLiteral("dd/MM/yyyy")));
}

std::unique_ptr<engine::Query> lineasCierre(engine::Database &db, const QDate &desde, const QDate &hasta)
{
    auto q = std::make_unique<engine::Query>(db);
    q->setObjectName(QStringLiteral("caja"));
    // The order by Fpago keeps each method's lines together. CierreCaja needs this because it
    // opens a new group whenever the method changes.
    q->setSql(QStringLiteral("select \"Autonum\", \"Fecha\", \"Concept\", \"Debe\", \"Haber\", \"Cuenta\", \"Fpago\", "
                             "\"Tipocta\" from caixa where \"Fecha\" >= :fecha1 and \"Fecha\" <= :fecha2 "
                             "order by \"Fpago\", \"Fecha\", \"Autonum\""));
    q->setParam(QStringLiteral("fecha1"), desde);
    q->setParam(QStringLiteral("fecha2"), hasta);
    q->addLookupField(QStringLiteral("nomfpago"), engine::FieldType::String, 40, {QStringLiteral("Fpago")},
                      QStringLiteral("fpago.DB"), {QStringLiteral("Codigo")}, QStringLiteral("Nombre"));
    return q;
}

bool CierreCaja::Grupo::efectivo() const { return fpago == kFpagoEfectivo; }

CierreCaja::CierreCaja(engine::DataSet &lineas, double apertura) : apertura_(apertura)
{
    if (!lineas.active())
        lineas.open();
    engine::Field &fpago = lineas.field(QStringLiteral("Fpago"));
    engine::Field &debe = lineas.field(QStringLiteral("Debe"));
    engine::Field &haber = lineas.field(QStringLiteral("Haber"));
    // The opening balance is added to every group's own sums, so each group's balance starts from
    // it rather than from the previous group's.
    const qint64 inicio = centimos(apertura);
    qint64 sumaDebe = 0, sumaHaber = 0;
    int linea = 0;
    lineas.disableControls();
    try {
        for (lineas.first(); !lineas.eof(); lineas.next(), ++linea) {
            const double metodo = fpago.asFloat();
            // Example: with apertura 100, cash lines debe 20 then haber 5 give saldos 120 and 115;
            // a card line that follows starts again at 100.
            if (grupos_.isEmpty() || grupos_.last().fpago != metodo) {
                Grupo g;
                g.fpago = metodo;
                g.primera = linea;
                grupos_ << g;
                sumaDebe = sumaHaber = 0;
            }
            sumaDebe += centimos(debe.asFloat());
            sumaHaber += centimos(haber.asFloat());
            Grupo &g = grupos_.last();
            g.ultima = linea;
            g.debe = euros(sumaDebe);
            g.haber = euros(sumaHaber);
            g.saldo = euros(inicio + sumaDebe - sumaHaber);
            // Both vectors get one entry per line in listing order, so they are indexed by the
            // 0-based line number.
            saldos_ << g.saldo;
            grupoDe_ << int(grupos_.size()) - 1;
        }
    } catch (...) {
        lineas.enableControls();
        throw;
    }
    lineas.enableControls();
    if (!lineas.isEmpty())
        lineas.first();
}

double CierreCaja::saldoFinal() const
{
    for (const Grupo &g : grupos_)
        if (g.efectivo())
            return g.saldo;
    return apertura_;
}

void cerrarCaja(engine::Database &db, const QDate &hasta, double saldo)
{
    engine::Table saldos(db, QStringLiteral("saldos.DB"));
    saldos.open();
    // Closing the same day twice rewrites that day's record rather than adding another.
    if (saldos.findKey({hasta})) {
        saldos.edit();
    } else {
        saldos.append();
        saldos.field(QStringLiteral("FETXA")).setValue(hasta);
    }
    saldos.field(QStringLiteral("SALDO")).setValue(core::redondea(saldo, 2));
    saldos.post();
}

} // namespace billing
