// A view of a table far larger than what is shown: walking, jumping, searching, ranges
// and refreshing after changes made elsewhere give what the whole view gives, with the
// window read around the cursor. On SQLite and on PostgreSQL.

#include "db_fixture.h"
#include "engine/sortkey.h"

#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <optional>

using namespace engine;

namespace {

constexpr int kRows = 20000;

// Generated rows: Codigo = i (1..kRows), written in that order. Names come in pairs
// (the row id decides between the two) with a blank every 1000th row; dates have a blank
// every 997th row and repeat, in a descending index.
std::optional<QString> nameOf(int i)
{
    if (i % 1000 == 0)
        return std::nullopt;
    return QStringLiteral("SOCIO %1").arg(100000 + (i * 7919) % 20011 / 2);
}

std::optional<QDate> dateOf(int i)
{
    if (i % 997 == 0)
        return std::nullopt;
    return QDate(2020, 1, 1).addDays(i * 31 % 3650);
}

class LargeView : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("accesos.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 35)
                  .date(QStringLiteral("Fecha"))
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")})
                  .descIndex(QStringLiteral("IFECHA"), {QStringLiteral("Fecha")}, {QStringLiteral("Fecha")}));
        // Receipts keyed by series and number: nearly every row has the same series.
        c.add(TableDef(QStringLiteral("series.db"))
                  .str(QStringLiteral("Serie"), 1)
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Codigo"))
                  .key({QStringLiteral("Codigo")})
                  .index(QStringLiteral("SERNUM"), {QStringLiteral("Serie"), QStringLiteral("Numero")})
                  .descIndex(QStringLiteral("SERNUMD"), {QStringLiteral("Serie"), QStringLiteral("Numero")},
                             {QStringLiteral("Numero")}));
        // Codes that rise one by one and then by hundreds: where a code stands between the
        // first and the last says little of its position.
        c.add(TableDef(QStringLiteral("saltos.db"))
                  .flt(QStringLiteral("Codigo"))
                  .flt(QStringLiteral("Stock"))
                  .key({QStringLiteral("Codigo")}));
    }

    static constexpr int kSaltos = 20000;
    static int saltoCode(int i) { return i <= 15000 ? i : 15000 + (i - 15000) * 100; }
    static bool inStock(int i) { return i % 4 != 0; }
    void fillSaltos()
    {
        QString sqlText = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                         "INSERT INTO \"saltos\" (\"Codigo\", \"Stock\") SELECT "
                                         "CASE WHEN i <= 15000 THEN i ELSE 15000 + (i - 15000) * 100 END, "
                                         "CASE WHEN i %% 4 = 0 THEN 0 ELSE 1 END FROM n")
                              .arg(kSaltos);
        sqlText.replace(QStringLiteral("%%"), QStringLiteral("%"));
        db_->startTransaction();
        db_->execDirect(sqlText, QStringLiteral("saltos"));
        db_->commit();
    }
    // The codes of the view, all rows or those in stock.
    static QVector<int> saltosOrder(bool stockOnly)
    {
        QVector<int> codes;
        for (int i = 1; i <= kSaltos; ++i)
            if (!stockOnly || inStock(i))
                codes << saltoCode(i);
        return codes;
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        // One statement: the same rows on both engines, in the order of i.
        const QString sk = QStringLiteral("\"__sk_nombre\"");
        const QString name = QStringLiteral("CASE WHEN i %% 1000 = 0 THEN NULL ELSE 'SOCIO ' || "
                                            "CAST(100000 + (i * 7919) %% 20011 / 2 AS VARCHAR(10)) END");
        const QString date = pg() ? QStringLiteral("DATE '2020-01-01' + (i * 31 %% 3650)")
                                  : QStringLiteral("date('2020-01-01', '+' || (i * 31 %% 3650) || ' days')");
        QString sqlText = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                         "INSERT INTO \"accesos\" (\"Codigo\", \"Nombre\", %2, \"Fecha\") "
                                         "SELECT i, %3, %3, CASE WHEN i %% 997 = 0 THEN NULL ELSE %4 END FROM n")
                              .arg(kRows)
                              .arg(sk, name, date);
        sqlText.replace(QStringLiteral("%%"), QStringLiteral("%"));
        db_->startTransaction();
        db_->execDirect(sqlText, QStringLiteral("accesos"));
        db_->commit();
    }

    // The codes of the whole view in the order of the index, worked out from the rows.
    static QVector<int> expectedOrder(const QString &index)
    {
        QVector<int> codes(kRows);
        std::iota(codes.begin(), codes.end(), 1);
        if (index == QLatin1String("INOMBRE")) {
            std::stable_sort(codes.begin(), codes.end(), [](int a, int b) {
                const auto x = nameOf(a), y = nameOf(b);
                if (!x || !y)
                    return !x && y;
                return *x < *y;
            });
        } else if (index == QLatin1String("IFECHA")) { // high to low, blanks last
            std::stable_sort(codes.begin(), codes.end(), [](int a, int b) {
                const auto x = dateOf(a), y = dateOf(b);
                if (!x || !y)
                    return x && !y;
                return *x > *y;
            });
        }
        return codes;
    }

    static int code(Table &t) { return t[QStringLiteral("Codigo")].asInteger(); }

    // Walks `steps` records from the current one and checks each against the order.
    static void expectWalk(Table &t, const QVector<int> &order, int from, int steps, bool forward)
    {
        for (int k = 0; k < steps; ++k) {
            const int at = forward ? from + k : from - k;
            if (at < 0 || at >= order.size())
                break;
            ASSERT_EQ(code(t), order[at]) << "at position " << at;
            forward ? t.next() : t.prior();
        }
    }

    void refreshShowsWhatChangedElsewhere(bool fromTheLog);

    void insertElsewhere(Database &db, int codigo, const QString &nombre)
    {
        Table other(db, QStringLiteral("accesos.db"));
        other.open();
        other.append();
        other[QStringLiteral("Codigo")].setValue(codigo);
        other[QStringLiteral("Nombre")].setValue(nombre);
        other.post();
    }
};

