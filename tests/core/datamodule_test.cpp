// The data module on both engines: schema of a new database, the catalogue of datasets
// with its links and lookups, the error handlers and the seed rows.

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "db_fixture.h"

#include <QSet>

using controls::ScriptedAsker;
using core::Tdm1;
using engine::Catalog;
using engine::DbError;
using engine::ErrorKind;
using engine::Table;

namespace {

// Declares the application's tables for the base fixture and adds helpers: module() builds a new
// data module on the same connection, def() reads a table definition by file name, rows() counts
// stored rows and sql() runs raw SQL.
class DataModule : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override { core::declareTables(c); }

    std::unique_ptr<Tdm1> module() { return std::make_unique<Tdm1>(*db_); }

    const engine::TableDef &def(const char *file) { return db_->tableDef(QString::fromLatin1(file)); }

    // Counts through a separate Table, so the result shows what is stored, whatever the module's
    // own cursors hold.
    int rows(const QString &file)
    {
        Table t(*db_, file);
        t.open();
        return t.recordCount();
    }

    void sql(const QString &text) { db_->execDirect(text); }

    ScriptedAsker asker;
};

TEST_P(DataModule, EveryDeclaredTableAndIndexExistsOnANewDatabase)
{
    // Checks the physical names: the primary key index is <table>__pk, and each declared index is
    // <table>__ followed by its name in lower case.
    for (const engine::TableDef &t : catalog_.tables()) {
        SCOPED_TRACE(t.fileName.toStdString());
        ASSERT_TRUE(db_->tableExists(t.sqlName));
        const QStringList have = db_->indexNames(t.sqlName);
        if (!t.primaryKey.isEmpty())
            EXPECT_TRUE(have.contains(t.sqlName + QStringLiteral("__pk")));
        for (const engine::IndexDef &i : t.indexes)
            EXPECT_TRUE(have.contains(t.sqlName + QStringLiteral("__") + i.name.toLower())) << i.name.toStdString();
    }
}

TEST_P(DataModule, OpensTheDatasetsMarkedOpenAndFindsThemByNameOrSource)
{
    auto dm = module();
    // Building the module publishes it in the global core::dm1, and destroying it sets that
    // pointer back to null.
    EXPECT_EQ(core::dm1, dm.get());
    const auto specs = core::datasetCatalogue();
    // The catalogue holds 85 datasets, and 78 of them are open once the module is built.
    ASSERT_EQ(specs.size(), 85u);
    QStringList names;
    int open = 0;
    for (const core::DatasetSpec &s : specs) {
        SCOPED_TRACE(s.name);
        const QString name = QString::fromLatin1(s.name);
        names << name;
        engine::DataSet *ds = dm->dataset(name);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->objectName(), name);
        EXPECT_EQ(ds->active(), s.openAtCreation);
        open += s.openAtCreation ? 1 : 0;
        // Lookup by name ignores case; a dataset with a data source is also found under ds plus
        // its name, unless it is a query.
        EXPECT_EQ(dm->dataset(name.toUpper()), ds);
        if (s.hasSource && s.kind != core::DatasetKind::Query)
            EXPECT_EQ(dm->dataset(QStringLiteral("ds") + name), ds);
        // A non-empty file means the dataset is a Table over the SQL name derived from that file.
        if (*s.file) {
            auto *t = qobject_cast<Table *>(ds);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->tableName(), engine::TableDef::sqlNameOf(QString::fromLatin1(s.file)));
        }
    }
    EXPECT_EQ(open, 78);
    // datasetNames() lists the datasets in catalogue order.
    EXPECT_EQ(dm->datasetNames(), names);
    EXPECT_EQ(dm->dataset(QStringLiteral("dsalumnos")), dm->alumnos);
    EXPECT_EQ(dm->dataset(QStringLiteral("DsCaixa")), dm->caixa);
    // The query's data source is found under this name as written, and the query under its own
    // name.
    EXPECT_EQ(dm->dataset(QStringLiteral("dsquersysql")), dm->querysql);
    EXPECT_EQ(dm->dataset(QStringLiteral("querysql")), dm->querysql);
    EXPECT_NE(dm->dataset(QStringLiteral("xsubcta")), nullptr);
    EXPECT_EQ(dm->dataset(QStringLiteral("dsxsubcta")), nullptr); // no data source
    EXPECT_EQ(dm->dataset(QStringLiteral("nada")), nullptr);
    EXPECT_EQ(dm->xsubcta->indexName(), QStringLiteral("COD"));

    // closeAll closes every dataset; openAll then reopens plano but leaves tmpsms closed.
    dm->closeAll();
    for (const QString &n : names)
        EXPECT_FALSE(dm->dataset(n)->active()) << n.toStdString();
    dm->openAll();
    EXPECT_TRUE(dm->plano->active());
    EXPECT_FALSE(dm->tmpsms->active());
    dm.reset();
    EXPECT_EQ(core::dm1, nullptr);
}

