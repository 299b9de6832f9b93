// The collection desk: collecting a pending member receipt (one booking), the balance
// pending over every member, the pending-entry dialog and the collections history.

#include "billing/cobros.h"
#include "billing/forms/cobabrw.h"
#include "billing/forms/penabrw.h"
#include "billing/forms/pendadlg.h"
#include "billing/forms/recidlg.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/screens.h"
#include "asker_meanwhile.h"
#include "screen_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <functional>

using billing::Tbrwcoba;
using billing::Tbrwpena;
using billing::Tdlgpenda;

namespace {

// Each test starts with members 7 (ANA PEÑA) and 8 (LUIS OCHO), both with way of payment "E",
// added in SetUp. The helpers add receipts with their entries, place the shared pending table on
// one entry, and book collections through billing::cobrarPendiente.
class Pending : public billingtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A skipped engine has no database to fill, so SetUp returns before adding any member.
        if (IsSkipped())
            return;
        addSocio(billingtest::SocioDef{7, QStringLiteral("ANA PEÑA"), QStringLiteral("E")});
        addSocio(billingtest::SocioDef{8, QStringLiteral("LUIS OCHO"), QStringLiteral("E")});
    }
    // A receipt of a member with its pending entry.
    void addRecibo(double factura, double socio, const QString &nombre, double total)
    {
        // Every receipt is written twice with the same Serie/Factura: one row in pena and its
        // pending entry in penda, both with Pendiente equal to Total. Only the entry carries
        // Descripcion/Descripcion1, which the desk test later expects in the collection's Concepto
        // and Concepto1.
        addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", factura}, {"Cliente", socio},
                           {"Nomcli", nombre}, {"Total", total}, {"Pendiente", total},
                           {"Fechafra", QDate(2026, 3, 1)}});
        addRow(dm().penda, {{"Serie", QStringLiteral("A")}, {"Factura", factura}, {"Cliente", socio},
                            {"Nomcli", nombre}, {"Total", total}, {"Pendiente", total},
                            {"Fechafra", QDate(2026, 3, 1)}, {"Descripcion", QStringLiteral("CUOTA MARZO")},
                            {"Descripcion1", QStringLiteral("MUSCULACION")}});
    }
    bool situar(double factura)
    {
        engine::Table *p = dm().penda;
        // The range is dropped first so that a member filter left by a browser does not hide the
        // entry from locate.
        p->cancelRange();
        return p->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), factura});
    }
    // A collection as a desk starts it, then booked.
    static void cobrarEn(core::Tdm1 &m, double factura, double importe, double fpago)
    {
        // Static and given a data module, so the same booking can run against another
        // workstation's Tdm1 inside enOtroPuesto. A failed ASSERT_TRUE returns from this void
        // helper before anything is appended.
        engine::Table *p = m.penda;
        p->cancelRange();
        ASSERT_TRUE(p->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), factura}));
        engine::Table *c = m.coba;
        // The collection row is filled the way the desk does it: member and receipt keys copied
        // from the located entry, then amount, the fixed date 2026-03-20 (checked later as the
        // cash line's Fecha) and the payment method.
        c->append();
        for (const char *f : {"Cliente", "Serie", "Factura"})
            c->field(QLatin1String(f)).setValue(p->field(QLatin1String(f)).value());
        c->field(QStringLiteral("Importe")).setValue(importe);
        c->field(QStringLiteral("Fecha")).setValue(QDate(2026, 3, 20));
        c->field(QStringLiteral("Fpago")).setValue(fpago);
        // The entry is taken from the current penda row and handed over together with the unposted
        // coba row. The lock test shows that when this throws, the coba row stays in Insert and
        // the same call can be made again.
        billing::cobrarPendiente(m, *c, billing::entradaCobro(*p));
    }
    void cobrar(double factura, double importe, double fpago) { cobrarEn(dm(), factura, importe, fpago); }
    QList<QVariantMap> where(const QString &dataset, const char *field, const QVariant &value)
    {
        // Returns the full rows of the named table whose field equals the value, in table order.
        // An empty list means no such row.
        QList<QVariantMap> out;
        for (const QVariantMap &r : rows(dataset))
            if (r.value(QString::fromLatin1(field)) == value)
                out << r;
        return out;
    }
};

} // namespace

