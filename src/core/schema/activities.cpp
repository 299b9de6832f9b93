// Activity, pass and fitness tables.

#include "core/schema/tables.h"

using engine::Catalog;
using engine::TableDef;

namespace core {

namespace {

// Builds the definitions of the activity, price, group, teacher, pass, access, locker, exercise,
// measure, routine and training tables and adds them to a catalog. Each builder starts a TableDef
// from a file name, declares its fields in column order by chained calls, then sets a key and any
// named indexes, and returns the definition by value. declareActivityTables is the only entry
// point: it calls every builder once, in a fixed order, so each call yields fresh definitions.
TableDef actividades()
{
    TableDef t(QStringLiteral("actividades.db"));
    t.flt("Prof").flt("Prof1").str("Codigo", 6).str("Precio", 3).str("Nombre", 50);
    t.key({"Codigo"}).nameIndex("NOM", {"Nombre"});
    return t;
}

// Codigo is three characters wide, the same width as Precio in actividades.
TableDef precacti()
{
    TableDef t(QStringLiteral("precacti.db"));
    t.str("Nombre", 45).flt("Prof").flt("Prof1");
    // The two loops give twelve price columns, Pe1 to Pe6 and then Pd1 to Pd6, so the Pe and Pd
    // columns of one period share a number.
    for (int i = 1; i <= 6; ++i) // cash prices: monthly .. yearly, weekly
        t.flt(QStringLiteral("Pe%1").arg(i));
    for (int i = 1; i <= 6; ++i) // direct-debit prices, same periods
        t.flt(QStringLiteral("Pd%1").arg(i));
    // Codigo is declared after the prices, so it is the last column although it is the key.
    t.str("Codigo", 3);
    t.key({"Codigo"}).nameIndex("NOM", {"Nombre"});
    return t;
}

TableDef grupos()
{
    TableDef t(QStringLiteral("grupos.DB"));
    t.flt("Codigo").str("Nombre", 50).str("Horario", 50).flt("Prof");
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

// Auto in the key lets one group hold any number of rows, since Codigo alone repeats for every
// member.
TableDef lgrupos()
{
    TableDef t(QStringLiteral("lgrupos.DB"));
    t.flt("Codigo").autoInc("Auto").flt("Alumno").str("Nombre", 35).str("Photo", 50);
    t.key({"Codigo", "Auto"}); // members of a group follow the group by code
    return t;
}

TableDef profeso()
{
    TableDef t(QStringLiteral("profeso.DB"));
    t.flt("CODIGO")
        .str("NOMBRE", 35)
        .str("DOMICILIO", 35)
        .str("POBLACION", 35)
        .str("CPOSTAL", 5)
        .str("PROVINCIA", 20)
        .str("TELEFONO", 13)
        .str("TELEFONO1", 13)
        .str("FAX", 13)
        .str("CIF", 10)
        .str("EMAIL", 35)
        .fmtMemo("NOTAS")
        .flt("Preciohora")
        .flt("Comision")
        .str("Titulacion", 30)
        .str("Nacionalidad", 20);
    t.key({"CODIGO"}).nameIndex("INOMBRE", {"NOMBRE"});
    return t;
}

// Autonum ends the key so that two entries of one teacher on one date remain distinct rows.
TableDef horasprof()
{
    TableDef t(QStringLiteral("horasprof.DB"));
    t.flt("Prof").autoInc("Autonum").date("Fecha").flt("Horas").flt("Grupo");
    // The teacher filter is a range on the first key field.
    t.key({"Prof", "Fecha", "Autonum"});
    return t;
}

TableDef bonos()
{
    TableDef t(QStringLiteral("bonos.db"));
    t.flt("Codigo").str("Nombre", 35).flt("Pvp").flt("Unidades");
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

// Auto is declared but left out of the key, so a member can hold one row per pass however many
// rows the table has.
TableDef lalubonos()
{
    TableDef t(QStringLiteral("lalubonos.db"));
    t.flt("Codigo").flt("Codigob").autoInc("Auto").flt("Max").flt("Utilizado").date("Caduca");
    t.key({"Codigo", "Codigob"}); // one row per member and pass
    return t;
}

// No key is declared, so two accesses with equal member, date and time can both be stored.
TableDef acceso()
{
    TableDef t(QStringLiteral("acceso.db"));
    t.str("Barras", 15)
        .flt("Socio")
        .date("Fecha")
        .time("Hora")
        .flt("Bono")
        .str("Dia", 9)
        .str("H", 7)
        .flt("Auto");
    // A log without a key of its own; the member's accesses in date order.
    t.index("soc", {"Socio", "Fecha", "Hora"});
    return t;
}

// The field "Fecha entrega" keeps its embedded space; code that names it must match it exactly.
TableDef taquillas()
{
    TableDef t(QStringLiteral("taquillas.db"));
    t.flt("Codigo")
        .str("Tipo", 1)
        .flt("Precio")
        .flt("Socio")
        .str("Observacion", 30)
        .date("Fecha entrega");
    t.key({"Codigo"});
    return t;
}

TableDef ejercicios()
{
    TableDef t(QStringLiteral("ejercicios.db"));
    t.flt("Codigo").str("Nombre", 45).fmtMemo("Des");
    // Ten picture fields, Foto1 to Foto10, follow the description.
    for (int i = 1; i <= 10; ++i)
        t.blob(QStringLiteral("Foto%1").arg(i));
    t.key({"Codigo"}).nameIndex("iNOMbre", {"Nombre"});
    return t;
}

// No key or index is declared.
TableDef defmed()
{
    TableDef t(QStringLiteral("defmed.db")); // one record: the captions of the twenty measures
    for (int i = 1; i <= 20; ++i)
        t.str(QStringLiteral("Campo%1").arg(i), 20);
    return t;
}

TableDef pesosmedidas()
{
    TableDef t(QStringLiteral("pesosmedidas.DB"));
    t.flt("Codigo").str("Nombre", 35).date("Fecha").flt("Peso");
    for (int i = 1; i <= 20; ++i)
        t.flt(QStringLiteral("Campo%1").arg(i));
    // Auto is declared after the twenty measures, so it follows them in column order although it
    // is part of the key.
    t.autoInc("Auto");
    // Any number of rows per member, also on the same date.
    t.key({"Codigo", "Auto"}).nameIndex("INOMBRE", {"Nombre", "Fecha"});
    return t;
}

TableDef rutinas()
{
    TableDef t(QStringLiteral("rutinas.db"));
    t.flt("Codigo").str("Nombre", 35).fmtMemo("Des");
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

TableDef lrutinas()
{
    TableDef t(QStringLiteral("lrutinas.db"));
    t.flt("Codigo")
        .str("Nombre", 35)
        .flt("Tiempo")
        .flt("Serie")
        .flt("Repet")
        .flt("Carga")
        .flt("Ejer");
    // No key: a routine may hold the same exercise twice. Lines follow their routine by code.
    t.index("icodigo", {"Codigo"});
    return t;
}

// With Socio as the whole key each member has at most one row here, while the lines of
// entrenamientosSocios may repeat a member.
TableDef entrenamientos()
{
    TableDef t(QStringLiteral("entrenamientos.db"));
    t.flt("Socio").str("Nombre", 35).flt("R1").str("N1", 35);
    t.key({"Socio"}).nameIndex("inombre", {"Nombre"});
    return t;
}

TableDef entrenamientosSocios()
{
    TableDef t(QStringLiteral("entrenamientos_socios.db"));
    t.flt("Socio")
        .autoInc("Auto")
        .flt("Dia")
        .flt("Rutina")
        .str("Nombrer", 35)
        .flt("Ejercicio")
        .str("Nombree", 35)
        .flt("Tiempo")
        .flt("Series")
        .flt("Repeticiones")
        .flt("Carga");
    t.key({"Socio", "Auto"}); // a training's lines follow it by member code
    return t;
}

} // namespace

// Adds all seventeen definitions, one per builder.
void declareActivityTables(Catalog &catalog)
{
    catalog.add(actividades());
    catalog.add(precacti());
    catalog.add(grupos());
    catalog.add(lgrupos());
    catalog.add(profeso());
    catalog.add(horasprof());
    catalog.add(bonos());
    catalog.add(lalubonos());
    catalog.add(acceso());
    catalog.add(taquillas());
    catalog.add(ejercicios());
    catalog.add(defmed());
    catalog.add(pesosmedidas());
    catalog.add(rutinas());
    catalog.add(lrutinas());
    catalog.add(entrenamientos());
    catalog.add(entrenamientosSocios());
}

} // namespace core
