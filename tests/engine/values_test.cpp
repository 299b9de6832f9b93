#include "engine/values.h"

#include <QDate>
#include <gtest/gtest.h>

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
