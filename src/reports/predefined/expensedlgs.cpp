/*
 * Builds the supplier-invoice and expense-group registers from one fraprov query. TExpenseDialog's
 * ExpenseBy value picks the party: a supplier code or an expense group. The same choice sets the
 * SQL's range column, its sort order and which form createReport builds. prepareData must run
 * first, because it checks the period and the two range codes, stores the period for the page
 * header captions and opens the query. Both forms share addTotals for their group, footer and
 * summary bands. Both also name their party columns codcli and nomcli, so one set of switches
 * hides them when rows are grouped.
 */
#include "expensedlgs.h"

#include "core/datamodule/datamodule.h"
#include "engine/query.h"
#include "engine/table.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace reports {

namespace {

// Mask for the VAT and surcharge rates printed under the band titles of the supplier form.
const QString kRate = QStringLiteral("0.##");

// The columns of every entry, the stored supplier name left for the looked-up one.
const char *kColumns = "\"PROVEEDOR\", \"FACTURA\", \"FECHA\", \"Serie\", \"Vto\", \"Pagada\", \"Auto\", \"Grupo\", "
                       "\"Nomgrupo\", \"Iv\", \"Conta\", \"Base1\", \"Base2\", \"Base3\", \"Cuotai1\", \"Cuotai2\", "
                       "\"Cuotai3\", \"Cuotar1\", \"Cuotar2\", \"Cuotar3\", \"Iva1\", \"Iva2\", \"Iva3\", \"Re1\", "
                       "\"Re2\", \"Re3\", \"Baseexe\", \"Retencion\", \"Fpago\", \"Des\"";

// The group on the party and its footer; the summary; each with the sums of `fields` at `xs`.
void addTotals(ReportModel &m, const QString &groupField, const QString &caption, const QString &nameField,
               const QString &footerCaption, const QStringList &fields, const QVector<double> &xs, double width)
{
    // The band and element names are fixed (grupo, pgrupo, resumen), and createReport switches
    // grupo and pgrupo by those names. The party code is right-aligned in 15 mm ending at 35 mm,
    // and the party name starts 2 mm after it.
    addGroup(m, QStringLiteral("grupo"), groupField,
             {bold(label(QStringLiteral("lgrupo"), 0, 20, caption)),
              bold(dataField(QStringLiteral("codgrupo"), 20, 15, groupField, QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 37, 80, nameField))});
    QVector<Element> footer{bold(label(QStringLiteral("lpgrupo"), 0, 40, footerCaption))};
    QVector<Element> summary{bold(label(QStringLiteral("ltotales"), 0, 40, QStringLiteral("Totales...")))};
    // xs must line up with fields, one left edge per sum: xs[i] places both the group sum and the
    // grand sum under the column of fields[i]. For example, Cuotai1 gives gcuotai1 in the footer
    // and scuotai1 in the summary.
    for (int i = 0; i < fields.size(); ++i) {
        footer << sumOf(QStringLiteral("g") + fields[i].toLower(), xs[i], width, fields[i]);
        summary << sumOf(QStringLiteral("s") + fields[i].toLower(), xs[i], width, fields[i]);
    }
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"), footer);
    addSummary(m, QStringLiteral("resumen"), summary);
}

} // namespace

