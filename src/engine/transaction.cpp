// A booking's transaction: the database's start, commit and rollback (not nested), and the
// scope a booking opens and closes them by.

#include "engine/transaction.h"

#include "engine/database.h"
#include "engine/drivertext.h"
#include "engine/errors.h"

#include <QSqlQuery>
#include <utility>

namespace engine {

void Database::startTransaction(bool exclusive)
{
    if (inTransaction_)
        throw DbError(ErrorKind::Other, QStringLiteral("Ya hay una transacción en curso"));
    execDirect(params_.dialect == Dialect::PostgreSQL ? QStringLiteral("BEGIN")
               : exclusive                              ? QStringLiteral("BEGIN EXCLUSIVE")
                                                        : QStringLiteral("BEGIN IMMEDIATE"));
    inTransaction_ = true;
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
    if (!inTransaction_)
        return;
    openSavepoint_.clear(); // the commit releases it
    execDirect(QStringLiteral("COMMIT"));
    inTransaction_ = false;
    releaseTransactionLocks();
    endDurable();
}

void Database::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    openSavepoint_.clear();
    releaseTransactionLocks();
    try {
        execDirect(QStringLiteral("ROLLBACK"));
    } catch (...) {
        endDurable();
        throw;
    }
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
        case ErrorKind::Other: {
            // the driver's own words go to the log; the user reads the Spanish sentence
            const QString detail = driverText(*db);
            const QString suffix = QStringLiteral(": ") + detail;
            if (detail.isEmpty() || !db->message().endsWith(suffix))
                return db->message();
            qWarning("%s", qPrintable(db->message()));
            return db->message().chopped(suffix.size());
        }
        }
    }
    return QString::fromUtf8(e.what());
}

} // namespace engine
