// The register of purchases and expenses and the expense groups.

#include "commercial/forms/frasprov.h"
#include "commercial/purchases.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "shop_fixture.h"
#include "settle.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace commercial;
using namespace shoptest;
using engine::State;

namespace {

class Purchases : public ShopFixture {
protected:
    template <class T = QWidget>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    // Besides queuing `act`, this rejects the modal if `act` left it open. Yes is put at the front
    // of the answers because the cancel question comes before anything else still queued.
    void onModal(std::function<void(QWidget *)> act)
    {
        QTimer::singleShot(0, [this, act] {
            QPointer<QWidget> m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(testutil::settle(m));
            act(m);
            if (m && m->isVisible()) {
                asker.answers.prepend(controls::Button::Yes); // "¿ Cancelar edición ?"
                qobject_cast<QDialog *>(m.data())->reject();
            }
        });
    }
    static void type(QWidget *w, const QString &text)
    {
        w->setFocus();
        static_cast<QLineEdit *>(w)->selectAll();
        QTest::keyClicks(w, text);
    }
    double num(const char *field) { return dm().fpro->field(QString::fromLatin1(field)).asFloat(); }
};

TEST_P(Purchases, QuotasAndTotalsOfARecord)
{
    engine::Table *f = dm().fpro;
    f->append();
    f->field(QStringLiteral("FACTURA")).setValue(QStringLiteral("F1"));
    const struct {
        const char *field;
        double value;
    } values[] = {{"Base1", 100}, {"Base2", 50}, {"Base3", 0}, {"Iva1", 21}, {"Iva2", 10}, {"Iva3", 4},
                  {"Re1", 0},     {"Re2", 0},    {"Re3", 0},   {"Retencion", 15}, {"Cuotai1", 99}};
    for (const auto &v : values)
        f->field(QString::fromLatin1(v.field)).setValue(v.value);
    // 100 × 21% = 21.00 and 50 × 10% = 5.00. The third band has no base, so its quota is 0.
    calcularcuotas(*f);
    EXPECT_EQ(num("Cuotai1"), 21.00) << "a typed quota is overwritten";
    EXPECT_EQ(num("Cuotai2"), 5.00);
    EXPECT_EQ(num("Cuotai3"), 0.00);
    EXPECT_EQ(num("Cuotar1"), 0.00);
    f->field(QStringLiteral("Re1")).setValue(5.2);
    f->field(QStringLiteral("Base1")).setValue(10.05);
    calcularcuotas(*f);
    // 10.05 × 21% = 2.1105, rounded to 2.11. The surcharge 10.05 × 5.2% = 0.5226 becomes 0.52.
    EXPECT_EQ(num("Cuotai1"), 2.11) << "2.1105 to the cent";
    EXPECT_EQ(num("Cuotar1"), 0.52) << "0.5226 to the cent";
    f->field(QStringLiteral("Base1")).setValue(100.0);
    f->field(QStringLiteral("Re1")).setValue(0.0);
    calcularcuotas(*f);
    // Posting yields the totals: bases 150, quotas 21 + 5 = 26, withholding 15% of 150 = 22.50,
    // and total 150 + 26 − 22.50 = 153.50.
    f->post();
    EXPECT_EQ(num("totb"), 150.00);
    EXPECT_EQ(num("toti"), 26.00);
    EXPECT_EQ(num("iretencion"), 22.50);
    EXPECT_EQ(num("totalfra"), 153.50);
}

TEST_P(Purchases, NewRecordTakesTheSupplierOfTheBarAndTheRates)
{
    addSupplier(12, QStringLiteral("LIMPIEZAS SL"));
    Tbrwfrasprov w;
    w.show();
    struct Case {
        const char *bar;
        double supplier;
    } cases[] = {{"12", 12}, {"0", 0}};
    for (const Case &c : cases) {
        w.codprov()->setText(QString::fromLatin1(c.bar));
        ASSERT_TRUE(w.codprovExit());
        double supplier = -1, iva2 = -1;
        QDate fecha, vto;
        // Only reads the new record. onModal then rejects the dialog, so nothing is saved, as the
        // empty table after the loop shows.
        onModal([&](QWidget *) {
            supplier = num("PROVEEDOR");
            iva2 = num("Iva2");
            fecha = dm().fpro->field(QStringLiteral("FECHA")).asDate();
            vto = dm().fpro->field(QStringLiteral("Vto")).asDate();
        });
        w.nuevoClick();
        EXPECT_EQ(supplier, c.supplier) << c.bar;
        EXPECT_EQ(iva2, 10) << "PARAMS IVAR";
        EXPECT_EQ(fecha, QDate::currentDate());
        EXPECT_EQ(vto, QDate::currentDate());
    }
    EXPECT_TRUE(dm().fpro->isEmpty());

    // the bar restricts the register to one supplier
    addRow(dm().fpro, {{"PROVEEDOR", 12.0}, {"FACTURA", QStringLiteral("A1")}});
    addRow(dm().fpro, {{"PROVEEDOR", 0.0}, {"FACTURA", QStringLiteral("G1")}});
    w.codprov()->setText(QStringLiteral("12"));
    EXPECT_TRUE(w.codprovExit());
    EXPECT_EQ(w.nomprov()->text(), QStringLiteral("LIMPIEZAS SL"));
    EXPECT_EQ(dm().fpro->recordCount(), 1);
    // Supplier 77 is refused with a message. "x" then shows every supplier's records again.
    w.codprov()->setText(QStringLiteral("77"));
    EXPECT_FALSE(w.codprovExit());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Proveedor inexistente"));
    w.codprov()->setText(QStringLiteral("x"));
    EXPECT_TRUE(w.codprovExit());
    EXPECT_EQ(w.nomprov()->text(), QStringLiteral("TODOS LOS PROVEEDORES"));
    EXPECT_EQ(dm().fpro->recordCount(), 2);
}

TEST_P(Purchases, RegisterDialogValidators)
{
    addSupplier(3, QStringLiteral("GASOLINERA"));
    addRow(dm().congi, {{"Codigo", 1.0}, {"Des", QStringLiteral("LUZ")}});
    dm().fpro->append();
    Tdlgfraprov d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    auto *vproveedor = child<QLineEdit>(&d, "vproveedor");
    auto *vgrupo = child<QLineEdit>(&d, "vgrupo");
    auto *vfpago = child<QLineEdit>(&d, "vfpago");
    EXPECT_EQ(QApplication::focusWidget(), vproveedor);

    // An empty supplier is accepted for an expense and leaves the code 0 and the name empty.
    EXPECT_TRUE(d.checkLookup(vproveedor)) << "an expense without supplier";
    EXPECT_TRUE(num("PROVEEDOR") == 0 && dm().fpro->field(QStringLiteral("Nompro")).asString().isEmpty());
    type(vproveedor, QStringLiteral("9"));
    EXPECT_FALSE(d.checkLookup(vproveedor));
    type(vproveedor, QStringLiteral("3"));
    EXPECT_TRUE(d.checkLookup(vproveedor));
    EXPECT_EQ(dm().fpro->field(QStringLiteral("Nompro")).asString(), QStringLiteral("GASOLINERA"));

    // A group is required; group 0 is refused.
    EXPECT_FALSE(d.checkLookup(vgrupo)) << "no group 0";
    type(vgrupo, QStringLiteral("1"));
    EXPECT_TRUE(d.checkLookup(vgrupo));
    EXPECT_EQ(dm().fpro->field(QStringLiteral("Nomgrupo")).asString(), QStringLiteral("LUZ"));
    type(vfpago, QStringLiteral("8"));
    EXPECT_FALSE(d.checkLookup(vfpago));
    EXPECT_FALSE(d.checkFactura());
    // Every refusal above reported its message, in order, under the caption "Error".
    EXPECT_EQ(asker.told, (QStringList{QStringLiteral("Proveedor inexistente"), QStringLiteral("Grupo inexistente"),
                                       QStringLiteral("Forma de pago inexistente"), QStringLiteral("Nº de factura no válido")}));
    EXPECT_TRUE(asker.captions.contains(QStringLiteral("Error")));

    // leaving a base computes the quotas
    dm().fpro->field(QStringLiteral("Iva1")).setValue(21.0);
    type(child(&d, "vbase1"), QStringLiteral("100"));
    // The quota is set to a wrong value to prove that leaving the base recomputes it: 100 × 21% =
    // 21.
    dm().fpro->field(QStringLiteral("Cuotai1")).setValue(1.0);
    child(&d, "vbase2")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(num("Cuotai1"), 21.0);

    type(child(&d, "vfactura"), QStringLiteral("fra-1"));
    type(vfpago, QStringLiteral("1"));
    d.accept();
    EXPECT_FALSE(d.isVisible());
    // The invoice number is stored upper-cased.
    EXPECT_EQ(dm().fpro->field(QStringLiteral("FACTURA")).asString(), QStringLiteral("FRA-1"));

    // a record opened for editing keeps its supplier, group and payment method
    dm().fpro->edit();
    Tdlgfraprov e;
    e.show();
    EXPECT_TRUE(testutil::settle(&e));
    EXPECT_FALSE(child(&e, "gbcabecera")->isEnabled());
    EXPECT_FALSE(child(&e, "gbpago")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), child(&e, "vfactura"));
    dm().fpro->cancel();
}

