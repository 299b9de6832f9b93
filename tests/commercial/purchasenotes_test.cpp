// Purchase notes on screen: the line dialog's rules, the line dialog with the sale-price
// question, the note's dialog and the notes browser.

#include "commercial/forms/combrw.h"
#include "commercial/forms/comdlg.h"
#include "controls/dbcheckbox.h"
#include "controls/dbgrid.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "platform/settingsfiles.h"
#include "purchase_fixture.h"
#include "asker_meanwhile.h"
#include "billing/qstring_print.h"
#include "settle.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace commercial;
using namespace shoptest;
using engine::State;

namespace {

// Adds a second supplier, 8, to the shop the base fixture builds. It also adds two articles: CAM
// with stock 10 and sale price 10.00, and PES with no stock and price 20.00. CAM gets a supplier
// row with reference P-CAM at 9.50, discount 20 and cost 7.60, which the line rules copy onto a
// line. PES gets a row only under supplier 8, so "P-PES" belongs to another supplier than the
// note's and is refused.
class PurchaseNotes : public PurchaseFixture {
protected:
    void SetUp() override
    {
        PurchaseFixture::SetUp();
        // The base SetUp may skip the test or leave no database, and adding rows then would fail.
        if (IsSkipped() || !db_)
            return;
        addSupplier(8, QStringLiteral("OTRO PROVEEDOR"));
        articulo({"CAM", 10, 5.00, 0, "S", 10.00, 6.00, "R"});
        articulo({"PES", 0, 0, 0, "S", 20.00, 12.00});
        precioProveedor("CAM", 9.50, 20, 7.60, {}, QStringLiteral("P-CAM"));
        addRow(dm().artp, {{"Ref", QStringLiteral("PES")}, {"Proveedor", 8.0}, {"Refp", QStringLiteral("P-PES")}});
    }
    template <class T = QWidget>
    static T *child(QWidget *w, const char *name)
    {
        // Looks a child up by object name and gives null when none matches, so callers rely on the
        // form's names being right.
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    // Runs `act` on the next modal window once it is up.
    static void onModal(std::function<void(QWidget *)> act)
    {
        // A zero-delay single shot runs inside the event loop that the modal's exec starts.
        // onModal must therefore be called before the click that opens the modal, never after.
        // ASSERT_NE only leaves this lambda, not the test.
        QTimer::singleShot(0, [act] {
            QPointer<QWidget> m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(testutil::settle(m));
            act(m);
        });
    }
    static void type(QWidget *w, const QString &text)
    {
        w->setFocus();
        // Selecting everything first makes the typed keys replace the old text instead of adding
        // to it. The cast assumes `w` is a QLineEdit.
        static_cast<QLineEdit *>(w)->selectAll();
        QTest::keyClicks(w, text);
    }
    // Moves the focus to `w` and lets the checks of the edit left run.
    static void go(QWidget *w)
    {
        w->setFocus();
        // Processing events delivers the focus change, so the exit check of the edit left behind
        // runs before the caller looks at the line.
        QCoreApplication::processEvents();
    }
    engine::Table &lcom() { return *dm().lcom; }
    double line(const char *field) { return lcom().field(QString::fromLatin1(field)).asFloat(); }
    QString lineText(const char *field) { return lcom().field(QString::fromLatin1(field)).asString(); }
    void nuevaLineaEnBlanco()
    {
        lcom().append();
        lcom().field(QStringLiteral("Numlin")).setValue(1.0);
        // Appends a line numbered 1 with rate 21, the blank state every case below starts from.
        // Each case cancels the line again afterwards.
        lcom().field(QStringLiteral("Iva")).setValue(21.0);
    }
};

// The line dialog's rules, one case per row: what is typed, what the line holds after.
TEST_P(PurchaseNotes, LineRulesFillTheLineFromTheArticleAndTheSuppliersRow)
{
    nota(true, false);
    struct Case {
        const char *why;
        const char *ref, *refp;
        double precio, dto, pcoste; // typed before leaving
        const char *leave;          // "ref", "refp", "dto", "precio"
        // The price the line held when the price edit was entered. With 10 and a cost of 10, the
        // cost counts as having followed the price.
        double precioAlEntrar;
        Salida salida;
        const char *refAfter, *refpAfter;
        double precioAfter, dtoAfter, pcosteAfter, ivaAfter;
        const char *concepto;
    } cases[] = {
        {"the article, then the supplier's row over it", "CAM", "", 0, 0, 0, "ref", 0, Salida::Sigue, "CAM", "P-CAM",
         9.50, 20, 7.60, 10, "ARTICULO CAM"},
        {"an article without a row of this supplier", "PES", "", 0, 0, 0, "ref", 0, Salida::Sigue, "PES", "", 20.00, 0,
         12.00, 21, "ARTICULO PES"},
        {"no such article", "XXX", "", 1, 0, 1, "ref", 0, Salida::NoExiste, "XXX", "", 1, 0, 1, 21, ""},
        {"no reference: nothing happens yet", "", "", 1, 0, 1, "ref", 0, Salida::Sigue, "", "", 1, 0, 1, 21, ""},
        {"the supplier's reference alone", "", "P-CAM", 0, 0, 0, "refp", 0, Salida::Sigue, "CAM", "P-CAM", 9.50, 20,
         7.60, 10, "ARTICULO CAM"},
        {"another supplier's reference", "", "P-PES", 1, 0, 1, "refp", 0, Salida::NoValida, "", "P-PES", 1, 0, 1, 21, ""},
        {"no reference at all", "", "", 1, 0, 1, "refp", 0, Salida::NoValida, "", "", 1, 0, 1, 21, ""},
        {"an article reference wins", "PES", "P-CAM", 1, 0, 1, "refp", 0, Salida::Sigue, "PES", "P-CAM", 1, 0, 1, 21, ""},
        {"a discount computes the cost", "CAM", "", 10.00, 15, 3, "dto", 0, Salida::Sigue, "CAM", "", 10.00, 15, 8.50, 21,
         ""},
        {"no discount keeps the cost typed", "CAM", "", 10.00, 0, 3, "dto", 0, Salida::Sigue, "CAM", "", 10.00, 0, 3.00,
         21, ""},
        {"a cost that followed the old price follows the new one", "CAM", "", 12.00, 0, 10, "precio", 10,
         Salida::Sigue, "CAM", "", 12.00, 0, 12.00, 21, ""},
        {"a cost of its own stays", "CAM", "", 12.00, 0, 7, "precio", 10, Salida::Sigue, "CAM", "", 12.00, 0, 7.00, 21,
         ""},
        {"a new price with a discount recomputes the cost", "CAM", "", 12.00, 10, 9, "precio", 10, Salida::Sigue, "CAM",
         "", 12.00, 10, 10.80, 21, ""},
        {"the price unchanged leaves the cost", "CAM", "", 10.00, 0, 7, "precio", 10, Salida::Sigue, "CAM", "", 10.00, 0,
         7.00, 21, ""},
    };
    // Worked values: price 10 with discount 15 gives a cost of 10 × 0.85 = 8.50, and a new price
    // 12 with discount 10 gives 12 × 0.90 = 10.80. The other rows expect the cost as typed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        nuevaLineaEnBlanco();
        lcom().field(QStringLiteral("Ref")).setValue(QString::fromLatin1(c.ref));
        lcom().field(QStringLiteral("Refp")).setValue(QString::fromLatin1(c.refp));
        lcom().field(QStringLiteral("Precio")).setValue(c.precio);
        lcom().field(QStringLiteral("Dto")).setValue(c.dto);
        lcom().field(QStringLiteral("Pcoste")).setValue(c.pcoste);
        const QByteArray leave(c.leave);
        // Only the two reference exits return a Salida. Rows that leave the discount or the price
        // therefore expect Sigue.
        Salida s = Salida::Sigue;
        // An empty previous reference makes any typed reference count as new. salirDto's result
        // must be true exactly when the discount is zero.
        if (leave == "ref")
            s = salirReferencia(lcom(), *dm().com, QString());
        else if (leave == "refp")
            s = salirRefProveedor(lcom(), *dm().com);
        else if (leave == "dto")
            EXPECT_EQ(salirDto(lcom()), c.dto == 0) << "the cost may be typed only without a discount";
        else
            salirPrecio(lcom(), c.precioAlEntrar);
        EXPECT_EQ(s, c.salida);
        EXPECT_EQ(lineText("Ref"), QString::fromLatin1(c.refAfter));
        EXPECT_EQ(lineText("Refp"), QString::fromLatin1(c.refpAfter));
        EXPECT_DOUBLE_EQ(line("Precio"), c.precioAfter);
        EXPECT_DOUBLE_EQ(line("Dto"), c.dtoAfter);
        EXPECT_DOUBLE_EQ(line("Pcoste"), c.pcosteAfter);
        EXPECT_DOUBLE_EQ(line("Iva"), c.ivaAfter);
        EXPECT_EQ(lineText("Concepto"), QString::fromLatin1(c.concepto));
        // Cancelling drops the appended line, so the next case starts from an empty table again.
        lcom().cancel();
    }

