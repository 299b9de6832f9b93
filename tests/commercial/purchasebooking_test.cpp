// Bookings of purchase delivery notes: lines saved and deleted, notes deleted.

#include "purchase_fixture.h"
#include "relay_desk.h"

#include <QCoreApplication>

#include <QDate>

using namespace commercial;
using namespace shoptest;
using engine::State;

namespace {

using PurchaseBooking = PurchaseFixture;

TEST_P(PurchaseBooking, TheAverageCostWeighsTheStockThereIsOrTakesThePurchasesOwn)
{
    // Stock that is positive and stays positive is weighed with the purchase: 10 at 5.00 plus
    // 70.00 for 10 gives 120 / 20 = 6.00, and 1 at 1.00 plus 1.00 for 2 gives 2 / 3. When the
    // stock is zero or below, or the purchase leaves none, the line's own cost is used; with
    // nothing bought on a positive stock the old average stays.
    const struct {
        double stock, pcostem, cantidad, importe, pcoste, expected;
        const char *why;
    } cases[] = {
        {10, 5.00, 10, 70.00, 7.00, 6.00, "(50 + 70) / 20"},
        {3, 1.00, 0, 0.00, 4.00, 1.00, "nothing bought weighs nothing"},
        {1, 1.00, 2, 1.00, 0.50, 0.67, "2 / 3 to the cent"},
        {-5, 9.00, 5, 35.00, 7.00, 7.00, "no stock: the line's own cost"},
        {-8, 10.00, 5, 10.00, 2.00, 2.00, "sold below zero: not (-80 + 10) / -3"},
        {0, 3.00, 4, 10.00, 2.50, 2.50, "no stock at all"},
        {0, 3.00, 0, 0.00, 2.50, 2.50, "no stock and no quantity: the cost typed"},
        {5, 2.00, -5, -10.00, 2.00, 2.00, "a return that empties the stock keeps the line's cost"},
    };
    // EXPECT_DOUBLE_EQ against 0.67 only passes if the result is rounded to the cent, not merely
    // close to 2 / 3.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(costeMedio(c.stock, c.pcostem, c.cantidad, c.importe, c.pcoste), c.expected) << c.why;
}

TEST_P(PurchaseBooking, ANewLineMovesStockOrdersAndCostsByTheNotesFlags)
{
    // Stock moves by the quantity only when the note's Stock flag and the article's Cstock are
    // both set; pending orders drop by the quantity, never below zero, only when Pedidos is set as
    // well. The average cost moves in every case: stock 4 at 1.00 plus 5 at 3.00 gives 19 / 9 =
    // 2.11, even where the stock itself stays 4.
    const struct {
        double stock, pcostem, pedipr;
        const char *cstock;
        bool notaStock, pedidos;
        double cantidad, pcoste;
        double stockAfter, pcostemAfter, pediprAfter;
        const char *why;
    } cases[] = {
        {10, 5.00, 0, "S", true, false, 10, 7.00, 20, 6.00, 0, "stock 10 at 5.00 plus 10 at 7.00"},
        {-5, 9.00, 0, "S", true, false, 5, 7.00, 0, 7.00, 0, "stock -5 plus 5: the line's cost"},
        {-8, 10.00, 0, "S", true, false, 5, 2.00, -3, 2.00, 0, "stock -8 plus 5 costing 10.00"},
        {4, 1.00, 2, "S", true, true, 5, 1.00, 9, 1.00, 0, "orders 2 minus 5 stop at 0"},
        {4, 1.00, 9, "S", true, true, 5, 1.00, 9, 1.00, 4, "orders 9 minus 5"},
        {4, 1.00, 9, "S", true, false, 5, 1.00, 9, 1.00, 9, "orders not settled without Pedidos"},
        {4, 1.00, 9, "N", true, true, 5, 3.00, 4, 2.11, 9, "an article without stock control keeps it"},
        {4, 1.00, 9, "S", false, true, 5, 3.00, 4, 2.11, 9, "a note without Actualizar stock moves none"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets its own article R<n> and note A<n>, so no case's booking touches the next
        // one's rows.
        const QByteArray ref = "R" + QByteArray::number(++n);
        articulo({ref.constData(), c.stock, c.pcostem, c.pedipr, c.cstock, 1.00, 0});
        nota(c.notaStock, c.pedidos, QDate(2026, 5, 10), QStringLiteral("A%1").arg(n));
        ASSERT_TRUE(nuevaLinea(ref.constData(), c.cantidad, 1.00, 0, c.pcoste));
        EXPECT_EQ(art(ref.constData(), "Stock"), c.stockAfter);
        EXPECT_EQ(art(ref.constData(), "Pcostem"), c.pcostemAfter);
        EXPECT_EQ(art(ref.constData(), "Pedipr"), c.pediprAfter);
        EXPECT_EQ(art(ref.constData(), "Upcoste"), c.pcoste) << "last cost";
        EXPECT_EQ(dm().com->state(), State::Edit) << "the note stays in edit";
        // Cancelling the edit that the booking left open returns com to browsing before the next
        // case's note is added.
        dm().com->cancel();
    }
}

TEST_P(PurchaseBooking, TheSalePriceChangesOnlyWithTheAnswerGivenBeforeTheBooking)
{
    articulo({"CAM", 10, 5.00, 0, "S", 10.00, 6.00});
    precioProveedor("CAM", 9.50, 20, 7.60);
    nota(true, false);
    engine::Table *l = dm().lcom;
    l->append();
    l->field(QStringLiteral("Numlin")).setValue(1.0);
    linea("CAM", 10, 9.50, 20, 7.60, 21);
    // A single AlbaranCompra serves both the question and the booking, so the figures asked about
    // are the ones booked.
    AlbaranCompra albaran(*dm().com, *l);
    const auto pregunta = albaran.preguntaPvp({});
    ASSERT_TRUE(pregunta.has_value()) << "10.00 is not 9.50";
    EXPECT_EQ(pregunta->pventa, 10.00);
    EXPECT_EQ(pregunta->nuevoPventa, 9.50);
    // The question carries the stored figures next to those this line would book: stock 10 + 10 =
    // 20, and last cost 7.60 from the line's Pcoste.
    EXPECT_EQ(pregunta->upcoste, 6.00);
    EXPECT_EQ(pregunta->nuevoUpcoste, 7.60);
    EXPECT_EQ(pregunta->stock, 10);
    EXPECT_EQ(pregunta->nuevoStock, 20);
    EXPECT_EQ(pregunta->nuevoPcostem, 6.30) << "(50 + 76) / 20";
    // The price given answers the question: 9.90 becomes the sale price.
    ASSERT_TRUE(albaran.grabarLinea({}, 9.90));
    EXPECT_EQ(art("CAM", "Pventa"), 9.90) << "the price typed in the question";
    EXPECT_EQ(art("CAM", "Pcostem"), 6.30) << "the question's figure is the booking's";

    // the same price: nothing to ask
    l->edit();
    // The line as booked, taken before its price is changed, goes to each question below.
    const LineaAnterior antes = lineaAnterior(*l);
    l->field(QStringLiteral("Precio")).setValue(9.90);
    // With the line's price at 9.90, the sale price just set, there is nothing to ask.
    EXPECT_FALSE(albaran.preguntaPvp(antes).has_value());
    // "No cambiar" keeps the sale price
    l->field(QStringLiteral("Precio")).setValue(8.00);
    EXPECT_TRUE(albaran.preguntaPvp(antes).has_value());
    // Booking with no answer leaves the sale price at 9.90 even though a question was due.
    ASSERT_TRUE(albaran.grabarLinea(antes, std::nullopt));
    EXPECT_EQ(art("CAM", "Pventa"), 9.90);
}

TEST_P(PurchaseBooking, ChangingALineUndoesWhatItBookedBefore)
{
    articulo({"A", 10, 1.00, 0});
    articulo({"B", 0, 0, 0});
    nota(true, false);
    ASSERT_TRUE(nuevaLinea("A", 4, 1.00, 0, 1.00));
    EXPECT_EQ(art("A", "Stock"), 14);
    // Reopening the line takes its 4 units out and puts 6 in, a net move of +2 on the 14 booked;
    // Base1 then holds only the new 6 x 1.00.
    ASSERT_TRUE(cambiarLinea(1, "A", 6, 1.00, 0, 1.00));
    EXPECT_EQ(art("A", "Stock"), 16) << "4 -> 6 units raise the stock by 2";
    EXPECT_EQ(stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("A1")}, "Base1").toDouble(), 6.00)
        << "the old amount out, the new one in";

