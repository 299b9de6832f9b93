#pragma once
// What customers still owe and still await: the pending collections of a range of
// customers over a period, and the order lines not yet served.

#include "reports/dialogs/reportdialog.h"

class QCheckBox;

namespace engine {
class Query;
}

namespace reports {

ReportModel pendingForm();
ReportModel pendingOrdersForm();

class Tdlgpenrep : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgpenrep(QWidget *parent = nullptr);
    ~Tdlgpenrep() override;
    RangeField *mcli1 = nullptr, *mcli2 = nullptr;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Query> pen_;
};

class Tdlgpenpedcli : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgpenpedcli(QWidget *parent = nullptr);
    ~Tdlgpenpedcli() override;
    QCheckBox *agrupar = nullptr;
    engine::Query *query() const { return fcli1_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;
    bool exportPrepared(engine::DataSet *prepared) override;

private:
    std::unique_ptr<engine::Query> fcli1_;
};

} // namespace reports
