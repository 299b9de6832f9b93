#pragma once
// The data module: every dataset of the program, built from one catalogue, with the
// lookup and calculated fields, the display formats and the database-error handlers.
// Screens bind to its datasets by name and call them directly.
//
// The datasets are shared by every window at once, so one rule governs their views
// (core/datamodule/views.h): a lookup by key finds its row whatever range, filter or index
// a window has set (`localiza`, `buscaClave`, or `Table::lookupInFile` when nothing has to
// stand on the row); a window narrows a table only under its own hold (`VistaPropia`, which
// the browse base takes) and gives it back as found when it closes; a dialog (the dialog
// base, `abrirdialogo`) and a booking or print run (`VistaGuardada`) put back every view
// they changed. Work that walks or orders a table for a long while uses `ownTable` instead.

#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <span>

namespace core {

// Every table dataset of the module, in declaration order (the query `querysql` follows
// `tmpactip`). One public member per entry.
#define KESTROVA_DM1_TABLES(X)                                                                          \
    X(params) X(paramsi) X(cli) X(pro) X(fam) X(marcas) X(art) X(artp) X(imagenes) X(dispo) X(fpago)    \
    X(cta) X(caixa) X(saldos) X(alb) X(lalb) X(fcli) X(alb1) X(lalb1) X(pen) X(cob) X(com) X(lcom)      \
    X(fpro) X(congi) X(tmpped) X(alumnos) X(acti) X(prea) X(grupos) X(lgrupos) X(prof) X(hprof)         \
    X(tiposoc) X(tipoprof) X(altas) X(bajass) X(bajas) X(restric) X(tarjetas) X(bonos) X(lsocbon)       \
    X(lsb1) X(accesog) X(caccesog) X(taquillas) X(pena) X(apena) X(penda) X(coba) X(ccoba) X(cfcli)     \
    X(calb) X(clalb) X(bancos) X(oficinas) X(bancosb) X(ejer) X(defmed) X(pesmed) X(rutinas)            \
    X(lrutinas) X(entre) X(lentre) X(contactos) X(tipoc) X(infor) X(infor1) X(listados) X(sms) X(psms)  \
    X(tmpsms) X(cumple) X(tmpeti) X(tmpactip) X(provin) X(conta) X(xdiario) X(xsubcta) X(plano)         \
    X(pobles) X(calles) X(internet) X(fotos)

// ---- the catalogue

enum class DatasetKind {
    SelfRefreshing, // a table refreshed when another workstation changes it
    Plain,          // a plain table
    Query           // a query whose SQL the user sets
};

// Error handlers a dataset carries.
enum DatasetErrors : unsigned {
    ErrKeyExists = 1u << 0,      // P: key violation on post -> "Código ya existe"
    ErrLockedEdit = 1u << 1,     // E: record locked on edit -> "Registro está bloqueado ..."
    ErrLockedDelete = 1u << 2,   // D: record locked on delete
    ErrRenumberAuto = 1u << 3,   // C: key violation on post renumbers `autonum` and retries
    ErrRenumberClave = 1u << 4,  // B: key violation on post renumbers `clave` and retries
    ErrEngineMessage = 1u << 5,  // A: any post error shows the engine's message
    ErrLockedPost = 1u << 6,     // E also on post
};

struct DatasetSpec {
    const char *name;         // dataset name; its data source is "ds" + name
    const char *file;         // table file as the module names it (empty for the query)
    DatasetKind kind;
    bool openAtCreation;
    const char *index;        // index selected at creation ("" = primary order)
    const char *indexFields;  // or the index given by fields, ";" separated
    const char *master;       // master dataset ("" = none)
    const char *masterFields; // master fields, ";" separated; they meet the leading index fields
    unsigned errors;          // DatasetErrors
    bool hasSource;           // the dataset has a data source
};

// A field that is not stored: a lookup (the value of `result` in the table of
// `lookupDataset` whose `lookupKeys` equal this dataset's `keys`) or a calculated field.
struct ExtraFieldSpec {
    const char *dataset;
    const char *name;
    bool lookup;
    engine::FieldType type; // calculated fields; a lookup takes the type of its result field
    int size;
    const char *keys;
    const char *lookupDataset;
    const char *lookupKeys;
    const char *result;
    const char *displayFormat;
};

std::span<const DatasetSpec> datasetCatalogue();
std::span<const ExtraFieldSpec> extraFieldCatalogue();
const DatasetSpec *findDatasetSpec(const QString &name); // case-insensitive

// ---- error handlers
// Key violation on post: "Error en la tabla NAME" + CR + "Código ya existe"; the record stays in edit.
engine::ErrorAction cliPostError(engine::DataSet &ds, const engine::DbError &e);
// Record locked on edit, delete (or post): "... Registro está bloqueado por otro usuario".
engine::ErrorAction cliEditError(engine::DataSet &ds, const engine::DbError &e);
// Cash book and sales pending amounts: a key clash on `autonum` is retried with the next number.
engine::ErrorAction caixaPostError(engine::DataSet &ds, const engine::DbError &e);
// Collections of sales invoices: a key clash on `clave` is retried with the next number.
engine::ErrorAction cobPostError(engine::DataSet &ds, const engine::DbError &e);
// Collections of member receipts: the engine's own message, the post fails.
engine::ErrorAction cobaPostError(engine::DataSet &ds, const engine::DbError &e);
// The table name of the messages: the file name cut before its first "." in capitals.
QString errorTableName(const engine::DataSet &ds);

class Tdm1 : public QObject {
    Q_OBJECT
public:
    // Builds every dataset of the catalogue with its fields and handlers and opens those
    // marked open. The tables must exist (Database::ensureSchema at start-up); a missing
    // one makes the creation fail with the engine's error.
    explicit Tdm1(engine::Database &db, QObject *parent = nullptr);
    ~Tdm1() override;

#define KESTROVA_DM1_MEMBER(n) engine::Table *n = nullptr;
    KESTROVA_DM1_TABLES(KESTROVA_DM1_MEMBER)
#undef KESTROVA_DM1_MEMBER
    engine::Query *querysql = nullptr;