    // Switching the article gives A's 6 back, down to its starting 10, and books 6 on B; the line
    // count stays 1 because the row is changed, not added.
    ASSERT_TRUE(cambiarLinea(1, "B", 6, 1.00, 0, 1.00));
    EXPECT_EQ(art("A", "Stock"), 10) << "the old article gives its units back";
    EXPECT_EQ(art("B", "Stock"), 6) << "the new one takes them";
    EXPECT_EQ(lineas(), 1);
}

TEST_P(PurchaseBooking, AnUnchangedLineMovesNothingButItsBases)
{
    articulo({"A", 10, 1.00, 0});
    nota(true, false);
    ASSERT_TRUE(nuevaLinea("A", 4, 2.00, 0, 2.00));
    // the supplier's row and the article change meanwhile
    {
        // The supplier row's cost is changed directly, outside any booking, before the line is
        // reopened.
        engine::Table t(*db_, QStringLiteral("artprov"));
        t.open();
        ASSERT_TRUE(t.findKey({QStringLiteral("A"), 7.0}));
        t.edit();
        t.field(QStringLiteral("Pcoste")).setValue(1.23);
        t.post();
    }
    const double stock = art("A", "Stock"), pcostem = art("A", "Pcostem");
    engine::Table *l = dm().lcom;
    l->edit();
    const LineaAnterior antes = lineaAnterior(*l);
    // Only the description changes, so there is no price to ask about, and stock, average cost and
    // the supplier row stay as found; the base is taken out and put back, ending at 4 x 2.00 =
    // 8.00.
    l->field(QStringLiteral("Concepto")).setValue(QStringLiteral("OTRO TEXTO"));
    EXPECT_FALSE(AlbaranCompra(*dm().com, *l).preguntaPvp(antes).has_value());
    ASSERT_TRUE(AlbaranCompra(*dm().com, *l).grabarLinea(antes));
    EXPECT_EQ(art("A", "Stock"), stock);
    EXPECT_EQ(art("A", "Pcostem"), pcostem);
    EXPECT_EQ(artp("A", "Pcoste").toDouble(), 1.23);
    EXPECT_EQ(base(1), 8.00) << "taken out and put back once";
}

