#pragma once
// Invoicing delivery notes over the shop's data module: members 7 (advance 30) and 8 (pay
// day 31), payment methods 1 (cash), 2 (transfer, no cash desk), 3 (card, cash desk) and
// 4 (two instalments 30 days apart); notes A1 (base 100, cost 20) and A2 (base 50, cost
// 5) of member 7, A3 of member 8 and A5 of member 7 already invoiced as A-3, all at 21 %.

#include "commercial/facturas.h"
#include "shop_fixture.h"

namespace shoptest {

// One record's chosen field values, in the order the fields were asked for. Two rows are equal
// when their value lists are equal element by element.
struct Row {
    QList<QVariant> v;
    bool operator==(const Row &o) const { return v == o.v; }
};
// googletest finds this overload by argument-dependent lookup, so a failed comparison prints each
// value followed by '|'.
inline void PrintTo(const Row &r, std::ostream *os)
{
    for (const QVariant &x : r.v)
        *os << x.toString().toStdString() << "|";
}
// Builds an expected row for comparison with rows(), e.g. r({7.0, 30.0}). Numbers must be doubles
// to match the Float fields that rows() returns.
inline Row r(std::initializer_list<QVariant> v) { return Row{QList<QVariant>(v)}; }

class InvoiceFixture : public ShopFixture {
protected:
    // The date given to every seeded note and to every invoice built by nuevaFactura.
    const QDate fecha{2026, 4, 10};

    void SetUp() override
    {
        ShopFixture::SetUp();
        // A skipped engine or a missing connection leaves nothing to seed.
        if (IsSkipped() || !db_)
            return;
        addRow(dm().alumnos, {{"CODIGO", 7.0}, {"NOMBRE", "ANA PEREZ"}, {"Acuenta", 30.0}, {"EMAIL", "ana@example.com"}});
        addRow(dm().alumnos, {{"CODIGO", 8.0}, {"NOMBRE", "LUIS GIL"}, {"Diapago", 31.0}});
        // Only methods 3 and 4 are added here. 3 is marked as a cash-desk method, and 4 splits
        // payment into 2 instalments 30 days apart.
        addRow(dm().fpago, {{"Codigo", 3.0}, {"Nombre", "TARJETA"}, {"Caja", "S"}});
        addRow(dm().fpago, {{"Codigo", 4.0}, {"Nombre", "DOS PLAZOS"}, {"Caja", "N"}, {"Tipo", "Z"}, {"Plazos", 2.0},
                            {"Dias", 30.0}});
        // Note 1 is a base of 100 over 2 units, so the price is 50 and the cost is 2 x 10 = 20.
        // Note 2 costs 1 x 5 = 5.
        nota(1, 7, 100, 2, 10);
        nota(2, 7, 50, 1, 5);
        nota(3, 8, 80, 1, 1);
        // The sixth argument makes note 5 already invoiced as A-3.
        nota(5, 7, 10, 1, 1, 3);
        // These are namespace-level globals in commercial, so without this reset they would carry
        // a selection over from an earlier test.
        commercial::albaranessel.clear();
        commercial::facturanueva = false;
    }

    // A note of series A: one line of `base` whose cost is cantidad x pcoste.
    void nota(double n, double cliente, double base, double cantidad, double pcoste, double factura = 0)
    {
        // With factura 0 the note gets empty Serief and Marca fields. A nonzero factura sets
        // Serief to "A" and Marca to "F". Any client other than 7 is named LUIS GIL.
        addRow(dm().alb, {{"Serie", "A"}, {"Albaran", n}, {"Fecha", fecha}, {"Cliente", cliente},
                          {"Nombre", cliente == 7 ? "ANA PEREZ" : "LUIS GIL"}, {"Base1", base}, {"Iva1", 21.0},
                          {"Serief", factura ? "A" : ""}, {"Factura", factura}, {"Marca", factura ? "F" : ""}});
        // The price is base / cantidad so that the line totals the base. For example, note 1 gives
        // 100 / 2 = 50 per unit.
        addRow(dm().lalb, {{"Serie", "A"}, {"Albaran", n}, {"Numlin", 1.0}, {"Ref", "X"}, {"Cantidad", cantidad},
                           {"Precio", base / cantidad}, {"Pcoste", pcoste}, {"Iva", 21.0}});
    }

