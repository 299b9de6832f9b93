// Bookings of the billing screens whose commit answer is lost while the server cannot tell
// whether it took effect: what each screen says at once, what the desk is told once it is
// known, and what a second attempt at the same collection is told.

#include "billing/cobros.h"
#include "billing/forms/borrarrecibosdlg.h"
#include "billing/forms/genabdlg.h"
#include "billing/forms/penabrw.h"
#include "billing/forms/pendadlg.h"
#include "controls/dbedit.h"
#include "billing/forms/recidlg.h"
#include "core/forms/rangefield.h"
#include "commit_cut.h"
#include "engine/bulk.h"
#include "engine/transaction.h"
#include "remesa_fixture.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using controls::Button;
using remesatest::kHoy;

namespace {

class LostAnswer : public remesatest::RemesaFixture {
protected:
    // The lost answers whose outcome the server cannot tell at once: it is out of reach
    // once the program is cut off, having committed or not.
    static QList<testutil::LostAnswer> enDuda()
    {
        return {{"committed, the server out of reach", testutil::CommitCut::Cut::AfterCommit, false, true, true},
                {"never committed, the server out of reach", testutil::CommitCut::Cut::BeforeCommit, false, true, false}};
    }
    static QString resuelto(QString que, bool guardado)
    {
        que[0] = que[0].toUpper();
        return que + (guardado ? QStringLiteral(" se ha guardado.")
                               : QStringLiteral(" no se ha guardado: se perdió la conexión con el servidor antes de "
                                                "guardarlo. Vuelva a hacerlo."));
    }
    qint64 contar(const char *tabla, const engine::Filter &f)
    {
        return engine::countRows(dm().database(), QString::fromLatin1(tabla), f);
    }
};

// Each screen names what it was saving and says that it is not known yet; once the server
// can say, the desk is told whether it was saved, and the rows are as told.
TEST_P(LostAnswer, EachBillingScreenSaysWhatItWasSavingAndIsToldItsOutcome)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    using engine::Filter;
    struct Pantalla {
        const char *what;
        // runs the screen at the desk whose data module is core::dm1, on receipt `n`, cutting
        // the answer (`cortar`) just before the booking; gives what the booking is
        std::function<QString(double n, const std::function<void()> &cortar)> hacer;
        // whether the server holds the booking, read at another desk
        std::function<bool(double n)> guardado;
        // what the desk is told besides, once it is known saved
        std::function<QString(double n)> ademas;
    };
    // the month of each run: one a lost answer, none charged before
    const auto mes = [](double n) { return QDate(2026, 5 + int(n - 101), 15); };
    const Pantalla pantallas[] = {
        {"a receipt saved in its dialog",
         [](double n, const std::function<void()> &cortar) {
             engine::Table *pena = core::dm1->pena;
             pena->cancelRange();
             EXPECT_TRUE(pena->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), n}));
             pena->edit();
             pena->field(QStringLiteral("Descripcion")).setValue(QStringLiteral("CUOTA CAMBIADA"));
             billing::Tdlgreci dlg;
             dlg.show();
             cortar();
             static_cast<QDialog &>(dlg).done(QDialog::Accepted);
             EXPECT_TRUE(dlg.isVisible()) << "the receipt stays on the screen";
             static_cast<QDialog &>(dlg).done(QDialog::Rejected);
             const QString nombre = n == 101 ? QStringLiteral("ANA PEÑA") : QStringLiteral("LUIS OCHO");
             return QStringLiteral("el recibo A %1 del socio %2 (%3)").arg(qint64(n)).arg(n == 101 ? 7 : 8).arg(nombre);
         },
         [this](double n) {
             return contar("recibos.db", Filter::eq(QStringLiteral("Factura"), n)
                                             && Filter::eq(QStringLiteral("Descripcion"), QStringLiteral("CUOTA CAMBIADA")))
                    == 1;
         },
         {}},
        {"the monthly run of direct debits",
         [mes](double n, const std::function<void()> &cortar) {
             billing::Tdlggenab dlg;
             dlg.show();
             dlg.mfecha->setDate(mes(n));
             dlg.meses->button(3)->click(); // "Enero"
             cortar();
             EXPECT_FALSE(dlg.mgenerarClick());
             EXPECT_TRUE(dlg.mgenerar->isVisible()) << "nothing told done";
             return QStringLiteral("la generación de recibos del %1 de los socios %2 a %3")
                 .arg(mes(n).toString(QStringLiteral("dd/MM/yyyy")), dlg.socio1()->edit()->text(),
                      dlg.socio2()->edit()->text());
         },
         [this, mes](double n) { return contar("recibos.db", Filter::eq(QStringLiteral("Fechafra"), mes(n))) > 0; },
         [this, mes](double m) {
             QList<double> n;
             for (const QVariantMap &r : rows(QStringLiteral("pena")))
                 if (r["Fechafra"].toDate() == mes(m))
                     n << r["Factura"].toDouble();
             std::sort(n.begin(), n.end());
             return n.isEmpty() ? QString()
                                : QStringLiteral(" Ha generado %1 recibos, del %2 al %3.")
                                      .arg(n.size())
                                      .arg(qint64(n.first()))
                                      .arg(qint64(n.last()));
         }},
        {"\"Borrar recibos\" over a range",
         [this](double n, const std::function<void()> &cortar) {
             billing::Tdlgborrarrecibos dlg;
             dlg.show();
             asker.answers = {Button::Yes};
             dlg.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QString::number(qint64(n) + 2));
             dlg.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QString::number(qint64(n) + 2));
             cortar();
             dlg.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
             EXPECT_EQ(dlg.result(), 0) << "the dialog stays";
             return QStringLiteral("el borrado de los recibos de la serie A del %1 al %1").arg(qint64(n) + 2);
         },
         [this](double n) { return contar("recibos.db", Filter::eq(QStringLiteral("Factura"), n + 2)) == 0; },
         {}},
    };
    for (const Pantalla &p : pantallas) {
        SCOPED_TRACE(p.what);
        double n = 101;
        for (const testutil::LostAnswer &c : enDuda()) {
            SCOPED_TRACE(c.what);
            asker.told.clear();
            asker.asked.clear();
            testutil::RelayedDesk desk(params_, &catalog_);
            testutil::CommitCut &road = desk.road;
            engine::Database &far = desk.db;
            {
                core::Tdm1 puesto(far);
                const QString que = p.hacer(n, [&] {
                    road.arm(c.cut);
                    road.setReachable(c.reachable);
                });
                EXPECT_EQ(road.cuts(), 1);
                ASSERT_EQ(asker.told, QStringList{desk.noSeSabe(que)});
                ASSERT_TRUE(road.settle(far));
                QCoreApplication::processEvents();
                core::dm1 = &dm();
                const QString ademas = c.saved && p.ademas ? p.ademas(n) : QString();
                EXPECT_EQ(asker.told.mid(1), QStringList{resuelto(que, c.saved) + ademas});
                EXPECT_EQ(p.guardado(n), c.saved);
            }
            core::dm1 = &dm();
            for (engine::Table *t : {dm().pena, dm().penda, dm().params})
                t->refresh();
            ++n;
        }
    }
}

