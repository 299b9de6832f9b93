// Booking a sales invoice over delivery notes, and undoing it: what each way of paying
// writes to the notes, the member, the cash book, the member receipts, the counters and the
// invoices; a refused or failing booking writes nothing; the undo takes only the invoice's
// own rows.

#include "invoice_fixture.h"

#include "billing/lineacaja.h"
#include "engine/bulk.h"
#include "engine/filter.h"

namespace shoptest {

// Fixture for booking invoices with registrarFactura: every table-driven case calls restart first
// so it starts from the fixture's seeded notes, members and counters, and book wraps the call so
// that each success also checks the cost it reports.
class InvoiceBooking : public InvoiceFixture {
protected:
    void restart()
    {
        // TearDown and then SetUp rebuild the fixture. Without pg(), the SQLite file is removed
        // between the two, so no rows written by the previous case can reach the next one.
        TearDown();
        if (!pg())
            QFile::remove(dir_.filePath(QStringLiteral("test.sqlite")));
        SetUp();
    }
    // Edits the single params row (first, edit, post). The cases set FACTURAA, and contadores()
    // then shows the value after the booking: counter 1 becomes 2.
    void setContador(const char *campo, double n)
    {
        dm().params->first();
        dm().params->edit();
        dm().params->field(QString::fromLatin1(campo)).setValue(n);
        dm().params->post();
    }
    // Books notes A1 and A2 by default. coste starts at -1, so a success that never writes the
    // out-parameter fails the check against 25. A refused booking returns its message and the cost
    // goes unchecked.
    QString book(const QStringList &notas = {QStringLiteral("A1"), QStringLiteral("A2")})
    {
        double coste = -1;
        const QString r = commercial::registrarFactura(dm(), notas, &coste);
        if (r.isEmpty())
            EXPECT_EQ(coste, 25);
        return r;
    }
    // Expected receipt of member 7 (ANA PEREZ) issued today, due on vto. By default it names FRA
    // Nº:A1 of series A, number 1.
    Row recibo(const QDate &vto, double total, double pendiente, const char *desc = "FRA Nº:A1", double n = 1)
    {
        return r({7.0, "ANA PEREZ", fecha, vto, QString::fromUtf8(desc), "A", n, total, pendiente});
    }
    // Expected cash-book line of a collection: type F, the concept built from series and number
    // ("COBRO FRA Nº A1 ANA PEREZ" with the defaults), the amount in debe, account 430007, and the
    // payment method fpago.
    static Row cobro(double debe, double fpago, const char *serie = "A", double n = 1)
    {
        return r({"F", QStringLiteral("COBRO FRA Nº %1%2 ANA PEREZ").arg(QString::fromLatin1(serie)).arg(n), debe,
                  "430007", "C", serie, fpago, n});
    }
};

TEST_P(InvoiceBooking, EachWayOfInvoicingWritesItsRows)
{
    // Each case sets the series counter, an explicit number or none, the advance, two paid-now
    // amounts and the method of the pending part (f3). It lists the cash rows, receipts and
    // counters to expect, the member's remaining advance, and the due-date text.
    const struct {
        const char *what;
        const char *serie;
        // Examples: with a counter of 1 and number 10 the counter ends at 11; with number 4 under
        // a counter of 6 the counter stays at 6.
        double factura; // 0: the counter's
        double contadorA;
        double anticipo, f1, i1, f2, i2, f3;
        QList<Row> caixa, recibos, contadores;
        double acuenta;
        QString vtos;
    } cases[] = {
        {"all paid", "A", 0, 1, 0, 1, 181.5, 0, 0, 0, {cobro(181.5, 1)}, {}, {r({2.0, 1.0, 1.0})}, 30, ""},
        {"part pending in instalments", "A", 0, 1, 0, 1, 81.5, 0, 0, 4, {cobro(81.5, 1)},
         {recibo(fecha.addDays(30), 50, 50), recibo(fecha.addDays(60), 50, 50)}, {r({2.0, 1.0, 1.0})}, 30,
         "10/05/2026 09/06/2026 "},
        {"nothing paid: one receipt", "A", 0, 1, 0, 1, 0, 0, 0, 0, {}, {recibo(fecha, 181.5, 181.5)},
         {r({2.0, 1.0, 1.0})}, 30, ""},
        {"advance taken", "A", 0, 1, 30, 1, 151.5, 0, 0, 0, {cobro(151.5, 1)}, {}, {r({2.0, 1.0, 1.0})}, 0, ""},
        {"card and cash", "A", 0, 1, 0, 3, 100, 1, 81.5, 0, {cobro(100, 3), cobro(81.5, 1)}, {},
         {r({2.0, 1.0, 1.0})}, 30, ""},
        {"number above the counter", "A", 10, 1, 0, 1, 181.5, 0, 0, 0, {cobro(181.5, 1, "A", 10)}, {},
         {r({11.0, 1.0, 1.0})}, 30, ""},
        {"number below the counter", "A", 4, 6, 0, 1, 181.5, 0, 0, 0, {cobro(181.5, 1, "A", 4)}, {},
         {r({6.0, 1.0, 1.0})}, 30, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database for each case, so earlier bookings cannot move the counter or take the
        // notes.
        restart();
        setContador("FACTURAA", c.contadorA);
        nuevaFactura(150, QString::fromLatin1(c.serie));
        if (c.factura)
            set("Factura", c.factura);
        // Read after any explicit number is set, so the expected rows use the number actually
        // booked, which is the counter's when factura is 0.
        const double n = dm().fcli->field(QStringLiteral("Factura")).asFloat();
        set("Anticipo", c.anticipo);
        set("Fpago1", c.f1);
        set("Icobro1", c.i1);
        set("Fpago2", c.f2);
        set("Icobro2", c.i2);
        set("Fpago3", c.f3);
        ASSERT_EQ(book(), QString());
        // A1 and A2 take the invoice's series and number with mark F. A3, another customer's note,
        // stays free. A5 keeps its earlier invoice A-3.
        EXPECT_EQ(notas(), (QList<Row>{r({1.0, "A", n, "F"}), r({2.0, "A", n, "F"}), r({3.0, "", 0.0, ""}),
                                       r({5.0, "A", 3.0, "F"})}));
        EXPECT_EQ(caixa(), c.caixa);
        EXPECT_EQ(recibos(), c.recibos);
        EXPECT_EQ(contadores(), c.contadores);
        EXPECT_EQ(socios(), (QList<Row>{r({7.0, c.acuenta}), r({8.0, 0.0})}));
        EXPECT_EQ(facturas(), (QList<Row>{r({"A", n, 7.0, 125.0, c.anticipo, c.vtos})}));
        // The first note's Fechafac becomes the booking date.
        EXPECT_EQ(rows("cabalb.DB", {"Albaran", "Fechafac"}).value(0), r({1.0, fecha}));
    }
}

TEST_P(InvoiceBooking, SeriesBCarriesNoTaxAndMovesItsOwnCounter)
{
    nuevaFactura(150, QStringLiteral("B"));
    set("Icobro1", 150.0);
    ASSERT_EQ(book(), QString());
    // Only series B's counter moves (1 to 2); A's stays at 1. The single cash line of 150 equals
    // the base, since series B adds no tax.
    EXPECT_EQ(contadores(), (QList<Row>{r({1.0, 2.0, 1.0})}));
    EXPECT_EQ(caixa(), (QList<Row>{cobro(150, 1, "B")}));
    EXPECT_EQ(notas().value(0), r({1.0, "B", 1.0, "F"}));
}

TEST_P(InvoiceBooking, ThePendingPartFallsDueOnTheMembersPayDay)
{
    // member 8 pays on the 31st: note A3 (96,80) left pending in two instalments 30 days apart
    nuevaFactura(80);
    set("Cliente", 8.0);
    set("Nombre", QStringLiteral("LUIS GIL"));
    set("Fpago3", 4.0);
    // Only A3 is passed. It belongs to member 8, which is why Cliente was set to 8 first.
    ASSERT_EQ(commercial::registrarFactura(dm(), {QStringLiteral("A3")}), QString());
    // 10 May -> 31 May; 9 June -> 31 July (June has no 31st)
    const QString fra = QString::fromUtf8("FRA Nº:A1");
    EXPECT_EQ(recibos(), (QList<Row>{r({8.0, "LUIS GIL", fecha, QDate(2026, 5, 31), fra, "A", 1.0, 48.4, 48.4}),
                                     r({8.0, "LUIS GIL", fecha, QDate(2026, 7, 31), fra, "A", 1.0, 48.4, 48.4})}));
    // Column 5 of the invoice row holds the due dates as dd/MM/yyyy, each followed by a space.
    EXPECT_EQ(facturas().value(0).v.value(5), QVariant(QStringLiteral("31/05/2026 31/07/2026 ")));
}

TEST_P(InvoiceBooking, RefusedBookingsWriteNothing)
{
    // Each refusal keeps the total consistent where it can. The advance of 30.01 goes one cent
    // over member 7's 30 and pays 151.49, so the two still add up to 181.5.
    const struct {
        const char *what;
        QStringList notas;
        double cliente, anticipo, i1, f3;
        QString motivo;
    } cases[] = {
        {"no note", {}, 7, 0, 181.5, 0, QStringLiteral("No ha seleccionado ningún albarán")},
        {"advance above what the member holds", {"A1", "A2"}, 7, 30.01, 151.49, 0, QStringLiteral("Anticipo no válido")},
        {"negative advance", {"A1", "A2"}, 7, -5, 186.5, 0, QStringLiteral("Anticipo no válido")},
        {"paid above the amount", {"A1", "A2"}, 7, 0, 200, 0, QStringLiteral("Importe de cobro no válido")},
        {"a negative payment", {"A1", "A2"}, 7, 0, -20, 0, QStringLiteral("Importe de cobro no válido")},
        {"a note already invoiced", {"A1", "A5"}, 7, 0, 181.5, 0, QStringLiteral("Albaran ya está facturado: A5")},
        {"a note that is gone", {"A1", "A9"}, 7, 0, 181.5, 0, QStringLiteral("Albaran ya está facturado: A9")},
        {"another customer's note", {"A1", "A3"}, 7, 0, 181.5, 0, QStringLiteral("El albarán A3 es de otro cliente")},
        {"paid now by a method that does not go to the cash desk", {"A1", "A2"}, 7, 0, 181.5, 0,
         QStringLiteral("Forma de pago no válida")},
        {"paid now by no method", {"A1", "A2"}, 7, 0, 181.5, -1, QStringLiteral("Forma de pago no existe")},
        {"notes of another customer", {"A1", "A2"}, 8, 0, 181.5, 0, QStringLiteral("El albarán A1 es de otro cliente")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Restarted so that no earlier case's booking or edit state carries over.
        restart();
        nuevaFactura(150);
        set("Cliente", c.cliente);
        set("Anticipo", c.anticipo);
        set("Icobro1", c.i1);
        set("Fpago3", std::max(c.f3, 0.0));
        // Only the two payment-method cases set Fpago1: 2.0 for an existing method that is not
        // paid at the cash desk, or 0 when f3 is -1. max() already turned that -1 into an empty
        // Fpago3.
        if (c.motivo.startsWith(QStringLiteral("Forma")))
            set("Fpago1", c.f3 < 0 ? 0.0 : 2.0);
        // The before/after snapshot proves a refusal writes nothing. fcli staying in Insert lets
        // the dialog correct the fields and try again.
        const auto antes = todo();
        EXPECT_EQ(book(c.notas), c.motivo);
        EXPECT_EQ(todo(), antes);
        EXPECT_EQ(dm().fcli->state(), engine::State::Insert);
    }
}

TEST_P(InvoiceBooking, ANoteWithNoInvoiceNumberAtAllIsFree)
{
    // notes written before the number was set have none stored
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 6.0}, {"Cliente", 7.0}, {"Base1", 10.0}, {"Iva1", 21.0}});
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 6.0}));
    // A null Factura on the note must count as not invoiced. The note still books as invoice 1 and
    // becomes the fifth note listed.
    ASSERT_TRUE(dm().alb->field(QStringLiteral("Factura")).isNull());
    nuevaFactura(10);
    set("Icobro1", 12.1);
    EXPECT_EQ(commercial::registrarFactura(dm(), {QStringLiteral("A6")}), QString());
    EXPECT_EQ(notas().value(4), r({6.0, "A", 1.0, "F"}));
}

