#pragma once
// Sales totals of the delivery-note lines of a period, into the work table `tmpven`: per
// article (or per article and member), and per member, article, price and discount.

#include "reports/dialogs/reportdialog.h"

#include <QDate>

class QCheckBox;

namespace engine {
class Database;
class Table;
}

namespace reports {

struct SalesRange {
    QDate from, to;               // note dates, both included
    QString refFrom, refTo;       // article references, compared as texts
    double memberFrom = 0, memberTo = 0; // by member only
};

// One pass over the lines of the period, sums kept in memory (amounts in cents), written
// to the emptied work table in one transaction. Returns the rows written.
int fillSalesByArticle(engine::Database &db, engine::Table &tmpven, const SalesRange &r, bool summary);
int fillSalesByMember(engine::Database &db, engine::Table &tmpven, const SalesRange &r);

ReportModel salesByArticleForm();
ReportModel salesByMemberForm();

class Tdlgvenart : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgvenart(QWidget *parent = nullptr);
    ~Tdlgvenart() override;
    RangeField *mart = nullptr, *mart1 = nullptr;
    QCheckBox *resumen = nullptr;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Table> tmpven_;
    SalesRange range_;
};

class Tdlgventarticli : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgventarticli(QWidget *parent = nullptr);
    ~Tdlgventarticli() override;
    RangeField *mart = nullptr, *mart1 = nullptr, *mcli = nullptr, *mcli1 = nullptr;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Table> tmpven_;
    SalesRange range_;
};

} // namespace reports
