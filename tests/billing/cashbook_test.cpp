// The cash book: the account check of a line, the accounting-state toggle, the one-day
// browse window and the line dialog.

#include "billing/caja.h"
#include "billing/forms/caixabrw.h"
#include "billing/forms/caixadlg.h"
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "platform/settingsfiles.h"
#include "asker_meanwhile.h"
#include "screen_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>

using billing::CuentaCaja;
using billing::Tbrwcaixa;
using billing::Tdlgcaixa;

namespace {

// Every test has two cash-paying members, 2 and 12, and two ledger accounts, 570000 and 629000.
// Only these make the accounts in the checks below valid.
class CashBook : public billingtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (IsSkipped())
            return;
        // Member codes 2 and 12 give the sub-accounts 430002 and 430012 used below. 430099 matches
        // no member.
        addSocio(billingtest::SocioDef{2, QStringLiteral("ANA PEÑA"), QStringLiteral("E")});
        addSocio(billingtest::SocioDef{12, QStringLiteral("LUIS DOCE"), QStringLiteral("E")});
        addRow(dm().cta, {{"CODIGO", QStringLiteral("570000")}, {"NOMBRE", QStringLiteral("CAJA")}});
        addRow(dm().cta, {{"CODIGO", QStringLiteral("629000")}, {"NOMBRE", QStringLiteral("ALQUILERES")}});
    }
    // A line stored on a day, as another screen writes it.
    void addLinea(const QDate &dia, const QString &concepto, double debe, const QString &contabil = QString())
    {
        auto t = dm().ownTable(QStringLiteral("caixa"));
        t->open();
        t->append();
        t->field(QStringLiteral("Fecha")).setValue(dia);
        t->field(QStringLiteral("Concept")).setValue(concepto);
        t->field(QStringLiteral("Debe")).setValue(debe);
        t->field(QStringLiteral("Tipocta")).setValue(QStringLiteral("O"));
        t->field(QStringLiteral("Fpago")).setValue(1.0);
        t->field(QStringLiteral("Contabil")).setValue(contabil);
        t->post();
        dm().caixa->refresh();
    }
    // Opens the screen by its registered name and returns the window found. The result may be
    // null, and callers assert it is not.
    Tbrwcaixa *abrir()
    {
        core::abrirventana(QStringLiteral("Tbrwcaixa"), false);
        return window<Tbrwcaixa>();
    }
    // Walks the shared caixa, which the window limits to its day. It then goes back to the first
    // row so that the current row is the day's first line again.
    QStringList conceptosMostrados()
    {
        QStringList out;
        engine::Table *t = dm().caixa;
        for (t->first(); !t->eof(); t->next())
            out << t->field(QStringLiteral("Concept")).asString();
        t->first();
        return out;
    }
    QString campo(const char *name) { return dm().caixa->field(QString::fromLatin1(name)).asString(); }
};

} // namespace

// A kind O line needs an existing ledger account or none. Kinds C and A need the sub-account of an
// existing member, so an empty or unknown account is refused.
TEST_P(CashBook, AccountOfALineIsCheckedByItsKind)
{
    struct Case {
        const char *tipocta, *cuenta;
        CuentaCaja expected;
    } cases[] = {
        {"O", "570000", CuentaCaja::Valida},
        {"O", "999999", CuentaCaja::CuentaNoValida},
        {"O", "430002", CuentaCaja::CuentaNoValida}, // a member's sub-account is no ledger account
        {"O", "", CuentaCaja::Valida},
        {"C", "430002", CuentaCaja::Valida},
        {"C", "430012", CuentaCaja::Valida},
        {"C", "430099", CuentaCaja::ClienteNoValido},
        {"C", "", CuentaCaja::ClienteNoValido},
        {"C", "570000", CuentaCaja::ClienteNoValido}, // "0000": member 0
        {"C", "43ABCD", CuentaCaja::ClienteNoValido},
        {"A", "430002", CuentaCaja::Valida}, // written by the receipt dialog and the remittance
        {"A", "430099", CuentaCaja::ClienteNoValido},
        {"A", "570000", CuentaCaja::ClienteNoValido},
    };
    // comprobarCuenta reads the test database directly, so the cases do not need the window.
    for (const Case &c : cases)
        EXPECT_EQ(billing::comprobarCuenta(*db_, QString::fromLatin1(c.tipocta), QString::fromLatin1(c.cuenta)),
                  c.expected)
            << c.tipocta << " " << c.cuenta;
    EXPECT_EQ(billing::mensajeCuenta(CuentaCaja::CuentaNoValida), QStringLiteral("Cuenta no válida"));
    EXPECT_EQ(billing::mensajeCuenta(CuentaCaja::ClienteNoValido), QStringLiteral("Cliente no válido"));
}

