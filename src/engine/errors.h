#pragma once
// Errors raised by the database layer. Database failures are classified the way the
// screens need them: a key violation, a record locked by another holder, or anything else.
// The message is what a person reads, in Spanish; what the database driver itself said (in
// English) is kept apart as the detail, for the log.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace engine {

enum class ErrorKind { KeyViolation, RecordLocked, Other };

class DbError : public std::runtime_error {
public:
    DbError(ErrorKind kind, const QString &message, const QString &table = QString(),
            const QStringList &keyFields = QStringList())
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message), table_(table),
          keyFields_(keyFields)
    {
    }
    ErrorKind kind() const { return kind_; }
    QString message() const { return message_; }
    // The driver's own text behind the failure (empty when the error is the program's own).
    QString detail() const { return detail_; }
    void setDetail(const QString &text) { detail_ = text; }
    // SQL name of the table the error happened on (may be empty).
    QString table() const { return table_; }
    // For a key violation: the fields of the violated key, as declared (may be empty when unknown).
    QStringList keyFields() const { return keyFields_; }

private:
    ErrorKind kind_;
    QString message_;
    QString detail_;
    QString table_;
    QStringList keyFields_;
};

// A commit whose answer was lost with the server connection, while the server could not yet
// be asked whether the transaction took effect: the booking may be saved or not. The
// database asks again once it can (Database::whenSettled).
class CommitInDoubt : public DbError {
public:
    CommitInDoubt(const QString &message, qint64 transaction)
        : DbError(ErrorKind::Other, message), transaction_(transaction)
    {
    }
    // The booking's number on its connection, by which Database::whenSettled names it (0:
    // none known, it cannot be asked about).
    qint64 transaction() const { return transaction_; }

private:
    qint64 transaction_;
};

// A silent abort: the operation stops without a message (the handler already spoke, or
// there was nothing to say). The dataset keeps its state.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "operación abandonada"; }
};

} // namespace engine
