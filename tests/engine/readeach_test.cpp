// Rows handed one at a time to the caller as they are read, on SQLite and on PostgreSQL:
// each value as readRows gives it, over values of every kind, blank, empty and stored oddly.

#include "db_fixture.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/readeach.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

using namespace engine;

namespace {

// The position of each name is the column index used everywhere below: the posted rows set field
// kCampos[c] from their c-th value, and expectSameAsReadRows compares v.value(c) with readRows'
// c-th value.
const QStringList kCampos{QStringLiteral("Codigo"), QStringLiteral("Texto"),  QStringLiteral("Importe"),
                          QStringLiteral("Entero"), QStringLiteral("Corto"),  QStringLiteral("Fecha"),
                          QStringLiteral("Hora"),   QStringLiteral("Momento"), QStringLiteral("Activo"),
                          QStringLiteral("Notas"),  QStringLiteral("Foto")};

class ReadEach : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override { c.add(testutil::tablaDeTipos(true)); }
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        // The length 8 is given so the leading zero byte is kept; without a length, QByteArray
        // reads a char pointer only up to its first zero byte.
        const QByteArray foto("\x00\x01\xff\x89PNG\r\n", 8);
        // posted as a person's edit stores them: every kind, blanks, zeros and empty ones
        const QList<QVariantList> posted{
            {1.0, QStringLiteral("Ñandú ü"), 19.9, 123456, 7, QDate(2026, 3, 7), QTime(8, 30, 15),
             QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), true, QStringLiteral("línea 1\nlínea 2\t😀"), foto},
            {2.0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant()},
            {3.0, QString(), 0.0, 0, 0, QDate(1900, 1, 1), QTime(0, 0), QDateTime(QDate(1999, 12, 31), QTime(0, 0)), false,
             QStringLiteral(""), QByteArray()},
            {4.0, QStringLiteral("  B  "), -1234.565, -5, -1, QDate(9999, 12, 31), QTime(23, 59, 59, 999), QVariant(),
             false, QStringLiteral("10"), QByteArray("abc")},
            {5.0, QStringLiteral("12"), 1e15 + 0.5, 2147483647, 32767, QDate(1, 1, 1), QVariant(), QVariant(), true,
             QString(1000, QLatin1Char('x')), QVariant()},
        };
        for (const QVariantList &row : posted) {
            Table t(*db_, QStringLiteral("tipos.db"));
            t.open();
            t.append();
            for (int c = 0; c < row.size(); ++c)
                t.field(kCampos[c]).setValue(row[c]);
            t.post();
        }
        // written by plain SQL: an empty text where a post leaves none, and on SQLite values
        // stored in another class than their field's
        const QString tabla = db_->quote(db_->tableDef(QStringLiteral("tipos.db")).sqlName);
        QStringList sql{QStringLiteral("INSERT INTO %1 (\"Codigo\", \"Texto\", \"Notas\") VALUES (6, '', '')")};
        // Rows 7 to 9 put text, reals and blobs into numeric, date and boolean columns, which only
        // SQLite's loose column types accept, so on PostgreSQL the table holds 6 rows and on
        // SQLite 9.
        if (!pg())
            sql << QStringLiteral("INSERT INTO %1 (\"Codigo\", \"Texto\", \"Importe\", \"Entero\", \"Corto\", \"Fecha\", "
                                  "\"Activo\", \"Notas\") VALUES (7, 42, '12,5', 3.7, '8', '01/03/2026', 'S', 2.5)")
                << QStringLiteral("INSERT INTO %1 (\"Codigo\", \"Texto\", \"Importe\", \"Entero\", \"Fecha\", \"Notas\") "
                                  "VALUES ('8', X'41', 'nada', 99999999999, '2026-02-30', X'')")
                << QStringLiteral("INSERT INTO %1 (\"Codigo\", \"Importe\", \"Fecha\") VALUES (9, 7, 20260301)");
        QSqlQuery q(db_->sql());
        for (const QString &s : sql)
            ASSERT_TRUE(q.exec(s.arg(tabla))) << q.lastError().text().toStdString();
    }

    // Every row the filter selects read both ways: each value the same, as every accessor
    // reads it.
    void expectSameAsReadRows(const Filter &where, int rows)
    {
        // readRows gives the reference values; its rows and rids are indexed alike, so rids[i] is
        // the row id of rows[i].
        const RowsRead leidas = readRows(*db_, QStringLiteral("tipos.db"), where, kCampos);
        ASSERT_EQ(leidas.rows.size(), rows);
        qsizetype i = 0;
        readEachRow(*db_, QStringLiteral("tipos.db"), where, kCampos, [&](const RowValues &v) {
            // A failing ASSERT inside the lambda returns only from this call of the callback, not
            // from the test, so the bound on i must be checked before rows[i] is read.
            ASSERT_LT(i, leidas.rows.size());
            EXPECT_EQ(v.rid(), leidas.rids[i]);
            ASSERT_EQ(v.size(), kCampos.size());
            for (int c = 0; c < kCampos.size(); ++c) {
                SCOPED_TRACE(QStringLiteral("row %1, %2").arg(i).arg(kCampos[c]).toStdString());
                const QVariant &want = leidas.rows[i][c];
                const QVariant got = v.value(c);
                EXPECT_EQ(got.typeId(), want.typeId());
                EXPECT_EQ(got, want);
                EXPECT_EQ(v.isBlank(c), !want.isValid());
                const QString text = v.text(c);
                EXPECT_EQ(text, valueToString(want));
                // QString compares a null text and an empty one as equal, so whether the text is
                // null is checked on its own; row 3 posts QString() and row 6 writes '' through
                // SQL.
                EXPECT_EQ(text.isNull(), valueToString(want).isNull());
                const double n = v.number(c), wantN = valueToDouble(want);
                // NaN never equals itself, so both sides being NaN counts as the same number.
                EXPECT_TRUE(n == wantN || (std::isnan(n) && std::isnan(wantN))) << n << " " << wantN;
                EXPECT_EQ(v.date(c), valueToDate(want));
            }
            ++i;
        });
        // Checks that the callback ran exactly once per row readRows returned, no fewer.
        EXPECT_EQ(i, leidas.rows.size());
    }
};

