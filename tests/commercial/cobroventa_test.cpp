// Booking a counter sale: what each way of paying writes to the sale, the member's passes,
// the cash book, the pending entries, the invoice counter and the invoices; a booking that
// fails writes nothing.

#include "sale_fixture.h"
#include "billing/qstring_print.h"

#include "commercial/cobroventa.h"
#include "commercial/facturas.h"
#include "relay_desk.h"

#include <QCoreApplication>

namespace shoptest {

namespace {

// Wraps one row's values so that whole rows compare with ==. PrintTo lets gtest show a failing row
// as its values joined by "|".
struct Row {
    QList<QVariant> v;
    bool operator==(const Row &o) const { return v == o.v; }
};
void PrintTo(const Row &r, std::ostream *os)
{
    for (const QVariant &x : r.v)
        *os << x.toString().toStdString() << "|";
}

} // namespace

class SaleBooking : public SaleFixture {
protected:
    // A sale of 2 x A1 (20,00) and the pass 7 (10 x 3,00), both at 21 %: total 60,50, cost 8.
    void sell(double cliente = 1)
    {
        // The sale's lines are booked one by one, and each grabarLinea step is followed by
        // afterStep with an empty message.
        startSale();
        ASSERT_EQ(book(true, QStringLiteral("A1"), 2, 10, 21), QString());
        // The pass line is written by hand and saved through grabarLinea with an empty previous
        // line.
        lineas->append();
        lineas->field(QStringLiteral("Numlin")).setValue(++numlin);
        for (auto [f, v] : {std::pair{"Ref", QVariant("7")}, {"Cantidad", 10.0}, {"Precio", 3.0}, {"Iva", 21.0},
                            {"Pcoste", 0.0}})
            lineas->field(QString::fromLatin1(f)).setValue(v);
        ASSERT_EQ(commercial::grabarLinea(*registro, *lineas, *dm().alb, {}, true), QString());
        afterStep(QString());
        // The first line, A1, is edited to a cost of 4 and saved again with its old values from
        // LineaVenta::de. That gives the cost of 8 the header comment states (2 × 4), and the
        // invoices' Benef 50 − 8 = 42.
        lineas->first();
        lineas->edit();
        lineas->field(QStringLiteral("Pcoste")).setValue(4.0);
        ASSERT_EQ(commercial::grabarLinea(*registro, *lineas, *dm().alb, commercial::LineaVenta::de(*lineas), false),
                  QString());
        afterStep(QString());
        dm().alb->post();
        // preparaFactura fills the invoice header in fcli, and the returned sale is what
        // registrarVenta books later.
        venta = commercial::preparaFactura(dm(), commercial::costeVenta(*lineas));
        dm().fcli->field(QStringLiteral("Fpago1")).setValue(1.0); // the cashier takes cash
        // The other customer is written only into the invoice header, not into the note. The pass
        // test shows the note takes it on booking.
        if (cliente != 1) {
            dm().fcli->field(QStringLiteral("Cliente")).setValue(cliente);
            dm().fcli->field(QStringLiteral("Nombre")).setValue(QStringLiteral("ANA PEREZ"));
        }
    }
    void pay(double f1, double i1, double f2 = 1, double i2 = 0)
    {
        dm().fcli->field(QStringLiteral("Fpago1")).setValue(f1);
        dm().fcli->field(QStringLiteral("Icobro1")).setValue(i1);
        dm().fcli->field(QStringLiteral("Fpago2")).setValue(f2);
        dm().fcli->field(QStringLiteral("Icobro2")).setValue(i2);
    }
    // Reads every row of a table opened fresh on the database. Strings and floats are converted so
    // rows compare with literals such as "C" and 1.0.
    QList<Row> rows(const char *table, std::initializer_list<const char *> fields)
    {
        engine::Table t(*db_, QString::fromLatin1(table));
        t.open();
        QList<Row> out;
        for (t.first(); !t.eof(); t.next()) {
            Row r;
            for (const char *f : fields) {
                const engine::Field &x = t.field(QString::fromLatin1(f));
                r.v << (x.type() == engine::FieldType::String ? QVariant(x.asString())
                        : x.type() == engine::FieldType::Float ? QVariant(x.asFloat())
                                                               : x.value());
            }
            out << r;
        }
        return out;
    }
    QList<Row> caixa() { return rows("caixa", {"Tipo", "Concept", "Debe", "Cuenta", "Tipocta", "Serie", "Fpago", "Numero"}); }
    QList<Row> penda() { return rows("pendientea.DB", {"Cliente", "Nomcli", "Descripcion", "Factura", "Serie", "Pendiente", "Total"}); }
    QList<Row> bonos() { return rows("lalubonos.db", {"Codigo", "Codigob", "Max"}); }
    QList<Row> facturas() { return rows("factucli.DB", {"Serie", "Factura", "Cliente", "Benef", "Icobro1", "Icobro2"}); }
    QList<Row> ventas() { return rows("cabalb.DB", {"Albaran", "Cliente", "Marca", "Serief", "Factura"}); }
    double contador() { return dm().params->field(QStringLiteral("FACTURAC")).asFloat(); }
    void setContador(double n)
    {
        dm().params->edit();
        dm().params->field(QStringLiteral("FACTURAC")).setValue(n);
        dm().params->post();
    }
    static Row r(std::initializer_list<QVariant> v) { return Row{QList<QVariant>(v)}; }
    static Row caja(double debe, double fpago, double numero = 1)
    {
        return r({"F", QStringLiteral("VENTA CONTADO Nº %1").arg(numero), debe, "430001", "C", "C", fpago, numero});
    }

