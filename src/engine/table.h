#pragma once
// A dataset over one declared table. It holds a window of the view (row ids with their
// order values) around what is shown or walked, read by seeking on the index key, and
// fetches rows in pages for it; posts patch the window in place. Neither opening,
// moving, searching nor refreshing reads the whole view.

#include "dataset.h"
#include "filter.h"

#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <unordered_map>

struct sqlite3_stmt;

namespace engine {

class Table : public DataSet {
    Q_OBJECT
public:
    Table(Database &db, const QString &tableName, QObject *parent = nullptr);
    ~Table() override;

    const TableDef &def() const { return *def_; }
    QString tableFileName() const override { return def_->fileName; }
    QString tableName() const { return def_->sqlName; }

    // ---- order: a declared index by name (empty: the primary key), or fields by name
    void setIndexName(const QString &name);
    QString indexName() const { return indexName_; }
    void setIndexFieldNames(const QStringList &fields);
    QStringList indexFields() const;

    // ---- inclusive range on the leading fields of the current index (fewer fields
    // than the index has are allowed); changing the index cancels it.
    void setRange(const QVariantList &lo, const QVariantList &hi);
    void cancelRange();
    bool hasRange() const { return hasRange_; }

    void setFilter(const Filter &f);
    void clearFilter() { setFilter(Filter()); }
    const Filter &filter() const { return filter_; }

    // ---- the view as a whole: order, range and filter (a master link is not part of it).
    // A window that narrows a shared table keeps the view it found and gives it back with
    // setView, which reads the table again only when the view differs and keeps the
    // current record when that record is in the view given.
    struct View {
        QString indexName;       // a declared index (empty: the primary key or the fields below)
        QStringList indexFields; // an order given by fields, when no index is named
        bool hasRange = false;
        QVariantList rangeLo, rangeHi;
        Filter filter;
        bool operator==(const View &o) const
        {
            return indexName.compare(o.indexName, Qt::CaseInsensitive) == 0 && indexFields == o.indexFields
                && hasRange == o.hasRange && rangeLo == o.rangeLo && rangeHi == o.rangeHi && filter == o.filter;
        }
        bool operator!=(const View &o) const { return !(*this == o); }
    };
    View view() const;
    void setView(const View &v);
    // The view with neither range nor filter, in the order given (the table's whole file).
    static View wholeView(const QString &indexName = QString(), const QStringList &indexFields = {});

    // ---- detail of a master dataset: shows the rows whose detailFields equal the
    // master's masterFields (detailFields default to the leading fields of the index).
    void setMaster(DataSet *master, const QStringList &masterFields, const QStringList &detailFields = {});
    DataSet *master() const { return master_; }
    bool syncPending() const override { return masterDirty_ || linkCheck_ || stale_; }

    // ---- searching
    bool findKey(const QVariantList &values);   // exact match on the index's leading fields
    void findNearest(const QVariantList &values); // first row >= a partial key
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    bool locate(const QStringList &fields, const QVariantList &values, int options = 0);
    bool locate(const QString &field, const QVariant &value, int options = 0)
    {
        return locate(QStringList{field}, QVariantList{value}, options);
    }
    // The first matching row's result fields, without moving; blanks when none matches.
    QVariantList lookup(const QStringList &fields, const QVariantList &values, const QStringList &resultFields);
    QVariant lookup(const QString &field, const QVariant &value, const QString &resultField)
    {
        return lookup(QStringList{field}, QVariantList{value}, QStringList{resultField}).value(0);
    }
    // The same over the table's whole file: no range, filter or master link narrows it.
    QVariantList lookupInFile(const QStringList &fields, const QVariantList &values, const QStringList &resultFields);

