/*
 * Builds the printed listing of one remittance and binds it to its data. remesarepForm lays out a
 * page header with the title, the time and the bank's name, five columns over the dataset named
 * "cobros", and a summary that totals Importe. Trepremesaa makes a Report from that model,
 * attaches the collections and the parameters under the names the form reads, and fills the title
 * and bank captions.
 */
#include "billing/remesarep.h"

#include "reports/predefined/fixedform.h"

namespace billing {

using namespace reports;

ReportModel remesarepForm()
{
    ReportModel m = fixedForm(QStringLiteral("REMESA"), QStringLiteral("cobros"));
    const double w = usableWidth(m);
    Band &head = addPageHeader(m);
    // The header is 23 high, so the rule named rayacab is placed at y 22, the header's last unit.
    head.height = 23;
    for (Element &e : head.elements) {
        if (e.name == QLatin1String("titulo")) {
            e.x = 0;
            e.width = w;
            e.align = HAlign::Center;
        }
        if (e.name == QLatin1String("rayacab"))
            e.y = head.height - 1;
    }
    // The time label and its value sit at the right edge: with a usable width of 190, the label
    // spans 145 to 160 and the time 160 to 190.
    Element lhora = label(QStringLiteral("lhora"), w - 45, 15, QStringLiteral("Hora:"));
    lhora.y = 12;
    Element hora;
    hora.name = QStringLiteral("hora");
    hora.kind = ElementKind::System;
    hora.system = SystemData::Time;
    hora.x = w - 30;
    hora.y = 12.5;
    hora.width = 30;
    hora.height = 4.5;
    hora.font.size = 8;
    Element lentidad = label(QStringLiteral("lentidad"), 0, 20, QStringLiteral("ENTIDAD:"), true);
    lentidad.y = 16;
    Element entidad = label(QStringLiteral("MENTIDAD"), 21, 100, QString());
    entidad.y = 16;
    head.elements << lhora << hora << lentidad << entidad;

    const QVector<double> xs = addColumns(m, {{QStringLiteral("Vencimiento"), QStringLiteral("Fecha"), 24, QStringLiteral("dd/MM/yyyy")},
                   {QStringLiteral("Alumno"), QStringLiteral("Cliente"), 16, QStringLiteral("0"), HAlign::Right},
                   {QStringLiteral("Nombre"), QStringLiteral("nomcli"), 62},
                   {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 60},
                   {QStringLiteral("Importe"), QStringLiteral("Importe"), 24, kMoneyMask, HAlign::Right}});
    // The summary lines up under the Importe column. Its sum starts at that column's x, and the
    // label, which starts 40 to the left and is 38 wide, ends 2 units before it.
    const double xImporte = xs[4];
    addSummary(m, QStringLiteral("resumen"),
               {bold(label(QStringLiteral("ltotal"), xImporte - 40, 38, QStringLiteral("TOTAL REMESA"))),
                bold(sumOf(QStringLiteral("total"), xImporte, 24, QStringLiteral("Importe")))});
    return m;
}

std::unique_ptr<Report> Trepremesaa(engine::DataSet &cobros, const QString &numero, const QString &entidad,
                                    engine::DataSet *params)
{
    auto r = std::make_unique<Report>(remesarepForm());
    r->setDataSet(QStringLiteral("cobros"), &cobros);
    r->setDataSet(QStringLiteral("params"), params);
    // The title is set when the report is made: numero "12" gives "REMESA Nº 12".
    r->setCaption(QStringLiteral("titulo"), QStringLiteral("REMESA Nº ") + numero);
    r->setCaption(QStringLiteral("MENTIDAD"), entidad);
    return r;
}

} // namespace billing
