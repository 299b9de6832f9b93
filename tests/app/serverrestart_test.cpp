// The PostgreSQL server stops and starts again while the program is open at the desk: the
// program's next work connects again without a word, and every screen with a work table of
// the session (birthdays, access labels, sales statistics, activity statistics, the order
// lines) works as before, without restarting the program.

#include "billing/billing.h"
#include "commercial/shop_fixture.h"
#include "core/mainwindow/pictures.h"
#include "desk.h"
#include "desk_driver.h"
#include "program_start.h"
#include "engine/transaction.h"
#include "members/forms/alum1brw.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/cumpledlg.h"
#include "members/forms/etisocdlg.h"
#include "members/members.h"
#include "own_server.h"
#include "predefined_reports.h"
#include "reports/engine/preview.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/predefined/actiprodlg.h"
#include "reports/predefined/salesstatsdlgs.h"
#include "reports/report_test_util.h"
#include "reports/reports.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using testutil::clickOn;
using testutil::onNextModal;
using testutil::typeInto;

namespace {

class ServerRestart : public shoptest::ShopFixture {
protected:
    void SetUp() override
    {
        if (!pg())
            GTEST_SKIP() << "a server that stops and starts: PostgreSQL only";
        if (testutil::pgConninfo().isEmpty())
            GTEST_SKIP() << "KESTROVA_TEST_PG is not set";
        ASSERT_TRUE(exports_.isValid());
        server_ = std::make_unique<testutil::OwnServer>();
        ASSERT_TRUE(server_->ok()) << server_->why().toStdString();
        // the fixture's database on this test's own server
        const QByteArray shared = qgetenv("KESTROVA_TEST_PG");
        qputenv("KESTROVA_TEST_PG", server_->conninfo().toUtf8());
        ShopFixture::SetUp();
        qputenv("KESTROVA_TEST_PG", shared);
        if (IsSkipped() || HasFatalFailure() || !db_)
            return;
        testutil::startAsTheProgram(home());
        reports::installDefaultLayouts(home());
        const QDate hoy = QDate::currentDate();
        // born on the day the birthdays are searched for, with an access card each
        addRow(dm().alumnos, {{"CODIGO", 7.0}, {"NOMBRE", "ANA PEREZ"}, {"Fecnac", QDate(1990, 3, 14)}, {"Barra", "700"}});
        addRow(dm().alumnos, {{"CODIGO", 8.0}, {"NOMBRE", "LUIS GIL"}, {"Fecnac", QDate(1985, 7, 1)}, {"Barra", "800"}});
        addRow(dm().acti, {{"Codigo", "AER"}, {"Nombre", "AEROBIC"}});
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", 7.0}, {"Fechafra", hoy}, {"Total", 30.0},
                           {"Acti1", "AER"}});
        addArticle(QStringLiteral("CAM1"), QStringLiteral("CAMISETA TECNICA"));
        addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 8.0}, {"Fecha", hoy}});
        addRow(dm().lalb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Numlin", 1.0}, {"Ref", "CAM1"},
                           {"Concepto", "CAMISETA TECNICA"}, {"Cantidad", 3.0}, {"Precio", 12.0}, {"Dto", 0.0}});
        driver_.emplace();
        boxes_.emplace(asker);
        core::enseleccion = false;
    }
    void TearDown() override
    {
        if (driver_)
            testutil::closeDesk(driver_, boxes_);
        ShopFixture::TearDown();
        server_.reset();
        qunsetenv("KESTROVA_HOME");
    }

    // The member codes the birthdays screen lists for the day typed, the screen reached
    // from its menu.
    QList<double> birthdays(const QString &day)
    {
        QList<double> listed;
        EXPECT_TRUE(driver_->keys(QStringLiteral("Avisos cumpleaños"), [&](QDialog *d) {
            auto *c = qobject_cast<members::Tdlgselcumple *>(d);
            ASSERT_NE(c, nullptr) << (d ? d->metaObject()->className() : "no modal window");
            typeInto(c->findChild<QLineEdit *>(QStringLiteral("fecha")), day);
            clickOn(c->findChild<QPushButton *>(QStringLiteral("filtrar")));
            engine::Table &t = *dm().cumple;
            for (t.first(); !t.eof(); t.next())
                listed << t.field(QStringLiteral("Codigo")).asFloat();
            d->reject();
        }));
        return listed;
    }

    // The access labels queued from the member browser's button, by member code.
    QList<double> labels()
    {
        auto *socios = driver_->child<members::Tbrwalum1>();
        if (!socios) {
            EXPECT_TRUE(driver_->keys(QStringLiteral("Socios")));
            socios = driver_->child<members::Tbrwalum1>();
        }
        EXPECT_NE(socios, nullptr);
        QList<double> queued;
        if (!socios)
            return queued;
        onNextModal<members::Tdlgetisoc>([&](members::Tdlgetisoc *e) {
            engine::Table &t = *dm().tmpeti;
            for (t.first(); !t.eof(); t.next())
                queued << t.field(QStringLiteral("Codigo")).asFloat();
            e->reject();
        });
        clickOn(socios->findChild<QToolButton *>(QStringLiteral("prnetiq")));
        return queued;
    }

    // What the preview of the predefined report under that node of "Informes Predefinidos"
    // shows for today, read back from a PDF of it.
    QString todaysReport(const QString &node)
    {
        QString text;
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        testutil::openPredefinedReport(*driver_, node, [&](QDialog *d) {
            auto *r = qobject_cast<reports::TReportDialog *>(d);
            ASSERT_NE(r, nullptr) << d->metaObject()->className();
            typeInto(r->desdefecha(), today);
            typeInto(r->hastafecha(), today);
            onNextModal<reports::PreviewDialog>([&](reports::PreviewDialog *p) {
                const QString pdf = QDir(exports_.path()).filePath(QStringLiteral("informe.pdf"));
                EXPECT_TRUE(p->document().writePdf(pdf));
                text = reporttest::pdfPages(pdf).join(QLatin1Char('\f'));
                p->reject();
            });
            clickOn(r->imprimir());
            r->reject();
        });
        return text;
    }

    void restartServer()
    {
        ASSERT_TRUE(server_->stop()) << server_->why().toStdString();
        ASSERT_TRUE(server_->start()) << server_->why().toStdString();
    }

    std::unique_ptr<testutil::OwnServer> server_;
    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
    QTemporaryDir exports_;
};