    commercial::VentaACobrar venta;
};

TEST_P(SaleBooking, EachWayOfPayingWritesItsRows)
{
    const double total = 60.5;
    // Cases with way 2 write no cash-book row, and any amount left unpaid becomes one pending
    // entry. In "part pending", 60.5 − 20.25 = 40.25 is pending.
    const struct {
        const char *what;
        double f1, i1, f2, i2;
        QList<Row> caixa, penda;
    } cases[] = {
        {"all by method 1", 1, total, 1, 0, {caja(total, 1)}, {}},
        {"1 + 2", 1, 20, 3, 40.5, {caja(20, 1), caja(40.5, 3)}, {}},
        {"part pending", 1, 20.25, 1, 0, {caja(20.25, 1)},
         {r({1.0, "CLIENTES CONTADO", QStringLiteral("TICKET Nº:C1"), 1.0, "C", 40.25, total})}},
        {"nothing paid", 1, 0, 1, 0, {}, {r({1.0, "CLIENTES CONTADO", QStringLiteral("TICKET Nº:C1"), 1.0, "C", total, total})}},
        {"no cash desk", 2, total, 1, 0, {}, {}},
        {"card and transfer", 3, 30, 2, 30.5, {caja(30, 3)}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh database, so rows from one case never reach the next.
        restart();
        sell();
        pay(c.f1, c.i1, c.f2, c.i2);
        EXPECT_EQ(commercial::registrarVenta(dm(), venta), QString());
        EXPECT_EQ(caixa(), c.caixa);
        EXPECT_EQ(penda(), c.penda);
        // The customer gets the pass 7 with its 10 uses, whatever the way of paying.
        EXPECT_EQ(bonos(), (QList<Row>{r({1.0, 7.0, 10.0})}));
        // Booking takes invoice C 1 and moves the counter from 1 to 2.
        EXPECT_EQ(contador(), 2);
        EXPECT_EQ(facturas(), (QList<Row>{r({"C", 1.0, 1.0, 50.0 - 8.0, c.i1, c.i2})}));
        // The note is marked "F" and points to invoice C 1.
        EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 1.0, "F", "C", 1.0})}));
        EXPECT_EQ(dm().alb->field(QStringLiteral("Marca")).asString(), QStringLiteral("F"));
    }
}

TEST_P(SaleBooking, APassHeldGetsMoreUsesAndTheInvoiceCustomerReachesTheSale)
{
    // Customer 7 already holds pass 7 with Max 5 and 3 used. Booking adds the sale's 10 to Max
    // (15) and leaves the used count as it was.
    addRow(dm().lsocbon, {{"Codigo", 7.0}, {"Codigob", 7.0}, {"Max", 5.0}, {"Utilizado", 3.0}});
    sell(7); // the customer changed in the payment dialog, in memory only
    // Before booking, the note still has customer 1 and no invoice.
    EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 1.0, "", "", 0.0})}));
    EXPECT_EQ(commercial::registrarVenta(dm(), venta), QString());
    EXPECT_EQ(rows("lalubonos.db", {"Codigo", "Codigob", "Max", "Utilizado"}), (QList<Row>{r({7.0, 7.0, 15.0, 3.0})}));
    EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 7.0, "F", "C", 1.0})}));
    EXPECT_EQ(caixa(), (QList<Row>{r({"F", "VENTA CONTADO Nº 1", 60.5, "430007", "C", "C", 1.0, 1.0})}));
}