TEST_P(Pending, CollectionLowersOrClearsTheEntryAndPaysTheReceipt)
{
    // The fields are: whether the entry survives, the pending amount expected on the entry and on
    // the receipt, and whether a cash-book line is written. Each receipt is 50.
    struct Case {
        double factura, importe, fpago;
        bool entradaQueda;
        double pendienteEntrada, pendienteRecibo;
        bool lineaCaja;
    } cases[] = {
        {101, 20, 1, true, 30, 50, true},       // part: the receipt is still owed
        {102, 50, 1, false, 0, 0, true},        // the whole amount
        {103, 60, 1, true, -10, 0, true},       // more: a credit stays on the entry
        {104, 20, 2, true, 30, 50, false},      // a method outside the cash desk
        {105, 49.999, 1, false, 0, 0, true},    // compared in cents: 50,00
        {106, 49.99, 1, true, 0.01, 50, true},  // one cent short
    };
    // All six receipts exist before any collection, so each collection has to touch only its own
    // entry among the others.
    for (const Case &c : cases)
        addRecibo(c.factura, 7, QStringLiteral("ANA PEÑA"), 50);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.factura);
        // Case 103: 60 against 50 leaves an entry at -10 and clears the receipt. Case 105: 49.999
        // rounds to 50.00, so the entry goes and the receipt is paid. Case 106: 49.99 leaves 0.01
        // on the entry, and the receipt stays at 50.
        cobrar(c.factura, c.importe, c.fpago);
        const auto entradas = where(QStringLiteral("penda"), "Factura", c.factura);
        ASSERT_EQ(entradas.size(), c.entradaQueda ? 1 : 0);
        if (c.entradaQueda)
            EXPECT_DOUBLE_EQ(entradas[0]["Pendiente"].toDouble(), c.pendienteEntrada);
        const auto recibo = where(QStringLiteral("pena"), "Factura", c.factura);
        ASSERT_EQ(recibo.size(), 1);
        EXPECT_EQ(recibo[0]["Pendiente"].toDouble(), c.pendienteRecibo);
        const auto cobros = where(QStringLiteral("coba"), "Factura", c.factura);
        ASSERT_EQ(cobros.size(), 1);
        // The stored amount is the rounded one: 49.999 is kept as 50.
        EXPECT_EQ(cobros[0]["Importe"].toDouble(), core::redondea(c.importe, 2));
        // Cash lines are found by Numero, which holds the receipt number. Case 104 (method 2) must
        // have none.
        const auto lineas = where(QStringLiteral("caixa"), "Numero", c.factura);
        ASSERT_EQ(lineas.size(), c.lineaCaja ? 1 : 0);
        if (c.lineaCaja) {
            EXPECT_EQ(lineas[0]["Concept"].toString(),
                      QStringLiteral("COBRO REC PEND A%1 ANA PEÑA").arg(qint64(c.factura)));
            EXPECT_EQ(lineas[0]["Debe"].toDouble(), core::redondea(c.importe, 2));
            // The account is 4300 followed by the member code padded to three digits: member 7
            // gives 430007.
            EXPECT_EQ(lineas[0]["Cuenta"].toString(), QStringLiteral("430007"));
            EXPECT_EQ(lineas[0]["Tipocta"].toString(), QStringLiteral("C"));
            EXPECT_EQ(lineas[0]["Tipo"].toString(), QStringLiteral("C"));
            EXPECT_EQ(lineas[0]["Serie"].toString(), QStringLiteral("A"));
            EXPECT_EQ(lineas[0]["Fecha"].toDate(), QDate(2026, 3, 20));
            EXPECT_EQ(lineas[0]["Fpago"].toDouble(), c.fpago);
        }
    }
}

TEST_P(Pending, ConceptIsCutToTheCashBookWidth)
{
    // The series is trimmed (" A" becomes "A") before series, number and name are joined.
    EXPECT_EQ(billing::conceptoCobro(QStringLiteral(" A"), 7, QStringLiteral("EVA")), QStringLiteral("COBRO REC PEND A7 EVA"));
    // A long name makes the concept longer than the cash book allows, and it is cut to exactly 40
    // characters.
    EXPECT_EQ(billing::conceptoCobro(QStringLiteral("A"), 123456, QStringLiteral("MARIA DE LAS MERCEDES FERNANDEZ")).size(), 40);
}

