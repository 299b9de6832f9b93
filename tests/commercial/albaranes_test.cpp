// Sales delivery notes: numbering, the customer's price, the stock warning, the line
// dialog booking stock and bands, the note dialog (read-only once invoiced), and the
// browser's delete, customer filter, invoicing and printing.

#include "sale_fixture.h"
#include "asker_meanwhile.h"
#include "billing/qstring_print.h"

#include "commercial/albaranes.h"
#include "commercial/facturas.h"
#include "commercial/forms/albbrw.h"
#include "commercial/forms/albdlg.h"
#include "commercial/forms/fclibrw.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "platform/settingsfiles.h"
#include "reports/engine/preview.h"
#include "reports/layouts/storedlayouts.h"
#include "settle.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace commercial;

namespace shoptest {

// Fixture in which member 7 has tariff 2 and articles A1 and A3 have a Pventa2 of 9 and 4.5, so
// lines for that member take those prices.
class SalesNotes : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        // Returns early when skipped or with no database, since each step below writes to it.
        if (IsSkipped() || !db_)
            return;
        // cancelRange drops any range left on the notes' headers, so each test starts seeing every
        // note.
        dm().alb->cancelRange();
        // tariffs: member 7 buys at Pventa2
        for (const auto &[ref, p2] : {std::pair{"A1", 9.0}, std::pair{"A3", 4.5}}) {
            ASSERT_TRUE(dm().art->findKey({QString::fromLatin1(ref)}));
            dm().art->edit();
            dm().art->field(QStringLiteral("Pventa2")).setValue(p2);
            dm().art->post();
        }
        ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("CODIGO"), 7.0));
        dm().alumnos->edit();
        dm().alumnos->field(QStringLiteral("Tarifa")).setValue(QStringLiteral("2"));
        dm().alumnos->post();
        // The tariff in hand starts empty; tests that want member 7's prices set it or get it
        // through the note dialog.
        tarifacli.clear();
    }

    template <class T = QWidget>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    // Casts to QLineEdit for selectAll, so it suits line edits only; the text replaces what the
    // edit held.
    static void type(QWidget *w, const QString &text)
    {
        w->setFocus();
        static_cast<QLineEdit *>(w)->selectAll();
        QTest::keyClicks(w, text);
    }
    // Moving the focus and processing events lets the field just left run its exit handling before
    // the next step.
    static void go(QWidget *w)
    {
        w->setFocus();
        QCoreApplication::processEvents();
    }
    // A saved note of member 7 (series A unless told), its header in edit.
    void notaEnEdicion(const QString &serie = QStringLiteral("A"))
    {
        // The note is posted so that it exists in cabalb, then put back in edit, as the note
        // dialog expects its header.
        nuevoAlbaran(dm(), serie);
        dm().alb->field(QStringLiteral("Cliente")).setValue(7.0);
        dm().alb->field(QStringLiteral("Nombre")).setValue(QStringLiteral("ANA PEREZ"));
        dm().alb->post();
        dm().alb->edit();
    }
    // An appended line with quantity 0 and VAT 21, the state the line dialog opens on for a new
    // line.
    void lineaNueva(double numlin = 1)
    {
        dm().lalb->append();
        dm().lalb->field(QStringLiteral("Numlin")).setValue(numlin);
        dm().lalb->field(QStringLiteral("Cantidad")).setValue(0.0);
        dm().lalb->field(QStringLiteral("Iva")).setValue(21.0);
    }
    // Types a line in the line dialog and accepts it; true when it closed.
    bool lineaEnDialogo(const QString &ref, const QString &cantidad, const QString &dto = QString())
    {
        // A null argument skips its field; an empty but non-null text would still be typed into
        // it.
        Tdlgalb1 d;
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        if (!ref.isNull()) {
            type(child(&d, "ref"), ref);
            go(child(&d, "cantidad"));
        }
        if (!cantidad.isNull()) {
            type(child(&d, "cantidad"), cantidad);
            go(child(&d, "precio"));
        }
        if (!dto.isNull()) {
            type(child(&d, "dto"), dto);
            go(child(&d, "mpcoste"));
        }
        // Read before accepting, once the reference has filled the stock label.
        stockVisto = child<QLabel>(&d, "stock")->text();
        d.aceptar()->click();
        const bool cerrado = !d.isVisible();
        // When the dialog refuses to close, it is cancelled answering Yes to leaving the edit, so
        // the test can go on.
        if (!cerrado) {
            asker.answers << controls::Button::Yes;
            d.cancelar()->click();
        }
        // The header is put back in edit, as the next line expects.
        if (!dm().alb->editing())
            dm().alb->edit();
        return cerrado;
    }
    // Reads the header through a table of its own, so the value is the one written; -1 when the
    // note is not saved.
    double cab(const char *f)
    {
        engine::Table t(*db_, QStringLiteral("cabalb.DB"));
        t.open();
        if (!t.findKey({dm().alb->field(QStringLiteral("Serie")).asString(), dm().alb->field(QStringLiteral("Albaran")).asFloat()}))
            return -1;
        return t.field(QString::fromLatin1(f)).asFloat();
    }
    int filas(const char *table)
    {
        engine::Table t(*db_, QString::fromLatin1(table));
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            ++n;
        return n;
    }
    // Marks the note in hand as invoiced, as another workstation's booking would.
    void facturarFuera(double numero)
    {
        engine::Table t(*db_, QStringLiteral("cabalb.DB"));
        t.open();
        ASSERT_TRUE(t.findKey({QStringLiteral("A"), numero}));
        t.edit();
        t.field(QStringLiteral("Serief")).setValue(QStringLiteral("A"));
        t.field(QStringLiteral("Factura")).setValue(57.0);
        t.field(QStringLiteral("Marca")).setValue(QStringLiteral("F"));
        t.post();
    }
    QString stockVisto;
};

TEST(SalesNoteRules, TheCustomersTariffChoosesThePriceAndTheStockWarning)
{
    // Tariff 1 gives no tariff, that is the default price; " 2" is trimmed to "2"; a null code
    // gives none.
    EXPECT_EQ(tarifaCliente(QStringLiteral("1")), QString());
    EXPECT_EQ(tarifaCliente(QStringLiteral(" 2")), QStringLiteral("2"));
    EXPECT_EQ(tarifaCliente(QString()), QString());
    struct {
        bool cstock;
        double stock, antes, cantidad;
        bool falta;
    } cases[] = {
        {true, 5, 0, 5, false},  // exactly covered
        {true, 5, 0, 6, true},   // short
        {true, 0, 3, 3, false},  // the line already took its 3
        {true, 0, 3, 4, true},   // one more than it had
        {false, 0, 0, 9, false}, // no stock kept
        {true, -2, 0, 0, false}, // no quantity yet
    };
    // A line counts what it held before: with stock 0 and 3 already taken, 3 is covered but 4 is
    // short; no stock kept, or no quantity, never warns.
    for (const auto &c : cases)
        EXPECT_EQ(faltaStock(c.cstock, c.stock, c.antes, c.cantidad), c.falta)
            << c.stock << " " << c.antes << " " << c.cantidad;
}

