/*
 * Provides a table view over a DataSetModel, keeping the view's current row and the dataset's
 * current record in step in both directions. The `syncing_` flag and the `structural_` counter
 * keep each direction from answering the other, or answering moves the view makes by itself while
 * rows change. Column widths come from field sizes unless the user resized a column. Marks are
 * kept by the string of the row's key-field values, and CellDelegate paints marked or hooked cells
 * in their colours. Key, double-click and Tab-out handling turn into signals for the window, and
 * an ellipsis button follows the current cell of one column.
 */
#include "dbgrid.h"

#include "numberkeys.h"

#include "engine/dataset.h"

#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace controls {

namespace {

// Paints a cell in the colours the grid chooses for it (marks, the cell-colour hook).
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // With neither colour set, the cell is painted as the view would paint it.
        const CellStyle s = grid_->cellStyle(index.row(), index.column());
        if (!s.background.isValid() && !s.text.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (s.background.isValid()) {
            // Clearing the selected state makes the style paint the given background instead of
            // the highlight.
            opt.state &= ~QStyle::State_Selected;
            opt.backgroundBrush = s.background;
        }
        if (s.text.isValid()) {
            // Every text role in both active and inactive groups takes the colour, so a selected
            // or unfocused cell also shows it.
            for (auto role : {QPalette::Text, QPalette::HighlightedText, QPalette::WindowText})
                for (auto group : {QPalette::Active, QPalette::Inactive})
                    opt.palette.setColor(group, role, s.text);
        }
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

    // A text cell takes no more characters than its field holds; a number is typed as in
    // an edit box.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only a QLineEdit editor on a column with a field is limited; other editors are returned
        // as created.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        const engine::Field *f = grid_->dataModel()->columnField(index.column());
        if (line && f) {
            if (f->type() == engine::FieldType::String && f->size() > 0)
                line->setMaxLength(f->size());
            typeNumbersIn(line, f->type());
        }
        return editor;
    }

private:
    DBGrid *grid_;
};

// Joins the key values' strings with the ASCII unit separator; the key (12, "A") gives "12",
// separator, "A". Values with the same string give the same id, so the int 12 and the text "12"
// mark alike.
QString markId(const QVariantList &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << v.toString();
    return parts.join(QChar(0x1f));
}

} // namespace

// The model is a child of the grid and lives as long as it.
DBGrid::DBGrid(QWidget *parent) : QTableView(parent), model_(new DataSetModel(this)) { init(); }

DBGrid::DBGrid(const QString &objectName, QWidget *parent) : DBGrid(parent) { setObjectName(objectName); }

void DBGrid::init()
{
    // While the model changes shape the view moves its current row by itself; those moves
    // are not the user's and must not move the dataset. Connected before the view's own
    // selection model, so the hold is taken before the view reacts.
    auto hold = [this] {
        // A counter rather than a flag, so holds from nested changes each need their own release.
        ++structural_;
        scrollBeforeReset_ = verticalScrollBar()->value();
        // Saved for the rebased handler: the scroll position and whether the current cell was in
        // sight.
        currentInSight_ = currentIndex().isValid() && viewport()->rect().intersects(visualRect(currentIndex()));
    };
    auto release = [this] {
        // Never goes below zero, even if a release comes without its hold.
        if (structural_ > 0)
            --structural_;
        // Once no hold is left, the dataset's current row is selected again; followDataSet returns
        // early while one still is.
        followDataSet(model_->currentRow());
    };
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(model_, &QAbstractItemModel::modelReset, this, [this, release] {
        // widths the user set (or a stored layout put back) survive a new range or order
        if (!userWidths_)
            applyWidths();
        release();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // applyingWidths_ tells the grid's own resizes apart from the user's.
        if (!applyingWidths_)
            userWidths_ = true;
    });
    // Rows renumbered where the dataset made its positions exact: with the record in sight
    // the same rows stay in sight and the scroll bar takes their exact place; scrolled away
    // from it (to an end, say), the bar stays where it was put and shows the rows there.
    connect(model_, &DataSetModel::rebased, this, [this](int shift) {
        updateGeometries();
        const int step = verticalScrollMode() == ScrollPerPixel ? verticalHeader()->defaultSectionSize() : 1;
        // Per-pixel scrolling moves one row height for each row. Example: shift 3 with 20-pixel
        // rows adds 60; with the record out of sight nothing is added.
        verticalScrollBar()->setValue(scrollBeforeReset_ + (currentInSight_ ? shift * step : 0));
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, release);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, release);
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // No editing at first; setRowSelect and setReadOnly decide the triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, DataSetModel::infoColor());
    // The selection stays visible when the grid does not have the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // Fixed row heights: the view never measures rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        // value() gives an empty GridColumn, and so an empty field name, for a column outside the
        // list.
        emit titleClicked(col, model_->columns().value(col).field);
    });
    // View to dataset: a row picked in the view moves the record.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DBGrid::onCurrentRowChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DBGrid::onCurrentChanged);
    // Dataset to view: a record moved elsewhere selects its row.
    connect(model_, &DataSetModel::currentRowChanged, this, &DBGrid::followDataSet);
}

