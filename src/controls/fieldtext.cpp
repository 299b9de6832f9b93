/*
 * Converts between field values and the Spanish-style text the user edits: editText renders values
 * with a decimal comma, dd/MM/yyyy dates and S/N booleans, while numberFromText and dateFromText
 * read typed text back, and typedNumber adds money rounding. The type predicates decide which
 * fields count as numeric. The functions keep no state beyond their static compiled regular
 * expressions.
 */
#include "fieldtext.h"

#include "engine/dataset.h"
#include "engine/money.h"
#include "engine/values.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace controls {

using engine::FieldType;

bool isNumericType(FieldType t)
{
    return t == FieldType::Float || isIntegerType(t);
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::AutoInc;
}

QString editText(FieldType type, const QVariant &v)
{
    // An invalid or null value gives empty text for every type.
    if (!v.isValid() || v.isNull())
        return QString();
    switch (type) {
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: {
        const double d = engine::valueToDouble(v);
        QString s;
        // Whole values under 1e15 print as integers, so 3.0 gives "3"; others use 15 significant
        // digits, so 2.5 gives "2,5" after the point becomes a comma.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            s = QString::number(static_cast<qint64>(d));
        else
            s = QString::number(d, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case FieldType::Date:
        return engine::valueToDate(v).toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
        return engine::valueToTime(v).toString(QStringLiteral("HH:mm"));
    case FieldType::DateTime:
        return engine::valueToDateTime(v).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case FieldType::Boolean:
        // Booleans are coerced first, then shown as "S" or "N".
        return engine::coerce(FieldType::Boolean, 0, v).toBool() ? QStringLiteral("S") : QStringLiteral("N");
    case FieldType::Blob:
        return QString();
    default:
        return engine::valueToString(v);
    }
}

QString editText(const engine::Field &f) { return editText(f.type(), f.value()); }

QVariant numberFromText(const QString &text, FieldType type, bool *ok)
{
    QString t = text.trimmed();
    if (ok)
        *ok = true;
    if (t.isEmpty())
        return QVariant();
    // The comma is the decimal separator and dots group thousands ("1.234,5"). Without a
    // comma, dots that do not group thousands are one decimal point ("12.50"), so that
    // "12.345" is twelve thousand and "12.50" twelve and a half. Dots anywhere else
    // ("12.75,5", "1.2.3", "1,234.56") make no number. A leading 0 groups no thousands, so
    // "0.500" is a half.
    static const QRegularExpression grouped(QStringLiteral("^-?[1-9]\\d{0,2}(\\.\\d{3})+(,\\d*)?$"));
    static const QRegularExpression point(QStringLiteral("^-?\\d*\\.\\d*$"));
    // Example: "1.234,5" matches grouped and becomes "1234,5", then "1234.5". "12.50" fails
    // grouped (two digits after the dot), has no comma and matches point, so it becomes "12,50",
    // then 12.5. "1.2.3" matches neither and is cleared.
    if (grouped.match(t).hasMatch())
        t.remove(QLatin1Char('.'));
    else if (!t.contains(QLatin1Char(',')) && point.match(t).hasMatch())
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    else if (t.contains(QLatin1Char('.')))
        t.clear();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    // Cleared or empty text leaves good false, so ok is false.
    double d = t.isEmpty() ? 0 : t.toDouble(&good);
    if (good && isIntegerType(type)) {
        // a whole number that the field's type holds
        d = std::trunc(d);
        // SmallInt allows ±32767 and the other integer types the qint32 range; "40000" for a
        // SmallInt gives ok false.
        const double limit = type == FieldType::SmallInt ? 32767.0 : double(std::numeric_limits<qint32>::max());
        const double low = type == FieldType::SmallInt ? -32767.0 : double(std::numeric_limits<qint32>::min());
        good = d >= low && d <= limit;
    }
    if (!good || !std::isfinite(d)) {
        // A lone sign or separator while typing is not a number yet.
        if (ok)
            *ok = false;
        return QVariant();
    }
    // Integer types return the truncated int, so "7,9" gives 7.
    if (isIntegerType(type))
        return QVariant(static_cast<int>(d));
    return QVariant(d);
}

QVariant typedNumber(const QString &text, const engine::Field &f, bool *ok)
{
    const QVariant v = numberFromText(text, f.type(), ok);
    // Only a float field whose displayFormat is the money format is rounded to two decimals;
    // invalid values pass through unrounded.
    if (v.isValid() && f.type() == FieldType::Float && f.displayFormat == engine::kMoneyFormat)
        return QVariant(engine::roundHalfAway(v.toDouble(), 2));
    return v;
}

QDate dateFromText(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    int d = 0, m = 0, y = 0;
    int yearDigits = 0;
    // The separated form allows one- or two-digit day and month; the packed form needs exactly two
    // each, so "010224" reads as day 1, month 2, year 24.
    static const QRegularExpression sep(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch mt = sep.match(t);
    if (!mt.hasMatch())
        mt = packed.match(t);
    if (!mt.hasMatch())
        return QDate();
    d = mt.captured(1).toInt();
    m = mt.captured(2).toInt();
    y = mt.captured(3).toInt();
    yearDigits = mt.captured(3).size();
    if (yearDigits == 2) {
        // The century that puts the year within fifty years of today.
        const int base = today.isValid() ? today.year() : QDate::currentDate().year();
        // Example with base 2024: 24 gives 2024, 80 gives 2080, which is above 2074, so 1980; 74
        // stays 2074. Years fall in base-49 to base+50.
        int full = (base / 100) * 100 + y;
        if (full > base + 50)
            full -= 100;
        else if (full <= base - 50)
            full += 100;
        y = full;
    }
    const QDate out(y, m, d);
    // Impossible dates such as 31/02 give an invalid QDate.
    return out.isValid() ? out : QDate();
}

QString upperText(const QString &s)
{
    QString out = s;
    // Each character is uppercased on its own, so a letter whose upper case takes more characters
    // still stays one.
    for (QChar &c : out)
        c = c.toUpper();
    return out;
}

} // namespace controls
