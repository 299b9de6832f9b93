/*
 * Builds two customer reports and their dialogs. Tdlgpenrep takes a period and a customer range
 * and reads the pending table between those codes and invoice dates, ordered by customer and then
 * date, so the customer group and its pending total break once per customer. Tdlgpenpedcli asks
 * for nothing: its query, fixed in the constructor, joins order lines to their headers for lines
 * in state 'N' and computes each line's outstanding units. Its prepareData only re-runs that
 * query, and its export writes the result through the table export dialog.
 */
#include "pendingdlgs.h"

#include "core/datamodule/datamodule.h"
#include "engine/query.h"
#include "fixedform.h"
#include "rangesources.h"
#include "reports/export/tableexport.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace reports {

namespace {

} // namespace

// Lists each pending invoice, grouped by Cliente with the code and name above and the group's
// Pendiente sum below; the grand total sums the same field, and both totals sit at the x of the
// last column.
ReportModel pendingForm()
{
    ReportModel m = fixedForm(QStringLiteral("Facturas pendientes de cobro"), QStringLiteral("pen"));
    addPageHeader(m);
    const QVector<double> xs =
        addColumns(m, {Column{QStringLiteral("Fecha"), QStringLiteral("Fechafra"), 18},
                       Column{QString(), QStringLiteral("Vto"), 18},
                       Column{QStringLiteral("Concepto"), QStringLiteral("Descripcion"), 45},
                       Column{QStringLiteral("Nº Factura"), QStringLiteral("Factura"), 16, {}, HAlign::Right},
                       Column{QString(), QStringLiteral("Serie"), 5},
                       Column{QString(), QStringLiteral("Nomcli"), 36},
                       Column{QStringLiteral("Import.Fra"), QStringLiteral("Total"), 22, kMoneyMask, HAlign::Right},
                       Column{QStringLiteral("Pendiente"), QStringLiteral("Pendiente"), 22, kMoneyMask, HAlign::Right}});
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("Cliente"),
             {bold(dataField(QStringLiteral("codgrupo"), 0, 15, QStringLiteral("Cliente"), QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 17, 80, QStringLiteral("Nomcli")))});
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {sumOf(QStringLiteral("gpendiente"), xs.last(), 22, QStringLiteral("Pendiente"))});
    addSummary(m, QStringLiteral("resumen"), {sumOf(QStringLiteral("spendiente"), xs.last(), 22, QStringLiteral("Pendiente"))});
    return m;
}

// Field names are lower case because they are the aliases from the constructor's SQL; no totals
// are drawn here, so the column positions are not kept.
ReportModel pendingOrdersForm()
{
    ReportModel m = fixedForm(QStringLiteral("Pedidos pendientes de servir a clientes"), QStringLiteral("fcli1"));
    Band &head = addPageHeader(m);
    for (Element &e : head.elements) {
        if (e.name == QLatin1String("lfecha"))
            e.text = QStringLiteral("Fecha :");
        if (e.name == QLatin1String("lpagina"))
            e.text = QStringLiteral("Pág. nº");
    }
    addColumns(m, {Column{QStringLiteral("Pedido"), QStringLiteral("pedido"), 15, {}, HAlign::Right},
                   Column{QStringLiteral("Fecha"), QStringLiteral("fecha"), 18},
                   Column{QStringLiteral("Ref"), QStringLiteral("ref"), 20},
                   Column{QStringLiteral("Concepto"), QStringLiteral("concepto"), 70},
                   Column{QStringLiteral("Cantidad"), QStringLiteral("cantidad"), 18, kUnitsMask, HAlign::Right},
                   Column{QStringLiteral("Servido"), QStringLiteral("servido"), 18, kUnitsMask, HAlign::Right},
                   Column{QStringLiteral("Pendiente"), QStringLiteral("pendiente"), 18, kUnitsMask, HAlign::Right}});
    // Groups on the cliente alias, which is also the query's first sort key, so each customer's
    // lines form one group.
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("cliente"),
             {bold(label(QStringLiteral("lgrupo"), 0, 15, QStringLiteral("Cliente"))),
              bold(dataField(QStringLiteral("codgrupo"), 15, 15, QStringLiteral("cliente"), QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 32, 80, QStringLiteral("nombre")))});
    return m;
}

// ================================================================ pending collections

Tdlgpenrep::Tdlgpenrep(QWidget *parent)
    : TReportDialog(QStringLiteral("Facturas pendientes de cobro"),
                    ReportDialogRules{QStringLiteral("No hay información"), true, PaperRule::Reread, true,
                                      RunRule::AlwaysPreview, false},
                    parent)
{
    setObjectName(QStringLiteral("dlgpenrep"));
    // The period is added before the customer range, so it comes first in the dialog.
    addPeriod();
    std::tie(mcli1, mcli2) = addRange(QStringLiteral("cliente"), QStringLiteral("mcli1"), QStringLiteral("mcli2"), customerSource());
    nameRangeControls(mcli1, QStringLiteral("bcli1"), QStringLiteral("lcli1"));
    nameRangeControls(mcli2, QStringLiteral("bcli2"), QStringLiteral("lcli2"));
    fillFirstLast(mcli1, mcli2);
    pen_ = std::make_unique<engine::Query>(core::dm1->database());
    pen_->setObjectName(QStringLiteral("pen"));
}