TEST_P(InvoiceBooking, PendingOnACustomerWhoIsNotAMemberIsRefused)
{
    // the notes of a customer who is not (or no longer) a member
    engine::updateRows(*db_, QStringLiteral("cabalb.DB"), engine::Filter::eq(QStringLiteral("Cliente"), 7.0),
                       {{QStringLiteral("Cliente"), 99.0}});
    // The notes now belong to customer 99, who is not a member. Paying 81.5 would leave 100
    // pending in receipts, and that is refused.
    nuevaFactura(150);
    set("Cliente", 99.0);
    set("Icobro1", 81.5);
    const auto antes = todo();
    EXPECT_EQ(book(), QStringLiteral("Cliente no válido"));
    EXPECT_EQ(todo(), antes);
    // paid in full it books: no receipts to write
    set("Icobro1", 181.5);
    EXPECT_EQ(book(), QString());
    EXPECT_TRUE(recibos().isEmpty());
}

TEST_P(InvoiceBooking, ADuplicateNumberChangesNothing)
{
    // This occupies A-1 while the counter still points at 1, so the invoice insert collides.
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", 8.0}}); // booked elsewhere meanwhile
    nuevaFactura(150);
    set("Icobro1", 81.5);
    set("Anticipo", 10.0);
    set("Fpago3", 4.0);
    set("Icobro1", 71.5);
    const auto antes = todo();
    // The duplicate-key message goes through the table's handler to the asker, so registrarFactura
    // returns only a single space.
    EXPECT_EQ(book(), QStringLiteral(" ")); // told by the invoices' handler
    EXPECT_EQ(asker.told, QStringList{QString::fromUtf8("Error en la tabla FACTUCLI\rCódigo ya existe")});
    EXPECT_EQ(todo(), antes);
    EXPECT_EQ(dm().fcli->state(), engine::State::Insert); // the dialog may try again
    set("Factura", 2.0);
    EXPECT_EQ(book(), QString());
    // After number 2 is booked the counter reads 3. Two receipts cover the 100 pending, and member
    // 7 keeps 20 of the 30.
    EXPECT_EQ(contadores(), (QList<Row>{r({3.0, 1.0, 1.0})}));
    EXPECT_EQ(recibos().size(), 2);
    EXPECT_EQ(socios().value(0), r({7.0, 20.0}));
}

