#pragma once
// What every report selection dialog shares: the toolbar (salir, imprimir, exportar),
// the period fields, the from/to code fields with their pickers and checks, the wait
// window while the data are prepared, the empty-selection message, and the paper,
// printer and preview rules when the report runs.
//
// A dialog gives its data (prepareData: a Query with bound parameters, a ranged table
// or a filled work table; never SQL made from typed text) and its report form
// (createReport); the base does the rest.

#include "core/forms/rangefield.h"
#include "reportrun.h"

#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolBar;
class QToolButton;
class QGridLayout;
class QVBoxLayout;

namespace engine {
class DataSet;
class Table;
}

namespace reports {

// ---- the wait window "Espere un momento ..."
class Tmsgaviso : public QDialog {
    Q_OBJECT
public:
    explicit Tmsgaviso(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
    // Number of wait windows shown since the program started (tests look at it).
    static int shownCount();
};

// Shows the wait window for its lifetime; it paints once before the work starts.
class WaitWindow {
public:
    explicit WaitWindow(QWidget *parent = nullptr,
                        const QString &text = QStringLiteral("Preparando informe, espere por favor..."));
    ~WaitWindow();
    void close();

private:
    Tmsgaviso *w_ = nullptr;
};

// ---- a date edit of the period: dd/mm/yyyy; an empty field is 30/12/1899, which
// excludes nothing. A digit typed with the caret past the first blank place goes into that
// place, so that the digits typed after a click anywhere in the field are all taken.
class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(const QString &name, QWidget *parent = nullptr);
    void setDate(const QDate &d);
    // The date typed; the day zero of the calendar when empty; nullopt when the text is
    // not a date.
    std::optional<QDate> date() const;
    static QDate dayZero() { return QDate(1899, 12, 30); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// ---- the code fields of a from/to range live in the core forms.
using core::fillFirstLast;
using core::nameRangeControls;
using core::RangeField;
using core::RangeSource;

// ---- the dialog base
struct ReportDialogRules {
    QString emptyMessage = QStringLiteral("No hay información");
    bool stopDialog = true;       // the "Aviso" box; false: a plain box with the program's title
    PaperRule paper = PaperRule::Reread;
    bool usePrinter = true;       // the printer of lists; false: the default printer
    RunRule run = RunRule::AlwaysPreview;
    bool canExport = false;
    bool rereadVisual = false;         // Papel and Visualizar read again from the program INI file
    bool waitUntilPreviewEnds = false; // the wait window closes after the report's preview
};

class TReportDialog : public QDialog {
    Q_OBJECT
public:
    TReportDialog(const QString &caption, const ReportDialogRules &rules, QWidget *parent = nullptr);
    ~TReportDialog() override;

    const ReportDialogRules &rules() const { return rules_; }
    QToolButton *salir() const { return salir_; }
    QToolButton *imprimir() const { return imprimir_; }
    QToolButton *exportar() const { return exportar_; }
    DateField *desdefecha() const { return desde_; }
    DateField *hastafecha() const { return hasta_; }

    // Prepares the data and prints (or previews); the empty message when there is nothing.
    // True when a report was output.
    bool imprimirClick();
    // Prepares the data the same way and hands them to the export; no empty message.
    bool exportarClick();

protected:
    // The data of the report, ready; nullptr stops without a message (the dialog has
    // already told the user why). Engine errors are shown and stop the operation.
    virtual engine::DataSet *prepareData() = 0;
    // prepareData under the wait window; a database error is told and gives nullptr. With
    // keepOpen the wait window is handed over instead of closing.
    engine::DataSet *prepareWithWait(std::unique_ptr<WaitWindow> *keepOpen = nullptr);
    // The print settings of the dialog's rules (the paper read when shown, if so).
    PrintSettings printSettings() const;
    // The report form bound to its data; nullptr stops.
    virtual std::unique_ptr<Report> createReport() = 0;
    // The dataset exported (the report's by default).
    virtual engine::DataSet *exportData(engine::DataSet *prepared) { return prepared; }
    // Hands the exported data to the export (the wizard of the report export by default).
    virtual bool exportPrepared(engine::DataSet *data);

    // The period fields, in a row of the body; hastafecha shows today.
    void addPeriod();
    // A from/to pair in a row of the body.
    std::pair<RangeField *, RangeField *> addRange(const QString &caption, const QString &fromName,
                                                   const QString &toName, const RangeSource &source);
    // The period as checked dates; a message and nullopt when one is not a date.
    std::optional<std::pair<QDate, QDate>> period();
    // Messages of the dialog: the "Aviso" box or the plain box, as its rules say.
    void tell(const QString &text);

    void showEvent(QShowEvent *e) override;

    QVBoxLayout *body() const { return body_; }
    QGridLayout *grid() const { return grid_; }

private:
    ReportDialogRules rules_;
    QToolBar *bar_ = nullptr;
    QToolButton *salir_ = nullptr, *imprimir_ = nullptr, *exportar_ = nullptr;
    QVBoxLayout *body_ = nullptr;
    QGridLayout *grid_ = nullptr;
    DateField *desde_ = nullptr, *hasta_ = nullptr;
    int gridRow_ = 0;
    int shownAncho_ = 210, shownAlto_ = 297; // PaperRule::RereadWhenShown
};

} // namespace reports
