// The counter-sale screen and its payment dialog driven as the operator does: lines by
// barcode, reference and pass, the column flow, closing rules, booking, ticket and Esc.

#include "sale_fixture.h"
#include "billing/qstring_print.h"
#include "desk_cut.h"
#include "desk_driver.h"

#include "commercial/cobroventa.h"
#include "commercial/forms/albbrw.h"
#include "commercial/forms/facturadlg.h"
#include "commercial/forms/fclibrw.h"
#include "commercial/forms/vardlg.h"
#include "commercial/ventas.h"
#include "commercial/ticket.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/devices/dispodlg.h"
#include "pty_pair.h"
#include "reports/engine/preview.h"
#include "reports/layouts/storedlayouts.h"
#include "core/datamodule/views.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "engine/transaction.h"

#include <QProcess>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

namespace shoptest {

class CounterSale : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        commercial::ventacontado = true;
        core::pulsoescape = false;
        core::hayticket = false;
    }

    // Types a line the keyboard's way: the reference, leaving it, the quantity, leaving the cost.
    void typeLine(commercial::Tdlgvar &d, const QString &ref, double cantidad = -1)
    {
        engine::Table *l = d.lineas();
        if (!l->editing())
            l->append();
        l->field(QStringLiteral("Ref")).setValue(ref);
        d.columnaSalida(commercial::colventa::Ref);
        if (cantidad >= 0) {
            l->field(QStringLiteral("Cantidad")).setValue(cantidad);
            d.columnaSalida(commercial::colventa::Cantidad);
        }
        d.columnaSalida(commercial::colventa::Pcoste);
        QCoreApplication::processEvents();
    }
    double num(engine::DataSet *ds, const char *f) { return ds->field(QString::fromLatin1(f)).asFloat(); }
    int count(const char *table)
    {
        engine::Table t(*db_, QString::fromLatin1(table));
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            ++n;
        return n;
    }
    // Keys typed one by one into whatever has the focus, as a person types them.
    static void keys(const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QCoreApplication::processEvents();
    }
    static void press(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
        }
    }
    // The cell editor open in the grid, if any.
    static QWidget *cellEditor(controls::DBGrid *grid)
    {
        QWidget *f = QApplication::focusWidget();
        return f && f != grid && grid->isAncestorOf(f) ? f : nullptr;
    }
    // The cashier takes cash (method 1) and accepts the payment.
    void acceptCash(commercial::Tdlgvar1 *p)
    {
        dm().fcli->field(QStringLiteral("Fpago1")).setValue(1.0);
        p->findChild<QPushButton *>(QStringLiteral("aceptar"))->click();
    }
    // The notes as stored: series and number, and the invoice of an invoiced one ("C1 A9").
    QStringList notas()
    {
        engine::Table t(*db_, QStringLiteral("cabalb.DB"));
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QString(t.field(QStringLiteral("Serie")).asString() + t.field(QStringLiteral("Albaran")).asString()
                           + QLatin1Char(' ') + t.field(QStringLiteral("Serief")).asString()
                           + t.field(QStringLiteral("Factura")).asString())
                       .remove(QRegularExpression(QStringLiteral("\\s*0?$")));
        return out;
    }
    // A fresh database, nothing told, and the next sale screen a counter sale.
    void deNuevo()
    {
        restart();
        asker.told.clear();
        commercial::ventacontado = true;
    }
    // A fresh database and the sale screen opened from the menu, three A1 typed on a line by
    // the keyboard and another desk's sale C 2 in hand; then `act` on the screen.
    void conTresCamisetas(const std::function<void(commercial::Tdlgvar *)> &act)
    {
        deNuevo();
        testutil::MainWindowDriver desk;
        ASSERT_TRUE(desk.menu(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
            commercial::Tdlgvar *v = tresCamisetas(d);
            ASSERT_NE(v, nullptr);
            otraVentaEnCurso(2);
            act(v);
        }));
    }
    // On the sale screen `d` just opened: three A1 typed on a line by the keyboard, which
    // books it; the screen, or none when it is not the sale screen or the line failed.
    commercial::Tdlgvar *tresCamisetas(QDialog *d)
    {
        auto *v = qobject_cast<commercial::Tdlgvar *>(d);
        EXPECT_NE(v, nullptr);
        if (!v)
            return nullptr;
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), v->grid());
        keys(QStringLiteral("A1"));
        press(Qt::Key_Return);
        keys(QStringLiteral("3"));
        press(Qt::Key_Return, 4);
        EXPECT_EQ(stock(QStringLiteral("A1")), 7);
        return stock(QStringLiteral("A1")) == 7 ? v : nullptr;
    }
    // Desk 2: another connection with a data module of its own, which the screens opened in
    // `act` work on; desk 1's module is back afterwards.
    void enOtroPuesto(const std::function<void()> &act)
    {
        core::Tdm1 *propio = core::dm1;
        {
            auto db2 = anotherWorkstation();
            core::Tdm1 otra(*db2);
            act();
        }
        core::dm1 = propio;
    }
    // Another desk deletes the counter sale C `albaran`, and another desk's new sale C `otra`
    // takes its row (as SQLite gives the highest row id deleted to the next row appended).
    void otraVentaEnSuFila(double albaran, double otra)
    {
        auto db2 = anotherWorkstation();
        engine::Table t(*db2, QStringLiteral("cabalb.DB"));
        t.open();
        ASSERT_TRUE(t.findKey({QStringLiteral("C"), albaran}));
        const qint64 rid = t.currentRid();
        t.remove();
        t.append();
        for (auto [f, v] : {std::pair{"Serie", QVariant("C")}, {"Albaran", otra}, {"Cliente", 1.0}})
            t.field(QString::fromLatin1(f)).setValue(v);
        t.post();
        db2->execDirect(QStringLiteral("UPDATE \"%1\" SET \"__rid\" = %2 WHERE \"__rid\" = %3")
                            .arg(t.tableName())
                            .arg(rid)
                            .arg(t.currentRid()));
    }
    // Whether another desk may delete or invoice the counter sale C `albaran` now.
    bool libreFuera(double albaran)
    {
        auto db2 = anotherWorkstation();
        engine::Transaction t(*db2);
        try {
            commercial::exigeVentaCerrada(*db2, QStringLiteral("C"), albaran);
            return true;
        } catch (const engine::DbError &) {
            return false;
        }
    }
    // Runs `act` on the payment dialog once it is shown modally.
    void onPayment(std::function<void(commercial::Tdlgvar1 *)> act)
    {
        QTimer::singleShot(0, [act] {
            QPointer<QWidget> m = QApplication::activeModalWidget();
            auto *p = qobject_cast<commercial::Tdlgvar1 *>(m.data());
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(testutil::settle(p));
            act(p);
            if (m && m->isVisible())
                qobject_cast<QDialog *>(m.data())->reject();
        });
    }
};

