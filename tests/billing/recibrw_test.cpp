// The receipts browser.

#include "billing/billing.h"
#include "billing/documentos.h"
#include "billing/forms/recibrw.h"
#include "billing_fixture.h"
#include "controls/dbgrid.h"
#include "core/forms/forms.h"
#include "core/forms/maildocument.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "platform/inifile.h"
#include "platform/settingsfiles.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/report_test_util.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using billingtest::SocioDef;
using controls::Button;

namespace {

// Fixture for the receipts browser window: it puts four receipts in pena, for two members and one
// member who was never added, plus the pending, collection and cash-book rows of A102, then opens
// the window. Its helpers type into the filter fields and read the current or visible receipts.
class ReceiptsBrowser : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // A skipped fixture returns before the window is built, so w_ stays null and TearDown has
        // to check it.
        if (IsSkipped())
            return;
        addSocio(SocioDef{2, QStringLiteral("ANA PEÑA"), QStringLiteral("E")});
        // Only members 2 and 5 exist, so receipt 104, of member 9, has no member row; the print
        // and mail tests rely on that.
        addSocio(SocioDef{5, QStringLiteral("LUIS BANCO")});
        // A101 and A103 of member 2 (A103 paid), A102 of member 5, A104 of a member gone.
        recibo(101, 2, 30);
        // Every receipt totals 30 and only its pending amount varies; a pending amount of 0, as on
        // A103, marks a paid receipt.
        recibo(102, 5, 20);
        recibo(103, 2, 0);
        recibo(104, 9, 15);
        // The penda, coba and caixa rows all point at A102 of member 5, and they are the cascade
        // the delete test expects to go with that receipt.
        addRow(dm().penda, {{"Serie", "A"}, {"Factura", 102.0}, {"Cliente", 5.0}});
        addRow(dm().coba, {{"Serie", "A"}, {"Factura", 102.0}, {"Cliente", 5.0}, {"Remesa", 3.0}});
        // The cash-book line is tied to member 5 through the account that calculasubcuenta derives
        // from the member code.
        addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", 102.0}, {"Fecha", QDate(2026, 6, 2)},
                            {"Cuenta", core::calculasubcuenta(5, dm().database())}});
        // The first test checks that this registration put "Tbrwreci" among the screens.
        billing::registerBilling();
        w_ = std::make_unique<billing::Tbrwreci>();
        w_->show();
    }
    void TearDown() override
    {
        // Closing before the reset lets the window's close handling run, which gives pena back its
        // index and every row, as the closing test checks.
        if (w_)
            w_->close();
        w_.reset();
        BillingFixture::TearDown();
    }
    // Receipts differ only in number, member and pending amount; all are series A, total 30 and
    // dated the same day.
    void recibo(double n, double socio, double pendiente)
    {
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", n}, {"Cliente", socio}, {"Total", 30.0},
                           {"Pendiente", pendiente}, {"Fechafra", QDate(2026, 6, 1)}});
    }
    // Looks up a child widget by its object name; findChild gives nullptr when none matches, which
    // the toolbar test asserts against.
    template <class T> T *c(const char *name) { return w_->findChild<T *>(QString::fromLatin1(name)); }
    // Calls the field's exit handler directly, as leaving the field would; any field name other
    // than "codcli" goes to the receipt-number handler.
    void teclear(const char *edit, const QString &text)
    {
        c<QLineEdit>(edit)->setText(text);
        if (QByteArray(edit) == "codcli")
            w_->codcliExit();
        else
            w_->mremesaExit();
    }
    // The program folder with the stock report layouts, the receipt's among them.
    void conFormatos()
    {
        // The program folder is taken from KESTROVA_HOME and given a trailing slash, and the
        // default layouts are installed there. Print and mail tests call this first so the receipt
        // layout can be found.
        const QString home = qEnvironmentVariable("KESTROVA_HOME");
        core::dirprograma = home + QLatin1Char('/');
        reports::installDefaultLayouts(home);
    }
    // Reads the receipt number of pena's current row, wherever the browser or a test has left the
    // cursor.
    double actual() { return dm().pena->field(QStringLiteral("Factura")).asFloat(); }
    // The receipt numbers the browser shows, in its order.
    QList<double> visibles()
    {
        engine::Table *t = dm().pena;
        const double aqui = actual();
        QList<double> out;
        // The walk leaves the cursor at eof, so the locate that follows puts it back on the
        // receipt that was current, and tests can call this without moving the browser.
        for (t->first(); !t->eof(); t->next())
            out << t->field(QStringLiteral("Factura")).asFloat();
        t->locate(QStringLiteral("Factura"), aqui);
        return out;
    }
    std::unique_ptr<billing::Tbrwreci> w_;
};

} // namespace

