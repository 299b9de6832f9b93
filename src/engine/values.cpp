/*
 * Converts field values between loose input, their in-memory types, the values bound into SQL
 * statements, and Spanish display text. coerce is the way in for input: it relies on storableText,
 * leftChars, the local number parser and the valueTo* readers. toSql and paramToSql turn in-memory
 * values into bindings, and for SQLite they write dates, times and flags as text or 0/1. fromSql
 * reads values back through the same valueTo* readers, so text written by toSql parses again.
 * roundHalfAway tries a quick scaled test and otherwise falls back to rounding on decimal digits;
 * formatNumber builds on it, and no state is shared beyond a constant table.
 */
#include "values.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

// Tries the C-locale reading first, then the Spanish one. "1.234,50" fails the first try, loses
// its dots to give "1234,50", becomes "1234.50" and reads as 1234.5. Blank or whitespace-only text
// sets *ok false and returns 0.
static double parseNumber(QString s, bool *ok)
{
    s = s.trimmed();
    if (s.isEmpty()) {
        *ok = false;
        return 0;
    }
    double d = s.toDouble(ok);
    if (*ok)
        return d;
    // Spanish form: "1.234,50" or "12,5"
    QString t = s;
    // Dots are dropped only when a comma is present, so "1.5" was already read as one and a half
    // by the first try, and "12,5" becomes "12.5".
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return t.toDouble(ok);
}

QDate valueToDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDate();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QString: {
        const QString s = v.toString();
        // Only the first ten characters are read as ISO, so a stored date-time text still yields
        // its date; failing that, day/month/year with slashes is tried.
        QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
        return d;
    }
    default:
        // Numbers and any other type give an invalid date rather than being interpreted.
        return QDate();
    }
}

QTime valueToTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QTime();
    switch (v.typeId()) {
    case QMetaType::QTime:
        return v.toTime();
    case QMetaType::QDateTime:
        return v.toDateTime().time();
    case QMetaType::QString: {
        const QString s = v.toString();
        QTime t = QTime::fromString(s, Qt::ISODateWithMs);
        if (!t.isValid())
            t = QTime::fromString(s, Qt::ISODate);
        return t;
    }
    default:
        return QTime();
    }
}

QDateTime valueToDateTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        // A date becomes the start of that day.
        return v.toDate().startOfDay();
    case QMetaType::QString: {
        QString s = v.toString();
        // The space separator of "yyyy-MM-dd HH:mm:ss.zzz", the form toSql writes for SQLite, is
        // turned into 'T' so that the ISO parsers accept it.
        s.replace(QLatin1Char(' '), QLatin1Char('T'));
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt;
    }
    default:
        return QDateTime();
    }
}

QString valueToString(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A whole double below 1e15 prints without a decimal point, so 3.0 gives "3". Any other
        // double prints with 15 significant digits, so 0.1 gives "0.1" and not its binary noise.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return v.toString();
    }
}

double valueToDouble(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    // Text goes through the Spanish-aware parser, and unparsable text reads as 0.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = parseNumber(v.toString(), &ok);
        return ok ? d : 0;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toDouble();
}

QString storableText(const QString &s)
{
    auto unwanted = [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    };
    // When nothing needs dropping, the same string is returned and no new one is built.
    if (std::none_of(s.begin(), s.end(), unwanted))
        return s;
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!unwanted(c))
            out += c;
    return out;
}

// A high surrogate followed by a low one is one character.
static bool pairAt(const QString &s, qsizetype i)
{
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}

int charCount(const QString &s)
{
    int n = 0;
    // Steps two UTF-16 units over a surrogate pair and one otherwise, so a lone surrogate still
    // counts as one character.
    for (qsizetype i = 0; i < s.size(); i += pairAt(s, i) ? 2 : 1)
        ++n;
    return n;
}

