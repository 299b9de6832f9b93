// Browsers left open at the desk while dialogs opened from the menus look members up: each
// browser lists what its bar says while the dialog is open, and after it closes. The
// member browser on letter "C" through the pass access and the member code change, the
// cash book on one day through the cash closing, and one customer's sales notes through a
// counter sale; each dialog finds what it looks up outside those views.

#include "billing/billing.h"
#include "billing/forms/caixabrw.h"
#include "billing/forms/cierrecajdlg.h"
#include "commercial/forms/albbrw.h"
#include "commercial/forms/vardlg.h"
#include "commercial/shop_fixture.h"
#include "controls/dbgrid.h"
#include "desk_driver.h"
#include "members/forms/alum1brw.h"
#include "members/forms/cambiodlg.h"
#include "members/forms/lettertabs.h"
#include "members/forms/passes.h"
#include "members/forms/teachers.h"
#include "members/members.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <optional>

using testutil::clickOn;
using testutil::typeHere;
using testutil::typeInto;

namespace {

class OpenBrowsers : public shoptest::ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        billing::registerBilling();
        members::registerMembers();
        const QDate hoy = QDate::currentDate();
        addRow(dm().alumnos, {{"CODIGO", 1.0}, {"NOMBRE", "CLIENTES CONTADO"}});
        addRow(dm().alumnos, {{"CODIGO", 2.0}, {"NOMBRE", "CABRERA"}});
        addRow(dm().alumnos, {{"CODIGO", 3.0}, {"NOMBRE", "DIAZ"}});
        addRow(dm().alumnos, {{"CODIGO", 7.0}, {"NOMBRE", "ANA PEREZ"}});
        addRow(dm().bonos, {{"Codigo", 1.0}, {"Nombre", "BONO 10 SESIONES"}, {"Unidades", 10.0}, {"Pvp", 5.0}});
        // the first member under "C" holds a pass too, spent: the access lists DIAZ's own
        addRow(dm().lsocbon, {{"Codigo", 2.0}, {"Codigob", 1.0}, {"Max", 5.0}, {"Utilizado", 5.0}});
        addRow(dm().lsocbon, {{"Codigo", 3.0}, {"Codigob", 1.0}, {"Max", 10.0}, {"Utilizado", 2.0}});
        addRow(dm().caixa, {{"Fecha", hoy}, {"Concept", "VENTA DE HOY"}, {"Debe", 10.0}, {"Fpago", 1.0}});
        addRow(dm().caixa, {{"Fecha", hoy.addDays(-1)}, {"Concept", "VENTA DE AYER"}, {"Debe", 20.0}, {"Fpago", 1.0}});
        addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 1.0}, {"Cliente", 7.0}, {"Nombre", "ANA PEREZ"}});
        addRow(dm().alb, {{"Serie", "A"}, {"Albaran", 2.0}, {"Cliente", 2.0}, {"Nombre", "CABRERA"}});
        addRow(dm().alb, {{"Serie", "C"}, {"Albaran", 1.0}, {"Cliente", 3.0}, {"Nombre", "DIAZ"}});
        for (engine::Table *t : {dm().alumnos, dm().caixa, dm().alb}) {
            t->cancelRange();
            t->first();
        }
        driver_.emplace();
        boxes_.emplace(asker);
        core::enseleccion = false;
    }
    void TearDown() override
    {
        testutil::closeDesk(driver_, boxes_);
        ShopFixture::TearDown();
    }

    // What the window's grid over the table shows, row by row.
    static QStringList rowsOf(QWidget *w, engine::DataSet *t)
    {
        QCoreApplication::processEvents();
        for (auto *g : w->findChildren<controls::DBGrid *>())
            if (g->dataSet() == t) {
                QStringList out;
                for (const QStringList &r : testutil::shownRows(g->model()))
                    out << r.join(QLatin1Char('|'));
                return out;
            }
        ADD_FAILURE() << "no grid on the table";
        return {};
    }
    static QStringList namesIn(const QStringList &rows)
    {
        QStringList out;
        for (const QString &r : rows)
            out << r.section(QLatin1Char('|'), 1, 1);
        return out;
    }
    template <class W> static W *named(QWidget *w, const char *name)
    {
        W *c = w->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
};

