// Calculated fields of the data module on both engines: the member fee, age, body-mass
// index and IBAN prefix; article prices with VAT; cash-book account names; sales and
// purchase document amounts.

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "db_fixture.h"

#include <initializer_list>

using core::Tdm1;
using engine::DataSet;

namespace {

// One field assignment for add(): the field name as Latin-1 text and the value to write.
struct V {
    const char *field;
    QVariant value;
};

// Appends, writes the values in list order and posts, leaving the dataset on the new record so the
// callers can read its calculated fields straight after.
void add(DataSet &ds, std::initializer_list<V> values)
{
    ds.append();
    for (const V &v : values)
        ds.field(QString::fromLatin1(v.field)).setValue(v.value);
    ds.post();
}

// Reads a field as a floating-point number; the tests compare calculated amounts with it.
double f(DataSet &ds, const char *name) { return ds.field(QString::fromLatin1(name)).asFloat(); }
// True when the field holds no value, which is how a calculation that cannot be made shows up in
// these tests.
bool isBlank(DataSet &ds, const char *name) { return ds.field(QString::fromLatin1(name)).isNull(); }
// UTF-8 text, needed for the names with accented letters.
QString s(const char *text) { return QString::fromUtf8(text); }

class CalcFields : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    // If the base SetUp skipped the test or failed fatally there is no usable database, so seeding
    // and building the module are left out; seeding runs before the module is built, so its
    // datasets open on seeded tables.
    void SetUp() override
    {
        testutil::DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        core::seedDatabase(*db_);
        dm = std::make_unique<Tdm1>(*db_);
    }
    // The module was built over *db_, so it is destroyed before the base TearDown releases the
    // database.
    void TearDown() override
    {
        dm.reset();
        testutil::DbFixture::TearDown();
    }

    // Price tables and activities of the fee cases.
    void prices()
    {
        add(*dm->prea, {{"Codigo", s("P1")}, {"Pe1", 30.0}, {"Pd1", 28.0}, {"Pe2", 10.125}, {"Pe6", 8.0}, {"Pd6", 7.0}});
        add(*dm->prea, {{"Codigo", s("P2")}, {"Pe1", 25.5}, {"Pd1", 24.0}});
        add(*dm->acti, {{"Codigo", s("YOGA")}, {"Precio", s("P1")}, {"Nombre", s("Yoga")}});
        add(*dm->acti, {{"Codigo", s("SPIN")}, {"Precio", s("P2")}, {"Nombre", s("Spinning")}});
        add(*dm->acti, {{"Codigo", s("NOPR")}, {"Precio", s("P9")}, {"Nombre", s("Sin tarifa")}});
        add(*dm->acti, {{"Codigo", s("SINP")}, {"Nombre", s("Sin precio")}});
    }

    controls::ScriptedAsker asker;
    std::unique_ptr<Tdm1> dm;
};

// One member fee case: eb is the way of payment, pc the periodicity that picks the price column,
// acti and dto the four activity slots and their discounts, recargo the surcharge and cuota the
// expected fee.
struct FeeCase {
    const char *what;
    const char *eb;
    QVariant pc;
    const char *acti[4];
    double dto[4];
    double recargo;
    double cuota;
};