ReportModel supplierInvoicesForm()
{
    ReportModel m = fixedForm(QStringLiteral("Facturas de proveedores"), QStringLiteral("fpro"), Orientation::Landscape);
    addPageHeader(m, true);
    const double w = 17;
    const auto money = [w](const char *title, const char *field) {
        return Column{QString::fromUtf8(title), QString::fromLatin1(field), w, kMoneyMask, HAlign::Right};
    };
    QVector<Column> cols{Column{QStringLiteral("Nº Factura"), QStringLiteral("FACTURA"), 18, {}, HAlign::Left, QStringLiteral("factura")},
                         Column{QString(), QStringLiteral("Serie"), 4},
                         Column{QStringLiteral("Fecha"), QStringLiteral("FECHA"), 17, {}, HAlign::Left, QStringLiteral("fecha")},
                         Column{QStringLiteral("Proveedor"), QStringLiteral("PROVEEDOR"), 10, {}, HAlign::Right, QStringLiteral("codcli")},
                         Column{QString(), QStringLiteral("Nompro"), 38, {}, HAlign::Left, QStringLiteral("nomcli")}};
    // Each of the three VAT bands adds base, VAT and surcharge columns. After the five party
    // columns (0 to 4), the money columns are therefore 5 to 13 and Total is 14.
    for (int b = 1; b <= 3; ++b) {
        cols << money("Base.Imp.", b == 1 ? "Base1" : b == 2 ? "base2" : "base3")
             << money("Iva", QStringLiteral("Cuotai%1").arg(b).toLatin1().constData())
             << money("Re", QStringLiteral("Cuotar%1").arg(b).toLatin1().constData());
    }
    cols << money("Total", "totalfra");
    const QVector<double> xs = addColumns(m, cols);
    // each band's titles carry the rates of the row current when the header prints
    Band *header = m.findBand(QStringLiteral("cabecera"));
    // The header grows from 6 to 9 mm to hold a second line at y 4.5, under titles that sit at y
    // 0.5 and are 4.5 mm high.
    header->height = 9;
    for (int b = 1; b <= 3; ++b) {
        // iva is the index of each band's VAT column, giving 6, 9 and 12 for bands 1 to 3. Its
        // surcharge column follows at iva + 1, so each rate sits under its own title.
        const int iva = 5 + (b - 1) * 3 + 1;
        header->elements << dataField(QStringLiteral("tiva%1").arg(b), xs[iva], w, QStringLiteral("Iva%1").arg(b), kRate, HAlign::Right);
        header->elements << dataField(QStringLiteral("tre%1").arg(b), xs[iva + 1], w, QStringLiteral("Re%1").arg(b), kRate, HAlign::Right);
        // dataField puts every element at y 0.5; the two just appended (the VAT rate, then the
        // surcharge rate) are moved down to the second line.
        header->elements[header->elements.size() - 2].y = 4.5;
        header->elements.last().y = 4.5;
    }
    QStringList sums{QStringLiteral("Base1"), QStringLiteral("Cuotai1"), QStringLiteral("Cuotar1"), QStringLiteral("Base2"),
                     QStringLiteral("Cuotai2"), QStringLiteral("Cuotar2"), QStringLiteral("Base3"), QStringLiteral("Cuotai3"),
                     QStringLiteral("Cuotar3"), QStringLiteral("totalfra")};
    // xs.mid(5) skips the five party columns, so its first edge is Base1's, matching the first
    // entry of sums. All the sums use the money width w.
    addTotals(m, QStringLiteral("PROVEEDOR"), QStringLiteral("Proveedor"), QStringLiteral("Nompro"),
              QStringLiteral("Total Proveedor"), sums, xs.mid(5), w);
    return m;
}

ReportModel expenseGroupsForm()
{
    ReportModel m = fixedForm(QStringLiteral("Registro de gastos"), QStringLiteral("fpro"), Orientation::Landscape);
    addPageHeader(m, true);
    const double w = 22;
    const auto money = [w](const char *title, const char *field) {
        return Column{QString::fromUtf8(title), QString::fromLatin1(field), w, kMoneyMask, HAlign::Right};
    };
    // The group code and name columns take the names codcli and nomcli, like the supplier form's
    // party columns, so createReport hides the party in either form the same way.
    QVector<Column> cols{Column{QStringLiteral("Nº Factura"), QStringLiteral("FACTURA"), 18, {}, HAlign::Left, QStringLiteral("factura")},
                         Column{QString(), QStringLiteral("Serie"), 4},
                         Column{QStringLiteral("Fecha"), QStringLiteral("FECHA"), 17, {}, HAlign::Left, QStringLiteral("fecha")},
                         Column{QStringLiteral("Grupo de gasto"), QStringLiteral("Grupo"), 10, {}, HAlign::Right, QStringLiteral("codcli")},
                         Column{QString(), QStringLiteral("Nomgrupo"), 35, {}, HAlign::Left, QStringLiteral("nomcli")},
                         Column{QString(), QStringLiteral("Des"), 35},
                         money("Base Imponible", "totb"),
                         money("Base Exenta", "Baseexe"),
                         money("Cuota Iva", "toti"),
                         money("Cuota Re", "totr"),
                         money("Retención", "iretencion"),
                         money("Total", "totalfra")};
    const QVector<double> xs = addColumns(m, cols);
    // xs.mid(6) skips the six text columns, so the sums start under totb.
    addTotals(m, QStringLiteral("Grupo"), QStringLiteral("Grupo"), QStringLiteral("Nomgrupo"), QStringLiteral("Total Grupo"),
              {QStringLiteral("totb"), QStringLiteral("Baseexe"), QStringLiteral("toti"), QStringLiteral("totr"),
               QStringLiteral("iretencion"), QStringLiteral("totalfra")},
              xs.mid(6), w);
    return m;
}