TEST_P(LargeView, WalksJumpsAndSearchesAsTheWholeViewInEveryOrder)
{
    for (const QString index : {QString(), QStringLiteral("INOMBRE"), QStringLiteral("IFECHA")}) {
        SCOPED_TRACE(index.toStdString());
        const QVector<int> order = expectedOrder(index);
        Table t(*db_, QStringLiteral("accesos.db"));
        t.setIndexName(index);
        t.open();

        // From the start, and past it.
        EXPECT_TRUE(t.bof());
        expectWalk(t, order, 0, 150, true);
        t.first();
        t.prior();
        EXPECT_TRUE(t.bof());
        EXPECT_EQ(code(t), order.first());

        // From the end back, across the page it was read with.
        t.last();
        EXPECT_TRUE(t.eof());
        EXPECT_EQ(code(t), order.last());
        expectWalk(t, order, kRows - 1, 150, false);
        t.last();
        t.next();
        EXPECT_TRUE(t.eof());
        EXPECT_EQ(t.recNo(), kRows - 1);
        EXPECT_EQ(t.recordCount(), kRows);

        // A position in the middle, then steps both ways from there.
        t.setRecNo(kRows / 2 + 7);
        EXPECT_EQ(code(t), order[kRows / 2 + 7]);
        EXPECT_EQ(t.moveBy(-700), -700);
        EXPECT_EQ(code(t), order[kRows / 2 + 7 - 700]);
        expectWalk(t, order, kRows / 2 + 7 - 700, 100, false);

        // A record found by its key: its position is counted only when asked for.
        const int target = order[kRows / 3];
        ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), target));
        EXPECT_EQ(code(t), target);
        expectWalk(t, order, kRows / 3, 120, false);
        ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), target));
        expectWalk(t, order, kRows / 3, 120, true);
        ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), target));
        EXPECT_EQ(t.recNo(), kRows / 3);
        EXPECT_FALSE(t.bof());
        EXPECT_FALSE(t.eof());

        // Records near the end, in the middle and near the start, the size of the view known:
        // their positions (counted from whichever end seems nearer) are the view's.
        for (const int p : {kRows - 300, kRows / 2 + 1, 250}) {
            ASSERT_EQ(t.recordCount(), kRows);
            ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), order[p]));
            EXPECT_EQ(t.recNo(), p);
            expectWalk(t, order, p, 80, false);
        }
    }
}

