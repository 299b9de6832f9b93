// The activity, price-table and payment-method dialogs: their checks, lookups and the
// enabling rule of the kinds of deferment.

#include "members_fixture.h"
#include "desk.h"
#include "controls/dbcheckbox.h"
#include "controls/dbradiogroup.h"
#include "controls/syscolours.h"
#include "engine/table.h"
#include "members/forms/actidlg.h"
#include "members/forms/fpagodlg.h"
#include "widget_colour.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Drives three dialogs against the fixture's tables, reached through dm(): the activity dialog
// (Tdlgacti), the price-table dialog (Tdlgprec) and the payment-method dialog (Tdlgfpago). Each
// test first puts rows in the data module, then sets the table into append or edit state, and only
// then builds and shows the dialog, which reads that state. Lookups and key checks are called
// directly, and refusals are read back from asker.told, where the fixture collects the messages
// the dialogs tell. Two tests go through the desk's menus, so that the browser's own buttons open
// the dialog as a modal.
class ActiFpagoDialogs : public memberstest::MembersFixture {};

TEST_P(ActiFpagoDialogs, ActivityChecksPriceTableAndTeachers)
{
    // Price table P1 is what the Precio lookup below must find, and professor 4 is what the Prof
    // lookup must find.
    addPriceTable(QStringLiteral("P1"), 30);
    addRow(dm().prof, {{"CODIGO", 4.0}, {"NOMBRE", QStringLiteral("LAURA")}});
    // The dialog is built after append, so it opens on a new row, which is why the code edit is
    // enabled here.
    dm().acti->append();
    members::Tdlgacti d;
    d.show();
    auto *vcodigo = d.findChild<QLineEdit *>(QStringLiteral("vcodigo"));
    auto *vprecio = d.findChild<QLineEdit *>(QStringLiteral("vprecio"));
    auto *vacti1 = d.findChild<QLineEdit *>(QStringLiteral("vacti1"));
    ASSERT_TRUE(vcodigo && vprecio && vacti1);
    EXPECT_TRUE(vcodigo->isEnabled());
    // A fresh row has no code, so checkKey refuses it and tells the message checked on the next
    // line.
    EXPECT_FALSE(d.checkKey()) << "an empty code";
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));

    struct Case {
        QLineEdit *edit;
        const char *field;
        QVariant value;
        bool ok;
        const char *message;
    };
    // Each case writes the field directly and calls checkLookup on its edit. P1 exists and P9 does
    // not, and an empty price is refused. Professor 0 passes even though no row 0 was added,
    // professor 4 exists and professor 5 does not.
    const Case cases[] = {
        {vprecio, "Precio", QStringLiteral("P1"), true, ""},
        {vprecio, "Precio", QStringLiteral("P9"), false, "Precio no válido"},
        {vprecio, "Precio", QString(), false, "Precio no válido"},
        {vacti1, "Prof", 0.0, true, ""},
        {vacti1, "Prof", 4.0, true, ""},
        {vacti1, "Prof", 5.0, false, "Profesor no válido"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so value(0) is this case's message, or an empty string when
        // nothing was told.
        asker.told.clear();
        dm().acti->field(QString::fromLatin1(c.field)).setValue(c.value);
        EXPECT_EQ(d.checkLookup(c.edit), c.ok) << c.field << " " << c.value.toString().toStdString();
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message));
    }
    // Choosing P1 fills the activity's own price columns from the table: with a base of 30, pe3
    // holds 3 × 30 = 90, matching the multiples the price grid test shows.
    dm().acti->field(QStringLiteral("Precio")).setValue(QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(dm().acti->field(QStringLiteral("pe3")).asFloat(), 90) << "the table's prices show";
    d.reject();
}