QString leftChars(const QString &s, int n)
{
    // A text no longer than n UTF-16 units has at most n characters, so nothing needs cutting.
    if (s.size() <= n)
        return s;
    qsizetype i = 0;
    // Walks n characters and keeps whole pairs. For n=2 on "a" followed by an emoji and then "b",
    // i goes 0, 1, 3, and left(3) keeps "a" and the emoji.
    for (int k = 0; k < n && i < s.size(); ++k)
        i += pairAt(s, i) ? 2 : 1;
    return s.left(i);
}

QVariant coerce(const FieldDef &f, const QVariant &v) { return coerce(f.type, f.size, v); }

QVariant coerce(FieldType type, int size, const QVariant &v)
{
    // Blank input stays blank for every field type.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String: {
        QString s = storableText(valueToString(v));
        // A size of zero or less means no width limit.
        if (size > 0)
            s = leftChars(s, size);
        // An empty text becomes blank, so empty text and NULL are stored alike.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        const QString s = storableText(valueToString(v));
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Float: {
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = parseNumber(v.toString(), &ok);
            return ok ? QVariant(d) : QVariant();
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Infinities and NaN become blank.
        return ok && std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::SmallInt: {
        bool ok = false;
        double d;
        if (v.typeId() == QMetaType::QString)
            d = parseNumber(v.toString(), &ok);
        else
            d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QVariant();
        // Out-of-range values become blank instead of wrapping: for SmallInt, 40000 gives blank.
        // Values in range are truncated toward zero, so 12.9 gives 12 and -12.9 gives -12.
        const double lim = type == FieldType::SmallInt ? 32767.0 : 2147483647.0;
        if (d > lim || d < -lim - 1)
            return QVariant();
        return QVariant(static_cast<int>(std::trunc(d)));
    }
    case FieldType::Date: {
        const QDate d = valueToDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Time: {
        const QTime t = valueToTime(v);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime t = valueToDateTime(v);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::Boolean: {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toUpper();
            if (s.isEmpty())
                return QVariant();
            // After trimming and upper-casing, "TRUE", "S", "1", "T" and "Y" are true, and any
            // other non-empty text is false.
            return QVariant(s == QLatin1String("TRUE") || s == QLatin1String("S") || s == QLatin1String("1")
                            || s == QLatin1String("T") || s == QLatin1String("Y"));
        }
        return QVariant(v.toBool());
    }
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        // An empty byte array becomes blank.
        return b.isEmpty() ? QVariant() : QVariant(b);
    }
    }
    return QVariant();
}

QVariant toSql(FieldType type, const QVariant &v, Dialect d)
{
    // A blank value is bound as a null QVariant of the column's type, so the driver binds a typed
    // NULL.
    const bool blank = !v.isValid() || v.isNull();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return blank ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString());
    case FieldType::Float:
        return blank ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble());
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        return blank ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt());
    case FieldType::Date:
        // SQLite gets dates as ISO text, which valueToDate reads back through its
        // first-ten-characters rule.
        if (d == Dialect::SQLite)
            return blank ? QVariant(QMetaType(QMetaType::QString))
                         : QVariant(valueToDate(v).toString(Qt::ISODate));
        return blank ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(valueToDate(v));
    case FieldType::Time:
        if (d == Dialect::SQLite)
            return blank ? QVariant(QMetaType(QMetaType::QString))
                         : QVariant(valueToTime(v).toString(QStringLiteral("HH:mm:ss.zzz")));
        return blank ? QVariant(QMetaType(QMetaType::QTime)) : QVariant(valueToTime(v));
    case FieldType::DateTime:
        if (d == Dialect::SQLite)
            return blank ? QVariant(QMetaType(QMetaType::QString))
                         : QVariant(valueToDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        return blank ? QVariant(QMetaType(QMetaType::QDateTime)) : QVariant(valueToDateTime(v));
    case FieldType::Boolean:
        // SQLite stores flags as the integers 1 and 0.
        if (d == Dialect::SQLite)
            return blank ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toBool() ? 1 : 0);
        return blank ? QVariant(QMetaType(QMetaType::Bool)) : QVariant(v.toBool());
    case FieldType::Blob:
        return blank ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(v.toByteArray());
    }
    return QVariant();
}

