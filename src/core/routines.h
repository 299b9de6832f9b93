#pragma once
// Small routines every screen uses: rounding of money, the cash-book sub-account, bank
// account IBAN, ages, folders and file lists, the delete confirmation and the close rule
// of edit dialogs.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace engine {
class DataSet;
class Database;
}
class QWidget;

namespace core {

// Length of PARAMS `CAJA` (the cash account code), written by every call of
// calculasubcuenta.
inline int longcaja = 0;
// The form style read from "formularios.ini" by leeestilo.
inline QString estiloform;

// The delete confirmation of the browse windows: true only when the user answers Yes.
bool confirmaborrar();

// The close rule of the edit dialogs; true when the dialog may close.
// Accepted (OK): posts the dataset. A failed post keeps the record in edit or insert
// state and gives false; an error that the dataset's error handler already reported
// (engine::Abort) says nothing more, any other error is shown to the user.
// Otherwise (Cancel, Esc, closing the window): when the record holds changes asks
// "¿ Cancelar edición ?" (No keeps the dialog open), then cancels the edit or insert.
bool terminaedicion(int modalResult, engine::DataSet &ds);
// The same with the dialog's own result (QDialog::result(); a widget that is not a
// dialog counts as not accepted).
bool terminaedicion(QWidget *dialog, engine::DataSet &ds);

// Appends a record holding the values the program proposes for it (`propose` sets them: the
// next code, today's date). The record still counts as untouched, so that cancelling it asks
// nothing until the person changes something.
void appendProposing(engine::DataSet &ds, const std::function<void(engine::DataSet &)> &propose);

// Puts a dataset that stands at end-of-file back on a real record (the last one).
// A dataset not at end-of-file is left alone.
void reposicionar(engine::DataSet &ds);

// Rounding half away from zero on the decimal value: 2.675 -> 2.68, -2.675 -> -2.68.
double redondea(double value, int decimals = 2);

// The cash-book sub-account of a member or customer: "43" followed by the code, padded
// on the left with zeros to the length of the cash account code `caja` minus 2 (a longer
// code stays whole). Sets `longcaja`.
QString calculasubcuenta(double code, const QString &caja);
// The same with `CAJA` read from the PARAMS table of the database.
QString calculasubcuenta(double code, engine::Database &db);

// True when the control named `name` comes before `edit` in the tab order of the edit's
// window. Field validators use it to let the user go back without being checked.
bool controlanterior(QWidget *edit, const QString &name);

// The folder of the settings files ("kestrova.ini", "formularios.ini"): the user's
// configuration folder for Kestrova, or the folder named by KESTROVA_CONFIG_DIR. Without
// a trailing separator; created when missing.
QString directoriowindows();

// Names (without folder) of the ordinary, non-hidden files of a folder (a path ending in
// "/" or "\\") or matching a mask such as ".../*.jpg" (letter case ignored), sorted by name.
QStringList listaficheros(const QString &pathOrMask);

// The user's pictures folder, start folder of the picture-open dialogs.
QString carpetaimagenes();

// The IBAN of a Spanish bank account in its printed form, "ES91 2100 0418 4502 0005 1332".
// Empty parts count as zeros; a non-digit anywhere, or a part longer than its width
// (4, 4, 2, 10), gives "".
QString calculaiban(const QString &entidad, const QString &oficina, const QString &dc, const QString &cuenta);
// Remainder of a string of decimal digits divided by 97 (0 for ""). Throws
// std::invalid_argument for a non-digit.
int modulo97(const QString &digits);
// True when every character is a digit "0" to "9" (true for "").
bool solodigitos(const QString &text);
// The text with "0" prefixed up to length n (a longer text stays whole).
QString rellenaceros(const QString &text, int n);

// Whole years from birth to today; a birthday falling today counts as reached, and one
// born on 29 February turns a year older on 1 March of an ordinary year. -1 ("no age")
// for an invalid birth date or one after today.
int calculaedad(const QDate &birth, const QDate &today = QDate::currentDate());

// The name of a month in Spanish capitals, "ENERO" to "DICIEMBRE" (1 to 12); "" otherwise.
QString nombremes(int month);

// Reads the form style ("formularios.ini", section "FlatAll", key "Estilo", default
// empty) into `estiloform`; a file that cannot be read leaves it as it was.
void leeestilo();

} // namespace core
