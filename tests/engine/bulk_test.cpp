// Set-based writes (one statement for every row a filter selects) and reading inside a
// transaction, on SQLite and on PostgreSQL.

#include "db_fixture.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/query.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

using namespace engine;

namespace {

class Bulk : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        c.add(TableDef(QStringLiteral("recibos.db"))
                  .flt(QStringLiteral("Numero"))
                  .flt(QStringLiteral("Cliente"))
                  .str(QStringLiteral("Nombre"), 8)
                  .key({QStringLiteral("Numero")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        c.add(TableDef(QStringLiteral("lineas.db"))
                  .flt(QStringLiteral("Cliente"))
                  .autoInc(QStringLiteral("Autonum"))
                  .str(QStringLiteral("Concepto"), 8)
                  .date(QStringLiteral("Fecha"))
                  .key({QStringLiteral("Cliente"), QStringLiteral("Autonum")})
                  .nameIndex(QStringLiteral("ICONCEPTO"), {QStringLiteral("Concepto")}));
        // every kind of field, the text kept in name order too
        c.add(testutil::tablaDeTipos(true).nameIndex(QStringLiteral("ITEXTO"), {QStringLiteral("Texto")}));
        // a work table of the connection, as a statistic's sums are kept in
        c.add(TableDef(QStringLiteral("sumas.db"))
                  .str(QStringLiteral("Ref"), 4)
                  .flt(QStringLiteral("Cliente"))
                  .flt(QStringLiteral("Importe"))
                  .key({QStringLiteral("Ref"), QStringLiteral("Cliente")})
                  .index(QStringLiteral("cli"), {QStringLiteral("Cliente"), QStringLiteral("Ref")})
                  .nameIndex(QStringLiteral("art"), {QStringLiteral("Ref")})
                  .work());
    }
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        Table t(*db_, QStringLiteral("recibos.db"));
        t.open();
        const QList<std::tuple<double, double, const char *>> rows{
            {1, 15, "ZAPATA"}, {2, 15, "ALVAREZ"}, {3, 16, "MUÑOZ"}, {4, 15, "NUÑEZ"}, {5, 17, "BENITEZ"}};
        for (const auto &[n, c, name] : rows) {
            t.append();
            t.field(QStringLiteral("Numero")).setValue(n);
            t.field(QStringLiteral("Cliente")).setValue(c);
            t.field(QStringLiteral("Nombre")).setValue(QString::fromUtf8(name));
            t.post();
        }
    }
    QStringList names(const QString &index = QStringLiteral("INOMBRE"))
    {
        Table t(*db_, QStringLiteral("recibos.db"));
        t.setIndexName(index);
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Nombre")).asString();
        return out;
    }
    // Posts each row of values of `fields` through a table of tipos.db, coded 1, 2, ...
    void postTipos(const QStringList &fields, const QList<QVariantList> &rows)
    {
        for (int i = 0; i < rows.size(); ++i) {
            Table t(*db_, QStringLiteral("tipos.db"));
            t.open();
            t.append();
            t.field(QStringLiteral("Codigo")).setValue(double(i + 1));
            for (int c = 0; c < fields.size(); ++c)
                t.field(fields[c]).setValue(rows[i][c]);
            t.post();
        }
    }
    // With row 4 being edited on another connection, `hold` (inside a transaction) is refused
    // as "record locked"; `meanwhile` runs after it in the same transaction.
    void expectHoldRefusedWhileFourIsEdited(const std::function<void()> &hold, const std::function<void()> &meanwhile = {})
    {
        auto other = connect();
        Table t(*other, QStringLiteral("recibos.db"));
        t.open();
        ASSERT_TRUE(t.findKey({4.0}));
        t.edit();
        db_->startTransaction();
        try {
            hold();
            ADD_FAILURE() << "held a row edited elsewhere";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::RecordLocked);
        }
        if (meanwhile)
            meanwhile();
        db_->rollback();
        t.cancel();
    }
};

TEST_P(Bulk, UpdatesEveryRowTheFilterSelectsAndNoOther)
{
    const Filter of15 = Filter::eq(QStringLiteral("Cliente"), 15.0);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), of15), 3);
    EXPECT_EQ(updateRows(*db_, QStringLiteral("recibos.db"), of15, {{QStringLiteral("Cliente"), 300.0}}), 3);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), of15), 0);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 300.0)), 3);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 16.0)), 1);
    EXPECT_EQ(updateRows(*db_, QStringLiteral("recibos.db"), of15, {{QStringLiteral("Cliente"), 1.0}}), 0);
}

TEST_P(Bulk, TextIsCutToItsWidthAndTheNameOrderFollows)
{
    // "AAAAAAAAAAX" is cut to 8 characters; the name index must place it first
    updateRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Numero"), 1.0),
               {{QStringLiteral("Nombre"), QStringLiteral("aaaaaaaaaaX")}});
    EXPECT_EQ(names(), (QStringList{"aaaaaaaa", "ALVAREZ", "BENITEZ", "MUÑOZ", "NUÑEZ"}));
}

TEST_P(Bulk, ARowEditedElsewhereStopsTheStatementAndNothingIsWritten)
{
    auto other = connect();
    Table t(*other, QStringLiteral("recibos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({4.0}));
    t.edit();
    const Filter of15 = Filter::eq(QStringLiteral("Cliente"), 15.0);
    try {
        updateRows(*db_, QStringLiteral("recibos.db"), of15, {{QStringLiteral("Cliente"), 300.0}});
        ADD_FAILURE() << "a locked row was overwritten";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::RecordLocked);
    }
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), of15), 3);
    // a lock on a row the filter does not take is no obstacle
    EXPECT_EQ(updateRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 16.0),
                         {{QStringLiteral("Cliente"), 20.0}}),
              1);
    t.cancel();
    EXPECT_EQ(updateRows(*db_, QStringLiteral("recibos.db"), of15, {{QStringLiteral("Cliente"), 300.0}}), 3);
}