TEST_P(OpenBrowsers, ListWhatTheirBarSaysWhileADialogLooksUpAndAfterItCloses)
{
    testutil::MainWindowDriver &desk = *driver_;

    // The member browser on the letter tab "C", clicked as a person clicks it.
    ASSERT_TRUE(desk.keys(QStringLiteral("Socios")));
    auto *socios = desk.child<members::Tbrwalum1>();
    ASSERT_NE(socios, nullptr);
    members::LetterTabs *tabs = socios->tabs();
    int c = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).trimmed() == QLatin1String("C"))
            c = i;
    ASSERT_GE(c, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c).center());
    const QStringList sociosC = rowsOf(socios, dm().alumnos);
    ASSERT_EQ(namesIn(sociosC), (QStringList{QStringLiteral("CABRERA"), QStringLiteral("CLIENTES CONTADO")}));

    // 1. "Acceso socios con bonos": DIAZ (3) comes in, outside the letter "C".
    ASSERT_TRUE(desk.keys(QStringLiteral("Acceso socios con bonos"), [&](QDialog *d) {
        auto *a = qobject_cast<members::Tdlgaccesobonos *>(d);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), named<QWidget>(a, "valumno"));
        typeHere(QStringLiteral("3"), Qt::Key_Return);
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(named<QLabel>(a, "nomcli")->text(), QStringLiteral("DIAZ"));
        const QStringList pases = rowsOf(a, a->lalu());
        ASSERT_EQ(pases.size(), 1);
        EXPECT_TRUE(pases[0].startsWith(QStringLiteral("1|BONO 10 SESIONES|10|2"))) << pases[0].toStdString();
        EXPECT_EQ(rowsOf(socios, dm().alumnos), sociosC) << "the member browser while the access is open";
        asker.answers = {controls::Button::Yes}; // "¿ Cancelar edición ?"
        clickOn(a->cancelar());
        EXPECT_FALSE(a->isVisible());
    }));
    EXPECT_EQ(rowsOf(socios, dm().alumnos), sociosC) << "the member browser after the access";

    // 2. "Cambio códigos socios": DIAZ's code typed as the current one.
    ASSERT_TRUE(desk.keys(QStringLiteral("Cambio códigos socios"), [&](QDialog *d) {
        auto *cambio = qobject_cast<members::Tdlgcambio *>(d);
        ASSERT_NE(cambio, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), named<QWidget>(cambio, "mref"));
        typeHere(QStringLiteral("3"));
        EXPECT_EQ(named<QLineEdit>(cambio, "Edit2")->text(), QStringLiteral("DIAZ"));
        EXPECT_EQ(rowsOf(socios, dm().alumnos), sociosC) << "the member browser while the code change is open";
        clickOn(named<QPushButton>(cambio, "cancelar"));
    }));
    EXPECT_EQ(rowsOf(socios, dm().alumnos), sociosC) << "the member browser after the code change";

    // 3. The cash book on yesterday, typed into its date; then "Cierre de caja".
    ASSERT_TRUE(desk.keys(QStringLiteral("Movimientos de caja")));
    auto *caja = desk.child<billing::Tbrwcaixa>();
    ASSERT_NE(caja, nullptr);
    auto *mfecha = named<QDateEdit>(caja, "mfecha");
    mfecha->setFocus();
    QTest::keyClicks(mfecha, QDate::currentDate().addDays(-1).toString(QStringLiteral("ddMMyyyy")));
    QTest::keyClick(mfecha, Qt::Key_Tab);
    const QStringList cajaAyer = rowsOf(caja, dm().caixa);
    ASSERT_EQ(cajaAyer.size(), 1);
    ASSERT_TRUE(cajaAyer[0].contains(QStringLiteral("VENTA DE AYER"))) << cajaAyer[0].toStdString();
    ASSERT_TRUE(desk.keys(QStringLiteral("Cierre de caja"), [&](QDialog *d) {
        auto *cierre = qobject_cast<billing::Tdlgcierrecaj *>(d);
        ASSERT_NE(cierre, nullptr);
        EXPECT_EQ(rowsOf(caja, dm().caixa), cajaAyer) << "the cash book while the closing is open";
        clickOn(cierre->salir());
    }));
    EXPECT_EQ(rowsOf(caja, dm().caixa), cajaAyer) << "the cash book after the closing";

    // 4. "Albaranes de Venta" of customer 7; then a counter sale for DIAZ, left.
    ASSERT_TRUE(desk.keys(QStringLiteral("Albaranes de Venta")));
    auto *albaranes = desk.child<commercial::Tbrwalb>();
    ASSERT_NE(albaranes, nullptr);
    typeInto(albaranes->codcli(), QStringLiteral("7"));
    const QStringList notas7 = rowsOf(albaranes, dm().alb);
    ASSERT_EQ(notas7.size(), 1);
    ASSERT_TRUE(notas7[0].contains(QStringLiteral("ANA PEREZ"))) << notas7[0].toStdString();
    ASSERT_TRUE(desk.keys(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
        auto *venta = qobject_cast<commercial::Tdlgvar *>(d);
        ASSERT_NE(venta, nullptr);
        EXPECT_EQ(rowsOf(albaranes, dm().alb), notas7) << "the notes while the sale starts";
        typeInto(named<QLineEdit>(venta, "vcliente"), QStringLiteral("3"));
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(named<QLineEdit>(venta, "vnomcli")->text(), QStringLiteral("DIAZ"));
        EXPECT_EQ(rowsOf(albaranes, dm().alb), notas7) << "the notes while the sale is made";
        clickOn(venta->cancelar());
        EXPECT_FALSE(venta->isVisible());
    }));
    EXPECT_EQ(rowsOf(albaranes, dm().alb), notas7) << "the notes after the sale";
    EXPECT_EQ(rowsOf(socios, dm().alumnos), sociosC) << "the member browser at the end of it all";
    engine::Table notas(*db_, QStringLiteral("cabalb.DB"));
    notas.open();
    EXPECT_EQ(notas.recordCount(), 3) << "the sale left without lines went";
}

} // namespace