// The desk collects part of a receipt, the answer is lost and the collection was saved: a
// second Aceptar is told that it was saved here, not that another desk changed the entry,
// and nothing is collected twice; a collection another desk made is still told as theirs.
TEST_P(LostAnswer, ASecondAttemptAfterThisDesksOwnCollectionSaysItWasSavedHere)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    const auto cobrar = [](core::Tdm1 &puesto, const billing::EntradaCobro &entrada) {
        engine::Table *coba = puesto.coba;
        if (coba->state() != engine::State::Insert) {
            coba->append();
            coba->field(QStringLiteral("Importe")).setValue(12.5);
            coba->field(QStringLiteral("Fecha")).setValue(kHoy);
            coba->field(QStringLiteral("Fpago")).setValue(1.0);
        }
        try {
            billing::cobrarPendiente(puesto, *coba, entrada);
            return QString();
        } catch (const engine::DbError &e) {
            return e.message();
        }
    };
    testutil::RelayedDesk desk(params_, &catalog_);
    testutil::CommitCut &road = desk.road;
    engine::Database &far = desk.db;
    {
        core::Tdm1 puesto(far);
        ASSERT_TRUE(puesto.penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 101.0}));
        const billing::EntradaCobro entrada = billing::entradaCobro(*puesto.penda);
        ASSERT_TRUE(puesto.penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 102.0}));
        const billing::EntradaCobro otra = billing::entradaCobro(*puesto.penda);
        road.arm(testutil::CommitCut::Cut::AfterCommit);
        road.setReachable(false);
        EXPECT_TRUE(cobrar(puesto, entrada).contains(QStringLiteral("aún no se sabe si se ha guardado")));
        ASSERT_TRUE(road.settle(far));
        const QString propio = cobrar(puesto, entrada);
        EXPECT_EQ(propio, QStringLiteral("El cobro del recibo A 101 del socio 7 (ANA PEÑA) ya se ha guardado en este "
                                         "puesto. El recibo ya no está pendiente de este cobro, y no se ha vuelto a "
                                         "cobrar."));
        // another desk collects part of receipt 102 meanwhile: that one is theirs
        enOtroPuesto([](core::Tdm1 &otro) {
            ASSERT_TRUE(otro.penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 102.0}));
            otro.coba->append();
            otro.coba->field(QStringLiteral("Importe")).setValue(5.0);
            otro.coba->field(QStringLiteral("Fecha")).setValue(kHoy);
            otro.coba->field(QStringLiteral("Fpago")).setValue(1.0);
            billing::cobrarPendiente(otro, *otro.coba, billing::entradaCobro(*otro.penda));
        });
        core::dm1 = &puesto;
        EXPECT_TRUE(cobrar(puesto, otra).contains(QStringLiteral("ha cambiado en otro puesto")));
        if (puesto.coba->state() == engine::State::Insert)
            puesto.coba->cancel();
    }
    core::dm1 = &dm();
    const auto cobrosDe = [this](double factura) {
        double sum = 0;
        for (const QVariantMap &r : rows(QStringLiteral("coba")))
            if (r["Factura"].toDouble() == factura)
                sum += r["Importe"].toDouble();
        return sum;
    };
    EXPECT_EQ(cobrosDe(101), 12.5) << "collected once";
    EXPECT_EQ(cobrosDe(102), 5.0);
    EXPECT_EQ(fila(QStringLiteral("penda"), 101)["Pendiente"].toDouble(), 17.5);
}

