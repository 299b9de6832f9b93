// The receipt dialog and the two receipt-generation dialogs.

#include "billing/billing.h"
#include "billing/contador.h"
#include "billing/documentos.h"
#include "billing/forms/genabdlg.h"
#include "billing/forms/genadlg.h"
#include "billing/forms/recidlg.h"
#include "billing_fixture.h"
#include "controls/dbedit.h"
#include "controls/syscolours.h"
#include "core/forms/forms.h"
#include "core/forms/rangefield.h"
#include "core/mainwindow/screens.h"
#include "members/forms/alum1brw.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"
#include "widget_colour.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using billingtest::SocioDef;
using controls::Button;

namespace {

class Screens : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        SocioDef efectivo{2, QStringLiteral("ANA PEÑA"), QStringLiteral("E")};
        efectivo.acti2 = QStringLiteral("AER");
        addSocio(efectivo);
        addSocio(SocioDef{5, QStringLiteral("LUIS BANCO"), QStringLiteral("B")});
        // The counter starts at 100, so a receipt saved in these tests is expected to take 101,
        // and a test that saves nothing expects the counter still at 100.
        setReciboa(100);
    }
    // A new receipt as the member browser starts it.
    void nuevoRecibo()
    {
        // Leaves the shared receipts in insert with series A, number 100, a fixed date and payment
        // E, the state the receipt dialog opens on; the saved receipt still takes 101 from the
        // counter, as the first receipt test shows.
        engine::Table *pena = dm().pena;
        pena->append();
        pena->field(QStringLiteral("Serie")).setAsString(QStringLiteral("A"));
        pena->field(QStringLiteral("Factura")).setAsFloat(100);
        pena->field(QStringLiteral("Fechafra")).setAsDate(QDate(2026, 6, 1));
        pena->field(QStringLiteral("Eb")).setAsString(QStringLiteral("E"));
    }
    // Types as a user does: the focus first, then select all so the keys replace the old value
    // rather than add to it, then real key clicks so the edit's own key handling runs.
    void teclear(controls::DBEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

} // namespace

// The registration is called directly, then the two generation screens and the receipt dialog must
// each be found under its class name.
TEST_P(Screens, TheMenuEntriesAndTheReceiptDialogAreRegistered)
{
    billing::registerBilling();
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlggenab")));
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlggens")));
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgreci")));
}

TEST_P(Screens, ReceiptDialogFillsTheMemberAndSavesWithTheNextNumber)
{
    nuevoRecibo();
    // The shared activities stand on their name order and second row: the fee must not move them.
    dm().acti->setIndexName(QStringLiteral("NOM"));
    dm().acti->first();
    dm().acti->next();
    // The activity code read here must still be current after the member lookup fills the
    // receipt's activities and prices.
    const QString actiAntes = dm().acti->field(QStringLiteral("Codigo")).asString();

    // On opening, only the member can be typed; series and number are not editable, and Pagado
    // starts ticked.
    billing::Tdlgreci dlg;
    dlg.show();
    EXPECT_TRUE(dlg.valumno->isEnabled());
    EXPECT_FALSE(dlg.vserie->isEnabled());
    EXPECT_FALSE(dlg.vrecibo->isEnabled());
    EXPECT_TRUE(dlg.vpagado->isChecked());
    // valumnoExit is called as leaving the field would call it; it returns true only for a member
    // that exists, and fills name, activities, total and amount in words.
    teclear(dlg.valumno, QStringLiteral("2"));
    ASSERT_TRUE(dlg.valumnoExit());
    engine::Table *pena = dm().pena;
    EXPECT_EQ(pena->field(QStringLiteral("Nomcli")).asString(), QStringLiteral("ANA PEÑA"));
    EXPECT_EQ(pena->field(QStringLiteral("Des1")).asString(), QStringLiteral("MUSCULACION"));
    EXPECT_EQ(pena->field(QStringLiteral("Des2")).asString(), QStringLiteral("AEROBIC"));
    EXPECT_EQ(pena->field(QStringLiteral("Total")).asFloat(), 50); // cash prices 30 + 20
    EXPECT_EQ(pena->field(QStringLiteral("Pendiente")).asFloat(), 0); // "Pagado" ticked
    EXPECT_EQ(pena->field(QStringLiteral("Enletra")).asString(), QStringLiteral("cincuenta  euros"));
    EXPECT_EQ(dm().acti->indexName(), QStringLiteral("NOM"));
    EXPECT_EQ(dm().acti->field(QStringLiteral("Codigo")).asString(), actiAntes);

    dlg.vpagado->click(); // unticked: the total is pending again
    EXPECT_EQ(pena->field(QStringLiteral("Pendiente")).asFloat(), 50);
    // Ticked again so that the save below stores the receipt as paid, with nothing pending.
    dlg.vpagado->click();

    // Calling done through QDialog runs the dialog's accept handling as its button would; with a
    // valid member it saves, numbers the receipt and closes.
    static_cast<QDialog &>(dlg).done(QDialog::Accepted);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // ultserie and ultrecibo record the receipt last saved: series A and 101, the counter's 100
    // plus one.
    EXPECT_EQ(core::ultserie, QStringLiteral("A"));
    EXPECT_EQ(core::ultrecibo, 101);
    EXPECT_EQ(reciboa(), 101);
    // Besides the receipt itself, one row each is written to penda and caixa.
    EXPECT_EQ(rows(QStringLiteral("penda")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), 1);
    // The member's second activity is stored on the saved receipt.
    EXPECT_EQ(rows(QStringLiteral("pena"))[0]["Acti2"].toString(), QStringLiteral("AER"));
}