TEST_P(CounterSale, LinesByBarcodeReferenceAndPassBookedAsTheyAreCompleted)
{
    // the menu entry "Ventas Contado" opens it
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlgvar")));
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgvar1")));
    commercial::Tdlgvar d;
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint); // no close box
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Ventas Contado"));
    d.DBGrid1Enter();
    ASSERT_EQ(d.lineas()->state(), engine::State::Insert);
    // a barcode becomes the article's reference, with its price and rate
    d.lineas()->field(QStringLiteral("Ref")).setValue(QStringLiteral("8400001"));
    d.columnaSalida(commercial::colventa::Ref);
    EXPECT_TRUE(d.validada());
    EXPECT_EQ(d.lineas()->field(QStringLiteral("Ref")).asString(), QStringLiteral("A1"));
    EXPECT_EQ(num(d.lineas(), "Precio"), 10);
    EXPECT_EQ(num(d.lineas(), "Iva"), 21);
    EXPECT_EQ(d.stockPanel()->text(), QStringLiteral("10"));
    d.lineas()->field(QStringLiteral("Cantidad")).setValue(2.0);
    d.columnaSalida(commercial::colventa::Cantidad);
    d.columnaSalida(commercial::colventa::Pcoste);
    QCoreApplication::processEvents();
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stock(QStringLiteral("A1")), 8);
    EXPECT_EQ(bases(), (QList<double>{20, 0, 0}));
    EXPECT_EQ(d.lineas()->state(), engine::State::Insert); // the next line
    // a pass: its units and price
    typeLine(d, QStringLiteral("7"));
    EXPECT_EQ(bases(), (QList<double>{50, 0, 0}));
    EXPECT_EQ(stock(QStringLiteral("A1")), 8);
    // unknown: told, never posted
    d.lineas()->field(QStringLiteral("Ref")).setValue(QStringLiteral("ZZ"));
    d.columnaSalida(commercial::colventa::Ref);
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Artículo no existe / Bono no existe"));
    EXPECT_FALSE(d.validada());
    d.columnaSalida(commercial::colventa::Pcoste);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("linalb.DB"), 2);
    // more than the stock: a warning, the line still goes
    asker.told.clear();
    typeLine(d, QStringLiteral("A3"), 5);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Stock insuficiente")});
    EXPECT_EQ(stock(QStringLiteral("A3")), -2);
    EXPECT_EQ(bases(), (QList<double>{50, 25, 0}));
    // F3 deletes the line in hand after asking
    d.lineas()->cancel();
    d.lineas()->last();
    asker.answers << controls::Button::Yes;
    d.bborrarClick();
    EXPECT_EQ(asker.asked.value(0), QStringLiteral("¿ Eliminar linea en curso ?"));
    EXPECT_EQ(stock(QStringLiteral("A3")), 3);
    EXPECT_EQ(count("linalb.DB"), 2);
    // Esc does not end the sale; Cancelar discards it and gives the stock back
    core::pulsoescape = true;
    d.reject();
    EXPECT_FALSE(core::pulsoescape);
    EXPECT_EQ(count("cabalb.DB"), 1);
    d.reject();
    EXPECT_EQ(count("cabalb.DB"), 0);
    EXPECT_EQ(count("linalb.DB"), 0);
    EXPECT_EQ(stock(QStringLiteral("A1")), 10);
}