TEST_P(PurchaseBooking, TheSupplierRowFollowsTheLatestPurchaseOnly)
{
    articulo({"A", 0, 0, 0});
    articulo({"N", 0, 0, 0});
    // The supplier row is dated 1 June and the note 1 May, so the booking treats the note as older
    // and leaves price and Refp alone.
    precioProveedor("A", 5.00, 0, 5.00, QDate(2026, 6, 1), QStringLiteral("OLD"));
    nota(true, false, QDate(2026, 5, 1));
    ASSERT_TRUE(nuevaLinea("A", 2, 4.00, 10, 3.60));
    EXPECT_EQ(artp("A", "Pventa").toDouble(), 5.00) << "an older purchase leaves the row";
    EXPECT_EQ(artp("A", "Refp").toString(), QStringLiteral("OLD"));
    EXPECT_EQ(art("A", "Stock"), 2) << "but moves stock";
    EXPECT_EQ(art("A", "Upcoste"), 3.60) << "and costs";

    const QString refp = QStringLiteral("ABCDEFGHIJKLMNO"); // 15 characters
    // Article N has no supplier row, so the booking adds one from the line: price 4.00, discount
    // 10, cost 3.60 and the note's date.
    ASSERT_TRUE(nuevaLinea("N", 1, 4.00, 10, 3.60, 21, std::nullopt, refp));
    EXPECT_EQ(artp("N", "Pventa").toDouble(), 4.00) << "no row: one is added";
    EXPECT_EQ(artp("N", "Dto").toDouble(), 10);
    EXPECT_EQ(artp("N", "Pcoste").toDouble(), 3.60);
    EXPECT_EQ(artp("N", "Ultcompra").toDate(), QDate(2026, 5, 1));
    // Booking the line a second time must keep all 15 characters of Refp on both the supplier row
    // and the line.
    ASSERT_TRUE(cambiarLinea(2, "N", 3, 4.00, 10, 3.60));
    EXPECT_EQ(artp("N", "Refp").toString(), refp) << "saved twice, never cut";
    EXPECT_EQ(stored(QStringLiteral("lincom.db"), {7.0, QStringLiteral("A1"), 2.0}, "Refp").toString(), refp);

    // a later purchase updates the row
    dm().com->cancel();
    // The row is dated 1 April, older than the note's 1 May, so this purchase rewrites it.
    precioProveedor("B", 1.00, 0, 1.00, QDate(2026, 4, 1));
    articulo({"B", 0, 0, 0});
    nota(true, false, QDate(2026, 5, 1), QStringLiteral("A2"));
    ASSERT_TRUE(nuevaLinea("B", 1, 2.00, 0, 2.00, 21, std::nullopt, QStringLiteral("NEW")));
    EXPECT_EQ(artp("B", "Pventa").toDouble(), 2.00);
    EXPECT_EQ(artp("B", "Ultcompra").toDate(), QDate(2026, 5, 1));
    EXPECT_EQ(artp("B", "Refp").toString(), QStringLiteral("NEW"));
}

