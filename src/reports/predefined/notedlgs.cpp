/*
 * Lays out the sales and purchase delivery-note reports and runs the dialog that selects their
 * rows. The constructor builds the party range, the period, an exclusive invoiced, pending or all
 * choice, and a grouping box, plus a query whose calculated tbase adds up each note's three bases.
 * prepareData checks the period and the range, writes the SQL for the chosen table, filter and
 * order, keeps the dates and opens the query. createReport then binds that query as alb, prints
 * the kept dates and turns the party bands on only when grouping is checked, so it relies on
 * prepareData having run first.
 */
#include "notedlgs.h"

#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/query.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Adds the party header band grupo (caption, code, name), its footer pgrupo and the report
// summary, both footers summing tbase at x so the totals sit under the amount column; createReport
// toggles the two bands by these exact names, while the summary always prints.
void noteTotals(ReportModel &m, const QString &party, const QString &caption, const QString &footer, double x)
{
    addGroup(m, QStringLiteral("grupo"), party,
             {bold(label(QStringLiteral("lgrupo"), 0, 18, caption)),
              bold(dataField(QStringLiteral("codgrupo"), 18, 15, party, QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 35, 80, QStringLiteral("Nombre")))});
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {bold(label(QStringLiteral("lpgrupo"), 0, 40, footer)), sumOf(QStringLiteral("gtbase"), x, 24, QStringLiteral("tbase"))});
    addSummary(m, QStringLiteral("resumen"),
               {bold(label(QStringLiteral("ltotales"), 0, 40, QStringLiteral("Totales..."))),
                sumOf(QStringLiteral("stbase"), x, 24, QStringLiteral("tbase"))});
}

// Calculated-field hook for each row: adds Base1, Base2 and Base3 (e.g. 10.5 + 3.25 + 0 = 13.75)
// and stores the sum, passed through core::redondea with 2, in tbase.
void tbaseCalc(engine::DataSet &ds)
{
    double sum = 0;
    for (const char *f : {"Base1", "Base2", "Base3"})
        sum += ds.field(QString::fromLatin1(f)).asFloat();
    ds.field(QStringLiteral("tbase")).setValue(core::redondea(sum, 2));
}

} // namespace

ReportModel salesNotesForm()
{
    ReportModel m = fixedForm(QStringLiteral("Albaranes clientes"), QStringLiteral("alb"));
    Band &head = addPageHeader(m, true);
    // Renames only the header's date and page labels; every other header element keeps the text
    // addPageHeader gave it.
    for (Element &e : head.elements) {
        if (e.name == QLatin1String("lfecha"))
            e.text = QStringLiteral("Fecha :");
        if (e.name == QLatin1String("lpagina"))
            e.text = QStringLiteral("Pág. nº");
    }
    // addColumns gives back each column's x position in list order; the blank-headed Serief column
    // prints the invoice series just before the invoice number.
    const QVector<double> xs =
        addColumns(m, {Column{QStringLiteral("NºAlbarán"), QStringLiteral("Albaran"), 16, {}, HAlign::Right},
                       Column{QStringLiteral("Serie"), QStringLiteral("Serie"), 9},
                       Column{QStringLiteral("Fecha albarán"), QStringLiteral("Fecha"), 20},
                       Column{QString(), QStringLiteral("Nombre"), 50},
                       Column{QString(), QStringLiteral("Serief"), 5},
                       Column{QStringLiteral("Nº Factura"), QStringLiteral("Factura"), 16, {}, HAlign::Right},
                       Column{QStringLiteral("Fecha factura"), QStringLiteral("Fechafac"), 22},
                       Column{QStringLiteral("Importe"), QStringLiteral("tbase"), 24, kMoneyMask, HAlign::Right}});
    // xs.last() is the x of the tbase column, the last one listed, so the party and grand totals
    // line up under Importe.
    noteTotals(m, QStringLiteral("Cliente"), QStringLiteral("Cliente"), QStringLiteral("Total Cliente"), xs.last());
    return m;
}

