// Commercial tables: customers, suppliers, articles, sales and purchase documents.

#include "core/schema/tables.h"

using engine::Catalog;
using engine::TableDef;

namespace core {

namespace {

TableDef clientes()
{
    // The file name is stored in mixed case, but the money lookup lower-cases it, so the
    // "clientes.db" entry there still gives Acuenta the money format.
    TableDef t(QStringLiteral("Clientes.DB"));
    // Customers are keyed by the numeric CODIGO. The bank, postal, PROVINCIA and CONTABLE fields
    // have the same widths as in proveedo and alumnos, so a value copied between these tables
    // keeps every character.
    t.flt("CODIGO")
        .str("NOMBRE", 35)
        .str("TELEFONO", 13)
        .str("FAX", 13)
        .str("EMAIL", 35)
        .str("RAZONSOCIAL", 35)
        .str("DOMICILIO", 35)
        .str("CPOSTAL", 5)
        .str("PROVINCIA", 20)
        .str("TELEFONO1", 13)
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
        .fmtMemo("NOTAS")
        .flt("Acuenta")
        .str("POBLACION", 35)
        .str("Iva", 1)
        .str("Tarifa", 1)
        .flt("Fpago")
        .small("Diapago");
    t.key({"CODIGO"}).nameIndex("INOMBRE", {"NOMBRE"});
    return t;
}

// Same contact and bank layout as the customers, but without Acuenta, Iva and Tarifa. The money
// list has no "proveedo.db" entry, so formatoDinero leaves every field of this table as it is.
TableDef proveedo()
{
    TableDef t(QStringLiteral("proveedo.DB"));
    t.flt("CODIGO")
        .str("NOMBRE", 35)
        .str("TELEFONO", 13)
        .str("TELEFONO1", 13)
        .str("FAX", 13)
        .str("EMAIL", 35)
        .str("RAZONSOCIAL", 35)
        .str("DOMICILIO", 35)
        .str("POBLACION", 35)
        .str("CPOSTAL", 5)
        .str("PROVINCIA", 20)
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
        .fmtMemo("NOTAS")
        .flt("Fpago")
        .small("Diapago");
    t.key({"CODIGO"}).nameIndex("INOMBRE", {"NOMBRE"});
    return t;
}

// Codigo is three characters wide, the same width as articulo's Familia, so an IFAMNOM range on a
// family code uses values of this key's width.
TableDef familias()
{
    TableDef t(QStringLiteral("Familias.db"));
    t.str("Codigo", 3)
        .str("Nombre", 35)
        .str("Modif", 1)
        .str("Foto", 100)
        .integer("Id")
        .str("Publicar", 1);
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

TableDef marcas()
{
    TableDef t(QStringLiteral("marcas.DB"));
    // Codigo has the same three-character width as articulo's Marca.
    t.str("Codigo", 3).str("Nombre", 35).str("Modif", 1).str("Foto", 100);
    t.key({"Codigo"}).nameIndex("INOMBRE", {"Nombre"});
    return t;
}

TableDef articulo()
{
    TableDef t(QStringLiteral("articulo.DB"));
    // Ref is 15 characters wide, the same width used for Ref in artprov, imagenes, linalb and
    // lincom. Pventa, Pventa2, Pventa3, Upcoste and Pcostem are the five fields the money list
    // formats for this table.
    t.str("Ref", 15)
        .str("Nombre", 50)
        .flt("Pventa")
        .flt("Stock")
        .flt("Pedicl")
        .flt("Pedipr")
        .str("Familia", 3)
        .str("Cstock", 1)
        .flt("Minimo")
        .flt("Maximo")
        .str("Iva", 1)
        .flt("Upcoste")
        .flt("Pcostem")
        .str("Editar", 1)
        .flt("Dto")
        .str("Barras", 15)
        .flt("Pventa2")
        .flt("Pventa3")
        .str("Foto", 50)
        .str("Modif", 1)
        .memo("Des")
        .str("Marca", 3)
        .str("Internet", 1)
        .str("Destacado", 1)
        .flt("Disponibilidad")
        .flt("Peso");
    t.key({"Ref"})
        .nameIndex("INOMBRE", {"Nombre"})
        .index("IBARRAS", {"Barras"})
        .nameIndex("IFAMNOM", {"Familia", "Nombre"}); // one family's articles by name
    return t;
}

TableDef artprov()
{
    // The file name has no extension, and the money list uses the same bare "artprov" key to
    // format Pventa and Pcoste.
    TableDef t(QStringLiteral("artprov"));
    t.str("Ref", 15)
        .flt("Proveedor")
        .flt("Pventa")
        .flt("Dto")
        .flt("Pcoste")
        .date("Ultcompra")
        .str("Refp", 15);
    t.key({"Ref", "Proveedor"}); // one price per article and supplier
    return t;
}

TableDef imagenes()
{
    TableDef t(QStringLiteral("imagenes.db"));
    // Auto is an auto-increment placed second in the key, so any number of pictures can share one
    // Ref without a key clash.
    t.str("Ref", 15).autoInc("Auto").str("Foto", 100);
    t.key({"Ref", "Auto"}); // an article's pictures follow it by reference
    return t;
}

TableDef dispo()
{
    TableDef t(QStringLiteral("dispo.db"));
    t.flt("Codigo").str("Txt", 30);
    t.key({"Codigo"});
    return t;
}

// The note header is keyed by Serie and a numeric Albaran, with three groups of Base, Iva and Re.
// Only Base1 to Base3 are in the money list. Serief and Factura have the same types as factucli's
// Serie and Factura key.
TableDef cabalb()
{
    TableDef t(QStringLiteral("cabalb.DB"));
    t.flt("Albaran")
        .str("Serie", 1)
        .date("Fecha")
        .flt("Cliente")
        .str("Nombre", 35)
        .str("Observ", 40)
        .flt("Base1")
        .flt("Base2")
        .flt("Base3")
        .flt("Iva1")
        .flt("Iva2")
        .flt("Iva3")
        .flt("Re1")
        .flt("Re2")
        .flt("Re3")
        .str("Serief", 1)
        .flt("Factura")
        .date("Fechafac")
        .str("Marca", 1)
        .str("Modif", 1);
    // IFACTURA: the notes of an invoice (series, number and customer); the notes not
    // yet invoiced are the range (empty series, 0, customer).
    t.key({"Serie", "Albaran"})
        .index("IFACTURA", {"Serief", "Factura", "Cliente"})
        .nameIndex("INOMBRE", {"Nombre"})
        .index("icliente", {"Cliente", "Fecha"});
    return t;
}

TableDef linalb()
{
    TableDef t(QStringLiteral("linalb.DB"));
    // Dto here is a small integer, whereas lincom, articulo, artprov and tmpped store Dto as a
    // float.
    t.flt("Albaran")
        .str("Concepto", 60)
        .flt("Cantidad")
        .flt("Precio")
        .small("Dto")
        .flt("Pcoste")
        .flt("Iva")
        .str("Nserie", 1)
        .str("Serie", 1)
        .flt("Numlin")
        .str("Ref", 15)
        .str("Bono", 1)
        .str("Modif", 1);
    // The key begins with the header's own key fields, so a note's lines form one range ordered by
    // Numlin. iref reaches every line of an article by Ref.
    t.key({"Serie", "Albaran", "Numlin"}).index("iref", {"Ref"});
    return t;
}

TableDef factucli()
{
    TableDef t(QStringLiteral("factucli.DB"));
    // The invoice header is keyed by Serie and Factura and carries three VAT groups like the
    // notes. Base1 to Base3, Icobro1, Icobro2 and Anticipo are its six money fields.
    t.str("Serie", 1)
        .flt("Factura")
        .date("Fecha")
        .flt("Cliente")
        .str("Nombre", 35)
        .flt("Base1")
        .flt("Iva1")
        .flt("Re1")
        .flt("Base2")
        .flt("Iva2")
        .flt("Re2")
        .flt("Base3")
        .flt("Iva3")
        .flt("Re3")
        .flt("Benef")
        .str("Conta", 1)
        .flt("Fpago1")
        .flt("Icobro1")
        .flt("Fpago2")
        .flt("Icobro2")
        .flt("Fpago3")
        .flt("Anticipo")
        .str("Ne", 1)
        .str("Vtos", 32)
        .str("Modif", 1);
    // Two workstations proposing the same number clash on the key.
    t.key({"Serie", "Factura"})
        .index("CLIFEC", {"Cliente", "Fecha"})
        .index("clie", {"Cliente", "Serie", "Factura"});
    return t;
}

TableDef pendient()
{
    TableDef t(QStringLiteral("pendient.DB"));
    // Autonum is a plain float here, not an auto-increment as in recibos, so whoever posts a row
    // supplies the number that completes the Serie, Factura, Autonum key.
    t.flt("Cliente")
        .date("Fechafra")
        .str("Descripcion", 25)
        .flt("Total")
        .flt("Pendiente")
        .flt("Factura")
        .str("Serie", 1)
        .str("Nomcli", 35)
        .flt("Autonum")
        .date("Vto");
    // A key clash on post is retried with the next running number.
    t.key({"Serie", "Factura", "Autonum"});
    return t;
}

TableDef cobros()
{
    TableDef t(QStringLiteral("cobros.DB"));
    // Clave is a plain float rather than an auto-increment, so the writer chooses each number. It
    // is the table's only key, and no index is declared on customer or invoice.
    t.flt("Cliente")
        .str("Serie", 1)
        .flt("Factura")
        .str("Concepto", 30)
        .str("Comentario", 30)
        .date("Fecha")
        .flt("Importe")
        .flt("Fpago")
        .flt("Remesa")
        .flt("Clave");
    t.key({"Clave"}); // a key clash on post is retried with the next number
    return t;
}

TableDef cabcom()
{
    TableDef t(QStringLiteral("cabcom.db"));
    // Purchase note header keyed by supplier and a ten-character text Albaran, unlike the numeric
    // note number of the sales header; Factura is text too. Ifecha orders the notes by date across
    // all suppliers.
    t.flt("Proveedor")
        .str("Albaran", 10)
        .date("Fecha")
        .str("Nombre", 35)
        .flt("Base1")
        .flt("Base2")
        .flt("Base3")
        .flt("Iva1")
        .flt("Iva2")
        .flt("Iva3")
        .str("Factura", 10)
        .date("Fechafac")
        .str("Marca", 1)
        .str("Stock", 1)
        .str("Pedidos", 1)
        .flt("Re1")
        .flt("Re2")
        .flt("Re3");
    t.key({"Proveedor", "Albaran"})
        .nameIndex("INOMBRE", {"Nombre"})
        .index("Ifecha", {"Fecha"});
    return t;
}

TableDef lincom()
{
    TableDef t(QStringLiteral("lincom.db"));
    t.flt("Proveedor")
        .str("Albaran", 10)
        .str("Concepto", 60)
        .flt("Cantidad")
        .flt("Precio")
        .flt("Iva")
        .str("Nserie", 1)
        .flt("Pcoste")
        .flt("Dto")
        .str("Refp", 15)
        .flt("Numlin")
        .str("Ref", 15);
    // The key extends the header key with Numlin, so a purchase note's lines form one range on
    // Proveedor and Albaran.
    t.key({"Proveedor", "Albaran", "Numlin"});
    return t;
}

TableDef fraprov()
{
    // The upper-case file name is lower-cased by the money lookup to reach ten money fields: Base1
    // to Base3, Baseexe, Cuotai1 to Cuotai3 and Cuotar1 to Cuotar3. Auto is an auto-increment that
    // lies outside the key.
    TableDef t(QStringLiteral("FRAPROV.db"));
    t.flt("PROVEEDOR")
        .str("FACTURA", 10)
        .date("FECHA")
        .str("Serie", 1)
        .date("Vto")
        .str("Pagada", 1)
        .boolean("Iv")
        .str("Conta", 1)
        .autoInc("Auto")
        .flt("Grupo")
        .flt("Base1")
        .flt("Base2")
        .flt("Base3")
        .flt("Iva1")
        .flt("Iva2")
        .flt("Iva3")
        .flt("Re1")
        .flt("Re2")
        .flt("Re3")
        .flt("Baseexe")
        .flt("Retencion")
        .str("Nompro", 35)
        .str("Nomgrupo", 35)
        .flt("Fpago")
        .flt("Cuotai1")
        .flt("Cuotai2")
        .flt("Cuotai3")
        .flt("Cuotar1")
        .flt("Cuotar2")
        .flt("Cuotar3")
        .str("Des", 35);
    t.key({"PROVEEDOR", "FACTURA"}); // one record per supplier and invoice number
    return t;
}

TableDef conceptosgi()
{
    TableDef t(QStringLiteral("conceptosgi.db"));
    t.flt("Codigo").str("Des", 35);
    t.key({"Codigo"}).nameIndex("nom", {"Des"});
    return t;
}

TableDef tmpped()
{
    TableDef t(QStringLiteral("tmpped"));
    // The only key is the auto-increment Auto, so rows read by key come back in the order they
    // were added.
    t.autoInc("Auto")
        .flt("Pedido")
        .flt("Numlin")
        .str("Ref", 10)
        .str("Concepto", 60)
        .flt("Precio")
        .flt("Dto")
        .flt("Iva")
        .date("Fecha")
        .flt("Cantidad")
        .flt("Servir");
    t.key({"Auto"}).work();
    return t;
}

// Customer orders: read by the pending-orders report only.
TableDef cabped()
{
    TableDef t(QStringLiteral("cabped"));
    t.flt("Pedido").flt("Cliente").str("Nombre", 35).date("Fecha");
    t.key({"Pedido"});
    return t;
}

TableDef linped()
{
    TableDef t(QStringLiteral("linped"));
    t.flt("Pedido")
        .str("Ref", 10)
        .str("Concepto", 60)
        .str("Estado", 1) // "N": not yet served
        .flt("Cantidad")
        .flt("Servido");
    // Lines carry no number of their own; they follow their order.
    t.index("ipedido", {"Pedido"});
    // This table declares no key, and ipedido on Pedido is its only index.
    return t;
}

// Sales statistics work table.
TableDef tmpven()
{
    TableDef t(QStringLiteral("tmpven.db"));
    // Dto2 is not in the key, so two totals that differ only in Dto2 fall on the same key. Precio
    // and Importe are the money fields listed for "tmpven.db".
    t.str("Ref", 13)
        .str("Concepto", 50)
        .flt("Precio")
        .flt("Dto1")
        .flt("Dto2")
        .flt("Unidades")
        .flt("Importe")
        .flt("Cliente");
    // Totals per article, per article and customer ("art"), or per customer, article,
    // price and discount ("cli"); the key covers the finest of them.
    t.key({"Ref", "Cliente", "Precio", "Dto1"})
        .index("art", {"Ref", "Cliente"})
        .index("cli", {"Cliente", "Ref", "Precio", "Dto1"})
        .work();
    return t;
}

} // namespace

// Registers the 21 commercial tables in this order. Each builder returns a new TableDef by value,
// so no definition is shared between calls.
void declareCommercialTables(Catalog &catalog)
{
    catalog.add(clientes());
    catalog.add(proveedo());
    catalog.add(familias());
    catalog.add(marcas());
    catalog.add(articulo());
    catalog.add(artprov());
    catalog.add(imagenes());
    catalog.add(dispo());
    catalog.add(cabalb());
    catalog.add(linalb());
    catalog.add(factucli());
    catalog.add(pendient());
    catalog.add(cobros());
    catalog.add(cabcom());
    catalog.add(lincom());
    catalog.add(fraprov());
    catalog.add(conceptosgi());
    catalog.add(tmpped());
    catalog.add(cabped());
    catalog.add(linped());
    catalog.add(tmpven());
}

} // namespace core
