#pragma once
// A booking's transaction as a scope: started on construction, rolled back on leaving the
// scope unless committed (an exception on the way out undoes every write of the booking).
// And the reason of a failure as the user is told it.

#include <QString>
#include <exception>

namespace engine {

class Database;

class Transaction {
public:
    // Durable: the commit is on the disk once commit() returns (Database::startDurableTransaction).
    enum class Commit { Normal, Durable };
    explicit Transaction(Database &db, Commit kind = Commit::Normal);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &db_;
    bool open_ = true;
};

// What a person reads of a failure, in Spanish: a record locked elsewhere, a repeated key,
// the database's sentence of what happened and what was saved (the driver's own text is
// for the log), or the text of any other error of the program's own (empty for a silent
// abort, whose handler already spoke). Every message box that tells a failure it caught
// without words of its own takes them from here.
QString failureReason(const std::exception &e);

// Whether the failure is a commit in doubt: the booking may have been saved.
bool inDoubt(const std::exception &e);

// What the person reads when a booking failed: what was not done ("No se ha guardado el
// cobro.") and, after the separator, why; for a commit in doubt only why, which says that it
// is not known yet whether it was done.
QString failureText(const QString &notDone, const std::exception &e, const QString &separator = QStringLiteral("\n"));
// The same for a reason already told by failureReason (a blank one: only what was not done).
QString failureText(const QString &notDone, const QString &reason, const QString &separator);

} // namespace engine
