/*
 * Converts between pesetas and euros at the fixed rate through redondea, and works out the change
 * owed.
 */
#include "euros.h"

#include "core/routines.h"

namespace core {

double eurosAPesetas(double euros) { return redondea(euros * kPesetasPorEuro, 0); }

double pesetasAEuros(double pesetas) { return redondea(pesetas / kPesetasPorEuro, 2); }

double cambioEuros(double cobrarEuros, double entregadoEuros, double entregadoPesetas)
{
    // Example: charge 10 €, given 5 € and 1000 pesetas: 1000/166.386 rounds to 6.01, and 6.01 + 5
    // − 10 gives 1.01 € change.
    return redondea(pesetasAEuros(entregadoPesetas) + entregadoEuros - cobrarEuros, 2);
}

} // namespace core