// Cancelar discards the window's own sale, wherever another window left the shared notes
// table, and never a note that is invoiced: that one stays, with the reason told, and the screen
// closes, nothing of the sale being left to discard.
TEST_P(CounterSale, CancellingDiscardsOnlyItsOwnNoteAndNeverAnInvoicedOne)
{
    // a note of another series, which another window shows
    addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 1.0}, {"Fecha", QDate(2026, 3, 1)}});
    auto notas = [&] {
        auto t = dm().ownTable(QStringLiteral("alb"));
        t->open();
        QStringList out;
        for (t->first(); !t->eof(); t->next())
            out << t->field(QStringLiteral("Serie")).asString().trimmed()
                       + t->field(QStringLiteral("Albaran")).asString()
                       + (commercial::albaranFacturado(*t) ? QStringLiteral(" facturado") : QString());
        return out;
    };
    {
        commercial::Tdlgvar d;
        d.DBGrid1Enter();
        typeLine(d, QStringLiteral("A1"), 2);
        ASSERT_EQ(stock(QStringLiteral("A1")), 8);
        ASSERT_EQ(notas(), (QStringList{QStringLiteral("A1"), QStringLiteral("C1")}));
        // another window moves the shared notes table to its own note
        engine::Table *alb = dm().alb;
        if (alb->editing())
            alb->cancel();
        ASSERT_TRUE(core::localiza(*alb, {QStringLiteral("Serie"), QStringLiteral("Albaran")},
                                   {QStringLiteral("A"), 1.0}));
        d.reject();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(notas(), QStringList{QStringLiteral("A1")}) << "the sale went, the other note stays";
        EXPECT_EQ(stock(QStringLiteral("A1")), 10);
    }
    {
        commercial::Tdlgvar d;
        d.DBGrid1Enter();
        typeLine(d, QStringLiteral("A1"), 3);
        // its note invoiced, as the payment books it on the sale's own header
        engine::Table *alb = &commercial::cabeceraVenta(dm());
        ASSERT_NE(alb, dm().alb);
        if (!alb->editing())
            alb->edit();
        alb->field(QStringLiteral("Marca")).setValue(QStringLiteral("F"));
        alb->field(QStringLiteral("Factura")).setValue(9.0);
        alb->post();
        d.show();
        d.reject();
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("La venta C 1 ya no existe o está facturada en otro puesto; no hay nada que anular.")});
        EXPECT_FALSE(d.isVisible()) << "nothing left to discard: the screen closes";
        EXPECT_EQ(notas(), (QStringList{QStringLiteral("A1"), QStringLiteral("C1 facturado")}));
        EXPECT_EQ(stock(QStringLiteral("A1")), 7) << "an invoiced sale keeps what it sold";
    }
}

