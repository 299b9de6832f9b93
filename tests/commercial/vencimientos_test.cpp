// The receivables of an invoice's pending part: how each kind of payment method splits the
// amount, when no split is possible, and how due dates move onto the member's pay day.

#include "commercial/vencimientos.h"

#include <gtest/gtest.h>

using commercial::MetodoVencimientos;
using commercial::Vencimiento;

namespace {

// Checks how calculaVencimientos splits a pending amount into receipts under a payment method, and
// the two date helpers that move due dates onto a pay day. Small builders make a method of kind P
// (percentages with day offsets), F (a fixed amount every so many days) or Z (a number of
// instalments). partes builds the expected receipts as day offsets from kFecha, the invoice date
// every test shares. Each case also checks that the pending amounts add up to the amount passed
// in, so rounding to the cent has to land in one part.
const QDate kFecha(2026, 4, 10);

// Sets only existe and the kind letter; every other field keeps its default.
MetodoVencimientos metodo(const char *tipo)
{
    MetodoVencimientos m;
    m.existe = true;
    m.tipo = QString::fromLatin1(tipo);
    return m;
}
// Fills porcen and diasapla from index 0 in the given order; an empty list leaves both at their
// defaults, which is the no-percentage case.
MetodoVencimientos porcentajes(std::initializer_list<std::pair<double, double>> partes)
{
    MetodoVencimientos m = metodo("P");
    int k = 0;
    for (auto [p, d] : partes) {
        m.porcen[k] = p;
        m.diasapla[k++] = d;
    }
    return m;
}
MetodoVencimientos fijo(double importe, double dias)
{
    MetodoVencimientos m = metodo("F");
    m.importefijo = importe;
    m.dias = dias;
    return m;
}
MetodoVencimientos plazos(double n, double dias)
{
    MetodoVencimientos m = metodo("Z");
    m.plazos = n;
    m.dias = dias;
    return m;
}

// Each pair is a day offset and an amount; a split part carries its amount as both total and
// pending, unlike the single receipt.
QList<Vencimiento> partes(std::initializer_list<std::pair<int, double>> p)
{
    QList<Vencimiento> r;
    for (auto [dias, importe] : p)
        r << Vencimiento{kFecha.addDays(dias), importe, importe};
    return r;
}

} // namespace

void PrintTo(const Vencimiento &v, std::ostream *os)
{
    *os << v.vto.toString(Qt::ISODate).toStdString() << " " << v.total << "/" << v.pendiente;
}

TEST(Receivables, EachKindOfMethodSplitsThePendingAmount)
{
    // Instalments are filled in on purpose: the cash-desk flag must still give one receipt.
    MetodoVencimientos caja = metodo("Z");
    caja.caja = true;
    caja.plazos = 3;
    caja.dias = 30;
    MetodoVencimientos ninguno;
    // The single receipt keeps the invoice date, the invoice total of 121 and the whole pending
    // amount.
    const QList<Vencimiento> unico{Vencimiento{kFecha, 121.0, 100.0}};
    // F on 350 by 100 gives parts of 100 at 30, 60 and 90 days and the remaining 50 at 120; on 250
    // the second of two parts takes 150.
    const struct {
        const char *what;
        double pendiente;
        MetodoVencimientos m;
        QList<Vencimiento> esperado;
    } cases[] = {
        {"no method: one receipt of the whole", 100, ninguno, unico},
        {"cash-desk method: one receipt, never parts too", 100, caja, unico},
        {"P 50/50 at 30 and 60", 100, porcentajes({{50, 30}, {50, 60}}), partes({{30, 50}, {60, 50}})},
        {"P first part at 0 days is due on the date", 100, porcentajes({{40, 0}, {60, 30}}), partes({{0, 40}, {30, 60}})},
        {"P a later part with 0 days is left out, the last takes the rest", 100,
         porcentajes({{30, 10}, {30, 0}, {30, 20}}), partes({{10, 30}, {20, 70}})},
        {"P percentages under 100: the last takes the rest", 100, porcentajes({{50, 30}, {30, 60}}),
         partes({{30, 50}, {60, 50}})},
        {"P thirds round to the cent and add up", 100, porcentajes({{33.33, 30}, {33.33, 60}, {33.33, 90}}),
         partes({{30, 33.33}, {60, 33.33}, {90, 33.34}})},
        {"P no percentage at all: one receipt", 100, porcentajes({}), unico},
        {"F 100 on 250: 2.5 gives 2 parts", 250, fijo(100, 30), partes({{30, 100}, {60, 150}})},
        {"F 100 on 350: 3.5 gives 4 parts", 350, fijo(100, 30),
         partes({{30, 100}, {60, 100}, {90, 100}, {120, 50}})},
        {"F 100 on 40: no part, one receipt", 40, fijo(100, 30), {Vencimiento{kFecha, 121.0, 40}}},
        {"F without days: one receipt", 100, fijo(50, 0), unico},
        {"F on a negative amount: one receipt", -100, fijo(50, 30), {Vencimiento{kFecha, 121.0, -100}}},
        {"Z 3 on 100", 100, plazos(3, 30), partes({{30, 33.33}, {60, 33.33}, {90, 33.34}})},
        {"Z on a negative amount", -100, plazos(2, 15), partes({{15, -50}, {30, -50}})},
        {"Z without instalments: one receipt", 100, plazos(0, 30), unico},
        {"another kind: one receipt", 100, metodo("X"), unico},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto v = commercial::calculaVencimientos(c.pendiente, 121, kFecha, c.m, 0);
        EXPECT_EQ(v.recibos, c.esperado);
        // Thirds of 100 are 33.33, 33.33 and 33.34, so the sum still comes back to exactly 100.
        double suma = 0;
        for (const Vencimiento &x : v.recibos)
            suma += x.pendiente;
        EXPECT_NEAR(suma, c.pendiente, 1e-9);
    }
}