TEST_P(Bulk, DeletesEveryRowTheFilterSelectsUnlessOneIsEditedElsewhere)
{
    auto other = connect();
    Table t(*other, QStringLiteral("recibos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({4.0}));
    t.edit();
    const Filter algunos = Filter::in(QStringLiteral("Numero"), {1.0, 4.0, 5.0});
    EXPECT_THROW(deleteRows(*db_, QStringLiteral("recibos.db"), algunos), DbError);
    EXPECT_EQ(names(QString()), (QStringList{"ZAPATA", "ALVAREZ", "MUÑOZ", "NUÑEZ", "BENITEZ"}));
    t.cancel();
    EXPECT_EQ(deleteRows(*db_, QStringLiteral("recibos.db"), algunos), 3);
    EXPECT_EQ(names(QString()), (QStringList{"ALVAREZ", "MUÑOZ"}));
    EXPECT_EQ(deleteRows(*db_, QStringLiteral("recibos.db"), algunos), 0);
}

// Rows read and held by a booking are written again only as they were read: a row changed
// or deleted after the read (here on the booking's own connection, which alone can) stops the
// write at its place; a row edited elsewhere when they are read refuses the read.
TEST_P(Bulk, RowsHeldAndWrittenAsReadStopAtTheFirstRowChangedSinceTheRead)
{
    const QStringList campos{QStringLiteral("Numero"), QStringLiteral("Cliente"), QStringLiteral("Nombre")};
    const Filter of15 = Filter::eq(QStringLiteral("Cliente"), 15.0);
    EXPECT_THROW(readRows(*db_, QStringLiteral("recibos.db"), of15, campos, true), DbError) << "held outside a transaction";
    struct Caso {
        const char *nombre;
        std::function<void(Table &cuatro)> cambio; // on row 4, after the read
        qsizetype para;                          // the place the write stops at (rows 1, 2, 4), -1 none
    };
    const Caso casos[] = {
        {"unchanged", [](Table &) {}, -1},
        {"its name", [](Table &t) { t.edit(); t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUÑO")); t.post(); }, 2},
        {"its member", [](Table &t) { t.edit(); t.field(QStringLiteral("Cliente")).setValue(18.0); t.post(); }, 2},
        {"deleted", [](Table &t) { t.remove(); }, 2},
    };
    for (const bool borrar : {false, true})
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.nombre) + (borrar ? ", deleting" : ", updating"));
            db_->startTransaction();
            const RowsRead leidas = readRows(*db_, QStringLiteral("recibos.db"), of15, campos, true);
            ASSERT_EQ(leidas.rows.size(), 3);
            EXPECT_EQ(leidas.rows[2], (QVariantList{4.0, 15.0, QStringLiteral("NUÑEZ")}));
            {
                Table t(*db_, QStringLiteral("recibos.db"));
                t.open();
                ASSERT_TRUE(t.findKey({4.0}));
                c.cambio(t);
            }
            const qsizetype para =
                borrar ? deleteRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, leidas)
                       : updateRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, leidas,
                                          {Assignment::copied(QStringLiteral("Cliente"), QStringLiteral("Numero"))});
            EXPECT_EQ(para, c.para);
            if (para < 0)
                EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"),
                                    borrar ? Filter::in(QStringLiteral("Numero"), {1.0, 2.0, 4.0})
                                           : Filter::in(QStringLiteral("Cliente"), {1.0, 2.0, 4.0})),
                          borrar ? 0 : 3)
                    << "every row written, each member its number";
            db_->rollback();
        }
    EXPECT_EQ(names(QString()), (QStringList{"ZAPATA", "ALVAREZ", "MUÑOZ", "NUÑEZ", "BENITEZ"}));

    expectHoldRefusedWhileFourIsEdited([&] { readRows(*db_, QStringLiteral("recibos.db"), of15, campos, true); },
                                       [&] {
                                           EXPECT_EQ(readRows(*db_, QStringLiteral("recibos.db"),
                                                              Filter::eq(QStringLiteral("Cliente"), 16.0), campos, true)
                                                         .rows.size(),
                                                     1)
                                               << "a row the read does not take is no obstacle";
                                       });
}

// Rows read by their keys: each row once and in row id order whatever the keys' order, a
// key given twice or naming several rows, a key with a blank or naming none; held, they are
// written again only as read, as rows read by a filter are.
TEST_P(Bulk, RowsReadByTheirKeysAreEachRowOnceInRowIdOrderAndHeld)
{
    const QStringList campos{QStringLiteral("Numero"), QStringLiteral("Cliente"), QStringLiteral("Nombre")};
    const QStringList clave{QStringLiteral("Cliente"), QStringLiteral("Nombre")};
    const QList<QVariantList> claves{{17.0, QStringLiteral("BENITEZ")}, {15.0, QStringLiteral("NUÑEZ")},
                                     {15.0, QStringLiteral("ZAPATA")},   {15.0, QStringLiteral("NUÑEZ")},
                                     {16.0, QVariant()},                 {99.0, QStringLiteral("NADIE")}};
    const auto numeros = [](const RowsRead &r) {
        QList<double> out;
        for (const QVariantList &v : r.rows)
            out << v.value(0).toDouble();
        return out;
    };
    const RowsRead leidas = readRowsByKey(*db_, QStringLiteral("recibos.db"), clave, claves, campos);
    EXPECT_EQ(numeros(leidas), (QList<double>{1, 4, 5}));
    EXPECT_TRUE(std::is_sorted(leidas.rids.cbegin(), leidas.rids.cend()));
    EXPECT_EQ(leidas.rows.value(1), (QVariantList{4.0, 15.0, QStringLiteral("NUÑEZ")}));
    EXPECT_EQ(numeros(readRowsByKey(*db_, QStringLiteral("recibos.db"), {QStringLiteral("Cliente")}, {{17.0}, {15.0}}, campos)),
              (QList<double>{1, 2, 4, 5}))
        << "a key several rows hold names them all";
    // a key's values given as other kinds name the rows as stored: a number as text or as an
    // int, a name with a character storing drops; a blank after cleaning names none
    EXPECT_EQ(numeros(readRowsByKey(*db_, QStringLiteral("recibos.db"), clave,
                                    {{QStringLiteral("17"), QStringLiteral("BENI\x01TEZ")}, {15, QStringLiteral("NUÑEZ")},
                                     {QStringLiteral("15,0"), QStringLiteral("ZAPATAxyz")}, {16.0, QStringLiteral("\x01")}},
                                    campos)),
              (QList<double>{4, 5}));
    EXPECT_THROW(readRowsByKey(*db_, QStringLiteral("recibos.db"), clave, claves, campos, true), DbError)
        << "held outside a transaction";

    for (const bool cambiada : {false, true}) {
        SCOPED_TRACE(cambiada ? "one changed after the read" : "none changed");
        db_->startTransaction();
        const RowsRead retenidas = readRowsByKey(*db_, QStringLiteral("recibos.db"), clave, claves, campos, true);
        ASSERT_EQ(numeros(retenidas), (QList<double>{1, 4, 5}));
        // another table written meanwhile by the same transaction is no change of these rows
        insertRows(*db_, QStringLiteral("lineas.db"), {QStringLiteral("Cliente"), QStringLiteral("Concepto")},
                   {{15.0, QStringLiteral("CUOTA")}});
        if (cambiada) {
            Table t(*db_, QStringLiteral("recibos.db"));
            t.open();
            ASSERT_TRUE(t.findKey({5.0}));
            t.edit();
            t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("BENITO"));
            t.post();
        }
        EXPECT_EQ(updateRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, retenidas, {{QStringLiteral("Cliente"), 30.0}}),
                  cambiada ? 2 : -1);
        EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 30.0)), cambiada ? 0 : 3)
            << "nothing of the batch of a row changed is written";
        db_->rollback();
    }

    expectHoldRefusedWhileFourIsEdited([&] { readRowsByKey(*db_, QStringLiteral("recibos.db"), clave, claves, campos, true); });
}

// Writing rows as read searches its batches by row id (no table read from end to end) and
// leaves the session's planning as it was, within the booking and after, whether the write
// went through or stopped at a row changed since the read.
TEST_P(Bulk, RowsWrittenAsReadLeaveTheSessionsPlansAsTheyWere)
{
    if (!pg())
        GTEST_SKIP() << "the plans a server keeps for a session are PostgreSQL's";
    const auto plans = [&] {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT current_setting('plan_cache_mode') || ' ' || current_setting('enable_seqscan')")));
        return q.next() ? q.value(0).toString().toStdString() : std::string();
    };
    const std::string asOpened = plans();
    EXPECT_EQ(asOpened, "force_custom_plan on");
    const QStringList campos{QStringLiteral("Numero"), QStringLiteral("Nombre")};
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "stopped at a changed row" : "every row written");
        db_->startTransaction();
        RowsRead leidas = readRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 15.0), campos, true);
        ASSERT_EQ(leidas.rows.size(), 3);
        if (stops)
            leidas.rows[1][1] = QStringLiteral("OTRO");
        EXPECT_EQ(updateRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, leidas,
                                   {Assignment{QStringLiteral("Cliente"), 19.0}}),
                  stops ? 1 : -1);
        EXPECT_EQ(plans(), asOpened) << "within the booking";
        if (!stops)
            EXPECT_EQ(deleteRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, leidas), -1);
        EXPECT_EQ(plans(), asOpened) << "within the booking";
        db_->rollback();
        EXPECT_EQ(plans(), asOpened) << "after it";
    }
}