TEST_P(ServerRestart, EveryScreenWithAWorkTableWorksAfterTheServerStartsAgain)
{
    // at work before the restart: the birthdays found, the labels queued, an order line
    ASSERT_EQ(birthdays(QStringLiteral("14/03/2026")), QList<double>{7});
    ASSERT_EQ(labels(), (QList<double>{7, 8}));
    addRow(dm().tmpped, {{"Ref", "CAM1"}, {"Cantidad", 2.0}});
    ASSERT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();

    restartServer();

    // the three-minute refresh of every open table, which nobody asked for, says nothing
    try {
        dm().refrescartablas();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the refresh after the restart failed: " << engine::failureReason(e).toStdString();
    }
    EXPECT_TRUE(dm().tmpped->isEmpty()) << "the order lines' work table is there again, empty";
    addRow(dm().tmpped, {{"Ref", "CAM1"}, {"Cantidad", 1.0}});
    EXPECT_EQ(dm().tmpped->recordCount(), 1);

    // every screen with a work table, from its menu
    EXPECT_EQ(birthdays(QStringLiteral("01/07/2026")), QList<double>{8});
    EXPECT_EQ(labels(), (QList<double>{7, 8}));
    const QString ventas = todaysReport(QStringLiteral("Ventas de artículos por referencia"));
    EXPECT_TRUE(ventas.contains(QStringLiteral("CAMISETA TECNICA"))) << ventas.toStdString();
    EXPECT_TRUE(ventas.contains(QStringLiteral("36,00"))) << ventas.toStdString();
    const QString actividades = todaysReport(QStringLiteral("Estadistica producción actividades"));
    EXPECT_TRUE(actividades.contains(QStringLiteral("AEROBIC"))) << actividades.toStdString();
    EXPECT_TRUE(actividades.contains(QStringLiteral("30,00"))) << actividades.toStdString();
    EXPECT_TRUE(asker.told.isEmpty()) << "no message: " << asker.told.join(QLatin1Char('|')).toStdString();
}

