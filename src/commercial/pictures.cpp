/*
 * Stores and finds pictures as files in one folder, named by a bare file name kept in a record.
 * Every lookup goes through rutaFoto, which refuses blank or non-bare names, and pictures are
 * fitted to 800 x 600 by ajustarTamano before being shown or written. guardarFoto reads the chosen
 * file, re-encodes it, picks a name that does not overwrite another record's different picture and
 * writes it atomically. The enUso callbacks let the caller say which names records still hold;
 * fotoEnUso answers that from the three tables that name pictures.
 */
#include "commercial/pictures.h"

#include "engine/database.h"
#include "engine/query.h"
#include "reports/engine/exportarpdf.h" // isBareFileName

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <cmath>

namespace commercial {

QSize ajustarTamano(QSize size)
{
    qint64 h = size.height(), w = size.width();
    // Each branch divides only by a side already over its limit, so a zero side never reaches a
    // division. Example, 2000 wide by 700 high: w = 2000*600/700 = 1714, h = 600; w is still over
    // 800, so h = 600*800/1714 = 280 and w = 800.
    while (h > 600 || w > 800) {
        if (h <= 600) {
            h = std::llround(double(h) * 800.0 / double(w));
            w = 800;
        } else {
            w = std::llround(double(w) * 600.0 / double(h));
            h = 600;
        }
    }
    return QSize(int(w), int(h));
}

QImage ajustarimagen(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    const QSize s = ajustarTamano(picture.size());
    // Rounding can leave a side at zero, e.g. 10000 x 1 gives 800 x 0; such a picture is returned
    // unscaled rather than scaled to nothing.
    if (s == picture.size() || s.isEmpty())
        return picture;
    return picture.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString rutaFoto(const QString &folder, const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (folder.isEmpty() || !reports::isBareFileName(n))
        return QString();
    return QDir(folder).filePath(n);
}

QImage cargarFoto(const QString &folder, const QString &nombre)
{
    const QString path = rutaFoto(folder, nombre);
    QImage img;
    // Checking isFile first keeps load away from folders, pipes and devices.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !img.load(path))
        return QImage();
    return ajustarimagen(img);
}

QString fotoNoAdmitida(const QString &folder, const QString &nombre)
{
    const QString path = rutaFoto(folder, nombre);
    if (path.isEmpty())
        return QString();
    const QFileInfo fi(path);
    // A name that points to nothing yet is admitted, as is a regular file.
    if (!fi.exists() || fi.isFile())
        return QString();
    return QStringLiteral("La imagen %1 no es un archivo").arg(nombre.trimmed());
}

bool fotoEnUso(engine::Database &db, const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty())
        return false;
    for (const char *table : {"imagenes.db", "Familias.db", "marcas.DB"}) {
        engine::Query q(db);
        // Table and column names are quoted by the database and the picture name is bound as a
        // parameter; the first table with a match ends the search.
        q.setSql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :foto")
                     .arg(db.quote(db.tableDef(QString::fromLatin1(table)).sqlName), db.quote(QStringLiteral("Foto"))));
        q.setParam(QStringLiteral("foto"), n);
        q.open();
        const bool found = !q.isEmpty();
        q.close();
        if (found)
            return true;
    }
    return false;
}

namespace {

QByteArray encode(const QImage &img, const QString &suffix, QString *error)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    const QByteArray format = suffix.toLower().toLatin1();
    QImageWriter w(&buf, format);
    // An empty result is how guardarFoto recognises failure; error is filled only then.
    if (format == "jpg" || format == "jpeg")
        w.setQuality(90);
    if (!w.canWrite() || !w.write(img)) {
        *error = QStringLiteral("No se puede guardar la imagen en formato %1").arg(suffix);
        return QByteArray();
    }
    return bytes;
}

bool sameFile(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a missing file, so two missing paths never count as the same
    // file.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

FotoGuardada guardarFoto(const QString &elegido, const QString &folder,
                         const std::function<bool(const QString &)> &enUso)
{
    FotoGuardada r;
    const QFileInfo chosen(elegido);
    const QString base = chosen.fileName();
    if (folder.isEmpty() || !reports::isBareFileName(base)) {
        r.error = QStringLiteral("Nombre de imagen no válido");
        return r;
    }
    QImage img;
    // only a file of data: a named pipe or a device would keep the reader waiting
    if (!chosen.isFile() || !img.load(elegido)) {
        r.error = QStringLiteral("No se puede leer la imagen %1").arg(base);
        return r;
    }
    const QByteArray bytes = encode(ajustarimagen(img), chosen.suffix(), &r.error);
    if (bytes.isEmpty())
        return r;
    if (!QDir().mkpath(folder)) {
        r.error = QStringLiteral("No se puede crear la carpeta de imágenes");
        return r;
    }
    // another record's picture of the same name is never written over
    QString nombre = base;
    for (int n = 2;; ++n) {
        const QString path = QDir(folder).filePath(nombre);
        // Stops at the first name that is free, is the chosen file itself, already holds the same
        // encoded bytes, or no record names. Example: casa.jpg exists with other bytes and is
        // named by a record, so casa_2.jpg is tried, then casa_3.jpg. With no enUso callback the
        // existing file is overwritten.
        if (!QFileInfo::exists(path) || sameFile(elegido, path) || readAll(path) == bytes || !(enUso && enUso(nombre)))
            break;
        nombre = chosen.completeBaseName() + QStringLiteral("_%1").arg(n)
                 + (chosen.suffix().isEmpty() ? QString() : QLatin1Char('.') + chosen.suffix());
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file intact.
    QSaveFile out(QDir(folder).filePath(nombre));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        r.error = QStringLiteral("No se puede guardar la imagen %1").arg(nombre);
        return r;
    }
    r.nombre = nombre;
    return r;
}

bool borrarFotoLibre(const QString &folder, const QString &nombre, const std::function<bool(const QString &)> &enUso)
{
    const QString path = rutaFoto(folder, nombre);
    // A bad name, a name still in use or a missing file all count as done without touching
    // anything.
    if (path.isEmpty() || (enUso && enUso(nombre.trimmed())) || !QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

} // namespace commercial
