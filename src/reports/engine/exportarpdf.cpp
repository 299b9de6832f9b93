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

bool isBareFileName(const QString &name)
{
    const QString t = name.trimmed();
    return !t.isEmpty() && t != QLatin1String(".") && t != QLatin1String("..") && !t.contains(QLatin1Char('/')) &&
           !t.contains(QLatin1Char('\\')) && !t.contains(QLatin1Char(':'));
}

QString exportarpdf(Report &report, const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Falta el nombre del archivo PDF."));
    // names come from table data; the copy never goes anywhere but the export folder
    if (!isBareFileName(fileName))
        throw ReportError(QStringLiteral("Nombre de fichero no válido: «%1»").arg(fileName));
    const QFileInfo info(QDir(exportFolder()).filePath(fileName));
    if (!QDir().mkpath(info.absolutePath()))
        throw ReportError(QStringLiteral("No se puede crear la carpeta «%1».").arg(info.absolutePath()));
    // pages go to the file as the run makes them; the file appears only once it is whole
    PdfFile pdf(info.absoluteFilePath(), report.model().page, report.model().title);
    report.run([&pdf](RenderedPage &&page) { pdf.add(page); });
    if (pdf.pageCount() == 0)
        throw ReportError(QStringLiteral("No hay información para exportar a «%1».").arg(info.fileName()));
    QString error;
    if (!pdf.finish(&error))
        throw ReportError(error);
    return info.absoluteFilePath();
}

} // namespace reports