TEST_P(ReadEach, EachValueIsTheOneReadRowsGives)
{
    // Rows 1 to 5 come from the posts and row 6 from plain SQL; SQLite adds rows 7, 8 and 9.
    const int oddRows = pg() ? 0 : 3;
    expectSameAsReadRows(Filter(), 6 + oddRows);
    // a filter with values bound, and one that selects nothing
    expectSameAsReadRows(Filter::between(QStringLiteral("Codigo"), 2.0, 4.0), 3);
    // Only row 4 holds this text, and its spaces must match exactly.
    expectSameAsReadRows(Filter::eq(QStringLiteral("Texto"), QStringLiteral("  B  ")), 1);
    expectSameAsReadRows(Filter::eq(QStringLiteral("Codigo"), 99.0), 0);
}

TEST_P(ReadEach, AReadStoppedByItsCallerLeavesTheConnectionReadyAndAnUnknownFieldIsRefused)
{
    const Filter todas;
    // A local type that nothing else throws, so EXPECT_THROW can only pass if the callback's own
    // exception reached the caller through readEachRow.
    struct Alto {};
    int vistas = 0;
    EXPECT_THROW(readEachRow(*db_, QStringLiteral("tipos.db"), todas, kCampos,
                             [&](const RowValues &) {
                                 ++vistas;
                                 throw Alto{};
                             }),
                 Alto);
    // The throw on the first row ends the read, so the callback ran once.
    EXPECT_EQ(vistas, 1);
    // the same read again starts from the first row, and the connection writes
    QList<double> codigos;
    readEachRow(*db_, QStringLiteral("tipos.db"), todas, kCampos, [&](const RowValues &v) { codigos << v.number(0); });
    ASSERT_FALSE(codigos.isEmpty());
    EXPECT_EQ(codigos.first(), 1.0);
    // The second read is complete: as many rows as readRows finds for the same table and filter.
    EXPECT_EQ(codigos.size(), readRows(*db_, QStringLiteral("tipos.db"), todas, {QStringLiteral("Codigo")}).rows.size());
    db_->startTransaction();
    // Code 1 is a single row, so the delete reports 1; the write only succeeds if the stopped read
    // left the connection usable.
    EXPECT_EQ(deleteRows(*db_, QStringLiteral("tipos.db"), Filter::eq(QStringLiteral("Codigo"), 1.0)), 1);
    db_->commit();

    try {
        readEachRow(*db_, QStringLiteral("tipos.db"), todas, {QStringLiteral("NoExiste")}, [](const RowValues &) {});
        ADD_FAILURE() << "read a field the table does not have";
    } catch (const DbError &e) {
        // The unknown field is reported by name in the DbError message.
        EXPECT_EQ(e.message(), QStringLiteral("Campo no encontrado: NoExiste"));
    }
}

KESTROVA_ENGINES(ReadEach);

} // namespace
