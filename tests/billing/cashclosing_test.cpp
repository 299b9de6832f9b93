// The cash closing: the opening balance, the figures of each payment method, the stored
// closing balance, and the report as the user reads it (PDF text).

#include "billing/cierrecaja.h"
#include "billing/forms/cierrecajdlg.h"
#include "core/mainwindow/screens.h"
#include "engine/query.h"
#include "reports/dialogs/reportrun.h"
#include "screen_fixture.h"

#include <QCheckBox>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using billing::CierreCaja;

namespace {

// Four consecutive days of one month; balances and lines are placed before, inside and after
// periods built from them, so each case shows which side of a period boundary a row falls on.
const QDate kMar3(2026, 3, 3), kMar4(2026, 3, 4), kMar5(2026, 3, 5), kMar6(2026, 3, 6);

// Fixture that writes balance and cash-book rows straight into the tables, then builds a closing
// in one of two ways: through the billing functions (cierre) or through the dialog and its printed
// report (imprimir). Each TEST_P runs once for every parameter KESTROVA_ENGINES provides.
class CashClosing : public billingtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // When the base setup has skipped the test, no table may be touched, so the payment-method
        // row is not added.
        if (IsSkipped())
            return;
        // Payment method 3 is the non-cash method that the line fixtures use; the report tests
        // look for its name TARJETA as a group heading.
        addRow(dm().fpago, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("TARJETA")}, {"Caja", QStringLiteral("S")}});
    }
    // Stores a closing balance for a day in saldos, the same rows that saldoAnterior reads and
    // cerrarCaja writes.
    void addSaldo(const QDate &dia, double saldo)
    {
        addRow(dm().saldos, {{"FETXA", dia}, {"SALDO", saldo}});
    }
    // Appends one cash-book line through a table opened just for this row. Debe raises the cash
    // running balance and Haber lowers it: 200 + 100 gives 300, then 300 - 30 gives 270 in the
    // running-balance test.
    void addLinea(const QDate &dia, double fpago, const QString &concepto, double debe, double haber = 0)
    {
        auto t = dm().ownTable(QStringLiteral("caixa"));
        t->open();
        t->append();
        t->field(QStringLiteral("Fecha")).setValue(dia);
        t->field(QStringLiteral("Fpago")).setValue(fpago);
        t->field(QStringLiteral("Concept")).setValue(concepto);
        t->field(QStringLiteral("Debe")).setValue(debe);
        t->field(QStringLiteral("Haber")).setValue(haber);
        t->field(QStringLiteral("Cuenta")).setValue(QStringLiteral("570000"));
        t->field(QStringLiteral("Tipocta")).setValue(QStringLiteral("O"));
        t->post();
    }
    // The CierreCaja receives the line query by reference, so the query is kept in lineas_ and is
    // replaced on every call. The opening balance is saldoAnterior's figure for the period's first
    // day, which is 0 when nothing earlier is stored.
    std::unique_ptr<CierreCaja> cierre(const QDate &desde, const QDate &hasta)
    {
        lineas_ = billing::lineasCierre(*db_, desde, hasta);
        lineas_->open();
        return std::make_unique<CierreCaja>(*lineas_, billing::saldoAnterior(*db_, desde).saldo);
    }
    // The stored balances; the tests index them in day order, so s[1] is the second-earliest day.
    QList<QVariantMap> saldos() { return rows(QStringLiteral("saldos")); }

    // Runs the dialog's report for the period; the pages' text, read back from a PDF.
    QString imprimir(const QDate &desde, const QDate &hasta, bool cerrar = true)
    {
        QString texto;
        QTemporaryDir dir;
        reports::setReportSink([&](const reports::Document &d, reports::OutputKind k, const QString &, QString *) {
            EXPECT_EQ(k, reports::OutputKind::Preview) << "always previewed";
            const QString pdf = dir.filePath(QStringLiteral("caja.pdf"));
            EXPECT_TRUE(d.writePdf(pdf));
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            // Waits at most 30 seconds for pdftotext.
            p.waitForFinished(30000);
            texto = QString::fromUtf8(p.readAllStandardOutput());
            return true;
        });
        billing::Tdlgcierrecaj dlg;
        dlg.show();
        // The dialog must open with the closing box ticked; this test checks that default before
        // applying its own choice.
        EXPECT_TRUE(dlg.cerrar->isChecked());
        dlg.desdefecha()->setDate(desde);
        dlg.hastafecha()->setDate(hasta);
        // Unticked, the report still prints but no balance is stored, as the end of the
        // empty-period test shows.
        dlg.cerrar->setChecked(cerrar);
        // The click runs the report before it returns, so texto has been filled when the sink is
        // cleared just below.
        dlg.imprimir()->click();
        reports::setReportSink({});
        return texto;
    }

    // Owns the query that the most recent CierreCaja reads from.
    std::unique_ptr<engine::Query> lineas_;
};

} // namespace