// Closing a sale without lines deletes its own note, and neither another desk's sale its
// header was moved onto (and is editing) nor its own note once another desk has invoiced it, whether the header
// has read that change yet or not; nor another desk's note that took the row of its own
// note, deleted at another desk just before the close, which the cashier is told.
TEST_P(CounterSale, ClosingAnEmptySaleDeletesOnlyItsOwnNoteAndNeverAnInvoicedOne)
{
    enum class Otra { Nada, Factura, FacturaYRelee, OtraVenta, OtraEnSuFila };
    const struct {
        const char *what;
        Otra otra;
        QStringList notas;
        QStringList told;
    } cases[] = {
        {"nothing elsewhere", Otra::Nada, {}, {}},
        {"invoiced at another desk", Otra::Factura, {QStringLiteral("C1 A9")}, {}},
        {"invoiced at another desk, the header read again", Otra::FacturaYRelee, {QStringLiteral("C1 A9")}, {}},
        {"the header moved onto another desk's sale", Otra::OtraVenta, {QStringLiteral("C2")}, {}},
        {"deleted at another desk, another desk's sale in its row", Otra::OtraEnSuFila, {QStringLiteral("C2")},
         {QStringLiteral("La venta C 1 ya no existe o está facturada en otro puesto; no hay nada que anular.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        deNuevo();
        {
            commercial::Tdlgvar d;
            d.DBGrid1Enter();
            ASSERT_EQ(notas(), QStringList{QStringLiteral("C1")}) << "the sale's note is stored";
            engine::Table &alb = commercial::cabeceraVenta(dm());
            if (d.lineas()->editing())
                d.lineas()->cancel();
            alb.post();
            if (c.otra == Otra::Factura || c.otra == Otra::FacturaYRelee)
                ventaFacturadaFuera(1);
            if (c.otra == Otra::OtraVenta)
                otraVentaEnCurso(2);
            if (c.otra == Otra::OtraEnSuFila)
                otraVentaEnSuFila(1, 2);
            if (c.otra != Otra::Factura && c.otra != Otra::OtraEnSuFila)
                alb.refresh();
            if (c.otra == Otra::OtraVenta) {
                ASSERT_TRUE(alb.findKey({QStringLiteral("C"), 2.0}));
                d.DBGrid1Enter(); // entering the grid again edits the note the header stands on
            }
            d.show();
            d.reject();
            EXPECT_FALSE(d.isVisible()) << "the screen closes";
        }
        EXPECT_EQ(notas(), c.notas);
        EXPECT_EQ(asker.told, c.told);
    }
}

// Cancelar with the sale's header moved off its note (by a refresh or a refused attempt) onto
// another sale of the counter without lines: the sale's own lines are the ones discarded, their
// stock back, and the other sale stays.
TEST_P(CounterSale, CancellingWithTheHeaderMovedOffItsNoteDiscardsItsOwnLines)
{
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 2);
    ASSERT_EQ(stock(QStringLiteral("A1")), 8);
    otraVentaEnCurso(2);
    engine::Table &alb = commercial::cabeceraVenta(dm());
    ASSERT_NE(&alb, dm().alb);
    if (d.lineas()->editing())
        d.lineas()->cancel();
    alb.post();
    alb.refresh();
    ASSERT_TRUE(alb.findKey({QStringLiteral("C"), 2.0}));
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stock(QStringLiteral("A1")), 10);
    EXPECT_EQ(count("linalb.DB"), 0);
    engine::Table notas(*db_, QStringLiteral("cabalb.DB"));
    notas.open();
    EXPECT_FALSE(notas.findKey({QStringLiteral("C"), 1.0}));
    EXPECT_TRUE(notas.findKey({QStringLiteral("C"), 2.0}));
}

// The cashier at the keyboard: "Ventas Contado" from the menu, a reference typed in the
// grid, Enter, the quantity typed into the cell that is lit, Enter through price, discount
// and cost; then the payment, where the method is the cashier's to choose.
TEST_P(CounterSale, ALineAndItsPaymentByTheKeyboardAlone)
{
    testutil::MainWindowDriver desk;
    ASSERT_TRUE(desk.menu(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
        auto *v = qobject_cast<commercial::Tdlgvar *>(d);
        ASSERT_NE(v, nullptr);
        QCoreApplication::processEvents();
        controls::DBGrid *grid = v->grid();
        ASSERT_EQ(QApplication::focusWidget(), grid);
        ASSERT_EQ(v->lineas()->state(), engine::State::Insert);
        keys(QStringLiteral("A1"));
        press(Qt::Key_Return);
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Cantidad);
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Concepto")).asString(), QStringLiteral("CAMISETA"));
        keys(QStringLiteral("3"));
        QWidget *editor = cellEditor(grid);
        ASSERT_NE(editor, nullptr) << "typing in the lit cell edits it";
        EXPECT_EQ(grid->visualRect(grid->model()->index(grid->currentIndex().row(), commercial::colventa::Cantidad)),
                  editor->geometry());
        press(Qt::Key_Return);
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Cantidad")).asFloat(), 3);
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Concepto")).asString(), QStringLiteral("CAMISETA"));
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Precio);
        press(Qt::Key_Return, 3); // price, discount, cost: leaving the cost books the line
        EXPECT_EQ(stock(QStringLiteral("A1")), 7);
        EXPECT_EQ(bases(), (QList<double>{30, 0, 0}));
        EXPECT_EQ(count("linalb.DB"), 1);
        EXPECT_EQ(v->lineas()->state(), engine::State::Insert) << "the next line is in hand";
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Ref);
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();

        onPayment([&](commercial::Tdlgvar1 *p) {
            auto *cfpago1 = p->findChild<QLineEdit *>(QStringLiteral("cfpago1"));
            ASSERT_EQ(QApplication::focusWidget(), cfpago1);
            EXPECT_TRUE(cfpago1->text().isEmpty()) << "no method until the cashier chooses one";
            EXPECT_EQ(num(dm().fcli, "Icobro1"), 36.3);
            // Enter straight through: refused, the cashier stays on the method
            press(Qt::Key_Return);
            EXPECT_EQ(asker.told, QStringList{QStringLiteral("Forma de pago no existe")});
            EXPECT_EQ(QApplication::focusWidget(), cfpago1);
            // Aceptar clicked without a method: nothing booked
            asker.told.clear();
            QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(asker.told.contains(QStringLiteral("Forma de pago no existe")));
            EXPECT_TRUE(p->findChild<QPushButton *>(QStringLiteral("aceptar"))->isVisible());
            EXPECT_EQ(count("factucli.DB"), 0);
            EXPECT_EQ(count("caixa"), 0);
            // the card (method 3) chosen: its cash line
            asker.told.clear();
            cfpago1->setFocus();
            keys(QStringLiteral("3"));
            press(Qt::Key_Return);
            EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
            QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            EXPECT_FALSE(p->findChild<QPushButton *>(QStringLiteral("aceptar"))->isVisible());
            p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
        });
        QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
        EXPECT_EQ(count("factucli.DB"), 1);
        engine::Table caixa(*db_, QStringLiteral("caixa"));
        caixa.open();
        caixa.first();
        EXPECT_EQ(count("caixa"), 1);
        EXPECT_EQ(caixa.field(QStringLiteral("Fpago")).asFloat(), 3);
        EXPECT_EQ(caixa.field(QStringLiteral("Debe")).asFloat(), 36.3);
    }));
}

