// A statement read once, front to back, as plain values (the sales statistics read a year
// of lines this way), on SQLite and on PostgreSQL: values as the datasets read them, and
// parameters bound as a Query binds them.

#include "db_fixture.h"
#include "engine/errors.h"
#include "engine/query.h"

using namespace engine;

namespace {

class Reader : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("lineas.db"))
                  .flt(QStringLiteral("Numero"))
                  .str(QStringLiteral("Ref"), 13)
                  .date(QStringLiteral("Fecha"))
                  .flt(QStringLiteral("Precio"))
                  .key({QStringLiteral("Numero")}));
    }
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        Table t(*db_, QStringLiteral("lineas.db"));
        t.open();
        const QList<std::tuple<double, QString, QDate, QVariant>> rows{
            {1, QStringLiteral("MAÑANA"), QDate(2025, 1, 31), 9.99},
            {2, QString(), QDate(2025, 2, 1), QVariant()}, // blank reference and price
            {3, QStringLiteral("10"), QDate(), -1234.5}};
        for (const auto &[n, ref, date, price] : rows) {
            t.append();
            t.field(QStringLiteral("Numero")).setValue(n);
            t.field(QStringLiteral("Ref")).setValue(ref);
            t.field(QStringLiteral("Fecha")).setValue(date);
            t.field(QStringLiteral("Precio")).setValue(price);
            t.post();
        }
    }
    QString sqlName() { return db_->quote(db_->tableDef(QStringLiteral("lineas.db")).sqlName); }

    // The numbers of the rows the condition selects, in number order.
    QList<int> numbers(const QString &where, const QList<QPair<QString, QVariant>> &params)
    {
        RowReader r(*db_, QStringLiteral("select \"Numero\" from %1 where %2 order by \"Numero\"").arg(sqlName(), where), params);
        QList<int> out;
        while (r.next())
            out << int(r.number(0));
        return out;
    }
};

TEST_P(Reader, ReadsEachRowOnceWithBlankAsTheDatasetsReadIt)
{
    RowReader r(*db_, QStringLiteral("select \"Numero\", \"Ref\", \"Fecha\", \"Precio\" from %1 order by \"Numero\"").arg(sqlName()));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.number(0), 1);
    EXPECT_EQ(r.text(1), QStringLiteral("MAÑANA"));
    EXPECT_EQ(r.date(2), QDate(2025, 1, 31));
    EXPECT_EQ(r.number(3), 9.99);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(1), QString());
    EXPECT_EQ(r.number(3), 0);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(1), QStringLiteral("10"));
    EXPECT_FALSE(r.date(2).isValid());
    EXPECT_EQ(r.number(3), -1234.5);
    EXPECT_EQ(r.text(3), QStringLiteral("-1234.5")) << "a number asked for as text";
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.next()) << "past the end stays there";
}

TEST_P(Reader, ParametersAreBoundAsAQueryBindsThem)
{
    const struct {
        const char *name;
        QString where;
        QList<QPair<QString, QVariant>> params;
        QList<int> want;
    } cases[] = {
        {"dates", QStringLiteral("\"Fecha\" >= :d1 and \"Fecha\" <= :d2"),
         {{QStringLiteral(":d1"), QDate(2025, 1, 31)}, {QStringLiteral(":d2"), QDate(2025, 2, 1)}}, {1, 2}},
        {"text", QStringLiteral("\"Ref\" = :r"), {{QStringLiteral(":r"), QStringLiteral("MAÑANA")}}, {1}},
        {"a range of texts", QStringLiteral("\"Ref\" >= :r1 and \"Ref\" <= :r2"),
         {{QStringLiteral(":r1"), QStringLiteral("0")}, {QStringLiteral(":r2"), QStringLiteral("9999")}}, {3}},
        {"whole and fractional numbers", QStringLiteral("\"Numero\" >= :n and \"Precio\" < :p"),
         {{QStringLiteral(":n"), 2}, {QStringLiteral(":p"), 9.98}}, {3}},
        // a null text is NULL, which equals nothing, not the empty text
        {"a null text", QStringLiteral("coalesce(\"Ref\", 'x') = coalesce(:r, 'x')"), {{QStringLiteral(":r"), QString()}}, {2}},
        {"a blank value", QStringLiteral("coalesce(\"Precio\", 0) = coalesce(:p, 0)"), {{QStringLiteral(":p"), QVariant()}}, {2}},
        // a text that would end a literal is a value, never SQL
        {"quotes", QStringLiteral("\"Ref\" = :r"), {{QStringLiteral(":r"), QStringLiteral("x' or '1'='1")}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbers(c.where, c.params), c.want);
    }
}

TEST_P(Reader, AFaultyStatementIsADbErrorAndTheConnectionGoesOn)
{
    EXPECT_THROW(RowReader(*db_, QStringLiteral("select \"Numero\" from \"no_existe\"")), DbError);
    // two readers one after the other on the same connection
    EXPECT_EQ(numbers(QStringLiteral("\"Numero\" > :n"), {{QStringLiteral(":n"), 1}}), (QList<int>{2, 3}));
    EXPECT_EQ(numbers(QStringLiteral("\"Numero\" < :n"), {{QStringLiteral(":n"), 3}}), (QList<int>{1, 2}));
}

KESTROVA_ENGINES(Reader);

} // namespace
