#pragma once
// The receivables of a sales invoice: the amount left pending split by the payment method
// of the pending part, each part falling due on a date moved onto the member's pay day.

#include <QDate>
#include <QList>
#include <QString>

namespace commercial {

// The payment method of the pending part as the split needs it.
struct MetodoVencimientos {
    bool existe = false;
    bool caja = false; // goes to the cash desk ("S")
    QString tipo;      // "P" percentages, "F" fixed amount, "Z" instalments
    double porcen[5] = {0, 0, 0, 0, 0};
    double diasapla[5] = {0, 0, 0, 0, 0};
    double importefijo = 0;
    double dias = 0;
    double plazos = 0;
};

// One receipt to write.
struct Vencimiento {
    QDate vto;
    double total = 0;
    double pendiente = 0;
    bool operator==(const Vencimiento &o) const = default;
};

struct Vencimientos {
    QList<Vencimiento> recibos;
    QString vtos; // the due dates of the parts, for the invoice's Vtos (at most 32 characters)
};

// The receipts for `pendiente` of an invoice of `total` dated `fecha`. A method that is
// missing or goes to the cash desk gives one receipt of the whole pending amount due on the
// invoice date (Total the invoice's total); any other gives its parts, which add up to the
// pending amount (the last takes the rest), each moved onto `diapago`; when its data give
// no part, the single receipt. The single receipt adds no due date to the text.
Vencimientos calculaVencimientos(double pendiente, double total, const QDate &fecha, const MetodoVencimientos &m,
                                 int diapago);

// The date moved onto the pay day: itself when the pay day is its day or lies outside
// 1..31; that day of the same month when still to come, else of the next month (the first
// month on from there that has that day).
QDate ajustardiapago(int diapago, const QDate &fecha);
// The first date with that day in that month or a later one; month 13 is January of the
// next year. Day outside 1..31: an invalid date.
QDate fechavalida(int dia, int mes, int anio);

} // namespace commercial