// A booking walks tables inside its transaction: every page of the view is read whole
// there too (statements run between two pages must not cut a page short).
TEST_P(LargeView, AWalkInsideATransactionReadsEveryRow)
{
    const QVector<int> order = expectedOrder(QStringLiteral("INOMBRE"));
    Table t(*db_, QStringLiteral("accesos.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    db_->startTransaction();
    int n = 0;
    for (t.first(); !t.eof() && n < 600; t.next()) {
        ASSERT_EQ(code(t), order[n]) << "at position " << n;
        ++n;
    }
    EXPECT_EQ(n, 600);
    t.last();
    for (int k = 0; k < 300; ++k) {
        ASSERT_EQ(code(t), order[kRows - 1 - k]) << "from the end, step " << k;
        t.prior();
    }
    db_->rollback();
}

TEST_P(LargeView, FindNearestLandsWhereTheWholeViewSays)
{
    const QVector<int> order = expectedOrder(QStringLiteral("INOMBRE"));
    Table t(*db_, QStringLiteral("accesos.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    auto nearest = [&](const QString &key) {
        // the first record whose name is at or after the key; blanks come first
        for (int p = 0; p < order.size(); ++p) {
            const auto n = nameOf(order[p]);
            if (key.isEmpty() || (n && *n >= key))
                return p;
        }
        return int(order.size()) - 1;
    };
    const QStringList keys{QStringLiteral("SOCIO 10"), QStringLiteral("socio 104"), QStringLiteral("SOCIO 105003"),
                           QStringLiteral("SOCIO 109"), QStringLiteral("SOCIO 110"), QStringLiteral("ZZZ"),
                           QString()};
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        const int expected = nearest(nameSortKey(key));
        t.findNearest({key});
        EXPECT_EQ(code(t), order[expected]);
        // the rows on both sides are the view's, across the blanks at its start
        expectWalk(t, order, expected, 80, false);
        t.findNearest({key});
        expectWalk(t, order, expected, 80, true);
        t.findNearest({key});
        EXPECT_EQ(t.recNo(), expected);
    }
    // an exact key on the primary index
    t.setIndexName(QString());
    EXPECT_TRUE(t.findKey({12345}));
    EXPECT_EQ(code(t), 12345);
    EXPECT_EQ(t.recNo(), 12344);
    EXPECT_FALSE(t.findKey({kRows + 5}));
    EXPECT_EQ(code(t), 12345) << "a key not found leaves the cursor";
}

TEST_P(LargeView, ARangeShowsOnlyItsRows)
{
    Table t(*db_, QStringLiteral("accesos.db"));
    t.open();
    t.setRange({15000}, {15099});
    EXPECT_EQ(code(t), 15000);
    EXPECT_EQ(t.recordCount(), 100);
    t.last();
    EXPECT_EQ(code(t), 15099);
    EXPECT_EQ(t.recNo(), 99);
    t.findNearest({14000});
    EXPECT_EQ(code(t), 15000);
    t.findNearest({20000});
    EXPECT_EQ(code(t), 15099) << "past the range: its last record";
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        ++n;
    EXPECT_EQ(n, 100);

    // A range on the name index: the names SOCIO 105000 to SOCIO 105099, two of each.
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.setRange({QStringLiteral("SOCIO 105000")}, {QStringLiteral("SOCIO 105099")});
    EXPECT_EQ(t.recordCount(), 200);
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 105000"));
    t.last();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 105099"));
    t.cancelRange();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 105099"))
        << "cancelling the range keeps the record";
    t.next();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 105100"));
}

// A refresh after changes made through another connection: the whole window read again,
// or only the rows the change log names patched in place.
void LargeView::refreshShowsWhatChangedElsewhere(bool fromTheLog)
{
    auto db2 = connect();
    Table t(*db_, QStringLiteral("accesos.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    ChangeMark mark = db_->changeMark();
    auto refresh = [&] {
        if (!fromTheLog) {
            t.refresh();
            return;
        }
        const Changes c = db_->changesSince(mark);
        ASSERT_FALSE(c.everything);
        t.refresh(c.rows.value(QStringLiteral("accesos")));
    };
    t.findNearest({QStringLiteral("SOCIO 105000")});
    const int current = code(t);
    const int at = t.recNo();
    t.next();
    const int after = code(t);
    t.next();
    const int twoAfter = code(t);
    t.findNearest({QStringLiteral("SOCIO 105000")});
    ASSERT_EQ(code(t), current);
    ASSERT_EQ(t.recNo(), at);
    ASSERT_TRUE(t[QStringLiteral("Fecha")].asDate().isValid());

    // Elsewhere: a row takes its place right after the current one and another one near
    // the start, the row after goes to the end of the order and the one after that is
    // deleted; the current one is changed without moving.
    insertElsewhere(*db2, 30000, QStringLiteral("SOCIO 105000"));
    insertElsewhere(*db2, 30001, QStringLiteral("AAAA"));
    QSqlQuery qq(db2->sql());
    ASSERT_TRUE(qq.exec(QStringLiteral("UPDATE \"accesos\" SET \"Nombre\" = 'ZZ', \"__sk_nombre\" = 'ZZ' "
                                       "WHERE \"Codigo\" = %1").arg(after)));
    ASSERT_TRUE(qq.exec(QStringLiteral("DELETE FROM \"accesos\" WHERE \"Codigo\" = %1").arg(twoAfter)));
    ASSERT_TRUE(qq.exec(QStringLiteral("UPDATE \"accesos\" SET \"Fecha\" = NULL WHERE \"Codigo\" = %1").arg(current)));

    refresh();
    EXPECT_EQ(code(t), current) << "the cursor stays on its record";
    EXPECT_FALSE(t[QStringLiteral("Fecha")].asDate().isValid()) << "the record shows its change";
    EXPECT_EQ(t.recNo(), at + 1) << "one row came before it";
    t.next();
    EXPECT_EQ(code(t), 30000) << "the row inserted elsewhere is in its place";
    t.next();
    EXPECT_NE(code(t), after);
    EXPECT_NE(code(t), twoAfter);
    t.last();
    EXPECT_EQ(code(t), after) << "the row changed elsewhere moved to its new place";
    EXPECT_EQ(t.recordCount(), kRows + 1);

    // The current record deleted elsewhere: the cursor goes to the row in its place.
    t.findNearest({QStringLiteral("SOCIO 106000")});
    const int gone = code(t);
    const int goneAt = t.recNo();
    t.next();
    const int next = code(t);
    t.prior();
    ASSERT_TRUE(qq.exec(QStringLiteral("DELETE FROM \"accesos\" WHERE \"Codigo\" = %1").arg(gone)));
    refresh();
    EXPECT_EQ(code(t), next);
    EXPECT_EQ(t.recNo(), goneAt);
    EXPECT_EQ(t.recordCount(), kRows);
    t.prior();
    EXPECT_LT(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 106000"));

    // The current record renamed elsewhere: the cursor follows it to its new place.
    t.findNearest({QStringLiteral("SOCIO 107000")});
    const int renamed = code(t);
    ASSERT_TRUE(qq.exec(QStringLiteral("UPDATE \"accesos\" SET \"Nombre\" = 'SOCIO 101000X', "
                                       "\"__sk_nombre\" = 'SOCIO 101000X' WHERE \"Codigo\" = %1").arg(renamed)));
    refresh();
    EXPECT_EQ(code(t), renamed);
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 101000X"));
    t.prior();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 101000"));
    t.next();
    t.next();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 101001"));

    // A view held whole (a range) patched with a row added and one deleted inside it.
    t.setRange({QStringLiteral("SOCIO 108000")}, {QStringLiteral("SOCIO 108009")});
    ASSERT_EQ(t.recordCount(), 20);
    t.last();
    const int lastOfRange = code(t);
    t.first();
    const int firstOfRange = code(t);
    refresh(); // nothing pending
    insertElsewhere(*db2, 30002, QStringLiteral("SOCIO 108005"));
    ASSERT_TRUE(qq.exec(QStringLiteral("DELETE FROM \"accesos\" WHERE \"Codigo\" = %1").arg(lastOfRange)));
    refresh();
    EXPECT_EQ(code(t), firstOfRange);
    EXPECT_EQ(t.recordCount(), 20);
    QVector<int> walked;
    for (t.first(); !t.eof(); t.next())
        walked << code(t);
    EXPECT_EQ(walked.size(), 20);
    EXPECT_EQ(walked.indexOf(30002), 12) << "after the two of each name from 108000 to 108005";
    EXPECT_FALSE(walked.contains(lastOfRange));
}

TEST_P(LargeView, ARefreshShowsWhatChangedElsewhereAndKeepsTheRecord) { refreshShowsWhatChangedElsewhere(false); }

TEST_P(LargeView, ARefreshPatchesTheRowsTheChangeLogNames) { refreshShowsWhatChangedElsewhere(true); }

TEST_P(LargeView, AnotherOrderKeepsTheRecord)
{
    const QVector<int> byName = expectedOrder(QStringLiteral("INOMBRE"));
    const QVector<int> byDate = expectedOrder(QStringLiteral("IFECHA"));
    Table t(*db_, QStringLiteral("accesos.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    t.setRecNo(9000);
    const int current = code(t);
    t.setIndexName(QStringLiteral("IFECHA"));
    EXPECT_EQ(code(t), current);
    const int at = int(byDate.indexOf(current));
    EXPECT_EQ(t.recNo(), at);
    t.next();
    EXPECT_EQ(code(t), byDate[at + 1]);
    t.setIndexName(QStringLiteral("INOMBRE"));
    const int there = int(byName.indexOf(byDate[at + 1]));
    EXPECT_EQ(t.recNo(), there);
    expectWalk(t, byName, there, 70, false);
}

TEST_P(LargeView, PostedRowsTakeTheirPlaceFarFromWhatIsHeld)
{
    Table t(*db_, QStringLiteral("accesos.db"));
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.open();
    EXPECT_EQ(t.recordCount(), kRows);
    // appended at the end of the order while the window holds the start
    t.append();
    t[QStringLiteral("Codigo")].setValue(kRows + 1);
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("ZAPATA"));
    t.post();
    EXPECT_EQ(code(t), kRows + 1);
    EXPECT_EQ(t.recNo(), kRows);
    EXPECT_EQ(t.recordCount(), kRows + 1);
    t.next();
    EXPECT_TRUE(t.eof());

    // an edit moving the record to the start of the order
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("AAA"));
    t.post();
    EXPECT_EQ(code(t), kRows + 1);
    EXPECT_EQ(t.recNo(), 20) << "after the twenty blank names";
    t.prior();
    EXPECT_TRUE(t[QStringLiteral("Nombre")].isNull());

    // deleting in the middle leaves the cursor on the row that follows
    const QVector<int> order = expectedOrder(QStringLiteral("INOMBRE"));
    t.findNearest({QStringLiteral("SOCIO 107")});
    const int at = t.recNo();
    t.remove();
    EXPECT_EQ(t.recNo(), at);
    EXPECT_EQ(t.recordCount(), kRows);
    t.prior();
    EXPECT_LT(t[QStringLiteral("Nombre")].asString(), QStringLiteral("SOCIO 107"));
}

// Series and number of a row of series.db: series "A" but for "B" every 4th row and a
// blank every 9th; numbers repeat, with a blank every 13th row.
std::optional<QString> serieOf(int i)
{
    if (i % 9 == 0)
        return std::nullopt;
    return i % 4 == 0 ? QStringLiteral("B") : QStringLiteral("A");
}

std::optional<int> numeroOf(int i)
{
    if (i % 13 == 0)
        return std::nullopt;
    return i * 37 % 211;
}

// Blanks first; a descending field reverses values and blanks.
template <class T> int compareOpt(const std::optional<T> &a, const std::optional<T> &b, bool desc)
{
    int c = !a && !b ? 0 : !a ? -1 : !b ? 1 : (*a < *b ? -1 : (*b < *a ? 1 : 0));
    return desc ? -c : c;
}

// An index of two fields whose first one holds nearly one value: walking, positions, keys
// found and nearest keys give the whole view in both directions, across the blanks of
// either field, ascending and descending.
TEST_P(LargeView, AnIndexOfTwoFieldsWalksAndSeeksAsTheWholeView)
{
    constexpr int kSeries = 3000;
    QString sqlText = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                     "INSERT INTO \"series\" (\"Codigo\", \"Serie\", \"Numero\") SELECT i, "
                                     "CASE WHEN i %% 9 = 0 THEN NULL WHEN i %% 4 = 0 THEN 'B' ELSE 'A' END, "
                                     "CASE WHEN i %% 13 = 0 THEN NULL ELSE i * 37 %% 211 END FROM n")
                          .arg(kSeries);
    sqlText.replace(QStringLiteral("%%"), QStringLiteral("%"));
    db_->startTransaction();
    db_->execDirect(sqlText, QStringLiteral("series"));
    db_->commit();

    for (const bool desc : {false, true}) {
        SCOPED_TRACE(desc ? "number descending" : "ascending");
        // where row i stands against a key of series and number (the row id breaks ties)
        auto cmp = [&](int i, const std::optional<QString> &s, const std::optional<int> &n) {
            const int c = compareOpt(serieOf(i), s, false);
            return c != 0 ? c : compareOpt(numeroOf(i), n, desc);
        };
        QVector<int> order(kSeries);
        std::iota(order.begin(), order.end(), 1);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return cmp(a, serieOf(b), numeroOf(b)) < 0; });

        Table t(*db_, QStringLiteral("series.db"));
        t.setIndexName(desc ? QStringLiteral("SERNUMD") : QStringLiteral("SERNUM"));
        t.open();
        expectWalk(t, order, 0, kSeries, true);
        t.last();
        expectWalk(t, order, kSeries - 1, kSeries, false);
        EXPECT_EQ(t.recordCount(), kSeries);

        for (const int p : {0, 1, 150, 1111, 1500, 2222, kSeries - 2, kSeries - 1}) {
            SCOPED_TRACE(p);
            ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), order[p]));
            EXPECT_EQ(t.recNo(), p);
            expectWalk(t, order, p, 80, false);
            ASSERT_TRUE(t.locate(QStringLiteral("Codigo"), order[p]));
            expectWalk(t, order, p, 80, true);
            t.setRecNo(p);
            EXPECT_EQ(code(t), order[p]);
        }

        struct Key {
            std::optional<QString> serie;
            std::optional<int> numero;
            bool withNumero;
        };
        const QVector<Key> keys{{QStringLiteral("A"), 100, true}, {QStringLiteral("A"), std::nullopt, true},
                                {QStringLiteral("B"), 0, true},   {QStringLiteral("B"), 210, true},
                                {QStringLiteral("A"), 0, false},  {QStringLiteral("B"), 0, false},
                                {std::nullopt, 50, true},         {QStringLiteral("C"), 5, true}};
        for (const Key &k : keys) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.serie.value_or(QStringLiteral("-"))).arg(k.numero.value_or(-1)).toStdString());
            // the first row at or after the key (only the series when no number is given)
            int expected = int(order.size()) - 1;
            for (int p = 0; p < order.size(); ++p) {
                const int c = k.withNumero ? cmp(order[p], k.serie, k.numero)
                                           : compareOpt(serieOf(order[p]), k.serie, false);
                if (c >= 0) {
                    expected = p;
                    break;
                }
            }
            QVariantList key{k.serie ? QVariant(*k.serie) : QVariant()};
            if (k.withNumero)
                key << (k.numero ? QVariant(*k.numero) : QVariant());
            t.findNearest(key);
            EXPECT_EQ(code(t), order[expected]);
            EXPECT_EQ(t.recNo(), expected);
            expectWalk(t, order, expected, 60, false);
            t.findNearest(key);
            expectWalk(t, order, expected, 60, true);
        }
    }
}

