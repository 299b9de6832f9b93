/*
 * Lists the property keys the designer can edit for each element kind, each band type and the
 * report, and reads or writes those keys on the model by name. The *Properties functions return
 * Property entries holding a key, caption, type and optional choices. The getters return one
 * QVariant per key. The setters validate a QVariant and write it, returning a Spanish message on
 * refusal and an empty string on success. LayoutDocument calls the setters inside its edit
 * lambdas, so a returned message also rolls that change back.
 */
#include "properties.h"

#include "layoutdocument.h"

#include <algorithm>

namespace reports::designer {

namespace {

// Captions for the data a System element shows. setChoice stores index i as enum value i, and the
// list's size caps the index it accepts.
const QStringList kSystemChoices{QStringLiteral("Fecha"),          QStringLiteral("Hora"),
                                 QStringLiteral("Fecha y hora"),   QStringLiteral("Número de página"),
                                 QStringLiteral("Página X de Y"),  QStringLiteral("Título"),
                                 QStringLiteral("Número de registro")};
// Shape captions. The same index-to-enum rule applies to this list and every list below.
const QStringList kShapeChoices{QStringLiteral("Rectángulo"),       QStringLiteral("Rectángulo redondeado"),
                                QStringLiteral("Elipse"),           QStringLiteral("Línea horizontal"),
                                QStringLiteral("Línea vertical"),   QStringLiteral("Diagonal descendente"),
                                QStringLiteral("Diagonal ascendente")};
const QStringList kAlignChoices{QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha")};
const QStringList kVAlignChoices{QStringLiteral("Arriba"), QStringLiteral("Centro"), QStringLiteral("Abajo")};
const QStringList kBarcodeChoices{QStringLiteral("Code 128"), QStringLiteral("EAN-13")};
const QStringList kPaperChoices{QStringLiteral("A4"), QStringLiteral("Carta"), QStringLiteral("Personalizado")};
const QStringList kOrientationChoices{QStringLiteral("Vertical"), QStringLiteral("Horizontal")};

// v.toInt reports failure through ok, so text that is not an integer is refused. With count 3,
// indices 0 to 2 pass and E(i) is stored; 3 or -1 returns the message and leaves target unchanged.
template <typename E>
QString setChoice(E &target, const QVariant &v, int count)
{
    bool ok = false;
    const int i = v.toInt(&ok);
    if (!ok || i < 0 || i >= count)
        return QStringLiteral("Valor no válido.");
    target = E(i);
    return QString();
}

// Accepts min up to 2000, inclusive, and the message names the lower bound. For example, a width
// of 0.05 is refused against min 0.1. On refusal, target is untouched.
QString setMm(double &target, const QVariant &v, double min, const QString &what)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || d < min || d > 2000)
        return QStringLiteral("%1 debe ser un número entre %2 y 2000.").arg(what).arg(min);
    target = d;
    return QString();
}

// Empty input clears the colour to an invalid QColor. Anything else must parse with
// QColor::fromString; otherwise target keeps its previous colour.
QString setColor(QColor &target, const QVariant &v)
{
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) {
        target = QColor();
        return QString();
    }
    const QColor c = QColor::fromString(s);
    if (!c.isValid())
        return QStringLiteral("Color «%1» no válido: escríbalo como #rrggbb.").arg(s);
    target = c;
    return QString();
}

// The inverse of setColor: an invalid colour reads back as an empty string and a valid one as
// #rrggbb, so a value read here can be written back unchanged.
QString colorText(const QColor &c) { return c.isValid() ? c.name(QColor::HexRgb) : QString(); }

// Keys are ASCII and read as Latin-1, while captions contain accented letters and are decoded as
// UTF-8.
Property prop(const char *key, const char *caption, PropertyType type, const QStringList &choices = {})
{
    return Property{QString::fromLatin1(key), QString::fromUtf8(caption), type, choices};
}

} // namespace

