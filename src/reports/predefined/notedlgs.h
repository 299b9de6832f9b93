#pragma once
// Delivery notes over a period for a range of parties, invoiced, pending or all, in date
// order or grouped by party: the sales notes of the members and the purchase notes of the
// suppliers, each with its taxable base.

#include "reports/dialogs/reportdialog.h"

class QCheckBox;
class QRadioButton;

namespace engine {
class Query;
}

namespace reports {

enum class NotesOf { Members, Suppliers };
enum class NoteKind { Invoiced, Pending, All };

ReportModel salesNotesForm();
ReportModel purchaseNotesForm();

class TNotesDialog : public TReportDialog {
    Q_OBJECT
public:
    TNotesDialog(NotesOf of, QWidget *parent = nullptr);
    ~TNotesDialog() override;
    RangeField *mcliente = nullptr, *mcliente1 = nullptr;
    QRadioButton *facturado = nullptr, *pendiente = nullptr, *todos = nullptr;
    QCheckBox *agrupar = nullptr;
    NoteKind kind() const;

protected:
    engine::DataSet *prepareData() override;
    std::unique_ptr<Report> createReport() override;

private:
    NotesOf of_;
    std::unique_ptr<engine::Query> alb_;
    QDate from_, to_;
};

// "Albaranes-Clientes"
class Tdlgalbacli : public TNotesDialog {
    Q_OBJECT
public:
    explicit Tdlgalbacli(QWidget *parent = nullptr) : TNotesDialog(NotesOf::Members, parent) {}
};

// "Albaranes-Proveedores"
class Tdlgalbapro : public TNotesDialog {
    Q_OBJECT
public:
    explicit Tdlgalbapro(QWidget *parent = nullptr) : TNotesDialog(NotesOf::Suppliers, parent) {}
};

} // namespace reports
