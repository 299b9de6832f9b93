#pragma once
// Member receipts of a period: by first activity, grouped under each activity with its
// total, and in receipt-number order by issue or due date, all of them or only the
// direct-debit ones.

#include "reports/dialogs/reportdialog.h"

class QCheckBox;
class QRadioButton;

namespace engine {
class Query;
}

namespace reports {

ReportModel receiptsByActivityForm(); // "Recibos de alumnos por actividades"
ReportModel receiptsForm();           // "Recibos de alumnos Banco-Efectivo"

// "Recibos - Alumnos - Actividades"
class Tdlgrecialuacti : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgrecialuacti(QWidget *parent = nullptr);
    ~Tdlgrecialuacti() override;
    RangeField *mcli1 = nullptr, *mcli2 = nullptr;
    engine::Query *recicli() const { return recicli_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Query> recicli_;
};

// "Recibos - Socios"
class Tdlgrecicli : public TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgrecicli(QWidget *parent = nullptr);
    ~Tdlgrecicli() override;
    QRadioButton *emision = nullptr, *vencimiento = nullptr; // the group `fechas`
    QCheckBox *todos = nullptr, *domiciliados = nullptr;
    engine::Query *recicli() const { return recicli_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    std::unique_ptr<engine::Query> recicli_;
};

} // namespace reports
