// Days at the front desk: the real main window driven as a receptionist drives it, with
// menus clicked, codes typed, buttons pressed and message boxes answered, the database
// and the screen checked after each step.

#include "billing/billing.h"
#include "core/routines.h"
#include "billing/documentos.h"
#include "billing/billing_fixture.h"
#include "billing/cobros.h"
#include "billing/forms/recidlg.h"
#include "billing/forms/genabdlg.h"
#include "billing/forms/genadlg.h"
#include "billing/forms/recibrw.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/forms/forms.h"
#include "core/forms/rangefield.h"
#include "core/mainwindow/mainwindow.h"
#include "desk.h"
#include "desk_driver.h"
#include "members/members.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

using billingtest::SocioDef;

namespace {

// The main window of the program over the test database, with what a person does at it.
class DeskDay : public billingtest::BillingFixture {
protected:
    // Registration runs before the driver is built, and updateEntries runs after it, so the
    // window's entries are refreshed once both modules are registered. The asker is installed
    // last, over the finished window.
    void SetUp() override
    {
        BillingFixture::SetUp();
        // When the base fixture skips, driver_ stays empty and TearDown sees that it has nothing
        // of its own to close.
        if (IsSkipped())
            return;
        billing::registerBilling();
        members::registerMembers();
        driver_.emplace();
        window_ = &driver_->window();
        window_->updateEntries();
        // each message box takes the focus and gives it back, as one on screen does
        boxes_.emplace(asker);
        core::enseleccion = false;
    }
    void TearDown() override
    {
        // Subwindows are closed while the window and the asker still exist. Then boxes_ goes
        // before driver_, the reverse of the order SetUp made them in.
        if (driver_) {
            window_->mdiArea()->closeAllSubWindows();
            boxes_.reset();
            driver_.reset();
        }
        BillingFixture::TearDown();
    }

    // Clicks the entry's menu on the menu bar, then the entry. `during` runs while the
    // entry's modal window is up.
    void menu(const QString &entry, const std::function<void()> &during = {})
    {
        // With no callback, only whether the entry could be clicked is checked.
        if (!during) {
            EXPECT_TRUE(driver_->clicks(entry));
            return;
        }
        // The driver may hand the callback a null dialog. Then during is skipped and ran stays
        // false, so the check below fails and names the entry.
        bool ran = false;
        EXPECT_TRUE(driver_->clicks(entry, [&](QDialog *d) {
            ran = d != nullptr;
            if (d)
                during();
        }));
        EXPECT_TRUE(ran) << entry.toStdString() << " opened no modal window";
    }

