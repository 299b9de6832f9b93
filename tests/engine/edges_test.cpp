// Values at the edges of what the two engines store alike: the types a query reads,
// control characters, characters outside the basic plane and prefix searches.

#include "db_fixture.h"
#include "engine/query.h"

using namespace engine;

namespace {

// Fixture for tests that store edge values in the types table and a counter table, then read them
// back on either engine. declare registers both tables: the counter has an auto-assigned Clave and
// a 10-wide Texto. addRow appends and posts one tipos record whose columns all derive from the
// code, so the query test can predict each value. storedText opens a separate Table and finds the
// record by key, so tests can compare the open record's buffer with what a fresh read returns.
class Edges : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(testutil::tablaDeTipos());
        // Clave is numbered on insert, so the counts test posts rows that set only Texto and
        // expects keys 1, 2 and 3.
        c.add(TableDef(QStringLiteral("contador.db"))
                  .autoInc(QStringLiteral("Clave"))
                  .str(QStringLiteral("Texto"), 10)
                  .key({QStringLiteral("Clave")}));
    }

    void addRow(Table &t, double code, const QString &text, double amount, const QDate &date)
    {
        t.append();
        t[QStringLiteral("Codigo")].setValue(code);
        t[QStringLiteral("Texto")].setValue(text);
        t[QStringLiteral("Importe")].setValue(amount);
        // Entero and Corto follow the code: code 1 gives 1000 and 1, the first row's expected
        // values in the query test.
        t[QStringLiteral("Entero")].setValue(int(code) * 1000);
        t[QStringLiteral("Corto")].setValue(int(code));
        t[QStringLiteral("Fecha")].setValue(date);
        t[QStringLiteral("Hora")].setValue(QTime(9, 30));
        t[QStringLiteral("Momento")].setValue(QDateTime(date, QTime(18, 5, 7)));
        // Only code 1 is active, so the query's second row reads false.
        t[QStringLiteral("Activo")].setValue(code == 1);
        t[QStringLiteral("Notas")].setValue(QStringLiteral("nota %1").arg(code));
        t.post();
    }

    // The text stored for the record with the code, as a fresh dataset reads it.
    QString storedText(double code)
    {
        Table t(*db_, QStringLiteral("tipos.db"));
        t.open();
        // A miss fails the test but still returns the text of whatever record is current.
        EXPECT_TRUE(t.findKey({code}));
        return t[QStringLiteral("Texto")].asString();
    }
};