TEST_P(PurchaseBooking, AmountsGoToTheFirstBandOfTheNotesOwnRate)
{
    articulo({"A", 0, 0, 0});
    nota(true, false);
    // 2 x 5.00 at 21% goes to Base1 and 1 x 3.00 at 10% to Base2, following the note's Iva1 and
    // Iva2; Base3 at 4% stays 0.
    ASSERT_TRUE(nuevaLinea("A", 2, 5.00, 0, 5.00, 21));
    ASSERT_TRUE(nuevaLinea("A", 1, 3.00, 0, 3.00, 10));
    EXPECT_EQ(base(1), 10.00);
    EXPECT_EQ(base(2), 3.00);
    EXPECT_EQ(base(3), 0.00);

    // a rate the note does not have is refused and writes nothing
    const double stock = art("A", "Stock");
    // 7% is none of the note's 21, 10 or 4, so the line is refused with a message and left in
    // insert as typed.
    EXPECT_FALSE(nuevaLinea("A", 1, 3.00, 0, 3.00, 7));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Tipo de IVA no válido"));
    EXPECT_EQ(dm().lcom->state(), State::Insert) << "the line as typed";
    EXPECT_EQ(art("A", "Stock"), stock);
    EXPECT_EQ(lineas(), 2);
    dm().lcom->cancel();

    // deleting the line at 21 lowers only the first base
    ASSERT_TRUE(dm().lcom->locate(QStringLiteral("Numlin"), 1.0));
    ASSERT_TRUE(AlbaranCompra(*dm().com, *dm().lcom).borrarLinea());
    EXPECT_EQ(base(1), 0.00);
    EXPECT_EQ(base(2), 3.00);
    EXPECT_EQ(dm().com->state(), State::Edit);
}

TEST_P(PurchaseBooking, AFailingStepLeavesEverythingAsItWas)
{
    articulo({"A", 10, 5.00, 0});
    precioProveedor("A", 5.00, 0, 5.00);
    nota(true, false);
    ASSERT_TRUE(nuevaLinea("A", 1, 5.00, 0, 5.00));
    // another workstation holds the supplier's price row
    auto other = connect();
    engine::Table held(*other, QStringLiteral("artprov"));
    held.open();
    ASSERT_TRUE(held.findKey({QStringLiteral("A"), 7.0}));
    held.edit();

    asker.told.clear();
    EXPECT_FALSE(nuevaLinea("A", 4, 7.00, 0, 7.00));
    ASSERT_FALSE(asker.told.isEmpty());
    EXPECT_TRUE(asker.told.first().startsWith(QStringLiteral("error al grabar linea"))) << asker.told.first().toStdString();
    // Stock 11 is the starting 10 plus the first line's 1; the failed line's 4 are gone.
    EXPECT_EQ(art("A", "Stock"), 11) << "the article's post is rolled back";
    EXPECT_EQ(art("A", "Upcoste"), 5.00);
    EXPECT_EQ(base(1), 5.00);
    EXPECT_EQ(lineas(), 1);
    engine::Table *l = dm().lcom;
    EXPECT_EQ(l->state(), State::Insert) << "the line is still being typed";
    EXPECT_EQ(l->field(QStringLiteral("Cantidad")).asFloat(), 4);
    EXPECT_EQ(l->field(QStringLiteral("Numlin")).asFloat(), 2);
    EXPECT_EQ(dm().com->state(), State::Edit);
    // The note's buffer still shows Base1 at 5.00, so the retry below does not add the amount
    // twice.
    EXPECT_EQ(dm().com->field(QStringLiteral("Base1")).asFloat(), 5.00) << "the note's buffer without the new amount";

    // once the row is free the same line books
    held.cancel();
    // The same buffer books once the row is free: stock 11 + 4 = 15 and Base1 5.00 + 4 x 7.00 =
    // 33.00.
    ASSERT_TRUE(AlbaranCompra(*dm().com, *l).grabarLinea({}));
    EXPECT_EQ(art("A", "Stock"), 15);
    EXPECT_EQ(base(1), 33.00);
}

