// The "Borrar recibos" dialog.

#include "billing/billing.h"
#include "billing/documentos.h"
#include "billing/forms/borrarrecibosdlg.h"
#include "billing_fixture.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"

#include <QLineEdit>
#include <QPushButton>

using controls::Button;

namespace {

// Each test gets three receipts of series A, numbered 10 to 12, in pena. Each receipt has a type C
// cash-book line with the same number. The dialog is built fresh in SetUp, so every test starts
// with a result of 0.
class DeletionDialog : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        for (double n : {10.0, 11.0, 12.0}) {
            addRow(dm().pena, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 1.0}, {"Total", 30.0}});
            addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", n}, {"Fecha", QDate(2026, 6, 1)}});
        }
        // The edits hold only numbers, yet the messages name series A. So the dialog is built with
        // the shared receipts table standing on A10, the first receipt of series A.
        dm().pena->first();
        dlg_ = std::make_unique<billing::Tdlgborrarrecibos>();
    }
    // Counts through a table of its own read afresh, not through the shared dm().pena, so it sees
    // what is stored.
    int recibos() { return rows(QStringLiteral("pena")).size(); }
    // Types the "from" and "to" numbers into Edit1 and Edit2 and clicks Button1. The fixture's
    // scripted asker answers from its answers list, records questions in asked and records
    // messages in told.
    void proceder(const QString &desde, const QString &hasta)
    {
        dlg().findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(desde);
        dlg().findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(hasta);
        dlg().findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    }
    billing::Tdlgborrarrecibos &dlg() { return *dlg_; }
    std::unique_ptr<billing::Tdlgborrarrecibos> dlg_; // after the application exists
};

} // namespace

// The check is made only after registerBilling, which registers the screen under its class name.
TEST_P(DeletionDialog, IsOnTheMenu)
{
    billing::registerBilling();
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlgborrarrecibos")));
}

// The range 11 to 12 covers two of the three receipts, so the question counts "2 recibos". After
// No, all three stay and the result stays 0, so the dialog is still open. After Yes, only A10 and
// its cash line remain and the dialog is accepted.
TEST_P(DeletionDialog, AsksHowManyGoAndNoDeletesNothing)
{
    asker.answers = {Button::No};
    proceder(QStringLiteral("11"), QStringLiteral("12"));
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].contains(QStringLiteral("2 recibos"))) << asker.asked[0].toStdString();
    EXPECT_EQ(recibos(), 3);
    EXPECT_EQ(dlg().result(), 0);

    asker.answers = {Button::Yes};
    proceder(QStringLiteral("11"), QStringLiteral("12"));
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), 1);
    EXPECT_EQ(dlg().result(), QDialog::Accepted);
    // The shared receipts table no longer shows the deleted ones.
    int n = 0;
    for (dm().pena->first(); !dm().pena->eof(); dm().pena->next())
        ++n;
    EXPECT_EQ(n, 1);
}

// Each pair has one bad number: empty, letters, a decimal or a negative. Each is told once with
// "número entero", asks nothing and leaves the dialog open.
TEST_P(DeletionDialog, ANumberThatIsNotWholeIsRefusedAndAnEmptyRangeAsksNothing)
{
    for (const auto &[desde, hasta] : std::initializer_list<std::pair<const char *, const char *>>{
             {"", "12"}, {"10", "abc"}, {"10.5", "12"}, {"-1", "12"}}) {
        SCOPED_TRACE(desde);
        // Cleared each round so that the size check counts only this pair's message.
        asker.told.clear();
        proceder(QString::fromLatin1(desde), QString::fromLatin1(hasta));
        ASSERT_EQ(asker.told.size(), 1);
        EXPECT_TRUE(asker.told[0].contains(QStringLiteral("número entero")));
        EXPECT_EQ(dlg().result(), 0);
    }
    EXPECT_TRUE(asker.asked.isEmpty());
    // With the range inverted, from 12 to 10, nothing is asked or told and nothing is deleted, yet
    // the dialog closes as accepted.
    proceder(QStringLiteral("12"), QStringLiteral("10")); // inverted: nothing to delete, closes
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(recibos(), 3);
    EXPECT_EQ(dlg().result(), QDialog::Accepted);
}