// Starts with the name and adds the keys of the kind. Then come position and size for every kind,
// font family and size for textual kinds and barcodes, text styling for textual kinds only, and
// enabled last.
QVector<Property> elementProperties(ElementKind kind)
{
    QVector<Property> p{prop("name", "Nombre", PropertyType::Text)};
    // Textual covers every kind except Shape, Image and Barcode; barcodes still get font family
    // and size below.
    const bool textual = kind != ElementKind::Shape && kind != ElementKind::Image && kind != ElementKind::Barcode;
    switch (kind) {
    case ElementKind::Text:
        p << prop("text", "Texto", PropertyType::Text);
        break;
    case ElementKind::Field:
        p << prop("text", "Prefijo", PropertyType::Text) << prop("dataSet", "Datos", PropertyType::DataSet)
          << prop("field", "Campo", PropertyType::Field) << prop("mask", "Máscara", PropertyType::Text);
        break;
    case ElementKind::Calculated:
        p << prop("text", "Prefijo", PropertyType::Text) << prop("expression", "Expresión", PropertyType::Expression)
          << prop("mask", "Máscara", PropertyType::Text);
        break;
    case ElementKind::Sum:
        p << prop("text", "Prefijo", PropertyType::Text) << prop("dataSet", "Datos", PropertyType::DataSet)
          << prop("field", "Campo", PropertyType::Field) << prop("expression", "Expresión", PropertyType::Expression)
          << prop("mask", "Máscara", PropertyType::Text)
          << prop("resetAfterPrint", "Reiniciar al imprimir", PropertyType::Bool);
        break;
    case ElementKind::Count:
        p << prop("text", "Prefijo", PropertyType::Text) << prop("dataSet", "Datos", PropertyType::DataSet)
          << prop("expression", "Condición", PropertyType::Expression) << prop("mask", "Máscara", PropertyType::Text)
          << prop("resetAfterPrint", "Reiniciar al imprimir", PropertyType::Bool);
        break;
    case ElementKind::System:
        p << prop("system", "Dato", PropertyType::Choice, kSystemChoices) << prop("text", "Prefijo", PropertyType::Text);
        break;
    case ElementKind::Image:
        p << prop("text", "Archivo", PropertyType::Text) << prop("dataSet", "Datos", PropertyType::DataSet)
          << prop("field", "Campo", PropertyType::Field) << prop("keepAspect", "Mantener proporción", PropertyType::Bool);
        break;
    case ElementKind::Shape:
        p << prop("shape", "Figura", PropertyType::Choice, kShapeChoices) << prop("penWidth", "Grosor", PropertyType::Number)
          << prop("penColor", "Color de línea", PropertyType::Color) << prop("fillColor", "Relleno", PropertyType::Color);
        break;
    case ElementKind::Barcode:
        p << prop("barcode", "Tipo", PropertyType::Choice, kBarcodeChoices) << prop("text", "Datos fijos", PropertyType::Text)
          << prop("dataSet", "Datos", PropertyType::DataSet) << prop("field", "Campo", PropertyType::Field)
          << prop("showText", "Mostrar texto", PropertyType::Bool);
        break;
    }
    p << prop("x", "Izquierda", PropertyType::Number) << prop("y", "Arriba", PropertyType::Number)
      << prop("width", "Ancho", PropertyType::Number) << prop("height", "Alto", PropertyType::Number);
    if (textual || kind == ElementKind::Barcode)
        p << prop("fontFamily", "Fuente", PropertyType::Text) << prop("fontSize", "Tamaño", PropertyType::Number);
    if (textual)
        p << prop("bold", "Negrita", PropertyType::Bool) << prop("italic", "Cursiva", PropertyType::Bool)
          << prop("underline", "Subrayado", PropertyType::Bool) << prop("color", "Color", PropertyType::Color)
          << prop("align", "Alineación", PropertyType::Choice, kAlignChoices)
          << prop("valign", "Alineación vertical", PropertyType::Choice, kVAlignChoices)
          << prop("autoSize", "Ancho automático", PropertyType::Bool) << prop("wordWrap", "Varias líneas", PropertyType::Bool)
          << prop("stretch", "Crecer en alto", PropertyType::Bool) << prop("frame", "Marco", PropertyType::Bool);
    p << prop("enabled", "Activo", PropertyType::Bool);
    return p;
}

// The type choices hold the captions from Title through PageFooter. Every band gets name, type,
// height and enabled before the extras of its type.
QVector<Property> bandProperties(BandType type)
{
    QStringList types;
    for (int t = int(BandType::Title); t <= int(BandType::PageFooter); ++t)
        types << bandTypeCaption(BandType(t));
    QVector<Property> p{prop("name", "Nombre", PropertyType::Text), prop("type", "Tipo", PropertyType::Choice, types),
                        prop("height", "Alto", PropertyType::Number), prop("enabled", "Activa", PropertyType::Bool)};
    // Only group footers, child bands and sub-details get a parent key, each captioned for its
    // role. Page headers and footers get first-page and last-page flags.
    switch (type) {
    case BandType::GroupHeader:
        p << prop("expression", "Expresión del grupo", PropertyType::Expression)
          << prop("forceNewPage", "Página nueva por grupo", PropertyType::Bool);
        break;
    case BandType::GroupFooter:
        p << prop("parent", "Cabecera del grupo", PropertyType::Band);
        break;
    case BandType::Child:
        p << prop("parent", "Banda madre", PropertyType::Band);
        break;
    case BandType::SubDetail:
        p << prop("parent", "Banda maestra", PropertyType::Band) << prop("dataSet", "Datos", PropertyType::DataSet);
        break;
    case BandType::PageHeader:
    case BandType::PageFooter:
        p << prop("printOnFirstPage", "En la primera página", PropertyType::Bool)
          << prop("printOnLastPage", "En la última página", PropertyType::Bool);
        break;
    default:
        break;
    }
    return p;
}

