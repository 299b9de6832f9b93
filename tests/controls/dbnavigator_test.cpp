// The record navigator.

#include "controls_fixture.h"

#include "controls/dbnavigator.h"

#include <QToolButton>

using namespace engine;
using controls::DBNavigator;

namespace {

// Adds nothing to the shared fixture; TEST_P runs each test below once for every parameter that
// the instantiation at the end of the file supplies.
class DBNavigatorTest : public testutil::ControlsFixture {};

TEST_P(DBNavigatorTest, MovesByRecordsAndPagesAndReturnsToTheMark)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    // Codes ascending, names descending, so the two orders differ.
    for (int i = 1; i <= 25; ++i)
        addSocio(t, i, QStringLiteral("N%1").arg(100 - i));
    t.first();

    DBNavigator nav(QStringLiteral("wwDBNavigator1"), nullptr);
    nav.setDataSet(&t);
    // Right after first() the cursor sits on record 0, so only the forward moves are live;
    // GotoPosition stays off until SavePosition has stored a mark.
    EXPECT_FALSE(nav.button(DBNavigator::First)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::Prior)->isEnabled());
    EXPECT_TRUE(nav.button(DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::GotoPosition)->isEnabled());

    struct Step {
        DBNavigator::Button button;
        int recNo;
    };
    // recNo is zero-based and a page is 10 records here: 0, Next gives 1, NextPage gives 11 and
    // 21, then 24 because 25 records end at index 24; PriorPage from 24 gives 14, and PriorPage at
    // 0 stays at 0.
    const Step steps[] = {
        {DBNavigator::Next, 1},      {DBNavigator::NextPage, 11}, {DBNavigator::NextPage, 21},
        {DBNavigator::NextPage, 24}, {DBNavigator::PriorPage, 14}, {DBNavigator::Prior, 13},
        {DBNavigator::First, 0},     {DBNavigator::PriorPage, 0}, {DBNavigator::Last, 24},
    };
    for (const Step &s : steps) {
        nav.button(s.button)->click();
        EXPECT_EQ(t.recNo(), s.recNo) << int(s.button);
    }
    EXPECT_FALSE(nav.button(DBNavigator::Next)->isEnabled());
    EXPECT_FALSE(nav.button(DBNavigator::Last)->isEnabled());
    EXPECT_TRUE(nav.button(DBNavigator::First)->isEnabled());

    // The mark finds its record again after the order has changed.
    t.setRecNo(6);
    ASSERT_EQ(t[QStringLiteral("Codigo")].asInteger(), 7);
    nav.button(DBNavigator::SavePosition)->click();
    EXPECT_TRUE(nav.button(DBNavigator::GotoPosition)->isEnabled());
    // Names run from N99 for code 1 down to N75 for code 25, so under INOMBRE code 7 (N93) sits at
    // 93 − 75 = 18.
    t.setIndexName(QStringLiteral("INOMBRE"));
    t.first();
    nav.button(DBNavigator::GotoPosition)->click();
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 7);
    EXPECT_EQ(t.recNo(), 18);

    // With pages of 5, PriorPage from 18 lands on 13.
    nav.setPageSize(5);
    nav.button(DBNavigator::PriorPage)->click();
    EXPECT_EQ(t.recNo(), 13);
}

TEST_P(DBNavigatorTest, AnEmptyOrClosedTableDisablesTheMoves)
{
    Table t(*db_, QStringLiteral("socios.db"));
    DBNavigator nav;
    nav.setDataSet(&t);
    // The loop walks every button from First to GotoPosition, so it assumes they are consecutive
    // in the enum; a closed table disables all of them.
    for (int b = DBNavigator::First; b <= DBNavigator::GotoPosition; ++b)
        EXPECT_FALSE(nav.button(DBNavigator::Button(b))->isEnabled()) << b;
    t.open();
    EXPECT_FALSE(nav.button(DBNavigator::Next)->isEnabled());
    // run() on a disabled move over an open empty table neither moves nor shows a message, so the
    // asker records nothing.
    nav.run(DBNavigator::Next); // nothing happens, nothing is said
    EXPECT_TRUE(asker.told.isEmpty());
    addSocio(t, 1, QStringLiteral("A"));
    addSocio(t, 2, QStringLiteral("B"));
    t.first();
    EXPECT_TRUE(nav.button(DBNavigator::Next)->isEnabled());
}

KESTROVA_ENGINES(DBNavigatorTest);

} // namespace
