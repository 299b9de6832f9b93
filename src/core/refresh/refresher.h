#pragma once
// Tables that refresh themselves when another workstation changes them.
//
// Every write to a table appends the row's id to the engine's change log. The refresher
// keeps its place in the log of each database and reads what was appended past it; a
// registered table with changed rows is put on the pending list (when in browse state;
// otherwise on the first pass after it returns to browse state), and a pending table is refreshed in place (keeping its
// current record) as soon as neither it nor any dataset linked to it (a detail whose
// master is the table) is being edited. A table being edited is therefore refreshed on the
// first pass after it returns to browse state; its own edit is never discarded.
//
// The check runs on a timer (10000 ms): one read of the change log per database, then
// every registered table, then the pending list. When the program is activated again every
// registered table is checked at once.

#include "engine/database.h"
#include "engine/table.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

namespace core {

class TSelfRefreshTable;

class TRefresher : public QObject {
    Q_OBJECT
public:
    // The program's refresher, created on first use.
    static TRefresher &instance();

    // An independent refresher (tests). Follows the application's activation when the
    // application is a QGuiApplication.
    explicit TRefresher(QObject *parent = nullptr);
    ~TRefresher() override;

    // The rows of a registered table that others changed since it was last refreshed.
    struct ChangedRows {
        bool all = false;    // any row may have changed
        QSet<qint64> rids;   // "__rid" of the rows changed, added or deleted
        bool isEmpty() const { return !all && rids.isEmpty(); }
    };

    // Nothing when already registered. Changes from now on are followed.
    void registerTable(engine::Table *table, TSelfRefreshTable *owner = nullptr);
    // Also drops every pending entry of the table.
    void unregisterTable(engine::Table *table);
    bool isRegistered(const engine::Table *table) const;
    QList<engine::Table *> registered() const;
    QList<engine::Table *> pending() const;
    // Puts the table on the pending list (once), with every row taken as changed.
    void markChanged(engine::Table *table);
    // What changed in a registered table since it was last refreshed.
    ChangedRows changedRows(const engine::Table *table) const;

    // Datasets that may be linked to a registered table (details of other tables, datasets
    // of forms). Registered tables and tables with a TSelfRefreshTable are always looked at.
    void watchDataSet(engine::DataSet *ds);
    void unwatchDataSet(engine::DataSet *ds);
    // More datasets to look at, asked for on every pass (for example every dataset of the
    // data module).
    void setDataSetProvider(std::function<QList<engine::DataSet *>()> provider) { provider_ = std::move(provider); }

    // ---- timer and activation
    int interval() const { return timer_.interval(); }
    void setInterval(int ms) { timer_.setInterval(ms); }
    bool timerActive() const { return timer_.isActive(); }
    void stopTimer() { timer_.stop(); }
    void startTimer() { timer_.start(); }
    // One timer tick, now.
    void tick();
    void applicationActivated();
    void applicationDeactivated();
    bool applicationActive() const { return active_; }

    // Refreshes the pending tables that can be refreshed now.
    void processPending();
    // Whether another open dataset linked to the table is in edit or insert state.
    bool linkedDataSetEditing(const engine::Table *table) const;

private:
    struct Entry {
        engine::Table *key; // identity, also after the table is gone
        QPointer<engine::Table> table;
        QPointer<TSelfRefreshTable> owner;
        engine::Database *db = nullptr;
        ChangedRows changed; // read from the log, not refreshed yet
        // Changes may have gone unseen (before registering, or by a failed refresh): the
        // next refresh reads the view again instead of patching the changed rows.
        bool readAll = true;
        QMetaObject::Connection destroyed;
    };
    int indexOf(const engine::Table *table) const;
    // One read of the change log per database (nothing for a database that fails).
    QHash<engine::Database *, engine::Changes> readChanges();
    void compare(Entry &e, const QHash<engine::Database *, engine::Changes> &changes);
    void forgetUnusedMarks();
    bool refreshNow(engine::Table *table); // the refresh procedure; true when done
    void dropDead();

    QList<Entry> entries_;
    QHash<engine::Database *, engine::ChangeMark> marks_; // place in each database's log
    QList<engine::Table *> pending_;
    QList<QPointer<engine::DataSet>> watched_;
    std::function<QList<engine::DataSet *>()> provider_;
    int position_ = 0;
    bool active_ = true;
    bool processing_ = false;
    QTimer timer_;
};

// A table of the data module with self-refresh: it registers its table with the refresher
// while the table is open and SelfRefreshEnabled is set. It is a child of the table and
// goes with it.
class TSelfRefreshTable : public QObject {
    Q_OBJECT
public:
    // The table's wrapper, created (SelfRefreshEnabled true) when it has none.
    static TSelfRefreshTable *attach(engine::Table *table, TRefresher *refresher = nullptr);
    static TSelfRefreshTable *of(const engine::Table *table);

    TSelfRefreshTable(engine::Table *table, TRefresher *refresher = nullptr);
    ~TSelfRefreshTable() override;

    engine::Table *table() const { return table_; }
    bool selfRefreshEnabled() const { return enabled_; }
    // On an open table, registers (true) or unregisters (false) at once.
    void setSelfRefreshEnabled(bool on);

    // Called just before and just after an automatic refresh (the table's own
    // beforeRefresh/afterRefresh run on every refresh, automatic or not).
    engine::DataSet::Notify beforeRefresh, afterRefresh;

    void startSelfRefresh();
    void stopSelfRefresh();

private:
    void follow();

    engine::Table *table_;
    QPointer<TRefresher> refresher_;
    bool enabled_ = true;
};

} // namespace core
