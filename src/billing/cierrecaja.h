#pragma once
// The cash closing: the cash-book lines of a period grouped by payment method, the running
// balance of cash (method 1) carried on from the balance stored for the day before the
// period, and the balance reached stored as that of the period's last day (saldos.DB).

#include <QDate>
#include <QString>
#include <QVector>
#include <memory>

namespace engine {
class DataSet;
class Database;
class Query;
}

namespace billing {

// The latest balance stored on or before the day before `desde`; none: 0.
struct SaldoAnterior {
    bool hay = false;
    QDate fecha;
    double saldo = 0;
};
SaldoAnterior saldoAnterior(engine::Database &db, const QDate &desde);
// "SALDO ANTERIOR (dd/mm/yyyy)........", or the plain "SALDO ANTERIOR........" without one.
QString rotuloSaldoAnterior(const SaldoAnterior &s);

// The period's lines (autonum, fecha, concept, debe, haber, cuenta, fpago, tipocta) by
// payment method, date and running number, with `nomfpago`, the method's name.
std::unique_ptr<engine::Query> lineasCierre(engine::Database &db, const QDate &desde, const QDate &hasta);

// The figures of the closing, worked out over the lines as listed.
class CierreCaja {
public:
    struct Grupo {
        double fpago = 0;
        int primera = 0, ultima = 0; // line indexes, 0-based
        double debe = 0, haber = 0;  // sums
        double saldo = 0;            // balance after its last line: opening + debe - haber
        bool efectivo() const;
    };

    // Walks `lineas` (as lineasCierre lists them) once; `apertura` opens every group.
    CierreCaja(engine::DataSet &lineas, double apertura);

    double apertura() const { return apertura_; }
    const QVector<Grupo> &grupos() const { return grupos_; }
    // The running balance after each line: the opening balance plus the group's debe minus its haber so far.
    const QVector<double> &saldos() const { return saldos_; }
    int grupoDeLinea(int linea) const { return grupoDe_.value(linea, -1); }
    // The first line listed is not cash: the cash group is missing or not first.
    bool empiezaSinEfectivo() const { return !grupos_.isEmpty() && !grupos_.first().efectivo(); }
    // The balance the closing stores: that reached by the cash group, or the opening
    // balance carried forward when the period has no cash line.
    double saldoFinal() const;

private:
    double apertura_;
    QVector<Grupo> grupos_;
    QVector<double> saldos_;
    QVector<int> grupoDe_;
};

// Stores `saldo` as the balance of `hasta`: that day's record is rewritten, or added.
void cerrarCaja(engine::Database &db, const QDate &hasta, double saldo);

} // namespace billing