// The lines fall on three days, and the window opens on today with only today's two lines.
// Changing the date limits the table to the new day and stands on its first line. Closing the
// window lifts the limit.
TEST_P(CashBook, WindowShowsOneDayAndItsRangeGoesWithIt)
{
    const QDate hoy = QDate::currentDate();
    addLinea(hoy.addDays(-1), QStringLiteral("AYER"), 10);
    addLinea(hoy, QStringLiteral("HOY 1"), 20);
    addLinea(hoy, QStringLiteral("HOY 2"), 30);
    addLinea(hoy.addDays(1), QStringLiteral("MAÑANA"), 40);
    ASSERT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwcaixa")));
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mfecha->date(), hoy);
    EXPECT_EQ(conceptosMostrados(), (QStringList{QStringLiteral("HOY 1"), QStringLiteral("HOY 2")}));
    w->mfecha->setDate(hoy.addDays(-1));
    EXPECT_EQ(conceptosMostrados(), QStringList{QStringLiteral("AYER")});
    EXPECT_EQ(campo("Concept"), QStringLiteral("AYER")) << "on the day's first line";

    w->close();
    EXPECT_FALSE(dm().caixa->hasRange()) << "the other screens find the whole cash book";
}

// The first dialog is rejected so that the defaults can be read while nothing is stored. The
// second dialog is filled in and accepted.
TEST_P(CashBook, NewLineTakesTheChosenDayAKindOAndCash)
{
    const QDate dia = QDate::currentDate().addDays(-3);
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    w->mfecha->setDate(dia);
    QVariantMap visto;
    bool tipoctaMarcado = false;
    // The handler is set before nuevoClick, which opens the dialog. It reads the row the dialog
    // edits from the shared caixa.
    onNextModal<Tdlgcaixa>([&](Tdlgcaixa *d) {
        for (const char *f : {"Fecha", "Tipocta", "Cuenta", "Fpago"})
            visto[QString::fromLatin1(f)] = dm().caixa->field(QString::fromLatin1(f)).value();
        tipoctaMarcado = d->tipocta->isChecked();
        EXPECT_FALSE(d->fecha->isEnabled());
        d->reject();
    });
    w->nuevoClick();
    EXPECT_EQ(visto["Fecha"].toDate(), dia);
    EXPECT_EQ(visto["Tipocta"].toString(), QStringLiteral("O"));
    EXPECT_TRUE(visto["Cuenta"].toString().isEmpty());
    EXPECT_EQ(visto["Fpago"].toDouble(), 1);
    EXPECT_TRUE(tipoctaMarcado);
    // Cancelling the dialog leaves the new row unstored.
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty()) << "cancelled: nothing stored";

    onNextModal<Tdlgcaixa>([&](Tdlgcaixa *d) {
        teclear(d->concepto, QStringLiteral("ALQUILER"));
        teclear(d->Haber, QStringLiteral("300"));
        teclear(d->cuenta, QStringLiteral("629000"));
        // The account is a ledger account, so the line is stored, and nomcta shows that account's
        // name from cta.
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
    });
    w->nuevoClick();
    const QList<QVariantMap> lineas = rows(QStringLiteral("caixa"));
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(lineas[0]["Fecha"].toDate(), dia);
    EXPECT_EQ(lineas[0]["Haber"].toDouble(), 300);
    EXPECT_EQ(lineas[0]["Cuenta"].toString(), QStringLiteral("629000"));
    EXPECT_EQ(campo("nomcta"), QStringLiteral("ALQUILERES"));
}

