/*
 * Tests how TLetras spells amounts in Spanish words: the whole and cent parts, masculine or
 * feminine agreement, negative amounts, amounts too large to spell, and currency words. It also
 * tests importeEnLetras and checks whole amounts against a table of independent cases. Each test
 * sets Numero, and optionally Masculino, Moneda or Centavos, before calling convierteletras.
 */
#include "billing/letras.h"
#include "num2words_cases.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using billing::TLetras;

namespace {

// Builds a fresh TLetras on each call, so Moneda and Centavos stay at their defaults and no state
// carries over between cases.
QString spell(long double amount, bool masculino = true)
{
    TLetras l;
    l.Numero = amount;
    l.Masculino = masculino;
    return l.convierteletras();
}

} // namespace

TEST(Letras, SpellsAmountsWithOneTrailingBlank)
{
    struct Case {
        long double amount;
        bool masculino;
        const char *words;
    };
    // Each expected string ends in one blank. The cases show that a fractional part is added after
    // "con" (1521.30 gives "...veintiun con treinta "), an amount under one spells only the cents,
    // zero gives an empty string, and 10^19 or more gives the "# " pattern nine times.
    const Case cases[] = {
        {100, true, "cien "},
        {101, true, "ciento un "},
        {116, true, "ciento dieciséis "},
        {200, true, "doscientos "},
        {800, true, "ochocientos "},
        {1000, true, "mil "},
        {2000, true, "dos mil "},
        {21, true, "veintiun "},
        {21, false, "veintiuna "},
        {22, true, "veintidós "},
        {23, false, "veintitrés "},
        {26, true, "veintiséis "},
        {31, false, "treinta y una "},
        {240, false, "doscientas cuarenta "},
        {555, true, "quinientos cincuenta y cinco "},
        {555, false, "quinientas cincuenta y cinco "},
        {700, false, "setecientas "},
        {21000, true, "veintiun mil "},
        {21000, false, "veintiuna mil "},
        {1000000, true, "un millón "},
        {1000000, false, "un millón "},
        {2000000, true, "dos millones "},
        {21000000, true, "veintiun millones "},
        {21000000, false, "veintiun millones "},
        {201000000, false, "doscientos un millones "},
        {500000000, false, "quinientos millones "},
        {21000000000LL, true, "veintiun mil millones "},
        {1521.30L, true, "mil quinientos veintiun con treinta "},
        {2000000.50L, true, "dos millones con cincuenta "},
        {12.01L, false, "doce con una "},
        {0.05L, true, "cinco "},
        {0.99L, true, "noventa y nueve "},
        {0, true, ""},
        {-3, true, "tres "},
        {2000000000000LL, true, "dos billones "},
        {1000000000000000LL, true, "mil billones "},
        {1000000000000000.5L, true, "mil billones "},
        {1000000000000000000LL, true, "un trillón "},
        {9000000000000000000ULL, true, "nueve trillones "},
        {10000000000000000000ULL, true, "# # # # # # # # # "},
        {1e25L, true, "# # # # # # # # # "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spell(c.amount, c.masculino), QString::fromUtf8(c.words))
            << double(c.amount) << (c.masculino ? " masculino" : " femenino");
}

TEST(Letras, NegativeAmountIsSpelledAndLeftPositive)
{
    TLetras l;
    l.Numero = -1521.30L;
    EXPECT_EQ(l.convierteletras(), QStringLiteral("mil quinientos veintiun con treinta "));
    // convierteletras also leaves Numero positive, so -1521.30 reads back as 1521.30 afterwards.
    EXPECT_GT(l.Numero, 0);
    EXPECT_NEAR(double(l.Numero), 1521.30, 1e-9);
}

TEST(Letras, CurrencyWordsFollowTheIntegerPartAndTheCents)
{
    TLetras l;
    l.Moneda = QStringLiteral("EUROS");
    l.Centavos = QStringLiteral("Céntimos");
    l.Numero = 2.50L;
    // With Moneda and Centavos set, both appear in lower case after their parts, and the result
    // has no trailing blank.
    EXPECT_EQ(l.convierteletras(), QStringLiteral("dos euros con cincuenta céntimos"));
    l.Numero = 0.07L; // below one unit: the cents alone, no currency
    EXPECT_EQ(l.convierteletras(), QStringLiteral("siete céntimos"));
    l.Numero = 3;
    EXPECT_EQ(l.convierteletras(), QStringLiteral("tres euros"));
}

TEST(Letras, StoredAmountAppendsEurosAfterTheTrailingBlank)
{
    // The two spaces come from the spelled text's trailing blank followed by the appended "
    // euros".
    EXPECT_EQ(billing::importeEnLetras(1521.30), QStringLiteral("mil quinientos veintiun con treinta  euros"));
    EXPECT_EQ(billing::importeEnLetras(45), QStringLiteral("cuarenta y cinco  euros"));
}

TEST(Letras, WholeAmountsAgreeWithAnIndependentConverter)
{
    int failures = 0;
    for (const Num2WordsCase &c : kNum2WordsCases) {
        const QString got = spell(c.value);
        // The table's words have no trailing blank, so one is added to match convierteletras.
        const QString want = QString::fromUtf8(c.words) + QLatin1Char(' ');
        // Every mismatch is counted, but only the first ten are reported, to keep the output
        // short.
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << c.value << ": " << got.toStdString() << " != " << want.toStdString();
    }
    EXPECT_EQ(failures, 0);
}
