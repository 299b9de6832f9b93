/*
 * Manages stored layouts: where the report folder lies, copying the compiled-in default layouts
 * into it, and keeping the listados index in step with its files. Loading follows one chain:
 * loadStoredLayout checks the bare name, resolves its letter case with layoutFileName, loads the
 * file, binds its datasets with bindDataModule and optionally adds the footer rule.
 * runStoredLayout then outputs the report, while exportStoredLayoutPdf writes it as PDF instead.
 */
#include "storedlayouts.h"

#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/routines.h"
#include "engine/table.h"
#include "platform/folders.h"
#include "reports/engine/exportarpdf.h"
#include "reports/engine/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace reports {

// QDir::filePath joins without a trailing separator: "/opt/prog" gives "/opt/prog/report".
QString reportFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("report"));
}

QString reportFolder() { return reportFolder(platform::folders::programFolder()); }

// Lists the files under the resource path, sorted by name; the list is empty when no resources are
// there.
QStringList defaultLayoutNames()
{
    // Compiled in from resources/report.
    QStringList names = QDir(QStringLiteral(":/kestrova/report")).entryList(QDir::Files, QDir::Name);
    return names;
}

// On success *error is set to an empty string, so callers can test isEmpty. If the folder cannot
// be created, nothing is copied and the list comes back empty.
QStringList installDefaultLayouts(const QString &programFolder, QString *error)
{
    QStringList copied;
    QStringList problems;
    const QString folder = reportFolder(programFolder);
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("No se puede crear la carpeta de informes «%1».").arg(QDir::toNativeSeparators(folder));
        return copied;
    }
    // the folder's own names, letter case ignored: "RECIBO.QR2" stands for "recibo.qr2"
    QSet<QString> present;
    // Hidden and system files count too, so a hidden "RECIBO.QR2" stops "recibo.qr2" from being
    // copied over it.
    for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        present.insert(n.toLower());
    for (const QString &name : defaultLayoutNames()) {
        if (present.contains(name.toLower()))
            continue;
        QFile src(QStringLiteral(":/kestrova/report/") + name);
        if (!src.open(QIODevice::ReadOnly)) {
            problems << name;
            continue;
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // copy leaves no partial layout behind.
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(src.readAll()) < 0 || !out.commit()) {
            problems << name;
            continue;
        }
        copied << name;
    }
    if (error)
        *error = problems.isEmpty() ? QString()
                                    : QStringLiteral("No se han podido copiar a «%1» los informes: %2")
                                          .arg(QDir::toNativeSeparators(folder), problems.join(QStringLiteral(", ")));
    return copied;
}

// The QSet keeps each dataset name once even when many bands use it. The first name the module
// lacks stops the binding; QSet order is unspecified, so which missing name is reported is not
// fixed, and names bound before it stay bound. The picture folder is set only when every dataset
// bound.
bool bindDataModule(Report &report, QString *error)
{
    QSet<QString> names;
    const ReportModel &m = report.model();
    if (!m.dataSet.isEmpty())
        names.insert(m.dataSet);
    for (const Band &b : m.bands) {
        if (!b.dataSet.isEmpty())
            names.insert(b.dataSet);
        for (const Element &e : b.elements)
            if (!e.dataSet.isEmpty())
                names.insert(e.dataSet);
    }
    for (const QString &n : names) {
        engine::DataSet *ds = core::dm1 ? core::dm1->dataset(n) : nullptr;
        if (!ds) {
            if (error)
                *error = QStringLiteral("El informe usa el conjunto de datos «%1», que el programa no tiene.").arg(n);
            return false;
        }
        report.setDataSet(n, ds);
    }
    report.setPictureFolder(core::dirfotosoc.isEmpty()
                                ? QDir(platform::folders::programFolder()).filePath(QStringLiteral("fotosoc"))
                                : core::dirfotosoc);
    return true;
}

namespace {

// One row of the list for a layout file; false when it cannot be written (the row is
// cancelled and the table left browsing).
bool appendLayoutRow(engine::Table &listados, const QString &folder, const QString &name)
{
    // The catch covers append, the field writes and post, so no row is left half-inserted.
    try {
        listados.append();
        listados.field(QStringLiteral("Informe")).setAsString(name);
        listados.field(QStringLiteral("Titulo")).setAsString(readLayoutTitle(QDir(folder).filePath(name)));
        listados.post();
        return true;
    } catch (const std::exception &) {
        // a name already listed, too long, a database error, an abort
        if (listados.editing())
            listados.cancel();
        return false;
    }
}

} // namespace

