#pragma once
// The income forecast: the members' fees added up by way of payment (cash "E", bank "B")
// and payment periodicity, with the members counted by way of payment. Every member
// counts, active or not; it writes nothing.

namespace core {
class Tdm1;
}

namespace billing {

// Periodicities in the order of the member's `Pc` (1..6).
enum Periodo { Mensual, BiMensual, Trimestral, Semestral, Anual, Semanal, NumPeriodos };

struct PrevisionPago {
    double sumas[NumPeriodos] = {};
    int socios = 0;
    double total() const;
};

struct Prevision {
    PrevisionPago efectivo, banco;
};

// One pass over the members on a cursor of its own (the shared member table keeps its
// order and place); the fee is the module's calculated `cuota`.
Prevision prevision(core::Tdm1 &dm);

} // namespace billing
