// The rules of the utility screens: tax numbers, the loan table, pesetas and euros.

#include "core/utilities/euros.h"
#include "core/utilities/nif.h"
#include "core/utilities/prestamo.h"

#include <gtest/gtest.h>

namespace {

struct NifCase {
    const char *text;
    bool valid;
};

TEST(NifValido, EveryKindOfNumber)
{
    const NifCase cases[] = {
        // DNI / NIF
        {"12345678Z", true},
        {"12345678z", true},
        {" 12.345.678-Z ", true},
        {"12345678/Z", true},
        {"00000000T", true},
        {"12345678A", false},
        {"1234567Z", false},      // short
        {"123456789Z", false},    // one digit too many
        {"1234S678Z", false},     // a letter in the number
        {"12345678ZZ", false},    // extra character
        {"", false},
        {"12345678", false},
        // NIE: X, Y, Z stand for 0, 1, 2
        {"X1234567L", true},
        {"x-1234567-l", true},
        {"Y1234567X", true},
        {"Z7654321H", true},
        {"Y1234567L", false},     // the X letter under Y
        {"X1234567A", false},
        {"X12345678Z", true},     // the old form with eight digits
        {"X12345678A", false},
        {"X12A4567L", false},
        // K, L, M: the DNI letter of their seven digits
        {"K1234567L", true},
        {"L1234567L", true},
        {"M1234567L", true},
        {"M1234567A", false},
        // CIF: control digit or its letter, for any organisation letter
        {"A58818501", true},
        {"A-58818501", true},
        {"A5881850A", true},
        {"A58818502", false},
        {"A5881850B", false},
        {"B65410011", true},
        {"B6541001A", true},
        {"P2807900B", true},
        {"P28079002", true},
        {"P2807900C", false},
        {"Q2826000H", true},
        {"q2826000h", true},
        {"Q28260008", true},
        {"S2800001F", true},
        {"S28000016", true},
        {"G28823508", true},
        {"N0012345E", true},
        {"W00123455", true},
        {"J12345674", true},
        {"B00000000", true},      // a sum ending in 0 gives control 0 (J)
        {"B0000000J", true},
        {"B0000000A", false},
        {"I58818501", false},     // not an organisation letter
        {"T58818501", false},
        {"A5881850", false},
        {"A588185011", false},
        {"A58B18501", false},
    };
    for (const NifCase &c : cases)
        EXPECT_EQ(core::nifValido(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(Prestamo, ConstantPaymentDownToZero)
{
    const core::TablaPrestamo t = core::calculaPrestamo(3000, 8.5, 2);
    ASSERT_TRUE(t.error.isEmpty());
    ASSERT_EQ(t.plazos.size(), 24);
    EXPECT_NEAR(t.plazos.first().interes, 21.25, 1e-9);
    double amortizado = 0;
    for (const core::Plazo &p : t.plazos) {
        EXPECT_NEAR(p.cuota, 136.37, 0.005) << p.numero;
        EXPECT_NEAR(p.interes + p.amortizado, p.cuota, 1e-9);
        EXPECT_GE(p.pendiente, 0);
        amortizado += p.amortizado;
    }
    EXPECT_EQ(t.plazos.last().numero, 24);
    EXPECT_NEAR(t.plazos.last().pendiente, 0, 1e-6);
    EXPECT_NEAR(amortizado, 3000, 1e-6);
    EXPECT_NEAR(t.plazos[1].interes, (3000 - t.plazos[0].amortizado) * 0.085 / 12, 1e-9);

    // 12000 at 12 %: 1 % a month for twelve months
    const core::TablaPrestamo y = core::calculaPrestamo(12000, 12, 1);
    ASSERT_EQ(y.plazos.size(), 12);
    EXPECT_NEAR(y.plazos.first().cuota, 1066.1854, 0.0001);
}

TEST(Prestamo, NothingToShow)
{
    EXPECT_EQ(core::calculaPrestamo(3000, 8.5, 0).error, QStringLiteral("No hay datos que representar"));
    EXPECT_TRUE(core::calculaPrestamo(3000, 8.5, 0).plazos.isEmpty());
    EXPECT_EQ(core::calculaPrestamo(3000, 8.5, -1).error, QStringLiteral("No hay datos que representar"));
    const QString falta = QStringLiteral("No hay datos que representar o no ha introducido todos los parametros");
    EXPECT_EQ(core::calculaPrestamo(0, 8.5, 2).error, falta);
    EXPECT_EQ(core::calculaPrestamo(3000, 0, 2).error, falta);
    EXPECT_EQ(core::calculaPrestamo(3000, -5, 2).error, falta);
}

TEST(Euros, ConversionAndChange)
{
    struct Case {
        double euros;
        double pesetas;
    } toPesetas[] = {{1, 166}, {250, 41597}, {0.5, 83}, {6.01, 1000}, {-1, -166}, {0, 0}};
    for (const Case &c : toPesetas)
        EXPECT_EQ(core::eurosAPesetas(c.euros), c.pesetas) << c.euros;
    struct Back {
        double pesetas;
        double euros;
    } toEuros[] = {{1000, 6.01}, {166, 1.00}, {1, 0.01}, {2000, 12.02}, {100000, 601.01}};
    for (const Back &c : toEuros)
        EXPECT_DOUBLE_EQ(core::pesetasAEuros(c.pesetas), c.euros) << c.pesetas;
    EXPECT_DOUBLE_EQ(core::cambioEuros(10, 0, 2000), 2.02);
    EXPECT_DOUBLE_EQ(core::cambioEuros(20, 10, 0), -10);
    EXPECT_DOUBLE_EQ(core::cambioEuros(10, 5, 1000), 1.01);
    EXPECT_DOUBLE_EQ(core::cambioEuros(0.1, 0.2, 0), 0.1); // no binary noise
}

} // namespace