// The batches of rows written as read are searched by row id, not by reading the table from
// end to end, even where the table's statistics would make a full read look cheaper (here
// they were taken before it was filled).
TEST_P(Bulk, RowsWrittenAsReadAreSearchedByRowId)
{
    if (!pg())
        GTEST_SKIP() << "the scans a statement made are counted by PostgreSQL";
    db_->execDirect(QStringLiteral("ANALYZE \"recibos\""));
    QList<QVariantList> filas;
    for (int i = 0; i < 1200; ++i)
        filas << QVariantList{100.0 + i, 20.0, QStringLiteral("N%1").arg(i)};
    db_->startTransaction();
    insertRows(*db_, QStringLiteral("recibos.db"), {QStringLiteral("Numero"), QStringLiteral("Cliente"), QStringLiteral("Nombre")},
               filas);
    db_->commit();
    const auto fullReads = [&] {
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT seq_scan FROM pg_stat_xact_user_tables WHERE relname = 'recibos' "
                                          "AND schemaname = current_schema()")));
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    const QStringList campos{QStringLiteral("Numero")};
    for (const bool borrar : {false, true}) {
        SCOPED_TRACE(borrar ? "deleting" : "updating");
        db_->startTransaction();
        const RowsRead leidas = readRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 20.0), campos, true);
        ASSERT_EQ(leidas.rows.size(), 1200);
        const qint64 antes = fullReads();
        EXPECT_EQ(borrar ? deleteRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, leidas)
                         : updateRowsAsRead(*db_, QStringLiteral("recibos.db"), campos, leidas,
                                            {Assignment{QStringLiteral("Nombre"), QStringLiteral("X")}}),
                  -1);
        EXPECT_EQ(fullReads(), antes) << "a batch read the whole table";
        db_->rollback();
    }
}

// A field set from another takes that field's value in the same row; one of another type,
// or wider text, cannot be copied, and nothing is written.
TEST_P(Bulk, AFieldSetFromAnotherTakesItsValueInEachRow)
{
    EXPECT_EQ(updateRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 15.0),
                         {Assignment::copied(QStringLiteral("Cliente"), QStringLiteral("Numero"))}),
              3);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::in(QStringLiteral("Cliente"), {1.0, 2.0, 4.0})), 3);
    for (const auto &[campo, desde] : {std::pair{"Nombre", "Cliente"}, std::pair{"Cliente", "Nombre"}, std::pair{"Cliente", "Nada"}}) {
        SCOPED_TRACE(std::string(campo) + " from " + desde);
        EXPECT_THROW(updateRows(*db_, QStringLiteral("recibos.db"), {},
                                {{QStringLiteral("Numero"), 9.0},
                                 Assignment::copied(QString::fromLatin1(campo), QString::fromLatin1(desde))}),
                     DbError);
    }
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Numero"), 9.0)), 0);
}

TEST_P(Bulk, ATableWalkedInsideATransactionSeesEveryRow)
{
    db_->startTransaction();
    updateRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 17.0),
               {{QStringLiteral("Cliente"), 18.0}});
    EXPECT_EQ(names(QString()), (QStringList{"ZAPATA", "ALVAREZ", "MUÑOZ", "NUÑEZ", "BENITEZ"}));
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 18.0)), 1);
    db_->rollback();
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 18.0)), 0);
}

// Rows appended many a statement take running numbers on from the table's highest, each its
// own, whether or not a transaction is open, and a dataset appending after them goes on
// from the last; text is cut to its width and the name order follows.
TEST_P(Bulk, AppendedRowsAreNumberedOnFromTheHighestAndKeepTheirValues)
{
    for (const bool enTransaccion : {false, true}) {
        SCOPED_TRACE(enTransaccion ? "inside a transaction" : "outside a transaction");
        deleteRows(*db_, QStringLiteral("lineas.db"), Filter::ge(QStringLiteral("Cliente"), 0.0));
        Table t(*db_, QStringLiteral("lineas.db"));
        t.open();
        for (int i = 0; i < 2; ++i) {
            t.append();
            t.field(QStringLiteral("Cliente")).setValue(9000.0);
            t.post();
        }
        const qint64 antes = t.field(QStringLiteral("Autonum")).asInteger();
        // more rows than one statement holds
        QList<QVariantList> filas;
        for (int i = 0; i < 300; ++i)
            filas << QVariantList{double(i), QStringLiteral("c%1 muy largo").arg(i, 3, 10, QLatin1Char('0')),
                                  QDate(2026, 3, 1).addDays(i % 7)};
        filas[0][1] = QStringLiteral("Álvaro");
        filas[1][1] = QString();
        if (enTransaccion)
            db_->startTransaction();
        EXPECT_EQ(insertRows(*db_, QStringLiteral("lineas.db"),
                             {QStringLiteral("Cliente"), QStringLiteral("Concepto"), QStringLiteral("Fecha")}, filas),
                  300);
        if (enTransaccion)
            db_->commit();

        Table r(*db_, QStringLiteral("lineas.db"));
        r.open();
        r.setRange({0.0}, {299.0});
        QSet<qint64> numeros;
        int n = 0;
        for (r.first(); !r.eof(); r.next(), ++n) {
            const qint64 numero = r.field(QStringLiteral("Autonum")).asInteger();
            EXPECT_GT(numero, antes) << "row " << n;
            numeros.insert(numero);
            EXPECT_EQ(r.field(QStringLiteral("Cliente")).asFloat(), double(n));
            EXPECT_EQ(r.field(QStringLiteral("Fecha")).asDate(), QDate(2026, 3, 1).addDays(n % 7)) << "row " << n;
            if (n >= 2)
                EXPECT_EQ(r.field(QStringLiteral("Concepto")).asString(),
                          QStringLiteral("c%1 muy").arg(n, 3, 10, QLatin1Char('0')))
                    << "row " << n;
        }
        EXPECT_EQ(n, 300);
        EXPECT_EQ(numeros.size(), 300) << "every row has a number of its own";
        EXPECT_EQ(countRows(*db_, QStringLiteral("lineas.db"),
                            Filter::blank(QStringLiteral("Concepto")) && Filter::lt(QStringLiteral("Cliente"), 9000.0)),
                  1)
            << "a blank text is stored blank";

        t.append();
        t.field(QStringLiteral("Cliente")).setValue(9000.0);
        t.post();
        EXPECT_GT(t.field(QStringLiteral("Autonum")).asInteger(), *std::max_element(numeros.cbegin(), numeros.cend()));

        Table porConcepto(*db_, QStringLiteral("lineas.db"));
        porConcepto.setIndexName(QStringLiteral("ICONCEPTO"));
        porConcepto.open();
        porConcepto.setRange({QStringLiteral("A")}, {QStringLiteral("B")});
        porConcepto.first();
        ASSERT_FALSE(porConcepto.eof()) << "the name order places Álvaro among the A";
        EXPECT_EQ(porConcepto.field(QStringLiteral("Concepto")).asString(), QStringLiteral("Álvaro"));
    }
}

// A filter chaining hundreds of conditions, as a booking naming each row it read builds it,
// selects exactly those rows.
TEST_P(Bulk, ALongChainOfConditionsSelectsItsRows)
{
    QList<QVariantList> filas;
    for (int i = 0; i < 600; ++i)
        filas << QVariantList{double(100 + i), QStringLiteral("N%1").arg(i), double(i % 3)};
    insertRows(*db_, QStringLiteral("recibos.db"),
               {QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")}, filas);
    Filter cadena;
    for (int i = 0; i < 600; i += 2)
        cadena = cadena
                 || (Filter::eq(QStringLiteral("Numero"), double(100 + i))
                     && Filter::eq(QStringLiteral("Cliente"), double(i % 3)));
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), cadena), 300);
    // the same rows named by their values
    QList<QVariantList> pares;
    for (int i = 0; i < 600; i += 2)
        pares << QVariantList{double(100 + i), double(i % 3)};
    pares << QVariantList{100.0, 1.0} << QVariantList{102.0, QVariant()}; // no such row; a blank names none
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"),
                        Filter::inRows({QStringLiteral("Numero"), QStringLiteral("Cliente")}, pares)),
              300);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::inRows({QStringLiteral("Numero")}, {})), 0);
    EXPECT_EQ(deleteRows(*db_, QStringLiteral("recibos.db"), cadena), 300);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::ge(QStringLiteral("Numero"), 100.0)), 300);
}