TEST_P(DeletionDialog, LeftoversOfReceiptsAlreadyGoneAreAskedAboutAndDeletedToo)
{
    // Receipt 20 went earlier; its pending entry, collection and cash line stayed.
    addRow(dm().penda, {{"Serie", "A"}, {"Factura", 20.0}, {"Cliente", 1.0}, {"Total", 30.0}, {"Pendiente", 10.0}});
    addRow(dm().coba, {{"Serie", "A"}, {"Factura", 20.0}, {"Cliente", 1.0}, {"Importe", 20.0}});
    addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", 20.0}, {"Fecha", QDate(2026, 6, 1)}});
    const int caja = rows(QStringLiteral("caixa")).size();

    asker.answers = {Button::No};
    proceder(QStringLiteral("20"), QStringLiteral("20"));
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(asker.asked[0], QStringLiteral("Se van a borrar de la serie A, del 20 al 20: 0 recibos, 1 pendientes, "
                                             "1 cobros y 1 apuntes de caja. ¿Continuar?"));
    EXPECT_EQ(rows(QStringLiteral("penda")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("coba")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), caja);
    EXPECT_EQ(dlg().result(), 0);

    asker.answers = {Button::Yes};
    proceder(QStringLiteral("20"), QStringLiteral("20"));
    EXPECT_TRUE(rows(QStringLiteral("penda")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), caja - 1);
    EXPECT_EQ(recibos(), 3);
    EXPECT_EQ(dlg().result(), QDialog::Accepted);
}

// Nothing of series A lies between 30 and 40, so the person is told so once and is never asked.
TEST_P(DeletionDialog, ARangeWithNothingInItSaysSo)
{
    proceder(QStringLiteral("30"), QStringLiteral("40"));
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay recibos, pendientes, cobros ni apuntes de caja de la "
                                                     "serie A del 30 al 40.")});
    EXPECT_EQ(recibos(), 3);
}

// A customer's invoice receivable numbered in the range stays and the box says so; where
// the customer's own member receipt has the number too and his cash-book lines cannot be
// told apart, nothing is deleted and the box says why.
TEST_P(DeletionDialog, InvoiceReceivablesStayAndWhatCannotBeToldApartIsRefused)
{
    // Adds a customer's invoice receivable whose Descripcion comes from descripcionFactura for the
    // series and number. When it is collected, the helper also adds a collection and a cash line
    // on member 1's sub-account.
    const auto factura = [&](double n, bool cobrada) {
        const QString fra = billing::descripcionFactura(QStringLiteral("A"), n);
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 1.0}, {"Descripcion", fra}, {"Total", 50.0}});
        if (cobrada) {
            addRow(dm().coba, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 1.0}, {"Concepto", fra}, {"Importe", 50.0}});
            addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", n}, {"Fecha", QDate(2026, 6, 3)},
                                {"Cuenta", core::calculasubcuenta(1, dm().database())}});
        }
    };
    // The range holds only invoice A20, so nothing is deleted and the message counts the 1 receipt
    // that stays. pena goes from 3 to 4 rows.
    factura(20, false);
    proceder(QStringLiteral("20"), QStringLiteral("20"));
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay recibos, pendientes, cobros ni apuntes de caja de la serie A "
                                                     "del 20 al 20. Los de facturas de clientes con esos números no se "
                                                     "borran: quedan 1 recibos, 0 pendientes, 0 cobros y 0 apuntes de "
                                                     "caja.")});
    EXPECT_EQ(recibos(), 4);
    EXPECT_EQ(dlg().result(), QDialog::Accepted);

    // member 1's receipt A11 and his invoice A11, collected at the cash desk
    factura(11, true);
    const int caja = rows(QStringLiteral("caixa")).size();
    asker.told.clear();
    // The previous proceder accepted the dialog. Resetting the result to 0 lets the later check
    // show that the refusal left it open.
    dlg().setResult(0);
    proceder(QStringLiteral("10"), QStringLiteral("12"));
    EXPECT_TRUE(asker.asked.isEmpty());
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_EQ(asker.told[0], QStringLiteral("No se ha borrado ningún recibo. El socio 1 tiene el recibo A 11 y también la "
                                            "factura A 11: de los apuntes de caja de sus cobros no se sabe cuáles son "
                                            "del recibo."));
    EXPECT_EQ(recibos(), 5);
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), caja);
    EXPECT_EQ(dlg().result(), 0) << "the dialog stays open";
}

TEST_P(DeletionDialog, AFailureIsShownAndDeletesNothing)
{
    // A table of its own, put into edit on the first cash line, holds a row the deletion needs.
    // The Yes answer then leads to a failure instead of a deletion.
    auto otro = dm().ownTable(QStringLiteral("caixa"));
    otro->open();
    otro->edit();
    asker.answers = {Button::Yes};
    proceder(QStringLiteral("10"), QStringLiteral("12"));
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("No se ha borrado ningún recibo.")));
    EXPECT_EQ(recibos(), 3);
    EXPECT_EQ(dlg().result(), 0);
    // Cancelling releases the held cash line so that it does not outlast the test.
    otro->cancel();
}

KESTROVA_ENGINES(DeletionDialog);