// Desk 1 opens member 7 from "Socios" and types a new name in its dialog; the server
// restarts, which lets go the lock of the open member. Desk 2 (a program of its own: its own
// connection and data module) then saves a change of the same member, or does nothing.
// Desk 1's Aceptar saves only over the member as it read it: desk 2's change stays, desk 1 is
// told that the member changed at another desk and was not saved, and its dialog stays open
// with what was typed until it is cancelled; with nothing changed elsewhere it saves.
TEST_P(ServerRestart, AMemberOpenAcrossARestartIsSavedOnlyOverWhatItRead)
{
    const struct {
        const char *what;
        bool cambiaFuera;
        const char *nombre; // as stored at the end
    } cases[] = {
        {"the member saved at another desk", true, "ANA PEREZ LOPEZ"},
        {"nothing changed elsewhere", false, "ANA PEREZ GIL"},
    };
    ASSERT_TRUE(driver_->keys(QStringLiteral("Socios")));
    auto *socios = driver_->child<members::Tbrwalum1>();
    ASSERT_NE(socios, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        asker.told.clear();
        bool abierto = false;
        testutil::onNextModal<members::Tdlgalum1>([&](members::Tdlgalum1 *d) {
            abierto = true;
            ASSERT_EQ(dm().alumnos->field(QStringLiteral("CODIGO")).asFloat(), 7);
            auto *vnombre = d->findChild<QLineEdit *>(QStringLiteral("vnombre"));
            typeInto(vnombre, QStringLiteral("ANA PEREZ GIL"));
            restartServer();
            if (c.cambiaFuera) {
                core::Tdm1 *propio = core::dm1;
                {
                    auto db2 = anotherWorkstation();
                    core::Tdm1 otro(*db2);
                    engine::Table &al = *otro.alumnos;
                    al.cancelRange();
                    ASSERT_TRUE(al.locate(QStringLiteral("CODIGO"), 7.0));
                    al.edit();
                    al.field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("ANA PEREZ LOPEZ"));
                    al.post();
                }
                core::dm1 = propio;
            }
            clickOn(d->aceptar());
            if (!c.cambiaFuera) {
                EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
                return;
            }
            ASSERT_EQ(asker.told.size(), 1);
            EXPECT_TRUE(asker.told[0].contains(QStringLiteral("ha cambiado en otro puesto"))) << asker.told[0].toStdString();
            EXPECT_TRUE(asker.told[0].contains(QStringLiteral("No se han guardado los cambios"))) << asker.told[0].toStdString();
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
            EXPECT_EQ(vnombre->text(), QStringLiteral("ANA PEREZ GIL")) << "with what was typed";
            clickOn(d->aceptar());
            EXPECT_EQ(asker.told.size(), 2) << "refused again";
            clickOn(d->cancelar());
            EXPECT_FALSE(d->isVisible());
        });
        ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("CODIGO"), 7.0)); // the member picked in the browser
        clickOn(socios->findChild<QToolButton *>(QStringLiteral("editar")));
        EXPECT_TRUE(abierto);
        EXPECT_EQ(stored(QStringLiteral("alumnos.db"), {7.0}, "NOMBRE").toString(), QString::fromLatin1(c.nombre));
    }
}

} // namespace

KESTROVA_ENGINES(ServerRestart);
