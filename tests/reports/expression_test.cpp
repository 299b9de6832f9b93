// The language of calculated elements: values, errors, and what a report prints of them.

#include "reports/engine/expression.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// A row: Importe 10.125, Cantidad 3, Nombre "  Ana  ", Vacio blank, Cero 0,
// Alta 2024-01-31; alumnos.Nombre "LUIS".
QVariant row(const FieldRef &f)
{
    // The data set name is compared ignoring case, but within alumnos only a field spelt exactly
    // "Nombre" has a value; every other field there is blank.
    if (f.dataSet.compare(QLatin1String("alumnos"), Qt::CaseInsensitive) == 0)
        return f.field == QLatin1String("Nombre") ? QVariant(QStringLiteral("LUIS")) : QVariant();
    // Unqualified names are lowered first, so IMPORTE, Importe and importe all read 10.125.
    const QString n = f.field.toLower();
    if (n == QLatin1String("importe")) return 10.125;
    if (n == QLatin1String("cantidad")) return 3.0;
    if (n == QLatin1String("nombre")) return QStringLiteral("  Ana  ");
    if (n == QLatin1String("cero")) return 0.0;
    if (n == QLatin1String("alta")) return QDate(2024, 1, 31);
    return QVariant(); // Vacio and anything else: blank
}

// Parses the text, evaluates it against row, and formats the value with the mask, as a report cell
// would print it.
QString shown(const char *text, const char *mask = "")
{
    return expressionText(Expression::parse(QString::fromUtf8(text)).evaluate(row), QString::fromUtf8(mask));
}

TEST(Expression, ValuesAsTheReportPrintsThem)
{
    // Each case gives a text, a mask and the printed result. Importe * Cantidad is 10.125 × 3 =
    // 30.375, shown as 30,38. Alta + 1 moves 31 January to 1 February. Truth values print Sí or
    // No. copy counts from 1: a start of 0 acts as 1, and a start past the end gives empty text.
    struct Case {
        const char *text;
        const char *mask;
        const char *expected;
    } cases[] = {
        {"1 + 2 * 3", "", "7"},
        {"(1 + 2) * 3", "", "9"},
        {"7 / 2", "", "3,5"},
        {"-Cantidad + 1", "", "-2"},
        {"Importe * Cantidad", "#,0.00", "30,38"},        // 30.375
        {"round(2.675, 2)", "", "2,68"},                  // the shared rounding, not binary noise
        {"round(-1.005, 2)", "", "-1,01"},
        {"round(Importe)", "", "10"},
        {"round(Importe * Cantidad, 2)", "", "30,38"},
        {"Vacio + 5", "", "5"},                          // a blank number counts 0
        {"Vacio * 2", "", "0"},
        {"Vacio", "", ""},                               // blank prints nothing
        {"Cantidad / Cero", "", ""},                     // a ratio of nothing is blank
        {"Cantidad / Vacio", "#,0.00", ""},
        {"'Sr. ' + trim(Nombre)", "", "Sr. Ana"},
        {"upper(trim(Nombre)) + '!'", "", "ANA!"},
        {"'Total: ' + Cantidad", "", "Total: 3"},
        {"Vacio + 'x'", "", "x"},
        {"copy('ABCDEF', 2, 3)", "", "BCD"},
        {"copy('ABC', 0, 2)", "", "AB"},
        {"copy('ABC', 5, 2)", "", ""},
        {"inicial('álamo')", "", "A"},                   // the initial as names are ordered
        {"inicial('Ávila')", "", "A"},
        {"inicial('ALONSO')", "", "A"},
        {"inicial('ñandú')", "", "Ñ"},                   // a letter of its own, after N
        {"inicial('Núñez')", "", "N"},
        {"inicial('çava')", "", "C"},
        {"inicial('')", "", ""},
        {"inicial(Vacio)", "", ""},
        {"alumnos.Nombre", "", "LUIS"},
        {"if(Cantidad > 2, 'muchos', 'pocos')", "", "muchos"},
        {"if(Vacio, 'sí', 'no')", "", "no"},
        {"if(trim(Nombre) = 'Ana' and not (Cero <> 0), 1, 2)", "", "1"},
        {"Cantidad >= 3 or 1 / 0 = 1", "", "Sí"},
        {"Cantidad < 3", "", "No"},
        {"'abc' < 'abd'", "", "Sí"},
        {"Alta + 1", "", "01/02/2024"},
        {"Alta", "dd/MM/yy", "31/01/24"},
        {"\"dice \"\"hola\"\"\"", "", "dice \"hola\""},
        {"IMPORTE > importe - 1", "", "Sí"},             // names in any letters
    };
    // A failing case is reported with its expression text.
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.text, c.mask), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Expression, MistakesAreRefusedWithWhereAndWhy)
{
    struct Case {
        const char *text;
        const char *says;
    } cases[] = {
        {"", "vacía"},
        {"1 +", "incompleta"},
        {"(1 + 2", "falta «)»"},
        {"1 2", "sobra"},
        {"suma(Importe)", "la función «suma» no existe"},
        {"round()", "lleva 1 o 2 datos"},
        {"if(1, 2)", "lleva 3 datos"},
        {"'abierto", "falta cerrar el texto"},
        {"Importe ; 2", "«;»"},
        {"alumnos.", "falta el campo"},
        {"and 1", "no se esperaba"},
    };
    // If parse returns, the expression was wrongly accepted. Otherwise the ReportError message
    // must contain the expected Spanish phrase saying what was wrong.
    for (const Case &c : cases) {
        try {
            Expression::parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was taken";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.text << ": " << e.message().toStdString();
        }
    }
}

TEST(Expression, OperationsOnTextsAreRuntimeErrors)
{
    // These all parse; the error comes only at evaluation, when the text value of Nombre meets
    // arithmetic or round.
    for (const char *text : {"Nombre * 2", "-Nombre", "round(Nombre)", "Nombre - 1"}) {
        const Expression e = Expression::parse(QString::fromLatin1(text));
        try {
            e.evaluate(row);
            ADD_FAILURE() << text << " gave a value";
        } catch (const ReportError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("no es un número"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(text))) << "the message names the expression";
        }
    }
}

TEST(Expression, ListsEachFieldItReadsOnce)
{
    // Importe and importe are one field, listed once in the spelling first seen. alumnos.Nombre is
    // a separate entry, and Cero inside if() counts too. The list follows order of first
    // appearance.
    const Expression e = Expression::parse(QStringLiteral("Importe * Cantidad + importe + alumnos.Nombre + if(Cero, 1, 2)"));
    EXPECT_EQ(e.fields(), (QVector<FieldRef>{{QString(), QStringLiteral("Importe")},
                                             {QString(), QStringLiteral("Cantidad")},
                                             {QStringLiteral("alumnos"), QStringLiteral("Nombre")},
                                             {QString(), QStringLiteral("Cero")}}));
}

// Blank, zero and empty text are false; any other number, negatives included, and any non-empty
// text are true. As a number, blank converts to 0, while text throws.
TEST(Expression, TruthAndTotals)
{
    EXPECT_FALSE(expressionTruth(QVariant()));
    EXPECT_FALSE(expressionTruth(0.0));
    EXPECT_FALSE(expressionTruth(QString()));
    EXPECT_TRUE(expressionTruth(QStringLiteral("x")));
    EXPECT_TRUE(expressionTruth(-2.0));
    EXPECT_EQ(expressionNumber(QVariant()), 0);
    EXPECT_EQ(expressionNumber(2.5), 2.5);
    EXPECT_THROW(expressionNumber(QStringLiteral("x")), ReportError);
}

} // namespace
