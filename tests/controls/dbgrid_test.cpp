// The grid model over a dataset and the grid: lazy rows, the current record followed
// both ways, titles and keys.

#include "controls_fixture.h"

#include "controls/dbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace engine;
using controls::DBGrid;
using controls::DataSetModel;

namespace {

// A table that records which rows the grid asked it for.
class CountingTable : public Table {
public:
    using Table::Table;
    // Holds every row index passed to doRow since it was last cleared. Because it is a set, a row
    // read several times counts once, so the tests can compare its size against how many rows fit
    // on screen.
    QSet<int> asked;

protected:
    // Records the index first, then lets the base table supply the row, so counting changes
    // nothing about what the grid receives.
    Row *doRow(int i) override
    {
        asked.insert(i);
        return Table::doRow(i);
    }
};

class DBGridTest : public testutil::ControlsFixture {
protected:
    // Inserts n rows into "big" with a recursive query counting i from 1 to n. Each row gets code
    // i and name "SOCIO i": with n = 3 the rows are (1, "SOCIO 1"), (2, "SOCIO 2") and (3, "SOCIO
    // 3"). This is why row 9999 of a 10000-row view reads "SOCIO 10000".
    void fillBig(int n)
    {
        db_->execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO \"big\" (\"Codigo\", \"Nombre\") "
                                       "SELECT i, 'SOCIO ' || CAST(i AS VARCHAR(10)) FROM n")
                            .arg(n),
                        QStringLiteral("big"));
    }

    // A grid of 400 x 300 showing the codes and names of the table, painted.
    static void showCodesAndNames(DBGrid &grid, Table &t)
    {
        grid.resize(400, 300);
        grid.setDataSet(&t);
        grid.addColumn(QStringLiteral("Codigo"), QStringLiteral("Código"));
        grid.addColumn(QStringLiteral("Nombre"));
        grid.show();
        // Grabbing paints the grid at once. The model is therefore asked for the visible rows
        // before the caller's first check.
        grid.grab();
    }

    // Names are padded to three digits (i = 7 gives "S007"). Name order is then the same as code
    // order, so a search by name lands on a predictable row. The table is left on its first
    // record.
    void fillSocios(Table &t, int n)
    {
        for (int i = 1; i <= n; ++i)
            addSocio(t, i, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')));
        t.first();
    }
};

TEST_P(DBGridTest, AsksOnlyForTheRowsItShows)
{
    fillBig(10000);
    CountingTable t(*db_, QStringLiteral("big.db"));
    t.open();

    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    grid.resize(400, 300);
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"), QStringLiteral("Código"));
    grid.addColumn(QStringLiteral("Nombre"));
    // Setup may already have read rows. Clearing here means only the rows the painted view asks
    // for are counted.
    t.asked.clear();
    grid.show();
    grid.grab();
    QApplication::processEvents();

    // The row count is the full 10000 even though fewer than 40 rows are read. The model knows its
    // size without fetching every row.
    EXPECT_EQ(grid.model()->rowCount(), 10000);
    ASSERT_TRUE(t.asked.contains(0)); // the view did paint
    EXPECT_LT(t.asked.size(), 40);
    for (int r : t.asked)
        EXPECT_LT(r, 40);

    // The last row is read on its own, without walking the others.
    t.asked.clear();
    // Row 9999 is read straight from its index. The set afterwards holds only 9999, and the
    // current record is still 0, so reading a cell neither walks the rows before it nor moves the
    // record.
    EXPECT_EQ(grid.model()->data(grid.model()->index(9999, 1)).toString(), QStringLiteral("SOCIO 10000"));
    EXPECT_EQ(t.asked, QSet<int>{9999});
    EXPECT_EQ(t.recNo(), 0);

    // Going to the last record scrolls there and reads only what is then shown.
    t.asked.clear();
    // Moving the dataset to its last record makes the grid scroll there. Every row read after that
    // must lie near the end, above 9950.
    t.last();
    grid.grab();
    EXPECT_EQ(grid.currentIndex().row(), 9999);
    EXPECT_FALSE(t.asked.isEmpty());
    EXPECT_LT(t.asked.size(), 40);
    for (int r : t.asked)
        EXPECT_GT(r, 9950);
}

