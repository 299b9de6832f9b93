/*
 * Builds the two sales-invoice reports and the dialogs that run them. Tdlgfactcli asks for a
 * member range, a period, a series and whether to group by member, and fills the fcli1 query in
 * prepareData. As that query is read, invoiceListCalcFields works out each row's VAT, surcharge
 * and total, and createReport lays invoiceListForm over the query. Tdlgfraclirep lists the series
 * C invoices of a period. Its createReport binds counterInvoicesForm to the query and the
 * delivery-note tables, and adds print callbacks that carry the invoice, member and grand totals
 * in invoice_, customer_ and grand_. In both dialogs createReport uses the dates and query that
 * prepareData set, so prepareData must run first.
 */
#include "invoicedlgs.h"

#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/query.h"
#include "engine/table.h"
#include "engine/values.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace reports {

namespace {

// Mask for the VAT and surcharge rate fields placed in the list's column header. The amounts use
// kMoneyMask instead.
const QString kRate = QStringLiteral("0.##");

// A null or invalid value counts as 0, so an empty band adds nothing. A value that does not
// convert throws std::invalid_argument, which both callers catch: the list gives up on the rest of
// the row, and the counter-sale total drops that band's VAT.
double number(engine::DataSet &ds, const QString &field)
{
    const QVariant v = ds.field(field).value();
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("not a number");
    return d;
}

// Every amount the counter-sale callbacks print goes through the same kMoneyMask as the money
// columns, so totals line up with the amounts above them.
QString money(double v) { return engine::formatNumber(v, kMoneyMask); }

} // namespace

