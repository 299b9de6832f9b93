// Member tables.

#include "core/schema/tables.h"

using engine::Catalog;
using engine::TableDef;

namespace core {

namespace {

// Twelve month abbreviations, January first. alumnos uses each one as written for a flag column
// ("Ene") and again lower-cased after a P ("Pene"), so changing one spelling renames two columns.
const char *const kMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                               "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

TableDef alumnos()
{
    TableDef t(QStringLiteral("alumnos.db"));
    // Codigo, the key, is declared well after Nombre. Acuenta, Recargo and Dto1 to Dto4 are the
    // six money fields listed for this table.
    t.str("Nombre", 35)
        .str("Razonsocial", 35)
        .str("DOMICILIO", 35)
        .str("POBLACION", 35)
        .str("CPOSTAL", 5)
        .str("PROVINCIA", 20)
        .str("TELEFONO", 13)
        .str("TELEFONO1", 13)
        .str("FAX", 13)
        .str("CIF", 10)
        .str("ENTIDAD", 4)
        .str("OFICINA", 4)
        .str("DC", 2)
        .str("CCC", 10)
        .str("NB", 30)
        .str("DB", 30)
        .str("PB", 30)
        .str("PRB", 20)
        .str("CONTABLE", 12)
        .flt("Acuenta")
        .str("Iva", 1)
        .str("Tarifa", 1)
        .flt("Fpago")
        .small("Diapago")
        .fmtMemo("NOTAS")
        .blob("Foto")
        .str("Acti1", 6)
        .str("Acti2", 6)
        .str("Acti3", 6)
        .str("Acti4", 6)
        .date("Falta")
        .flt("Pc")
        .str("Eb", 1)
        .flt("Dto1")
        .flt("Dto2")
        .flt("Dto3")
        .flt("Dto4")
        .flt("Recargo")
        .str("Na", 1);
    // Month flags: a receipt is charged in the months marked "S".
    for (const char *m : kMonths)
        t.str(QLatin1String(m), 1);
    t.str("Txtrecar", 50)
        .str("Telefono2", 13)
        .str("Titularcta", 35)
        .date("Fecnac")
        .str("Colegio", 35)
        .str("Curso", 5)
        .flt("Anti")
        .flt("Codigo")
        .str("Sexo", 1)
        .str("Grado", 20)
        .str("Licencia", 20)
        .date("Fbaja")
        .str("Profesion", 30)
        .flt("Peso")
        .flt("Estatura")
        .str("Barra", 15)
        .str("Bloqueo", 1)
        .flt("Accesodia");
    for (const char *m : kMonths)
        t.str(QLatin1Char('P') + QString::fromLatin1(m).toLower(), 1); // Pene .. Pdic
    t.str("Photo", 50)
        .flt("Grupo1")
        .flt("Grupo2")
        .flt("Grupo3")
        .flt("Grupo4")
        .str("Etiqueta", 1)
        .str("Activo", 1)
        .flt("Bonos")
        .str("M1", 40)
        .str("M2", 40)
        .str("M3", 40)
        .str("M4", 40)
        .str("M5", 40)
        .str("Mf", 1)
        .flt("Ritcar")
        .flt("Tas")
        .flt("Tad")
        .flt("Pgc")
        .flt("Gck")
        .str("Fumador", 1)
        .flt("Calta")
        .flt("Cbaja")
        .str("Pin", 15)
        .flt("Tiposoc")
        .str("EMAIL", 50)
        .flt("Tipopro");
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

TableDef bajas()
{
    TableDef t(QStringLiteral("bajas.DB"));
    // Holds only a member's contact subset, under the same Codigo key and INOMBRE name index as
    // alumnos.
    t.flt("Codigo")
        .str("Nombre", 35)
        .str("Razonsocial", 35)
        .str("DOMICILIO", 35)
        .str("POBLACION", 35)
        .str("CPOSTAL", 5)
        .str("PROVINCIA", 20)
        .str("TELEFONO", 13)
        .str("TELEFONO1", 13)
        .str("Telefono2", 13)
        .str("FAX", 13)
        .str("CIF", 10)
        .str("EMAIL", 50); // as wide as the member's, so withdrawing and restoring loses nothing
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

// Code, name and an unused modification flag: member types, professions,
// sign-up and withdrawal reasons.
TableDef classification(const QString &file, int nameWidth)
{
    TableDef t(file);
    // profesiones passes 50 for the name width and the other three tables pass 35; all four share
    // this key and name index.
    t.flt("Codigo").str("Nombre", nameWidth).str("Modif", 1);
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

TableDef restric()
{
    TableDef t(QStringLiteral("restric.db"));
    t.flt("Codigo");
    // From and to times of each weekday, Sunday first.
    for (const char *d : {"D", "L", "M", "X", "J", "V", "S"}) {
        // For "L" the loop declares L1 and L2, so it adds fourteen five-character columns between
        // Codigo and Pases.
        t.str(QLatin1String(d) + QLatin1Char('1'), 5);
        t.str(QLatin1String(d) + QLatin1Char('2'), 5);
    }
    t.flt("Pases").flt("Utilizados");
    t.key({"Codigo"}); // at most one row per member
    return t;
}

TableDef tarjetas()
{
    TableDef t(QStringLiteral("tarjetas.db"));
    // The auto-increment Auto completes the key, so one member Codigo can carry several Pin rows.
    // Pin is 15 wide, as in alumnos.
    t.flt("Codigo").autoInc("Auto").str("Pin", 15);
    t.key({"Codigo", "Auto"});
    return t;
}

TableDef contactos()
{
    TableDef t(QStringLiteral("contactos.DB"));
    t.flt("Codigo")
        .str("Nombre", 35)
        .str("Razonsocial", 35)
        .str("Domicilio", 35)
        .str("Poblacion", 35)
        .str("Cpostal", 5)
        .str("Provincia", 20)
        .str("Pais", 20)
        .str("Telefono", 15)
        .str("Telefono1", 15)
        .str("Telefono2", 15)
        .str("Telefono3", 15)
        .str("Fax", 13)
        .str("Cif", 12)
        .str("Email", 50)
        .str("Url", 50)
        .memo("Notas")
        .flt("Tipoc")
        .str("Pcontacto", 35);
    // TIPNOM leads with Tipoc, so ranging on one contact type gives that type's contacts by name.
    // Tipoc is a float, like tipoconta's Codigo.
    t.key({"Codigo"})
        .nameIndex("NOM", {"Nombre"})
        .nameIndex("TIPNOM", {"Tipoc", "Nombre"});
    return t;
}

TableDef tipoconta()
{
    TableDef t(QStringLiteral("tipoconta.DB"));
    t.flt("Codigo").str("Nombre", 35);
    t.key({"Codigo"}).nameIndex("NOM", {"Nombre"});
    return t;
}

TableDef tmpcumpl()
{
    TableDef t(QStringLiteral("tmpcumpl.db"));
    t.flt("Codigo").str("Nombre", 35).flt("Edad").str("Sel", 1);
    t.work(); // rows kept in the order they are added
    return t;
}

TableDef tmpeti()
{
    TableDef t(QStringLiteral("tmpeti.DB"));
    t.autoInc("Auto")
        .flt("Codigo")
        .flt("Cbarras")
        .str("Descripcion", 50)
        .str("Domicilio", 35)
        .blob("Foto")
        .str("Poblacion", 25)
        .str("Cpostal", 5)
        .str("Photo", 50);
    // The only key is the auto-increment Auto, so label rows read by key follow the order they
    // were added.
    t.key({"Auto"}).work();
    return t;
}

} // namespace

// Registers 12 tables. The four classification tables come from one builder with different file
// names and name widths.
void declareMemberTables(Catalog &catalog)
{
    catalog.add(alumnos());
    catalog.add(bajas());
    catalog.add(classification(QStringLiteral("tiposoc.db"), 35));
    catalog.add(classification(QStringLiteral("profesiones.DB"), 50));
    catalog.add(classification(QStringLiteral("altas.DB"), 35));
    catalog.add(classification(QStringLiteral("bajass.DB"), 35));
    catalog.add(restric());
    catalog.add(tarjetas());
    catalog.add(contactos());
    catalog.add(tipoconta());
    catalog.add(tmpcumpl());
    catalog.add(tmpeti());
}

} // namespace core