// Rows named by the values of their fields, text of every kind (quotes, backslashes, braces,
// commas, accents, spaces), numbers with decimals and dates: exactly those rows are
// selected, and written.
TEST_P(Bulk, RowsNamedByTheirValuesAreExactlyThoseSelected)
{
    const QStringList textos{QStringLiteral("O'NEILL"), QStringLiteral("a\\b"), QStringLiteral("\"x\""),
                             QStringLiteral("{1,2}"),  QStringLiteral("NÚÑEZ"), QStringLiteral(" A B "),
                             QStringLiteral("NULL"),   QStringLiteral("")};
    QList<QVariantList> filas;
    for (int i = 0; i < textos.size(); ++i)
        filas << QVariantList{double(i) + 0.1 * i, textos[i], QDate(2026, 3, 1 + i)};
    insertRows(*db_, QStringLiteral("lineas.db"), {QStringLiteral("Cliente"), QStringLiteral("Concepto"), QStringLiteral("Fecha")},
               filas);
    const QStringList campos{QStringLiteral("Cliente"), QStringLiteral("Concepto"), QStringLiteral("Fecha")};
    // each row named alone finds itself (the blank text names nothing)
    for (int i = 0; i < textos.size(); ++i)
        EXPECT_EQ(countRows(*db_, QStringLiteral("lineas.db"), Filter::inRows(campos, {filas[i]})), textos[i].isEmpty() ? 0 : 1)
            << textos[i].toStdString();
    // a value off by a little, another day or another text names none
    QList<QVariantList> casi{{1.1000001, textos[1], QDate(2026, 3, 2)},
                             {1.1, textos[1], QDate(2026, 3, 3)},
                             {1.1, QStringLiteral("a\\\\b"), QDate(2026, 3, 2)},
                             {4.4, QStringLiteral("NUÑEZ"), QDate(2026, 3, 5)}};
    EXPECT_EQ(countRows(*db_, QStringLiteral("lineas.db"), Filter::inRows(campos, casi)), 0);
    // together, with a row that is not there
    QList<QVariantList> todas = filas;
    todas << QVariantList{99.0, QStringLiteral("X"), QDate(2026, 3, 1)};
    EXPECT_EQ(updateRows(*db_, QStringLiteral("lineas.db"), Filter::inRows(campos, todas),
                         {{QStringLiteral("Concepto"), QStringLiteral("HECHO")}}),
              textos.size() - 1);
    EXPECT_EQ(countRows(*db_, QStringLiteral("lineas.db"), Filter::eq(QStringLiteral("Concepto"), QStringLiteral("HECHO"))),
              textos.size() - 1);
    // the same predicate for the same rows, another for others
    EXPECT_EQ(Filter::inRows(campos, casi), Filter::inRows(campos, casi));
    EXPECT_NE(Filter::inRows(campos, casi), Filter::inRows(campos, filas));
    EXPECT_THROW(countRows(*db_, QStringLiteral("lineas.db"), Filter::inRows({QStringLiteral("Cuenta")}, {{1.0}})), DbError);
}