TEST_P(DBGridTest, ScrollsALargeTableToTheEndAndBackReadingWhatItShows)
{
    fillBig(20000);
    CountingTable t(*db_, QStringLiteral("big.db"));
    t.open();
    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    showCodesAndNames(grid, t);
    QAbstractItemModel *m = grid.model();
    // Gives the first and last row index in view. rowAt of the bottom pixel is -1 when the rows
    // end above it, and then the last row of the model stands in.
    auto shownRows = [&] {
        const int top = grid.rowAt(0), bottom = grid.rowAt(grid.viewport()->height() - 1);
        return std::pair{top, bottom < 0 ? m->rowCount() - 1 : bottom};
    };

    t.asked.clear();
    grid.scrollToBottom();
    grid.grab();
    auto [top, bottom] = shownRows();
    EXPECT_EQ(bottom, 19999);
    EXPECT_EQ(m->data(m->index(bottom, 1)).toString(), QStringLiteral("SOCIO 20000"));
    // Codes start at 1, so the row at index top must show code top + 1.
    EXPECT_EQ(m->data(m->index(top, 0)).toString(), QString::number(top + 1));
    // One row above the top is allowed, for a partly shown row, but nothing earlier may be read
    // after scrolling to the bottom.
    for (int r : t.asked)
        EXPECT_GE(r, top - 1);
    EXPECT_EQ(t.recNo(), 0) << "scrolling does not move the record";

    t.asked.clear();
    grid.scrollToTop();
    grid.grab();
    std::tie(top, bottom) = shownRows();
    EXPECT_EQ(top, 0);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("SOCIO 1"));
    for (int r : t.asked)
        EXPECT_LE(r, bottom + 1);

    // the middle, and the record moved there by the grid
    grid.scrollTo(m->index(12345, 0));
    grid.grab();
    // Making a row current in the selection model moves the record. Row 12345 holds code 12346,
    // and t.next() then moves the grid on to row 12346.
    grid.selectionModel()->setCurrentIndex(m->index(12345, 1),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 12346);
    t.next();
    EXPECT_EQ(grid.currentIndex().row(), 12346);
    EXPECT_EQ(m->data(grid.currentIndex().siblingAtColumn(1)).toString(), QStringLiteral("SOCIO 12347"));
}

