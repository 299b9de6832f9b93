// The invoice dialog and the invoices browser driven as the operator does: the invoice of
// one note, a hand-made invoice over chosen notes, viewing, the filters, the undo, the
// accounting state, printing, the payment receipt and e-mail.

#include "invoice_fixture.h"

#include "asker_meanwhile.h"
#include "desk.h"
#include "desk_driver.h"

#include "commercial/forms/albbrw.h"
#include "commercial/forms/albseldlg.h"
#include "commercial/forms/facturadlg.h"
#include "commercial/forms/fclibrw.h"
#include "commercial/recibofra.h"
#include "controls/dbcombobox.h"
#include "controls/dbgrid.h"
#include "core/forms/maildocument.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"
#include "core/mainwindow/screens.h"
#include "platform/settingsfiles.h"
#include "core/routines.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace shoptest {

// Fixture that drives the invoice dialog and browsers as widgets. Report layouts are installed
// under a per-test KESTROVA_HOME, and the report sink can be redirected to capture printed text.
class InvoiceScreens : public InvoiceFixture {
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        // The environment variable is set before the layouts are installed into home(), so report
        // code finds them there.
        qputenv("KESTROVA_HOME", QFile::encodeName(home()));
        reports::installDefaultLayouts(home());
        core::imprvisual = true;
        core::pulsoenter = false;
    }
    void TearDown() override
    {
        // The capturing sink holds this fixture's lists, so it is cleared before the fixture goes
        // away; the environment variable is removed as well.
        reports::setReportSink({});
        qunsetenv("KESTROVA_HOME");
        InvoiceFixture::TearDown();
    }
    // Finds a named child of type T. When none exists it records a non-fatal failure naming it and
    // returns nullptr.
    template <class T = QWidget>
    static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Reads a numeric field of the invoice table dm().fcli, including computed ones such as total
    // or pendiente.
    double num(const char *f) { return dm().fcli->field(QString::fromLatin1(f)).asFloat(); }
    // The text of every page the next report run produces (read back from a PDF).
    void captureReports()
    {
        // Each run records the printer name, writes the document to the same captura.pdf in
        // home(), and takes pdftotext -layout from stdout, waiting up to 30 s. Pages come out
        // separated by form feeds, which the long-invoice test splits on.
        reports::setReportSink([this](const reports::Document &d, reports::OutputKind, const QString &printer, QString *) {
            printers << printer;
            const QString pdf = QDir(home()).filePath(QStringLiteral("captura.pdf"));
            EXPECT_TRUE(d.writePdf(pdf));
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            p.waitForFinished(30000);
            printed << QString::fromUtf8(p.readAllStandardOutput());
            return true;
        });
    }
    // Books invoice A-1 of notes A1 and A2 by hand, paid in full.
    void bookA1()
    {
        nuevaFactura(150);
        set("Icobro1", 181.5);
        // An ASSERT inside a void helper returns only from the helper, so callers carry on even
        // when the booking fails.
        ASSERT_EQ(commercial::registrarFactura(dm(), {QStringLiteral("A1"), QStringLiteral("A2")}), QString());
    }
    // Filled by captureReports' sink, one entry per report run, in run order.
    QStringList printed, printers;
};

