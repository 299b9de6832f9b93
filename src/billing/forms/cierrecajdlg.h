#pragma once
// "Cierre caja": the cash closing report of a period, always previewed, and, when
// "Proceder al cierre" is ticked, the balance reached stored as that of the last day.

#include "reports/dialogs/reportdialog.h"

#include <memory>
#include <optional>

class QCheckBox;

namespace engine {
class Query;
}

namespace billing {

class CierreCaja;
struct SaldoAnterior;

class Tdlgcierrecaj : public reports::TReportDialog {
    Q_OBJECT
public:
    explicit Tdlgcierrecaj(QWidget *parent = nullptr);
    ~Tdlgcierrecaj() override;

    QCheckBox *cerrar = nullptr;
    // After the report (or its empty message): the closing, when ticked.
    void cerrarCaja();
    // The figures of the last report prepared (nullptr before any).
    const CierreCaja *cierre() const { return cierre_.get(); }

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<reports::Report> createReport() override;
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<engine::Query> caja_;
    std::unique_ptr<CierreCaja> cierre_;
    std::unique_ptr<SaldoAnterior> anterior_;
    QDate desde_, hasta_;
};

} // namespace billing
