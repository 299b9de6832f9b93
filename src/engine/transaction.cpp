// A booking's transaction: the database's start, commit and rollback (not nested), and the
// scope a booking opens and closes them by.

#include "engine/transaction.h"

#include "engine/database.h"
#include "engine/errors.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <new>
#include <utility>

namespace engine {

namespace {
// What the message of a commit in doubt says, and what tells it apart from a failure.
const QString kNoSeSabe = QStringLiteral("aún no se sabe si se ha guardado");
} // namespace

void Database::startTransaction(bool exclusive)
{
    if (inTransaction_)
        throw DbError(ErrorKind::Other, QStringLiteral("Ya hay una transacción en curso"));
    transactionLost_ = false; // the booking that lost it is over
    ++transactionsBegun_;
    if (params_.dialect != Dialect::PostgreSQL) {
        execDirect(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
        inTransaction_ = true;
        return;
    }
    ensureConnected();
    if (!inDoubt_.isEmpty())
        settleInDoubt();
    ensureCommitMarks();
    // The transaction's mark, in the same round trip as its start: should the answer to its
    // commit be lost, the mark tells whether it took effect. A transaction's id would not:
    // after a crash the server may give it to another. The marks of this connection's
    // transactions whose outcome is known go in the same round trip.
    const qint64 seq = ++commitSeq_;
    qint64 oldest = seq;
    for (const InDoubt &d : std::as_const(inDoubt_))
        oldest = std::min(oldest, d.transaction);
    QSqlQuery q(db_);
    bool begun = q.exec(QStringLiteral("BEGIN; DELETE FROM \"__commits\" WHERE \"owner\" = %1 AND \"seq\" < %3; "
                                       "INSERT INTO \"__commits\" (\"owner\", \"seq\") VALUES (%1, %2)")
                            .arg(commitOwner_)
                            .arg(seq)
                            .arg(oldest));
    while (begun && q.nextResult()) {
    }
    if (!begun || q.lastError().isValid()) {
        const QSqlError err = q.lastError();
        if (!connectionLost(err)) {
            try {
                execDirect(QStringLiteral("ROLLBACK"));
            } catch (const DbError &) {
            } // the failure of the start is the one to tell
        }
        throw toError(err, QStringLiteral("__commits"));
    }
    inTransaction_ = true;
    transactionId_ = seq;
}

void Database::startDurableTransaction()
{
    if (inTransaction_)
        throw DbError(ErrorKind::Other, QStringLiteral("Ya hay una transacción en curso"));
    const bool sqlite = params_.dialect == Dialect::SQLite;
    // SQLite takes its safety level only outside a transaction
    if (sqlite)
        execDirect(QStringLiteral("PRAGMA synchronous=FULL"));
    durable_ = true;
    try {
        startTransaction();
        if (!sqlite)
            execDirect(QStringLiteral("SET LOCAL synchronous_commit TO on"));
    } catch (...) {
        if (inTransaction_) {
            try {
                rollback();
            } catch (...) {
            } // the error that stopped the start is the one to tell
        }
        endDurable();
        throw;
    }
}

void Database::endDurable()
{
    if (!std::exchange(durable_, false) || params_.dialect != Dialect::SQLite)
        return; // PostgreSQL's setting ended with its transaction
    try {
        execDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (const DbError &e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

void Database::commit()
{
    if (!inTransaction_) {
        // A booking that went on after a failure of the lost connection (it let the error
        // pass) has nothing saved: its commit says so instead of passing for one that did.
        if (std::exchange(transactionLost_, false))
            throw DbError(ErrorKind::Other,
                          QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1 durante la "
                                         "operación; no se ha guardado nada de ella")
                              .arg(place()));
        return;
    }
    openSavepoint_.clear(); // the commit releases it
    const qint64 transaction = std::exchange(transactionId_, 0);
    const quint64 lostBefore = timesLost_;
    try {
        execDirect(QStringLiteral("COMMIT"));
    } catch (const DbError &e) {
        transactionLost_ = false; // told here, whatever the answer
        // Whether this COMMIT lost the connection, not whether it is lost now: a screen
        // reloading on `rolledBack` has connected again by the time the failure comes here.
        if (timesLost_ == lostBefore)
            throw; // the server refused it: nothing was committed, the caller rolls back
        // The answer went with the connection, which ended the transaction here (its locks
        // went with the session): the server tells whether the commit took effect.
        endDurable();
        const std::optional<bool> committed = transaction ? commitOutcome(transaction) : std::nullopt;
        if (committed == true) {
            qWarning("%s", qPrintable(e.message()));
            return;
        }
        if (committed == false)
            throw;
        qWarning("%s", qPrintable(e.message()));
        if (transaction)
            inDoubt_.append(InDoubt{transaction, {}});
        throw CommitInDoubt(QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1 mientras se "
                                           "guardaba, y %2. Cuando vuelva la conexión, compruebe si está guardado antes "
                                           "de volver a hacerlo")
                                .arg(place(), kNoSeSabe),
                            transaction);
    }
    inTransaction_ = false;
    releaseTransactionLocks();
    endDurable();
}

std::optional<bool> Database::transactionStatus(qint64 transaction, int waitMs)
{
    // The mark written here: there already, the transaction committed. A transaction still in
    // course holds its mark, and this waits for it to end, no longer than waitMs.
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("INSERT INTO \"__commits\" (\"owner\", \"seq\") SELECT %1, %2 FROM (SELECT "
                               "set_config('lock_timeout', '%3', true)) w ON CONFLICT DO NOTHING")
                    .arg(commitOwner_)
                    .arg(transaction)
                    .arg(std::max(1, waitMs)))) {
        const QSqlError err = q.lastError();
        if (err.nativeErrorCode() != QLatin1String("55P03") && !connectionLost(err))
            qWarning("%s", qPrintable(err.text()));
        return std::nullopt; // in course still, or not asked
    }
    return q.numRowsAffected() == 0;
}

std::optional<bool> Database::commitOutcome(qint64 transaction)
{
    // A server that restarts, or a session the server has not yet seen go, is waited for
    // a little; no longer, the person is told that it is not known yet.
    constexpr int kWaitMs = 3000, kPauseMs = 100;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            ensureConnected();
            if (const std::optional<bool> committed =
                    transactionStatus(transaction, int(std::max<qint64>(1, kWaitMs - clock.elapsed()))))
                return committed;
        } catch (const DbError &e) {
            qWarning("%s", qPrintable(e.message())); // not connected yet
        }
        if (clock.elapsed() >= kWaitMs)
            return std::nullopt;
        QThread::msleep(kPauseMs);
    }
}

