// Writes of the shop's masters that go together: an article deleted with its supplier
// prices and picture rows, a new customer saved with the customer counter.

#include "commercial/masters.h"
#include "shop_fixture.h"

using namespace commercial;
using namespace shoptest;
using engine::Table;

namespace {

// Adds helpers that seed supplier prices and picture rows for an article and count the rows left
// per Ref.
class Masters : public ShopFixture {
protected:
    // Counts matching rows by scanning a fresh table on the test's connection. Each bool
    // comparison adds 0 or 1.
    int rows(const QString &table, const QString &ref)
    {
        Table t(*db_, table);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t.field(QStringLiteral("Ref")).asString() == ref;
        return n;
    }
    void addPrices(const QString &ref, std::initializer_list<double> suppliers)
    {
        // One artprov row per supplier code, each with a cost of 5.
        for (double s : suppliers)
            addRow(dm().artp, {{"Ref", ref}, {"Proveedor", s}, {"Pcoste", 5.0}});
    }
    void addPicture(const QString &ref, const QString &foto) { addRow(dm().imagenes, {{"Ref", ref}, {"Foto", foto}}); }
};

TEST_P(Masters, DeletingAnArticleTakesItsSupplierPricesAndPictureRows)
{
    addArticle(QStringLiteral("A1"), QStringLiteral("BALON"));
    addArticle(QStringLiteral("A2"), QStringLiteral("RED"));
    addPrices(QStringLiteral("A1"), {1, 2, 3});
    addPrices(QStringLiteral("A2"), {1});
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("A1")}));
    addPicture(QStringLiteral("A1"), QStringLiteral("balon.jpg"));
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("A2")}));
    addPicture(QStringLiteral("A2"), QStringLiteral("red.jpg"));

    // borrarArticulo deletes the article the cursor stands on, so the cursor is placed on A1
    // first. A1 has three price rows and one picture, and A2 has one of each.
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("A1")}));
    EXPECT_TRUE(borrarArticulo(*dm().art, *dm().artp));
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_FALSE(dm().art->findKey({QStringLiteral("A1")}));
    EXPECT_EQ(rows(QStringLiteral("artprov"), QStringLiteral("A1")), 0);
    EXPECT_EQ(rows(QStringLiteral("imagenes.db"), QStringLiteral("A1")), 0) << "a new A1 must not inherit them";
    EXPECT_EQ(rows(QStringLiteral("artprov"), QStringLiteral("A2")), 1) << "another article's rows stay";
    EXPECT_EQ(rows(QStringLiteral("imagenes.db"), QStringLiteral("A2")), 1);
    // Only A2's single price row should remain visible through the data module's own cursor.
    EXPECT_EQ(dm().artp->recordCount(), 1) << "the data module's cursor is read again";
}

TEST_P(Masters, AnArticleLockedElsewhereLosesNothing)
{
    addArticle(QStringLiteral("A1"), QStringLiteral("BALON"));
    addPrices(QStringLiteral("A1"), {1, 2, 3});
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("A1")}));
    addPicture(QStringLiteral("A1"), QStringLiteral("balon.jpg"));

    // another workstation is editing the article
    auto db2 = connect();
    Table other(*db2, QStringLiteral("articulo.DB"));
    other.open();
    ASSERT_TRUE(other.findKey({QStringLiteral("A1")}));
    other.edit();

    ASSERT_TRUE(dm().art->findKey({QStringLiteral("A1")}));
    // The failed delete reports the table error and then the delete error. It leaves no open
    // transaction, and A1's prices and picture stay in place.
    EXPECT_FALSE(borrarArticulo(*dm().art, *dm().artp));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en la tabla ARTICULO\rRegistro está bloqueado por otro usuario"));
    EXPECT_EQ(asker.told.value(1), QStringLiteral("Error al borrar registro"));
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_TRUE(dm().art->findKey({QStringLiteral("A1")}));
    EXPECT_EQ(rows(QStringLiteral("artprov"), QStringLiteral("A1")), 3) << "no supplier price is lost";
    EXPECT_EQ(rows(QStringLiteral("imagenes.db"), QStringLiteral("A1")), 1);
    // Cancelling releases the lock, so the same delete then succeeds.
    other.cancel();

    // once free it goes
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("A1")}));
    EXPECT_TRUE(borrarArticulo(*dm().art, *dm().artp));
    EXPECT_EQ(rows(QStringLiteral("artprov"), QStringLiteral("A1")), 0);
}

