#pragma once
// Monthly generation of member receipts over a range of member codes: for direct debit
// (members paying by bank whose flag for the chosen month is set) and for cash (active
// members paying in cash whose flag for this month is set, or every active member for a
// fixed amount). Each charged member gets a receipt numbered from the receipt counter and
// a pending entry; the whole run is one transaction that stops at the first error and
// leaves nothing written.

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace core {
class Tdm1;
}

namespace billing {

enum class TipoGeneracion { Domiciliacion, Efectivo };

struct Generacion {
    TipoGeneracion tipo = TipoGeneracion::Domiciliacion;
    double desde = 0; // member codes, both included
    double hasta = 0;
    QDate fecha;      // receipt date
    QDate hoy = QDate::currentDate();
    // Direct debit: the month whose flag decides who pays (1..12; 0: nobody).
    int mes = 0;
    // Cash: the receipt concept, the fixed amount and whether activity names are copied.
    QString concepto;
    bool importeFijo = false;
    double fijo = 0;
    bool conActividades = true;
    // Members already charged this month that the user agreed to charge again; any other
    // member found charged when the run starts is left out.
    QSet<double> volverACobrar;
};

struct ResultadoGeneracion {
    int socios = 0;      // members of the range
    int recibos = 0;     // receipts written
    int pendientes = 0;  // pending entries written
    int negativos = 0;   // members left uncharged because their fee is below zero
    double primero = 0;  // first and last receipt numbers (0 when none)
    double ultimo = 0;
    int yaCobrados = 0;  // members left out: charged this month already, and not to charge again
};

// Told once per member of the range, before the member is charged: members done so far
// (this one included), members of the range, code and name. It may throw to stop the
// run, which then leaves nothing written.
using ProgresoGeneracion = std::function<void(int hechos, int total, double codigo, const QString &nombre)>;

// Why the run cannot take its receipt date (a date before 1900 or none at all would leave
// the receipts undated and the pending lines without a month); empty when it can.
QString fechaGeneracionNoValida(const Generacion &g);

// Members the run would charge who already hold a receipt of the same payment kind dated
// in the receipt date's month.
int sociosYaCobrados(core::Tdm1 &dm, const Generacion &g);
// Their codes.
QList<double> sociosCobradosEnElMes(core::Tdm1 &dm, const Generacion &g);

// How many members of the range the run reads with one statement.
inline int sociosPorLectura = 5000;
// How many receipts the run makes before it writes them and their entries.
inline int recibosPorEscritura = 10000;

// Runs the generation. A database error rolls everything back and is raised again; a run
// whose date is refused (above) is refused with that reason before anything is written.
ResultadoGeneracion generarRecibos(core::Tdm1 &dm, const Generacion &g, const ProgresoGeneracion &progreso = {});

} // namespace billing