// One booking kept for the lines of a note, as the bench and a note's dialog book them: what
// another workstation changes between two lines is what the next line finds.
TEST_P(PurchaseBooking, ABookingKeptForManyLinesReadsItsRowsAgainEachLine)
{
    articulo({"A", 10, 5.00, 0});
    precioProveedor("A", 5.00, 0, 5.00, QDate(2026, 5, 1), QStringLiteral("P1"));
    nota(true, false); // dated 10/05/2026
    engine::Table *l = dm().lcom;
    // One AlbaranCompra books every line below; nueva() appends the next numbered line of article
    // A at price and cost pcoste and books it with no previous values.
    AlbaranCompra albaran(*dm().com, *l);
    int numlin = 0;
    auto nueva = [&](double cantidad, double pcoste, const char *refp) {
        l->append();
        l->field(QStringLiteral("Numlin")).setValue(double(++numlin));
        linea("A", cantidad, pcoste, 0, pcoste, 21, QString::fromLatin1(refp));
        return albaran.grabarLinea({});
    };
    // Stock 10 at 5.00 plus 10 at 7.00 gives 20 at (50 + 70) / 20 = 6.00.
    ASSERT_TRUE(nueva(10, 7.00, "P1"));
    EXPECT_EQ(art("A", "Stock"), 20);
    EXPECT_EQ(art("A", "Pcostem"), 6.00);

    auto other = connect();
    engine::Table a(*other, QStringLiteral("articulo.DB"));
    a.open();
    ASSERT_TRUE(a.findKey({QStringLiteral("A")}));
    a.edit();
    a.field(QStringLiteral("Stock")).setValue(30.0);
    a.field(QStringLiteral("Pcostem")).setValue(2.00);
    a.post();
    // The other desk set stock 30 at 2.00, and the booking reads it afresh: 30 + 10 = 40, at (60 +
    // 60) / 40 = 3.00.
    ASSERT_TRUE(nueva(10, 6.00, "P2"));
    EXPECT_EQ(art("A", "Stock"), 40) << "the other desk's stock plus the line";
    EXPECT_EQ(art("A", "Pcostem"), 3.00) << "(30 x 2.00 + 60.00) / 40";
    EXPECT_EQ(artp("A", "Refp").toString(), QStringLiteral("P2"));

    // the other desk books a later purchase on the supplier's row: the next line leaves it
    engine::Table p(*other, QStringLiteral("artprov"));
    p.open();
    ASSERT_TRUE(p.findKey({QStringLiteral("A"), 7.0}));
    p.edit();
    p.field(QStringLiteral("Ultcompra")).setValue(QDate(2026, 6, 1));
    p.post();
    // The row now carries 1 June, later than the note's 10 May, so this line leaves Refp at P2 but
    // still adds 1 to stock.
    ASSERT_TRUE(nueva(1, 6.00, "P3"));
    EXPECT_EQ(artp("A", "Refp").toString(), QStringLiteral("P2"));
    EXPECT_EQ(art("A", "Stock"), 41);

    // and deletes it: the next line adds the row again
    ASSERT_TRUE(p.findKey({QStringLiteral("A"), 7.0}));
    p.remove();
    // With the row gone, the booking adds it again from the line.
    ASSERT_TRUE(nueva(1, 4.00, "P4"));
    EXPECT_EQ(artp("A", "Refp").toString(), QStringLiteral("P4"));
    EXPECT_EQ(artp("A", "Pcoste").toDouble(), 4.00);

    // a line that fails while the other desk holds the article leaves the booking usable
    ASSERT_TRUE(a.findKey({QStringLiteral("A")}));
    a.edit();
    asker.told.clear();
    // The held article makes this line fail; stock stays at 42, the 41 plus the P4 line's 1.
    EXPECT_FALSE(nueva(2, 4.00, "P5"));
    EXPECT_EQ(art("A", "Stock"), 42);
    a.cancel();
    // After release, the same object and buffer book the line: 42 + 2 = 44, with five lines stored
    // in all.
    ASSERT_TRUE(albaran.grabarLinea({}));
    EXPECT_EQ(art("A", "Stock"), 44);
    EXPECT_EQ(artp("A", "Refp").toString(), QStringLiteral("P5"));
    EXPECT_EQ(lineas(), 5);
}