TEST_P(DataModule, EveryLinkAndLookupOfTheCatalogueResolves)
{
    // The field definition of a table, found by file and field name; nullptr when it is absent.
    auto fieldOf = [&](const char *file, const QString &name) -> const engine::FieldDef * {
        return def(file).findField(name);
    };
    // whole numbers of any width meet each other
    auto family = [](engine::FieldType t) {
        using engine::FieldType;
        // AutoInc and SmallInt fold into Integer, so an auto-numbered key may link to a plain
        // integer field.
        return t == FieldType::AutoInc || t == FieldType::SmallInt ? FieldType::Integer : t;
    };
    QSet<QString> declared;
    for (const core::DatasetSpec &s : core::datasetCatalogue()) {
        SCOPED_TRACE(s.name);
        // A detail's master must exist in the catalogue and come earlier in it.
        if (*s.master) {
            const core::DatasetSpec *m = core::findDatasetSpec(QString::fromLatin1(s.master));
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(declared.contains(QString::fromLatin1(s.master))) << "master declared after its detail";
            // The detail's key fields come from its named index, else from its explicit field
            // list, else from its primary key.
            const QStringList mf = QString::fromLatin1(s.masterFields).split(QLatin1Char(';'));
            QStringList df;
            if (*s.index)
                df = def(s.file).findIndex(QString::fromLatin1(s.index))->fields;
            else if (*s.indexFields)
                df = QString::fromLatin1(s.indexFields).split(QLatin1Char(';'));
            else
                df = def(s.file).primaryKey;
            // The detail key may be longer than the master field list; only the leading fields are
            // paired, and each pair must be of one type family.
            ASSERT_GE(df.size(), mf.size());
            for (int i = 0; i < mf.size(); ++i) {
                const auto *a = fieldOf(m->file, mf[i]);
                const auto *b = fieldOf(s.file, df[i]);
                ASSERT_NE(a, nullptr) << mf[i].toStdString();
                ASSERT_NE(b, nullptr) << df[i].toStdString();
                EXPECT_EQ(family(a->type), family(b->type)) << mf[i].toStdString() << " / " << df[i].toStdString();
            }
        }
        if (*s.index)
            EXPECT_NE(def(s.file).findIndex(QString::fromLatin1(s.index)), nullptr);
        declared.insert(QString::fromLatin1(s.name));
    }

    auto dm = module();
    // Every extra field exists on its dataset with the right kind; for a lookup, the key types
    // must match and the field takes the exact type of the result field.
    for (const core::ExtraFieldSpec &x : core::extraFieldCatalogue()) {
        SCOPED_TRACE(std::string(x.dataset) + "." + x.name);
        engine::DataSet *ds = dm->dataset(QString::fromLatin1(x.dataset));
        ASSERT_NE(ds, nullptr);
        engine::Field *f = ds->findField(QString::fromLatin1(x.name));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind(), x.lookup ? engine::FieldKind::Lookup : engine::FieldKind::Calculated);
        if (!x.lookup)
            continue;
        const core::DatasetSpec *self = core::findDatasetSpec(QString::fromLatin1(x.dataset));
        const core::DatasetSpec *target = core::findDatasetSpec(QString::fromLatin1(x.lookupDataset));
        ASSERT_NE(target, nullptr);
        const auto *key = fieldOf(self->file, QString::fromLatin1(x.keys));
        const auto *lkey = fieldOf(target->file, QString::fromLatin1(x.lookupKeys));
        ASSERT_NE(key, nullptr);
        ASSERT_NE(lkey, nullptr);
        EXPECT_EQ(family(key->type), family(lkey->type));
        const auto *result = fieldOf(target->file, QString::fromLatin1(x.result));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(f->type(), result->type);
    }
    // The fee and the price with VAT display with two decimals and thousands grouping.
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("cuota")).displayFormat, QStringLiteral("#,0.00"));
    EXPECT_EQ(dm->art->field(QStringLiteral("priva")).displayFormat, QStringLiteral("#,0.00"));
}