// Many keys looked up at once give what a lookup of each gives: the first row of the key by
// row id, blanks for a key no row holds or a blank value, in the order asked, repeats too,
// past a statement's page of keys; and the same on a key of two fields.
TEST_P(Bulk, KeysLookedUpTogetherGiveWhatEachLookupGives)
{
    QList<QVariantList> filas;
    for (int i = 0; i < 1200; ++i)
        filas << QVariantList{double(100 + i), QStringLiteral("N%1").arg(i), double(20 + i % 700)};
    insertRows(*db_, QStringLiteral("recibos.db"),
               {QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")}, filas);
    const QStringList campos{QStringLiteral("Nombre"), QStringLiteral("Numero")};
    // by member: most have two receipts (the first by row id counts), some one, some none
    QList<QVariantList> clientes;
    for (int c = 1200; c >= 0; --c)
        clientes << QVariantList{double(c)};
    clientes << QVariantList{15.0} << QVariantList{QVariant()} << QVariantList{16.0} << QVariantList{15.0};
    const QList<QVariantList> porCliente = lookupRows(*db_, QStringLiteral("recibos.db"), {QStringLiteral("Cliente")},
                                                      clientes, campos);
    ASSERT_EQ(porCliente.size(), clientes.size());
    int hallados = 0;
    for (qsizetype i = 0; i < clientes.size(); ++i) {
        const QVariantList uno = db_->lookupValues(QStringLiteral("recibos.db"), {QStringLiteral("Cliente")}, clientes[i], campos);
        EXPECT_EQ(porCliente[i], uno) << clientes[i].value(0).toString().toStdString();
        hallados += !porCliente[i].value(0).isNull();
    }
    EXPECT_EQ(hallados, 700 + 3 + 3);
    EXPECT_EQ(porCliente.last(), (QVariantList{QStringLiteral("ZAPATA"), 1.0}));
    EXPECT_EQ(porCliente.at(porCliente.size() - 3), (QVariantList{QVariant(), QVariant()}));

    // a key of two fields (member, running number)
    Table lineas(*db_, QStringLiteral("lineas.db"));
    lineas.open();
    for (int i = 0; i < 30; ++i) {
        lineas.append();
        lineas.field(QStringLiteral("Cliente")).setValue(double(i % 4));
        lineas.field(QStringLiteral("Concepto")).setValue(QStringLiteral("C%1").arg(i));
        lineas.post();
    }
    QList<QVariantList> claves;
    QList<QVariantList> esperadas;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const double cliente = lineas.field(QStringLiteral("Cliente")).asFloat();
        const double autonum = lineas.field(QStringLiteral("Autonum")).asFloat();
        claves << QVariantList{cliente, autonum} << QVariantList{cliente + 1, autonum};
        esperadas << QVariantList{lineas.field(QStringLiteral("Concepto")).asString()}
                  << QVariantList{QVariant()};
    }
    claves << QVariantList{1.0, QVariant()};
    esperadas << QVariantList{QVariant()};
    const QList<QVariantList> porClave = lookupRows(*db_, QStringLiteral("lineas.db"),
                                                    {QStringLiteral("Cliente"), QStringLiteral("Autonum")}, claves,
                                                    {QStringLiteral("Concepto")});
    ASSERT_EQ(porClave.size(), claves.size());
    for (qsizetype i = 0; i < claves.size(); ++i)
        EXPECT_EQ(porClave[i].value(0).toString(), esperadas[i].value(0).toString()) << i;
    EXPECT_EQ(porClave.first().value(0).toString(), QStringLiteral("C0"));
    // nothing asked, nothing read; an unknown field is refused
    EXPECT_TRUE(lookupRows(*db_, QStringLiteral("lineas.db"), {QStringLiteral("Cliente")}, {}, {QStringLiteral("Concepto")}).isEmpty());
    EXPECT_THROW(lookupRows(*db_, QStringLiteral("lineas.db"), {QStringLiteral("Cuenta")}, {{1.0}}, {QStringLiteral("Concepto")}),
                 DbError);
}

// A row the statement cannot take stops it: inside the booking's transaction nothing of it
// stays once rolled back, and the transaction is not spoilt for the rollback.
TEST_P(Bulk, AFailedAppendLeavesNothingOnceRolledBack)
{
    db_->startTransaction();
    QList<QVariantList> filas;
    for (int i = 0; i < 50; ++i)
        filas << QVariantList{double(100 + i), QStringLiteral("N%1").arg(i), 15.0};
    filas << QVariantList{2.0, QStringLiteral("REPE"), 15.0}; // the key of ALVAREZ
    EXPECT_THROW(insertRows(*db_, QStringLiteral("recibos.db"),
                            {QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")}, filas),
                 DbError);
    db_->rollback();
    EXPECT_EQ(names(QString()), (QStringList{"ZAPATA", "ALVAREZ", "MUÑOZ", "NUÑEZ", "BENITEZ"}));
}

// A statement that fails part way through a transaction gives back what it had changed
// (thousands of rows, their index entries and change-log rows) and nothing more: the rows
// appended before it in the same transaction stay, and the transaction commits them.
TEST_P(Bulk, AStatementFailingPartWayGivesBackItsOwnRowsAndKeepsTheTransactions)
{
    db_->startTransaction();
    QList<QVariantList> filas;
    for (int i = 0; i < 3000; ++i)
        filas << QVariantList{double(100 + i), QStringLiteral("N%1").arg(i), 20.0};
    filas << QVariantList{6099.0, QStringLiteral("ULTIMO"), 21.0};
    insertRows(*db_, QStringLiteral("recibos.db"), {QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")},
               filas);
    // every number moves up by 3000, row after row, until the last one takes the number
    // of the row appended last
    QSqlQuery &mover = db_->prepared(QStringLiteral("UPDATE \"recibos\" SET \"Numero\" = \"Numero\" + 3000, \"Cliente\" = 30 "
                                                    "WHERE \"Cliente\" = 20"));
    EXPECT_THROW(db_->exec(mover, QStringLiteral("recibos")), DbError);
    mover.finish();
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 30.0)), 0);
    db_->commit();
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 20.0)), 3000);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::ge(QStringLiteral("Numero"), 3100.0)), 1);
    Table t(*db_, QStringLiteral("recibos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({3099.0}));
    EXPECT_EQ(t.field(QStringLiteral("Nombre")).asString(), QStringLiteral("N2999"));
    EXPECT_EQ(t.field(QStringLiteral("Cliente")).asFloat(), 20.0);
}

// Rows appended one by one land as a bulk insert lands them: texts cut to their width,
// blanks blank, the name order kept up; more rows than one statement's batch all go in.
// A row the table refuses stops the appending with the error, and a rollback leaves
// nothing of what went before it.
TEST_P(Bulk, RowsAppendedOneByOneLandAsABulkInsertLandsThem)
{
    db_->startTransaction();
    {
        RowAppender out(*db_, QStringLiteral("recibos.db"), {QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")});
        for (int i = 0; i < 6001; ++i)
            out.append({double(100 + i), i == 0 ? QStringLiteral("ÁLVAREZ DE LA FUENTE") : i == 1 ? QString() : QStringLiteral("X%1").arg(i), 20.0});
        EXPECT_EQ(out.finish(), 6001);
    }
    db_->commit();
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 20.0)), 6001);
    Table t(*db_, QStringLiteral("recibos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({100.0}));
    EXPECT_EQ(t.field(QStringLiteral("Nombre")).asString(), QStringLiteral("ÁLVAREZ "));
    ASSERT_TRUE(t.findKey({101.0}));
    EXPECT_TRUE(t.field(QStringLiteral("Nombre")).isNull());
    // the name order places the accented name among the A's, after the blank one
    const QStringList byName = names();
    EXPECT_EQ(byName.indexOf(QStringLiteral("BENITEZ")), 3);
    EXPECT_LT(byName.indexOf(QStringLiteral("ÁLVAREZ ")), 3);

    db_->startTransaction();
    EXPECT_THROW(
        {
            RowAppender out(*db_, QStringLiteral("recibos.db"), {QStringLiteral("Numero"), QStringLiteral("Nombre")});
            for (int i = 0; i < 20; ++i)
                out.append({double(90000 + i), QStringLiteral("NUEVO")});
            out.append({2.0, QStringLiteral("REPE")}); // the key of ALVAREZ
            out.finish();
        },
        DbError);
    db_->rollback();
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::ge(QStringLiteral("Numero"), 90000.0)), 0);
}

// A work table filled with its indexes set aside has afterwards the indexes asked for and
// no other, with its rows readable in any declared order; a failed fill, rolled back,
// leaves the table and its indexes as they were.
TEST_P(Bulk, AWorkTableFilledWithoutIndexesGetsTheOnesAskedForAfter)
{
    const QString sql = db_->tableDef(QStringLiteral("sumas.db")).sqlName;
    const auto indexes = [&] {
        QStringList out;
        for (const QString &n : db_->indexNames(sql))
            if (n.startsWith(sql.toLower() + QStringLiteral("__")))
                out << n.mid(sql.size() + 2);
        out.sort();
        return out;
    };
    // the key's indexes: on PostgreSQL its twin in the views' order too
    const QStringList key = pg() ? QStringList{"pk", "pk_order"} : QStringList{"pk"};
    ASSERT_EQ(indexes(), QStringList({"art", "cli"}) + key);
    const auto fill = [&](const QStringList &build, const QList<QVariantList> &rows) {
        db_->startTransaction();
        try {
            fillWithoutIndexes(*db_, QStringLiteral("sumas.db"), build, [&] {
                db_->execDirect(QStringLiteral("DELETE FROM %1").arg(db_->quote(sql)));
                RowAppender out(*db_, QStringLiteral("sumas.db"), {QStringLiteral("Ref"), QStringLiteral("Cliente"), QStringLiteral("Importe")});
                for (const QVariantList &r : rows)
                    out.append(r);
                out.finish();
            });
            db_->commit();
        } catch (...) {
            db_->rollback();
            throw;
        }
    };
    fill({QStringLiteral("cli")}, {{QStringLiteral("B"), 2.0, 1.5}, {QStringLiteral("A"), 3.0, 2.5}, {QStringLiteral("C"), 1.0, 0.5}});
    EXPECT_EQ(indexes(), (QStringList{"cli"}));
    Table t(*db_, QStringLiteral("sumas.db"));
    const auto refs = [&](const QString &index) {
        t.setIndexName(index);
        if (!t.active())
            t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Ref")).asString();
        return out;
    };
    EXPECT_EQ(refs(QStringLiteral("cli")), (QStringList{"C", "B", "A"}));
    EXPECT_EQ(refs(QString()), (QStringList{"A", "B", "C"}));
    t.close();

    fill({QString(), QStringLiteral("art")}, {{QStringLiteral("D"), 1.0, 1.0}});
    EXPECT_EQ(indexes(), QStringList({"art"}) + key);
    // two rows of one key: the key's unique index cannot be built, and nothing changes
    EXPECT_THROW(fill({QString()}, {{QStringLiteral("E"), 1.0, 1.0}, {QStringLiteral("E"), 1.0, 2.0}}), DbError);
    EXPECT_EQ(indexes(), QStringList({"art"}) + key);
    EXPECT_EQ(refs(QStringLiteral("art")), (QStringList{"D"}));
    t.close();
    // a table not of this connection's work is refused
    db_->startTransaction();
    EXPECT_THROW(fillWithoutIndexes(*db_, QStringLiteral("recibos.db"), {}, [] {}), DbError);
    db_->rollback();
    EXPECT_EQ(names(QString()).size(), 5);
}

