/*
 * Converts a ReportModel to and from its indented JSON layout form, and loads and saves that form
 * on disk. Each enumeration has one table of name pairs that maps every value to its JSON word in
 * both directions. Writers for fonts, elements and bands feed toJson, and the matching readers
 * feed fromJson. fromJson first checks the format tag and version, then reads the page and checks
 * its sizes, and only then reads the bands. Readers fill absent or null keys with defaults and
 * throw ReportError on malformed values; fromJson prefixes those messages with the file's name,
 * and loadLayout turns them into an error text and an empty optional.
 */
#include "model.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <utility>

namespace reports {

namespace {

// The tag that fromJson demands in the "format" key; any other value is reported as a file from
// another program.
const QString kFormat = QStringLiteral("kestrova-informe");
// Written into every saved file. fromJson accepts versions 1 up to this one, so raising it still
// reads older layouts while files with a higher number are refused.
constexpr int kVersion = 2; // 2: calculated elements and totals of expressions

// Pairs each value of an enumeration with its JSON word, so one table serves both writing and
// reading and the two cannot disagree.
template <typename E>
struct Names {
    QVector<std::pair<E, QString>> items;

    // Linear search. A value with no entry falls back to the first entry's name, so for instance
    // an unlisted paper would be written as "A4".
    QString name(E v) const
    {
        for (const auto &[e, n] : items)
            if (e == v)
                return n;
        return items.front().second;
    }
    // A missing or null key gives def, so files without the key still load. A present key is
    // matched without regard to case, so "LANDSCAPE" reads as Orientation::Landscape. Any other
    // text throws with what naming where the value was, and so does a non-string, since toString
    // gives it an empty text.
    E value(const QJsonValue &j, E def, const QString &what) const
    {
        if (j.isUndefined() || j.isNull())
            return def;
        const QString s = j.toString();
        for (const auto &[e, n] : items)
            if (n.compare(s, Qt::CaseInsensitive) == 0)
                return e;
        throw ReportError(QStringLiteral("Valor «%1» no válido en %2").arg(s, what));
    }
};

// Paper::Custom is the only paper whose width and height are written and range-checked.
const Names<Paper> paperNames{{{Paper::A4, QStringLiteral("A4")},
                               {Paper::Letter, QStringLiteral("Letter")},
                               {Paper::Custom, QStringLiteral("custom")}}};
const Names<Orientation> orientationNames{{{Orientation::Portrait, QStringLiteral("portrait")},
                                           {Orientation::Landscape, QStringLiteral("landscape")}}};
// The kind decides which kind-specific keys elementJson writes.
const Names<ElementKind> kindNames{{{ElementKind::Text, QStringLiteral("text")},
                                    {ElementKind::Field, QStringLiteral("field")},
                                    {ElementKind::Sum, QStringLiteral("sum")},
                                    {ElementKind::Count, QStringLiteral("count")},
                                    {ElementKind::System, QStringLiteral("system")},
                                    {ElementKind::Image, QStringLiteral("image")},
                                    {ElementKind::Shape, QStringLiteral("shape")},
                                    {ElementKind::Barcode, QStringLiteral("barcode")},
                                    {ElementKind::Calculated, QStringLiteral("calculated")}}};
const Names<SystemData> systemNames{{{SystemData::Date, QStringLiteral("date")},
                                     {SystemData::Time, QStringLiteral("time")},
                                     {SystemData::DateTime, QStringLiteral("dateTime")},
                                     {SystemData::PageNumber, QStringLiteral("pageNumber")},
                                     {SystemData::PageOfPages, QStringLiteral("pageOfPages")},
                                     {SystemData::Title, QStringLiteral("title")},
                                     {SystemData::RecordNumber, QStringLiteral("recordNumber")}}};
const Names<ShapeKind> shapeNames{{{ShapeKind::Rectangle, QStringLiteral("rectangle")},
                                   {ShapeKind::RoundedRectangle, QStringLiteral("roundedRectangle")},
                                   {ShapeKind::Ellipse, QStringLiteral("ellipse")},
                                   {ShapeKind::HorizontalLine, QStringLiteral("horizontalLine")},
                                   {ShapeKind::VerticalLine, QStringLiteral("verticalLine")},
                                   {ShapeKind::DiagonalDown, QStringLiteral("diagonalDown")},
                                   {ShapeKind::DiagonalUp, QStringLiteral("diagonalUp")}}};
const Names<HAlign> halignNames{{{HAlign::Left, QStringLiteral("left")},
                                 {HAlign::Center, QStringLiteral("center")},
                                 {HAlign::Right, QStringLiteral("right")}}};
const Names<VAlign> valignNames{{{VAlign::Top, QStringLiteral("top")},
                                 {VAlign::Center, QStringLiteral("center")},
                                 {VAlign::Bottom, QStringLiteral("bottom")}}};
const Names<BarcodeType> barcodeNames{{{BarcodeType::Code128, QStringLiteral("code128")},
                                       {BarcodeType::Ean13, QStringLiteral("ean13")}}};
// bandTypeName below gives other code these same words.
const Names<BandType> bandNames{{{BandType::Title, QStringLiteral("title")},
                                 {BandType::PageHeader, QStringLiteral("pageHeader")},
                                 {BandType::ColumnHeader, QStringLiteral("columnHeader")},
                                 {BandType::GroupHeader, QStringLiteral("groupHeader")},
                                 {BandType::Detail, QStringLiteral("detail")},
                                 {BandType::SubDetail, QStringLiteral("subDetail")},
                                 {BandType::Child, QStringLiteral("child")},
                                 {BandType::GroupFooter, QStringLiteral("groupFooter")},
                                 {BandType::Summary, QStringLiteral("summary")},
                                 {BandType::PageFooter, QStringLiteral("pageFooter")}}};

// An invalid color, meaning no color, is written as an empty text, which colorValue reads back as
// an invalid QColor, so "no fill" survives a save and load.
QString colorText(const QColor &c) { return c.isValid() ? c.name(QColor::HexRgb) : QString(); }

// Three cases. An absent or null key gives def; an empty text gives no color; anything else must
// be a name QColor::fromString accepts, such as "#ff0000", or the load fails.
QColor colorValue(const QJsonValue &j, const QColor &def)
{
    if (j.isUndefined() || j.isNull())
        return def;
    const QString s = j.toString();
    if (s.isEmpty())
        return QColor();
    QColor c = QColor::fromString(s);
    if (!c.isValid())
        throw ReportError(QStringLiteral("Color «%1» no válido").arg(s));
    return c;
}

// Absent or null keys give def, and any non-number throws, so "12" in quotes is refused rather
// than read as 0. Negatives throw unless allowNegative is set, and no call in this file sets it,
// so coordinates, sizes, margins, gaps and pen widths must all be 0 or more.
double number(const QJsonObject &o, const char *key, double def, bool allowNegative = false)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isDouble())
        throw ReportError(QStringLiteral("«%1» debe ser un número").arg(QLatin1String(key)));
    const double d = v.toDouble();
    if (!allowNegative && d < 0)
        throw ReportError(QStringLiteral("«%1» no puede ser negativo").arg(QLatin1String(key)));
    return d;
}

