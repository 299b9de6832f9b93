#pragma once
// What each activity produced per member and calendar month over a period: the member
// receipts of the period summed by activity, member and month into a work table, and
// printed one line per member under each activity.

#include "reports/dialogs/reportdialog.h"

#include <QDate>

class QCheckBox;

namespace engine {
class Database;
class Table;
}

namespace reports {

// Fills the work table `tmpactip` (emptied first) with the receipts dated from `from` to
// `to` (both included) of the activities coded from `actiFrom` to `actiTo`: each receipt's
// total goes whole to every activity it names, in the month of its date (the year is not
// used). One pass over the receipts, sums in cents, written in one transaction. Returns
// the number of rows written.
int fillActivityProduction(engine::Database &db, engine::Table &tmpactip, const QDate &from, const QDate &to,
                           const QString &actiFrom, const QString &actiTo);

ReportModel activityProductionForm();

class Tdlgactipro : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgactipro(QWidget *parent = nullptr);
    ~Tdlgactipro() override;
    RangeField *mart = nullptr, *mart1 = nullptr;
    QCheckBox *resumen = nullptr;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;
};

} // namespace reports
