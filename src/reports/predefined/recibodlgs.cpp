/*
 * Builds two member-receipt reports over the recibos table, each with a fixed form and a dialog
 * that fills it. Both dialogs own a query named "recicli", which prepareData binds and opens for
 * the chosen period and createReport attaches under the same name the form was built on. The
 * activity dialog sets its fixed selection once and only rebinds the dates and activity codes. The
 * other dialog rebuilds its selection on each run from the date radio buttons and the two check
 * boxes.
 */
#include "recibodlgs.h"

#include "core/datamodule/datamodule.h"
#include "engine/query.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>

namespace reports {

namespace {

// Every selection starts with these columns, which the form's fields and groups read by name. The
// trailing space lets a where clause be appended directly.
const QString kColumns = QStringLiteral("select f.\"Factura\", f.\"Cliente\", f.\"Des1\", f.\"Vto\", f.\"Serie\", "
                                        "f.\"Descripcion\", f.\"Total\", f.\"Pendiente\", f.\"Fechafra\", f.\"Eb\", "
                                        "f.\"Remesa\", f.\"Nomcli\", f.\"Acti1\" from recibos f ");

// The selections are fixed texts: only the parameters change from run to run.
const QString kByActivity = kColumns + QStringLiteral(
                                "where f.\"Fechafra\" >= :fecha1 and f.\"Fechafra\" <= :fecha2 "
                                "and f.\"Acti1\" >= :cli1 and f.\"Acti1\" <= :cli2 "
                                "order by f.\"Acti1\", f.\"Serie\", f.\"Factura\"");
// These two have no order clause. prepareData may append kDirectDebitOnly and then always appends
// kNumberOrder, so due date plus direct debit gives "... f.Vto <= :fecha2 and f.Eb = 'B' order by
// f.Factura, f.Serie".
const QString kByIssueDate = kColumns + QStringLiteral("where f.\"Fechafra\" >= :fecha1 and f.\"Fechafra\" <= :fecha2 ");
const QString kByDueDate = kColumns + QStringLiteral("where f.\"Vto\" >= :fecha1 and f.\"Vto\" <= :fecha2 ");
const QString kDirectDebitOnly = QStringLiteral("and f.\"Eb\" = 'B' ");
const QString kNumberOrder = QStringLiteral("order by f.\"Factura\", f.\"Serie\"");

// Both receipt dialogs share these rules.
ReportDialogRules receiptRules()
{
    ReportDialogRules r;
    r.emptyMessage = QStringLiteral("No hay información");
    r.paper = PaperRule::Reread;
    r.run = RunRule::PerSetting;
    r.rereadVisual = true; // Papel and Visualizar as the program INI file says now
    r.canExport = true;
    return r;
}

// The columns and the grand total both forms share. Returns the left edge of the amount.
double receiptColumns(ReportModel &m)
{
    addPageHeader(m);
    const QVector<double> xs =
        addColumns(m, {Column{QStringLiteral("NºRecibo"), QStringLiteral("Factura"), 16, QStringLiteral("0"), HAlign::Right},
                       Column{QStringLiteral("Emitido"), QStringLiteral("Fechafra"), 20},
                       Column{QString(), QStringLiteral("Serie"), 6},
                       Column{QStringLiteral("Alumno"), QStringLiteral("Cliente"), 12, QStringLiteral("0"), HAlign::Right},
                       Column{QString(), QStringLiteral("Nomcli"), 62},
                       Column{QStringLiteral("Fecha Vto"), QStringLiteral("Vto"), 20},
                       Column{QStringLiteral("Importe"), QStringLiteral("Total"), 24, kMoneyMask, HAlign::Right},
                       Column{QStringLiteral("B/E"), QStringLiteral("Eb"), 8, QString(), HAlign::Center}});
    // Index 6 is the eighth list's seventh column, "Importe". The grand total here and the
    // activity group's total are placed at its left edge so they line up under the amounts.
    const double x = xs[6];
    addSummary(m, QStringLiteral("resumen"),
               {bold(label(QStringLiteral("ltotales"), 0, 40, QStringLiteral("Totales..."))),
                sumOf(QStringLiteral("stotal"), x, 24, QStringLiteral("Total"))});
    return x;
}

} // namespace

ReportModel receiptsByActivityForm()
{
    ReportModel m = fixedForm(QStringLiteral("Recibos de alumnos por actividades"), QStringLiteral("recicli"));
    const double x = receiptColumns(m);
    // The group breaks on Acti1, so it relies on kByActivity ordering rows by Acti1 first. Without
    // that order, one activity could print under several headings.
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("Acti1"),
             {bold(label(QStringLiteral("lactividad"), 0, 20, QStringLiteral("Actividad"))),
              bold(dataField(QStringLiteral("acti1"), 20, 16, QStringLiteral("Acti1"))),
              bold(dataField(QStringLiteral("des1"), 38, 100, QStringLiteral("Des1")))});
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {bold(label(QStringLiteral("lpgrupo"), 0, 50, QStringLiteral("Total grupo actividad"))),
                    sumOf(QStringLiteral("gtotal"), x, 24, QStringLiteral("Total"))});
    return m;
}

ReportModel receiptsForm()
{
    ReportModel m = fixedForm(QStringLiteral("Recibos de alumnos Banco-Efectivo"), QStringLiteral("recicli"));
    // The edge is not needed here because this form has no group footer.
    receiptColumns(m);
    return m;
}