TEST_P(CalcFields, MemberFee)
{
    prices();
    // The fee adds each activity's price from the column for the periodicity (Pe for E, Pd for B),
    // then the surcharge, less every discount, even one on an empty slot. Cash monthly: 30 + 25.5
    // + 1.25 − 5 = 51.75; bank: 28 + 24 + 1.25 − 5 = 48.25; four slots: 30 + 25.5 + 30 + 25.5 +
    // 0.5 − 10 = 101.5; Pe2 10.125 rounds to 10.13.
    const FeeCase cases[] = {
        {"cash, monthly", "E", 1.0, {"YOGA", "SPIN", "", ""}, {5, 0, 0, 0}, 1.25, 51.75},
        {"direct debit takes the bank prices", "B", 1.0, {"YOGA", "SPIN", "", ""}, {5, 0, 0, 0}, 1.25, 48.25},
        {"weekly, cash", "E", 6.0, {"YOGA", "", "", ""}, {0, 0, 0, 0}, 0, 8.0},
        {"weekly, direct debit", "B", 6.0, {"", "", "YOGA", ""}, {0, 0, 0, 0}, 0, 7.0},
        {"no periodicity: surcharge less discounts", "E", QVariant(), {"YOGA", "", "", ""}, {5, 0, 0, 0}, 1.25, -3.75},
        {"no way of payment", "", 1.0, {"YOGA", "", "", ""}, {0, 0, 0, 2}, 1.0, -1.0},
        {"periodicity out of range", "E", 7.0, {"YOGA", "", "", ""}, {0, 0, 0, 0}, 3.0, 3.0},
        {"unknown activity adds nothing", "E", 1.0, {"XXXX", "YOGA", "", ""}, {0, 0, 0, 0}, 0, 30.0},
        {"codes are matched exactly", "E", 1.0, {"yoga", "", "", ""}, {0, 0, 0, 0}, 0, 0.0},
        {"activity whose price table is missing", "E", 1.0, {"NOPR", "SINP", "SPIN", ""}, {0, 0, 0, 0}, 0, 25.5},
        {"the same activity twice counts twice", "E", 1.0, {"YOGA", "YOGA", "", ""}, {0, 0, 0, 0}, 0, 60.0},
        {"discounts above the prices", "B", 1.0, {"SPIN", "", "", ""}, {20, 10, 0, 0}, 0, -6.0},
        {"every discount counts", "E", 1.0, {"YOGA", "SPIN", "YOGA", "SPIN"}, {1, 2, 3, 4}, 0.5, 101.5},
        {"rounded to cents, half away from zero", "E", 2.0, {"YOGA", "", "", ""}, {0, 0, 0, 0}, 0, 10.13},
        // the way of payment is compared as stored: nothing but "E" and "B" takes prices
        {"lower-case e is no way of payment", "e", 1.0, {"YOGA", "", "", ""}, {0, 0, 0, 0}, 0, 0.0},
        {"lower-case b is no way of payment", "b", 1.0, {"YOGA", "", "", ""}, {0, 0, 0, 0}, 1.5, 1.5},
    };
    // Saved so the end of the loop can check that computing the fees left the activities cursor
    // where it was.
    const int actiPos = dm->acti->recNo();
    double code = 0;
    for (const FeeCase &c : cases) {
        SCOPED_TRACE(c.what);
        dm->alumnos->append();
        // A new code in each case keeps the member keys distinct.
        dm->alumnos->field(QStringLiteral("Codigo")).setValue(++code);
        dm->alumnos->field(QStringLiteral("Eb")).setValue(QString::fromLatin1(c.eb));
        dm->alumnos->field(QStringLiteral("Pc")).setValue(c.pc);
        for (int k = 0; k < 4; ++k) {
            dm->alumnos->field(QStringLiteral("Acti%1").arg(k + 1)).setValue(QString::fromLatin1(c.acti[k]));
            // Zero discounts and surcharges are left unset, so these cases also show that an empty
            // field adds nothing to the fee.
            if (c.dto[k] != 0)
                dm->alumnos->field(QStringLiteral("Dto%1").arg(k + 1)).setValue(c.dto[k]);
        }
        if (c.recargo != 0)
            dm->alumnos->field(QStringLiteral("Recargo")).setValue(c.recargo);
        // The fee is checked twice: in the insert buffer before post and on the stored record
        // after it.
        EXPECT_DOUBLE_EQ(f(*dm->alumnos, "cuota"), c.cuota) << "while editing";
        dm->alumnos->post();
        EXPECT_DOUBLE_EQ(f(*dm->alumnos, "cuota"), c.cuota);
    }
    // the fee never moves the shared activities cursor
    EXPECT_EQ(dm->acti->recNo(), actiPos);

    // read back from the table, and a new price changes the fee at the next fetch
    ASSERT_TRUE(dm->alumnos->findKey({1.0}));
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("cuota")).displayText(), QStringLiteral("51,75"));
    // Raising P2's cash price to 35.5 turns member 1's fee into 30 + 35.5 + 1.25 − 5 = 61.75, once
    // the members dataset has been refreshed and the record fetched again.
    ASSERT_TRUE(dm->prea->findKey({s("P2")}));
    dm->prea->edit();
    dm->prea->field(QStringLiteral("Pe1")).setValue(35.5);
    dm->prea->post();
    dm->alumnos->refresh();
    ASSERT_TRUE(dm->alumnos->findKey({1.0}));
    EXPECT_DOUBLE_EQ(f(*dm->alumnos, "cuota"), 61.75);
    // nacti2 looks up the second activity's name, Spinning for SPIN.
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("nacti2")).asString(), QStringLiteral("Spinning"));
    // None of the cases, including the missing prices and unknown codes, makes the module show a
    // message.
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_P(CalcFields, MemberAgeBodyMassIndexAndIbanPrefix)
{
    // Dates are taken relative to today, so the expected age stays 30 whenever the test runs.
    const QDate today = QDate::currentDate();
    add(*dm->alumnos, {{"Codigo", 1.0}, {"Fecnac", today.addYears(-30)}, {"Peso", 70.0}, {"Estatura", 175.0},
                       {"ENTIDAD", s("2100")}, {"OFICINA", s("0418")}, {"DC", s("45")}, {"CCC", s("0200051332")}});
    // BMI is the weight over the height in metres squared: 70 / 1.75² = 22.857…, shown with four
    // decimals; iban holds only the first four IBAN characters, built from the account parts.
    EXPECT_DOUBLE_EQ(f(*dm->alumnos, "edad"), 30.0);
    EXPECT_NEAR(f(*dm->alumnos, "imc"), 22.857142857, 1e-8);
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("imc")).displayText(), QStringLiteral("22,8571"));
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("iban")).asString(), QStringLiteral("ES91"));

    // the day before the birthday the member is still a year younger
    add(*dm->alumnos, {{"Codigo", 2.0}, {"Fecnac", today.addYears(-30).addDays(1)}, {"Peso", 70.0}});
    EXPECT_DOUBLE_EQ(f(*dm->alumnos, "edad"), 29.0);
    EXPECT_TRUE(isBlank(*dm->alumnos, "imc")); // no height

    // no birth date: no age (not the years since 1899); no office: no IBAN
    add(*dm->alumnos, {{"Codigo", 3.0}, {"ENTIDAD", s("0049")}, {"Estatura", 0.0}});
    EXPECT_TRUE(isBlank(*dm->alumnos, "edad"));
    // The blank age also displays as empty text, not as 0.
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("edad")).displayText(), QString());
    EXPECT_TRUE(isBlank(*dm->alumnos, "iban"));
    EXPECT_TRUE(isBlank(*dm->alumnos, "imc"));

    // a letter in the account: no IBAN
    add(*dm->alumnos, {{"Codigo", 4.0}, {"ENTIDAD", s("2100")}, {"OFICINA", s("0418")}, {"CCC", s("02000A1332")}});
    EXPECT_TRUE(isBlank(*dm->alumnos, "iban"));
}

