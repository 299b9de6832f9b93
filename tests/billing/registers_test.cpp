// The bank register (the member dialog's bank picker) and the ledger accounts with their
// picker.

#include "billing/forms/cuentbrw.h"
#include "billing/forms/entidadesbrw.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/screens.h"
#include "screen_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using billing::Tbrwcuent;
using billing::Tbrwentidades;
using billing::Tdlgcuent;
using core::Twndbrowers;

namespace {

// SetUp seeds three offices, two under entity 2100 and one under 0049. It writes them through its
// own Table on db_, so dm().oficinas must refresh afterwards or its grids keep showing the rows it
// read before.
class Registers : public billingtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // A skipped base fixture has no usable database, so nothing is seeded.
        if (IsSkipped())
            return;
        engine::Table oficinas(*db_, QStringLiteral("Sucursales.db"));
        oficinas.open();
        for (const auto &[ent, ofi, nombre] : {std::tuple{"2100", "0001", "OFICINA PRINCIPAL"},
                                               std::tuple{"2100", "0418", "URGEL"},
                                               std::tuple{"0049", "1234", "GRAN VIA"}}) {
            oficinas.append();
            oficinas.field(QStringLiteral("CodEntidad")).setValue(QString::fromLatin1(ent));
            oficinas.field(QStringLiteral("CodSucursal")).setValue(QString::fromLatin1(ofi));
            oficinas.field(QStringLiteral("Denominacion")).setValue(QString::fromLatin1(nombre));
            oficinas.post();
        }
        dm().oficinas->refresh();
    }
    // Counts the rows the grid's model holds now, after any narrowing to the current entity or
    // search.
    static int rowsShown(controls::DBGrid *g) { return g->model()->rowCount(); }
    // Reads the current bank record, so it shows where claveChange or a grid click left the
    // cursor.
    QString entidad() { return dm().bancos->field(QStringLiteral("CodEntidad")).asString(); }
};

} // namespace

TEST_P(Registers, MenuEntriesOpenTheRegisters)
{
    // Checks each class is registered before opening it, so a missing registration fails on has()
    // rather than inside open().
    for (const char *cls : {"Tbrwentidades", "Tbrwcuent"}) {
        ASSERT_TRUE(core::Screens::instance().has(QString::fromLatin1(cls))) << cls;
        EXPECT_TRUE(core::Screens::instance().open(QString::fromLatin1(cls))) << cls;
    }
    EXPECT_NE(window<Tbrwentidades>(), nullptr);
    EXPECT_NE(window<Tbrwcuent>(), nullptr);
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgcuent")));
}

TEST_P(Registers, DoubleClickOnAnOfficeHandsBackItsEntityAndOfficeCodes)
{
    // Clears the shared picks so that values seen after the picker closes can only have come from
    // it; selporcodigo false makes the picker start on the Nombre order.
    core::selentidad.clear();
    core::seloficina.clear();
    core::selporcodigo = false;
    bool stillOpenAfterEntityClick = false;
    // The lambda runs while abrirventana's modal picker is open, so its expectations are checked
    // before the call returns; outcomes that can only be judged afterwards are copied out, as
    // stillOpenAfterEntityClick is.
    onNextModal<Tbrwentidades>([&](Tbrwentidades *w) {
        EXPECT_TRUE(w->pickMode());
        EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Nombre"));
        EXPECT_EQ(dm().bancos->indexName(), QStringLiteral("INOMBRE"));
        w->claveChange(QStringLiteral("CAIXAB"));
        EXPECT_EQ(entidad(), QStringLiteral("2100"));
        w->DBGrid1DblClick(); // the entity grid picks nothing
        stillOpenAfterEntityClick = w->isVisible();
        EXPECT_TRUE(core::selentidad.isEmpty());
        // Two rows: offices 0001 and 0418 of entity 2100 from SetUp; the 0049 office is hidden.
        EXPECT_EQ(rowsShown(w->DBGrid2), 2) << "the offices of the current entity only";
        // The expectations after the picker closes require the last of these two rows to be office
        // 0418.
        dm().oficinas->last();
        w->DBGrid2DblClick();
        EXPECT_FALSE(w->isVisible());
    });
    core::abrirventana(QStringLiteral("Tbrwentidades"), true);
    EXPECT_TRUE(stillOpenAfterEntityClick);
    EXPECT_EQ(core::selentidad, QStringLiteral("2100"));
    EXPECT_EQ(core::seloficina, QStringLiteral("0418"));
}

TEST_P(Registers, ClosingTheBankPickerLeavesTheCallersValues)
{
    // Sentinel values and selporcodigo true: the picker opens on the Código order, and the lambda
    // returns without a double-click, so the caller's values must survive.
    core::selentidad = QStringLiteral("9999");
    core::seloficina = QStringLiteral("8888");
    core::selporcodigo = true;
    onNextModal<Tbrwentidades>([&](Tbrwentidades *w) {
        EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Código"));
        w->claveChange(QStringLiteral("0049"));
        EXPECT_EQ(entidad(), QStringLiteral("0049"));
    });
    core::abrirventana(QStringLiteral("Tbrwentidades"), true);
    EXPECT_EQ(core::selentidad, QStringLiteral("9999"));
    EXPECT_EQ(core::seloficina, QStringLiteral("8888"));
}

