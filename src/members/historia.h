#pragma once
// What the member dialog shows beside the member: the passes with their buttons, the
// weekly access times, the additional cards and the invoice list by series. The times and
// cards typed in the dialog are kept apart and written with the member.

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {
class Database;
class Table;
}

namespace members {

// The fourteen time fields, Sunday first: D1 D2 L1 L2 ... S1 S2.
QStringList camposHorario();

// "Mas": one more use allowed on the selected pass; "Menos": one more use spent. Both
// post at once and do nothing when the member has no pass. Throw the engine's error.
bool sumarMaximo(engine::Table &lsb1);
bool sumarUso(engine::Table &lsb1);

// The access times and allowed accesses of a member as the dialog holds them.
struct Horario {
    QStringList horas; // the fourteen fields, in camposHorario() order
    double pases = 0;
    double utilizados = 0;
    bool operator==(const Horario &o) const = default;
};
Horario leerHorario(engine::Database &db, double code);
// Writes them (creating the member's row when he has none; `Utilizados` is left alone).
// For use inside the member's save transaction; throws the engine's error.
void guardarHorario(engine::Database &db, double code, const Horario &h);

// The additional cards: the row number (0 for a card not written yet) and the card.
struct Tarjeta {
    double autonum = 0;
    QString pin;
    bool operator==(const Tarjeta &o) const = default;
};
QList<Tarjeta> leerTarjetas(engine::Database &db, double code);
// Makes the member's cards what the list holds: changed pins rewritten, cards no longer
// listed deleted, new ones added; blank pins are dropped. Inside the save transaction.
void guardarTarjetas(engine::Database &db, double code, const QList<Tarjeta> &cards);

// The invoice list's series ("A - FACTURAS", "B - FACTURAS", "C - TICKETS", "TODO"):
// narrows the member's own invoices to the series (TODO: all of his) and stands on the
// one nearest to the series' counter less one. Returns the series letter ("" for TODO).
QString elegirSerie(engine::Table &cfcli, engine::Table &params, const QString &item);

} // namespace members