// Expected amounts of one sales header: for each band the VAT (iiva), surcharge (ire) and band
// total, and the grand total in sum.
struct HeaderCase {
    const char *what;
    double cliente;
    double iiva[3], ire[3], total[3], sum;
};

TEST_P(CalcFields, SalesHeaderAmountsFollowTheBuyersVatType)
{
    add(*dm->alumnos, {{"Codigo", 1.0}, {"Nombre", s("GENERAL")}, {"Iva", s("G")}});
    add(*dm->alumnos, {{"Codigo", 2.0}, {"Nombre", s("EXENTO")}, {"Iva", s("E")}});
    add(*dm->alumnos, {{"Codigo", 3.0}, {"Nombre", s("RECARGO")}, {"Iva", s("R")}});
    // a customer record with the same code says otherwise: the member's type counts
    add(*dm->cli, {{"CODIGO", 3.0}, {"NOMBRE", s("OTRO")}, {"Iva", s("E")}});

    // Bases 100, 50 and 20 at 21 %, 10 % and 4 % give VAT 21, 5 and 0.8; buyer type R adds
    // surcharges at 5.2 %, 1.4 % and 0.5 %, that is 5.2, 0.7 and 0.1, so the total is 170 + 26.8 +
    // 6 = 202.8. Type E drops the VAT, and an unknown buyer gets VAT without surcharge.
    const HeaderCase cases[] = {
        {"general", 1, {21, 5, 0.8}, {0, 0, 0}, {121, 55, 20.8}, 196.8},
        {"exempt", 2, {0, 0, 0}, {0, 0, 0}, {100, 50, 20}, 170},
        {"with surcharge", 3, {21, 5, 0.8}, {5.2, 0.7, 0.1}, {126.2, 55.7, 20.9}, 202.8},
        {"buyer not found: VAT, no surcharge", 99, {21, 5, 0.8}, {0, 0, 0}, {121, 55, 20.8}, 196.8},
    };
    double number = 0;
    for (const HeaderCase &c : cases) {
        ++number;
        const std::initializer_list<V> header = {
            {"Serie", s("A")}, {"Cliente", c.cliente}, {"Base1", 100.0}, {"Base2", 50.0}, {"Base3", 20.0},
            {"Iva1", 21.0},    {"Iva2", 10.0},         {"Iva3", 4.0},    {"Re1", 5.2},     {"Re2", 1.4},
            {"Re3", 0.5}};
        // The same header goes into a delivery note and an invoice; the case number is then
        // written in a separate edit and post, so each case has its own document number.
        add(*dm->alb, header);
        dm->alb->edit();
        dm->alb->field(QStringLiteral("Albaran")).setValue(number);
        dm->alb->post();
        add(*dm->fcli, header);
        dm->fcli->edit();
        dm->fcli->field(QStringLiteral("Factura")).setValue(number);
        dm->fcli->post();
        // Both document kinds must compute the same amounts from the same header.
        for (DataSet *ds : {static_cast<DataSet *>(dm->alb), static_cast<DataSet *>(dm->fcli)}) {
            SCOPED_TRACE(std::string(c.what) + " / " + ds->objectName().toStdString());
            EXPECT_DOUBLE_EQ(f(*ds, "tbase"), 170.0);
            for (int k = 0; k < 3; ++k) {
                const std::string n = std::to_string(k + 1);
                EXPECT_NEAR(f(*ds, ("iiva" + n).c_str()), c.iiva[k], 1e-9) << k;
                EXPECT_NEAR(f(*ds, ("ire" + n).c_str()), c.ire[k], 1e-9) << k;
                EXPECT_NEAR(f(*ds, ("total" + n).c_str()), c.total[k], 1e-9) << k;
            }
            EXPECT_NEAR(f(*ds, "total"), c.sum, 1e-9);
        }
    }
}