// Values the bulk append has to spell out for the server (tabs, line breaks, backslashes, a
// text that reads like a blank marker, quotes, accents, Ñ, characters outside the basic
// plane, a text longer than a piece of the copy, dates and times at their ends, money with
// cents, negative and extreme numbers, every byte of a picture) come back exactly as they
// went, a blank as NULL and no text as a blank.
TEST_P(Bulk, AwkwardValuesAppendedInBulkComeBackExactly)
{
    const QStringList campos{QStringLiteral("Codigo"), QStringLiteral("Texto"),   QStringLiteral("Notas"),
                             QStringLiteral("Importe"), QStringLiteral("Entero"), QStringLiteral("Corto"),
                             QStringLiteral("Fecha"),  QStringLiteral("Hora"),    QStringLiteral("Momento"),
                             QStringLiteral("Activo"), QStringLiteral("Foto")};
    QByteArray todosLosBytes;
    for (int b = 0; b < 256; ++b)
        todosLosBytes += char(b);
    QString largo;
    for (int i = 0; i < 60000; ++i)
        largo += i % 7 == 0 ? QStringLiteral("\t") : i % 11 == 0 ? QStringLiteral("\\") : i % 13 == 0 ? QStringLiteral("\n") : QStringLiteral("Ñá");
    const QVariant nada;
    struct Caso {
        const char *que;
        QVariantList valores; // as given, Codigo first
        QVariantList leidos;  // as read back, Codigo left out; empty: as given
    };
    const QList<Caso> casos{
        {"tab, line feed, carriage return",
         {1.0, QStringLiteral("a\tb"), QStringLiteral("uno\ndos\r\ntres\rcuatro\t"), 1234.56, -1, -1, QDate(2026, 1, 31),
          QTime(8, 0), QDateTime(QDate(2026, 1, 31), QTime(8, 0, 0, 1)), true, QByteArray("\t\n\r\\")},
         {}},
        {"backslashes and what reads like markers",
         {2.0, QStringLiteral("\\N"), QStringLiteral("C:\\datos\\nuevo\\.\n\\.\n\\N"), -0.01, -2147483647 - 1, -32768,
          QDate(1900, 1, 1), QTime(0, 0), QDateTime(QDate(1900, 1, 1), QTime(0, 0)), false, QByteArray("\\x41\\N")},
         {}},
        {"quotes, accents, Ñ, beyond the basic plane",
         {3.0, QStringLiteral("O'Ñúñez\"x"), QStringLiteral("Peña «Müller» ç € 😀 中"), 0.1 + 0.2, 2147483647, 32767,
          QDate(2024, 2, 29), QTime(23, 59, 59, 999), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), true,
          todosLosBytes},
         {}},
        {"blanks and empty ones are NULL",
         {4.0, QString(), QStringLiteral(""), nada, nada, nada, QDate(), QTime(), QDateTime(), nada, QByteArray()},
         {nada, nada, nada, nada, nada, nada, nada, nada, nada, nada}},
        {"a text longer than a piece of the copy, money past cents",
         {5.0, QStringLiteral("NULL"), largo, -1.005, 0, 0, QDate(999, 5, 6), QTime(12, 34, 56, 789),
          QDateTime(QDate(2026, 3, 30), QTime(3, 30)), false, QByteArray(300000, '\\')},
         {}},
        {"numbers at the edges of a double",
         {6.0, QStringLiteral(" "), QStringLiteral(" x "), 1e-300, 7, 7, QDate(9999, 12, 31), QTime(1, 2, 3),
          QDateTime(QDate(2000, 2, 29), QTime(12, 0)), true, QByteArray("\x00", 1)},
         {}},
        {"a huge amount and a text cut to its width",
         {7.0, QStringLiteral("ÑÑÑÑÑÑÑÑÑÑÑÑ"), QStringLiteral("\\"), 123456789012.34567, 1, 1, QDate(2026, 6, 1),
          QTime(0, 0, 0, 1), QDateTime(QDate(2026, 6, 1), QTime(0, 0)), false, QByteArray("\n")},
         {QStringLiteral("ÑÑÑÑÑÑÑÑÑÑ"), QStringLiteral("\\"), 123456789012.34567, 1, 1, QDate(2026, 6, 1),
          QTime(0, 0, 0, 1), QDateTime(QDate(2026, 6, 1), QTime(0, 0)), false, QByteArray("\n")}},
    };
    QList<QVariantList> filas;
    for (const Caso &c : casos)
        filas << c.valores;
    // and many plain rows after them, over several pieces of the copy
    for (int i = 0; i < 3000; ++i)
        filas << QVariantList{double(1000 + i), QStringLiteral("F%1").arg(i), QStringLiteral("fila\t%1\\").arg(i),
                              i / 100.0, -i, i % 100, QDate(2026, 1, 1).addDays(i % 365), QTime(), QDateTime(), i % 2 == 0,
                              QByteArray()};
    db_->startTransaction();
    EXPECT_EQ(insertRows(*db_, QStringLiteral("tipos.db"), campos, filas), filas.size());
    db_->commit();
    EXPECT_EQ(countRows(*db_, QStringLiteral("tipos.db"), Filter::ge(QStringLiteral("Codigo"), 0.0)), filas.size());

    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        ASSERT_TRUE(t.findKey({c.valores[0]}));
        const QVariantList esperados = c.leidos.isEmpty() ? c.valores.mid(1) : c.leidos;
        for (int f = 1; f < campos.size(); ++f) {
            const QVariant leido = t.field(campos[f]).value();
            const QVariant esperado = esperados[f - 1];
            EXPECT_EQ(leido.isNull(), esperado.isNull()) << campos[f].toStdString();
            if (!esperado.isNull())
                EXPECT_EQ(leido, esperado) << campos[f].toStdString() << ": " << leido.toString().left(60).toStdString();
        }
    }
    for (const int i : {0, 1499, 2999}) {
        ASSERT_TRUE(t.findKey({double(1000 + i)}));
        EXPECT_EQ(t.field(QStringLiteral("Notas")).asString(), QStringLiteral("fila\t%1\\").arg(i));
        EXPECT_EQ(t.field(QStringLiteral("Importe")).asFloat(), i / 100.0);
        EXPECT_EQ(t.field(QStringLiteral("Fecha")).asDate(), QDate(2026, 1, 1).addDays(i % 365));
    }
    // what the database itself holds: NULL for the blanks only, the text "\N" as text
    QSqlQuery q(db_->sql());
    const QString tabla = db_->quote(db_->tableDef(QStringLiteral("tipos.db")).sqlName);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"Codigo\" FROM %1 WHERE \"Notas\" IS NULL OR \"Texto\" IS NULL "
                                      "OR \"Fecha\" IS NULL OR \"Activo\" IS NULL ORDER BY 1").arg(tabla)));
    QList<double> conBlancos;
    while (q.next())
        conBlancos << q.value(0).toDouble();
    EXPECT_EQ(conBlancos, QList<double>{4.0});
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"Texto\", length(\"Notas\"), length(\"Foto\") FROM %1 WHERE \"Codigo\" = 5").arg(tabla)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("NULL"));
    EXPECT_EQ(q.value(1).toInt(), largo.size()) << "each character stored once, none doubled";
    EXPECT_EQ(q.value(2).toInt(), 300000);
}