// The same at the collection desk, as the person meets it: Aceptar, told it is not known
// yet, told it was saved, Aceptar again: told it was saved here, and the dialog closes.
TEST_P(LostAnswer, TheCollectionDeskTellsItsOwnSavedCollectionAndCloses)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    testutil::RelayedDesk desk(params_, &catalog_);
    testutil::CommitCut &road = desk.road;
    engine::Database &far = desk.db;
    {
        core::Tdm1 puesto(far);
        core::abrirventana(QStringLiteral("Tbrwpena"), false);
        auto *w = window<billing::Tbrwpena>();
        ASSERT_NE(w, nullptr);
        puesto.penda->cancelRange();
        ASSERT_TRUE(puesto.penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 101.0}));
        const QString cobro = QStringLiteral("el cobro del recibo A 101 del socio 7 (ANA PEÑA)");
        onNextModal<billing::Tdlgpenda>([&](billing::Tdlgpenda *d) {
            teclear(d->cfpago, QStringLiteral("1"));
            teclear(d->vimporte, QStringLiteral("12"));
            road.arm(testutil::CommitCut::Cut::AfterCommit);
            road.setReachable(false);
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(asker.told, QStringList{desk.noSeSabe(cobro)});
            ASSERT_TRUE(road.settle(far));
            QCoreApplication::processEvents();
            EXPECT_EQ(asker.told.value(1), resuelto(cobro, true));
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
            EXPECT_EQ(asker.told.value(2), QStringLiteral("El cobro del recibo A 101 del socio 7 (ANA PEÑA) ya se ha "
                                                          "guardado en este puesto. El recibo ya no está pendiente de "
                                                          "este cobro, y no se ha vuelto a cobrar."));
            EXPECT_FALSE(d->isVisible()) << "nothing is left to collect here";
        });
        w->cobrarClick();
        EXPECT_EQ(asker.told.size(), 3);
        w->close();
    }
    core::dm1 = &dm();
    double cobrado = 0;
    for (const QVariantMap &r : rows(QStringLiteral("coba")))
        if (r["Factura"].toDouble() == 101)
            cobrado += r["Importe"].toDouble();
    EXPECT_EQ(cobrado, 12) << "collected once";
}

KESTROVA_ENGINES(LostAnswer);

} // namespace
