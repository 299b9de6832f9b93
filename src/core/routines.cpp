#include "routines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace core {

double redondea(double value, int decimals)
{
    if (value == 0)
        return 0;
    if (decimals < 0)
        decimals = 0;
    // Work on the shortest decimal text of the value, so that binary noise
    // (2.675 stored as 2.67499999...) does not decide the rounding.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", std::fabs(value));
    const double exact = std::strtod(buf, nullptr);
    const double scale = std::pow(10.0, decimals);
    double scaled = exact * scale;
    // snap values within a few ulps of .5 to the half
    const double fl = std::floor(scaled);
    double frac = scaled - fl;
    if (std::fabs(frac - 0.5) < 1e-9 * std::max(1.0, scaled))
        frac = 0.5;
    const double r = (frac >= 0.5 ? fl + 1 : fl) / scale;
    return value < 0 ? -r : r;
}

} // namespace core