TEST_P(Masters, ANewCustomerTakesTheCounterAndAdvancesIt)
{
    engine::Table *params = dm().params;
    params->first();
    params->edit();
    params->field(QStringLiteral("CLIENTE")).setValue(120.0);
    params->post();
    // With the counter posted as 120, the next customer code offered is 120.
    EXPECT_EQ(codigoClienteNuevo(*params), 120);

    struct Case {
        double code;
        double counterAfter;
    } cases[] = {{120, 121}, {500, 121}, {121, 122}};
    for (const Case &c : cases) {
        dm().cli->append();
        dm().cli->field(QStringLiteral("CODIGO")).setValue(c.code);
        dm().cli->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("CLIENTE %1").arg(c.code));
        EXPECT_TRUE(grabarClienteNuevo(*dm().cli, *params)) << c.code;
        EXPECT_EQ(codigoClienteNuevo(*params), c.counterAfter) << "customer " << c.code;
        EXPECT_TRUE(dm().cli->findKey({c.code}));
    }
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_P(Masters, ACustomerThatCannotBeSavedWithItsCounterIsKeptAsTyped)
{
    engine::Table *params = dm().params;
    params->first();
    params->edit();
    params->field(QStringLiteral("CLIENTE")).setValue(120.0);
    params->post();
    const int before = dm().cli->recordCount();

    // the counter record is being edited on another workstation
    auto db2 = connect();
    Table other(*db2, QStringLiteral("PARAMS.DB"));
    other.open();
    // Holding PARAMS in edit locks the counter record that grabarClienteNuevo must update along
    // with the customer.
    other.edit();

    dm().cli->append();
    dm().cli->field(QStringLiteral("CODIGO")).setValue(120.0);
    dm().cli->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("ANA"));
    EXPECT_FALSE(grabarClienteNuevo(*dm().cli, *params));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en la tabla PARAMS\rRegistro está bloqueado por otro usuario"));
    // On failure the customer record stays in insert with its typed values, so the dialog can try
    // again.
    EXPECT_EQ(dm().cli->state(), engine::State::Insert) << "the dialog still holds the customer";
    EXPECT_EQ(dm().cli->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("ANA"));
    EXPECT_EQ(dm().cli->field(QStringLiteral("CODIGO")).asFloat(), 120);
    other.cancel();
    {
        // The check uses the second connection to see what was actually stored.
        Table check(*db2, QStringLiteral("Clientes.DB"));
        check.open();
        EXPECT_FALSE(check.findKey({120.0})) << "no customer without its counter";
        EXPECT_EQ(check.recordCount(), before);
    }
    EXPECT_EQ(codigoClienteNuevo(*params), 120);

    // once the counter is free the same customer is saved
    EXPECT_TRUE(grabarClienteNuevo(*dm().cli, *params));
    EXPECT_EQ(codigoClienteNuevo(*params), 121);

    // a code already used: the data module's message, nothing written, still inserting
    asker.told.clear();
    // Code 120 is now taken, so the save fails with the table's duplicate message. The counter
    // stays at 121 and no transaction is left open.
    dm().cli->append();
    dm().cli->field(QStringLiteral("CODIGO")).setValue(120.0);
    dm().cli->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("OTRA"));
    EXPECT_FALSE(grabarClienteNuevo(*dm().cli, *params));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en la tabla CLIENTES\rCódigo ya existe"));
    EXPECT_EQ(dm().cli->state(), engine::State::Insert);
    EXPECT_EQ(dm().cli->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("OTRA"));
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ(codigoClienteNuevo(*params), 121);
    // Leaves the cursor out of insert so the unsaved record does not linger.
    dm().cli->cancel();
}

TEST_P(Masters, ClipboardTextIsEightLines)
{
    addRow(dm().cli, {{"CODIGO", 7.0}, {"NOMBRE", QStringLiteral("ANA")}, {"CIF", QStringLiteral("12345678Z")},
                      {"DOMICILIO", QStringLiteral("MAYOR 1")}, {"CPOSTAL", QStringLiteral("46001")},
                      {"POBLACION", QStringLiteral("VALENCIA")}, {"TELEFONO", QStringLiteral("960000000")}});
    ASSERT_TRUE(dm().cli->findKey({7.0}));
    // Eight CRLF-terminated lines: name, an empty line, CIF, address, postal code, town, phone and
    // a final empty line, with the fields this customer lacks left blank.
    EXPECT_EQ(textoPortapapeles(*dm().cli),
              QStringLiteral("ANA\r\n\r\n12345678Z\r\nMAYOR 1\r\n46001\r\nVALENCIA\r\n960000000\r\n\r\n"));
}

// TEST_P cases only run once instantiated, and KESTROVA_ENGINES is applied to the fixture here for
// that.
KESTROVA_ENGINES(Masters);

} // namespace