TEST_P(SaleBooking, ASaleProposesSeriesCWithItsOwnCounter)
{
    // Series A and B have their own counters, but the sale proposes series C with FACTURAC's 9,
    // and the whole total as the first payment.
    dm().params->edit();
    dm().params->field(QStringLiteral("FACTURAA")).setValue(40.0);
    dm().params->field(QStringLiteral("FACTURAB")).setValue(70.0);
    dm().params->post();
    setContador(9);
    sell();
    EXPECT_EQ(dm().fcli->field(QStringLiteral("Serie")).asString(), QStringLiteral("C"));
    EXPECT_EQ(dm().fcli->field(QStringLiteral("Factura")).asFloat(), 9);
    EXPECT_EQ(dm().fcli->field(QStringLiteral("Icobro1")).asFloat(), 60.5);
}

TEST_P(SaleBooking, ANumberAboveTheCounterMovesItALowerOneLeavesIt)
{
    // With the counter at 5, a typed 10 moves it to 11, while a typed 3 leaves it at 5.
    for (const auto &[typed, counterAfter] : {std::pair{10.0, 11.0}, std::pair{3.0, 5.0}}) {
        restart();
        setContador(5);
        sell();
        dm().fcli->field(QStringLiteral("Factura")).setValue(typed);
        EXPECT_EQ(commercial::registrarVenta(dm(), venta), QString());
        EXPECT_EQ(contador(), counterAfter) << typed;
        EXPECT_EQ(penda().size(), 0);
    }
}

TEST_P(SaleBooking, WrongAmountsOrADuplicateNumberWriteNothing)
{
    // Invoice C 1 already exists, so the sale's proposed number is taken.
    addRow(dm().fcli, {{"Serie", "C"}, {"Factura", 1.0}, {"Cliente", 9.0}}); // already taken
    sell();
    pay(1, 61); // more than the total
    EXPECT_EQ(commercial::registrarVenta(dm(), venta), QStringLiteral("Importe de cobro no válido"));
    pay(1, 80.5, 3, -20); // adds up, but hands money back on an amount owed
    EXPECT_EQ(commercial::registrarVenta(dm(), venta), QStringLiteral("Importe de cobro no válido"));
    pay(1, -10); // the rest would be owed: more than the sale
    EXPECT_EQ(commercial::registrarVenta(dm(), venta), QStringLiteral("Importe de cobro no válido"));
    // Each refused amount leaves the header still being inserted.
    EXPECT_EQ(dm().fcli->state(), engine::State::Insert);
    // The amounts now add up, so the only thing left to refuse is the duplicate number.
    pay(1, 30, 3, 30.5);
    const QList<Row> invoicesBefore = facturas();
    EXPECT_FALSE(commercial::registrarVenta(dm(), venta).isEmpty());
    EXPECT_EQ(dm().fcli->state(), engine::State::Insert); // the dialog may try again
    EXPECT_EQ(facturas(), invoicesBefore);
    EXPECT_TRUE(caixa().isEmpty());
    EXPECT_TRUE(penda().isEmpty());
    EXPECT_TRUE(bonos().isEmpty());
    EXPECT_EQ(contador(), 1);
    EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 1.0, "", "", 0.0})}));
    EXPECT_NE(dm().alb->field(QStringLiteral("Marca")).asString(), QStringLiteral("F"));
    // another number books it
    dm().fcli->field(QStringLiteral("Factura")).setValue(2.0);
    // With number 2 the sale books: two cash rows (ways 1 and 3) and the counter moves to 3.
    EXPECT_EQ(commercial::registrarVenta(dm(), venta), QString());
    EXPECT_EQ(caixa().size(), 2);
    EXPECT_EQ(contador(), 3);
}