// ================================================================ by activity

Tdlgrecialuacti::Tdlgrecialuacti(QWidget *parent)
    : TReportDialog(QStringLiteral("Recibos - Alumnos - Actividades"), receiptRules(), parent)
{
    setObjectName(QStringLiteral("dlgrecialuacti"));
    addPeriod();
    std::tie(mcli1, mcli2) = addRange(QStringLiteral("actividad"), QStringLiteral("mcli1"), QStringLiteral("mcli2"),
                                      activitySource());
    nameRangeControls(mcli1, QStringLiteral("bcli1"), QStringLiteral("Label9"));
    nameRangeControls(mcli2, QStringLiteral("bcli2"), QStringLiteral("Label10"));
    for (RangeField *f : {mcli1, mcli2}) {
        // Each activity code is limited to 7 characters.
        f->edit()->setMaxLength(7);
        f->button()->setToolTip(QStringLiteral("Selección"));
    }
    fillFirstLast(mcli1, mcli2);
    // The query is built once per dialog. Only its parameters change from run to run.
    recicli_ = std::make_unique<engine::Query>(core::dm1->database());
    recicli_->setObjectName(QStringLiteral("recicli"));
    recicli_->setSql(kByActivity);
}

Tdlgrecialuacti::~Tdlgrecialuacti() = default;

engine::DataSet *Tdlgrecialuacti::prepareData()
{
    const auto p = period();
    // An empty optional from period() means no usable period, so nothing is read and nullptr is
    // returned.
    if (!p)
        return nullptr;
    // The query is closed before its parameters change and reopened after, so each run reads
    // afresh.
    recicli_->close();
    recicli_->setParam(QStringLiteral("fecha1"), p->first);
    recicli_->setParam(QStringLiteral("fecha2"), p->second);
    // Activity codes are bound as the typed text, and both bounds are inclusive.
    recicli_->setParam(QStringLiteral("cli1"), mcli1->edit()->text());
    recicli_->setParam(QStringLiteral("cli2"), mcli2->edit()->text());
    recicli_->open();
    return recicli_.get();
}

std::unique_ptr<Report> Tdlgrecialuacti::createReport()
{
    auto r = std::make_unique<Report>(receiptsByActivityForm());
    // The name must match the data set name given to fixedForm, "recicli".
    r->setDataSet(QStringLiteral("recicli"), recicli_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    return r;
}

// ================================================================ by member

Tdlgrecicli::Tdlgrecicli(QWidget *parent)
    : TReportDialog(QStringLiteral("Recibos - Socios"), receiptRules(), parent)
{
    setObjectName(QStringLiteral("dlgrecicli"));
    addPeriod();
    auto *fechas = new QGroupBox(this);
    fechas->setObjectName(QStringLiteral("fechas"));
    auto *row = new QHBoxLayout(fechas);
    // The button group makes the two radio buttons exclusive.
    auto *group = new QButtonGroup(fechas);
    emision = new QRadioButton(QStringLiteral("Fecha emisión"), fechas);
    emision->setObjectName(QStringLiteral("emision"));
    vencimiento = new QRadioButton(QStringLiteral("Fecha vencimiento"), fechas);
    vencimiento->setObjectName(QStringLiteral("vencimiento"));
    for (QRadioButton *b : {emision, vencimiento}) {
        group->addButton(b);
        row->addWidget(b);
    }
    // The issue date is the default choice.
    emision->setChecked(true);
    body()->addWidget(fechas);
    todos = new QCheckBox(QStringLiteral("Todos los recibos"), this);
    todos->setObjectName(QStringLiteral("todos"));
    todos->setChecked(true);
    domiciliados = new QCheckBox(QStringLiteral("Solo recibos domiciliados"), this);
    domiciliados->setObjectName(QStringLiteral("domiciliados"));
    body()->addWidget(todos);
    body()->addWidget(domiciliados);
    // ticking one clears the other
    connect(todos, &QCheckBox::clicked, this, [this] { domiciliados->setChecked(false); });
    connect(domiciliados, &QCheckBox::clicked, this, [this] { todos->setChecked(false); });
    recicli_ = std::make_unique<engine::Query>(core::dm1->database());
    recicli_->setObjectName(QStringLiteral("recicli"));
}

Tdlgrecicli::~Tdlgrecicli() = default;

engine::DataSet *Tdlgrecicli::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    recicli_->close();
    // only the direct-debit receipts when that box alone is ticked
    const bool soloBanco = domiciliados->isChecked() && !todos->isChecked();
    // The statement is rebuilt on every run because the date column and the filter depend on the
    // current controls.
    recicli_->setSql((vencimiento->isChecked() ? kByDueDate : kByIssueDate) + (soloBanco ? kDirectDebitOnly : QString())
                     + kNumberOrder);
    recicli_->setParam(QStringLiteral("fecha1"), p->first);
    recicli_->setParam(QStringLiteral("fecha2"), p->second);
    recicli_->open();
    return recicli_.get();
}

std::unique_ptr<Report> Tdlgrecicli::createReport()
{
    // This form has no group, so rows print in the receipt-number order of kNumberOrder.
    auto r = std::make_unique<Report>(receiptsForm());
    r->setDataSet(QStringLiteral("recicli"), recicli_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    return r;
}

} // namespace reports
