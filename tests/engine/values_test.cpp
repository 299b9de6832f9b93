#include "engine/values.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <random>

using namespace engine;

TEST(FormatNumber, SpanishMasks)
{
    struct Case {
        double value;
        const char *mask;
        const char *text;
    } cases[] = {
        {1234.5, "#,0.00", "1.234,50"},   {0, "#,0.00", "0,00"},          {-1234567.891, "#,0.00", "-1.234.567,89"},
        {999.995, "#,0.00", "1.000,00"},  {1234, "#,0", "1.234"},         {12.5, "0.00", "12,50"},
        {2.675, "#,0.00", "2,68"},        {-0.004, "#,0.00", "0,00"},     {1000000, "#,##0", "1.000.000"},
        {0.125, "0.000", "0,125"},
        // "#" decimals print only when they are not trailing zeros
        {21, "0.##", "21"},                {10.5, "0.##", "10,5"},          {5.25, "0.##", "5,25"},
        {1, "#,0.##", "1"},                {1234567.005, "#,0.00", "1.234.567,01"}, {1.005, "0.00", "1,01"},
        {-1.005, "0.00", "-1,01"},                {1234.5, "#,0.0#", "1.234,5"},   {1234.567, "#,0.0#", "1.234,57"},
        // "0" places of the integer part pad; without one a zero integer part prints nothing
        {5, "00.00", "05,00"},             {21, "00.00", "21,00"},          {123.456, "00.00", "123,46"},
        {0, "#.##", ""},                   {0.5, "#.##", ",5"},             {12.5, "#.##", "12,5"},
        {-0.5, "#.##", "-,5"},             {0.004, "#.##", ""},
        // money, units and percentages keep their zero
        {0.5, "#,0.00", "0,50"},           {0, "#,0", "0"},                 {0, "0.##", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromLatin1(c.mask)).toStdString(), c.text)
            << c.value << " with " << c.mask;
}

TEST(Coerce, TextIsCutToTheFieldWidthAndBlankIsNull)
{
    EXPECT_EQ(coerce(FieldType::String, 5, QStringLiteral("ABCDEFGH")).toString(), QStringLiteral("ABCDE"));
    EXPECT_TRUE(coerce(FieldType::String, 5, QStringLiteral("")).isNull());
    EXPECT_FALSE(coerce(FieldType::String, 5, QStringLiteral("")).isValid());
}

TEST(Coerce, NumbersDatesAndFlagsFromText)
{
    EXPECT_DOUBLE_EQ(coerce(FieldType::Float, 0, QStringLiteral("1.234,50")).toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(coerce(FieldType::Float, 0, QStringLiteral("12.5")).toDouble(), 12.5);
    EXPECT_FALSE(coerce(FieldType::Float, 0, QStringLiteral("abc")).isValid());
    EXPECT_EQ(coerce(FieldType::SmallInt, 0, 40000).isValid(), false);
    EXPECT_EQ(coerce(FieldType::Integer, 0, 7.9).toInt(), 7);
    EXPECT_EQ(coerce(FieldType::Date, 0, QStringLiteral("2026-02-28")).toDate(), QDate(2026, 2, 28));
    EXPECT_FALSE(coerce(FieldType::Date, 0, QDate()).isValid());
    EXPECT_TRUE(coerce(FieldType::Boolean, 0, QStringLiteral("S")).toBool());
}

TEST(CompareValues, BlankSortsFirst)
{
    EXPECT_LT(compareValues(FieldType::Float, QVariant(), 0.0), 0);
    EXPECT_GT(compareValues(FieldType::String, QStringLiteral("a"), QVariant()), 0);
    EXPECT_EQ(compareValues(FieldType::Date, QDate(2020, 1, 1), QStringLiteral("2020-01-01")), 0);
}

// Amounts are rounded quickly when they are clearly off a half; the quick way must keep the
// very digits the decimal reading keeps, to the last bit, for every kind of amount a
// desk works out: prices times quantities, discounts, halves reached by arithmetic, small
// and large values of either sign, at every number of decimals.
TEST(RoundHalfAway, TheQuickWayKeepsTheDigitsOfTheDecimalReading)
{
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> cents(0, 2000000), qty(1, 50), pct(0, 100), decs(0, 9), exp(-8, 13);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int checked = 0;
    const auto same = [&](double v, int d) {
        const double quick = roundHalfAway(v, d), slow = detail::roundHalfAwayByDigits(v, d);
        ++checked;
        if (quick != slow || std::signbit(quick) != std::signbit(slow)) {
            ADD_FAILURE() << std::setprecision(17) << "roundHalfAway(" << v << ", " << d << ") = " << quick << ", by digits " << slow;
            return false;
        }
        return true;
    };
    for (int i = 0; i < 100000; ++i) {
        const double price = cents(rng) / 100.0;
        const double quantity = i % 3 == 0 ? qty(rng) / 8.0 : qty(rng);
        const double dto = pct(rng);
        const double sign = i % 5 == 0 ? -1 : 1;
        const double net = price - roundHalfAway(dto * price / 100.0, 2);
        if (!same(sign * net * quantity, 2) || !same(sign * dto * price / 100.0, 2) || !same(sign * price * 1.21, 2)
            || !same(sign * (price + 0.005), 2) || !same(sign * price / 3.0, decs(rng)))
            return;
        const double any = unit(rng) * std::pow(10.0, exp(rng));
        if (!same(any, decs(rng)) || !same(std::nextafter(0.5, 1.0) * std::pow(10.0, -decs(rng)), decs(rng)))
            return;
    }
    // halves and their neighbours, one ulp either side
    for (double v : {0.005, 1.005, 2.675, 1.115, 8.345, 0.125, 2.5, 99999999.995, 123456789012.345}) {
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 10 * v), -v})
            for (int d = 0; d <= 9; ++d)
                if (!same(w, d))
                    return;
    }
    EXPECT_GT(checked, 700000);
}