TEST_P(Pending, AnEntryLockedElsewhereStoresNothingAndALaterCollectionStoresItOnce)
{
    addRecibo(101, 7, QStringLiteral("ANA PEÑA"), 50);
    // another workstation (on SQLite another holder of this program's lock registry)
    std::unique_ptr<engine::Database> otro = connect();
    if (pg())
        otro->separateLockRegistry();
    engine::Table suya(*otro, QStringLiteral("pendientea.DB"));
    suya.open();
    ASSERT_TRUE(suya.locate({QStringLiteral("Factura")}, {101.0}));
    // Putting the row into edit on the other connection holds entry 101 for the rest of the first
    // attempt.
    suya.edit(); // another workstation holds the entry

    // The locked entry makes the booking throw DbError. Nothing is written: no collection, no cash
    // line, and the entry stays at 50.
    EXPECT_THROW(cobrar(101, 20, 1), engine::DbError);
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty());
    EXPECT_EQ(where(QStringLiteral("penda"), "Factura", 101.0)[0]["Pendiente"].toDouble(), 50);
    engine::Table *c = dm().coba;
    // The typed collection survives the failure in Insert, and penda still stands on 101, so the
    // desk can retry without retyping.
    EXPECT_EQ(c->state(), engine::State::Insert) << "the collection typed is still there";
    EXPECT_EQ(c->field(QStringLiteral("Importe")).asFloat(), 20);
    EXPECT_EQ(dm().penda->field(QStringLiteral("Factura")).asFloat(), 101);

    // Once the lock is released, retrying the very same row books once: one collection, one cash
    // line, and 50 - 20 = 30 left pending.
    suya.cancel();
    billing::cobrarPendiente(dm(), *c, billing::entradaCobro(*dm().penda)); // OK again
    EXPECT_EQ(rows(QStringLiteral("coba")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), 1);
    EXPECT_EQ(where(QStringLiteral("penda"), "Factura", 101.0)[0]["Pendiente"].toDouble(), 30);
}

TEST_P(Pending, BalanceSumsEveryMemberWhileTheGridShowsOne)
{
    addRecibo(101, 7, QStringLiteral("ANA PEÑA"), 50);
    addRecibo(102, 8, QStringLiteral("LUIS OCHO"), 1200.5);
    ASSERT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwpena")));
    core::abrirventana(QStringLiteral("Tbrwpena"), false);
    auto *w = window<Tbrwpena>();
    ASSERT_NE(w, nullptr);
    // The balance is the pending total of every member, shown with Spanish separators: 50 +
    // 1200.50 = "1.250,50".
    EXPECT_EQ(w->saldo->text(), QStringLiteral("1.250,50"));
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 2);
    w->codcli->setText(QStringLiteral("7"));
    // Member 7 narrows the grid to one row, but the balance still covers both members.
    EXPECT_TRUE(w->codcliExit());
    EXPECT_EQ(w->nomcli->text(), QStringLiteral("ANA PEÑA"));
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 1);
    EXPECT_EQ(w->saldo->text(), QStringLiteral("1.250,50"));

    w->codcli->setText(QStringLiteral("99"));
    // An unknown code is refused with "Socio no existe". Code 0 means every member and brings both
    // rows back.
    EXPECT_FALSE(w->codcliExit());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Socio no existe")});
    w->codcli->setText(QStringLiteral("0"));
    EXPECT_TRUE(w->codcliExit());
    EXPECT_EQ(w->nomcli->text(), QStringLiteral("TODOS LOS SOCIOS"));
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 2);

    w->close();
    // Closing the browser must drop the member range it set on the shared penda table.
    EXPECT_FALSE(dm().penda->hasRange());
}