void DBGrid::setDataSet(engine::DataSet *ds)
{
    model_->setDataSet(ds);
    // Fields may exist only once a dataset is set, so widths are worked out again.
    applyWidths();
}

void DBGrid::setColumns(const QList<GridColumn> &columns)
{
    model_->setColumns(columns);
    // New columns drop the user's widths and take computed ones.
    userWidths_ = false;
    applyWidths();
    // The column count changed, so the current cell is placed again.
    followDataSet(model_->currentRow());
}

void DBGrid::addColumn(const QString &field, const QString &title, int width)
{
    model_->addColumn(field, title, width);
    applyWidths();
    followDataSet(model_->currentRow());
}

int DBGrid::columnsWidth() const
{
    // Always leaves room for a vertical scroll bar and both frame edges, adds the row header when
    // shown and each visible column.
    int w = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (!verticalHeader()->isHidden())
        w += verticalHeader()->sizeHint().width();
    for (int i = 0; i < horizontalHeader()->count(); ++i)
        if (!horizontalHeader()->isSectionHidden(i))
            w += horizontalHeader()->sectionSize(i);
    return w;
}

void DBGrid::applyWidths()
{
    applyingWidths_ = true;
    // The guard clears the flag on every way out, an exception included.
    const auto done = qScopeGuard([this] { applyingWidths_ = false; });
    const int charWidth = fontMetrics().averageCharWidth();
    const QList<GridColumn> &cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        int w = cols[i].width;
        if (w <= 0) {
            // Width rules: a positive set width is kept; else displayWidth characters; else a text
            // field's size up to 40; else 30 for memos; else 10. Example: a 60-character text
            // field with 7-pixel characters gets 40 × 7 + 12 = 292 pixels.
            int chars = 10;
            if (engine::Field *f = model_->columnField(i)) {
                if (f->displayWidth > 0)
                    chars = f->displayWidth;
                else if (f->type() == engine::FieldType::String && f->size() > 0)
                    chars = qMin(f->size(), 40);
                else if (f->type() == engine::FieldType::Memo || f->type() == engine::FieldType::FmtMemo)
                    chars = 30;
            }
            w = chars * charWidth + 12;
        }
        // a title is never cut, whatever width the column was given
        const QString title = model_->headerData(i, Qt::Horizontal).toString();
        QHeaderView *h = horizontalHeader();
        // The title's width plus the header margin on both sides and 4 pixels is the least a
        // column gets.
        const int titleWidth = h->fontMetrics().horizontalAdvance(title)
                               + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
        horizontalHeader()->resizeSection(i, qMax(w, titleWidth));
    }
}

void DBGrid::setRowSelect(bool on)
{
    rowSelect_ = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Cells are edited only when whole rows are not selected and the grid is not read-only; then a
    // double click, the edit key or any key starts editing.
    model_->setEditable(!on && !readOnly_);
    setEditTriggers(!on && !readOnly_ ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
    // The current row is selected again with the new selection behaviour.
    followDataSet(model_->currentRow());
}

void DBGrid::setReadOnly(bool on)
{
    readOnly_ = on;
    // Goes through setRowSelect so that editability and triggers are recomputed.
    setRowSelect(rowSelect_);
}

void DBGrid::setAlternateRowColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, color);
    setPalette(pal);
    // An invalid colour turns row alternation off.
    setAlternatingRowColors(color.isValid());
}

void DBGrid::setMarkKey(const QStringList &keyFields)
{
    markKey_ = keyFields;
    // Marks kept under the old key fields would match no row, so they are dropped.
    clearMarks();
}