QVariant fromSql(FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        const QString s = v.toString();
        // An empty stored text reads back as blank, matching what coerce stores.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Float:
        return QVariant(v.toDouble());
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        return QVariant(v.toInt());
    case FieldType::Date: {
        const QDate d = valueToDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Time: {
        const QTime t = valueToTime(v);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime t = valueToDateTime(v);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::Boolean:
        // Flags stored as text follow coerce's text rules; other values use toBool, so SQLite's 0
        // and 1 read as false and true.
        if (v.typeId() == QMetaType::QString)
            return coerce(type, 0, v);
        return QVariant(v.toBool());
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        return b.isEmpty() ? QVariant() : QVariant(b);
    }
    }
    return QVariant();
}

int compareValues(FieldType type, const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        // Case-sensitive comparison of UTF-16 code units, with no locale collation.
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: {
        const int x = a.toInt(), y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Date: {
        const QDate x = valueToDate(a), y = valueToDate(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Time: {
        const QTime x = valueToTime(a), y = valueToTime(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = valueToDateTime(a), y = valueToDateTime(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Boolean: {
        const bool x = a.toBool(), y = b.toBool();
        // false sorts before true.
        return x == y ? 0 : (x ? 1 : -1);
    }
    case FieldType::Blob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

// Money is rounded half away from zero on its decimal value, the way the program has
// always rounded amounts.
double roundHalfAway(double value, int decimals)
{
    // Zero, including -0.0, returns +0; NaN and the infinities come back unchanged.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? 0 : value;
    if (decimals < 0)
        decimals = 0;
    // Quickly, when the value is clearly off a half: the scaled value's error (the
    // product's rounding, and the 15 digits the decimal reading keeps) is far below the
    // distance to the half, so both readings keep the same digits; and kept / 10^decimals
    // is the double strtod gives, both being the exact quotient correctly rounded.
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // The quick path is used only for up to 8 decimals and a scaled magnitude below 1e12.
    // Everything else goes to the digit path.
    if (decimals < int(std::size(kScale))) {
        const double scale = kScale[decimals];
        const double x = std::fabs(value) * scale;
        if (x < 1e12) {
            const double whole = std::floor(x);
            const double frac = x - whole;
            // A fraction near one half falls through. roundHalfAway(2.675, 2) scales to 267.4999…,
            // whose fraction is within the tolerance, so it goes to the digit path. 1.234 scales
            // to 123.4, which is far from the half, so it keeps 123 and gives 1.23.
            if (std::fabs(frac - 0.5) > 1e-13 * x + 1e-9) {
                const double kept = frac > 0.5 ? whole + 1 : whole;
                // Returning +0 here keeps -0.001 from rounding to -0.
                if (kept == 0)
                    return 0;
                const double r = kept / scale;
                return value < 0 ? -r : r;
            }
        }
    }
    return detail::roundHalfAwayByDigits(value, decimals);
}

double detail::roundHalfAwayByDigits(double value, int decimals)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? 0 : value;
    if (decimals < 0)
        decimals = 0;
    // Round the decimal value, taken to 15 significant digits (as many as a double holds
    // faithfully), so that binary noise (2.675 stored as 2.67499999...) does not decide.
    char buf[64];
    // Fifteen significant digits: 2.675 prints as "2.67500000000000e+00", which collects the
    // digits "267500000000000" with exponent 0.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value)); // d.dddddddddddddde+XX
    char digits[16];
    int nd = 0;
    for (const char *p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // digits[i] stands for 10^(exponent - i); keep those down to 10^-decimals
    const int keep = exponent + decimals + 1;
    // keep of 15 or more means no digit falls below the requested decimals, so the value is
    // returned unchanged.
    if (keep >= nd)
        return value; // nothing below the requested decimals
    long long kept = 0;
    for (int i = 0; i < keep; ++i)
        kept = kept * 10 + (digits[i] - '0');
    // keep of 0 rounds on the first digit: 0.006 to 2 decimals has exponent -3 and digit '6',
    // giving kept 1 and so 0.01. A negative keep, as for 0.0009, leaves kept 0 and returns 0.
    if (keep >= 0 && digits[keep] >= '5')
        ++kept;
    if (kept == 0)
        return 0;
    // Writes the result as "268e-2" so that strtod gives the double nearest the exact decimal
    // result.
    std::snprintf(buf, sizeof buf, "%llde-%d", kept, decimals);
    const double r = std::strtod(buf, nullptr);
    return value < 0 ? -r : r;
}

QString formatNumber(double value, const QString &mask)
{
    // "0" places always print, "#" places only when they are not trailing zeros.
    int decimals = 0, required = 0;
    const int dot = mask.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // Only the run of '0' and '#' right after the dot counts. required marks the last '0', so
        // "0.0#" allows two decimals and demands one: 2.5 prints "2,5".
        for (int i = dot + 1; i < mask.size() && (mask[i] == QLatin1Char('0') || mask[i] == QLatin1Char('#')); ++i) {
            ++decimals;
            if (mask[i] == QLatin1Char('0'))
                required = decimals;
        }
    }
    // The worked case "#,0.00" with 1234.5: decimals 2, required 2, thousands on, intRequired 1.
    // The number prints as "1234.50", is grouped to "1.234", and the output is "1.234,50".
    const QString intMask = mask.left(dot >= 0 ? dot : mask.size());
    const bool thousands = intMask.contains(QLatin1Char(','));
    // "0" places of the integer part always print ("00.00": "05,00"); with none, a zero
    // integer part prints nothing ("#.##": ",5", and nothing at all for 0)
    const int intRequired = int(intMask.count(QLatin1Char('0')));
    const double r = roundHalfAway(value, decimals);
    QString s = QString::number(std::fabs(r), 'f', decimals);
    QString intPart = s, frac;
    const int p = s.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        intPart = s.left(p);
        frac = s.mid(p + 1);
    }
    // A zero integer part is dropped when the integer mask has no '0'.
    if (intPart == QLatin1String("0") && intRequired == 0)
        intPart.clear();
    while (intPart.size() < intRequired)
        intPart.prepend(QLatin1Char('0'));
    if (thousands) {
        QString g;
        int n = 0;
        for (int i = intPart.size() - 1; i >= 0; --i) {
            g.prepend(intPart[i]);
            // A dot is inserted after each three digits counted from the right, but never before
            // the first digit.
            if (++n % 3 == 0 && i > 0)
                g.prepend(QLatin1Char('.'));
        }
        intPart = g;
    }
    while (frac.size() > required && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = intPart;
    if (!frac.isEmpty())
        out += QLatin1Char(',') + frac;
    // Because a result that rounds to zero is +0, -0.004 with two decimals prints "0,00" and never
    // "-0,00".
    if (r < 0 && !out.isEmpty())
        out.prepend(QLatin1Char('-'));
    return out;
}

QVariant paramToSql(const QVariant &v, Dialect d)
{
    // Dispatches on the value's own type. Numbers, byte arrays and a blank (invalid) value pass
    // through unchanged, and text is cleaned but never cut to a width.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return toSql(FieldType::Date, v, d);
    case QMetaType::QTime:
        return toSql(FieldType::Time, v, d);
    case QMetaType::QDateTime:
        return toSql(FieldType::DateTime, v, d);
    case QMetaType::Bool:
        return toSql(FieldType::Boolean, v, d);
    case QMetaType::QString:
        return storableText(v.toString());
    default:
        return v;
    }
}

} // namespace engine