    // These are optional so they are built only after the fixture's own SetUp has succeeded, and
    // destroyed explicitly in TearDown.
    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
    // This is borrowed from driver_ and is no longer valid once driver_ is reset.
    core::Twndprincipal *window_ = nullptr;
};

// The month: the direct-debit receipts, the cash receipts of one member typed in the range,
// both seen in the receipts' browse.
TEST_P(DeskDay, TheMonthsReceiptsFromTheMenus)
{
    // The third field is what the receipts carry as Eb. Only member 1 is "B", and the direct-debit
    // run below bills only that member.
    SocioDef banco{1, QStringLiteral("MARTA DOMICILIADA"), QStringLiteral("B")};
    SocioDef efectivo{2, QStringLiteral("PEDRO EFECTIVO"), QStringLiteral("E")};
    SocioDef otro{3, QStringLiteral("ROSA BONO"), QStringLiteral("E")};
    for (const SocioDef &s : {banco, efectivo, otro})
        addSocio(s);
    // The counter starts at 100 and reads 102 after the two receipts made below.
    setReciboa(100);
    const int month = QDate::currentDate().month();

    // Direct debits: the current month is offered; Generar runs, the box says it is done,
    // and Aceptar closes the dialog.
    menu(QStringLiteral("Generar recibos domiciliaciones"), [&] {
        // modalAs gives null when the modal in front is not this dialog. The early return just
        // skips the checks, and ran was already set by menu().
        auto *d = testutil::modalAs<billing::Tdlggenab>();
        if (!d)
            return;
        // The checked radio id is turned into a month number by mesDeItem before it is compared
        // with the calendar month.
        EXPECT_EQ(billing::Tdlggenab::mesDeItem(d->meses->checkedId()), month);
        // The range offered by default runs from the lowest member code, 1, to the highest, 3.
        EXPECT_EQ(d->socio1()->edit()->text(), QStringLiteral("1"));
        EXPECT_EQ(d->socio2()->edit()->text(), QStringLiteral("3"));
        testutil::clickOn(d->mgenerar);
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Proceso terminado")});
        // The bar reaches 3, one step per member in 1..3, although only one receipt is written.
        EXPECT_EQ(d->barra->value(), 3) << "every member of the range was looked at";
        testutil::clickOn(d->aceptar());
        EXPECT_FALSE(d->isVisible());
    });
    auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), 1);
    EXPECT_EQ(recibos[0]["Cliente"].toDouble(), 1);
    EXPECT_EQ(recibos[0]["Total"].toDouble(), 28.0) << "the bank price of the activity";
    EXPECT_EQ(recibos[0]["Eb"].toString(), QStringLiteral("B"));

    // Cash: the receptionist types the one member's code in both ends of the range.
    asker.told.clear();
    menu(QStringLiteral("Generar recibo cobro efectivo"), [&] {
        auto *d = testutil::modalAs<billing::Tdlggens>();
        if (!d)
            return;
        // Typing the same code at both ends narrows the range to member 2 alone.
        testutil::typeInto(d->socio1()->edit(), QStringLiteral("2"));
        testutil::typeInto(d->socio2()->edit(), QStringLiteral("2"));
        testutil::clickOn(d->mgenerar);
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Proceso terminado")});
        EXPECT_TRUE(asker.asked.isEmpty()) << "nobody in the range had this month's receipt";
        testutil::clickOn(d->aceptar());
    });
    recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), 2);
    // Keyed by Cliente, so the checks do not depend on the order in which rows() returns the
    // receipts.
    QMap<double, QVariantMap> porSocio;
    for (const QVariantMap &r : recibos)
        porSocio.insert(r["Cliente"].toDouble(), r);
    ASSERT_TRUE(porSocio.contains(2)) << "the member typed, and only that one, was charged";
    EXPECT_EQ(porSocio[2]["Total"].toDouble(), 30.0) << "the cash price of the activity";
    EXPECT_EQ(porSocio[2]["Eb"].toString(), QStringLiteral("E"));
    EXPECT_NE(porSocio[1]["Factura"], porSocio[2]["Factura"]) << "each receipt its own number";
    EXPECT_EQ(reciboa(), 102) << "the counter moved past both receipts";

    // Running the direct debits again for the same month asks first; No leaves things be.
    asker.told.clear();
    // The one queued answer is used by the confirmation that Generar shows.
    asker.answers = {controls::Button::No};
    menu(QStringLiteral("Generar recibos domiciliaciones"), [&] {
        auto *d = testutil::modalAs<billing::Tdlggenab>();
        if (!d)
            return;
        testutil::clickOn(d->mgenerar);
        ASSERT_EQ(asker.asked.size(), 1);
        EXPECT_TRUE(asker.asked[0].startsWith(QStringLiteral("1 socio del intervalo ya tiene un recibo de este mes.")))
            << asker.asked[0].toStdString();
        EXPECT_TRUE(d->mgenerar->isVisible()) << "nothing ran; the dialog waits";
        // Escape closes the dialog without Aceptar, and the count after menu() shows that nothing
        // was written.
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(rows(QStringLiteral("pena")).size(), 2);

    // The receipts' browse shows both, each with its member's name.
    menu(QStringLiteral("Mantenimiento recibos"));
    // The browse is not modal, so it is looked up among the main window's children after the click
    // instead of through a callback.
    auto *brw = driver_->child<billing::Tbrwreci>();
    ASSERT_NE(brw, nullptr) << "the receipts' browse opened in the main window";
    auto *grid = brw->findChild<controls::DBGrid *>();
    ASSERT_NE(grid, nullptr);
    const QList<QStringList> lineas = testutil::shownRows(grid->model());
    ASSERT_EQ(lineas.size(), 2);
    // All shown rows go into one string, so a name can be searched for whatever column it is in.
    QString todo;
    for (const QStringList &l : lineas)
        todo += l.join(QLatin1Char('|')) + QLatin1Char('\n');
    EXPECT_TRUE(todo.contains(QStringLiteral("MARTA DOMICILIADA"))) << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("PEDRO EFECTIVO"))) << todo.toStdString();
    // Member 3 is neither a direct-debit member nor inside the cash range 2..2, so no receipt
    // names her.
    EXPECT_FALSE(todo.contains(QStringLiteral("ROSA BONO"))) << todo.toStdString();
}

