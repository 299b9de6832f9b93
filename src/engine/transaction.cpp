#include "engine/transaction.h"

#include "engine/database.h"
#include "engine/errors.h"

namespace engine {

Transaction::Transaction(Database &db) : db_(db) { db_.startTransaction(); }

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
            return db->message();
        }
    }
    return QString::fromUtf8(e.what());
}

} // namespace engine