TEST_P(InvoiceScreens, TheInvoiceOfOneNoteTakesTheAdvanceAndBooksOnAccept)
{
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 1.0}));
    // facturaDeAlbaran must clear the facturanueva flag. It is set true first so that clearing it
    // can be seen.
    commercial::facturanueva = true;
    commercial::facturaDeAlbaran(dm());
    EXPECT_FALSE(commercial::facturanueva);
    commercial::Tdlgfactura d;
    d.show();
    EXPECT_EQ(commercial::albaranessel, QStringList{QStringLiteral("A1")});
    EXPECT_FALSE(child(&d, "codcli")->isEnabled());
    EXPECT_FALSE(child(&d, "balbar")->isVisible());
    // Worked figures: note A1 totals 121. Member 7's whole advance of 30 is taken, leaving 91 to
    // collect in Icobro1.
    EXPECT_EQ(num("Factura"), 1);
    EXPECT_EQ(num("total"), 121);
    EXPECT_EQ(num("Anticipo"), 30);
    EXPECT_EQ(num("Icobro1"), 91);
    set("Fpago1", 3.0);
    EXPECT_FALSE(child(&d, "icobro2")->isEnabled()); // all that is to collect is paid
    // Accepting books the invoice but keeps the dialog open: aceptar hides, imprimefra shows and
    // cancelar reads Cerrar.
    child<QPushButton>(&d, "aceptar")->click();
    EXPECT_TRUE(d.reservada());
    EXPECT_TRUE(d.isVisible()); // open for printing
    EXPECT_FALSE(child(&d, "aceptar")->isVisible());
    EXPECT_TRUE(child(&d, "imprimefra")->isVisible());
    EXPECT_EQ(child<QPushButton>(&d, "cancelar")->text(), QStringLiteral("Cerrar"));
    EXPECT_EQ(facturas(), (QList<Row>{r({"A", 1.0, 7.0, 80.0, 30.0, ""})}));
    // The advance is used up (30 to 0), and the cash line of 91 is the amount collected.
    EXPECT_EQ(socios().value(0), r({7.0, 0.0}));
    EXPECT_EQ(notas().value(0), r({1.0, "A", 1.0, "F"}));
    EXPECT_EQ(caixa().value(0).v.value(2), QVariant(91.0));
    // printed from the dialog: the invoice just booked, on the series' layout
    captureReports();
    child<QPushButton>(&d, "imprimefra")->click();
    ASSERT_EQ(printed.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(printed[0].contains(QStringLiteral("ANA PEREZ"))) << printed[0].toStdString();
    EXPECT_TRUE(printed[0].contains(QStringLiteral("121,00"))) << printed[0].toStdString();
    // Closing after booking keeps the invoice; the count is still 1.
    child<QPushButton>(&d, "cancelar")->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(facturas().size(), 1);
}

TEST_P(InvoiceScreens, MethodsPaidNowGoToTheCashDeskThePendingOneMayBeAny)
{
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 1.0}));
    commercial::facturaDeAlbaran(dm());
    commercial::Tdlgfactura d;
    d.show();
    auto *cfpago1 = child<QLineEdit>(&d, "cfpago1");
    auto *cfpago3 = child<QLineEdit>(&d, "cfpago3");
    set("Fpago1", 2.0); // transfer: not to the cash desk
    // checkLookup validates the method on the field's exit. 2 exists but is not paid at the cash
    // desk; 9 does not exist.
    d.checkLookup(cfpago1);
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Forma de pago no válida")});
    set("Fpago1", 9.0);
    d.checkLookup(cfpago1);
    EXPECT_EQ(asker.told.value(1), QStringLiteral("Forma de pago no existe"));
    set("Fpago1", 3.0);
    set("Fpago3", 2.0);
    EXPECT_TRUE(d.checkLookup(cfpago1));
    EXPECT_TRUE(d.checkLookup(cfpago3));
    // Both valid lookups pass silently; the two messages are the earlier refusals.
    EXPECT_EQ(asker.told.size(), 2);
    child<QPushButton>(&d, "cancelar")->click();
}

TEST_P(InvoiceScreens, AnAdvanceAboveWhatTheMemberHoldsIsRefused)
{
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 1.0}));
    commercial::facturaDeAlbaran(dm());
    commercial::Tdlgfactura d;
    d.show();
    set("Anticipo", 31.0);
    // 31 exceeds the 30 member 7 holds. With 10 accepted, Icobro1 becomes 121 − 10 = 111.
    d.ianticipoExit();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Anticipo no válido")});
    set("Anticipo", 10.0);
    d.ianticipoExit();
    EXPECT_EQ(num("Icobro1"), 111);
    // paying part leaves room for a second payment
    set("Icobro1", 50.0);
    d.icobro1Exit();
    // Paying 50 of 111 leaves 61, so the second amount opens. 80 goes over the 61 left and is
    // refused when aceptar is clicked.
    EXPECT_TRUE(child(&d, "icobro2")->isEnabled());
    set("Icobro2", 80.0); // more than there is to collect
    child<QPushButton>(&d, "aceptar")->click();
    EXPECT_EQ(asker.told.last(), QStringLiteral("Importe de cobro no válido"));
    EXPECT_FALSE(d.reservada());
    EXPECT_TRUE(facturas().isEmpty());
    child<QPushButton>(&d, "cancelar")->click();
    // Cancelling an unbooked dialog cancels the insert; the table returns to Browse and no invoice
    // exists.
    EXPECT_EQ(dm().fcli->state(), engine::State::Browse);
    EXPECT_TRUE(facturas().isEmpty());
}

