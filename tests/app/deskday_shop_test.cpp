// A day of the shop at the front desk: the real main window driven from the keyboard and
// the mouse. Goods come in on a supplier's delivery note, one is sold at the counter with
// its ticket on a serial printer, one goes out on a customer's note that is invoiced, the
// cash is closed, and the month's receipts and the members are exported to PDF and read
// back. The database and the screen are checked after each step.

#include "billing/billing.h"
#include "billing/forms/cierrecajdlg.h"
#include "commercial/forms/albbrw.h"
#include "commercial/forms/albdlg.h"
#include "commercial/forms/combrw.h"
#include "commercial/forms/comdlg.h"
#include "commercial/forms/facturadlg.h"
#include "commercial/forms/vardlg.h"
#include "commercial/shop_fixture.h"
#include "controls/dbgrid.h"
#include "core/devices/dispodlg.h"
#include "core/mainwindow/pictures.h"
#include "desk.h"
#include "desk_driver.h"
#include "program_start.h"
#include "members/members.h"
#include "predefined_reports.h"
#include "pty_pair.h"
#include "reports/engine/preview.h"
#include "reports/export/exportdata.h"
#include "reports/forms/informesdlg.h"
#include "reports/predefined/listdlg.h"
#include "reports/predefined/recibodlgs.h"
#include "reports/predefined/salesstatsdlgs.h"
#include "reports/report_test_util.h"
#include "reports/reports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

using testutil::clickOn;
using testutil::modalAs;
using testutil::onNextModal;
using testutil::typeHere;

namespace {

class ShopDay : public shoptest::ShopFixture {
protected:
    void SetUp() override
    {
        // The export folder is checked before the fixture runs, so a missing temporary directory
        // stops the test before any shop data or program state is created.
        ASSERT_TRUE(exports_.isValid());
        ShopFixture::SetUp();
        // When the fixture skipped this engine or opened no database, nothing else is set up, and
        // the test body's own checks are left to the skip.
        if (IsSkipped() || !db_)
            return;
        testutil::startAsTheProgram(home());
        // Each path the reports hand to the file opener is recorded in `opened`, so exportPdf can
        // compare it with the file it expects.
        reports::setFileOpener([this](const QString &p) { opened << p; });
        // Member 1 is the customer of cash sales, which step 2 expects on the counter invoice.
        // Members 7 and 8 are the note's customer and the receipts' second member.
        addRow(dm().alumnos, {{"CODIGO", 1.0}, {"NOMBRE", "CLIENTES CONTADO"}});
        addRow(dm().alumnos, {{"CODIGO", 7.0}, {"NOMBRE", "ANA PEREZ"}});
        addRow(dm().alumnos, {{"CODIGO", 8.0}, {"NOMBRE", "LUIS GIL"}});
        // Supplier 7 is the one typed on the purchase note in step 1.
        addSupplier(7, QStringLiteral("DEPORTES SUR"));
        // The shirt starts with no stock, so each later stock() reads the running total exactly:
        // 10 after the purchase, 8 after the sale, 5 after the note.
        addRow(dm().art, {{"Ref", "CAM1"}, {"Nombre", "CAMISETA TECNICA"}, {"Familia", "ROP"}, {"Pventa", 12.0},
                          {"Stock", 0.0}, {"Cstock", "S"}, {"Iva", "N"}});
        core::hayticket = false;
        // The window driver and the focus-taking message boxes are created last, after every row
        // exists. They sit in optionals so TearDown can close whatever was built.
        driver_.emplace();
        boxes_.emplace(asker);
        core::enseleccion = false;
    }
    void TearDown() override
    {
        // The desk is closed first. Then the global ticket flag and the file opener are reset so
        // no later test inherits the serial printer or the recording lambda, and only then is the
        // fixture torn down.
        testutil::closeDesk(driver_, boxes_);
        core::hayticket = false;
        reports::setFileOpener({});
        ShopFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
    }