// The amount columns are exclusive. A non-zero Debe zeroes Haber and disables it, a zero Debe
// enables it again, and HaberExit does the same the other way round.
TEST_P(CashBook, AnAmountInOneColumnBlanksAndLocksTheOther)
{
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    onNextModal<Tdlgcaixa>([&](Tdlgcaixa *d) {
        teclear(d->Haber, QStringLiteral("7"));
        teclear(d->debe, QStringLiteral("25"));
        d->debeExit();
        EXPECT_EQ(dm().caixa->field(QStringLiteral("Haber")).asFloat(), 0);
        EXPECT_FALSE(d->Haber->isEnabled());
        teclear(d->debe, QStringLiteral("0"));
        d->debeExit();
        EXPECT_TRUE(d->Haber->isEnabled());
        teclear(d->Haber, QStringLiteral("12"));
        d->HaberExit();
        EXPECT_FALSE(d->debe->isEnabled());
        EXPECT_EQ(dm().caixa->field(QStringLiteral("Debe")).asFloat(), 0);
        d->reject();
    });
    w->nuevoClick();
}

// Clearing the checkbox switches the kind to C, and picking member 12 gives 430012 with his name.
// Ticking it again makes that account invalid, so cuentaExit fails and tells "Cuenta no válida"
// once.
TEST_P(CashBook, PickedMemberBecomesTheSubAccountAndALedgerPickTheCode)
{
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    onNextModal<Tdlgcaixa>([&](Tdlgcaixa *d) {
        d->tipocta->click(); // cleared: a member's sub-account
        EXPECT_EQ(campo("Tipocta"), QStringLiteral("C"));
        core::selporcodigo = true;
        onNextModal<core::Twndbrowers>([&](core::Twndbrowers *picker) {
            // The picker takes whatever row the shared alumnos stands on when the double click
            // fires. That is why the member is located first.
            dm().alumnos->locate(QStringLiteral("Codigo"), 12.0);
            picker->DBGrid1DblClick();
        });
        d->bccliClick();
        EXPECT_EQ(campo("Cuenta"), QStringLiteral("430012"));
        EXPECT_EQ(campo("nomcta"), QStringLiteral("LUIS DOCE"));
        EXPECT_TRUE(d->cuentaExit());

        d->tipocta->click(); // ticked again: a ledger account
        EXPECT_EQ(campo("Tipocta"), QStringLiteral("O"));
        EXPECT_FALSE(d->cuentaExit()) << "a member's sub-account is no ledger account";
        onNextModal<core::Twndbrowers>([&](core::Twndbrowers *picker) {
            // Typing "629" as the key positions the ledger picker on 629000 before the double
            // click.
            picker->claveChange(QStringLiteral("629"));
            picker->DBGrid1DblClick();
        });
        d->bccliClick();
        EXPECT_EQ(campo("Cuenta"), QStringLiteral("629000"));
        EXPECT_EQ(campo("nomcta"), QStringLiteral("ALQUILERES"));
        d->reject();
    });
    w->nuevoClick();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Cuenta no válida")});
}

