// The counter sale at the keyboard with the message boxes and the picker on screen: a window
// that takes the keyboard while a line is being typed leaves that line as it stands.

#include "sale_fixture.h"
#include "real_boxes.h"
#include "billing/qstring_print.h"
#include "desk.h"
#include "desk_driver.h"

#include "commercial/forms/artbrw.h"
#include "commercial/forms/vardlg.h"
#include "commercial/ventas.h"
#include "controls/dbgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace shoptest {

class CounterSaleBoxes : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        commercial::ventacontado = true;
        core::pulsoescape = false;
        core::hayticket = false;
    }

    // Keys typed one by one into whatever has the focus, as a person types them.
    static void keys(const QString &text)
    {
        for (const QChar ch : text) {
            QWidget *f = QApplication::focusWidget();
            if (!f) {
                ADD_FAILURE() << "nothing has the focus to type " << text.toStdString();
                return;
            }
            QTest::keyClick(f, ch.toLatin1());
        }
        QCoreApplication::processEvents();
    }
    static void press(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QWidget *f = QApplication::focusWidget();
            if (!f) {
                ADD_FAILURE() << "nothing has the focus to press a key";
                return;
            }
            QTest::keyClick(f, key);
            QCoreApplication::processEvents();
        }
    }
    // "Ventas Contado" opened from the menu by its keys, with the program's own message boxes
    // on screen; `act` types into the sale once its grid has the keyboard.
    void enVentaConCajas(const std::function<void(commercial::Tdlgvar *, controls::DBGrid *)> &act)
    {
        testutil::MainWindowDriver desk;
        CajasDeVerdad cajas(asker);
        ASSERT_TRUE(desk.keys(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
            auto *v = qobject_cast<commercial::Tdlgvar *>(d);
            ASSERT_NE(v, nullptr);
            ASSERT_EQ(QApplication::focusWidget(), v->grid());
            act(v, v->grid());
        }));
    }
    // The texts of the grid's rows: reference and quantity.
    static QStringList filas(controls::DBGrid *g)
    {
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->model()->index(r, commercial::colventa::Ref).data().toString().trimmed() + QLatin1Char(' ')
                       + g->model()->index(r, commercial::colventa::Cantidad).data().toString().trimmed();
        return out;
    }
};

// "Ventas Contado" from the menu, the boxes on screen: a reference that does not exist is told
// and stays on its line to be put right; more than the stock is told, and the line keeps its
// quantity, is booked and takes the stock below zero.
TEST_P(CounterSaleBoxes, ABoxOverALineLeavesTheLineAsItStands)
{
    enVentaConCajas([&](commercial::Tdlgvar *v, controls::DBGrid *grid) {
        ASSERT_EQ(v->lineas()->state(), engine::State::Insert);

        // a reference that does not exist: told; the line stays, on its reference
        Caja noExiste;
        answerNextBox(noExiste);
        keys(QStringLiteral("ZZ"));
        press(Qt::Key_Tab);
        ASSERT_TRUE(noExiste.shown);
        EXPECT_EQ(noExiste.text, QStringLiteral("Artículo no existe / Bono no existe"));
        EXPECT_TRUE(noExiste.hadKeyboard) << "the box has the keyboard while it is up";
        ASSERT_TRUE(testutil::settle(v));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Ref);
        ASSERT_EQ(filas(grid), QStringList{QStringLiteral("ZZ 0")}) << "what was typed is there to put right";
        EXPECT_EQ(v->lineas()->state(), engine::State::Insert);

        // the right reference over it, then more than the stock: told, and the line keeps its quantity
        keys(QStringLiteral("A1"));
        press(Qt::Key_Return);
        ASSERT_EQ(grid->currentColumn(), commercial::colventa::Cantidad);
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Concepto")).asString(), QStringLiteral("CAMISETA"));
        Caja sinStock;
        QStringList detras;
        answerNextBox(sinStock, Qt::Key_Return, [&] { detras = filas(grid); });
        keys(QStringLiteral("12"));
        press(Qt::Key_Tab);
        ASSERT_TRUE(sinStock.shown);
        EXPECT_EQ(sinStock.caption, QStringLiteral("Aviso"));
        EXPECT_EQ(sinStock.text, QStringLiteral("Stock insuficiente"));
        EXPECT_TRUE(sinStock.hadKeyboard);
        EXPECT_EQ(detras, QStringList{QStringLiteral("A1 12")}) << "the line behind the box";
        ASSERT_TRUE(testutil::settle(v));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Precio);
        ASSERT_EQ(v->lineas()->field(QStringLiteral("Cantidad")).asFloat(), 12);
        press(Qt::Key_Return, 3); // price, discount, cost: leaving the cost books the line
        EXPECT_EQ(lineasGuardadas(), QStringList{QStringLiteral("A1 12")});
        EXPECT_EQ(stock(QStringLiteral("A1")), -2);
        EXPECT_EQ(bases(), (QList<double>{120, 0, 0}));
        EXPECT_EQ(v->findChild<QLineEdit *>(QStringLiteral("DBEdit5"))->text(), QStringLiteral("145,20"));
        EXPECT_EQ(v->lineas()->state(), engine::State::Insert) << "the next line is in hand";
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Ref);
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
}

