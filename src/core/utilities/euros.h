#pragma once
// Pesetas and euros at the fixed rate, and the change to give when a customer pays in
// either currency. Amounts are rounded with the program's money rounding (halves away
// from zero).

namespace core {

inline constexpr double kPesetasPorEuro = 166.386;

double eurosAPesetas(double euros); // whole pesetas
double pesetasAEuros(double pesetas); // cents
// Change in euros for an amount charged in euros when the customer hands over
// `entregadoEuros` plus `entregadoPesetas`; negative when it is not enough.
double cambioEuros(double cobrarEuros, double entregadoEuros, double entregadoPesetas);

} // namespace core