TEST_P(DataModule, DetailsFollowTheirMasterAndLookupsReadTheOtherTable)
{
    auto dm = module();
    for (double code : {1.0, 2.0}) {
        dm->alumnos->append();
        dm->alumnos->field(QStringLiteral("Codigo")).setValue(code);
        dm->alumnos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("SOCIO %1").arg(code));
        dm->alumnos->field(QStringLiteral("ENTIDAD")).setValue(code == 1 ? QStringLiteral("2100") : QStringLiteral("0049"));
        dm->alumnos->post();
    }
    int n = 0;
    for (double member : {1.0, 1.0, 2.0}) {
        dm->pena->append();
        dm->pena->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
        dm->pena->field(QStringLiteral("Factura")).setValue(double(++n));
        dm->pena->field(QStringLiteral("Cliente")).setValue(member);
        dm->pena->post();
    }
    // Member 1 has invoices 1 and 2 and member 2 has invoice 3; apena follows the current member
    // by Cliente, and mentidad shows that member's ENTIDAD.
    ASSERT_TRUE(dm->alumnos->findKey({1.0}));
    EXPECT_EQ(dm->apena->recordCount(), 2);
    EXPECT_EQ(dm->apena->field(QStringLiteral("mentidad")).asString(), QStringLiteral("2100"));
    ASSERT_TRUE(dm->alumnos->findKey({2.0}));
    EXPECT_EQ(dm->apena->recordCount(), 1);
    EXPECT_EQ(dm->apena->field(QStringLiteral("mentidad")).asString(), QStringLiteral("0049"));
    // a new detail record takes the link from the master
    dm->lsb1->append();
    // The new lsb1 record takes Codigo 2 from the current member.
    EXPECT_EQ(dm->lsb1->field(QStringLiteral("Codigo")).asFloat(), 2.0);
    dm->lsb1->cancel();
}

TEST_P(DataModule, TheThreeMinuteRefreshShowsOtherWorkstationsRowsAndKeepsTheEdit)
{
    auto dm = module();
    dm->fpago->append();
    dm->fpago->field(QStringLiteral("CODIGO")).setValue(7.0);
    dm->fpago->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("TARJETA"));
    dm->fpago->post();
    const int before = dm->cli->recordCount();
    // A second connection adds customer 500 and renames payment 7; the first connection's datasets
    // do not show either change yet.
    auto db2 = connect();
    Table other(*db2, QStringLiteral("Clientes.DB"));
    other.open();
    other.append();
    other.field(QStringLiteral("CODIGO")).setValue(500.0);
    other.field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("CLIENTE REMOTO"));
    other.post();
    Table fp(*db2, QStringLiteral("fpago.DB"));
    fp.open();
    ASSERT_TRUE(fp.findKey({7.0}));
    fp.edit();
    fp.field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("TARJETA CREDITO"));
    fp.post();

    dm->alumnos->append(); // a record being typed is never touched
    dm->alumnos->field(QStringLiteral("Codigo")).setValue(1.0);
    EXPECT_EQ(dm->cli->recordCount(), before);
    // refrescartablas rereads the module's datasets: the new customer and the new payment name
    // appear, while alumnos stays in insert.
    dm->refrescartablas();
    EXPECT_EQ(dm->cli->recordCount(), before + 1);
    EXPECT_EQ(dm->alumnos->state(), engine::State::Insert);
    ASSERT_TRUE(dm->fpago->findKey({7.0}));
    EXPECT_EQ(dm->fpago->field(QStringLiteral("NOMBRE")).asString(), QStringLiteral("TARJETA CREDITO"));
    dm->alumnos->cancel();
}