TEST_P(Screens, ReceiptDialogRefusesAnUnknownMemberAndCancelTouchesNothing)
{
    nuevoRecibo();
    billing::Tdlgreci dlg;
    dlg.show();
    teclear(dlg.valumno, QStringLiteral("99"));
    // Member 99 does not exist: the exit check fails and the reason is told.
    EXPECT_FALSE(dlg.valumnoExit());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Socio no existe"));
    // Accepting while the member is refused keeps the dialog open and leaves the receipt in
    // insert.
    static_cast<QDialog &>(dlg).done(QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible()) << "stays open";
    EXPECT_EQ(dm().pena->state(), engine::State::Insert);

    asker.answers = {Button::Yes}; // "¿ Cancelar edición ?"
    // Rejecting asks whether to cancel the edit; answered Yes, the dialog closes and nothing is
    // written: no receipt, no penda or caixa row, counter still 100 and no last receipt recorded.
    static_cast<QDialog &>(dlg).done(QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("penda")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty());
    EXPECT_EQ(reciboa(), 100);
    EXPECT_EQ(core::ultrecibo, 0);
    EXPECT_TRUE(core::ultserie.isEmpty());
}

TEST_P(Screens, ReceiptDialogShowsAFailedSaveAndStaysOpen)
{
    // With a wait of 0 the counter gives up at once when it cannot get the settings record.
    billing::ContadorRecibos::esperaBloqueoMs = 0;
    // A table of its own on params, so that its edit holds the settings record against the counter
    // used by the dialog.
    auto otro = dm().ownTable(QStringLiteral("params"));
    otro->open();
    otro->edit(); // another workstation holds the settings record
    nuevoRecibo();
    billing::Tdlgreci dlg;
    dlg.show();
    teclear(dlg.valumno, QStringLiteral("2"));
    ASSERT_TRUE(dlg.valumnoExit());
    // The save fails: one message, the receipt still in insert with its 50 total, and no row
    // written.
    static_cast<QDialog &>(dlg).done(QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("No se ha guardado el recibo."))) << asker.told[0].toStdString();
    EXPECT_EQ(dm().pena->state(), engine::State::Insert);
    EXPECT_EQ(dm().pena->field(QStringLiteral("Total")).asFloat(), 50);
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
    // Once the settings record is released, the same accept succeeds and takes number 101.
    otro->cancel();
    static_cast<QDialog &>(dlg).done(QDialog::Accepted);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(core::ultrecibo, 101);
    // The wait is a static value, so it is put back to keep later tests from running with no wait.
    billing::ContadorRecibos::esperaBloqueoMs = 3000;
}

