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

bool save(const QImage &img, const QString &path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!img.save(&f, "BMP"))
        return false;
    return f.commit();
}

} // namespace

QStringList installDefaultPictures(const QString &programFolder)
{
    QStringList written;
    const QString dir = programFolder + QStringLiteral("/bmp");
    QDir().mkpath(dir);
    const QList<QPair<QString, QImage (*)()>> pictures = {
        {QStringLiteral("fondo800x600.bmp"), &wallpaper},
        {QStringLiteral("greenbar.bmp"), &greenbar},
    };
    for (const auto &[name, draw] : pictures) {
        const QString path = dir + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            continue;
        if (save(draw(), path))
            written << name;
    }
    return written;
}

} // namespace core