// Message boxes on screen, each answered with Enter once it has the keyboard; what they said
// is kept.
class AnsweredBoxes : public controls::BoxAsker {
public:
    AnsweredBoxes() : before_(&controls::Asker::instance()) { controls::Asker::setInstance(this); }
    ~AnsweredBoxes() override { controls::Asker::setInstance(before_); }
    void tell(const QString &text, const QString &caption, controls::Icon icon) override
    {
        told << text;
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no message box in front";
            EXPECT_TRUE(testutil::settle(box));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
        });
        // the window under the box is active again once it is answered, as a window
        // manager makes it
        const QPointer<QWidget> under = QApplication::activeWindow();
        controls::BoxAsker::tell(text, caption, icon);
        if (under)
            EXPECT_TRUE(testutil::settle(under)) << "the window under the box never had the keyboard back";
    }
    QStringList told;

private:
    controls::Asker *before_;
};

// A teacher's code that does not exist, typed into the filter of the teachers' hours, is told
// once for each code typed: the person who then clicks into another window is not called
// back to the box, nor told again, however often; a new code typed is told again, and a
// code that exists filters the hours.
TEST_P(OpenBrowsers, AnUnknownTeacherIsToldOnceForEachCodeTyped)
{
    addRow(dm().prof, {{"CODIGO", 1.0}, {"NOMBRE", "LUIS"}});
    testutil::MainWindowDriver &desk = *driver_;
    ASSERT_TRUE(desk.keys(QStringLiteral("Socios")));
    auto *socios = desk.child<members::Tbrwalum1>();
    ASSERT_NE(socios, nullptr);
    auto *clave = named<QLineEdit>(socios, "clave");
    ASSERT_TRUE(desk.keys(QStringLiteral("Control horas profesores")));
    auto *horas = desk.child<members::Tbrwhorasprof>();
    ASSERT_NE(horas, nullptr);
    auto *codprov = named<QLineEdit>(horas, "codprov");
    AnsweredBoxes boxes;

    // Clicks into the member browser's search box, and waits till the focus is there and
    // the work the click set off is done.
    const auto clickIntoOtherWindow = [&] {
        QTest::mouseClick(clave, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clave->hasFocus(); })) << "the click never took the focus";
        EXPECT_TRUE(testutil::settle(&desk.window()));
    };

    codprov->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return codprov->hasFocus(); }));
    codprov->selectAll();
    typeHere(QStringLiteral("99")); // typed over the code, then Tab
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.told.isEmpty(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return codprov->hasFocus(); })) << "back to the code for correcting";
    EXPECT_EQ(boxes.told, QStringList{QStringLiteral("Profesor inexistente")});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        codprov->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return codprov->hasFocus(); }));
        clickIntoOtherWindow();
        EXPECT_TRUE(clave->hasFocus()) << "the focus stays where the person clicked";
        EXPECT_EQ(boxes.told.size(), 1) << boxes.told.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(horas->filtro(), 0) << "the filter stays as it was";

    // a new attempt is told again
    codprov->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return codprov->hasFocus(); }));
    codprov->selectAll();
    typeHere(QStringLiteral("98"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.told.size() == 2; }));
    EXPECT_EQ(boxes.told.value(1), QStringLiteral("Profesor inexistente"));

    // and a teacher who exists filters the hours, with no word
    EXPECT_TRUE(QTest::qWaitFor([&] { return codprov->hasFocus(); }));
    codprov->selectAll();
    typeHere(QStringLiteral("1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return horas->filtro() == 1; }));
    EXPECT_EQ(named<QLineEdit>(horas, "nomprov")->text(), QStringLiteral("LUIS"));
    EXPECT_EQ(boxes.told.size(), 2);
}

KESTROVA_ENGINES(OpenBrowsers);