TEST_P(InvoiceScreens, AHandMadeInvoiceOverChosenNotesInSeriesB)
{
    commercial::Tbrwfcli b;
    b.show();
    // nuevoClick opens the dialog modally and returns only when it closes. The checks are queued
    // with singleShot(0) so they run inside the modal's event loop.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<commercial::Tdlgfactura *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(child(d, "balbar")->isVisible());
        EXPECT_TRUE(child(d, "codcli")->isEnabled());
        // accepting without notes
        child<QPushButton>(d, "aceptar")->click();
        EXPECT_EQ(asker.told.value(0), QStringLiteral("No ha seleccionado ningún albarán"));
        set("Cliente", 7.0);
        // balbar opens the note picker modally as well, so its handling is queued before the click
        // in the same way.
        QTimer::singleShot(0, [&] {
            auto *s = qobject_cast<commercial::Tdlgalbsel *>(QApplication::activeModalWidget());
            ASSERT_NE(s, nullptr);
            // Picks every free note of customer 7: A1 and A2, while A5 is already invoiced. Base
            // 150 plus 21% makes 181.5.
            s->todosClick();
            s->accept();
        });
        child<QPushButton>(d, "balbar")->click();
        EXPECT_EQ(commercial::albaranessel, (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        EXPECT_EQ(num("Base1"), 150);
        EXPECT_EQ(num("total"), 181.5);
        auto *serie = child<controls::DBComboBox>(d, "serie");
        // The combo is changed and activated by hand, as a user pick would do. Series B drops the
        // tax, so total and Icobro1 fall to 150; going back to A restores the notes' 21%.
        serie->setCurrentIndex(1);
        emit serie->activated(1);
        EXPECT_EQ(dm().fcli->field(QStringLiteral("Serie")).asString(), QStringLiteral("B"));
        EXPECT_EQ(num("Iva1"), 0);
        EXPECT_EQ(num("total"), 150);
        EXPECT_EQ(num("Icobro1"), 150);
        // and back to A: the notes' rate again
        serie->setCurrentIndex(0);
        emit serie->activated(0);
        EXPECT_EQ(num("Iva1"), 21);
        EXPECT_EQ(num("Icobro1"), 181.5);
        serie->setCurrentIndex(1);
        emit serie->activated(1);
        // paid now without a method: refused, nothing written
        child<QPushButton>(d, "aceptar")->click();
        EXPECT_EQ(asker.told.value(1), QStringLiteral("Forma de pago no existe"));
        EXPECT_FALSE(d->reservada());
        set("Fpago1", 1.0);
        child<QPushButton>(d, "aceptar")->click();
        EXPECT_TRUE(d->reservada());
        // printed from the dialog: this invoice, though the browser lists series A
        captureReports();
        // The printed invoice is B 1, the one in the dialog, not a row of the browser's series.
        child<QPushButton>(d, "imprimefra")->click();
        EXPECT_EQ(printed.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(printed.value(0).simplified().contains(QStringLiteral("Factura nº B 1")))
            << printed.value(0).toStdString();
        EXPECT_TRUE(printed.value(0).contains(QStringLiteral("150,00"))) << printed.value(0).toStdString();
        EXPECT_EQ(asker.told.size(), 2) << asker.told.join(QLatin1Char('|')).toStdString();
        child<QPushButton>(d, "cancelar")->click();
    });
    b.nuevoClick();
    // the browser still lists series A only
    EXPECT_EQ(b.series()->currentText(), QStringLiteral("A"));
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 3.0}, {"Cliente", 8.0}});
    QStringList listed;
    for (dm().fcli->first(); !dm().fcli->eof(); dm().fcli->next())
        listed << dm().fcli->field(QStringLiteral("Serie")).asString();
    EXPECT_EQ(listed, QStringList{QStringLiteral("A")});
    ASSERT_TRUE(dm().fcli->locate(QStringLiteral("Factura"), 3.0));
    dm().fcli->remove();
    EXPECT_FALSE(commercial::facturanueva);
    EXPECT_EQ(facturas(), (QList<Row>{r({"B", 1.0, 7.0, 125.0, 0.0, ""})}));
    // Series B's counter moved from 1 to 2 and A's stayed at 1; one cash line of 150.
    EXPECT_EQ(contadores(), (QList<Row>{r({1.0, 2.0, 1.0})}));
    EXPECT_EQ(caixa().size(), 1);
}