// After a search in the middle of a large view the grid may number its rows from an
// estimate: it shows the record found and its neighbours, its scroll bar stands between the
// ends and moves with the record, and when the exact place is worked out the same rows stay
// in sight. Scrolled to an end (also with a filter on) it shows the end.
TEST_P(DBGridTest, AfterASearchInALargeViewTheRowsAndTheScrollBarStayRight)
{
    // codes rising one by one, then by hundreds: the estimate misses the exact place
    constexpr int kRows = 20000;
    // Rows 1 to 15000 get code i. Later rows step by 100: i = 15001 gets 15100 and i = 20000 gets
    // 515000. An estimate of position worked out from the code value therefore misses the real
    // row.
    db_->execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO \"big\" (\"Codigo\", \"Nombre\") SELECT "
                                   "CASE WHEN i <= 15000 THEN i ELSE 15000 + (i - 15000) * 100 END, "
                                   "'SOCIO ' || CAST(i AS VARCHAR(10)) FROM n")
                        .arg(kRows),
                    QStringLiteral("big"));
    auto codeAt = [](int i) { return i <= 15000 ? i : 15000 + (i - 15000) * 100; }; // i from 1

    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "codes from 50 on" : "every row");
        // With the filter Codigo >= 50, rows 1 to 49 drop out. The view starts at i = 50 and holds
        // n = 20000 - 50 + 1 = 19951 rows, so row i sits at index i - first.
        const int first = filtered ? 50 : 1; // the first i in the view
        const int n = kRows - first + 1;
        Table t(*db_, QStringLiteral("big.db"));
        if (filtered)
            t.setFilter(Filter::ge(QStringLiteral("Codigo"), 50));
        t.open();
        DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
        showCodesAndNames(grid, t);
        QAbstractItemModel *m = grid.model();
        QScrollBar *bar = grid.verticalScrollBar();
        auto shownName = [&](int row) { return m->data(m->index(row, 1)).toString(); };
        auto name = [](int i) { return QStringLiteral("SOCIO %1").arg(i); };
        // Checks the grid against the dataset around record i. The five rows on each side that
        // exist in the view must show their own names, the record must be i, and the dataset's
        // estimated position must equal the grid's current row.
        auto expectAround = [&](int i) { // the current row is i, its neighbours around it
            const int row = grid.currentIndex().row();
            ASSERT_GE(row, 0);
            for (int k = -5; k <= 5; ++k)
                if (i + k >= first && i + k <= kRows)
                    EXPECT_EQ(shownName(row + k), name(i + k)) << k;
            EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), name(i));
            EXPECT_EQ(t.recNo(Positions::Estimated), row);
        };

        // a search in the middle
        const int i = 9000;
        // For i = 9000 the code is also 9000, because i is within the first 15000.
        t.findNearest({codeAt(i)});
        QApplication::processEvents();
        grid.grab();
        expectAround(i);
        const int row = grid.currentIndex().row();
        // After the search the scroll bar must stand strictly between its ends, not be left at the
        // top or the bottom.
        EXPECT_GT(bar->value(), 0);
        EXPECT_LT(bar->value(), bar->maximum());
        EXPECT_EQ(m->rowCount(), n);

        // paging down moves the record and the bar down
        const int v0 = bar->value();
        // Page Down must move the record by more than five rows and push the scroll bar down. The
        // row count must stay at n whether the rows are numbered from an estimate or exactly.
        QTest::keyClick(&grid, Qt::Key_PageDown);
        QApplication::processEvents();
        grid.grab();
        const int paged = grid.currentIndex().row() - row;
        EXPECT_GT(paged, 5);
        expectAround(i + paged);
        EXPECT_GT(bar->value(), v0);

        // the exact place asked for: the same rows stay in sight, numbered exactly
        const QVector<QString> before = [&] {
            // Samples the name shown every 20 pixels down the viewport, to compare with what shows
            // after the exact place is known.
            QVector<QString> v;
            for (int y = 5; y < grid.viewport()->height(); y += 20)
                v << shownName(grid.rowAt(y));
            return v;
        }();
        // Asking for the exact position returns i + paged - first. In the filtered pass with paged
        // = p, that is 8950 + p. After the events are processed, the grid's current row must match
        // it and the sampled rows must not have shifted.
        EXPECT_EQ(t.recNo(), i + paged - first);
        QApplication::processEvents();
        grid.grab();
        EXPECT_EQ(grid.currentIndex().row(), i + paged - first);
        expectAround(i + paged);
        QVector<QString> after;
        for (int y = 5; y < grid.viewport()->height(); y += 20)
            after << shownName(grid.rowAt(y));
        EXPECT_EQ(after, before);

        // from a fresh search, scrolled to the top and to the bottom: the ends
        t.findNearest({codeAt(i)});
        QApplication::processEvents();
        // A new search comes first so the view may again be numbered from an estimate. The test
        // then scrolls to the top and paints twice with events processed between, and expects the
        // first row of the view. The record found must stay current.
        grid.scrollToTop();
        grid.grab();
        QApplication::processEvents();
        grid.grab();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(shownName(grid.rowAt(0)), name(first));
        EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), name(i)) << "scrolling leaves the record";
        EXPECT_EQ(shownName(grid.currentIndex().row()), name(i));

        t.findNearest({codeAt(i)});
        QApplication::processEvents();
        grid.scrollToBottom();
        grid.grab();
        QApplication::processEvents();
        grid.grab();
        // At the bottom the last row of the model and the row at the viewport's foot must both be
        // the last i, 20000, with the bar at its maximum.
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(shownName(m->rowCount() - 1), name(kRows));
        EXPECT_EQ(shownName(grid.rowAt(grid.viewport()->height() - 2)), name(kRows));
        EXPECT_EQ(shownName(grid.currentIndex().row()), name(i));

        // Ctrl+Home and Ctrl+End from a search go to the ends
        t.findNearest({codeAt(i)});
        QApplication::processEvents();
        // Ctrl+End moves the record itself, not just the view: the name becomes the last one, the
        // current row becomes n - 1, and the bar goes to its maximum. Ctrl+Home mirrors this at
        // row 0.
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), name(kRows));
        EXPECT_EQ(grid.currentIndex().row(), n - 1);
        EXPECT_EQ(bar->value(), bar->maximum());
        t.findNearest({codeAt(i)});
        QApplication::processEvents();
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), name(first));
        EXPECT_EQ(grid.currentIndex().row(), 0);
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_P(DBGridTest, SelectingARowMovesTheDataSetAndMovingTheDataSetSelectsTheRow)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 50);

    DBGrid grid;
    grid.resize(400, 300);
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"));
    grid.addColumn(QStringLiteral("Nombre"));
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // Codes run from 1, so making row 7 current puts the dataset on record 7, whose code is 8.
    grid.selectionModel()->setCurrentIndex(grid.model()->index(7, 1),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(t.recNo(), 7);
    EXPECT_EQ(t[QStringLiteral("Codigo")].asInteger(), 8);

    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(t.recNo(), 8);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(3, 0)).center());
    EXPECT_EQ(t.recNo(), 3);

    // Moving the dataset must leave exactly one selected row, the current one. A selection left
    // over from the earlier clicks would fail the size check.
    t.setRecNo(30);
    EXPECT_EQ(grid.currentIndex().row(), 30);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(30, QModelIndex()));
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1);
    t.last();
    EXPECT_EQ(grid.currentIndex().row(), 49);
    t.first();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // A search by name in another order: the grid follows the new order and position.
    t.setIndexName(QStringLiteral("INOMBRE"));
    // After switching to the name index the grid must follow the new row order. Its current row's
    // name cell must show the record the search found.
    t.findNearest({QStringLiteral("S040")});
    EXPECT_EQ(grid.model()->data(grid.currentIndex().siblingAtColumn(1)).toString(), QStringLiteral("S040"));
}

