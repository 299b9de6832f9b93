// The sales statistics: per article (summary or per member), per member, article, price
// and discount, and the per-member lines of an article printed under its heading.

#include "dm_fixture.h"
#include "reports/predefined/salesstatsdlgs.h"

#include <QCheckBox>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <functional>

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

    // Each statistic's work table against a plain grouped SELECT of January's lines.
    void expectPlainSums();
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

// The work table holds what a plain grouped SELECT of the period's lines sums, whatever
// order the lines are read in; the description is the one of the article's first line by
// date, note and line number. A period that holds most of the notes is read straight
// through the lines, a short one of a long history note by note: both the same.
TEST_P(SalesStats, TheWorkTableHoldsThePlainGroupedSums)
{
    // written last, yet the first lines of the period: note 0 of the 1st of January
    note(0, 9, QDate(2024, 1, 1));
    addRow(dm().lalb, {{"Serie", QStringLiteral("A")}, {"Albaran", 0.0}, {"Numlin", 2.0}, {"Ref", QStringLiteral("10")},
                       {"Concepto", QStringLiteral("PRIMERA VENTA")}, {"Cantidad", 2.0}, {"Precio", 9.99}, {"Dto", 10.0}});
    line(0, 5, "9", 1, 3.35, 20);
    line(2, 4, "10", 4, 9.99, 10);
    // a note of no series, and a line of no series, pair up in neither reading
    addRow(dm().alb, {{"Serie", QString()}, {"Albaran", 7.0}, {"Cliente", 9.0}, {"Fecha", QDate(2024, 1, 2)}});
    addRow(dm().lalb, {{"Serie", QString()}, {"Albaran", 7.0}, {"Numlin", 1.0}, {"Ref", QStringLiteral("10")},
                       {"Concepto", QStringLiteral("SIN SERIE")}, {"Cantidad", 50.0}, {"Precio", 1.0}, {"Dto", 0.0}});
    {
        SCOPED_TRACE("most of the notes in the period");
        expectPlainSums();
    }
    // two years of notes before it, each with lines of the same articles
    for (int n = 0; n < 24; ++n) {
        note(100 + n, n % 2 ? 9 : 10, QDate(2022, 1, 1).addMonths(n));
        line(100 + n, 1, "10", 1 + n, 9.99, 10);
        line(100 + n, 2, "9", 2, 1.5, 0);
    }
    {
        SCOPED_TRACE("a short period of a long history");
        expectPlainSums();
    }
}

void SalesStats::expectPlainSums()
{
    const auto q = [&](const char *file) { return db_->quote(db_->tableDef(QString::fromLatin1(file)).sqlName); };
    const QString amount = QStringLiteral("ROUND(CAST((l.\"Precio\" - ROUND(CAST(l.\"Dto\" * l.\"Precio\" / 100.0 AS NUMERIC), 2)) "
                                          "* l.\"Cantidad\" AS NUMERIC), 2)");
    const auto plain = [&](const QString &groups, const QString &keys) {
        QSqlQuery s(db_->sql());
        EXPECT_TRUE(s.exec(QStringLiteral("SELECT %1, SUM(l.\"Cantidad\"), SUM(%2) FROM %3 l JOIN %4 a ON a.\"Serie\" = l.\"Serie\" "
                                          "AND a.\"Albaran\" = l.\"Albaran\" WHERE a.\"Fecha\" >= '2024-01-01' "
                                          "AND a.\"Fecha\" <= '2024-01-31' GROUP BY %1 ORDER BY %1")
                               .arg(groups, amount, q("linalb.DB"), q("cabalb.DB"))))
            << s.lastError().text().toStdString();
        QStringList out;
        const int n = int(keys.count(QLatin1Char(',')) + 1);
        while (s.next()) {
            QStringList row;
            for (int i = 0; i < n; ++i)
                row << s.value(i).toString();
            out << row.join(QLatin1Char('|')) + QStringLiteral(" %1 %2").arg(s.value(n).toDouble()).arg(std::llround(s.value(n + 1).toDouble() * 100));
        }
        return out;
    };
    const auto held = [&](const QString &keys) {
        QSqlQuery s(db_->sql());
        EXPECT_TRUE(s.exec(QStringLiteral("SELECT %1, \"Unidades\", \"Importe\" FROM %2 ORDER BY %1").arg(keys, q("tmpven.db"))));
        QStringList out;
        const int n = int(keys.count(QLatin1Char(',')) + 1);
        while (s.next()) {
            QStringList row;
            for (int i = 0; i < n; ++i)
                row << s.value(i).toString();
            out << row.join(QLatin1Char('|')) + QStringLiteral(" %1 %2").arg(s.value(n).toDouble()).arg(std::llround(s.value(n + 1).toDouble() * 100));
        }
        return out;
    };

    engine::Table t(*db_, QStringLiteral("tmpven.db"));
    SalesRange all = january();
    all.memberFrom = 0;
    all.memberTo = 999;
    const struct {
        const char *name;
        std::function<int()> fill;
        QString groups, keys;
    } cases[] = {
        {"summary", [&] { return fillSalesByArticle(*db_, t, january(), true); }, QStringLiteral("l.\"Ref\""), QStringLiteral("\"Ref\"")},
        {"per member", [&] { return fillSalesByArticle(*db_, t, january(), false); }, QStringLiteral("l.\"Ref\", a.\"Cliente\""),
         QStringLiteral("\"Ref\", \"Cliente\"")},
        {"by member", [&] { return fillSalesByMember(*db_, t, all); },
         QStringLiteral("a.\"Cliente\", l.\"Ref\", l.\"Precio\", l.\"Dto\""), QStringLiteral("\"Cliente\", \"Ref\", \"Precio\", \"Dto1\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList want = plain(c.groups, c.keys);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_EQ(c.fill(), want.size());
        EXPECT_EQ(held(c.keys), want);
        t.setIndexName(QString());
        ASSERT_TRUE(t.locate(QStringList{QStringLiteral("Ref"), QStringLiteral("Cliente")}, {QStringLiteral("10"), 9.0}));
        EXPECT_EQ(t.field(QStringLiteral("Concepto")).asString(), QStringLiteral("PRIMERA VENTA"));
    }
}

KESTROVA_ENGINES(SalesStats);

} // namespace
