#pragma once
// The generic list dialog of the reports tree: the customers, members, teachers,
// suppliers and articles, in name or code order between two rows picked or typed by code,
// printed through the list form that the title selects, or exported.

#include "reports/dialogs/reportdialog.h"
#include "reports/forms/informesdlg.h"

class QComboBox;

namespace reports {

// The report form of a list title, over the dataset `dataSetName`; the letter group and
// the title follow the order (alphabetic: grouped by first letter).
// Unknown titles give an empty model (no bands).
ReportModel listForm(const QString &title, bool alphabetic);
// Binds a list form's datasets and hooks (the letter, the payment period, bank payers).
void prepareListReport(Report &report, const QString &title, engine::DataSet *listed);

class Tdlgreport : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgreport(const ListArgs &args, QWidget *parent = nullptr);
    ~Tdlgreport() override;

    QComboBox *indice() const { return indice_; }
    QLineEdit *cprimero() const { return cprimero_; }
    QLineEdit *cultimo() const { return cultimo_; }
    QLineEdit *nprimero() const { return nprimero_; }
    QLineEdit *nultimo() const { return nultimo_; }
    QToolButton *primero() const { return primero_; }
    QToolButton *ultimo() const { return ultimo_; }
    engine::Table *listed() const { return table_.get(); }

    bool alphabetic() const;
    // The order combo changed: the table's order, then the range from its first and last rows.
    void setOrder(bool alphabetic);
    // Picks the start (or the end) of the range.
    void pick(bool start);

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fillRange();
    QVariant codeOf(const QLineEdit *e) const;
    // Looks the code typed in a code box up: its name in the name box beside it, or the
    // message and the focus back in the box. True when found.
    bool checkCode(QLineEdit *code);

    ListArgs args_;
    std::unique_ptr<engine::Table> table_;
    QComboBox *indice_ = nullptr;
    QLineEdit *cprimero_ = nullptr, *cultimo_ = nullptr, *nprimero_ = nullptr, *nultimo_ = nullptr;
    QToolButton *primero_ = nullptr, *ultimo_ = nullptr;
};

// Creates the dialog, runs it modally and frees it (the reports tree's list opener).
void abririnforme(const ListArgs &args);

} // namespace reports