// On opening, the window shows the "Recibo" view with the serfac index, keeps the series and
// member fields disabled, and sits on the first receipt, 101.
TEST_P(ReceiptsBrowser, IsOnTheMenuAndOpensOnTheReceiptNumberView)
{
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwreci")));
    EXPECT_EQ(c<QComboBox>("indice")->currentText(), QStringLiteral("Recibo"));
    EXPECT_EQ(dm().pena->indexName(), QStringLiteral("serfac"));
    EXPECT_FALSE(c<QLineEdit>("mserie")->isEnabled());
    EXPECT_FALSE(c<QLineEdit>("codcli")->isEnabled());
    EXPECT_EQ(actual(), 101);
}

TEST_P(ReceiptsBrowser, TheToolbarButtonsCarryTheirCaptions)
{
    // Each pair is a toolbar button's object name and the caption it must show.
    const std::pair<const char *, const char *> buttons[] = {{"borrar", "Suprimir"},
                                                             {"editar", "Editar"},
                                                             {"recibo", "Visualizar recibo"},
                                                             {"imprimir", "Imprimir recibo"},
                                                             {"bemail", "Enviar recibo por email"}};
    for (const auto &[name, caption] : buttons) {
        auto *b = c<QToolButton>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
        EXPECT_TRUE(b->isVisible()) << name;
    }
}

// Typing 103 moves to it. An unknown 999 leaves the cursor on 103. Text that is not a number
// filters nothing, so all four receipts stay visible.
TEST_P(ReceiptsBrowser, ANumberIsFoundAndAnUnknownOneLeavesTheGridWhereItWas)
{
    teclear("mremesa", QStringLiteral("103"));
    EXPECT_EQ(actual(), 103);
    teclear("mremesa", QStringLiteral("999"));
    EXPECT_EQ(actual(), 103);
    teclear("mremesa", QStringLiteral("abc"));
    EXPECT_EQ(visibles(), (QList<double>{101, 102, 103, 104}));
}

TEST_P(ReceiptsBrowser, AMemberViewThenEveryMemberAgain)
{
    // Entry 1 of the index box is the member view; indiceClick switches pena to pencli and
    // disables the receipt-number field.
    c<QComboBox>("indice")->setCurrentIndex(1);
    w_->indiceClick();
    EXPECT_EQ(dm().pena->indexName(), QStringLiteral("pencli"));
    EXPECT_FALSE(c<QLineEdit>("mremesa")->isEnabled());

    // Member 7 does not exist, so the user is told "Socio inexistente" and all four receipts stay
    // in view.
    teclear("codcli", QStringLiteral("7"));
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Socio inexistente")});
    EXPECT_EQ(visibles().size(), 4);

    teclear("codcli", QStringLiteral("2"));
    EXPECT_EQ(c<QLineEdit>("nomcli")->text(), QStringLiteral("ANA PEÑA"));
    EXPECT_EQ(visibles(), (QList<double>{101, 103}));

    c<QPushButton>("btodos")->click(); // every member's, in member order
    EXPECT_EQ(visibles(), (QList<double>{101, 103, 102, 104}));
    EXPECT_EQ(c<QLineEdit>("codcli")->text(), QStringLiteral("0"));
    EXPECT_EQ(c<QLineEdit>("nomcli")->text(), QStringLiteral("TODOS LOS SOCIOS"));
}

TEST_P(ReceiptsBrowser, OnlyAReceiptStillPendingOpensInTheReceiptDialog)
{
    QList<double> abiertos;
    // The receipt dialog is swapped for a plain QDialog that records which receipt it was opened
    // on and checks that pena was put in edit first.
    core::registerDialog(QStringLiteral("Tdlgreci"), [&] {
        abiertos << actual();
        EXPECT_EQ(dm().pena->state(), engine::State::Edit);
        return new QDialog;
    });
    // The zero-delay timer fires once the modal dialog runs its event loop and rejects it, so
    // editarClick returns without anyone clicking.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    // A103 has nothing pending, so editarClick opens no dialog for it; only 102 gets one. After
    // the reject, pena is back in browse state.
    teclear("mremesa", QStringLiteral("103")); // paid
    w_->editarClick();
    teclear("mremesa", QStringLiteral("102"));
    w_->editarClick();
    EXPECT_EQ(abiertos, QList<double>{102});
    EXPECT_EQ(dm().pena->state(), engine::State::Browse);
}

