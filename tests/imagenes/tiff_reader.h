/*
 * Opens the file read-only with libtiff and walks its image directories in order, giving one
 * Pagina per page. A file libtiff cannot open gives an empty list. Fields whose tag is missing
 * stay 0.
 */
#pragma once
// Reads the directories of a TIFF file with libtiff, as another program would.

#include <QFile>
#include <QList>
#include <QString>
#include <tiffio.h>

namespace tiff_test {

struct Pagina {
    int ancho = 0, alto = 0, compresion = 0, bits = 0, fotometria = 0;
};

inline QList<Pagina> paginas(const QString &path)
{
    QList<Pagina> out;
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return out;
    do {
        uint32_t w = 0, h = 0;
        uint16_t c = 0, b = 0, p = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
        // The defaulted read fills bits from libtiff's default when no BITSPERSAMPLE tag was
        // written.
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &b);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &p);
        out << Pagina{int(w), int(h), int(c), int(b), int(p)};
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return out;
}

} // namespace tiff_test