void invoiceListCalcFields(engine::DataSet &ds)
{
    const QString type = ds.field(QStringLiteral("cliiva")).asString();
    // Holds, in the order they are written, the calculated fields not yet set. Each write is
    // followed by removeFirst, so the catch clears only the fields left over.
    QStringList pending{QStringLiteral("tbase"), QStringLiteral("iiva1"), QStringLiteral("iiva2"), QStringLiteral("iiva3"),
                        QStringLiteral("ire1"), QStringLiteral("ire2"), QStringLiteral("ire3"), QStringLiteral("total")};
    try {
        // VAT and surcharge start at 0, so an exempt member, or any member not of type R, writes
        // zeros rather than garbage.
        double base[3], iva[3] = {0, 0, 0}, re[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            base[k] = number(ds, QStringLiteral("base%1").arg(k + 1));
        // The total base is written first, before any rate is read, so a bad rate still leaves a
        // correct tbase.
        const double tbase = base[0] + base[1] + base[2];
        ds.field(QStringLiteral("tbase")).setValue(tbase);
        pending.removeFirst();
        for (int k = 0; k < 3; ++k) {
            // Any type but E gets VAT, an empty type included. Example: base1 = 100 and iva1 = 21
            // give iiva1 = 21.00, rounded to cents.
            if (type != QLatin1String("E"))
                iva[k] = core::redondea(base[k] * number(ds, QStringLiteral("iva%1").arg(k + 1)) / 100.0, 2);
            ds.field(QStringLiteral("iiva%1").arg(k + 1)).setValue(iva[k]);
            pending.removeFirst();
        }
        for (int k = 0; k < 3; ++k) {
            // Only type R adds a surcharge; every other type writes 0. Example: base1 = 100 and
            // re1 = 5.2 give ire1 = 5.20.
            if (type == QLatin1String("R"))
                re[k] = core::redondea(base[k] * number(ds, QStringLiteral("re%1").arg(k + 1)) / 100.0, 2);
            ds.field(QStringLiteral("ire%1").arg(k + 1)).setValue(re[k]);
            pending.removeFirst();
        }
        // Following the examples above, a type R member with only band 1 filled gets 100 + 21 +
        // 5.2 = 126.20.
        ds.field(QStringLiteral("total")).setValue(tbase + iva[0] + iva[1] + iva[2] + re[0] + re[1] + re[2]);
    } catch (const std::exception &) {
        // a row that cannot be worked out leaves the fields not yet set empty
        for (const QString &f : pending)
            ds.field(f).clear();
    }
}

ReportModel invoiceListForm()
{
    // The form reads the data set named fcli1, which createReport binds to the dialog's query of
    // that name.
    ReportModel m = fixedForm(QStringLiteral("Facturas de clientes"), QStringLiteral("fcli1"), Orientation::Landscape);
    addPageHeader(m, true);
    // Every amount column is 17 wide, and the rate fields and the sums reuse w so that they sit
    // exactly under their columns.
    const double w = 17;
    const auto amount = [w](const char *title, const QString &field) {
        return Column{QString::fromUtf8(title), field, w, kMoneyMask, HAlign::Right};
    };
    // The first five columns identify the invoice, so the amounts start at index 5. The header
    // rates and the sums below both count on that. The last argument names the element that
    // createReport switches off when the list is grouped.
    QVector<Column> cols{Column{QStringLiteral("Nº Factura"), QStringLiteral("factura"), 20, {}, HAlign::Right},
                         Column{QStringLiteral("Fecha"), QStringLiteral("fecha"), 17},
                         Column{QString(), QStringLiteral("serie"), 4},
                         Column{QStringLiteral("Cliente"), QStringLiteral("cliente"), 10, {}, HAlign::Right, QStringLiteral("codcli")},
                         Column{QString(), QStringLiteral("nombre"), 36, {}, HAlign::Left, QStringLiteral("nomcli")}};
    // Three bands each add Base, Iva and R.e. columns, so cols ends with 5 + 9 + 1 = 15 entries.
    for (int b = 1; b <= 3; ++b)
        cols << amount("Base.Imp.", QStringLiteral("base%1").arg(b)) << amount("Iva", QStringLiteral("iiva%1").arg(b))
             << amount("R.e.", QStringLiteral("ire%1").arg(b));
    cols << amount("Total", QStringLiteral("total"));
    const QVector<double> xs = addColumns(m, cols);
    Band *header = m.findBand(QStringLiteral("cabecera"));
    // A height of 9 gives the header a second line at y 4.5, where the rates print under the
    // titles.
    header->height = 9;
    for (int b = 1; b <= 3; ++b) {
        // Index of the band's Iva column: b = 1 gives 6 (iiva1), b = 2 gives 9 (iiva2), b = 3
        // gives 12. iva + 1 is the R.e. column of the same band.
        const int iva = 5 + (b - 1) * 3 + 1;
        Element v = dataField(QStringLiteral("tiva%1").arg(b), xs[iva], w, QStringLiteral("iva%1").arg(b), kRate, HAlign::Right);
        Element r = dataField(QStringLiteral("tre%1").arg(b), xs[iva + 1], w, QStringLiteral("re%1").arg(b), kRate, HAlign::Right);
        v.y = r.y = 4.5;
        header->elements << v << r;
    }
    // Breaks on cliente and prints the member's code and name in bold. createReport shows it only
    // when grouping is asked for, and the query is then ordered by member.
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("cliente"),
             {bold(label(QStringLiteral("lgrupo"), 0, 15, QStringLiteral("Cliente"))),
              bold(dataField(QStringLiteral("codgrupo"), 15, 15, QStringLiteral("cliente"), QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 32, 80, QStringLiteral("nombre")))});
    QVector<Element> footer{bold(label(QStringLiteral("lpgrupo"), 0, 40, QStringLiteral("Total Cliente")))};
    QVector<Element> summary{bold(label(QStringLiteral("ltotales"), 0, 40, QStringLiteral("Totales...")))};
    // From index 5 on every column is an amount. Each base, VAT, surcharge and the total get a
    // member subtotal (prefix g) and a grand total (prefix s) at the column's own x.
    for (int i = 5; i < cols.size(); ++i) {
        footer << sumOf(QStringLiteral("g") + cols[i].field, xs[i], w, cols[i].field);
        summary << sumOf(QStringLiteral("s") + cols[i].field, xs[i], w, cols[i].field);
    }
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"), footer);
    addSummary(m, QStringLiteral("resumen"), summary);
    return m;
}