    // A dataset by its name or the name of its data source ("dsalumnos", "dsquersysql"),
    // case-insensitive; nullptr when none.
    engine::DataSet *dataset(const QString &name) const;
    QStringList datasetNames() const; // declaration order

    void openAll();  // every dataset of the catalogue marked open
    void closeAll(); // every dataset
    engine::Database &database() { return *db_; }

    // The periodic synchronisation with the other workstations: every open dataset that
    // is browsing shows again what the database holds now (its current record kept).
    void refrescartablas();

    // A table of its own over the file of a dataset of the module, with the same lookup
    // and calculated fields, in its primary order, closed. Screens that order, range or
    // walk a table for a while (report dialogs, generation runs) use one so that the
    // shared dataset, and every window bound to it, keeps its order and position.
    std::unique_ptr<engine::Table> ownTable(const QString &name, QObject *parent = nullptr) const;
    // Gives a dataset (a query over a module table's rows, say) the lookup and calculated
    // fields of the module's dataset `name`.
    void addModuleFields(engine::DataSet &ds, const QString &name) const;

private:
    void build();
    void addExtraFields();
    void attachHandlers();
    void addExtraFieldsTo(engine::DataSet &ds, const QString &name) const;
    void attachCalcFields(engine::DataSet &ds, const QString &name) const;
    void dm1Create();

    engine::Database *db_;
    QStringList names_;
    QHash<QString, engine::DataSet *> byName_;   // lower-case dataset names
    QHash<QString, engine::DataSet *> bySource_; // lower-case data-source names
};

// The one instance of the running program (set by the last module created).
extern Tdm1 *dm1;

} // namespace core
