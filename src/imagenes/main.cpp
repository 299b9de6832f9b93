// kestrova-imagenes: the image acquisition utility, a program of its own beside Kestrova.
// Its first argument, when it names a picture file, is opened at start.

#include "controls/spanishdialogs.h"
#include "imagenes/forms/mainform.h"
#include "platform/folders.h"
#include "platform/privatefile.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // scanned documents and members' photographs
    platform::makeFilesPrivate();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova-imagenes"));
    controls::useSpanish();
    imagenes::TMainForm window(platform::folders::configFolder() + QStringLiteral("/kestrova-imagenes.ini"));
    window.abreArgumentos(QApplication::arguments());
    window.show();
    return app.exec();
}