TEST_P(CalcFields, BandAmountsOfSalesAndPurchaseHeadersAreRoundedToCents)
{
    // bases whose VAT and surcharge fall between cents
    add(*dm->alumnos, {{"Codigo", 3.0}, {"Nombre", s("RECARGO")}, {"Iva", s("R")}});
    const std::initializer_list<V> header = {{"Serie", s("A")}, {"Cliente", 3.0}, {"Base1", 33.33}, {"Base2", 10.05},
                                             {"Base3", 0.07},   {"Iva1", 21.0},   {"Iva2", 10.0},   {"Iva3", 4.0},
                                             {"Re1", 5.2},      {"Re2", 1.4},     {"Re3", 0.5}};
    add(*dm->alb, header);
    add(*dm->fcli, header);
    //                 iva          re           band total
    // band 1: 33.33 -> 6.9993=7.00, 1.73316=1.73, 42.06
    // band 2: 10.05 -> 1.005=1.01,  0.1407=0.14,  11.20
    // band 3:  0.07 -> 0.0028=0.00, 0.00035=0.00, 0.07
    const double iiva[3] = {7.0, 1.01, 0.0}, ire[3] = {1.73, 0.14, 0.0}, tot[3] = {42.06, 11.2, 0.07};
    for (DataSet *ds : {static_cast<DataSet *>(dm->alb), static_cast<DataSet *>(dm->fcli)}) {
        SCOPED_TRACE(ds->objectName().toStdString());
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k + 1);
            EXPECT_NEAR(f(*ds, ("iiva" + n).c_str()), iiva[k], 1e-9) << k;
            EXPECT_NEAR(f(*ds, ("ire" + n).c_str()), ire[k], 1e-9) << k;
            EXPECT_NEAR(f(*ds, ("total" + n).c_str()), tot[k], 1e-9) << k;
        }
        // The grand total adds the rounded band totals: 42.06 + 11.20 + 0.07 = 53.33.
        EXPECT_NEAR(f(*ds, "total"), 53.33, 1e-9);
    }
    // A purchase header with the same bases and VAT rates: its band totals leave the surcharge
    // out, so each one is the sales band total less that band's surcharge.
    add(*dm->com, {{"Proveedor", 1.0}, {"Albaran", s("C9")}, {"Base1", 33.33}, {"Iva1", 21.0}, {"Base2", 10.05},
                   {"Iva2", 10.0}, {"Base3", 0.07}, {"Iva3", 4.0}});
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        EXPECT_NEAR(f(*dm->com, ("iiva" + n).c_str()), iiva[k], 1e-9) << k;
        EXPECT_NEAR(f(*dm->com, ("total" + n).c_str()), tot[k] - ire[k], 1e-9) << k;
    }
    // 53.33 − 1.73 − 0.14 = 51.46.
    EXPECT_NEAR(f(*dm->com, "total"), 51.46, 1e-9);
}