// A line refused when it is completed (a VAT rate of no band of the sale, typed in its cell)
// is told in a box on screen and stays in hand, on its rate, to be put right and booked.
TEST_P(CounterSaleBoxes, ALineRefusedOnCompletingStaysInHandToBePutRight)
{
    enVentaConCajas([&](commercial::Tdlgvar *v, controls::DBGrid *grid) {
        keys(QStringLiteral("A1"));
        press(Qt::Key_Return);
        keys(QStringLiteral("2"));
        press(Qt::Key_Return);
        ASSERT_EQ(grid->currentColumn(), commercial::colventa::Precio);
        // the rate typed in its cell, then the cost cell clicked and left
        const auto click = [grid](int column) {
            const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column);
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            QCoreApplication::processEvents();
        };
        click(commercial::colventa::Iva);
        ASSERT_EQ(grid->currentColumn(), commercial::colventa::Iva);
        keys(QStringLiteral("7"));
        click(commercial::colventa::Pcoste);
        ASSERT_EQ(grid->currentColumn(), commercial::colventa::Pcoste);
        ASSERT_EQ(v->lineas()->field(QStringLiteral("Iva")).asFloat(), 7);
        Caja refusal;
        answerNextBox(refusal);
        press(Qt::Key_Tab);
        ASSERT_TRUE(refusal.shown);
        EXPECT_EQ(refusal.text, QStringLiteral("Tipo de IVA no válido"));
        EXPECT_TRUE(refusal.hadKeyboard);
        ASSERT_TRUE(testutil::settle(v));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_TRUE(lineasGuardadas().isEmpty());
        ASSERT_EQ(v->lineas()->state(), engine::State::Insert) << "the line is still in hand";
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Iva);
        EXPECT_EQ(filas(grid), QStringList{QStringLiteral("A1 2")});
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Iva")).asFloat(), 7);
        // put right: the reduced rate, then on through the line
        keys(QStringLiteral("10"));
        press(Qt::Key_Tab);
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Ref);
        press(Qt::Key_Return, 5);
        EXPECT_EQ(lineasGuardadas(), QStringList{QStringLiteral("A1 2")});
        EXPECT_EQ(stock(QStringLiteral("A1")), 8);
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
}