ReportModel counterInvoicesForm()
{
    // The form reads the data set named querysql, the object name of Tdlgfraclirep's query.
    ReportModel m = fixedForm(QStringLiteral("Facturas de ventas contado"), QStringLiteral("querysql"));
    Band &head = addPageHeader(m, true);
    // Only the captions of the date and page labels change; their positions stay as addPageHeader
    // made them.
    for (Element &e : head.elements) {
        if (e.name == QLatin1String("lfecha"))
            e.text = QStringLiteral("Fecha :");
        if (e.name == QLatin1String("lpagina"))
            e.text = QStringLiteral("Pág. nº");
    }
    // The Importe column has no field. Its element is named importe so that a print callback can
    // find it.
    const QVector<double> xs = addColumns(m, {Column{QStringLiteral("Serie"), QStringLiteral("serie"), 12},
                   Column{QStringLiteral("Fecha factura"), QStringLiteral("fecha"), 25},
                   Column{QStringLiteral("Nº Factura"), QStringLiteral("factura"), 20, {}, HAlign::Right},
                   Column{QString(), QStringLiteral("nombre"), 80},
                   Column{QStringLiteral("Importe"), QString(), 30, {}, HAlign::Right, QStringLiteral("importe")}});
    Element *importe = m.findElement(QStringLiteral("importe"));
    // As plain text, the element prints whatever the importe callback of Tdlgfraclirep puts in its
    // text.
    importe->kind = ElementKind::Text;
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("cliente"),
             {bold(label(QStringLiteral("lgrupo"), 0, 15, QStringLiteral("Cliente"))),
              bold(dataField(QStringLiteral("codgrupo"), 15, 15, QStringLiteral("cliente"), QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 32, 80, QStringLiteral("nombre")))});
    // tcliente sits under the Importe column (xs[4]) and gets its text from a callback, like
    // tgeneral in the summary.
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {bold(label(QStringLiteral("lpgrupo"), 0, 40, QStringLiteral("Total Cliente"))),
                    bold(label(QStringLiteral("tcliente"), xs[4], 30, QString(), false, HAlign::Right))});
    // the delivery notes of each invoice (nothing of them printed) and their lines
    Band alb;
    alb.name = QStringLiteral("alb");
    alb.type = BandType::SubDetail;
    alb.parent = QStringLiteral("detalle");
    alb.dataSet = QStringLiteral("alb");
    // Almost no height, so a delivery note takes up no real room and only its lines show.
    alb.height = 0.5;
    Band lalb;
    lalb.name = QStringLiteral("lalb");
    lalb.type = BandType::SubDetail;
    lalb.parent = QStringLiteral("alb");
    lalb.dataSet = QStringLiteral("lalb");
    lalb.height = 4.5;
    // Each line element reads the lalb data set in a 7-point font, smaller than the invoice row
    // above it.
    const auto line = [](const char *name, double x, double w, const char *field, const QString &mask = QString(),
                         HAlign a = HAlign::Left) {
        Element e = dataField(QString::fromLatin1(name), x, w, QString::fromLatin1(field), mask, a, QStringLiteral("lalb"));
        e.font.size = 7;
        return e;
    };
    lalb.elements << line("lalbaran", 12, 15, "Albaran", QString(), HAlign::Right) << line("lref", 29, 25, "Ref")
                  << line("lconcepto", 56, 60, "Concepto") << line("lcantidad", 117, 15, "Cantidad", kUnitsMask, HAlign::Right)
                  << line("lprecio", 133, 18, "Precio", kMoneyMask, HAlign::Right) << line("ldto", 152, 10, "Dto", QStringLiteral("00.00"), HAlign::Right)
                  << line("limporte", 163, 28, "importe", kMoneyMask, HAlign::Right);
    // Both bands go just after detalle, alb before lalb, so each invoice is followed by its
    // delivery notes and each note by its lines.
    const int at = m.bands.indexOf(*m.findBand(QStringLiteral("detalle"))) + 1;
    m.bands.insert(at, alb);
    m.bands.insert(at + 1, lalb);
    // tgeneral sits under Importe like tcliente and shows the sum of the member totals.
    addSummary(m, QStringLiteral("resumen"),
               {bold(label(QStringLiteral("ltotales"), 0, 40, QStringLiteral("Totales..."))),
                bold(label(QStringLiteral("tgeneral"), xs[4], 30, QString(), false, HAlign::Right))});
    return m;
}