TEST_P(Pending, CollectingFromTheDeskShowsTheCollectionPage)
{
    addRecibo(101, 7, QStringLiteral("ANA PEÑA"), 50);
    addRecibo(102, 8, QStringLiteral("LUIS OCHO"), 25);
    core::abrirventana(QStringLiteral("Tbrwpena"), false);
    auto *w = window<Tbrwpena>();
    ASSERT_NE(w, nullptr);
    // The entry to collect is the current penda row when cobrarClick runs.
    ASSERT_TRUE(situar(101));
    // The callback runs while the modal dialog is open, and cobrarClick returns only after the
    // dialog closes.
    onNextModal<Tdlgpenda>([&](Tdlgpenda *d) {
        EXPECT_EQ(d->pc->currentWidget(), d->p2);
        EXPECT_FALSE(d->pc->tabBar()->isVisible());
        // Collecting opens on page p2 with the tabs hidden, proposes the whole pending 50 and
        // today's date.
        EXPECT_EQ(d->cobro()->field(QStringLiteral("Importe")).asFloat(), 50) << "the amount pending";
        EXPECT_EQ(d->vfechacob->date(), QDate::currentDate());
        teclear(d->cfpago, QStringLiteral("99"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        // Payment method 99 does not exist, so Accepted is refused: the dialog stays open and one
        // message is shown.
        EXPECT_TRUE(d->isVisible()) << "an unknown payment method books nothing";
        teclear(d->cfpago, QStringLiteral("1"));
        teclear(d->vimporte, QStringLiteral("20"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        EXPECT_FALSE(d->isVisible());
    });
    w->cobrarClick();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Forma de pago no existe")});
    // After 20 is collected on 101, the balance is 30 + 25 = "55,00".
    EXPECT_EQ(w->saldo->text(), QStringLiteral("55,00"));
    const auto cobros = rows(QStringLiteral("coba"));
    ASSERT_EQ(cobros.size(), 1);
    // The collection takes its concepts from the entry's descriptions.
    EXPECT_EQ(cobros[0]["Concepto"].toString(), QStringLiteral("CUOTA MARZO"));
    EXPECT_EQ(cobros[0]["Concepto1"].toString(), QStringLiteral("MUSCULACION"));
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), 1);
}

TEST_P(Pending, NewEntryTakesTheMemberTypedAndItsTotalAsPending)
{
    core::abrirventana(QStringLiteral("Tbrwpena"), false);
    auto *w = window<Tbrwpena>();
    ASSERT_NE(w, nullptr);
    onNextModal<Tdlgpenda>([&](Tdlgpenda *d) {
        EXPECT_EQ(d->pc->currentWidget(), d->p1);
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        EXPECT_TRUE(d->isVisible()) << "member 0 does not exist";
        EXPECT_EQ(dm().penda->field(QStringLiteral("Nomcli")).asString(), QStringLiteral("TODOS LOS SOCIOS"));
        EXPECT_EQ(dm().penda->field(QStringLiteral("Fechafra")).asDate(), QDate::currentDate());
        teclear(d->vcliente, QStringLiteral("77"));
        // Each failed lookup shows "Socio no existe". That message plus the one from the refused
        // Accepted make the two in asker.told.
        EXPECT_FALSE(d->checkLookup(d->vcliente));
        teclear(d->vcliente, QStringLiteral("8"));
        EXPECT_TRUE(d->checkLookup(d->vcliente));
        EXPECT_EQ(dm().penda->field(QStringLiteral("Nomcli")).asString(), QStringLiteral("LUIS OCHO"));
        teclear(d->vtotal, QStringLiteral("30"));
        d->vtotalExit();
        // Leaving the total with nothing pending copies it: a total of 30 gives Pendiente 30.
        EXPECT_EQ(dm().penda->field(QStringLiteral("Pendiente")).asFloat(), 30);
        teclear(d->vpendiente, QStringLiteral("12"));
        teclear(d->vtotal, QStringLiteral("40"));
        d->vtotalExit();
        // Once 12 is typed as pending, a new total of 40 leaves it at 12.
        EXPECT_EQ(dm().penda->field(QStringLiteral("Pendiente")).asFloat(), 12) << "something pending stays";
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
    });
    w->nuevoClick();
    EXPECT_EQ(asker.told, (QStringList{QStringLiteral("Socio no existe"), QStringLiteral("Socio no existe")}));
    const auto entradas = rows(QStringLiteral("penda"));
    ASSERT_EQ(entradas.size(), 1);
    EXPECT_EQ(entradas[0]["Cliente"].toDouble(), 8);
    // The only entry is member 8's with 12 pending, so the balance is "12,00".
    EXPECT_EQ(w->saldo->text(), QStringLiteral("12,00"));
}

TEST_P(Pending, DeletingAnEntryLeavesItsReceiptAndHistoryListsOneMember)
{
    addRecibo(101, 7, QStringLiteral("ANA PEÑA"), 50);
    addRecibo(102, 8, QStringLiteral("LUIS OCHO"), 25);
    addRecibo(103, 7, QStringLiteral("ANA PEÑA"), 40);
    // Method 2 writes no cash lines, so caixa stays empty in this test.
    cobrar(101, 10, 2);
    cobrar(102, 5, 2);
    cobrar(103, 15, 2);
    core::abrirventana(QStringLiteral("Tbrwpena"), false);
    auto *w = window<Tbrwpena>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(situar(103));
    // The history opens for the member of the current entry (103, member 7) and lists only that
    // member's collections: 101 and 103.
    w->cobrosClick();
    auto *h = window<Tbrwcoba>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Edit1->text(), QStringLiteral("ANA PEÑA"));
    EXPECT_EQ(h->DBGrid1->model()->rowCount(), 2) << "the member's collections only";
    dm().coba->last();
    // Receipt printing from the history places alumnos on member 7 and writes nothing to the cash
    // book.
    h->ireciboClick();
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 7);
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty()) << "nothing printed, nothing written";
    asker.answers << controls::Button::Yes;
    // The queued Yes confirms deleting the last listed collection, leaving two of three.
    h->borrarClick();
    EXPECT_EQ(rows(QStringLiteral("coba")).size(), 2);
    h->close();
    // Closing the history must drop its member range on the shared coba table.
    EXPECT_FALSE(dm().coba->hasRange());

    ASSERT_TRUE(situar(102));
    asker.answers << controls::Button::Yes;
    // Deleting entry 102 removes only the entry: its receipt keeps 25 pending and its collection
    // of 5 stays.
    w->borrarClick();
    EXPECT_TRUE(where(QStringLiteral("penda"), "Factura", 102.0).isEmpty());
    EXPECT_EQ(where(QStringLiteral("pena"), "Factura", 102.0)[0]["Pendiente"].toDouble(), 25);
    EXPECT_EQ(where(QStringLiteral("coba"), "Factura", 102.0).size(), 1);
}