TEST_P(InvoiceBooking, TwoWorkstationsInvoicingOneNoteGiveOneInvoice)
{
    // the other workstation is booking an invoice of A1 and has not committed yet
    engine::ConnectionParams p = params_;
    // The second connection waits at most 200 ms for a lock.
    p.lockTimeoutMs = 200;
    engine::Database other(p, &catalog_);
    // The transaction stays open until commit, so its change to note A1 and its invoice A-7 stay
    // uncommitted and keep their locks.
    other.startTransaction();
    // The filter takes the note only while Serief is blank, the same test for "not yet invoiced";
    // exactly one row must match.
    ASSERT_EQ(engine::updateRows(other, QStringLiteral("cabalb.DB"),
                                 engine::Filter::eq(QStringLiteral("Serie"), QStringLiteral("A"))
                                     && engine::Filter::eq(QStringLiteral("Albaran"), 1.0)
                                     && engine::Filter::blank(QStringLiteral("Serief")),
                                 {{QStringLiteral("Serief"), QStringLiteral("A")},
                                  {QStringLiteral("Factura"), 7.0},
                                  {QStringLiteral("Marca"), QStringLiteral("F")}}),
              1);
    {
        // Invoice A-7 is inserted inside the same uncommitted transaction.
        engine::Table f(other, QStringLiteral("factucli.DB"));
        f.open();
        f.append();
        f.field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
        f.field(QStringLiteral("Factura")).setValue(7.0);
        f.field(QStringLiteral("Cliente")).setValue(7.0);
        f.post();
    }
    // here, the same note in invoice A-1 at the same time
    if (pg())
        db_->execDirect(QStringLiteral("SET lock_timeout = 200"));
    else
        db_->execDirect(QStringLiteral("PRAGMA busy_timeout = 200"));
    // A short timeout on this connection too, so the booking below fails on the held lock instead
    // of waiting.
    nuevaFactura(121);
    set("Icobro1", 121.0);
    // Blocked by the other transaction, the booking fails. The wording depends on the engine, so
    // only a non-empty result is checked.
    EXPECT_FALSE(book({QStringLiteral("A1")}).isEmpty());
    other.commit();
    // once the other booking is in, the note is taken
    EXPECT_EQ(book({QStringLiteral("A1")}), QStringLiteral("Albaran ya está facturado: A1"));
    // Only the other workstation's invoice A-7 exists. Note A1 carries its number, and neither
    // attempt here left a cash line.
    EXPECT_EQ(facturas(), (QList<Row>{r({"A", 7.0, 7.0, 0.0, 0.0, ""})}));
    EXPECT_EQ(notas().value(0), r({1.0, "A", 7.0, "F"}));
    EXPECT_TRUE(caixa().isEmpty());
}

// Instantiates the parameterized suite; the pg() branches above show it runs against both
// PostgreSQL and SQLite.
KESTROVA_ENGINES(InvoiceBooking);

} // namespace shoptest
