// Record locks: held by an owner until released (inside a transaction: until commit or
// rollback), refused to any other holder. Within the process a registry keeps them; across
// workstations on PostgreSQL the server's advisory locks do, freed if a workstation dies.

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
    if (params_.dialect == Dialect::PostgreSQL) {
        QSqlQuery &q = prepared(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
        q.bindValue(0, advisoryKey(sqlName, rid));
        bool ok = false;
        try {
            // Taking the lock writes nothing and fails only with the connection: inside a
            // transaction it goes without a savepoint of its own (a round trip fewer).
            execRead(q);
            ok = q.next() && q.value(0).toBool();
            q.finish();
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            QMutexLocker g(&lockMutex);
            lockTable().remove(key);
            return false;
        }
    }
    return true;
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
    releaseAdvisoryLock(sqlName, rid);
}

void Database::releaseAdvisoryLock(const QString &sqlName, qint64 rid)
{
    if (params_.dialect != Dialect::PostgreSQL || lost_)
        return;
    QSqlQuery &q = prepared(QStringLiteral("SELECT pg_advisory_unlock(?)"));
    q.bindValue(0, advisoryKey(sqlName, rid));
    try {
        exec(q);
        q.finish();
    } catch (...) {
    }
}

void Database::releaseTransactionLocks()
{
    const auto held = std::exchange(transactionLocks_, {});
    decltype(transactionLocks_) mine;
    for (const auto &[sqlName, rid] : held) {
        {
            QMutexLocker g(&lockMutex);
            auto &t = lockTable();
            auto it = t.find(lockKey(sqlName, rid));
            if (it == t.end() || it.value() != this)
                continue;
            t.erase(it);
        }
        mine.append({sqlName, rid});
    }
    if (params_.dialect != Dialect::PostgreSQL || lost_ || mine.isEmpty())
        return;
    if (mine.size() == 1) {
        releaseAdvisoryLock(mine.front().first, mine.front().second);
        return;
    }
    // the server's locks of the whole transaction go in one round trip
    QStringList keys;
    for (const auto &[sqlName, rid] : mine)
        keys << QString::number(advisoryKey(sqlName, rid));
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
        // An advisory lock on a bigint key shows its high half as classid, its low half as objid.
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

// The server undid the transaction with the lost session, and its advisory locks went
// with it: what this process kept of them goes too.
void Database::forgetTransactionLocks()
{
    QMutexLocker g(&lockMutex);
    for (const auto &[sqlName, rid] : std::exchange(transactionLocks_, {}))
        lockTable().remove(lockKey(sqlName, rid));
}

} // namespace engine
