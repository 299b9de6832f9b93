#pragma once
// The register of supplier invoices and expenses over a period: by supplier with each
// band's bases, VAT and surcharge, or by expense group with the totals of each entry;
// grouped by the party with subtotals when asked.

#include "reports/dialogs/reportdialog.h"

class QCheckBox;

namespace engine {
class Query;
}

namespace reports {

enum class ExpenseBy { Supplier, Group };

ReportModel supplierInvoicesForm();
ReportModel expenseGroupsForm();

class TExpenseDialog : public TReportDialog {
    Q_OBJECT
public:
    TExpenseDialog(ExpenseBy by, QWidget *parent = nullptr);
    ~TExpenseDialog() override;
    RangeField *mcli1 = nullptr, *mcli2 = nullptr;
    QCheckBox *agrupar = nullptr;
    engine::Query *query() const { return fpro_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    ExpenseBy by_;
    std::unique_ptr<engine::Query> fpro_;
    QDate from_, to_;
};

// "Facturas de proveedores"
class Tprovfras : public TExpenseDialog {
    Q_OBJECT
public:
    explicit Tprovfras(QWidget *parent = nullptr) : TExpenseDialog(ExpenseBy::Supplier, parent) {}
};

// "Gastos por grupos"
class Tgrupfrasdlg : public TExpenseDialog {
    Q_OBJECT
public:
    explicit Tgrupfrasdlg(QWidget *parent = nullptr) : TExpenseDialog(ExpenseBy::Group, parent) {}
};

} // namespace reports
