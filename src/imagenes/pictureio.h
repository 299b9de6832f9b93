#pragma once
// Reading and writing picture files: the formats offered, pages and frames of multi-page and
// animated files, and saving by the file's extension (TIFF pages through EscritorTiff).

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace imagenes {

struct FormatoArchivo {
    QString descripcion;     // "Bitmap file", "Windows icon", ...
    QStringList extensiones; // lower case, without the dot
};

// The formats that can be opened, and those that can be written.
QList<FormatoArchivo> formatosLectura();
QList<FormatoArchivo> formatosEscritura();
// File dialog filters: every format readable (first entry: all of them) / writable.
QString filtroAbrir();
QString filtroGuardar();
// The TIFF filter of the multi-page scan's output file.
QString filtroTiff();

// True when the file exists and is a picture of a readable format.
bool esImagen(const QString &path);
// True when the extension (without the dot) names a writable format.
bool extensionEscribible(const QString &extension);

// The number of pictures (pages or frames) in the file; 0 with the message when it cannot be read.
int cuentaPaginas(const QString &path, QString *error);
// Page (0-based) of the file, in working form; null with the message when it cannot be read.
QImage leePagina(const QString &path, int index, QString *error);

struct Fotograma {
    QImage imagen;
    int retardo = 0; // milliseconds before the next frame of an animation
};
// Every page or frame of the file; empty with the message when it cannot be read.
QList<Fotograma> leeTodas(const QString &path, QString *error);

// Writes the picture in the format its extension names. The file is replaced only when the
// whole picture is written.
bool guardaImagen(const QImage &image, const QString &path, QString *error);

} // namespace imagenes
