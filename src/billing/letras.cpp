/*
 * Spells a non-negative amount in Spanish words by splitting it into ranges: trillones takes the
 * count of 10^18, billones of 10^12 and millones of 10^6, each passing its remainder down to
 * miles, centenas, decenas and unidades, which join words with blanks that convierteletras trims
 * and collapses. Masculino picks the gender of one and of the hundreds; counts of millions and
 * above are forced masculine. For 1521.30: miles gives "mil " plus centenas(521), "quinientos "
 * plus decenas(21) "veintiun", and the cents "treinta " follow " con ".
 */
#include "billing/letras.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace billing {

namespace {

// A count of millions, billions or trillions is always masculine: "doscientas" becomes
// "doscientos", "una" and "veintiuna" lose their last letter.
QString masculino(QString s)
{
    s.replace(QStringLiteral("as"), QStringLiteral("os"));
    s.replace(QStringLiteral("na"), QStringLiteral("n"));
    return s;
}

constexpr qint64 kMillon = 1000000;
constexpr quint64 kBillon = 1000000000000ULL;
constexpr quint64 kTrillon = 1000000000000000000ULL;

} // namespace

TLetras::TLetras()
{
    // The separator follows the system locale, with a comma when the locale gives none.
    const QString point = QLocale::system().decimalPoint();
    Separador = point.isEmpty() ? QLatin1Char(',') : point.at(0);
}

QString TLetras::unidades(int n) const
{
    // Index 1 is never read, since 1 becomes "un" or "una"; 0 gives nothing, so a round ten or
    // hundred adds no unit word.
    static const char *const words[] = {"", "", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
    if (n == 1)
        return Masculino ? QStringLiteral("un") : QStringLiteral("una");
    return QString::fromLatin1(words[n]);
}

QString TLetras::decenas(int n) const
{
    static const char *const teens[] = {"diez",    "once",       "doce",       "trece",     "catorce",
                                        "quince",  "dieciséis", "diecisiete", "dieciocho", "diecinueve"};
    static const char *const tens[] = {"", "", "veinte", "treinta", "cuarenta", "cincuenta",
                                       "sesenta", "setenta", "ochenta", "noventa"};
    if (n < 10)
        return unidades(n);
    if (n < 20)
        return QString::fromUtf8(teens[n - 10]);
    if (n == 22)
        return QStringLiteral("veintidós");
    if (n == 23)
        return QStringLiteral("veintitrés");
    if (n == 26)
        return QStringLiteral("veintiséis");
    // 21, 24, 25, 27, 28 and 29 land here, "veinti" glued to the unit, so 21 gives "veintiun" or
    // "veintiuna".
    if (n > 20 && n < 30)
        return QStringLiteral("veinti") + unidades(n % 10);
    if (n % 10 == 0)
        return QString::fromLatin1(tens[n / 10]);
    return QString::fromLatin1(tens[n / 10]) + QStringLiteral(" y ") + unidades(n % 10);
}

QString TLetras::centenas(int n) const
{
    const int r = n % 100;
    if (n < 100)
        return decenas(n);
    if (n == 100)
        return QStringLiteral("cien");
    if (n < 200)
        return QStringLiteral("ciento ") + decenas(r);
    const int h = n / 100;
    // Five, seven and nine hundreds are irregular; the rest glue the unit to "cientos", so 300
    // gives "trescientos " with a trailing blank from the empty decenas(0).
    if (h == 5 || h == 7 || h == 9) {
        const char *m = h == 5 ? "quinientos " : h == 7 ? "setecientos " : "novecientos ";
        const char *f = h == 5 ? "quinientas " : h == 7 ? "setecientas " : "novecientas ";
        return QString::fromLatin1(Masculino ? m : f) + decenas(r);
    }
    return unidades(h) + (Masculino ? QStringLiteral("cientos") : QStringLiteral("cientas")) + QLatin1Char(' ')
        + decenas(r);
}

QString TLetras::miles(qint64 n) const
{
    if (n < 1000)
        return centenas(int(n));
    // One thousand is "mil", never "un mil"; 21000 goes to the last line and gives "veintiun mil
    // ".
    if (n < 2000)
        return QStringLiteral("mil ") + centenas(int(n % 1000));
    return centenas(int(n / 1000)) + QStringLiteral(" mil ") + centenas(int(n % 1000));
}

QString TLetras::millones(qint64 n) const
{
    const qint64 c = n / kMillon;
    const qint64 rest = n % kMillon;
    if (c == 1)
        return QStringLiteral("un millón ") + miles(rest);
    const QString count = miles(c);
    // A count of zero spells as blanks, so below a million only the remainder is spelled.
    if (count.trimmed().isEmpty())
        return miles(rest);
    return masculino(count) + QStringLiteral(" millones ") + miles(rest);
}

QString TLetras::billones(quint64 n) const
{
    const quint64 c = n / kBillon;
    const qint64 rest = qint64(n % kBillon);
    if (c == 0)
        return millones(rest);
    if (c == 1)
        return QStringLiteral("un billón ") + millones(rest);
    return masculino(miles(qint64(c))) + QStringLiteral(" billones ") + millones(rest);
}

QString TLetras::trillones(quint64 n) const
{
    const quint64 c = n / kTrillon;
    const quint64 rest = n % kTrillon;
    // convierteletras already sends amounts from 10^19, ten trillions, to the hash marks, so this
    // only guards direct calls.
    if (c > 9)
        return QStringLiteral("# # # # # # # # #");
    if (c == 0)
        return billones(rest);
    if (c == 1)
        return QStringLiteral("un trillón ") + billones(rest);
    return masculino(miles(qint64(c))) + QStringLiteral(" trillones ") + billones(rest);
}

QString TLetras::convierteletras()
{
    Numero = std::fabs(Numero);
    const long double entero = std::trunc(Numero);

    int centimos = 0;
    // Cents come from the last two digits of the two-decimal print, 12.507 printing "12.51" and
    // giving 51; from 10^15 on they stay zero.
    if (entero < 1e15L) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2Lf", Numero);
        const size_t len = std::strlen(text);
        centimos = (text[len - 2] - '0') * 10 + (text[len - 1] - '0');
    }

    const QString palabras =
        entero >= 1e19L ? QStringLiteral("# # # # # # # # #") : trillones(static_cast<quint64>(entero));
    const QString textoCentimos =
        centimos >= 1 ? decenas(centimos) + QLatin1Char(' ') + Centavos : QString();

    QString result;
    // A whole part of zero spells as blanks, so 0.05 yields only "cinco " plus Centavos, with no "
    // con ".
    if (!palabras.trimmed().isEmpty()) {
        result = palabras.trimmed() + QLatin1Char(' ') + Moneda;
        if (!textoCentimos.isEmpty())
            result += QStringLiteral(" con ") + textoCentimos;
    } else {
        result = textoCentimos;
    }
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return result.toLower().replace(blanks, QStringLiteral(" "));
}

QString importeEnLetras(double importe)
{
    TLetras letras;
    letras.Separador = QLatin1Char(',');
    letras.Numero = importe;
    return letras.convierteletras() + QStringLiteral(" euros");
}

} // namespace billing