TEST_P(CalcFields, InvoiceCollectionAndMargin)
{
    // Base 100 at 21 % gives a total of 121; acobrar is the total less the advance, 121 − 21 =
    // 100; pendiente subtracts the collection, 100 − 50 = 50; tpc is the margin over the base, 25
    // / 100 = 25 %.
    add(*dm->fcli, {{"Serie", s("A")}, {"Factura", 1.0}, {"Base1", 100.0}, {"Iva1", 21.0}, {"Anticipo", 21.0},
                    {"Icobro1", 50.0}, {"Benef", 25.0}});
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "total"), 121.0);
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "acobrar"), 100.0);
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "pendiente"), 50.0);
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "tpc"), 25.0);
    EXPECT_EQ(dm->fcli->field(QStringLiteral("total")).displayText(), QStringLiteral("121,00"));
    add(*dm->fcli, {{"Serie", s("A")}, {"Factura", 2.0}, {"Benef", 5.0}});
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "tpc"), 0.0); // no taxable base
    // both collections count against what is to be collected
    add(*dm->fcli, {{"Serie", s("A")}, {"Factura", 3.0}, {"Base1", 100.0}, {"Iva1", 21.0}, {"Anticipo", 21.0},
                    {"Icobro1", 50.0}, {"Icobro2", 30.25}});
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "acobrar"), 100.0);
    // 100 − 50 − 30.25 = 19.75.
    EXPECT_DOUBLE_EQ(f(*dm->fcli, "pendiente"), 19.75);
}

