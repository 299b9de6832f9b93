/*
 * Fills a new database with its starting rows: one settings record in PARAMS.DB, one in
 * paramsi.DB, two payment methods, a two-level report tree and a list of bank entities. Each
 * seeder opens its table and writes only when it is empty, except the payment methods, which are
 * checked key by key. Running it again therefore leaves existing data alone. The report tree and
 * the bank list are each written in one transaction that is rolled back on any exception. On
 * PostgreSQL the whole run is serialized across workstations by a session advisory lock.
 */
#include "core/datamodule/seed.h"

#include "engine/database.h"
#include "engine/table.h"

#include <QVariant>

using engine::Table;

namespace core {

namespace {

// One field assignment for appendRow; the name is an ASCII C string read as Latin-1.
struct Value {
    const char *field;
    QVariant value;
};

// Appends one row, sets only the listed fields and posts it; fields not listed keep what append
// gives them.
void appendRow(Table &t, std::initializer_list<Value> values)
{
    t.append();
    for (const Value &v : values)
        t[QString::fromLatin1(v.field)].setValue(v.value);
    t.post();
}

// Reads literals as UTF-8 so accented text such as "Artículos" keeps its letters.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

void seedParams(engine::Database &db)
{
    Table t(db, QStringLiteral("PARAMS.DB"));
    t.open();
    // Any existing record, whatever its values, stops the whole record from being written.
    if (!t.isEmpty())
        return;
    // One row with CODIGO 1; counters holding the next number start at 1, those holding the last
    // one used start at 0. Numbers are passed as doubles, text through s.
    appendRow(t, {
                     {"CODIGO", 1.0},
                     {"VAL_EURO", 166.386},
                     // counters: the next number to give ...
                     {"ALBARAN", 1.0},
                     {"FACTURAA", 1.0},
                     {"FACTURAB", 1.0},
                     {"FACTURAC", 1.0},
                     {"CLIENTE", 1.0},
                     {"Cbarras", 1.0},
                     {"Recibo", 1.0},
                     // ... and the last number used
                     {"Reciboa", 0.0},
                     {"Remesa", 0.0},
                     {"Cbarra", 0.0},
                     // VAT and equivalence-surcharge rates of the three bands
                     {"IVAN", 21.0},
                     {"IVAR", 10.0},
                     {"IVAS", 4.0},
                     {"Re1", 5.2},
                     {"Re2", 1.4},
                     {"Re3", 0.5},
                     // the cash account: its six characters give "43" + four-digit sub-accounts
                     {"CAJA", s("570000")},
                     // report layouts of the "REPORT" folder
                     {"PfacturaA", s("facturaa.qr2")},
                     {"PfacturaB", s("facturab.qr2")},
                     {"PfacturaC", s("facturac.qr2")},
                     {"Palbaran", s("albaran.qr2")},
                     {"Precibo", s("recibo.qr2")},
                     {"Ptaller", s("etiquetas.qr2")},
                     {"Palmacen", s("carne.qr2")},
                     {"Pcartasoc", s("cartasoc.qr2")},
                     {"Fichero", s("GIMNASIO.DAT")},
                     {"Avisocumple", s("N")},
                     {"Mf1", s("¡Feliz cumpleaños!")},
                     {"Mf2", s("Tiene recibos pendientes de pago")},
                 });
}

void seedParamsi(engine::Database &db)
{
    Table t(db, QStringLiteral("paramsi.DB"));
    t.open();
    if (!t.isEmpty())
        return;
    // Unlike PARAMS.DB, most numbers here are passed as int and only the last two as double.
    appendRow(t, {{"Codigo", 1}, {"IvaN", 21}, {"IvaR", 10}, {"IvaS", 4}, {"Marcas", s("N")},
                  {"Prod_categ", 3.0}, {"Tarifa_precios", 1.0}});
}

void seedPaymentMethods(engine::Database &db)
{
    Table t(db, QStringLiteral("fpago.DB"));
    t.open();
    // 1 is cash: new cash-book lines default to it and the cash closing follows it.
    if (!t.findKey({1.0}))
        appendRow(t, {{"Codigo", 1.0}, {"Nombre", s("CONTADO")}, {"Caja", s("S")}, {"Plazos", 1.0},
                      {"Porcenapla1", 100.0}, {"Diasapla1", 0.0}});
    // Each code is checked on its own, so a table holding other methods still gets whichever of 1
    // and 2 it lacks, and a person's edits to an existing one are kept.
    if (!t.findKey({2.0}))
        appendRow(t, {{"Codigo", 2.0}, {"Nombre", s("TRANSFERENCIA BANCARIA")}, {"Caja", s("N")}, {"Plazos", 1.0},
                      {"Porcenapla1", 100.0}, {"Diasapla1", 0.0}});
}

// One predefined report: the group code it hangs under, its title and the procedure name stored
// with it.
struct Report {
    int group;
    const char *title;
    const char *procedure;
};

void seedReports(engine::Database &db)
{
    Table groups(db, QStringLiteral("infor.DB"));
    Table reports(db, QStringLiteral("infor1.DB"));
    groups.open();
    reports.open();
    // Both tables are tested, so a tree holding only groups or only reports is also left alone.
    if (!groups.isEmpty() || !reports.isEmpty())
        return; // the tree is the user's once it holds anything

    // Group codes 1 to 6, which Report.group refers to.
    const std::pair<int, const char *> kGroups[] = {
        {1, "Socios"}, {2, "Clientes"}, {3, "Profesores"}, {4, "Proveedores y gastos"},
        {5, "Artículos"}, {6, "Caja"},
    };
    const Report kReports[] = {
        {1, "Socios", "sociosg"},
        {1, "Socios-Teléfonos", "sociostel"},
        {1, "Socios-Actividades", "sociosacti"},
        {1, "Socios-Datos bancarios", "sociosdb"},
        {1, "Recibos - Socios", "recialu"},
        {1, "Recibos - Alumnos - Actividades", "recialuacti"},
        {1, "Estadistica producción actividades", "proacti"},
        {2, "Clientes", "clientesg"},
        {2, "Clientes-Teléfonos", "clientestel"},
        {2, "Facturas-Clientes", "fraclie"},
        {2, "Facturas-Clientes Ventas contado", "fracliecon"},
        {2, "Albaranes-Clientes", "albacli"},
        {2, "Facturas pendientes de cobro", "penclie"},
        {2, "Pedidos pendientes de servir a clientes", "lpendcli"},
        {2, "Ventas de artículos por cliente", "ventascli"},
        {3, "Profesores general", "profgen"},
        {3, "Profesores Teléfonos", "proftel"},
        {4, "Proveedores", "proveedorg"},
        {4, "Facturas de proveedores", "frapro"},
        {4, "Albaranes-Proveedores", "albapro"},
        {4, "Gastos por grupos", "gastos"},
        {5, "Artículos-General", "articulosg"},
        {5, "Artículos - Stock", "articulossfam"},
        {5, "Artículos - Tarifas Pvp", "articulosprec"},
        {5, "Ventas de artículos por referencia", "ventasart"},
        {6, "Cierre caja", "cajas"},
    };

    // Groups and reports go in one transaction: on any exception both are rolled back and the
    // error rethrown, so no half tree remains and the next run, finding both tables empty, tries
    // again.
    db.startTransaction();
    try {
        for (const auto &[code, title] : kGroups)
            appendRow(groups, {{"CODIGO", code}, {"TITULO", s(title)}});
        int last = 0, n = 0;
        for (const Report &r : kReports) {
            // Auto counts from 1 within each group and restarts whenever the group changes, so
            // kReports must list each group's entries together; e.g. the seven group-1 reports get
            // 1 to 7 and the first group-2 entry gets 1 again.
            n = r.group == last ? n + 1 : 1;
            last = r.group;
            appendRow(reports, {{"PADRE", r.group}, {"Auto", n}, {"TITULO", s(r.title)},
                                {"PROCEDIMIENTO", s(r.procedure)}});
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

// The main entities of the Spanish banks' public register (entity code and name); their
// branches are not published in a usable form, so the branch table starts empty.
void seedBankEntities(engine::Database &db)
{
    Table t(db, QStringLiteral("Entidades.db"));
    t.open();
    // As with the report tree, a table holding anything is left as it is.
    if (!t.isEmpty())
        return; // the register is the user's once it holds anything
    // Codes are four-digit text, so leading zeros as in "0019" are kept.
    const std::pair<const char *, const char *> kEntities[] = {
        {"0019", "DEUTSCHE BANK, S.A.E."},
        {"0030", "BANCO ESPAÑOL DE CREDITO, S.A."},
        {"0049", "BANCO SANTANDER, S.A."},
        {"0061", "BANCA MARCH, S.A."},
        {"0073", "OPEN BANK, S.A."},
        {"0075", "BANCO POPULAR ESPAÑOL, S.A."},
        {"0081", "BANCO DE SABADELL, S.A."},
        {"0083", "RENTA 4 BANCO, S.A."},
        {"0128", "BANKINTER, S.A."},
        {"0131", "NOVO BANCO, S.A., SUCURSAL EN ESPAÑA"},
        {"0133", "NUEVO MICRO BANK, S.A."},
        {"0138", "BANKOA, S.A."},
        {"0182", "BANCO BILBAO VIZCAYA ARGENTARIA, S.A."},
        {"0186", "BANCO MEDIOLANUM, S.A."},
        {"0198", "BANCO COOPERATIVO ESPAÑOL, S.A."},
        {"0232", "BANCO INVERSIS, S.A."},
        {"0234", "BANCO CAMINOS, S.A."},
        {"0238", "BANCO PASTOR, S.A."},
        {"0239", "EVO BANCO, S.A."},
        {"0487", "BANCO MARE NOSTRUM, S.A."},
        {"1465", "ING BANK NV, SUCURSAL EN ESPAÑA"},
        {"1491", "TRIODOS BANK NV, SUCURSAL EN ESPAÑA"},
        {"2000", "CECABANK, S.A."},
        {"2038", "BANKIA, S.A."},
        {"2045", "CAJA DE AHORROS Y M.P. DE ONTINYENT"},
        {"2048", "LIBERBANK, S.A."},
        {"2056", "COLONYA - CAIXA D'ESTALVIS DE POLLENSA"},
        {"2080", "ABANCA CORPORACION BANCARIA, S.A."},
        {"2085", "IBERCAJA BANCO, S.A."},
        {"2095", "KUTXABANK, S.A."},
        {"2100", "CAIXABANK, S.A."},
        {"2103", "UNICAJA BANCO, S.A."},
        {"3008", "CAJA RURAL DE NAVARRA, S.C.C."},
        {"3025", "CAIXA DE CREDIT DELS ENGINYERS, S.C.C."},
        {"3035", "CAJA LABORAL POPULAR, C.C."},
        {"3058", "CAJAMAR CAJA RURAL, S.C.C."},
        {"3081", "CAJA RURAL DE CASTILLA-LA MANCHA, S.C.C."},
        {"3183", "CAJA DE ARQUITECTOS, S.C.C."},
        {"3187", "CAJA RURAL DEL SUR, S.C.C."},
    };
    // One transaction for the whole list, rolled back and rethrown on failure, so the table stays
    // empty and a later run retries.
    db.startTransaction();
    try {
        for (const auto &[code, name] : kEntities)
            appendRow(t, {{"CodEntidad", s(code)}, {"Denominacion", s(name)}});
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace

void seedDatabase(engine::Database &db)
{
    // Workstations starting together on a new server database seed it one at a time, so
    // the single settings record is written once.
    const bool server = db.dialect() == engine::Dialect::PostgreSQL;
    // Only PostgreSQL takes the lock; other dialects seed without it.
    if (server)
        db.execDirect(QStringLiteral("SELECT pg_advisory_lock(1262834517)"));
    try {
        // Each seeder stands alone: one that throws leaves the work of those before it in place,
        // and its own emptiness checks let a later run finish the rest.
        seedParams(db);
        seedParamsi(db);
        seedPaymentMethods(db);
        seedReports(db);
        seedBankEntities(db);
    } catch (...) {
        // The lock key must match the one locked; releasing it before rethrowing lets a
        // workstation waiting in pg_advisory_lock go ahead.
        if (server)
            db.execDirect(QStringLiteral("SELECT pg_advisory_unlock(1262834517)"));
        throw;
    }
    // On success the same lock is released once every seeder has run.
    if (server)
        db.execDirect(QStringLiteral("SELECT pg_advisory_unlock(1262834517)"));
}

} // namespace core