// F2 on the line after a booked one: the article picker fills the new line, and the booked
// line stays as it was.
TEST_P(CounterSaleBoxes, ThePickerFillsTheNewLineAndLeavesTheBookedOne)
{
    enVentaConCajas([&](commercial::Tdlgvar *v, controls::DBGrid *grid) {
        keys(QStringLiteral("A1"));
        press(Qt::Key_Return);
        keys(QStringLiteral("2"));
        press(Qt::Key_Return, 4);
        ASSERT_EQ(lineasGuardadas(), QStringList{QStringLiteral("A1 2")});
        ASSERT_EQ(grid->currentColumn(), commercial::colventa::Ref);

        bool picked = false;
        testutil::onNextModal<commercial::Tbrwart>([&](commercial::Tbrwart *p) {
            picked = true;
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_TRUE(p->isAncestorOf(QApplication::focusWidget()));
            auto *clave = p->findChild<QLineEdit *>(QStringLiteral("clave"));
            ASSERT_NE(clave, nullptr);
            clave->setFocus();
            keys(QStringLiteral("A3"));
            press(Qt::Key_Return); // to the found row
            press(Qt::Key_Return); // picks it
        });
        press(Qt::Key_F2);
        ASSERT_TRUE(picked);
        ASSERT_TRUE(testutil::settle(v));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->currentColumn(), commercial::colventa::Cantidad);
        ASSERT_EQ(v->lineas()->state(), engine::State::Insert) << "the new line, not the booked one";
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Ref")).asString(), QStringLiteral("A3"));
        keys(QStringLiteral("2"));
        press(Qt::Key_Return, 4);
        EXPECT_EQ(lineasGuardadas(), (QStringList{QStringLiteral("A1 2"), QStringLiteral("A3 2")}));
        EXPECT_EQ(stock(QStringLiteral("A1")), 8);
        EXPECT_EQ(stock(QStringLiteral("A3")), 1);
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
}

// The payment at the keyboard: a first amount that leaves part of the sale, then Tab or
// Enter, reaches the second method and its amount; both are booked.
TEST_P(CounterSaleBoxes, APartialFirstAmountLeadsOnToTheSecondMethod)
{
    for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(leave == Qt::Key_Tab ? "Tab" : "Enter");
        restart();
        commercial::ventacontado = true;
        testutil::MainWindowDriver desk;
        bool cobrada = false;
        QStringList camino;
        ASSERT_TRUE(desk.keys(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
            auto *v = qobject_cast<commercial::Tdlgvar *>(d);
            ASSERT_NE(v, nullptr);
            ASSERT_EQ(QApplication::focusWidget(), v->grid());
            keys(QStringLiteral("A1"));
            press(Qt::Key_Return);
            keys(QStringLiteral("2"));
            press(Qt::Key_Return, 4);
            ASSERT_EQ(lineasGuardadas(), QStringList{QStringLiteral("A1 2")});
            testutil::onNextModal<commercial::Tdlgvar1>([&](commercial::Tdlgvar1 *p) {
                auto aqui = [] {
                    QWidget *f = QApplication::focusWidget();
                    return f ? f->objectName() : QStringLiteral("(nada)");
                };
                camino << aqui();
                for (const char *typed : {"1", "10", "3", "14,20"}) {
                    keys(QString::fromUtf8(typed));
                    press(leave);
                    camino << aqui();
                }
                EXPECT_EQ(dm().fcli->field(QStringLiteral("pendiente")).asFloat(), 0);
                QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
                cobrada = p->reservada();
                QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cancelar")), Qt::LeftButton);
            });
            QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
        }));
        EXPECT_EQ(camino, (QStringList{QStringLiteral("cfpago1"), QStringLiteral("icobro1"), QStringLiteral("cfpago2"),
                                       QStringLiteral("icobro2"), QStringLiteral("cfpago3")}));
        EXPECT_TRUE(cobrada) << asker.told.join(QLatin1Char('|')).toStdString();
        engine::Table caixa(*db_, QStringLiteral("caixa"));
        caixa.open();
        QStringList cobros;
        for (caixa.first(); !caixa.eof(); caixa.next())
            cobros << QString::number(caixa.field(QStringLiteral("Fpago")).asFloat()) + QLatin1Char(' ')
                          + QString::number(caixa.field(QStringLiteral("Debe")).asFloat());
        cobros.sort();
        EXPECT_EQ(cobros, (QStringList{QStringLiteral("1 10"), QStringLiteral("3 14.2")}));
    }
}

KESTROVA_ENGINES(CounterSaleBoxes);

} // namespace shoptest
