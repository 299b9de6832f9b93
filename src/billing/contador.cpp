#include "billing/contador.h"

#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QDeadlineTimer>
#include <QThread>

namespace billing {

namespace {
const QString kReciboa = QStringLiteral("Reciboa");
}

ContadorRecibos::ContadorRecibos(core::Tdm1 &dm) : params_(dm.ownTable(QStringLiteral("params")))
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
            if (e.kind() != engine::ErrorKind::RecordLocked || deadline.hasExpired())
                throw;
            QThread::msleep(20);
        }
    }
    ultimo_ = params_->field(kReciboa).asFloat();
}

ContadorRecibos::~ContadorRecibos()
{
    if (params_ && params_->editing())
        params_->cancel();
}

void ContadorRecibos::guardar()
{
    params_->field(kReciboa).setAsFloat(ultimo_);
    params_->post();
}

double numeroProvisional(core::Tdm1 &dm)
{
    auto params = dm.ownTable(QStringLiteral("params"));
    params->open();
    params->first();
    return params->field(kReciboa).asFloat() + 1;
}

} // namespace billing