TEST_P(DBGridTest, FollowsPostsInsertsAndCancels)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 5);
    t[QStringLiteral("Cuota")].displayFormat = QStringLiteral("#,0.00");

    DBGrid grid;
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"));
    grid.addColumn(QStringLiteral("Nombre"));
    grid.addColumn(QStringLiteral("Cuota"));
    QAbstractItemModel *m = grid.model();
    EXPECT_EQ(m->rowCount(), 5);

    // The record being inserted shows as a last row while it is typed.
    t.append();
    // A record being appended counts as an extra last row, 6 of 5, and becomes current. Cancelling
    // removes it again.
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(grid.currentIndex().row(), 5);
    t[QStringLiteral("Codigo")].setValue(6);
    t[QStringLiteral("Cuota")].setValue(1500.5);
    // The field's display format applies to the unsaved row as well: 1500.5 under "#,0.00" shows
    // as "1.500,50".
    EXPECT_EQ(m->data(m->index(5, 2)).toString(), QStringLiteral("1.500,50"));
    t.cancel();
    EXPECT_EQ(m->rowCount(), 5);

    t.append();
    // A code of 0.5 sorts before code 1. After posting, the new record is row 0 and both dataset
    // and grid move to it.
    t[QStringLiteral("Codigo")].setValue(0.5);
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("PRIMERO"));
    t.post();
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("PRIMERO"));
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // An edit shows in its row; a cancelled edit shows the stored value again.
    t.setRecNo(2);
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("CAMBIADO"));
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), QStringLiteral("CAMBIADO"));
    t.cancel();
    // Row 2 holds S002 here, because PRIMERO now sits in row 0 and S001 in row 1.
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), QStringLiteral("S002"));

    // Rows written by another dataset appear on refresh.
    Table other(*db_, QStringLiteral("socios.db"));
    other.open();
    addSocio(other, 99, QStringLiteral("OTRO"));
    // Another dataset added code 99. Only after refresh does this grid show seven rows, with OTRO
    // last.
    t.refresh();
    EXPECT_EQ(m->rowCount(), 7);
    EXPECT_EQ(m->data(m->index(6, 1)).toString(), QStringLiteral("OTRO"));

    t.close();
    // Closing the dataset leaves the model with no rows.
    EXPECT_EQ(m->rowCount(), 0);
}

