#include "pictureio.h"

#include "picture.h"
#include "tiffpages.h"
#include "platform/privatefile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace imagenes {

namespace {

// Known formats with their descriptions. Metafiles (WMF, EMF) cannot be read here and are not
// offered.
const QList<FormatoArchivo> &conocidos()
{
    static const QList<FormatoArchivo> list{
        {QStringLiteral("Bitmap file"), {QStringLiteral("bmp"), QStringLiteral("dib")}},
        {QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jfif")}},
        {QStringLiteral("Portable Network Graphics"), {QStringLiteral("png")}},
        {QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}},
        {QStringLiteral("GIF"), {QStringLiteral("gif")}},
        {QStringLiteral("Windows icon"), {QStringLiteral("ico")}},
        {QStringLiteral("Windows cursor"), {QStringLiteral("cur")}},
        {QStringLiteral("Targa"), {QStringLiteral("tga")}},
        {QStringLiteral("Portable bitmap"), {QStringLiteral("pbm"), QStringLiteral("pgm"), QStringLiteral("ppm")}},
        {QStringLiteral("X bitmap"), {QStringLiteral("xbm")}},
        {QStringLiteral("X pixmap"), {QStringLiteral("xpm")}},
        {QStringLiteral("WebP"), {QStringLiteral("webp")}},
    };
    return list;
}

QList<FormatoArchivo> disponibles(const QList<QByteArray> &supported, bool writing)
{
    QList<FormatoArchivo> out;
    for (const FormatoArchivo &f : conocidos()) {
        FormatoArchivo kept{f.descripcion, {}};
        for (const QString &e : f.extensiones) {
            const bool tiff = e.startsWith(QLatin1String("tif"));
            // TIFF is written by our own writer; "dib" is a bitmap by another name
            if ((writing && tiff) || supported.contains(e.toLatin1()) ||
                (e == QLatin1String("dib") && supported.contains("bmp")))
                kept.extensiones << e;
        }
        if (!kept.extensiones.isEmpty())
            out << kept;
    }
    return out;
}

QString filtro(const QList<FormatoArchivo> &formats, bool withAll)
{
    QStringList parts;
    QStringList all;
    for (const FormatoArchivo &f : formats) {
        QStringList patterns;
        for (const QString &e : f.extensiones)
            patterns << QStringLiteral("*.") + e;
        all << patterns;
        parts << QStringLiteral("%1 (%2)").arg(f.descripcion, patterns.join(QLatin1Char(' ')));
    }
    if (withAll)
        parts.prepend(QStringLiteral("Todas las imágenes (%1)").arg(all.join(QLatin1Char(' '))));
    return parts.join(QStringLiteral(";;"));
}

QString noSeLee(const QString &path, const QString &why)
{
    return QStringLiteral("No se puede leer la imagen %1\r%2").arg(QDir::toNativeSeparators(path), why);
}

// Why the reader could not read the picture, in Spanish; Qt's own words (English) go to the
// log.
QString noSeLee(const QString &path, const QImageReader &reader)
{
    qWarning("%s: %s", qPrintable(path), qPrintable(reader.errorString()));
    QString why;
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        why = QFileInfo::exists(path) ? QStringLiteral("El archivo no se puede abrir") : QStringLiteral("El archivo no existe");
        break;
    case QImageReader::DeviceError:
        why = QStringLiteral("El archivo no se puede leer");
        break;
    case QImageReader::UnsupportedFormatError:
        why = QStringLiteral("El formato del archivo no se reconoce");
        break;
    case QImageReader::InvalidDataError:
    case QImageReader::UnknownError:
        why = QStringLiteral("El archivo está dañado o no es una imagen");
        break;
    }
    return noSeLee(path, why);
}

// Whether the path is something to read a picture from: a named pipe or a device would keep
// the reader waiting, a folder holds none. The message when it is not.
bool seLee(const QString &path, QString *error)
{
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isFile())
        return true; // a missing file fails in its reader, with the reader's reason
    if (error)
        *error = noSeLee(path, QStringLiteral("No es un archivo"));
    return false;
}