// The result depends on the model: paper width and height are listed only while the paper is
// Custom, so the list changes once the paper choice does.
QVector<Property> reportProperties(const ReportModel &m)
{
    QVector<Property> p{prop("title", "Título", PropertyType::Text), prop("dataSet", "Datos", PropertyType::DataSet),
                        prop("printIfEmpty", "Imprimir sin datos", PropertyType::Bool),
                        prop("paper", "Papel", PropertyType::Choice, kPaperChoices)};
    if (m.page.paper == Paper::Custom)
        p << prop("paperWidth", "Ancho del papel", PropertyType::Number)
          << prop("paperHeight", "Alto del papel", PropertyType::Number);
    p << prop("orientation", "Orientación", PropertyType::Choice, kOrientationChoices)
      << prop("marginLeft", "Margen izquierdo", PropertyType::Number)
      << prop("marginTop", "Margen superior", PropertyType::Number)
      << prop("marginRight", "Margen derecho", PropertyType::Number)
      << prop("marginBottom", "Margen inferior", PropertyType::Number)
      << prop("columns", "Columnas", PropertyType::Integer) << prop("columnGap", "Separación de columnas", PropertyType::Number);
    return p;
}

// Unknown keys give an invalid QVariant. Enums come out as integers and colours as text, the same
// forms the matching setters accept.
QVariant elementValue(const Element &e, const QString &k)
{
    if (k == QLatin1String("name")) return e.name;
    if (k == QLatin1String("text")) return e.text;
    if (k == QLatin1String("dataSet")) return e.dataSet;
    if (k == QLatin1String("field")) return e.field;
    if (k == QLatin1String("mask")) return e.mask;
    if (k == QLatin1String("expression")) return e.expression;
    if (k == QLatin1String("system")) return int(e.system);
    if (k == QLatin1String("resetAfterPrint")) return e.resetAfterPrint;
    if (k == QLatin1String("x")) return e.x;
    if (k == QLatin1String("y")) return e.y;
    if (k == QLatin1String("width")) return e.width;
    if (k == QLatin1String("height")) return e.height;
    if (k == QLatin1String("fontFamily")) return e.font.family;
    if (k == QLatin1String("fontSize")) return e.font.size;
    if (k == QLatin1String("bold")) return e.font.bold;
    if (k == QLatin1String("italic")) return e.font.italic;
    if (k == QLatin1String("underline")) return e.font.underline;
    if (k == QLatin1String("color")) return colorText(e.font.color);
    if (k == QLatin1String("align")) return int(e.align);
    if (k == QLatin1String("valign")) return int(e.valign);
    if (k == QLatin1String("autoSize")) return e.autoSize;
    if (k == QLatin1String("wordWrap")) return e.wordWrap;
    if (k == QLatin1String("stretch")) return e.stretch;
    if (k == QLatin1String("frame")) return e.frame;
    if (k == QLatin1String("shape")) return int(e.shape);
    if (k == QLatin1String("penWidth")) return e.penWidth;
    if (k == QLatin1String("penColor")) return colorText(e.penColor);
    if (k == QLatin1String("fillColor")) return colorText(e.fillColor);
    if (k == QLatin1String("keepAspect")) return e.keepAspect;
    if (k == QLatin1String("barcode")) return int(e.barcode);
    if (k == QLatin1String("showText")) return e.showText;
    if (k == QLatin1String("enabled")) return e.enabled;
    return QVariant();
}