// A receipt of 12,50 collected in part (5,50) at the desk, opened from the receipts' browse
// with Editar: it owes the rest, is not paid, and accepting it as it stands books no money
// that nobody paid; cancelling it asks nothing.
TEST_P(DeskDay, AReceiptCollectedInPartOpensAsItStandsAndAcceptedBooksNothing)
{
    addSocio(SocioDef{2, QStringLiteral("PEDRO EFECTIVO"), QStringLiteral("E")});
    // The same receipt, 12,50 still owed in full, goes into both pena and penda.
    for (engine::Table *t : {dm().pena, dm().penda})
        addRow(t, {{"Serie", "A"}, {"Factura", 300.0}, {"Cliente", 2.0}, {"Nomcli", "PEDRO EFECTIVO"},
                   {"Fechafra", QDate(2026, 3, 1)}, {"Total", 12.5}, {"Pendiente", 12.5}, {"Eb", "E"}});
    engine::Table *penda = dm().penda;
    // The refresh and locate make receipt 300 the current penda record, which is the record
    // entradaCobro reads below.
    penda->refresh();
    ASSERT_TRUE(penda->locate(QStringLiteral("Factura"), 300.0));
    engine::Table *coba = dm().coba;
    // A collection of 5,50 is copied from the located receipt and booked by cobrarPendiente. That
    // leaves 12,50 - 5,50 = 7,00 pending and one cash-book line.
    coba->append();
    for (const char *f : {"Cliente", "Serie", "Factura"})
        coba->field(QLatin1String(f)).setValue(penda->field(QLatin1String(f)).value());
    coba->field(QStringLiteral("Importe")).setValue(5.5);
    coba->field(QStringLiteral("Fecha")).setValue(QDate(2026, 3, 20));
    coba->field(QStringLiteral("Fpago")).setValue(1.0);
    billing::cobrarPendiente(dm(), *coba, billing::entradaCobro(*penda));
    // This snapshot is compared after both passes to show that no cash line was added.
    const QList<QVariantMap> caja = rows(QStringLiteral("caixa"));
    ASSERT_EQ(caja.size(), 1) << "the desk's 5,50";

    menu(QStringLiteral("Mantenimiento recibos"));
    auto *brw = driver_->child<billing::Tbrwreci>();
    ASSERT_NE(brw, nullptr);
    auto *editar = brw->findChild<QAbstractButton *>(QStringLiteral("editar"));
    // Cancelar goes first, then Aceptar, both on the same receipt. The state afterwards must match
    // the state after the partial collection.
    for (const bool acepta : {false, true}) {
        SCOPED_TRACE(acepta ? "Aceptar" : "Cancelar");
        bool abierto = false;
        // The handler is registered before the click, because clicking Editar does not return
        // while the modal dialog is open.
        testutil::onNextModal<billing::Tdlgreci>([&](billing::Tdlgreci *d) {
            // The dialog is activated and waited for, so the focus check sees what a person's
            // screen would show.
            QApplication::setActiveWindow(d);
            (void)QTest::qWaitForWindowActive(d, 2000);
            QCoreApplication::processEvents();
            abierto = true;
            QWidget *foco = QApplication::focusWidget();
            EXPECT_TRUE(foco && (foco == d->vfecha || d->vfecha->isAncestorOf(foco))) << "the date has the keyboard";
            EXPECT_FALSE(d->vpagado->isChecked()) << "7,00 are still to collect";
            // This is the amount still owed, 7,00, written with a decimal comma.
            EXPECT_EQ(d->DBEdit1->text(), QStringLiteral("7,00"));
            testutil::clickOn(acepta ? d->aceptar() : d->cancelar());
            EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
        });
        testutil::clickOn(editar);
        EXPECT_TRUE(abierto);
    }
    // Neither pass asks anything, so accepting the receipt unchanged does not ask either.
    EXPECT_TRUE(asker.asked.isEmpty()) << "nothing was changed: Cancelar asks nothing";
    EXPECT_EQ(rows(QStringLiteral("caixa")), caja) << "no money came in";
    const QList<QVariantMap> entradas = rows(QStringLiteral("penda"));
    ASSERT_EQ(entradas.size(), 1);
    EXPECT_EQ(entradas[0]["Pendiente"].toDouble(), 7);
    EXPECT_EQ(rows(QStringLiteral("pena"))[0]["Pendiente"].toDouble(), 7);
    EXPECT_EQ(rows(QStringLiteral("coba")).size(), 1);
}