TEST_P(CalcFields, SalesLinesOfTheCurrentInvoiceNote)
{
    // invoice A/1 with its delivery note A/10 and the note's lines
    add(*dm->alb, {{"Serie", s("A")}, {"Albaran", 10.0}, {"Serief", s("A")}, {"Factura", 1.0}});
    // The net price is 9.99 less 10 % = 8.991, kept as 8.99; the amount is 3 × 8.99 = 26.97 and
    // the cost is 3 × 5 = 15.
    add(*dm->lalb, {{"Numlin", 1.0}, {"Precio", 9.99}, {"Dto", 10}, {"Cantidad", 3.0}, {"Pcoste", 5.0}});
    add(*dm->lalb, {{"Numlin", 2.0}, {"Precio", 4.0}, {"Cantidad", 0.0}, {"Pcoste", 1.0}});
    add(*dm->fcli, {{"Serie", s("A")}, {"Factura", 1.0}});
    // A line's key is the series, the note number and the line number.
    ASSERT_TRUE(dm->lalb->findKey({s("A"), 10.0, 1.0}));
    EXPECT_DOUBLE_EQ(f(*dm->lalb, "pneto"), 8.99);
    EXPECT_DOUBLE_EQ(f(*dm->lalb, "importe"), 26.97);
    EXPECT_DOUBLE_EQ(f(*dm->lalb, "impcoste"), 15.0);

    ASSERT_TRUE(dm->fcli->findKey({s("A"), 1.0}));
    // With invoice A/1 current, alb1 holds the one note that names it in Serief and Factura, and
    // lalb1 holds that note's two lines.
    ASSERT_EQ(dm->alb1->recordCount(), 1);
    ASSERT_EQ(dm->lalb1->recordCount(), 2);
    dm->lalb1->first();
    EXPECT_DOUBLE_EQ(f(*dm->lalb1, "importe"), 26.97);
    EXPECT_DOUBLE_EQ(f(*dm->lalb1, "tpc"), 44.38); // (26.97 - 15) / 26.97
    dm->lalb1->next();
    EXPECT_DOUBLE_EQ(f(*dm->lalb1, "importe"), 0.0);
    EXPECT_TRUE(isBlank(*dm->lalb1, "tpc")); // no amount, no margin
}

TEST_P(CalcFields, PurchaseDocuments)
{
    add(*dm->com, {{"Proveedor", 1.0}, {"Albaran", s("C1")}, {"Base1", 100.0}, {"Iva1", 21.0}, {"Base3", 10.0},
                   {"Iva3", 4.0}, {"Re1", 5.2}});
    // tbase is 100 + 10; the VAT is 21 and 10 × 4 % = 0.4; the total is 110 + 21.4 = 131.4.
    EXPECT_DOUBLE_EQ(f(*dm->com, "tbase"), 110.0);
    EXPECT_DOUBLE_EQ(f(*dm->com, "iiva1"), 21.0);
    EXPECT_DOUBLE_EQ(f(*dm->com, "iiva3"), 0.4);
    EXPECT_DOUBLE_EQ(f(*dm->com, "total"), 131.4); // the stored surcharge rates take no part

    add(*dm->lcom, {{"Numlin", 1.0}, {"Cantidad", 3.0}, {"Precio", 10.0}, {"Pcoste", 7.0}});
    EXPECT_DOUBLE_EQ(f(*dm->lcom, "importe"), 21.0); // no discount: from the cost
    add(*dm->lcom, {{"Numlin", 2.0}, {"Cantidad", 3.0}, {"Precio", 10.0}, {"Pcoste", 7.0}, {"Dto", 5.0}});
    EXPECT_DOUBLE_EQ(f(*dm->lcom, "importe"), 28.5); // with a discount: from the price

    add(*dm->fpro, {{"PROVEEDOR", 1.0}, {"FACTURA", s("F1")}, {"Base1", 600.0}, {"Base2", 400.0},
                    {"Retencion", 15.0}});
    // With no VAT amounts entered toti is 0; the 15 % withholding takes 150 from the 1000 of
    // bases, which leaves 850.
    EXPECT_DOUBLE_EQ(f(*dm->fpro, "totb"), 1000.0);
    EXPECT_DOUBLE_EQ(f(*dm->fpro, "toti"), 0.0);
    EXPECT_DOUBLE_EQ(f(*dm->fpro, "iretencion"), 150.0);
    EXPECT_DOUBLE_EQ(f(*dm->fpro, "totalfra"), 850.0);
    add(*dm->fpro, {{"PROVEEDOR", 1.0}, {"FACTURA", s("F2")}, {"Base1", 100.0}, {"Cuotai1", 21.0},
                    {"Cuotar1", 5.2}, {"Baseexe", 3.0}});
    // 100 + 21 + 5.2 + 3 = 129.2: the VAT and surcharge amounts and the exempt base are added as
    // entered, and no withholding is set.
    EXPECT_DOUBLE_EQ(f(*dm->fpro, "totalfra"), 129.2);
}

