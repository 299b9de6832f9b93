/*
 * Builds the fixed-layout "Movimientos de caja" report model, grouped by payment method.
 * `Tcajarep` fills it with a dataset of lines and hooks before-print callbacks onto its elements.
 * The callbacks ask a `CierreCaja` which group the current row belongs to, the running balance of
 * each line and each group's totals. Balances print only in cash groups.
 */
#include "billing/cajarep.h"

#include "billing/cierrecaja.h"
#include "engine/dataset.h"
#include "engine/values.h"
#include "reports/predefined/fixedform.h"

namespace billing {

using namespace reports;

namespace {

// Columns: fecha, cuenta, concepto, debe, haber, saldo.
constexpr double kX[] = {0, 21, 44, 115, 140, 165};
// Left edge and width of each column. Each column ends before the next starts, for example 0 + 20
// = 20 < 21 and 115 + 24 = 139 < 140.
constexpr double kW[] = {20, 22, 70, 24, 24, 25};

QString importe(double v) { return engine::formatNumber(v, kMoneyMask); }

Band band(const QString &name, BandType type, double height, const QString &parent = QString())
{
    Band b;
    b.name = name;
    b.type = type;
    b.height = height;
    b.parent = parent;
    return b;
}

Element amount(const QString &name, int column, const QString &field = QString())
{
    // Without a field the element is an empty label whose text a before-print callback supplies,
    // as for "saldo", "sdebe", "shaber" and "ssaldo".
    Element e = field.isEmpty() ? label(name, kX[column], kW[column], QString(), false, HAlign::Right)
                                : dataField(name, kX[column], kW[column], field, kMoneyMask, HAlign::Right);
    return e;
}

int insertAfter(ReportModel &m, const QString &name, const Band &b)
{
    // The band goes right after the first band named `name`. If there is none it is appended. The
    // return value is the new band's index.
    for (int i = 0; i < m.bands.size(); ++i)
        if (m.bands[i].name == name) {
            m.bands.insert(i + 1, b);
            return i + 1;
        }
    m.bands << b;
    return int(m.bands.size()) - 1;
}

} // namespace

ReportModel cajarepForm()
{
    ReportModel m = fixedForm(QStringLiteral("Movimientos de caja"), QStringLiteral("caja"));
    Band &head = addPageHeader(m, true);
    // Relabels the date and page captions of the stock page header.
    for (Element &e : head.elements) {
        if (e.name == QLatin1String("lfecha"))
            e.text = QStringLiteral("Fecha :");
        if (e.name == QLatin1String("lpagina"))
            e.text = QStringLiteral("Pág. nº");
    }
    // A child band of "piepag", placed right after it, that shows only when its before-print
    // callback allows it.
    Band sinEfectivo = band(QStringLiteral("sinefectivo"), BandType::Child, 8, QStringLiteral("piepag"));
    sinEfectivo.elements << label(QStringLiteral("lsinefectivo"), 0, 120, QStringLiteral("NO HAY MOVIMIENTOS DE EFECTIVO"), true);
    insertAfter(m, QStringLiteral("piepag"), sinEfectivo);

    Band detalle = band(QStringLiteral("detalle"), BandType::Detail, 5);
    detalle.elements << dataField(QStringLiteral("fecha"), kX[0], kW[0], QStringLiteral("Fecha"), QStringLiteral("dd/MM/yyyy"))
                     << dataField(QStringLiteral("cuenta"), kX[1], kW[1], QStringLiteral("Cuenta"))
                     << dataField(QStringLiteral("concept"), kX[2], kW[2], QStringLiteral("Concept"))
                     << amount(QStringLiteral("debe"), 3, QStringLiteral("Debe"))
                     << amount(QStringLiteral("haber"), 4, QStringLiteral("Haber"))
                     << amount(QStringLiteral("saldo"), 5);
    m.bands << detalle;

    // One group per payment method, headed by the method's name in bold.
    Band &grupo = addGroup(m, QStringLiteral("grupo"), QStringLiteral("Fpago"),
                           {bold(dataField(QStringLiteral("nomfpago"), 0, 100, QStringLiteral("nomfpago")))});
    grupo.height = 12;
    const QStringList titulos{QStringLiteral("Fecha"), QStringLiteral("Cuenta"), QStringLiteral("Concepto"),
                              QStringLiteral("Debe"), QStringLiteral("Haber"), QStringLiteral("Saldo")};
    const QStringList nombres{QStringLiteral("tfecha"), QStringLiteral("tcuenta"), QStringLiteral("tconcepto"),
                              QStringLiteral("tdebe"), QStringLiteral("thaber"), QStringLiteral("tsaldo")};
    // Column titles sit 6.5 below the group heading inside the 12-high band. The last three
    // columns are amounts, so they are right-aligned.
    for (int i = 0; i < 6; ++i) {
        Element t = label(nombres[i], kX[i], kW[i], titulos[i], true, i >= 3 ? HAlign::Right : HAlign::Left);
        t.y = 6.5;
        grupo.elements << t;
    }
    // A child of the group band: the opening-balance row right under each group heading.
    Band anterior = band(QStringLiteral("saldoanterior"), BandType::Child, 6, QStringLiteral("grupo"));
    anterior.elements << label(QStringLiteral("lsaldoanterior"), kX[2], 90, QStringLiteral("SALDO ANTERIOR........"))
                      << bold(amount(QStringLiteral("vsaldoanterior"), 5));
    insertAfter(m, QStringLiteral("grupo"), anterior);

    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {bold(label(QStringLiteral("ltotales"), kX[2], kW[2], QStringLiteral("TOTALES"))),
                    bold(amount(QStringLiteral("sdebe"), 3)), bold(amount(QStringLiteral("shaber"), 4)),
                    bold(amount(QStringLiteral("ssaldo"), 5))});
    return m;
}