// The cashier types a sale from the menu; another desk deletes or invoices its note while the
// payment is on screen (the header, posted, is no longer held), and another desk's sale of the
// counter is in hand. The payment books nothing
// (no invoice, cash line, pass, counter or stock moved, the other sale untouched), says why,
// and stays usable; once it is cancelled the next sale starts.
TEST_P(CounterSale, ASaleDeletedOrInvoicedAtAnotherDeskWhileItIsPaidBooksNothing)
{
    enum class Otra { Borra, Factura };
    const struct {
        const char *what;
        Otra otra;
        QStringList told;
        QStringList notas;
    } cases[] = {
        {"deleted", Otra::Borra,
         {QStringLiteral("La venta C 1 ya no existe: se ha borrado en otro puesto. No se ha cobrado.")}, {QStringLiteral("C2")}},
        {"invoiced", Otra::Factura,
         {QStringLiteral("La venta C 1 ya está facturada en otro puesto. No se ha cobrado.")},
         {QStringLiteral("C1 A9"), QStringLiteral("C2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conTresCamisetas([&](commercial::Tdlgvar *v) {
            bool shown = false;
            onPayment([&](commercial::Tdlgvar1 *p) {
                shown = true;
                if (c.otra == Otra::Borra)
                    ventaBorradaFuera(1);
                else
                    ventaFacturadaFuera(1);
                auto *cfpago1 = p->findChild<QLineEdit *>(QStringLiteral("cfpago1"));
                ASSERT_EQ(QApplication::focusWidget(), cfpago1);
                keys(QStringLiteral("1"));
                press(Qt::Key_Return);
                auto *aceptar = p->findChild<QPushButton *>(QStringLiteral("aceptar"));
                QTest::mouseClick(aceptar, Qt::LeftButton);
                QCoreApplication::processEvents();
                EXPECT_EQ(asker.told, c.told);
                EXPECT_TRUE(aceptar->isVisible()) << "the payment may be tried again or cancelled";
                EXPECT_EQ(dm().fcli->state(), engine::State::Insert);
                QTest::mouseClick(aceptar, Qt::LeftButton);
                EXPECT_EQ(asker.told, c.told + c.told) << "refused again";
                QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cancelar")), Qt::LeftButton);
            });
            QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(shown);
            EXPECT_EQ(asker.told, c.told + c.told) << "the payment told it: not told again once it is cancelled";
            EXPECT_EQ(count("factucli.DB"), 0);
            EXPECT_EQ(count("caixa"), 0);
            EXPECT_EQ(count("pendientea.DB"), 0);
            EXPECT_EQ(dm().params->field(QStringLiteral("FACTURAC")).asFloat(), 1);
            EXPECT_EQ(stock(QStringLiteral("A1")), 7);
            EXPECT_EQ(notas(), c.notas);
            // nothing of that sale is left to book here: the next one is in hand
            engine::Table &venta = commercial::cabeceraVenta(dm());
            EXPECT_EQ(num(&venta, "Albaran"), 3);
            EXPECT_EQ(venta.state(), engine::State::Insert);
            EXPECT_EQ(v->lineas()->isEmpty(), true);
        });
        EXPECT_EQ(notas(), c.notas) << "closing the next, empty sale discards nothing else";
    }
}

// Desk 1 has a sale on its counter-sale screen, from the menu, with its payment open. Desk 2,
// in "Albaranes de Venta" on the counter sales, can neither delete its note nor invoice it:
// both are refused as blocked and change nothing, and the payment cancelled, the same sale is
// in hand; charged then, it books once, and its note is free while the next sale is held. A
// note deleted past that hold (by a plain table deletion elsewhere) is named to the cashier
// when the payment is cancelled, with nothing charged.
TEST_P(CounterSale, ASaleOnScreenIsHeldFromTheOtherDesks)
{
    enum class Otra { Borra, Factura, BorraSinPantalla };
    const QString bloqueada = QStringLiteral("Registro bloqueado: la venta C 1 está en curso en un puesto de venta");
    const struct {
        const char *what;
        Otra otra;
        QStringList toldOtra;  // what desk 2 is told
        QStringList toldCaja;  // what the cashier is told once the payment is cancelled
    } cases[] = {
        {"deleted in the notes' browser", Otra::Borra, {QStringLiteral("No se ha podido borrar el albarán: ") + bloqueada}, {}},
        {"invoiced from the notes' browser", Otra::Factura, {QStringLiteral("No se ha guardado la factura A 1.\n") + bloqueada}, {}},
        {"deleted past the screens", Otra::BorraSinPantalla, {},
         {QStringLiteral("La venta C 1 ya no existe: se ha borrado en otro puesto. No se ha cobrado.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conTresCamisetas([&](commercial::Tdlgvar *v) {
            QStringList toldOtra;
            onPayment([&](commercial::Tdlgvar1 *p) {
                if (c.otra == Otra::BorraSinPantalla)
                    ventaBorradaFuera(1);
                else
                    enOtroPuesto([&] {
                        commercial::Tbrwalb w;
                        w.show();
                        w.tipo()->setCurrentIndex(1); // "Ventas Contado"
                        w.indiceClick();
                        core::dm1->alb->first();
                        ASSERT_EQ(core::dm1->alb->field(QStringLiteral("Albaran")).asFloat(), 1);
                        if (c.otra == Otra::Borra) {
                            asker.answers << controls::Button::Yes;
                            w.borrarClick();
                        } else {
                            QTimer::singleShot(0, [&] {
                                auto *f = qobject_cast<commercial::Tdlgfactura *>(QApplication::activeModalWidget());
                                ASSERT_NE(f, nullptr);
                                ASSERT_TRUE(testutil::settle(f));
                                core::dm1->fcli->field(QStringLiteral("Fpago1")).setValue(1.0);
                                QTest::mouseClick(f->aceptar(), Qt::LeftButton);
                                EXPECT_FALSE(f->reservada());
                                f->reject();
                            });
                            w.facturarClick();
                        }
                        w.close();
                    });
                toldOtra = std::exchange(asker.told, {});
                QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cancelar")), Qt::LeftButton);
            });
            QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(toldOtra, c.toldOtra);
            EXPECT_EQ(asker.told, c.toldCaja);
            EXPECT_EQ(count("factucli.DB"), 0);
            EXPECT_EQ(count("caixa"), 0);
            EXPECT_EQ(stock(QStringLiteral("A1")), 7);
            engine::Table &venta = commercial::cabeceraVenta(dm());
            if (c.otra == Otra::BorraSinPantalla) {
                EXPECT_EQ(num(&venta, "Albaran"), 3) << "the next sale is in hand";
                EXPECT_TRUE(v->lineas()->isEmpty());
                return;
            }
            EXPECT_EQ(num(&venta, "Albaran"), 1) << "the same sale is still in hand";
            EXPECT_FALSE(commercial::albaranFacturado(venta));
            EXPECT_EQ(count("linalb.DB"), 1);
            EXPECT_FALSE(libreFuera(1)) << "still held once the payment is cancelled";
            // charged now: booked once; its note is free, the next sale held
            bool cobrada = false;
            onPayment([&](commercial::Tdlgvar1 *p) {
                acceptCash(p);
                cobrada = p->reservada();
                QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cancelar")), Qt::LeftButton);
            });
            QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(cobrada) << asker.told.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(count("factucli.DB"), 1);
            EXPECT_EQ(count("caixa"), 1);
            EXPECT_EQ(num(&venta, "Albaran"), 3);
            EXPECT_TRUE(libreFuera(1));
            EXPECT_FALSE(libreFuera(3));
        });
        EXPECT_TRUE(libreFuera(3)) << "the screen closed lets its sale go";
    }
}

// Without a method the payment dialog books nothing that was paid, however it is accepted;
// a sale left wholly pending needs none.
TEST_P(CounterSale, MoneyTakenNeedsAPaymentMethod)
{
    const struct {
        const char *what;
        QVariant f1;
        double i1;
        QVariant f2;
        double i2;
        bool booked;
    } cases[] = {
        {"no method, all paid", QVariant(), 60.5, 1.0, 0, false},
        {"a method that does not exist", 9.0, 60.5, 1.0, 0, false},
        {"second amount without its method", 1.0, 30, QVariant(), 30.5, false},
        {"nothing paid, no method", QVariant(), 0, QVariant(), 0, true},
        {"method 2, no cash desk", 2.0, 60.5, 1.0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        deNuevo();
        commercial::Tdlgvar d;
        d.DBGrid1Enter();
        typeLine(d, QStringLiteral("A1"), 2);
        typeLine(d, QStringLiteral("7"));
        onPayment([&](commercial::Tdlgvar1 *p) {
            EXPECT_TRUE(dm().fcli->field(QStringLiteral("Fpago1")).isNull());
            for (auto [f, v] : {std::pair{"Fpago1", c.f1}, {"Icobro1", QVariant(c.i1)}, {"Fpago2", c.f2},
                                {"Icobro2", QVariant(c.i2)}})
                dm().fcli->field(QString::fromLatin1(f)).setValue(v);
            p->findChild<QPushButton *>(QStringLiteral("aceptar"))->click();
            EXPECT_EQ(asker.told.contains(QStringLiteral("Forma de pago no existe")), !c.booked);
            p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
        });
        d.accept();
        EXPECT_EQ(count("factucli.DB"), c.booked ? 1 : 0);
        EXPECT_EQ(count("caixa"), 0);
        EXPECT_EQ(count("lalubonos.db"), c.booked ? 1 : 0);
        d.reject();
    }
}

// The lines' navigator: first, prior, next and last.
TEST_P(CounterSale, TheLinesNavigatorWalksTheLines)
{
    commercial::Tdlgvar d;
    d.show();
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 1);
    typeLine(d, QStringLiteral("A2"), 1);
    typeLine(d, QStringLiteral("A3"), 1);
    d.lineas()->cancel();
    auto *nav = d.findChild<controls::DBNavigator *>(QStringLiteral("DBNavigator1"));
    ASSERT_NE(nav, nullptr);
    QList<controls::DBNavigator::Button> shown;
    for (int b = controls::DBNavigator::First; b <= controls::DBNavigator::GotoPosition; ++b)
        if (nav->button(controls::DBNavigator::Button(b)) && nav->button(controls::DBNavigator::Button(b))->isVisible())
            shown << controls::DBNavigator::Button(b);
    EXPECT_EQ(shown, (QList<controls::DBNavigator::Button>{controls::DBNavigator::First, controls::DBNavigator::Prior,
                                                            controls::DBNavigator::Next, controls::DBNavigator::Last}));
    const struct {
        controls::DBNavigator::Button button;
        const char *ref;
    } steps[] = {{controls::DBNavigator::First, "A1"}, {controls::DBNavigator::Next, "A2"},
                 {controls::DBNavigator::Last, "A3"}, {controls::DBNavigator::Prior, "A2"}};
    for (const auto &s : steps) {
        QTest::mouseClick(nav->button(s.button), Qt::LeftButton);
        EXPECT_EQ(d.lineas()->field(QStringLiteral("Ref")).asString(), QString::fromLatin1(s.ref)) << int(s.button);
    }
    d.reject();
}

TEST_P(CounterSale, ChangingALineMovesStockAndBandByTheDifference)
{
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 2);
    d.lineas()->cancel();
    d.lineas()->first();
    // the operator changes the quantity of the posted line (its reference is checked again first)
    d.lineas()->edit();
    d.columnaSalida(commercial::colventa::Ref);
    d.lineas()->field(QStringLiteral("Cantidad")).setValue(5.0);
    d.columnaSalida(commercial::colventa::Pcoste);
    QCoreApplication::processEvents();
    EXPECT_EQ(stock(QStringLiteral("A1")), 5);
    EXPECT_EQ(bases(), (QList<double>{50, 0, 0}));
    // an unchanged reference keeps the price typed over the article's
    d.lineas()->edit();
    d.lineas()->field(QStringLiteral("Precio")).setValue(8.0);
    d.columnaSalida(commercial::colventa::Ref);
    EXPECT_EQ(num(d.lineas(), "Precio"), 8);
    d.columnaSalida(commercial::colventa::Pcoste);
    QCoreApplication::processEvents();
    EXPECT_EQ(bases(), (QList<double>{40, 0, 0}));
    // a rate of no band is refused and the line stays in hand
    d.lineas()->edit();
    d.columnaSalida(commercial::colventa::Ref);
    d.lineas()->field(QStringLiteral("Iva")).setValue(7.0);
    d.columnaSalida(commercial::colventa::Pcoste);
    QCoreApplication::processEvents();
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Tipo de IVA no válido"));
    EXPECT_TRUE(d.lineas()->editing());
    EXPECT_EQ(bases(), (QList<double>{40, 0, 0}));
    d.lineas()->cancel();
}

TEST_P(CounterSale, AcceptingBooksThePaymentAndStartsTheNextSale)
{
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 2);
    typeLine(d, QStringLiteral("7"));
    bool shown = false;
    onPayment([&](commercial::Tdlgvar1 *p) {
        shown = true;
        EXPECT_EQ(num(dm().fcli, "total"), 60.5);
        EXPECT_EQ(num(dm().fcli, "Icobro1"), 60.5);
        EXPECT_FALSE(p->findChild<QWidget *>(QStringLiteral("icobro2"))->isEnabled());
        dm().fcli->field(QStringLiteral("Fpago1")).setValue(1.0);
        p->findChild<QPushButton *>(QStringLiteral("aceptar"))->click();
        EXPECT_TRUE(p->isVisible()); // stays open to print
        EXPECT_FALSE(p->findChild<QPushButton *>(QStringLiteral("aceptar"))->isVisible());
        EXPECT_EQ(p->findChild<QPushButton *>(QStringLiteral("cancelar"))->text(), QStringLiteral("Cerrar"));
        EXPECT_TRUE(p->findChild<QPushButton *>(QStringLiteral("imprimefra"))->isVisible());
        EXPECT_FALSE(p->findChild<QPushButton *>(QStringLiteral("imprimeticket"))->isVisible()); // no printer
        p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    });
    d.accept();
    EXPECT_TRUE(shown);
    EXPECT_EQ(count("factucli.DB"), 1);
    EXPECT_EQ(count("caixa"), 1);
    EXPECT_EQ(count("lalubonos.db"), 1);
    // the next sale is in hand, numbered after the booked one
    engine::Table &venta = commercial::cabeceraVenta(dm()); // the sale screen's header
    EXPECT_EQ(num(&venta, "Albaran"), 2);
    EXPECT_EQ(venta.state(), engine::State::Insert);
    // closing with a sale without lines removes its header
    d.accept();
    EXPECT_EQ(count("cabalb.DB"), 1);
}