// After a search in the middle of a large view the positions given for a grid are
// estimated: one apart around the record, never those of the ends, and made exact (the
// move told) when asked for. Near either end they are exact from the start: also under a
// filter every row meets, where the rows the filter chooses from are as many as the view's.
TEST_P(LargeView, EstimatedPositionsAreOneApartAndMadeExactWhenAsked)
{
    fillSaltos();
    const struct {
        const char *name;
        bool stockOnly;
        Filter filter;
    } views[] = {{"every row", false, Filter()},
                 {"in stock", true, Filter::gt(QStringLiteral("Stock"), 0)},
                 {"every row through a filter", false, Filter::ge(QStringLiteral("Stock"), 0)}};
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        const QVector<int> order = saltosOrder(view.stockOnly);
        const int n = int(order.size());
        Table t(*db_, QStringLiteral("saltos.db"));
        if (!view.filter.isEmpty())
            t.setFilter(view.filter);
        t.open();
        const int codigo = t.field(QStringLiteral("Codigo")).index();
        QVector<int> shifts;
        QObject::connect(&t, &DataSet::positionsShifted, [&](int d) { shifts << d; });
        int estimatedSomewhere = 0;
        for (const int p : {0, 5, 1500, 2100, 4000, 9000, 12000, n - 4000, n - 1900, n - 1}) {
            SCOPED_TRACE(p);
            shifts.clear();
            t.findNearest({order[p]});
            ASSERT_EQ(code(t), order[p]);
            EXPECT_EQ(t.rowCount(Positions::Estimated), n);
            const int est = t.recNo(Positions::Estimated);
            if (p < 1900 || p >= n - 1900)
                EXPECT_EQ(est, p) << "near an end the rows are counted";
            else
                EXPECT_TRUE(est >= 2048 && est <= n - 1 - 2048) << est;
            estimatedSomewhere += est != p;
            for (int k = -40; k <= 40; ++k)
                if (p + k >= 0 && p + k < n)
                    ASSERT_EQ(t.rowValue(est + k, codigo, Positions::Estimated).toInt(), order[p + k]) << k;
            EXPECT_EQ(t.recNo(Positions::Estimated), est) << "reading the rows around kept the numbers";
            EXPECT_TRUE(shifts.isEmpty());

            EXPECT_EQ(t.recNo(), p);
            EXPECT_EQ(shifts, est == p ? QVector<int>() : QVector<int>{p - est});
            EXPECT_EQ(t.recNo(Positions::Estimated), p);
            EXPECT_EQ(t.recordCount(), n);
        }
        EXPECT_GT(estimatedSomewhere, 0) << "the codes' jump makes the estimates miss";
    }
}