    void emptyTable();
    // Reads the view again around the current record, which stays current while it is in
    // the view (else the row now in its place becomes current).
    void refresh() override;
    // The same when only these rows (by row id) may have changed since the view was read:
    // they are patched in place and the other rows held keep what was read of them.
    void refresh(const QSet<qint64> &changed);
    qint64 currentRid();
    // How many times this table has counted its whole view with a statement.
    int viewCountStatements() const { return viewCounts_; }
    // How many pages of rows (their fields, by row id) this table has read.
    int pagesRead() const { return pagesRead_; }
    // Moves to the row with that row id when it is in the view; false (not moving) when not.
    bool findRow(qint64 rid);
    // For tests: runs after a search has found its row and before the cursor moves onto it,
    // where another workstation may delete or change that row.
    std::function<void()> betweenFindAndMove;

protected:
    void doOpen() override;
    void doClose() override;
    int doRowCount() override;
    Row *doRow(int i) override;
    bool doHasRow(int i) override { return ensure(i); }
    bool doEmpty() override { return win_.isEmpty(); }
    int doFirstPos() override;
    int doLastPos() override;
    int doResolvePositions(Positions p, int near) override;
    void doLoadLarge(Row &row, int fieldIndex) override;
    void doPrefetchLookup(LookupSource *source, const QVector<int> &keyIndexes, int fieldIndex) override;
    void doSync() override;
    void doEditRow(Row &fresh) override;
    void doPost(Row &buf, bool inserting, const QBitArray &dirty) override;
    void doRemove(Row &row) override;
    void doUnlock() override;
    void doInitNewRecord(Row &row) override;
    bool readOnly() const override { return false; }

private:
    struct OrderPart {
        int field;
        bool nameOrder;
        bool desc;
    };
    enum class Rel { Equal, After, AtOrAfter, Before, AtOrBefore };
    struct KeyPart {
        QString col;
        FieldType type;
        bool desc;
        QVariant value;
        bool raw = false; // the value as the database gave it, bound as it is
    };
    // A row of the view: its id and its order values as stored.
    struct Entry {
        qint64 rid = 0;
        QVariantList key;
    };

    QString q(const QString &ident) const;
    void applyOrder(const QString &name, const QVector<OrderPart> &order);
    QString orderColumn(const OrderPart &p) const;
    QString orderBy(bool reverse = false) const;
    QVector<OrderPart> effectiveOrder() const;
    QVariant orderValue(const OrderPart &p, const QVariant &v) const;
    QString relSql(const KeyPart &p, Rel rel, QVariantList &binds) const;
    QString lexSql(const QVector<KeyPart> &parts, Rel finalRel, QVariantList &binds) const;
    QVector<KeyPart> keyParts(const QVariantList &values) const;
    struct SeekStep;
    QString viewWhere(QVariantList &binds, bool withFilter = true, const SeekStep *step = nullptr) const;
    bool stepMissesRange(const QVector<KeyPart> &parts, int k, bool blanks, bool inclusive) const;
    bool hasViewConds() const;
    // On PostgreSQL, while it lives the window statements of a view with a filter or a master
    // are planned to read the key's index in order, whatever the table's statistics say.
    class KeyOrderReads;
    QVariantList masterValues() const;
    bool masterEmpty() const;
    QVariantList currentLink() const;
    void onMasterChanged();
    QVariantList lookupWhere(bool inView, const QStringList &fields, const QVariantList &values,
                             const QStringList &resultFields);