TEST_P(Screens, DirectDebitDialogRunsOnceAndAsksBeforeChargingAMonthTwice)
{
    // The range defaults to the members 2 and 5, the date and month to today, and Aceptar stays
    // hidden until a run ends.
    billing::Tdlggenab dlg;
    dlg.show();
    EXPECT_EQ(dlg.socio1()->edit()->text(), QStringLiteral("2"));
    EXPECT_EQ(dlg.socio2()->edit()->text(), QStringLiteral("5"));
    EXPECT_EQ(dlg.mfecha->date(), QDate::currentDate());
    EXPECT_EQ(billing::Tdlggenab::mesDeItem(dlg.meses->checkedId()), QDate::currentDate().month());
    EXPECT_FALSE(dlg.aceptar()->isVisible());
    dlg.mfecha->setDate(QDate(2026, 3, 15));
    dlg.meses->button(3)->click(); // "Enero"
    // True for a run that completed. Only member 5, who pays by bank, gets a receipt; the run
    // tells "Proceso terminado", hides Generar and shows Aceptar.
    ASSERT_TRUE(dlg.mgenerarClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Proceso terminado")});
    EXPECT_FALSE(dlg.mgenerar->isVisible());
    EXPECT_TRUE(dlg.aceptar()->isVisible());
    // The bar counts the two members of the range, whether or not each was charged.
    EXPECT_EQ(dlg.barra->value(), 2);
    const auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), 1);
    EXPECT_EQ(recibos[0]["Cliente"].toDouble(), 5);
    EXPECT_EQ(dm().pena->recordCount(), 1) << "the shared receipts show the new one";

    // A second dialog on the same month: member 5 already has a receipt dated March, so it asks
    // first, and No writes nothing and leaves Generar visible.
    billing::Tdlggenab otra;
    otra.show();
    otra.mfecha->setDate(QDate(2026, 3, 1));
    otra.meses->button(3)->click();
    asker.answers = {Button::No};
    EXPECT_FALSE(otra.mgenerarClick());
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(asker.asked[0], QStringLiteral("1 socio del intervalo ya tiene un recibo de este mes.\r"
                                             "¿Generar los recibos de todos modos?"));
    EXPECT_EQ(rows(QStringLiteral("pena")).size(), 1);
    EXPECT_TRUE(otra.mgenerar->isVisible());

    // a second member of the range charged this month too
    addSocio(SocioDef{4, QStringLiteral("EVA BANCO"), QStringLiteral("B")});
    // Member 4 with a receipt dated in March makes two members of the range already charged, so
    // the question uses the plural.
    addRow(dm().pena, {{"Serie", "A"}, {"Factura", 90.0}, {"Cliente", 4.0}, {"Eb", "B"}, {"Total", 28.0},
                       {"Fechafra", QDate(2026, 3, 2)}});
    asker.answers = {Button::No};
    EXPECT_FALSE(otra.mgenerarClick());
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_TRUE(asker.asked[1].startsWith(QStringLiteral("2 socios del intervalo ya tienen un recibo de este mes.\r")))
        << asker.asked[1].toStdString();
    // Two receipts: the one from the first run and the row added above; No again adds none.
    EXPECT_EQ(rows(QStringLiteral("pena")).size(), 2);
}

TEST_P(Screens, EscClosesTheGenerationDialogWithoutARun)
{
    billing::Tdlggenab dlg;
    dlg.show();
    dlg.meses->button(3)->click();
    // Escape closes the dialog with no run, even with a month already chosen.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
}

// The fixed amount is painted in the inactive caption colour while the fee comes from the
// activities, and in the window colour when the person chooses "Importe Fijo".
TEST_P(Screens, CashDialogColoursTheFixedAmountByTheChosenCharge)
{
    billing::Tdlggens dlg;
    dlg.show();
    // The window colour is the palette's active Base colour, the one expected while the fixed
    // amount can be typed.
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(testutil::backgroundColour(dlg.fijo), controls::inactiveCaptionColour());
    // Button 1 of the charge group is "Importe Fijo" and enables the field; button 0 disables it
    // again.
    dlg.cobro->button(1)->click();
    ASSERT_TRUE(dlg.fijo->isEnabled());
    EXPECT_EQ(testutil::backgroundColour(dlg.fijo), window);
    dlg.cobro->button(0)->click();
    ASSERT_FALSE(dlg.fijo->isEnabled());
    EXPECT_EQ(testutil::backgroundColour(dlg.fijo), controls::inactiveCaptionColour());
}