// Estimated positions hold only where the rows are known to lie away from both ends:
// walking or reading beyond, going to an end, posting and searching again give exact
// positions or fresh numbers, never a wrong row.
TEST_P(LargeView, EstimatedPositionsGiveWayToExactOnesBeyondTheRowsKnown)
{
    fillSaltos();
    const QVector<int> order = saltosOrder(true);
    const int n = int(order.size());
    Table t(*db_, QStringLiteral("saltos.db"));
    t.setFilter(Filter::gt(QStringLiteral("Stock"), 0));
    t.open();
    const int codigo = t.field(QStringLiteral("Codigo")).index();
    int shifted = 0, renumbered = 0;
    QObject::connect(&t, &DataSet::positionsShifted, [&](int d) { shifted += d; });
    QObject::connect(&t, &DataSet::positionsRenumbered, [&] { ++renumbered; });

    const int p = 7000;
    t.findNearest({order[p]});
    const int est = t.recNo(Positions::Estimated);
    ASSERT_NE(est, p) << "the estimate misses here";
    EXPECT_EQ(renumbered, 1);

    // walking on: one apart while the rows are known, exact beyond them
    for (int k = 1; k <= 2500; ++k) {
        t.next();
        const int r = t.recNo(Positions::Estimated);
        ASSERT_EQ(code(t), order[p + k]);
        ASSERT_EQ(r, shifted == 0 ? est + k : p + k) << k;
    }
    EXPECT_EQ(shifted, p - est);
    EXPECT_EQ(t.recNo(), p + 2500);

    // a row read far from the record: the same row the estimate named, now numbered exactly
    shifted = 0;
    t.findNearest({order[p]});
    const int est2 = t.recNo(Positions::Estimated);
    EXPECT_EQ(t.rowValue(est2 + 3000, codigo, Positions::Estimated).toInt(), order[p + 3000]);
    EXPECT_EQ(shifted, p - est2);
    EXPECT_EQ(t.recNo(Positions::Estimated), p);
    EXPECT_EQ(code(t), order[p]);

    // the ends are the ends
    t.findNearest({order[p]});
    t.first();
    EXPECT_EQ(t.recNo(Positions::Estimated), 0);
    t.findNearest({order[p]});
    t.last();
    EXPECT_EQ(t.recNo(Positions::Estimated), n - 1);
    t.findNearest({order[p]});
    t.setRecNo(0, Positions::Estimated);
    EXPECT_EQ(code(t), order[t.recNo()]) << "the row moved to is the one at its exact place";

    // a post while the numbers are estimated keeps the record, and its numbers agree
    t.findNearest({order[p]});
    const int before = renumbered;
    t.edit();
    t[QStringLiteral("Stock")].setValue(5);
    t.post();
    EXPECT_EQ(code(t), order[p]);
    const int r = t.recNo(Positions::Estimated);
    EXPECT_EQ(t.rowValue(r, codigo, Positions::Estimated).toInt(), order[p]);
    EXPECT_EQ(t.rowValue(r + 1, codigo, Positions::Estimated).toInt(), order[p + 1]);
    EXPECT_EQ(t.rowValue(r - 1, codigo, Positions::Estimated).toInt(), order[p - 1]);
    EXPECT_GT(renumbered, before);
    EXPECT_EQ(t.recNo(), p);

    // moving to an estimated position walks there
    t.findNearest({order[p]});
    const int est3 = t.recNo(Positions::Estimated);
    t.setRecNo(est3 + 100, Positions::Estimated);
    EXPECT_EQ(code(t), order[p + 100]);
    t.setRecNo(est3 - 1000, Positions::Estimated);
    EXPECT_EQ(code(t), order[p - 1000]);
}

KESTROVA_ENGINES(LargeView);

} // namespace