TEST_P(DataModule, CreationFailsWhenATableNoScreenUsesIsMissing)
{
    // Dropping a table that the module opens makes building the module throw.
    sql(QStringLiteral("DROP TABLE \"plano\""));
    EXPECT_THROW(module(), DbError);
}

// ---- error handlers

struct KeyCase {
    // The dataset under test, the table name expected in the message, and the key fields with
    // their values.
    const char *dataset;
    const char *table;
    std::vector<std::pair<const char *, QVariant>> key;
};

TEST_P(DataModule, ADuplicateKeyTellsTheTableAndKeepsTheRecordInInsert)
{
    auto dm = module();
    const KeyCase cases[] = {
        {"cli", "CLIENTES", {{"CODIGO", 1.0}}},
        {"art", "ARTICULO", {{"Ref", QStringLiteral("R1")}}},
        {"artp", "ARTPROV", {{"Ref", QStringLiteral("R1")}, {"Proveedor", 3.0}}},
        {"fcli", "FACTUCLI", {{"Serie", QStringLiteral("A")}, {"Factura", 7.0}}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.dataset);
        asker.told.clear();
        asker.captions.clear();
        engine::DataSet &ds = *dm->dataset(QString::fromLatin1(c.dataset));
        // Round 0 posts the key; round 1 appends the same key and leaves it unposted for the check
        // below.
        for (int round = 0; round < 2; ++round) {
            ds.append();
            for (const auto &[field, value] : c.key)
                ds.field(QString::fromLatin1(field)).setValue(value);
            if (round == 0)
                ds.post();
        }
        // The clash is shown once, with the table name in upper case and the caption Aviso, and
        // post fails with Abort; the record stays in insert with its typed key, and after cancel
        // only the first row remains.
        EXPECT_THROW(ds.post(), engine::Abort);
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Error en la tabla ") + QString::fromLatin1(c.table)
                                          + QStringLiteral("\rCódigo ya existe")});
        EXPECT_EQ(asker.captions, QStringList{QStringLiteral("Aviso")});
        EXPECT_EQ(ds.state(), engine::State::Insert);
        EXPECT_EQ(ds.field(QString::fromLatin1(c.key[0].first)).value(), c.key[0].second);
        ds.cancel();
        EXPECT_EQ(ds.recordCount(), 1);
    }
}

TEST_P(DataModule, ARecordHeldByAnotherUserIsNeitherEditedNorDeleted)
{
    auto dm = module();
    dm->cli->append();
    dm->cli->field(QStringLiteral("CODIGO")).setValue(1.0);
    dm->cli->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("ANA"));
    dm->cli->post();

    // A second Table on the same connection puts the first record into edit, so that record is
    // held.
    Table other(*db_, QStringLiteral("Clientes.DB"));
    other.open();
    other.edit(); // another holder takes the record

    const QString message = QStringLiteral("Error en la tabla CLIENTES\rRegistro está bloqueado por otro usuario");
    // Edit and remove each fail with Abort after the same lock message, and the record stays
    // browsing and stored.
    EXPECT_THROW(dm->cli->edit(), engine::Abort);
    EXPECT_EQ(dm->cli->state(), engine::State::Browse);
    EXPECT_THROW(dm->cli->remove(), engine::Abort);
    EXPECT_EQ(dm->cli->recordCount(), 1);
    EXPECT_EQ(asker.told, (QStringList{message, message}));
    EXPECT_EQ(asker.captions, (QStringList{QStringLiteral("Aviso"), QStringLiteral("Aviso")}));

    other.cancel();
    // Once the other holder cancels, the edit works again and no further message is shown.
    dm->cli->edit(); // free again
    dm->cli->cancel();
    EXPECT_EQ(asker.told.size(), 2);
}