TEST(Receivables, PartsMoveOntoThePayDayAndTheirDatesAreKept)
{
    const auto v = commercial::calculaVencimientos(100, 121, kFecha, plazos(2, 30), 31);
    // 10 May -> 31 May; 9 June -> 31 July (June has no 31st)
    EXPECT_EQ(v.recibos, (QList<Vencimiento>{{QDate(2026, 5, 31), 50, 50}, {QDate(2026, 7, 31), 50, 50}}));
    // Each moved due date is written as dd/MM/yyyy followed by a space.
    EXPECT_EQ(v.vtos, QStringLiteral("31/05/2026 31/07/2026 "));
    // the single receipt keeps the invoice date and adds no due date
    const auto u = commercial::calculaVencimientos(100, 121, kFecha, MetodoVencimientos{}, 31);
    EXPECT_EQ(u.recibos.value(0).vto, kFecha);
    EXPECT_EQ(u.vtos, QString());
    // the text is cut to the field
    const auto z = commercial::calculaVencimientos(100, 121, kFecha, plazos(12, 30), 0);
    EXPECT_EQ(z.recibos.size(), 12);
    EXPECT_EQ(z.vtos, QStringLiteral("10/05/2026 09/06/2026 09/07/2026"));
}

TEST(Receivables, PayDayAndValidDate)
{
    const struct {
        const char *what;
        int dia;
        QDate fecha, esperada;
    } cases[] = {
        {"10 April to 31: 31 May", 31, QDate(2026, 4, 10), QDate(2026, 5, 31)},
        {"before the pay day: same month", 20, QDate(2026, 4, 10), QDate(2026, 4, 20)},
        {"after the pay day: next month", 5, QDate(2026, 4, 10), QDate(2026, 5, 5)},
        {"30 from February: 30 March", 30, QDate(2026, 2, 10), QDate(2026, 3, 30)},
        {"December rolls to January", 5, QDate(2026, 12, 20), QDate(2027, 1, 5)},
        {"29 in a leap February", 29, QDate(2028, 2, 10), QDate(2028, 2, 29)},
        {"already on the pay day", 10, QDate(2026, 4, 10), QDate(2026, 4, 10)},
        {"no pay day", 0, QDate(2026, 4, 10), QDate(2026, 4, 10)},
        {"32 moves nothing", 32, QDate(2026, 4, 10), QDate(2026, 4, 10)},
        {"negative moves nothing", -3, QDate(2026, 4, 10), QDate(2026, 4, 10)},
    };
    // A date moves forward to the next day equal to dia and stays if it is already on it; 0, 32
    // and negative values leave it unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(commercial::ajustardiapago(c.dia, c.fecha), c.esperada) << c.what;
    // Arguments are day, month, year: month 13 rolls into January of the next year, 31 April moves
    // on to 31 May, and day 32 is invalid.
    EXPECT_EQ(commercial::fechavalida(31, 4, 2026), QDate(2026, 5, 31));
    EXPECT_EQ(commercial::fechavalida(5, 13, 2026), QDate(2027, 1, 5));
    EXPECT_EQ(commercial::fechavalida(31, 12, 2026), QDate(2026, 12, 31));
    EXPECT_FALSE(commercial::fechavalida(32, 1, 2026).isValid());
}
