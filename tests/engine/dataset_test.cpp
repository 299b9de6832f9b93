// Cursor, editing, search, link, lock, transaction and change-feed semantics of the
// database layer, on SQLite and on PostgreSQL.

#include "db_fixture.h"

#include <functional>
#include "engine/bulk.h"
#include "engine/query.h"

#include <QMap>
#include <QSignalSpy>
#include <QSqlQuery>

using namespace engine;

namespace {

// Fixture for the parameterised tests below: declare adds the tables every test opens by name, and
// the helpers fill them through the same append and post calls whose behaviour the tests check;
// SQL text in the tests names these tables without the ".db" suffix, such as "socios" or "lineas".
class Engine : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        // Members: the key is Codigo alone; INOMBRE is a name index, which the name-order test
        // shows ignores case and vowel accents; ITIPO orders by Tipo and then Falta, so a range
        // given on Tipo alone covers fewer fields than the index has.
        c.add(TableDef(QStringLiteral("socios.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 35)
                  .date(QStringLiteral("Falta"))
                  .flt(QStringLiteral("Cuota"))
                  .str(QStringLiteral("Tipo"), 3)
                  .boolean(QStringLiteral("Activo"))
                  .memo(QStringLiteral("Notas"))
                  .blob(QStringLiteral("Foto"))
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")})
                  .index(QStringLiteral("ITIPO"), {QStringLiteral("Tipo"), QStringLiteral("Falta")}));
        // Invoice headers with a two-field key; they serve as the master in the link tests, where
        // the detail links on Serie and Numero.
        c.add(TableDef(QStringLiteral("Cabeceras.DB"))
                  .str(QStringLiteral("Serie"), 1)
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Cliente"))
                  .key({QStringLiteral("Serie"), QStringLiteral("Numero")}));
        // Lines share the header key as the first two of their three key fields, so a link on
        // Serie and Numero follows their primary order without extra detail fields; Texto holds 20
        // characters, which the truncation test relies on.
        c.add(TableDef(QStringLiteral("lineas.db"))
                  .str(QStringLiteral("Serie"), 1)
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Linea"))
                  .str(QStringLiteral("Texto"), 20)
                  .key({QStringLiteral("Serie"), QStringLiteral("Numero"), QStringLiteral("Linea")}));
        // The key pairs a date with a plain number that is not assigned by the engine, so two rows
        // with the same date and number collide; the post-error tests resolve this by raising
        // autonum and retrying.
        c.add(TableDef(QStringLiteral("caja"))
                  .date(QStringLiteral("Fecha"))
                  .flt(QStringLiteral("autonum"))
                  .flt(QStringLiteral("Importe"))
                  .key({QStringLiteral("Fecha"), QStringLiteral("autonum")}));
        // Clave is assigned by the database on insert; on an empty table three posts give 1, 2 and
        // 3.
        c.add(TableDef(QStringLiteral("contador.db"))
                  .autoInc(QStringLiteral("Clave"))
                  .str(QStringLiteral("Texto"), 10)
                  .key({QStringLiteral("Clave")}));
        // A work table with no key; the test on work tables shows that rows written through one
        // connection are not seen through another.
        c.add(TableDef(QStringLiteral("tmpwork.db")).flt(QStringLiteral("Codigo")).str(QStringLiteral("Texto"), 10).work());
        c.add(testutil::tablaDeTipos());
    }

    // One append and one post per call, so the cursor ends on the new row; tipo and falta default
    // to null values, which is what lets a blank range find such a member.
    void addSocio(Table &t, double code, const QString &name, const QString &tipo = QString(),
                  const QDate &falta = QDate())
    {
        t.append();
        t[QStringLiteral("Codigo")].setValue(code);
        t[QStringLiteral("Nombre")].setValue(name);
        t[QStringLiteral("Tipo")].setValue(tipo);
        t[QStringLiteral("Falta")].setValue(falta);
        t.post();
    }

    // Members 1 to 300 (named S1...), and the query over them in code order with "doble",
    // the code doubled, as its calculated field (returned).
    Field &socios300(Query &q)
    {
        // Inserts are wrapped in one transaction so the 300 posts are committed together.
        Table t(*db_, QStringLiteral("socios.db"));
        t.open();
        db_->startTransaction();
        for (int i = 1; i <= 300; ++i)
            addSocio(t, i, QStringLiteral("S%1").arg(i));
        db_->commit();
        // The SQL names the table without its suffix; ordering by Codigo makes row n carry code n,
        // which the walking tests rely on.
        q.setSql(QStringLiteral("SELECT \"Codigo\", \"Nombre\" FROM \"socios\" ORDER BY \"Codigo\""));
        // The returned reference is compared by address after a close and reopen, to check the
        // field object is kept.
        Field &doble = q.addCalcField(QStringLiteral("doble"), FieldType::Float);
        // Runs for each row the query shows; for the row with code 150, doble becomes 300.
        q.onCalcFields = [](DataSet &ds) { ds[QStringLiteral("doble")].setValue(ds[QStringLiteral("Codigo")].asFloat() * 2); };
        return doble;
    }

    void addCabecera(Table &cab, int numero)
    {
        cab.append();
        cab[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
        cab[QStringLiteral("Numero")].setValue(numero);
        cab.post();
    }

    // Walks from first until eof, so the cursor is left past the end, still on the last record of
    // the current order, range or filter.
    QStringList names(Table &t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t[QStringLiteral("Nombre")].asString();
        return out;
    }
};

// An empty table reports both bof and eof, even after last, and its numeric key reads as 0 rather
// than throwing; remove with no record throws DbError.
TEST_P(Engine, EmptyTableIsBofAndEofAndNewNumericKeyStartsFromBlank)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    EXPECT_TRUE(t.bof());
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.isEmpty());
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 0);
    EXPECT_THROW(t.remove(), DbError);
}

// Three rows: first gives bof; two nexts reach code 3 without eof; only a next that cannot move
// sets eof, and the cursor stays on code 3.
TEST_P(Engine, EofAfterLastAndAfterMovingPastTheEnd)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    for (int i = 1; i <= 3; ++i)
        addSocio(t, i, QStringLiteral("S%1").arg(i));
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    t.next();
    EXPECT_FALSE(t.bof());
    EXPECT_FALSE(t.eof());
    t.next();
    EXPECT_FALSE(t.eof()) << "standing on the last record is not eof";
    t.next();
    EXPECT_TRUE(t.eof()) << "moving past the end";
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 3) << "the cursor stays on the last record";
    t.last();
    // Unlike reaching the last row with next, last() sets eof at once.
    EXPECT_TRUE(t.eof()) << "eof right after last";
    // reposition as the screens do before acting on the current record
    t.prior();
    EXPECT_FALSE(t.eof());
    t.next();
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 3);
    t.first();
    // prior on the first row sets bof but does not leave code 1.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 1);
}

// A move while editing posts the change, which a second dataset reads from the database; a later
// append left untouched is dropped by the move instead of posting a blank key, so the count stays
// 2.
TEST_P(Engine, ImplicitPostOnMoveAndCancelOfUnmodifiedRecord)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    addSocio(t, 2, QStringLiteral("BEA"));
    t.first();
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("ANABEL"));
    t.next(); // posts
    EXPECT_EQ(t.state(), State::Browse);
    Table other(*db_, QStringLiteral("socios.db"));
    other.open();
    ASSERT_TRUE(other.findKey({1}));
    EXPECT_EQ(other[QStringLiteral("Nombre")].asString(), QStringLiteral("ANABEL"));

    t.append(); // unmodified insert is dropped by a move
    t.first();
    EXPECT_EQ(t.recordCount(), 2);
}

// Two connections: a keeps the values it read until edit, which reads the row again and so shows
// what b posted; cancel ends the edit without writing.
TEST_P(Engine, EditRereadsTheRowWrittenElsewhere)
{
    Table a(*db_, QStringLiteral("socios.db"));
    a.open();
    addSocio(a, 1, QStringLiteral("ANA"));
    auto db2 = connect();
    Table b(*db2, QStringLiteral("socios.db"));
    b.open();
    ASSERT_TRUE(b.findKey({1}));
    b.edit();
    b[QStringLiteral("Nombre")].setValue(QStringLiteral("ANA MARIA"));
    b.post();
    EXPECT_EQ(a[QStringLiteral("Nombre")].asString(), QStringLiteral("ANA")) << "a still shows what it read";
    a.edit();
    EXPECT_EQ(a[QStringLiteral("Nombre")].asString(), QStringLiteral("ANA MARIA"));
    a.cancel();
}