// Unlike number, a value of the wrong type here is not an error: it quietly falls back to def, as
// an absent key does.
QString text(const QJsonObject &o, const char *key, const QString &def = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : def;
}

// Same lenient rule as text: only a real JSON bool is read, so "true" written as a text yields
// def.
bool flag(const QJsonObject &o, const char *key, bool def)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : def;
}

// Every font key is always written, so fontFrom's defaults only matter for files written some
// other way.
QJsonObject fontJson(const FontSpec &f)
{
    return QJsonObject{{QStringLiteral("family"), f.family},   {QStringLiteral("size"), f.size},
                       {QStringLiteral("bold"), f.bold},       {QStringLiteral("italic"), f.italic},
                       {QStringLiteral("underline"), f.underline}, {QStringLiteral("color"), colorText(f.color)}};
}

FontSpec fontFrom(const QJsonObject &o)
{
    // Starts from a default FontSpec so that an absent family or size keeps its default.
    FontSpec f;
    f.family = text(o, "family", f.family);
    f.size = number(o, "size", f.size);
    // number already throws on negatives, so this only catches an explicit 0, which becomes 10.
    if (f.size <= 0)
        f.size = 10;
    f.bold = flag(o, "bold", false);
    f.italic = flag(o, "italic", false);
    f.underline = flag(o, "underline", false);
    // A font color defaults to black when absent.
    f.color = colorValue(o.value(QStringLiteral("color")), QColor(Qt::black));
    return f;
}