TEST_P(SalesNotes, NewNotesTakeTheirSeriesNextNumberAndTheSettingsRates)
{
    // The settings' surcharge rates, which a new note must copy.
    engine::Table *p = dm().params;
    p->first();
    p->edit();
    p->field(QStringLiteral("Re1")).setValue(5.2);
    p->field(QStringLiteral("Re2")).setValue(1.4);
    p->post();
    // No note of series A yet gives 1; after A4, C9 and A2 the next A is 5 and the next C is 10,
    // the series' highest plus one whatever the order added.
    EXPECT_EQ(siguienteAlbaran(dm(), QStringLiteral("A")), 1);
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 4.0}});
    addRow(dm().alb, {{"Serie", "C"}, {"Albaran", 9.0}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}});
    EXPECT_EQ(siguienteAlbaran(dm(), QStringLiteral("A")), 5);
    EXPECT_EQ(siguienteAlbaran(dm(), QStringLiteral("C")), 10);
    nuevoAlbaran(dm(), QStringLiteral("C"));
    engine::Table *alb = dm().alb;
    EXPECT_EQ(alb->field(QStringLiteral("Albaran")).asFloat(), 10);
    EXPECT_EQ(alb->field(QStringLiteral("Serie")).asString(), QStringLiteral("C"));
    EXPECT_EQ(alb->field(QStringLiteral("Fecha")).asDate(), QDate::currentDate());
    // Rates 10 and 4 come from the settings as they stand.
    EXPECT_EQ(alb->field(QStringLiteral("Iva2")).asFloat(), 10);
    EXPECT_EQ(alb->field(QStringLiteral("Iva3")).asFloat(), 4);
    EXPECT_EQ(alb->field(QStringLiteral("Re1")).asFloat(), 5.2);
    EXPECT_EQ(alb->field(QStringLiteral("Re2")).asFloat(), 1.4);
    EXPECT_FALSE(alb->field(QStringLiteral("Factura")).isNull()) << "written as not invoiced: number 0";
    // Cancelled, so the new note is never written.
    alb->cancel();
}

TEST_P(SalesNotes, TheLineDialogBooksStockAndBandsAtTheCustomersPrice)
{
    notaEnEdicion();
    // The tariff in hand is set here, as the note dialog would set it for member 7.
    tarifacli = QStringLiteral("2");
    lineaNueva();
    // a barcode gives way to the reference; member 7's tariff takes Pventa2
    ASSERT_TRUE(lineaEnDialogo(QStringLiteral("8400001"), QStringLiteral("3")));
    // The label shows 10 before booking; after, A1 holds 7 and band 1 gets 3 x 9 = 27.
    EXPECT_EQ(stockVisto, QStringLiteral("10"));
    dm().lalb->first();
    EXPECT_EQ(dm().lalb->field(QStringLiteral("Ref")).asString(), QStringLiteral("A1"));
    EXPECT_EQ(dm().lalb->field(QStringLiteral("Concepto")).asString(), QStringLiteral("CAMISETA"));
    EXPECT_EQ(dm().lalb->field(QStringLiteral("Precio")).asFloat(), 9);
    EXPECT_EQ(dm().lalb->field(QStringLiteral("Pcoste")).asFloat(), 4);
    EXPECT_EQ(stock("A1"), 7);
    EXPECT_EQ(cab("Base1"), 27);

    // only the discount: no stock moves, the band by the difference
    dm().lalb->edit();
    // A discount of 10 with the same quantity moves no stock and lowers band 1 to 27 less 10%,
    // 24.3.
    ASSERT_TRUE(lineaEnDialogo(QString(), QString(), QStringLiteral("10")));
    EXPECT_EQ(stock("A1"), 7);
    EXPECT_EQ(cab("Base1"), 24.3);

    // another article: the old one gets its quantity back, the new one gives it
    dm().lalb->first();
    dm().lalb->edit();
    ASSERT_TRUE(lineaEnDialogo(QStringLiteral("A3"), QStringLiteral("2")));
    EXPECT_EQ(stock("A1"), 10);
    EXPECT_EQ(stock("A3"), 1);
    EXPECT_EQ(cab("Base1"), 0);
    EXPECT_EQ(cab("Base2"), 8.1) << "2 x 4,50 at its 10% rate, the discount kept";
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join('|').toStdString();

    // more than the stock: a warning only
    lineaNueva(2);
    // Five of A3 with one in stock: warned, but booked, leaving -4.
    ASSERT_TRUE(lineaEnDialogo(QStringLiteral("A3"), QStringLiteral("5")));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Stock insuficiente"));
    EXPECT_EQ(stock("A3"), -4);
}

TEST_P(SalesNotes, TheLineDialogRefusesWhatCannotBeBookedAndKeepsTheLine)
{
    notaEnEdicion();
    tarifacli.clear();
    lineaNueva();
    {
        Tdlgalb1 d;
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        // An unknown reference is told on leaving the field, and the focus goes back to it.
        type(child(&d, "ref"), QStringLiteral("NOPE"));
        go(child(&d, "cantidad"));
        EXPECT_EQ(asker.told.value(0), QStringLiteral("Referencia no existe"));
        EXPECT_EQ(QApplication::focusWidget(), child(&d, "ref"));
        // a pass code is no article of a delivery note
        dm().lalb->field(QStringLiteral("Ref")).setValue(QStringLiteral("7"));
        // Reference 7 is refused as unknown on accepting, and the dialog stays open.
        d.aceptar()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(asker.told.value(1), QStringLiteral("Referencia no existe"));

        // a rate that names no band of the note: nothing written, the line as typed
        type(child(&d, "ref"), QStringLiteral("A1"));
        go(child(&d, "cantidad"));
        type(child(&d, "cantidad"), QStringLiteral("2"));
        go(child(&d, "precio"));
        // The header's Iva1 becomes 18, so the line's 21 names no band: the save fails with the
        // reason and the line stays in edit with its quantity 2.
        dm().alb->field(QStringLiteral("Iva1")).setValue(18.0);
        d.aceptar()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(asker.told.value(2), QStringLiteral("error al grabar linea: Tipo de IVA no válido"));
        EXPECT_TRUE(dm().lalb->editing());
        EXPECT_EQ(dm().lalb->field(QStringLiteral("Cantidad")).asFloat(), 2);
        // Cancelled answering Yes: no line is written and A1 stays at 10.
        asker.answers << controls::Button::Yes;
        d.cancelar()->click();
    }
    EXPECT_EQ(filas("linalb.DB"), 0);
    EXPECT_EQ(stock("A1"), 10);
}

