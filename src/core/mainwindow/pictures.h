#pragma once
#include <QString>

namespace core {

// Draws the program's own bitmaps into the "bmp" folder when they are missing: the
// wallpaper of the main window ("fondo800x600.bmp") and the background of the reports
// tree ("greenbar.bmp"), and the member photograph that stands for a missing one
// ("fotosoc/sinimg.jpg"). Returns the names written.
QStringList installDefaultPictures(const QString &programFolder);

} // namespace core