// A duplicate key makes post throw a KeyViolation that lists the key fields in key order, and
// leaves the dataset in Insert with every value typed, so changing Numero to 2 and posting again
// succeeds.
TEST_P(Engine, KeyViolationKeepsTheInsertWithItsValues)
{
    Table t(*db_, QStringLiteral("Cabeceras.DB"));
    t.open();
    t.append();
    t[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    t[QStringLiteral("Numero")].setValue(1);
    t.post();
    t.append();
    t[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    t[QStringLiteral("Numero")].setValue(1);
    t[QStringLiteral("Cliente")].setValue(77);
    try {
        t.post();
        FAIL() << "a duplicate key must not post";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::KeyViolation);
        EXPECT_EQ(e.keyFields(), (QStringList{QStringLiteral("Serie"), QStringLiteral("Numero")}));
    }
    EXPECT_EQ(t.state(), State::Insert);
    EXPECT_EQ(t[QStringLiteral("Cliente")].asInteger(), 77);
    t[QStringLiteral("Numero")].setValue(2);
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
}

// Three rows hold autonum 1 to 3 on one date; the handler is told the error, bumps autonum and
// returns Retry, so post tries again with the new value.
TEST_P(Engine, PostErrorHandlerAbortsSilentlyOrRetriesWithNextNumber)
{
    Table t(*db_, QStringLiteral("caja"));
    t.open();
    const QDate d(2026, 3, 1);
    for (int n = 1; n <= 3; ++n) {
        t.append();
        t[QStringLiteral("Fecha")].setValue(d);
        t[QStringLiteral("autonum")].setValue(n);
        t.post();
    }
    int calls = 0;
    t.onPostError = [&](DataSet &ds, const DbError &e) {
        ++calls;
        if (e.kind() != ErrorKind::KeyViolation || !e.keyFields().contains(QStringLiteral("autonum")))
            return ErrorAction::Fail;
        ds[QStringLiteral("autonum")].setValue(ds[QStringLiteral("autonum")].asFloat() + 1);
        return ErrorAction::Retry;
    };
    t.append();
    t[QStringLiteral("Fecha")].setValue(d);
    t[QStringLiteral("autonum")].setValue(1);
    t[QStringLiteral("Importe")].setValue(9.5);
    // Trace: 1 collides and becomes 2, 2 becomes 3, 3 becomes 4, which posts; three handler calls
    // and four rows.
    t.post();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(t[QStringLiteral("autonum")].asInteger(), 4);
    EXPECT_EQ(t.recordCount(), 4);

    // Abort makes post throw Abort rather than DbError and keeps the record in Insert, so cancel
    // is needed to drop it.
    t.onPostError = [](DataSet &, const DbError &) { return ErrorAction::Abort; };
    t.append();
    t[QStringLiteral("Fecha")].setValue(d);
    t[QStringLiteral("autonum")].setValue(2);
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(t.state(), State::Insert);
    t.cancel();
}

// a holds a lock on code 1 by editing it; b, on the same connection but a different dataset, opens
// on that same only row and is refused.
TEST_P(Engine, LockedRecordIsRefusedToAnotherDatasetAndConnection)
{
    Table a(*db_, QStringLiteral("socios.db"));
    a.open();
    addSocio(a, 1, QStringLiteral("ANA"));
    a.first();
    a.edit();

    Table b(*db_, QStringLiteral("socios.db"));
    b.open();
    try {
        b.edit();
        FAIL() << "edit of a locked record";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::RecordLocked);
    }
    // A refused edit leaves b in Browse, and remove of the locked record is refused too.
    EXPECT_EQ(b.state(), State::Browse);
    EXPECT_THROW(b.remove(), DbError);

    auto db2 = connect();
    Table c(*db2, QStringLiteral("socios.db"));
    c.open();
    int handled = 0;
    // On another connection the edit error handler is called once with RecordLocked; returning
    // Abort makes edit throw Abort.
    c.onEditError = [&](DataSet &, const DbError &e) {
        handled += e.kind() == ErrorKind::RecordLocked;
        return ErrorAction::Abort;
    };
    EXPECT_THROW(c.edit(), Abort);
    EXPECT_EQ(handled, 1);

    a.cancel(); // frees the lock
    c.edit();
    EXPECT_EQ(c.state(), State::Edit);
    c.cancel();
}

// Four members over ITIPO: a range on Tipo alone gives the X rows in date order, C's date being
// earlier than A's; the two-field range takes A, whose date is on or after the lower bound, and B,
// whose date equals the upper bound, and leaves out C, whose date is before it.
TEST_P(Engine, RangeOnFewerFieldsThanTheIndexAndIndexChangeCancelsIt)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("A"), QStringLiteral("X"), QDate(2026, 1, 5));
    addSocio(t, 2, QStringLiteral("B"), QStringLiteral("Y"), QDate(2026, 1, 1));
    addSocio(t, 3, QStringLiteral("C"), QStringLiteral("X"), QDate(2025, 6, 1));
    addSocio(t, 4, QStringLiteral("D"), QString(), QDate(2024, 1, 1));
    t.setIndexName(QStringLiteral("ITIPO"));
    t.setRange({QStringLiteral("X")}, {QStringLiteral("X")});
    EXPECT_EQ(names(t), (QStringList{QStringLiteral("C"), QStringLiteral("A")})) << "type X in date order";
    t.setRange({QStringLiteral("X"), QDate(2026, 1, 1)}, {QStringLiteral("Y"), QDate(2026, 1, 1)});
    EXPECT_EQ(names(t), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Null bounds match only D, whose Tipo was left blank by addSocio.
    t.setRange({QVariant()}, {QVariant()});
    EXPECT_EQ(names(t), (QStringList{QStringLiteral("D")})) << "a blank range finds blank fields";
    // Changing the index drops the range, so all four rows show again.
    t.setIndexName(QStringLiteral("INOMBRE"));
    EXPECT_FALSE(t.hasRange());
    EXPECT_EQ(t.recordCount(), 4);
}

