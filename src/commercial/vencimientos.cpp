/*
 * Splits the pending amount of a sales invoice into receipts by the kind of payment method:
 * percentages each with its own day offset, a fixed amount per part, or a count of instalments a
 * set number of days apart. partes collects the due dates and amounts, repartir turns the amounts
 * into whole cents so that the last part takes the rest, and calculaVencimientos moves each date
 * onto the pay day through ajustardiapago and fechavalida. A missing or cash-desk method, or one
 * that gives no part, yields a single receipt.
 */
#include "commercial/vencimientos.h"

#include "core/routines.h"

#include <cmath>

namespace commercial {

namespace {

qint64 centimos(double v) { return std::llround(core::redondea(v, 2) * 100); }

// Amounts of parts each of `parte` but the last, which takes the rest of `pendiente`.
QList<double> repartir(double pendiente, const QList<double> &partes)
{
    QList<double> r;
    qint64 resto = centimos(pendiente);
    for (int i = 0; i < partes.size(); ++i) {
        // The parts always add up exactly to pendiente: 100.00 in three parts of 33.33 gives 3333,
        // 3333 and 10000 - 6666 = 3334 cents. An empty list of parts gives an empty result.
        const qint64 c = i + 1 < partes.size() ? centimos(partes[i]) : resto;
        resto -= c;
        r << double(c) / 100.0;
    }
    return r;
}

struct Parte {
    QDate vto;
    double importe = 0;
};

QList<Parte> partes(double pendiente, const QDate &fecha, const MetodoVencimientos &m)
{
    QList<QDate> vtos;
    QList<double> importes;
    if (m.tipo == QLatin1String("P")) {
        for (int k = 0; k < 5; ++k) {
            // Slot 0 may fall due on the invoice date itself; a later slot with no days is
            // skipped, and the last part found takes the rest whatever its own percentage.
            if (m.porcen[k] == 0 || (k > 0 && m.diasapla[k] == 0))
                continue;
            vtos << fecha.addDays(qint64(m.diasapla[k]));
            importes << core::redondea(m.porcen[k] * pendiente / 100.0, 2);
        }
    } else if (m.tipo == QLatin1String("F")) {
        if (m.importefijo != 0 && m.dias != 0) {
            const double n = pendiente / m.importefijo;
            // the nearest whole number, a half to the even one
            const double cuantas = std::nearbyint(n);
            if (cuantas > 0 && cuantas < 10000)
                for (int i = 1; i <= int(cuantas); ++i) {
                    vtos << fecha.addDays(qint64(m.dias * i));
                    // Each part is pendiente / n, not the fixed amount: 250 pending at 100 gives n
                    // = 2.5 and two parts of 100.00, which repartir makes 100.00 and 150.00.
                    importes << core::redondea(pendiente / n, 2);
                }
        }
    } else if (m.tipo == QLatin1String("Z")) {
        const double plazos = std::trunc(m.plazos);
        if (m.dias != 0 && plazos > 0 && plazos < 10000)
            for (int i = 1; i <= int(plazos); ++i) {
                vtos << fecha.addDays(qint64(m.dias * i));
                importes << core::redondea(pendiente / plazos, 2);
            }
    }
    const QList<double> a = repartir(pendiente, importes);
    QList<Parte> r;
    for (int i = 0; i < vtos.size(); ++i)
        r << Parte{vtos[i], a[i]};
    return r;
}

} // namespace

Vencimientos calculaVencimientos(double pendiente, double total, const QDate &fecha, const MetodoVencimientos &m,
                                 int diapago)
{
    Vencimientos v;
    const QList<Parte> p = m.existe && !m.caja ? partes(pendiente, fecha, m) : QList<Parte>();
    if (p.isEmpty()) {
        // The single receipt keeps the invoice total as its Total and is not moved onto the pay
        // day, so vtos stays empty.
        v.recibos << Vencimiento{fecha, core::redondea(total, 2), core::redondea(pendiente, 2)};
        return v;
    }
    QString texto;
    for (const Parte &x : p) {
        const QDate vto = ajustardiapago(diapago, x.vto);
        v.recibos << Vencimiento{vto, x.importe, x.importe};
        texto += vto.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ');
    }
    // Each date adds 11 characters, so 32 characters hold three whole dates without the third
    // one's trailing space.
    v.vtos = texto.left(255).left(32);
    return v;
}

QDate fechavalida(int dia, int mes, int anio)
{
    // No month has a day outside 1..31, so without this check the loop below would never end.
    if (dia < 1 || dia > 31)
        return QDate();
    if (mes > 12) {
        mes = 1;
        ++anio;
    }
    // Day 31 asked in April gives 31 May; day 29 in February of a common year gives 29 March.
    while (!QDate::isValid(anio, mes, dia)) {
        if (++mes > 12) {
            mes = 1;
            ++anio;
        }
    }
    return QDate(anio, mes, dia);
}

QDate ajustardiapago(int diapago, const QDate &fecha)
{
    if (diapago < 1 || diapago > 31 || !fecha.isValid() || diapago == fecha.day())
        return fecha;
    if (fecha.day() < diapago)
        return fechavalida(diapago, fecha.month(), fecha.year());
    return fechavalida(diapago, fecha.month() + 1, fecha.year());
}

} // namespace commercial
