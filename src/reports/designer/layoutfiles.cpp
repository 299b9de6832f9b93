/*
 * Maps a typed report name to a path in the report folder. It trims the name and refuses empty
 * names, names isBareFileName rejects, and names starting with a dot. It then adds ".qr2" when
 * there is no suffix and refuses results over 100 characters.
 */
#include "layoutfiles.h"

#include "reports/engine/exportarpdf.h"
#include "reports/layouts/storedlayouts.h"

#include <QDir>
#include <QFileInfo>

namespace reports::designer {

QString layoutTarget(const QString &folder, const QString &typed, QString *error)
{
    QString name = typed.trimmed();
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("Escriba el nombre del informe.");
        return QString();
    }
    // the list of layouts keeps file names of up to 100 characters, without folder
    if (!isBareFileName(name) || name.startsWith(QLatin1Char('.'))) {
        if (error)
            *error = QStringLiteral("«%1» no es un nombre de informe válido: escriba solo el nombre, sin carpeta.").arg(name);
        return QString();
    }
    // Only a missing suffix is filled in: "Ventas" becomes "Ventas.qr2", while "Ventas.txt" keeps
    // its own.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".qr2");
    if (name.size() > 100) {
        if (error)
            *error = QStringLiteral("El nombre del informe es demasiado largo (como mucho 100 caracteres).");
        return QString();
    }
    return QDir(folder).filePath(layoutFileName(folder, name));
}

} // namespace reports::designer