TEST_P(Pending, AReceiptSavedUnpaidAfterACollectionOwesOnlyWhatIsLeft)
{
    addRecibo(300, 7, QStringLiteral("ANA PEÑA"), 50);
    // Saves receipt 300 again in its dialog with "Pagado" unticked, as the receipts browser
    // opens it ("Pagado" ticked only when nothing is pending); the pending amount the
    // dialog showed.
    auto guardarSinPagar = [&](bool abrePagado) {
        engine::Table *pena = dm().pena;
        pena->cancelRange();
        EXPECT_TRUE(pena->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 300.0}));
        pena->edit();
        // The dialog works on the pena row left in edit just above.
        billing::Tdlgreci dlg;
        dlg.show();
        EXPECT_EQ(dlg.vpagado->isChecked(), abrePagado);
        if (dlg.vpagado->isChecked())
            QTest::mouseClick(dlg.vpagado, Qt::LeftButton, {}, QPoint(5, dlg.vpagado->height() / 2));
        EXPECT_FALSE(dlg.vpagado->isChecked());
        // This is the pending amount after unticking, the figure the dialog shows.
        const double mostrado = pena->field(QStringLiteral("Pendiente")).asFloat();
        QTest::mouseClick(dlg.aceptar(), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        return mostrado;
    };
    auto debe = [&] {
        double sum = 0;
        for (const QVariantMap &r : where(QStringLiteral("penda"), "Factura", 300.0))
            sum += r["Pendiente"].toDouble();
        return sum;
    };

    cobrar(300, 20, 1); // part collected at the desk
    // After 20 is collected, the dialog opens unticked, shows 30 and saves one entry of 30 rather
    // than a new one of 50. The receipt also shows 30.
    EXPECT_EQ(guardarSinPagar(false), 30);
    EXPECT_EQ(debe(), 30) << "the 20 collected are not owed again";
    ASSERT_EQ(where(QStringLiteral("penda"), "Factura", 300.0).size(), 1);
    EXPECT_EQ(where(QStringLiteral("pena"), "Factura", 300.0)[0]["Pendiente"].toDouble(), 30);

    cobrar(300, 30, 1); // the rest
    EXPECT_EQ(debe(), 0);
    // Once all 50 is collected, the dialog opens ticked and shows 0. Saving it unpaid brings back
    // no pending amount.
    EXPECT_EQ(guardarSinPagar(true), 0);
    EXPECT_EQ(debe(), 0) << "a receipt collected in full owes nothing when saved again";
    EXPECT_EQ(where(QStringLiteral("pena"), "Factura", 300.0)[0]["Pendiente"].toDouble(), 0);

    // Saved as paid after that, the cash book still holds the 50 collected once.
    engine::Table *pena = dm().pena;
    ASSERT_TRUE(pena->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 300.0}));
    pena->edit();
    {
        billing::Tdlgreci dlg;
        dlg.show();
        ASSERT_TRUE(dlg.vpagado->isChecked());
        // The dialog is closed and destroyed at the end of this block, before the cash book is
        // read.
        QTest::mouseClick(dlg.aceptar(), Qt::LeftButton);
    }
    double caja = 0;
    for (const QVariantMap &r : where(QStringLiteral("caixa"), "Numero", 300.0))
        caja += r["Debe"].toDouble();
    // Saving as paid writes no extra cash line: 20 + 30 = 50, booked once.
    EXPECT_EQ(caja, 50);
    EXPECT_EQ(debe(), 0);
}

