/*
 * Hands out numbers from a PARAMS counter while holding the settings record's lock. The
 * constructor opens its own copy of the table and puts the first record into edit, retrying every
 * 20 ms while it is locked elsewhere until esperaBloqueoMs runs out; it then reads the counter.
 * siguiente only advances the value in memory, guardar posts it, and the destructor cancels an
 * edit that was never posted.
 */
#include "billing/contador.h"

#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QDeadlineTimer>
#include <QThread>

namespace billing {

ContadorRecibos::ContadorRecibos(core::Tdm1 &dm, const QString &campo)
    : params_(dm.ownTable(QStringLiteral("params"))), campo_(campo)
{
    params_->open();
    if (params_->isEmpty())
        throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("Faltan los datos de la empresa (PARAMS)"),
                              params_->tableName());
    params_->first();
    QDeadlineTimer deadline(esperaBloqueoMs);
    for (;;) {
        try {
            params_->edit(); // re-reads the record under its lock
            break;
        } catch (const engine::DbError &e) {
            // Any other error, or a lock still held after the wait, is raised to the caller.
            if (e.kind() != engine::ErrorKind::RecordLocked || deadline.hasExpired())
                throw;
            QThread::msleep(20);
        }
    }
    ultimo_ = params_->field(campo_).asFloat();
}

ContadorRecibos::~ContadorRecibos()
{
    if (params_ && params_->editing())
        params_->cancel();
}

void ContadorRecibos::guardar()
{
    params_->field(campo_).setAsFloat(ultimo_);
    params_->post();
}

double numeroProvisional(core::Tdm1 &dm, const QString &campo)
{
    auto params = dm.ownTable(QStringLiteral("params"));
    params->open();
    params->first();
    // The counter is read without the lock, so a booking may still take this number first.
    return params->field(campo).asFloat() + 1;
}

} // namespace billing