TEST_P(SalesNotes, TheNoteDialogSavesTheNoteBeforeItsLinesAndDeletesLinesWithTheirStock)
{
    nuevoAlbaran(dm(), QStringLiteral("A"));
    Tdlgalb d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    // The focus starts on malb, the note's number.
    EXPECT_EQ(QApplication::focusWidget(), child(&d, "malb"));
    // Entering the lines grid saves the header first, so number 0 is refused there.
    dm().alb->field(QStringLiteral("Albaran")).setValue(0.0);
    EXPECT_FALSE(d.gridlineasEnter());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Albarán no válido"));
    dm().alb->field(QStringLiteral("Albaran")).setValue(3.0);
    // Typing member 7 and leaving fills the name and sets the tariff in hand to 2.
    type(child(&d, "mcli"), QStringLiteral("7"));
    go(child(&d, "mobserv"));
    EXPECT_EQ(dm().alb->field(QStringLiteral("Nombre")).asString(), QStringLiteral("ANA PEREZ"));
    EXPECT_EQ(tarifacli, QStringLiteral("2"));
    // Entering the lines saves the header as note 3 and disables its number.
    ASSERT_TRUE(d.gridlineasEnter());
    EXPECT_EQ(cab("Albaran"), 3) << "saved before its first line";
    EXPECT_FALSE(child(&d, "malb")->isEnabled());

    // a line through "+" and the line dialog
    QTimer::singleShot(0, [this] {
        auto *l = qobject_cast<Tdlgalb1 *>(QApplication::activeModalWidget());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(dm().lalb->field(QStringLiteral("Numlin")).asFloat(), 1);
        dm().lalb->field(QStringLiteral("Ref")).setValue(QStringLiteral("A1"));
        l->refExit();
        dm().lalb->field(QStringLiteral("Cantidad")).setValue(4.0);
        l->aceptar()->click();
    });
    d.masClick();
    // Four of A1 at 9: stock 6, band 1 36, and the header back in edit.
    EXPECT_EQ(stock("A1"), 6);
    EXPECT_EQ(cab("Base1"), 36);
    EXPECT_TRUE(dm().alb->editing()) << "the header is back in edit";

    asker.answers << controls::Button::Yes; // confirmaborrar
    // The deletion gives the 4 back and empties band 1.
    d.menosClick();
    EXPECT_EQ(filas("linalb.DB"), 0);
    EXPECT_EQ(stock("A1"), 10);
    EXPECT_EQ(cab("Base1"), 0);
    d.aceptar()->click();
    EXPECT_FALSE(d.isVisible());
}

