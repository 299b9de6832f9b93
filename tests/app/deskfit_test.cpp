// Screens as a person meets them on the smallest screen the program supports (1024 x 768):
// the main window driven through its menus, and what each screen shows checked by its
// geometry: a button shown after a step lies in the dialog's visible part, a grid's last
// column ends inside the grid, a layout opens on its page, the member dialog needs no
// horizontal scroll bar and brings the field Tab reaches into sight. And what the letter
// tabs list, and what a date field does with a day that does not exist.

#include "billing/billing.h"
#include "commercial/forms/combrw.h"
#include "commercial/forms/comdlg.h"
#include "commercial/forms/vardlg.h"
#include "commercial/shop_fixture.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/pictures.h"
#include "desk.h"
#include "desk_driver.h"
#include "members/forms/alum1brw.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/lettertabs.h"
#include "members/forms/passes.h"
#include "members/members.h"
#include "reports/designer/forms/designerwnd.h"
#include "reports/designer/forms/designscene.h"
#include "reports/forms/reportbrw.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/reports.h"

#include <QCheckBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>

using testutil::clickOn;
using testutil::onNextModal;
using testutil::typeHere;

namespace {

const QRect kScreen(0, 0, 1024, 768);

class DeskFit : public shoptest::ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        // the window tests of this program run on a 1024 x 768 screen
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kScreen);
        qputenv("KESTROVA_HOME", QFile::encodeName(home()));
        core::installDefaultPictures(home());
        billing::registerBilling();
        members::registerMembers();
        reports::registerReports();
        addRow(dm().alumnos, {{"CODIGO", 1.0}, {"NOMBRE", "CLIENTES CONTADO"}});
        addRow(dm().alumnos, {{"CODIGO", 7.0}, {"NOMBRE", "ANA PEREZ"}});
        core::hayticket = false;
        driver_.emplace();
        boxes_.emplace(asker);
    }
    void TearDown() override
    {
        testutil::closeDesk(driver_, boxes_);
        ShopFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
    }
    template <class W> static W *child(QWidget *w, const char *name) { return w->findChild<W *>(QString::fromLatin1(name)); }
    static void waitActive(QWidget *w) { EXPECT_TRUE(testutil::settle(w)); }
    // The part of a dialog's scrolled controls that shows, in the body's coordinates; a
    // widget inside them is in sight when its rectangle lies within it.
    static QScrollArea *bodyOf(QWidget *d) { return child<QScrollArea>(d, "cuerpo"); }
    static QRect inBody(QScrollArea *body, QWidget *w)
    {
        return QRect(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
    }
    static bool inSight(QScrollArea *body, QWidget *w) { return body->viewport()->rect().contains(inBody(body, w)); }
    static QString where(QScrollArea *body, QWidget *w)
    {
        return QDebug::toString(inBody(body, w)) + QStringLiteral(" in ") + QDebug::toString(body->viewport()->rect());
    }

    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
};

