/*
 * Adds each member's `cuota` into the cash or bank forecast by the member's `Pc`; members paying
 * any other way are skipped and not counted.
 */
#include "billing/prevision.h"

#include "core/datamodule/datamodule.h"
#include "engine/table.h"

namespace billing {

double PrevisionPago::total() const
{
    double t = 0;
    for (double s : sumas)
        t += s;
    return t;
}

Prevision prevision(core::Tdm1 &dm)
{
    Prevision p;
    auto alumnos = dm.ownTable(QStringLiteral("alumnos"));
    alumnos->open();
    engine::Field &eb = alumnos->field(QStringLiteral("Eb"));
    engine::Field &pc = alumnos->field(QStringLiteral("Pc"));
    engine::Field &cuota = alumnos->field(QStringLiteral("cuota"));
    for (alumnos->first(); !alumnos->eof(); alumnos->next()) {
        const QString forma = eb.asString();
        PrevisionPago *pago = forma == QLatin1String("E") ? &p.efectivo : forma == QLatin1String("B") ? &p.banco : nullptr;
        if (!pago)
            continue;
        ++pago->socios;
        const double periodo = pc.asFloat();
        // Only a whole `Pc` from 1 to 6 adds the fee, to `sumas[Pc - 1]`. A `Pc` of 0 or 2.5 still
        // counts the member in `socios` but adds nothing to any period or to `total()`.
        if (periodo >= 1 && periodo <= NumPeriodos && periodo == int(periodo))
            pago->sumas[int(periodo) - 1] += cuota.asFloat();
    }
    return p;
}

} // namespace billing
