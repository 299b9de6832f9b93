// The indexes a table is created with agree with the order its views read in: walking any
// index both ways gives the rows in the view's order (blanks first in an ascending field,
// last in a descending one, the row id last), on PostgreSQL every statement of the window
// reads an index range instead of sorting the rows past its key, and an index left by an
// earlier version in another order is made again at start-up. On SQLite and on PostgreSQL.

#include "db_fixture.h"
#include "generated_receipts.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <optional>

using namespace engine;
using testutil::dateOf;
using testutil::nameOf;
using testutil::numeroOf;
using testutil::serieOf;

namespace {

constexpr int kRows = 20000;
// Rows a statement of the window may touch: a few of its pages, far fewer than the table.
constexpr int kPageBound = 600;

// -1, 0, 1 for two values of a field, blanks lowest.
template <class T>
int cmp(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

class IndexOrder : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(testutil::generatedReceiptsTable()
                  .key({QStringLiteral("Serie"), QStringLiteral("Numero")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")})
                  .descIndex(QStringLiteral("IFECHA"), {QStringLiteral("Fecha"), QStringLiteral("Numero")},
                             {QStringLiteral("Fecha")}));
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        testutil::fillGeneratedReceipts(*db_, pg(), kRows);
    }

    // The codes of the whole view in the order of the index, worked out from the rows.
    static QVector<int> expectedOrder(const QString &index)
    {
        QVector<int> codes(kRows);
        std::iota(codes.begin(), codes.end(), 1);
        std::sort(codes.begin(), codes.end(), [&](int a, int b) {
            int c = 0;
            if (index.isEmpty()) {
                c = cmp(serieOf(a), serieOf(b));
                if (c == 0)
                    c = cmp(numeroOf(a), numeroOf(b));
            } else if (index == QLatin1String("INOMBRE")) {
                c = cmp(nameOf(a), nameOf(b));
            } else { // the date high to low with its blanks last, then the number
                c = -cmp(dateOf(a), dateOf(b));
                if (c == 0)
                    c = cmp(numeroOf(a), numeroOf(b));
            }
            return c != 0 ? c < 0 : a < b; // the row id last
        });
        return codes;
    }

    static int code(Table &t) { return t[QStringLiteral("Codigo")].asInteger(); }

    // Every statement this connection prepared that orders rows, planned and run with values
    // of its parameters' types, must read no more than a few pages of rows: an index range in
    // the order asked for. Returns the plans that read more, with their statements.
    QStringList plansReadingPastThePage()
    {
        QSqlQuery list(db_->sql());
        EXPECT_TRUE(list.exec(QStringLiteral("SELECT name, statement, parameter_types::text[] FROM pg_prepared_statements "
                                             "WHERE statement LIKE '%ORDER BY%' AND statement LIKE '%recibos%'")));
        QStringList bad;
        int seen = 0;
        static const QRegularExpression rows(QStringLiteral("(?:actual time=\\S+ rows=|Rows Removed by Filter: )(\\d+)"));
        while (list.next()) {
            ++seen;
            const QString types = list.value(2).toString();
            QStringList values;
            for (QString t : types.mid(1, types.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                t.remove(QLatin1Char('"'));
                if (t == QLatin1String("double precision"))
                    values << QStringLiteral("10000"); // the middle of the numbers
                else if (t == QLatin1String("bigint") || t == QLatin1String("integer"))
                    values << QStringLiteral("64"); // a row id, a page's size, an offset
                else if (t == QLatin1String("text") || t == QLatin1String("character varying"))
                    values << QStringLiteral("'A'"); // before every name and the second series
                else if (t == QLatin1String("date"))
                    values << QStringLiteral("'2025-01-01'");
                else
                    ADD_FAILURE() << "a parameter of type " << t.toStdString();
            }
            QSqlQuery plan(db_->sql());
            const QString explain = QStringLiteral("EXPLAIN ANALYZE EXECUTE %1(%2)")
                                        .arg(list.value(0).toString(), values.join(QStringLiteral(", ")));
            if (!plan.exec(explain)) {
                bad << explain + QStringLiteral(": ") + plan.lastError().text();
                continue;
            }
            QString text;
            bool over = false;
            while (plan.next()) {
                const QString line = plan.value(0).toString();
                text += line + QLatin1Char('\n');
                for (auto m = rows.globalMatch(line); m.hasNext();)
                    if (m.next().captured(1).toInt() > kPageBound)
                        over = true;
                over = over || line.contains(QLatin1String("Seq Scan"));
            }
            if (over)
                bad << list.value(1).toString() + QLatin1Char('\n') + text;
        }
        EXPECT_GT(seen, 3) << "the window's statements were not found";
        return bad;
    }

    // Walks, jumps and searches in every order, as browsing and the long walks do.
    void browseEveryOrder()
    {
        Table t(*db_, QStringLiteral("recibos.db"));
        t.open();
        for (const QString index : {QString(), QStringLiteral("INOMBRE"), QStringLiteral("IFECHA")}) {
            t.setIndexName(index);
            for (int k = 0; k < 700 && !t.eof(); ++k)
                t.next();
            t.setRecNo(kRows / 2);
            for (int k = 0; k < 700 && !t.bof(); ++k)
                t.prior();
            t.last();
            for (int k = 0; k < 300; ++k)
                t.prior();
        }
        // a range of numbers in one series, walked from both of its ends
        t.setIndexName(QString());
        t.setRange({QStringLiteral("A"), 100}, {QStringLiteral("A"), 5000});
        t.last();
        for (int k = 0; k < 300; ++k)
            t.prior();
        t.first();
        for (int k = 0; k < 300; ++k)
            t.next();
        t.cancelRange();
        EXPECT_TRUE(t.findKey({QStringLiteral("A"), 10000}));
        t.findNearest({QStringLiteral("B")});
        t.setIndexName(QStringLiteral("INOMBRE"));
        t.findNearest({QStringLiteral("N105")});
        t.next();
        t.prior();
    }
};

TEST_P(IndexOrder, WalkingEveryIndexBothWaysGivesTheViewsOrder)
{
    Table t(*db_, QStringLiteral("recibos.db"));
    t.open();
    for (const QString index : {QString(), QStringLiteral("INOMBRE"), QStringLiteral("IFECHA")}) {
        SCOPED_TRACE(index.toStdString());
        const QVector<int> order = expectedOrder(index);
        t.setIndexName(index);
        int n = 0;
        for (t.first(); !t.eof(); t.next()) {
            ASSERT_LT(n, kRows);
            ASSERT_EQ(code(t), order[n]) << "forwards, at position " << n;
            ++n;
        }
        EXPECT_EQ(n, kRows);
        n = kRows - 1;
        for (t.last(); !t.bof(); t.prior()) {
            ASSERT_GE(n, 0);
            ASSERT_EQ(code(t), order[n]) << "backwards, at position " << n;
            --n;
        }
        EXPECT_EQ(n, -1);
        // from a row in the middle of the blank keys of a series, both ways
        const int mid = order.indexOf(23 * 46);
        ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), 23 * 46));
        for (int k = 0; k < 300 && mid + k < kRows && !t.eof(); ++k, t.next())
            ASSERT_EQ(code(t), order[mid + k]) << "forwards from the middle, step " << k;
        ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), 23 * 46));
        for (int k = 0; k < 300 && mid - k >= 0 && !t.bof(); ++k, t.prior())
            ASSERT_EQ(code(t), order[mid - k]) << "backwards from the middle, step " << k;
    }
}