TEST_P(ReceiptsBrowser, DeletingAReceiptTakesItsCascadeAndAFailureLeavesEverything)
{
    teclear("mremesa", QStringLiteral("102"));
    // A second handle on coba, held in edit, makes the first delete fail; the test expects one
    // "Error al borrar recibo" message and no row removed from pena or penda.
    auto otro = dm().ownTable(QStringLiteral("coba"));
    otro->open();
    otro->edit();
    asker.defaultAnswer = Button::Yes;
    w_->borrarClick();
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("Error al borrar recibo")));
    EXPECT_EQ(rows(QStringLiteral("pena")).size(), 4);
    EXPECT_EQ(rows(QStringLiteral("penda")).size(), 1);
    // Cancelling the other handle's edit lets the second delete go through; the Yes answer set
    // above still applies.
    otro->cancel();

    w_->borrarClick();
    // After A102 is deleted, the cursor moves to the next receipt, 103, at record number 1, and
    // its penda, coba and caixa rows go with it.
    EXPECT_EQ(actual(), 103) << "the receipt after it takes its place";
    EXPECT_EQ(dm().pena->recNo(), 1);
    EXPECT_EQ(visibles(), (QList<double>{101, 103, 104}));
    EXPECT_TRUE(rows(QStringLiteral("penda")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty());
}

TEST_P(ReceiptsBrowser, PrintingFromTheMemberViewPrintsThatReceiptAndGoesBackToTheNumberView)
{
    conFormatos();
    QList<double> impresos;
    // The report sink stands in for real output; it records the current receipt at each print and
    // reports success.
    reports::setReportSink([&](const reports::Document &, reports::OutputKind, const QString &, QString *) {
        impresos << actual();
        return true;
    });
    c<QComboBox>("indice")->setCurrentIndex(1);
    w_->indiceClick();
    teclear("codcli", QStringLiteral("2"));
    dm().pena->last(); // A103
    // Printing from the member view prints A103 and then puts the window back on the
    // receipt-number view, so the number field can be typed into next.
    w_->imprimirClick();
    // a receipt whose member is gone prints nothing
    teclear("mremesa", QStringLiteral("104"));
    w_->imprimirClick();
    reports::setReportSink({});
    // Only 103 was printed, because 104 has no member. Yet the window is left in the number view
    // with all four rows and stays on 104.
    EXPECT_EQ(impresos, QList<double>{103}) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(c<QComboBox>("indice")->currentText(), QStringLiteral("Recibo"));
    EXPECT_EQ(dm().pena->indexName(), QStringLiteral("serfac"));
    EXPECT_EQ(visibles().size(), 4);
    EXPECT_EQ(actual(), 104);
}

TEST_P(ReceiptsBrowser, AnEmailForAMemberGoneHasNoRecipient)
{
    conFormatos();
    QList<core::MailDocument> enviados;
    core::registerMailDialog([&](const core::MailDocument &m) { enviados << m; });
    w_->close();
    // The window is rebuilt after the mail dialog is registered, because the mail button's enabled
    // state follows that registration.
    w_ = std::make_unique<billing::Tbrwreci>(); // the button follows the mail dialog
    w_->show();
    EXPECT_TRUE(c<QToolButton>("bemail")->isEnabled());
    // An e-mail address is set on whichever member row is current, and the mail for 104 must not
    // pick it up.
    dm().alumnos->edit();
    dm().alumnos->field(QStringLiteral("EMAIL")).setAsString(QStringLiteral("otro@socio.es"));
    dm().alumnos->post();
    teclear("mremesa", QStringLiteral("104"));
    w_->bemailClick();
    core::registerMailDialog({});
    ASSERT_EQ(enviados.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    // With no member for 104, the user is told "Cliente no existe". The mail still goes out with
    // an empty recipient, subject "RECIBO Nº 104" and a PDF saved under exportar/104.pdf.
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Cliente no existe")});
    EXPECT_TRUE(enviados[0].para.isEmpty());
    EXPECT_EQ(enviados[0].asunto, QStringLiteral("RECIBO Nº 104"));
    EXPECT_TRUE(enviados[0].fichero.endsWith(QStringLiteral("exportar/104.pdf")));
    EXPECT_TRUE(QFile::exists(enviados[0].fichero));
    EXPECT_FALSE(dm().pena->hasRange());
    EXPECT_EQ(actual(), 104);
}

TEST_P(ReceiptsBrowser, AnEmailFromTheMemberViewCarriesThatOneReceiptToTheMember)
{
    conFormatos();
    QList<core::MailDocument> enviados;
    core::registerMailDialog([&](const core::MailDocument &m) { enviados << m; });
    // Member 2 is given an address, so the mail built from its receipt A103 has a recipient and no
    // warning is shown.
    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 2.0));
    dm().alumnos->edit();
    dm().alumnos->field(QStringLiteral("EMAIL")).setAsString(QStringLiteral("ana@socio.es"));
    dm().alumnos->post();
    c<QComboBox>("indice")->setCurrentIndex(1);
    w_->indiceClick();
    teclear("codcli", QStringLiteral("2"));
    dm().pena->last(); // A103
    w_->bemailClick();
    core::registerMailDialog({});
    ASSERT_EQ(enviados.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_EQ(enviados[0].para, QStringLiteral("ana@socio.es"));
    EXPECT_TRUE(enviados[0].texto.contains(QStringLiteral("Recibo nº 103")));
    const QString pdf = reporttest::pdfPages(enviados[0].fichero).join(QLatin1Char('\f'));
    EXPECT_TRUE(pdf.contains(QStringLiteral("103"))) << pdf.toStdString();
    // The PDF holds only the receipt being sent, and afterwards the window is back on member 2's
    // receipts, on 103.
    EXPECT_FALSE(pdf.contains(QStringLiteral("101"))) << "the member's other receipt stays out";
    // the window is back on the member's receipts, on the one sent
    EXPECT_EQ(visibles(), (QList<double>{101, 103}));
    EXPECT_EQ(actual(), 103);
}