TEST_P(DeskFit, ThePaymentOfACounterSaleGrowsToShowItsInvoiceButtonOnceBooked)
{
    addRow(dm().art, {{"Ref", "CAM1"}, {"Nombre", "CAMISETA TECNICA"}, {"Familia", "ROP"}, {"Pventa", 12.0},
                      {"Stock", 5.0}, {"Cstock", "S"}, {"Iva", "N"}});
    bool booked = false;
    ASSERT_TRUE(driver_->keys(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
        auto *v = qobject_cast<commercial::Tdlgvar *>(d);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), v->grid());
        for (const QChar ch : QStringLiteral("CAM1"))
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeHere(QStringLiteral("2"), Qt::Key_Return);
        for (int i = 0; i < 3; ++i) // price, discount and cost: leaving the cost books the line
            typeHere(QString(), Qt::Key_Return);
        onNextModal<QDialog>([&](QDialog *p) {
            waitActive(p);
            auto *imprimefra = child<QPushButton>(p, "imprimefra");
            ASSERT_NE(imprimefra, nullptr);
            EXPECT_FALSE(imprimefra->isVisible()) << "shown once the sale is booked";
            typeHere(QStringLiteral("1"), Qt::Key_Return);
            clickOn(child<QPushButton>(p, "aceptar"));
            booked = imprimefra->isVisible();
            ASSERT_TRUE(booked) << asker.told.join(QLatin1Char('|')).toStdString();
            QCoreApplication::processEvents();
            QScrollArea *body = bodyOf(p);
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(inSight(body, imprimefra)) << "\"Imprimir Fra\" at " << where(body, imprimefra).toStdString();
            EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << "the screen has room for the whole dialog";
            EXPECT_TRUE(kScreen.contains(p->frameGeometry())) << QDebug::toString(p->frameGeometry()).toStdString();
            clickOn(imprimefra->isVisible() ? child<QPushButton>(p, "cancelar") : nullptr);
        });
        clickOn(child<QPushButton>(v, "aceptar"));
    }));
    EXPECT_TRUE(booked);
}

TEST_P(DeskFit, AccessWithPassesShowsTheUsesMadeWhole)
{
    addRow(dm().bonos, {{"Codigo", 3.0}, {"Nombre", "BONO 10 SESIONES PISCINA CUBIERTA"}});
    addRow(dm().lsocbon, {{"Codigo", 7.0}, {"Codigob", 3.0}, {"Max", 10.0}, {"Utilizado", 4.0}});
    bool seen = false;
    ASSERT_TRUE(driver_->keys(QStringLiteral("Acceso socios con bonos"), [&](QDialog *d) {
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "valumno"));
        typeHere(QStringLiteral("7"));
        auto *grid = child<controls::DBGrid>(d, "DBGrid1");
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(testutil::shownRows(grid->model()).value(0).value(3), QStringLiteral("4")) << "the member's pass listed";
        seen = true;
        QHeaderView *h = grid->horizontalHeader();
        const int last = h->count() - 1;
        ASSERT_EQ(h->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("Utilizado"));
        const int right = h->sectionViewportPosition(last) + h->sectionSize(last);
        EXPECT_LE(right, grid->viewport()->width()) << "\"Utilizado\" ends inside the grid";
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(kScreen.contains(d->frameGeometry()));
    }));
    EXPECT_TRUE(seen);
}

