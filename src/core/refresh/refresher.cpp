/*
 * Keeps registered tables in step with changes made elsewhere in their databases. TRefresher holds
 * the tables, one change mark per database and a queue of tables waiting to be re-read. Every ten
 * seconds, and when the application becomes active, it reads each database's changes since its
 * mark and records them against each table. It then refreshes the queued tables that are in browse
 * state and have no linked detail being edited. TSelfRefreshTable, a child of one table, registers
 * it while the table is active and removes it when the table closes or the helper goes.
 */
#include "refresher.h"

#include "engine/database.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>

namespace core {

using engine::DataSet;
using engine::Table;

TRefresher &TRefresher::instance()
{
    // QPointer turns null if the object is deleted, so a later call builds a new one instead of
    // returning a dangling reference.
    static QPointer<TRefresher> one;
    if (!one)
        one = new TRefresher(QCoreApplication::instance()); // goes with the application
    return *one;
}

TRefresher::TRefresher(QObject *parent) : QObject(parent)
{
    timer_.setInterval(10000);
    connect(&timer_, &QTimer::timeout, this, &TRefresher::tick);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            // Every non-active state counts as deactivation, but only the first one after
            // activation is passed on, because of the active_ test.
            if (s == Qt::ApplicationActive)
                applicationActivated();
            else if (active_)
                applicationDeactivated();
        });
    }
    timer_.start();
}

TRefresher::~TRefresher()
{
    timer_.stop();
    for (const Entry &e : entries_)
        disconnect(e.destroyed);
}

// Searches by key, the raw pointer kept at registration. This means a table whose QPointer has
// already turned null can still be found and removed.
int TRefresher::indexOf(const Table *table) const
{
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == table)
            return i;
    return -1;
}

void TRefresher::registerTable(Table *table, TSelfRefreshTable *owner)
{
    if (!table)
        return;
    const int at = indexOf(table);
    // A second registration adds nothing. It only fills in an owner the first registration lacked
    // and never replaces an existing owner.
    if (at >= 0) {
        if (owner && !entries_[at].owner)
            entries_[at].owner = owner;
        return;
    }
    Entry e;
    e.key = table;
    e.table = table;
    e.owner = owner;
    e.db = &table->database();
    // The change mark is read once per database, when its first table arrives. Later tables of
    // that database compare against the same mark.
    if (!marks_.contains(e.db)) {
        try {
            marks_.insert(e.db, e.db->changeMark());
        } catch (...) {
            e.changed.all = true; // unknown: the first check will refresh it
            marks_.insert(e.db, engine::ChangeMark{});
        }
    }
    // When the table is deleted it leaves the list by itself. The lambda's raw pointer is only
    // compared, never dereferenced.
    e.destroyed = connect(table, &QObject::destroyed, this, [this, table] { unregisterTable(table); });
    entries_.append(e);
}

void TRefresher::unregisterTable(Table *table)
{
    const int at = indexOf(table);
    if (at >= 0) {
        disconnect(entries_[at].destroyed);
        entries_.removeAt(at);
        if (position_ >= entries_.size())
            position_ = 0;
        forgetUnusedMarks();
    }
    // This runs even for an unregistered table, since markChanged can queue tables that were never
    // registered.
    pending_.removeAll(table);
}

// A database no registered table uses any more is read afresh when one comes back (it may
// be another connection at the same address).
void TRefresher::forgetUnusedMarks()
{
    for (auto it = marks_.begin(); it != marks_.end();) {
        bool used = false;
        for (const Entry &e : entries_)
            used = used || e.db == it.key();
        it = used ? std::next(it) : marks_.erase(it);
    }
}

bool TRefresher::isRegistered(const Table *table) const { return indexOf(table) >= 0; }

QList<Table *> TRefresher::registered() const
{
    QList<Table *> out;
    for (const Entry &e : entries_)
        if (e.table)
            out << e.table.data();
    return out;
}

QList<Table *> TRefresher::pending() const { return pending_; }

void TRefresher::markChanged(Table *table)
{
    if (!table)
        return;
    const int at = indexOf(table);
    if (at >= 0)
        entries_[at].changed.all = true;
    if (!pending_.contains(table))
        pending_.append(table);
}

