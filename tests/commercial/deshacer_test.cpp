// Undoing a sales invoice: its notes are freed and its own entries go (pending entries,
// collections, cash-book lines, receivables), the advance comes back; another member's
// receipt with the same series and number stays; the customer's own one stops the undo; a
// failing step leaves everything.

#include "engine/bulk.h"
#include "engine/filter.h"
#include "invoice_fixture.h"

namespace shoptest {

class InvoiceUndo : public InvoiceFixture {
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        dm().params->first();
        dm().params->edit();
        dm().params->field(QStringLiteral("FACTURAA")).setValue(57.0);
        dm().params->post();
        // invoice A-57 of member 7: advance 10, 71,50 paid in cash, 100 in two receipts
        nuevaFactura(150);
        set("Anticipo", 10.0);
        set("Icobro1", 71.5);
        set("Fpago3", 4.0);
        ASSERT_EQ(commercial::registrarFactura(dm(), {QStringLiteral("A1"), QStringLiteral("A2")}), QString());
        // a pending entry naming it, collected in part at the cash desk
        addRow(dm().penda, {{"Cliente", 7.0}, {"Serie", "A"}, {"Factura", 57.0}, {"Descripcion", "FRA Nº:A57"},
                            {"Pendiente", 5.0}});
        addRow(dm().coba, {{"Cliente", 7.0}, {"Serie", "A"}, {"Factura", 57.0}, {"Concepto", "FRA Nº:A57"},
                           {"Importe", 5.0}});
        caja("C", 5, "430007");
        // member 8's own receipt A-57 with its pending entry, collection and cash line
        addRow(dm().pena, {{"Cliente", 8.0}, {"Serie", "A"}, {"Factura", 57.0}, {"Descripcion", "CUOTA ABRIL"},
                           {"Total", 40.0}, {"Pendiente", 20.0}});
        addRow(dm().penda, {{"Cliente", 8.0}, {"Serie", "A"}, {"Factura", 57.0}, {"Descripcion", "CUOTA ABRIL"},
                            {"Pendiente", 20.0}});
        addRow(dm().coba, {{"Cliente", 8.0}, {"Serie", "A"}, {"Factura", 57.0}, {"Concepto", "CUOTA ABRIL"},
                           {"Importe", 20.0}});
        caja("C", 20, "430008");
        ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 57.0}));
    }
    void caja(const char *tipo, double debe, const char *cuenta)
    {
        addRow(dm().caixa, {{"Fecha", fecha}, {"Tipo", tipo}, {"Serie", "A"}, {"Numero", 57.0}, {"Debe", debe},
                            {"Cuenta", cuenta}, {"Concept", "COBRO"}});
    }
    QList<Row> caja() { return rows("caixa", {"Tipo", "Debe", "Cuenta"}); }
};

TEST_P(InvoiceUndo, OnlyTheInvoicesRowsGoAndTheAdvanceComesBack)
{
    ASSERT_EQ(caja(), (QList<Row>{r({"F", 71.5, "430007"}), r({"C", 5.0, "430007"}), r({"C", 20.0, "430008"})}));
    ASSERT_EQ(recibos().size(), 3);
    ASSERT_EQ(socios().value(0), r({7.0, 20.0}));
    EXPECT_EQ(commercial::deshacerFactura(dm()), QString());
    EXPECT_EQ(notas(), (QList<Row>{r({1.0, "", 0.0, ""}), r({2.0, "", 0.0, ""}), r({3.0, "", 0.0, ""}),
                                   r({5.0, "A", 3.0, "F"})}));
    EXPECT_EQ(caja(), (QList<Row>{r({"C", 20.0, "430008"})}));
    EXPECT_EQ(rows("recibos.db", {"Cliente", "Descripcion"}), (QList<Row>{r({8.0, "CUOTA ABRIL"})}));
    EXPECT_EQ(rows("pendientea.DB", {"Cliente", "Descripcion"}), (QList<Row>{r({8.0, "CUOTA ABRIL"})}));
    EXPECT_EQ(rows("cobrosa.db", {"Cliente", "Concepto"}), (QList<Row>{r({8.0, "CUOTA ABRIL"})}));
    EXPECT_EQ(socios(), (QList<Row>{r({7.0, 30.0}), r({8.0, 0.0})}));
    EXPECT_TRUE(facturas().isEmpty());
    // the counter stays; the freed notes can be invoiced again, once
    EXPECT_EQ(contadores().value(0), r({58.0, 1.0, 1.0}));
    nuevaFactura(150);
    set("Icobro1", 181.5);
    EXPECT_EQ(commercial::registrarFactura(dm(), {QStringLiteral("A1"), QStringLiteral("A2")}), QString());
    EXPECT_EQ(facturas().size(), 1);
}

TEST_P(InvoiceUndo, TheCustomersOwnReceiptWithTheSameNumberStopsIt)
{
    // the receipt itself; a pending entry typed by hand; only the collection of one paid in
    // full; each also without any text (which names no invoice either)
    const struct {
        const char *what;
        engine::Table *tabla;
        const char *texto;
        const char *valor; // nullptr: blank
    } cases[] = {
        {"receipt", dm().pena, "Descripcion", "CUOTA MAYO"},
        {"pending entry", dm().penda, "Descripcion", "CUOTA MAYO"},
        {"collection", dm().coba, "Concepto", "CUOTA MAYO"},
        {"receipt without a description", dm().pena, "Descripcion", nullptr},
        {"pending entry without a description", dm().penda, "Descripcion", nullptr},
        {"collection without a concept", dm().coba, "Concepto", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString texto = QString::fromLatin1(c.texto);
        addRow(c.tabla, {{"Cliente", 7.0}, {"Serie", "A"}, {"Factura", 57.0},
                         {c.texto, c.valor ? QVariant(QString::fromUtf8(c.valor)) : QVariant()}});
        ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 57.0}));
        const auto antes = todo();
        EXPECT_EQ(commercial::deshacerFactura(dm()),
                  QStringLiteral("Error al borrar factura\nEl cliente tiene un recibo con la misma serie y número que la factura"));
        EXPECT_EQ(todo(), antes);
        const engine::Filter suyo = engine::Filter::eq(QStringLiteral("Cliente"), 7.0)
                                    && (c.valor ? engine::Filter::eq(texto, QString::fromUtf8(c.valor))
                                                : engine::Filter::blank(texto));
        ASSERT_EQ(engine::deleteRows(dm().database(), c.tabla->tableFileName(), suyo), 1);
        c.tabla->refresh();
    }
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 57.0}));
    EXPECT_EQ(commercial::deshacerFactura(dm()), QString());
}

TEST_P(InvoiceUndo, AFailingStepLeavesEverything)
{
    // another workstation holds the member whose advance comes back last
    auto other = connect();
    engine::Table alumnos(*other, QStringLiteral("alumnos.db"));
    alumnos.open();
    ASSERT_TRUE(alumnos.locate(QStringLiteral("CODIGO"), 7.0));
    alumnos.edit();
    const auto antes = todo();
    EXPECT_EQ(commercial::deshacerFactura(dm()),
              QStringLiteral("Error al borrar factura\nRegistro está bloqueado por otro usuario"));
    EXPECT_EQ(todo(), antes);
    alumnos.cancel();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 57.0}));
    EXPECT_EQ(commercial::deshacerFactura(dm()), QString());
}

KESTROVA_ENGINES(InvoiceUndo);

} // namespace shoptest
