// Billing and cash tables.

#include "core/schema/tables.h"

using engine::Catalog;
using engine::TableDef;

namespace core {

namespace {

TableDef recibos()
{
    TableDef t(QStringLiteral("recibos.db"));
    t.date("Fechafra")
        .date("Vto")
        .str("Descripcion", 40)
        .flt("Total")
        .flt("Pendiente")
        .flt("Factura")
        .str("Serie", 1)
        .str("Nomcli", 35)
        .str("Modif", 1)
        .str("Eb", 1)
        .flt("Remesa")
        .str("Des1", 40)
        .str("Des2", 40)
        .str("Des3", 40)
        .str("Des4", 40)
        .str("Enletra", 100)
        .autoInc("Autonum")
        .flt("Cliente")
        .str("Acti1", 6)
        .str("Acti2", 6)
        .str("Acti3", 6)
        .str("Acti4", 6);
    // The receivables of an invoice are several receipts with the invoice's series and
    // number, so the running number completes the key.
    t.key({"Serie", "Factura", "Autonum"})
        .index("serfac", {"Serie", "Factura"})
        .index("pencli", {"Cliente", "Serie", "Factura"})
        .index("fechaf", {"Fechafra", "Serie", "Factura"})
        .index("vto", {"Vto", "Serie", "Factura"}); // the receipts falling due in a period
    return t;
}

TableDef pendientea()
{
    TableDef t(QStringLiteral("pendientea.DB"));
    t.date("Fechafra")
        .date("Vto")
        .flt("Total")
        .flt("Pendiente")
        .flt("Factura")
        .str("Serie", 1)
        .str("Nomcli", 35)
        .str("Modif", 1)
        .flt("Remesa")
        .str("Eb", 1)
        .autoInc("Autonum")
        .str("Descripcion", 40)
        .str("Descripcion1", 40)
        .str("Descripcion2", 40)
        .str("Descripcion3", 40)
        .flt("Cliente");
    // A member's entries are a range on the code; saving a receipt again adds a
    // further entry for the same receipt, so the receipt number is not unique here.
    t.key({"Cliente", "Autonum"}).index("serfac", {"Serie", "Factura"});
    return t;
}

TableDef cobrosa()
{
    TableDef t(QStringLiteral("cobrosa.db"));
    t.str("Serie", 1)
        .flt("Factura")
        .str("Concepto", 30)
        .str("Comentario", 30)
        .date("Fecha")
        .flt("Importe")
        .flt("Fpago")
        .flt("Remesa")
        .str("Modif", 1)
        .autoInc("Clave")
        .str("Concepto1", 40)
        .str("Concepto2", 40)
        .str("Concepto3", 40)
        .flt("Cliente")
        .str("Eb", 1);
    // A receipt paid in parts has several collections.
    t.key({"Clave"})
        .index("cobcli", {"Cliente", "Fecha"})
        .index("cobfac", {"Serie", "Factura"})
        .index("iremesa", {"Remesa"});
    return t;
}

TableDef caixa()
{
    TableDef t(QStringLiteral("caixa"));
    t.date("Fecha")
        .str("Concept", 40)
        .flt("Debe")
        .flt("Haber")
        .str("Cuenta", 12)
        .str("Tipo", 1)
        .flt("Numero")
        .str("Serie", 1)
        .str("Contabil", 1)
        .str("Tipocta", 1)
        .flt("Fpago")
        .str("Ne", 1)
        .autoInc("Autonum")
        .str("Modif", 1)
        .flt("Remesa");
    // One day's lines are a range on the date; a key clash on post is retried with
    // the next running number.
    t.key({"Fecha", "Autonum"})
        .index("iremesa", {"Remesa"})
        .index("sernum", {"Tipo", "Numero", "Serie"});
    return t;
}

TableDef saldos()
{
    TableDef t(QStringLiteral("saldos.DB"));
    t.date("FETXA").flt("SALDO");
    t.key({"FETXA"}); // one balance per day
    return t;
}

TableDef fpago()
{
    TableDef t(QStringLiteral("fpago.DB"));
    t.flt("Codigo")
        .str("Nombre", 40)
        .str("Tipo", 1)
        .flt("Importefijo")
        .flt("Dias");
    for (int i = 1; i <= 5; ++i)
        t.flt(QStringLiteral("Porcenapla%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        t.flt(QStringLiteral("Diasapla%1").arg(i));
    t.flt("Plazos").str("Contable", 12).str("Caja", 1);
    // ccodigo and cnombre lead with Caja: the collection picker ranges on "S".
    t.key({"Codigo"})
        .nameIndex("nom", {"Nombre"})
        .index("ccodigo", {"Caja", "Codigo"})
        .nameIndex("cnombre", {"Caja", "Nombre"});
    return t;
}

TableDef cuentas()
{
    TableDef t(QStringLiteral("cuentas.DB"));
    t.str("CODIGO", 12).str("NOMBRE", 30);
    t.key({"CODIGO"}).nameIndex("INOMBRE", {"NOMBRE"});
    return t;
}

TableDef bancosb()
{
    TableDef t(QStringLiteral("bancosb.DB"));
    t.str("Entidad", 4)
        .str("Nombre", 40)
        .str("Oficina", 4)
        .str("Dc", 2)
        .str("Ccclib", 10)
        .autoInc("Autonum")
        .str("Modif", 1)
        .str("Titular", 35)
        .str("Nif", 13);
    t.key({"Autonum"});
    return t;
}

TableDef entidades()
{
    TableDef t(QStringLiteral("Entidades.db"));
    t.str("CodEntidad", 4).str("Denominacion", 40).str("Abreviatura", 20);
    t.key({"CodEntidad"}).nameIndex("INOMBRE", {"Denominacion"});
    return t;
}

TableDef sucursales()
{
    TableDef t(QStringLiteral("Sucursales.db"));
    t.str("CodEntidad", 4)
        .str("CodSucursal", 4)
        .str("Denominacion", 40)
        .str("Domicilio", 40)
        .str("CodPostal", 5);
    t.key({"CodEntidad", "CodSucursal"}); // branches follow their entity
    return t;
}

} // namespace

void declareBillingTables(Catalog &catalog)
{
    catalog.add(recibos());
    catalog.add(pendientea());
    catalog.add(cobrosa());
    catalog.add(caixa());
    catalog.add(saldos());
    catalog.add(fpago());
    catalog.add(cuentas());
    catalog.add(bancosb());
    catalog.add(entidades());
    catalog.add(sucursales());
}

} // namespace core