// Deleting a line or a whole note by the note's flags and the article's stock control.
TEST_P(PurchaseBooking, DeletesGiveTheStockBackByTheTable)
{
    // Each case books a line of 5 and a line of 2, then sets the article to stock 12 and orders 3
    // before deleting. Stock goes back only when the note's Stock flag and Cstock are both set:
    // deleting the line of 5 leaves 12 - 5 = 7 and, with Pedidos, orders 3 + 5 = 8; deleting the
    // whole note leaves 12 - 7 = 5 and orders 3 + 7 = 10. Orders never move where stock does not.
    const struct {
        bool nota; // the whole note, else the line of 5
        bool notaStock;
        const char *cstock;
        bool pedidos;
        double stock, pedipr;
    } cases[] = {
        // one line of 5 and one of 2 of the same article; stock 12, orders 3
        {false, true, "S", true, 7, 8},   {false, true, "S", false, 7, 3},  {false, true, "N", true, 12, 3},
        {false, true, "N", false, 12, 3}, {false, false, "S", true, 12, 3}, {false, false, "S", false, 12, 3},
        {false, false, "N", true, 12, 3}, {false, false, "N", false, 12, 3},
        {true, true, "S", true, 5, 10},   {true, true, "S", false, 5, 3},   {true, true, "N", true, 12, 3},
        {true, true, "N", false, 12, 3},  {true, false, "S", true, 12, 3},  {true, false, "S", false, 12, 3},
        {true, false, "N", true, 12, 3},  {true, false, "N", false, 12, 3},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString albaran = QStringLiteral("D%1").arg(++n);
        SCOPED_TRACE(QStringLiteral("%1 Stock %2 Cstock %3 Pedidos %4")
                         .arg(c.nota ? QStringLiteral("note") : QStringLiteral("line"))
                         .arg(c.notaStock)
                         .arg(QString::fromLatin1(c.cstock))
                         .arg(c.pedidos)
                         .toStdString());
        const QByteArray ref = "X" + QByteArray::number(n);
        articulo({ref.constData(), 0, 0, 0, c.cstock});
        nota(c.notaStock, c.pedidos, QDate(2026, 5, 10), albaran);
        ASSERT_TRUE(nuevaLinea(ref.constData(), 5, 1.00, 0, 1.00));
        ASSERT_TRUE(nuevaLinea(ref.constData(), 2, 1.00, 0, 1.00));
        // the stock and orders the article has when the note is deleted
        {
            // Set directly in the table, so the expected figures start from known values and not
            // from what the bookings left.
            engine::Table t(*db_, QStringLiteral("articulo.DB"));
            t.open();
            ASSERT_TRUE(t.findKey({QString::fromLatin1(ref)}));
            t.edit();
            t.field(QStringLiteral("Stock")).setValue(12.0);
            t.field(QStringLiteral("Pedipr")).setValue(3.0);
            t.post();
        }
        AlbaranCompra albaranCompra(*dm().com, *dm().lcom);
        if (c.nota) {
            // com leaves edit and is placed on the note before the whole-note delete.
            dm().com->cancel();
            ASSERT_TRUE(dm().com->findKey({7.0, albaran}));
            ASSERT_TRUE(albaranCompra.borrarAlbaran());
            EXPECT_TRUE(stored(QStringLiteral("cabcom.db"), {7.0, albaran}, "Albaran").isNull()) << "the header goes";
        } else {
            ASSERT_TRUE(dm().lcom->locate(QStringLiteral("Numlin"), 1.0));
            ASSERT_TRUE(albaranCompra.borrarLinea());
            // Only the line of 2 remains in Base1.
            EXPECT_EQ(stored(QStringLiteral("cabcom.db"), {7.0, albaran}, "Base1").toDouble(), 2.00);
            dm().com->cancel();
        }
        EXPECT_EQ(art(ref.constData(), "Stock"), c.stock);
        EXPECT_EQ(art(ref.constData(), "Pedipr"), c.pedipr);
        engine::Table t(*db_, QStringLiteral("lincom.db"));
        t.open();
        // The range limits the count to this case's note, since earlier cases leave lines of their
        // own.
        t.setRange({7.0, albaran}, {7.0, albaran});
        int left = 0;
        for (t.first(); !t.eof(); t.next())
            ++left;
        EXPECT_EQ(left, c.nota ? 0 : 1);
    }
    // No case may report any message.
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
}