TExpenseDialog::TExpenseDialog(ExpenseBy by, QWidget *parent)
    : TReportDialog(by == ExpenseBy::Supplier ? QStringLiteral("Facturas de proveedores") : QStringLiteral("Gastos por grupos"),
                    // the wait window stays behind the preview until the preview is closed
                    ReportDialogRules{QStringLiteral("No hay información"), false, PaperRule::Designed, false,
                                      RunRule::AlwaysPreview, false, false, true},
                    parent),
      by_(by)
{
    setObjectName(by == ExpenseBy::Supplier ? QStringLiteral("provfras") : QStringLiteral("grupfrasdlg"));
    addPeriod();
    const bool supplier = by == ExpenseBy::Supplier;
    // Supplier mode ranges over supplier codes and group mode over expense groups; either pair
    // feeds the :cli1 and :cli2 bounds of the one query.
    std::tie(mcli1, mcli2) = addRange(supplier ? QStringLiteral("proveedor") : QStringLiteral("grupo"), QStringLiteral("mcli1"),
                                      QStringLiteral("mcli2"), supplier ? supplierSource() : expenseGroupSource());
    nameRangeControls(mcli1, QStringLiteral("bcli1"), QStringLiteral("lcli1"));
    nameRangeControls(mcli2, QStringLiteral("bcli2"), QStringLiteral("lcli2"));
    agrupar = new QCheckBox(supplier ? QStringLiteral("Agrupar por proveedor") : QStringLiteral("Agrupar por grupo"), this);
    agrupar->setObjectName(QStringLiteral("agrupar"));
    body()->addWidget(agrupar);
    fillFirstLast(mcli1, mcli2);

    fpro_ = std::make_unique<engine::Query>(core::dm1->database());
    fpro_->setObjectName(QStringLiteral("fpro"));
    // the totals of the register; the supplier's name from the suppliers
    core::dm1->addModuleFields(*fpro_, QStringLiteral("fpro"));
    // Nompro takes NOMBRE from the proveedo.DB row whose CODIGO equals the entry's PROVEEDOR, as a
    // 35-character string. The query carries it in both modes.
    fpro_->addLookupField(QStringLiteral("Nompro"), engine::FieldType::String, 35, {QStringLiteral("PROVEEDOR")},
                          QStringLiteral("proveedo.DB"), {QStringLiteral("CODIGO")}, QStringLiteral("NOMBRE"));
}

TExpenseDialog::~TExpenseDialog() = default;

engine::DataSet *TExpenseDialog::prepareData()
{
    const auto p = period();
    // Without a valid period, nothing is opened and nullptr is returned with no message of this
    // method's own, unlike the range check below.
    if (!p)
        return nullptr;
    const QVariant c1 = mcli1->code(), c2 = mcli2->code();
    if (!c1.isValid() || !c2.isValid()) {
        tell(by_ == ExpenseBy::Supplier ? QStringLiteral("Proveedor inexistente") : QStringLiteral("Grupo inexistente"));
        return nullptr;
    }
    // The period is kept for createReport, which prints it in the page header; this is why
    // prepareData has to run before createReport.
    from_ = p->first;
    to_ = p->second;
    // The party column is both the range column and, when grouping, the first sort key. For
    // example, grouped supplier mode sorts by "PROVEEDOR", "FECHA", so each supplier's invoices
    // form one date-ordered run and the group band breaks once per supplier.
    const QString party = by_ == ExpenseBy::Supplier ? QStringLiteral("\"PROVEEDOR\"") : QStringLiteral("\"Grupo\"");
    fpro_->close();
    fpro_->setSql(QStringLiteral("select %1 from fraprov where \"FECHA\" >= :fecha1 and \"FECHA\" <= :fecha2 "
                                 "and %2 >= :cli1 and %2 <= :cli2 order by %3")
                      .arg(QLatin1String(kColumns), party,
                           agrupar->isChecked() ? party + QStringLiteral(", \"FECHA\"") : QStringLiteral("\"FECHA\"")));
    fpro_->setParam(QStringLiteral("fecha1"), from_);
    fpro_->setParam(QStringLiteral("fecha2"), to_);
    fpro_->setParam(QStringLiteral("cli1"), c1);
    fpro_->setParam(QStringLiteral("cli2"), c2);
    fpro_->open();
    return fpro_.get();
}

std::unique_ptr<Report> TExpenseDialog::createReport()
{
    auto r = std::make_unique<Report>(by_ == ExpenseBy::Supplier ? supplierInvoicesForm() : expenseGroupsForm());
    r->setDataSet(QStringLiteral("fpro"), fpro_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    // ldesde and lhasta are the bold value labels of the page header's period line, filled as
    // dd/MM/yyyy.
    r->setCaption(QStringLiteral("ldesde"), from_.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lhasta"), to_.toString(QStringLiteral("dd/MM/yyyy")));
    // grouped: the party heads its rows and the lines leave it out
    const bool grouped = agrupar->isChecked();
    // The summary is not switched, so the grand totals print whether or not rows are grouped.
    r->setEnabled(QStringLiteral("grupo"), grouped);
    r->setEnabled(QStringLiteral("pgrupo"), grouped);
    r->setEnabled(QStringLiteral("codcli"), !grouped);
    r->setEnabled(QStringLiteral("nomcli"), !grouped);
    return r;
}

} // namespace reports
