/*
 * Builds the data module Tdm1 from two tables. kDatasets lists every dataset with its table file,
 * kind, order, master link, error handlers and whether it opens at once. kExtraFields lists the
 * lookup and calculated fields each dataset adds. The constructor goes through the steps in order:
 * it creates and links the datasets, adds their fields, attaches handlers, opens the ones marked,
 * and only then publishes itself through the global dm1. Datasets are found by name or by their
 * "ds" source name, without regard to case. ownTable gives other code a private table with the
 * same fields and calculations.
 */
#include "core/datamodule/datamodule.h"
#include "core/schema/money.h"

#include "controls/asker.h"
#include "core/datamodule/calcfields.h"

#include <functional>
#include <iterator>

using engine::DataSet;
using engine::DbError;
using engine::ErrorAction;
using engine::ErrorKind;
using engine::FieldType;

namespace core {

// Set at the end of the constructor and cleared by the destructor only if it still points to that
// module.
Tdm1 *dm1 = nullptr;

namespace {

// Short names that keep the catalogue rows on one line each; the error flags combine with |.
constexpr DatasetKind SRT = DatasetKind::SelfRefreshing;
constexpr DatasetKind T = DatasetKind::Plain;
constexpr DatasetKind Q = DatasetKind::Query;
// Each flag picks an error handler in attachHandlers.
constexpr unsigned P = ErrKeyExists, E = ErrLockedEdit, D = ErrLockedDelete, C = ErrRenumberAuto,
                   B = ErrRenumberClave, A = ErrEngineMessage, EP = ErrLockedPost;

// name, table file, kind, open, index, index fields, master, master fields, errors, data source
const DatasetSpec kDatasets[] = {
    {"params", "PARAMS.DB", SRT, true, "", "", "", "", E, true},
    {"paramsi", "paramsi.DB", SRT, true, "", "", "", "", 0, true},
    {"cli", "Clientes.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"pro", "proveedo.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"fam", "Familias.db", SRT, true, "", "", "", "", P | E | D, true},
    {"marcas", "marcas.DB", SRT, true, "", "", "", "", 0, true},
    {"art", "articulo.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"artp", "artprov", SRT, true, "", "", "", "", P | E | D, true},
    {"imagenes", "imagenes.db", SRT, true, "", "Ref", "art", "Ref", 0, true},
    {"dispo", "dispo.db", SRT, true, "", "", "", "", 0, true},
    {"fpago", "fpago.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"cta", "cuentas.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"caixa", "caixa", SRT, true, "", "", "", "", C | E | D, true},
    {"saldos", "saldos.DB", SRT, true, "", "", "", "", 0, true},
    {"alb", "cabalb.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"lalb", "linalb.DB", SRT, true, "", "", "alb", "Serie;Albaran", P | E | D, true},
    {"fcli", "factucli.DB", SRT, true, "", "", "", "", P | E | D, true},
    {"alb1", "cabalb.DB", SRT, true, "ifactura", "", "fcli", "Serie;Factura", P | E | D, true},
    {"lalb1", "linalb.DB", SRT, true, "", "", "alb1", "Serie;Albaran", P | E | D, true},
    {"pen", "pendient.DB", SRT, true, "", "", "", "", C | E | D, true},
    {"cob", "cobros.DB", SRT, true, "", "", "", "", B | E | D, true},
    {"com", "cabcom.db", SRT, true, "", "", "", "", P | E | D, true},
    {"lcom", "lincom.db", SRT, true, "", "", "com", "Proveedor;Albaran", P | E | D, true},
    {"fpro", "FRAPROV.db", SRT, true, "", "", "", "", E | EP | D, true},
    {"congi", "conceptosgi.db", SRT, true, "", "", "", "", 0, true},
    {"tmpped", "tmpped", SRT, true, "", "", "", "", 0, true},
    {"alumnos", "alumnos.db", SRT, true, "", "", "", "", 0, true},
    {"acti", "actividades.db", SRT, true, "", "", "", "", 0, true},
    {"prea", "precacti.db", SRT, true, "", "", "", "", 0, true},
    {"grupos", "grupos.DB", SRT, true, "", "", "", "", 0, true},
    {"lgrupos", "lgrupos.DB", SRT, true, "", "", "grupos", "Codigo", 0, true},
    {"prof", "profeso.DB", SRT, true, "", "", "", "", 0, true},
    {"hprof", "horasprof.DB", SRT, true, "", "", "", "", 0, true},
    {"tiposoc", "tiposoc.db", SRT, true, "", "", "", "", 0, true},
    {"tipoprof", "profesiones.DB", SRT, true, "", "", "", "", 0, true},
    {"altas", "altas.DB", SRT, true, "", "", "", "", 0, true},
    {"bajass", "bajass.DB", SRT, true, "", "", "", "", 0, true},
    {"bajas", "bajas.DB", SRT, true, "", "", "", "", 0, true},
    {"restric", "restric.db", SRT, true, "", "", "alumnos", "Codigo", 0, true},
    {"tarjetas", "tarjetas.db", SRT, true, "", "", "alumnos", "Codigo", 0, true},
    {"bonos", "bonos.db", SRT, true, "", "", "", "", 0, true},
    {"lsocbon", "lalubonos.db", SRT, true, "", "", "", "", 0, true},
    {"lsb1", "lalubonos.db", SRT, true, "", "", "alumnos", "Codigo", 0, true},
    {"accesog", "acceso.db", SRT, true, "", "", "", "", 0, true},
    {"caccesog", "acceso.db", SRT, true, "soc", "", "alumnos", "Codigo", 0, true},
    {"taquillas", "taquillas.db", SRT, true, "", "", "", "", 0, true},
    {"pena", "recibos.db", SRT, true, "", "", "", "", E | D, true},
    {"apena", "recibos.DB", SRT, true, "", "Cliente", "alumnos", "Codigo", 0, true},
    {"penda", "pendientea.DB", SRT, true, "", "", "", "", 0, true},
    {"coba", "cobrosa.db", SRT, true, "", "", "", "", A | E | D, true},
    {"ccoba", "cobrosa.DB", SRT, true, "", "Cliente", "alumnos", "Codigo", 0, true},
    {"cfcli", "FACTUCLI.DB", SRT, true, "clie", "", "alumnos", "Codigo", 0, true},
    {"calb", "CABALB.DB", SRT, true, "ifactura", "", "cfcli", "Serie;Factura;Cliente", 0, true},
    {"clalb", "LINALB.DB", SRT, true, "", "", "calb", "Serie;Albaran", 0, true},
    {"bancos", "Entidades.db", SRT, true, "", "", "", "", 0, true},
    {"oficinas", "Sucursales.db", SRT, true, "", "", "bancos", "CodEntidad", 0, true},
    {"bancosb", "bancosb.DB", SRT, true, "", "", "", "", 0, true},
    {"ejer", "ejercicios.db", SRT, true, "", "", "", "", 0, true},
    {"defmed", "defmed.db", SRT, true, "", "", "", "", 0, true},
    {"pesmed", "pesosmedidas.DB", SRT, true, "", "", "", "", 0, true},
    {"rutinas", "rutinas.db", SRT, true, "", "", "", "", 0, true},
    {"lrutinas", "lrutinas.db", SRT, true, "icodigo", "", "rutinas", "Codigo", 0, true},
    {"entre", "entrenamientos.db", SRT, true, "", "", "", "", 0, true},
    {"lentre", "entrenamientos_socios.db", SRT, true, "", "", "entre", "Socio", 0, true},
    {"contactos", "contactos.DB", SRT, true, "", "", "", "", 0, true},
    {"tipoc", "tipoconta.DB", SRT, true, "", "", "", "", 0, true},
    {"infor", "infor.DB", SRT, true, "", "", "", "", 0, true},
    {"infor1", "infor1.DB", SRT, true, "", "PADRE", "infor", "CODIGO", 0, true},
    {"listados", "listados.DB", SRT, true, "", "", "", "", 0, true},
    {"sms", "sms.db", SRT, true, "", "", "", "", 0, true},
    {"psms", "psms.DB", SRT, true, "", "", "", "", 0, true},
    {"tmpsms", "tmpsms.db", SRT, false, "", "", "", "", 0, true},
    {"cumple", "tmpcumpl.db", T, false, "", "", "", "", 0, true},
    {"tmpeti", "tmpeti.DB", T, false, "", "", "", "", 0, true},
    {"tmpactip", "tmpprodacti.db", T, false, "", "", "", "", 0, true},
    {"querysql", "", Q, false, "", "", "", "", 0, true},
    {"provin", "provincias.DB", SRT, true, "", "", "", "", 0, true},
    {"conta", "contable.DB", SRT, true, "", "", "", "", 0, true},
    {"xdiario", "XDIARIO.DBF", T, false, "", "", "", "", 0, true},
    {"xsubcta", "Xsubcta.DBF", T, false, "COD", "", "", "", 0, false},
    {"plano", "plano.DB", SRT, true, "", "", "", "", 0, true},
    {"pobles", "pobles.DB", SRT, true, "", "RefProvincia", "plano", "Codigo", 0, true},
    {"calles", "Calles.DB", SRT, true, "xpueblo", "", "pobles", "IdPueblo", 0, true},
    {"internet", "internet.db", SRT, true, "", "", "", "", 0, true},
    {"fotos", "fotos.DB", SRT, true, "", "", "", "", 0, true},
};

#define KESTROVA_DM1_COUNT(n) +1
// Each table named by KESTROVA_DM1_TABLES adds one "+1" to the sum. The final +1 is the query row,
// which has no Table member. With N members, the catalogue must have N + 1 rows.
static_assert(std::size(kDatasets) == 0 KESTROVA_DM1_TABLES(KESTROVA_DM1_COUNT) + 1,
              "one member per dataset of the catalogue, plus the query");
#undef KESTROVA_DM1_COUNT

constexpr FieldType Flt = FieldType::Float;
constexpr FieldType Str = FieldType::String;
// The display format given to every money field below.
constexpr const char *Money = "#,0.00";

// Lookup: dataset, name, true, -, -, key fields, lookup dataset, its key fields, result, format.
#define LK(ds, name, keys, lds, lkeys, result) {ds, name, true, Str, 0, keys, lds, lkeys, result, ""}
// The same as LK, but with a display format. For a lookup, the type and size given here are not
// used; they come from the looked-up table.
#define LKF(ds, name, keys, lds, lkeys, result, fmt) {ds, name, true, Str, 0, keys, lds, lkeys, result, fmt}
// Calculated: dataset, name, false, type, size, -, -, -, -, format.
#define CF(ds, name, type, size, fmt) {ds, name, false, type, size, "", "", "", "", fmt}
// A Float calculated field shown with the money format.
#define MONEY(ds, name) CF(ds, name, Flt, 0, Money)

// These are the eleven fields salesHeader writes: three VAT amounts, three band totals, total,
// tbase and three surcharges.
#define SALES_HEADER(ds)                                                                                \
    MONEY(ds, "iiva1"), MONEY(ds, "iiva2"), MONEY(ds, "iiva3"), MONEY(ds, "total1"), MONEY(ds, "total2"), \
        MONEY(ds, "total3"), MONEY(ds, "total"), MONEY(ds, "tbase"), MONEY(ds, "ire1"), MONEY(ds, "ire2"),  \
        MONEY(ds, "ire3")
// Four lookups that read a member's bank details by the row's Cliente code from the dataset `lds`.
#define MEMBER_BANK(ds, lds)                                                                  \
    LK(ds, "mentidad", "Cliente", lds, "Codigo", "ENTIDAD"),                                  \
        LK(ds, "moficina", "Cliente", lds, "Codigo", "OFICINA"),                              \
        LK(ds, "mdc", "Cliente", lds, "Codigo", "Dc"), LK(ds, "mccclib", "Cliente", lds, "Codigo", "CCC")

// The fields that are not stored, per dataset in the order the module declares them.
// The VAT type of a sales document (`cliiva`) is the buyer's, and the buyer is a member:
// it is read from the member table by the document's customer code.
const ExtraFieldSpec kExtraFields[] = {
    // members
    LK("alumnos", "nacti1", "Acti1", "acti", "Codigo", "Nombre"),
    LK("alumnos", "nacti2", "Acti2", "acti", "Codigo", "Nombre"),
    LK("alumnos", "nacti3", "Acti3", "acti", "Codigo", "Nombre"),
    LK("alumnos", "nacti4", "Acti4", "acti", "Codigo", "Nombre"),
    CF("alumnos", "cuota", Flt, 0, Money),
    CF("alumnos", "edad", Flt, 0, ""),
    LK("alumnos", "nomfp", "Fpago", "fpago", "Codigo", "Nombre"),
    CF("alumnos", "imc", Flt, 0, "#,0.0000"),
    LK("alumnos", "ntiposoc", "Tiposoc", "tiposoc", "Codigo", "Nombre"),
    LK("alumnos", "nalta", "Calta", "altas", "Codigo", "Nombre"),
    LK("alumnos", "nbaja", "Cbaja", "bajass", "Codigo", "Nombre"),
    CF("alumnos", "iban", Str, 4, ""),
    LK("contactos", "ntipoc", "Tipoc", "tipoc", "Codigo", "Nombre"),
    // activities, passes and fitness
    LK("acti", "nomprof", "Prof", "prof", "CODIGO", "NOMBRE"),
    LK("acti", "nomprof1", "Prof1", "prof", "CODIGO", "NOMBRE"),
    LKF("acti", "pe1", "Precio", "prea", "Codigo", "Pe1", Money),
    LKF("acti", "pe2", "Precio", "prea", "Codigo", "Pe2", Money),
    LKF("acti", "pe3", "Precio", "prea", "Codigo", "Pe3", Money),
    LKF("acti", "pe4", "Precio", "prea", "Codigo", "Pe4", Money),
    LKF("acti", "pe5", "Precio", "prea", "Codigo", "Pe5", Money),
    LKF("acti", "pe6", "Precio", "prea", "Codigo", "Pe6", Money),
    LKF("acti", "pd1", "Precio", "prea", "Codigo", "Pd1", Money),
    LKF("acti", "pd2", "Precio", "prea", "Codigo", "Pd2", Money),
    LKF("acti", "pd3", "Precio", "prea", "Codigo", "Pd3", Money),
    LKF("acti", "pd4", "Precio", "prea", "Codigo", "Pd4", Money),
    LKF("acti", "pd5", "Precio", "prea", "Codigo", "Pd5", Money),
    LKF("acti", "pd6", "Precio", "prea", "Codigo", "Pd6", Money),
    LK("grupos", "nomprof", "Prof", "prof", "CODIGO", "NOMBRE"),
    LK("hprof", "nombre", "Prof", "prof", "CODIGO", "NOMBRE"),
    LK("hprof", "nomgrupo", "Grupo", "grupos", "Codigo", "Nombre"),
    LK("lsocbon", "nomdes", "Codigob", "bonos", "Codigo", "Nombre"),
    LK("lsb1", "nomdes", "Codigob", "bonos", "Codigo", "Nombre"),
    LK("accesog", "nomcli", "Socio", "alumnos", "Codigo", "Nombre"),
    LK("caccesog", "desbono", "Bono", "bonos", "Codigo", "Nombre"),
    LK("taquillas", "nomsocio", "Socio", "alumnos", "Codigo", "Nombre"),
    // billing and cash
    MEMBER_BANK("pena", "alumnos"),
    LK("pena", "nentidad", "Cliente", "alumnos", "Codigo", "NB"),
    MEMBER_BANK("apena", "alumnos"),
    LK("apena", "nentidad", "Cliente", "alumnos", "Codigo", "NB"),
    MEMBER_BANK("penda", "alumnos"),
    LK("coba", "nomcli", "Cliente", "alumnos", "Codigo", "Nombre"),
    MEMBER_BANK("coba", "alumnos"),
    LK("coba", "nomfpago", "Fpago", "fpago", "Codigo", "Nombre"),
    CF("caixa", "nomcta", Str, 30, ""),
    LK("caixa", "nomfpago", "Fpago", "fpago", "CODIGO", "NOMBRE"),
    // commercial
    LK("cli", "nomfp", "Fpago", "fpago", "Codigo", "Nombre"),
    LK("pro", "nomfp", "Fpago", "fpago", "Codigo", "Nombre"),
    CF("art", "priva", Flt, 0, Money),
    LK("art", "nomfam", "Familia", "fam", "Codigo", "Nombre"),
    LK("art", "nmarca", "Marca", "marcas", "Codigo", "Nombre"),
    LK("artp", "nompro", "Proveedor", "pro", "CODIGO", "NOMBRE"),
    LK("alb", "cliiva", "Cliente", "alumnos", "CODIGO", "Iva"),
    SALES_HEADER("alb"),
    LK("alb", "dircli", "Cliente", "alumnos", "CODIGO", "DOMICILIO"),
    LK("alb", "cpcli", "Cliente", "alumnos", "CODIGO", "CPOSTAL"),
    LK("alb", "pobcli", "Cliente", "alumnos", "CODIGO", "POBLACION"),
    LK("alb", "nifcli", "Cliente", "alumnos", "CODIGO", "CIF"),
    LK("alb1", "cliiva", "Cliente", "alumnos", "CODIGO", "Iva"),
    SALES_HEADER("alb1"),
    MONEY("lalb", "importe"), MONEY("lalb", "pneto"), MONEY("lalb", "impcoste"),
    MONEY("lalb1", "importe"), MONEY("lalb1", "pneto"), MONEY("lalb1", "impcoste"),
    CF("lalb1", "tpc", Flt, 0, Money),
    MONEY("clalb", "pneto"), MONEY("clalb", "importe"), MONEY("clalb", "impcoste"),
    LK("cfcli", "cliiva", "Cliente", "alumnos", "CODIGO", "Iva"),
    SALES_HEADER("cfcli"),
    LK("fcli", "cliiva", "Cliente", "alumnos", "CODIGO", "Iva"),
    MONEY("fcli", "iiva1"), MONEY("fcli", "iiva2"), MONEY("fcli", "iiva3"),
    MONEY("fcli", "total1"), MONEY("fcli", "total2"), MONEY("fcli", "total3"),
    MONEY("fcli", "total"), MONEY("fcli", "tbase"),
    LK("fcli", "nomfpago1", "Fpago1", "fpago", "CODIGO", "NOMBRE"),
    LK("fcli", "nomfpago2", "Fpago2", "fpago", "CODIGO", "NOMBRE"),
    MONEY("fcli", "acobrar"), MONEY("fcli", "pendiente"), CF("fcli", "tpc", Flt, 0, Money),
    MONEY("fcli", "ire1"), MONEY("fcli", "ire2"), MONEY("fcli", "ire3"),
    LK("fcli", "nomfpago3", "Fpago3", "fpago", "Codigo", "Nombre"),
    LK("pen", "mentidad", "Cliente", "cli", "Codigo", "ENTIDAD"),
    LK("pen", "moficina", "Cliente", "cli", "Codigo", "OFICINA"),
    LK("pen", "mdc", "Cliente", "cli", "Codigo", "Dc"),
    LK("pen", "mccclib", "Cliente", "cli", "Codigo", "CCC"),
    LK("cob", "mentidad", "Cliente", "cli", "Codigo", "ENTIDAD"),
    LK("cob", "moficina", "Cliente", "cli", "Codigo", "OFICINA"),
    LK("cob", "mdc", "Cliente", "cli", "Codigo", "Dc"),
    LK("cob", "mccclib", "Cliente", "cli", "Codigo", "CCC"),
    LK("cob", "nomfpago", "Fpago", "fpago", "CODIGO", "NOMBRE"),
    LK("cob", "nomcli", "Cliente", "cli", "CODIGO", "NOMBRE"),
    MONEY("com", "iiva1"), MONEY("com", "iiva2"), MONEY("com", "iiva3"),
    MONEY("com", "total1"), MONEY("com", "total2"), MONEY("com", "total3"),
    MONEY("com", "total"), MONEY("com", "tbase"),
    MONEY("lcom", "importe"),
    MONEY("fpro", "iretencion"), MONEY("fpro", "totalfra"), MONEY("fpro", "totb"),
    MONEY("fpro", "toti"), MONEY("fpro", "totr"),
    LK("fpro", "nomfpago", "Fpago", "fpago", "Codigo", "Nombre"),
    CF("tmpped", "cstock", Str, 1, ""),
    CF("tmpped", "stock", Flt, 0, "#,0"),
    // reports
    LK("tmpactip", "nacti", "Acti", "acti", "Codigo", "Nombre"),
    LK("tmpactip", "ncli", "Socio", "alumnos", "Codigo", "Nombre"),
};

#undef LK
#undef LKF
#undef CF
#undef MONEY
#undef SALES_HEADER
#undef MEMBER_BANK

QStringList split(const char *s)
{
    // An empty spec gives an empty list, not a list holding one empty name. For example,
    // "Serie;Albaran" gives {"Serie", "Albaran"}.
    return *s ? QString::fromLatin1(s).split(QLatin1Char(';')) : QStringList();
}

void warn(const QString &text)
{
    // Shown as a warning box titled "Aviso".
    controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning);
}

QString tableMessage(const DataSet &ds, const QString &what)
{
    // For example, for cabalb.DB this gives "Error en la tabla CABALB", a carriage return, and
    // then the given text.
    return QStringLiteral("Error en la tabla ") + errorTableName(ds) + QLatin1Char('\r') + what;
}

// Key clashes on a renumbered running number: the record takes the next number and the
// post is tried again (the engine bounds the retries). A clash on another key, or any
// other error, shows the engine's message and the post fails.
ErrorAction renumber(DataSet &ds, const DbError &e, const QString &field)
{
    // The key fields are matched without regard to case. For example, if autonum 57 clashes, the
    // record takes 58 and the post is tried again.
    if (e.kind() == ErrorKind::KeyViolation && e.keyFields().contains(field, Qt::CaseInsensitive)) {
        engine::Field &f = ds.field(field);
        f.setAsFloat(f.asFloat() + 1);
        return ErrorAction::Retry;
    }
    warn(e.message());
    return ErrorAction::Abort;
}

} // namespace

// ---------------------------------------------------------------- catalogue

std::span<const DatasetSpec> datasetCatalogue() { return kDatasets; }
// Both catalogues are exposed as read-only views of the static tables.
std::span<const ExtraFieldSpec> extraFieldCatalogue() { return kExtraFields; }

// A linear search without regard to case; the first match wins, and an unknown name gives null.
const DatasetSpec *findDatasetSpec(const QString &name)
{
    for (const DatasetSpec &s : kDatasets)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// ---------------------------------------------------------------- error handlers

QString errorTableName(const DataSet &ds)
{
    // Everything from the first dot is dropped and the rest is upper-cased: "cabalb.DB" becomes
    // "CABALB" and "artprov" becomes "ARTPROV".
    QString file = ds.tableFileName();
    const int dot = file.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        file.truncate(dot);
    return file.toUpper();
}

ErrorAction cliPostError(DataSet &ds, const DbError &e)
{
    // Any error other than a key violation returns Fail, so this handler does not deal with it.
    if (e.kind() != ErrorKind::KeyViolation)
        return ErrorAction::Fail;
    warn(tableMessage(ds, QStringLiteral("Código ya existe")));
    return ErrorAction::Abort;
}

// Serves edit and delete errors, and post errors for datasets flagged ErrLockedPost; any error
// other than a lock returns Fail.
ErrorAction cliEditError(DataSet &ds, const DbError &e)
{
    if (e.kind() != ErrorKind::RecordLocked)
        return ErrorAction::Fail;
    warn(tableMessage(ds, QStringLiteral("Registro está bloqueado por otro usuario")));
    return ErrorAction::Abort;
}

// Cash-book lines renumber their autonum field on a clash.
ErrorAction caixaPostError(DataSet &ds, const DbError &e) { return renumber(ds, e, QStringLiteral("autonum")); }

// Collections renumber their clave field on a clash.
ErrorAction cobPostError(DataSet &ds, const DbError &e) { return renumber(ds, e, QStringLiteral("clave")); }

// Every post error of these collections is shown as the engine reported it and aborts the post.
ErrorAction cobaPostError(DataSet &, const DbError &e)
{
    // Collections of member receipts are not renumbered: the clash is the user's to see.
    warn(e.message());
    return ErrorAction::Abort;
}

// ---------------------------------------------------------------- module

Tdm1::Tdm1(engine::Database &db, QObject *parent) : QObject(parent), db_(&db)
{
    // The module's object name matches the global's name.
    setObjectName(QStringLiteral("dm1"));
    // Each step needs the ones before it. Datasets must exist before their fields and handlers are
    // added, and those are in place before anything opens.
    build();
    addExtraFields();
    attachHandlers();
    openAll();
    dm1Create();
    // dm1 is published only after every step has worked; a throw above leaves it as it was.
    dm1 = this;
    // What a booking whose commit was in doubt has to say once its outcome is known, told
    // once the work that asked the server is done.
    connect(
        db_, &engine::Database::settled, this,
        [](qint64, bool, const QString &told) {
            // The booking id and outcome are not used; only a non-empty text is told. The queued
            // connection shows it once control returns to the event loop.
            if (!told.isEmpty())
                controls::Asker::instance().tell(told, QStringLiteral("Aviso"), controls::Icon::Information);
        },
        Qt::QueuedConnection);
}

// A module that was replaced in dm1 does not clear the newer one.
Tdm1::~Tdm1()
{
    if (dm1 == this)
        dm1 = nullptr;
    // Any exception from closing is swallowed, since it must not escape the destructor.
    try {
        closeAll();
    } catch (...) {
    }
}

void Tdm1::build()
{
    // Maps each member's name to the address of its Table pointer, so the catalogue loop can fill
    // the member of the same name.
    QHash<QString, engine::Table **> members;
// Each table name becomes a string key paired with the address of its member.
#define KESTROVA_DM1_SLOT(n) members.insert(QStringLiteral(#n), &n);
    KESTROVA_DM1_TABLES(KESTROVA_DM1_SLOT)
#undef KESTROVA_DM1_SLOT

    for (const DatasetSpec &s : kDatasets) {
        const QString name = QString::fromLatin1(s.name);
        DataSet *ds = nullptr;
        // The single query row fills querysql; every other row must name a Table member.
        if (s.kind == DatasetKind::Query) {
            querysql = new engine::Query(*db_, this);
            ds = querysql;
        } else {
            auto *t = new engine::Table(*db_, QString::fromLatin1(s.file), this);
            // Applied to every table made here, and again in ownTable.
            formatoDinero(*t, QString::fromLatin1(s.file));
            engine::Table **slot = members.value(name);
            Q_ASSERT(slot);
            *slot = t;
            // An index name wins over index fields when a row gives both.
            if (*s.index)
                t->setIndexName(QString::fromLatin1(s.index));
            else if (*s.indexFields)
                t->setIndexFieldNames(split(s.indexFields));
            if (*s.master) {
                // Masters are looked up by lower-case name among the datasets already built, so a
                // master's row must come earlier in the catalogue.
                DataSet *master = byName_.value(QString::fromLatin1(s.master).toLower());
                Q_ASSERT(master); // masters are declared before their details
                const QStringList masterFields = split(s.masterFields);
                // the link meets the leading fields of the detail's order
                if (t->indexFields().size() < masterFields.size())
                    throw DbError(ErrorKind::Other,
                                  QStringLiteral("%1: el orden no admite el enlace con %2").arg(name, master->objectName()),
                                  t->tableName());
                t->setMaster(master, masterFields);
            }
            ds = t;
        }
        ds->setObjectName(name);
        // names_ keeps catalogue order, which openAll, closeAll and refrescartablas rely on.
        names_ << name;
        byName_.insert(name.toLower(), ds);
        // The source name is "ds" plus the lower-case name, such as "dsalb". The query's source
        // name is "dsquersysql", spelled as it stands.
        if (s.hasSource)
            bySource_.insert(s.kind == DatasetKind::Query ? QStringLiteral("dsquersysql")
                                                          : QStringLiteral("ds") + name.toLower(),
                             ds);
    }
}

void Tdm1::addExtraFields()
{
    // Each dataset gets its fields in the order kExtraFields lists them.
    for (const DatasetSpec &s : kDatasets)
        addExtraFieldsTo(*byName_.value(QString::fromLatin1(s.name).toLower()), QString::fromLatin1(s.name));
}

void Tdm1::addExtraFieldsTo(DataSet &ds, const QString &name) const
{
    for (const ExtraFieldSpec &x : kExtraFields) {
        // The whole field table is scanned for each dataset, and entries are matched by dataset
        // name without regard to case.
        if (QString::fromLatin1(x.dataset).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        engine::Field *f = nullptr;
        if (x.lookup) {
            // The lookup reads the target dataset's table file through the database, not the
            // target dataset itself.
            const DatasetSpec *target = findDatasetSpec(QString::fromLatin1(x.lookupDataset));
            Q_ASSERT(target);
            const QString table = QString::fromLatin1(target->file);
            const engine::TableDef &def = db_->tableDef(table);
            // The lookup field takes its type, size and exact name from the target table's
            // definition. A name that table lacks throws, naming the table and field.
            const engine::FieldDef *result = def.findField(QString::fromLatin1(x.result));
            if (!result)
                throw DbError(ErrorKind::Other,
                              QStringLiteral("Campo no encontrado: %1.%2").arg(table, QString::fromLatin1(x.result)),
                              def.sqlName);
            f = &ds.addLookupField(QString::fromLatin1(x.name), result->type, result->size, split(x.keys), table,
                                   split(x.lookupKeys), result->name);
        } else {
            f = &ds.addCalcField(QString::fromLatin1(x.name), x.type, x.size);
        }
        // Most lookups carry an empty format.
        f->displayFormat = QString::fromLatin1(x.displayFormat);
    }
}

void Tdm1::attachHandlers()
{
    for (const DatasetSpec &s : kDatasets) {
        DataSet *ds = byName_.value(QString::fromLatin1(s.name).toLower());
        // The post-error flags are checked in order and the last one set wins. fpro, flagged E |
        // EP | D, ends with cliEditError for posts as well as for edits and deletes.
        if (s.errors & ErrKeyExists)
            ds->onPostError = cliPostError;
        if (s.errors & ErrRenumberAuto)
            ds->onPostError = caixaPostError;
        if (s.errors & ErrRenumberClave)
            ds->onPostError = cobPostError;
        if (s.errors & ErrEngineMessage)
            ds->onPostError = cobaPostError;
        if (s.errors & ErrLockedPost)
            ds->onPostError = cliEditError;
        if (s.errors & ErrLockedEdit)
            ds->onEditError = cliEditError;
        if (s.errors & ErrLockedDelete)
            ds->onDeleteError = cliEditError;
    }

    // Calculation handlers are attached in a second pass, after every dataset has its error
    // handlers.
    for (const DatasetSpec &s : kDatasets)
        attachCalcFields(*byName_.value(QString::fromLatin1(s.name).toLower()), QString::fromLatin1(s.name));
}

void Tdm1::attachCalcFields(DataSet &ds, const QString &name) const
{
    // Names are matched in lower case. A dataset not listed here keeps no calculation handler.
    const QString n = name.toLower();
    if (n == QLatin1String("alumnos")) {
        ds.onCalcFields = alumnosCalcFields;
    } else if (n == QLatin1String("art")) {
        // Captures the params pointer as build filled it. Modules' own tables made by ownTable use
        // the same settings table.
        engine::Table *settings = params;
        ds.onCalcFields = [settings](DataSet &d) { artCalcFields(d, settings); };
    } else if (n == QLatin1String("caixa")) {
        ds.onCalcFields = caixaCalcFields;
    } else if (n == QLatin1String("alb") || n == QLatin1String("alb1") || n == QLatin1String("cfcli")) {
        // All three sales headers share one handler; the cached positions in F adjust to each
        // layout.
        ds.onCalcFields = albCalcFields;
    } else if (n == QLatin1String("fcli")) {
        ds.onCalcFields = fcliCalcFields;
    } else if (n == QLatin1String("lalb") || n == QLatin1String("clalb")) {
        ds.onCalcFields = lalbCalcFields;
    } else if (n == QLatin1String("lalb1")) {
        ds.onCalcFields = lalb1CalcFields;
    } else if (n == QLatin1String("com")) {
        ds.onCalcFields = comCalcFields;
    } else if (n == QLatin1String("lcom")) {
        ds.onCalcFields = lcomCalcFields;
    } else if (n == QLatin1String("fpro")) {
        ds.onCalcFields = fproCalcFields;
    } else if (n == QLatin1String("tmpped")) {
        ds.onCalcFields = tmppedCalcFields;
    }
}

std::unique_ptr<engine::Table> Tdm1::ownTable(const QString &name, QObject *parent) const
{
    const DatasetSpec *s = findDatasetSpec(name);
    // An unknown name or the query throws a DbError naming it.
    if (!s || s->kind == DatasetKind::Query)
        throw DbError(ErrorKind::Other, QStringLiteral("Tabla desconocida: %1").arg(name), name);
    // The caller owns the table. It is not registered under any name and has no master link, index
    // choice or error handlers. It is not opened here.
    auto t = std::make_unique<engine::Table>(*db_, QString::fromLatin1(s->file), parent);
    formatoDinero(*t, QString::fromLatin1(s->file));
    t->setObjectName(QString::fromLatin1(s->name));
    addModuleFields(*t, QString::fromLatin1(s->name));
    return t;
}

void Tdm1::addModuleFields(DataSet &ds, const QString &name) const
{
    // Fields are added before the calculation handler that writes them.
    addExtraFieldsTo(ds, name);
    attachCalcFields(ds, name);
}

void Tdm1::dm1Create()
{
    // Bookings run in one transaction per connection; both engines already give the
    // isolation they need, so there is no isolation level to set here.
}

void Tdm1::openAll()
{
    // Opened in catalogue order, so each master opens before its details.
    for (const DatasetSpec &s : kDatasets)
        if (s.openAtCreation)
            byName_.value(QString::fromLatin1(s.name).toLower())->open();
}

void Tdm1::closeAll()
{
    // details before their masters
    for (auto it = names_.crbegin(); it != names_.crend(); ++it)
        byName_.value(it->toLower())->close();
}

engine::DataSet *Tdm1::dataset(const QString &name) const
{
    // The dataset name is tried first, then the source name, both without regard to case; an
    // unknown name gives null.
    const QString key = name.toLower();
    if (DataSet *ds = byName_.value(key))
        return ds;
    return bySource_.value(key);
}

// The names in catalogue order, as first spelled.
QStringList Tdm1::datasetNames() const { return names_; }

void Tdm1::refrescartablas()
{
    // Values looked up in other tables may have changed as well.
    db_->invalidateLookups();
    // Datasets that are closed, or being edited or inserted, are skipped.
    for (const QString &n : names_) {
        engine::DataSet *ds = byName_.value(n.toLower());
        if (!ds || !ds->active() || ds->state() != engine::State::Browse)
            continue;
        // Controls are disabled so the refresh does not redraw bound controls row by row.
        ds->disableControls();
        try {
            ds->refresh();
        } catch (...) {
            // If a refresh throws, its controls are enabled again before the exception goes on,
            // and the datasets after it are not refreshed.
            ds->enableControls();
            throw;
        }
        ds->enableControls();
    }
}

} // namespace core