// ================================================================ invoices A, B or all

Tdlgfactcli::Tdlgfactcli(QWidget *parent)
    : TReportDialog(QStringLiteral("Facturas-Clientes"),
                    ReportDialogRules{QStringLiteral("No hay información"), false, PaperRule::Reread, true,
                                      RunRule::AlwaysPreview, true},
                    parent)
{
    setObjectName(QStringLiteral("dlgfactcli"));
    // Two range fields over the cliente column. Their codes bound the query in prepareData.
    std::tie(mpro, mpro1) = addRange(QStringLiteral("cliente"), QStringLiteral("mpro"), QStringLiteral("mpro1"), memberSource());
    nameRangeControls(mpro, QStringLiteral("primero"), QStringLiteral("lmpro"));
    nameRangeControls(mpro1, QStringLiteral("ultimo"), QStringLiteral("lmpro1"));
    addPeriod();
    auto *box = new QGroupBox(QStringLiteral(" Serie "), this);
    box->setObjectName(QStringLiteral("serie"));
    auto *row = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    // The three buttons share one exclusive QButtonGroup, so only one series is checked at a time.
    // A is checked at the start.
    for (auto [b, text] : {std::pair{&serieA, "A"}, std::pair{&serieB, "B"}, std::pair{&serieTodas, "Todas"}}) {
        *b = new QRadioButton(QString::fromLatin1(text), box);
        group->addButton(*b);
        row->addWidget(*b);
    }
    serieA->setChecked(true);
    body()->addWidget(box);
    agrupar = new QCheckBox(QStringLiteral("Agrupar por cliente"), this);
    agrupar->setObjectName(QStringLiteral("agrupar"));
    body()->addWidget(agrupar);
    fillFirstLast(mpro, mpro1);

    // The query is built once per dialog. Each run closes it and replaces its SQL and parameters.
    fcli1_ = std::make_unique<engine::Query>(core::dm1->database());
    fcli1_->setObjectName(QStringLiteral("fcli1"));
    // Looks up the member's one-letter Iva type in alumnos.db by matching cliente with Codigo.
    // invoiceListCalcFields reads this value as cliiva.
    fcli1_->addLookupField(QStringLiteral("cliiva"), engine::FieldType::String, 1, {QStringLiteral("cliente")},
                           QStringLiteral("alumnos.db"), {QStringLiteral("Codigo")}, QStringLiteral("Iva"));
    // These eight names match the pending list of invoiceListCalcFields, which fills them for
    // every row.
    for (const char *f : {"tbase", "iiva1", "iiva2", "iiva3", "ire1", "ire2", "ire3", "total"})
        fcli1_->addCalcField(QString::fromLatin1(f), engine::FieldType::Float, 0).displayFormat = kMoneyMask;
    fcli1_->onCalcFields = invoiceListCalcFields;
}

Tdlgfactcli::~Tdlgfactcli() = default;