ReportModel purchaseNotesForm()
{
    ReportModel m = fixedForm(QStringLiteral("Albaranes de Proveedores"), QStringLiteral("alb"));
    Band &head = addPageHeader(m, true);
    for (Element &e : head.elements) {
        if (e.name == QLatin1String("lfecha"))
            e.text = QStringLiteral("Fecha :");
        if (e.name == QLatin1String("lpagina"))
            e.text = QStringLiteral("Pág. nº");
    }
    const QVector<double> xs =
        addColumns(m, {Column{QStringLiteral("NºAlbarán"), QStringLiteral("Albaran"), 22},
                       Column{QStringLiteral("Fecha albarán"), QStringLiteral("Fecha"), 20},
                       Column{QString(), QStringLiteral("Nombre"), 55},
                       Column{QStringLiteral("Nº Factura"), QStringLiteral("Factura"), 22},
                       Column{QStringLiteral("Fecha factura"), QStringLiteral("Fechafac"), 22},
                       Column{QStringLiteral("Importe"), QStringLiteral("tbase"), 24, kMoneyMask, HAlign::Right}});
    noteTotals(m, QStringLiteral("Proveedor"), QStringLiteral("Proveedor"), QStringLiteral("Total proveedor"), xs.last());
    return m;
}

TNotesDialog::TNotesDialog(NotesOf of, QWidget *parent)
    : TReportDialog(of == NotesOf::Members ? QStringLiteral("Albaranes-Clientes") : QStringLiteral("Albaranes-Proveedores"),
                    ReportDialogRules{QStringLiteral(" No existe información según criterio de selección "), false,
                                      PaperRule::RereadWhenShown, false, RunRule::AlwaysPreview, false},
                    parent),
      of_(of)
{
    const bool members = of == NotesOf::Members;
    setObjectName(members ? QStringLiteral("dlgalbacli") : QStringLiteral("dlgalbapro"));
    // The range covers the party code; members pick from the member source and suppliers from the
    // supplier source, each bringing its own table, picker and lookup.
    std::tie(mcliente, mcliente1) =
        addRange(members ? QStringLiteral("cliente") : QStringLiteral("proveedor"), QStringLiteral("mcliente"),
                 QStringLiteral("mcliente1"), members ? memberSource() : supplierSource());
    nameRangeControls(mcliente, QStringLiteral("primero"), QStringLiteral("lmcliente"));
    nameRangeControls(mcliente1, QStringLiteral("ultimo"), QStringLiteral("lmcliente1"));
    addPeriod();
    auto *box = new QGroupBox(QStringLiteral(" Tipo "), this);
    box->setObjectName(QStringLiteral("tipos"));
    auto *row = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    // All three buttons share one QButtonGroup, so only one can be checked at a time; each pointer
    // is written straight into its public member through b.
    for (auto [b, text] : {std::pair{&facturado, "Facturado"}, std::pair{&pendiente, "Pendiente"}, std::pair{&todos, "Todos"}}) {
        *b = new QRadioButton(QString::fromLatin1(text), box);
        group->addButton(*b);
        row->addWidget(*b);
    }
    // All is the starting choice, and kind() also falls back to it when neither of the other two
    // is checked.
    todos->setChecked(true);
    body()->addWidget(box);
    agrupar = new QCheckBox(members ? QStringLiteral("Agrupar por cliente") : QStringLiteral("Agrupar por proveedor"), this);
    agrupar->setObjectName(QStringLiteral("agrupar"));
    body()->addWidget(agrupar);
    fillFirstLast(mcliente, mcliente1);
    alb_ = std::make_unique<engine::Query>(core::dm1->database());
    alb_->setObjectName(QStringLiteral("alb"));
    // tbase exists only as this calculated field, filled for each row by tbaseCalc; the Importe
    // column and both sums read it.
    alb_->addCalcField(QStringLiteral("tbase"), engine::FieldType::Float, 0).displayFormat = kMoneyMask;
    alb_->onCalcFields = tbaseCalc;
}