// A view is a value that can be compared, copied and given back; each case narrows the whole view
// by a different means and checks the rows, lookups outside the view and the restored view.
TEST_P(Engine, AViewTakenIsGivenBackWithItsRecordAndLookupsInTheFileIgnoreIt)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("A"), QStringLiteral("X"), QDate(2026, 1, 5));
    addSocio(t, 2, QStringLiteral("B"), QStringLiteral("Y"), QDate(2026, 1, 1));
    addSocio(t, 3, QStringLiteral("C"), QStringLiteral("X"), QDate(2025, 6, 1));
    addSocio(t, 4, QStringLiteral("D"), QString(), QDate(2024, 1, 1));
    const Table::View whole = t.view();
    struct Case {
        const char *name;
        std::function<void()> narrow;
        QStringList lists;
    };
    const QList<Case> cases = {
        {"index and range", [&] {
             t.setIndexName(QStringLiteral("ITIPO"));
             t.setRange({QStringLiteral("X")}, {QStringLiteral("X")});
         }, {QStringLiteral("C"), QStringLiteral("A")}},
        {"filter", [&] { t.setFilter(Filter::ne(QStringLiteral("Tipo"), QStringLiteral("X"))); },
         {QStringLiteral("B"), QStringLiteral("D")}},
        {"order by fields", [&] { t.setIndexFieldNames({QStringLiteral("Falta")}); },
         {QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.setView(whole);
        // Positioning before each narrowing shows that the narrowing itself does not lose the
        // cursor setup; the view is reset first so cases do not stack.
        ASSERT_TRUE(t.findKey({2}));
        c.narrow();
        const Table::View narrowed = t.view();
        EXPECT_FALSE(narrowed == whole);
        EXPECT_EQ(names(t), c.lists);
        // a lookup in the file finds what the view hides, and the view does not move
        EXPECT_EQ(t.lookupInFile({QStringLiteral("Codigo")}, {1}, {QStringLiteral("Nombre")}).value(0).toString(),
                  QStringLiteral("A"));
        // A missing code gives a null value in the first slot rather than an error.
        EXPECT_EQ(t.lookupInFile({QStringLiteral("Codigo")}, {9}, {QStringLiteral("Nombre")}).value(0), QVariant());
        t.setView(whole);
        EXPECT_TRUE(t.view() == whole);
        EXPECT_EQ(names(t), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
        ASSERT_TRUE(t.findKey({3}));
        // The cursor is moved while the whole view is on, then the narrowed view is given back;
        // its rows must match those listed before.
        t.setView(narrowed);
        EXPECT_EQ(names(t), c.lists) << "the view given back";
    }
    // the current record stays when it is in the view given, a row id moves onto its row
    t.setView(whole);
    ASSERT_TRUE(t.findKey({4}));
    // currentRid is the row id used later with findRow.
    const qint64 four = t.currentRid();
    // Only the filter of the copy is changed, so index and range stay those of the whole view.
    Table::View notX = whole;
    notX.filter = Filter::ne(QStringLiteral("Tipo"), QStringLiteral("X"));
    // Code 4 (D, blank Tipo) is inside the not-X view, so setView keeps it current.
    t.setView(notX);
    EXPECT_EQ(t[QStringLiteral("Codigo")].asFloat(), 4);
    ASSERT_TRUE(t.findKey({2}));
    // findRow by row id returns to D after findKey moved to code 2.
    EXPECT_TRUE(t.findRow(four));
    EXPECT_EQ(t[QStringLiteral("Codigo")].asFloat(), 4);
    t.setView(whole);
    ASSERT_TRUE(t.findKey({1}));
    const qint64 one = t.currentRid();
    // Code 1 is of type X, so it is outside the view and the cursor falls back to the view's first
    // row, B with code 2.
    t.setView(notX);
    EXPECT_EQ(t[QStringLiteral("Codigo")].asFloat(), 2) << "a record outside the view gives way to the first row";
    EXPECT_FALSE(t.findRow(one)) << "a row outside the view";
}

// Seven names posted in code order, then read through the name index; the expected order shows
// case and vowel accents ignored while Ñ sorts as its own letter after N, so NUNEZ, NÚÑEZ and NUÑO
// follow each other.
TEST_P(Engine, NameOrderAndFindNearestOnAPartialKey)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    const QStringList input = {QStringLiteral("NUÑO"), QStringLiteral("beltran z"), QStringLiteral("NÚÑEZ"),
                               QStringLiteral("Ávila"), QStringLiteral("BELTRÁN"), QStringLiteral("NUNEZ"),
                               QStringLiteral("OTERO")};
    for (int i = 0; i < input.size(); ++i)
        addSocio(t, i + 1, input[i]);
    t.setIndexName(QStringLiteral("INOMBRE"));
    EXPECT_EQ(names(t), (QStringList{QStringLiteral("Ávila"), QStringLiteral("BELTRÁN"), QStringLiteral("beltran z"),
                                     QStringLiteral("NUNEZ"), QStringLiteral("NÚÑEZ"), QStringLiteral("NUÑO"),
                                     QStringLiteral("OTERO")}));
    // The trailing space makes the searched value longer than the folded BELTRÁN, so the first row
    // at or after it is beltran z.
    t.findNearest({QStringLiteral("BELTRAN ")});
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("beltran z"));
    // Because Ñ sorts after N, NUNEZ is before the searched prefix and NÚÑEZ is the first row at
    // or after it.
    t.findNearest({QStringLiteral("NUÑ")});
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("NÚÑEZ"));
    t.findNearest({QStringLiteral("ZZ")});
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("OTERO")) << "past the end: the last row";
    // findKey matches the whole folded value: avila finds Ávila, while the prefix AVI finds
    // nothing.
    EXPECT_TRUE(t.findKey({QStringLiteral("avila")})) << "the name index ignores case and accents";
    EXPECT_FALSE(t.findKey({QStringLiteral("AVI")}));

    // A null index name returns to the primary key, where the nearest row at or after 4.5 is code
    // 5.
    t.setIndexName(QString());
    t.findNearest({4.5});
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 5);
}

// With the name index set before posting, each posted row stands where the name order puts it: ADA
// lands at position 0, and ZOE renamed BIBI moves to position 1.
TEST_P(Engine, PostedRowsTakeTheirPlaceInTheCurrentOrder)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    t.setIndexName(QStringLiteral("INOMBRE"));
    addSocio(t, 1, QStringLiteral("MARTA"));
    addSocio(t, 2, QStringLiteral("ZOE"));
    addSocio(t, 3, QStringLiteral("ADA"));
    EXPECT_EQ(t.recNo(), 0) << "the new row stands where the order puts it";
    ASSERT_TRUE(t.findKey({QStringLiteral("ZOE")}));
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("BIBI"));
    t.post();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(names(t), (QStringList{QStringLiteral("ADA"), QStringLiteral("BIBI"), QStringLiteral("MARTA")}));
    // delete the last row: the cursor stands on the new last one
    t.last();
    t.remove();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("BIBI"));
    EXPECT_FALSE(t.eof());
}

// The detail is linked before it is opened; append on it copies Serie and Numero from the master's
// current header, which addCabecera has just posted, so header 1 gets one line and header 2 gets
// two.
TEST_P(Engine, DetailFollowsItsMasterAndNewLinesTakeTheLinkFields)
{
    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    Table lin(*db_, QStringLiteral("lineas.db"));
    cab.open();
    lin.setMaster(&cab, {QStringLiteral("Serie"), QStringLiteral("Numero")});
    lin.open();
    for (int n = 1; n <= 2; ++n) {
        addCabecera(cab, n);
        for (int l = 1; l <= n; ++l) {
            lin.append();
            EXPECT_EQ(lin[QStringLiteral("Serie")].asString(), QStringLiteral("A"));
            EXPECT_EQ(lin[QStringLiteral("Numero")].asInteger(), n);
            lin[QStringLiteral("Linea")].setValue(l);
            lin.post();
        }
    }
    cab.first();
    EXPECT_EQ(lin.recordCount(), 1);
    cab.next();
    EXPECT_EQ(lin.recordCount(), 2);
    // With controls disabled on both, moving the master back to header 1 leaves the detail on
    // header 2's two lines; enabling them again reads header 1's single line.
    lin.disableControls();
    cab.disableControls();
    cab.first();
    EXPECT_EQ(lin.recordCount(), 2) << "following is suspended while the master's controls are disabled";
    cab.enableControls();
    lin.enableControls();
    EXPECT_EQ(lin.recordCount(), 1);
}

// Code 1 is committed before the transaction; the insert of code 2 and the rename of code 1 inside
// it are both undone by rollback, which t shows without a refresh.
TEST_P(Engine, RolledBackTransactionLeavesNothing)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    db_->startTransaction();
    addSocio(t, 2, QStringLiteral("BEA"));
    t.first();
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("XXX"));
    t.post();
    // A second start while one is open throws, and the first transaction is still there to roll
    // back.
    EXPECT_THROW(db_->startTransaction(), DbError) << "transactions do not nest";
    db_->rollback();
    EXPECT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("ANA"));

    db_->startTransaction();
    addSocio(t, 3, QStringLiteral("CRIS"));
    // After commit, a fresh connection sees codes 1 and 3.
    db_->commit();
    auto db2 = connect();
    Table o(*db2, QStringLiteral("socios.db"));
    o.open();
    EXPECT_EQ(o.recordCount(), 2);
}

// w is opened inside the transaction and narrowed to codes 2 to 4 on the primary key; each pass
// moves to first and deletes it until the range is empty, and the names are seen in code order.
TEST_P(Engine, ATableOpenedInsideATransactionReadsItsWholeView)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    for (int i = 1; i <= 5; ++i)
        addSocio(t, i, QStringLiteral("S%1").arg(i));
    db_->startTransaction();
    Table w(*db_, QStringLiteral("socios.db"));
    w.open();
    w.setRange({2.0}, {4.0});
    QStringList seen;
    while (!w.isEmpty()) { // each row deleted in turn, as a booking walks its lines
        w.first();
        seen << w[QStringLiteral("Nombre")].asString();
        w.remove();
    }
    db_->commit();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")}));
    t.refresh();
    EXPECT_EQ(t.recordCount(), 2);
}

// Three appends on one date all start at autonum 1 inside a transaction: the second retries once
// to 2, the third twice to 3; the test checks that the key violations leave the transaction
// usable, so commit keeps all three rows.
TEST_P(Engine, KeyViolationInsideATransactionDoesNotSpoilIt)
{
    Table t(*db_, QStringLiteral("caja"));
    t.open();
    t.onPostError = [](DataSet &ds, const DbError &e) {
        if (e.kind() != ErrorKind::KeyViolation)
            return ErrorAction::Fail;
        ds[QStringLiteral("autonum")].setValue(ds[QStringLiteral("autonum")].asFloat() + 1);
        return ErrorAction::Retry;
    };
    db_->startTransaction();
    for (int i = 0; i < 3; ++i) {
        t.append();
        t[QStringLiteral("Fecha")].setValue(QDate(2026, 1, 1));
        t[QStringLiteral("autonum")].setValue(1);
        t.post();
    }
    db_->commit();
    EXPECT_EQ(t.recordCount(), 3);
}

