// Searches that read the rows around what they find: where the cursor lands, the rows on
// both sides of it, their values and positions, at both ends of the view, on blank and
// repeated keys, in ascending and descending orders, and on a table searched right after it
// was opened. Each case is checked against the whole view worked out from the
// rows. On SQLite and on PostgreSQL.

#include "db_fixture.h"
#include "engine/sortkey.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

using namespace engine;

namespace {

constexpr int kRows = 300;

// Row i (1..kRows, written in that order): names repeat about three times and every 40th is
// blank; series "A" mostly, "B" every 7th and blank every 60th; numbers repeat three times
// and every 45th is blank.
std::optional<QString> nameOf(int i)
{
    if (i % 40 == 0)
        return std::nullopt;
    return QStringLiteral("Socio %1").arg((i * 37) % 101, 3, 10, QLatin1Char('0'));
}

std::optional<QString> serieOf(int i)
{
    if (i % 60 == 0)
        return std::nullopt;
    return i % 7 == 0 ? QStringLiteral("B") : QStringLiteral("A");
}

std::optional<double> numeroOf(int i)
{
    if (i % 45 == 0)
        return std::nullopt;
    return double(i / 3);
}

double importeOf(int i) { return i * 1.25; }

// Blanks first, then by value.
template <typename T> int compareBlankFirst(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

// One order of the view: how a row compares with a (partial) key on the leading fields.
struct Order {
    const char *index;
    std::function<int(int row, const QVariantList &key)> compare;
};

std::optional<QString> text(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<double> number(const QVariant &v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); }

const Order kOrders[] = {
    {"INOMBRE",
     [](int i, const QVariantList &k) {
         const auto n = nameOf(i);
         return compareBlankFirst(n ? std::optional<QString>(nameSortKey(*n)) : std::nullopt,
                                  text(k[0]) ? std::optional<QString>(nameSortKey(*text(k[0]))) : std::nullopt);
     }},
    {"SERNUM",
     [](int i, const QVariantList &k) {
         const int c = compareBlankFirst(serieOf(i), text(k[0]));
         if (c != 0 || k.size() < 2)
             return c;
         return compareBlankFirst(numeroOf(i), number(k[1]));
     }},
    {"NUMD", // high to low, blanks last
     [](int i, const QVariantList &k) { return -compareBlankFirst(numeroOf(i), number(k[0])); }},
};

class SeekWindow : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("socios.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 30)
                  .str(QStringLiteral("Serie"), 1)
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Importe"))
                  .str(QStringLiteral("Notas"), 20)
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")})
                  .index(QStringLiteral("SERNUM"), {QStringLiteral("Serie"), QStringLiteral("Numero")})
                  .descIndex(QStringLiteral("NUMD"), {QStringLiteral("Numero")}, {QStringLiteral("Numero")}));
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        Table t(*db_, QStringLiteral("socios.db"));
        t.open();
        db_->startTransaction();
        for (int i = 1; i <= kRows; ++i) {
            t.append();
            t[QStringLiteral("Codigo")].setValue(i);
            if (const auto n = nameOf(i))
                t[QStringLiteral("Nombre")].setValue(*n);
            if (const auto s = serieOf(i))
                t[QStringLiteral("Serie")].setValue(*s);
            if (const auto n = numeroOf(i))
                t[QStringLiteral("Numero")].setValue(*n);
            t[QStringLiteral("Importe")].setValue(importeOf(i));
            t[QStringLiteral("Notas")].setValue(QStringLiteral("nota %1").arg(i));
            t.post();
        }
        db_->commit();
    }

    // The codes of the whole view in the order (row ids follow the codes).
    static QVector<int> wholeView(const Order &o)
    {
        QVector<int> codes(kRows);
        std::iota(codes.begin(), codes.end(), 1);
        // compare two rows through the order's comparison with a key built from the second
        std::stable_sort(codes.begin(), codes.end(), [&](int a, int b) { return o.compare(a, keyOf(o, b)) < 0; });
        return codes;
    }

