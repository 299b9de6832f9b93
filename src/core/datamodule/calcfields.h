#pragma once
// Calculated fields of the data module: the member fee, age, body-mass index and IBAN
// prefix; article prices with VAT; the account name of cash-book lines; the VAT amounts
// and totals of sales and purchase documents. Each handler runs as the dataset's
// onCalcFields: values of other tables are read through Database::lookupValue, never by
// moving a shared cursor, and money is rounded to cents with redondea.

#include <QDate>
#include <QString>

namespace engine {
class DataSet;
class Database;
}

namespace core {

// Members (alumnos): cuota, edad, imc, iban.
void alumnosCalcFields(engine::DataSet &ds);
// The fee of one period: the price of each activity for the periodicity (cash prices
// for "E", direct-debit prices for "B"), less the discounts, plus the surcharge.
struct CuotaInput {
    QString eb;          // "E" cash, "B" direct debit
    int pc = 0;          // periodicity 1..6
    QString acti[4];     // activity codes
    double dto[4] = {0, 0, 0, 0};
    double recargo = 0;
};
double calculaCuota(engine::Database &db, const CuotaInput &in);
// Articles (art): priva, the price with the VAT of the article's band; rates from the
// settings record's current row (IVAN, IVAR, IVAS).
void artCalcFields(engine::DataSet &art, engine::DataSet *params);
// Cash-book lines (caixa): nomcta, the name of the line's account.
void caixaCalcFields(engine::DataSet &ds);
// Sales headers (alb, alb1, cfcli; fcli adds acobrar, pendiente, tpc).
void albCalcFields(engine::DataSet &ds);
void fcliCalcFields(engine::DataSet &ds);
// A sales line's net price (the discount in cents off the price) and its amount.
double netoVenta(double precio, double dto);
double importeVenta(double neto, double cantidad);
// Sales lines (lalb, clalb; lalb1 adds tpc).
void lalbCalcFields(engine::DataSet &ds);
void lalb1CalcFields(engine::DataSet &ds);
// Purchase header and lines.
void comCalcFields(engine::DataSet &ds);
void lcomCalcFields(engine::DataSet &ds);
// Supplier invoices and expenses.
void fproCalcFields(engine::DataSet &ds);
// Order work lines: the article's stock and stock-control flag.
void tmppedCalcFields(engine::DataSet &ds);

} // namespace core
