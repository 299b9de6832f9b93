// Booking the lines of a counter sale: stock and VAT bands moved by each post, deletion
// and discard, each in one transaction; the reference lookup; the column flow.

#include "sale_fixture.h"

#include "commercial/ventas.h"
#include "core/datamodule/calcfields.h"

using commercial::AccionColumna;
using commercial::EstadoLinea;
using commercial::EventoColumna;
using commercial::flujoColumna;
using commercial::Referencia;
namespace col = commercial::colventa;

namespace shoptest {

// TEST_P runs each test once per storage engine listed through KESTROVA_ENGINES.
class SaleLines : public SaleFixture {};

TEST_P(SaleLines, EachEditMovesStockAndBandsByItsDifference)
{
    startSale();
    // Nueva and Editar book through the fixture, Primera only moves the line cursor to the first
    // line, and Borrar deletes the current line.
    enum Op { Nueva, Editar, Borrar, Primera };
    struct Step {
        const char *what;
        Op op;
        const char *ref;
        double cantidad, precio, iva;
        bool bono;
        const char *error;
        double a1, a2, a3, b1, b2, b3;
    };
    // a1 to a3 are the expected stocks of A1, A2 and A3, starting at 10, 5 and 3; b1 to b3 are the
    // three VAT bases. A new line of 2 A1 at 10 leaves A1 at 8 and band 1 at 20; raising it to 3
    // takes only the difference, giving 7 and 30; switching to A3 returns A1's 3 and takes 3 from
    // A3, leaving it at 0.
    const Step steps[] = {
        {"new line", Nueva, "A1", 2, 10, 21, false, "", 8, 5, 3, 20, 0, 0},
        {"quantity", Editar, "A1", 3, 10, 21, false, "", 7, 5, 3, 30, 0, 0},
        {"reference", Editar, "A3", 3, 5, 21, false, "", 10, 5, 0, 15, 0, 0},
        {"rate", Editar, "A3", 3, 5, 10, false, "", 10, 5, 0, 0, 15, 0},
        {"article to pass", Editar, "7", 10, 3, 21, true, "", 10, 5, 3, 30, 0, 0},
        {"pass to article", Editar, "A1", 1, 10, 21, false, "", 9, 5, 3, 10, 0, 0},
        {"no stock control", Nueva, "A2", 4, 2.5, 4, false, "", 9, 5, 3, 10, 0, 10},
        {"quantity 0", Nueva, "A1", 0, 10, 21, false, "", 9, 5, 3, 10, 0, 10},
        {"typed rate 7", Nueva, "A1", 5, 10, 7, false, "Tipo de IVA no válido", 9, 5, 3, 10, 0, 10},
        {"first line", Primera, "", 0, 0, 0, false, "", 9, 5, 3, 10, 0, 10},
        {"delete", Borrar, "", 0, 0, 0, false, "", 10, 5, 3, 0, 0, 10},
    };
    int expectedLines = 0;
    // The pass step gives A3 back its 3 and moves no stock. A2's line changes no stock and only
    // fills band 3. Quantity 0 adds a line that moves nothing, and rate 7 is refused and adds
    // nothing. Deleting the first line, 1 A1, brings A1 back to 10 and empties band 1.
    for (const Step &s : steps) {
        QString r;
        switch (s.op) {
        case Nueva:
            r = book(true, QString::fromLatin1(s.ref), s.cantidad, s.precio, s.iva, s.bono);
            break;
        case Editar:
            r = book(false, QString::fromLatin1(s.ref), s.cantidad, s.precio, s.iva, s.bono);
            break;
        // Primera books nothing, so r stays empty and its row repeats the previous totals.
        case Primera:
            lineas->first();
            break;
        case Borrar:
            r = commercial::borrarLinea(*registro, *lineas, *dm().alb);
            afterStep(r);
            break;
        }
        EXPECT_EQ(r, QString::fromUtf8(s.error)) << s.what;
        // Only a successful step changes the count: a new line adds one, a delete removes one, and
        // an edit keeps it.
        if (r.isEmpty())
            expectedLines += s.op == Nueva ? 1 : s.op == Borrar ? -1 : 0;
        EXPECT_EQ(stock(QStringLiteral("A1")), s.a1) << s.what;
        EXPECT_EQ(stock(QStringLiteral("A2")), s.a2) << s.what;
        EXPECT_EQ(stock(QStringLiteral("A3")), s.a3) << s.what;
        EXPECT_EQ(bases(), (QList<double>{s.b1, s.b2, s.b3})) << s.what;
        EXPECT_EQ(lineas->recordCount(), expectedLines) << s.what;
        // Every step, failed or not, must leave the header in Edit.
        EXPECT_EQ(dm().alb->state(), engine::State::Edit) << s.what;
    }
    // the pass line stored its kind
    engine::Table all(*db_, QStringLiteral("linalb.DB"));
    all.open();
    int passes = 0;
    // A line counts as a pass when its Bono field is S.
    for (all.first(); !all.eof(); all.next())
        passes += all.field(QStringLiteral("Bono")).asString() == QLatin1String("S");
    EXPECT_EQ(passes, 0); // turned back into an article
    // discarding gives every stock back and removes lines and header
    book(true, QStringLiteral("A3"), 2, 5, 10);
    EXPECT_EQ(stock(QStringLiteral("A3")), 1);
    // After anularVenta every stock is back at its start, and the line and header tables end
    // empty.
    EXPECT_EQ(commercial::anularVenta(*registro, *lineas, *dm().alb), QString());
    EXPECT_EQ(stock(QStringLiteral("A1")), 10);
    EXPECT_EQ(stock(QStringLiteral("A3")), 3);
    EXPECT_EQ(stock(QStringLiteral("A2")), 5);
    all.refresh();
    EXPECT_TRUE(all.isEmpty());
    engine::Table headers(*db_, QStringLiteral("cabalb.DB"));
    headers.open();
    EXPECT_TRUE(headers.isEmpty());
}

TEST_P(SaleLines, EqualReducedAndSuperReducedRatesFillOnlyTheFirstBand)
{
    // Reduced and super-reduced are both 10, so a 10% line fills only the second base, and editing
    // it to 1 unit leaves 5 there.
    setRates(21, 10, 10);
    startSale();
    EXPECT_EQ(book(true, QStringLiteral("A3"), 2, 5, 10), QString());
    EXPECT_EQ(bases(), (QList<double>{0, 10, 0}));
    EXPECT_EQ(book(false, QStringLiteral("A3"), 1, 5, 10), QString());
    EXPECT_EQ(bases(), (QList<double>{0, 5, 0}));
}

TEST_P(SaleLines, AFailingStepLeavesEverythingAsItWas)
{
    startSale();
    ASSERT_EQ(book(true, QStringLiteral("A1"), 2, 10, 21), QString());
    // a second workstation holds the article
    auto other = connect();
    engine::Table art(*other, QStringLiteral("articulo.DB"));
    art.open();
    ASSERT_TRUE(art.findKey({QStringLiteral("A1")}));
    art.edit();
    const QString r = book(false, QStringLiteral("A1"), 5, 10, 21);
    EXPECT_EQ(r, QStringLiteral("Registro está bloqueado por otro usuario"));
    // After the refused edit, stock, bases and the line's quantity of 2 are still those of the
    // first booking.
    EXPECT_EQ(stock(QStringLiteral("A1")), 8);
    EXPECT_EQ(bases(), (QList<double>{20, 0, 0}));
    lineas->first();
    EXPECT_EQ(lineas->field(QStringLiteral("Cantidad")).asFloat(), 2);
    EXPECT_EQ(lineas->recordCount(), 1);
    // so does a delete and a discard
    EXPECT_EQ(commercial::borrarLinea(*registro, *lineas, *dm().alb), QStringLiteral("Registro está bloqueado por otro usuario"));
    // afterStep gets a non-empty result, as after any failed step.
    afterStep(QStringLiteral("x"));
    EXPECT_EQ(commercial::anularVenta(*registro, *lineas, *dm().alb), QStringLiteral("Registro está bloqueado por otro usuario"));
    afterStep(QStringLiteral("x"));
    // Releasing the lock shows that the refused delete and discard changed nothing.
    art.cancel();
    EXPECT_EQ(lineas->recordCount(), 1);
    EXPECT_EQ(stock(QStringLiteral("A1")), 8);
    EXPECT_EQ(bases(), (QList<double>{20, 0, 0}));
}

TEST_P(SaleLines, TwoWorkstationsSellingOneArticleLowerItsStockTwice)
{
    startSale();
    // the second workstation's booker read the article before the first sold it
    auto other = connect();
    // segundo reads A1 while its stock is still 10, before the first workstation sells one.
    commercial::RegistroLineas segundo(*other);
    ASSERT_NE(segundo.articulo(QStringLiteral("A1")), nullptr);
    ASSERT_EQ(book(true, QStringLiteral("A1"), 1, 10, 21), QString());
    // The second workstation builds its own header 99 of series C with one line of 1 A1.
    engine::Table alb(*other, QStringLiteral("cabalb.DB"));
    alb.open();
    alb.append();
    alb.field(QStringLiteral("Serie")).setValue(QStringLiteral("C"));
    alb.field(QStringLiteral("Albaran")).setValue(99.0);
    alb.field(QStringLiteral("Iva1")).setValue(21.0);
    alb.post();
    alb.edit();
    engine::Table lin(*other, QStringLiteral("linalb.DB"));
    // The line table gets the same calculated fields and handler before it is opened.
    for (const char *f : {"pneto", "importe", "impcoste"})
        lin.addCalcField(QString::fromLatin1(f), engine::FieldType::Float);
    lin.onCalcFields = core::lalbCalcFields;
    lin.open();
    lin.append();
    for (auto [f, v] : {std::pair{"Serie", QVariant("C")}, {"Albaran", 99.0}, {"Numlin", 1.0}, {"Ref", "A1"},
                        {"Cantidad", 1.0}, {"Precio", 10.0}, {"Iva", 21.0}})
        lin.field(QString::fromLatin1(f)).setValue(v);
    EXPECT_EQ(commercial::grabarLinea(segundo, lin, alb, {}, false), QString());
    // 10 - 1 - 1 = 8: the second sale is taken from the stock the first left, not from the 10 that
    // segundo read.
    EXPECT_EQ(stock(QStringLiteral("A1")), 8);
}

TEST_P(SaleLines, AnArticleBeingSoldElsewhereIsWaitedForNotOverwritten)
{
    startSale();
    // the first workstation is booking a line of A1 and has not committed yet
    db_->startTransaction();
    registro->pone(*dm().alb, {QStringLiteral("A1"), 1, 10, 21, false});
    // the second, whose booker read A1's stock before, books a line of A1 meanwhile
    engine::ConnectionParams p = params_;
    // A short lock timeout makes the second workstation's wait end quickly with an error instead
    // of blocking.
    p.lockTimeoutMs = 200;
    engine::Database other(p, &catalog_);
    commercial::RegistroLineas segundo(other);
    engine::Table alb(other, QStringLiteral("cabalb.DB"));
    alb.open();
    alb.append();
    alb.field(QStringLiteral("Serie")).setValue(QStringLiteral("C"));
    alb.field(QStringLiteral("Albaran")).setValue(99.0);
    alb.field(QStringLiteral("Iva1")).setValue(21.0);
    engine::Table lin(other, QStringLiteral("linalb.DB"));
    for (const char *f : {"pneto", "importe", "impcoste"})
        lin.addCalcField(QString::fromLatin1(f), engine::FieldType::Float);
    lin.onCalcFields = core::lalbCalcFields;
    lin.open();
    // Puts the header back in edit when needed and books one line of 1 A1 on it; it is called once
    // before the first commits and once after.
    auto line = [&] {
        if (!alb.editing())
            alb.edit();
        lin.append();
        for (auto [f, v] : {std::pair{"Serie", QVariant("C")}, {"Albaran", 99.0}, {"Numlin", 1.0}, {"Ref", "A1"},
                            {"Cantidad", 1.0}, {"Precio", 10.0}, {"Iva", 21.0}})
            lin.field(QString::fromLatin1(f)).setValue(v);
        return commercial::grabarLinea(segundo, lin, alb, {}, false);
    };
    try {
        alb.post(); // waits for nothing: a new header
    } catch (const engine::DbError &) {
        // SQLite: one writer at a time, the header waits too
    }
    EXPECT_FALSE(line().isEmpty()); // refused while the first holds the article
    // The first drops its header edit and commits the staged A1 line, which releases the article.
    dm().alb->cancel();
    db_->commit();
    // If the header post threw above, the header is still in edit and is posted now that no one
    // else is writing.
    if (alb.editing())
        alb.post();
    EXPECT_EQ(line(), QString());
    EXPECT_EQ(stock(QStringLiteral("A1")), 8); // both sales counted
}

TEST_P(SaleLines, AReferenceIsAnArticleThenABarcodeThenAPass)
{
    // Article 7's reference is also a number and its rate letter X is unknown; the case shows that
    // articles are matched before passes.
    addRow(dm().art, {{"Ref", "7"}, {"Nombre", "ARTICULO SIETE"}, {"Pventa", 1.0}, {"Iva", "X"}});
    // Pass 8 costs 2 and holds 20 units, which busca returns as the quantity.
    addRow(dm().bonos, {{"Codigo", 8.0}, {"Nombre", "BONO 20"}, {"Pvp", 2.0}, {"Unidades", 20.0}});
    const struct {
        const char *text;
        Referencia::Tipo tipo;
        const char *ref;
        double precio, iva, cantidad;
    } cases[] = {
        {"A1", Referencia::Tipo::Articulo, "A1", 10, 21, 0},
        {"8400001", Referencia::Tipo::Articulo, "A1", 10, 21, 0}, // the barcode becomes the reference
        {"A3", Referencia::Tipo::Articulo, "A3", 5, 10, 0},
        {"A2", Referencia::Tipo::Articulo, "A2", 2.5, 4, 0},
        {"7", Referencia::Tipo::Articulo, "7", 1, 21, 0}, // articles first; an unknown letter: normal rate
        {"8", Referencia::Tipo::Bono, "8", 2, 21, 20},
        {"a1", Referencia::Tipo::Ninguna, "", 0, 0, 0}, // exact case
        {"", Referencia::Tipo::Ninguna, "", 0, 0, 0},
        {"B8", Referencia::Tipo::Ninguna, "", 0, 0, 0}, // not a number: no pass
        {"99", Referencia::Tipo::Ninguna, "", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // No match gives Ninguna with an empty reference and zero price, rate and quantity.
        const Referencia r = registro->busca(QString::fromLatin1(c.text), *dm().params);
        EXPECT_EQ(r.tipo, c.tipo) << c.text;
        EXPECT_EQ(r.ref, QString::fromLatin1(c.ref)) << c.text;
        EXPECT_EQ(r.precio, c.precio) << c.text;
        EXPECT_EQ(r.iva, c.iva) << c.text;
        EXPECT_EQ(r.cantidad, c.cantidad) << c.text;
    }
    // An article match also carries its stock, stock-control flag, cost price and name.
    const Referencia a1 = registro->busca(QStringLiteral("A1"), *dm().params);
    EXPECT_EQ(a1.stock, 10);
    EXPECT_TRUE(a1.cstock);
    EXPECT_EQ(a1.pcoste, 4);
    EXPECT_EQ(a1.nombre, QStringLiteral("CAMISETA"));
}

TEST_P(SaleLines, ASaleIsNumberedAfterTheHighestCounterSale)
{
    startSale();
    // The first counter sale gets number 1, customer 1 and today's date, with rates 10 and 4 in
    // the second and third bands.
    EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 1);
    EXPECT_EQ(dm().alb->field(QStringLiteral("Nombre")).asString(), QStringLiteral("CLIENTES CONTADO"));
    EXPECT_EQ(dm().alb->field(QStringLiteral("Cliente")).asFloat(), 1);
    EXPECT_EQ(dm().alb->field(QStringLiteral("Fecha")).asDate(), QDate::currentDate());
    EXPECT_EQ(dm().alb->field(QStringLiteral("Iva2")).asFloat(), 10);
    EXPECT_EQ(dm().alb->field(QStringLiteral("Iva3")).asFloat(), 4);
    dm().alb->post();
    // a delivery note of series "A" with a higher number does not count
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 50.0}});
    // Limits the header table to series C before the next sale is started.
    dm().alb->setRange({QStringLiteral("C")}, {QStringLiteral("C")});
    commercial::nuevaventa(dm());
    // Number 2 follows sale 1; number 50 of series A is ignored.
    EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 2);
    dm().alb->cancel();
}