// "-" on line 1 of a note with lines 1 (A1 x 2) and 2 (A3 x 1), with another window or desk
// acting while the question is on screen: line 1 goes, its stock back once as it stands now,
// never line 2; a line gone or renumbered meanwhile, or whose row id another line took, is
// refused with the reason.
TEST_P(SalesNotes, DeletingALineDeletesTheLineChosenOnceOrNothing)
{
    using Otra = MientrasBorra;
    const struct {
        const char *what;
        Otra otra;
        QStringList told;
        double a1; // the stock of A1 after
    } cases[] = {
        {"nothing meanwhile", Otra::Nada, {}, 10},
        {"the lines moved to line 2", Otra::MueveLineas, {}, 10},
        {"line 1 deleted elsewhere, the lines read again", Otra::BorraYRelee,
         {QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")}, 10},
        {"line 1 deleted elsewhere", Otra::Borra,
         {QStringLiteral("No se ha podido borrar la línea: El registro ha sido borrado por otro usuario")}, 10},
        {"line 1 raised to 5 elsewhere", Otra::Cambia, {}, 10},
        {"line 1 renumbered elsewhere, the lines read again", Otra::RenumeraYRelee,
         {QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")}, 8},
        {"line 1 renumbered elsewhere", Otra::Renumera,
         {QStringLiteral("No se ha podido borrar la línea: El registro ha sido borrado o cambiado por otro usuario")}, 8},
        {"line 1 deleted elsewhere and its row id given to a new line", Otra::Reemplaza,
         {QStringLiteral("No se ha podido borrar la línea: El registro ha sido borrado o cambiado por otro usuario")}, 8},
    };
    // restart gives each case fresh data; the two lines booked through grabarLinea leave A1 at 8
    // and A3 at 2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        notaEnEdicion();
        const double nota = dm().alb->field(QStringLiteral("Albaran")).asFloat();
        for (auto [numlin, ref, cantidad] : {std::tuple{1.0, "A1", 2.0}, {2.0, "A3", 1.0}}) {
            lineaNueva(numlin);
            dm().lalb->field(QStringLiteral("Ref")).setValue(QString::fromLatin1(ref));
            dm().lalb->field(QStringLiteral("Cantidad")).setValue(cantidad);
            dm().lalb->field(QStringLiteral("Precio")).setValue(10.0);
            // An empty string means the line was saved; the header is refreshed and put back in
            // edit after each.
            ASSERT_EQ(commercial::grabarLinea(*registro, *dm().lalb, *dm().alb, {}, false), QString());
            dm().alb->refresh();
            dm().alb->edit();
        }
        ASSERT_EQ(stock("A1"), 8);
        ASSERT_EQ(stock("A3"), 2);
        Tdlgalb d;
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        ASSERT_TRUE(dm().lalb->findKey({QStringLiteral("A"), nota, 1.0}));
        {
            // AskerMientras answers Yes and runs `mientras` while the question is up, between
            // asking and deleting.
            testutil::AskerMientras a;
            a.answers << controls::Button::Yes;
            a.mientras = [&] {
                mientrasBorra(c.otra, *dm().lalb, {QStringLiteral("A"), nota, 1.0}, QStringLiteral("A1"),
                              c.otra == Otra::Cambia ? 5 : c.a1);
            };
            d.menosClick();
            EXPECT_EQ(a.asked.size(), 1);
            EXPECT_EQ(a.told, c.told);
        }
        // The fixture's asker is set back in place of the one this case used.
        controls::Asker::setInstance(&asker);
        EXPECT_EQ(existencias(QStringLiteral("A1")), c.a1);
        EXPECT_EQ(existencias(QStringLiteral("A3")), 2) << "line 2 keeps its stock";
        engine::Table lineas(*db_, QStringLiteral("linalb.DB"));
        lineas.open();
        EXPECT_FALSE(lineas.findKey({QStringLiteral("A"), nota, 1.0}));
        EXPECT_TRUE(lineas.findKey({QStringLiteral("A"), nota, 2.0})) << "line 2 deleted";
        d.reject();
    }
}

TEST_P(SalesNotes, AnInvoicedNoteOpensReadOnlyAndWritesNothing)
{
    notaEnEdicion();
    tarifacli.clear();
    lineaNueva();
    ASSERT_TRUE(lineaEnDialogo(QStringLiteral("A1"), QStringLiteral("2")));
    // The note is cancelled, marked invoiced from outside, and both tables refreshed so the header
    // is read as invoiced before it is put in edit.
    dm().alb->cancel();
    facturarFuera(1);
    dm().alb->refresh();
    dm().lalb->refresh();
    dm().alb->edit();
    {
        Tdlgalb d;
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        // Every control that edits the note or its lines is disabled.
        for (const char *name : {"mcli", "bcli", "malb", "mfecha", "mobserv", "mas", "menos", "editar"})
            EXPECT_FALSE(child(&d, name)->isEnabled()) << name;
        // the keys of the line grid do nothing either
        auto *grid = child<controls::DBGrid>(&d, "gridlineas");
        QTest::keyClick(grid, Qt::Key_Minus);
        QTest::keyClick(grid, Qt::Key_Plus);
        d.menosClick();
        d.masClick();
        // A change put into the buffer is not written on Aceptar: Observ stays empty, the line and
        // A1's 8 remain, and band 1 keeps 2 x 10 = 20.
        dm().alb->field(QStringLiteral("Observ")).setValue(QStringLiteral("CAMBIO"));
        d.aceptar()->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_FALSE(dm().alb->editing());
    EXPECT_EQ(filas("linalb.DB"), 1);
    EXPECT_EQ(stock("A1"), 8);
    engine::Table t(*db_, QStringLiteral("cabalb.DB"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("A"), 1.0}));
    EXPECT_TRUE(t.field(QStringLiteral("Observ")).asString().isEmpty());
    EXPECT_EQ(t.field(QStringLiteral("Base1")).asFloat(), 20);
}

TEST_P(SalesNotes, WalkingThroughTheNotesKeepsEachNotesOpeningRules)
{
    // Member 1 gets tariff 1, which gives no tariff, so its notes leave the tariff in hand empty.
    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("CODIGO"), 1.0));
    dm().alumnos->edit();
    dm().alumnos->field(QStringLiteral("Tarifa")).setValue(QStringLiteral("1"));
    dm().alumnos->post();
    // open, invoiced three ways, open, and one invoiced elsewhere once the dialog is up
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 1.0}, {"Marca", "F"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 3.0}, {"Cliente", 1.0}, {"Factura", 5.0}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 4.0}, {"Cliente", 1.0}, {"Serief", "B"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 5.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 6.0}, {"Cliente", 1.0}});
    {
        engine::Table l(*db_, QStringLiteral("linalb.DB"));
        l.open();
        addRow(&l, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", 1.0}, {"Ref", "A1"}, {"Cantidad", 2.0}, {"Iva", 21.0}});
        addRow(&l, {{"Serie", "A"}, {"Albaran", 2.0}, {"Numlin", 1.0}, {"Ref", "A3"}, {"Cantidad", 1.0}, {"Iva", 10.0}});
    }
    // The walk covers series A only.
    dm().alb->setRange({QStringLiteral("A")}, {QStringLiteral("A")});
    dm().lalb->refresh();
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 1.0}));
    dm().alb->edit();

    Tdlgalb d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    controls::DBNavigator *nav = d.navegador();
    ASSERT_NE(nav, nullptr);
    for (auto b : {controls::DBNavigator::PriorPage, controls::DBNavigator::NextPage, controls::DBNavigator::SavePosition,
                   controls::DBNavigator::GotoPosition})
        EXPECT_FALSE(nav->button(b)->isVisibleTo(&d)) << "only the walking buttons";
    EXPECT_EQ(tarifacli, QStringLiteral("2"));
    // Note 6 is invoiced after the dialog is up, so reaching it must read it again to open it
    // read-only.
    facturarFuera(6);
    // a change not yet saved goes with the walk
    dm().alb->field(QStringLiteral("Observ")).setValue(QStringLiteral("VISTO"));

    const char *controles[] = {"mcli", "bcli", "mfecha", "mobserv", "mas", "menos", "editar"};
    struct Paso {
        controls::DBNavigator::Button boton;
        double albaran;
        bool soloLectura;
        QString tarifa;
        QString lineas; // the refs the lines grid shows
    } pasos[] = {
        {controls::DBNavigator::Next, 2, true, QString(), QStringLiteral("A3")},   // Marca "F"
        {controls::DBNavigator::Next, 3, true, QString(), QString()},              // Factura
        {controls::DBNavigator::Next, 4, true, QString(), QString()},              // Serief
        {controls::DBNavigator::Next, 5, false, QStringLiteral("2"), QString()},
        {controls::DBNavigator::Last, 6, true, QString(), QString()},              // invoiced meanwhile
        {controls::DBNavigator::Prior, 5, false, QStringLiteral("2"), QString()},
        {controls::DBNavigator::Prior, 4, true, QString(), QString()},
        {controls::DBNavigator::First, 1, false, QStringLiteral("2"), QStringLiteral("A1")},
        {controls::DBNavigator::Next, 2, true, QString(), QStringLiteral("A3")},
        {controls::DBNavigator::Prior, 1, false, QStringLiteral("2"), QStringLiteral("A1")},
    };
    int n = 0;
    for (const Paso &p : pasos) {
        const QString paso = QStringLiteral("step %1 to note %2").arg(++n).arg(p.albaran);
        // Each step checks the note reached, its edit state, the enabled controls, the tariff in
        // hand and the lines shown.
        nav->run(p.boton);
        engine::Table *alb = dm().alb;
        ASSERT_EQ(alb->field(QStringLiteral("Albaran")).asFloat(), p.albaran) << paso.toStdString();
        EXPECT_EQ(alb->editing(), !p.soloLectura) << paso.toStdString();
        for (const char *name : controles)
            EXPECT_EQ(child(&d, name)->isEnabled(), !p.soloLectura) << paso.toStdString() << " " << name;
        EXPECT_FALSE(child(&d, "malb")->isEnabled()) << paso.toStdString();
        EXPECT_EQ(tarifacli, p.tarifa) << paso.toStdString();
        QStringList refs;
        for (int r = 0; r < dm().lalb->rowCount(); ++r)
            refs << dm().lalb->rowValue(r, dm().lalb->field(QStringLiteral("Ref")).index()).toString();
        EXPECT_EQ(refs.join(QLatin1Char(',')), p.lineas) << paso.toStdString();
        EXPECT_EQ(d.lineas()->model()->rowCount(), refs.size()) << paso.toStdString();
        if (!p.soloLectura)
            continue;
        // nothing on an invoiced note's lines: no line dialog, no deletion
        bool abrio = false;
        // Records whether masClick opened the line dialog and closes it; on a read-only note it
        // must not open.
        QTimer::singleShot(0, [&abrio] {
            if (auto *l = qobject_cast<Tdlgalb1 *>(QApplication::activeModalWidget())) {
                abrio = true;
                l->reject();
            }
        });
        d.masClick();
        asker.answers << controls::Button::Yes;
        d.menosClick();
        // Cleared so an answer the deletion did not use is not left for a later question.
        asker.answers.clear();
        // Lets the timer run even when no dialog opened.
        QCoreApplication::processEvents();
        EXPECT_FALSE(abrio) << paso.toStdString();
    }
    // Aceptar on an invoiced note reached by walking writes nothing either
    nav->run(controls::DBNavigator::Next);
    d.aceptar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();

    engine::Table t(*db_, QStringLiteral("cabalb.DB"));
    t.open();
    QStringList observ;
    for (t.first(); !t.eof(); t.next())
        observ << t.field(QStringLiteral("Observ")).asString();
    EXPECT_EQ(observ, QStringList({"VISTO", "", "", "", "", ""})) << "the change saved on walking, and only it";

    // opened in edit on an invoiced note, as the browser opens it: walking away writes nothing
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 2.0}));
    dm().alb->edit();
    {
        Tdlgalb otro;
        otro.show();
        EXPECT_TRUE(testutil::settle(&otro));
        // The change typed on invoiced note 2 is dropped on walking to note 1, which opens
        // editable.
        dm().alb->field(QStringLiteral("Observ")).setValue(QStringLiteral("CAMBIO"));
        otro.navegador()->run(controls::DBNavigator::Prior);
        EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 1);
        EXPECT_TRUE(child(&otro, "mobserv")->isEnabled());
        otro.aceptar()->click();
    }
    ASSERT_TRUE(t.findKey({QStringLiteral("A"), 2.0}));
    // Refreshed, since this table was opened and read before the browser's save.
    t.refresh();
    EXPECT_EQ(t.field(QStringLiteral("Observ")).asString(), QString());
    // Two lines and stocks of 10 and 3 as seeded: lines added directly moved no stock, and nothing
    // here changed them.
    EXPECT_EQ(filas("linalb.DB"), 2);
    EXPECT_EQ(stock("A1"), 10);
    EXPECT_EQ(stock("A3"), 3);
}