// Keys that are empty or at their reader's default are left out to keep files short. elementFrom
// supplies the same defaults, so an omitted key reads back unchanged.
QJsonObject elementJson(const Element &e)
{
    QJsonObject o{{QStringLiteral("name"), e.name},
                  {QStringLiteral("kind"), kindNames.name(e.kind)},
                  {QStringLiteral("x"), e.x},
                  {QStringLiteral("y"), e.y},
                  {QStringLiteral("width"), e.width},
                  {QStringLiteral("height"), e.height}};
    // Only a disabled element gets this key, matching the default of true in elementFrom.
    if (!e.enabled)
        o.insert(QStringLiteral("enabled"), false);
    if (!e.text.isEmpty())
        o.insert(QStringLiteral("text"), e.text);
    if (!e.dataSet.isEmpty())
        o.insert(QStringLiteral("dataSet"), e.dataSet);
    if (!e.field.isEmpty())
        o.insert(QStringLiteral("field"), e.field);
    if (!e.mask.isEmpty())
        o.insert(QStringLiteral("mask"), e.mask);
    if (!e.expression.isEmpty())
        o.insert(QStringLiteral("expression"), e.expression);
    // Each kind writes only its own settings. elementFrom still reads every key for every kind and
    // takes defaults for the ones a kind never wrote.
    switch (e.kind) {
    case ElementKind::System:
        o.insert(QStringLiteral("system"), systemNames.name(e.system));
        break;
    case ElementKind::Sum:
    case ElementKind::Count:
        o.insert(QStringLiteral("resetAfterPrint"), e.resetAfterPrint);
        break;
    case ElementKind::Shape:
        o.insert(QStringLiteral("shape"), shapeNames.name(e.shape));
        break;
    case ElementKind::Image:
        o.insert(QStringLiteral("keepAspect"), e.keepAspect);
        break;
    case ElementKind::Barcode:
        o.insert(QStringLiteral("barcode"), barcodeNames.name(e.barcode));
        o.insert(QStringLiteral("showText"), e.showText);
        break;
    default:
        break;
    }
    // Layout and drawing settings are written for every kind, so they always round-trip exactly.
    o.insert(QStringLiteral("font"), fontJson(e.font));
    o.insert(QStringLiteral("align"), halignNames.name(e.align));
    o.insert(QStringLiteral("valign"), valignNames.name(e.valign));
    o.insert(QStringLiteral("autoSize"), e.autoSize);
    o.insert(QStringLiteral("wordWrap"), e.wordWrap);
    o.insert(QStringLiteral("stretch"), e.stretch);
    o.insert(QStringLiteral("frame"), e.frame);
    o.insert(QStringLiteral("penWidth"), e.penWidth);
    o.insert(QStringLiteral("penColor"), colorText(e.penColor));
    o.insert(QStringLiteral("fillColor"), colorText(e.fillColor));
    return o;
}

Element elementFrom(const QJsonObject &o)
{
    // Works on a fresh Element so width, height and penWidth keep the struct's defaults when their
    // keys are missing.
    Element e;
    e.name = text(o, "name");
    // Messages name the element when it has a name, so a bad value can be found in a file with
    // many elements.
    const QString where = e.name.isEmpty() ? QStringLiteral("un elemento") : QStringLiteral("el elemento «%1»").arg(e.name);
    // An element without a kind key becomes a text element.
    e.kind = kindNames.value(o.value(QStringLiteral("kind")), ElementKind::Text, where);
    e.x = number(o, "x", 0);
    e.y = number(o, "y", 0);
    e.width = number(o, "width", e.width);
    e.height = number(o, "height", e.height);
    e.enabled = flag(o, "enabled", true);
    e.text = text(o, "text");
    e.dataSet = text(o, "dataSet");
    e.field = text(o, "field");
    e.mask = text(o, "mask");
    e.expression = text(o, "expression");
    e.system = systemNames.value(o.value(QStringLiteral("system")), SystemData::Date, where);
    e.resetAfterPrint = flag(o, "resetAfterPrint", true);
    e.shape = shapeNames.value(o.value(QStringLiteral("shape")), ShapeKind::Rectangle, where);
    e.keepAspect = flag(o, "keepAspect", true);
    e.barcode = barcodeNames.value(o.value(QStringLiteral("barcode")), BarcodeType::Code128, where);
    e.showText = flag(o, "showText", true);
    // A missing or non-object font keeps the Element's default font instead of failing.
    if (o.value(QStringLiteral("font")).isObject())
        e.font = fontFrom(o.value(QStringLiteral("font")).toObject());
    e.align = halignNames.value(o.value(QStringLiteral("align")), HAlign::Left, where);
    e.valign = valignNames.value(o.value(QStringLiteral("valign")), VAlign::Top, where);
    e.autoSize = flag(o, "autoSize", false);
    e.wordWrap = flag(o, "wordWrap", false);
    e.stretch = flag(o, "stretch", false);
    e.frame = flag(o, "frame", false);
    e.penWidth = number(o, "penWidth", e.penWidth);
    e.penColor = colorValue(o.value(QStringLiteral("penColor")), QColor(Qt::black));
    // No fill by default, whereas the pen defaults to black.
    e.fillColor = colorValue(o.value(QStringLiteral("fillColor")), QColor());
    return e;
}