    static QVariantList keyOf(const Order &o, int i)
    {
        const auto v = [](const auto &x) { return x ? QVariant(*x) : QVariant(); };
        if (QLatin1String(o.index) == QLatin1String("INOMBRE"))
            return {v(nameOf(i))};
        if (QLatin1String(o.index) == QLatin1String("SERNUM"))
            return {v(serieOf(i)), v(numeroOf(i))};
        return {v(numeroOf(i))};
    }

    // Where findNearest lands: the first row at or after the key, else the last row.
    static int nearest(const Order &o, const QVector<int> &view, const QVariantList &key)
    {
        for (int p = 0; p < view.size(); ++p)
            if (o.compare(view[p], key) >= 0)
                return p;
        return int(view.size()) - 1;
    }

    static int code(Table &t) { return t[QStringLiteral("Codigo")].asInteger(); }

    // The cursor stands at position p of the view: the row, its values, its position, and
    // the rows on both sides as far as `span` (across the window's edges and the view's ends).
    static void expectAround(Table &t, const QVector<int> &view, int p, int span)
    {
        ASSERT_EQ(code(t), view[p]) << "at position " << p;
        EXPECT_EQ(t[QStringLiteral("Importe")].asFloat(), importeOf(view[p]));
        EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), nameOf(view[p]).value_or(QString()));
        EXPECT_EQ(t.recNo(), p);
        EXPECT_FALSE(t.eof());
        EXPECT_FALSE(t.bof());
        for (int k = 1; k <= span; ++k) {
            t.prior();
            if (p - k < 0) {
                EXPECT_TRUE(t.bof()) << "before the first row";
                EXPECT_EQ(code(t), view[0]);
                break;
            }
            ASSERT_EQ(code(t), view[p - k]) << "walking back to position " << p - k;
            EXPECT_EQ(t[QStringLiteral("Importe")].asFloat(), importeOf(view[p - k]));
        }
        t.setRecNo(p);
        ASSERT_EQ(code(t), view[p]);
        for (int k = 1; k <= span; ++k) {
            t.next();
            if (p + k >= view.size()) {
                EXPECT_TRUE(t.eof()) << "after the last row";
                EXPECT_EQ(code(t), view.last());
                break;
            }
            ASSERT_EQ(code(t), view[p + k]) << "walking on to position " << p + k;
            EXPECT_EQ(t[QStringLiteral("Importe")].asFloat(), importeOf(view[p + k]));
        }
    }
};

const Order &order(const char *index)
{
    for (const Order &o : kOrders)
        if (qstrcmp(o.index, index) == 0)
            return o;
    return kOrders[0];
}

