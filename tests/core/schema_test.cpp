// Checks of the table declarations on the catalogue alone (no database).

#include "core/schema/tables.h"

#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>
#include <string>

using engine::Catalog;
using engine::FieldType;
using engine::TableDef;

namespace {

// Builds the catalogue once, on the first call, by running core::declareTables on a fresh Catalog.
// The function-local static means every test in this file reads that one shared instance, and the
// const reference keeps any test from changing it.
const Catalog &catalog()
{
    // The lambda runs once, even if several threads call catalog() for the first time together,
    // because C++11 guarantees that for the initialisation of function-local statics.
    static const Catalog c = [] {
        Catalog cat;
        core::declareTables(cat);
        return cat;
    }();
    return c;
}

// Looks up a table by the file name the data module uses. A missing table throws instead of
// returning null, so a test that uses the result fails with the file name in its message rather
// than dereferencing a null pointer.
const TableDef &table(const char *file)
{
    // fromLatin1 is enough here because every name passed in is a plain ASCII literal from the
    // tables below.
    const TableDef *t = catalog().find(QString::fromLatin1(file));
    if (!t)
        throw std::runtime_error(std::string("table not declared: ") + file);
    return *t;
}

// Every dataset of the data module with the table file it opens, as the data module
// names it. Datasets that share a file name it with different case.
struct DatasetFile {
    const char *dataset;
    const char *file;
};
// Order matters. For each file, the first entry fixes the spelling the declaration must keep, so
// alb coming before calb requires "cabalb.DB" and not "CABALB.DB". Datasets on the same file, such
// as alb and alb1, account for one table, not two.
const DatasetFile kDatasets[] = {
    {"params", "PARAMS.DB"}, {"paramsi", "paramsi.DB"}, {"cli", "Clientes.DB"},
    {"pro", "proveedo.DB"}, {"fam", "Familias.db"}, {"marcas", "marcas.DB"},
    {"art", "articulo.DB"}, {"artp", "artprov"}, {"imagenes", "imagenes.db"},
    {"dispo", "dispo.db"}, {"fpago", "fpago.DB"}, {"cta", "cuentas.DB"},
    {"caixa", "caixa"}, {"saldos", "saldos.DB"}, {"alb", "cabalb.DB"},
    {"lalb", "linalb.DB"}, {"fcli", "factucli.DB"}, {"alb1", "cabalb.DB"},
    {"lalb1", "linalb.DB"}, {"pen", "pendient.DB"}, {"cob", "cobros.DB"},
    {"com", "cabcom.db"}, {"lcom", "lincom.db"}, {"fpro", "FRAPROV.db"},
    {"congi", "conceptosgi.db"}, {"tmpped", "tmpped"}, {"alumnos", "alumnos.db"},
    {"acti", "actividades.db"}, {"prea", "precacti.db"}, {"grupos", "grupos.DB"},
    {"lgrupos", "lgrupos.DB"}, {"prof", "profeso.DB"}, {"hprof", "horasprof.DB"},
    {"tiposoc", "tiposoc.db"}, {"tipoprof", "profesiones.DB"}, {"altas", "altas.DB"},
    {"bajass", "bajass.DB"}, {"bajas", "bajas.DB"}, {"restric", "restric.db"},
    {"tarjetas", "tarjetas.db"}, {"bonos", "bonos.db"}, {"lsocbon", "lalubonos.db"},
    {"lsb1", "lalubonos.db"}, {"accesog", "acceso.db"}, {"caccesog", "acceso.db"},
    {"taquillas", "taquillas.db"}, {"pena", "recibos.db"}, {"apena", "recibos.DB"},
    {"penda", "pendientea.DB"}, {"coba", "cobrosa.db"}, {"ccoba", "cobrosa.DB"},
    {"cfcli", "FACTUCLI.DB"}, {"calb", "CABALB.DB"}, {"clalb", "LINALB.DB"},
    {"bancos", "Entidades.db"}, {"oficinas", "Sucursales.db"}, {"bancosb", "bancosb.DB"},
    {"ejer", "ejercicios.db"}, {"defmed", "defmed.db"}, {"pesmed", "pesosmedidas.DB"},
    {"rutinas", "rutinas.db"}, {"lrutinas", "lrutinas.db"}, {"entre", "entrenamientos.db"},
    {"lentre", "entrenamientos_socios.db"}, {"contactos", "contactos.DB"},
    {"tipoc", "tipoconta.DB"}, {"infor", "infor.DB"}, {"infor1", "infor1.DB"},
    {"listados", "listados.DB"}, {"sms", "sms.db"}, {"psms", "psms.DB"},
    {"tmpsms", "tmpsms.db"}, {"cumple", "tmpcumpl.db"}, {"tmpeti", "tmpeti.DB"},
    {"tmpactip", "tmpprodacti.db"}, {"provin", "provincias.DB"}, {"conta", "contable.DB"},
    {"xdiario", "XDIARIO.DBF"}, {"xsubcta", "Xsubcta.DBF"}, {"plano", "plano.DB"},
    {"pobles", "pobles.DB"}, {"calles", "Calles.DB"}, {"internet", "internet.db"},
    {"fotos", "fotos.DB"},
};

// Tables used by reports and statistics outside the data module.
const char *const kOtherTables[] = {"cabped", "linped", "tmpven.db"};

// Walks every dataset and checks that its file resolves to a declared table whose file name
// differs at most in case. It then counts distinct tables by SQL name; with the report tables
// added, that count must equal the number of tables in the catalogue.
TEST(Schema, EveryDatasetFileIsDeclaredOnceUnderItsFirstSpelling)
{
    // The set is keyed by SQL name, so the final count only matches if sqlNameOf gives one name
    // for spellings such as "cabalb.DB" and "CABALB.DB".
    QSet<QString> files;
    for (const DatasetFile &d : kDatasets) {
        // SCOPED_TRACE attaches the dataset name to any failure raised in this iteration.
        SCOPED_TRACE(d.dataset);
        const QString file = QString::fromLatin1(d.file);
        const TableDef *t = catalog().find(file);
        // ASSERT stops the test here, because the lines that follow dereference t.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->fileName.compare(file, Qt::CaseInsensitive), 0) << t->fileName.toStdString();
        const QString sql = TableDef::sqlNameOf(file);
        if (!files.contains(sql)) { // the first dataset on a file gives the declared spelling
            EXPECT_EQ(t->fileName, file);
        }
        files.insert(sql);
    }
    // These report tables have no dataset, so only their presence is checked, not their spelling.
    // They still join the set so the size check counts them.
    for (const char *f : kOtherTables) {
        ASSERT_NE(catalog().find(QString::fromLatin1(f)), nullptr) << f;
        files.insert(TableDef::sqlNameOf(QString::fromLatin1(f)));
    }
    // No stray table, and no table declared twice (a second add would replace the first).
    EXPECT_EQ(catalog().tables().size(), files.size());
}

// Checks each declared table on its own. The stored SQL name must match the one derived from the
// file name, fields must exist and be unique ignoring case, and strings must have a width. Keys
// and indexes must name real fields that are not large types.
TEST(Schema, DeclarationsAreConsistent)
{
    for (const TableDef &t : catalog().tables()) {
        SCOPED_TRACE(t.fileName.toStdString());
        EXPECT_EQ(t.sqlName, TableDef::sqlNameOf(t.fileName));
        // An ASSERT inside the loop ends the whole test at the first table without fields, since
        // the key and index checks would mean nothing on an empty layout.
        ASSERT_FALSE(t.fields.isEmpty());

        QSet<QString> names;
        for (const auto &f : t.fields) {
            SCOPED_TRACE(f.name.toStdString());
            // Names are compared lower-cased, so "Nombre" and "NOMBRE" in one table count as a
            // duplicate.
            EXPECT_FALSE(names.contains(f.name.toLower())) << "field declared twice";
            names.insert(f.name.toLower());
            // Only String fields need a positive size; the other types listed in kFields are
            // declared with size 0.
            if (f.type == FieldType::String) {
                EXPECT_GT(f.size, 0);
            }
        }

        QSet<QString> keySeen;
        for (const QString &k : t.primaryKey) {
            // Each key name must resolve to a declared field that engine::isLargeType rejects. No
            // field may appear twice in the key, ignoring case.
            const auto *f = t.findField(k);
            ASSERT_NE(f, nullptr) << "key field " << k.toStdString();
            EXPECT_FALSE(engine::isLargeType(f->type)) << k.toStdString();
            EXPECT_FALSE(keySeen.contains(k.toLower()));
            keySeen.insert(k.toLower());
        }

        QSet<QString> indexNames;
        for (const auto &i : t.indexes) {
            SCOPED_TRACE(i.name.toStdString());
            // Indexes are found by name elsewhere in this file, so an empty name is refused. In
            // kIndexes an empty string stands for the primary key, never for an unnamed index.
            EXPECT_FALSE(i.name.isEmpty());
            EXPECT_FALSE(indexNames.contains(i.name.toLower())) << "index declared twice";
            indexNames.insert(i.name.toLower());
            ASSERT_FALSE(i.fields.isEmpty());
            for (const QString &f : i.fields) {
                const auto *fd = t.findField(f);
                ASSERT_NE(fd, nullptr) << "index field " << f.toStdString();
                EXPECT_FALSE(engine::isLargeType(fd->type)) << f.toStdString();
            }
            // Each descending field must also be one of the index's own fields, matched without
            // regard to case.
            for (const QString &d : i.descending)
                EXPECT_TRUE(i.fields.contains(d, Qt::CaseInsensitive)) << d.toStdString();
            // A name-ordered index requires the table to report sort key fields; what
            // sortKeyFields returns is left to TableDef.
            if (i.nameOrder) {
                EXPECT_FALSE(t.sortKeyFields().isEmpty());
            }
        }
    }
}

// The temporary flag must be set on exactly these six work tables and on no other table. "tmpped"
// comes from a file with no extension, while the others come from ".db" files.
TEST(Schema, WorkTablesArePerConnection)
{
    // The set holds SQL names, not file names, so it is compared with sqlName rather than with the
    // varied file spellings.
    const QSet<QString> work = {"tmpcumpl", "tmpeti", "tmpprodacti", "tmpsms", "tmpped", "tmpven"};
    for (const TableDef &t : catalog().tables())
        EXPECT_EQ(t.temporary, work.contains(t.sqlName)) << t.fileName.toStdString();
}

// Keys and fields that other code depends on.
struct KeyCase {
    const char *file;
    QStringList key;
};
// Each expected key lists its fields in order. An empty list means the table must have no primary
// key, as for PARAMS.DB and acceso.db.
const KeyCase kKeys[] = {
    {"alumnos.db", {"Codigo"}},
    {"bajas.DB", {"Codigo"}},
    {"articulo.DB", {"Ref"}},
    {"artprov", {"Ref", "Proveedor"}},
    {"cabalb.DB", {"Serie", "Albaran"}},
    {"linalb.DB", {"Serie", "Albaran", "Numlin"}},
    {"factucli.DB", {"Serie", "Factura"}},
    {"cabcom.db", {"Proveedor", "Albaran"}},
    {"lincom.db", {"Proveedor", "Albaran", "Numlin"}},
    {"FRAPROV.db", {"PROVEEDOR", "FACTURA"}},
    {"caixa", {"Fecha", "Autonum"}},
    {"pendient.DB", {"Serie", "Factura", "Autonum"}},
    {"cobros.DB", {"Clave"}},
    {"cobrosa.db", {"Clave"}},
    {"pendientea.DB", {"Cliente", "Autonum"}},
    {"recibos.db", {"Serie", "Factura", "Autonum"}},
    {"saldos.DB", {"FETXA"}},
    {"horasprof.DB", {"Prof", "Fecha", "Autonum"}},
    {"lalubonos.db", {"Codigo", "Codigob"}},
    {"listados.DB", {"Informe"}},
    {"tmpprodacti.db", {"Acti", "Socio"}},
    {"tmpven.db", {"Ref", "Cliente", "Precio", "Dto1"}},
    {"PARAMS.DB", {}},
    {"acceso.db", {}},
};

TEST(Schema, KeysOfTablesFoundByKey)
{
    for (const KeyCase &c : kKeys) {
        SCOPED_TRACE(c.file);
        // QStringList equality is exact, so both the case and the order of the key fields must
        // match.
        EXPECT_EQ(table(c.file).primaryKey, c.key);
    }
}

struct FieldCase {
    const char *file;
    const char *field;
    FieldType type;
    int size;
};
// The size is a width only for String fields; every other entry expects 0.
const FieldCase kFields[] = {
    {"alumnos.db", "Codigo", FieldType::Float, 0},
    {"alumnos.db", "Nombre", FieldType::String, 35},
    {"alumnos.db", "EMAIL", FieldType::String, 50},
    {"alumnos.db", "Diapago", FieldType::SmallInt, 0},
    {"alumnos.db", "NOTAS", FieldType::FmtMemo, 0},
    {"alumnos.db", "Foto", FieldType::Blob, 0},
    {"alumnos.db", "Pago", FieldType::String, 1}, // August paid flag, not a payment field
    {"bajas.DB", "EMAIL", FieldType::String, 50},  // as wide as the member's
    {"actividades.db", "Codigo", FieldType::String, 6},
    {"taquillas.db", "Fecha entrega", FieldType::Date, 0},
    {"acceso.db", "Hora", FieldType::Time, 0},
    {"linalb.DB", "Dto", FieldType::SmallInt, 0},
    {"lincom.db", "Dto", FieldType::Float, 0},
    {"factucli.DB", "Vtos", FieldType::String, 32},
    {"caixa", "Autonum", FieldType::AutoInc, 0},
    {"pendient.DB", "Autonum", FieldType::Float, 0},
    {"recibos.db", "Enletra", FieldType::String, 100},
    {"FRAPROV.db", "Iv", FieldType::Boolean, 0},
    {"Familias.db", "Id", FieldType::Integer, 0},
    {"PARAMS.DB", "Firmasms", FieldType::String, 11},
    {"fotos.DB", "Fecha", FieldType::DateTime, 0},
    {"internet.db", "Passwrod", FieldType::String, 10},
    {"tmpven.db", "Ref", FieldType::String, 13},
};

TEST(Schema, FieldTypesAndWidths)
{
    for (const FieldCase &c : kFields) {
        SCOPED_TRACE(std::string(c.file) + "." + c.field);
        const auto *f = table(c.file).findField(QString::fromLatin1(c.field));
        ASSERT_NE(f, nullptr);
        // The lookup may resolve a differently cased name, so the name is compared exactly
        // afterwards. A declaration that changes only the case of a field still fails.
        EXPECT_EQ(f->name, QString::fromLatin1(c.field)); // the declared spelling
        EXPECT_EQ(f->type, c.type);
        EXPECT_EQ(f->size, c.size);
    }
}

TEST(Schema, FieldCountsAndOrderOfWideTables)
{
    // A field lost or added in a long layout shows as a changed count or position.
    struct Case {
        const char *file;
        int count;
        int pos;
        const char *fieldAtPos;
    };
    // Positions are zero-based. {"alumnos.db", 107, 106, "Tipopro"} requires Tipopro to be the
    // last of 107 fields, and Codigo at 58 shows that the key field of that table sits mid-layout,
    // not first.
    const Case cases[] = {
        {"alumnos.db", 107, 0, "Nombre"},     {"alumnos.db", 107, 58, "Codigo"},
        {"alumnos.db", 107, 106, "Tipopro"},  {"PARAMS.DB", 64, 63, "Firmasms"},
        {"internet.db", 36, 35, "Rutafotos"}, {"XDIARIO.DBF", 32, 13, "CLAVE"},
        {"pesosmedidas.DB", 25, 24, "Auto"},  {"fpago.DB", 18, 17, "Caja"},
        {"restric.db", 17, 14, "S2"},         {"factucli.DB", 25, 24, "Modif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const TableDef &t = table(c.file);
        EXPECT_EQ(t.fields.size(), c.count);
        // This ASSERT guards the index before fields[c.pos] is read, so a layout that is too short
        // fails cleanly instead of reading out of range.
        ASSERT_LT(c.pos, t.fields.size());
        EXPECT_EQ(t.fields[c.pos].name, QString::fromLatin1(c.fieldAtPos));
    }
}

// Indexes selected by name or used by a master-detail link, with the fields they must
// lead with and whether they are in name order.
struct IndexCase {
    const char *file;
    const char *index; // empty: the primary key
    QStringList leading;
    bool nameOrder;
};
// Only the leading fields are fixed, and an index may carry more fields after them. For example,
// an index on Serie, Factura, Autonum would still satisfy a case that requires Serie, Factura.
const IndexCase kIndexes[] = {
    {"alumnos.db", "INOMBRE", {"Nombre"}, true},
    {"Clientes.DB", "INOMBRE", {"NOMBRE"}, true},
    {"contactos.DB", "TIPNOM", {"Tipoc", "Nombre"}, true},
    {"psms.DB", "inom", {"Nombre"}, true},
    {"ejercicios.db", "iNOMbre", {"Nombre"}, true},
    {"listados.DB", "title", {"Titulo"}, true},
    {"fpago.DB", "ccodigo", {"Caja", "Codigo"}, false},
    {"fpago.DB", "cnombre", {"Caja", "Nombre"}, true},
    {"articulo.DB", "IBARRAS", {"Barras"}, false},
    {"articulo.DB", "IFAMNOM", {"Familia", "Nombre"}, true},
    {"caixa", "sernum", {"Tipo", "Numero", "Serie"}, false},
    {"caixa", "iremesa", {"Remesa"}, false},
    {"recibos.db", "serfac", {"Serie", "Factura"}, false},
    {"recibos.db", "pencli", {"Cliente"}, false},
    {"recibos.db", "fechaf", {"Fechafra"}, false},
    {"recibos.db", "vto", {"Vto"}, false},
    {"pendientea.DB", "serfac", {"Serie", "Factura"}, false},
    {"cobrosa.db", "cobfac", {"Serie", "Factura"}, false},
    {"cobrosa.db", "cobcli", {"Cliente"}, false},
    {"cabalb.DB", "icliente", {"Cliente"}, false},
    {"cabcom.db", "Ifecha", {"Fecha"}, false},
    {"factucli.DB", "CLIFEC", {"Cliente", "Fecha"}, false},
    {"linalb.DB", "iref", {"Ref"}, false},
    {"tmpven.db", "cli", {"Cliente", "Ref", "Precio", "Dto1"}, false},
    {"Xsubcta.DBF", "COD", {"COD"}, false},
    // Detail datasets: the index (or key) starts with the fields that follow the master.
    {"cabalb.DB", "ifactura", {"Serief", "Factura", "Cliente"}, false},
    {"factucli.DB", "clie", {"Cliente"}, false},
    {"acceso.db", "soc", {"Socio"}, false},
    {"Calles.DB", "xpueblo", {"RefPueblo"}, false},
    {"linalb.DB", "", {"Serie", "Albaran"}, false},
    {"lincom.db", "", {"Proveedor", "Albaran"}, false},
    {"imagenes.db", "", {"Ref"}, false},
    {"lgrupos.DB", "", {"Codigo"}, false},
    {"restric.db", "", {"Codigo"}, false},
    {"tarjetas.db", "", {"Codigo"}, false},
    {"lalubonos.db", "", {"Codigo"}, false},
    {"Sucursales.db", "", {"CodEntidad"}, false},
    {"entrenamientos_socios.db", "", {"Socio"}, false},
    {"infor1.DB", "", {"PADRE"}, false},
    {"pendientea.DB", "", {"Cliente"}, false},
    {"horasprof.DB", "", {"Prof"}, false},
};

TEST(Schema, IndexesSelectedByNameOrFollowingAMaster)
{
    for (const IndexCase &c : kIndexes) {
        SCOPED_TRACE(std::string(c.file) + " " + c.index);
        const TableDef &t = table(c.file);
        QStringList fields;
        bool nameOrder = false;
        // *c.index reads the first character, so an empty string takes the primary-key branch.
        // nameOrder then stays false, because a key has no such flag and every key case expects
        // false.
        if (*c.index) {
            const auto *i = t.findIndex(QString::fromLatin1(c.index));
            ASSERT_NE(i, nullptr);
            fields = i->fields;
            nameOrder = i->nameOrder;
        } else {
            fields = t.primaryKey;
        }
        // mid(0, n) on a shorter list simply returns the whole list, so this check makes an index
        // with too few fields fail explicitly.
        ASSERT_GE(fields.size(), c.leading.size());
        EXPECT_EQ(fields.mid(0, c.leading.size()), c.leading);
        EXPECT_EQ(nameOrder, c.nameOrder);
    }
}

// Every browse window's name index must exist, be flagged as name-ordered, and include at least
// one String field. Index names differ in spelling and case between tables ("INOMBRE", "NOM",
// "nom", "inombre") and are used as they stand here.
TEST(Schema, NameIndexesOnEveryBrowsedTable)
{
    // Browse windows switch between code order and these name indexes.
    const std::pair<const char *, const char *> cases[] = {
        {"alumnos.db", "INOMBRE"},     {"bajas.DB", "INOMBRE"},       {"tiposoc.db", "INOMBRE"},
        {"profesiones.DB", "INOMBRE"}, {"altas.DB", "INOMBRE"},       {"bajass.DB", "INOMBRE"},
        {"profeso.DB", "INOMBRE"},     {"grupos.DB", "INOMBRE"},      {"bonos.db", "INOMBRE"},
        {"pesosmedidas.DB", "INOMBRE"}, {"rutinas.db", "INOMBRE"},    {"Clientes.DB", "INOMBRE"},
        {"proveedo.DB", "INOMBRE"},    {"Familias.db", "INOMBRE"},    {"marcas.DB", "INOMBRE"},
        {"articulo.DB", "INOMBRE"},    {"cuentas.DB", "INOMBRE"},     {"Entidades.db", "INOMBRE"},
        {"cabalb.DB", "INOMBRE"},      {"cabcom.db", "INOMBRE"},      {"contactos.DB", "NOM"},
        {"tipoconta.DB", "NOM"},       {"actividades.db", "NOM"},     {"precacti.db", "NOM"},
        {"fpago.DB", "nom"},           {"conceptosgi.db", "nom"},     {"entrenamientos.db", "inombre"},
    };
    for (const auto &[file, index] : cases) {
        SCOPED_TRACE(std::string(file) + " " + index);
        const auto *i = table(file).findIndex(QString::fromLatin1(index));
        ASSERT_NE(i, nullptr);
        EXPECT_TRUE(i->nameOrder);
        // One text field anywhere in the index is enough, as in contactos.DB "NOM", which may lead
        // with another field. A name that findField cannot resolve simply adds nothing here,
        // because DeclarationsAreConsistent already reports it.
        bool hasText = false;
        for (const QString &name : i->fields) {
            const auto *f = table(file).findField(name);
            hasText = hasText || (f && f->type == FieldType::String);
        }
        EXPECT_TRUE(hasText) << "a name index without a name field";
    }
}

} // namespace
