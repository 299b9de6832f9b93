// The sales statistics: per article (summary or per member), per member, article, price
// and discount, and the per-member lines of an article printed under its heading.

#include "dm_fixture.h"
#include "reports/predefined/salesstatsdlgs.h"

#include <QCheckBox>

using namespace reports;
using namespace reporttest;

namespace {

class SalesStats : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        addRow(dm().alumnos, {{"Codigo", 9.0}, {"Nombre", QStringLiteral("NUEVE SOCIO")}});
        addRow(dm().alumnos, {{"Codigo", 10.0}, {"Nombre", QStringLiteral("DIEZ SOCIO")}});
        addRow(dm().cli, {{"CODIGO", 10.0}, {"NOMBRE", QStringLiteral("DIEZ CLIENTE")}});
        addRow(dm().art, {{"Ref", QStringLiteral("10")}, {"Nombre", QStringLiteral("DIEZ")}});
        addRow(dm().art, {{"Ref", QStringLiteral("9")}, {"Nombre", QStringLiteral("NUEVE")}});
        note(1, 9, QDate(2024, 1, 1));
        note(2, 10, QDate(2024, 1, 31));
        note(3, 10, QDate(2024, 2, 1)); // after the period
        line(1, 1, "10", 3, 9.99, 10);
        line(1, 2, "10", 1, 9.99, 10);
        line(2, 1, "10", 2, 9.99, 10);
        line(2, 2, "10", 1, 9.99, 0); // another discount
        line(2, 3, "9", 5, 2, 0);
        line(3, 1, "10", 100, 1, 0);
    }

    void note(double number, double member, const QDate &d)
    {
        addRow(dm().alb, {{"Serie", QStringLiteral("A")}, {"Albaran", number}, {"Cliente", member}, {"Fecha", d}});
    }

    void line(double note, double n, const char *ref, double qty, double price, double dto)
    {
        addRow(dm().lalb, {{"Serie", QStringLiteral("A")}, {"Albaran", note}, {"Numlin", n}, {"Ref", QString::fromLatin1(ref)},
                           {"Concepto", QStringLiteral("ARTICULO ") + QString::fromLatin1(ref)}, {"Cantidad", qty},
                           {"Precio", price}, {"Dto", dto}});
    }

    SalesRange january() const { return {QDate(2024, 1, 1), QDate(2024, 1, 31), QStringLiteral("1"), QStringLiteral("99")}; }

    engine::Table tmpven() { return engine::Table(*db_, QStringLiteral("tmpven.db")); }
};

TEST_P(SalesStats, ByArticleSummaryAndPerMember)
{
    engine::Table t(*db_, QStringLiteral("tmpven.db"));
    // price 9,99 less 10 % is 8,99; x 3 = 26,97
    EXPECT_EQ(fillSalesByArticle(*db_, t, january(), true), 2);
    ASSERT_TRUE(t.findKey({QStringLiteral("10")}));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Unidades")).asFloat(), 7);
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Importe")).asFloat(), 26.97 + 8.99 + 17.98 + 9.99);
    // "10" sorts before "9": references compare as texts
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("Ref")).asString(), QStringLiteral("10"));

    EXPECT_EQ(fillSalesByArticle(*db_, t, january(), false), 3);
    t.setIndexName(QStringLiteral("art"));
    ASSERT_TRUE(t.findKey({QStringLiteral("10"), 9.0}));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Importe")).asFloat(), 35.96);
    ASSERT_TRUE(t.findKey({QStringLiteral("10"), 10.0}));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Unidades")).asFloat(), 3);
}

TEST_P(SalesStats, ByMemberSplitsOnPriceAndDiscount)
{
    engine::Table t(*db_, QStringLiteral("tmpven.db"));
    SalesRange r = january();
    r.memberFrom = 10;
    r.memberTo = 10;
    EXPECT_EQ(fillSalesByMember(*db_, t, r), 3);
    t.setIndexName(QStringLiteral("cli"));
    ASSERT_TRUE(t.findKey({10.0, QStringLiteral("10"), 9.99, 10.0}));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Importe")).asFloat(), 17.98);
    ASSERT_TRUE(t.findKey({10.0, QStringLiteral("10"), 9.99, 0.0}));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Importe")).asFloat(), 9.99);
    EXPECT_FALSE(t.findKey({9.0, QStringLiteral("10"), 9.99, 10.0}));
}

TEST_P(SalesStats, ThePrintoutNamesMembersAndListsThemUnderTheArticle)
{
    Tdlgvenart dlg;
    dlg.desdefecha()->setDate(QDate(2024, 1, 1));
    dlg.hastafecha()->setDate(QDate(2024, 1, 31));
    ASSERT_TRUE(dlg.imprimirClick());
    QString text = documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
    // a member and a customer share the code 10: the member's name
    EXPECT_TRUE(text.contains(QStringLiteral("DIEZ SOCIO")));
    EXPECT_TRUE(text.contains(QStringLiteral("NUEVE SOCIO")));
    EXPECT_FALSE(text.contains(QStringLiteral("DIEZ CLIENTE")));
    EXPECT_TRUE(text.contains(QStringLiteral("63,93")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total General")));
    dlg.resumen->setChecked(true);
    ASSERT_TRUE(dlg.imprimirClick());
    text = documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
    EXPECT_FALSE(text.contains(QStringLiteral("DIEZ SOCIO")));
    EXPECT_TRUE(text.contains(QStringLiteral("ARTICULO 10")));
    EXPECT_TRUE(text.contains(QStringLiteral("73,93")));

    Tdlgventarticli bymember;
    bymember.desdefecha()->setDate(QDate(2024, 1, 1));
    bymember.hastafecha()->setDate(QDate(2024, 1, 31));
    ASSERT_TRUE(bymember.imprimirClick());
    text = documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
    EXPECT_TRUE(text.contains(QStringLiteral("Ventas de artículos por cliente")));
    EXPECT_EQ(text.count(QStringLiteral("Total Cliente")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("DIEZ SOCIO")));
}

KESTROVA_ENGINES(SalesStats);

} // namespace
