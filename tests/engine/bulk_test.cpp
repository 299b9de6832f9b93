// Set-based writes (one statement for every row a filter selects) and reading inside a
// transaction, on SQLite and on PostgreSQL.

#include "db_fixture.h"
#include "engine/bulk.h"
#include "engine/filter.h"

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

KESTROVA_ENGINES(Bulk);

} // namespace
