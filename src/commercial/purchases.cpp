/*
 * Fills the six quotas of a register record from its three bases and their VAT and surcharge
 * rates, each rounded to cents and set to 0 when it cannot be computed.
 */
#include "commercial/purchases.h"

#include "core/routines.h"
#include "engine/dataset.h"

#include <cmath>

namespace commercial {

void calcularcuotas(engine::DataSet &fpro)
{
    auto num = [&](const QString &name) { return fpro.field(name).asFloat(); };
    for (int k = 1; k <= 3; ++k) {
        const QString n = QString::number(k);
        for (const auto &[quota, rate] : {std::pair{QStringLiteral("Cuotai"), QStringLiteral("Iva")},
                                          std::pair{QStringLiteral("Cuotar"), QStringLiteral("Re")}}) {
            double v = 0;
            // A failing field read, or an infinite or NaN product, zeroes only this quota and the
            // other five are still computed; Base1 100 at Iva1 21 gives Cuotai1 21.00.
            try {
                v = core::redondea(num(QStringLiteral("Base") + n) * num(rate + n) / 100.0, 2);
                if (!std::isfinite(v))
                    v = 0;
            } catch (const std::exception &) {
                v = 0;
            }
            fpro.field(quota + n).setValue(v);
        }
    }
}

} // namespace commercial