TRefresher::ChangedRows TRefresher::changedRows(const Table *table) const
{
    const int at = indexOf(table);
    return at >= 0 ? entries_[at].changed : ChangedRows{};
}

void TRefresher::watchDataSet(DataSet *ds)
{
    if (!ds)
        return;
    for (const auto &p : watched_)
        if (p.data() == ds)
            return;
    watched_.append(ds);
}

void TRefresher::unwatchDataSet(DataSet *ds)
{
    watched_.removeIf([ds](const QPointer<DataSet> &p) { return p.isNull() || p.data() == ds; });
}

void TRefresher::dropDead()
{
    // Goes backwards because unregisterTable removes the entry at that index, shifting later
    // entries down.
    for (int i = entries_.size() - 1; i >= 0; --i)
        if (!entries_[i].table)
            unregisterTable(entries_[i].key);
    watched_.removeIf([](const QPointer<DataSet> &p) { return p.isNull(); });
}

QHash<engine::Database *, engine::Changes> TRefresher::readChanges()
{
    QHash<engine::Database *, engine::Changes> out;
    // A database whose read throws is left out of the result, so its tables count as unchanged on
    // this pass.
    for (auto it = marks_.begin(); it != marks_.end(); ++it) {
        engine::Database *db = it.key();
        try {
            const engine::Changes c = db->changesSince(it.value());
            // values looked up in a changed table by other datasets are stale too
            if (c.everything)
                db->invalidateLookups();
            for (auto t = c.rows.constBegin(); t != c.rows.constEnd(); ++t)
                db->invalidateLookups(t.key());
            out.insert(db, c);
        } catch (...) {
            // not checked this time
        }
    }
    return out;
}

void TRefresher::compare(Entry &e, const QHash<engine::Database *, engine::Changes> &changes)
{
    if (!e.table)
        return;
    const auto db = changes.constFind(e.db);
    // Only the rows the log names for this table are added, while an "everything" change marks the
    // whole table. Changes accumulate across ticks until a refresh clears them.
    if (db != changes.constEnd() && db->touches(e.table->tableName())) {
        if (db->everything)
            e.changed.all = true;
        else
            e.changed.rids.unite(db->rows.value(e.table->tableName()));
    }
    // a table being edited is looked at again once it is back in browse state
    if (!e.changed.isEmpty() && e.table->state() == engine::State::Browse && !pending_.contains(e.table.data()))
        pending_.append(e.table.data());
}

void TRefresher::tick()
{
    dropDead();
    if (!entries_.isEmpty()) {
        // One read of the log tells every table's changes, so every registered table is
        // compared on each tick: a change by another workstation shows within one tick.
        const auto changes = readChanges();
        // Advancing the start by one each tick rotates which table is compared, and so queued,
        // first. With three entries and position_ 2, the order is 0, 1, 2; on the next tick it is
        // 1, 2, 0.
        position_ = (position_ + 1) % entries_.size();
        for (int i = 0; i < entries_.size(); ++i)
            compare(entries_[(position_ + i) % entries_.size()], changes);
    }
    if (!pending_.isEmpty())
        processPending();
}

void TRefresher::applicationActivated()
{
    active_ = true;
    dropDead();
    if (!entries_.isEmpty()) {
        const auto changes = readChanges();
        for (int i = 0; i < entries_.size(); ++i)
            compare(entries_[i], changes);
    }
    if (!pending_.isEmpty())
        processPending();
}

void TRefresher::applicationDeactivated() { active_ = false; }

bool TRefresher::linkedDataSetEditing(const Table *table) const
{
    QSet<const DataSet *> seen;
    // A dataset counts only when it is a Table whose master is this table and which is editing.
    // seen stops a dataset found in several sources from being checked twice.
    auto linkedAndEditing = [&](const DataSet *ds) {
        if (!ds || ds == table || seen.contains(ds))
            return false;
        seen.insert(ds);
        const auto *t = qobject_cast<const Table *>(ds);
        return t && t->master() == table && t->editing();
    };
    for (const auto &p : watched_)
        if (linkedAndEditing(p.data()))
            return true;
    for (const Entry &e : entries_)
        if (linkedAndEditing(e.table.data()))
            return true;
    if (provider_) {
        for (const DataSet *ds : provider_())
            if (linkedAndEditing(ds))
                return true;
    }
    return false;
}

