// The sales statistics: per article (summary or per member), per member, article, price
// and discount, and the per-member lines of an article printed under its heading.

#include "dm_fixture.h"
#include "reports/predefined/salesstatsdlgs.h"

#include <QCheckBox>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <functional>
#include <random>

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

    // Each statistic's work table against a plain grouped SELECT of January's lines, the
    // sums gathered either way.
    void expectPlainSums();

    // The work table whole, every value to the last bit, in key order.
    QStringList workTable()
    {
        QSqlQuery s(db_->sql());
        EXPECT_TRUE(s.exec(QStringLiteral("SELECT \"Ref\", \"Concepto\", \"Cliente\", \"Precio\", \"Dto1\", \"Unidades\", \"Importe\" "
                                          "FROM %1 ORDER BY 1, 3, 4, 5")
                               .arg(db_->quote(db_->tableDef(QStringLiteral("tmpven.db")).sqlName))));
        QStringList out;
        while (s.next()) {
            QStringList row;
            for (int i = 0; i < 7; ++i) {
                const QVariant v = s.value(i);
                row << (v.isNull() ? QStringLiteral("-") : i < 2 ? v.toString() : QString::number(v.toDouble(), 'g', 17));
            }
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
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
    // January's sales spread over many members, articles, prices and discounts: most
    // sums of one line, some of several
    for (int m = 11; m <= 60; ++m)
        addRow(dm().alumnos, {{"Codigo", double(m)}, {"Nombre", QStringLiteral("SOCIO %1").arg(m)}});
    std::mt19937 rng(7);
    for (int n = 0; n < 60; ++n) {
        note(200 + n, 11 + rng() % 50, QDate(2024, 1, 1 + int(rng() % 31)));
        for (int l = 1; l <= 1 + int(rng() % 6); ++l) {
            const std::string ref = std::to_string(20 + rng() % 40);
            line(200 + n, l, ref.c_str(), rng() % 8 == 0 ? 0.5 : 1 + rng() % 3, (100 + rng() % 5000) / 100.0, rng() % 3 ? 0 : 5 * (rng() % 5));
        }
    }
    {
        SCOPED_TRACE("sales spread over many members and articles");
        expectPlainSums();
    }
}

// The amounts the server sums are the program's to the last bit: lines whose amount lands
// on a half round away from zero on their decimal value (2,675 is 2,68 though its double is
// below it), returns, halves of a unit, blank figures; the description and member are those
// of the first line by date, series, note and line number; long references and
// descriptions are cut to the work table's widths. Both gatherings leave the same table.
TEST_P(SalesStats, TheServerGathersTheSumsTheProgramGathers)
{
    note(30, 9, QDate(2024, 1, 5));
    note(31, 10, QDate(2024, 1, 6));
    addRow(dm().alb, {{"Serie", QStringLiteral("B")}, {"Albaran", 1.0}, {"Cliente", 10.0}, {"Fecha", QDate(2024, 1, 5)}});
    const struct {
        const char *ref;
        double qty, price, dto;
        qint64 cents; // the line's amount
    } lines[] = {
        {"50", 1, 2.675, 0, 268}, {"51", 1, 1.005, 0, 101}, {"52", 1, 0.05, 50, 2},    {"53", 0.5, 3.33, 0, 167},
        {"54", -1, 2.675, 0, -268}, {"55", 3, 10.10, 15, 2574}, {"56", 2, 4.35, 10, 782}, {"57", 7, 0.155, 0, 109},
    };
    double numlin = 1;
    for (const auto &l : lines)
        line(30, numlin++, l.ref, l.qty, l.price, l.dto);
    // the same articles on the next day, to another member
    for (const auto &l : lines)
        line(31, numlin++, l.ref, l.qty, l.price, l.dto);
    // one article's first line: note A/30's line 9, before its line 10, before note B/1
    addRow(dm().lalb, {{"Serie", QStringLiteral("B")}, {"Albaran", 1.0}, {"Numlin", 1.0}, {"Ref", QStringLiteral("58")},
                       {"Concepto", QStringLiteral("SERIE B")}, {"Cantidad", 1.0}, {"Precio", 1.0}, {"Dto", 0.0}});
    addRow(dm().lalb, {{"Serie", QStringLiteral("A")}, {"Albaran", 30.0}, {"Numlin", 10.0}, {"Ref", QStringLiteral("58")},
                       {"Concepto", QStringLiteral("LINEA DIEZ")}, {"Cantidad", 1.0}, {"Precio", 1.0}, {"Dto", 0.0}});
    addRow(dm().lalb, {{"Serie", QStringLiteral("A")}, {"Albaran", 30.0}, {"Numlin", 9.0}, {"Ref", QStringLiteral("58")},
                       {"Concepto", QStringLiteral("LINEA NUEVE")}, {"Cantidad", 1.0}, {"Precio", 1.0}, {"Dto", 0.0}});
    // blank figures, a reference of 15 characters and a description of 60
    addRow(dm().lalb, {{"Serie", QStringLiteral("A")}, {"Albaran", 31.0}, {"Numlin", 50.0}, {"Ref", QStringLiteral("590000000000001")},
                       {"Concepto", QStringLiteral("D").repeated(60)}});

    engine::Table t(*db_, QStringLiteral("tmpven.db"));
    SalesRange all = january();
    all.memberFrom = 0;
    all.memberTo = 999;
    const struct {
        const char *name;
        std::function<int(SalesGathering)> fill;
    } cases[] = {
        {"summary", [&](SalesGathering how) { return fillSalesByArticle(*db_, t, january(), true, how); }},
        {"per member", [&](SalesGathering how) { return fillSalesByArticle(*db_, t, january(), false, how); }},
        {"by member", [&](SalesGathering how) { return fillSalesByMember(*db_, t, all, how); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.fill(SalesGathering::InProgram);
        const QStringList program = workTable();
        EXPECT_EQ(c.fill(SalesGathering::Best), n);
        EXPECT_EQ(workTable(), program);
    }

    fillSalesByArticle(*db_, t, january(), true);
    for (const auto &l : lines) {
        SCOPED_TRACE(l.ref);
        ASSERT_TRUE(t.findKey({QString::fromLatin1(l.ref)}));
        EXPECT_EQ(std::llround(t.field(QStringLiteral("Importe")).asFloat() * 100), 2 * l.cents);
        EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Unidades")).asFloat(), 2 * l.qty);
    }
    ASSERT_TRUE(t.findKey({QStringLiteral("58")}));
    EXPECT_EQ(t.field(QStringLiteral("Concepto")).asString(), QStringLiteral("LINEA NUEVE"));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Cliente")).asFloat(), 9);
    ASSERT_TRUE(t.findKey({QStringLiteral("5900000000000")}));
    EXPECT_EQ(t.field(QStringLiteral("Concepto")).asString(), QStringLiteral("D").repeated(50));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Importe")).asFloat(), 0);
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
    for (SalesGathering how : {SalesGathering::Best, SalesGathering::InProgram}) {
    SCOPED_TRACE(how == SalesGathering::Best ? "gathered the best way for the engine" : "gathered by the program");
    const struct {
        const char *name;
        std::function<int()> fill;
        QString groups, keys;
    } cases[] = {
        {"summary", [&] { return fillSalesByArticle(*db_, t, january(), true, how); }, QStringLiteral("l.\"Ref\""), QStringLiteral("\"Ref\"")},
        {"per member", [&] { return fillSalesByArticle(*db_, t, january(), false, how); }, QStringLiteral("l.\"Ref\", a.\"Cliente\""),
         QStringLiteral("\"Ref\", \"Cliente\"")},
        {"by member", [&] { return fillSalesByMember(*db_, t, all, how); },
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
}

KESTROVA_ENGINES(SalesStats);

} // namespace