TEST_P(SalesNotes, WalkingSavesTheNoteInHandOrStaysWithTheReason)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    dm().alb->setRange({QStringLiteral("A")}, {QStringLiteral("A")});
    struct Caso {
        const char *nombre;
        bool nueva;          // a new note numbered `albaran`, or note 2 in edit
        double albaran;
        const char *cliente; // typed in mcli, the focus left there
        bool anda;
        const char *mensaje; // told; "*" any reason
    } casos[] = {
        {"new note numbered 0", true, 0, nullptr, false, "Albarán no válido"},
        {"new note on a number taken", true, 1, nullptr, false, "*"},
        {"new note with a free number", true, 9, nullptr, true, ""},
        {"customer typed who is no member", false, 0, "99", false, "Cliente no existe"},
        {"customer typed who is a member", false, 0, "1", true, ""},
    };
    // Each case either creates a new note numbered as given or edits note 2, then tries to walk to
    // the first note.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        asker.told.clear();
        asker.answers.clear();
        const bool nueva = c.nueva;
        if (nueva) {
            nuevoAlbaran(dm(), QStringLiteral("A"));
            dm().alb->field(QStringLiteral("Albaran")).setValue(c.albaran);
            dm().alb->field(QStringLiteral("Cliente")).setValue(7.0);
        } else {
            ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 2.0}));
            dm().alb->edit();
        }
        const int antes = filas("cabalb.DB");
        Tdlgalb d;
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        if (c.cliente)
            type(child(&d, "mcli"), QString::fromLatin1(c.cliente));
        // First leaves the note in hand, which must be saved first; a failure tells why and stays
        // put.
        d.navegador()->run(controls::DBNavigator::First);
        engine::Table *alb = dm().alb;
        if (c.anda) {
            EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(alb->field(QStringLiteral("Albaran")).asFloat(), 1);
            EXPECT_EQ(alb->state(), engine::State::Edit);
        } else {
            if (QString::fromLatin1(c.mensaje) == QLatin1String("*"))
                EXPECT_FALSE(asker.told.isEmpty());
            else
                EXPECT_EQ(asker.told, QStringList({QString::fromUtf8(c.mensaje)}));
            EXPECT_EQ(alb->state(), nueva ? engine::State::Insert : engine::State::Edit) << "stays put";
        }
        // A header is added only for a new note whose walk went ahead.
        EXPECT_EQ(filas("cabalb.DB"), antes + (nueva && c.anda ? 1 : 0));
        engine::Table t(*db_, QStringLiteral("cabalb.DB"));
        t.open();
        ASSERT_TRUE(t.findKey({QStringLiteral("A"), 2.0}));
        // Note 2 shows customer 1 only when the typed member was saved on walking; otherwise it
        // keeps 7.
        EXPECT_EQ(t.field(QStringLiteral("Cliente")).asFloat(), !nueva && c.anda ? 1 : 7);
        asker.answers << controls::Button::Yes; // give up the edit
        d.cancelar()->click();
        ASSERT_FALSE(d.isVisible());
        ASSERT_FALSE(alb->editing());
    }
}

TEST_P(SalesNotes, TheBrowsersNavigatorWalksTheNotesWithTheirLines)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 1.0}, {"Nombre", "CLIENTES CONTADO"}});
    {
        engine::Table l(*db_, QStringLiteral("linalb.DB"));
        l.open();
        addRow(&l, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", 1.0}, {"Ref", "A1"}, {"Cantidad", 2.0}});
        addRow(&l, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", 2.0}, {"Ref", "A2"}, {"Cantidad", 1.0}});
    }
    Tbrwalb w;
    w.show();
    controls::DBNavigator *nav = w.navigator();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->dataSet(), dm().alb);
    EXPECT_TRUE(nav->isVisibleTo(&w));
    // The browser opens on the last note, 2, with no lines; First reaches note 1 and its two lines
    // follow.
    EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 2);
    EXPECT_EQ(w.albaranes()->model()->rowCount(), 0);
    nav->run(controls::DBNavigator::First);
    EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 1);
    EXPECT_EQ(w.albaranes()->model()->rowCount(), 2) << "the lines follow the note";
    w.close();
}

