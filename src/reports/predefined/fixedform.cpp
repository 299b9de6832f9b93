/*
 * Builds report models band by band for the predefined reports. fixedForm starts an empty A4 form,
 * and the element helpers make labels, fields and sums with one shared default geometry. The add
 * functions insert each band where its kind belongs: page header first, then column header, group
 * headers just before the detail, footers after it and the summary last. addColumns lays columns
 * out from the left with a 1 mm gap and returns their left edges, which callers use to place sums.
 * Returned Band references point into m.bands and hold only until the next band is inserted.
 */
#include "fixedform.h"

#include "reports/engine/textfit.h"

#include <cmath>

namespace reports {

namespace {

// When there is no detail band, this returns the band count, so inserting at that index appends at
// the end.
int detailIndex(const ReportModel &m)
{
    for (int i = 0; i < m.bands.size(); ++i)
        if (m.bands[i].type == BandType::Detail)
            return i;
    return int(m.bands.size());
}

// A title wider than its column takes the untitled columns beside it: a right-aligned
// one those before it, and then any title those after it (read from the left then). The
// few titles that still lack room are set in a smaller type. Neighbouring titles never
// share ink.
void fitTitles(QVector<Element> &titles, const QVector<Column> &columns, const QVector<double> &xs,
               const QVector<double> &ws)
{
    const int n = int(columns.size());
    // taken lets an untitled column lend its space to one title only; a later title stops at a
    // column an earlier one took.
    QVector<bool> taken(n, false);
    const auto right = [&](int i) { return xs[i] + ws[i]; };
    for (int i = 0; i < n; ++i) {
        Element &t = titles[i];
        if (t.text.isEmpty())
            continue;
        const double need = textWidthMm(t.text, t.font);
        if (need <= t.width)
            continue;
        if (t.align == HAlign::Right) {
            for (int j = i - 1; j >= 0 && need > t.width && columns[j].title.isEmpty() && !taken[j]; --j) {
                taken[j] = true;
                t.x = xs[j];
                t.width = right(i) - t.x;
            }
        }
        // For example, in the supplier form Proveedor (x 42, 10 mm, right-aligned) has the titled
        // Fecha column before it. It therefore takes the untitled Nompro column (x 55, 36 mm),
        // spans 42 to 91 mm and turns left-aligned.
        for (int j = i + 1; j < n && need > t.width && columns[j].title.isEmpty() && !taken[j]; ++j) {
            taken[j] = true;
            t.width = right(j) - t.x;
            t.align = HAlign::Left;
        }
        // The font shrinks in 0.25-point steps and never below 6 points: from the default 8 that
        // is at most eight steps, and a title may still overflow at 6.
        while (textWidthMm(t.text, t.font) > t.width && t.font.size > 6)
            t.font.size -= 0.25;
    }
}

} // namespace

ReportModel fixedForm(const QString &title, const QString &dataSet, Orientation o)
{
    ReportModel m;
    m.title = title;
    m.dataSet = dataSet;
    m.page.paper = Paper::A4;
    m.page.orientation = o;
    return m;
}

double usableWidth(const ReportModel &m) { return m.page.sheetWidth() - m.page.marginLeft - m.page.marginRight; }

Element label(const QString &name, double x, double width, const QString &caption, bool bold, HAlign align)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::Text;
    e.x = x;
    // Every element starts with one text line's geometry: 0.5 mm from the band top, 4.5 mm high
    // and 8-point type.
    e.y = 0.5;
    e.width = width;
    e.height = 4.5;
    e.text = caption;
    e.font.size = 8;
    e.font.bold = bold;
    e.align = align;
    return e;
}

Element dataField(const QString &name, double x, double width, const QString &field, const QString &mask, HAlign align,
                  const QString &dataSet)
{
    Element e = label(name, x, width, QString(), false, align);
    e.kind = ElementKind::Field;
    e.field = field;
    e.mask = mask;
    e.dataSet = dataSet;
    return e;
}

Element bold(Element e)
{
    e.font.bold = true;
    return e;
}

Element sumOf(const QString &name, double x, double width, const QString &field, const QString &mask)
{
    Element e = dataField(name, x, width, field, mask, HAlign::Right);
    e.kind = ElementKind::Sum;
    e.font.bold = true;
    return e;
}