TEST_P(PurchaseBooking, ALockedArticleStopsTheWholeDelete)
{
    for (const char *ref : {"A", "B", "C"})
        articulo({ref, 0, 0, 0});
    // Pedidos is set, so each booked line also settled orders, here from 0 and held at 0.
    nota(true, true);
    ASSERT_TRUE(nuevaLinea("A", 1, 1.00, 0, 1.00));
    ASSERT_TRUE(nuevaLinea("B", 2, 1.00, 0, 1.00));
    ASSERT_TRUE(nuevaLinea("C", 3, 1.00, 0, 1.00));
    dm().com->cancel();

    auto other = connect();
    engine::Table held(*other, QStringLiteral("articulo.DB"));
    held.open();
    // The other connection holds article C, the last line's, in edit.
    ASSERT_TRUE(held.findKey({QStringLiteral("C")}));
    held.edit();

    asker.told.clear();
    ASSERT_TRUE(dm().com->findKey({7.0, QStringLiteral("A1")}));
    // The delete fails as a whole: A and B get nothing back even though their rows were free, and
    // the lines and header stay.
    EXPECT_FALSE(AlbaranCompra(*dm().com, *dm().lcom).borrarAlbaran());
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_EQ(asker.told.first(), QStringLiteral("No se ha borrado el albarán\nRegistro está bloqueado por otro usuario"));
    EXPECT_EQ(art("A", "Stock"), 1) << "nothing given back";
    EXPECT_EQ(art("B", "Stock"), 2);
    EXPECT_EQ(art("C", "Stock"), 3);
    EXPECT_EQ(lineas(), 3) << "nothing deleted";
    EXPECT_FALSE(stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("A1")}, "Albaran").isNull());

    // a line of the locked article cannot go either
    ASSERT_TRUE(dm().com->findKey({7.0, QStringLiteral("A1")}));
    dm().com->edit();
    ASSERT_TRUE(dm().lcom->locate(QStringLiteral("Ref"), QStringLiteral("C")));
    EXPECT_FALSE(AlbaranCompra(*dm().com, *dm().lcom).borrarLinea());
    EXPECT_EQ(lineas(), 3);
    // Base1 still holds 1 + 2 + 3 = 6.00, and the note stays in edit.
    EXPECT_EQ(base(1), 6.00);
    EXPECT_EQ(dm().com->state(), State::Edit);

    held.cancel();
    dm().com->cancel();
    // Once C is free the delete goes through: C's 3 units go back to leave 0, and A's order
    // returns from 0 to 1.
    ASSERT_TRUE(AlbaranCompra(*dm().com, *dm().lcom).borrarAlbaran());
    EXPECT_EQ(art("C", "Stock"), 0);
    EXPECT_EQ(art("A", "Pedipr"), 1) << "orders given back";
    EXPECT_EQ(lineas(), 0);
}

TEST_P(PurchaseBooking, AnInvoicedNoteIsNotDeleted)
{
    articulo({"A", 0, 0, 0});
    nota(true, false);
    ASSERT_TRUE(nuevaLinea("A", 1, 1.00, 0, 1.00));
    // Posting an invoice number on the note makes its deletion refused with a single message,
    // keeping the line and its stock.
    dm().com->field(QStringLiteral("Factura")).setValue(QStringLiteral("F-9"));
    dm().com->post();
    EXPECT_FALSE(AlbaranCompra(*dm().com, *dm().lcom).borrarAlbaran());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Albaran ya está facturado")});
    EXPECT_EQ(lineas(), 1);
    EXPECT_EQ(art("A", "Stock"), 1);
}

KESTROVA_ENGINES(PurchaseBooking);

// Purchase notes booked at a desk whose answers can be lost on the way back.
class PurchaseLostAnswer : public PurchaseFixture {
protected:
    // These tests need a server connection and skip without one; the relay desk opens over the
    // same parameters, catalog and data module.
    void SetUp() override
    {
        PurchaseFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        if (!pg())
            GTEST_SKIP() << "a server connection";
        desk.open(params_, &catalog_, dm_);
    }
    // The desk is closed before the base fixture's own teardown runs.
    void TearDown() override
    {
        desk.close(dm_);
        PurchaseFixture::TearDown();
    }
    RelayDesk desk;
};