// Follows the elementJson pattern: optional keys are written only when they differ from bandFrom's
// defaults.
QJsonObject bandJson(const Band &b)
{
    QJsonObject o{{QStringLiteral("name"), b.name},
                  {QStringLiteral("type"), bandNames.name(b.type)},
                  {QStringLiteral("height"), b.height}};
    if (!b.enabled)
        o.insert(QStringLiteral("enabled"), false);
    if (!b.expression.isEmpty())
        o.insert(QStringLiteral("expression"), b.expression);
    if (!b.parent.isEmpty())
        o.insert(QStringLiteral("parent"), b.parent);
    if (!b.dataSet.isEmpty())
        o.insert(QStringLiteral("dataSet"), b.dataSet);
    if (b.forceNewPage)
        o.insert(QStringLiteral("forceNewPage"), true);
    // Only page header and footer bands write the first-page and last-page settings; bandFrom
    // reads them for every type, defaulting to true.
    if (b.type == BandType::PageHeader || b.type == BandType::PageFooter) {
        o.insert(QStringLiteral("printOnFirstPage"), b.printOnFirstPage);
        o.insert(QStringLiteral("printOnLastPage"), b.printOnLastPage);
    }
    QJsonArray els;
    for (const Element &e : b.elements)
        els.append(elementJson(e));
    o.insert(QStringLiteral("elements"), els);
    return o;
}

Band bandFrom(const QJsonObject &o)
{
    Band b;
    b.name = text(o, "name");
    // Bands are always named in messages, even when the name is empty, unlike elements.
    const QString where = QStringLiteral("la banda «%1»").arg(b.name);
    // A band with no type key is a detail band.
    b.type = bandNames.value(o.value(QStringLiteral("type")), BandType::Detail, where);
    b.height = number(o, "height", b.height);
    b.enabled = flag(o, "enabled", true);
    b.expression = text(o, "expression");
    b.parent = text(o, "parent");
    b.dataSet = text(o, "dataSet");
    b.forceNewPage = flag(o, "forceNewPage", false);
    b.printOnFirstPage = flag(o, "printOnFirstPage", true);
    b.printOnLastPage = flag(o, "printOnLastPage", true);
    const QJsonValue els = o.value(QStringLiteral("elements"));
    // A missing key gives a band with no elements, because toArray of an undefined value is empty.
    // A present key of any other type is an error.
    if (!els.isUndefined() && !els.isArray())
        throw ReportError(QStringLiteral("Los elementos de %1 deben ser una lista").arg(where));
    // Elements keep file order. One bad element stops the whole load, because elementFrom's
    // ReportError passes through here.
    for (const QJsonValue &v : els.toArray()) {
        if (!v.isObject())
            throw ReportError(QStringLiteral("Elemento no válido en %1").arg(where));
        b.elements.append(elementFrom(v.toObject()));
    }
    return b;
}

} // namespace

// ---------------------------------------------------------------- page

double PageSetup::paperWidth() const
{
    // Sizes are in millimetres, as fromJson's page-size message states. Only Custom uses the
    // stored width and height.
    switch (paper) {
    case Paper::A4:
        return 210;
    case Paper::Letter:
        return 215.9;
    case Paper::Custom:
        return width;
    }
    // Reached only by a value outside the enumeration, which falls back to the stored width.
    return width;
}

double PageSetup::paperHeight() const
{
    switch (paper) {
    case Paper::A4:
        return 297;
    case Paper::Letter:
        return 279.4;
    case Paper::Custom:
        return height;
    }
    return height;
}

double PageSetup::sheetWidth() const
{
    // Landscape swaps the sides: an A4 sheet becomes 297 wide and 210 high.
    return orientation == Orientation::Landscape ? paperHeight() : paperWidth();
}

double PageSetup::sheetHeight() const
{
    return orientation == Orientation::Landscape ? paperWidth() : paperHeight();
}

// ---------------------------------------------------------------- model