// The member's receipt A1 and a customer's invoice receivable A1 (80,00, of which 30,00 were
// collected at the desk): deleting the member's from "Mantenimiento recibos" leaves the
// customer's 50,00 still owed with its collection and cash-book line; "Borrar recibos" of
// A1..A2 says what it leaves, and leaves it.
TEST_P(DeskDay, AMembersReceiptGoesAndACustomersReceivableOfTheSameNumberStays)
{
    addSocio(SocioDef{2, QStringLiteral("PEDRO EFECTIVO"), QStringLiteral("E")});
    addSocio(SocioDef{7, QStringLiteral("TIENDA CLIENTE"), QStringLiteral("E")});
    // Builds customer 7's invoice n. For factura(1, 80, 50) it also writes a pending of 50 and a
    // collection and cash line of 80 - 50 = 30.
    const auto factura = [&](double n, double total, double pendiente) {
        const QString fra = billing::descripcionFactura(QStringLiteral("A"), n);
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 7.0}, {"Nomcli", "TIENDA CLIENTE"},
                           {"Descripcion", fra}, {"Fechafra", QDate(2026, 3, 1)}, {"Total", total},
                           {"Pendiente", pendiente}});
        // An invoice still owed in full, like A2 (40 of 40), gets only its pena row.
        if (pendiente == total)
            return;
        addRow(dm().penda, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 7.0}, {"Nomcli", "TIENDA CLIENTE"},
                            {"Descripcion", fra}, {"Total", total}, {"Pendiente", pendiente}});
        addRow(dm().coba, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 7.0}, {"Concepto", fra},
                           {"Importe", total - pendiente}, {"Fecha", QDate(2026, 3, 5)}});
        addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", n}, {"Tipocta", "C"},
                            {"Cuenta", core::calculasubcuenta(7, dm().database())}, {"Debe", total - pendiente},
                            {"Fecha", QDate(2026, 3, 5)}});
    };
    factura(1, 80, 50); // written before the member's: read first by number
    // Member 2 gets receipts A1 and A2 of 30,00 each, in pena and in penda.
    for (double n : {1.0, 2.0})
        for (engine::Table *t : {dm().pena, dm().penda})
            addRow(t, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 2.0}, {"Nomcli", "PEDRO EFECTIVO"},
                       {"Descripcion", "CUOTA MARZO"}, {"Fechafra", QDate(2026, 3, 1)}, {"Total", 30.0},
                       {"Pendiente", 30.0}});
    factura(2, 40, 40);
    // Each row of the four tables is listed as "table number client". caixa has no Factura or
    // Cliente, so value() falls back to its Numero and Cuenta.
    const auto delCliente = [&] {
        QStringList out;
        for (const char *t : {"pena", "penda", "coba", "caixa"})
            for (const QVariantMap &r : rows(QString::fromLatin1(t)))
                out << QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(t), r.value(QStringLiteral("Factura"), r["Numero"]).toString(),
                                r.value(QStringLiteral("Cliente"), r["Cuenta"]).toString());
        return out;
    };
    const QString cuenta = core::calculasubcuenta(7, dm().database());
    // These are customer 7's rows, which must survive both deletions. The cash line is identified
    // by the subaccount calculasubcuenta gives for 7.
    const QStringList suyo{QStringLiteral("pena 1 7"), QStringLiteral("pena 2 7"), QStringLiteral("penda 1 7"),
                           QStringLiteral("coba 1 7"), QStringLiteral("caixa 1 ") + cuenta};

    menu(QStringLiteral("Mantenimiento recibos"));
    auto *brw = driver_->child<billing::Tbrwreci>();
    ASSERT_NE(brw, nullptr);
    auto *grid = brw->findChild<controls::DBGrid *>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(testutil::shownRows(grid->model()).size(), 4);
    ASSERT_TRUE(testutil::settle(brw)) << "the receipts' browse has the keyboard";
    EXPECT_TRUE(grid->hasFocus()) << "the grid has the keyboard";
    engine::Table *pena = dm().pena;
    // Down is pressed at most four times, once per shown row, until pena's current record is
    // member 2's A1. Customer 7's A1 shares the number and comes earlier.
    for (int i = 0; i < 4 && !(pena->field(QStringLiteral("Factura")).asFloat() == 1
                                && pena->field(QStringLiteral("Cliente")).asFloat() == 2);
         ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(pena->field(QStringLiteral("Nomcli")).asString(), QStringLiteral("PEDRO EFECTIVO"));
    ASSERT_EQ(pena->field(QStringLiteral("Factura")).asFloat(), 1);
    asker.answers = {controls::Button::Yes};
    // Minus deletes the grid's current record after one confirmation, answered with the queued
    // Yes.
    QTest::keyClick(grid, Qt::Key_Minus);
    EXPECT_EQ(asker.asked.size(), 1) << "the deletion is confirmed first";
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    QString todo;
    for (const QStringList &l : testutil::shownRows(grid->model()))
        todo += l.join(QLatin1Char('|')) + QLatin1Char('\n');
    EXPECT_EQ(todo.count(QStringLiteral("TIENDA CLIENTE")), 2) << todo.toStdString();
    EXPECT_EQ(todo.count(QStringLiteral("PEDRO EFECTIVO")), 1) << todo.toStdString();
    // What is expected now is the customer's rows plus member 2's A2, in pena and penda.
    QStringList antes = suyo;
    antes << QStringLiteral("pena 2 2") << QStringLiteral("penda 2 2");
    std::sort(antes.begin(), antes.end());
    QStringList ahora = delCliente();
    std::sort(ahora.begin(), ahora.end());
    EXPECT_EQ(ahora, antes) << "the customer's 50,00 are still owed, with the 30,00 collected";

    // The range: the member's A2 goes; what it leaves is said first.
    asker.asked.clear();
    asker.answers = {controls::Button::Yes};
    menu(QStringLiteral("Borrar recibos"), [&] {
        // No typed dialog is used. The range fields and the button are found by object name.
        QDialog *d = QApplication::activeModalWidget() ? qobject_cast<QDialog *>(QApplication::activeModalWidget())
                                                       : nullptr;
        ASSERT_NE(d, nullptr);
        testutil::typeInto(d->findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("1"));
        testutil::typeInto(d->findChild<QLineEdit *>(QStringLiteral("Edit2")), QStringLiteral("2"));
        testutil::clickOn(d->findChild<QPushButton *>(QStringLiteral("Button1")));
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
    ASSERT_EQ(asker.asked.size(), 1);
    // The first counts are member 2's A2 alone. The rest count what the customer keeps: A1 and A2
    // in pena, and one pending, collection and cash line for A1.
    EXPECT_EQ(asker.asked[0],
              QStringLiteral("Se van a borrar de la serie A, del 1 al 2: 1 recibos, 1 pendientes, 0 cobros y 0 apuntes "
                             "de caja. Los de facturas de clientes con esos números no se borran: quedan 2 recibos, "
                             "1 pendientes, 1 cobros y 1 apuntes de caja. ¿Continuar?"));
    ahora = delCliente();
    std::sort(ahora.begin(), ahora.end());
    QStringList esperado = suyo;
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(ahora, esperado);
    todo.clear();
    for (const QStringList &l : testutil::shownRows(grid->model()))
        todo += l.join(QLatin1Char('|')) + QLatin1Char('\n');
    EXPECT_EQ(todo.count(QStringLiteral("TIENDA CLIENTE")), 2) << todo.toStdString();
    // After the range deletion, only the customer's two rows stay in the browse.
    EXPECT_EQ(todo.count(QStringLiteral("PEDRO EFECTIVO")), 0) << todo.toStdString();
}

} // namespace

KESTROVA_ENGINES(DeskDay);
