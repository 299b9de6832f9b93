#pragma once
// Rules of the member screens, apart from any window: the code proposed for a new member,
// the letter ranges of the browsers' tabs, barcodes and their counter, the month presets
// and the fee shown while the dialog is open, the member's rows in the group lists, saving
// a member, deleting one into the former members, the access-card file, photograph files,
// and how many records still use an activity or a price table.

#include <QDate>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariant>
#include <functional>

namespace engine {
class Database;
class DataSet;
class Table;
}
namespace core {
class Tdm1;
}

namespace members {

// ---- codes

// 1 + the highest member code among members, former members and receipts' customers, so a
// newcomer never inherits the history of a member who was deleted.
double proponerCodigoSocio(engine::Database &db);

// ---- letter tabs

// The name range of a letter tab: from the tab's text up to the text followed by "zzz".
// There is no tab for Ñ: the names that begin with it sort right after the N-names and
// are listed under "N", up to "Ñzzz". The tab "*" (or an empty one) has no range.
struct NameRange {
    bool all = true;
    QString lo, hi;
};
NameRange letterRange(const QString &tab);
// Restricts a table on its name index to the tab's range ("*" lifts the range).
void applyLetterTab(engine::Table &table, const QString &nameIndex, const QString &tab);

// ---- barcodes

// The Code 128 check of a text: not empty, every character from the blank to "~".
bool code128Valid(const QString &text);
// The first 12 characters of a barcode read as a number; 0 when they are not one.
double barcodeNumber(const QString &barra);
// Advances PARAMS `Cbarras` by one when the barcode's number equals it. The counter is
// re-read under its record lock, so an advance made by another workstation is kept.
// Throws the engine's error when the record cannot be written.
bool advanceBarcodeCounter(engine::Table &params, const QString &barra);
// The counter's text, the barcode an empty barcode takes.
QString nextBarcode(engine::Table &params);

// ---- periodicity and fee

// The month flags a periodicity (1 monthly .. 6 weekly) presets on the member record;
// "Bi Mensual" and "Semanal" leave them alone.
void presetMonths(engine::DataSet &alumnos, int pc);
// The fee for the selections shown on screen: periodicity pc (1..6), way of payment eb
// ("E" cash, "B" bank, anything else: no price), the activities, discounts and surcharge
// of the record. A discount that cannot be read counts 0; any failure gives 0.
double cuotaMostrada(engine::Database &db, const engine::DataSet &alumnos, int pc, const QString &eb);

// ---- group lists

// The member's rows in the group lists: the rows of the groups the member was in when the
// edit began (`before`) and of the groups now chosen are removed, then one row per group
// now chosen (a group on two lines gives one row; 0 or a group that does not exist none).
void actualizargrupos(core::Tdm1 &dm, const double before[4]);

// ---- saving a member

// Posts the member, advances the barcode counter and rebuilds the group rows in one
// transaction. On failure everything is rolled back, the record is put back in edit or
// insert with the values the user typed, and the reason is returned (empty on success;
// a reason already shown by the table's error handler comes back as "-").
// A picture loaded while editing (`pendingPhoto`, a prepared temporary file) is named after
// the code saved and moved into the photograph folder once the member is saved; when that
// move fails *photoFailed is set and the member stays saved.
// `alsoSave` (when given) writes what the dialog keeps beside the member, in the same
// transaction, given the code saved; it throws the engine's error to undo everything.
QString guardarSocio(core::Tdm1 &dm, const double groupsBefore[4], const QString &pendingPhoto = QString(),
                     bool *photoFailed = nullptr, const std::function<void(double code)> &alsoSave = {});

// ---- deleting a member

// Deletes the current member; with `keep` the member is first copied into the former
// members (bajas), in the same transaction. Returns the reason it could not be done
// (empty on success); the member stays when anything fails.
QString borrarSocio(core::Tdm1 &dm, bool keep);

// Brings the current former member back as an active member (the same fields, `Activo`
// "S") and deletes the former-member record, in one transaction. Returns the reason it
// could not be done (empty on success); both tables stay as they were on failure.
QString restaurarSocio(core::Tdm1 &dm);

// ---- counting and the access-card file

// Active members ("S") from the first row of the table as it stands (order and range).
int contarActivos(engine::Table &alumnos);
// Writes the access-card file: the `Pin` of every active member with a card, one line each
// ended by CR LF, through a temporary file renamed into place, readable by the owner only.
// Returns the reason it failed (empty on success); controls are always enabled again.
QString escribirTarjetas(engine::Table &alumnos, const QString &path);

// ---- text messages

// Empties the SMS queue and fills it with the members of the chosen list rows (0-based
// positions from the first row of the table as it stands: order and range), in list order:
// `Fecha` := today, `Nombre` and the first phone `TELEFONO` as the destination `A`. The
// member table is left past its last row. Returns how many entries the queue holds.
int llenarColaSms(engine::Table &alumnos, engine::Table &tmpsms, const QSet<int> &rows, const QDate &today);

// ---- photographs

inline constexpr int kFotoAncho = 400;
inline constexpr int kFotoAlto = 285;
// The size a picture is scaled down to so that it fits 400 x 285 (never enlarged).
QSize ajustarTamano(QSize picture, int maxWidth = kFotoAncho, int maxHeight = kFotoAlto);
// The file name of a member's photograph: "V_" + code + "_1.jpg".
QString nombreFoto(double code);
// The file of a stored photograph name in the folder, found whatever its letter case;
// empty for a name with folder parts or no such file.
QString ficheroFoto(const QString &folder, const QString &photo);
// Stores a picture file as a temporary JPEG scaled to fit; returns the temporary file's
// path, or empty when the picture cannot be read or written or the file is no plain file
// (a folder, a named pipe, a device).
QString prepararFoto(const QString &sourceFile, const QString &tempFolder);
// Moves the prepared picture into the folder under `name` (replacing an existing one).
bool colocarFoto(const QString &tempFile, const QString &folder, const QString &name);

// ---- records still in use

// Members that carry the activity on one of their four lines.
int sociosConActividad(engine::Database &db, const QString &code);
// Activities that name the price table.
int actividadesConPrecio(engine::Database &db, const QString &code);

} // namespace members