TEST_P(Edges, AQueryReadsEveryColumnWithItsDeclaredTypeOnEitherEngine)
{
    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    addRow(t, 1, QStringLiteral("UNO"), 1234.5, QDate(2024, 5, 1));
    addRow(t, 2, QStringLiteral("DOS"), 0.25, QDate(2024, 6, 30));

    Query q(*db_);
    // Ordered by Codigo so the first row is code 1; desde, 2024-01-01, lets both rows through, and
    // the subquery's max date comes from row 2.
    q.setSql(QStringLiteral("SELECT \"Codigo\", t.\"Texto\", \"Importe\", \"Entero\", \"Corto\", \"Fecha\" AS alta, \"Hora\", "
                            "\"Momento\", \"Activo\", \"Notas\", \"Importe\" * 2 AS doble, "
                            "(SELECT max(\"Fecha\") FROM \"tipos\") AS ultima FROM \"tipos\" t "
                            "WHERE \"Fecha\" >= :desde ORDER BY \"Codigo\""));
    // doble and ultima come from an expression and a subquery, not from a table column, so their
    // types are set before open; the cases expect Float and Date.
    q.setFieldType(QStringLiteral("doble"), FieldType::Float);
    q.setFieldType(QStringLiteral("ultima"), FieldType::Date);
    q.setParam(QStringLiteral("desde"), QDate(2024, 1, 1));
    q.open();

    struct Expect {
        const char *field;
        FieldType type;
        int size;
        QVariant value; // first row
        const char *shown;
    };
    // First-row expectations: doble is 1234.5 × 2 = 2469 and ultima is the later date, 30/06/2024;
    // Float texts use the #,0.00 format set below, shown with dot grouping and comma decimals.
    const Expect cases[] = {
        {"Codigo", FieldType::Float, 0, 1.0, "1,00"},
        {"Texto", FieldType::String, 10, QStringLiteral("UNO"), "UNO"},
        {"Importe", FieldType::Float, 0, 1234.5, "1.234,50"},
        {"Entero", FieldType::Integer, 0, 1000, "1000"},
        {"Corto", FieldType::SmallInt, 0, 1, "1"},
        {"alta", FieldType::Date, 0, QDate(2024, 5, 1), "01/05/2024"},
        {"Hora", FieldType::Time, 0, QTime(9, 30), "09:30"},
        {"Momento", FieldType::DateTime, 0, QVariant(), "01/05/2024 18:05"},
        {"Activo", FieldType::Boolean, 0, true, "True"},
        {"Notas", FieldType::Memo, 0, QStringLiteral("nota 1"), "nota 1"},
        {"doble", FieldType::Float, 0, 2469.0, "2.469,00"},
        {"ultima", FieldType::Date, 0, QDate(2024, 6, 30), "30/06/2024"},
    };
    // Exactly twelve columns, so a column gained or lost through an alias or subquery is caught.
    ASSERT_EQ(q.fieldCount(), int(std::size(cases)));
    ASSERT_FALSE(q.eof());
    for (const Expect &c : cases) {
        SCOPED_TRACE(c.field);
        Field &f = q[QString::fromLatin1(c.field)];
        EXPECT_EQ(f.type(), c.type);
        EXPECT_EQ(f.size(), c.size);
        // Momento has no value to compare here because its shown text drops the seconds; its full
        // value is checked after the loop.
        if (c.value.isValid()) {
            // The variant's type must match as well, so Entero must read as an int and Codigo as a
            // double, not merely compare equal.
            EXPECT_EQ(f.value().typeId(), c.value.typeId());
            EXPECT_EQ(f.value(), c.value);
        }
        if (f.type() == FieldType::Float)
            f.displayFormat = QStringLiteral("#,0.00");
        EXPECT_EQ(f.displayText(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(q[QStringLiteral("Momento")].asDateTime().toString(Qt::ISODate), QStringLiteral("2024-05-01T18:05:07"));
    // Row 2: code 2 is inactive and carries the later date.
    q.next();
    EXPECT_EQ(q[QStringLiteral("Activo")].value(), QVariant(false));
    EXPECT_EQ(q[QStringLiteral("alta")].value(), QVariant(QDate(2024, 6, 30)));
}

TEST_P(Edges, CountsSumsAndNumbersAssignedOnInsertReadAsNumbers)
{
    Table c(*db_, QStringLiteral("contador.db"));
    c.open();
    for (const char *s : {"a", "b", "c"}) {
        c.append();
        c[QStringLiteral("Texto")].setValue(QString::fromLatin1(s));
        c.post();
    }
    Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Clave\", (SELECT count(*) FROM \"contador\") AS n, "
                            "(SELECT sum(\"Clave\") FROM \"contador\") AS total FROM \"contador\" ORDER BY \"Clave\""));
    q.open();
    // The auto-assigned key reads as Integer, while count and sum read as Float: 3 rows give 3.0,
    // and 1 + 2 + 3 gives 6.0.
    EXPECT_EQ(q[QStringLiteral("Clave")].type(), FieldType::Integer);
    EXPECT_EQ(q[QStringLiteral("Clave")].value(), QVariant(1));
    EXPECT_EQ(q[QStringLiteral("n")].type(), FieldType::Float);
    EXPECT_EQ(q[QStringLiteral("n")].value(), QVariant(3.0));
    EXPECT_EQ(q[QStringLiteral("total")].type(), FieldType::Float);
    EXPECT_EQ(q[QStringLiteral("total")].value(), QVariant(6.0));
}

TEST_P(Edges, ControlCharactersAreDroppedOnWriteExceptTabAndLineBreaks)
{
    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    // NUL, 0x01, ESC and 0x1F are all dropped, leaving ABC.
    const QString withNul = QStringLiteral("A") + QChar(0) + QStringLiteral("B\x01\x1b\x1f" "C");
    addRow(t, 1, withNul, 0, QDate(2024, 1, 1));
    EXPECT_EQ(t[QStringLiteral("Texto")].asString(), QStringLiteral("ABC")) << "the record shows what was stored";
    EXPECT_EQ(storedText(1), QStringLiteral("ABC"));

    t.first();
    t.edit();
    // Tab and CR LF survive; BEL and NUL are dropped, so "tres" runs straight into the following
    // "\ncuatro".
    const QString memo = QStringLiteral("una\tdos\r\ntres\x07") + QChar(0) + QStringLiteral("\ncuatro");
    t[QStringLiteral("Notas")].setValue(memo);
    t.post();
    // A second dataset reads the memo back from the database rather than from t's buffer.
    Table u(*db_, QStringLiteral("tipos.db"));
    u.open();
    EXPECT_EQ(u[QStringLiteral("Notas")].asString(), QStringLiteral("una\tdos\r\ntres\ncuatro"));

    // a search for a text with a NUL finds what the write stored
    u.setFilter(Filter::startsWith(QStringLiteral("Texto"), QStringLiteral("A") + QChar(0) + QStringLiteral("B")));
    EXPECT_EQ(u.recordCount(), 1);
}

TEST_P(Edges, TextIsCutToTheWidthInWholeCharacters)
{
    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    // One character outside the basic plane, held as two UTF-16 units in a QString.
    const QString face = QStringLiteral("😀");
    struct Case {
        QString typed, stored;
    } cases[] = {
        {QStringLiteral("ABCDEFGHI") + face + QStringLiteral("X"), QStringLiteral("ABCDEFGHI") + face},
        {face.repeated(12), face.repeated(10)},
        {QStringLiteral("ÑANDÚ") + face + QStringLiteral("ÁRBOLES"), QStringLiteral("ÑANDÚ") + face + QStringLiteral("ÁRBO")},
        {QStringLiteral("ABCDEFGHIJK"), QStringLiteral("ABCDEFGHIJ")},
    };
    // Each case gets its own code, 1 to 4, so storedText finds its row.
    double code = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        addRow(t, ++code, c.typed, 0, QDate(2024, 1, 1));
        EXPECT_EQ(t[QStringLiteral("Texto")].asString(), c.stored);
        EXPECT_EQ(storedText(code), c.stored);
    }
}

