/*
 * Builds the monthly schedule of a fixed-payment loan. calculaPrestamo turns the yearly rate into
 * a monthly one and computes the constant payment with potencia. Each payment is then split into
 * interest on the remaining balance and repaid capital.
 */
#include "prestamo.h"

#include <cmath>

namespace core {

namespace {

// x to the power n by repeated squaring.
double potencia(double x, int n)
{
    double result = 1;
    // Example: n = 5 (binary 101) multiplies result by x and then by x to the fourth.
    while (n > 0) {
        if (n & 1)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

} // namespace

TablaPrestamo calculaPrestamo(double capital, double interesAnual, int anyos)
{
    TablaPrestamo out;
    // Years are limited to 1–1000 before n = anyos * 12 is formed.
    if (anyos < 1 || anyos > 1000) {
        out.error = anyos < 1 ? QStringLiteral("No hay datos que representar")
                              : QStringLiteral("No hay datos que representar o no ha introducido todos los parametros");
        return out;
    }
    const int n = anyos * 12;
    const double i = interesAnual / 100.0 / 12.0;
    // Example: capital 12000 at 12 % a year for 1 year gives i = 0.01, n = 12 and pago ≈ 1066.19.
    // The first row has interest 120 and repays about 946.19.
    const double pago = capital * i / (1.0 - 1.0 / potencia(1.0 + i, n));
    // The negated comparisons also reject NaN. A zero rate gives 0/0 here and is caught by i > 0.
    if (!(capital > 0) || !(i > 0) || !std::isfinite(pago)) {
        out.error = QStringLiteral("No hay datos que representar o no ha introducido todos los parametros");
        return out;
    }
    double saldo = capital;
    for (int k = 1; k <= n; ++k) {
        Plazo p;
        p.numero = k;
        p.interes = saldo * i;
        p.amortizado = pago - p.interes;
        p.cuota = p.interes + p.amortizado;
        saldo -= p.amortizado;
        // Rounding can leave the last balance slightly below zero, so it is shown as 0.
        if (saldo < 0)
            saldo = 0;
        p.pendiente = saldo;
        out.plazos << p;
    }
    return out;
}

} // namespace core