std::unique_ptr<Report> Tcajarep(engine::DataSet &lineas, const CierreCaja &cierre, const SaldoAnterior &anterior,
                                 const QDate &desde, const QDate &hasta, engine::DataSet *params)
{
    // The report keeps pointers to `lineas`, `params` and, through the callbacks, to `cierre`. The
    // caller must keep all three alive while it prints.
    auto r = std::make_unique<Report>(cajarepForm());
    r->setDataSet(QStringLiteral("caja"), &lineas);
    r->setDataSet(QStringLiteral("params"), params);
    r->setCaption(QStringLiteral("ldesde"), desde.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lhasta"), hasta.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lsaldoanterior"), rotuloSaldoAnterior(anterior));
    // The value is set for every group, but the "saldoanterior" callback hides it outside cash
    // groups.
    r->setCaption(QStringLiteral("vsaldoanterior"), importe(cierre.apertura()));

    const CierreCaja *c = &cierre;
    // The group of the row a band prints for: headers print on a group's first row, footers
    // on the next group's first row (on the last row at the end).
    auto grupoCabecera = [c](const PrintContext &ctx) -> const CierreCaja::Grupo * {
        // `recordNumber` counts from 1, while the line indexes of `CierreCaja` count from 0.
        const int g = c->grupoDeLinea(ctx.recordNumber - 1);
        return g >= 0 ? &c->grupos()[g] : nullptr;
    };
    auto grupoPie = [c](const PrintContext &ctx) -> const CierreCaja::Grupo * {
        const int g = ctx.dataAtEnd ? int(c->grupos().size()) - 1 : c->grupoDeLinea(ctx.recordNumber - 1) - 1;
        // The bounds check returns null before the first group's footer (−1) and when there are no
        // groups.
        return g >= 0 && g < c->grupos().size() ? &c->grupos()[g] : nullptr;
    };

    // Once, under the first page header, when the lines do not start with cash.
    r->setBeforePrint(QStringLiteral("sinefectivo"),
                      [c](PrintContext &ctx) { return ctx.page == 1 && c->empiezaSinEfectivo(); });
    // The opening balance and the "Saldo" column belong to cash alone.
    r->setBeforePrint(QStringLiteral("saldoanterior"), [grupoCabecera](PrintContext &ctx) {
        const CierreCaja::Grupo *g = grupoCabecera(ctx);
        return g && g->efectivo();
    });
    r->setBeforePrint(QStringLiteral("tsaldo"), [grupoCabecera](PrintContext &ctx) {
        const CierreCaja::Grupo *g = grupoCabecera(ctx);
        return g && g->efectivo();
    });
    // A line shows its entry, or else its exit.
    r->setBeforePrint(QStringLiteral("debe"), [](PrintContext &ctx) {
        // A line with a non-zero Debe shows it. Any other line, including one with both amounts at
        // zero, shows Haber instead.
        return ctx.report.mainDataSet()->field(QStringLiteral("Debe")).asFloat() != 0;
    });
    r->setBeforePrint(QStringLiteral("haber"), [](PrintContext &ctx) {
        return ctx.report.mainDataSet()->field(QStringLiteral("Debe")).asFloat() == 0;
    });
    r->setBeforePrint(QStringLiteral("saldo"), [c](PrintContext &ctx) {
        const int linea = ctx.recordNumber - 1;
        const int g = c->grupoDeLinea(linea);
        if (g < 0 || !c->grupos()[g].efectivo())
            return false;
        // `saldos()` holds one running balance per line, read at the same 0-based index as the
        // line.
        ctx.text = importe(c->saldos()[linea]);
        return true;
    });
    r->setBeforePrint(QStringLiteral("sdebe"), [grupoPie](PrintContext &ctx) {
        const CierreCaja::Grupo *g = grupoPie(ctx);
        // The text is cleared when there is no group, so no value is left over from an earlier
        // print.
        ctx.text = g ? importe(g->debe) : QString();
        return g != nullptr;
    });
    r->setBeforePrint(QStringLiteral("shaber"), [grupoPie](PrintContext &ctx) {
        const CierreCaja::Grupo *g = grupoPie(ctx);
        ctx.text = g ? importe(g->haber) : QString();
        return g != nullptr;
    });
    r->setBeforePrint(QStringLiteral("ssaldo"), [grupoPie](PrintContext &ctx) {
        const CierreCaja::Grupo *g = grupoPie(ctx);
        // Card and other payment groups print their debit and credit totals but no closing
        // balance.
        if (!g || !g->efectivo())
            return false;
        ctx.text = importe(g->saldo);
        return true;
    });
    return r;
}

} // namespace billing