// A text cell typed in place takes no more characters than its field holds.
TEST_P(DBGridTest, ACellTypedInPlaceStopsAtItsFieldsWidth)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 2);
    QWidget form;
    DBGrid grid(&form);
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"));
    grid.addColumn(QStringLiteral("Nombre"));
    // Both settings are needed for the cell to take an editor. A read-only or row-selecting grid
    // marks its cells not editable.
    grid.setReadOnly(false);
    grid.setRowSelect(false);
    form.resize(600, 300);
    form.show();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.currentIndex());
    // The editor the delegate opens is looked up among the viewport's children.
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("ABCDEFGHIJKLMNO"));
    // Fifteen characters are typed and ten remain, the width of Nombre. The same limit applies in
    // the bound edit box.
    EXPECT_EQ(editor->text(), QStringLiteral("ABCDEFGHIJ"));
}

TEST_P(DBGridTest, ARefusedPostKeepsTheRecordAndTheRow)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 5);

    DBGrid grid;
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"));
    t.setRecNo(1);
    t.edit();
    // Code 4 already belongs to the record in row 3, so posting this record fails as a duplicate
    // key.
    t[QStringLiteral("Codigo")].setValue(4); // the key of another record
    // Moving to another row tries to post the edited record first. When the post is refused, the
    // user is told once, the record stays in edit on row 1, and the grid's current row goes back
    // to 1.
    grid.selectionModel()->setCurrentIndex(grid.model()->index(3, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(asker.told.size(), 1);
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    t.cancel();
}

TEST_P(DBGridTest, TitlesColoursAndKeys)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 3);
    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"), QStringLiteral("Código"), 60);
    grid.addColumn(QStringLiteral("Nombre"), QStringLiteral("Nombre"));
    QAbstractItemModel *m = grid.model();

    // The fixed colour is the stored colour number 10930928 (blue, green, red bytes).
    const int stored = 10930928;
    // The stored number's low byte becomes red, the next green and the high byte blue. This gives
    // 240, 202, 166, the colour both titles start with.
    const QColor fixed(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
    EXPECT_EQ(fixed, QColor(240, 202, 166));
    auto titleColour = [&](int col) { return m->headerData(col, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(); };

    EXPECT_EQ(titleColour(0), fixed);
    EXPECT_EQ(titleColour(1), fixed);
    grid.highlightField(QStringLiteral("Nombre"));
    EXPECT_EQ(titleColour(0), fixed);
    EXPECT_EQ(titleColour(1), QColor(Qt::yellow));
    grid.highlightField(QStringLiteral("Codigo"));
    EXPECT_EQ(titleColour(0), QColor(Qt::yellow));
    EXPECT_EQ(titleColour(1), fixed);
    // Field names are matched with case, so "codigo" highlights no title and both return to the
    // fixed colour.
    grid.highlightField(QStringLiteral("codigo")); // exact names only
    EXPECT_EQ(titleColour(0), fixed);
    EXPECT_EQ(titleColour(1), fixed);

    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 60);
    EXPECT_EQ(grid.palette().color(QPalette::Base), QColor(255, 255, 225));
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    // By default the grid selects whole rows and its cells cannot be edited.
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    QSignalSpy enter(&grid, &DBGrid::enterPressed), plus(&grid, &DBGrid::plusPressed),
        minus(&grid, &DBGrid::minusPressed);
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&grid, '+');
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&grid, '-');
    // Return and the keypad's Enter both emit enterPressed. The main and keypad plus both emit
    // plusPressed. The single minus key emits minusPressed once.
    EXPECT_EQ(enter.size(), 2);
    EXPECT_EQ(plus.size(), 2);
    EXPECT_EQ(minus.size(), 1);
}

TEST_P(DBGridTest, CellColoursByColumnAndWidthsTheUserGaveSurviveNewRows)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 3);
    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    grid.setDataSet(&t);
    controls::GridColumn nombre{QStringLiteral("Nombre"), QStringLiteral("Nombre"), 120};
    nombre.color = QColor(208, 255, 208);
    grid.setColumns({{QStringLiteral("Codigo"), QStringLiteral("Código"), 60}, nombre});
    QAbstractItemModel *m = grid.model();
    EXPECT_EQ(m->data(m->index(0, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(208, 255, 208));
    // A column without its own colour returns no background, so the view paints it with the grid's
    // base colour.
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid()) << "the grid's own background";
    grid.dataModel()->setColumnColor(0, QColor(Qt::red));
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));

    grid.setColumnWidth(1, 250);
    // Restricting the range to codes 2 to 3 resets the model to two rows. The width the user set
    // on column 1 must outlive the reset.
    t.setRange({2.0}, {3.0}); // other rows: the model is reset
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(grid.columnWidth(1), 250);
    grid.setColumns({{QStringLiteral("Nombre"), QStringLiteral("Nombre"), 90}});
    // Replacing the columns gives the new ones their designed widths rather than widths kept from
    // the old columns.
    EXPECT_EQ(grid.columnWidth(0), 90) << "new columns take their designed widths";
}