TEST_P(CounterSale, ACancelledPaymentKeepsTheSaleAndItsCustomer)
{
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 1);
    onPayment([&](commercial::Tdlgvar1 *p) {
        dm().fcli->field(QStringLiteral("Cliente")).setValue(7.0); // another customer, then cancel
        p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    });
    d.accept();
    EXPECT_EQ(count("factucli.DB"), 0);
    engine::Table &venta = commercial::cabeceraVenta(dm()); // the sale screen's header
    EXPECT_EQ(venta.field(QStringLiteral("Cliente")).asFloat(), 1);
    EXPECT_EQ(venta.state(), engine::State::Edit); // the same sale goes on
    EXPECT_EQ(dm().params->field(QStringLiteral("FACTURAC")).asFloat(), 1);
    onPayment([&](commercial::Tdlgvar1 *p) {
        EXPECT_EQ(num(dm().fcli, "Cliente"), 1);
        acceptCash(p);
        p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    });
    d.accept();
    EXPECT_EQ(count("factucli.DB"), 1);
    EXPECT_EQ(dm().params->field(QStringLiteral("FACTURAC")).asFloat(), 2);
}

TEST_P(CounterSale, AnOpenInvoicesBrowserKeepsItsSeriesAfterASale)
{
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", 7.0}});
    addRow(dm().fcli, {{"Serie", "B"}, {"Factura", 1.0}, {"Cliente", 7.0}});
    commercial::Tbrwfcli facturas;
    facturas.show();
    facturas.series()->setCurrentIndex(1);
    facturas.seriesClick();
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 1);
    onPayment([&](commercial::Tdlgvar1 *p) {
        acceptCash(p);
        p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    });
    d.accept();
    ASSERT_EQ(count("factucli.DB"), 3);
    QStringList vistas;
    for (dm().fcli->first(); !dm().fcli->eof(); dm().fcli->next())
        vistas << dm().fcli->field(QStringLiteral("Serie")).asString();
    EXPECT_EQ(vistas, QStringList{QStringLiteral("B")}) << "the sale's series C invoice is not in the list";
    facturas.close();
}

