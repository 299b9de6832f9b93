// A sales delivery note typed at the keyboard with the program's own message boxes on
// screen: the warning about the stock over its line dialog leaves the line as it stands.

#include "real_boxes.h"
#include "sale_fixture.h"
#include "desk_driver.h"

#include "commercial/forms/albbrw.h"
#include "commercial/forms/albdlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

namespace shoptest {

class SalesNoteBoxes : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        dm().alb->cancelRange(); // the notes as the browser finds them
        core::pulsoescape = false;
    }
    template <class W> static W *child(QWidget *in, const char *name)
    {
        W *w = in->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

// "Albaranes de Venta", Nuevo, a line through "+": more than the stock is warned of in a box on
// screen, and the line keeps its quantity, is saved and takes the stock below zero.
TEST_P(SalesNoteBoxes, ALineAboveTheStockIsWarnedOfAndSavedWithItsQuantity)
{
    testutil::MainWindowDriver desk;
    CajasDeVerdad cajas(asker);
    ASSERT_TRUE(desk.keys(QStringLiteral("Albaranes de Venta")));
    auto *ventas = desk.child<commercial::Tbrwalb>();
    ASSERT_NE(ventas, nullptr);
    Caja sinStock;
    bool guardada = false;
    testutil::onNextModal<commercial::Tdlgalb>([&](commercial::Tdlgalb *d) {
        child<QWidget>(d, "mcli")->setFocus();
        testutil::typeHere(QStringLiteral("7"));
        EXPECT_EQ(child<QLineEdit>(d, "mnomcli")->text(), QStringLiteral("ANA PEREZ"));
        testutil::onNextModal<commercial::Tdlgalb1>([&](commercial::Tdlgalb1 *l) {
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(l, "ref"));
            testutil::typeHere(QStringLiteral("A1"));
            ASSERT_EQ(QApplication::focusWidget(), child<QWidget>(l, "cantidad"));
            answerNextBox(sinStock);
            testutil::typeHere(QStringLiteral("12"));
            ASSERT_TRUE(sinStock.shown);
            EXPECT_EQ(sinStock.text, QStringLiteral("Stock insuficiente"));
            EXPECT_TRUE(sinStock.hadKeyboard);
            ASSERT_TRUE(testutil::settle(l));
            EXPECT_TRUE(l->isAncestorOf(QApplication::focusWidget()));
            EXPECT_EQ(dm().lalb->field(QStringLiteral("Cantidad")).asFloat(), 12);
            EXPECT_EQ(dm().lalb->field(QStringLiteral("Ref")).asString(), QStringLiteral("A1"));
            testutil::clickOn(l->aceptar());
            guardada = !l->isVisible();
        });
        testutil::clickOn(child<QPushButton>(d, "mas"));
        testutil::clickOn(d->aceptar());
        EXPECT_FALSE(d->isVisible());
    });
    testutil::clickOn(child<QToolButton>(ventas, "nuevo"));
    EXPECT_TRUE(guardada) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineasGuardadas(), QStringList{QStringLiteral("A1 12")});
    EXPECT_EQ(stock(QStringLiteral("A1")), -2);
    ventas->close();
}

KESTROVA_ENGINES(SalesNoteBoxes);

} // namespace shoptest