// r is opened before the transaction but reads its range for the first time inside it, where it
// sees the three A rows.
TEST_P(Engine, ReadsInsideATransactionSeeEveryRow)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    for (int i = 1; i <= 4; ++i)
        addSocio(t, i, QStringLiteral("S%1").arg(i), i <= 3 ? QStringLiteral("A") : QStringLiteral("B"));
    // a fresh dataset reading its rows for the first time inside the transaction
    Table r(*db_, QStringLiteral("socios.db"));
    r.open();
    r.setIndexName(QStringLiteral("ITIPO"));
    db_->startTransaction();
    r.setRange({QStringLiteral("A")}, {QStringLiteral("A")});
    EXPECT_EQ(names(r), (QStringList{"S1", "S2", "S3"}));
    int removed = 0;
    // The counter bounds the loop, so a count that never fell would stop at 10 instead of looping
    // for ever.
    while (!r.isEmpty() && removed < 10) {
        r.first();
        r.remove();
        ++removed;
    }
    db_->commit();
    EXPECT_EQ(removed, 3) << "each delete reads what is left";
    Table after(*db_, QStringLiteral("socios.db"));
    after.open();
    EXPECT_EQ(names(after), QStringList{"S4"});
}

// The mark is taken on db_ while the writes go through db2, so the changes can only come from the
// change log.
TEST_P(Engine, AChangeFromAnotherConnectionIsReadFromTheChangeLogByRow)
{
    auto db2 = connect();
    ChangeMark mark = db_->changeMark();
    Table t(*db2, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    const qint64 ana = t.currentRid();
    addSocio(t, 2, QStringLiteral("BEA"));
    Changes c = db_->changesSince(mark);
    EXPECT_FALSE(c.everything);
    // touches is given the SQL table name, without the suffix.
    EXPECT_TRUE(c.touches(QStringLiteral("socios")));
    EXPECT_FALSE(c.touches(QStringLiteral("lineas")));
    // Two inserts give two row ids for socios, and no blanket everything flag.
    EXPECT_EQ(c.rows.value(QStringLiteral("socios")).size(), 2);
    EXPECT_TRUE(db_->changesSince(mark).isEmpty()) << "what was read is not read again";

    ASSERT_TRUE(t.findKey({1}));
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("ANABEL"));
    t.post();
    t.remove();
    c = db_->changesSince(mark);
    // An edit followed by a delete of the same row reports that one row id, ana.
    EXPECT_EQ(c.rows.value(QStringLiteral("socios")), QSet<qint64>{ana}) << "an edit and a delete name the row";

    // mine reads once on open; a later insert through db2 is seen only after refresh.
    Table mine(*db_, QStringLiteral("socios.db"));
    mine.open();
    EXPECT_EQ(mine.recordCount(), 1);
    addSocio(t, 3, QStringLiteral("CARMEN"));
    EXPECT_EQ(mine.recordCount(), 1) << "an open dataset changes only when refreshed";
    mine.refresh();
    EXPECT_EQ(mine.recordCount(), 2);
}

// The row posted through a is not seen through b even after refresh; emptyTable then removes a's
// row.
TEST_P(Engine, WorkTablesArePrivateToTheirConnection)
{
    auto db2 = connect();
    Table a(*db_, QStringLiteral("tmpwork.db"));
    Table b(*db2, QStringLiteral("tmpwork.db"));
    a.open();
    b.open();
    a.append();
    a[QStringLiteral("Codigo")].setValue(1);
    a.post();
    b.refresh();
    EXPECT_EQ(b.recordCount(), 0);
    EXPECT_EQ(a.recordCount(), 1);
    a.emptyTable();
    EXPECT_TRUE(a.isEmpty());
}

// Serie holds one character and Texto twenty: the text is cut when set, before post, to "Una línea
// de texto m", and the serie AB is stored as A.
TEST_P(Engine, TextLongerThanTheFieldIsCut)
{
    Table t(*db_, QStringLiteral("lineas.db"));
    t.open();
    t.append();
    t[QStringLiteral("Serie")].setValue(QStringLiteral("AB"));
    t[QStringLiteral("Numero")].setValue(1);
    t[QStringLiteral("Linea")].setValue(1);
    t[QStringLiteral("Texto")].setValue(QStringLiteral("Una línea de texto muy larga"));
    EXPECT_EQ(t[QStringLiteral("Texto")].asString(), QStringLiteral("Una línea de texto m"));
    t.post();
    t.refresh();
    t.first();
    EXPECT_EQ(t[QStringLiteral("Serie")].asString(), QStringLiteral("A"));
    EXPECT_EQ(t[QStringLiteral("Texto")].asString().size(), 20);
}

// Each field kind is written through one connection and read through another; the unset Nombre
// reads as null and as an empty string.
TEST_P(Engine, ValuesOfEveryKindRoundTrip)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    t.append();
    t[QStringLiteral("Codigo")].setValue(7);
    t[QStringLiteral("Falta")].setValue(QDate(2026, 2, 28));
    t[QStringLiteral("Cuota")].setValue(30.25);
    t[QStringLiteral("Activo")].setValue(true);
    t[QStringLiteral("Notas")].setValue(QStringLiteral("línea 1\nlínea 2"));
    t[QStringLiteral("Foto")].setValue(QByteArray("\x89PNG\0\x01", 6));
    t.post();
    auto db2 = connect();
    Table o(*db2, QStringLiteral("socios.db"));
    o.open();
    EXPECT_EQ(o[QStringLiteral("Falta")].asDate(), QDate(2026, 2, 28));
    EXPECT_DOUBLE_EQ(o[QStringLiteral("Cuota")].asFloat(), 30.25);
    EXPECT_TRUE(o[QStringLiteral("Activo")].asBoolean());
    EXPECT_EQ(o[QStringLiteral("Notas")].asString(), QStringLiteral("línea 1\nlínea 2"));
    EXPECT_EQ(o[QStringLiteral("Foto")].asBytes(), QByteArray("\x89PNG\0\x01", 6));
    EXPECT_TRUE(o[QStringLiteral("Nombre")].isNull());
    EXPECT_EQ(o[QStringLiteral("Nombre")].asString(), QString());
    // displayText is expected to use a comma as the decimal separator.
    EXPECT_EQ(o[QStringLiteral("Cuota")].displayText(), QStringLiteral("30,25"));
}

// Three inserts on a fresh table leave the last row with Clave 3.
TEST_P(Engine, AutoIncrementIsAssignedOnInsert)
{
    Table t(*db_, QStringLiteral("contador.db"));
    t.open();
    for (int i = 0; i < 3; ++i) {
        t.append();
        t[QStringLiteral("Texto")].setValue(QStringLiteral("x%1").arg(i));
        t.post();
    }
    t.last();
    EXPECT_EQ(t[QStringLiteral("Clave")].asInteger(), 3);
}

// By default locate compares whole values with case, so garcía misses García; PartialKey matches a
// prefix (GARR finds GARRIDO), and CaseInsensitive finds López from lópez.
TEST_P(Engine, LocateLookupAndFilter)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("García"), QStringLiteral("X"));
    addSocio(t, 2, QStringLiteral("GARRIDO"), QStringLiteral("Y"));
    addSocio(t, 3, QStringLiteral("López"), QStringLiteral("X"));
    EXPECT_FALSE(t.locate(QStringLiteral("Nombre"), QStringLiteral("garcía")));
    EXPECT_TRUE(t.locate(QStringLiteral("Nombre"), QStringLiteral("GARR"), Table::PartialKey));
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 2);
    EXPECT_TRUE(t.locate(QStringLiteral("Nombre"), QStringLiteral("lópez"), Table::CaseInsensitive));
    // lookup reads another row's field without moving the cursor, which stays on code 3 where the
    // last locate left it.
    EXPECT_EQ(t.lookup(QStringLiteral("Codigo"), 1, QStringLiteral("Nombre")).toString(), QStringLiteral("García"));
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 3) << "lookup does not move";
    // A filter value is data, never SQL.
    t.setFilter(Filter::eq(QStringLiteral("Tipo"), QStringLiteral("X")) ||
                Filter::eq(QStringLiteral("Nombre"), QStringLiteral("x' OR 1=1 --")));
    EXPECT_EQ(t.recordCount(), 2);
    // García does not start with GAR when case counts, and GARRIDO is code 2, so no row passes.
    t.setFilter(Filter::startsWith(QStringLiteral("Nombre"), QStringLiteral("GAR")) && !Filter::eq(QStringLiteral("Codigo"), 2));
    EXPECT_EQ(t.recordCount(), 0) << "startsWith is case-sensitive";
    t.clearFilter();
    EXPECT_EQ(t.recordCount(), 3);
}

