/*
 * Turns print settings into a finished report. currentPrintSettings gathers paper, printer and the
 * preview choice from the values loaded at start-up and, when asked, from the program INI file
 * again. The settings overload of outputReport applies the paper to the report model and hands
 * over to the main overload. That overload runs the report, then either prints it under a
 * PrintProgress window or opens a modal or modeless preview. A function-local sink, set through
 * setReportSink, takes the generated document in place of both the printer and the preview
 * whenever it holds a callable.
 */
#include "reportrun.h"

#include "core/forms/delante.h"
#include "core/datamodule/globals.h"
#include "core/routines.h"
#include "platform/inifile.h"
#include "platform/settingsfiles.h"
#include "reports/engine/preview.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <cmath>

namespace reports {

namespace {
// A function-local static exists from its first use, whatever the order of static initialisation;
// an empty std::function sends pages to the real preview or printer.
ReportSink &sink()
{
    static ReportSink s;
    return s;
}
} // namespace

PrintSettings currentPrintSettings(PaperRule paper, RunRule run, const QString &printerName, bool rereadVisual)
{
    PrintSettings s;
    // The global values are floating point; lround gives the nearest whole number, so 209.6
    // becomes 210.
    s.papel = int(std::lround(core::papellist));
    s.ancho = int(std::lround(core::ancholist));
    s.alto = int(std::lround(core::altolist));
    s.preview = core::imprvisual;
    s.printer = printerName;
    // RereadWhenShown: the dialog read Ancho and Alto when it was shown and passes them on
    if (paper == PaperRule::Reread || rereadVisual) {
        // The INI file is opened only when something must be read again.
        const platform::SettingsFiles files(core::directoriowindows());
        const platform::IniFile ini = files.programIni();
        if (rereadVisual) {
            s.papel = ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Papel"), 0);
            s.preview = ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), true);
        }
        // Width and height are read again only for custom paper (2); with A4 or Letter, applyPaper
        // ignores them anyway.
        if (paper == PaperRule::Reread && s.papel == 2) {
            s.ancho = ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Ancho"), 210);
            s.alto = ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Alto"), 297);
        }
    }
    // Designed overrides any Papel read above: -1 falls to applyPaper's default case, which leaves
    // the report's own paper.
    if (paper == PaperRule::Designed)
        s.papel = -1;
    // AlwaysPreview overrides Visualizar, even when it was just read again.
    if (run == RunRule::AlwaysPreview)
        s.preview = true;
    return s;
}

void applyPaper(ReportModel &model, int papel, int ancho, int alto)
{
    switch (papel) {
    case 0:
        model.page.paper = Paper::A4;
        break;
    case 1:
        model.page.paper = Paper::Letter;
        break;
    case 2:
        // a size the page cannot take keeps the designed paper
        if (ancho <= 0 || alto <= 0)
            break;
        model.page.paper = Paper::Custom;
        model.page.width = ancho;
        model.page.height = alto;
        break;
    default:
        break;
    }
}

bool outputReport(Report &report, OutputKind kind, const QString &printer, QWidget *parent, QString *error,
                  PreviewMode mode)
{
    Document doc;
    try {
        doc = report.run();
    } catch (const std::exception &e) {
        // a database failure or an abort on the way must not leave through the caller's slot
        if (error)
            *error = runErrorMessage(e);
        return false;
    }
    // A run that produced no pages is an error, rather than an empty preview or print job.
    if (doc.isEmpty()) {
        if (error)
            *error = QStringLiteral("No hay información");
        return false;
    }
    if (kind == OutputKind::Print) {
        // The progress window lasts for the whole print and is deleted by its destructor when this
        // block ends, on success or failure.
        PrintProgress progress(parent);
        if (sink())
            return sink()(doc, kind, printer, error);
        // Each page sent to the printer updates the window with its 1-based number and the total.
        return doc.print(printer, error, [&](int page, int pages) { progress.setPage(page, pages); });
    }
    if (sink())
        return sink()(doc, kind, printer, error);
    if (mode == PreviewMode::Modeless) {
        // the pages are made: the window needs nothing of the caller's data
        auto *dlg = new PreviewDialog(std::move(doc), printer, parent);
        // Closing the window frees it, since nothing here keeps the pointer; true is returned
        // before the user has looked at the preview.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowModality(Qt::NonModal);
        dlg->setWindowState(dlg->windowState() | Qt::WindowMaximized);
        dlg->show();
        return true;
    }
    // Modal: exec blocks until the preview is closed, and the dialog is destroyed on return.
    PreviewDialog dlg(std::move(doc), printer, parent);
    core::delanteDe(&dlg, parent);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    dlg.exec();
    return true;
}

bool outputReport(Report &report, const PrintSettings &settings, QWidget *parent, QString *error)
{
    // The paper is applied first, so the run lays out pages on the chosen size; the preview flag
    // then picks Preview or Print.
    applyPaper(report.model(), settings.papel, settings.ancho, settings.alto);
    return outputReport(report, settings.preview ? OutputKind::Preview : OutputKind::Print, settings.printer, parent,
                        error, settings.previewMode);
}

void setReportSink(ReportSink s) { sink() = std::move(s); }

PrintProgress::PrintProgress(QWidget *parent)
{
    auto *dlg = new QProgressDialog(QStringLiteral("Imprimiendo informe..."), QString(), 0, 0, parent);
    dlg->setObjectName(objectName());
    dlg->setWindowTitle(QStringLiteral("Imprimiendo"));
    dlg->setCancelButton(nullptr);
    dlg->setMinimumDuration(0);
    dlg->setWindowModality(Qt::ApplicationModal);
    // Closing does not delete the dialog; ~PrintProgress deletes it.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->show();
    // Lets the dialog paint before the blocking print starts; user input is excluded, so no click
    // is handled mid-print.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // w_ is a QPointer, so setPage and the destructor see null once the dialog has been deleted
    // elsewhere, for example with its parent.
    w_ = dlg;
}

PrintProgress::~PrintProgress() { delete w_; }

void PrintProgress::setPage(int page, int pages)
{
    // qobject_cast gives null both when the widget is gone and when it is not a progress dialog,
    // so the call then does nothing.
    auto *dlg = qobject_cast<QProgressDialog *>(w_.data());
    if (!dlg)
        return;
    // The maximum is set on every call because the total is passed in each time; page 3 of 10
    // fills 30% of the bar.
    dlg->setMaximum(pages);
    dlg->setValue(page);
    dlg->setLabelText(QStringLiteral("Imprimiendo página %1 de %2").arg(page).arg(pages));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace reports