TNotesDialog::~TNotesDialog() = default;

NoteKind TNotesDialog::kind() const
{
    return facturado->isChecked() ? NoteKind::Invoiced : pendiente->isChecked() ? NoteKind::Pending : NoteKind::All;
}

// Returns nullptr, leaving the query and the kept dates untouched, when the period is missing or
// either party code is invalid; otherwise it returns the open query.
engine::DataSet *TNotesDialog::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    const QVariant c1 = mcliente->code(), c2 = mcliente1->code();
    if (!c1.isValid() || !c2.isValid()) {
        tell(of_ == NotesOf::Members ? QStringLiteral("Cliente inexistente") : QStringLiteral("Proveedor inexistente"));
        return nullptr;
    }
    // Kept only after both checks pass, since createReport prints them as the report's from and to
    // captions.
    from_ = p->first;
    to_ = p->second;
    const bool members = of_ == NotesOf::Members;
    const QString table = members ? QStringLiteral("cabalb") : QStringLiteral("cabcom");
    const QString party = members ? QStringLiteral("\"Cliente\"") : QStringLiteral("\"Proveedor\"");
    QString invoiced;
    // a sales note names its invoice by number (0 or blank: not invoiced); a purchase
    // note by the supplier's text (blank or "0": not invoiced)
    if (kind() == NoteKind::Invoiced)
        invoiced = members ? QStringLiteral(" and \"Factura\" > 0")
                           : QStringLiteral(" and \"Factura\" is not null and \"Factura\" <> '' and \"Factura\" <> '0'");
    else if (kind() == NoteKind::Pending)
        invoiced = members ? QStringLiteral(" and (\"Factura\" = 0 or \"Factura\" is null)")
                           : QStringLiteral(" and (\"Factura\" is null or \"Factura\" = '' or \"Factura\" = '0')");
    // Grouping sorts by party first, so each party's notes are adjacent and the group bands break
    // once per party; otherwise the order is by date, with the sales series and number breaking
    // ties.
    QString order;
    if (agrupar->isChecked())
        order = party + QStringLiteral(", \"Fecha\"");
    else
        order = members ? QStringLiteral("\"Fecha\", \"Serie\", \"Albaran\"") : QStringLiteral("\"Fecha\", \"Albaran\"");
    // Closed before the text and parameters change, so the next open runs the new query; e.g.
    // members, Invoiced, not grouped gives select * from cabalb where "Cliente" >= :c1 and
    // "Cliente" <= :c2 and "Fecha" >= :f1 and "Fecha" <= :f2 and "Factura" > 0 order by "Fecha",
    // "Serie", "Albaran".
    alb_->close();
    alb_->setSql(QStringLiteral("select * from %1 where %2 >= :c1 and %2 <= :c2 and \"Fecha\" >= :f1 and \"Fecha\" <= :f2%3 "
                                "order by %4")
                     .arg(table, party, invoiced, order));
    alb_->setParam(QStringLiteral("c1"), c1);
    alb_->setParam(QStringLiteral("c2"), c2);
    alb_->setParam(QStringLiteral("f1"), from_);
    alb_->setParam(QStringLiteral("f2"), to_);
    alb_->open();
    return alb_.get();
}

std::unique_ptr<Report> TNotesDialog::createReport()
{
    auto r = std::make_unique<Report>(of_ == NotesOf::Members ? salesNotesForm() : purchaseNotesForm());
    r->setDataSet(QStringLiteral("alb"), alb_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    r->setCaption(QStringLiteral("ldesde"), from_.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lhasta"), to_.toString(QStringLiteral("dd/MM/yyyy")));
    // Both party bands follow the box; without grouping, only the detail rows and the grand total
    // print.
    r->setEnabled(QStringLiteral("grupo"), agrupar->isChecked());
    r->setEnabled(QStringLiteral("pgrupo"), agrupar->isChecked());
    return r;
}

} // namespace reports