// A customer's invoice left a receivable numbered A102 too, collected in part: the member's
// receipt A102 is printed, e-mailed and deleted alone, and the customer's stays with its
// collection and cash-book line.
TEST_P(ReceiptsBrowser, ACustomersReceivableOfTheSameNumberIsNeitherPrintedSentNorDeletedWithIt)
{
    // Member 7 gets a receivable also numbered A102, with total 80 and 50 pending, plus a
    // collection of 30 and a cash-book line on member 7's account.
    addSocio(SocioDef{7, QStringLiteral("TIENDA CLIENTE")});
    const QString fra = billing::descripcionFactura(QStringLiteral("A"), 102);
    addRow(dm().pena, {{"Serie", "A"}, {"Factura", 102.0}, {"Cliente", 7.0}, {"Nomcli", "TIENDA CLIENTE"},
                       {"Descripcion", fra}, {"Total", 80.0}, {"Pendiente", 50.0}, {"Fechafra", QDate(2026, 6, 1)}});
    addRow(dm().coba, {{"Serie", "A"}, {"Factura", 102.0}, {"Cliente", 7.0}, {"Concepto", fra}, {"Importe", 30.0}});
    addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", 102.0}, {"Fecha", QDate(2026, 6, 3)},
                        {"Cuenta", core::calculasubcuenta(7, dm().database())}, {"Debe", 30.0}});
    conFormatos();
    // After a refresh, locating by number and member lands on member 5's A102 and not on member
    // 7's.
    const auto alDelSocio = [&] {
        dm().pena->refresh();
        ASSERT_TRUE(dm().pena->locate({QStringLiteral("Factura"), QStringLiteral("Cliente")}, {102.0, 5.0}));
    };
    const auto cliente = [&] { return dm().pena->field(QStringLiteral("Cliente")).asFloat(); };

    alDelSocio();
    QList<int> impresos;
    reports::setReportSink([&](const reports::Document &, reports::OutputKind, const QString &, QString *) {
        // A record count of 1 during printing shows the table was narrowed to that one receipt,
        // and the cursor ends back on member 5's receipt.
        impresos << dm().pena->recordCount();
        return true;
    });
    w_->imprimirClick();
    reports::setReportSink({});
    EXPECT_EQ(impresos, QList<int>{1}) << "one receipt printed";
    EXPECT_EQ(cliente(), 5) << "back on the receipt printed";

    QList<core::MailDocument> enviados;
    core::registerMailDialog([&](const core::MailDocument &m) { enviados << m; });
    w_->bemailClick();
    core::registerMailDialog({});
    ASSERT_EQ(enviados.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    const QString pdf = reporttest::pdfPages(enviados[0].fichero).join(QLatin1Char('\f'));
    // Member 5's receipt totals 30 and the customer's 80, so "30,00" in the PDF and no "80,00"
    // show that only the member's receipt went out.
    EXPECT_TRUE(pdf.contains(QStringLiteral("30,00"))) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("80,00"))) << "the customer's receivable stays out of the member's mail";
    EXPECT_EQ(cliente(), 5);

    asker.defaultAnswer = Button::Yes;
    // The delete raises no message, and 102 is still visible because member 7's receivable of that
    // number stays.
    w_->borrarClick();
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(visibles(), (QList<double>{101, 102, 103, 104}));
    const auto quedan = [&](const char *tabla, const char *campo) {
        QStringList out;
        for (const QVariantMap &r : rows(QString::fromLatin1(tabla)))
            out << r[QLatin1String(campo)].toString();
        return out;
    };
    // pena keeps 101, member 7's 102 with 50 still pending, 103 and 104, while coba and caixa keep
    // only member 7's rows.
    EXPECT_EQ(quedan("pena", "Cliente"), (QStringList{"2", "7", "2", "9"}));
    EXPECT_EQ(quedan("pena", "Pendiente")[1], QStringLiteral("50")) << "the customer still owes 50,00";
    EXPECT_EQ(quedan("coba", "Cliente"), QStringList{"7"});
    EXPECT_EQ(quedan("caixa", "Cuenta"), QStringList{core::calculasubcuenta(7, dm().database())});
}