TEST_P(SaleBooking, UndoingTheSalesInvoiceTakesItsTicketEntryAndCashLineThePassesStay)
{
    sell();
    pay(1, 20.25);
    ASSERT_EQ(commercial::registrarVenta(dm(), venta), QString());
    ASSERT_EQ(penda().size(), 1);
    // The sale's invoice has to be current in fcli before it is undone.
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("C"), 1.0}));
    EXPECT_EQ(commercial::deshacerFactura(dm()), QString());
    EXPECT_TRUE(facturas().isEmpty());
    EXPECT_TRUE(caixa().isEmpty());
    EXPECT_TRUE(penda().isEmpty());
    // The passes written by the booking stay after the undo.
    EXPECT_EQ(bonos(), (QList<Row>{r({1.0, 7.0, 10.0})}));
    EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 1.0, "", "", 0.0})}));
    // The undo does not move the counter back.
    EXPECT_EQ(contador(), 2);
}

// The payment books the sale's own note, read by its key under its lock. Deleted or invoiced
// at another desk after the lines were typed, nothing is booked (no invoice, cash line,
// pending entry, pass, stock or counter) and the payment can be tried again; with the header
// moved onto another sale of the counter, the note invoiced is still the sale's own.
TEST_P(SaleBooking, ThePaymentBooksItsOwnNoteOrNothing)
{
    enum class Meanwhile { Deleted, Invoiced, HeaderMoved };
    // A second sale in hand at another desk, which has to be left as it is in every case.
    const Row otra = r({2.0, 1.0, "", "", 0.0}); // another desk's sale in hand
    const struct {
        const char *what;
        Meanwhile meanwhile;
        QString told;
        QList<Row> ventas;
    } cases[] = {
        {"deleted elsewhere, the header read again", Meanwhile::Deleted,
         QStringLiteral("La venta C 1 ya no existe: se ha borrado en otro puesto. No se ha cobrado."), {otra}},
        {"invoiced elsewhere", Meanwhile::Invoiced,
         QStringLiteral("La venta C 1 ya está facturada en otro puesto. No se ha cobrado."),
         {r({1.0, 1.0, "F", "A", 9.0}), otra}},
        {"the header on another sale", Meanwhile::HeaderMoved, QString(), {r({1.0, 1.0, "F", "C", 1.0}), otra}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        sell();
        pay(1, 20.25); // part in cash, the rest pending: every kind of row would be written
        // Another desk's sale is put in hand before the change made elsewhere in each case.
        otraVentaEnCurso(2);
        if (c.meanwhile == Meanwhile::Invoiced)
            ventaFacturadaFuera(1);
        if (c.meanwhile == Meanwhile::Deleted) {
            ventaBorradaFuera(1);
            dm().alb->refresh(); // the header now stands on the row in its place
        }
        if (c.meanwhile == Meanwhile::HeaderMoved)
            ASSERT_TRUE(dm().alb->findKey({QStringLiteral("C"), 2.0}));
        // A refused payment is tried twice, to show that the retry is refused as well and writes
        // nothing. A booking that succeeds is tried once.
        for (int intento = 0; intento < (c.told.isEmpty() ? 1 : 2); ++intento) {
            EXPECT_EQ(commercial::registrarVenta(dm(), venta), c.told) << "attempt " << intento;
            EXPECT_EQ(ventas(), c.ventas);
            EXPECT_EQ(stock(QStringLiteral("A1")), 8);
            if (c.told.isEmpty())
                continue;
            EXPECT_EQ(dm().fcli->state(), engine::State::Insert) << "the payment may be tried again";
            EXPECT_TRUE(facturas().isEmpty());
            EXPECT_TRUE(caixa().isEmpty());
            EXPECT_TRUE(penda().isEmpty());
            EXPECT_TRUE(bonos().isEmpty());
            EXPECT_EQ(contador(), 1);
        }
        if (!c.told.isEmpty()) {
            // The insert is cancelled so that the next case's restart begins without an open
            // header.
            dm().fcli->cancel();
            continue;
        }
        EXPECT_EQ(facturas(), (QList<Row>{r({"C", 1.0, 1.0, 50.0 - 8.0, 20.25, 0.0})}));
        EXPECT_EQ(caixa(), (QList<Row>{caja(20.25, 1)}));
        EXPECT_EQ(penda().size(), 1);
        EXPECT_EQ(bonos(), (QList<Row>{r({1.0, 7.0, 10.0})}));
        EXPECT_EQ(contador(), 2);
        // Although the header was moved onto sale 2, it stands on the booked note 1 afterwards.
        EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 1) << "the header shows the sale booked";
        EXPECT_EQ(dm().alb->field(QStringLiteral("Marca")).asString(), QStringLiteral("F"));
    }
}