    // A new invoice of member 7 (series A, number PARAMS FACTURAA) over the bases given.
    void nuevaFactura(double base1, const QString &serie = QStringLiteral("A"))
    {
        // The record is appended but never posted. The caller adjusts it with set() and then posts
        // it, or hands it to the code under test.
        engine::Table *f = dm().fcli;
        // Moves to the first PARAMS record, whose counter field is read below.
        dm().params->first();
        f->append();
        f->field(QStringLiteral("Serie")).setValue(serie);
        // The counter field is "FACTURA" followed by the series, e.g. FACTURAA for series A.
        f->field(QStringLiteral("Factura")).setValue(dm().params->field(QStringLiteral("FACTURA") + serie).asFloat());
        f->field(QStringLiteral("Fecha")).setValue(fecha);
        f->field(QStringLiteral("Cliente")).setValue(7.0);
        f->field(QStringLiteral("Nombre")).setValue(QStringLiteral("ANA PEREZ"));
        f->field(QStringLiteral("Base1")).setValue(base1);
        // Series B gets 0 % VAT and every other series gets 21 %.
        f->field(QStringLiteral("Iva1")).setValue(serie == QLatin1String("B") ? 0.0 : 21.0);
        // Payment method 1 with nothing collected yet, and no second method.
        f->field(QStringLiteral("Fpago1")).setValue(1.0);
        f->field(QStringLiteral("Icobro1")).setValue(0.0);
        f->field(QStringLiteral("Fpago2")).setValue(0.0);
        f->field(QStringLiteral("Icobro2")).setValue(0.0);
    }
    // Writes to fcli's current record, so it only makes sense while nuevaFactura's record is still
    // being edited.
    void set(const char *field, const QVariant &v) { dm().fcli->field(QString::fromLatin1(field)).setValue(v); }

    // Reads every record from first to eof in the table's own order. String fields come back as
    // QString and Float fields as double, and any other type comes back as the engine's raw value.
    QList<Row> rows(const char *table, std::initializer_list<const char *> fields)
    {
        engine::Table t(*db_, QString::fromLatin1(table));
        t.open();
        QList<Row> out;
        for (t.first(); !t.eof(); t.next()) {
            Row x;
            for (const char *f : fields) {
                const engine::Field &y = t.field(QString::fromLatin1(f));
                x.v << (y.type() == engine::FieldType::String ? QVariant(y.asString())
                        : y.type() == engine::FieldType::Float ? QVariant(y.asFloat())
                                                               : y.value());
            }
            out << x;
        }
        return out;
    }
    QList<Row> notas() { return rows("cabalb.DB", {"Albaran", "Serief", "Factura", "Marca"}); }
    QList<Row> socios() { return rows("alumnos.db", {"CODIGO", "Acuenta"}); }
    QList<Row> caixa() { return rows("caixa", {"Tipo", "Concept", "Debe", "Cuenta", "Tipocta", "Serie", "Fpago", "Numero"}); }
    QList<Row> recibos()
    {
        return rows("recibos.db", {"Cliente", "Nomcli", "Fechafra", "Vto", "Descripcion", "Serie", "Factura", "Total",
                                   "Pendiente"});
    }
    // All three invoice counters, so a test can see which series advanced.
    QList<Row> contadores() { return rows("PARAMS.DB", {"FACTURAA", "FACTURAB", "FACTURAC"}); }
    QList<Row> facturas() { return rows("factucli.DB", {"Serie", "Factura", "Cliente", "Benef", "Anticipo", "Vtos"}); }
    // Everything a booking or its undo may write.
    QList<QList<Row>> todo()
    {
        // The list order is fixed, so snapshots taken before a booking and after its undo can be
        // compared as one value.
        return {notas(), socios(), caixa(), recibos(), contadores(), facturas(),
                rows("pendientea.DB", {"Cliente", "Serie", "Factura", "Descripcion", "Pendiente"}),
                rows("cobrosa.db", {"Cliente", "Serie", "Factura", "Concepto", "Importe"})};
    }
};

} // namespace shoptest