// Another workstation collects receipt 105, or gives its entry another receipt, while this
// desk's dialog is collecting it, and the desk's list then stands on the next entry (106,
// another member). Every Aceptar is refused and books nothing: 105 is not charged again,
// and 106 is neither charged nor deleted.
TEST_P(Pending, ARefusedCollectionStaysTiedToItsEntryWhenTheListMovesOn)
{
    struct Caso {
        const char *nombre;
        // The other workstation books against its own data module.
        std::function<void(core::Tdm1 &otra)> antes; // what the other workstation books
        int cobros105;                               // collections of 105 after it
        const char *motivo;
    };
    // In the first case, 105 is collected in full elsewhere (one collection, one cash line,
    // receipt at 0). In the second, its entry is moved to receipt 107, so 105 gets no collection.
    const Caso casos[] = {
        {"collected elsewhere", [](core::Tdm1 &otra) { cobrarEn(otra, 105, 50, 1); }, 1, "ya no está pendiente"},
        {"given another receipt elsewhere",
         [](core::Tdm1 &otra) {
             engine::Table *p = otra.penda;
             ASSERT_TRUE(p->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 105.0}));
             p->edit();
             p->field(QStringLiteral("Factura")).setValue(107.0);
             p->post();
         },
         0, "ahora es del recibo A 107"},
    };
    addRecibo(105, 7, QStringLiteral("ANA PEÑA"), 50);
    addRecibo(106, 8, QStringLiteral("LUIS OCHO"), 50);
    core::abrirventana(QStringLiteral("Tbrwpena"), false);
    auto *w = window<Tbrwpena>();
    ASSERT_NE(w, nullptr);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        asker.told.clear();
        ASSERT_TRUE(situar(105));
        int intentos = 0;
        onNextModal<Tdlgpenda>([&](Tdlgpenda *d) {
            // The other workstation's booking runs while this desk's dialog is already open on
            // 105.
            enOtroPuesto(c.antes);
            // the desk's list moves on to the next entry
            dm().penda->refresh();
            ASSERT_TRUE(situar(106));
            teclear(d->cfpago, QStringLiteral("1"));
            // Both Accepted attempts are refused. Each gives a message naming receipt A 105 of
            // member 7, never 106.
            for (int i = 0; i < 2; ++i) {
                static_cast<QDialog *>(d)->done(QDialog::Accepted);
                EXPECT_TRUE(d->isVisible()) << "attempt " << i;
                ++intentos;
            }
            // Yes is queued for the reject, which must leave coba back in Browse with nothing
            // inserted.
            asker.answers << controls::Button::Yes;
            static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
        w->cobrarClick();
        EXPECT_EQ(intentos, 2);
        ASSERT_EQ(asker.told.size(), 2);
        for (const QString &m : asker.told) {
            EXPECT_TRUE(m.contains(QStringLiteral("El recibo A 105 del socio 7 (ANA PEÑA) "))) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.motivo))) << m.toStdString();
        }
        EXPECT_EQ(where(QStringLiteral("coba"), "Factura", 105.0).size(), c.cobros105);
        EXPECT_TRUE(where(QStringLiteral("coba"), "Factura", 106.0).isEmpty()) << "106 charged";
        EXPECT_TRUE(where(QStringLiteral("coba"), "Factura", 107.0).isEmpty());
        // Cash lines exist only for the collection made elsewhere.
        EXPECT_EQ(rows(QStringLiteral("caixa")).size(), c.cobros105);
        const auto entrada106 = where(QStringLiteral("penda"), "Factura", 106.0);
        ASSERT_EQ(entrada106.size(), 1) << "106's entry deleted";
        EXPECT_EQ(entrada106[0]["Pendiente"].toDouble(), 50);
        EXPECT_EQ(entrada106[0]["Cliente"].toDouble(), 8);
        EXPECT_EQ(where(QStringLiteral("pena"), "Factura", 106.0)[0]["Pendiente"].toDouble(), 50);
        EXPECT_EQ(where(QStringLiteral("pena"), "Factura", 105.0)[0]["Pendiente"].toDouble(), c.cobros105 ? 0 : 50);
        EXPECT_EQ(dm().coba->state(), engine::State::Browse);

        // back to the two entries for the next case
        for (const char *t : {"coba", "caixa", "penda", "pena"}) {
            auto tabla = dm().ownTable(QString::fromLatin1(t));
            tabla->open();
            for (tabla->first(); !tabla->eof();)
                tabla->remove();
        }
        addRecibo(105, 7, QStringLiteral("ANA PEÑA"), 50);
        addRecibo(106, 8, QStringLiteral("LUIS OCHO"), 50);
        for (engine::Table *t : {dm().penda, dm().pena, dm().coba, dm().caixa})
            t->refresh();
    }
}