TEST_P(DeskFit, TheReportDesignerOpensALayoutOnItsPage)
{
    reports::installDefaultLayouts(home());
    reports::appendLayoutRows(*dm().listados, reports::reportFolder(home()));
    ASSERT_TRUE(driver_->keys(QStringLiteral("Generador de Informes")));
    auto *generador = driver_->child<reports::Tbrwreport>();
    ASSERT_NE(generador, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(generador, "clave"));
    typeHere(QStringLiteral("ETIQUETAS"), Qt::Key_Return);
    ASSERT_EQ(dm().listados->field(QStringLiteral("Titulo")).asString(), QStringLiteral("ETIQUETAS DE SOCIOS"));
    bool opened = false;
    onNextModal<reports::designer::DesignerWindow>([&](reports::designer::DesignerWindow *w) {
        opened = true;
        auto *view = child<QGraphicsView>(w, "lienzo");
        ASSERT_NE(view, nullptr);
        auto *scene = qobject_cast<reports::designer::DesignScene *>(view->scene());
        ASSERT_NE(scene, nullptr);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        // the label's picture and its name, at the top left of the page
        for (const char *element : {"foto", "descripcion"}) {
            const QRectF r = scene->elementRect(QString::fromLatin1(element));
            ASSERT_FALSE(r.isEmpty()) << element;
            EXPECT_TRUE(shown.contains(r)) << element << " at " << QDebug::toString(r).toStdString() << ", the view shows "
                                           << QDebug::toString(shown).toStdString();
        }
        EXPECT_TRUE(kScreen.contains(w->frameGeometry()));
        w->reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(opened) << "Enter on the layout opens it in the designer";
}

TEST_P(DeskFit, TheMemberBrowserListsTheNamesBeginningWithEnyeUnderN)
{
    for (const auto &[code, name] : std::initializer_list<std::pair<double, const char *>>{
             {20, "ÑANDÚ PEPE"}, {21, "ñoño luis"}, {22, "NÚÑEZ ANA"}, {23, "Óscar Ruiz"}})
        addRow(dm().alumnos, {{"CODIGO", code}, {"NOMBRE", QString::fromUtf8(name)}});
    ASSERT_TRUE(driver_->keys(QStringLiteral("Socios")));
    auto *socios = driver_->child<members::Tbrwalum1>();
    ASSERT_NE(socios, nullptr);
    members::LetterTabs *tabs = socios->tabs();
    struct Case {
        const char *tab;
        QStringList names;
    };
    const Case cases[] = {
        {"N", {QString::fromUtf8("NÚÑEZ ANA"), QString::fromUtf8("ÑANDÚ PEPE"), QString::fromUtf8("ñoño luis")}},
        {"O", {QString::fromUtf8("Óscar Ruiz")}},
    };
    auto *grid = child<controls::DBGrid>(socios, "DBGrid1");
    ASSERT_NE(grid, nullptr);
    for (const Case &c : cases) {
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String(c.tab))
                index = i;
        ASSERT_GE(index, 0) << c.tab;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
        QStringList names;
        const int column = 1; // Codigo, Nombre, ...
        for (const QStringList &row : testutil::shownRows(grid->model()))
            names << row.value(column);
        EXPECT_EQ(names, c.names) << "tab " << c.tab;
    }
}

TEST_P(DeskFit, ADayThatDoesNotExistTypedInAPurchaseNoteIsToldAndKeptToBeCorrected)
{
    addSupplier(7, QStringLiteral("DEPORTES SUR"));
    ASSERT_TRUE(driver_->keys(QStringLiteral("Albaranes de compra")));
    auto *compras = driver_->child<commercial::Tbrwcom>();
    ASSERT_NE(compras, nullptr);
    bool opened = false;
    onNextModal<commercial::Tdlgcom>([&](commercial::Tdlgcom *d) {
        opened = true;
        waitActive(d);
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "vproveedor"));
        typeHere(QStringLiteral("7"));
        ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(d, "valbaran"));
        typeHere(QStringLiteral("AC-9"));
        auto *fecha = child<QLineEdit>(d, "vfecha");
        ASSERT_EQ(QApplication::focusWidget(), fecha) << "Tab goes on to the date";
        const QString hoy = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        ASSERT_EQ(fecha->text(), hoy);

        // clicked after its text, at the right end of the field: the digit typed is kept
        // and, the text being no date, told when the field is left, the focus back in it
        QTest::mouseClick(fecha, Qt::LeftButton, {}, QPoint(fecha->width() * 3 / 4, fecha->height() / 2));
        ASSERT_EQ(fecha->cursorPosition(), hoy.size());
        typeHere(QStringLiteral("7"));
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Fecha no válida")});
        EXPECT_EQ(fecha->text(), hoy + QLatin1Char('7'));
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), fecha);

        // a day that does not exist: told, kept as typed, the note's date unchanged
        asker.told.clear();
        fecha->selectAll();
        typeHere(QStringLiteral("31/02/2026"));
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Fecha no válida")});
        EXPECT_EQ(fecha->text(), QStringLiteral("31/02/2026"));
        EXPECT_EQ(dm().com->field(QStringLiteral("Fecha")).asDate(), QDate::currentDate());
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), fecha);

        // Aceptar does not save the note while its date is no date
        asker.told.clear();
        clickOn(d->aceptar());
        EXPECT_TRUE(d->isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), fecha);

        // corrected where it stands
        asker.told.clear();
        fecha->setCursorPosition(0);
        QTest::keyClick(fecha, Qt::Key_Delete);
        QTest::keyClick(fecha, Qt::Key_Delete);
        QTest::keyClicks(fecha, QStringLiteral("28"));
        typeHere(QString());
        EXPECT_EQ(fecha->text(), QStringLiteral("28/02/2026"));
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        clickOn(d->aceptar());
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
    clickOn(child<QToolButton>(compras, "nuevo"));
    EXPECT_TRUE(opened);
    EXPECT_EQ(stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("AC-9")}, "Fecha").toDate(), QDate(2026, 2, 28));
}