QVariantList DBGrid::rowKey(int row) const
{
    engine::DataSet *ds = model_->dataSet();
    if (!ds || !ds->active() || row < 0 || row >= model_->rowCount() || markKey_.isEmpty())
        return {};
    QVariantList key;
    try {
        // The current row's key is read from the dataset's fields, the others through rowValue by
        // field index.
        const bool current = row == model_->currentRow();
        for (const QString &f : markKey_) {
            engine::Field &fd = ds->field(f);
            if (current) {
                key << fd.value();
                continue;
            }
            key << model_->rowValue(row, fd.index());
        }
    } catch (const std::exception &) {
        // A missing field or a failing read gives an empty key, and a row with an empty key cannot
        // be marked.
        return {};
    }
    return key;
}

bool DBGrid::isMarked(int row) const
{
    // cellStyle asks for every painted cell, so keys are not built while nothing is marked.
    if (marks_.isEmpty())
        return false;
    const QVariantList key = rowKey(row);
    return !key.isEmpty() && marks_.contains(markId(key));
}

bool DBGrid::setCurrentMarked(bool on)
{
    const QVariantList key = rowKey(model_->currentRow());
    // Returns true only when the mark really changed.
    if (key.isEmpty() || on == marks_.contains(markId(key)))
        return false;
    setMarked(key, on);
    return true;
}

void DBGrid::setMarked(const QVariantList &key, bool on)
{
    if (key.isEmpty())
        return;
    const QString id = markId(key);
    // Marking a marked row or unmarking an unmarked one does nothing and emits nothing.
    if (on == marks_.contains(id))
        return;
    if (on)
        marks_.insert(id, key);
    else
        marks_.remove(id);
    viewport()->update();
    emit marksChanged();
}

void DBGrid::clearMarks()
{
    if (marks_.isEmpty())
        return;
    marks_.clear();
    viewport()->update();
    emit marksChanged();
}

void DBGrid::setCellColors(CellColors hook)
{
    cellColors_ = std::move(hook);
    viewport()->update();
}

CellStyle DBGrid::cellStyle(int row, int column) const
{
    const bool marked = isMarked(row);
    const QModelIndex cur = currentIndex();
    const bool current = cur.isValid() && cur.row() == row && cur.column() == column;
    // A hook, when set, decides every cell's colours, mark colours included; it is told whether
    // the cell is marked and whether it is current.
    if (cellColors_)
        return cellColors_(row, column, marked, current);
    if (marked) {
        const QPalette &pal = palette();
        // Marked rows take the active highlight colours, so they look selected even without the
        // focus.
        return {pal.color(QPalette::Active, QPalette::Highlight), pal.color(QPalette::Active, QPalette::HighlightedText)};
    }
    return {};
}

void DBGrid::setIndicator(bool on)
{
    model_->setIndicator(on);
    // The indicator is shown in the vertical header, which columnsWidth then counts.
    verticalHeader()->setVisible(on);
}

void DBGrid::followDataSet(int row)
{
    // setCurrentIndex below emits currentRowChanged; `syncing_` makes onCurrentRowChanged ignore
    // that echo.
    if (syncing_ || structural_ > 0)
        return;
    syncing_ = true;
    // A row outside the model, such as -1 for an empty dataset, leaves no cell current.
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const int col = qMax(0, currentIndex().column());
        // The current column is kept but clamped to the columns there are. Example: column 6 with
        // 5 columns becomes column 4; with no current cell it is column 0.
        const QModelIndex idx = model_->index(row, qMin(col, qMax(0, model_->columnCount() - 1)));
        if (idx.isValid()) {
            QItemSelectionModel::SelectionFlags fl = QItemSelectionModel::ClearAndSelect;
            if (rowSelect_)
                fl |= QItemSelectionModel::Rows;
            selectionModel()->setCurrentIndex(idx, fl);
            // Scrolls only when the row is out of sight.
            scrollTo(idx, QAbstractItemView::EnsureVisible);
        }
    }
    syncing_ = false;
}

void DBGrid::onCurrentRowChanged(const QModelIndex &current, const QModelIndex &)
{
    if (syncing_ || structural_ > 0 || !current.isValid())
        return;
    syncing_ = true;
    // moveTo may leave the record where it was.
    model_->moveTo(current.row());
    syncing_ = false;
    // The dataset may have stayed where it was (a refused post); show where it is.
    if (model_->currentRow() != current.row())
        followDataSet(model_->currentRow());
}

