// Check box, radio group and combo box: the stored values they read and write.

#include "controls_fixture.h"

#include "controls/dbcheckbox.h"
#include "controls/dbcombobox.h"
#include "controls/dbradiogroup.h"
#include "engine/query.h"

#include <QLineEdit>
#include <QRadioButton>

using namespace engine;

namespace {

// Empty subclass that gives the check box, radio group and combo box tests the controls fixture
// under their own name.
class DBChoiceTest : public testutil::ControlsFixture {};

TEST_P(DBChoiceTest, CheckBoxWritesSOrNAndReadsAnyCase)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    controls::DBCheckBox box(QStringLiteral("vpublicar"), QStringLiteral("Venta en Internet"), &form);
    box.bind(&t, QStringLiteral("Publicar"));
    // A blank Publicar reads as unticked.
    EXPECT_FALSE(box.isChecked()); // blank shows unticked

    box.click(); // browsing: the click puts the record into edit
    EXPECT_EQ(t.state(), State::Edit);
    // Ticking writes "S" and unticking writes "N"; the space key toggles the box just as a click
    // does.
    EXPECT_EQ(t[QStringLiteral("Publicar")].asString(), QStringLiteral("S"));
    box.click();
    EXPECT_EQ(t[QStringLiteral("Publicar")].asString(), QStringLiteral("N"));
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(t[QStringLiteral("Publicar")].asString(), QStringLiteral("S"));
    t.post();

    struct Case {
        const char *stored;
        bool ticked;
    };
    // Only "S" in either case ticks the box, and any other text, blank included, shows unticked;
    // each case edits and then cancels, so the posted record keeps its value.
    const Case cases[] = {{"S", true}, {"s", true}, {"N", false}, {"X", false}, {"", false}};
    for (const Case &c : cases) {
        t.edit();
        t[QStringLiteral("Publicar")].setValue(QString::fromLatin1(c.stored));
        EXPECT_EQ(box.isChecked(), c.ticked) << c.stored;
        t.cancel();
    }

    // Another pair of values.
    t.edit();
    t[QStringLiteral("Pago")].setValue(QStringLiteral("B"));
    controls::DBCheckBox banco(&form);
    // setValues gives the ticked and unticked texts, here "B" and "E" instead of "S" and "N".
    banco.setValues(QStringLiteral("B"), QStringLiteral("E"));
    banco.bind(&t, QStringLiteral("Pago"));
    EXPECT_TRUE(banco.isChecked());
    banco.click();
    EXPECT_EQ(t[QStringLiteral("Pago")].asString(), QStringLiteral("E"));
    t.cancel();
}

TEST_P(DBChoiceTest, CheckBoxOnALogicalFieldAndOnAReadOnlyDataSet)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    controls::DBCheckBox box(&form);
    box.bind(&t, QStringLiteral("Activo"));
    // On a logical field the box stores true and false rather than text.
    box.click();
    EXPECT_EQ(t[QStringLiteral("Activo")].value(), QVariant(true));
    box.click();
    EXPECT_EQ(t[QStringLiteral("Activo")].value(), QVariant(false));
    t.post();

    // A query result cannot be edited: the click leaves the box unticked and shows no message, as
    // the empty told list proves.
    Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Codigo\", \"Publicar\" FROM socios"));
    q.open();
    controls::DBCheckBox ro(&form);
    ro.bind(&q, QStringLiteral("Publicar"));
    ro.click();
    EXPECT_FALSE(ro.isChecked());
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_P(DBChoiceTest, RadioGroupStoresTheValueOfTheChosenButton)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    addSocio(t, 2, QStringLiteral("LUIS"));
    t.first();
    t.edit();
    t[QStringLiteral("Pago")].setValue(QStringLiteral("B"));
    t.post();

    QWidget form;
    controls::DBRadioGroup group(QStringLiteral("vpago"), QStringLiteral("Forma de pago"), &form);
    group.setItems({QStringLiteral("Efectivo"), QStringLiteral("Banco")}, {QStringLiteral("E"), QStringLiteral("B")});
    group.bind(&t, QStringLiteral("Pago"));
    // The stored "B" is the second value, so the index is 1.
    EXPECT_EQ(group.itemIndex(), 1);
    t.next();
    EXPECT_EQ(group.itemIndex(), -1); // blank: no button
    // After next the record has a blank Pago; clicking the first button writes its value "E", and
    // the later post shows that the click put the record into edit.
    group.button(0)->click();
    EXPECT_EQ(t[QStringLiteral("Pago")].asString(), QStringLiteral("E"));
    EXPECT_EQ(group.itemIndex(), 0);
    t.post();
    t.first();
    EXPECT_EQ(group.itemIndex(), 1);

    // Without values the captions are stored.
    controls::DBRadioGroup byCaption(&form);
    // With no values the captions are compared, so the stored "B" matches caption index 1.
    byCaption.setItems({QStringLiteral("A"), QStringLiteral("B")});
    byCaption.bind(&t, QStringLiteral("Pago"));
    EXPECT_EQ(byCaption.itemIndex(), 1);
}

TEST_P(DBChoiceTest, ComboBoxShowsAndWritesStoredValues)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 0, 2);
    QWidget form;
    controls::DBComboBox combo(QStringLiteral("vtipo"), &form);
    combo.setItems({QStringLiteral("Normal"), QStringLiteral("Familiar"), QStringLiteral("Infantil")}, {1, 2, 3});
    combo.bind(&t, QStringLiteral("Tipo"));
    // ANA was added with tipo 2, so the combo shows "Familiar", the caption whose value is 2.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Familiar"));

    combo.setCurrentIndex(2); // the user picks "Infantil"
    // The test emits activated as a real pick would, and that writes the value 3.
    emit combo.activated(2);
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Tipo")].asFloat(), 3);
    // Key up moves to the previous item, "Familiar", and writes its value 2.
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Tipo")].asFloat(), 2);
    t[QStringLiteral("Tipo")].setValue(7);
    // A stored value that matches no item leaves the combo with no current entry.
    EXPECT_EQ(combo.currentIndex(), -1);
    t.cancel();

    // An editable combo on a text field writes the typed text, capped at the width.
    controls::DBComboBox free(&form);
    free.setEditable(true);
    free.setUpperCase(true);
    free.setItems({QStringLiteral("ANA"), QStringLiteral("EVA")});
    free.bind(&t, QStringLiteral("Nombre"));
    EXPECT_EQ(free.currentText(), QStringLiteral("ANA"));
    free.lineEdit()->selectAll();
    typeText(free.lineEdit(), QStringLiteral("margarita sánchez"));
    // The typed text comes out in upper case and is cut to the 10-character width of Nombre, which
    // keeps "MARGARITA " with its trailing space.
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("MARGARITA "));
    t.cancel();
}

KESTROVA_ENGINES(DBChoiceTest);

} // namespace
