#include "exportarpdf.h"

#include "platform/folders.h"
#include "report.h"

#include <QDir>
#include <QFileInfo>

namespace reports {

QString exportFolder()
{
    const QString dir = platform::folders::programFolder() + QStringLiteral("/exportar");
    QDir().mkpath(dir);
    return dir;
}

QString exportarpdf(Report &report, const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Falta el nombre del archivo PDF."));
    QString path = fileName;
    if (!fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')))
        path = QDir(exportFolder()).filePath(fileName);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw ReportError(QStringLiteral("No se puede crear la carpeta «%1».").arg(info.absolutePath()));
    const Document doc = report.run();
    if (doc.isEmpty())
        throw ReportError(QStringLiteral("No hay información para exportar a «%1».").arg(info.fileName()));
    QString error;
    if (!doc.writePdf(info.absoluteFilePath(), &error))
        throw ReportError(error);
    return info.absoluteFilePath();
}

} // namespace reports