TEST_P(InvoiceScreens, ViewingAnInvoiceWritesNothing)
{
    bookA1();
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_FALSE(dm().fcli->isEmpty());
    const auto antes = todo();
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<commercial::Tdlgfactura *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // editarClick opens an existing invoice in viewing mode, where aceptar and the series and
        // collection controls are unavailable.
        EXPECT_TRUE(d->viendo());
        EXPECT_FALSE(child(d, "aceptar")->isVisible());
        EXPECT_FALSE(child(d, "serie")->isEnabled());
        EXPECT_FALSE(child(d, "gcobrado")->isEnabled());
        EXPECT_EQ(child<QPushButton>(d, "cancelar")->text(), QStringLiteral("Cerrar"));
        set("Anticipo", 5.0); // whatever changes in memory
        child<QPushButton>(d, "cancelar")->click();
    });
    b.editarClick();
    EXPECT_EQ(dm().fcli->state(), engine::State::Browse);
    EXPECT_EQ(todo(), antes);
}

TEST_P(InvoiceScreens, TheBrowserFiltersBySeriesAndCustomer)
{
    bookA1();
    addRow(dm().fcli, {{"Serie", "B"}, {"Factura", 4.0}, {"Cliente", 8.0}, {"Nombre", "LUIS GIL"}});
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 9.0}, {"Cliente", 8.0}, {"Nombre", "LUIS GIL"}});
    commercial::Tbrwfcli b;
    b.show();
    // Lists the rows the browser's current filter leaves, then locates the row it started from, so
    // listing does not move the browser.
    auto listed = [&] {
        QList<Row> out;
        engine::Table *t = dm().fcli;
        const QString s = t->field(QStringLiteral("Serie")).asString();
        const double n = t->field(QStringLiteral("Factura")).asFloat();
        for (t->first(); !t->eof(); t->next())
            out << r({t->field(QStringLiteral("Serie")).asString(), t->field(QStringLiteral("Factura")).asFloat()});
        t->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {s, n});
        return out;
    };
    EXPECT_EQ(listed(), (QList<Row>{r({"A", 1.0}), r({"A", 9.0})}));
    // Index 3 is Todas, which lists A-1, B-4 and A-9.
    b.series()->setCurrentIndex(3); // Todas
    b.seriesClick();
    EXPECT_EQ(listed().size(), 3);
    b.codcliente()->setText(QStringLiteral("8"));
    // A known customer fills in the name and narrows to its invoices in every series, with the
    // series and tfactura controls disabled. Customer 55 does not exist and is refused with a
    // message.
    EXPECT_TRUE(b.codclienteExit());
    EXPECT_EQ(b.nomcliente()->text(), QStringLiteral("LUIS GIL"));
    EXPECT_FALSE(b.series()->isEnabled());
    EXPECT_FALSE(b.tfactura()->isEnabled());
    EXPECT_EQ(listed(), (QList<Row>{r({"B", 4.0}), r({"A", 9.0})}));
    b.codcliente()->setText(QStringLiteral("55"));
    EXPECT_FALSE(b.codclienteExit());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Cliente no existe")});
    // btodas returns to series A and all customers.
    b.btodasClick();
    EXPECT_EQ(b.series()->currentText(), QStringLiteral("A"));
    EXPECT_EQ(b.nomcliente()->text(), QStringLiteral("TODOS LOS CLIENTES"));
    EXPECT_EQ(listed(), (QList<Row>{r({"A", 1.0}), r({"A", 9.0})}));
    // Typing 5 as the key lands on A-9, since series A holds only A-1 and A-9.
    b.claveChange(QStringLiteral("5"));
    EXPECT_EQ(num("Factura"), 9);
}

