#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

namespace core {

// A picture the program draws itself: its name under the program folder ("bmp/x.bmp")
// and how to draw it.
struct DefaultPicture {
    QString name;
    std::function<QImage()> draw;
};

// Draws each picture that is missing under the program folder (folders made as needed;
// ".jpg" names are written as JPEG, others as BMP), whole or not at all. Pictures already
// there, the user's own, are left alone. Returns the file names written.
QStringList installPictures(const QString &programFolder, const QList<DefaultPicture> &pictures);

// Draws the program's own bitmaps into the "bmp" folder when they are missing: the
// wallpaper of the main window ("fondo800x600.bmp") and the background of the reports
// tree ("greenbar.bmp"), and the member photograph that stands for a missing one
// ("fotosoc/sinimg.jpg"). Returns the names written.
QStringList installDefaultPictures(const QString &programFolder);

} // namespace core
