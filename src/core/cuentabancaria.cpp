/*
 * Computes and checks the two check digits of a Spanish account from its entity, office and
 * account parts. Each digit is a weighted sum over ten digits, taken modulo 11.
 */
#include "core/cuentabancaria.h"

#include "core/routines.h"

namespace core {

namespace {

bool digitos(const QString &s, int ancho) { return s.size() == ancho && solodigitos(s); }

// One check digit over ten digits, weighted 1, 2, 4, 8, 5, 10, 9, 7, 3, 6 modulo 11.
int digito(const QString &diez)
{
    static const int pesos[] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += (diez[i].unicode() - '0') * pesos[i];
    const int d = 11 - suma % 11;
    // A remainder of 0 gives 11 and maps to 0, and a remainder of 1 gives 10 and maps to 1. For
    // example, ten zeros sum to 0 and give digit 0.
    return d == 11 ? 0 : d == 10 ? 1 : d;
}

} // namespace

QString digitosControl(const QString &entidad, const QString &oficina, const QString &cuenta)
{
    if (!digitos(entidad, 4) || !digitos(oficina, 4) || !digitos(cuenta, 10))
        return QString();
    // The first digit covers "00" plus the entity and office, padding eight digits to ten; the
    // second covers the ten-digit account.
    return QString::number(digito(QStringLiteral("00") + entidad + oficina)) + QString::number(digito(cuenta));
}

bool cuentaValida(const QString &entidad, const QString &oficina, const QString &dc, const QString &cuenta)
{
    // The all-zero entity and account are refused before any digit is computed; `dc` must itself
    // be two digits.
    if (entidad == QLatin1String("0000") || cuenta == QLatin1String("0000000000") || !digitos(dc, 2))
        return false;
    const QString esperado = digitosControl(entidad, oficina, cuenta);
    return !esperado.isEmpty() && esperado == dc;
}

} // namespace core
