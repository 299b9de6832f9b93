#pragma once
// Datasets with the cursor semantics the screens are written in: states, first/last/
// next/prior with bof/eof, edit/append/insert/post/cancel/remove, events and fields.
// `Table` (table.h) reads and writes one table; `Query` (query.h) is read-only.

#include "errors.h"
#include "schema.h"
#include "values.h"

#include <QBitArray>
#include <QDate>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>
#include <limits>
#include <memory>

namespace engine {

class Database;
class DataSet;
struct LookupSource;

enum class State { Inactive, Browse, Edit, Insert, CalcFields };
enum class FieldKind { Data, Lookup, Calculated };
enum class ErrorAction { Fail, Abort, Retry };
// Positions of rows as given out: counted exactly, or, for a grid's scroll bar, possibly
// estimated where counting would read far more than is shown (see DataSet::recNo).
enum class Positions { Exact, Estimated };

// One record as fetched: data fields first, then lookup and calculated fields.
struct Row {
    qint64 rid = 0;
    QVector<QVariant> values;
    QBitArray loaded;     // large data fields fetched so far
    QBitArray lookedUp;   // lookup fields computed so far (each when first read)
    bool calcDone = false; // onCalcFields has run
};

class Field {
public:
    Field(DataSet *ds, int index, const FieldDef &def, FieldKind kind);