TEST_P(ActiFpagoDialogs, CodesAreTypedInCapitals)
{
    // Tdlgacti and then Tdlgprec, each on a new row, since the code edit is disabled for an
    // existing code.
    dm().acti->append();
    members::Tdlgacti d;
    d.show();
    auto *vcodigo = d.findChild<QLineEdit *>(QStringLiteral("vcodigo"));
    ASSERT_NE(vcodigo, nullptr);
    vcodigo->setFocus();
    // Lower-case keys typed in the code edit reach the field as capitals, so "aer" is stored as
    // "AER".
    QTest::keyClicks(vcodigo, QStringLiteral("aer"));
    EXPECT_EQ(dm().acti->field(QStringLiteral("Codigo")).asString(), QStringLiteral("AER"));
    d.reject();
    dm().prea->append();
    members::Tdlgprec p;
    p.show();
    auto *pc = p.findChild<QLineEdit *>(QStringLiteral("vcodigo"));
    ASSERT_NE(pc, nullptr);
    pc->setFocus();
    QTest::keyClicks(pc, QStringLiteral("p1"));
    EXPECT_EQ(dm().prea->field(QStringLiteral("Codigo")).asString(), QStringLiteral("P1"));
    p.reject();
}

// A new price table or activity left with an empty code: Aceptar asks for the code and
// keeps the dialog open on it; nothing is saved until a code is typed.
TEST_P(ActiFpagoDialogs, AceptarWithAnEmptyCodeAsksForIt)
{
    addPriceTable(QStringLiteral("P1"), 30);
    testutil::Desk desk;
    struct Case {
        const char *menu;
        engine::Table *table;
        const char *file;
        const char *code;
    };
    // The same steps run for both browsers. table is the data-module table whose state is checked,
    // and file is the table file read back for the codes on disk.
    for (const Case &c : {Case{"Precios actividades", dm().prea, "precacti.db", "P2"},
                          Case{"Actividades - Clases", dm().acti, "actividades.db", "AER"}}) {
        // Opens its own table on the file each time, so the list shows what was saved rather than
        // the data module's current row.
        auto codes = [&] {
            QStringList out;
            engine::Table t(*db_, QString::fromLatin1(c.file));
            t.open();
            for (t.first(); !t.eof(); t.next())
                out << t.field(QStringLiteral("Codigo")).asString();
            return out;
        };
        const int before = int(codes().size());
        desk.openMenu(QString::fromUtf8(c.menu));
        auto *browser = desk.active<core::Twndbrowers>();
        ASSERT_NE(browser, nullptr) << c.menu;
        asker.told.clear();
        bool seen = false;
        // Registered before the click on "nuevo": the handler runs while the new-row dialog is
        // modal, and the click returns only after the dialog closes.
        testutil::Desk::onNextModal<core::TWndDatos>([&](core::TWndDatos *d) {
            seen = true;
            auto *vcodigo = d->findChild<QLineEdit *>(QStringLiteral("vcodigo"));
            auto *vnombre = d->findChild<QLineEdit *>(QStringLiteral("vnombre"));
            vnombre->setFocus();
            QTest::keyClicks(vnombre, QStringLiteral("SIN CODIGO"));
            // Only the activity dialog has a price edit; giving it P1 leaves the empty code as the
            // one thing Aceptar can refuse.
            if (d->findChild<QLineEdit *>(QStringLiteral("vprecio")))
                dm().acti->field(QStringLiteral("Precio")).setValue(QStringLiteral("P1"));
            QTest::mouseClick(d->aceptar(), Qt::LeftButton);
            QCoreApplication::processEvents(); // the check on leaving the code, had it been pending
            EXPECT_TRUE(d->isVisible()) << c.menu;
            // Exactly one message, the code's; focus has moved back to the code edit and the row
            // is still being inserted.
            EXPECT_EQ(asker.told, QStringList{QStringLiteral("Código no válido")}) << c.menu;
            EXPECT_EQ(QApplication::focusWidget(), vcodigo) << c.menu;
            EXPECT_EQ(c.table->state(), engine::State::Insert) << c.menu;
            QTest::keyClicks(vcodigo, QString::fromLatin1(c.code));
            QTest::mouseClick(d->aceptar(), Qt::LeftButton);
            EXPECT_FALSE(d->isVisible()) << c.menu;
        });
        QTest::mouseClick(browser->findChild<QToolButton *>(QStringLiteral("nuevo")), Qt::LeftButton);
        EXPECT_TRUE(seen) << c.menu;
        const QStringList after = codes();
        // One row more than before, holding the code typed on the second try, and no row has an
        // empty code.
        EXPECT_EQ(after.size(), before + 1) << after.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(after.contains(QString::fromLatin1(c.code))) << after.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(after.contains(QString())) << c.menu;
    }
}