// With member 2 filtered, pena has a range; closing must drop it, clear the index and leave all
// four receipts visible.
TEST_P(ReceiptsBrowser, ClosingGivesTheReceiptsTableBackItsIndexAndEveryRow)
{
    c<QComboBox>("indice")->setCurrentIndex(1);
    w_->indiceClick();
    teclear("codcli", QStringLiteral("2"));
    ASSERT_TRUE(dm().pena->hasRange());
    w_->close();
    EXPECT_FALSE(dm().pena->hasRange());
    EXPECT_TRUE(dm().pena->indexName().isEmpty());
    EXPECT_EQ(visibles(), (QList<double>{101, 102, 103, 104}));
}

TEST_P(ReceiptsBrowser, PrintingReadsVisualizarAgainAndGoesToTheInvoicePrinter)
{
    conFormatos();
    // The invoice printer name is set and imprvisual is true, but the Visualizar setting in the
    // program ini decides the output of each print.
    core::impfacturas = QStringLiteral("FACTURAS");
    core::imprvisual = true;
    QList<std::pair<reports::OutputKind, QString>> salidas;
    reports::setReportSink([&](const reports::Document &, reports::OutputKind k, const QString &p, QString *) {
        salidas.append({k, p});
        return true;
    });
    auto visualizar = [](const char *v) {
        platform::SettingsFiles files(qEnvironmentVariable("KESTROVA_CONFIG_DIR"));
        platform::IniFile ini = files.programIni();
        ini.writeString(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), QString::fromLatin1(v));
    };
    // With "0", the print goes straight to the FACTURAS printer despite imprvisual; with "1", it
    // goes to preview. So the setting is read again on every print.
    visualizar("0");
    w_->imprimirClick();
    visualizar("1");
    w_->imprimirClick();
    reports::setReportSink({});
    core::impfacturas.clear();
    ASSERT_EQ(salidas.size(), 2) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(salidas[0].first, reports::OutputKind::Print);
    EXPECT_EQ(salidas[0].second, QStringLiteral("FACTURAS"));
    EXPECT_EQ(salidas[1].first, reports::OutputKind::Preview);
}

// This macro runs the parameterized fixture against each engine; the TEST_P after it still belongs
// to the suite.
KESTROVA_ENGINES(ReceiptsBrowser);

// More receipts than the table holds in one window: their number takes a COUNT statement.
TEST_P(ReceiptsBrowser, CountsItsViewOnceWhenShownAndNotWhenClosing)
{
    // The window is closed and destroyed before the 200 extra receipts, 200 to 399 of member 5,
    // are added, so pena holds 204 rows when it opens.
    w_->close();
    w_.reset();
    for (int n = 200; n < 400; ++n)
        recibo(n, 5, 10);
    engine::Table *t = dm().pena;
    const int antes = t->viewCountStatements();

    w_ = std::make_unique<billing::Tbrwreci>();
    // Building the window runs no count statement; the one count comes only after show and the
    // event processing that follows.
    EXPECT_EQ(t->viewCountStatements(), antes) << "counted before anything shows it";
    w_->show();
    QApplication::processEvents();
    EXPECT_EQ(t->viewCountStatements(), antes + 1);
    EXPECT_EQ(actual(), 101);
    EXPECT_EQ(c<controls::DBGrid>("dbgrid1")->model()->rowCount(), 204);

    // Closing, which clears the index, runs no further count, and all 204 receipts stay visible.
    w_->close();
    QApplication::processEvents();
    EXPECT_EQ(t->viewCountStatements(), antes + 1);
    EXPECT_TRUE(t->indexName().isEmpty());
    EXPECT_EQ(visibles().size(), 204);
}