void Database::whenSettled(qint64 transaction, Settled then)
{
    for (InDoubt &d : inDoubt_)
        if (d.transaction == transaction) {
            d.then.append(std::move(then));
            return;
        }
    const auto known = settledOf_.constFind(transaction);
    if (known != settledOf_.constEnd()) {
        const QString told = then(known.value());
        emit settled(transaction, known.value(), told);
    }
}

int Database::settleInDoubt()
{
    // not inside a transaction: a question that waits too long would spoil it
    if (settling_ || inDoubt_.isEmpty() || inTransaction_)
        return int(inDoubt_.size());
    settling_ = true;
    QVector<std::pair<InDoubt, bool>> done;
    try {
        ensureConnected();
        for (qsizetype i = 0; i < inDoubt_.size();) {
            // a session the server still holds is asked about again later
            const std::optional<bool> committed = transactionStatus(inDoubt_[i].transaction, 1);
            if (!committed) {
                if (lost_)
                    break;
                ++i;
                continue;
            }
            done.append({inDoubt_.takeAt(i), *committed});
        }
    } catch (const DbError &e) {
        qWarning("%s", qPrintable(e.message())); // asked again on the next reconnection
    }
    settling_ = false;
    for (auto &[d, committed] : done) {
        settledOf_.insert(d.transaction, committed);
        QStringList told;
        for (const Settled &then : std::as_const(d.then))
            if (const QString t = then(committed); !t.isEmpty())
                told << t;
        emit settled(d.transaction, committed, told.join(QLatin1Char('\n')));
    }
    return int(inDoubt_.size());
}

void Database::rollback()
{
    transactionLost_ = false;
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    transactionId_ = 0;
    openSavepoint_.clear();
    try {
        execDirect(QStringLiteral("ROLLBACK"));
    } catch (...) {
        releaseTransactionLocks();
        endDurable();
        throw;
    }
    releaseTransactionLocks(); // once the server let go of the transaction's rows
    endDurable();
    invalidateLookups();
    emit rolledBack();
}

// ---------------------------------------------------------------- the booking's scope

Transaction::Transaction(Database &db, Commit kind) : db_(db)
{
    if (kind == Commit::Durable)
        db_.startDurableTransaction();
    else
        db_.startTransaction();
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        db_.rollback();
    } catch (...) {
    } // the error that ended the booking is the one to tell
}

void Transaction::commit()
{
    db_.commit();
    open_ = false;
}

QString failureReason(const std::exception &e)
{
    if (dynamic_cast<const Abort *>(&e))
        return QString();
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        switch (db->kind()) {
        case ErrorKind::RecordLocked:
            return QStringLiteral("Registro está bloqueado por otro usuario");
        case ErrorKind::KeyViolation:
            return QStringLiteral("Código ya existe");
        case ErrorKind::Other:
            // the driver's own words are the error's detail, written to the log when it was made
            return db->message();
        }
    }
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("No queda memoria para terminar la operación. No se ha guardado nada de ella.");
    return QString::fromUtf8(e.what());
}

bool inDoubt(const std::exception &e) { return dynamic_cast<const CommitInDoubt *>(&e) != nullptr; }

QString failureText(const QString &notDone, const std::exception &e, const QString &separator)
{
    const QString reason = failureReason(e);
    if (inDoubt(e))
        return reason;
    return reason.isEmpty() ? notDone : notDone + separator + reason;
}

QString failureText(const QString &notDone, const QString &reason, const QString &separator)
{
    const QString why = reason.trimmed();
    if (why.contains(kNoSeSabe))
        return why;
    return why.isEmpty() ? notDone : notDone + separator + why;
}

} // namespace engine
