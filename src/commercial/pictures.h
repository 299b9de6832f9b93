#pragma once
// The pictures of articles, families and brands: files in the program's "fotoprod"
// folder, named by a bare file name in the record. Loading a picture fits it into
// 800 x 600 and writes it into the folder; a name with folder parts is never followed.

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace engine {
class Database;
}

namespace commercial {

// The size a picture of the given size is fitted to: while it is higher than 600 or
// wider than 800, the side that is too long is brought to its limit and the other
// follows in proportion (to the nearest whole number).
QSize ajustarTamano(QSize size);
// The picture resized to ajustarTamano (the same picture when it already fits or is empty).
QImage ajustarimagen(const QImage &picture);

// The path of a picture named by a record, or empty when the name is blank or is not a
// bare file name (folders, "..", drive letters) or there is no folder.
QString rutaFoto(const QString &folder, const QString &nombre);
// The picture a record names, fitted; a null image when there is none to show.
QImage cargarFoto(const QString &folder, const QString &nombre);

// Why a record may not keep the picture name `nombre`: "La imagen X no es un archivo" when it
// names a folder, a named pipe or a device in the folder (a reader would wait on it or find
// nothing); empty when the name is blank, names a file, or names nothing there yet.
QString fotoNoAdmitida(const QString &folder, const QString &nombre);

// Whether a picture row, a family or a brand names this file.
bool fotoEnUso(engine::Database &db, const QString &nombre);

struct FotoGuardada {
    QString nombre; // the file name the record keeps (empty on failure)
    QString error;  // a message for the user on failure
};

// Reads the chosen picture file, fits it and writes it into the folder under the chosen
// file's name, in the format its extension names (JPEG at quality 90). When a file of
// that name is already there, is named by a record (enUso) and holds another picture,
// the new one takes the first free name "nombre_2.jpg", "nombre_3.jpg" ... instead, so
// that record keeps its picture. The file is written whole or not at all.
FotoGuardada guardarFoto(const QString &elegido, const QString &folder,
                         const std::function<bool(const QString &)> &enUso);

// Deletes a picture file that no record names any more. Returns false only when a file
// that should go could not be deleted; a missing file or a name that is not bare is no error.
bool borrarFotoLibre(const QString &folder, const QString &nombre, const std::function<bool(const QString &)> &enUso);

} // namespace commercial
