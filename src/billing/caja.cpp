/*
 * Checks and prepares hand-entered cash-book lines. `comprobarCuenta` checks member accounts
 * through `socioDeSubcuenta` against alumnos.db and other accounts against cuentas.DB, and
 * `mensajeCuenta` turns its result into the text to show.
 */
#include "billing/caja.h"

#include "engine/database.h"
#include "engine/dataset.h"

namespace billing {

double socioDeSubcuenta(const QString &cuenta)
{
    bool ok = false;
    // Skips the first two characters and reads up to ten more, trimmed, so "43000123" gives
    // "000123" and then 123.
    const qlonglong code = cuenta.mid(2, 10).trimmed().toLongLong(&ok);
    // An empty, short or non-numeric remainder gives 0, which no member code matches.
    return ok ? double(code) : 0;
}

CuentaCaja comprobarCuenta(engine::Database &db, const QString &tipocta, const QString &cuenta)
{
    static const QStringList kCodigo{QStringLiteral("Codigo")};
    if (tipocta == QLatin1String("C") || tipocta == QLatin1String("A")) {
        const double socio = socioDeSubcuenta(cuenta);
        // A code of 0 stops here without querying the member table.
        const bool existe = socio != 0
                            && db.lookupValue(QStringLiteral("alumnos.db"), kCodigo, {socio}, QStringLiteral("Codigo"))
                                   .isValid();
        return existe ? CuentaCaja::Valida : CuentaCaja::ClienteNoValido;
    }
    // Checked before the lookup, so a line without an account is accepted for any kind other than
    // "C" and "A".
    if (cuenta.isEmpty())
        return CuentaCaja::Valida;
    const bool existe =
        db.lookupValue(QStringLiteral("cuentas.DB"), {QStringLiteral("CODIGO")}, {cuenta}, QStringLiteral("CODIGO"))
            .isValid();
    return existe ? CuentaCaja::Valida : CuentaCaja::CuentaNoValida;
}

QString mensajeCuenta(CuentaCaja c)
{
    switch (c) {
    case CuentaCaja::CuentaNoValida:
        return QStringLiteral("Cuenta no válida");
    case CuentaCaja::ClienteNoValido:
        return QStringLiteral("Cliente no válido");
    case CuentaCaja::Valida:
        break;
    }
    return QString();
}

QString cambioEstadoContable(const QString &contabil)
{
    // Only an exact "S" gives "N". Empty, "N" or any other text gives "S".
    return contabil == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S");
}

void iniciarLineaCaja(engine::DataSet &caixa, const QDate &dia)
{
    caixa.field(QStringLiteral("Fecha")).setValue(dia);
    caixa.field(QStringLiteral("Tipocta")).setValue(QStringLiteral("O"));
    caixa.field(QStringLiteral("Cuenta")).setValue(QVariant());
    caixa.field(QStringLiteral("Fpago")).setValue(kFpagoEfectivo);
}

} // namespace billing