// Why a picture cannot be written, in Spanish; Qt's own words go to the log.
QString noSeEscribe(const QString &path, QSaveFile &file, const QImageWriter &writer)
{
    if (writer.error() == QImageWriter::DeviceError)
        return platform::fileFailure(path, &file);
    qWarning("%s: %s", qPrintable(path), qPrintable(writer.errorString()));
    return QStringLiteral("la imagen no se puede escribir en ese formato");
}

} // namespace

QList<FormatoArchivo> formatosLectura()
{
    return disponibles(QImageReader::supportedImageFormats(), false);
}

QList<FormatoArchivo> formatosEscritura()
{
    return disponibles(QImageWriter::supportedImageFormats(), true);
}

QString filtroAbrir()
{
    return filtro(formatosLectura(), true);
}

QString filtroGuardar()
{
    return filtro(formatosEscritura(), false);
}

QString filtroTiff()
{
    return QStringLiteral("TIFF (*.tif *.tiff)");
}

bool esImagen(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    QImageReader reader(path);
    return reader.canRead();
}

bool extensionEscribible(const QString &extension)
{
    const QString e = extension.toLower();
    for (const FormatoArchivo &f : formatosEscritura())
        if (f.extensiones.contains(e))
            return true;
    return false;
}

int cuentaPaginas(const QString &path, QString *error)
{
    if (!seLee(path, error))
        return 0;
    QImageReader reader(path);
    if (!reader.canRead()) {
        if (error)
            *error = noSeLee(path, reader);
        return 0;
    }
    return std::max(1, reader.imageCount());
}

QImage leePagina(const QString &path, int index, QString *error)
{
    if (!seLee(path, error))
        return QImage();
    QImageReader reader(path);
    QImage image;
    if (index > 0 && !reader.jumpToImage(index)) {
        // readers that cannot jump read their way there
        for (int i = 0; i < index && reader.canRead(); ++i)
            reader.read();
    }
    image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = noSeLee(path, reader);
        return image;
    }
    return normaliza(image);
}

QList<Fotograma> leeTodas(const QString &path, QString *error)
{
    if (!seLee(path, error))
        return {};
    QImageReader reader(path);
    const int count = std::max(1, reader.imageCount());
    QList<Fotograma> out;
    for (int i = 0; i < count; ++i) {
        // TIFF pages are jumped to; animations read frame after frame
        if (i > 0 && !reader.jumpToImage(i) && !reader.canRead())
            break;
        const QImage image = reader.read();
        if (image.isNull()) {
            if (out.isEmpty()) {
                if (error)
                    *error = noSeLee(path, reader);
                return {};
            }
            break;
        }
        out << Fotograma{normaliza(image), reader.nextImageDelay()};
    }
    return out;
}

bool guardaImagen(const QImage &image, const QString &path, QString *error)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return guardaTiff(image, path, error);
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("No se puede guardar la imagen en %1\r%2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    if (!extensionEscribible(ext))
        return fail(QStringLiteral("El formato \"%1\" no se puede escribir").arg(ext));
    QSaveFile file(path);
    // photographs and documents of people: their owner's alone, also over a file others could
    // read; a file system without owners' modes (a memory stick) takes them all the same
    if (!platform::openPrivately(file) && !file.isOpen())
        return fail(platform::fileFailure(path, &file));
    QImageWriter writer(&file, (ext == QLatin1String("dib") ? QByteArray("bmp") : ext.toLatin1()));
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jfif"))
        writer.setQuality(90);
    if (!writer.write(image)) {
        file.cancelWriting();
        return fail(noSeEscribe(path, file, writer));
    }
    if (!file.commit())
        return fail(platform::fileFailure(path, &file));
    return true;
}

} // namespace imagenes
