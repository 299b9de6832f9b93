#pragma once
// The direct-debit remittance: the pending bank entries chosen are sent to the bank in a
// Norma 19 file and, when booked, become collections of the remittance with their
// cash-book lines; the remittance can later be written again or undone.

#include "core/cuentabancaria.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace core {
class Tdm1;
}
namespace engine {
class Database;
class DataSet;
}

namespace billing {

// A failure of the remittance told to the user as it stands (nothing was written).
class RemesaError : public std::runtime_error {
public:
    explicit RemesaError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// ---- Spanish bank account numbers (entity 4, office 4, check digits 2, account 10)

// The check of a Spanish account lives with the IBAN routines of the core.
using core::cuentaValida;
using core::digitosControl;

// The centre's account that presents the remittance, as picked from its accounts.
struct CuentaPresentador {
    QString entidad, oficina, dc, cuenta;
    QString titular; // the presenter's name
    QString nif;
    QString nombre; // the bank's name
};
// Why the account cannot present a remittance; empty when it can.
QString errorPresentador(const CuentaPresentador &c);

// ---- the entries chosen

enum class EstadoEntrada { Valida, SinPendiente, SocioNoExiste, DatosIncorrectos };
// Whether a pending entry of the member may go to the bank: something pending and the
// member's account valid.
EstadoEntrada estadoEntrada(engine::Database &db, double cliente, double pendiente);
// The message of a state ("Socio no existe", "Datos bancarios no son correctos"...).
QString mensajeEntrada(EstadoEntrada e);

// The entries chosen for the remittance (by their running number `Autonum`) and their
// running total.
class SeleccionRemesa {
public:
    // Chooses the entry when it is valid; choosing it again changes nothing.
    EstadoEntrada seleccionar(engine::Database &db, qint64 entrada, double cliente, double pendiente);
    // Chooses every valid entry of the dataset (fields Autonum, Cliente, Pendiente), from
    // its first row; returns how many were added. On a table of the pending entries, what
    // it read of each entry chosen (its row and its member's account) is kept for the
    // remittance, which takes it as long as the change log shows neither changed since.
    int seleccionarTodas(engine::Database &db, engine::DataSet &pendientes);
    bool quitar(qint64 entrada);
    void ninguna();

    // What select-all read (remesa.cpp).
    struct Lectura;
    const Lectura *lectura() const { return lectura_.get(); }

    bool contiene(qint64 entrada) const { return centimos_.contains(entrada); }
    int cuantas() const { return int(centimos_.size()); }
    double total() const { return double(total_) / 100.0; }
    QList<qint64> entradas() const { return centimos_.keys(); }

private:
    QHash<qint64, qint64> centimos_;
    qint64 total_ = 0;
    std::shared_ptr<Lectura> lectura_;
};

// ---- the remittance

struct DatosRemesa {
    CuentaPresentador presentador;
    QDate fechaCargo;                  // the presentation date, the day the bank charges
    QDate hoy = QDate::currentDate(); // the day the file is made and the collections dated
    QString fichero;                   // where the file goes
    bool marcar = true;                // book the collections; otherwise only the file
};

struct ResultadoRemesa {
    double numero = 0; // the remittance number booked (0 when only the file was written)
    int recibos = 0;   // debits in the file
    double total = 0;
    QString aviso; // "Doc.Ordenante: ..." with the presenter and the file's total
    // The remittance was booked but its file could not take its name: what to tell the user.
    QString errorFichero;
};

// Called inside the remittance's transaction just before its commit (tests land another
// workstation's work, or stop the program, at that moment).
inline std::function<void()> antesDeConfirmarRemesa;
// Run once the chosen entries are read, before the remittance's transaction starts.
inline std::function<void()> trasLeerEntradasRemesa;
// Run inside the remittance's transaction once it holds its entries and receipts and has
// written its collections, before it writes the receipts and entries (tests land another
// workstation's edit, or a change on the remittance's own connection, at that moment).
inline std::function<void()> entreRetenerYEscribirRemesa;

// Sends the chosen pending entries to the bank. Everything is checked first: the
// presenter's account, that every entry is still pending, has something pending and a
// member with a valid account. The file is then written whole; with `marcar`, in one
// transaction, the remittance number is PARAMS `Remesa` + 1 (taken under the settings
// record's lock) and each entry, in the table's order, becomes a collection of the
// remittance, a cash-book line of the amount debited, its receipts paid (`Pendiente` 0,
// `Remesa` the number) and the entry is deleted. The file takes its name just before the
// commit. Any failure writes nothing and leaves no file: RemesaError with the reason, or
// the database's own error.
// From the start of its transaction the remittance holds every entry chosen and every
// receipt of them: another workstation's edit of one is refused while it runs, and one being
// edited elsewhere when it starts refuses it ("record locked"). An entry changed in anything
// the remittance takes of it (what it has pending, its concepts, its member...) or gone since
// it was read refuses the remittance; so does an entry or receipt changed after it was held
// and before it is written (on SQLite, only this connection can): nothing is booked.
ResultadoRemesa remesar(core::Tdm1 &dm, const QList<qint64> &entradas, const DatosRemesa &d);
// The same for the entries of a selection: those select-all read are taken as it read them
// when the change log shows that neither they nor the members' records changed since (a
// member's record changed: the accounts are read again; an entry changed, or one chosen
// on its own: every entry is read again). The amounts are checked under the lock as ever.
ResultadoRemesa remesarSeleccion(core::Tdm1 &dm, const SeleccionRemesa &seleccion, const DatosRemesa &d);

// The number typed for a remittance of the history: a whole number above 0, else 0.
double numeroRemesa(const QString &texto);

// Writes the file of a remittance booked before, from its collections in their order.
// The presenter's account is checked as for the remittance; a remittance with no
// collections, or any error of the file, is a RemesaError. Nothing in the tables changes.
ResultadoRemesa regenerarRemesa(core::Tdm1 &dm, double remesa, const DatosRemesa &d);

// Undoes a remittance in one transaction: its collections become pending entries again
// (amount, concepts and member of the collection, dated the day of the remittance), its
// receipts get back their pending amount and lose the number, and every cash-book line
// of the remittance is deleted. Other remittances and the desk's collections stay.
// Returns how many collections were undone. A database error undoes nothing.
// From its start the undoing holds the collections, receipts and cash-book lines of the
// remittance: another workstation's edit of one is refused while it runs, and one being
// edited at another workstation when it starts refuses it ("record locked"). A receipt it
// read that is deleted, taken out of the remittance or otherwise changed before it is
// written (on SQLite, only this connection can) stops the undoing (its collection would
// become a second debt, or the change would be written over): nothing changes, and the
// DbError names the receipt. So does a collection changed, deleted or taken out of it after
// the undoing read it, the DbError naming the remittance.
int deshacerRemesa(core::Tdm1 &dm, double remesa);
// For tests: runs once the undoing has read which receipts the remittance holds and before
// it books them, where another workstation may change one.
inline std::function<void()> entreLeerYReponerRecibos;

} // namespace billing
