#pragma once
// The article lists of the reports tree: the stock position of the articles whose stock
// is not zero, and the price list in reference or name order with a choice of prices.

#include "reports/dialogs/reportdialog.h"

class QCheckBox;
class QComboBox;

namespace engine {
class Query;
}

namespace reports {

ReportModel stockForm();
// The price list; the letter group only in name order.
ReportModel priceForm(bool byName);

class Tdlgartfamsto : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgartfamsto(QWidget *parent = nullptr);
    ~Tdlgartfamsto() override;
    RangeField *mart1 = nullptr, *mart2 = nullptr;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Query> fami_;
};

class Tdlgartpvp : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgartpvp(QWidget *parent = nullptr);
    ~Tdlgartpvp() override;
    RangeField *mart1 = nullptr, *mart2 = nullptr;
    QComboBox *indice = nullptr;
    QCheckBox *mpvp1 = nullptr, *mpiva = nullptr, *mpvp2 = nullptr, *mpvp3 = nullptr;
    bool byName() const;
    void setOrder(bool byName);
    engine::Table *articles() const { return art_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Table> art_;
};

} // namespace reports