// A bulk append the database refuses part-way (a key already there, a row short of values
// after many that went to the server) fails with a clear error, leaves nothing of itself,
// and the transaction goes on: what it wrote before and after is committed.
TEST_P(Bulk, AFailedAppendLeavesTheTransactionUsableAndNothingOfItself)
{
    const QStringList campos{QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")};
    const auto lote = [](int desde, int n) {
        QList<QVariantList> filas;
        for (int i = 0; i < n; ++i)
            filas << QVariantList{double(desde + i), QStringLiteral("N%1 con texto de relleno").arg(i), 30.0};
        return filas;
    };
    db_->startTransaction();
    EXPECT_EQ(insertRows(*db_, QStringLiteral("recibos.db"), campos, lote(1000, 10)), 10);

    QList<QVariantList> repetida = lote(2000, 20000);
    repetida << QVariantList{2.0, QStringLiteral("REPE"), 30.0}; // the key of ALVAREZ
    try {
        insertRows(*db_, QStringLiteral("recibos.db"), campos, repetida);
        ADD_FAILURE() << "a key already there went in";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::KeyViolation) << e.message().toStdString();
        EXPECT_EQ(e.keyFields(), QStringList{QStringLiteral("Numero")});
    }
    QList<QVariantList> corta = lote(30000, 20000);
    corta.insert(19990, QVariantList{40000.0, QStringLiteral("CORTA")});
    try {
        insertRows(*db_, QStringLiteral("recibos.db"), campos, corta);
        ADD_FAILURE() << "a row short of values went in";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Other);
        EXPECT_EQ(e.message(), QStringLiteral("Fila incompleta"));
    }
    // the transaction goes on
    EXPECT_EQ(updateRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Numero"), 1.0),
                         {{QStringLiteral("Cliente"), 99.0}}),
              1);
    EXPECT_EQ(insertRows(*db_, QStringLiteral("recibos.db"), campos, lote(5000, 5)), 5);
    db_->commit();

    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 30.0)), 15);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::ge(QStringLiteral("Numero"), 0.0)), 5 + 15);
    EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 99.0)), 1);
    EXPECT_EQ(names(QString()).mid(0, 5), (QStringList{"ZAPATA", "ALVAREZ", "MUÑOZ", "NUÑEZ", "BENITEZ"}));

    // PostgreSQL takes the rows as one statement even outside a transaction: the rows sent
    // before the short one are thrown away with it
    if (pg()) {
        EXPECT_THROW(insertRows(*db_, QStringLiteral("recibos.db"), campos, corta), DbError);
        EXPECT_EQ(countRows(*db_, QStringLiteral("recibos.db"), Filter::ge(QStringLiteral("Numero"), 30000.0)), 0);
        EXPECT_EQ(insertRows(*db_, QStringLiteral("recibos.db"), campos, lote(6000, 5)), 5);
    }
}

// Every row a bulk append writes reaches the change log, so that other workstations see
// them; and an append runs while a reader of the same connection is part-way through its rows.
TEST_P(Bulk, RowsAppendedInBulkReachTheChangeLog)
{
    auto otro = connect();
    ChangeMark mark = otro->changeMark();
    const QStringList campos{QStringLiteral("Numero"), QStringLiteral("Nombre"), QStringLiteral("Cliente")};
    {
        RowReader lector(*db_, QStringLiteral("SELECT \"Numero\" FROM %1 ORDER BY \"Numero\"")
                                   .arg(db_->quote(db_->tableDef(QStringLiteral("recibos.db")).sqlName)));
        ASSERT_TRUE(lector.next());
        EXPECT_EQ(lector.number(0), 1.0);
        EXPECT_EQ(insertRows(*db_, QStringLiteral("recibos.db"), campos,
                             {{100.0, QStringLiteral("UNO"), 40.0}, {101.0, QStringLiteral("DOS"), 40.0}}),
                  2);
    }
    db_->startTransaction();
    EXPECT_EQ(insertRows(*db_, QStringLiteral("recibos.db"), campos, {{102.0, QStringLiteral("TRES"), 40.0}}), 1);
    db_->commit();
    const Changes c = otro->changesSince(mark);
    EXPECT_EQ(c.rows.value(db_->tableDef(QStringLiteral("recibos.db")).sqlName).size(), 3);
    EXPECT_EQ(countRows(*otro, QStringLiteral("recibos.db"), Filter::eq(QStringLiteral("Cliente"), 40.0)), 3);
}

