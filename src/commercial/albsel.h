#pragma once
// Choosing the delivery notes of one customer for a hand-made invoice: the notes not yet
// invoiced, which may go together (one set of VAT and surcharge rates), and what the
// chosen ones add up to.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace engine {
class DataSet;
class Filter;
class Table;
}
namespace core {
class Tdm1;
}

namespace commercial {

// A delivery note as the selection sees it.
struct NotaAbierta {
    QString serie;
    double albaran = 0;
    QDate fecha;
    double total = 0;
    std::array<double, 3> base{};
    std::array<double, 3> iva{};
    std::array<double, 3> re{};

    // The note's entry in an invoice's list of notes: series followed by number ("A123").
    QString clave() const;
    // The current record of a delivery-note header (its calculated total included).
    static NotaAbierta de(const engine::DataSet &alb);
};

// A note not invoiced: no invoice series and invoice number 0 (or none). Deleting an
// invoice blanks both, so freed notes count again.
engine::Filter sinFacturar();
// The customer's notes not invoiced, by date, in a table of their own (the module's
// shared headers are left where they stand).
std::unique_ptr<engine::Table> notasAbiertas(core::Tdm1 &dm, double cliente);

// Two notes may go into one invoice only when their three VAT and surcharge rates agree.
bool mismosTipos(const NotaAbierta &a, const NotaAbierta &b);
// Empty when `nota` may be marked beside `marcadas`; otherwise why not.
QString motivoNoMarcar(const NotaAbierta &nota, const QList<NotaAbierta> &marcadas);

// The notes chosen for an invoice: their entries in list order, their bases and totals
// summed from zero and the rates they share (0 when none is chosen).
struct SeleccionAlbaranes {
    QStringList albaranes;
    double total = 0;
    std::array<double, 3> base{};
    std::array<double, 3> iva{};
    std::array<double, 3> re{};
    bool vacia() const { return albaranes.isEmpty(); }
};
SeleccionAlbaranes sumaSeleccion(const QList<NotaAbierta> &marcadas);

} // namespace commercial
