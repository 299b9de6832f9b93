#include "engine/transaction.h"

#include "engine/database.h"
#include "engine/drivertext.h"
#include "engine/errors.h"

namespace engine {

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