// There is no "name" branch, so that key reaches the unknown-property message; LayoutDocument
// handles renames itself. Text and mask are kept exactly as typed, while dataSet, field and
// expression are trimmed.
QString setElementValue(Element &e, const QString &k, const QVariant &v)
{
    if (k == QLatin1String("text")) { e.text = v.toString(); return {}; }
    if (k == QLatin1String("dataSet")) { e.dataSet = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("field")) { e.field = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("mask")) { e.mask = v.toString(); return {}; }
    if (k == QLatin1String("expression")) { e.expression = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("system")) return setChoice(e.system, v, int(kSystemChoices.size()));
    if (k == QLatin1String("resetAfterPrint")) { e.resetAfterPrint = v.toBool(); return {}; }
    // Positions may be 0, sizes must be at least 0.1, and all are capped at 2000.
    if (k == QLatin1String("x")) return setMm(e.x, v, 0, QStringLiteral("La posición"));
    if (k == QLatin1String("y")) return setMm(e.y, v, 0, QStringLiteral("La posición"));
    if (k == QLatin1String("width")) return setMm(e.width, v, 0.1, QStringLiteral("El ancho"));
    if (k == QLatin1String("height")) return setMm(e.height, v, 0.1, QStringLiteral("El alto"));
    // An empty font family is refused rather than cleared.
    if (k == QLatin1String("fontFamily")) {
        const QString f = v.toString().trimmed();
        if (f.isEmpty())
            return QStringLiteral("Escriba el nombre de la fuente.");
        e.font.family = f;
        return {};
    }
    // Font size has its own range of 1 to 200 instead of going through setMm.
    if (k == QLatin1String("fontSize")) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || d < 1 || d > 200)
            return QStringLiteral("El tamaño de la fuente debe estar entre 1 y 200 puntos.");
        e.font.size = d;
        return {};
    }
    if (k == QLatin1String("bold")) { e.font.bold = v.toBool(); return {}; }
    if (k == QLatin1String("italic")) { e.font.italic = v.toBool(); return {}; }
    if (k == QLatin1String("underline")) { e.font.underline = v.toBool(); return {}; }
    // The font colour never stays unset: clearing it stores black, while the pen and fill colours
    // below may remain invalid.
    if (k == QLatin1String("color")) {
        QColor c = e.font.color;
        const QString err = setColor(c, v);
        if (err.isEmpty())
            e.font.color = c.isValid() ? c : QColor(Qt::black);
        return err;
    }
    if (k == QLatin1String("align")) return setChoice(e.align, v, int(kAlignChoices.size()));
    if (k == QLatin1String("valign")) return setChoice(e.valign, v, int(kVAlignChoices.size()));
    if (k == QLatin1String("autoSize")) { e.autoSize = v.toBool(); return {}; }
    if (k == QLatin1String("wordWrap")) { e.wordWrap = v.toBool(); return {}; }
    if (k == QLatin1String("stretch")) { e.stretch = v.toBool(); return {}; }
    if (k == QLatin1String("frame")) { e.frame = v.toBool(); return {}; }
    if (k == QLatin1String("shape")) return setChoice(e.shape, v, int(kShapeChoices.size()));
    if (k == QLatin1String("penWidth")) return setMm(e.penWidth, v, 0, QStringLiteral("El grosor"));
    if (k == QLatin1String("penColor")) return setColor(e.penColor, v);
    if (k == QLatin1String("fillColor")) return setColor(e.fillColor, v);
    if (k == QLatin1String("keepAspect")) { e.keepAspect = v.toBool(); return {}; }
    if (k == QLatin1String("barcode")) return setChoice(e.barcode, v, int(kBarcodeChoices.size()));
    if (k == QLatin1String("showText")) { e.showText = v.toBool(); return {}; }
    if (k == QLatin1String("enabled")) { e.enabled = v.toBool(); return {}; }
    // Any key not matched above, name included, is refused with this message, which LayoutDocument
    // passes back to its caller.
    return QStringLiteral("Propiedad «%1» desconocida.").arg(k);
}

QVariant bandValue(const Band &b, const QString &k)
{
    if (k == QLatin1String("name")) return b.name;
    if (k == QLatin1String("type")) return int(b.type);
    if (k == QLatin1String("height")) return b.height;
    if (k == QLatin1String("enabled")) return b.enabled;
    if (k == QLatin1String("expression")) return b.expression;
    if (k == QLatin1String("parent")) return b.parent;
    if (k == QLatin1String("dataSet")) return b.dataSet;
    if (k == QLatin1String("forceNewPage")) return b.forceNewPage;
    if (k == QLatin1String("printOnFirstPage")) return b.printOnFirstPage;
    if (k == QLatin1String("printOnLastPage")) return b.printOnLastPage;
    return QVariant();
}