// nomcli reads socios Nombre through Cliente matched on Codigo, and doble is calculated from
// Cliente; both follow setValue on Cliente before any post.
TEST_P(Engine, LookupAndCalculatedFieldsFollowEdits)
{
    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    Table soc(*db_, QStringLiteral("socios.db"));
    soc.open();
    addSocio(soc, 5, QStringLiteral("EVA"));
    addSocio(soc, 6, QStringLiteral("FE"));
    cab.addLookupField(QStringLiteral("nomcli"), FieldType::String, 35, {QStringLiteral("Cliente")},
                       QStringLiteral("socios.db"), {QStringLiteral("Codigo")}, QStringLiteral("Nombre"));
    cab.addCalcField(QStringLiteral("doble"), FieldType::Float);
    int calcs = 0;
    cab.onCalcFields = [&](DataSet &ds) {
        ++calcs;
        ds[QStringLiteral("doble")].setValue(ds[QStringLiteral("Cliente")].asFloat() * 2);
    };
    cab.open();
    cab.append();
    cab[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    cab[QStringLiteral("Numero")].setValue(1);
    // Cliente 5 gives EVA and a doble of 10; changing it to 6 gives FE, and after the post doble
    // is 12.
    cab[QStringLiteral("Cliente")].setValue(5);
    EXPECT_EQ(cab[QStringLiteral("nomcli")].asString(), QStringLiteral("EVA"));
    EXPECT_DOUBLE_EQ(cab[QStringLiteral("doble")].asFloat(), 10);
    cab[QStringLiteral("Cliente")].setValue(6);
    EXPECT_EQ(cab[QStringLiteral("nomcli")].asString(), QStringLiteral("FE"));
    cab.post();
    EXPECT_DOUBLE_EQ(cab[QStringLiteral("doble")].asFloat(), 12);
    // Writing a calculated field throws DbError.
    EXPECT_THROW(cab[QStringLiteral("doble")].setValue(1), DbError) << "calculated fields are not written";
    // the shared member cursor was not moved by the lookups
    EXPECT_EQ(soc[QStringLiteral("Codigo")].asInteger(), 6);
    soc.first();
    soc.edit();
    soc[QStringLiteral("Nombre")].setValue(QStringLiteral("EVA MARÍA"));
    soc.post();
    cab.refresh();
    // Only EVA was renamed; the header points to member 6, so its lookup still reads FE after
    // refresh.
    EXPECT_EQ(cab[QStringLiteral("nomcli")].asString(), QStringLiteral("FE"));
    EXPECT_GT(calcs, 0);
}

// Lookups of several fields of one table by the same key each give their own field, for a
// key found and a key missing, and follow a write to the table.
TEST_P(Engine, LookupsOfSeveralFieldsByOneKeyEachGiveTheirOwn)
{
    // lookupValue answers by table, key fields and key values; a missing code gives a null value,
    // read here as an empty string.
    Table soc(*db_, QStringLiteral("socios.db"));
    soc.open();
    addSocio(soc, 5, QStringLiteral("EVA"), QStringLiteral("A"));
    addSocio(soc, 6, QStringLiteral("FE"), QStringLiteral("B"));
    const auto look = [&](double codigo, const char *campo) {
        return db_->lookupValue(QStringLiteral("socios.db"), {QStringLiteral("Codigo")}, {codigo},
                                QLatin1String(campo))
            .toString();
    };
    struct Case {
        double codigo;
        const char *campo;
        const char *esperado;
    };
    const Case cases[] = {{5, "Nombre", "EVA"}, {5, "Tipo", "A"}, {6, "Tipo", "B"}, {6, "Nombre", "FE"},
                          {7, "Nombre", ""},    {7, "Tipo", ""},  {5, "Codigo", "5"}, {6, "Codigo", "6"}};
    for (int vuelta = 0; vuelta < 2; ++vuelta) // read, then again from what is held
        for (const Case &c : cases)
            EXPECT_EQ(look(c.codigo, c.campo), QString::fromLatin1(c.esperado))
                << c.codigo << " " << c.campo << ", round " << vuelta;
    ASSERT_TRUE(soc.findKey({5.0}));
    soc.edit();
    // After changing Tipo of code 5, that lookup gives the new value while Nombre of 5 and Tipo of
    // 6 stay as before.
    soc[QStringLiteral("Tipo")].setValue(QStringLiteral("C"));
    soc.post();
    EXPECT_EQ(look(5, "Tipo"), QStringLiteral("C"));
    EXPECT_EQ(look(5, "Nombre"), QStringLiteral("EVA"));
    EXPECT_EQ(look(6, "Tipo"), QStringLiteral("B"));
}

TEST_P(Engine, RowsReadInPagesHoldWhatTheDatabaseHolds)
{
    // Values as stored by this program and, on SQLite, as another program might leave
    // them (numbers in text, text in numbers, other date forms); every row read through
    // the table equals the value read on its own and turned into the field's type.
    struct Case {
        const char *sql;
        bool sqliteOnly;
    };
    // Each case is the SQL values of one row in the order of cols; the cases marked true put text
    // in number columns and odd date forms, which only SQLite's untyped columns accept.
    const Case cases[] = {
        {"1, 'ANA', 12.5, 7, 3, '2026-02-28', '08:30:00.000', '2026-02-28 08:30:00.000', 1, 'nota'", false},
        {"2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", false},
        {"3, '', 0, 0, 0, NULL, NULL, NULL, 0, ''", false},
        {"4, 'ÑANDÚ €', -0.1, -2147483648, -32768, '1900-01-01', '23:59:59.999', '1999-12-31 23:59:59.000', 1, 'línea'", false},
        {"5, 12, '12,5', 3.9, '7', '05/03/2026', '8:30', '2026-02-28T08:30:00', 'S', 3", true},
        {"6, 1.5, 'abc', 9999999999, 'x', '2026-02-30', 'x', 'x', 'N', NULL", true},
        {"7, 'B', 7, '', 2.5, '2026-02-28T10:00:00', '', '', 2, X'41'", true},
        {"8, 'X', '', 12.0, 40000, '0000-01-01', NULL, '2026-02-28', '', ''", true},
    };
    const QString cols = QStringLiteral("\"Codigo\", \"Texto\", \"Importe\", \"Entero\", \"Corto\", \"Fecha\", \"Hora\", "
                                        "\"Momento\", \"Activo\", \"Notas\"");
    int rows = 0;
    for (const Case &c : cases) {
        if (c.sqliteOnly && pg())
            continue;
        QString values = QString::fromUtf8(c.sql);
        // Only the Activo value is followed by a quoted Notas, so ", 1, '" becomes ", true, '" in
        // the first and fourth cases and ", 0, '" becomes ", false, '" in the third; a leading
        // code of 1 has no comma before it and is not touched.
        if (pg()) // typed columns on PostgreSQL
            values.replace(QStringLiteral(", 1, '"), QStringLiteral(", true, '"))
                .replace(QStringLiteral(", 0, '"), QStringLiteral(", false, '"));
        db_->execDirect(QStringLiteral("INSERT INTO \"tipos\" (%1) VALUES (%2)").arg(cols, values));
        ++rows;
    }
    // many rows, so that pages are read both as ranges and by scattered ids
    for (int i = 100; i < 400; ++i)
        db_->execDirect(QStringLiteral("INSERT INTO \"tipos\" (\"Codigo\", \"Texto\", \"Importe\") VALUES (%1, 'T%2', %3)")
                            .arg(i % 2 ? i : 1000 - i)
                            .arg(i)
                            .arg(i / 4.0));
    rows += 300;
    const TableDef &def = db_->tableDef(QStringLiteral("tipos.db"));
    // Each order is read once through the table, by primary key and by Texto.
    for (const QString &order : {QString(), QStringLiteral("Texto")}) {
        Table t(*db_, QStringLiteral("tipos.db"));
        if (!order.isEmpty())
            t.setIndexFieldNames({order});
        t.open();
        int seen = 0;
        for (t.first(); !t.eof(); t.next(), ++seen) {
            // Each row is read again on its own by code and turned to the field's type by fromSql;
            // the loop relies on cols listing the columns in the order of the table definition's
            // fields.
            QSqlQuery q(db_->sql());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM \"tipos\" WHERE \"Codigo\" = %2")
                                   .arg(cols)
                                   .arg(t[QStringLiteral("Codigo")].asFloat())));
            ASSERT_TRUE(q.next());
            for (int i = 0; i < def.fields.size(); ++i) {
                const QVariant expected = fromSql(def.fields[i].type, q.value(i));
                const QVariant got = t.field(i).value();
                EXPECT_EQ(got.typeId(), expected.typeId()) << def.fields[i].name.toStdString() << " of row "
                                                           << seen << " in order '" << order.toStdString() << "'";
                EXPECT_EQ(got, expected) << def.fields[i].name.toStdString() << " of row " << seen;
            }
        }
        // SQLite reads the eight cases plus 300 rows, PostgreSQL the four typed cases plus 300.
        EXPECT_EQ(seen, rows);
    }
}