TEST_P(SalesNotes, DeletingANoteGivesItsStockBackPassLinesExceptAndNeverOnceInvoiced)
{
    // an article whose reference is also a pass code: a pass line must not feed it
    addRow(dm().art, {{"Ref", "7"}, {"Nombre", "OTRO"}, {"Stock", 1.0}, {"Cstock", "S"}});
    // A series C note with 3 of A1, then a pass line for "7" with 10, added directly with Bono
    // "S".
    notaEnEdicion(QStringLiteral("C"));
    tarifacli.clear();
    lineaNueva();
    ASSERT_TRUE(lineaEnDialogo(QStringLiteral("A1"), QStringLiteral("3")));
    addRow(dm().lalb, {{"Serie", "C"}, {"Albaran", 1.0}, {"Numlin", 2.0}, {"Ref", "7"}, {"Cantidad", 10.0},
                       {"Iva", 21.0}, {"Bono", "S"}});
    dm().alb->cancel();
    // A series A note with one A3, leaving A3 at 2.
    notaEnEdicion(QStringLiteral("A"));
    lineaNueva();
    ASSERT_TRUE(lineaEnDialogo(QStringLiteral("A3"), QStringLiteral("1")));
    dm().alb->cancel();
    ASSERT_EQ(stock("A1"), 7);
    ASSERT_EQ(stock("A3"), 2);

    Tbrwalb w;
    w.show();
    // series C: the counter sales
    w.tipo()->setCurrentIndex(1);
    // indiceClick applies the series chosen in the selector.
    w.indiceClick();
    dm().alb->first();
    ASSERT_EQ(dm().alb->field(QStringLiteral("Serie")).asString(), QStringLiteral("C"));
    asker.answers << controls::Button::Yes;
    // Deleting the C note gives A1 its 3 back, the pass line gives article 7 nothing, and only the
    // A note's line remains.
    w.borrarClick();
    EXPECT_EQ(stock("A1"), 10);
    EXPECT_EQ(stock("7"), 1) << "the pass line gives no stock back";
    EXPECT_EQ(filas("linalb.DB"), 1);

    // invoiced elsewhere after the screen read it: the delete reads it again and refuses
    w.tipo()->setCurrentIndex(0);
    w.indiceClick();
    dm().alb->first();
    // The screen read the note as not invoiced before it is marked from outside.
    ASSERT_FALSE(albaranFacturado(*dm().alb));
    facturarFuera(1);
    {
        // borrarAlbaran reads the header again and refuses with the reason; header, line and A3's
        // stock remain.
        RegistroLineas registro(*db_);
        auto lineas = lineasVenta(dm(), *dm().alb);
        EXPECT_EQ(borrarAlbaran(registro, *lineas, *dm().alb), QStringLiteral("Albaran ya está facturado"));
    }
    EXPECT_EQ(filas("cabalb.DB"), 1);
    EXPECT_EQ(filas("linalb.DB"), 1);
    EXPECT_EQ(stock("A3"), 2);
    // the browser showing it invoiced refuses before asking
    dm().alb->refresh();
    asker.asked.clear();
    // Now showing it invoiced, the browser tells the reason without asking and deletes nothing.
    w.borrarClick();
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Albaran ya está facturado"));
    EXPECT_EQ(filas("cabalb.DB"), 1);
    w.close();
}

// "Borrar" in the notes' browser on note A 1 while another desk renumbers it (the browser reading
// the change or not), or deletes it and appends note A 2 with a line in its row id (as SQLite
// gives the id of the highest row deleted again): nothing is deleted, A 2 and the stock of its
// line least of all, and the person is told.
TEST_P(SalesNotes, DeletingANoteConfirmedAfterItChangedElsewhereDeletesNothing)
{
    enum class Otra { Renumera, RenumeraYRelee, Reemplaza };
    const struct {
        const char *what;
        Otra otra;
        QStringList notas;
    } cases[] = {
        {"renumbered 5", Otra::Renumera, {QStringLiteral("A5")}},
        {"renumbered 5, the browser read again", Otra::RenumeraYRelee, {QStringLiteral("A5")}},
        {"deleted and its row id given to note A 2", Otra::Reemplaza, {QStringLiteral("A2")}},
    };
    // restart gives each case fresh data: note A1 with a line of one A3, its stock recorded
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
        addRow(dm().lalb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", 1.0}, {"Ref", "A3"}, {"Cantidad", 1.0}});
        const double a1 = stock("A1"), a3 = stock("A3");
        Tbrwalb w;
        w.show();
        dm().alb->first();
        ASSERT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 1);
        {
            testutil::AskerMientras a;
            a.answers << controls::Button::Yes;
            a.mientras = [&] {
                // Changes go through a second connection, while the question is on screen.
                auto db2 = anotherWorkstation();
                engine::Table t(*db2, QStringLiteral("cabalb.DB"));
                t.open();
                ASSERT_TRUE(t.findKey({QStringLiteral("A"), 1.0}));
                if (c.otra != Otra::Reemplaza) {
                    t.edit();
                    t.field(QStringLiteral("Albaran")).setValue(5.0);
                    t.post();
                    // In this case the browser also reads the change before deleting.
                    if (c.otra == Otra::RenumeraYRelee)
                        dm().alb->refresh();
                    return;
                }
                // Note A2 takes A1's row id, and a line of two A1 is added for it.
                replaceInItsRowId(t, {{"Albaran", 2.0}, {"Cliente", 8.0}, {"Nombre", QStringLiteral("LUIS GIL")}});
                engine::Table l(*db2, QStringLiteral("linalb.DB"));
                l.open();
                addRow(&l, {{"Serie", "A"}, {"Albaran", 2.0}, {"Numlin", 1.0}, {"Ref", "A1"}, {"Cantidad", 2.0}});
            };
            w.borrarClick();
            EXPECT_EQ(a.asked.size(), 1);
            EXPECT_EQ(a.told, QStringList{QStringLiteral("No se ha podido borrar el albarán: El registro ha sido borrado o "
                                                         "cambiado por otro usuario")});
        }
        controls::Asker::setInstance(&asker);
        engine::Table notas(*db_, QStringLiteral("cabalb.DB"));
        notas.open();
        QStringList quedan;
        for (notas.first(); !notas.eof(); notas.next())
            quedan << notas.field(QStringLiteral("Serie")).asString().trimmed() + notas.field(QStringLiteral("Albaran")).asString();
        // Only the renumbered A5 or the new A2 remains, and both stocks are as before.
        EXPECT_EQ(quedan, c.notas);
        EXPECT_EQ(filas("linalb.DB"), c.otra == Otra::Reemplaza ? 2 : 1);
        EXPECT_EQ(stock("A1"), a1);
        EXPECT_EQ(stock("A3"), a3);
        w.close();
    }
}

