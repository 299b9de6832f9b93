#pragma once
// Rules of the teacher, group and locker screens, apart from any window: codes typed in a
// filter box, the code proposed for a new group, deleting a group with its member list,
// the entries of a group that is not kept, the photo pager's pages and the picture the
// printed group list shows for a member.

#include <QList>
#include <QString>

namespace engine {
class Database;
class Table;
}
namespace core {
class Tdm1;
}

namespace members {

// A code typed into a filter box, read as a whole number; text that is no number reads 0.
double codigoTecleado(const QString &text);

// The highest value of a numeric field in a table (0 when no row has one).
double mayorValor(engine::Database &db, const QString &table, const QString &field);

// ---- groups

// 1 + the highest group code among the groups, the group lists and the four group fields
// of the members, so the members of a deleted group never join the next group created.
double proponerCodigoGrupo(engine::Database &db);

// Deletes the group current in dm.grupos together with its member-list rows, in one
// transaction. Returns the reason it could not be done (empty on success; "-" when a
// handler already spoke); nothing is deleted then.
QString borrarGrupo(core::Tdm1 &dm);

// Member-list rows by their row number `Auto`: written for a group that was then not kept
// they are removed; written before the group's code was changed they follow the code.
void quitarLineasGrupo(engine::Database &db, const QList<double> &autos);
void moverLineasGrupo(engine::Database &db, const QList<double> &autos, double codigo);

// ---- the photo pager: ten members a page

inline constexpr int kFotosPagina = 10;

class PaginadorFotos {
public:
    // `total` rows; the first page starts at row `inicio` (0-based).
    PaginadorFotos(int total, int inicio) : total_(total), pos_(qMax(0, inicio)) {}
    // The next page from the current position; false (nothing changes) when no row is left.
    bool siguiente();
    // The ten rows before the page shown (from the first row at most).
    bool anterior();
    int primero() const { return first_; }  // first row shown, -1 before any page
    int mostrados() const { return shown_; } // rows the page shows (up to ten)

private:
    int total_;
    int pos_;
    int first_ = -1;
    int shown_ = 0;
};

// ---- the printed group list

// The picture file the group list prints for a member-list row: the row's photograph in
// the member-photo folder, or "sinimg.jpg" of that folder when the row names none or its
// file is missing or cannot be read; empty when the stand-in there is no file of data (a
// named pipe, a folder).
QString fotoListado(const QString &folder, const QString &photo);

} // namespace members
