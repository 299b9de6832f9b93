#pragma once
// The sales invoices of a period: series A, B or all for a range of members with the VAT
// and surcharge of each band, and the counter-sale invoices per member with the delivery
// notes and lines behind each one.

#include "reports/dialogs/reportdialog.h"

class QCheckBox;
class QRadioButton;

namespace engine {
class Query;
class Table;
}

namespace reports {

// The amounts of an invoice row of the list: bases, VAT and surcharge per band by the
// member's VAT type ("E" exempt: no VAT; "R": surcharge too), and the total.
void invoiceListCalcFields(engine::DataSet &ds);

ReportModel invoiceListForm();
ReportModel counterInvoicesForm();

class Tdlgfactcli : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgfactcli(QWidget *parent = nullptr);
    ~Tdlgfactcli() override;
    RangeField *mpro = nullptr, *mpro1 = nullptr;
    QRadioButton *serieA = nullptr, *serieB = nullptr, *serieTodas = nullptr;
    QCheckBox *agrupar = nullptr;
    engine::Query *query() const { return fcli1_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Query> fcli1_;
    QDate from_, to_;
};

class Tdlgfraclirep : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgfraclirep(QWidget *parent = nullptr);
    ~Tdlgfraclirep() override;
    QCheckBox *detalle = nullptr;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Query> query_;
    std::unique_ptr<engine::Table> alb_, lalb_;
    QDate from_, to_;
    double invoice_ = 0, customer_ = 0, grand_ = 0;
};

} // namespace reports