TEST_P(SalesNotes, NuevoStartsTheShownSeriesNextNoteForEveryCustomer)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 4.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "C"}, {"Albaran", 9.0}, {"Cliente", 1.0}, {"Nombre", "CLIENTES CONTADO"}});
    Tbrwalb w;
    w.show();
    w.tipo()->setCurrentIndex(1); // the counter sales
    w.indiceClick();
    // A customer filter is set first, to check Nuevo drops it.
    w.codcli()->setText(QStringLiteral("7"));
    ASSERT_TRUE(w.codcliExit());
    QStringList visto;
    // Inside the modal dialog: series C, number 10 from 9 plus one, rate Iva2 10 from the
    // settings, and the filter already back to every customer; customer 7 is set before accepting.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Tdlgalb *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        engine::Table *alb = dm().alb;
        visto << alb->field(QStringLiteral("Serie")).asString() << alb->field(QStringLiteral("Albaran")).value().toString()
              << alb->field(QStringLiteral("Iva2")).value().toString() << w.codcli()->text() << w.nomcli()->text();
        alb->field(QStringLiteral("Cliente")).setValue(7.0);
        d->aceptar()->click();
    });
    w.nuevoClick();
    EXPECT_EQ(visto, QStringList({"C", "10", "10", "0", "TODOS LOS CLIENTES"}))
        << "the series shown, its last number + 1, the settings' rates, every customer";
    EXPECT_TRUE(w.indice()->isVisible());
    engine::Table t(*db_, QStringLiteral("cabalb.DB"));
    t.open();
    ASSERT_TRUE(t.findKey({QStringLiteral("C"), 10.0}));
    EXPECT_EQ(t.field(QStringLiteral("Cliente")).asFloat(), 7);
    // Three headers: the two seeded and C10.
    EXPECT_EQ(filas("cabalb.DB"), 3);
    w.close();
}

TEST_P(SalesNotes, TheBrowserFiltersByCustomerSearchesAndPrints)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 1.0}, {"Nombre", "CLIENTES CONTADO"}});
    addRow(dm().alb, {{"Serie", "C"}, {"Albaran", 3.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    Tbrwalb w;
    w.show();
    // Opens on series A with its last note, the number column's title in yellow.
    EXPECT_EQ(dm().alb->rowCount(), 2) << "series A";
    EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 2) << "the last note shown";
    EXPECT_EQ(w.grid()->titleColor(1), QColor(Qt::yellow));
    // Typing 1 in the search moves to note 1.
    w.claveChange(QStringLiteral("1"));
    EXPECT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), 1);
    // F5: the name index, every series, the series selector hidden; again: back to numbers
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentIndex(), 1);
    EXPECT_EQ(dm().alb->rowCount(), 3);
    EXPECT_FALSE(w.tipo()->isVisible());
    EXPECT_EQ(w.grid()->titleColor(4), QColor(Qt::yellow));
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentIndex(), 0);
    EXPECT_TRUE(w.tipo()->isVisible());

    // An unknown customer is refused with a message.
    w.codcli()->setText(QStringLiteral("99"));
    EXPECT_FALSE(w.codcliExit());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("cliente no existe"));
    w.codcli()->setText(QStringLiteral("7"));
    // Customer 7 shows both series; index and search are disabled and the title colour is the
    // fixed one.
    ASSERT_TRUE(w.codcliExit());
    EXPECT_EQ(w.nomcli()->text(), QStringLiteral("ANA PEREZ"));
    EXPECT_EQ(dm().alb->rowCount(), 2) << "both series of customer 7";
    EXPECT_FALSE(w.indice()->isVisible());
    EXPECT_FALSE(w.clave()->isEnabled());
    EXPECT_EQ(w.grid()->titleColor(1), controls::DataSetModel::fixedColor());
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(dm().alb->rowCount(), 2) << "F5 does nothing while a customer is chosen";
    // Back to every customer: the index shows again, with series A's two notes.
    w.btodasClick();
    EXPECT_EQ(w.nomcli()->text(), QStringLiteral("TODOS LOS CLIENTES"));
    EXPECT_EQ(dm().alb->rowCount(), 2);
    EXPECT_TRUE(w.indice()->isVisible());

    // no layout named: told, nothing printed
    engine::Table *p = dm().params;
    p->first();
    p->edit();
    // An empty Palbaran means no layout: told, nothing printed.
    p->field(QStringLiteral("Palbaran")).setValue(QString());
    p->post();
    asker.told.clear();
    w.imprimiralbClick();
    EXPECT_EQ(asker.told, QStringList({QStringLiteral("No hay plantilla definida")}));

    // the grid's colours and widths are kept in the layout file for the next time
    w.grid()->dataModel()->setColumnColor(4, QColor(200, 230, 255));
    w.grid()->setColumnWidth(4, 333);
    // Closing keeps the colours and widths in the layout file, and a new browser reads them back.
    w.close();
    Tbrwalb otra;
    otra.show();
    EXPECT_EQ(otra.grid()->columnWidth(4), 333);
    EXPECT_EQ(otra.grid()->dataModel()->columns().value(4).color, QColor(200, 230, 255));
    otra.close();
}

TEST_P(SalesNotes, PrintingShowsTheNoteInHandWithItsLayout)
{
    // KESTROVA_HOME points at the test home holding the installed layouts while printing, and is
    // unset at the end.
    qputenv("KESTROVA_HOME", QFile::encodeName(home()));
    reports::installDefaultLayouts(home());
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    // Note 2 names customer 55, who has no member record.
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 55.0}, {"Nombre", "SIN FICHA"}});
    addRow(dm().lalb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", 1.0}, {"Ref", "A1"}, {"Concepto", "CAMISETA"}});
    addRow(dm().lalb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Numlin", 1.0}, {"Ref", "A3"}, {"Concepto", "TOALLA"}});
    Tbrwalb w;
    w.show();
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 2.0}));
    QString text;
    // Inside the preview, the document is written as PDF, its text read back with pdftotext, and
    // the preview closed.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<reports::PreviewDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        const QString pdf = QDir(home()).filePath(QStringLiteral("a.pdf"));
        ASSERT_TRUE(preview->document().writePdf(pdf));
        QProcess pt;
        pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        pt.waitForFinished(10000);
        text = QString::fromUtf8(pt.readAllStandardOutput());
        preview->reject();
    });
    w.imprimiralbClick();
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Cliente no existe")) << "told, and the note still prints";
    EXPECT_TRUE(text.contains(QStringLiteral("TOALLA"))) << text.toStdString() << asker.told.join('|').toStdString();
    // Only the note in hand prints: note 2's line, not note 1's.
    EXPECT_FALSE(text.contains(QStringLiteral("CAMISETA"))) << text.toStdString();
    w.close();
    qunsetenv("KESTROVA_HOME");
}