// The member dialog opened for a new member from the member browser, as a person does.
class MemberDialogFit : public DeskFit {
protected:
    void SetUp() override
    {
        DeskFit::SetUp();
        if (IsSkipped() || HasFatalFailure() || !db_)
            return;
        addRow(dm().acti, {{"Codigo", "AER"}, {"Nombre", "AEROBIC"}});
        addRow(dm().altas, {{"Codigo", 1.0}, {"Nombre", "PRENSA"}});
    }
    // Runs `act` on the dialog "Nuevo" opens in the member browser.
    void onNewMember(const std::function<void(members::Tdlgalum1 *)> &act)
    {
        ASSERT_TRUE(driver_->keys(QStringLiteral("Socios")));
        auto *socios = driver_->child<members::Tbrwalum1>();
        ASSERT_NE(socios, nullptr);
        bool opened = false;
        onNextModal<members::Tdlgalum1>([&](members::Tdlgalum1 *d) {
            opened = true;
            waitActive(d);
            act(d);
        });
        clickOn(child<QToolButton>(socios, "nuevo"));
        EXPECT_TRUE(opened);
    }
};

TEST_P(MemberDialogFit, FitsTheScreenWithoutAHorizontalScrollBar)
{
    onNewMember([&](members::Tdlgalum1 *d) {
        EXPECT_TRUE(kScreen.contains(d->frameGeometry())) << QDebug::toString(d->frameGeometry()).toStdString();
        QScrollArea *body = bodyOf(d);
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
        EXPECT_LE(body->widget()->width(), body->viewport()->width());
        // the photograph's buttons, the bank data and the member type end inside the dialog
        for (const char *name : {"babrir", "bborrar", "bpegar", "ScanBtn", "ZoomUpDown", "ventidad", "voficina", "benti",
                                 "vccc", "vtitularcta", "vvtiposoc", "btiposoc", "activo", "cbaja"}) {
            auto *w = child<QWidget>(d, name);
            ASSERT_NE(w, nullptr) << name;
            const QRect r = inBody(body, w);
            EXPECT_TRUE(r.left() >= 0 && r.right() < body->viewport()->width())
                << name << " at " << where(body, w).toStdString();
        }
    });
}

// The fields a person fills for every new member (the first activity's row, the months,
// "Forma de pago" and "F.Pago") are in sight as the dialog opens, with no scrolling, on a
// 1024 x 768 screen and on a 1366 x 768 one; the rest of the dialog is reached by its scroll bar.
TEST_P(MemberDialogFit, TheEverydayFieldsAreInSightWithoutScrollingOnBothScreens)
{
    for (const QRect &screen : {kScreen, QRect(1024, 0, 1366, 768)}) {
        SCOPED_TRACE(QDebug::toString(screen).toStdString());
        QScreen *on = nullptr;
        for (QScreen *s : QGuiApplication::screens())
            if (s->geometry() == screen)
                on = s;
        ASSERT_NE(on, nullptr) << "the test program has no such screen";
        // the main window over the whole screen, as a person has it
        QWidget &main = driver_->window();
        main.windowHandle()->setScreen(on);
        main.setGeometry(on->availableGeometry());
        waitActive(&main);
        bool seen = false;
        onNewMember([&](members::Tdlgalum1 *d) {
            seen = true;
            EXPECT_EQ(d->screen(), on);
            EXPECT_TRUE(screen.contains(d->frameGeometry())) << QDebug::toString(d->frameGeometry()).toStdString();
            QScrollArea *body = bodyOf(d);
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->verticalScrollBar()->isVisible()) << "the rest is reached by scrolling";
            EXPECT_EQ(body->verticalScrollBar()->value(), 0);
            for (const char *name : {"vacti1", "bacti1", "nacti1", "vdto1", "vgrupo1", "bgrupo1", "Ene", "Jun", "Jul",
                                     "Dic", "vfpago", "vfpago1", "bfpag", "nomfp"}) {
                auto *w = child<QWidget>(d, name);
                ASSERT_NE(w, nullptr) << name;
                EXPECT_TRUE(inSight(body, w)) << name << " at " << where(body, w).toStdString();
            }
        });
        EXPECT_TRUE(seen);
        driver_->window().mdiArea()->closeAllSubWindows();
    }
}