TEST_P(CounterSale, TheTicketReachesThePrinterAndAStalledPrinterLeavesTheSaleBooked)
{
    testutil::PtyPair pty;
    if (!pty.ok())
        GTEST_SKIP() << "socat is not available";
    ASSERT_TRUE(pty.openReader());
    core::Tdispodlg devices;
    core::hayticket = true;
    ASSERT_TRUE(devices.configuraTicket(pty.writerEnd(), QStringLiteral("9600"), 8, 1));
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 3);
    QByteArray want;
    onPayment([&](commercial::Tdlgvar1 *p) {
        acceptCash(p);
        ASSERT_TRUE(p->findChild<QPushButton *>(QStringLiteral("imprimeticket"))->isVisible());
        want = commercial::bytesTicket(commercial::leeTicket(dm()));
        p->findChild<QPushButton *>(QStringLiteral("imprimeticket"))->click();
        QByteArray got = pty.read(want.size());
        const QRegularExpression moment(QStringLiteral("\\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d"));
        EXPECT_EQ(QString::fromLatin1(got).replace(moment, QStringLiteral("X")),
                  QString::fromLatin1(want).replace(moment, QStringLiteral("X")));
        EXPECT_TRUE(got.contains("3,00 CAMISETA"));
        // the printer stops taking bytes: the message comes, the sale stays booked
        devices.ticket.setWriteTimeout(300);
        const int fill = ::open(QFile::encodeName(pty.writerEnd()).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fill, 0);
        // fill every buffer on the way until nothing more goes in
        const QByteArray block(256, ' ');
        for (int round = 0, wrote = 1; round < 50 && wrote > 0; ++round) {
            wrote = 0;
            while (::write(fill, block.constData(), size_t(block.size())) > 0)
                ++wrote;
            QThread::msleep(50);
        }
        ::close(fill);
        asker.told.clear();
        p->findChild<QPushButton *>(QStringLiteral("imprimeticket"))->click();
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Error en la impresora de tickets: la impresora no responde")});
        p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    });
    d.accept();
    EXPECT_EQ(count("factucli.DB"), 1);
    EXPECT_FALSE(want.isEmpty());
    core::hayticket = false;
}