TEST_P(DataModule, CashBookLinesWithTheSameRunningNumberBothLand)
{
    const QDate day(2024, 3, 1);
    // A line written by another workstation with the number this connection will take next
    // (on PostgreSQL the running number comes from a sequence that does not know it).
    sql(QStringLiteral("INSERT INTO \"caixa\" (\"Fecha\", \"Autonum\", \"Concept\") VALUES ('2024-03-01', 1, 'OTRO')"));
    auto dm = module();
    // Both posts ask for Autonum 1; the clashes are settled without a message, and the three lines
    // end up numbered 1, 2 and 3.
    for (int i = 0; i < 2; ++i) {
        dm->caixa->append();
        dm->caixa->field(QStringLiteral("Fecha")).setValue(day);
        dm->caixa->field(QStringLiteral("Autonum")).setValue(1);
        dm->caixa->field(QStringLiteral("Concept")).setValue(QStringLiteral("COBRO %1").arg(i));
        dm->caixa->post();
    }
    EXPECT_TRUE(asker.told.isEmpty());
    QList<int> numbers;
    for (dm->caixa->first(); !dm->caixa->eof(); dm->caixa->next())
        numbers << dm->caixa->field(QStringLiteral("Autonum")).asInteger();
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3}));
}

TEST_P(DataModule, PendingAmountsAndCollectionsAreRenumberedOnAKeyClash)
{
    auto dm = module();
    // Each post with Autonum 1 clashes with the one before and is stored under the next number, 1,
    // 2 then 3; the collection keys go 10 then 11 in the same way.
    for (int i = 0; i < 3; ++i) {
        dm->pen->append();
        dm->pen->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
        dm->pen->field(QStringLiteral("Factura")).setValue(5.0);
        dm->pen->field(QStringLiteral("Autonum")).setValue(1.0);
        dm->pen->post();
        EXPECT_EQ(dm->pen->field(QStringLiteral("Autonum")).asFloat(), 1.0 + i);
    }
    for (int i = 0; i < 2; ++i) {
        dm->cob->append();
        dm->cob->field(QStringLiteral("Clave")).setValue(10.0);
        dm->cob->post();
        EXPECT_EQ(dm->cob->field(QStringLiteral("Clave")).asFloat(), 10.0 + i);
    }
    // rows() reads the tables anew, which confirms that every renumbered record was stored.
    EXPECT_EQ(rows(QStringLiteral("pendient.DB")), 3);
    EXPECT_EQ(rows(QStringLiteral("cobros.DB")), 2);
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_P(DataModule, AClashOnAnotherKeyIsNotRetried)
{
    // A unique rule the running number takes no part in: renumbering cannot help.
    sql(QStringLiteral("CREATE UNIQUE INDEX \"caixa_doc\" ON \"caixa\" (\"Tipo\", \"Numero\", \"Serie\")"));
    auto dm = module();
    for (int i = 0; i < 2; ++i) {
        dm->caixa->append();
        dm->caixa->field(QStringLiteral("Fecha")).setValue(QDate(2024, 3, 1));
        dm->caixa->field(QStringLiteral("Tipo")).setValue(QStringLiteral("C"));
        dm->caixa->field(QStringLiteral("Numero")).setValue(8.0);
        dm->caixa->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
        if (i == 0)
            dm->caixa->post();
    }
    // The second identical document clashes on Tipo, Numero and Serie, so post fails after one
    // message and leaves the record in insert; only the first row is stored.
    EXPECT_THROW(dm->caixa->post(), engine::Abort);
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_FALSE(asker.told[0].isEmpty());
    EXPECT_EQ(dm->caixa->state(), engine::State::Insert);
    dm->caixa->cancel();
    EXPECT_EQ(rows(QStringLiteral("caixa")), 1);

    // the handler on its own: a clash reported on other fields shows the message and fails
    dm->caixa->append();
    // For a key violation on Numero alone, the handler shows the error text and returns Abort.
    EXPECT_EQ(core::caixaPostError(*dm->caixa, DbError(ErrorKind::KeyViolation, QStringLiteral("Key violation"),
                                                       QStringLiteral("caixa"), {QStringLiteral("Numero")})),
              engine::ErrorAction::Abort);
    EXPECT_EQ(asker.told.last(), QStringLiteral("Key violation"));
    dm->caixa->cancel();
}

TEST_P(DataModule, ACollectionOfAMemberReceiptIsNotStoredOnAKeyClash)
{
    // A unique rule on series and receipt number makes the second collection clash.
    sql(QStringLiteral("CREATE UNIQUE INDEX \"cobrosa_rec\" ON \"cobrosa\" (\"Serie\", \"Factura\")"));
    auto dm = module();
    for (int i = 0; i < 2; ++i) {
        dm->coba->append();
        dm->coba->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
        dm->coba->field(QStringLiteral("Factura")).setValue(12.0);
        dm->coba->field(QStringLiteral("Importe")).setValue(30.0);
        if (i == 0)
            dm->coba->post();
    }
    // Post fails with Abort after a single message, and only the first collection is stored.
    EXPECT_THROW(dm->coba->post(), engine::Abort);
    ASSERT_EQ(asker.told.size(), 1);
    // the engine's own message, in Spanish
    EXPECT_EQ(asker.told[0], QStringLiteral("Ya existe un registro con la misma clave en la tabla cobrosa. No se ha guardado nada."));
    EXPECT_EQ(asker.captions, QStringList{QStringLiteral("Aviso")});
    dm->coba->cancel();
    EXPECT_EQ(rows(QStringLiteral("cobrosa.db")), 1);
}

// ---- seed rows

TEST_P(DataModule, SeedingANewDatabaseIsIdempotent)
{
    // After repeated seeding each parameter table still has one row.
    core::seedDatabase(*db_);
    core::seedDatabase(*db_);
    auto dm = module();
    EXPECT_EQ(dm->params->recordCount(), 1);
    EXPECT_EQ(dm->paramsi->recordCount(), 1);
    EXPECT_EQ(dm->params->field(QStringLiteral("IVAN")).asFloat(), 21.0);
    EXPECT_EQ(dm->params->field(QStringLiteral("FACTURAA")).asFloat(), 1.0); // the next number to give
    EXPECT_EQ(dm->params->field(QStringLiteral("Reciboa")).asFloat(), 0.0);  // the last number used
    // CAJA holds a code of six characters.
    EXPECT_EQ(dm->params->field(QStringLiteral("CAJA")).asString().size(), 6);

    EXPECT_EQ(dm->fpago->recordCount(), 2);
    ASSERT_TRUE(dm->fpago->findKey({1.0}));
    EXPECT_EQ(dm->fpago->field(QStringLiteral("Nombre")).asString(), QStringLiteral("CONTADO"));
    EXPECT_EQ(dm->fpago->field(QStringLiteral("Caja")).asString(), QStringLiteral("S"));
    ASSERT_TRUE(dm->fpago->findKey({2.0}));
    EXPECT_EQ(dm->fpago->field(QStringLiteral("Nombre")).asString(), QStringLiteral("TRANSFERENCIA BANCARIA"));

    // the bank register knows the main Spanish entities, and the remittance can name them
    const int entities = dm->bancos->recordCount();
    EXPECT_GT(entities, 30);
    ASSERT_TRUE(dm->bancos->findKey({QStringLiteral("2100")}));
    EXPECT_EQ(dm->bancos->field(QStringLiteral("Denominacion")).asString(), QStringLiteral("CAIXABANK, S.A."));
    // A further seed run adds no bank rows.
    core::seedDatabase(*db_);
    dm->bancos->refresh();
    EXPECT_EQ(dm->bancos->recordCount(), entities);

    // every report key of the tree once, each under a group
    const QSet<QString> keys = {"clientesg", "clientestel", "sociosg", "sociostel", "sociosacti", "sociosdb",
                                "profgen", "proftel", "proveedorg", "articulosg", "articulossfam", "articulosprec",
                                "cajas", "fraclie", "frapro", "fracliecon", "albacli", "albapro", "gastos",
                                "recialu", "recialuacti", "penclie", "lpendcli", "ventasart", "ventascli", "proacti"};
    QSet<QString> seen;
    int reports = 0;
    for (dm->infor->first(); !dm->infor->eof(); dm->infor->next()) {
        EXPECT_FALSE(dm->infor->field(QStringLiteral("TITULO")).asString().isEmpty());
        for (dm->infor1->first(); !dm->infor1->eof(); dm->infor1->next()) {
            ++reports;
            seen.insert(dm->infor1->field(QStringLiteral("PROCEDIMIENTO")).asString());
        }
    }
    EXPECT_EQ(reports, 26);
    EXPECT_EQ(seen, keys);
}

TEST_P(DataModule, AnOwnTableKeepsTheModulesFieldsAndLeavesTheSharedCursorAlone)
{
    auto dm = module();
    dm->acti->append();
    dm->acti->field(QStringLiteral("Codigo")).setValue(QStringLiteral("AER"));
    dm->acti->field(QStringLiteral("Nombre")).setValue(QStringLiteral("AEROBIC"));
    dm->acti->post();
    for (double code : {1.0, 2.0, 3.0}) {
        dm->alumnos->append();
        dm->alumnos->field(QStringLiteral("Codigo")).setValue(code);
        dm->alumnos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("SOCIO %1").arg(4 - code));
        dm->alumnos->field(QStringLiteral("Acti1")).setValue(QStringLiteral("AER"));
        dm->alumnos->post();
    }
    ASSERT_TRUE(dm->alumnos->findKey({2.0}));
    // ownTable returns a separate, closed table over alumnos, which the caller orders, opens and
    // ranges itself.
    auto own = dm->ownTable(QStringLiteral("alumnos"));
    EXPECT_FALSE(own->active());
    own->setIndexName(QStringLiteral("INOMBRE"));
    own->open();
    // Names run from SOCIO 3 for code 1 to SOCIO 1 for code 3, so the range keeps codes 3 and 2
    // and starts at code 3.
    own->setRange({QStringLiteral("SOCIO 1")}, {QStringLiteral("SOCIO 2")});
    own->first();
    EXPECT_EQ(own->field(QStringLiteral("Codigo")).asFloat(), 3.0);
    EXPECT_EQ(own->recordCount(), 2);
    // the same lookups (activity name) and calculated fields (fee, IBAN) as the module's dataset
    EXPECT_EQ(own->field(QStringLiteral("nacti1")).asString(), QStringLiteral("AEROBIC"));
    EXPECT_NE(own->findField(QStringLiteral("cuota")), nullptr);
    EXPECT_NE(own->findField(QStringLiteral("iban")), nullptr);
    // the shared table keeps its order, its whole view and its record
    EXPECT_TRUE(dm->alumnos->indexName().isEmpty());
    EXPECT_EQ(dm->alumnos->recordCount(), 3);
    EXPECT_EQ(dm->alumnos->field(QStringLiteral("Codigo")).asFloat(), 2.0);
    // An unknown table name throws DbError.
    EXPECT_THROW(dm->ownTable(QStringLiteral("nosuchtable")), DbError);
}

KESTROVA_ENGINES(DataModule);

} // namespace