// There is no "name" branch, and parent is written as given; setBandProperty checks both before
// calling here. type accepts indices up to int(PageFooter).
QString setBandValue(Band &b, const QString &k, const QVariant &v)
{
    if (k == QLatin1String("type")) return setChoice(b.type, v, int(BandType::PageFooter) + 1);
    // A band must be at least 1 high.
    if (k == QLatin1String("height")) return setMm(b.height, v, 1, QStringLiteral("El alto de la banda"));
    if (k == QLatin1String("enabled")) { b.enabled = v.toBool(); return {}; }
    if (k == QLatin1String("expression")) { b.expression = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("parent")) { b.parent = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("dataSet")) { b.dataSet = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("forceNewPage")) { b.forceNewPage = v.toBool(); return {}; }
    if (k == QLatin1String("printOnFirstPage")) { b.printOnFirstPage = v.toBool(); return {}; }
    if (k == QLatin1String("printOnLastPage")) { b.printOnLastPage = v.toBool(); return {}; }
    return QStringLiteral("Propiedad «%1» desconocida.").arg(k);
}

// Unknown keys give an invalid QVariant; page values come straight from m.page.
QVariant reportValue(const ReportModel &m, const QString &k)
{
    const PageSetup &p = m.page;
    if (k == QLatin1String("title")) return m.title;
    if (k == QLatin1String("dataSet")) return m.dataSet;
    if (k == QLatin1String("printIfEmpty")) return m.printIfEmpty;
    if (k == QLatin1String("paper")) return int(p.paper);
    if (k == QLatin1String("paperWidth")) return p.width;
    if (k == QLatin1String("paperHeight")) return p.height;
    if (k == QLatin1String("orientation")) return int(p.orientation);
    if (k == QLatin1String("marginLeft")) return p.marginLeft;
    if (k == QLatin1String("marginTop")) return p.marginTop;
    if (k == QLatin1String("marginRight")) return p.marginRight;
    if (k == QLatin1String("marginBottom")) return p.marginBottom;
    if (k == QLatin1String("columns")) return p.columns;
    if (k == QLatin1String("columnGap")) return p.columnGap;
    return QVariant();
}

// Page keys are written to the copy p, which replaces m.page only after every check passes, so a
// refused value leaves the page untouched. title, dataSet and printIfEmpty return early without
// the room check.
QString setReportValue(ReportModel &m, const QString &k, const QVariant &v)
{
    PageSetup p = m.page;
    QString err;
    if (k == QLatin1String("title")) {
        m.title = v.toString().left(50); // as long as the list of layouts keeps it
        return {};
    }
    if (k == QLatin1String("dataSet")) { m.dataSet = v.toString().trimmed(); return {}; }
    if (k == QLatin1String("printIfEmpty")) { m.printIfEmpty = v.toBool(); return {}; }
    if (k == QLatin1String("paper")) err = setChoice(p.paper, v, int(kPaperChoices.size()));
    else if (k == QLatin1String("paperWidth")) err = setMm(p.width, v, 10, QStringLiteral("El ancho del papel"));
    else if (k == QLatin1String("paperHeight")) err = setMm(p.height, v, 10, QStringLiteral("El alto del papel"));
    else if (k == QLatin1String("orientation")) err = setChoice(p.orientation, v, int(kOrientationChoices.size()));
    else if (k == QLatin1String("marginLeft")) err = setMm(p.marginLeft, v, 0, QStringLiteral("El margen"));
    else if (k == QLatin1String("marginTop")) err = setMm(p.marginTop, v, 0, QStringLiteral("El margen"));
    else if (k == QLatin1String("marginRight")) err = setMm(p.marginRight, v, 0, QStringLiteral("El margen"));
    else if (k == QLatin1String("marginBottom")) err = setMm(p.marginBottom, v, 0, QStringLiteral("El margen"));
    else if (k == QLatin1String("columnGap")) err = setMm(p.columnGap, v, 0, QStringLiteral("La separación"));
    else if (k == QLatin1String("columns")) {
        bool ok = false;
        const int n = v.toInt(&ok);
        // Columns must be 1 to 50. This branch returns its message directly instead of through
        // err.
        if (!ok || n < 1 || n > 50)
            return QStringLiteral("El número de columnas debe estar entre 1 y 50.");
        p.columns = n;
    } else
        return QStringLiteral("Propiedad «%1» desconocida.").arg(k);
    // A range error returns before the room check. Room example: with sheetWidth 210 and left and
    // right margins of 10, 50 columns with a gap of 4 leave 210 - 20 - 196 = -6, so the change is
    // refused.
    if (!err.isEmpty())
        return err;
    // the same room the layout files demand
    if (p.sheetWidth() - p.marginLeft - p.marginRight - (p.columns - 1) * p.columnGap <= 0
        || p.sheetHeight() - p.marginTop - p.marginBottom <= 0)
        return QStringLiteral("El tamaño de página, los márgenes o las columnas no dejan sitio para imprimir.");
    // Reached only when the printable width and height are both positive.
    m.page = p;
    return {};
}

} // namespace reports::designer