engine::DataSet *Tdlgfactcli::prepareData()
{
    const auto p = period();
    // Without a period nothing is queried, and the null data set tells the caller there is nothing
    // to run.
    if (!p)
        return nullptr;
    // Both ends of the member range must give a valid code before the query is built.
    const QVariant c1 = mpro->code(), c2 = mpro1->code();
    if (!c1.isValid() || !c2.isValid()) {
        tell(QStringLiteral("Cliente inexistente"));
        return nullptr;
    }
    // The dates are kept because createReport prints them as the page header's from and to
    // captions.
    from_ = p->first;
    to_ = p->second;
    const bool all = serieTodas->isChecked();
    // The query is closed before its SQL and parameters change.
    fcli1_->close();
    // The operator is > for all series and = for one. The order groups the rows by member and date
    // when grouping is asked for, since the group band breaks on cliente; otherwise they are
    // ordered by series and invoice number.
    fcli1_->setSql(QStringLiteral(
        "select f.\"Factura\" as factura, f.\"Cliente\" as cliente, f.\"Fecha\" as fecha, f.\"Serie\" as serie, "
        "f.\"Conta\" as conta, f.\"Base1\" as base1, f.\"Base2\" as base2, f.\"Base3\" as base3, f.\"Iva1\" as iva1, "
        "f.\"Iva2\" as iva2, f.\"Iva3\" as iva3, f.\"Benef\" as benef, f.\"Nombre\" as nombre, f.\"Re1\" as re1, "
        "f.\"Re2\" as re2, f.\"Re3\" as re3 from factucli f "
        "where f.\"Cliente\" >= :pro1 and f.\"Cliente\" <= :pro2 and f.\"Fecha\" >= :fecha1 and f.\"Fecha\" <= :fecha2 "
        "and f.\"Serie\" %1 :xserie order by %2")
                       .arg(all ? QStringLiteral(">") : QStringLiteral("="),
                            agrupar->isChecked() ? QStringLiteral("f.\"Cliente\", f.\"Fecha\"")
                                                 : QStringLiteral("f.\"Serie\", f.\"Factura\"")));
    fcli1_->setParam(QStringLiteral("pro1"), c1);
    fcli1_->setParam(QStringLiteral("pro2"), c2);
    fcli1_->setParam(QStringLiteral("fecha1"), from_);
    fcli1_->setParam(QStringLiteral("fecha2"), to_);
    // one blank sorts below every series letter
    fcli1_->setParam(QStringLiteral("xserie"), all ? QStringLiteral(" ") : serieA->isChecked() ? QStringLiteral("A") : QStringLiteral("B"));
    fcli1_->open();
    return fcli1_.get();
}