// The desk confirms the deletion of entry 105 while another workstation collects it, and
// the list then stands on 106: the deletion deletes 105 or nothing, never 106.
TEST_P(Pending, ADeletionConfirmedAfterTheListMovedDeletesOnlyTheEntryChosen)
{
    addRecibo(105, 7, QStringLiteral("ANA PEÑA"), 50);
    addRecibo(106, 8, QStringLiteral("LUIS OCHO"), 25);
    core::abrirventana(QStringLiteral("Tbrwpena"), false);
    auto *w = window<Tbrwpena>();
    ASSERT_NE(w, nullptr);
    for (bool otraMesa : {true, false}) {
        SCOPED_TRACE(otraMesa ? "collected elsewhere meanwhile" : "nothing meanwhile");
        ASSERT_TRUE(situar(105));
        {
            // The scoped asker answers the deletion question with Yes. Its mientras callback, when
            // set, is where the other workstation collects 105 and the desk's list moves to 106.
            testutil::AskerMientras a;
            a.answers << controls::Button::Yes;
            if (otraMesa)
                a.mientras = [&] {
                    enOtroPuesto([](core::Tdm1 &otra) { cobrarEn(otra, 105, 50, 2); });
                    dm().penda->refresh();
                    ASSERT_EQ(dm().penda->field(QStringLiteral("Factura")).asFloat(), 106);
                };
            w->borrarClick();
            EXPECT_EQ(a.asked.size(), 1);
            // When 105 was collected elsewhere, the deletion reports the row as deleted or changed
            // and deletes nothing, not 106.
            EXPECT_EQ(a.told, otraMesa ? QStringList{QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")}
                                       : QStringList{});
        }
        // The fixture's asker is put back as the instance once the scoped one has gone.
        controls::Asker::setInstance(&asker);
        EXPECT_TRUE(where(QStringLiteral("penda"), "Factura", 105.0).isEmpty());
        const auto entrada106 = where(QStringLiteral("penda"), "Factura", 106.0);
        ASSERT_EQ(entrada106.size(), 1) << "106 deleted";
        EXPECT_EQ(entrada106[0]["Pendiente"].toDouble(), 25);
        // Entry 105 is restored without its receipt for the next pass, which deletes it with
        // nothing meanwhile.
        addRow(dm().penda, {{"Serie", QStringLiteral("A")}, {"Factura", 105.0}, {"Cliente", 7.0},
                            {"Nomcli", QStringLiteral("ANA PEÑA")}, {"Total", 50.0}, {"Pendiente", 50.0}});
    }
}

KESTROVA_ENGINES(Pending);
