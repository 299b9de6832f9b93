// The shop's small rules: VAT rate of a band letter, the price of a tariff, the band of a
// line's rate in a document, discounts, the supplier grid's column rules, picture fitting.

#include "commercial/pictures.h"
#include "commercial/rules.h"

#include <gtest/gtest.h>

using namespace commercial;

// The cases fix tipoIva's letter mapping: N takes the first rate (21), R the second (10) and S the
// third (4). An empty, unknown or lower-case letter falls back to the first rate, so "r" gives 21,
// not 10, and the match is case-sensitive.
TEST(ShopRules, VatRateOfTheArticleLetter)
{
    const struct {
        const char *letra;
        double rate;
    } cases[] = {{"N", 21}, {"R", 10}, {"S", 4}, {"", 21}, {"X", 21}, {"r", 21}};
    for (const auto &c : cases)
        EXPECT_EQ(tipoIva(QString::fromLatin1(c.letra), 21, 10, 4), c.rate) << "letter '" << c.letra << "'";
}

// Tariffs "1", "2" and "3" pick the first, second and third price (10, 9, 8). An empty or unknown
// tariff such as "9" falls back to the first price, 10.
TEST(ShopRules, PriceOfTheCustomersTariff)
{
    const struct {
        const char *tarifa;
        double price;
    } cases[] = {{"1", 10}, {"2", 9}, {"3", 8}, {"", 10}, {"9", 10}};
    for (const auto &c : cases)
        EXPECT_EQ(precioTarifa(QString::fromLatin1(c.tarifa), 10, 9, 8), c.price) << "tariff '" << c.tarifa << "'";
}

TEST(ShopRules, BandOfALineRateInTheDocumentHeader)
{
    const struct {
        double rate, iva1, iva2, iva3;
        int band;
    } cases[] = {
        {21, 21, 10, 4, 1},
        {10, 21, 10, 4, 2},
        {4, 21, 10, 4, 3},
        {7, 21, 10, 4, 0},
        {21, 10, 21, 21, 2},           // equal header rates: the first band only
        {21, 21, 21, 21, 1},
        {21.0000001, 21, 10, 4, 1},    // equal at two decimals
        {21, 10, 4, 21.0000001, 3},
        {21.004, 21.01, 21, 4, 2},     // 21.00 is not 21.01
        {0, 21, 10, 0, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bandaIva(c.rate, c.iva1, c.iva2, c.iva3), c.band)
            << c.rate << " in " << c.iva1 << "/" << c.iva2 << "/" << c.iva3;
}

// The discount amount is rounded to cents before it is subtracted. 10 % of 19.99 is 1.999, which
// becomes 2.00, leaving 17.99. 5 % of 10.05 is 0.5025, which becomes 0.50, leaving 9.55. A 100 %
// discount gives 0, and 0 % leaves the price as it was.
TEST(ShopRules, NetOfADiscountRoundsTheDiscountToCents)
{
    EXPECT_DOUBLE_EQ(netoDescuento(19.99, 10), 17.99); // 19.99 - 2.00
    EXPECT_DOUBLE_EQ(netoDescuento(10.05, 5), 9.55);   // 0.5025 -> 0.50
    EXPECT_DOUBLE_EQ(netoDescuento(20, 100), 0.0);
    EXPECT_DOUBLE_EQ(netoDescuento(12, 0), 12);
}

// Without a valid supplier, every column entered sends the cursor back to Proveedor. Nombre is
// never kept: entered from Proveedor it moves on to Refp, and entered from anywhere else it goes
// back to Proveedor. Pcoste entered under a discount also goes to Proveedor. All other cases keep
// the column entered.
TEST(ShopRules, SupplierGridColumnEntered)
{
    using namespace colsprov;
    const struct {
        int entered, previous;
        bool noSupplier, discount;
        int column;
    } cases[] = {
        {Refp, Proveedor, true, false, Proveedor},   // no valid supplier: back to it
        {Pcoste, Dto, true, false, Proveedor},
        {Proveedor, Nombre, true, false, Proveedor},
        {Nombre, Proveedor, false, false, Refp},     // the name is skipped forwards
        {Nombre, Refp, false, false, Proveedor},     // and backwards
        {Nombre, Pventa, false, false, Proveedor},
        {Pcoste, Dto, false, true, Proveedor},       // no typed cost under a discount
        {Pcoste, Dto, false, false, Pcoste},
        {Dto, Pventa, false, true, Dto},
        {Ultcompra, Pcoste, false, true, Ultcompra},
    };
    for (const auto &c : cases)
        EXPECT_EQ(columnaAlEntrar(c.entered, c.previous, c.noSupplier, c.discount), c.column)
            << "entering " << c.entered << " from " << c.previous << " no supplier " << c.noSupplier << " discount "
            << c.discount;
}

// The cases show that nothing happens unless the row is being edited. Leaving Pventa under a
// discount computes the cost. Leaving Dto under a discount computes the cost and saves the row.
// Leaving Pcoste saves whether or not there is a discount. Leaving any other column does nothing.
TEST(ShopRules, SupplierGridColumnLeft)
{
    using namespace colsprov;
    using A = AccionAlSalir;
    const struct {
        int left;
        bool editing, discount;
        A action;
    } cases[] = {
        {Pventa, true, true, A::Coste},        {Pventa, true, false, A::Nada},
        {Dto, true, true, A::CosteYGrabar},    {Dto, true, false, A::Nada},
        {Pcoste, true, false, A::Grabar},      {Pcoste, true, true, A::Grabar},
        {Pcoste, false, false, A::Nada},       {Pventa, false, true, A::Nada},
        {Proveedor, true, true, A::Nada},      {Refp, true, true, A::Nada},
        {Ultcompra, true, true, A::Nada},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accionAlSalir(c.left, c.editing, c.discount), c.action)
            << "leaving " << c.left << " editing " << c.editing << " discount " << c.discount;
}

// ajustarTamano keeps the aspect ratio, fits within 800x600 and never enlarges. For 1600x900 the
// width bounds the fit: 800x450. For 700x1400 the height bounds it: 300x600. 800x601 gives 799x600
// because 800*600/601 = 798.67 is rounded, not truncated. A 0x0 size stays 0x0.
TEST(ShopRules, PicturesAreFittedInto800By600)
{
    const struct {
        QSize in, out;
    } cases[] = {
        {{1600, 900}, {800, 450}},
        {{700, 1400}, {300, 600}},
        {{640, 480}, {640, 480}},
        {{800, 600}, {800, 600}},
        {{801, 600}, {800, 599}},
        {{800, 601}, {799, 600}},
        {{4000, 3000}, {800, 600}},
        {{0, 0}, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ajustarTamano(c.in), c.out) << c.in.width() << "x" << c.in.height();

    // ajustarimagen scales a picture to the same fitted size, leaves a small one at its own size,
    // and keeps a null image null.
    QImage big(1600, 900, QImage::Format_RGB32);
    big.fill(Qt::red);
    EXPECT_EQ(ajustarimagen(big).size(), QSize(800, 450));
    QImage small(640, 480, QImage::Format_RGB32);
    small.fill(Qt::blue);
    EXPECT_EQ(ajustarimagen(small).size(), QSize(640, 480));
    EXPECT_TRUE(ajustarimagen(QImage()).isNull()) << "an empty picture stays empty";
}