TEST_P(Purchases, ExpenseGroupsNumberOnAndPick)
{
    Tbrwcongi w;
    QString proposed;
    // Arms the modal reader and clicks "Nuevo"; the dialog is then rejected by onModal.
    auto propose = [&] {
        onModal([&](QWidget *m) { proposed = child<QLineEdit>(m, "vcodigo")->text(); });
        w.nuevoClick();
    };
    propose();
    EXPECT_EQ(proposed, QStringLiteral("1"));
    addRow(dm().congi, {{"Codigo", 4.0}, {"Des", QStringLiteral("AGUA")}});
    addRow(dm().congi, {{"Codigo", 2.0}, {"Des", QStringLiteral("TELEFONO")}});
    propose();
    // The code proposed is the highest plus one: with codes 2 and 4 it is 5, not the gap at 1 or
    // 3.
    EXPECT_EQ(proposed, QStringLiteral("5"));

    // With selection not by code, the browser is ordered by description, so AGUA comes before
    // TELEFONO. A double click on the first row picks code 4.
    core::selporcodigo = false;
    core::selcongi = 0;
    onModal([](QWidget *m) {
        auto *b = qobject_cast<core::Twndbrowers *>(m);
        b->table()->first();
        b->DBGrid1DblClick();
    });
    core::abrirventana(QStringLiteral("Tbrwcongi"), true);
    EXPECT_EQ(core::selcongi, 4) << "AGUA first by description";

    // Esc in the grid closes the window
    auto *open = new Tbrwcongi;
    QPointer<Tbrwcongi> guard(open);
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->show();
    QTest::keyClick(open->grid(), Qt::Key_Escape);
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());

    // an empty code goes back without a message
    dm().congi->append();
    Tdlgcongi d;
    d.show();
    asker.told.clear();
    EXPECT_FALSE(d.checkKey());
    EXPECT_TRUE(asker.told.isEmpty());
    dm().congi->cancel();
}

KESTROVA_ENGINES(Purchases);

} // namespace
