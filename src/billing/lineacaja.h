#pragma once
// Writing one line of the cash book (caixa): the collections and payments that go
// through the cash desk.

#include <QDate>
#include <QList>
#include <QString>

namespace engine {
class DataSet;
class Database;
}

namespace billing {

struct LineaCaja {
    QDate fecha;
    QString concepto;
    double debe = 0;
    double haber = 0;
    QString cuenta;
    QString tipo;    // "C" a member receipt, "F" a sale
    QString tipocta; // "O" ledger account, "A"/"C" a "43" sub-account
    QString serie;
    double numero = 0;
    double fpago = 1; // payment method 1 is cash
    double remesa = 0; // the remittance that collected it (0: none)
};

// Appends the line to the cash-book dataset and posts it (its running number is the
// table's own). Errors are thrown; the dataset is left out of insert then.
void escribeLineaCaja(engine::DataSet &caixa, const LineaCaja &l);

// Appends many lines at once, many a statement (a booking of many collections), as
// escribeLineaCaja would write each. Run it inside the booking's transaction.
void escribeLineasCaja(engine::Database &db, const QList<LineaCaja> &lineas);

} // namespace billing