// Prices show as money in the price-table browser: two decimals, decimal comma and
// thousands point, whole amounts included.
TEST_P(ActiFpagoDialogs, ThePriceGridShowsMoney)
{
    addPriceTable(QStringLiteral("P1"), 35, 1234.5);
    testutil::Desk desk;
    desk.openMenu(QStringLiteral("Precios actividades"));
    auto *browser = desk.active<core::Twndbrowers>();
    ASSERT_NE(browser, nullptr);
    auto *grid = browser->findChild<QAbstractItemView *>(QStringLiteral("DBGrid1"));
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel *m = grid->model();
    QStringList row;
    // Reads the first row of the grid's model as display strings, across all its columns.
    for (int c = 0; c < m->columnCount(); ++c)
        row << m->data(m->index(0, c)).toString();
    // Code, name, then twelve prices: six multiples of 35 and six of 1234.5. For example, 3 ×
    // 1234.5 = 3703.5 shows as "3.703,50".
    EXPECT_EQ(row, (QStringList{QStringLiteral("P1"), QStringLiteral("TABLA P1"), QStringLiteral("35,00"), QStringLiteral("70,00"),
                                QStringLiteral("105,00"), QStringLiteral("140,00"), QStringLiteral("175,00"), QStringLiteral("210,00"),
                                QStringLiteral("1.234,50"), QStringLiteral("2.469,00"), QStringLiteral("3.703,50"),
                                QStringLiteral("4.938,00"), QStringLiteral("6.172,50"), QStringLiteral("7.407,00")}));
}

TEST_P(ActiFpagoDialogs, PaymentKindEnablesItsOwnEdits)
{
    // An existing payment method of kind P, opened in edit state, so its code edit is disabled.
    addRow(dm().fpago, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("PLAZOS")}, {"Tipo", QStringLiteral("P")}});
    ASSERT_TRUE(dm().fpago->findKey({5.0}));
    dm().fpago->edit();
    members::Tdlgfpago d;
    d.show();
    // A missing edit counts as disabled, so a renamed control fails the expectation instead of
    // crashing the test.
    auto enabled = [&](const char *name) {
        auto *e = d.findChild<QLineEdit *>(QString::fromLatin1(name));
        return e ? e->isEnabled() : false;
    };
    EXPECT_FALSE(d.findChild<QLineEdit *>(QStringLiteral("vcodigo"))->isEnabled()) << "an existing code stays";
    struct Case {
        int item;
        const char *tipo;
        bool importe, dias, plazos, aplazos;
    };
    // Radio items 0, 1 and 2 set Tipo to F, P and Z. F enables the fixed amount and the days, Z
    // enables the days and the number of instalments, and P enables only the five
    // percentage-and-days pairs of the deferments. The first row checks the kind as loaded,
    // without a click.
    const Case cases[] = {
        {-1, "P", false, false, false, true}, // as loaded
        {0, "F", true, true, false, false},
        {2, "Z", false, true, true, false},
        {1, "P", false, false, false, true},
    };
    auto *tipo = d.findChild<controls::DBRadioGroup *>(QStringLiteral("tipo"));
    ASSERT_NE(tipo, nullptr);
    for (const Case &c : cases) {
        if (c.item >= 0)
            tipo->button(c.item)->click();
        EXPECT_EQ(dm().fpago->field(QStringLiteral("Tipo")).asString(), QString::fromLatin1(c.tipo));
        EXPECT_EQ(enabled("vimportefijo"), c.importe) << c.tipo;
        EXPECT_EQ(enabled("vdias"), c.dias) << c.tipo;
        EXPECT_EQ(enabled("vplazos"), c.plazos) << c.tipo;
        // vporcenapla1 to vporcenapla5 and vdiasapla1 to vdiasapla5 all follow the same flag.
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(enabled(QStringLiteral("vporcenapla%1").arg(i).toLatin1()), c.aplazos) << c.tipo << i;
            EXPECT_EQ(enabled(QStringLiteral("vdiasapla%1").arg(i).toLatin1()), c.aplazos) << c.tipo << i;
        }
    }
    d.reject();
}