TEST_P(InvoiceScreens, DeletingUndoesTheInvoiceAndTheStateToggles)
{
    bookA1();
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    // Each click flips Conta between S and N.
    b.bestadoClick();
    EXPECT_EQ(rows("factucli.DB", {"Conta"}), QList<Row>{r({"S"})});
    b.bestadoClick();
    EXPECT_EQ(rows("factucli.DB", {"Conta"}), QList<Row>{r({"N"})});
    // The queued Yes answers the delete confirmation. The undo removes the invoice and its cash
    // line and frees note A1, while the series counter stays at 2.
    asker.answers << controls::Button::Yes;
    b.borrarClick();
    EXPECT_TRUE(facturas().isEmpty());
    EXPECT_TRUE(caixa().isEmpty());
    EXPECT_EQ(notas().value(0), r({1.0, "", 0.0, ""}));
    EXPECT_EQ(contadores().value(0), r({2.0, 1.0, 1.0}));
}

// The person confirms undoing invoice A 1 while another workstation deletes it, and the
// table then stands on A 9: nothing is undone, A 9 least of all.
TEST_P(InvoiceScreens, AnUndoConfirmedAfterTheTableMovedUndoesNoOtherInvoice)
{
    bookA1();
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 9.0}, {"Cliente", 8.0}, {"Nombre", "LUIS GIL"}});
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    const auto cajaAntes = caixa();
    {
        // The scoped asker answers Yes and runs mientras while the question is open. That is when
        // the other workstation deletes A-1 and the refreshed table lands on A-9.
        testutil::AskerMientras a;
        a.answers << controls::Button::Yes;
        a.mientras = [&] {
            deleteElsewhere(QStringLiteral("factucli.DB"), {QStringLiteral("Serie"), QStringLiteral("Factura")},
                            {QStringLiteral("A"), 1.0});
            dm().fcli->refresh();
            ASSERT_EQ(dm().fcli->field(QStringLiteral("Factura")).asFloat(), 9);
        };
        b.borrarClick();
        EXPECT_EQ(a.asked.size(), 1);
        ASSERT_EQ(a.told.size(), 1);
        // One question was asked, and one message reports that the invoice was deleted or changed
        // by another user; nothing was undone.
        EXPECT_TRUE(a.told[0].contains(QStringLiteral("borrado o cambiado por otro usuario"))) << a.told[0].toStdString();
    }
    // Puts the fixture's asker back once the scoped one is gone, so later messages reach
    // asker.told.
    controls::Asker::setInstance(&asker);
    EXPECT_EQ(rows("factucli.DB", {"Serie", "Factura"}), QList<Row>{r({"A", 9.0})});
    EXPECT_EQ(caixa(), cajaAntes) << "a payment of the invoice undone";
}

TEST_P(InvoiceScreens, PrintingUsesTheSeriesLayoutOrOpensTheGenerator)
{
    bookA1();
    addRow(dm().fcli, {{"Serie", "A"}, {"Factura", 9.0}, {"Cliente", 8.0}, {"Nombre", "LUIS GIL"}});
    bool generator = false;
    // Stands in for the report generator browse so the test can see whether printing falls back to
    // it.
    core::registerBrowse(QStringLiteral("Tbrwreport"), [&generator] {
        generator = true;
        return new QWidget;
    });
    captureReports();
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    // With PfacturaA set, only the current invoice prints on series A's layout; A-9's LUIS GIL
    // must not appear.
    b.imprimiralbClick();
    ASSERT_EQ(printed.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(printed[0].contains(QStringLiteral("ANA PEREZ"))) << printed[0].toStdString();
    EXPECT_FALSE(printed[0].contains(QStringLiteral("LUIS GIL"))) << printed[0].toStdString();
    EXPECT_FALSE(generator);
    // the browser keeps its series and the invoice
    EXPECT_EQ(num("Factura"), 1);
    dm().params->first();
    dm().params->edit();
    // With series A's layout cleared, printing opens the generator instead, and nothing more is
    // printed.
    dm().params->field(QStringLiteral("PfacturaA")).setValue(QString());
    dm().params->post();
    b.imprimiralbClick();
    EXPECT_TRUE(generator);
    EXPECT_EQ(printed.size(), 1);
}

TEST_P(InvoiceScreens, ALongInvoiceHasItsTotalsOnlyOnTheLastPageOnTheInvoicesPrinter)
{
    // note A1 of 60 lines more: two pages
    for (int k = 2; k <= 61; ++k)
        addRow(dm().lalb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", double(k)}, {"Ref", "Y"},
                           {"Concepto", QStringLiteral("LINEA %1").arg(k)}, {"Cantidad", 0.0}, {"Iva", 21.0}});
    bookA1();
    // Both the invoice and its receipt must go to this printer. It is cleared right after the runs
    // so later tests do not inherit it.
    core::impfacturas = QStringLiteral("FACTURAS");
    captureReports();
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    b.imprimiralbClick();
    b.ireciboClick();
    core::impfacturas.clear();
    ASSERT_EQ(printed.size(), 2) << asker.told.join(QLatin1Char('|')).toStdString();
    // pdftotext separates pages with form feeds. Base imponible must appear once, on the last page
    // only, along with the last line, LINEA 61.
    const QStringList pages = printed[0].split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << printed[0].toStdString();
    EXPECT_TRUE(pages.last().contains(QStringLiteral("LINEA 61")));
    for (int k = 0; k < pages.size(); ++k)
        EXPECT_EQ(pages[k].count(QStringLiteral("Base imponible")), k + 1 == pages.size() ? 1 : 0) << "page " << k;
    EXPECT_EQ(printers, (QStringList{QStringLiteral("FACTURAS"), QStringLiteral("FACTURAS")}));
}