TEST_P(DBGridTest, MarksStayOnTheirRecordsAndTheHookColoursTheCells)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 4);
    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    grid.setDataSet(&t);
    grid.setColumns({{QStringLiteral("Codigo"), QStringLiteral("Código"), 60},
                     {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 120}});
    // Marks are kept by the Codigo value of each record, not by row number. This is what lets them
    // follow their records when the rows change.
    grid.setMarkKey({QStringLiteral("Codigo")});
    QSignalSpy changed(&grid, &DBGrid::marksChanged);

    t.setRecNo(1); // S002
    // setCurrentMarked returns true only when the mark really changes. Only the two real changes
    // emit marksChanged; the repeated mark and the unmarking of an unmarked row do not.
    EXPECT_TRUE(grid.setCurrentMarked(true));
    EXPECT_FALSE(grid.setCurrentMarked(true)) << "marking a marked row changes nothing";
    t.setRecNo(3); // S004
    EXPECT_TRUE(grid.setCurrentMarked(true));
    t.setRecNo(0);
    EXPECT_FALSE(grid.setCurrentMarked(false)) << "unmarking an unmarked row changes nothing";
    EXPECT_EQ(grid.markCount(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(grid.isMarked(0));
    EXPECT_TRUE(grid.isMarked(1));
    EXPECT_TRUE(grid.isMarked(3));

    // other rows: the marks follow their records, not the row numbers
    t.setRange({2.0}, {4.0});
    // With the range 2 to 4 the rows are S002, S003 and S004. The marks on codes 2 and 4 now fall
    // on rows 0 and 2.
    EXPECT_TRUE(grid.isMarked(0)) << "S002 is the first row now";
    EXPECT_FALSE(grid.isMarked(1));
    EXPECT_TRUE(grid.isMarked(2));
    // setMarked takes a key value rather than a row: {3.0} marks S003 in row 1, and {2.0} unmarks
    // row 0. After this the marked rows are 1 and 2.
    grid.setMarked({3.0}, true);
    EXPECT_TRUE(grid.isMarked(1));
    grid.setMarked({2.0}, false);
    EXPECT_FALSE(grid.isMarked(0));

    // without a hook marked rows take the selection colours; the hook decides otherwise
    const controls::CellStyle plain = grid.cellStyle(0, 0);
    EXPECT_FALSE(plain.background.isValid());
    // With no hook installed, a marked row takes a background of its own while an unmarked one has
    // none.
    EXPECT_TRUE(grid.cellStyle(1, 0).background.isValid());
    grid.setCellColors([](int, int column, bool marked, bool current) -> controls::CellStyle {
        if (!marked)
            return {};
        // The hook gives marked cells colours and leaves unmarked ones plain. The current flag
        // belongs to the current cell, not the whole row.
        return current ? controls::CellStyle{Qt::red, Qt::white} : controls::CellStyle{Qt::yellow, Qt::blue};
    });
    t.setRecNo(1); // the marked S003, current cell in the first column
    // With the current cell in column 0 of the marked row 1, only cell (1, 0) is current and gets
    // red. Cell (1, 1) in the same row gets yellow on blue.
    grid.setCurrentColumn(0);
    EXPECT_EQ(grid.cellStyle(1, 0).background, QColor(Qt::red));
    EXPECT_EQ(grid.cellStyle(1, 1).background, QColor(Qt::yellow));
    EXPECT_EQ(grid.cellStyle(1, 1).text, QColor(Qt::blue));
    EXPECT_FALSE(grid.cellStyle(0, 0).background.isValid());
    grid.clearMarks();
    EXPECT_EQ(grid.markCount(), 0);
    EXPECT_FALSE(grid.isMarked(2));
}

TEST_P(DBGridTest, CellsOfAGridWithoutRowSelectionEditTheRecord)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 3);
    DBGrid grid;
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Nombre"));
    grid.addColumn(QStringLiteral("Cuota"));
    grid.addColumn(QStringLiteral("Falta"));
    grid.setRowSelect(false);
    QAbstractItemModel *m = grid.model();
    ASSERT_TRUE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);

    // Writing into a cell moves the dataset to that row and puts it in edit. The text is read with
    // a decimal comma, so "12,5" stores 12.5.
    EXPECT_TRUE(m->setData(m->index(1, 1), QStringLiteral("12,5")));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), 12.5);
    // Dates are read day first: "3/4/2024" is the 3rd of April.
    EXPECT_TRUE(m->setData(m->index(1, 2), QStringLiteral("3/4/2024")));
    EXPECT_EQ(t[QStringLiteral("Falta")].asDate(), QDate(2024, 4, 3));
    // 30 February is no date. setData returns false, the user is told "Fecha no válida", and the
    // field keeps 03/04/2024.
    EXPECT_FALSE(m->setData(m->index(1, 2), QStringLiteral("30/02/2024")));
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Fecha no válida")});
    EXPECT_EQ(m->data(m->index(1, 2), Qt::EditRole).toString(), QStringLiteral("03/04/2024"));

    // Moving to another row posts the edited one.
    EXPECT_TRUE(m->setData(m->index(2, 0), QStringLiteral("NUEVO")));
    // Writing a cell in row 2 posts row 1 first. A second table then finds code 2, the record of
    // row 1, with 12.5 saved.
    EXPECT_EQ(t.recNo(), 2);
    Table check(*db_, QStringLiteral("socios.db"));
    check.open();
    ASSERT_TRUE(check.findKey({2}));
    EXPECT_DOUBLE_EQ(check[QStringLiteral("Cuota")].asFloat(), 12.5);
    t.cancel();
}