Tdlgpenrep::~Tdlgpenrep() = default;

// Applies the same checks as the delivery notes and returns nullptr on a missing period or an
// invalid customer code; e.g. customers 10 to 25 read only the rows whose Cliente lies from 10 to
// 25 and whose Fechafra falls in the period.
engine::DataSet *Tdlgpenrep::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    const QVariant c1 = mcli1->code(), c2 = mcli2->code();
    if (!c1.isValid() || !c2.isValid()) {
        tell(QStringLiteral("Cliente inexistente"));
        return nullptr;
    }
    pen_->close();
    // Sorting on Cliente first is what lets the form's group on Cliente break once per customer.
    pen_->setSql(QStringLiteral("select * from pendient where \"Cliente\" >= :c1 and \"Cliente\" <= :c2 "
                                "and \"Fechafra\" >= :f1 and \"Fechafra\" <= :f2 order by \"Cliente\", \"Fechafra\""));
    pen_->setParam(QStringLiteral("c1"), c1);
    pen_->setParam(QStringLiteral("c2"), c2);
    pen_->setParam(QStringLiteral("f1"), p->first);
    pen_->setParam(QStringLiteral("f2"), p->second);
    pen_->open();
    return pen_.get();
}

std::unique_ptr<Report> Tdlgpenrep::createReport()
{
    auto r = std::make_unique<Report>(pendingForm());
    // pen is the dataset name the form was built with, so the binding must use the same name.
    r->setDataSet(QStringLiteral("pen"), pen_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    return r;
}

// ================================================================ orders not served

Tdlgpenpedcli::Tdlgpenpedcli(QWidget *parent)
    : TReportDialog(QStringLiteral("Pedidos pendientes de servir a clientes"),
                    ReportDialogRules{QStringLiteral("No hay información"), true, PaperRule::Reread, true,
                                      RunRule::PerSetting, true},
                    parent)
{
    setObjectName(QStringLiteral("dlgpenpedcli"));
    // the list is always grouped by customer: the box would change nothing
    agrupar = new QCheckBox(QStringLiteral("Agrupar por cliente"), this);
    agrupar->setObjectName(QStringLiteral("agrupar"));
    agrupar->setChecked(true);
    agrupar->hide();
    body()->addWidget(new QLabel(QStringLiteral("Líneas de pedidos de clientes aún no servidas"), this));
    fcli1_ = std::make_unique<engine::Query>(core::dm1->database());
    fcli1_->setObjectName(QStringLiteral("fcli1"));
    fcli1_->addCalcField(QStringLiteral("pendiente"), engine::FieldType::Float, 0).displayFormat = kUnitsMask;
    // Outstanding units of each line are cantidad minus servido; e.g. 10 ordered and 4 served
    // gives 6.
    fcli1_->onCalcFields = [](engine::DataSet &ds) {
        ds.field(QStringLiteral("pendiente")).setValue(ds.field(QStringLiteral("cantidad")).asFloat()
                                                       - ds.field(QStringLiteral("servido")).asFloat());
    };
    // Set once here, with no parameters: every line whose Estado is 'N', joined to its order
    // header by Pedido and sorted by customer and then by order; the lower-case aliases are the
    // field names pendingOrdersForm reads.
    fcli1_->setSql(QStringLiteral(
        "select l.\"Pedido\" as pedido, l.\"Ref\" as ref, l.\"Concepto\" as concepto, l.\"Estado\" as estado, "
        "l.\"Cantidad\" as cantidad, l.\"Servido\" as servido, p.\"Pedido\" as pedido_1, p.\"Cliente\" as cliente, "
        "p.\"Nombre\" as nombre, p.\"Fecha\" as fecha from linped l, cabped p "
        "where l.\"Pedido\" = p.\"Pedido\" and l.\"Estado\" = 'N' order by p.\"Cliente\", l.\"Pedido\""));
}

Tdlgpenpedcli::~Tdlgpenpedcli() = default;

// Closes and reopens the query so that each run reads the current order lines.
engine::DataSet *Tdlgpenpedcli::prepareData()
{
    fcli1_->close();
    fcli1_->open();
    return fcli1_.get();
}

std::unique_ptr<Report> Tdlgpenpedcli::createReport()
{
    auto r = std::make_unique<Report>(pendingOrdersForm());
    r->setDataSet(QStringLiteral("fcli1"), fcli1_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    return r;
}

// Export passes the already-opened dataset to exportTableWithDialog, with the window title as its
// name, and returns that function's result.
bool Tdlgpenpedcli::exportPrepared(engine::DataSet *data) { return exportTableWithDialog(*data, windowTitle(), this); }

} // namespace reports