// The opening balance is the latest stored balance strictly before the first day. With rows on
// kMar3 (100) and kMar5 (250.5), a period from kMar5 opens with kMar3's 100, because a balance
// stored on the first day itself is not the opening. A period from kMar3 finds none, and its label
// has no date.
TEST_P(CashClosing, OpeningBalanceIsTheLatestStoredBeforeThePeriod)
{
    // With no balance rows at all, hay is false.
    EXPECT_FALSE(billing::saldoAnterior(*db_, kMar5).hay) << "nothing stored";
    addSaldo(kMar3, 100);
    addSaldo(kMar5, 250.5);
    struct Case {
        QDate desde;
        bool hay;
        QDate fecha;
        double saldo;
        const char *rotulo;
    } cases[] = {
        {kMar5, true, kMar3, 100, "SALDO ANTERIOR (03/03/2026)........"}, // the latest on or before 4 March
        {kMar4, true, kMar3, 100, "SALDO ANTERIOR (03/03/2026)........"},
        {kMar6, true, kMar5, 250.5, "SALDO ANTERIOR (05/03/2026)........"},
        {QDate(2027, 1, 1), true, kMar5, 250.5, "SALDO ANTERIOR (05/03/2026)........"},
        {kMar3, false, QDate(), 0, "SALDO ANTERIOR........"}, // every balance is later
        {QDate(2026, 1, 1), false, QDate(), 0, "SALDO ANTERIOR........"},
    };
    // SCOPED_TRACE tags each failure with the case's first day in ISO form.
    for (const Case &c : cases) {
        const billing::SaldoAnterior s = billing::saldoAnterior(*db_, c.desde);
        SCOPED_TRACE(c.desde.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(s.hay, c.hay);
        EXPECT_EQ(s.fecha, c.fecha);
        EXPECT_EQ(s.saldo, c.saldo);
        EXPECT_EQ(billing::rotuloSaldoAnterior(s), QString::fromLatin1(c.rotulo));
    }
}

TEST_P(CashClosing, CashCarriesARunningBalanceAndOtherMethodsOnlySums)
{
    addSaldo(kMar4, 200);
    addLinea(kMar5, 3, QStringLiteral("TARJETA 1"), 50);
    addLinea(kMar5, 1, QStringLiteral("COBRO"), 100);
    addLinea(kMar5, 1, QStringLiteral("PAGO"), 0, 30);
    for (int i = 0; i < 3; ++i)
        addLinea(kMar6, 1, QStringLiteral("DIEZ"), 0.10);
    addLinea(kMar6, 3, QStringLiteral("TARJETA 2"), 20);
    addLinea(QDate(2026, 3, 7), 1, QStringLiteral("FUERA"), 999); // after the period
    const auto c = cierre(kMar5, kMar6);
    ASSERT_EQ(c->grupos().size(), 2);
    const CierreCaja::Grupo &caja = c->grupos()[0];
    EXPECT_EQ(caja.fpago, 1);
    EXPECT_EQ(caja.primera, 0);
    EXPECT_EQ(caja.ultima, 4);
    // These doubles are compared exactly, and 100.30 and the running balances come from adding
    // 0.10 three times, so the checks depend on the sums matching those literals exactly.
    EXPECT_EQ(caja.debe, 100.30);
    EXPECT_EQ(caja.haber, 30);
    EXPECT_EQ(c->saldos().mid(0, 5), (QVector<double>{300, 270, 270.10, 270.20, 270.30}));
    const CierreCaja::Grupo &tarjeta = c->grupos()[1];
    EXPECT_EQ(tarjeta.fpago, 3);
    EXPECT_EQ(tarjeta.debe, 70);
    EXPECT_EQ(tarjeta.haber, 0);
    EXPECT_EQ(c->grupoDeLinea(5), 1);
    EXPECT_FALSE(c->empiezaSinEfectivo());
    EXPECT_EQ(c->saldoFinal(), 270.30) << "the cash group's, whatever comes after it";
}

// With no cash line, the closing begins without cash and the final balance is the opening, 80. A
// period with no lines at all has no groups, does not count as beginning without cash, and still
// carries 80 forward.
TEST_P(CashClosing, WithoutCashTheOpeningBalanceIsCarriedForward)
{
    addSaldo(kMar4, 80);
    addLinea(kMar5, 2, QStringLiteral("TRANSFERENCIA"), 500);
    addLinea(kMar5, 3, QStringLiteral("TARJETA"), 40);
    auto c = cierre(kMar5, kMar5);
    EXPECT_TRUE(c->empiezaSinEfectivo());
    EXPECT_EQ(c->saldoFinal(), 80);
    c = cierre(kMar6, kMar6); // no line at all
    EXPECT_TRUE(c->grupos().isEmpty());
    EXPECT_FALSE(c->empiezaSinEfectivo());
    EXPECT_EQ(c->saldoFinal(), 80);
}

// Closing the same day again replaces that day's balance instead of adding a row, so kMar5 keeps
// only the later 90.
TEST_P(CashClosing, ClosingTheSameDayTwiceKeepsOneBalance)
{
    billing::cerrarCaja(*db_, kMar5, 120.456);
    billing::cerrarCaja(*db_, kMar5, 90);
    billing::cerrarCaja(*db_, kMar6, 10);
    const QList<QVariantMap> s = saldos();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0]["FETXA"].toDate(), kMar5);
    EXPECT_EQ(s[0]["SALDO"].toDouble(), 90);
    EXPECT_EQ(s[1]["SALDO"].toDouble(), 10);
}