TEST_P(Edges, PrefixSearchesCountCharactersAsTheDatabaseDoes)
{
    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    // Prefix 😀 matches codes 2 and 3, 😀A only 2, 😀😀 only 3, and AN only ANA.
    addRow(t, 1, QStringLiteral("ANA"), 0, QDate(2024, 1, 1));
    addRow(t, 2, QStringLiteral("😀ANA"), 0, QDate(2024, 1, 1));
    addRow(t, 3, QStringLiteral("😀😀B"), 0, QDate(2024, 1, 1));
    struct Case {
        QString prefix;
        int matches;
    } cases[] = {{QStringLiteral("😀"), 2}, {QStringLiteral("😀A"), 1}, {QStringLiteral("😀😀"), 1}, {QStringLiteral("😀😀B"), 1},
                 {QStringLiteral("😀B"), 0}, {QStringLiteral("AN"), 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        t.setFilter(Filter::startsWith(QStringLiteral("Texto"), c.prefix));
        EXPECT_EQ(t.recordCount(), c.matches);
        // The filter is cleared so locate searches all three rows; it must find a row exactly when
        // the filter counted one.
        t.clearFilter();
        EXPECT_EQ(t.locate(QStringLiteral("Texto"), c.prefix, Table::PartialKey), c.matches > 0);
        EXPECT_EQ(t.locate(QStringLiteral("Texto"), c.prefix, Table::PartialKey | Table::CaseInsensitive), c.matches > 0);
    }
    // 😀A matches only the second row, so locate must land on code 2.
    ASSERT_TRUE(t.locate(QStringLiteral("Texto"), QStringLiteral("😀A"), Table::PartialKey));
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 2);
}

KESTROVA_ENGINES(Edges);

} // namespace