// Accepting is refused while the account or payment method is invalid. The dialog stays visible,
// the row stays in Insert, and each refusal tells one message. Payment method 2 is then accepted.
TEST_P(CashBook, BadAccountOrPaymentMethodKeepsTheDialogOpenWithNothingStored)
{
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    onNextModal<Tdlgcaixa>([&](Tdlgcaixa *d) {
        teclear(d->debe, QStringLiteral("10"));
        teclear(d->cuenta, QStringLiteral("999999"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        EXPECT_TRUE(d->isVisible());
        teclear(d->cuenta, QStringLiteral("570000"));
        teclear(d->fpago, QStringLiteral("99"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dm().caixa->state(), engine::State::Insert);
        teclear(d->fpago, QStringLiteral("2"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        EXPECT_FALSE(d->isVisible());
    });
    w->nuevoClick();
    EXPECT_EQ(asker.told, (QStringList{QStringLiteral("Cuenta no válida"), QStringLiteral("Forma de pago no válida")}));
    const QList<QVariantMap> lineas = rows(QStringLiteral("caixa"));
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(lineas[0]["Fpago"].toDouble(), 2);
}

// The line has kind A, as the receipt dialog writes it. The checkbox shows it as a member's
// account and the name comes from member 2. Editing only the concept keeps kind A and tells
// nothing.
TEST_P(CashBook, LineOfAReceiptKeepsItsKindAndIsNamedFromTheMember)
{
    // Written by the receipt dialog: kind "A", a member's sub-account.
    auto t = dm().ownTable(QStringLiteral("caixa"));
    t->open();
    t->append();
    t->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    t->field(QStringLiteral("Concept")).setValue(QStringLiteral("COB REC Nº A101 ANA PEÑA"));
    t->field(QStringLiteral("Debe")).setValue(50.0);
    t->field(QStringLiteral("Cuenta")).setValue(QStringLiteral("430002"));
    t->field(QStringLiteral("Tipocta")).setValue(QStringLiteral("A"));
    t->field(QStringLiteral("Fpago")).setValue(1.0);
    t->post();
    dm().caixa->refresh();
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    onNextModal<Tdlgcaixa>([&](Tdlgcaixa *d) {
        EXPECT_FALSE(d->tipocta->isChecked());
        EXPECT_EQ(d->nomcta->text(), QStringLiteral("ANA PEÑA"));
        teclear(d->concepto, QStringLiteral("COBRO"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
    });
    w->editarClick();
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    const QList<QVariantMap> lineas = rows(QStringLiteral("caixa"));
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(lineas[0]["Tipocta"].toString(), QStringLiteral("A"));
    EXPECT_EQ(lineas[0]["Concept"].toString(), QStringLiteral("COBRO"));
}

// The accounting state goes from empty to S, then to N, then back to S. Deletion asks first: No
// keeps the line and Yes removes it. On the empty day, toggling and editing leave caixa in Browse.
TEST_P(CashBook, AccountingStateTogglesAndDeletionAsksFirst)
{
    addLinea(QDate::currentDate(), QStringLiteral("SIN ESTADO"), 10);
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    for (const char *expected : {"S", "N", "S"}) {
        w->bestadoClick();
        EXPECT_EQ(rows(QStringLiteral("caixa"))[0]["Contabil"].toString(), QString::fromLatin1(expected));
    }
    asker.answers << controls::Button::No;
    w->borrarClick();
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), 1);
    asker.answers << controls::Button::Yes;
    w->borrarClick();
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty());
    w->bestadoClick(); // an empty day: nothing to change
    w->editarClick();
    EXPECT_EQ(dm().caixa->state(), engine::State::Browse);
}

// The person confirms deleting the first line of the day while another workstation deletes
// it, and the window then stands on the second: the second line stays.
TEST_P(CashBook, ADeletionConfirmedAfterTheWindowMovedDeletesNoOtherLine)
{
    addLinea(QDate::currentDate(), QStringLiteral("PRIMERA"), 10);
    addLinea(QDate::currentDate(), QStringLiteral("SEGUNDA"), 20);
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    dm().caixa->first();
    ASSERT_EQ(campo("Concept"), QStringLiteral("PRIMERA"));
    {
        // While the question is on screen, another workstation deletes PRIMERA, and the refreshed
        // window stands on SEGUNDA. A Yes must then refuse with a message rather than delete
        // SEGUNDA.
        testutil::AskerMientras a;
        a.answers << controls::Button::Yes;
        a.mientras = [&] {
            deleteElsewhere(QStringLiteral("caixa"), {QStringLiteral("Concept")}, {QStringLiteral("PRIMERA")});
            dm().caixa->refresh();
            ASSERT_EQ(campo("Concept"), QStringLiteral("SEGUNDA"));
        };
        w->borrarClick();
        EXPECT_EQ(a.asked.size(), 1);
        EXPECT_EQ(a.told, QStringList{QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")});
    }
    // Puts the fixture's asker back once the scoped asker is gone, so later questions go to it.
    controls::Asker::setInstance(&asker);
    const auto quedan = rows(QStringLiteral("caixa"));
    ASSERT_EQ(quedan.size(), 1);
    EXPECT_EQ(quedan[0]["Concept"].toString(), QStringLiteral("SEGUNDA"));
}

// The person confirms deleting the second line of the day while another workstation moves it
// to the next day, or deletes it and appends a line of the next day that takes its row id (as
// SQLite gives the id of the highest row deleted again), and the window has not read the change yet: nothing is
// deleted, and the person is told.
TEST_P(CashBook, ADeletionConfirmedAfterTheLineChangedElsewhereDeletesNothing)
{
    // Both ways leave the window holding a row that is no longer today's SEGUNDA: moving its date,
    // or deleting it and reusing its row id for a new line.
    enum class Otra { Fecha, Reemplaza };
    const struct {
        const char *what;
        Otra otra;
        QStringList quedan;
    } cases[] = {
        {"moved to the next day", Otra::Fecha, {QStringLiteral("PRIMERA"), QStringLiteral("SEGUNDA")}},
        {"deleted and its row id given to a new line", Otra::Reemplaza, {QStringLiteral("NUEVA"), QStringLiteral("PRIMERA")}},
    };
    const QDate hoy = QDate::currentDate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Empties caixa before each case so that both cases start from the same two lines.
            auto t = dm().ownTable(QStringLiteral("caixa"));
            t->open();
            for (t->first(); !t->isEmpty(); t->first())
                t->remove();
        }
        addLinea(hoy, QStringLiteral("PRIMERA"), 10);
        addLinea(hoy, QStringLiteral("SEGUNDA"), 20);
        Tbrwcaixa *w = abrir();
        ASSERT_NE(w, nullptr);
        // The second line is the one whose deletion gets confirmed.
        dm().caixa->last();
        ASSERT_EQ(campo("Concept"), QStringLiteral("SEGUNDA"));
        {
            testutil::AskerMientras a;
            a.answers << controls::Button::Yes;
            a.mientras = [&] {
                auto db2 = anotherWorkstation();
                engine::Table t(*db2, QStringLiteral("caixa"));
                t.open();
                ASSERT_TRUE(t.locate(QStringLiteral("Concept"), QStringLiteral("SEGUNDA")));
                if (c.otra == Otra::Fecha) {
                    t.edit();
                    t.field(QStringLiteral("Fecha")).setValue(hoy.addDays(1));
                    t.post();
                    return;
                }
                replaceInItsRowId(t, {{"Concept", QStringLiteral("NUEVA")}, {"Fecha", hoy.addDays(1)}});
            };
            w->borrarClick();
            EXPECT_EQ(a.asked.size(), 1);
            EXPECT_EQ(a.told, QStringList{QStringLiteral("El registro ha sido borrado o cambiado por otro usuario")});
        }
        controls::Asker::setInstance(&asker);
        QStringList quedan;
        for (const QVariantMap &l : rows(QStringLiteral("caixa")))
            quedan << l["Concept"].toString();
        quedan.sort();
        // In the moved case, both lines stay, with SEGUNDA now on tomorrow. In the replaced case,
        // NUEVA and PRIMERA remain.
        EXPECT_EQ(quedan, c.quedan);
    }
}

// Columns 2 and 3 have their own colours. A red column 1 and a width of 333 are set, the window is
// freed, and they are read back when it opens again.
TEST_P(CashBook, GridColoursAndColumnsAreKeptBetweenRuns)
{
    Tbrwcaixa *w = abrir();
    ASSERT_NE(w, nullptr);
    const controls::DataSetModel *m = w->DBGrid1->dataModel();
    EXPECT_EQ(m->columns()[2].color, QColor(208, 255, 208));
    EXPECT_EQ(m->columns()[3].color, QColor(192, 255, 255));
    w->DBGrid1->dataModel()->setColumnColor(1, QColor(Qt::red));
    w->DBGrid1->setColumnWidth(1, 333);
    w->close();
    // deleteLater only runs when posted DeferredDelete events are delivered. Without this step the
    // closed window would still be found.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window<Tbrwcaixa>(), nullptr) << "closing the window frees it";
    Tbrwcaixa *again = abrir();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->DBGrid1->dataModel()->columns()[1].color, QColor(Qt::red));
    EXPECT_EQ(again->DBGrid1->columnWidth(1), 333);
}

KESTROVA_ENGINES(CashBook);