TEST_P(DBGridTest, NumbersTypedInACellAreReadLikeTheEditBoxAndWrongOnesRefused)
{
    Table t(*db_, QStringLiteral("numeros.db"));
    t.open();
    t.append();
    t[QStringLiteral("Codigo")].setValue(1);
    t[QStringLiteral("Entero")].setValue(5);
    t[QStringLiteral("Corto")].setValue(6);
    t[QStringLiteral("Importe")].setValue(7.25);
    t.post();
    t.first();
    DBGrid grid;
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Entero"));
    grid.addColumn(QStringLiteral("Corto"));
    grid.addColumn(QStringLiteral("Importe"));
    grid.setRowSelect(false);
    QAbstractItemModel *m = grid.model();

    struct Case {
        int column;
        const char *text;
        QVariant stored; // invalid: refused, the field keeps its value
    } cases[] = {
        {2, "12.50", 12.5},       {2, "12,50", 12.5},     {2, "1.234", 1234.0},     {2, "1.234,5", 1234.5},
        {2, "abc", QVariant()},   {2, "", QVariant()},    {0, "9999999999", QVariant()}, {0, "-12", -12},
        {0, "abc", QVariant()},   {1, "32768", QVariant()}, {1, "32767", 32767},    {0, "7.9", 7},
    };
    // Names of the three grid columns in order, so a case's column index picks the field to check.
    const char *names[] = {"Entero", "Corto", "Importe"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        asker.told.clear();
        asker.captions.clear();
        const QString name = QString::fromLatin1(names[c.column]);
        const QVariant before = t[name].value();
        // A blank entry is never refused: it sets the field to null and setData succeeds. Only
        // non-blank text without a valid expected value counts as refused.
        const bool blank = QByteArray(c.text).isEmpty();
        const bool refused = !c.stored.isValid() && !blank;
        // A refused number makes setData return false and shows one "Número no válida" warning
        // captioned "Aviso". The field keeps its previous value. Examples are 9999999999 in
        // Entero, past the int range, and 32768 in Corto.
        EXPECT_EQ(m->setData(m->index(0, c.column), QString::fromUtf8(c.text)), !refused);
        if (refused) {
            EXPECT_EQ(asker.told, QStringList{QStringLiteral("Número no válido")});
            EXPECT_EQ(asker.captions, QStringList{QStringLiteral("Aviso")});
            EXPECT_EQ(t[name].value(), before);
        } else if (blank) {
            EXPECT_TRUE(asker.told.isEmpty());
            EXPECT_TRUE(t[name].isNull());
        } else {
            EXPECT_TRUE(asker.told.isEmpty());
            EXPECT_DOUBLE_EQ(t[name].asFloat(), c.stored.toDouble());
        }
    }
    // The cells put the record in edit, so cancelling discards every value the cases wrote.
    t.cancel();
}