    // ---- the window (tablekeyset.cpp)
    struct SeekStep {
        QString cond;
        QVariantList binds;
        // The order field the step bounds (its place among the key parts; -1: none), the
        // key's value there, the way the step walks, and whether it takes that field's blanks.
        int field = -1;
        KeyPart key;
        bool forward = true;
        bool blanks = false;
    };
    void refreshWith(const QSet<qint64> *changed);
    void reload(bool keepCurrent);
    void patchRows(const QSet<qint64> &rids);
    void reloadAround(const Entry *current, bool sameOrder);
    bool currentEntry(Entry *out);
    QVector<SeekStep> seekSteps(const QVector<KeyPart> &parts, Rel rel) const;
    QString keyColumns() const;
    Entry readEntry(QSqlQuery &qq, int firstCol = 0) const;
    Entry entryOf(const Row &row) const;
    QVector<KeyPart> entryParts(const Entry &e) const;
    int compareEntries(const Entry &a, const Entry &b) const;
    QVector<Entry> seek(const QVector<KeyPart> &parts, Rel rel, int limit, int offset = 0);
    int countBeside(const Entry &e, Rel side, int limit = -1, bool withFilter = true);
    bool farFromTheEnd(Rel side, int viewRows);
    double placeInView(const Entry &e);
    bool nearerTheEnd(const Entry &e);
    void estimatePositions();
    void shiftPositions(int shift);
    int forgetEstimate();
    bool findEntry(const QString &cond, const QVariantList &condBinds, Entry *out);
    bool moveOnto(const Entry &found);
    bool fetchEntry(qint64 rid, Entry *out);
    void loadHead();
    void loadTail();
    void windowAt(const QVector<KeyPart> &parts);
    bool ensure(int i);
    void relocate(int i);
    void trim(int i);
    int windowIndexOf(qint64 rid) const;
    void dropRow(qint64 rid);
    void stepOnto();
    void fetchAround(int i);
    bool fetchPageSqlite(const QVector<qint64> &ids); // false: not on SQLite
    void fetchPageServer(const QVector<qint64> &ids);
    // The row, read for an edit under its record lock; on PostgreSQL with the print of the
    // whole row as read (`print`), which the edit's save compares when its lock lapsed.
    Row fetchOne(qint64 rid, bool *found, QString *print = nullptr);
    // Before an edit's record is saved or deleted: when the server let its lock go meanwhile,
    // the row must still be as the edit read it, or it is refused (saying `unsaved`).
    void checkStillAsRead(const QString &unsaved);
    QString dataColumns() const; // non-large data columns
    QString rowPrintSql() const; // PostgreSQL: the print of a row, compared by checkStillAsRead
    Row makeRow(QSqlQuery &q, int firstCol);
    const QString &pageColumns(); // the columns of pageFields_, as a select list
    Row pageRow(QSqlQuery &q, int ridCol, int firstCol);
    Row sqlitePageRow(sqlite3_stmt *st, qint64 rid, int firstCol);
    [[noreturn]] void sqliteFailed(sqlite3_stmt *st); // resets it
    void positionRow(const Row &row, int oldPos);
    void clearCache();
    void invalidateFromDatabase();
    static void bindAll(QSqlQuery &qq, const QVariantList &binds);
    int viewCounts_ = 0;
    int pagesRead_ = 0;

    const TableDef *def_;
    QString indexName_;
    QVector<OrderPart> order_; // empty: primary key
    QVector<OrderPart> keyOrder_; // the primary key's
    bool hasRange_ = false;
    QVariantList rangeLo_, rangeHi_;
    Filter filter_;
    QPointer<DataSet> master_;
    QStringList masterFields_, detailFields_;
    QVariantList lastLink_;
    bool masterDirty_ = false;
    bool linkCheck_ = false; // the master may have moved: compare the link when next read
    bool stale_ = false;
    // The window: consecutive rows of the view. Positions are counted from base_, the
    // position of win_[0]; while anchored_ they are those from the first row of the view,
    // else from a point of the window's own (after a jump into the middle), made real by
    // doResolvePositions. The current record is always in the window unless anchored_.
    // While estimated_ they are those from an estimated start of the view: the rows from
    // zoneLo_ to zoneHi_ are known to lie away from both ends, so within that stretch the
    // positions are one apart and never 0 or the last; beyond it they are counted.
    QVector<Entry> win_;
    int base_ = 0;
    bool anchored_ = true;
    bool estimated_ = false;
    int zoneLo_ = 0, zoneHi_ = -1;
    bool atHead_ = true; // win_ starts at the first row of the view
    bool atTail_ = true; // win_ ends at the last row of the view
    int count_ = -1;     // rows in the view, -1 until asked for
    std::unordered_map<qint64, Row> cache_;
    qint64 lockedRid_ = 0;
    bool locked_ = false;
    QString lockedPrint_; // PostgreSQL: the print of the edited row as it was read
    QVector<int> largeFields_;
    QString pageSql_, rangeSql_; // SQLite page statements
    QString pageCols_;           // the select list of the page columns
    QString insertSql_;          // a new row's INSERT, made on the first post
    QVector<int> insertCounters_; // its counter fields, returned after the row id
    // Columns read so far: pages bring only these (plus the key and order columns); a
    // column read for the first time is filled in for the rows already fetched.
    QBitArray used_;
    QVector<int> pageFields_; // the data fields of the page statements, in column order
    void markUsed(int field);
    void useOrderFields();
    void fillColumns(Row &row, int field);
};

} // namespace engine