int DBGrid::currentColumn() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : -1;
}

void DBGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= model_->columnCount())
        return;
    // Uses the view's current row, or else the dataset's, and never less than 0.
    const int row = qMax(0, currentIndex().isValid() ? currentIndex().row() : model_->currentRow());
    if (row >= model_->rowCount())
        return;
    QItemSelectionModel::SelectionFlags fl = QItemSelectionModel::ClearAndSelect;
    if (rowSelect_)
        fl |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(model_->index(row, column), fl);
}

void DBGrid::setEllipsisColumn(int column)
{
    ellipsisColumn_ = column;
    if (!ellipsis_ && column >= 0) {
        ellipsis_ = new QToolButton(viewport());
        ellipsis_->setObjectName(QStringLiteral("ellipsis"));
        ellipsis_->setText(QStringLiteral("..."));
        ellipsis_->setFocusPolicy(Qt::NoFocus);
        ellipsis_->hide();
        connect(ellipsis_, &QToolButton::clicked, this, [this] { emit ellipsisClicked(ellipsisColumn_); });
    }
    placeEllipsis();
}

void DBGrid::placeEllipsis()
{
    if (!ellipsis_)
        return;
    const QModelIndex cur = currentIndex();
    if (ellipsisColumn_ < 0 || !cur.isValid() || cur.column() != ellipsisColumn_) {
        ellipsis_->hide();
        return;
    }
    const QRect cell = visualRect(cur);
    // A square button, at most 22 pixels wide, on the cell's right edge; it is placed again on
    // every cell change, resize and scroll.
    const int w = qMin(cell.height(), 22);
    ellipsis_->setGeometry(cell.right() - w + 1, cell.top(), w, cell.height());
    ellipsis_->show();
    ellipsis_->raise();
}

void DBGrid::onCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    const int col = current.isValid() ? current.column() : -1;
    placeEllipsis();
    // Column signals fire only when the column changes; an invalid index keeps `lastColumn_` at
    // the last real column.
    if (col == lastColumn_ || col < 0)
        return;
    const int left = lastColumn_;
    lastColumn_ = col;
    if (left >= 0)
        emit columnExited(left);
    // the handler of the column left may have moved the cell already
    if (currentColumn() == col)
        emit columnEntered(col);
}

void DBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    placeEllipsis();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeEllipsis();
}

void DBGrid::keyPressEvent(QKeyEvent *e)
{
    // Shift may be held, so a "+" typed with Shift still counts as plain.
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Ctrl+Delete deletes the current record, after the window's confirmation
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier) && state() != QAbstractItemView::EditingState) {
        emit deletePressed();
        e->accept();
        return;
    }
    if (plain && state() != QAbstractItemView::EditingState) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // in a grid edited cell by cell Enter belongs to its window (a dialog moves
            // along the row's cells)
            if (!rowSelect_ && !readOnly_) {
                // An ignored event goes on to the parent widget.
                e->ignore();
                return;
            }
            emit enterPressed();
            e->accept();
            return;
        }
        // Compared by text, so the keypad key and the shifted main-keyboard key both count.
        if (e->text() == QLatin1String("+")) {
            emit plusPressed();
            e->accept();
            return;
        }
        if (e->text() == QLatin1String("-")) {
            emit minusPressed();
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab (or Enter) out of a cell moves the current cell on like Tab outside an editor. The
    // window's column handlers may send it to another cell; what is typed next edits the
    // cell that is lit then, never the one the move first aimed at.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // NoHint closes the editor without the view opening one on the next cell; moveCursor then
    // finds the cell Tab would reach.
    const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious,
                                        Qt::NoModifier);
    if (!next.isValid())
        return;
    QItemSelectionModel::SelectionFlags fl = QItemSelectionModel::ClearAndSelect;
    if (rowSelect_)
        fl |= QItemSelectionModel::Rows;
    // This move runs onCurrentChanged and its column handlers; with no editor open, the next key
    // edits whichever cell is current by then.
    selectionModel()->setCurrentIndex(next, fl);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The cell is taken before the base handler, which may start an editor; the signal is sent
    // only when no editor was opened.
    const QModelIndex idx = indexAt(e->position().toPoint());
    QTableView::mouseDoubleClickEvent(e);
    if (idx.isValid() && state() != QAbstractItemView::EditingState)
        emit recordDoubleClicked();
}

} // namespace controls
