/*
 * Pure rules with no data access. Each one maps plain values (a VAT letter, a tariff code, a rate
 * or a grid column) to a rate, a price, a band or a cursor move, so that documents and the
 * supplier-price grid apply them the same way.
 */
#include "commercial/rules.h"

#include "core/routines.h"

namespace commercial {

double tipoIva(const QString &letra, double ivan, double ivar, double ivas)
{
    if (letra == QLatin1String("R"))
        return ivar;
    if (letra == QLatin1String("S"))
        return ivas;
    return ivan;
}

double precioTarifa(const QString &tarifa, double pventa, double pventa2, double pventa3)
{
    if (tarifa == QLatin1String("2"))
        return pventa2;
    if (tarifa == QLatin1String("3"))
        return pventa3;
    return pventa;
}

int bandaIva(double tipo, double iva1, double iva2, double iva3)
{
    // Both sides are rounded to 2 decimals, so 21.0000001 still matches 21. When header rates
    // repeat, the lowest band wins: with rates 10, 21 and 21, a rate of 21 falls in band 2.
    const double t = core::redondea(tipo, 2);
    const double bandas[] = {iva1, iva2, iva3};
    for (int i = 0; i < 3; ++i)
        if (core::redondea(bandas[i], 2) == t)
            return i + 1;
    return 0;
}

// Only the discount amount is rounded: 10.005 at 10% gives 10.005 - 1.00 = 9.005.
double netoDescuento(double precio, double dto) { return precio - core::redondea(precio * dto / 100.0, 2); }

int columnaAlEntrar(int entrada, int anterior, bool sinProveedor, bool conDto)
{
    using namespace colsprov;
    // This check comes first, so a row with no supplier sends even a move into Nombre back to
    // Proveedor.
    if (sinProveedor)
        return Proveedor;
    if (entrada == Nombre)
        return anterior == Proveedor ? Refp : Proveedor;
    if (entrada == Pcoste && conDto)
        return Proveedor;
    return entrada;
}

AccionAlSalir accionAlSalir(int salida, bool editando, bool conDto)
{
    using namespace colsprov;
    // On a row that is not in edit, leaving any column does nothing.
    if (!editando)
        return AccionAlSalir::Nada;
    switch (salida) {
    case Pventa:
        return conDto ? AccionAlSalir::Coste : AccionAlSalir::Nada;
    case Dto:
        return conDto ? AccionAlSalir::CosteYGrabar : AccionAlSalir::Nada;
    case Pcoste:
        return AccionAlSalir::Grabar;
    default:
        return AccionAlSalir::Nada;
    }
}

} // namespace commercial
