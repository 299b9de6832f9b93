#pragma once
// The rows of a dataset as a table model for the grids. Only the rows a view asks for
// are read (through rowDisplayText, without moving the cursor); the row count comes
// from the dataset's keyset. The model follows the dataset's current record and moves
// it when the view's current row changes. While a record is being inserted it is
// shown as an extra last row.
// Rows are numbered by the dataset's positions, estimated where counting them would cost
// far more than what is shown (a search in a large view): the scroll bar then stands near
// the exact place. When the dataset makes them exact the model keeps showing the same rows
// under their old numbers and renumbers them right after (rebased, told to the view).

#include "engine/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

namespace controls {

struct GridColumn {
    QString field;
    QString title;     // empty: the field's display label, else its name
    int width = 0;     // pixels; 0: from the field's width
    QColor titleColor; // invalid: the fixed colour
    bool readOnly = false;
    QColor color;      // background of the column's cells; invalid: the grid's
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);

    // Title colours of the grids: the fixed colour 10930928 (red 240, green 202, blue 166),
    // yellow for the column the search works on; the background is the light-yellow "info".
    static QColor fixedColor() { return QColor(240, 202, 166); }
    static QColor searchColor() { return QColor(255, 255, 0); }
    static QColor infoColor() { return QColor(255, 255, 225); }

    void setDataSet(engine::DataSet *ds);
    engine::DataSet *dataSet() const { return ds_; }

    // The columns shown; without any, every visible field of the dataset.
    void setColumns(const QList<GridColumn> &columns);
    void addColumn(const QString &field, const QString &title = QString(), int width = 0);
    const QList<GridColumn> &columns() const { return columns_; }
    int columnOfField(const QString &field) const; // exact name; -1 when not shown
    engine::Field *columnField(int column) const;

    void setTitleColor(int column, const QColor &color);
    QColor titleColor(int column) const;
    // Background of a column's cells (invalid: the grid's own).
    void setColumnColor(int column, const QColor &color);
    // The column bound to `field` gets the yellow title, every other the fixed colour.
    void highlightField(const QString &field);

    // Cells of data fields may be edited in place (grids without whole-row selection).
    void setEditable(bool on);
    bool editable() const { return editable_; }
    // Shows a marker in the vertical header on the current row.
    void setIndicator(bool on);

    // The view row of the dataset's current record (-1 when none).
    int currentRow() const;
    // Makes the given row the dataset's current record; false when it could not move
    // (a failed post of the record being left: the message has been shown).
    bool moveTo(int row);

    // A value of the row shown at `row` (not moving the cursor).
    QVariant rowValue(int row, int fieldIndex) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The dataset's current record is now at this row (-1: none).
    void currentRowChanged(int row);
    // The rows were renumbered (a reset) where the dataset made its positions exact: every
    // row's number moved by shift.
    void rebased(int shift);

private:
    void resolveFields();
    void reload();
    void onStateChanged();
    void onRecordChanged();
    void onFieldChanged(int fieldIndex);
    void emitRowChanged(int row);
    void onPositionsShifted(int delta);
    void onPositionsRenumbered();
    void rebase();
    bool isInsertRow(int row) const { return insertRow_ && row == count_; }
    bool cellEditable(int column) const;

    QPointer<engine::DataSet> ds_;
    QList<GridColumn> columns_;
    bool explicitColumns_ = false;
    QVector<int> fieldIndexes_;
    int count_ = 0;
    // The dataset's position of row r is r + offset_: positions made exact since the rows
    // were last numbered, until the queued rebase renumbers them.
    int offset_ = 0;
    bool rebaseQueued_ = false;
    bool resetting_ = false;
    bool insertRow_ = false;
    bool editable_ = false;
    bool indicator_ = false;
    int lastRow_ = -1;
    QList<QMetaObject::Connection> connections_;
};

} // namespace controls