TEST_P(InvoiceScreens, TheReceiptShowsTheInvoiceAndOnlyItsMember)
{
    bookA1();
    // A shop customer with code 7 and another name exists. The receipt must use member 7, ANA
    // PEREZ, and never this row.
    addRow(dm().cli, {{"CODIGO", 7.0}, {"NOMBRE", "OTRO CLIENTE DE TIENDA"}});
    captureReports();
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    b.ireciboClick();
    ASSERT_EQ(printed.size(), 1);
    const QString t = printed[0].simplified();
    // The amount is framed by // and written in words: 181,50 becomes "ciento ochenta y un con
    // cincuenta euros."
    for (const char *s : {"Recibo Nº", "A1", "//181,50//", "NUESTRA FACTURA Nº A1", "ANA PEREZ",
                          "ciento ochenta y un con cincuenta euros."})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << " in " << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("OTRO CLIENTE"))) << t.toStdString();
}

TEST_P(InvoiceScreens, EmailSendsThePdfNamedBySeriesAndNumber)
{
    bookA1();
    {
        // no mail dialog in the program: nothing to send with
        commercial::Tbrwfcli none;
        // With no mail dialog registered, the e-mail toolbar button stays disabled.
        EXPECT_FALSE(child(&none, "ToolbarButton971")->isEnabled());
    }
    core::MailDocument sent;
    bool called = false;
    core::registerMailDialog([&](const core::MailDocument &m) {
        sent = m;
        called = true;
    });
    dm().params->first();
    dm().params->edit();
    dm().params->field(QStringLiteral("EMAIL")).setValue(QStringLiteral("centro@example.com"));
    dm().params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("GIMNASIO"));
    dm().params->post();
    commercial::Tbrwfcli b;
    b.show();
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    ASSERT_TRUE(child(&b, "ToolbarButton971")->isEnabled());
    b.ToolbarButton971Click();
    // Unregistered straight after the click so later tests see no mail dialog.
    core::registerMailDialog({});
    ASSERT_TRUE(called) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sent.de, QStringLiteral("centro@example.com"));
    EXPECT_EQ(sent.para, QStringLiteral("ana@example.com"));
    EXPECT_EQ(sent.asunto, QStringLiteral("FRA Nº 1"));
    EXPECT_TRUE(sent.texto.contains(QStringLiteral("nuestra Factura nº 1\r\n"))) << sent.texto.toStdString();
    EXPECT_TRUE(sent.texto.endsWith(QStringLiteral("GIMNASIO"))) << sent.texto.toStdString();
    // The attachment is named by series and number (A1.pdf) and must be a written, non-empty file.
    // The browser stays on invoice 1.
    EXPECT_EQ(QFileInfo(sent.fichero).fileName(), QStringLiteral("A1.pdf"));
    EXPECT_TRUE(QFileInfo(sent.fichero).size() > 0);
    EXPECT_EQ(num("Factura"), 1);
}