TEST_P(IndexOrder, TheWindowsStatementsReadAnIndexRangeInTheViewsOrder)
{
    if (!pg())
        GTEST_SKIP() << "SQLite keeps the row id at the end of every index and sorts blanks first";
    browseEveryOrder();
    const QStringList bad = plansReadingPastThePage();
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral("\n")).toStdString();
}

// The indexes of an earlier version: on PostgreSQL the key without its twin in the views'
// order; on both a descending index made ascending.
TEST_P(IndexOrder, AnIndexOfAnEarlierVersionIsMadeAgainAtStartUp)
{
    if (pg()) {
        db_->execDirect(QStringLiteral("DROP INDEX \"recibos__pk\""));
        db_->execDirect(QStringLiteral("DROP INDEX \"recibos__pk_order\""));
        db_->execDirect(QStringLiteral("CREATE UNIQUE INDEX \"recibos__pk\" ON \"recibos\" (\"Serie\", \"Numero\")"));
        db_->execDirect(QStringLiteral("DROP INDEX \"recibos__ifecha\""));
        db_->execDirect(
            QStringLiteral("CREATE INDEX \"recibos__ifecha\" ON \"recibos\" (\"Fecha\" ASC NULLS FIRST, \"Numero\", \"__rid\")"));
    } else {
        db_->execDirect(QStringLiteral("DROP INDEX \"recibos__ifecha\""));
        db_->execDirect(QStringLiteral("CREATE INDEX \"recibos__ifecha\" ON \"recibos\" (\"Fecha\", \"Numero\")"));
    }
    db_ = connect(); // a start of this version

    auto definition = [&](const QString &index) {
        QSqlQuery q(db_->sql());
        q.prepare(pg() ? QStringLiteral("SELECT pg_get_indexdef(to_regclass(quote_ident(?)))")
                       : QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
        q.addBindValue(index);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    };
    if (pg()) {
        // the key stays in the engine's order, for plain statements ordered by it
        EXPECT_TRUE(definition(QStringLiteral("recibos__pk")).contains(QLatin1String("UNIQUE")));
        EXPECT_TRUE(definition(QStringLiteral("recibos__pk")).contains(QLatin1String("(\"Serie\", \"Numero\")")))
            << definition(QStringLiteral("recibos__pk")).toStdString();
        EXPECT_TRUE(definition(QStringLiteral("recibos__pk_order"))
                        .contains(QLatin1String("(\"Serie\" NULLS FIRST, \"Numero\" NULLS FIRST, __rid)")))
            << definition(QStringLiteral("recibos__pk_order")).toStdString();
        EXPECT_TRUE(definition(QStringLiteral("recibos__ifecha"))
                        .contains(QLatin1String("(\"Fecha\" DESC NULLS LAST, \"Numero\" NULLS FIRST, __rid)")))
            << definition(QStringLiteral("recibos__ifecha")).toStdString();
    } else {
        EXPECT_TRUE(definition(QStringLiteral("recibos__ifecha")).contains(QLatin1String("(\"Fecha\" DESC, \"Numero\")")))
            << definition(QStringLiteral("recibos__ifecha")).toStdString();
    }

    // The key still refuses a second row with the same series and number.
    Table t(*db_, QStringLiteral("recibos.db"));
    t.open();
    t.append();
    t[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    t[QStringLiteral("Numero")].setValue(1);
    try {
        t.post();
        ADD_FAILURE() << "a repeated key was stored";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::KeyViolation);
    }
    t.cancel();

    // A start that finds everything as declared changes nothing.
    const QString before = definition(QStringLiteral("recibos__ifecha"));
    db_ = connect();
    EXPECT_EQ(definition(QStringLiteral("recibos__ifecha")), before);

    if (pg()) {
        browseEveryOrder();
        const QStringList bad = plansReadingPastThePage();
        EXPECT_TRUE(bad.isEmpty()) << bad.join(QStringLiteral("\n")).toStdString();
    }
}

KESTROVA_ENGINES(IndexOrder);

} // namespace
