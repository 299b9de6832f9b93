/*
 * Validates Spanish tax numbers. nifValido first normalizes the text: upper case, with no blanks,
 * hyphens, slashes or dots. It then picks the form from the first character and the length.
 * Number-plus-letter forms go to numeroConLetra, which compares the letter with letraDni of the
 * number. Organisation codes go to cifValido, which checks the final control character.
 */
#include "nif.h"

namespace core {

namespace {

const QString kLetrasDni = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
// Organisation letters of a CIF in use today.
const QString kLetrasCif = QStringLiteral("ABCDEFGHJNPQRSUVW");
// The control letter of a CIF stands for the control digit 0 to 9.
const QString kControlCif = QStringLiteral("JABCDEFGHI");

QString normaliza(const QString &text)
{
    QString out;
    for (const QChar c : text.toUpper())
        if (c != QLatin1Char('-') && c != QLatin1Char('/') && c != QLatin1Char('.') && !c.isSpace())
            out += c;
    return out;
}

bool digitos(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Digits followed by their DNI letter.
// A NIE's first letter stands for the leading digit `prefix`.
bool numeroConLetra(QStringView digits, QChar letter, quint32 prefix = 0)
{
    if (!digitos(digits))
        return false;
    // The prefix becomes the leading digit, so Y with 1234567 gives n = 11234567. Only the low
    // eight digits reach letraDni.
    quint64 n = prefix;
    for (const QChar c : digits)
        n = n * 10 + quint64(c.unicode() - '0');
    return letraDni(quint32(n % 100000000ULL)) == letter;
}

bool cifValido(const QString &t)
{
    if (t.size() != 9 || !kLetrasCif.contains(t[0]) || !digitos(QStringView(t).mid(1, 7)))
        return false;
    int suma = 0;
    // Positions 1, 3, 5 and 7 are doubled and the digits of each product added; positions 2, 4 and
    // 6 are added as they are. Example 1234567: 2+2+6+4+1+6+5 = 26, so control = (10 - 6) % 10 =
    // 4.
    for (int i = 1; i <= 7; ++i) {
        const int d = t[i].unicode() - '0';
        if (i % 2 == 0) {
            suma += d;
        } else {
            const int doble = 2 * d;
            suma += doble / 10 + doble % 10;
        }
    }
    const int control = (10 - suma % 10) % 10;
    const QChar c = t[8];
    // Either the digit or the kControlCif letter for that control is accepted, whatever the
    // organisation letter is.
    return c == QChar(QLatin1Char(char('0' + control))) || c == kControlCif[control];
}

} // namespace

QChar letraDni(quint32 number) { return kLetrasDni[int(number % 23)]; }

bool nifValido(const QString &text)
{
    const QString t = normaliza(text);
    if (t.isEmpty())
        return false;
    const QChar first = t[0];
    const QStringView v(t);
    // A leading digit means a DNI: exactly eight digits followed by a letter.
    if (first.isDigit())
        return t.size() == 9 && numeroConLetra(v.left(8), t[8]);
    if (first == QLatin1Char('X') && t.size() == 10) // the old form: X and eight digits
        return numeroConLetra(v.mid(1, 8), t[9]);
    if (t.size() != 9)
        return false;
    // X, Y and Z stand for leading digits 0, 1 and 2, placed in front of seven digits.
    if (first == QLatin1Char('X') || first == QLatin1Char('Y') || first == QLatin1Char('Z'))
        return numeroConLetra(v.mid(1, 7), t[8], quint32(first.unicode() - 'X'));
    // K, L and M take seven digits with no prefix.
    if (first == QLatin1Char('K') || first == QLatin1Char('L') || first == QLatin1Char('M'))
        return numeroConLetra(v.mid(1, 7), t[8]);
    // Anything else of length 9 is tried as a CIF.
    return cifValido(t);
}

} // namespace core