// The opening is 1000, from kMar3; the row of the 9th comes after the period start and is ignored.
// The running balance goes 1000 + 234.50 = 1234.50, then -12.25 = 1222.25, printed with a dot for
// thousands and a comma for decimals. There are two TOTALES lines, one per group. With the box
// ticked, the last day kMar6 stores 1222.25, so there are three rows in day order.
TEST_P(CashClosing, ReportShowsTheGroupsBalancesAndTotalsAndClosesTheDay)
{
    addSaldo(kMar3, 1000);
    addSaldo(QDate(2026, 3, 9), 1); // after the period's start: not the opening
    addLinea(kMar5, 1, QStringLiteral("CUOTA MARZO"), 234.50);
    addLinea(kMar6, 1, QStringLiteral("COMPRA TOALLAS"), 0, 12.25);
    addLinea(kMar6, 3, QStringLiteral("CUOTA CON TARJETA"), 35);
    const QString t = imprimir(kMar5, kMar6);
    ASSERT_FALSE(t.isEmpty());
    EXPECT_TRUE(t.contains(QStringLiteral("Movimientos de caja")));
    EXPECT_TRUE(t.contains(QStringLiteral("Pág. nº")));
    EXPECT_TRUE(t.contains(QStringLiteral("05/03/2026")));
    EXPECT_TRUE(t.contains(QStringLiteral("06/03/2026")));
    EXPECT_TRUE(t.contains(QStringLiteral("SALDO ANTERIOR (03/03/2026)")));
    EXPECT_TRUE(t.contains(QStringLiteral("1.000,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("1.234,50"))) << "running balance after the first line";
    EXPECT_TRUE(t.contains(QStringLiteral("1.222,25"))) << "and after the second";
    EXPECT_TRUE(t.contains(QStringLiteral("CONTADO")));
    EXPECT_TRUE(t.contains(QStringLiteral("TARJETA")));
    EXPECT_EQ(t.count(QStringLiteral("TOTALES")), 2);
    EXPECT_EQ(t.count(QStringLiteral("Saldo")), 1) << "the balance column belongs to cash alone";
    EXPECT_EQ(t.count(QStringLiteral("SALDO ANTERIOR")), 1);
    EXPECT_FALSE(t.contains(QStringLiteral("NO HAY MOVIMIENTOS DE EFECTIVO")));
    EXPECT_TRUE(t.contains(QStringLiteral("35,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("234,50")));
    EXPECT_TRUE(t.contains(QStringLiteral("12,25")));
    const QList<QVariantMap> s = saldos(); // 3, 6 and 9 March
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[1]["FETXA"].toDate(), kMar6);
    EXPECT_EQ(s[1]["SALDO"].toDouble(), 1222.25);
}

// 120 card lines of 1 fill more than one page; pdftotext separates pages with form feeds. The
// no-cash notice appears once rather than on every page, there is no opening line, the card total
// is 120,00, and kMar5 stores the opening 75.
TEST_P(CashClosing, ReportWithoutCashSaysSoOnceAndCarriesTheOpening)
{
    addSaldo(kMar4, 75);
    for (int i = 0; i < 120; ++i) // more than a page
        addLinea(kMar5, 3, QStringLiteral("TARJETA %1").arg(i), 1);
    const QString t = imprimir(kMar5, kMar5);
    EXPECT_GT(t.count(QLatin1Char('\f')), 0) << "several pages";
    EXPECT_EQ(t.count(QStringLiteral("NO HAY MOVIMIENTOS DE EFECTIVO")), 1);
    EXPECT_FALSE(t.contains(QStringLiteral("SALDO ANTERIOR")));
    EXPECT_TRUE(t.contains(QStringLiteral("120,00")));
    const QList<QVariantMap> s = saldos();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[1]["SALDO"].toDouble(), 75);
}

// An empty period produces no preview and shows one message. It still closes the last day: the 999
// stored earlier for kMar6 is overwritten with the opening 60, so the row count stays at 2.
TEST_P(CashClosing, EmptyPeriodIsToldAndStillClosedWithTheOpening)
{
    addSaldo(kMar4, 60);
    addSaldo(kMar6, 999); // a closing printed earlier for that day
    const QString t = imprimir(kMar5, kMar6);
    EXPECT_TRUE(t.isEmpty()) << "no report";
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No existe información en este periodo")});
    const QList<QVariantMap> s = saldos();
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[1]["SALDO"].toDouble(), 60) << "the opening carried forward, never a figure left from before";

    asker.told.clear();
    // Same period, box unticked: storing kMar5 would add a third row, so an unchanged count of 2
    // shows that nothing was stored.
    imprimir(kMar5, kMar5, false); // unticked: nothing stored
    EXPECT_EQ(saldos().size(), 2);
}

// Dates that are reversed or missing are refused with a message, no preview and no balance
// written. Afterwards the same days in the right order close with kMar3's 40 as the opening: 40 +
// 20 + 10 = 70 is stored for kMar6, while kMar5's stored 75 is never read as that opening.
TEST_P(CashClosing, APeriodThatEndsBeforeItStartsOrHasNoEndStoresNothing)
{
    addSaldo(kMar3, 40);
    addSaldo(kMar5, 75); // the balance every later opening reads
    addLinea(kMar5, 1, QStringLiteral("CUOTA"), 20);
    addLinea(kMar6, 1, QStringLiteral("CUOTA"), 10);
    const QList<QVariantMap> antes = saldos();
    const struct {
        const char *desde, *hasta, *aviso;
    } casos[] = {
        {"06032026", "05032026", "«Desde fecha» es posterior a «Hasta fecha»."},
        {"06032026", "", "Escriba «Hasta fecha»: es el día cuyo saldo guarda el cierre."},
        {"", "", "Escriba «Hasta fecha»: es el día cuyo saldo guarda el cierre."},
    };
    for (const auto &c : casos) {
        int previews = 0;
        reports::setReportSink([&](const reports::Document &, reports::OutputKind, const QString &, QString *) {
            ++previews;
            return true;
        });
        billing::Tdlgcierrecaj dlg;
        dlg.show();
        ASSERT_TRUE(dlg.cerrar->isChecked());
        // Each field is cleared and filled with keystrokes, so the text goes through the dialog's
        // own handling of typed input rather than setDate. An empty string leaves the field blank.
        for (auto [campo, texto] : {std::pair{dlg.desdefecha(), c.desde}, std::pair{dlg.hastafecha(), c.hasta}}) {
            campo->setFocus();
            campo->selectAll();
            QTest::keyClick(campo, Qt::Key_Backspace);
            QTest::keyClicks(campo, QString::fromUtf8(texto));
        }
        asker.told.clear();
        // A mouse click rather than click(), so the button receives the event as it would from a
        // user.
        QTest::mouseClick(dlg.imprimir(), Qt::LeftButton);
        reports::setReportSink({});
        EXPECT_EQ(asker.told, QStringList{QString::fromUtf8(c.aviso)}) << c.desde << "-" << c.hasta;
        EXPECT_EQ(previews, 0) << c.desde << "-" << c.hasta;
        EXPECT_EQ(saldos(), antes) << c.desde << "-" << c.hasta;
    }
    // the same days the right way round close the cash
    EXPECT_FALSE(imprimir(kMar5, kMar6).isEmpty());
    ASSERT_EQ(saldos().size(), 3);
    EXPECT_EQ(saldos()[1]["SALDO"].toDouble(), 75) << "5 March keeps its balance";
    EXPECT_EQ(saldos()[2]["SALDO"].toDouble(), 70);
}

// The dialog must be reachable by the name Tdlgcierrecaj both through core::Screens and through
// core::hasDialog.
TEST_P(CashClosing, OpensFromTheMenuAndTheReportsTree)
{
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlgcierrecaj")));
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgcierrecaj")));
}

KESTROVA_ENGINES(CashClosing);