TEST_P(SeekWindow, FindNearestLandsWhereTheWholeViewSaysWithTheRowsAroundIt)
{
    struct Case {
        const char *index;
        QVariantList key;
        const char *what;
    };
    const QVariant blank;
    const Case cases[] = {
        {"INOMBRE", {QStringLiteral("A")}, "before the first name, after the blanks"},
        {"INOMBRE", {blank}, "a blank key: the first row"},
        {"INOMBRE", {QStringLiteral("socio 05")}, "a partial name in other letter case"},
        {"INOMBRE", {QStringLiteral("Socio 050")}, "a name three rows share"},
        {"INOMBRE", {QStringLiteral("Socio 099")}, "near the end"},
        {"INOMBRE", {QStringLiteral("Zzz")}, "past the last name: the last row"},
        {"SERNUM", {QStringLiteral("A")}, "one field of two"},
        {"SERNUM", {QStringLiteral("A"), 1}, "both fields, near the start"},
        {"SERNUM", {QStringLiteral("A"), 60}, "both fields, a number three rows share"},
        {"SERNUM", {QStringLiteral("A"), 1000}, "past the last number of a series: the next series"},
        {"SERNUM", {QStringLiteral("B")}, "the last series"},
        {"SERNUM", {QStringLiteral("B"), 1000}, "past the last key"},
        {"SERNUM", {blank}, "a blank series: the first row"},
        {"SERNUM", {QStringLiteral("0")}, "before the first series, after the blanks"},
        {"NUMD", {1000}, "before the highest number"},
        {"NUMD", {50}, "in the middle, high to low"},
        {"NUMD", {0}, "the lowest number, just before the blanks"},
        {"NUMD", {-1}, "past the numbers: the first blank"},
        {"NUMD", {blank}, "a blank key: the first blank, at the end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.index) + ": " + c.what);
        const Order &o = order(c.index);
        const QVector<int> view = wholeView(o);
        Table t(*db_, QStringLiteral("socios.db"));
        t.setIndexName(QLatin1String(c.index));
        t.open();
        t[QStringLiteral("Importe")].asFloat(); // a column read before the search
        t.findNearest(c.key);
        expectAround(t, view, nearest(o, view, c.key), 70);
        // the same search on a table just opened, no column of it read before
        Table fresh(*db_, QStringLiteral("socios.db"));
        fresh.setIndexName(QLatin1String(c.index));
        fresh.open();
        fresh.findNearest(c.key);
        expectAround(fresh, view, nearest(o, view, c.key), 40);
    }
}

TEST_P(SeekWindow, FindKeyStandsOnItsRowOrStaysWhereItStood)
{
    struct Case {
        const char *index;
        QVariantList key;
        bool found;
        const char *what;
    };
    const QVariant blank;
    const Case cases[] = {
        {"", {1}, true, "the first code"},
        {"", {kRows}, true, "the last code"},
        {"", {150}, true, "a code in the middle"},
        {"", {kRows + 1}, false, "past the last code"},
        {"", {0}, false, "before the first code"},
        {"INOMBRE", {QStringLiteral("socio 050")}, true, "a name three rows share: the first of them"},
        {"INOMBRE", {blank}, true, "a blank name: the first blank"},
        {"INOMBRE", {QStringLiteral("Socio 0505")}, false, "a name no row has"},
        {"SERNUM", {QStringLiteral("B")}, true, "a series"},
        {"SERNUM", {QStringLiteral("A"), 99}, true, "series and number"},
        {"SERNUM", {QStringLiteral("B"), 1}, false, "a number the series lacks"},
        {"SERNUM", {blank}, true, "a blank series"},
        {"NUMD", {blank}, true, "a blank number, at the end of a high-to-low order"},
        {"NUMD", {kRows / 3}, true, "the highest number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(*c.index ? c.index : "primary") + ": " + c.what);
        const Order primary{"", [](int i, const QVariantList &k) { return compareBlankFirst<double>(double(i), number(k[0])); }};
        const Order &o = *c.index ? order(c.index) : primary;
        const QVector<int> view = wholeView(o);
        for (const bool readFirst : {true, false}) {
            SCOPED_TRACE(readFirst ? "after moving in the view" : "right after opening");
            Table t(*db_, QStringLiteral("socios.db"));
            t.setIndexName(QLatin1String(c.index));
            t.open();
            if (readFirst) {
                t.setRecNo(10);
                ASSERT_EQ(code(t), view[10]);
            }
            EXPECT_EQ(t.findKey(c.key), c.found);
            if (c.found) {
                const int p = nearest(o, view, c.key);
                ASSERT_EQ(o.compare(view[p], c.key), 0);
                expectAround(t, view, p, 40);
            } else {
                const int stood = readFirst ? 10 : 0;
                EXPECT_EQ(code(t), view[stood]) << "a key not found leaves the cursor";
                EXPECT_EQ(t.recNo(), stood);
                EXPECT_EQ(t.bof(), !readFirst);
                EXPECT_FALSE(t.eof());
                EXPECT_EQ(t.recordCount(), kRows);
            }
        }
    }
}

// Columns read for the first time after a search come for the row found and its neighbours.
TEST_P(SeekWindow, AColumnFirstReadAfterASearchHasTheValuesOfEachRow)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    const QVector<int> view = wholeView(order("INOMBRE"));
    t.findNearest({QStringLiteral("Socio 070")});
    const int p = nearest(order("INOMBRE"), view, {QStringLiteral("Socio 070")});
    ASSERT_EQ(code(t), view[p]);
    EXPECT_EQ(t[QStringLiteral("Notas")].asString(), QStringLiteral("nota %1").arg(view[p]));
    for (int k = 1; k <= 30; ++k) {
        t.prior();
        ASSERT_EQ(t[QStringLiteral("Notas")].asString(), QStringLiteral("nota %1").arg(view[p - k])) << k;
    }
    t.findNearest({QStringLiteral("Socio 020")});
    const int q = nearest(order("INOMBRE"), view, {QStringLiteral("Socio 020")});
    for (int k = 0; k < 70 && q + k < view.size(); ++k, t.next())
        ASSERT_EQ(t[QStringLiteral("Notas")].asString(), QStringLiteral("nota %1").arg(view[q + k])) << k;
}

// A table just opened stands on its first row, and stays there after a search that finds
// nothing; a row added, the view counted, its last row, a search outside its range.
TEST_P(SeekWindow, ATableJustOpenedStandsOnItsFirstRowUntilASearchFinds)
{
    const QVector<int> view = wholeView(order("INOMBRE"));
    {
        Table t(*db_, QStringLiteral("socios.db"));
        t.setIndexName(QStringLiteral("INOMBRE"));
        t.open();
        EXPECT_TRUE(t.bof());
        EXPECT_FALSE(t.eof());
        EXPECT_FALSE(t.isEmpty());
        EXPECT_EQ(code(t), view[0]);
    }
    {
        Table t(*db_, QStringLiteral("socios.db"));
        t.setIndexName(QStringLiteral("INOMBRE"));
        t.open();
        EXPECT_FALSE(t.locate(QStringLiteral("Notas"), QStringLiteral("ninguna")));
        EXPECT_EQ(code(t), view[0]);
        EXPECT_EQ(t.recordCount(), kRows);
        t.last();
        EXPECT_EQ(code(t), view.last());
        EXPECT_TRUE(t.eof());
    }
    {
        Table t(*db_, QStringLiteral("socios.db"));
        t.open();
        t.append();
        t[QStringLiteral("Codigo")].setValue(kRows + 1);
        t.post();
        EXPECT_EQ(code(t), kRows + 1);
        EXPECT_EQ(t.recNo(), kRows);
        EXPECT_EQ(t.recordCount(), kRows + 1);
        t.first();
        EXPECT_EQ(code(t), 1);
    }
    {
        Table t(*db_, QStringLiteral("socios.db"));
        t.setIndexName(QStringLiteral("SERNUM"));
        t.open();
        EXPECT_TRUE(t.findKey({QStringLiteral("A"), 99}));
        t.setRange({QStringLiteral("B")}, {QStringLiteral("B")});
        EXPECT_EQ(t[QStringLiteral("Serie")].asString(), QStringLiteral("B"));
        EXPECT_FALSE(t.findKey({QStringLiteral("A"), 99})) << "outside the range";
        EXPECT_EQ(t[QStringLiteral("Serie")].asString(), QStringLiteral("B"));
        EXPECT_TRUE(t.findKey({QStringLiteral("B"), 14}));
        EXPECT_EQ(code(t), 42);
    }
}

// A detail table searched right after it was opened searches its master's rows only.
TEST_P(SeekWindow, ADetailSearchedRightAfterOpeningFollowsItsMaster)
{
    Table master(*db_, QStringLiteral("socios.db"));
    master.open();
    ASSERT_TRUE(master.findKey({7}));
    Table detail(*db_, QStringLiteral("socios.db"));
    detail.setIndexName(QStringLiteral("SERNUM"));
    detail.setMaster(&master, {QStringLiteral("Serie")});
    detail.open();
    EXPECT_FALSE(detail.findKey({QStringLiteral("A"), 1})) << "series A is not the master's";
    EXPECT_TRUE(detail.findKey({QStringLiteral("B"), 14}));
    EXPECT_EQ(code(detail), 42);
    ASSERT_TRUE(master.findKey({1}));
    EXPECT_EQ(detail[QStringLiteral("Serie")].asString(), QStringLiteral("A"));
    EXPECT_TRUE(detail.bof());
    Table fresh(*db_, QStringLiteral("socios.db"));
    fresh.setIndexName(QStringLiteral("SERNUM"));
    fresh.setMaster(&master, {QStringLiteral("Serie")});
    fresh.open();
    ASSERT_TRUE(master.findKey({14}));
    EXPECT_TRUE(fresh.findKey({QStringLiteral("B"), 4}));
    EXPECT_EQ(code(fresh), 14);
}

KESTROVA_ENGINES(SeekWindow);

} // namespace