Band &addPageHeader(ReportModel &m, bool period)
{
    const double w = usableWidth(m);
    Band b;
    b.name = QStringLiteral("piepag");
    b.type = BandType::PageHeader;
    // With a period the band is 5 mm taller, to hold the Desde/Hasta line at y 14. The closing
    // rule sits 1 mm above the band's bottom either way, at 21 or 16 mm.
    b.height = period ? 22 : 17;
    Element company = dataField(QStringLiteral("empresa"), 0, w * 0.6, QStringLiteral("Nombre"), QString(),
                                HAlign::Left, QStringLiteral("params"));
    company.font.bold = true;
    b.elements << company;
    Element titulo = label(QStringLiteral("titulo"), 0, w * 0.7, m.title, true);
    titulo.y = 6;
    titulo.height = 6;
    titulo.font.size = 12;
    b.elements << titulo;
    // The date and page captions start 45 mm before the right edge, and their values fill the last
    // 30 mm up to the right margin.
    b.elements << label(QStringLiteral("lfecha"), w - 45, 15, QStringLiteral("Fecha:"));
    Element date;
    date.name = QStringLiteral("fecha");
    date.kind = ElementKind::System;
    date.system = SystemData::Date;
    date.x = w - 30;
    date.y = 0.5;
    date.width = 30;
    date.height = 4.5;
    date.font.size = 8;
    b.elements << date;
    Element pl = label(QStringLiteral("lpagina"), w - 45, 15, QStringLiteral("Página:"));
    pl.y = 6;
    b.elements << pl;
    Element page = date;
    page.name = QStringLiteral("pagina");
    page.system = SystemData::PageNumber;
    page.y = 6;
    b.elements << page;
    if (period) {
        // Each period entry is a caption named with a trailing c (ldesdec, lhastac), 18 mm wide,
        // followed by an empty bold value named ldesde or lhasta.
        for (const auto &[cap, name, x] : {std::tuple{QStringLiteral("Desde dia"), QStringLiteral("ldesde"), 0.0},
                                           std::tuple{QStringLiteral("Hasta dia"), QStringLiteral("lhasta"), 50.0}}) {
            Element c = label(name + QStringLiteral("c"), x, 18, cap);
            c.y = 14;
            Element v = label(name, x + 18, 25, QString(), true);
            v.y = 14;
            b.elements << c << v;
        }
    }
    Element line;
    line.name = QStringLiteral("rayacab");
    line.kind = ElementKind::Shape;
    line.shape = ShapeKind::HorizontalLine;
    line.x = 0;
    line.y = b.height - 1;
    line.width = w;
    line.height = 0.5;
    b.elements << line;
    m.bands.insert(0, b);
    return m.bands[0];
}

QVector<double> addColumns(ReportModel &m, const QVector<Column> &columns)
{
    Band header;
    header.name = QStringLiteral("cabecera");
    header.type = BandType::ColumnHeader;
    header.height = 6;
    Band detail;
    detail.name = QStringLiteral("detalle");
    detail.type = BandType::Detail;
    detail.height = 5;
    QVector<double> xs, ws;
    double x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        // a value set to the left keeps clear of one set to the right before it ("7 A",
        // never "7A")
        const double inset = i > 0 && columns[i - 1].align == HAlign::Right && c.align == HAlign::Left ? 2 : 0;
        // The inset comes out of the column's own width, so x still advances by the full width
        // plus 1 mm and the next column's start is unaffected.
        xs << x + inset;
        ws << c.width - inset;
        const QString name = c.name.isEmpty() ? c.field.toLower() : c.name;
        header.elements << label(QStringLiteral("t") + name, xs.last(), ws.last(), c.title, true, c.align);
        detail.elements << dataField(name, xs.last(), ws.last(), c.field, c.mask, c.align, c.dataSet);
        x += c.width + 1;
    }
    fitTitles(header.elements, columns, xs, ws);
    // the column header goes after the page header, the detail after the groups
    int at = 0;
    while (at < m.bands.size() && (m.bands[at].type == BandType::PageHeader || m.bands[at].type == BandType::Title))
        ++at;
    m.bands.insert(at, header);
    // detailIndex is taken after the header is inserted. The detail therefore goes before any
    // existing detail, or at the end, after groups added earlier.
    m.bands.insert(detailIndex(m), detail);
    return xs;
}

Band &addGroup(ReportModel &m, const QString &name, const QString &expression, const QVector<Element> &elements)
{
    Band g;
    g.name = name;
    g.type = BandType::GroupHeader;
    g.height = 6;
    g.expression = expression;
    g.elements = elements;
    const int at = detailIndex(m);
    // Inserting just before the detail makes each new group the innermost: adding groups A then B
    // gives A, B, detail.
    m.bands.insert(at, g);
    return m.bands[at];
}

Band &addLetterGroup(ReportModel &m, const QString &nameField)
{
    // "álamo", "ALONSO", "Ávila" and "AZNAR" are listed together under one "A"
    const QString initial = QStringLiteral("inicial(%1)").arg(nameField);
    Element letter = label(QStringLiteral("letra"), 0, 20, QString(), true);
    letter.kind = ElementKind::Calculated;
    letter.expression = initial;
    letter.font.size = 10;
    return addGroup(m, QStringLiteral("grupo"), initial, {letter});
}

Band &addGroupFooter(ReportModel &m, const QString &name, const QString &groupName, const QVector<Element> &elements)
{
    Band f;
    f.name = name;
    f.type = BandType::GroupFooter;
    f.parent = groupName;
    f.height = 6;
    f.elements = elements;
    // footers come after the detail, inner groups' first
    int at = detailIndex(m) + 1;
    // A new footer goes after the footers already there, so footers must be added inner first to
    // mirror their headers.
    while (at < m.bands.size() && m.bands[at].type == BandType::GroupFooter)
        ++at;
    m.bands.insert(at, f);
    return m.bands[at];
}

Band &addSummary(ReportModel &m, const QString &name, const QVector<Element> &elements)
{
    Band s;
    s.name = name;
    s.type = BandType::Summary;
    s.height = 7;
    s.elements = elements;
    m.bands << s;
    return m.bands.last();
}

} // namespace reports