    // leaving the reference the line had when the dialog opened changes nothing
    nuevaLineaEnBlanco();
    lcom().field(QStringLiteral("Ref")).setValue(QStringLiteral("CAM"));
    lcom().field(QStringLiteral("Precio")).setValue(3.0);
    // Passing "CAM" as the reference at opening makes leaving it a no-op, so the price of 3 typed
    // earlier survives.
    EXPECT_EQ(salirReferencia(lcom(), *dm().com, QStringLiteral("CAM")), Salida::Sigue);
    EXPECT_EQ(line("Precio"), 3.0);
    lcom().cancel();
}

TEST_P(PurchaseNotes, TheLineDialogAsksForTheSalePriceBeforeBookingIt)
{
    nota(true, false);
    nuevaLineaEnBlanco();
    Tdlgcom1 d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    auto *vref = child<QLineEdit>(&d, "vref");
    EXPECT_EQ(QApplication::focusWidget(), vref);
    // Typed in lower case. The line is expected to hold "CAM", so the reference is stored
    // upper-cased.
    type(vref, QStringLiteral("cam"));
    go(child(&d, "vrefp"));
    EXPECT_EQ(lineText("Ref"), QStringLiteral("CAM"));
    // Price, discount and cost come from CAM's supplier row, not from the article.
    EXPECT_EQ(line("Precio"), 9.50);
    EXPECT_EQ(line("Dto"), 20);
    EXPECT_EQ(line("Pcoste"), 7.60);
    EXPECT_FALSE(child(&d, "vpcoste")->isEnabled()) << "the cost follows the discount";
    // Ten units come in, so CAM's stock should go from 10 to 20 once the line is booked.
    type(child(&d, "vcantidad"), QStringLiteral("10"));
    go(child(&d, "vprecio"));

    QString aviso, actual;
    // The sale-price question only appears while OK is being handled. It is therefore armed before
    // the click and answered from inside the event loop, with a new sale price of 9,90.
    onModal([&](QWidget *m) {
        EXPECT_EQ(m->windowTitle(), QStringLiteral("Cambiar pvp"));
        aviso = child<QLabel>(m, "laviso")->text();
        actual = child<QLabel>(m, "lpventa")->text();
        EXPECT_EQ(child<QLabel>(m, "lpcostemnuevo")->text(), QStringLiteral("6,30"));
        type(child(m, "vpvpnuevo"), QStringLiteral("9,90"));
        child<QPushButton>(m, "cambiar")->click();
    });
    d.aceptar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(aviso, QStringLiteral("El precio de este artículo ha cambiado"));
    // The labels show numbers with a decimal comma. 10,00 is CAM's sale price from SetUp.
    EXPECT_EQ(actual, QStringLiteral("10,00"));
    EXPECT_EQ(art("CAM", "Pventa"), 9.90);
    EXPECT_EQ(art("CAM", "Stock"), 20);
    // 10 units at 9.50 less 20% give 76.00, booked in the note's second band.
    EXPECT_EQ(base(2), 76.00) << "the reduced band of the note";
    // The line is posted, while the note header stays in edit for further lines.
    EXPECT_EQ(lcom().state(), State::Browse);
    EXPECT_EQ(dm().com->state(), State::Edit);
}

TEST_P(PurchaseNotes, TheLineDialogRefusesWhatCannotBeSaved)
{
    nota(true, false);
    nuevaLineaEnBlanco();
    Tdlgcom1 d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    type(child(&d, "vref"), QStringLiteral("NOPE"));
    go(child(&d, "vrefp"));
    // An unknown reference is reported and the focus goes back to the reference edit.
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Referencia no existe"));
    EXPECT_EQ(QApplication::focusWidget(), child(&d, "vref"));

    // nothing named: OK is refused, the line stays as typed
    lcom().field(QStringLiteral("Ref")).setValue(QString());
    lcom().field(QStringLiteral("Cantidad")).setValue(2.0);
    d.aceptar()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(asker.told.last(), QStringLiteral("referencia no válida"));
    // A refused OK leaves the line in insert with its quantity untouched.
    EXPECT_EQ(lcom().state(), State::Insert);
    EXPECT_EQ(line("Cantidad"), 2);

    // a rate that is none of the note's
    lcom().field(QStringLiteral("Ref")).setValue(QStringLiteral("PES"));
    // Rate 7 is not among the note's rates, so saving must fail even though the reference is
    // valid.
    lcom().field(QStringLiteral("Iva")).setValue(7.0);
    d.aceptar()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(asker.told.last(), QStringLiteral("Tipo de IVA no válido"));
    EXPECT_EQ(lineas(), 0);
    // The answer is queued before the click so that the cancel question gets Yes.
    asker.answers << controls::Button::Yes; // "¿ Cancelar edición ?"
    d.cancelar()->click();
    EXPECT_EQ(lcom().state(), State::Browse);
    // Cancelling discards the appended line; nothing was stored.
    EXPECT_TRUE(lcom().isEmpty());
}

TEST_P(PurchaseNotes, TheNoteIsSavedBeforeItsFirstLineAndItsFlagsFreeze)
{
    // A new note with a date and two rates, left in insert for the dialog.
    dm().com->append();
    dm().com->field(QStringLiteral("Fecha")).setValue(QDate(2026, 5, 10));
    dm().com->field(QStringLiteral("Iva1")).setValue(21.0);
    dm().com->field(QStringLiteral("Iva2")).setValue(10.0);
    Tdlgcom d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    auto *vproveedor = child<QLineEdit>(&d, "vproveedor");
    EXPECT_EQ(QApplication::focusWidget(), vproveedor);
    // Supplier 99 does not exist; supplier 7 does and fills the name.
    type(vproveedor, QStringLiteral("99"));
    go(child(&d, "valbaran"));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Proveedor no existe"));
    type(vproveedor, QStringLiteral("7"));
    go(child(&d, "valbaran"));
    EXPECT_EQ(dm().com->field(QStringLiteral("Nombre")).asString(), QStringLiteral("DEPORTES SUR"));

    // the lines need a note number
    asker.told.clear();
    // Lines cannot be entered until the note has a number.
    EXPECT_FALSE(d.entrarLineas());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Albarán no válido")});
    type(child(&d, "valbaran"), QStringLiteral("A1"));
    child<controls::DBCheckBox>(&d, "vstock")->setChecked(true);
    // The flag is also written on the field itself, so the note moves stock whatever the box does
    // with it.
    dm().com->field(QStringLiteral("Stock")).setValue(QStringLiteral("S"));
    // Entering lines saves the note first and puts it back in edit.
    EXPECT_TRUE(d.entrarLineas());
    EXPECT_EQ(dm().com->state(), State::Edit) << "saved and edited again";
    // The stored header is found by supplier 7 and number A1.
    EXPECT_FALSE(stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("A1")}, "Albaran").isNull());
    EXPECT_FALSE(child(&d, "valbaran")->isEnabled()) << "its lines hang from its number";

    // "+": the next line number and the normal rate, then the line dialog
    double numlin = 0, iva = 0;
    // Values are read as the line dialog opens, to see what "+" put on the new line. The lambda
    // then fills a PES line and accepts it.
    onModal([&](QWidget *m) {
        numlin = line("Numlin");
        iva = line("Iva");
        lcom().field(QStringLiteral("Ref")).setValue(QStringLiteral("PES"));
        lcom().field(QStringLiteral("Cantidad")).setValue(2.0);
        lcom().field(QStringLiteral("Pcoste")).setValue(12.0);
        lcom().field(QStringLiteral("Precio")).setValue(20.0);
        static_cast<core::TWndDatos *>(m)->aceptar()->click();
    });
    d.masClick();
    EXPECT_EQ(numlin, 1);
    EXPECT_EQ(iva, 21);
    EXPECT_EQ(lineas(), 1);
    // Two PES units raise its stock from 0 to 2.
    EXPECT_EQ(art("PES", "Stock"), 2);

    // with a line the flags can no longer be reached
    EXPECT_TRUE(testutil::settle(&d));
    child(&d, "vstock")->setFocus();
    // Once the note has a line, the stock flag is skipped and the focus lands on the date.
    EXPECT_EQ(QApplication::focusWidget(), child(&d, "vfecha"));

    // "-" deletes the line and gives the stock back
    asker.answers << controls::Button::Yes;
    d.menosClick();
    EXPECT_EQ(lineas(), 0);
    EXPECT_EQ(art("PES", "Stock"), 0);
    // PES carries rate 21, so the first band is empty again after the delete.
    EXPECT_EQ(base(1), 0.00);
    EXPECT_EQ(dm().com->state(), State::Edit);
    d.accept();
    EXPECT_FALSE(d.isVisible());
}