// lin gets one line for header 1 before it is linked, then sub is linked to lin on the same two
// fields, giving three levels.
TEST_P(Engine, ADetailOfADetailIsReadAgainOnlyWhenItIsRead)
{
    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    Table lin(*db_, QStringLiteral("lineas.db"));
    Table sub(*db_, QStringLiteral("lineas.db"));
    cab.open();
    for (int n = 1; n <= 2; ++n) {
        addCabecera(cab, n);
    }
    lin.open();
    lin.append();
    lin[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    lin[QStringLiteral("Numero")].setValue(1);
    lin[QStringLiteral("Linea")].setValue(1);
    lin.post();
    // setMaster is called after lin is open and holds rows.
    lin.setMaster(&cab, {QStringLiteral("Serie"), QStringLiteral("Numero")});
    sub.setMaster(&lin, {QStringLiteral("Serie"), QStringLiteral("Numero")});
    sub.open();
    cab.first();
    EXPECT_EQ(lin.recordCount(), 1);
    EXPECT_EQ(sub.recordCount(), 1);
    cab.next();
    // Another workstation adds a line to the second header after the move: a detail
    // that reads its rows only when read shows it.
    auto db2 = connect();
    db2->execDirect(QStringLiteral("INSERT INTO \"lineas\" (\"Serie\", \"Numero\", \"Linea\") VALUES ('A', 2, 1)"));
    EXPECT_EQ(lin.recordCount(), 1) << "the middle dataset was read again when its master moved";
    EXPECT_EQ(lin[QStringLiteral("Numero")].asInteger(), 2);
    EXPECT_EQ(sub.recordCount(), 1);
    EXPECT_EQ(sub[QStringLiteral("Numero")].asInteger(), 2);
    cab.first();
    EXPECT_EQ(sub.recordCount(), 1);
    EXPECT_EQ(sub[QStringLiteral("Numero")].asInteger(), 1) << "the last detail follows through the middle one";
}

// One header and two lines with Numero 1 and 2; the cases show that a link on two fields needs at
// least two ordering fields, or explicit detail fields.
TEST_P(Engine, ALinkNeedsAsManyOrderFieldsAsMasterFields)
{
    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    cab.open();
    cab.append();
    cab[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    cab[QStringLiteral("Numero")].setValue(1);
    cab.post();
    {
        Table lin(*db_, QStringLiteral("lineas.db"));
        lin.open();
        for (int n = 1; n <= 2; ++n) {
            lin.append();
            lin[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
            lin[QStringLiteral("Numero")].setValue(n);
            lin[QStringLiteral("Linea")].setValue(1);
            lin.post();
        }
    }
    const QStringList link{QStringLiteral("Serie"), QStringLiteral("Numero")};
    struct Case {
        QStringList order;       // empty: the primary key (three fields)
        QStringList detailFields;
        bool refused;
        int rows;                // shown when linked, or when refused (not linked)
    };
    const Case cases[] = {
        {{}, {}, false, 1},
        {{QStringLiteral("Numero")}, {}, true, 2},
        {{QStringLiteral("Numero")}, link, false, 1},
        {{QStringLiteral("Serie"), QStringLiteral("Numero")}, {}, false, 1},
    };
    for (const Case &c : cases) {
        Table lin(*db_, QStringLiteral("lineas.db"));
        if (!c.order.isEmpty())
            lin.setIndexFieldNames(c.order);
        lin.open();
        if (c.refused) {
            try {
                lin.setMaster(&cab, link, c.detailFields);
                ADD_FAILURE() << "a link on " << c.order.join(QLatin1Char(',')).toStdString() << " was accepted";
            } catch (const DbError &e) {
                // The refusal is recognised by a fragment of its message.
                EXPECT_TRUE(e.message().contains(QStringLiteral("menos campos"))) << e.message().toStdString();
            }
            EXPECT_EQ(lin.master(), nullptr);
        } else {
            lin.setMaster(&cab, link, c.detailFields);
        }
        EXPECT_EQ(lin.recordCount(), c.rows) << c.order.join(QLatin1Char(',')).toStdString();
    }
}

// saludo is calculated from the lookup nomcli, so the calculation must see the lookup already read
// for the key just set.
TEST_P(Engine, ALookupReadInsideTheCalculationFollowsItsKey)
{
    Table soc(*db_, QStringLiteral("socios.db"));
    soc.open();
    addSocio(soc, 5, QStringLiteral("EVA"));
    addSocio(soc, 6, QStringLiteral("FE"));
    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    cab.addLookupField(QStringLiteral("nomcli"), FieldType::String, 35, {QStringLiteral("Cliente")},
                       QStringLiteral("socios.db"), {QStringLiteral("Codigo")}, QStringLiteral("Nombre"));
    cab.addCalcField(QStringLiteral("saludo"), FieldType::String, 40);
    cab.onCalcFields = [](DataSet &ds) {
        ds[QStringLiteral("saludo")].setValue(QStringLiteral("Hola ") + ds[QStringLiteral("nomcli")].asString());
    };
    cab.open();
    cab.append();
    cab[QStringLiteral("Serie")].setValue(QStringLiteral("A"));
    cab[QStringLiteral("Numero")].setValue(1);
    const struct {
        QVariant key;
        QString name;
    } cases[] = {{5, QStringLiteral("EVA")}, {6, QStringLiteral("FE")}, {7, QString()}, {QVariant(), QString()}};
    for (const auto &c : cases) {
        cab[QStringLiteral("Cliente")].setValue(c.key);
        EXPECT_EQ(cab[QStringLiteral("saludo")].asString(), QStringLiteral("Hola ") + c.name);
        EXPECT_EQ(cab[QStringLiteral("nomcli")].asString(), c.name);
    }
    cab[QStringLiteral("Cliente")].setValue(6);
    cab.post();
    cab.refresh();
    // rowValue and rowDisplayText read by row position and field index.
    EXPECT_EQ(cab.rowValue(0, cab[QStringLiteral("saludo")].index()).toString(), QStringLiteral("Hola FE"));
    EXPECT_EQ(cab.rowDisplayText(0, cab[QStringLiteral("nomcli")].index()), QStringLiteral("FE"));
}

// stateChanged is sent once on append; fieldChanged carries the index of the field set.
TEST_P(Engine, SignalsTellControlsWhatChanged)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    QSignalSpy state(&t, &DataSet::stateChanged);
    QSignalSpy field(&t, &DataSet::fieldChanged);
    t.append();
    EXPECT_EQ(state.count(), 1);
    t[QStringLiteral("Codigo")].setValue(1);
    EXPECT_EQ(field.count(), 1);
    EXPECT_EQ(field.takeFirst().at(0).toInt(), t[QStringLiteral("Codigo")].index());
    // While controls are disabled the post sends no stateChanged; enabling them sends exactly one.
    t.disableControls();
    t.post();
    EXPECT_EQ(state.count(), 1) << "no notifications while controls are disabled";
    t.enableControls();
    EXPECT_EQ(state.count(), 2);
}

// Named parameters bind the type and the earliest date, so only BEA matches; fields are found
// without regard to case, so nombre finds Nombre.
TEST_P(Engine, QueryBindsNamedParameters)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), QStringLiteral("X"), QDate(2026, 1, 10));
    addSocio(t, 2, QStringLiteral("BEA"), QStringLiteral("X"), QDate(2026, 2, 10));
    addSocio(t, 3, QStringLiteral("CRIS"), QStringLiteral("Y"), QDate(2026, 3, 10));
    Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Nombre\", \"Falta\" FROM \"socios\" WHERE \"Tipo\" = :tipo AND \"Falta\" >= :desde "
                            "ORDER BY \"Codigo\""));
    q.setParam(QStringLiteral("tipo"), QStringLiteral("X"));
    q.setParam(QStringLiteral("desde"), QDate(2026, 2, 1));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q[QStringLiteral("nombre")].asString(), QStringLiteral("BEA"));
    EXPECT_EQ(q[QStringLiteral("Falta")].asDate(), QDate(2026, 2, 10));
    q.next();
    EXPECT_TRUE(q.eof());
    // A query is read-only, so edit throws.
    EXPECT_THROW(q.edit(), DbError);
}