TEST_P(CounterSale, TheInvoicePrintsThisSaleWithItsLayoutOrOpensTheReportGenerator)
{
    qputenv("KESTROVA_HOME", QFile::encodeName(home()));
    reports::installDefaultLayouts(home());
    core::imprvisual = true;
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}}); // another invoice, first in order
    bool generator = false;
    core::registerBrowse(QStringLiteral("Tbrwreport"), [&generator] {
        generator = true;
        return new QWidget;
    });
    commercial::Tdlgvar d;
    d.DBGrid1Enter();
    typeLine(d, QStringLiteral("A1"), 2);
    QString text;
    onPayment([&](commercial::Tdlgvar1 *p) {
        acceptCash(p);
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<reports::PreviewDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            const QString pdf = QDir(home()).filePath(QStringLiteral("f.pdf"));
            ASSERT_TRUE(preview->document().writePdf(pdf));
            QProcess pt;
            pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            pt.waitForFinished(10000);
            text = QString::fromUtf8(pt.readAllStandardOutput());
            preview->reject();
        });
        p->findChild<QPushButton *>(QStringLiteral("imprimefra"))->click();
        EXPECT_FALSE(generator);
        dm().params->edit();
        dm().params->field(QStringLiteral("PfacturaC")).setValue(QString());
        dm().params->post();
        p->findChild<QPushButton *>(QStringLiteral("imprimefra"))->click();
        EXPECT_TRUE(generator);
        p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    });
    d.accept();
    EXPECT_TRUE(text.contains(QStringLiteral("CAMISETA"))) << text.toStdString() << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ANA PEREZ"))) << text.toStdString();
    qunsetenv("KESTROVA_HOME");
}

// The answer to a payment's commit is lost with the server connection while the sale's
// lines are on screen (they read again as soon as the connection is found lost, and so
// connect again before the commit is told anything) and the main window refreshes its tables
// whenever it may: the cashier is told what the server did.
TEST_P(CounterSale, APaymentWhoseCommitAnswerIsLostIsToldWhatTheServerDid)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    for (const testutil::LostAnswer &c : testutil::answersToldAtOnce()) {
        SCOPED_TRACE(c.what);
        deNuevo();
        bool cobrada = false;
        QStringList dicho;
        {
            testutil::CutDesk puesto(params_, catalog_, asker);
            ASSERT_TRUE(puesto.window().menu(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
                commercial::Tdlgvar *v = tresCamisetas(d);
                ASSERT_NE(v, nullptr);
                onPayment([&](commercial::Tdlgvar1 *p) {
                    p->findChild<QLineEdit *>(QStringLiteral("cfpago1"))->setFocus();
                    keys(QStringLiteral("1"));
                    press(Qt::Key_Return);
                    asker.told.clear();
                    puesto.road.arm(c.cut);
                    auto *aceptar = p->findChild<QPushButton *>(QStringLiteral("aceptar"));
                    QTest::mouseClick(aceptar, Qt::LeftButton);
                    QCoreApplication::processEvents();
                    cobrada = !aceptar->isVisible();
                    dicho = asker.told;
                    p->findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
                });
                QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
            }));
            EXPECT_EQ(puesto.road.cuts(), 1);
        }
        EXPECT_EQ(cobrada, c.saved) << dicho.join(QLatin1Char('|')).toStdString();
        if (c.saved) {
            EXPECT_TRUE(dicho.isEmpty()) << dicho.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(dicho.size(), 1);
            EXPECT_FALSE(dicho[0].contains(QStringLiteral("aún no se sabe"))) << dicho[0].toStdString();
        }
        EXPECT_EQ(count("factucli.DB"), c.saved ? 1 : 0);
        EXPECT_EQ(count("caixa"), c.saved ? 1 : 0);
    }
}

KESTROVA_ENGINES(CounterSale);

} // namespace shoptest