TEST_P(InvoiceScreens, TheNotesBrowserInvoicesTheNoteInHandThroughTheDialog)
{
    commercial::Tbrwalb w;
    w.show();
    ASSERT_TRUE(dm().alb->findKey({QStringLiteral("A"), 2.0}));
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<commercial::Tdlgfactura *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Invoicing from the notes browser takes only the current note, A2, and locks the
        // customer.
        EXPECT_EQ(commercial::albaranessel, QStringList{QStringLiteral("A2")});
        EXPECT_FALSE(child(d, "codcli")->isEnabled());
        set("Fpago1", 1.0);
        child<QPushButton>(d, "aceptar")->click();
        EXPECT_TRUE(d->reservada());
        child<QPushButton>(d, "cancelar")->click();
    });
    w.facturarClick();
    // 60,50 less the member's advance of 30
    EXPECT_EQ(facturas(), (QList<Row>{r({"A", 1.0, 7.0, 45.0, 30.0, ""})}));
    EXPECT_EQ(caixa().value(0).v.value(2), QVariant(30.5));
    EXPECT_EQ(notas().value(1), r({2.0, "A", 1.0, "F"}));
    w.close();
}

TEST_P(InvoiceScreens, TheMenuEntryOpensTheBrowserOnceAndKeepsItsPlace)
{
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgfactura")));
    QMdiArea area;
    core::setMainArea(&area);
    // Opening the same class twice must reuse its window.
    ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tbrwfcli")));
    ASSERT_TRUE(core::Screens::instance().open(QStringLiteral("Tbrwfcli")));
    ASSERT_EQ(area.subWindowList().size(), 1) << "one window per class";
    QWidget *w = area.subWindowList().first()->widget();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Facturas de Venta"));
    // Closing the window saves its geometry under brwfcli/Ventana in the layout settings and drops
    // the range set on fcli.
    area.closeAllSubWindows();
    core::setMainArea(nullptr);
    const platform::SettingsFiles files(core::directoriowindows());
    EXPECT_FALSE(files.layoutIni().readString(QStringLiteral("brwfcli"), QStringLiteral("Ventana")).isEmpty());
    EXPECT_FALSE(dm().fcli->hasRange()) << "the invoices' range is let go on closing";
}

