#pragma once
// A server crash that loses a booking's commit, made step by step on a server of the test's
// own (own_server.h): what the server holds goes to its disk before the booking; the booking's
// session is held at its commit (commit_cut.h); the server crashes, its log since then lost,
// and comes back with its counter behind the booking's transaction id, which it gives to the
// next transaction; that one commits. Asking the server about the id then answers
// "committed" for a booking that never was.

#include "engine/database.h"
#include "own_server.h"

#include <QSqlQuery>
#include <QString>

namespace testutil {

// What the server holds so far goes to its disk, where a crash leaves it.
inline void checkpoint(engine::Database &side) { side.execDirect(QStringLiteral("CHECKPOINT")); }

// The id of the transaction another session has open on the server with an id given (0:
// none), as the server counts them (without the epoch).
inline qint64 openTransactionId(engine::Database &side)
{
    QSqlQuery q(side.sql());
    if (!q.exec(QStringLiteral("SELECT backend_xid::text::bigint FROM pg_stat_activity WHERE backend_xid IS NOT NULL "
                               "AND pid <> pg_backend_pid()"))
        || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Crashes the server while transaction `id` is open, starts it again with `id` next, and
// commits another transaction, which gets it. Whether that transaction got it.
inline bool crashGivingTransactionIdAgain(OwnServer &server, const engine::ConnectionParams &params, qint64 id)
{
    if (!server.crashWithNextTransaction(id))
        return false;
    engine::ConnectionParams plain = params; // no schema to make, nothing written before
    plain.schema.clear();
    engine::Database other(plain);
    QSqlQuery q(other.sql());
    if (!q.exec(QStringLiteral("BEGIN")) || !q.exec(QStringLiteral("SELECT pg_current_xact_id()::text::bigint % 4294967296"))
        || !q.next())
        return false;
    const qint64 got = q.value(0).toLongLong();
    q.finish();
    return q.exec(QStringLiteral("COMMIT")) && got == id;
}

} // namespace testutil