// Attempts one row per name listaficheros returns for the pattern. eachRow runs before every
// attempt, failed ones included, but only written rows are counted. Duplicates are not checked
// here; bprocesarClick empties the table first.
int appendLayoutRows(engine::Table &listados, const QString &folder, const std::function<void()> &eachRow)
{
    int n = 0;
    for (const QString &name : core::listaficheros(folder + QStringLiteral("/*.qr2"))) {
        if (eachRow)
            eachRow();
        if (appendLayoutRow(listados, folder, name))
            ++n;
    }
    return n;
}

// An inactive table gives 0. The names already listed are collected trimmed and lower-cased, and
// the row position is restored afterwards (a negative recNo means there was none). Example: a row
// "Recibo.qr2", the name "RECIBO.QR2" and the file "recibo.qr2" resolve to "recibo.qr2", which is
// already listed, so no row is added.
int listLayouts(engine::Table &listados, const QString &programFolder, const QStringList &names)
{
    if (!listados.active())
        return 0;
    const QString folder = reportFolder(programFolder);
    QSet<QString> listed;
    const int saved = listados.recNo();
    listados.disableControls();
    for (listados.first(); !listados.eof(); listados.next())
        listed.insert(listados.field(QStringLiteral("Informe")).asString().trimmed().toLower());
    if (saved >= 0)
        listados.setRecNo(saved);
    listados.enableControls();
    int n = 0;
    for (const QString &name : names) {
        const QString file = layoutFileName(folder, name);
        if (listed.contains(file.toLower()) || !QFileInfo(QDir(folder).filePath(file)).isFile())
            continue;
        if (appendLayoutRow(listados, folder, file))
            ++n;
    }
    return n;
}

// Applies only when the layout has a "PIEPAGINA" band. The hook returns c.dataAtEnd, so the band
// prints only once the data are exhausted.
void footerOnlyAtEnd(Report &report)
{
    if (report.model().findBand(QStringLiteral("PIEPAGINA")))
        report.setBeforePrint(QStringLiteral("PIEPAGINA"), [](PrintContext &c) { return c.dataAtEnd; });
}

// An exact match is tried first, so on a case-sensitive file system it wins over names differing
// only in case. When nothing matches, the name comes back unchanged and the later load fails with
// its own message.
QString layoutFileName(const QString &folder, const QString &fileName)
{
    // names are compared without regard to letter case, as the folder's first home did
    const QDir dir(folder);
    if (dir.exists(fileName))
        return fileName;
    for (const QString &n : dir.entryList(QDir::Files))
        if (n.compare(fileName, Qt::CaseInsensitive) == 0)
            return n;
    return fileName;
}

// The bare-name check runs before trimming, and the trimmed name builds the path, so no folder
// part reaches the file system. On false, report may already be loaded and partly bound.
bool loadStoredLayout(const QString &fileName, Report &report, bool footerAtEnd, QString *error)
{
    if (!isBareFileName(fileName)) {
        if (error)
            *error = QStringLiteral("«%1» no es un nombre de informe válido.").arg(fileName);
        return false;
    }
    const QString folder = reportFolder();
    if (!report.load(QDir(folder).filePath(layoutFileName(folder, fileName.trimmed())), error))
        return false;
    if (!bindDataModule(report, error))
        return false;
    if (footerAtEnd)
        footerOnlyAtEnd(report);
    return true;
}

// A blank pdfName passes the check and goes to exportarpdf as it is. Load and bind failures are
// thrown as ReportError carrying loadStoredLayout's message.
QString exportStoredLayoutPdf(const QString &layoutName, const QString &pdfName, bool footerAtEnd)
{
    // the name comes from the table's data: a folder part would write outside "exportar"
    if (!pdfName.trimmed().isEmpty() && !isBareFileName(pdfName))
        throw ReportError(QStringLiteral("Nombre de fichero no válido: «%1»").arg(pdfName));
    Report report;
    QString error;
    if (!loadStoredLayout(layoutName, report, footerAtEnd, &error))
        throw ReportError(error);
    return exportarpdf(report, pdfName);
}

// afterLoad runs after the binding and the footer rule, so a screen can rebind a dataset or hook a
// band before outputReport previews or prints.
bool runStoredLayout(const QString &fileName, const StoredLayoutOptions &options, QWidget *parent, QString *error)
{
    Report report;
    if (!loadStoredLayout(fileName, report, options.footerAtEnd, error))
        return false;
    if (options.afterLoad)
        options.afterLoad(report);
    return outputReport(report, options.settings, parent, error);
}

} // namespace reports
