// kestrova-imagenes: the image acquisition utility, a program of its own beside Kestrova.
// Its first argument, when it names a picture file, is opened at start.

#include "imagenes/forms/mainform.h"
#include "imagenes/pictureio.h"
#include "platform/folders.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova-imagenes"));
    imagenes::TMainForm window(platform::folders::configFolder() + QStringLiteral("/kestrova-imagenes.ini"));
    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && imagenes::esImagen(args.at(1)))
        window.abreFichero(args.at(1));
    window.show();
    return app.exec();
}