TEST_P(Registers, BankRegisterIsReadOnlyAndStepsThroughItsOrders)
{
    // Opened non-modally, so the window stays in the MDI area where window<> finds it.
    core::abrirventana(QStringLiteral("Tbrwentidades"), false);
    auto *w = window<Tbrwentidades>();
    ASSERT_NE(w, nullptr);
    for (const char *name : {"nuevo", "editar", "borrar"})
        EXPECT_FALSE(w->findChild<QToolButton *>(QString::fromLatin1(name))->isVisibleTo(w)) << name;
    EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Código"));
    EXPECT_EQ(w->grid()->titleColor(0), QColor(Qt::yellow));
    const int entidades = rowsShown(w->grid());
    w->grid()->setFocus();
    // Keypad plus, minus and Return on a read-only register must not insert, delete or edit: the
    // state stays Browse, the row count is unchanged and the window keeps focus.
    QTest::keyClick(w->grid(), Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(w->grid(), Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(w->grid(), Qt::Key_Return);
    EXPECT_EQ(dm().bancos->state(), engine::State::Browse);
    EXPECT_EQ(rowsShown(w->grid()), entidades);
    EXPECT_EQ(area()->activeSubWindow() ? area()->activeSubWindow()->widget() : nullptr, w);

    w->clave()->setText(QStringLiteral("X"));
    // Changing the order also clears the search text, and the yellow title moves from column 0 to
    // column 1.
    w->nextIndex(); // F5
    EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Nombre"));
    EXPECT_TRUE(w->clave()->text().isEmpty());
    EXPECT_EQ(w->grid()->titleColor(1), QColor(Qt::yellow));
    EXPECT_EQ(w->grid()->titleColor(0), controls::DataSetModel::fixedColor());
    w->claveChange(QStringLiteral("BANCO S"));
    EXPECT_EQ(entidad(), QStringLiteral("0049")) << "BANCO SANTANDER, nearest by name";
}

// ---------------------------------------------------------------- ledger accounts

TEST_P(Registers, NewAccountIsTypedAndARepeatedCodeKeepsTheDialogInInsert)
{
    // A row with code 570000 already exists, so typing that code in the dialog breaks the key.
    addRow(dm().cta, {{"CODIGO", QStringLiteral("570000")}, {"NOMBRE", QStringLiteral("CAJA")}});
    core::abrirventana(QStringLiteral("Tbrwcuent"), false);
    auto *w = window<Tbrwcuent>();
    ASSERT_NE(w, nullptr);
    bool codeEnabled = false, stayed = false;
    engine::State stateAfter = engine::State::Browse;
    // The first accept uses the repeated code: the error is reported, and the dialog stays open in
    // Insert. The code is then changed to 629000 and accepted again, which leaves two rows in cta.
    onNextModal<Tdlgcuent>([&](Tdlgcuent *d) {
        codeEnabled = d->vcodigo->isEnabled() && d->focusWidget() == d->vcodigo;
        teclear(d->vcodigo, QStringLiteral("570000"));
        teclear(d->vnombre, QStringLiteral("OTRA"));
        // Queued before done() so that the error message finds its answer waiting instead of
        // blocking.
        asker.answers << controls::Button::Ok;
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
        stayed = d->isVisible();
        stateAfter = dm().cta->state();
        teclear(d->vcodigo, QStringLiteral("629000"));
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
    });
    // nuevoClick opens Tdlgcuent modally; the lambda above runs inside this call.
    w->nuevoClick();
    EXPECT_TRUE(codeEnabled);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(stateAfter, engine::State::Insert);
    EXPECT_FALSE(asker.told.isEmpty()) << "the key violation was reported";
    EXPECT_EQ(rows(QStringLiteral("cta")).size(), 2);
}

TEST_P(Registers, AccountPickerHandsBackTheCode)
{
    addRow(dm().cta, {{"CODIGO", QStringLiteral("570000")}, {"NOMBRE", QStringLiteral("CAJA")}});
    addRow(dm().cta, {{"CODIGO", QStringLiteral("629000")}, {"NOMBRE", QStringLiteral("ALQUILERES")}});
    core::selporcodigo = false;
    core::selcuenta.clear();
    onNextModal<Tbrwcuent>([&](Tbrwcuent *w) {
        EXPECT_EQ(w->indice()->currentText(), QStringLiteral("Nombre"));
        // "CA" searched by name lands on CAJA (570000), not ALQUILERES, so the double-click hands
        // back 570000.
        w->claveChange(QStringLiteral("CA"));
        w->DBGrid1DblClick();
    });
    core::abrirventana(QStringLiteral("Tbrwcuent"), true);
    EXPECT_EQ(core::selcuenta, QStringLiteral("570000"));

    core::selcuenta.clear();
    onNextModal<Tbrwcuent>([](Tbrwcuent *) {});
    core::abrirventana(QStringLiteral("Tbrwcuent"), true);
    EXPECT_TRUE(core::selcuenta.isEmpty()) << "closing picks nothing";
}

// Instantiates the TEST_P cases above; gtest runs no case of a parameterized suite that is never
// instantiated.
KESTROVA_ENGINES(Registers);
