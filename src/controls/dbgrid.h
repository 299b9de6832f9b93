#pragma once
// The data grid of the browse windows and dialogs: a table view over a DataSetModel.
// Whole-row selection by default, light-yellow background, titles in the fixed colour
// with the searched column in yellow. The view's current row and the dataset's current
// record follow each other. Enter, "+" and "-" are reported as signals for the window
// to act on (edit or pick, new, delete).

#include "datasetmodel.h"

#include <QHash>
#include <QTableView>
#include <functional>

class QToolButton;

namespace controls {

// The colours of one cell; an invalid colour leaves the grid's own.
struct CellStyle {
    QColor background;
    QColor text;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    DBGrid(const QString &objectName, QWidget *parent);

    DataSetModel *dataModel() const { return model_; }
    void setDataSet(engine::DataSet *ds);
    engine::DataSet *dataSet() const { return model_->dataSet(); }

    void setColumns(const QList<GridColumn> &columns);
    void addColumn(const QString &field, const QString &title = QString(), int width = 0);
    // Yellow title for the column of `field`, the fixed colour for the others (a name that
    // matches no column leaves every title in the fixed colour).
    void highlightField(const QString &field) { model_->highlightField(field); }
    void setTitleColor(int column, const QColor &color) { model_->setTitleColor(column, color); }
    QColor titleColor(int column) const { return model_->titleColor(column); }

    // Whole-row selection (browse grids, read-only) or cell selection with editing in place.
    void setRowSelect(bool on);
    bool rowSelect() const { return rowSelect_; }
    void setReadOnly(bool on);
    void setAlternateRowColor(const QColor &color);
    // Row indicator column (a marker on the current row).
    void setIndicator(bool on);
    // The width that shows every column whole beside the row indicator, the frame and a
    // vertical scroll bar (for a screen that gives the grid room for all its columns).
    int columnsWidth() const;

    // The column of the current cell (-1 when none), and moving the cell along its row.
    int currentColumn() const;
    void setCurrentColumn(int column);
    // A button "..." at the right of the current cell while it stands in this column
    // (-1: none); a click reports ellipsisClicked.
    void setEllipsisColumn(int column);
    int ellipsisColumn() const { return ellipsisColumn_; }

    // Marks on several rows (bookmarks): a row is known by the values of `keyFields`, so a
    // mark stays on its record when the rows are read again or reordered.
    void setMarkKey(const QStringList &keyFields);
    bool isMarked(int row) const;
    bool currentMarked() const { return isMarked(dataModel()->currentRow()); }
    // Marks or unmarks the current row; false when there is none or it already stood so.
    bool setCurrentMarked(bool on);
    // Marks or unmarks the row of these key values, wherever it stands.
    void setMarked(const QVariantList &key, bool on);
    void clearMarks();
    int markCount() const { return marks_.size(); }
    // The key values of the marked rows (in no particular order).
    QList<QVariantList> marks() const { return marks_.values(); }
    // The key values of a row (empty when the row does not exist).
    QVariantList rowKey(int row) const;

    // A hook choosing the colours of each cell: its row and column, whether the row is marked
    // and whether the cell is the current one. Marked rows are drawn in the selection colours
    // when no hook is set.
    using CellColors = std::function<CellStyle(int row, int column, bool marked, bool current)>;
    void setCellColors(CellColors hook);
    // The colours a cell is drawn with (both invalid: as the grid draws it by itself).
    CellStyle cellStyle(int row, int column) const;

signals:
    void marksChanged();
    void enterPressed();
    void plusPressed();
    void minusPressed();
    void deletePressed(); // Ctrl+Delete
    void recordDoubleClicked();
    void titleClicked(int column, const QString &field);
    // The current cell moved to another column: first the column left, then the one entered.
    void columnExited(int column);
    void columnEntered(int column);
    void ellipsisClicked(int column);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void init();
    void applyWidths();
    void followDataSet(int row);
    void onCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void placeEllipsis();

    DataSetModel *model_;
    bool rowSelect_ = true;
    bool readOnly_ = false;
    bool syncing_ = false;
    int structural_ = 0;
    int scrollBeforeReset_ = 0;
    bool currentInSight_ = false;
    int ellipsisColumn_ = -1;
    int lastColumn_ = -1;
    bool applyingWidths_ = false;
    bool userWidths_ = false; // the user resized a column: a model reset keeps the widths
    QToolButton *ellipsis_ = nullptr;
    QStringList markKey_;
    QHash<QString, QVariantList> marks_;
    CellColors cellColors_;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
};

} // namespace controls