// The payment at the keyboard in the invoice of a note, from the notes' browser opened by the
// menu's keys: a first amount that leaves part of the invoice, then Tab or Enter, reaches the
// second method and its amount, and from there the method of what stays pending; each key
// moves the focus once. Both amounts are booked on the invoice and go to the cash desk.
TEST_P(InvoiceScreens, APartialFirstAmountLeadsOnToTheSecondMethod)
{
    // One keyboard path: the key that ends each entry, the note to invoice, what is typed into the
    // four payment fields, and the values expected in storage.
    struct Caso {
        const char *nombre;
        Qt::Key tecla;
        double nota;              // of series A; its invoice is the next of the series
        QStringList tecleado;     // method 1, amount 1, method 2, amount 2
        QStringList reservado;    // Fpago1 Icobro1 Fpago2 Icobro2 as stored
    };
    // A1: 121 − 30 = 91, paid as 50 + 41. A3: 96,80, paid as 40 + 56,80; the comma is typed, and
    // 56.8 is expected after QString::number.
    const QList<Caso> casos{
        // note A1 of member 7: 121 less the advance of 30
        {"Tab, with an advance", Qt::Key_Tab, 1, {"1", "50", "3", "41"}, {"1", "50", "3", "41"}},
        // note A3 of member 8: 96,80
        {"Enter", Qt::Key_Return, 3, {"3", "40", "1", "56,80"}, {"3", "40", "1", "56.8"}},
    };
    // The notes browser is opened through the main window's menu keys, as the operator does.
    testutil::MainWindowDriver desk;
    ASSERT_TRUE(desk.keys(QStringLiteral("Albaranes de Venta")));
    auto *ventas = desk.child<commercial::Tbrwalb>();
    ASSERT_NE(ventas, nullptr);
    // Names the focused widget, or (nada) when none, so the path reads as a list of field names.
    auto aqui = [] {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("(nada)");
    };
    double factura = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(testutil::settle(ventas));
        // the note in hand, picked with a click on its row of the browser's grid
        controls::DBGrid *notas = ventas->grid();
        // Clicks the grid row whose column 1 shows the note number, which moves dm().alb onto that
        // note.
        for (int row = 0; row < notas->model()->rowCount(); ++row)
            if (notas->model()->index(row, 1).data().toString().trimmed() == QString::number(c.nota))
                QTest::mouseClick(notas->viewport(), Qt::LeftButton, {},
                                  notas->visualRect(notas->model()->index(row, 1)).center());
        ASSERT_EQ(dm().alb->field(QStringLiteral("Albaran")).asFloat(), c.nota);
        // Only the cash lines this booking adds are compared later.
        const int enCaja = caixa().size();
        QStringList camino;
        bool reservada = false;
        // The dialog is modal, so it is handled from the next-modal hook that facturar will
        // trigger.
        testutil::onNextModal<commercial::Tdlgfactura>([&](commercial::Tdlgfactura *d) {
            auto *cfpago1 = child<QLineEdit>(d, "cfpago1");
            // Up to 20 s for the dialog to put the focus on the first method. The number is read
            // then, and the path starts there.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == cfpago1; }, 20000));
            factura = num("Factura");
            camino << aqui();
            for (const QString &typed : c.tecleado) {
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                for (const QChar ch : typed)
                    QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
                // One Tab or Enter per entry, so each step must move the focus exactly one field.
                QTest::keyClick(QApplication::focusWidget(), c.tecla);
                // the checks on leaving a field run once the focus has settled
                ASSERT_TRUE(testutil::settle(d));
                camino << aqui();
            }
            EXPECT_EQ(num("pendiente"), 0);
            testutil::clickOn(child<QPushButton>(d, "aceptar"));
            reservada = d->reservada();
            testutil::clickOn(child<QPushButton>(d, "cancelar"));
        });
        testutil::clickOn(child<QToolButton>(ventas, "facturar"));
        // Start plus four moves: method 1, amount 1, method 2, amount 2, then the pending method.
        EXPECT_EQ(camino, (QStringList{QStringLiteral("cfpago1"), QStringLiteral("icobro1"), QStringLiteral("cfpago2"),
                                       QStringLiteral("icobro2"), QStringLiteral("cfpago3")}));
        ASSERT_TRUE(reservada) << asker.told.join(QLatin1Char('|')).toStdString();
        QStringList pago;
        // Reads the payment fields stored for invoice A-factura, as numbers formatted like the
        // expected strings.
        for (const char *f : {"Fpago1", "Icobro1", "Fpago2", "Icobro2"})
            pago << QString::number(stored(QStringLiteral("factucli.DB"), {QStringLiteral("A"), factura}, f).toDouble());
        EXPECT_EQ(pago, c.reservado);
        QStringList cobros;
        for (const Row &x : caixa().mid(enCaja))
            cobros << QString::number(x.v.value(6).toDouble()) + QLatin1Char(' ') + QString::number(x.v.value(2).toDouble());
        cobros.sort();
        QStringList esperados{c.reservado[0] + QLatin1Char(' ') + c.reservado[1],
                              c.reservado[2] + QLatin1Char(' ') + c.reservado[3]};
        esperados.sort();
        EXPECT_EQ(cobros, esperados);
    }
}

TEST(InvoiceReceipt, Texts)
{
    // Amounts use dot thousands and comma decimals between //, and the words keep the double space
    // before "euros." as returned.
    const commercial::TextosRecibo t = commercial::textosRecibo(QStringLiteral("B"), 57, 1234.5);
    EXPECT_EQ(t.mrecibo, QStringLiteral("B57"));
    EXPECT_EQ(t.mimporte, QStringLiteral("//1.234,50//"));
    EXPECT_EQ(t.mconcepto, QStringLiteral("NUESTRA FACTURA Nº B57"));
    EXPECT_EQ(t.enletras, QStringLiteral("mil doscientos treinta y cuatro con cincuenta  euros."));
}

// Instantiates the parameterized dialog tests for each engine the suite supports.
KESTROVA_ENGINES(InvoiceScreens);

} // namespace shoptest
