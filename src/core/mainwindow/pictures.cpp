/*
 * Draws the program's fallback images with QPainter and writes each one to disk only when no file
 * of that name exists yet. installPictures does the skipping, folder making and saving for any
 * list of named drawing functions. installDefaultPictures supplies the three built-in ones.
 */
#include "pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>

namespace core {

namespace {

QImage wallpaper()
{
    // The image is 800 by 600. The title is centred 30 pixels above the middle and the subtitle 45
    // pixels below it, because each text rectangle is cut short on one side (540 tall, and 90 to
    // 600).
    QImage img(800, 600, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 600);
    g.setColorAt(0, QColor(70, 96, 130));
    g.setColorAt(1, QColor(150, 170, 196));
    p.fillRect(img.rect(), g);
    QFont f(QStringLiteral("Sans"), 54, QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(img.rect().adjusted(0, 0, 0, -60), Qt::AlignCenter, QStringLiteral("Kestrova"));
    QFont s(QStringLiteral("Sans"), 16);
    p.setFont(s);
    p.drawText(img.rect().adjusted(0, 90, 0, 0), Qt::AlignCenter,
               QStringLiteral("Gestión de gimnasios y centros deportivos"));
    return img;
}

QImage greenbar()
{
    // the classic listing paper: pale green and white bands
    QImage img(64, 48, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 64, 24, QColor(222, 242, 222));
    p.fillRect(0, 24, 64, 24, Qt::white);
    return img;
}

QImage noPhoto()
{
    // stands for a member without a photograph, in the photographs' own proportions
    QImage img(285, 400, QImage::Format_RGB32);
    img.fill(QColor(228, 228, 228));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 190));
    p.drawEllipse(QRect(92, 90, 100, 110));
    p.drawRoundedRect(QRect(52, 215, 180, 150), 60, 60);
    p.setPen(QColor(110, 110, 110));
    p.setFont(QFont(QStringLiteral("Sans"), 16));
    p.drawText(QRect(0, 360, 285, 40), Qt::AlignCenter, QStringLiteral("Sin imagen"));
    return img;
}

bool save(const QImage &img, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed image
    // write returns before commit, so no partial picture is left.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The format follows the suffix, compared case-sensitively. "sinimg.jpg" becomes JPEG, but a
    // name ending ".JPG" would be written as BMP.
    if (!img.save(&f, path.endsWith(QLatin1String(".jpg")) ? "JPG" : "BMP"))
        return false;
    return f.commit();
}

} // namespace

QStringList installPictures(const QString &programFolder, const QList<DefaultPicture> &pictures)
{
    QStringList written;
    for (const DefaultPicture &pic : pictures) {
        const QString path = programFolder + QLatin1Char('/') + pic.name;
        if (QFileInfo::exists(path))
            continue;
        // A folder that cannot be made shows up as a failed save, and that picture is then not
        // listed.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (save(pic.draw(), path))
            written << QFileInfo(pic.name).fileName();
    }
    return written;
}

QStringList installDefaultPictures(const QString &programFolder)
{
    return installPictures(programFolder, {{QStringLiteral("bmp/fondo800x600.bmp"), &wallpaper},
                                           {QStringLiteral("bmp/greenbar.bmp"), &greenbar},
                                           {QStringLiteral("fotosoc/sinimg.jpg"), &noPhoto}});
}

} // namespace core