TEST(SaleAmounts, TheTicketDescriptionOfAPendingEntry)
{
    // Leading spaces of the series are dropped from the description.
    EXPECT_EQ(commercial::descripcionTicket(QStringLiteral("C"), 12), QStringLiteral("TICKET Nº:C12"));
    EXPECT_EQ(commercial::descripcionTicket(QStringLiteral("  C"), 7), QStringLiteral("TICKET Nº:C7"));
}

KESTROVA_ENGINES(SaleBooking);

// The counter sale charged at a desk whose answers can be lost on the way back.
class SaleLostAnswer : public SaleBooking {
protected:
    // Needs a server connection, and skips without one. The desk is opened on the fixture's
    // parameters, the headers are limited to series C, and the line register is rebuilt on the
    // desk's database.
    void SetUp() override
    {
        SaleBooking::SetUp();
        if (IsSkipped() || !db_)
            return;
        if (!pg())
            GTEST_SKIP() << "a server connection";
        desk.open(params_, &catalog_, dm_);
        dm().alb->setRange({QStringLiteral("C")}, {QStringLiteral("C")});
        registro = std::make_unique<commercial::RegistroLineas>(*desk.db);
    }
    void TearDown() override
    {
        // Lines and register are released before the desk is closed, since the register was built
        // on the desk's database.
        lineas.reset();
        registro.reset();
        desk.close(dm_);
        SaleBooking::TearDown();
    }
    RelayDesk desk;
};

// The answer to the payment's commit is lost and the server cannot tell yet: the cashier is
// told so, then that it was charged; Aceptar again says it was charged here, and nothing is
// charged twice.
TEST_P(SaleLostAnswer, APaymentInDoubtIsToldItsOutcomeAndASecondAttemptSaysItWasChargedHere)
{
    sell();
    pay(1, 60.5);
    // The commit goes through but its answer is cut, and the server cannot be reached to tell the
    // outcome.
    desk.road->arm(testutil::CommitCut::Cut::AfterCommit);
    desk.road->setReachable(false);
    // The sale is not marked lost while its outcome is still unknown.
    EXPECT_EQ(commercial::registrarVenta(dm(), venta), desk.noSeSabe(QStringLiteral("el cobro de la venta C 1")));
    EXPECT_FALSE(venta.perdida);
    // Once the road settles, processing events delivers the later message that the payment was
    // saved.
    ASSERT_TRUE(desk.road->settle(*desk.db));
    QCoreApplication::processEvents();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("El cobro de la venta C 1 se ha guardado. Su factura es la C 1.")});
    // A second Aceptar is refused with the saved outcome and marks the sale lost, so it cannot be
    // charged again.
    EXPECT_EQ(commercial::registrarVenta(dm(), venta),
              QStringLiteral("El cobro de la venta C 1 ya se ha guardado en este puesto. No se ha vuelto a cobrar."));
    EXPECT_TRUE(venta.perdida) << "nothing of the sale is left to charge";
    EXPECT_EQ(caixa(), (QList<Row>{caja(60.5, 1)})) << "charged once";
    EXPECT_EQ(facturas(), (QList<Row>{r({"C", 1.0, 1.0, 50.0 - 8.0, 60.5, 0.0})}));
    EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 1.0, "F", "C", 1.0})}));
}

// With the server gone the cashier reads that the sale was not charged, then why.
TEST_P(SaleLostAnswer, WithTheServerGoneThePaymentSaysTheSaleWasNotCharged)
{
    sell();
    pay(1, 60.5);
    // With the server gone, the message starts by saying the sale was not charged and then gives
    // the cause.
    desk.road->goAway();
    const QString told = commercial::registrarVenta(dm(), venta);
    EXPECT_TRUE(told.startsWith(QStringLiteral("No se ha cobrado la venta C 1.\nNo hay conexión con el servidor")))
        << told.toStdString();
    EXPECT_TRUE(facturas().isEmpty());
    EXPECT_TRUE(caixa().isEmpty());
    EXPECT_EQ(ventas(), (QList<Row>{r({1.0, 1.0, "", "", 0.0})}));
}

KESTROVA_ENGINES(SaleLostAnswer);

} // namespace shoptest
