#pragma once
// Cash-book lines (caixa) entered by hand: the defaults of a new line, the check of its
// account and the accounting-state toggle.

#include <QDate>
#include <QString>

namespace engine {
class DataSet;
class Database;
}

namespace billing {

// Payment method 1 is cash, the money in the till.
inline constexpr double kFpagoEfectivo = 1;

enum class CuentaCaja { Valida, CuentaNoValida, ClienteNoValido };

// The account of a line of kind `tipocta`:
// - "C" and "A" hold a member's sub-account, "43" followed by the code: characters 3 to 12
//   read as a number (0 when they are not one) must be a member's code;
// - any other kind: a ledger account code that must exist; an empty account is accepted.
CuentaCaja comprobarCuenta(engine::Database &db, const QString &tipocta, const QString &cuenta);
// "Cuenta no válida", "Cliente no válido"; empty when valid.
QString mensajeCuenta(CuentaCaja c);
// The member code of a "43" sub-account (0 when it holds none).
double socioDeSubcuenta(const QString &cuenta);

// The next accounting state of a line: "S" becomes "N", anything else "S".
QString cambioEstadoContable(const QString &contabil);

// A line appended by hand: the day, a ledger account (kind "O") still empty, cash.
void iniciarLineaCaja(engine::DataSet &caixa, const QDate &dia);

} // namespace billing