    // Reads the shirt's stored stock from the article table by its reference, not from what a form
    // shows.
    double stock() { return stored(QStringLiteral("articulo.DB"), {QStringLiteral("CAM1")}, "Stock").toDouble(); }
    // The cash-book lines as (payment method, debit), in the order they were booked.
    QList<std::pair<double, double>> cashLines()
    {
        QList<std::pair<double, double>> out;
        // A fresh table is opened on each call, so it reads what was stored at that moment and
        // walks every row from first to eof.
        engine::Table t(*db_, QStringLiteral("caixa"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            out << std::pair{t.field(QStringLiteral("Fpago")).asFloat(), t.field(QStringLiteral("Debe")).asFloat()};
        return out;
    }
    // Keys typed one by one into whatever has the focus as each comes (a grid opens its cell
    // editor on the first), then `leave` pressed there.
    static void keys(const QString &text, Qt::Key leave)
    {
        // Each character goes to whatever has the focus at that moment, because the first key can
        // move the focus into a grid's cell editor. Only Latin-1 text is sent this way.
        for (const QChar ch : text) {
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QCoreApplication::processEvents();
        }
        QTest::keyClick(QApplication::focusWidget(), leave);
        QCoreApplication::processEvents();
    }
    // Finds a descendant by object name and returns nullptr when none has that name. The callers
    // assert on it before using it.
    template <class W> W *child(QWidget *w, const char *name) { return w->findChild<W *>(QString::fromLatin1(name)); }
    // The text a grid shows, all its rows.
    static QString shown(controls::DBGrid *g)
    {
        QString out;
        // Rows are joined with '|' and ended with '\n', so the checks can look for a name or an
        // amount anywhere in the grid.
        for (const QStringList &r : testutil::shownRows(g->model()))
            out += r.join(QLatin1Char('|')) + QLatin1Char('\n');
        return out;
    }
    // Exports what the report dialog lists to a PDF through its "Exportar" button and its
    // export dialog, as a person does: the file proposed in the program's "exportar" folder,
    // or `name` typed in its place. The message that tells where it went is checked; the
    // text read back.
    QString exportPdf(QDialog *dlg, const QString &name = QString())
    {
        // The proposed file must lie in home()/exportar, the program's own folder.
        const QString folder = QDir(home()).filePath(QStringLiteral("exportar"));
        // An empty `name` means the proposed file is accepted as it stands. Otherwise the file
        // goes into the temporary directory.
        QString path = name.isEmpty() ? QString() : QDir(exports_.path()).filePath(name);
        // Both lists are emptied so the checks after the click see only what this export did.
        opened.clear();
        asker.told.clear();
        // The handler is registered before the click that opens the export dialog, because that
        // dialog is modal.
        onNextModal<QDialog>([&](QDialog *e) {
            EXPECT_EQ(e->windowTitle(), QStringLiteral("Exportar"));
            auto *formato = child<QComboBox>(e, "formato");
            ASSERT_NE(formato, nullptr);
            formato->setFocus();
            // Presses Down at most count() times until "PDF" is current. If the format is absent,
            // the loop ends and the assert below fails instead of looping forever.
            for (int i = 0; i < formato->count() && formato->currentText() != QLatin1String("PDF"); ++i)
                QTest::keyClick(formato, Qt::Key_Down);
            ASSERT_EQ(formato->currentText(), QStringLiteral("PDF"));
            QTest::keyClick(formato, Qt::Key_Tab);
            auto *archivo = child<QLineEdit>(e, "archivo");
            ASSERT_EQ(QApplication::focusWidget(), archivo) << "Tab goes from the format to the file";
            const QFileInfo proposed(archivo->text());
            EXPECT_EQ(proposed.absolutePath(), folder) << "the program's export folder is proposed";
            EXPECT_EQ(proposed.suffix(), QStringLiteral("pdf"));
            if (path.isEmpty()) {
                // The proposed path is kept so the later checks on `opened` and on the message
                // compare against the file actually written.
                path = proposed.absoluteFilePath();
            } else {
                // Selecting all first makes the typed path replace the proposal rather than extend
                // it.
                archivo->selectAll();
                QTest::keyClicks(archivo, path);
            }
            clickOn(e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
        });
        clickOn(child<QToolButton>(dlg, "exportar"));
        EXPECT_EQ(opened, QStringList{path}) << "the file written is opened for the user";
        // The message gives the path with the platform's native separators.
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Exportación guardada en el archivo %1").arg(QDir::toNativeSeparators(path))})
            << "the user is told where the file went";
        asker.told.clear();
        // Pages are joined with form feeds into one string for substring checks.
        return reporttest::pdfPages(path).join(QLatin1Char('\f'));
    }

    // What the print preview of a report dialog's "Imprimir" shows, written to a PDF and read
    // back; the preview closed by its button.
    QString previewed(reports::TReportDialog *dlg, const QString &name)
    {
        QString text;
        // The preview's document is written to its own PDF in the temporary directory and read
        // back before the preview is closed. The result stays empty if no preview appears.
        onNextModal<reports::PreviewDialog>([&](reports::PreviewDialog *p) {
            const QString pdf = QDir(exports_.path()).filePath(name);
            EXPECT_TRUE(p->document().writePdf(pdf));
            text = reporttest::pdfPages(pdf).join(QLatin1Char('\f'));
            clickOn(child<QToolButton>(p, "cerrar"));
        });
        clickOn(dlg->imprimir());
        return text;
    }

    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
    QStringList opened;
    // A QTemporaryDir removes itself and its files when the fixture is destroyed.
    QTemporaryDir exports_;
};

TEST_P(ShopDay, GoodsInACounterSaleANoteInvoicedTheCashClosedAndTheListsInPdf)
{
    testutil::MainWindowDriver &desk = *driver_;
    // Today's date is the one expected on the stored note, the cash closing's range and the
    // saldo's key.
    const QDate hoy = QDate::currentDate();

    // 1. Ten shirts come in on the supplier's note "AC-1": the purchase notes' browser, Nuevo,
    //    the supplier and note typed, "Actualizar stock" ticked, one line through "+".
    ASSERT_TRUE(desk.keys(QStringLiteral("Albaranes de compra")));
    auto *compras = desk.child<commercial::Tbrwcom>();
    ASSERT_NE(compras, nullptr) << "the purchase notes' browser opened";
    // Set inside the handler so the test can tell whether the dialog appeared. An ASSERT inside a
    // lambda returns only from that lambda.
    bool notaAbierta = false;
    onNextModal<commercial::Tdlgcom>([&](commercial::Tdlgcom *d) {
        notaAbierta = true;
        ASSERT_TRUE(testutil::settle(d));
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "vproveedor"));
        // Typing the supplier's code fills in its name, and the focus then moves on to the note
        // number.
        typeHere(QStringLiteral("7"));
        EXPECT_EQ(child<QLineEdit>(d, "vnombre")->text(), QStringLiteral("DEPORTES SUR"));
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "valbaran")) << "Tab goes on to the note's number";
        typeHere(QStringLiteral("AC-1"));
        // the box ticked where a person clicks it: on its square
        auto *vstock = child<QCheckBox>(d, "vstock");
        ASSERT_TRUE(vstock->isVisible() && vstock->isEnabled());
        // Clicked at x = 8, mid-height, where the square is drawn, not on the label text.
        QTest::mouseClick(vstock, Qt::LeftButton, {}, QPoint(8, vstock->height() / 2));
        EXPECT_TRUE(vstock->isChecked());
        onNextModal<commercial::Tdlgcom1>([&](commercial::Tdlgcom1 *l) {
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(l, "vref"));
            typeHere(QStringLiteral("CAM1"));
            EXPECT_EQ(dm().lcom->field(QStringLiteral("Concepto")).asString(), QStringLiteral("CAMISETA TECNICA"));
            // The empty entry passes over the supplier's reference field.
            typeHere(QString()); // the supplier's reference
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(l, "vcantidad"));
            // Quantity 10, price 12 and discount 40 give a cost of 12 × (1 − 0.40) = 7.2, the
            // Pcoste checked below.
            typeHere(QStringLiteral("10"));
            typeHere(QStringLiteral("12"));
            typeHere(QStringLiteral("40"));
            const std::pair<const char *, double> linea[] = {{"Cantidad", 10}, {"Precio", 12}, {"Dto", 40}, {"Pcoste", 7.2}};
            for (const auto &[f, v] : linea)
                EXPECT_EQ(dm().lcom->field(QString::fromLatin1(f)).asFloat(), v) << f << ": what was typed, and the cost after the discount";
            clickOn(l->aceptar());
            EXPECT_FALSE(l->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
        });
        // Ticking the box is expected to mark the note's header with Stock "S".
        EXPECT_EQ(dm().com->field(QStringLiteral("Stock")).asString(), QStringLiteral("S"));
        // "mas" opens the line dialog whose handler was registered just above.
        clickOn(child<QPushButton>(d, "mas"));
        // 0 + 10 shirts.
        EXPECT_EQ(stock(), 10) << "the note's line put the shirts in stock";
        EXPECT_TRUE(shown(child<controls::DBGrid>(d, "DBGrid1")).contains(QStringLiteral("CAMISETA TECNICA")));
        // The base is 10 × 7.2 = 72, shown with a decimal comma.
        EXPECT_EQ(child<QWidget>(d, "vbase1")->property("text").toString(), QStringLiteral("72,00"));
        clickOn(d->aceptar());
        EXPECT_FALSE(d->isVisible());
    });
    clickOn(child<QToolButton>(compras, "nuevo"));
    ASSERT_TRUE(notaAbierta);
    // The stored note is found by supplier 7 and number "AC-1".
    EXPECT_EQ(stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("AC-1")}, "Base1").toDouble(), 72);
    EXPECT_EQ(stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("AC-1")}, "Fecha").toDate(), hoy);
    EXPECT_TRUE(shown(compras->grid()).contains(QStringLiteral("AC-1"))) << shown(compras->grid()).toStdString();
    // No message box was shown at any point in the purchase.
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    compras->close();

    // 2. Two shirts sold at the counter, paid in cash, the ticket printed on the serial printer.
    testutil::PtyPair pty;
    // The ticket is exercised only when a pseudo-terminal pair exists and its reader opens.
    // Otherwise the sale runs without the printer checks.
    const bool conTicket = pty.ok() && pty.openReader();
    core::Tdispodlg devices;
    if (conTicket) {
        core::hayticket = true;
        // The writer end of the pair is configured as the ticket printer at 9600, 8, 1.
        ASSERT_TRUE(devices.configuraTicket(pty.writerEnd(), QStringLiteral("9600"), 8, 1));
    }
    QByteArray ticket;
    bool cobrado = false;
    ASSERT_TRUE(desk.keys(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
        auto *v = qobject_cast<commercial::Tdlgvar *>(d);
        ASSERT_NE(v, nullptr);
        controls::DBGrid *grid = v->grid();
        ASSERT_EQ(QApplication::focusWidget(), grid);
        // The grid has the focus, so the reference goes into a new line's cell. Return is expected
        // to land on the quantity column.
        keys(QStringLiteral("CAM1"), Qt::Key_Return);
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Cantidad);
        keys(QStringLiteral("2"), Qt::Key_Return);
        for (int i = 0; i < 3; ++i) // price, discount and cost: leaving the cost books the line
            typeHere(QString(), Qt::Key_Return);
        // 10 − 2 shirts, booked when the line was left.
        EXPECT_EQ(stock(), 8);
        EXPECT_TRUE(shown(grid).contains(QStringLiteral("CAMISETA TECNICA"))) << shown(grid).toStdString();
        onNextModal<QDialog>([&](QDialog *p) {
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(p, "cfpago1")) << "the method is the cashier's";
            // Payment method 1 is typed, and it reappears as Fpago 1 on the cash line.
            typeHere(QStringLiteral("1"), Qt::Key_Return);
            EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
            // 2 × 12 = 24 before VAT. The total expected is 24 × 1.21 = 29.04.
            EXPECT_EQ(dm().fcli->field(QStringLiteral("total")).asFloat(), 29.04);
            clickOn(child<QPushButton>(p, "aceptar"));
            // The sale counts as paid when the Aceptar button has disappeared after the click.
            cobrado = !child<QPushButton>(p, "aceptar")->isVisible();
            if (conTicket) {
                clickOn(child<QPushButton>(p, "imprimeticket"));
                ticket = pty.read(4096, 1500);
            }
            // The payment dialog is left by Cancelar after paying and printing.
            clickOn(child<QPushButton>(p, "cancelar"));
        });
        clickOn(child<QPushButton>(v, "aceptar"));
    }));
    EXPECT_TRUE(cobrado) << asker.told.join(QLatin1Char('|')).toStdString();
    // Still 8 after the sale dialog closes, so the line was not booked a second time.
    EXPECT_EQ(stock(), 8) << "the sale took two shirts, once";
    EXPECT_EQ(cashLines(), (QList<std::pair<double, double>>{{1, 29.04}}));
    // The counter sale is invoiced in series "C", number 1, to member 1.
    EXPECT_EQ(stored(QStringLiteral("factucli.DB"), {QStringLiteral("C"), 1.0}, "Cliente").toDouble(), 1);
    if (conTicket) {
        // the line: quantity, concept and its amount before VAT; then the total with VAT
        EXPECT_TRUE(ticket.contains("2,00 CAMISETA TECNICA             24,00\r\n    2 x   12,00\r\n")) << ticket.toPercentEncoding(" ,.()").toStdString();
        EXPECT_TRUE(ticket.contains("TOTAL.. (Iva incluido)..          29,04\r\n")) << ticket.toStdString();
        EXPECT_TRUE(ticket.endsWith(QByteArray("\x1bp\x00\x64\xfa", 5))) << "the drawer opens";
    }
    // The flag goes off so the later steps print no ticket.
    core::hayticket = false;

    // 3. Three shirts go out on a note for Ana Pérez, and the note is invoiced from its browser.
    ASSERT_TRUE(desk.keys(QStringLiteral("Albaranes de Venta")));
    auto *ventas = desk.child<commercial::Tbrwalb>();
    ASSERT_NE(ventas, nullptr);
    bool notaVenta = false;
    onNextModal<commercial::Tdlgalb>([&](commercial::Tdlgalb *d) {
        notaVenta = true;
        ASSERT_TRUE(testutil::settle(d));
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "malb"));
        // The new note is proposed as number 1, the key later read from cabalb.DB in series "A".
        EXPECT_EQ(child<QLineEdit>(d, "malb")->text(), QStringLiteral("1"));
        // The focus is moved to the customer by hand, past the note number.
        child<QWidget>(d, "mcli")->setFocus();
        typeHere(QStringLiteral("7"));
        EXPECT_EQ(child<QLineEdit>(d, "mnomcli")->text(), QStringLiteral("ANA PEREZ"));
        onNextModal<commercial::Tdlgalb1>([&](commercial::Tdlgalb1 *l) {
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(l, "ref"));
            typeHere(QStringLiteral("CAM1"));
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(l, "cantidad")) << "Tab skips the locked concept";
            typeHere(QStringLiteral("3"));
            // The price is taken from the article, 12.
            EXPECT_EQ(dm().lalb->field(QStringLiteral("Precio")).asFloat(), 12) << "the article's price";
            clickOn(l->aceptar());
            EXPECT_FALSE(l->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
        });
        clickOn(child<QPushButton>(d, "mas"));
        // 8 − 3 shirts.
        EXPECT_EQ(stock(), 5);
        clickOn(d->aceptar());
        EXPECT_FALSE(d->isVisible());
    });
    clickOn(child<QToolButton>(ventas, "nuevo"));
    ASSERT_TRUE(notaVenta);
    // 3 × 12 = 36 before VAT.
    EXPECT_EQ(stored(QStringLiteral("cabalb.DB"), {QStringLiteral("A"), 1.0}, "Base1").toDouble(), 36);
    EXPECT_TRUE(shown(ventas->grid()).contains(QStringLiteral("ANA PEREZ"))) << shown(ventas->grid()).toStdString();
    bool facturada = false;
    onNextModal<commercial::Tdlgfactura>([&](commercial::Tdlgfactura *f) {
        EXPECT_EQ(child<QLineEdit>(f, "nomcli")->text(), QStringLiteral("ANA PEREZ"));
        // 36 × 1.21 = 43.56.
        EXPECT_EQ(dm().fcli->field(QStringLiteral("total")).asFloat(), 43.56);
        child<QWidget>(f, "cfpago1")->setFocus();
        typeHere(QStringLiteral("1"));
        clickOn(child<QPushButton>(f, "aceptar"));
        // Read after Aceptar and before Cancelar closes the dialog.
        facturada = f->reservada();
        clickOn(child<QPushButton>(f, "cancelar"));
    });
    clickOn(child<QToolButton>(ventas, "facturar"));
    EXPECT_TRUE(facturada) << asker.told.join(QLatin1Char('|')).toStdString();
    // The invoice is A/1 for member 7, with the note's base of 36.
    EXPECT_EQ(stored(QStringLiteral("factucli.DB"), {QStringLiteral("A"), 1.0}, "Cliente").toDouble(), 7);
    EXPECT_EQ(stored(QStringLiteral("factucli.DB"), {QStringLiteral("A"), 1.0}, "Base1").toDouble(), 36);
    // Marca "F" and Factura 1 tie the note to the invoice just made.
    EXPECT_EQ(stored(QStringLiteral("cabalb.DB"), {QStringLiteral("A"), 1.0}, "Marca").toString(), QStringLiteral("F"));
    EXPECT_EQ(stored(QStringLiteral("cabalb.DB"), {QStringLiteral("A"), 1.0}, "Factura").toDouble(), 1);
    // Invoicing booked a second cash line, also with method 1.
    EXPECT_EQ(cashLines(), (QList<std::pair<double, double>>{{1, 29.04}, {1, 43.56}}));
    EXPECT_EQ(stock(), 5) << "invoicing moves no stock";
    ventas->close();

    // 4. The cash closing of the day: its report sums both cash lines, the day's balance is stored.
    QString cierre;
    ASSERT_TRUE(desk.keys(QStringLiteral("Cierre de caja"), [&](QDialog *d) {
        auto *c = qobject_cast<billing::Tdlgcierrecaj *>(d);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->desdefecha()->date(), hoy);
        EXPECT_EQ(c->hastafecha()->date(), hoy);
        // The closing dialog opens on today, with "cerrar" already ticked.
        EXPECT_TRUE(c->cerrar->isChecked());
        cierre = previewed(c, QStringLiteral("caja.pdf"));
        clickOn(c->salir());
    }));
    // 29.04 + 43.56 = 72.60, the sum of both cash lines.
    EXPECT_TRUE(cierre.contains(QStringLiteral("72,60"))) << cierre.toStdString();
    EXPECT_TRUE(cierre.contains(QStringLiteral("29,04"))) << cierre.toStdString();
    EXPECT_TRUE(cierre.contains(QStringLiteral("43,56"))) << cierre.toStdString();
    // The day's balance is stored under today's date.
    EXPECT_EQ(stored(QStringLiteral("saldos.DB"), {hoy}, "SALDO").toDouble(), 72.6);

    // 5. The month's receipts and the member list, exported to PDF from the reports' tree.
    const QDate mes(hoy.year(), hoy.month(), 1);
    // Three receipts: 501 on the 1st, 502 on the 3rd, and 499 three days before the month begins.
    addRow(dm().pena, {{"Serie", "A"}, {"Factura", 501.0}, {"Cliente", 7.0}, {"Nomcli", "ANA PEREZ"},
                       {"Fechafra", mes}, {"Vto", mes}, {"Total", 31.5}, {"Eb", "B"}});
    addRow(dm().pena, {{"Serie", "A"}, {"Factura", 502.0}, {"Cliente", 8.0}, {"Nomcli", "LUIS GIL"},
                       {"Fechafra", mes.addDays(2)}, {"Vto", mes.addDays(2)}, {"Total", 28.25}, {"Eb", "E"}});
    addRow(dm().pena, {{"Serie", "A"}, {"Factura", 499.0}, {"Cliente", 8.0}, {"Nomcli", "LUIS GIL"},
                       {"Fechafra", mes.addDays(-3)}, {"Vto", mes.addDays(-3)}, {"Total", 99.99}, {"Eb", "E"}});
    const auto report = [&](const QString &node, const std::function<void(QDialog *)> &act) {
        testutil::openPredefinedReport(desk, node, act);
    };
    QString recibos;
    report(QStringLiteral("Recibos - Socios"), [&](QDialog *d) {
        auto *r = qobject_cast<reports::Tdlgrecicli *>(d);
        ASSERT_NE(r, nullptr);
        // The range runs from the 1st to the month's last day, one month on less a day. For
        // February in a common year that is 01/02 to 28/02.
        testutil::typeInto(r->desdefecha(), mes.toString(QStringLiteral("dd/MM/yyyy")));
        testutil::typeInto(r->hastafecha(), mes.addMonths(1).addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
        recibos = exportPdf(r);
    });
    EXPECT_TRUE(recibos.contains(QStringLiteral("ANA PEREZ"))) << recibos.toStdString();
    EXPECT_TRUE(recibos.contains(QStringLiteral("31,50"))) << recibos.toStdString();
    EXPECT_TRUE(recibos.contains(QStringLiteral("LUIS GIL"))) << recibos.toStdString();
    EXPECT_TRUE(recibos.contains(QStringLiteral("28,25"))) << recibos.toStdString();
    // Receipt 499 falls before the range.
    EXPECT_FALSE(recibos.contains(QStringLiteral("99,99"))) << "last month's receipt is not listed";

    QString socios;
    report(QStringLiteral("Socios"), [&](QDialog *d) {
        auto *s = qobject_cast<reports::Tdlgreport *>(d);
        ASSERT_NE(s, nullptr);
        // The dialog proposes ANA PEREZ to LUIS GIL as its range, yet the export is expected to
        // list all three members.
        EXPECT_EQ(child<QLineEdit>(s, "nprimero")->text(), QStringLiteral("ANA PEREZ"));
        EXPECT_EQ(child<QLineEdit>(s, "nultimo")->text(), QStringLiteral("LUIS GIL"));
        socios = exportPdf(s, QStringLiteral("socios.pdf"));
    });
    for (const char *nombre : {"CLIENTES CONTADO", "ANA PEREZ", "LUIS GIL"})
        EXPECT_TRUE(socios.contains(QString::fromLatin1(nombre))) << nombre << "\n" << socios.toStdString();

    // 6. The day's sales by article, per member and in summary: the counter sale's two shirts
    // (its customer is the member of cash sales) and the note's three.
    const auto salesByArticle = [&](bool resumen) {
        QString shownText;
        report(QStringLiteral("Ventas de artículos por referencia"), [&](QDialog *d) {
            auto *v = qobject_cast<reports::Tdlgvenart *>(d);
            ASSERT_NE(v, nullptr);
            testutil::typeInto(v->desdefecha(), hoy.toString(QStringLiteral("dd/MM/yyyy")));
            testutil::typeInto(v->hastafecha(), hoy.toString(QStringLiteral("dd/MM/yyyy")));
            if (resumen)
                clickOn(v->resumen);
            shownText = previewed(v, QStringLiteral("ventas.pdf"));
            clickOn(v->salir());
        });
        return shownText;
    };
    const QString porSocio = salesByArticle(false);
    // 24,00 is member 1's two shirts, 36,00 is Ana's three, and 60,00 is their sum.
    for (const char *shown : {"CLIENTES CONTADO", "24,00", "ANA PEREZ", "36,00", "60,00"})
        EXPECT_TRUE(porSocio.contains(QString::fromLatin1(shown))) << shown << "\n" << porSocio.toStdString();
    const QString resumen = salesByArticle(true);
    // The summary line joins the name, 2 + 3 = 5 shirts and 60,00, with runs of spaces between
    // them.
    EXPECT_TRUE(resumen.contains(QRegularExpression(QStringLiteral("CAMISETA TECNICA +5 +60,00")))) << resumen.toStdString();
    EXPECT_FALSE(resumen.contains(QStringLiteral("ANA PEREZ"))) << "the summary names no member";
    // No message since the last one exportPdf cleared.
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
}

} // namespace

KESTROVA_ENGINES(ShopDay);