TEST_P(Screens, CashDialogChecksTheFixedAmountAndReportsAFailedRun)
{
    billing::Tdlggens dlg;
    dlg.show();
    // The comment defaults to "CUOTA MES DE " followed by the current month's name.
    EXPECT_EQ(dlg.mcomen->text(), QStringLiteral("CUOTA MES DE ") + core::nombremes(QDate::currentDate().month()));
    EXPECT_FALSE(dlg.fijo->isEnabled());
    dlg.cobro->button(1)->click();
    EXPECT_TRUE(dlg.fijo->isEnabled());
    // Each bad text is refused with its own message and no receipt is written.
    const std::pair<const char *, const char *> malos[] = {{"abc", "Importe no válido"},
                                                           {"-5,00", "El importe fijo no puede ser negativo"}};
    for (const auto &[texto, mensaje] : malos) {
        asker.told.clear();
        dlg.fijo->setText(QString::fromUtf8(texto));
        EXPECT_FALSE(dlg.mgenerarClick());
        EXPECT_EQ(asker.told, QStringList{QString::fromUtf8(mensaje)});
    }
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());

    // A run that cannot number its receipts writes nothing and says why.
    billing::ContadorRecibos::esperaBloqueoMs = 0;
    auto otro = dm().ownTable(QStringLiteral("params"));
    otro->open();
    otro->edit();
    // 1.012,50 is a valid amount, so only the held settings record makes this run fail.
    dlg.fijo->setText(QStringLiteral("1.012,50"));
    asker.told.clear();
    EXPECT_FALSE(dlg.mgenerarClick());
    ASSERT_EQ(asker.told.size(), 1);
    // The message explains that no receipt was generated; Generar stays visible for another try.
    EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("No se ha generado ningún recibo.")));
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
    EXPECT_TRUE(dlg.mgenerar->isVisible());
    otro->cancel();
    billing::ContadorRecibos::esperaBloqueoMs = 3000;

    asker.told.clear();
    // With the record released the same amount runs, and both members are charged 1012.5.
    ASSERT_TRUE(dlg.mgenerarClick());
    const auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), 2); // every active member, whatever the payment
    EXPECT_EQ(recibos[0]["Total"].toDouble(), 1012.5);
}

TEST_P(Screens, CashDialogReadsTheFixedAmountAsTheAmountFieldsDo)
{
    // What a person types in "Importe Fijo" and what each receipt is charged; 0: refused.
    const struct {
        const char *tecleado;
        double importe;
        const char *aviso;
    } casos[] = {
        {"12.50", 12.5, nullptr},     {"12,50", 12.5, nullptr},   {"12.5", 12.5, nullptr},
        {"0.99", 0.99, nullptr},      {"1.012,50", 1012.5, nullptr}, {"1.250", 1250, nullptr},
        {"7", 7, nullptr},            {" 3,10 ", 3.1, nullptr},
        {"abc", 0, "Importe no válido"}, {"12,5,0", 0, "Importe no válido"}, {"", 0, "Importe no válido"},
        {"12,50 EUR", 0, "Importe no válido"}, {"-5,00", 0, "El importe fijo no puede ser negativo"},
    };
    // Each case uses a new dialog and counts only receipts numbered above the counter read before
    // it, because earlier cases leave their receipts behind.
    for (const auto &c : casos) {
        const double antes = reciboa();
        billing::Tdlggens dlg;
        dlg.show();
        dlg.cobro->button(1)->click(); // "Importe Fijo"
        ASSERT_TRUE(dlg.fijo->isEnabled());
        dlg.fijo->setFocus();
        dlg.fijo->selectAll();
        // Backspace after select all empties the edit first, so the empty case types nothing and
        // the field stays empty.
        QTest::keyClick(dlg.fijo, Qt::Key_Backspace);
        QTest::keyClicks(dlg.fijo, QString::fromUtf8(c.tecleado));
        asker.told.clear();
        asker.answers = {Button::Yes}; // the members were charged this month by the case before
        // A real mouse click, so the button's own click handling reads the field as typed.
        QTest::mouseClick(dlg.mgenerar, Qt::LeftButton);
        QList<QVariantMap> recibos;
        for (const auto &r : rows(QStringLiteral("pena")))
            if (r["Factura"].toDouble() > antes)
                recibos << r;
        // A refused case must tell exactly its message and add no receipt.
        if (c.aviso) {
            EXPECT_EQ(asker.told, QStringList{QString::fromUtf8(c.aviso)}) << c.tecleado;
            EXPECT_TRUE(recibos.isEmpty()) << c.tecleado;
            continue;
        }
        // An accepted case charges both members the amount read: "1.250" gives 1250, the dot read
        // as thousands before three digits, while "12.50" gives 12.5.
        ASSERT_EQ(recibos.size(), 2) << c.tecleado;
        for (const auto &r : recibos)
            EXPECT_DOUBLE_EQ(r["Total"].toDouble(), c.importe) << c.tecleado;
    }
}