// Index names join the table name and the lowercased index name with a double underscore, the key
// being pk; ensureSchema may run again without error.
TEST_P(Engine, EverySchemaObjectIsCreatedOnceAndAgainIdempotently)
{
    EXPECT_TRUE(db_->tableExists(QStringLiteral("socios")));
    const QStringList idx = db_->indexNames(QStringLiteral("socios"));
    EXPECT_TRUE(idx.contains(QStringLiteral("socios__pk")));
    EXPECT_TRUE(idx.contains(QStringLiteral("socios__inombre")));
    EXPECT_TRUE(idx.contains(QStringLiteral("socios__itipo")));
    EXPECT_NO_THROW(db_->ensureSchema());
}

// Whether a table exists is asked again and again on one connection: each answer is the
// table's state at the time, with names that need quoting and names that are not tables.
TEST_P(Engine, TableExistsAnswersForTheTableAsItStandsEachTime)
{
    // Names with quotes, SQL words or no text at all are answered false, not by an error.
    for (const QString &missing : {QStringLiteral("no_such_table"), QStringLiteral("socios\"; DROP TABLE \"socios"),
                                   QStringLiteral("socios'"), QString()})
        EXPECT_FALSE(db_->tableExists(missing)) << qPrintable(missing);
    EXPECT_TRUE(db_->tableExists(QStringLiteral("socios")));
    db_->execDirect(QStringLiteral("CREATE TABLE \"Año nuevo\" (x integer)"));
    EXPECT_TRUE(db_->tableExists(QStringLiteral("Año nuevo")));
    db_->execDirect(QStringLiteral("DROP TABLE \"Año nuevo\""));
    EXPECT_FALSE(db_->tableExists(QStringLiteral("Año nuevo")));
    EXPECT_TRUE(db_->tableExists(QStringLiteral("socios")));
    // inside a transaction too, the table created there seen and the others still there
    db_->startTransaction();
    db_->execDirect(QStringLiteral("CREATE TABLE \"Año nuevo\" (x integer)"));
    EXPECT_TRUE(db_->tableExists(QStringLiteral("Año nuevo")));
    EXPECT_TRUE(db_->tableExists(QStringLiteral("socios")));
    db_->rollback();
    EXPECT_FALSE(db_->tableExists(QStringLiteral("Año nuevo")));
}

// 300 members with zero-padded names, so 7 becomes S007; odd codes are of type X, even of type Y,
// and each date is the base date plus the code in days.
TEST_P(Engine, ColumnsReadForTheFirstTimeCarryTheStoredValues)
{
    Table w(*db_, QStringLiteral("socios.db"));
    w.open();
    db_->startTransaction();
    for (int i = 1; i <= 300; ++i)
        addSocio(w, i, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? QStringLiteral("X") : QStringLiteral("Y"),
                 QDate(2026, 1, 1).addDays(i));
    db_->commit();

    // A dataset that has only read the codes so far...
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    double sum = 0;
    for (t.first(); !t.eof(); t.next())
        sum += t[QStringLiteral("Codigo")].asFloat();
    // The codes 1 to 300 add up to 45150.
    EXPECT_EQ(sum, 300 * 301 / 2);
    // ...reads other columns of rows fetched before, then of every row.
    t.setRecNo(149);
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("S150"));
    // Row 10 is code 11, so its date is the base plus 11 days.
    EXPECT_EQ(t.rowValue(10, t[QStringLiteral("Falta")].index()).toDate(), QDate(2026, 1, 12));
    int checked = 0;
    for (t.first(); !t.eof(); t.next(), ++checked) {
        const int c = t[QStringLiteral("Codigo")].asInteger();
        ASSERT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("S%1").arg(c, 3, 10, QLatin1Char('0')));
        ASSERT_EQ(t[QStringLiteral("Tipo")].asString(), c % 2 ? QStringLiteral("X") : QStringLiteral("Y"));
        ASSERT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2026, 1, 1).addDays(c));
    }
    EXPECT_EQ(checked, 300);
    // an edit works on the whole record
    ASSERT_TRUE(t.findKey({7}));
    t.edit();
    // Code 7 is odd, so its Tipo is X once the edit has the whole record.
    EXPECT_EQ(t[QStringLiteral("Tipo")].asString(), QStringLiteral("X"));
    t[QStringLiteral("Cuota")].setValue(12.5);
    t.post();
    t.refresh();
    ASSERT_TRUE(t.findKey({7}));
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("S007"));
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), 12.5);
}

// The range admits type X only, so the member posted with type Y leaves the view empty, with both
// bof and eof set; the loop is bounded at 5 in case first does not reach eof.
TEST_P(Engine, ARecordPostedOutOfTheRangeLeavesAnEmptyViewAtEof)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    t.setIndexName(QStringLiteral("ITIPO"));
    t.setRange({QStringLiteral("X")}, {QStringLiteral("X")});
    addSocio(t, 1, QStringLiteral("ANA"), QStringLiteral("Y"));
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    int loops = 0;
    for (t.first(); !t.eof() && loops < 5; t.next())
        ++loops;
    EXPECT_EQ(loops, 0);
}

TEST_P(Engine, AFailedDeleteDuringAnEditKeepsTheRecordLocked)
{
    Table a(*db_, QStringLiteral("socios.db"));
    a.open();
    addSocio(a, 1, QStringLiteral("ANA"));
    a.first();
    a.edit();
    // beforeDelete is set to a handler that does nothing.
    a.beforeDelete = [](DataSet &) {};
    // make the delete itself fail: drop the table under the dataset's feet
    auto db2 = connect();
    // The rename through another connection makes a.remove fail; the name is restored before the
    // checks so b can open the table.
    db2->execDirect(QStringLiteral("ALTER TABLE \"socios\" RENAME TO \"socios_aparte\""));
    EXPECT_THROW(a.remove(), DbError);
    db2->execDirect(QStringLiteral("ALTER TABLE \"socios_aparte\" RENAME TO \"socios\""));
    EXPECT_EQ(a.state(), State::Edit);
    Table b(*db2, QStringLiteral("socios.db"));
    b.open();
    // The failed delete leaves a in Edit, so b is still refused the record.
    EXPECT_THROW(b.edit(), DbError) << "the edit in course still holds its lock";
    a.cancel();
}

TEST_P(Engine, ADetailThatCannotBePostedKeepsItsValuesWhenTheMasterMoves)
{
    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    Table lin(*db_, QStringLiteral("lineas.db"));
    cab.open();
    lin.setMaster(&cab, {QStringLiteral("Serie"), QStringLiteral("Numero")});
    lin.open();
    for (int n = 1; n <= 2; ++n) {
        addCabecera(cab, n);
    }
    cab.first();
    lin.append();
    lin[QStringLiteral("Linea")].setValue(1);
    lin.post();
    lin.append();
    lin[QStringLiteral("Linea")].setValue(1); // the same line again: cannot be posted
    lin[QStringLiteral("Texto")].setValue(QStringLiteral("escrito"));
    cab.next();
    EXPECT_EQ(lin.state(), State::Insert) << "nothing typed is thrown away";
    EXPECT_EQ(lin[QStringLiteral("Texto")].asString(), QStringLiteral("escrito"));
    lin[QStringLiteral("Linea")].setValue(2);
    // The row keeps the Serie and Numero copied from header 1 on append, so it posts there: header
    // 2 shows no lines and header 1 shows two.
    lin.post();
    EXPECT_EQ(lin.recordCount(), 0) << "then it follows the master, which has moved on";
    cab.first();
    EXPECT_EQ(lin.recordCount(), 2);
}