TEST_P(MemberDialogFit, TabBringsEachFieldIntoSightUpToTheBankData)
{
    // what a person types where a field must hold a value before Tab moves on
    const QHash<QString, QString> typed{{QStringLiteral("vacti1"), QStringLiteral("AER")},
                                        {QStringLiteral("vfpago1"), QStringLiteral("1")},
                                        {QStringLiteral("valtas"), QStringLiteral("1")}};
    onNewMember([&](members::Tdlgalum1 *d) {
        QScrollArea *body = bodyOf(d);
        ASSERT_NE(body, nullptr);
        QStringList reached;
        for (int i = 0; i < 150 && !reached.contains(QStringLiteral("vtitularcta")); ++i) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(d->isAncestorOf(f)) << "the focus left the dialog after " << reached.join(QLatin1Char(' ')).toStdString();
            if (body->widget()->isAncestorOf(f)) {
                reached << f->objectName();
                EXPECT_TRUE(inSight(body, f)) << f->objectName().toStdString() << " at " << where(body, f).toStdString();
            }
            if (auto *e = qobject_cast<QLineEdit *>(f); e && typed.contains(f->objectName()) && e->text().isEmpty())
                QTest::keyClicks(e, typed.value(f->objectName()));
            QTest::keyClick(f, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        for (const char *name : {"vrazonsocial", "vnotas", "vacti1", "ventidad", "voficina", "vdc", "vccc", "vtitularcta"})
            EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name << " never reached: " << reached.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
}

TEST_P(MemberDialogFit, TheFirstClickOnAFieldHalfInSightActsOnIt)
{
    onNewMember([&](members::Tdlgalum1 *d) {
        QScrollArea *body = bodyOf(d);
        ASSERT_NE(body, nullptr);
        auto *activo = child<QCheckBox>(d, "activo");
        ASSERT_NE(activo, nullptr);
        ASSERT_FALSE(activo->isChecked());
        // the body scrolled so that only the box's upper part shows at its bottom edge
        QScrollBar *bar = body->verticalScrollBar();
        const int top = activo->mapTo(body->widget(), QPoint(0, 0)).y();
        const int seen = std::max(4, activo->height() / 3);
        bar->setValue(top + seen - body->viewport()->height());
        QCoreApplication::processEvents();
        const QRect r = inBody(body, activo);
        ASSERT_LT(r.top(), body->viewport()->height());
        ASSERT_GT(r.bottom(), body->viewport()->height() - 1) << "the box shows only in part";
        // the click where a person aims, on the square's part that shows, through the window
        const QPoint square(std::min(8, activo->width() / 2), seen - 2);
        const QPoint at = activo->mapTo(d, square);
        QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        EXPECT_TRUE(activo->isChecked()) << "the first click ticks the box";
        EXPECT_EQ(dm().alumnos->field(QStringLiteral("Activo")).asString(), QStringLiteral("S"));
    });
}

KESTROVA_ENGINES(DeskFit);
KESTROVA_ENGINES(MemberDialogFit);

} // namespace