TEST_P(Screens, GenerationDialogsRefuseAnImpossibleReceiptDate)
{
    billing::Tdlggens efectivo;
    billing::Tdlggenab banco;
    // Both dialogs are handled through their TdlgGeneracion base, which holds mfecha and mgenerar,
    // so one loop checks each.
    for (billing::TdlgGeneracion *dlg : {static_cast<billing::TdlgGeneracion *>(&efectivo),
                                         static_cast<billing::TdlgGeneracion *>(&banco)}) {
        dlg->show();
        dlg->mfecha->setFocus();
        // Typing from the day section, 01011800 sets 1 January 1800 key by key, as a person would.
        dlg->mfecha->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(dlg->mfecha, QStringLiteral("01011800"));
        ASSERT_EQ(dlg->mfecha->date(), QDate(1800, 1, 1)) << "typed as a person types it";
        asker.told.clear();
        asker.asked.clear();
        QTest::mouseClick(dlg->mgenerar, Qt::LeftButton);
        // The date is refused with a message before any question and before any receipt; the
        // counter stays at 100.
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("La fecha de los recibos no es válida")});
        EXPECT_TRUE(asker.asked.isEmpty());
        EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
        EXPECT_TRUE(rows(QStringLiteral("penda")).isEmpty());
        EXPECT_EQ(reciboa(), 100);
        EXPECT_TRUE(dlg->mgenerar->isVisible());
    }
}

TEST_P(Screens, MemberBrowserCashReceiptOpensTheDialogAndPrintsTheSavedReceipt)
{
    billing::registerBilling();
    // dirprograma and the default layouts are taken from KESTROVA_HOME, so the saved receipt has a
    // layout to print with.
    const QString home = qEnvironmentVariable("KESTROVA_HOME");
    core::dirprograma = home + QLatin1Char('/');
    reports::installDefaultLayouts(home);
    // a customer's invoice left a receivable with the number the receipt will take
    addRow(dm().pena, {{"Serie", "A"}, {"Factura", 101.0}, {"Cliente", 5.0}, {"Total", 80.0},
                       {"Descripcion", billing::descripcionFactura(QStringLiteral("A"), 101)}});
    // The sink takes the place of real output: it records each output kind and how many receipts
    // the shared table holds when printing.
    QList<reports::OutputKind> salidas;
    QList<int> filas;
    reports::setReportSink([&](const reports::Document &, reports::OutputKind k, const QString &, QString *) {
        salidas << k;
        filas << dm().pena->recordCount();
        return true;
    });
    members::Tbrwalum1 w;
    w.show();
    EXPECT_TRUE(w.findChild<QToolButton *>(QStringLiteral("irecibo"))->isEnabled());
    // With no index name, findKey looks up member 2 by its code.
    dm().alumnos->setIndexName(QString());
    ASSERT_TRUE(dm().alumnos->findKey({2.0}));
    QString abierto;
    // The timer fires inside the modal loop that ireciboClick starts; it records which dialog
    // opened and accepts it.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        abierto = d->objectName();
        d->done(QDialog::Accepted);
    });
    w.ireciboClick();
    // Cleared at once, since the sink captures locals of this test by reference.
    reports::setReportSink({});
    EXPECT_EQ(abierto, QStringLiteral("Tdlgreci"));
    EXPECT_EQ(core::ultserie, QStringLiteral("A"));
    EXPECT_EQ(core::ultrecibo, 101);
    const auto recibos = rows(QStringLiteral("pena"));
    // Two rows: the receivable numbered 101 and the new receipt also numbered 101, described by
    // the current month's name and dated today.
    ASSERT_EQ(recibos.size(), 2);
    EXPECT_EQ(recibos[1]["Factura"].toDouble(), 101);
    EXPECT_EQ(recibos[1]["Descripcion"].toString(), core::nombremes(QDate::currentDate().month()));
    EXPECT_EQ(recibos[1]["Fechafra"].toDate(), QDate::currentDate());
    EXPECT_EQ(recibos[1]["Total"].toDouble(), 50);
    EXPECT_EQ(recibos[1]["Acti2"].toString(), QStringLiteral("AER"));
    EXPECT_EQ(salidas.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(filas, QList<int>{1}) << "the receipt saved is printed alone";
    // Afterwards the shared receipts have no range and no index name.
    EXPECT_FALSE(dm().pena->hasRange());
    EXPECT_EQ(dm().pena->indexName(), QString());
}

// TEST_P tests only run once instantiated; this is where the Screens tests get their parameters.
KESTROVA_ENGINES(Screens);
