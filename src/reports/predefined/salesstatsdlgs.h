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

// Where the sums are gathered. The database groups the period's lines and writes the sums
// itself (Best; SQLite through functions the program gives its connection, which work each
// line out as the program does); the program can read the lines and gather the sums
// itself (InProgram), to the same table.
enum class SalesGathering { Best, InProgram };

// The sums of the period's lines (amounts summed in cents) written to the emptied work
// table in one transaction; the table is left open on the index it is read in: the primary
// one for the summary, "art" per article and member, "cli" per member. Returns the rows
// written.
int fillSalesByArticle(engine::Database &db, engine::Table &tmpven, const SalesRange &r, bool summary,
                       SalesGathering how = SalesGathering::Best);
int fillSalesByMember(engine::Database &db, engine::Table &tmpven, const SalesRange &r, SalesGathering how = SalesGathering::Best);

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