TEST_P(SalesNotes, InvoicingTheNoteInHandOpensTheInvoiceDialogOnItsFigures)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}, {"Base1", 50.0},
                      {"Iva1", 21.0}, {"Re1", 5.2}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 7.0}, {"Serief", "A"}, {"Factura", 3.0}, {"Marca", "F"}});
    QStringList vistos;
    // The invoice dialog is replaced: it records what the invoice in hand holds and whether
    // facturanueva is set, cancels it and returns a dialog that rejects itself.
    core::registerDialog(QStringLiteral("Tdlgfactura"), [&vistos, this] {
        engine::Table *f = dm().fcli;
        vistos << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(f->field(QStringLiteral("Serie")).asString())
                      .arg(f->field(QStringLiteral("Cliente")).asFloat())
                      .arg(f->field(QStringLiteral("Base1")).asFloat())
                      .arg(f->field(QStringLiteral("Re1")).asFloat())
                      .arg(facturanueva ? "nueva" : "de albaran");
        f->cancel();
        auto *d = new QDialog;
        QTimer::singleShot(0, d, &QDialog::reject);
        return d;
    });
    // Set beforehand, so the record shows facturarClick clearing it for an invoice made from a
    // note.
    facturanueva = true;
    Tbrwalb w;
    w.show();
    EXPECT_TRUE(w.facturar()->isEnabled());
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 2.0}));
    w.facturarClick();
    // Invoiced note 2 is refused with the reason.
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Albaran ya está facturado"));
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 1.0}));
    w.facturarClick();
    // Note 1 becomes an invoice of series A for customer 7, base 50 and Re1 5.2.
    EXPECT_EQ(vistos, QStringList({QStringLiteral("A 7 50 5.2 de albaran")}));
    w.close();
}

TEST_P(SalesNotes, AnOpenInvoicesBrowserKeepsItsSeriesAfterANoteIsInvoiced)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Base1", 50.0}, {"Iva1", 21.0}});
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", 7.0}});
    addRow(dm().fcli, {{"Serie", "B"}, {"Factura", 1.0}, {"Cliente", 7.0}});
    addRow(dm().fcli, {{"Serie", "B"}, {"Factura", 2.0}, {"Cliente", 7.0}});
    // The replacement cancels the invoice and rejects itself, so no invoice is written.
    core::registerDialog(QStringLiteral("Tdlgfactura"), [this] {
        dm().fcli->cancel();
        auto *d = new QDialog;
        QTimer::singleShot(0, d, &QDialog::reject);
        return d;
    });
    Tbrwfcli facturas;
    facturas.show();
    // The invoices browser shows series B before the note is invoiced.
    facturas.series()->setCurrentIndex(1);
    facturas.seriesClick();
    Tbrwalb w;
    w.show();
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 1.0}));
    w.facturarClick();
    QStringList vistas;
    for (dm().fcli->first(); !dm().fcli->eof(); dm().fcli->next())
        vistas << dm().fcli->field(QStringLiteral("Serie")).asString()
                      + QString::number(dm().fcli->field(QStringLiteral("Factura")).asFloat());
    // Still only series B's invoices afterwards.
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    w.close();
    facturas.close();
}

TEST_P(SalesNotes, TheCustomerCodeTakesF2ForThePickerAndFiltersOnLeaving)
{
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 1.0}, {"Nombre", "CLIENTES CONTADO"}});
    int picks = 0;
    // The picker is replaced by one that counts calls, sets selalumno to 7 and opens no window.
    core::registerBrowse(QStringLiteral("Tbrwalum1"), [&picks]() -> QWidget * {
        ++picks;
        core::selalumno = 7;
        return nullptr;
    });
    auto notas = [this] {
        QStringList n;
        for (dm().alb->first(); !dm().alb->eof(); dm().alb->next())
            n << QString::number(dm().alb->field(QStringLiteral("Albaran")).asFloat());
        return n;
    };
    Tbrwalb w;
    w.show();
    EXPECT_TRUE(testutil::settle(&w));
    w.codcli()->setFocus();
    // F2 opens the picker; the picked customer fills the name, the code and the filter.
    QTest::keyClick(w.codcli(), Qt::Key_F2);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("nomcli"))->text(), QStringLiteral("ANA PEREZ"));
    EXPECT_EQ(notas(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(w.codcli()->text(), QStringLiteral("7")) << "the picked code is shown";

    // a code typed, then the focus moves on: the notes of that customer once it has settled
    w.codcli()->setFocus();
    w.codcli()->setText(QStringLiteral("1"));
    // The filter waits for the focus to settle: customer 1's note shows only after processEvents.
    w.findChild<controls::DBGrid *>(QStringLiteral("DBGrid1"))->setFocus();
    EXPECT_EQ(notas(), QStringList{QStringLiteral("1")}) << "not before the focus has settled";
    QCoreApplication::processEvents();
    EXPECT_EQ(notas(), QStringList{QStringLiteral("2")});
    w.close();
}

TEST_P(SalesNotes, TheMenuEntryOpensTheBrowserOnceAndKeepsItsPlace)
{
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgalb")));
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgalb1")));
    QMdiArea area;
    core::setMainArea(&area);
    // Opened twice, but one window per class.
    ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tbrwalb")));
    ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tbrwalb")));
    ASSERT_EQ(area.subWindowList().size(), 1) << "one window per class";
    QWidget *w = area.subWindowList().first()->widget();
    EXPECT_EQ(core::formClass(w), QStringLiteral("Tbrwalb"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ventas"));
    // Closing stores the window's place under brwalb and lets the headers' range go.
    area.closeAllSubWindows();
    core::setMainArea(nullptr);
    const platform::SettingsFiles files(core::directoriowindows());
    EXPECT_FALSE(files.layoutIni().readString(QStringLiteral("brwalb"), QStringLiteral("Ventana")).isEmpty());
    EXPECT_FALSE(dm().alb->hasRange()) << "the headers' range is let go on closing";
}

// The SalesNotes tests get their parameters here.
KESTROVA_ENGINES(SalesNotes);

} // namespace shoptest