Band *ReportModel::findBand(const QString &name)
{
    // Names match without regard to case. If two bands share a name, the first in order wins.
    for (Band &b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Shares the non-const search, which only reads, so both overloads find the same band.
const Band *ReportModel::findBand(const QString &name) const { return const_cast<ReportModel *>(this)->findBand(name); }

Element *ReportModel::findElement(const QString &name)
{
    // Searches bands in order and each band's elements in order, so when two bands hold elements
    // of the same name, the one in the earlier band is returned.
    for (Band &b : bands)
        for (Element &e : b.elements)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
    return nullptr;
}

const Element *ReportModel::findElement(const QString &name) const
{
    return const_cast<ReportModel *>(this)->findElement(name);
}

QString bandTypeName(BandType t) { return bandNames.name(t); }

// Public wrappers over the file-local writer and reader, so other code can copy elements through
// the same JSON form a saved layout uses.
QJsonObject elementToJson(const Element &e) { return elementJson(e); }
Element elementFromJson(const QJsonObject &o) { return elementFrom(o); }

// ---------------------------------------------------------------- JSON

QByteArray toJson(const ReportModel &m)
{
    const PageSetup &p = m.page;
    QJsonObject page{{QStringLiteral("paper"), paperNames.name(p.paper)},
                     {QStringLiteral("orientation"), orientationNames.name(p.orientation)},
                     {QStringLiteral("marginLeft"), p.marginLeft},
                     {QStringLiteral("marginTop"), p.marginTop},
                     {QStringLiteral("marginRight"), p.marginRight},
                     {QStringLiteral("marginBottom"), p.marginBottom},
                     {QStringLiteral("columns"), p.columns},
                     {QStringLiteral("columnGap"), p.columnGap}};
    // Fixed papers take their size from paperWidth and paperHeight, so their width and height are
    // not saved, and fromJson then keeps PageSetup's defaults.
    if (p.paper == Paper::Custom) {
        page.insert(QStringLiteral("width"), p.width);
        page.insert(QStringLiteral("height"), p.height);
    }
    QJsonArray bands;
    for (const Band &b : m.bands)
        bands.append(bandJson(b));
    QJsonObject root{{QStringLiteral("format"), kFormat},
                     {QStringLiteral("version"), kVersion},
                     {QStringLiteral("title"), m.title},
                     {QStringLiteral("dataSet"), m.dataSet},
                     {QStringLiteral("printIfEmpty"), m.printIfEmpty},
                     {QStringLiteral("page"), page},
                     {QStringLiteral("bands"), bands}};
    // Indented output keeps saved layouts readable by eye.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReportModel fromJson(const QByteArray &data, const QString &fileName)
{
    // fileName only shapes the messages; data alone is parsed.
    const QString shown = fileName.isEmpty() ? QStringLiteral("El archivo") : QStringLiteral("El archivo «%1»").arg(QFileInfo(fileName).fileName());
    const QString foreign = QStringLiteral("%1 no es un informe de Kestrova: puede ser de otro diseñador de informes "
                                           "(por ejemplo un informe .QR2 antiguo) o estar dañado. "
                                           "Hay que volver a diseñarlo.")
                                .arg(shown);
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &perr);
    // Invalid JSON, or a top level that is not an object, gets the same message as a wrong format
    // tag.
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        throw ReportError(foreign);
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        throw ReportError(foreign);
    // A missing or non-numeric version reads as 0 and is refused, with 0 shown as the version.
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version < 1 || version > kVersion)
        throw ReportError(QStringLiteral("%1 es de una versión de informe (%2) que este programa no conoce.")
                              .arg(shown)
                              .arg(version));
    // Everything from here on throws plain messages; the catch below prefixes each one with the
    // file's name.
    try {
        ReportModel m;
        m.title = text(root, "title");
        m.dataSet = text(root, "dataSet");
        m.printIfEmpty = flag(root, "printIfEmpty", false);
        // A missing page object reads as empty, so every page setting takes its default.
        const QJsonObject page = root.value(QStringLiteral("page")).toObject();
        PageSetup &p = m.page;
        p.paper = paperNames.value(page.value(QStringLiteral("paper")), Paper::A4, QStringLiteral("el papel"));
        p.orientation = orientationNames.value(page.value(QStringLiteral("orientation")), Orientation::Portrait,
                                               QStringLiteral("la orientación"));
        p.width = number(page, "width", p.width);
        p.height = number(page, "height", p.height);
        p.marginLeft = number(page, "marginLeft", p.marginLeft);
        p.marginTop = number(page, "marginTop", p.marginTop);
        p.marginRight = number(page, "marginRight", p.marginRight);
        p.marginBottom = number(page, "marginBottom", p.marginBottom);
        // No printer takes a sheet larger than A0 or smaller than a small label, nor prints
        // more than a few dozen labels across.
        constexpr double minSide = 10, maxSide = 1189;
        constexpr int maxColumns = 50;
        // Only custom paper is checked. For example, a custom page of 5 × 200 mm fails because 5
        // is under minSide.
        if (p.paper == Paper::Custom
            && (p.width < minSide || p.width > maxSide || p.height < minSide || p.height > maxSide))
            throw ReportError(QStringLiteral("el tamaño de página %1 × %2 mm no es de ninguna impresora "
                                             "(cada lado, entre %3 y %4 mm)")
                                  .arg(p.width)
                                  .arg(p.height)
                                  .arg(minSide)
                                  .arg(maxSide));
        // Read as a double so that a value too large is caught before conversion; number has
        // already refused negatives.
        const double columns = number(page, "columns", 1);
        if (columns > maxColumns)
            throw ReportError(QStringLiteral("el número de columnas (%1) no es válido: como mucho %2")
                                  .arg(columns)
                                  .arg(maxColumns));
        // Truncates toward zero and never goes below 1: 0 and 0.5 become 1 column, and 2.7 becomes
        // 2.
        p.columns = std::max(1, int(columns));
        p.columnGap = number(page, "columnGap", 0);
        // Worked example: A4 portrait with 10 mm side margins leaves 190 mm. Three columns with 5
        // mm gaps use 10 mm of gaps and leave 180 mm, so the check passes; a 100 mm gap would
        // leave nothing and the load fails. The height between the top and bottom margins must
        // also be above 0.
        const double printable = p.sheetWidth() - p.marginLeft - p.marginRight;
        if (printable - (p.columns - 1) * p.columnGap <= 0 || p.sheetHeight() - p.marginTop - p.marginBottom <= 0)
            throw ReportError(QStringLiteral("el tamaño de página, los márgenes o las columnas no dejan sitio para imprimir"));
        const QJsonValue bands = root.value(QStringLiteral("bands"));
        if (!bands.isUndefined() && !bands.isArray())
            throw ReportError(QStringLiteral("las bandas deben ser una lista"));
        // Bands keep file order; an absent key gives no bands.
        for (const QJsonValue &v : bands.toArray()) {
            if (!v.isObject())
                throw ReportError(QStringLiteral("banda no válida"));
            m.bands.append(bandFrom(v.toObject()));
        }
        return m;
    } catch (const ReportError &e) {
        // A bad margin, for example, is reported as the file's shown name, then "tiene un error:",
        // then the inner message.
        throw ReportError(QStringLiteral("%1 tiene un error: %2").arg(shown, e.message()));
    }
}

// Returns false on failure and, when error is non-null, sets a message naming path. The model is
// serialised only once the file is open.
bool saveLayout(const ReportModel &model, const QString &path, QString *error)
{
    QSaveFile f(path);
    // unbuffered: a short write shows before the new file replaces the old one
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("No se puede escribir el informe «%1»: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray data = toJson(model);
    // A short write and a failed commit both abandon QSaveFile's temporary file, so the file at
    // path keeps its previous content.
    if (f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("No se puede escribir el informe «%1»: %2").arg(path, f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

std::optional<ReportModel> loadLayout(const QString &path, QString *error)
{
    QFile f(path);
    // When the file cannot be opened, the message gives the full path and the system's reason.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se puede abrir el informe «%1»: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // Layouts are small; a huge file is not one of ours.
    if (f.size() > 64 * 1024 * 1024) {
        // A file larger than 64 MiB is turned away before anything is read, with the same kind of
        // not-a-layout message that fromJson gives.
        if (error)
            *error = QStringLiteral("El archivo «%1» no es un informe de Kestrova.").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    // fromJson's ReportError already carries the file's name and becomes the error text; this
    // block catches no other exceptions.
    try {
        return fromJson(f.readAll(), path);
    } catch (const ReportError &e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
}

QString readLayoutTitle(const QString &path)
{
    // Returns an empty title for any file that fails to open or load, and also for a layout whose
    // title is empty, so callers cannot tell these cases apart. No error text is collected.
    const auto m = loadLayout(path);
    return m ? m->title : QString();
}

} // namespace reports