// A line saved, a line deleted and a note deleted whose commit answer is lost while the
// server cannot tell: each names itself and says it is not known yet; once the server can
// say, the desk is told whether it was saved, and the stock is as told.
TEST_P(PurchaseLostAnswer, EachBookingOfANoteSaysWhatItWasSavingAndIsToldItsOutcome)
{
    // Three bookings times two cut points give six runs, each with its own article R<n> at stock
    // 10 and note P<n>.
    enum class Que { Linea, BorrarLinea, BorrarAlbaran };
    const struct {
        const char *what;
        Que que;
        const char *texto;
        double stockGuardado; // the article's stock when it is saved; 10 when not
    } cases[] = {
        {"a new line", Que::Linea, "una línea del albarán de compra %1 del proveedor 7", 15},
        {"a line deleted", Que::BorrarLinea, "el borrado de una línea del albarán de compra %1 del proveedor 7", 10},
        {"the note deleted", Que::BorrarAlbaran, "el borrado del albarán de compra %1 del proveedor 7", 10},
    };
    const struct {
        const char *what;
        testutil::CommitCut::Cut cut;
        bool saved;
    } answers[] = {
        {"committed, the server out of reach", testutil::CommitCut::Cut::AfterCommit, true},
        {"never committed, the server out of reach", testutil::CommitCut::Cut::BeforeCommit, false},
    };
    int n = 0;
    for (const auto &c : cases)
        for (const auto &a : answers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QString::fromLatin1(c.what), QString::fromLatin1(a.what)).toStdString());
            asker.told.clear();
            const QString albaran = QStringLiteral("P%1").arg(++n);
            const QByteArray ref = "R" + QByteArray::number(n);
            articulo({ref.constData(), 10, 1.00});
            nota(true, false, QDate(2026, 5, 10), albaran);
            // The deletes need a booked line first, raising stock to 15 before the cut.
            if (c.que != Que::Linea)
                ASSERT_TRUE(nuevaLinea(ref.constData(), 5, 1.00, 0, 1.00)); // stock 15
            AlbaranCompra compra(*dm().com, *dm().lcom);
            // The cut is armed only just before the step under test, so the setup booking above
            // commits normally.
            const auto cortar = [&] {
                desk.road->arm(a.cut);
                desk.road->setReachable(false);
            };
            switch (c.que) {
            case Que::Linea:
                cortar();
                EXPECT_FALSE(nuevaLinea(ref.constData(), 5, 1.00, 0, 1.00));
                break;
            case Que::BorrarLinea:
                ASSERT_TRUE(dm().lcom->locate(QStringLiteral("Numlin"), 1.0));
                cortar();
                EXPECT_FALSE(compra.borrarLinea());
                break;
            case Que::BorrarAlbaran:
                dm().com->cancel();
                ASSERT_TRUE(dm().com->findKey({7.0, albaran}));
                cortar();
                EXPECT_FALSE(compra.borrarAlbaran());
                break;
            }
            // %1 takes the note number, so the third run names "P3".
            const QString que = QString::fromUtf8(c.texto).arg(albaran);
            ASSERT_FALSE(asker.told.isEmpty());
            // The first message must be the desk's not-yet-known text naming this booking.
            EXPECT_EQ(asker.told[0], desk.noSeSabe(que));
            ASSERT_TRUE(desk.road->settle(*desk.db));
            // Pending events are processed so that the outcome message can arrive before the
            // check.
            QCoreApplication::processEvents();
            QString dicho = que;
            // The outcome message starts the booking's name with a capital letter.
            dicho[0] = dicho[0].toUpper();
            EXPECT_TRUE(asker.told.contains(dicho + (a.saved ? QStringLiteral(" se ha guardado.")
                                                             : QStringLiteral(" no se ha guardado: se perdió la conexión "
                                                                              "con el servidor antes de guardarlo. Vuelva "
                                                                              "a hacerlo."))))
                << asker.told.join(QLatin1Char('|')).toStdString();
            // If saved, a new line gives 15 and either delete gives back 10; if not saved, stock
            // stays where the setup left it, 10 for a new line and 15 for a delete.
            EXPECT_EQ(art(ref.constData(), "Stock"), a.saved ? c.stockGuardado : (c.que == Que::Linea ? 10 : 15));
            // Any table the failed booking left in edit is cancelled before the next run adds its
            // note.
            for (engine::Table *t : {dm().lcom, dm().com})
                if (t->editing())
                    t->cancel();
        }
}

KESTROVA_ENGINES(PurchaseLostAnswer);

} // namespace
