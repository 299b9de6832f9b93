#pragma once
// A dataset over one declared table. It keeps a keyset (row ids in view order) and
// fetches rows in pages for what is shown or walked; posts patch the keyset in place.

#include "dataset.h"
#include "filter.h"

#include <QPointer>
#include <QSqlQuery>
#include <unordered_map>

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

    void emptyTable();
    void refresh() override;
    qint64 currentRid();

protected:
    void doOpen() override;
    void doClose() override;
    int doRowCount() override { return keys_.size(); }
    Row *doRow(int i) override;
    void doLoadLarge(Row &row, int fieldIndex) override;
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
    };

    QString q(const QString &ident) const;
    void applyOrder(const QString &name, const QVector<OrderPart> &order);
    QString orderColumn(const OrderPart &p) const;
    QString orderBy() const;
    QVector<OrderPart> effectiveOrder() const;
    QVariant orderValue(const OrderPart &p, const QVariant &v) const;
    QString relSql(const KeyPart &p, Rel rel, QVariantList &binds) const;
    QString lexSql(const QVector<KeyPart> &parts, Rel finalRel, QVariantList &binds) const;
    QVector<KeyPart> keyParts(const QVariantList &values) const;
    QString viewWhere(QVariantList &binds) const;
    bool hasViewConds() const;
    QVariantList masterValues() const;
    bool masterEmpty() const;
    QVariantList currentLink() const;
    void onMasterChanged();

    void loadKeys(bool keepCurrent);
    qint64 firstRid(const QString &where, const QVariantList &binds);
    int positionOf(qint64 rid) const;
    void fetchAround(int i);
    bool fetchPageSqlite(const QVector<qint64> &ids); // false: not on SQLite
    Row fetchOne(qint64 rid, bool *found);
    QString dataColumns() const; // non-large data columns
    Row makeRow(QSqlQuery &q, int firstCol);
    int compareKey(const Row &a, const Row &b);
    int insertPosition(const Row &row, int hint);
    bool rowInView(qint64 rid);
    void positionRow(const Row &row, int oldPos);
    void clearCache();
    void invalidateFromDatabase();
    static void bindAll(QSqlQuery &qq, const QVariantList &binds);

    const TableDef *def_;
    QString indexName_;
    QVector<OrderPart> order_; // empty: primary key
    bool hasRange_ = false;
    QVariantList rangeLo_, rangeHi_;
    Filter filter_;
    QPointer<DataSet> master_;
    QStringList masterFields_, detailFields_;
    QVariantList lastLink_;
    bool masterDirty_ = false;
    bool linkCheck_ = false; // the master may have moved: compare the link when next read
    bool stale_ = false;
    QVector<qint64> keys_;
    std::unordered_map<qint64, Row> cache_;
    qint64 lockedRid_ = 0;
    bool locked_ = false;
    QVector<int> largeFields_;
    QString pageSql_, rangeSql_; // SQLite page statements
    // Columns read so far: pages bring only these (plus the key and order columns); a
    // column read for the first time is filled in for the rows already fetched.
    QBitArray used_;
    QVector<int> pageFields_; // the data fields of the page statements, in column order
    void markUsed(int field);
    void useOrderFields();
    void fillColumns(Row &row, int field);
};

} // namespace engine
