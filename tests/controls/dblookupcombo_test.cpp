// The lookup combo: lists another table and writes the chosen key.

#include "controls_fixture.h"

#include "controls/dblookupcombo.h"
#include "controls/dbtext.h"

using namespace engine;

namespace {

// Tests the lookup combo, which lists the rows of a second table by one or more display fields and
// writes the chosen row's key into the bound field. The fixture helper fills that list table with
// three types. The first test covers ordering, a key absent from the list, choosing with the mouse
// or keys, and a list that grows. The second joins several display fields, sets the list before
// binding, and clears the field.
class DBLookupComboTest : public testutil::ControlsFixture {
protected:
    void fillTipos(Table &tipos)
    {
        addTipo(tipos, 1, QStringLiteral("SOCIO"));
        addTipo(tipos, 2, QStringLiteral("ABONADO"));
        addTipo(tipos, 3, QStringLiteral("INFANTIL"));
    }
};

TEST_P(DBLookupComboTest, ListsTheOtherTableAndWritesTheKey)
{
    Table tipos(*db_, QStringLiteral("tipos.db"));
    tipos.open();
    fillTipos(tipos);
    // The combo lists rows in the list table's current index order, so naming the index yields
    // ABONADO, INFANTIL, SOCIO.
    tipos.setIndexName(QStringLiteral("INOMBRE"));
    tipos.first();
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 0, 3);
    addSocio(t, 2, QStringLiteral("LUIS"), 0, 9); // a code the list does not have

    QWidget form;
    controls::DBLookupCombo combo(QStringLiteral("vtiposoc"), &form);
    combo.bind(&t, QStringLiteral("Tipo"));
    combo.setList(&tipos, QStringLiteral("Codigo"), QStringLiteral("Nombre"));
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("ABONADO")); // the list's own order
    EXPECT_EQ(combo.itemText(2), QStringLiteral("SOCIO"));

    t.first();
    EXPECT_EQ(combo.currentText(), QStringLiteral("INFANTIL"));
    t.next();
    // Code 9 has no row in the list, so nothing is selected.
    EXPECT_EQ(combo.currentIndex(), -1);

    // Choosing an item puts the bound table in edit and writes that item's code; ABONADO has code
    // 2.
    emit combo.activated(0); // "ABONADO"
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Tipo")].asFloat(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("ABONADO"));
    QTest::keyClick(&combo, Qt::Key_Down); // the next in name order: "INFANTIL"
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Tipo")].asFloat(), 3);
    // Moving through the combo reads the list without moving the list table's own cursor, which
    // `first()` left at record 0.
    EXPECT_EQ(tipos.recNo(), 0); // the list's cursor stays where it was
    t.post();

    // A type added to the list shows in it.
    addTipo(tipos, 4, QStringLiteral("EMPRESA"));
    // A row added to the list table appears in the combo without calling `setList` again.
    EXPECT_EQ(combo.count(), 4);
    t.first();
    EXPECT_EQ(combo.currentText(), QStringLiteral("INFANTIL"));
}

TEST_P(DBLookupComboTest, SeveralListFieldsAndClearing)
{
    Table tipos(*db_, QStringLiteral("tipos.db"));
    tipos.open();
    fillTipos(tipos);
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 0, 2);

    QWidget form;
    controls::DBLookupCombo combo(&form);
    // Here the list is set before binding; the two display fields join with two spaces, giving "2
    // ABONADO".
    combo.setList(&tipos, QStringLiteral("Codigo"), QStringLiteral("Codigo;Nombre"));
    combo.bind(&t, QStringLiteral("Tipo"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("2  ABONADO"));

    QTest::keyClick(&combo, Qt::Key_Delete); // not clearable: nothing happens
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Tipo")].asFloat(), 2);
    combo.setClearable(true);
    QTest::keyClick(&combo, Qt::Key_Delete);
    // Once clearable, Delete nulls the key and leaves no item selected.
    EXPECT_TRUE(t[QStringLiteral("Tipo")].isNull());
    EXPECT_EQ(combo.currentIndex(), -1);
    t.cancel();
    // Cancelling restores the stored key 2, and the combo follows it.
    EXPECT_EQ(combo.currentText(), QStringLiteral("2  ABONADO"));
}

KESTROVA_ENGINES(DBLookupComboTest);

} // namespace