TEST_P(CalcFields, ArticlePriceWithVatCashBookNamesAndOrderStock)
{
    // the seeded rates: normal 21, reduced 10, super-reduced 4
    add(*dm->art, {{"Ref", s("R")}, {"Iva", s("R")}, {"Pventa", 10.0}, {"Cstock", s("S")}, {"Stock", 5.0}});
    // Rate R (10 %) on 10 gives 11; rate N (21 %) on 9.99 gives 12.0879, rounded to 12.09; an
    // article without a rate has no price with VAT.
    EXPECT_DOUBLE_EQ(f(*dm->art, "priva"), 11.0);
    add(*dm->art, {{"Ref", s("N")}, {"Iva", s("N")}, {"Pventa", 9.99}});
    EXPECT_DOUBLE_EQ(f(*dm->art, "priva"), 12.09);
    add(*dm->art, {{"Ref", s("X")}, {"Pventa", 10.0}});
    EXPECT_TRUE(isBlank(*dm->art, "priva"));

    add(*dm->alumnos, {{"Codigo", 12.0}, {"Nombre", s("MARÍA PEÑA")}});
    add(*dm->cta, {{"CODIGO", s("629000")}, {"NOMBRE", s("OTROS GASTOS")}});
    // One cash-book line: the account type, the account code, and the expected account name.
    struct Line {
        const char *tipocta;
        const char *cuenta;
        const char *nomcta; // nullptr: unset
    };
    // With type A or C the name comes from the member table (430012 finds member 12), with O from
    // the accounts table by the whole code. An account that matches nothing gives empty text, one
    // with letters gives a blank field, and an empty type gives empty text.
    const Line lines[] = {
        {"A", "430012", "MARÍA PEÑA"}, {"C", "430012", "MARÍA PEÑA"}, {"O", "629000", "OTROS GASTOS"},
        {"A", "430099", ""},           {"O", "999", ""},              {"A", "43AB", nullptr},
        {"", "430012", ""},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(std::string(l.tipocta) + " " + l.cuenta);
        dm->caixa->append();
        dm->caixa->field(QStringLiteral("Fecha")).setValue(QDate(2024, 5, 2));
        dm->caixa->field(QStringLiteral("Tipocta")).setValue(QString::fromLatin1(l.tipocta));
        dm->caixa->field(QStringLiteral("Cuenta")).setValue(QString::fromLatin1(l.cuenta));
        dm->caixa->post();
        if (l.nomcta)
            EXPECT_EQ(dm->caixa->field(QStringLiteral("nomcta")).asString(), s(l.nomcta));
        else
            EXPECT_TRUE(isBlank(*dm->caixa, "nomcta"));
    }

    // tmpped is opened here, before any rows are added to it.
    dm->tmpped->open();
    const int artPos = dm->art->recNo();
    add(*dm->tmpped, {{"Ref", s("R")}, {"Cantidad", 1.0}});
    // cstock and stock come from the article with that Ref; an unknown Ref gives N and 0 rather
    // than blank fields, and neither lookup moves the shared article cursor.
    EXPECT_EQ(dm->tmpped->field(QStringLiteral("cstock")).asString(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(f(*dm->tmpped, "stock"), 5.0);
    add(*dm->tmpped, {{"Ref", s("NADA")}, {"Cantidad", 1.0}});
    EXPECT_EQ(dm->tmpped->field(QStringLiteral("cstock")).asString(), QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(f(*dm->tmpped, "stock"), 0.0);
    EXPECT_EQ(dm->art->recNo(), artPos);
}

KESTROVA_ENGINES(CalcFields);

} // namespace