KESTROVA_ENGINES(SaleLines);

// ---- the column flow

TEST(ColumnFlow, EnteringAndLeavingColumns)
{
    // As the case names show, the first flag marks a validated reference, the second an empty one
    // and the third a pass; the fourth field is the column the cursor came from; the fifth marks a
    // new line and the sixth a changed line. valida is a validated article line that came from
    // Ref.
    const EstadoLinea valida{true, false, false, col::Ref, false, false};
    const struct {
        const char *what;
        int columna;
        EventoColumna ev;
        EstadoLinea e;
        int destino;
        AccionColumna accion;
    } cases[] = {
        {"not validated goes back", col::Cantidad, EventoColumna::Entrar, {false, false, false, 0, false, false}, col::Ref,
         AccionColumna::Invalidar},
        {"reference again", col::Ref, EventoColumna::Entrar, valida, col::Ref, AccionColumna::Invalidar},
        {"description skipped forwards", col::Concepto, EventoColumna::Entrar, valida, col::Cantidad, AccionColumna::Ninguna},
        {"description skipped backwards", col::Concepto, EventoColumna::Entrar,
         {true, false, false, col::Cantidad, false, false}, col::Ref, AccionColumna::Invalidar},
        {"description of an empty reference", col::Concepto, EventoColumna::Entrar, {true, true, false, 0, false, false},
         col::Concepto, AccionColumna::Ninguna},
        {"amount back to the reference", col::Importe, EventoColumna::Entrar, valida, col::Ref, AccionColumna::Invalidar},
        {"price entered", col::Precio, EventoColumna::Entrar, valida, col::Precio, AccionColumna::Ninguna},
        {"rate entered", col::Iva, EventoColumna::Entrar, valida, col::Iva, AccionColumna::Ninguna},
        {"leaving the reference", col::Ref, EventoColumna::Salir, valida, -1, AccionColumna::BuscarReferencia},
        {"leaving an article's quantity", col::Cantidad, EventoColumna::Salir, valida, -1, AccionColumna::AvisarStock},
        {"leaving a pass's quantity", col::Cantidad, EventoColumna::Salir, {true, false, true, 0, false, false}, -1,
         AccionColumna::Ninguna},
        {"quantity without reference", col::Cantidad, EventoColumna::Salir, {true, true, false, 0, false, false}, -1,
         AccionColumna::Ninguna},
        {"cost of a new line", col::Pcoste, EventoColumna::Salir, {true, false, false, 0, true, true}, col::Ref,
         AccionColumna::GrabarYNueva},
        {"cost of a changed line", col::Pcoste, EventoColumna::Salir, {true, false, false, 0, false, true}, col::Ref,
         AccionColumna::Grabar},
        {"cost of an unchanged line", col::Pcoste, EventoColumna::Salir, valida, col::Ref, AccionColumna::Volver},
        {"leaving the price", col::Precio, EventoColumna::Salir, valida, -1, AccionColumna::Ninguna},
        {"leaving the rate", col::Iva, EventoColumna::Salir, valida, -1, AccionColumna::Ninguna},
    };
    // When a column is left, the expected destination is -1 except at Pcoste, which sends the
    // cursor back to Ref with one of three actions: save and start a new line, save, or just go
    // back.
    for (const auto &c : cases) {
        const commercial::PasoColumna p = flujoColumna(c.columna, c.ev, c.e);
        EXPECT_EQ(p.columna, c.destino) << c.what;
        EXPECT_EQ(p.accion, c.accion) << c.what;
    }
}

} // namespace shoptest