// The edits a payment kind does not use are painted in the grey text colour, the others in
// the window colour, and their values stay readable.
TEST_P(ActiFpagoDialogs, PaymentKindColoursTheEditsItDoesNotUse)
{
    // Importefijo and Plazos hold values, so the greyed edits still show text, whose readability
    // is checked below.
    addRow(dm().fpago, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("PLAZOS")}, {"Tipo", QStringLiteral("F")},
                        {"Importefijo", 12.0}, {"Plazos", 3.0}});
    ASSERT_TRUE(dm().fpago->findKey({5.0}));
    dm().fpago->edit();
    members::Tdlgfpago d;
    d.show();
    auto *tipo = d.findChild<controls::DBRadioGroup *>(QStringLiteral("tipo"));
    ASSERT_NE(tipo, nullptr);
    // The colour expected on edits in use: the application's active base colour.
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Base);
    struct Case {
        int item;
        const char *unused, *used;
    };
    // For each kind, one edit it leaves out and one it uses. F drops vplazos and keeps
    // vimportefijo, P drops vimportefijo and uses vporcenapla1, and Z drops vporcenapla1 and uses
    // vplazos.
    const Case cases[] = {{0, "vplazos", "vimportefijo"}, {1, "vimportefijo", "vporcenapla1"}, {2, "vporcenapla1", "vplazos"}};
    for (const Case &c : cases) {
        tipo->button(c.item)->click();
        auto *unused = d.findChild<QLineEdit *>(QString::fromLatin1(c.unused));
        auto *used = d.findChild<QLineEdit *>(QString::fromLatin1(c.used));
        ASSERT_TRUE(unused && used) << c.item;
        ASSERT_FALSE(unused->isEnabled()) << c.unused;
        ASSERT_TRUE(used->isEnabled()) << c.used;
        EXPECT_EQ(testutil::backgroundColour(unused), controls::grayTextColour()) << c.unused;
        EXPECT_EQ(testutil::backgroundColour(used), window) << c.used;
        // A disabled edit's text and base colours must differ; otherwise its value would vanish
        // against the grey.
        const QPalette p = unused->palette();
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Disabled, QPalette::Base))
            << c.unused << ": its value must be readable";
    }
    d.reject();
}

TEST_P(ActiFpagoDialogs, PaymentCodeZeroIsRefused)
{
    dm().fpago->append();
    members::Tdlgfpago d;
    d.show();
    // Code 0 is refused just as a missing code is.
    dm().fpago->field(QStringLiteral("Codigo")).setValue(0.0);
    EXPECT_FALSE(d.checkKey());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Codigo no válido"));
    // A new row has no Tipo, so no kind has disabled anything yet.
    EXPECT_TRUE(d.findChild<QLineEdit *>(QStringLiteral("vimportefijo"))->isEnabled())
        << "no kind chosen: every edit as designed";
    d.reject();
}

KESTROVA_ENGINES(ActiFpagoDialogs);

} // namespace
