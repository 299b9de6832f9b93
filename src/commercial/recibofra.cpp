/*
 * Builds the payment receipt of a sales invoice as a report. textosRecibo turns the series, number
 * and total into four computed captions. reciboForm lays out one detail band of fixed positions.
 * Treprecibo binds the settings record under the name "params" and writes the computed captions
 * and the customer block into labels found by name. The element names used in reciboForm and in
 * Treprecibo must be the same. Every element uses a 10-point font and a height of 5.5, except the
 * amount in words.
 */
#include "commercial/recibofra.h"

#include "billing/letras.h"
#include "commercial/cobroventa.h"
#include "engine/values.h"
#include "reports/predefined/fixedform.h"

#include <cmath>

namespace commercial {

using namespace reports;

namespace {

// A fixed text at (x, y) in the form's common font and height; y is set apart from the x and width
// that label takes. Elements created without a caption are filled later by Treprecibo.
Element texto(const char *name, double x, double y, double width, const QString &caption = QString(), bool negrita = false)
{
    Element e = label(QString::fromLatin1(name), x, width, caption, negrita);
    e.y = y;
    e.font.size = 10;
    e.height = 5.5;
    return e;
}

// A value read from the field `field` of the dataset named "params", aligned left, with the same
// font and height as texto.
Element campo(const char *name, double x, double y, double width, const char *field)
{
    Element e = dataField(QString::fromLatin1(name), x, width, QString::fromLatin1(field), QString(), HAlign::Left,
                          QStringLiteral("params"));
    e.y = y;
    e.font.size = 10;
    e.height = 5.5;
    return e;
}

// An outlined rectangle that frames a group of elements and has no text of its own.
Element caja(const char *name, double x, double y, double w, double h)
{
    Element e;
    e.name = QString::fromLatin1(name);
    e.kind = ElementKind::Shape;
    e.shape = ShapeKind::Rectangle;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    return e;
}

// A system element 30 wide that shows the date the report is printed, so the issue date and the
// due date both come out as that day.
Element hoy(const char *name, double x, double y)
{
    Element e = texto(name, x, y, 30);
    e.kind = ElementKind::System;
    e.system = SystemData::Date;
    return e;
}

} // namespace

TextosRecibo textosRecibo(const QString &serie, double factura, double total)
{
    TextosRecibo t;
    t.mrecibo = serie + numeroTexto(factura);
    // The amount is framed between two slashes and written with grouping and two decimals under
    // the pattern "0,0.00".
    t.mimporte = QStringLiteral("//") + engine::formatNumber(total, QStringLiteral("0,0.00")) + QStringLiteral("//");
    t.mconcepto = QStringLiteral("NUESTRA FACTURA Nº ") + serie + numeroTexto(factura);
    // The speller gets a comma as its separator and the total as its number before convierteletras
    // is called; " euros." is added after its words.
    billing::TLetras letras;
    letras.Separador = QLatin1Char(',');
    letras.Numero = total;
    t.enletras = letras.convierteletras() + QStringLiteral(" euros.");
    return t;
}

ReportModel reciboForm()
{
    ReportModel m;
    m.title = QStringLiteral("Recibo");
    m.dataSet = QStringLiteral("params");
    m.page.paper = Paper::A4;
    m.page.orientation = Orientation::Portrait;
    Band b;
    b.name = QStringLiteral("detalle");
    b.type = BandType::Detail;
    // Every element sits in this one detail band, which is 130 high; the lowest element starts at
    // y 110.
    b.height = 130;
    // the centre
    b.elements << campo("nombre", 0, 0, 95, "NOMBRE") << campo("razonsocial", 0, 6, 95, "RAZONSOCIAL")
               << campo("direccion", 0, 12, 95, "DIRECCION") << campo("cp", 0, 18, 15, "CP")
               << campo("poblacion", 16, 18, 79, "POBLACION") << campo("cif", 0, 24, 40, "CIF");
    // number, place, amount, dates
    b.elements << caja("cajarecibo", 0, 34, 190, 20) << texto("lrecibo", 2, 35, 30, QStringLiteral("Recibo Nº"))
               << texto("llocalidad", 40, 35, 50, QStringLiteral("Localidad de Expedición"))
               << texto("limporte", 100, 35, 40, QStringLiteral("Importe"))
               << texto("lfecha", 2, 44, 35, QStringLiteral("Fecha Expedición"))
               << texto("lvto", 100, 44, 35, QStringLiteral("Vencimiento"));
    // The receipt number and the amount are bold and have no caption here, because Treprecibo
    // fills them. The place of issue repeats the centre's POBLACION, and both dates come from hoy.
    b.elements << texto("mrecibo", 2, 39.5, 35, QString(), true) << campo("lugar", 40, 39.5, 55, "POBLACION")
               << texto("mimporte", 100, 39.5, 60, QString(), true) << hoy("fechaexp", 40, 44) << hoy("fechavto", 140, 44);
    // the customer
    b.elements << caja("cajacliente", 100, 58, 90, 34) << texto("cnombre", 102, 60, 86)
               << texto("crazonsocial", 102, 66, 86) << texto("cdomicilio", 102, 72, 86)
               << texto("ccpostal", 102, 78, 15) << texto("cpoblacion", 118, 78, 70) << texto("ccif", 102, 84, 40);
    // what was received
    b.elements << texto("lrecibido", 0, 96, 60, QStringLiteral("Hemos recibido la cantidad de"));
    // The amount in words can be long, so it wraps inside a height of 11, twice the usual 5.5.
    Element letras = texto("enletras", 60, 96, 130);
    letras.wordWrap = true;
    letras.height = 11;
    b.elements << letras << texto("lconcepto", 0, 110, 30, QStringLiteral("en concepto de "))
               << texto("mconcepto", 30, 110, 160);
    m.bands << b;
    return m;
}

std::unique_ptr<Report> Treprecibo(engine::DataSet *params, const TextosRecibo &t, const ClienteRecibo &c)
{
    // Each call builds a new model from reciboForm, so captions set on one report do not reach
    // another one; the caller owns the report that is returned.
    auto r = std::make_unique<Report>(reciboForm());
    // The name must be "params", because every field element of reciboForm reads from that
    // dataset.
    r->setDataSet(QStringLiteral("params"), params);
    r->setCaption(QStringLiteral("mrecibo"), t.mrecibo);
    r->setCaption(QStringLiteral("mimporte"), t.mimporte);
    r->setCaption(QStringLiteral("mconcepto"), t.mconcepto);
    r->setCaption(QStringLiteral("enletras"), t.enletras);
    // The customer block is copied as it is given, so a blank ClienteRecibo leaves the framed box
    // empty.
    r->setCaption(QStringLiteral("cnombre"), c.nombre);
    r->setCaption(QStringLiteral("crazonsocial"), c.razonsocial);
    r->setCaption(QStringLiteral("cdomicilio"), c.domicilio);
    r->setCaption(QStringLiteral("ccpostal"), c.cpostal);
    r->setCaption(QStringLiteral("cpoblacion"), c.poblacion);
    r->setCaption(QStringLiteral("ccif"), c.cif);
    return r;
}

} // namespace commercial
