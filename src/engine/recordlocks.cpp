// Record locks: held by an owner until released (inside a transaction: until commit or
// rollback), refused to any other holder. Within the process a registry keeps them. Across
// workstations on PostgreSQL, an edit outside a transaction holds an advisory lock of the
// session (freed if a workstation dies); a transaction holds the row itself, locked by the
// server in the row and not in its lock table, whose few thousand places a booking of
// thousands of rows would use up for every workstation. Each side looks for the other's
// lock after taking its own: an edit outside a transaction reads its row FOR UPDATE NOWAIT
// once it holds the advisory lock (Table's fetch), a transaction looks for another's
// advisory lock once it holds the row; so of two at once at least one is refused.

#include "database.h"
#include "stablehash.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <utility>

namespace engine {

namespace {
// Every record lock of the process, by database, table and row, with its holder.
QMutex lockMutex;
QHash<QString, const void *> &lockTable()
{
    static QHash<QString, const void *> t;
    return t;
}
} // namespace

QString Database::lockKey(const QString &sqlName, qint64 rid) const
{
    return identity() + lockScope_ + QLatin1Char('|') + sqlName + QLatin1Char('|') + QString::number(rid);
}

qint64 Database::advisoryKey(const QString &sqlName, qint64 rid) const
{
    return (static_cast<qint64>(stableHash(params_.schema + QLatin1Char('.') + sqlName)) << 32)
           | static_cast<qint64>(static_cast<quint32>(rid));
}

void Database::separateLockRegistry()
{
    lockScope_ = QStringLiteral("#%1").arg(connName_);
}

// A lock is refused to any holder but its own. Inside a transaction a released lock passes
// to the transaction and is held until commit or rollback: another workstation must not
// edit a record whose change it cannot see yet. The same transaction may take it again.
bool Database::lockRecord(const QString &sqlName, qint64 rid, const void *owner)
{
    const QString key = lockKey(sqlName, rid);
    {
        QMutexLocker g(&lockMutex);
        auto &t = lockTable();
        auto it = t.find(key);
        if (it != t.end())
            return it.value() == owner || (it.value() == this && inTransaction_);
        t.insert(key, owner);
    }
    lapsedLocks_.remove(key); // a new lock, held from now on
    if (params_.dialect == Dialect::PostgreSQL && !serverLock(key, sqlName, rid)) {
        QMutexLocker g(&lockMutex);
        lockTable().remove(key);
        return false;
    }
    return true;
}

bool Database::serverLock(const QString &key, const QString &sqlName, qint64 rid)
{
    const qint64 advisory = advisoryKey(sqlName, rid);
    // A lock on a name of no table (a sale held on a counter-sale screen) has no row to
    // lock: the advisory lock holds it, in a transaction too.
    const bool rowLock = inTransaction_ && catalog_ && catalog_->find(sqlName);
    bool ok = false;
    try {
        // Taking the lock fails only with the connection (a row locked elsewhere is skipped,
        // not waited for): inside a transaction it goes without a savepoint of its own (a
        // round trip fewer).
        const auto ask = [&](const QString &sql, const QVariantList &binds) {
            QSqlQuery &q = prepared(sql);
            for (int i = 0; i < binds.size(); ++i)
                q.bindValue(i, binds[i]);
            execRead(q);
            const bool yes = q.next() && q.value(0).toBool();
            q.finish();
            return yes;
        };
        if (!rowLock) {
            ok = ask(QStringLiteral("SELECT pg_try_advisory_lock(?)"), {advisory});
        } else if (!rowLockWindow) {
            ok = ask(rowLockSql(sqlName), {advisory, advisory, rid, advisory, advisory, rid});
        } else {
            // the same look and lock in two statements, with the test's stop between them
            ok = ask(QStringLiteral("SELECT ") + freeOfEditsSql(), {advisory, advisory});
            if (ok) {
                rowLockWindow(sqlName);
                ok = ask(rowLockSql(sqlName, false), {rid, advisory, advisory, rid});
            }
        }
    } catch (...) {
        ok = false;
    }
    if (!ok)
        return false;
    if (rowLock)
        rowLocks_.insert(key, {sqlName, rid});
    else
        sessionLocks_.insert(key, {sqlName, rid});
    return true;
}

// Whether no other session holds the record's advisory lock (an edit open at another
// workstation outside a transaction); two binds, both the advisory key.
QString Database::freeOfEditsSql()
{
    return QStringLiteral("(CASE WHEN pg_try_advisory_lock(?) THEN pg_advisory_unlock(?) ELSE false END)");
}

// A record lock inside a transaction: true when the row is now locked by the transaction
// (or is gone, which the edit then tells), false when another transaction holds it (the row
// is skipped, never taken for one this transaction holds) or another workstation's edit
// holds its advisory lock. The advisory lock is looked for after the row is locked, and
// before as well, so that a refused record is seldom left locked to the end.
QString Database::rowLockSql(const QString &sqlName, bool lookFirst) const
{
    const QString free = freeOfEditsSql();
    const QString lockThenLook = QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM (SELECT 1 FROM %2 WHERE \"__rid\" = ? FOR UPDATE "
                                                "SKIP LOCKED) AS l) THEN %1 "
                                                "ELSE NOT EXISTS (SELECT 1 FROM %2 WHERE \"__rid\" = ?) END")
                                     .arg(free, quote(sqlName));
    if (!lookFirst)
        return QStringLiteral("SELECT ") + lockThenLook;
    return QStringLiteral("SELECT CASE WHEN NOT %1 THEN false ELSE %2 END").arg(free, lockThenLook);
}

void Database::unlockRecord(const QString &sqlName, qint64 rid, const void *owner)
{
    const QString key = lockKey(sqlName, rid);
    {
        QMutexLocker g(&lockMutex);
        auto &t = lockTable();
        auto it = t.find(key);
        if (it == t.end() || it.value() != owner)
            return;
        if (inTransaction_) {
            it.value() = this;
            transactionLocks_.append({sqlName, rid});
            return;
        }
        t.erase(it);
    }
    lapsedLocks_.remove(key);
    releaseAdvisoryLock(sqlName, rid);
}

// An advisory lock the session holds (one the server let go and no new session took again
// is not asked to be freed).
void Database::releaseAdvisoryLock(const QString &sqlName, qint64 rid)
{
    if (!sessionLocks_.remove(lockKey(sqlName, rid)) || params_.dialect != Dialect::PostgreSQL || lost_)
        return;
    QSqlQuery &q = prepared(QStringLiteral("SELECT pg_advisory_unlock(?)"));
    q.bindValue(0, advisoryKey(sqlName, rid));
    try {
        exec(q);
        q.finish();
    } catch (...) {
    }
}

// After the transaction ended on the server (its row locks went with it).
void Database::releaseTransactionLocks()
{
    const auto held = std::exchange(transactionLocks_, {});
    const auto rows = std::exchange(rowLocks_, {});
    decltype(transactionLocks_) mine, open;
    {
        QMutexLocker g(&lockMutex);
        auto &t = lockTable();
        for (const auto &[sqlName, rid] : held) {
            const QString key = lockKey(sqlName, rid);
            auto it = t.find(key);
            if (it == t.end() || it.value() != this)
                continue;
            t.erase(it);
            lapsedLocks_.remove(key);
            if (!rows.contains(key))
                mine.append({sqlName, rid}); // taken by an edit before the transaction
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (t.contains(it.key()))
                open.append(it.value());
    }
    if (params_.dialect != Dialect::PostgreSQL || lost_)
        return;
    // An edit begun in the transaction and still open keeps its record past the end: an
    // advisory lock takes over from the row lock.
    for (const auto &[sqlName, rid] : open) {
        QSqlQuery &q = prepared(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
        q.bindValue(0, advisoryKey(sqlName, rid));
        try {
            exec(q);
            if (!q.next() || !q.value(0).toBool())
                qWarning("El registro %lld de %s en edición ha quedado sin bloquear", rid, qPrintable(sqlName));
            else
                sessionLocks_.insert(lockKey(sqlName, rid), {sqlName, rid});
            q.finish();
        } catch (...) {
        }
    }
    if (mine.isEmpty())
        return;
    if (mine.size() == 1) {
        releaseAdvisoryLock(mine.front().first, mine.front().second);
        return;
    }
    // the server's locks of the whole transaction go in one round trip
    QStringList keys;
    for (const auto &[sqlName, rid] : mine)
        if (sessionLocks_.remove(lockKey(sqlName, rid)))
            keys << QString::number(advisoryKey(sqlName, rid));
    if (keys.isEmpty())
        return;
    QSqlQuery &q = prepared(QStringLiteral("SELECT pg_advisory_unlock(k) FROM unnest(?::bigint[]) AS k"));
    q.bindValue(0, QStringLiteral("{%1}").arg(keys.join(QLatin1Char(','))));
    try {
        exec(q);
        while (q.next()) {
        }
        q.finish();
    } catch (...) {
    }
}

QList<qint64> Database::lockedByOthers(const QString &sqlName)
{
    QSet<qint64> rids;
    QString prefix = lockKey(sqlName, 0);
    prefix.chop(1); // the key without the row id
    {
        QMutexLocker g(&lockMutex);
        const auto &t = lockTable();
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            if (it.value() != this && it.key().startsWith(prefix))
                rids.insert(it.key().mid(prefix.size()).toLongLong());
    }
    if (params_.dialect == Dialect::PostgreSQL) {
        // The edits open at other workstations outside a transaction: their advisory locks. (A
        // transaction's records are rows locked by the server, which a booking meets by locking
        // its own rows first.) An advisory lock on a bigint key shows its high half as classid,
        // its low half as objid.
        QSqlQuery &q = prepared(QStringLiteral("SELECT objid::bigint FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 1 "
                                               "AND granted AND classid::bigint = ? AND pid <> pg_backend_pid()"));
        q.bindValue(0, static_cast<qint64>(static_cast<quint64>(advisoryKey(sqlName, 0)) >> 32));
        exec(q);
        while (q.next())
            rids.insert(q.value(0).toLongLong());
        q.finish();
    }
    return QList<qint64>(rids.cbegin(), rids.cend());
}

// A server that restarted let every session go, and their advisory locks with them: the
// records whose edits are still open here are locked again on the new session, so another
// workstation does not edit them from now on. Each such lock was not held the whole time:
// another workstation may have changed its record meanwhile (or holds it now), which the
// edit's save finds out (lockLapsed).
void Database::retakeSessionLocks()
{
    if (params_.dialect != Dialect::PostgreSQL || sessionLocks_.isEmpty())
        return;
    QVector<QPair<QString, qint64>> held;
    {
        QMutexLocker g(&lockMutex);
        for (auto it = sessionLocks_.begin(); it != sessionLocks_.end();) {
            if (lockTable().contains(it.key())) {
                held.append(it.value());
                ++it;
            } else {
                it = sessionLocks_.erase(it); // released while the server was away
            }
        }
    }
    // none is held until taken again below (a failure there is the connection's, told to the
    // operation that reconnected; the save of each edit then takes its lock itself)
    for (const auto &[sqlName, rid] : held) {
        const QString key = lockKey(sqlName, rid);
        lapsedLocks_.insert(key, false);
        sessionLocks_.remove(key);
    }
    for (const auto &[sqlName, rid] : held) {
        QSqlQuery &q = prepared(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
        q.bindValue(0, advisoryKey(sqlName, rid));
        exec(q);
        const bool ok = q.next() && q.value(0).toBool();
        q.finish();
        if (ok) {
            const QString key = lockKey(sqlName, rid);
            lapsedLocks_.insert(key, true);
            sessionLocks_.insert(key, {sqlName, rid});
        }
    }
}

bool Database::lockLapsed(const QString &sqlName, qint64 rid, const QString &unsaved)
{
    if (params_.dialect != Dialect::PostgreSQL)
        return false;
    ensureConnected(); // a server that went away is found now, with what it let go
    const QString key = lockKey(sqlName, rid);
    const auto it = lapsedLocks_.constFind(key);
    if (it == lapsedLocks_.cend())
        return false;
    if (!it.value()) {
        if (!serverLock(key, sqlName, rid))
            throw DbError(ErrorKind::RecordLocked,
                          QStringLiteral("El registro está bloqueado por otro usuario: otro puesto lo ha abierto mientras "
                                         "aquí no había conexión con el servidor. ")
                              + unsaved,
                          sqlName);
        lapsedLocks_.insert(key, true);
    }
    return true;
}

void Database::lockConfirmed(const QString &sqlName, qint64 rid) { lapsedLocks_.remove(lockKey(sqlName, rid)); }

// The server undid the transaction with the lost session, and its advisory locks went
// with it: what this process kept of them goes too.
void Database::forgetTransactionLocks()
{
    QMutexLocker g(&lockMutex);
    // an edit begun in the transaction and still open has lost its row lock
    for (auto it = rowLocks_.cbegin(); it != rowLocks_.cend(); ++it) {
        const auto held = lockTable().constFind(it.key());
        if (held != lockTable().cend() && held.value() != this)
            lapsedLocks_.insert(it.key(), false);
    }
    rowLocks_.clear();
    for (const auto &[sqlName, rid] : std::exchange(transactionLocks_, {})) {
        const QString key = lockKey(sqlName, rid);
        lockTable().remove(key);
        lapsedLocks_.remove(key);
    }
}

} // namespace engine