    const QString &name() const { return def_.name; }
    FieldType type() const { return def_.type; }
    int size() const { return def_.size; }
    const FieldDef &def() const { return def_; }
    FieldKind kind() const { return kind_; }
    int index() const { return index_; }
    DataSet &dataSet() const { return *ds_; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    int asInteger() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    QByteArray asBytes() const;
    // The value as shown: display format for numbers, dd/MM/yyyy for dates.
    QString displayText() const;

    void setValue(const QVariant &v);
    void setAsString(const QString &s) { setValue(QVariant(s)); }
    void setAsFloat(double d) { setValue(QVariant(d)); }
    void setAsInteger(int i) { setValue(QVariant(i)); }
    void setAsDate(const QDate &d) { setValue(QVariant(d)); }
    void clear() { setValue(QVariant()); }

    // Display settings.
    QString displayLabel;
    QString displayFormat; // "#,0.00", "#,0" ...
    bool visible = true;
    bool readOnly = false;
    int displayWidth = 0;

    // Lookup definition (kind Lookup): the value of `lookupResultField` in `lookupTable`
    // whose `lookupKeyFields` equal this dataset's `keyFields`.
    QStringList keyFields;
    QString lookupTable;
    QStringList lookupKeyFields;
    QString lookupResultField;

private:
    friend class DataSet;
    DataSet *ds_;
    int index_;
    FieldDef def_;
    FieldKind kind_;
    // The lookup as resolved on first use, with the definition it was resolved from.
    LookupSource *lookupSource_ = nullptr;
    QString resolvedTable_, resolvedResult_;
    QStringList resolvedKeys_, resolvedLookupKeys_;
    QVector<int> keyIndexes_; // positions of keyFields in the dataset
    int resolvedFieldCount_ = -1;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(Database &db, QObject *parent = nullptr);
    ~DataSet() override;

    Database &database() const { return *db_; }

    // ---- fields
    int fieldCount() const { return fields_.size(); }
    int dataFieldCount() const { return dataFields_; }
    Field &field(int i) const { return *fields_[i]; }
    Field &field(const QString &name) const; // throws DbError when absent
    Field *findField(const QString &name) const;
    Field &operator[](const QString &name) const { return field(name); }
    Field &addLookupField(const QString &name, FieldType type, int size, const QStringList &keyFields,
                          const QString &lookupTable, const QStringList &lookupKeyFields,
                          const QString &resultField);
    Field &addCalcField(const QString &name, FieldType type, int size = 0);

    // ---- state and cursor
    State state() const { return state_; }
    bool active() const { return state_ != State::Inactive; }
    bool editing() const { return state_ == State::Edit || state_ == State::Insert; }
    void open();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    bool bof();
    bool eof();
    bool isEmpty();
    int recordCount();
    // 0-based position of the current record, -1 when none. Estimated positions (for a
    // grid's scroll bar) are those of the rows around the record, one apart, with the first
    // row of the view at 0 and the last at the count less one; in a large view after a search they
    // may stand away from the exact ones by the estimate's error. Whenever the exact ones
    // are worked out (asked for, or the window reaches an end or leaves the stretch of rows
    // known to be away from both ends), positionsShifted tells by how much they moved.
    int recNo(Positions p = Positions::Exact);
    void setRecNo(int i, Positions p = Positions::Exact); // moves to the row at that position
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool modified() const { return modified_; }
    // True while the rows shown wait to be read again (a detail whose master moved);
    // they are read when the dataset itself is next read.
    virtual bool syncPending() const { return false; }
    // Posts a modified record in edit or insert state, cancels an unmodified one.
    void checkBrowseMode();
    virtual void refresh();

    // ---- editing (read-only datasets raise DbError)
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void remove();

    // ---- rows for grids and reports (do not move the cursor)
    int rowCount(Positions p = Positions::Exact);
    QVariant rowValue(int row, int fieldIndex, Positions p = Positions::Exact);
    QString rowDisplayText(int row, int fieldIndex, Positions p = Positions::Exact);

    // ---- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // ---- events
    using Notify = std::function<void(DataSet &)>;
    using ErrorHandler = std::function<ErrorAction(DataSet &, const DbError &)>;
    Notify onNewRecord, beforeInsert, afterInsert, beforeEdit, afterEdit, beforePost, afterPost, beforeCancel,
        afterCancel, beforeDelete, afterDelete, afterScroll, afterOpen, beforeClose, afterClose, onCalcFields,
        beforeRefresh, afterRefresh;
    ErrorHandler onPostError, onEditError, onDeleteError;
    static constexpr int maxRetries = 1000;

    // Table name as errors name it (file name for tables, empty for queries).
    virtual QString tableFileName() const { return QString(); }

    // Values of the current record (or the record being computed while calculating).
    QVariant valueOf(int fieldIndex);
    void setValueOf(int fieldIndex, const QVariant &v);

signals:
    void stateChanged();
    void recordChanged();             // the current record is another one, or was reloaded
    void fieldChanged(int fieldIndex); // a field of the record being edited changed
    void dataSetChanged();            // rows, order or range changed
    // Estimated positions given out were made exact: every row's position moved by delta.
    void positionsShifted(int delta);
    // The rows were numbered afresh from an estimate: positions given out before no longer
    // name the rows they named.
    void positionsRenumbered();

protected:
    // Back end, implemented by Table and Query.
    virtual void doOpen() = 0;
    virtual void doClose() = 0;
    virtual int doRowCount() = 0;
    virtual Row *doRow(int i) = 0; // fetched as needed; nullptr past the end
    // Whether a row stands at position i, reading no further than needed.
    virtual bool doHasRow(int i) { return i >= 0 && i < doRowCount(); }
    // Whether the view has no row, without counting them.
    virtual bool doEmpty() { return !doHasRow(0); }
    // Positions of the first and last rows, reading only what lies there (the last one
    // is that of the first row in an empty view).
    virtual int doFirstPos() { return 0; }
    virtual int doLastPos() { return qMax(0, doRowCount() - 1); }
    // A back end may number its rows from a point of its own while the cursor walks
    // them; this makes pos_ and savedPos_ the positions counted from the first row (or,
    // when estimates are allowed, near them), position `near` included when it is not
    // noRow. It is called where positions are given out or taken in, and gives back how
    // far the estimated positions given out before have moved (0 when none were).
    static constexpr int noRow = std::numeric_limits<int>::min();
    virtual int doResolvePositions(Positions, int /*near*/) { return 0; }
    // The same, telling the controls when estimated positions moved.
    int resolvePositions(Positions p, int near = noRow);
    int givenOutShift(Positions p, int i);
    // Gives a field another position (a dataset that rebuilds its data fields).
    static void reindexField(Field &f, int index)
    {
        f.index_ = index;
        f.resolvedFieldCount_ = -1;
    }
    virtual void doLoadLarge(Row &row, int fieldIndex);
    // A lookup field about to be read from the database for one row: a back end holding
    // further rows may have the same lookup read for them in the same statement.
    virtual void doPrefetchLookup(LookupSource *, const QVector<int> & /*keyIndexes*/, int /*fieldIndex*/) {}
    virtual void doSync() {} // brings the view up to date (detail following its master)
    virtual void doEditRow(Row &fresh);
    virtual void doPost(Row &buf, bool inserting, const QBitArray &dirty);
    virtual void doRemove(Row &row);
    virtual void doUnlock() {}
    virtual void doInitNewRecord(Row &) {}
    virtual bool readOnly() const { return true; }

    void defineDataFields(const QList<FieldDef> &defs);
    void computeCalc(Row &row);
    // Computes a lookup field of the row unless done since the row last changed.
    void ensureLookup(Row &row, int fieldIndex);
    static void invalidateCalc(Row &row);
    Row *currentRow();
    void notifyDataSetChanged();
    void notifyRecordChanged();
    void notifyState();
    void checkActive() const;
    void requireEditable() const;
    // Runs op, asking the handler what to do on a database error.
    void withHandler(const ErrorHandler &handler, const std::function<void()> &op);

    Database *db_;
    QVector<Field *> fields_;
    int dataFields_ = 0;
    State state_ = State::Inactive;
    int pos_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    Row editBuf_;
    QBitArray dirty_;
    int savedPos_ = 0;
    Row *calcRow_ = nullptr;
    int disabled_ = 0;
    bool pendingChange_ = false;
};

} // namespace engine
