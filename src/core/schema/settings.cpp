// Settings, report, communication and add-on tables.

#include "core/schema/tables.h"

using engine::Catalog;
using engine::TableDef;

namespace core {

namespace {

TableDef params()
{
    TableDef t(QStringLiteral("PARAMS.DB")); // a single record, read where it stands
    // This settings table declares no key or index. The loops below add Mf1 to Mf5, Smf1 to Smf6
    // and Os1 to Os6, with Fichero and Mf6 declared between them.
    t.str("NOMBRE", 40)
        .str("RAZONSOCIAL", 40)
        .str("DIRECCION", 35)
        .str("POBLACION", 35)
        .str("CP", 5)
        .str("PROVINCIA", 20)
        .str("TELEFONO", 13)
        .str("TELEFONO1", 13)
        .str("FAX", 13)
        .str("CIF", 10)
        .str("EMAIL", 30)
        .blob("LOGO")
        .flt("VAL_EURO")
        .flt("ALBARAN")
        .flt("FACTURAA")
        .flt("FACTURAB")
        .flt("FACTURAC")
        .flt("CLIENTE")
        .flt("IVAN")
        .flt("IVAR")
        .flt("IVAS")
        .str("CAJA", 12)
        .str("PfacturaA", 50)
        .str("PfacturaB", 50)
        .str("Palbaran", 50)
        .str("Precibo", 50)
        .str("Ptaller", 50)
        .str("Ppedido", 50)
        .str("Palmacen", 50)
        .memo("Nota_taller")
        .flt("Remesa")
        .flt("CODIGO")
        .flt("Re1")
        .flt("Re2")
        .flt("Re3")
        .str("Ppresup", 50)
        .flt("Recibo")
        .flt("Reciboa")
        .str("Avisocumple", 1)
        .flt("Cbarra")
        .flt("Cbarras")
        .str("Pcartasoc", 50)
        .str("Modif", 1);
    for (int i = 1; i <= 5; ++i)
        t.str(QStringLiteral("Mf%1").arg(i), 40);
    // Mf6 comes after Fichero rather than after Mf5, so the Mf columns are not contiguous in the
    // declared order.
    t.str("Fichero", 12).str("Mf6", 40);
    for (int i = 1; i <= 6; ++i)
        t.str(QStringLiteral("Smf%1").arg(i), 40);
    for (int i = 1; i <= 6; ++i)
        t.str(QStringLiteral("Os%1").arg(i), 1);
    // PfacturaC is declared last, apart from PfacturaA and PfacturaB near the top.
    t.str("PfacturaC", 50).str("Firmasms", 11);
    return t;
}

TableDef paramsi()
{
    TableDef t(QStringLiteral("paramsi.DB")); // a single record
    // Another settings table with no key. IvaN, IvaR and IvaS are small integers here, while
    // PARAMS holds IVAN, IVAR and IVAS as floats.
    t.small("Codigo")
        .flt("Familia1")
        .str("Rutaftp", 100)
        .str("Servidor", 50)
        .str("Database", 25)
        .str("Usuario", 25)
        .str("Password", 10)
        .str("Usuftp", 25)
        .str("Passftp", 10)
        .integer("Vendedor")
        .integer("Fabricante")
        .integer("Grprecios")
        .small("IvaN")
        .small("IvaR")
        .small("IvaS")
        .str("Rutadatos", 100)
        .str("Rutafotos", 100)
        .str("Marcas", 1)
        .flt("Prod_categ")
        .flt("Tarifa_precios")
        .str("Path_phpart", 100)
        .str("Path_phpfam", 100);
    return t;
}

TableDef infor()
{
    TableDef t(QStringLiteral("infor.DB"));
    // Keyed by a small-integer CODIGO; infor1's PADRE has the same type.
    t.small("CODIGO").str("TITULO", 40).str("PROCEDIMIENTO", 20);
    t.key({"CODIGO"});
    return t;
}

TableDef infor1()
{
    TableDef t(QStringLiteral("infor1.DB"));
    // Auto is a small integer supplied by the writer, not an auto-increment, and together with
    // PADRE it forms the key.
    t.small("PADRE")
        .small("Auto")
        .str("TITULO", 40)
        .str("PROCEDIMIENTO", 20)
        .str("Plantilla", 30)
        .str("Plantilla1", 30);
    t.key({"PADRE", "Auto"}); // a group's reports follow it by group number
    return t;
}

TableDef listados()
{
    TableDef t(QStringLiteral("listados.DB"));
    t.str("Informe", 100).str("Titulo", 50);
    // Keyed by the 100-character Informe, with "title" as a name index on Titulo.
    t.key({"Informe"}).nameIndex("title", {"Titulo"});
    return t;
}

TableDef sms()
{
    TableDef t(QStringLiteral("sms.db"));
    // The message log is keyed by the auto-increment Auto. Plantilla is a float, like psms's
    // Codigo.
    t.date("Fecha")
        .str("De", 15)
        .str("A", 15)
        .memo("Texto")
        .autoInc("Auto")
        .time("Hentrega")
        .date("Fentrega")
        .str("Entregado", 1)
        .str("Nombre", 35)
        .flt("Plantilla");
    t.key({"Auto"}); // the log in the order messages were sent
    return t;
}

TableDef psms()
{
    TableDef t(QStringLiteral("psms.DB"));
    t.flt("Codigo").str("Nombre", 60).memo("Texto");
    t.key({"Codigo"}).nameIndex("inom", {"Nombre"});
    return t;
}

TableDef tmpsms()
{
    TableDef t(QStringLiteral("tmpsms.db"));
    // Same message fields as sms plus Grupo, Estancia and Destino, with Nombre widened to 50.
    t.date("Fecha")
        .autoInc("Auto")
        .str("De", 15)
        .str("A", 15)
        .str("Nombre", 50)
        .memo("Texto")
        .time("Hentrega")
        .date("Fentrega")
        .str("Entregado", 1)
        .flt("Grupo")
        .str("Estancia", 10)
        .str("Destino", 35);
    t.key({"Auto"}).work(); // the queue in the order it was filled
    return t;
}

TableDef tmpprodacti()
{
    TableDef t(QStringLiteral("tmpprodacti.db"));
    t.str("Acti", 6).flt("Socio");
    // The twelve float columns are named from a literal month list of this file's own, spelled
    // like kMonths in the member schema. A change to one list does not reach the other.
    for (const char *m : {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                          "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"})
        t.flt(QLatin1String(m));
    t.key({"Acti", "Socio"}).work(); // one row per activity and member, by activity
    return t;
}

TableDef provincias()
{
    TableDef t(QStringLiteral("provincias.DB"));
    // Provincia is only 13 characters wide. The key is the auto-increment IdProvincia, while
    // pobles carries an integer RefProvincia indexed as irefprovincia.
    t.autoInc("IdProvincia").str("Provincia", 13);
    t.key({"IdProvincia"});
    return t;
}

TableDef contable()
{
    TableDef t(QStringLiteral("contable.DB"));
    // CAJA, VENTAS, PUENTE, PENDIENTE and the Iva and Re columns are 12 characters wide, the width
    // of cuentas.CODIGO, caixa.Cuenta and the CONTABLE fields. CLIENTES and PROVEEDORES are only
    // 3, and the key is a float CLAVE.
    t.str("CAJA", 12)
        .str("VENTAS", 12)
        .str("PUENTE", 12)
        .str("CLIENTES", 3)
        .str("PROVEEDORES", 3)
        .str("PENDIENTE", 12)
        .str("IVA16", 12)
        .str("IVA7", 12)
        .str("IVA4", 12)
        .str("Re4", 12)
        .str("Re1", 12)
        .str("Re05", 12)
        .date("HASTA")
        .str("FCLI", 1)
        .str("FPRO", 1)
        .str("FCAJA", 1)
        .str("RUTA", 75)
        .str("Ivas16", 12)
        .str("Ivas07", 12)
        .str("Ivas04", 12)
        .str("Iva16r", 12)
        .str("Iva7r", 12)
        .str("Iva4r", 12)
        .flt("CLAVE");
    t.key({"CLAVE"});
    return t;
}

TableDef xdiario()
{
    // A .DBF file keyed by the six-character text CLAVE. The money list has no entry for it, so
    // formatoDinero leaves all its fields as they are.
    TableDef t(QStringLiteral("XDIARIO.DBF"));
    t.flt("ASIEN")
        .date("FECHA")
        .str("SUBCTA", 12)
        .str("CONTRA", 12)
        .flt("PTADEBE")
        .str("CONCEPTO", 25)
        .flt("PTAHABER")
        .flt("FACTURA")
        .flt("BASEIMPO")
        .flt("IVA")
        .flt("RECEQUIV")
        .str("DOCUMENTO", 10)
        .str("DEPARTA", 3)
        .str("CLAVE", 6)
        .str("ESTADO", 1)
        .flt("NCASADO")
        .small("TCASADO")
        .flt("TRANS")
        .flt("CAMBIO")
        .flt("DEBEME")
        .flt("HABERME")
        .str("AUXILIAR", 1)
        .str("SERIE", 1)
        .str("SUCURSAL", 4)
        .str("CODDIVISA", 5)
        .flt("IMPAUXME")
        .str("MONEDAUSO", 1)
        .flt("EURODEBE")
        .flt("EUROHABER")
        .flt("BASEEURO")
        .boolean("NOCONV")
        .str("NUMEROINV", 10);
    t.key({"CLAVE"});
    return t;
}

TableDef xsubcta()
{
    TableDef t(QStringLiteral("Xsubcta.DBF"));
    t.str("COD", 12)
        .str("TITULO", 40)
        .str("NIF", 15)
        .str("DOMICILIO", 35)
        .str("POBLACION", 25)
        .str("PROVINCIA", 20)
        .str("CODPOSTAL", 5)
        .boolean("DIVISA")
        .str("CODDIVISA", 5)
        .boolean("DOCUMENTO")
        .boolean("AJUSTAME")
        .str("TIPOIVA", 1);
    // Declares an index on COD and no key.
    t.index("COD", {"COD"});
    return t;
}

TableDef plano()
{
    TableDef t(QStringLiteral("plano.DB"));
    t.integer("Codigo")
        .small("X")
        .small("Y")
        .small("Ax1")
        .small("Ay1")
        .small("Ax2")
        .flt("Ay2");
    t.key({"Codigo"});
    return t;
}

TableDef pobles()
{
    TableDef t(QStringLiteral("pobles.DB"));
    // The key is the five-character Codigo, not the auto-increment IdPueblo, which is declared but
    // not indexed.
    t.integer("RefProvincia").autoInc("IdPueblo").str("Pueblo", 50).str("Codigo", 5);
    t.key({"Codigo"}).index("irefprovincia", {"RefProvincia"}); // towns under their province
    return t;
}

TableDef calles()
{
    TableDef t(QStringLiteral("Calles.DB"));
    // As with towns, the key is the text Codigo, and the auto-increment IdCalle is neither key nor
    // index. xpueblo groups streets by RefPueblo.
    t.autoInc("IdCalle").integer("RefPueblo").str("Calle", 50).str("Codigo", 5);
    t.key({"Codigo"}).index("xpueblo", {"RefPueblo"}); // streets under their town
    return t;
}

TableDef internet()
{
    TableDef t(QStringLiteral("internet.db"));
    // Shares Rutaftp through Rutadatos with paramsi and adds Familia2, Proveedor1 and Proveedor2.
    // Unlike paramsi, it is keyed by the small Codigo.
    t.small("Codigo")
        .flt("Familia1")
        .flt("Familia2")
        .flt("Proveedor1")
        .flt("Proveedor2")
        .str("Rutaftp", 100)
        .str("Servidor", 50)
        .str("Database", 25)
        .str("Usuario", 25)
        .str("Passwrod", 10) // spelled so in the table
        .str("Usuftp", 25)
        .str("Passftp", 10)
        .integer("Vendedor")
        .integer("Fabricante")
        .integer("Grprecios")
        .small("IvaN")
        .small("IvaR")
        .small("IvaS")
        .str("Rutadatos", 100);
    // Each pass adds four columns: for i = 1 these are Seccion1, Seccion1de, Seccion1a and
    // Almacen1. The loop adds sixteen in all, before Rutafotos.
    for (int i = 1; i <= 4; ++i) {
        t.integer(QStringLiteral("Seccion%1").arg(i))
            .integer(QStringLiteral("Seccion%1de").arg(i))
            .integer(QStringLiteral("Seccion%1a").arg(i))
            .flt(QStringLiteral("Almacen%1").arg(i));
    }
    t.str("Rutafotos", 100);
    t.key({"Codigo"});
    return t;
}

TableDef fotos()
{
    TableDef t(QStringLiteral("fotos.DB"));
    // No key or index is declared for this table.
    t.str("Foto", 50).integer("Tamano").dateTime("Fecha").str("Tipo", 1);
    return t;
}

} // namespace

// Registers the 18 settings tables in this order.
void declareSettingsTables(Catalog &catalog)
{
    catalog.add(params());
    catalog.add(paramsi());
    catalog.add(infor());
    catalog.add(infor1());
    catalog.add(listados());
    catalog.add(sms());
    catalog.add(psms());
    catalog.add(tmpsms());
    catalog.add(tmpprodacti());
    catalog.add(provincias());
    catalog.add(contable());
    catalog.add(xdiario());
    catalog.add(xsubcta());
    catalog.add(plano());
    catalog.add(pobles());
    catalog.add(calles());
    catalog.add(internet());
    catalog.add(fotos());
}

} // namespace core