// "-" on line 1 of a note with lines 1 (CAM x 2) and 2 (PES x 3), with another window or desk
// acting while the question is on screen: line 1 goes, the stock it brought taken back once
// as it stands now, never line 2; a line gone or renumbered meanwhile, or whose row id another
// line took, is refused with the reason.
TEST_P(PurchaseNotes, DeletingALineDeletesTheLineChosenOnceOrNothing)
{
    using Otra = MientrasBorra;
    const struct {
        const char *what;
        Otra otra;
        QStringList told;
    } cases[] = {
        {"nothing meanwhile", Otra::Nada, {}},
        {"the lines moved to line 2", Otra::MueveLineas, {}},
        {"line 1 deleted elsewhere, the lines read again", Otra::BorraYRelee,
         {QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")}},
        {"line 1 deleted elsewhere", Otra::Borra,
         {QStringLiteral("No se ha borrado la línea\nEl registro ha sido borrado por otro usuario")}},
        {"line 1 raised to 5 elsewhere", Otra::Cambia, {}},
        {"line 1 renumbered elsewhere, the lines read again", Otra::RenumeraYRelee,
         {QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")}},
        {"line 1 renumbered elsewhere", Otra::Renumera,
         {QStringLiteral("No se ha borrado la línea\nEl registro ha sido borrado o cambiado por otro usuario")}},
        {"line 1 deleted elsewhere and its row id given to a new line", Otra::Reemplaza,
         {QStringLiteral("No se ha borrado la línea\nEl registro ha sido borrado o cambiado por otro usuario")}},
    };
    const QVariantList linea1{7.0, QStringLiteral("A1"), 1.0}, linea2{7.0, QStringLiteral("A1"), 2.0};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the fixture. On SQLite the database file is removed so that no rows
        // leak from the case before.
        TearDown();
        if (!pg())
            QFile::remove(dir_.filePath(QStringLiteral("test.sqlite")));
        SetUp();
        nota(true, false);
        // CAM's stock becomes 10 + 2 = 12 and PES's 0 + 3 = 3.
        ASSERT_TRUE(nuevaLinea("CAM", 2, 9.50, 0, 7.60));
        ASSERT_TRUE(nuevaLinea("PES", 3, 20.00, 0, 12.00));
        ASSERT_EQ(existencias(QStringLiteral("CAM")), 12);
        ASSERT_EQ(existencias(QStringLiteral("PES")), 3);
        Tdlgcom d;
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        ASSERT_TRUE(lcom().findKey(linea1));
        {
            // This asker replaces the fixture's one for the block, answers Yes, and runs
            // `mientras` while the question is pending. That is how the other desk acts at the
            // worst moment.
            testutil::AskerMientras a;
            a.answers << controls::Button::Yes;
            a.mientras = [&] {
                mientrasBorra(c.otra, lcom(), linea1, QStringLiteral("CAM"), c.otra == Otra::Cambia ? 15 : 10);
            };
            d.menosClick();
            EXPECT_EQ(a.asked.size(), 1);
            EXPECT_EQ(a.told, c.told);
        }
        // Puts the fixture's asker back, as the scoped one replaced it.
        controls::Asker::setInstance(&asker);
        EXPECT_EQ(existencias(QStringLiteral("CAM")), 10);
        EXPECT_EQ(existencias(QStringLiteral("PES")), 3) << "line 2 keeps its stock";
        // A fresh table reads what is stored, not the dialog's cached rows.
        engine::Table lineas(*db_, QStringLiteral("lincom.db"));
        lineas.open();
        EXPECT_FALSE(lineas.findKey(linea1));
        EXPECT_TRUE(lineas.findKey(linea2)) << "line 2 deleted";
        d.reject();
    }
}

TEST_P(PurchaseNotes, ASecondNoteWithTheSameNumberIsNotSaved)
{
    nota(true, false);
    // Drops the edit of the first note, then opens a second one with the same supplier 7 and
    // number A1.
    dm().com->cancel();
    dm().com->append();
    dm().com->field(QStringLiteral("Proveedor")).setValue(7.0);
    dm().com->field(QStringLiteral("Albaran")).setValue(QStringLiteral("A1"));
    Tdlgcom d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    // The duplicate key is refused on save. The note stays in insert and the focus goes to the
    // number so it can be changed.
    EXPECT_FALSE(d.entrarLineas());
    ASSERT_FALSE(asker.told.isEmpty());
    EXPECT_TRUE(asker.told.first().contains(QStringLiteral("Código ya existe"))) << asker.told.first().toStdString();
    EXPECT_EQ(dm().com->state(), State::Insert);
    EXPECT_EQ(QApplication::focusWidget(), child(&d, "valbaran"));
    asker.answers << controls::Button::Yes;
    d.reject();
}

TEST_P(PurchaseNotes, AnInvoicedNoteIsReadOnly)
{
    nota(true, false);
    // Marking the note "F" makes it invoiced. Posting and editing again reopens it as a user
    // would.
    dm().com->field(QStringLiteral("Marca")).setValue(QStringLiteral("F"));
    dm().com->post();
    dm().com->edit();
    Tdlgcom d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    for (const char *name : {"vproveedor", "valbaran", "vfecha", "mas", "menos", "editar"})
        EXPECT_FALSE(child(&d, name)->isEnabled()) << name;
    EXPECT_TRUE(child<controls::DBCheckBox>(&d, "vstock")->link().readOnly());
    // "+" does nothing on an invoiced note.
    d.masClick();
    EXPECT_EQ(lcom().state(), State::Browse) << "no line added";
    dm().com->cancel();
}

TEST_P(PurchaseNotes, TheBrowserFiltersBySupplierAndDeletesNotes)
{
    ASSERT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwcom")));
    // Three notes: one three days old, today's with a PES line of 4 units, and one of supplier 8
    // five days ahead.
    nota(true, false, QDate::currentDate().addDays(-3), QStringLiteral("VIEJO"));
    dm().com->cancel();
    nota(true, false, QDate::currentDate(), QStringLiteral("HOY"));
    ASSERT_TRUE(nuevaLinea("PES", 4, 20.00, 0, 12.00));
    dm().com->cancel();
    addRow(dm().com, {{"Proveedor", 8.0}, {"Albaran", QStringLiteral("Z9")}, {"Fecha", QDate::currentDate().addDays(5)}});

    Tbrwcom w;
    w.show();
    // The browser opens in date order on today's note. The supplier bar is enabled only under the
    // number order.
    EXPECT_EQ(w.indice()->currentText(), QStringLiteral("Fecha"));
    EXPECT_EQ(dm().com->field(QStringLiteral("Albaran")).asString(), QStringLiteral("HOY")) << "the note of today";
    EXPECT_FALSE(w.codpro()->parentWidget()->isEnabled()) << "the bar is for the number order";

    w.todosClick();
    w.codpro()->setText(QStringLiteral("55"));
    // An unknown supplier is refused with a message and no filter is applied.
    EXPECT_FALSE(w.codproExit());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Proveedor no existe"));
    w.codpro()->setText(QStringLiteral("8"));
    ASSERT_TRUE(w.codproExit());
    EXPECT_EQ(w.nompro()->text(), QStringLiteral("OTRO PROVEEDOR"));
    // Supplier 8's filter leaves only the Z9 note and locks the order choice, so F5 cannot change
    // the order.
    EXPECT_EQ(dm().com->recordCount(), 1);
    EXPECT_FALSE(w.indice()->isEnabled());
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentIndex(), 0) << "F5 does nothing under a supplier";

    // "Nuevo" takes the supplier of the bar
    double proveedor = -1, iva3 = -1;
    QString nombre;
    // "Nuevo" opens the note dialog, and its header is read there before being cancelled with a
    // queued Yes.
    onModal([&](QWidget *m) {
        proveedor = dm().com->field(QStringLiteral("Proveedor")).asFloat();
        nombre = dm().com->field(QStringLiteral("Nombre")).asString();
        iva3 = dm().com->field(QStringLiteral("Iva3")).asFloat();
        asker.answers << controls::Button::Yes;
        static_cast<QDialog *>(m)->reject();
    });
    w.nuevoClick();
    EXPECT_EQ(proveedor, 8);
    EXPECT_EQ(nombre, QStringLiteral("OTRO PROVEEDOR"));
    EXPECT_EQ(iva3, 4) << "PARAMS IVAS";

    // Code 0 lifts the filter: all three notes return and F5 moves to the second order.
    w.codpro()->setText(QStringLiteral("0"));
    ASSERT_TRUE(w.codproExit());
    EXPECT_TRUE(w.indice()->isEnabled());
    EXPECT_EQ(dm().com->recordCount(), 3);
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentIndex(), 1);

    // deleting a note gives its stock back
    ASSERT_TRUE(dm().com->locate(QStringLiteral("Albaran"), QStringLiteral("HOY")));
    asker.answers << controls::Button::Yes;
    // Deleting today's note removes its line and takes the 4 PES units back, leaving a stock of 0.
    w.borrarClick();
    EXPECT_EQ(art("PES", "Stock"), 0);
    EXPECT_EQ(lineas(), 0);
    EXPECT_EQ(dm().com->recordCount(), 2);
    w.close();
    // Closing the browser clears the table's index.
    EXPECT_TRUE(dm().com->indexName().isEmpty());
}

TEST_P(PurchaseNotes, TheMenuEntryOpensTheBrowserOnceAndKeepsItsPlace)
{
    QMdiArea area;
    core::setMainArea(&area);
    ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tbrwcom")));
    // A second open must reuse the first window: one window per form class.
    ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tbrwcom")));
    ASSERT_EQ(area.subWindowList().size(), 1) << "one window per class";
    QWidget *w = area.subWindowList().first()->widget();
    EXPECT_EQ(core::formClass(w), QStringLiteral("Tbrwcom"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Albaranes de Compra"));
    area.closeAllSubWindows();
    // Clears the main area before `area` goes out of scope.
    core::setMainArea(nullptr);
    const platform::SettingsFiles files(core::directoriowindows());
    // Closing the window must have written its layout to the window layout file.
    EXPECT_FALSE(files.layoutIni().readString(QStringLiteral("brwcom"), QStringLiteral("Ventana")).isEmpty());
}

KESTROVA_ENGINES(PurchaseNotes);

} // namespace
