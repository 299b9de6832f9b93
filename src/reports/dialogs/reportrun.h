#pragma once
// Running a report the way every report screen does: the paper of lists, the printer by
// name and the choice between preview and printing, taken from the print settings.

#include "reports/engine/report.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QWidget;

namespace reports {

// How a screen takes the paper of lists.
enum class PaperRule {
    Designed, // the report keeps its designed paper
    Current,  // papellist / ancholist / altolist as loaded at start-up
    Reread,         // the same, but Ancho and Alto are read again from the program INI file
    RereadWhenShown // Ancho and Alto read again when the dialog is shown (the dialog keeps them)
};
// Preview or print.
enum class RunRule {
    PerSetting,   // preview when imprvisual is set, else print
    AlwaysPreview // preview whatever the setting
};

// A preview that the caller waits for until it is closed, or one that stays open beside
// the caller (the layouts of the report generator).
enum class PreviewMode { Modal, Modeless };

struct PrintSettings {
    int papel = 0;   // 0 A4, 1 Letter, 2 custom, anything else: the designed paper
    int ancho = 210; // millimetres, custom paper only
    int alto = 297;
    QString printer; // by name, letter case ignored; empty or unknown: the default printer
    bool preview = true;
    PreviewMode previewMode = PreviewMode::Modal;
};

// The settings a screen prints with. With PaperRule::Reread and Papel 2, Ancho and Alto
// come from the program INI file again (defaults 210 and 297); rereadVisual also
// reads Papel and Visualizar again. printerName is the printer the screen uses
// (implistados for lists, impfacturas for documents, empty for none).
PrintSettings currentPrintSettings(PaperRule paper, RunRule run, const QString &printerName,
                                   bool rereadVisual = false);

// Paper of lists onto a report: 0 A4, 1 Letter, 2 custom (ancho x alto), else unchanged.
void applyPaper(ReportModel &model, int papel, int ancho, int alto);

enum class OutputKind { Preview, Print };

// The progress window of a print without preview: "Imprimiendo página X de Y".
class PrintProgress {
public:
    explicit PrintProgress(QWidget *parent = nullptr);
    ~PrintProgress();
    void setPage(int page, int pages);
    static QString objectName() { return QStringLiteral("progreso"); }

private:
    QPointer<QWidget> w_;
};

// Runs the report and previews it (modal unless asked otherwise) or prints it under the
// progress window. False with a message when the report cannot run, has nothing to print
// or the printer fails.
bool outputReport(Report &report, OutputKind kind, const QString &printer, QWidget *parent = nullptr,
                  QString *error = nullptr, PreviewMode mode = PreviewMode::Modal);
// The same with the settings applied (paper first, then printer, then preview or print).
bool outputReport(Report &report, const PrintSettings &settings, QWidget *parent = nullptr,
                  QString *error = nullptr);

// Where generated pages go. Tests set a sink that keeps them instead of showing a
// preview or printing; an empty sink restores the preview window and the printer.
using ReportSink = std::function<bool(const Document &doc, OutputKind kind, const QString &printer, QString *error)>;
void setReportSink(ReportSink sink);

} // namespace reports
