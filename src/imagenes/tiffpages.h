#pragma once
// TIFF files written page by page with libtiff. The compression follows the picture's format:
// CCITT Group 4 for black and white, JPEG for true colour, PackBits for the rest.

#include "picture.h"

#include <QImage>
#include <QString>
#include <memory>

namespace imagenes {

// libtiff's compression code for a picture of that format: 4, 7 or 32773.
int compresionTiff(Formato f);

// Writes a TIFF file one page at a time. The pages go to a hidden file beside the target,
// which takes the target's name when the writer is closed with at least one page, so a failed
// run never leaves a truncated file under that name (an earlier file of that name is kept).
class EscritorTiff {
public:
    explicit EscritorTiff(const QString &path);
    ~EscritorTiff(); // an unclosed writer throws its pages away
    EscritorTiff(const EscritorTiff &) = delete;
    EscritorTiff &operator=(const EscritorTiff &) = delete;

    // Appends a page; false with error() set when it cannot.
    bool anade(const QImage &page);
    // Finishes the file; false with error() set when nothing could be written.
    bool cierra();
    int paginas() const { return pages_; }
    QString error() const { return error_; }

private:
    struct Tiff;
    QString path_;
    QString temp_;
    std::unique_ptr<Tiff> tiff_;
    int pages_ = 0;
    QString error_;
};

// A one-page TIFF file.
bool guardaTiff(const QImage &image, const QString &path, QString *error);

} // namespace imagenes
