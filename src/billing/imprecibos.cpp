/*
 * Opens its own receipts and members tables at construction and narrows the receipts table to one
 * issue date or one member by switching index and range; socioDelRecibo then follows the current
 * receipt's member code into the member table.
 */
#include "billing/imprecibos.h"

#include "core/datamodule/datamodule.h"
#include "engine/table.h"

namespace billing {

SeleccionRecibos::SeleccionRecibos(core::Tdm1 &dm)
    : recibos_(dm.ownTable(QStringLiteral("pena"))), socios_(dm.ownTable(QStringLiteral("alumnos")))
{
    recibos_->open();
    socios_->open();
}

SeleccionRecibos::~SeleccionRecibos() = default;

bool SeleccionRecibos::deFecha(const QDate &fecha)
{
    // Each selection sets its index again, as both selections share this one table.
    recibos_->setIndexName(QStringLiteral("fechaf"));
    recibos_->setRange({fecha}, {fecha});
    recibos_->first();
    return !recibos_->eof();
}

bool SeleccionRecibos::deSocio(double codigo)
{
    recibos_->setIndexName(QStringLiteral("pencli"));
    recibos_->setRange({codigo}, {codigo});
    recibos_->first();
    return !recibos_->eof();
}

void SeleccionRecibos::socioDelRecibo()
{
    const double codigo = recibos_->field(QStringLiteral("Cliente")).asFloat();
    socios_->setRange({codigo}, {codigo});
    socios_->first();
}

} // namespace billing
