#pragma once
// The repayment table of a loan with a constant monthly payment (French amortization).

#include <QList>
#include <QString>

namespace core {

struct Plazo {
    int numero = 0;          // 1 to years x 12
    double interes = 0;      // interest of the month
    double amortizado = 0;   // principal repaid
    double cuota = 0;        // payment (interest + principal)
    double pendiente = 0;    // balance after the payment, never below 0
};

struct TablaPrestamo {
    QList<Plazo> plazos;
    QString error; // empty when the table could be worked out
};

// Capital in whole units, annual interest in percent, years. Fewer than one month gives
// "No hay datos que representar"; a payment that cannot be worked out (a non-positive
// capital or rate, an overflow) "No hay datos que representar o no ha introducido todos
// los parametros".
TablaPrestamo calculaPrestamo(double capital, double interesAnual, int anyos);

} // namespace core