bool TRefresher::refreshNow(Table *table)
{
    if (table->state() != engine::State::Browse)
        return false;
    const int at = indexOf(table);
    QPointer<TSelfRefreshTable> owner = at >= 0 ? entries_[at].owner : nullptr;
    // Controls are re-enabled on both the normal and the exception path, so a throwing refresh
    // still leaves the table's controls working before the exception goes on.
    table->disableControls();
    try {
        if (owner && owner->beforeRefresh)
            owner->beforeRefresh(*table);
        // the rows changed elsewhere are patched in place when the log tells which
        const ChangedRows changed =
            at >= 0 && !entries_[at].readAll ? entries_[at].changed : ChangedRows{.all = true};
        if (changed.all)
            table->refresh();
        else
            table->refresh(changed.rids);
        if (owner && owner->afterRefresh)
            owner->afterRefresh(*table);
    } catch (...) {
        table->enableControls();
        throw;
    }
    table->enableControls();
    return true;
}

void TRefresher::processPending()
{
    if (processing_)
        return; // a refresh handler that ends up here again
    processing_ = true;
    int i = 0;
    while (i < pending_.size()) {
        Table *t = pending_[i];
        const int at = indexOf(t);
        // Tables no longer registered, already deleted or closed leave the queue without a
        // refresh.
        if (at < 0 || !entries_[at].table || !entries_[at].table->active()) {
            pending_.removeAt(i);
            continue;
        }
        // The table stays queued while a detail of it is being edited and is tried again on a
        // later pass.
        if (linkedDataSetEditing(t)) {
            ++i;
            continue;
        }
        bool done = false;
        bool failed = false;
        try {
            done = refreshNow(t);
        } catch (...) {
            done = failed = true; // dropped without a word; the next change puts it back
        }
        if (done) {
            const int e = indexOf(t);
            if (e >= 0) {
                entries_[e].changed = ChangedRows{};
                // A failed refresh still clears the changed rows but sets readAll, so the next
                // refresh of that table re-reads it whole.
                entries_[e].readAll = failed;
            }
            // A handler may have changed the queue during the refresh, so the table is removed
            // only if it is still at this index.
            if (i < pending_.size() && pending_[i] == t)
                pending_.removeAt(i);
        } else {
            ++i;
        }
    }
    processing_ = false;
}

// ---------------------------------------------------------------- TSelfRefreshTable

TSelfRefreshTable *TSelfRefreshTable::of(const Table *table)
{
    // Only a direct child is looked for, so a helper attached to a child object of the table is
    // not found.
    return table ? table->findChild<TSelfRefreshTable *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TSelfRefreshTable *TSelfRefreshTable::attach(Table *table, TRefresher *refresher)
{
    if (auto *w = of(table))
        return w;
    return new TSelfRefreshTable(table, refresher);
}

// As the table's child, the helper is deleted with the table. A null refresher means the shared
// instance is used.
TSelfRefreshTable::TSelfRefreshTable(Table *table, TRefresher *refresher)
    : QObject(table), table_(table), refresher_(refresher ? refresher : &TRefresher::instance())
{
    refresher_->watchDataSet(table_);
    connect(table_, &engine::DataSet::stateChanged, this, &TSelfRefreshTable::follow);
    follow();
}

TSelfRefreshTable::~TSelfRefreshTable()
{
    if (refresher_) {
        refresher_->unregisterTable(table_);
        refresher_->unwatchDataSet(table_);
    }
}

void TSelfRefreshTable::follow()
{
    if (table_->active())
        startSelfRefresh();
    else
        stopSelfRefresh();
}

void TSelfRefreshTable::startSelfRefresh()
{
    if (enabled_ && refresher_ && table_->active())
        refresher_->registerTable(table_, this);
}

void TSelfRefreshTable::stopSelfRefresh()
{
    if (refresher_)
        refresher_->unregisterTable(table_);
}

void TSelfRefreshTable::setSelfRefreshEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    // For a closed table only the flag changes; follow applies it when the table becomes active.
    if (!table_->active())
        return;
    if (on)
        startSelfRefresh();
    else
        stopSelfRefresh();
}

} // namespace core
