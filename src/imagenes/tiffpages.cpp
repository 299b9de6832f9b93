/*
 * Writes TIFF files page by page through libtiff. EscritorTiff's constructor opens a hidden
 * temporary file beside the target. Each anade call normalises a picture, sets the tags its format
 * needs (1-bit Group 4, 8-bit RGB JPEG, or 4/8-bit grey or palette with PackBits) and writes it
 * row by row as one directory. cierra closes libtiff and renames the temporary file to the target.
 * libtiff's errors reach ultimoError through handlers installed once, and guardaTiff runs the same
 * sequence for a single page.
 */
#include "tiffpages.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <tiffio.h>
#include <vector>

namespace imagenes {

namespace {

// libtiff reports through a global handler; the last error of this thread is kept for the
// message.
thread_local QString ultimoError;

// libtiff calls this on every error. The text goes through a fixed buffer, so vsnprintf cuts
// anything past 511 characters, and the module name, when given, is put in front.
void alError(const char *module, const char *fmt, va_list ap)
{
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    ultimoError = QString::fromLocal8Bit(buffer);
    if (module && *module)
        ultimoError = QString::fromLocal8Bit(module) + QStringLiteral(": ") + ultimoError;
}

// Warnings are dropped, so they neither print nor overwrite ultimoError.
void sinAvisos(const char *, const char *, va_list) {}

void instalaManejadores()
{
    // A function-local static is initialised once, even with several threads, so the process-wide
    // handlers are set by the first writer built.
    static const bool done = [] {
        TIFFSetErrorHandler(alError);
        TIFFSetWarningHandler(sinAvisos);
        return true;
    }();
    Q_UNUSED(done);
}

// True only when the table has exactly count entries rising evenly from black to white; for count
// 16, entry i must be grey i*17. It is called here only with 16 and 256, so count - 1 is never
// zero.
bool esTablaGris(const QList<QRgb> &table, int count)
{
    if (table.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        const int v = i * 255 / (count - 1);
        if (table[i] != qRgb(v, v, v))
            return false;
    }
    return true;
}

// The failure in Spanish; the library's own words (English) go to the log.
QString fallo(const QString &what)
{
    // The caller gets what unchanged. libtiff's text goes only to the log, and only when an error
    // was caught since ultimoError was last cleared.
    if (!ultimoError.isEmpty())
        qWarning("%s: %s", qPrintable(what), qPrintable(ultimoError));
    return what;
}

} // namespace

int compresionTiff(Formato f)
{
    switch (f) {
    case Formato::BlancoNegro:
        return COMPRESSION_CCITTFAX4;
    case Formato::ColorVerdadero:
        return COMPRESSION_JPEG;
    default:
        return COMPRESSION_PACKBITS;
    }
}

// Owns the libtiff handle, so resetting tiff_ or destroying the writer closes and flushes the
// file.
struct EscritorTiff::Tiff {
    TIFF *t = nullptr;
    ~Tiff()
    {
        if (t)
            TIFFClose(t);
    }
};

EscritorTiff::EscritorTiff(const QString &path) : path_(path)
{
    instalaManejadores();
    const QFileInfo fi(path);
    // made its owner's alone, as it stays once in place: scanned pages are people's documents
    QTemporaryFile temp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
    // Auto-removal is off so the file outlives temp; once closed, TIFFOpen reopens it by name in
    // "w" mode. Being in the target's directory keeps the final rename within one directory.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        error_ = QStringLiteral("No se puede crear el archivo %1").arg(QDir::toNativeSeparators(path));
        return;
    }
    temp_ = temp.fileName();
    temp.close();
    // Cleared so that fallo reports only an error raised by this TIFFOpen.
    ultimoError.clear();
    tiff_ = std::make_unique<Tiff>();
    tiff_->t = TIFFOpen(QFile::encodeName(temp_).constData(), "w");
    // After a failure tiff_ stays null, so anade and cierra both return false and error_ keeps
    // this message.
    if (!tiff_->t) {
        error_ = fallo(QStringLiteral("No se puede crear el archivo %1").arg(QDir::toNativeSeparators(path)));
        tiff_.reset();
        QFile::remove(temp_);
        temp_.clear();
    }
}

EscritorTiff::~EscritorTiff()
{
    // The handle is closed before the file is removed. After a successful cierra, temp_ is empty,
    // so the renamed target is never deleted here.
    tiff_.reset();
    if (!temp_.isEmpty())
        QFile::remove(temp_);
}