TEST_P(DBGridTest, ColumnChangesAreReportedAndTheEllipsisFollowsItsColumn)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 2);
    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    grid.resize(500, 200);
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Codigo"));
    grid.addColumn(QStringLiteral("Nombre"));
    grid.addColumn(QStringLiteral("Cuota"));
    grid.setRowSelect(false);
    grid.setEllipsisColumn(1);
    grid.show();
    QStringList moves;
    QObject::connect(&grid, &DBGrid::columnExited, [&](int c) { moves << QStringLiteral("-%1").arg(c); });
    QObject::connect(&grid, &DBGrid::columnEntered, [&](int c) { moves << QStringLiteral("+%1").arg(c); });
    QSignalSpy clicked(&grid, &DBGrid::ellipsisClicked);
    auto *ellipsis = grid.findChild<QToolButton *>(QStringLiteral("ellipsis"));
    ASSERT_NE(ellipsis, nullptr);

    // The grid is already on column 0 here, so this call reports nothing. The first entry in
    // moves, "-0", comes from the move to column 1.
    grid.setCurrentColumn(0);
    EXPECT_FALSE(ellipsis->isVisible());
    grid.setCurrentColumn(1);
    EXPECT_TRUE(ellipsis->isVisible());
    // The ellipsis shows only while its column, 1, is current. Clicking it emits ellipsisClicked
    // with that column.
    ellipsis->click();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    grid.setCurrentColumn(2);
    EXPECT_FALSE(ellipsis->isVisible());
    // a handler of the column left sends the cell elsewhere: the column passed over is not entered
    auto redirect = QObject::connect(&grid, &DBGrid::columnExited, [&](int c) {
        // Leaving column 2 redirects to column 0 from inside the exit handler. Per the expected
        // list, this nested move reports "-1" and "+0", and the outer move's "+1" is never
        // reported.
        if (c == 2)
            grid.setCurrentColumn(0);
    });
    grid.setCurrentColumn(1);
    QObject::disconnect(redirect);
    EXPECT_EQ(grid.currentColumn(), 0);
    // moving to another row in the same column reports nothing
    t.last();
    EXPECT_EQ(grid.currentColumn(), 0);
    // An index past the last column is ignored. The current column stays 0 and nothing is
    // reported, nor by the row change from t.last() above.
    grid.setCurrentColumn(7); // no such column
    EXPECT_EQ(grid.currentColumn(), 0);
    EXPECT_EQ(moves, (QStringList{QStringLiteral("-0"), QStringLiteral("+1"), QStringLiteral("-1"),
                                  QStringLiteral("+2"), QStringLiteral("-2"), QStringLiteral("-1"), QStringLiteral("+0")}));
}

KESTROVA_ENGINES(DBGridTest);

} // namespace

// A column designed narrower than its title still shows the title whole ("Pr" was all
// that showed of "Precio" in a 20-pixel column); a wide one keeps its width.
TEST_P(DBGridTest, AColumnIsNeverNarrowerThanItsTitle)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillSocios(t, 2);
    DBGrid grid(QStringLiteral("DBGrid1"), nullptr);
    grid.setDataSet(&t);
    grid.setColumns({{QStringLiteral("Codigo"), QStringLiteral("Precio unitario"), 20},
                     {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 300},
                     {QStringLiteral("Codigo"), QStringLiteral("Capital amortizado pendiente"), 0}});
    QHeaderView *h = grid.horizontalHeader();
    for (int i = 0; i < 3; ++i) {
        const QString title = grid.model()->headerData(i, Qt::Horizontal).toString();
        // Each title section must be at least the title's text width plus 8 pixels. This holds for
        // columns designed 20, 300 and 0 wide.
        EXPECT_GE(h->sectionSize(i), h->fontMetrics().horizontalAdvance(title) + 8) << title.toStdString();
    }
    // A column designed wider than its title keeps its designed 300 pixels.
    EXPECT_EQ(h->sectionSize(1), 300);
}