std::unique_ptr<Report> Tdlgfactcli::createReport()
{
    auto r = std::make_unique<Report>(invoiceListForm());
    r->setDataSet(QStringLiteral("fcli1"), fcli1_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    r->setCaption(QStringLiteral("ldesde"), from_.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lhasta"), to_.toString(QStringLiteral("dd/MM/yyyy")));
    // A grouped list shows the member in the group header, so the code and name columns of each
    // row are switched off. An ungrouped list does the reverse.
    const bool grouped = agrupar->isChecked();
    r->setEnabled(QStringLiteral("grupo"), grouped);
    r->setEnabled(QStringLiteral("pgrupo"), grouped);
    r->setEnabled(QStringLiteral("codcli"), !grouped);
    r->setEnabled(QStringLiteral("nomcli"), !grouped);
    return r;
}

// ================================================================ counter-sale invoices

Tdlgfraclirep::Tdlgfraclirep(QWidget *parent)
    : TReportDialog(QStringLiteral("Facturas-Clientes Ventas contado"),
                    ReportDialogRules{QStringLiteral("No existe información según rango especificado"), false,
                                      PaperRule::RereadWhenShown, true, RunRule::AlwaysPreview, false},
                    parent)
{
    setObjectName(QStringLiteral("dlgfraclirep"));
    // This dialog has no member range; it takes only the period and the detail switch.
    addPeriod();
    detalle = new QCheckBox(QStringLiteral("Detalle"), this);
    detalle->setObjectName(QStringLiteral("detalle"));
    // Delivery notes and their lines print by default.
    detalle->setChecked(true);
    body()->addWidget(detalle);
    query_ = std::make_unique<engine::Query>(core::dm1->database());
    query_->setObjectName(QStringLiteral("querysql"));
    // the delivery notes of an invoice, and their lines
    alb_ = core::dm1->ownTable(QStringLiteral("alb"), this);
    alb_->setIndexName(QStringLiteral("IFACTURA"));
    lalb_ = core::dm1->ownTable(QStringLiteral("lalb"), this);
    // lalb follows alb on Serie and Albaran, so each delivery note brings up only its own lines.
    lalb_->setMaster(alb_.get(), {QStringLiteral("Serie"), QStringLiteral("Albaran")});
}

Tdlgfraclirep::~Tdlgfraclirep() = default;

engine::DataSet *Tdlgfraclirep::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    from_ = p->first;
    to_ = p->second;
    query_->close();
    // one member's invoices together, by date
    query_->setSql(QStringLiteral(
        "select \"Factura\" as factura, \"Cliente\" as cliente, \"Nombre\" as nombre, \"Fecha\" as fecha, "
        "\"Base1\" as base1, \"Iva1\" as iva1, \"Base2\" as base2, \"Iva2\" as iva2, \"Base3\" as base3, "
        "\"Iva3\" as iva3, \"Benef\" as benef, \"Serie\" as serie from factucli "
        "where \"Fecha\" >= :fecha1 and \"Fecha\" <= :fecha2 and \"Serie\" = :serie "
        "order by \"Cliente\", \"Fecha\", \"Serie\", \"Factura\""));
    query_->setParam(QStringLiteral("fecha1"), from_);
    query_->setParam(QStringLiteral("fecha2"), to_);
    // Only series C invoices are listed.
    query_->setParam(QStringLiteral("serie"), QStringLiteral("C"));
    query_->open();
    return query_.get();
}

std::unique_ptr<Report> Tdlgfraclirep::createReport()
{
    auto r = std::make_unique<Report>(counterInvoicesForm());
    engine::Query *q = query_.get();
    r->setDataSet(QStringLiteral("querysql"), q);
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    r->setDataSet(QStringLiteral("alb"), alb_.get());
    r->setDataSet(QStringLiteral("lalb"), lalb_.get());
    r->setCaption(QStringLiteral("ldesde"), from_.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lhasta"), to_.toString(QStringLiteral("dd/MM/yyyy")));
    // The totals restart on each run, so a second preview does not add to the first.
    invoice_ = customer_ = grand_ = 0;
    const bool detail = detalle->isChecked();
    r->setEnabled(QStringLiteral("alb"), detail);
    r->setEnabled(QStringLiteral("lalb"), detail);
    // alb is opened only when detail is wanted, because the detalle callback sets a range on it.
    if (detail && !alb_->active())
        alb_->open();
    // Runs before each invoice row. Example: base1 = 100 at 21% and base2 = 50 at 10% give 100 +
    // 21 + 50 + 5 = 176.
    r->setBeforePrint(QStringLiteral("detalle"), [this, q, detail](PrintContext &) {
        // the invoice's amount: each band's base and its VAT brought to cents
        invoice_ = 0;
        for (int k = 1; k <= 3; ++k) {
            double base = 0, quota = 0;
            // If the rate does not convert, the band keeps its base with no VAT. If the base does
            // not convert, the band adds 0.
            try {
                base = number(*q, QStringLiteral("base%1").arg(k));
                quota = core::redondea(base * number(*q, QStringLiteral("iva%1").arg(k)) / 100.0, 2);
            } catch (const std::exception &) {
                quota = 0;
            }
            invoice_ += base + quota;
        }
        if (detail) {
            // The key is series plus invoice number, the fields of the IFACTURA index, so alb
            // shows only this invoice's notes.
            const QVariantList key{q->field(QStringLiteral("serie")).asString(), q->field(QStringLiteral("factura")).asFloat()};
            alb_->setRange(key, key);
        }
        return true;
    });
    // Prints the amount worked out by the detalle callback for the same row, then moves it,
    // rounded to cents, into the member total.
    r->setBeforePrint(QStringLiteral("importe"), [this](PrintContext &c) {
        c.text = money(invoice_);
        customer_ += core::redondea(invoice_, 2);
        invoice_ = 0;
        return true;
    });
    // Prints the member's total at the group footer, then passes it to the grand total and starts
    // the next member at 0.
    r->setBeforePrint(QStringLiteral("tcliente"), [this](PrintContext &c) {
        c.text = money(customer_);
        grand_ += core::redondea(customer_, 2);
        customer_ = 0;
        return true;
    });
    // grand_ holds the sum of all the member totals printed before the summary.
    r->setBeforePrint(QStringLiteral("tgeneral"), [this](PrintContext &c) {
        c.text = money(grand_);
        return true;
    });
    return r;
}

} // namespace reports