// Whatever kind of value a row gives a field, a bulk append stores what a post of the same
// value stores, column for column as the database holds it (its kind of value, the name's
// sort key): in the statements of many rows inside a transaction, in the one-row statements
// after them, and outside a transaction.
TEST_P(Bulk, EveryValueAppendedInBulkIsStoredColumnForColumnAsAPostStoresIt)
{
    const QStringList campos{QStringLiteral("Texto"),   QStringLiteral("Importe"), QStringLiteral("Entero"),
                             QStringLiteral("Corto"),   QStringLiteral("Fecha"),   QStringLiteral("Hora"),
                             QStringLiteral("Momento"), QStringLiteral("Activo"),  QStringLiteral("Notas"),
                             QStringLiteral("Foto")};
    const QVariant nada;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const QString largo = QString(3000, QChar(0x00F1)) + QStringLiteral("\n\tfin");
    const QList<QVariantList> casos{
        // accents, Ñ, money with cents, a date, a flag
        {QStringLiteral("Ñúñez Peña"), 1234.56, 42, 7, QDate(2026, 2, 28), QTime(8, 30, 15, 250),
         QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59, 999)), true, QStringLiteral("línea 1\nlínea 2"),
         QByteArray("\x00\x01\xff", 3)},
        // blanks, and empty or null values of every kind
        {nada, nada, nada, nada, nada, nada, nada, nada, nada, nada},
        {QStringLiteral(""), QString(), QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::Double)),
         QDate(), QTime(), QDateTime(), QStringLiteral(" "), QStringLiteral(""), QByteArray()},
        // the longest text, a long note, amounts as the money rounding leaves them
        {QStringLiteral("ÁÉÍÓÚÑáéíó"), roundHalfAway(2.675, 2), 2147483647, 32767, QDate(9999, 12, 31),
         QTime(23, 59, 59, 999), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), false, largo, QByteArray(70000, 'x')},
        {QStringLiteral("ñ"), roundHalfAway(-1.005, 2), -2147483647 - 1, -32768, QDate(999, 5, 6), QTime(0, 0),
         QDateTime(QDate(1900, 1, 1), QTime(0, 0)), false, QStringLiteral(" "), nada},
        // longer than the width: cut in whole characters, a pair beyond the basic plane one character
        {QStringLiteral("ÑÑÑÑÑÑÑÑÑÑÑÑ"), 0.1 + 0.2, 1, 1, QDate(2024, 2, 29), nada, nada, true, nada, nada},
        {QStringLiteral("abcdefghi😀"), 123456789012.34567, 0, 0, QDate(1, 1, 1), nada, nada, true, nada, nada},
        {QStringLiteral("abcdefghi😀x"), -0.0, -1, -1, QDate(2000, 1, 1), nada, nada, true, nada, nada},
        {QStringLiteral("abcdefgh😀"), 1, 2, 3, QDate(2000, 1, 2), nada, nada, true, QStringLiteral("Peña «Müller» ç € 😀 中"), nada},
        // half of a character beyond the basic plane
        {QString(QChar(0xD83D)) + QStringLiteral("x"), 1, 2, 3, nada, nada, nada, false,
         QStringLiteral("x") + QChar(0xDE00) + QChar(0xD83D), nada},
        // control characters dropped, a text of them alone blank
        {QStringLiteral("a\x01" "b\tc\r\n"), 1e-300, 3, 3, nada, nada, nada, nada, QStringLiteral("\x02\x03"), nada},
        {QStringLiteral("\x01"), 5, 5, 5, nada, nada, nada, nada, QStringLiteral("x\x7f\x1f"), nada},
        // numbers, dates and flags given as text; texts given as numbers and flags
        {12.5, QStringLiteral("1.234,50"), QStringLiteral("42"), QStringLiteral(" 7 "), QStringLiteral("2026-03-01"),
         QStringLiteral("08:15:00"), QStringLiteral("2026-03-01 08:15:00"), QStringLiteral("S"), 3.0, QStringLiteral("abc")},
        {true, QStringLiteral("12,5"), QStringLiteral("-3,9"), QStringLiteral("x"), QStringLiteral("1/2/2026"),
         QStringLiteral("25:00"), QStringLiteral("x"), QStringLiteral("no"), false, nada},
        // out of range or not a number: blank; fractions cut toward zero; other kinds of date
        {-1.5, nan, 2147483648.0, 32768, QStringLiteral("31/02/2026"), nada, nada, 0.0, nada, nada},
        {0.0, inf, -3.9, 3.9, QDateTime(QDate(2026, 5, 4), QTime(22, 0)), nada, QDate(2026, 1, 1), 2, nada, nada},
        {1234567890123.0, -inf, -2147483649.0, -32769, QDate(2026, 7, 8), nada, nada, 1, nada, nada},
        {qlonglong(77), 5, qlonglong(9), 3.5, nada, nada, nada, nada, nada, nada},
    };
    const QString tabla = db_->quote(db_->tableDef(QStringLiteral("tipos.db")).sqlName);
    // each case posted through a table, by code 1, 2, ...
    postTipos(campos, casos);
    // and appended in bulk three times over: at 1001, ... among a hundred-odd rows of
    // plain text in a transaction, at 2001, ... after them, at 3001, ... outside one
    const auto filas = [&](int desde) {
        QList<QVariantList> out;
        for (int i = 0; i < casos.size(); ++i)
            out << (QVariantList{double(desde + i)} + casos[i]);
        return out;
    };
    QList<QVariantList> enTransaccion = filas(1001);
    for (int i = 0; i < 250; ++i)
        enTransaccion << QVariantList{double(5000 + i), QStringLiteral("R%1").arg(i), i / 4.0, i, i, QDate(2026, 1, 1),
                                      nada, nada, true, nada, nada};
    enTransaccion += filas(2001);
    const QStringList todos = QStringList{QStringLiteral("Codigo")} + campos;
    db_->startTransaction();
    EXPECT_EQ(insertRows(*db_, QStringLiteral("tipos.db"), todos, enTransaccion), enTransaccion.size());
    db_->commit();
    EXPECT_EQ(insertRows(*db_, QStringLiteral("tipos.db"), todos, filas(3001)), casos.size());

    // read back through a table
    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    const auto leer = [&](double codigo) {
        QVariantList out;
        if (t.findKey({codigo}))
            for (const QString &c : campos)
                out << t.field(c).value();
        return out;
    };
    // and as the database holds it: each column, on SQLite its kind of value too, and the sort key
    QStringList columnas;
    for (const QString &c : campos + QStringList{TableDef::sortKeyColumn(QStringLiteral("Texto"))}) {
        columnas << db_->quote(c);
        if (!pg())
            columnas << QStringLiteral("typeof(%1)").arg(db_->quote(c));
    }
    QSqlQuery q(db_->sql());
    ASSERT_TRUE(q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"Codigo\" = ?").arg(columnas.join(QStringLiteral(", ")), tabla)));
    const auto guardado = [&](double codigo) {
        q.bindValue(0, codigo);
        QVariantList out;
        if (q.exec() && q.next())
            for (int c = 0; c < columnas.size(); ++c)
                out << q.value(c);
        q.finish();
        return out;
    };
    for (int i = 0; i < casos.size(); ++i) {
        const QVariantList leido = leer(i + 1), enBruto = guardado(i + 1);
        ASSERT_EQ(leido.size(), campos.size()) << "case " << i;
        ASSERT_EQ(enBruto.size(), columnas.size()) << "case " << i;
        for (const int desde : {1001, 2001, 3001}) {
            const QVariantList bulk = leer(desde + i), bulkEnBruto = guardado(desde + i);
            ASSERT_EQ(bulk.size(), campos.size()) << "case " << i << " at " << desde;
            ASSERT_EQ(bulkEnBruto.size(), columnas.size()) << "case " << i << " at " << desde;
            for (int c = 0; c < campos.size(); ++c) {
                EXPECT_EQ(bulk[c].isNull(), leido[c].isNull()) << "case " << i << " at " << desde << ", " << campos[c].toStdString();
                EXPECT_EQ(bulk[c], leido[c]) << "case " << i << " at " << desde << ", " << campos[c].toStdString();
            }
            for (int c = 0; c < columnas.size(); ++c) {
                EXPECT_EQ(bulkEnBruto[c].isNull(), enBruto[c].isNull())
                    << "case " << i << " at " << desde << ", " << columnas[c].toStdString();
                EXPECT_EQ(bulkEnBruto[c], enBruto[c]) << "case " << i << " at " << desde << ", " << columnas[c].toStdString()
                                                      << ": " << bulkEnBruto[c].toString().left(40).toStdString() << " for "
                                                      << enBruto[c].toString().left(40).toStdString();
            }
        }
    }
    // the name order takes the appended rows as it takes the posted ones
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Texto\" IS NOT NULL AND %2 IS NULL")
                           .arg(tabla, db_->quote(TableDef::sortKeyColumn(QStringLiteral("Texto"))))));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

KESTROVA_ENGINES(Bulk);

} // namespace

// Values of every kind appended in bulk are stored as a post stores them: read back, each
// row equals the same values posted through a table, blanks and empty ones included.
TEST_P(Bulk, ValuesOfEveryKindAppendedInBulkAreStoredAsAPostStoresThem)
{
    const QStringList campos{QStringLiteral("Texto"),  QStringLiteral("Entero"), QStringLiteral("Corto"),
                             QStringLiteral("Fecha"),  QStringLiteral("Hora"),   QStringLiteral("Momento"),
                             QStringLiteral("Activo"), QStringLiteral("Notas"),  QStringLiteral("Foto")};
    const QByteArray foto("\x00\x01\xff\x89PNG\r\n", 8);
    const QList<QVariantList> casos{
        {QStringLiteral("Ñandú largo de más"), 123456, 7, QDate(2026, 2, 28), QTime(8, 30, 15),
         QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), true, QStringLiteral("línea 1\nlínea 2"), foto},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QString(), 0, 0, QDate(), QTime(), QDateTime(), false, QString(), QByteArray()},
        {QStringLiteral(""), -5, -1, QDate(1900, 1, 1), QTime(0, 0), QDateTime(QDate(1999, 12, 31), QTime(0, 0)), false,
         QStringLiteral("x"), QByteArray("", 0)},
        {QStringLiteral("12"), QStringLiteral("42"), 3.0, QStringLiteral("2026-03-01"), QVariant(), QVariant(), 1,
         QString(), QByteArray("abc")},
    };
    postTipos(campos, casos);
    QList<QVariantList> filas;
    for (int i = 0; i < casos.size(); ++i)
        filas << (QVariantList{double(101 + i)} + casos[i]);
    db_->startTransaction();
    insertRows(*db_, QStringLiteral("tipos.db"), QStringList{QStringLiteral("Codigo")} + campos, filas);
    db_->commit();

    Table t(*db_, QStringLiteral("tipos.db"));
    t.open();
    for (int i = 0; i < casos.size(); ++i) {
        ASSERT_TRUE(t.findKey({double(i + 1)}));
        QVariantList posted;
        for (const QString &c : campos)
            posted << t.field(c).value();
        ASSERT_TRUE(t.findKey({double(101 + i)}));
        for (int c = 0; c < campos.size(); ++c) {
            EXPECT_EQ(t.field(campos[c]).value(), posted[c]) << "case " << i << ", " << campos[c].toStdString();
            EXPECT_EQ(t.field(campos[c]).isNull(), posted[c].isNull()) << "case " << i << ", " << campos[c].toStdString();
        }
    }
    // what the database itself holds: a blank is NULL, never an empty text
    QSqlQuery q(db_->sql());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"Texto\" IS NULL")
                           .arg(db_->quote(db_->tableDef(QStringLiteral("tipos.db")).sqlName))));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 6);
}