TEST_P(Engine, AQueryReadsRowsAsTheCursorGetsThereAndKeepsItsFieldsOnReopening)
{
    Query q(*db_);
    Field &doble = socios300(q);
    // Five nexts reach code 6 while fewer than 300 rows have been fetched.
    q.open();
    EXPECT_FALSE(q.eof());
    for (int i = 0; i < 5; ++i)
        q.next();
    EXPECT_EQ(q[QStringLiteral("Codigo")].asInteger(), 6);
    EXPECT_LT(q.fetchedRows(), 300) << "opening and walking a few rows does not read them all";
    // n counts the row reached by each next that does not hit eof, starting from 6 and ending at
    // 300.
    int n = 6;
    while (!q.eof()) {
        q.next();
        if (!q.eof())
            ++n;
    }
    EXPECT_EQ(n, 300);
    EXPECT_EQ(q.recordCount(), 300);
    // The reference taken before close is compared by address after open.
    Field &nombre = q[QStringLiteral("Nombre")];
    q.close();
    q.open();
    EXPECT_EQ(&q[QStringLiteral("Nombre")], &nombre) << "the same columns keep their fields";
    EXPECT_EQ(&q[QStringLiteral("doble")], &doble);
    // After reopening the cursor is on code 1, so doble is 2.
    EXPECT_DOUBLE_EQ(doble.asFloat(), 2);
    EXPECT_TRUE(doble.readOnly);
}

// A query walked once from first to last holds the row it is on and the one before it,
// whatever the length of the result: every row is seen once, in order, with its
// calculated fields; counting at the end reads nothing again, and going back to a row let
// go is refused with a message instead of showing another row.
TEST_P(Engine, AQueryWalkedOnceLetsGoOfTheRowsItHasPassed)
{
    Query q(*db_);
    socios300(q);
    // Set before open, so the walk holds at most the current row and the one before it.
    q.setWalkOnce(true);
    q.open();
    int seen = 0, mostHeld = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++seen;
        ASSERT_EQ(q[QStringLiteral("Codigo")].asInteger(), seen);
        ASSERT_EQ(q[QStringLiteral("Nombre")].asString(), QStringLiteral("S%1").arg(seen));
        ASSERT_DOUBLE_EQ(q[QStringLiteral("doble")].asFloat(), 2.0 * seen);
        mostHeld = std::max(mostHeld, q.heldRows());
    }
    EXPECT_EQ(seen, 300);
    EXPECT_LE(mostHeld, 2);
    EXPECT_EQ(q.fetchedRows(), 300);
    EXPECT_EQ(q.recordCount(), 300);
    EXPECT_EQ(q[QStringLiteral("Codigo")].asInteger(), 300) << "the cursor stays on the last row";
    // The refusal may come from first or from the read, so both are inside the try.
    try {
        q.first();
        (void)q[QStringLiteral("Codigo")].asInteger();
        ADD_FAILURE() << "went back to a row let go";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("solo avanza"))) << e.message().toStdString();
    }
    // opened again, the walk starts over from the first row
    q.close();
    q.open();
    EXPECT_EQ(q[QStringLiteral("Codigo")].asInteger(), 1);
    q.next();
    EXPECT_EQ(q[QStringLiteral("Codigo")].asInteger(), 2);

    // a count in the middle of the walk keeps the rows still to come
    q.close();
    q.open();
    for (int i = 0; i < 10; ++i)
        q.next();
    EXPECT_EQ(q.recordCount(), 300);
    EXPECT_EQ(q[QStringLiteral("Codigo")].asInteger(), 11);
    q.next();
    EXPECT_EQ(q[QStringLiteral("Codigo")].asInteger(), 12);
}

KESTROVA_ENGINES(Engine);

} // namespace

// A walk of a table reads its lookups for the rows of a page at once: each row still gets
// what a lookup of its own key gives, the first matching row when several match (also when
// the key's rows were written out of order), blanks for a key no row matches or a blank key,
// and the lookups follow a write to the table they read.
TEST_P(Engine, LookupsReadForManyRowsAtOnceGiveWhatEachRowsOwnLookupGives)
{
    // lines: by line number, two or three rows each, the first written is the one looked up
    QList<QVariantList> lineas;
    QMap<int, QString> primero;
    QMap<int, QString> serie;
    for (int vuelta = 0; vuelta < 3; ++vuelta)
        for (int linea = 40; linea >= 1; --linea) {
            if (vuelta == 2 && linea % 4)
                continue;
            const QString texto = QStringLiteral("L%1-%2").arg(linea).arg(vuelta);
            const QString s = QString(QChar('A' + (linea + vuelta) % 3));
            lineas << QVariantList{s, double(vuelta), double(linea), texto};
            if (!primero.contains(linea)) {
                primero.insert(linea, texto);
                serie.insert(linea, s);
            }
        }
    db_->startTransaction();
    insertRows(*db_, QStringLiteral("lineas.db"),
               {QStringLiteral("Serie"), QStringLiteral("Numero"), QStringLiteral("Linea"), QStringLiteral("Texto")}, lineas);
    QList<QVariantList> cabeceras;
    // Cliente is null when n is a multiple of 23, else n modulo 41 plus 1: n of 5 gives 6, and n
    // of 40 gives 41, a line not written yet.
    for (int n = 1; n <= 300; ++n) // lines 1..40, one missing (41) and blanks
        cabeceras << QVariantList{QStringLiteral("A"), double(n), n % 23 == 0 ? QVariant() : QVariant(double(n % 41 + 1))};
    insertRows(*db_, QStringLiteral("Cabeceras.DB"), {QStringLiteral("Serie"), QStringLiteral("Numero"), QStringLiteral("Cliente")},
               cabeceras);
    db_->commit();

    Table cab(*db_, QStringLiteral("Cabeceras.DB"));
    // Both lookups use Cliente against Linea, which is not the key of lineas, so several rows
    // match each line.
    cab.addLookupField(QStringLiteral("texto"), FieldType::String, 20, {QStringLiteral("Cliente")},
                       QStringLiteral("lineas.db"), {QStringLiteral("Linea")}, QStringLiteral("Texto"));
    cab.addLookupField(QStringLiteral("serielin"), FieldType::String, 1, {QStringLiteral("Cliente")},
                       QStringLiteral("lineas.db"), {QStringLiteral("Linea")}, QStringLiteral("Serie"));
    cab.open();
    const auto recorrer = [&](int vuelta) {
        int filas = 0;
        for (cab.first(); !cab.eof(); cab.next(), ++filas) {
            const QVariant cliente = cab[QStringLiteral("Cliente")].value();
            // A null Cliente maps to 0, for which both maps hold nothing, so blank is expected, as
            // for 41 before it exists.
            const int linea = cliente.isNull() ? 0 : cab[QStringLiteral("Cliente")].asInteger();
            SCOPED_TRACE(QStringLiteral("row %1, line %2, round %3").arg(filas).arg(linea).arg(vuelta).toStdString());
            EXPECT_EQ(cab[QStringLiteral("texto")].asString(), primero.value(linea));
            EXPECT_EQ(cab[QStringLiteral("serielin")].asString(), serie.value(linea));
            // Each row's value is also checked against a lookup made for that row's key alone.
            EXPECT_EQ(cab[QStringLiteral("texto")].value(),
                      db_->lookupValue(QStringLiteral("lineas.db"), {QStringLiteral("Linea")}, {cliente}, QStringLiteral("Texto")));
        }
        EXPECT_EQ(filas, 300);
    };
    recorrer(0);
    // line 7's first row changes; line 41 comes to exist
    Table lin(*db_, QStringLiteral("lineas.db"));
    lin.open();
    ASSERT_TRUE(lin.locate(QStringLiteral("Texto"), primero.value(7)));
    lin.edit();
    lin[QStringLiteral("Texto")].setValue(QStringLiteral("NUEVO"));
    lin.post();
    primero[7] = QStringLiteral("NUEVO");
    // The new line uses Serie C and Numero 9, so its key cannot clash with a line already written.
    lin.append();
    lin[QStringLiteral("Serie")].setValue(QStringLiteral("C"));
    lin[QStringLiteral("Numero")].setValue(9);
    lin[QStringLiteral("Linea")].setValue(41);
    lin[QStringLiteral("Texto")].setValue(QStringLiteral("L41"));
    lin.post();
    primero[41] = QStringLiteral("L41");
    serie[41] = QStringLiteral("C");
    cab.refresh();
    recorrer(1);
}