bool EscritorTiff::anade(const QImage &image)
{
    // A null tiff_ means either the constructor failed, whose message is kept, or cierra has
    // already run.
    if (!tiff_) {
        if (error_.isEmpty())
            error_ = QStringLiteral("El archivo %1 ya está cerrado").arg(QDir::toNativeSeparators(path_));
        return false;
    }
    const QImage page = normaliza(image);
    if (page.isNull()) {
        error_ = QStringLiteral("No hay imagen que guardar");
        return false;
    }
    TIFF *t = tiff_->t;
    ultimoError.clear();
    const int w = page.width();
    const int h = page.height();
    const Formato f = formatoDe(page);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // The page number is the 0-based count of pages already written; the total is left 0.
    TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(pages_), uint16_t(0));
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compresionTiff(f)));
    // Dots per metre times 0.0254 gives dots per inch: 11811 becomes about 300. A picture without
    // a resolution gets no resolution tags.
    if (page.dotsPerMeterX() > 0 && page.dotsPerMeterY() > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(page.dotsPerMeterX() * 0.0254));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(page.dotsPerMeterY() * 0.0254));
    }
    const QList<QRgb> table = page.colorTable();
    std::vector<uchar> row;
    // fills row with line y as it goes to the file
    std::function<void(int)> fill;
    if (f == Formato::BlancoNegro) {
        // 1 is black
        auto black = [&](int i) { return i < table.size() ? luminancia(table[i]) < 128 : i == 1; };
        const bool b0 = black(0), b1 = black(1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        row.resize(size_t((w + 7) / 8));
        fill = [&, b0, b1](int y) {
            const uchar *s = page.constScanLine(y);
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = b0 == b1 ? (b0 ? 0xff : 0x00) : b1 ? s[i] : uchar(~s[i]);
            // Pad bits past the last pixel are cleared: for w = 10, w % 8 is 2 and the last byte
            // keeps only its top two bits (0xc0).
            if (w % 8)
                row.back() &= uchar(0xff << (8 - w % 8));
        };
    } else if (f == Formato::ColorVerdadero) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 90);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        row.resize(size_t(w) * 3);
        fill = [&](int y) {
            const auto *s = reinterpret_cast<const QRgb *>(page.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3] = uchar(qRed(s[x]));
                row[size_t(x) * 3 + 1] = uchar(qGreen(s[x]));
                row[size_t(x) * 3 + 2] = uchar(qBlue(s[x]));
            }
        };
    } else {
        // A table that is an even grey ramp of 16 or 256 levels is written as plain grey, without
        // a colour map. Tables of up to 16 entries use 4 bits per pixel.
        const bool plainGrey = esTablaGris(table, 256) || esTablaGris(table, 16);
        const int bits = table.size() <= 16 ? 4 : 8;
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        if (plainGrey) {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        } else {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            const int n = 1 << bits;
            std::vector<uint16_t> r(size_t(n), 0), g(size_t(n), 0), b(size_t(n), 0);
            for (int i = 0; i < table.size() && i < n; ++i) {
                // 8-bit channels become 16-bit colour-map values when multiplied by 257, so 255
                // becomes 65535. Entries beyond the table stay black.
                r[size_t(i)] = uint16_t(qRed(table[i]) * 257);
                g[size_t(i)] = uint16_t(qGreen(table[i]) * 257);
                b[size_t(i)] = uint16_t(qBlue(table[i]) * 257);
            }
            TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        // At 4 bits, two pixels share a byte, the first in the high nibble, so w = 5 needs 3
        // bytes.
        row.resize(bits == 8 ? size_t(w) : size_t((w + 1) / 2));
        fill = [&, bits](int y) {
            const uchar *s = page.constScanLine(y);
            if (bits == 8) {
                std::copy_n(s, w, row.begin());
                return;
            }
            std::fill(row.begin(), row.end(), uchar(0));
            for (int x = 0; x < w; ++x)
                row[size_t(x / 2)] |= uchar((s[x] & 0x0f) << (x % 2 ? 0 : 4));
        };
    }
    for (int y = 0; y < h; ++y) {
        fill(y);
        if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) {
            error_ = fallo(QStringLiteral("No se puede escribir la página %1 en %2")
                               .arg(pages_ + 1)
                               .arg(QDir::toNativeSeparators(path_)));
            return false;
        }
    }
    // Writing the directory ends this page; pages_ counts it only after both its rows and its
    // directory are written.
    if (!TIFFWriteDirectory(t)) {
        error_ = fallo(
            QStringLiteral("No se puede escribir la página %1 en %2").arg(pages_ + 1).arg(QDir::toNativeSeparators(path_)));
        return false;
    }
    ++pages_;
    return true;
}

bool EscritorTiff::cierra()
{
    // Also false when the constructor failed or cierra already ran; error_ is left as it was.
    if (!tiff_)
        return false;
    // Closing first flushes every page into the temporary file before it is moved.
    tiff_.reset();
    if (pages_ == 0) {
        QFile::remove(temp_);
        temp_.clear();
        if (error_.isEmpty())
            error_ = QStringLiteral("No se ha escrito ninguna página en %1").arg(QDir::toNativeSeparators(path_));
        return false;
    }
    // On failure the temporary file is removed, so no hidden file is left beside the target.
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0) {
        QFile::remove(temp_);
        temp_.clear();
        error_ = QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(path_));
        return false;
    }
    temp_.clear();
    return true;
}

bool guardaTiff(const QImage &image, const QString &path, QString *error)
{
    EscritorTiff w(path);
    // cierra runs only when the page was added; otherwise the destructor removes the temporary
    // file.
    const bool ok = w.anade(image) && w.cierra();
    if (!ok && error)
        *error = w.error();
    return ok;
}

} // namespace imagenes
