// Reports run over fixture tables: PDF read back with pdftotext, page geometry of labels,
// hooks, barcodes, pictures, sub-details, empty data and the PDF export for e-mail.

#include "db_fixture.h"
#include "pipe_guard.h"
#include "report_test_util.h"
#include "engine/query.h"
#include "engine/errors.h"
#include "reports/engine/exportarpdf.h"
#include "reports/engine/report.h"
#include "reports/engine/textfit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace reports;
using namespace reporttest;
using engine::Table;

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ensureGuiApp(); }
};
const auto *guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

class Reports : public testutil::DbFixture {
protected:
    void SetUp() override
    {
        // The GUI application is set up here as well as by the global environment, and before the
        // database fixture's own SetUp, so page rendering and text measuring are ready when a test
        // body starts.
        ensureGuiApp();
        DbFixture::SetUp();
    }

    // Declares both tables. socios has one row per member, keyed on Codigo, with Foto as a picture
    // blob and Photo as a file name; lineas is keyed on Codigo plus Linea, so one member can own
    // several lines, which the sub-detail test links back by Codigo.
    void declare(engine::Catalog &c) override
    {
        c.add(engine::TableDef(QStringLiteral("socios.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 35)
                  .str(QStringLiteral("Grupo"), 10)
                  .flt(QStringLiteral("Cuota"))
                  .date(QStringLiteral("Falta"))
                  .str(QStringLiteral("Cbarras"), 20)
                  .blob(QStringLiteral("Foto"))
                  .str(QStringLiteral("Photo"), 50)
                  .key({QStringLiteral("Codigo")}));
        c.add(engine::TableDef(QStringLiteral("lineas.db"))
                  .flt(QStringLiteral("Codigo"))
                  .flt(QStringLiteral("Linea"))
                  .str(QStringLiteral("Texto"), 20)
                  .key({QStringLiteral("Codigo"), QStringLiteral("Linea")}));
    }

    // Appends and posts one member, leaving Foto and Photo unset so picture tests edit the row
    // afterwards. Cbarras comes from the code: code 7 gives 100000 + 7, printed with no decimals
    // as 100007, so every row carries a numeric barcode text.
    void add(Table &t, double code, const QString &name, const QString &group = QString(), double cuota = 0,
             const QDate &date = QDate())
    {
        t.append();
        t[QStringLiteral("Codigo")].setValue(code);
        t[QStringLiteral("Nombre")].setValue(name);
        t[QStringLiteral("Grupo")].setValue(group);
        t[QStringLiteral("Cuota")].setValue(cuota);
        t[QStringLiteral("Falta")].setValue(date);
        t[QStringLiteral("Cbarras")].setValue(QString::number(100000 + code, 'f', 0));
        t.post();
    }

    // Always exports to the same informe.pdf in the fixture folder, so a later call replaces an
    // earlier one. A failed export is recorded with EXPECT rather than ASSERT, so the caller still
    // gets the path back and goes on to read it.
    QString pdf(Report &r)
    {
        const QString path = dir_.filePath(QStringLiteral("informe.pdf"));
        QString error;
        EXPECT_TRUE(r.exportPdf(path, &error)) << error.toStdString();
        return path;
    }

    // A list grouped by Grupo: page header with title and "Página X de Y", column titles,
    // group header, detail with masks, group footer with its sum, summary, page footer.
    ReportModel groupedList()
    {
        // Tests reach into this layout by index, so the band order matters: 0 page header, 1
        // column titles, 2 group header, 3 detail, 4 group footer, 5 summary, 6 page footer. Tests
        // change bands[2].expression and bands[3].elements[0] directly.
        ReportModel m;
        m.title = QStringLiteral("LISTADO DE SOCIOS");
        m.dataSet = QStringLiteral("socios");
        m.bands = {
            band(QStringLiteral("piepag"), BandType::PageHeader, 14,
                 {system(QStringLiteral("titulo"), 0, 100, SystemData::Title, QString()),
                  system(QStringLiteral("pagina"), 140, 50, SystemData::PageOfPages, QStringLiteral("Página "))}),
            band(QStringLiteral("cabecera"), BandType::ColumnHeader, 7,
                 {text(QStringLiteral("c1"), 0, 0, 60, QStringLiteral("Nombre")),
                  text(QStringLiteral("c2"), 100, 0, 30, QStringLiteral("Alta")),
                  text(QStringLiteral("c3"), 150, 0, 30, QStringLiteral("Cuota"))}),
            band(QStringLiteral("grupo"), BandType::GroupHeader, 7,
                 {[] {
                     // A field element with text set prints that text as a prefix to the value,
                     // e.g. "Grupo B", which the ordering checks search for.
                     Element e = field(QStringLiteral("g"), 0, 60, QStringLiteral("Grupo"));
                     e.text = QStringLiteral("Grupo ");
                     return e;
                 }()}),
            band(QStringLiteral("detalle"), BandType::Detail, 6,
                 {field(QStringLiteral("nombre"), 5, 80, QStringLiteral("Nombre")),
                  field(QStringLiteral("alta"), 100, 30, QStringLiteral("Falta")),
                  field(QStringLiteral("cuota"), 150, 30, QStringLiteral("Cuota"), QStringLiteral("#,0.00"), HAlign::Right)}),
            band(QStringLiteral("pgrupo"), BandType::GroupFooter, 8,
                 {[] {
                      Element e = field(QStringLiteral("tg"), 0, 60, QStringLiteral("Grupo"));
                      e.text = QStringLiteral("Total Grupo ");
                      return e;
                  }(),
                  sum(QStringLiteral("sumagrupo"), 140, 40, QStringLiteral("Cuota"), QString())}),
            band(QStringLiteral("resumen"), BandType::Summary, 8,
                 {text(QStringLiteral("tt"), 0, 0, 60, QStringLiteral("Total General")),
                  sum(QStringLiteral("total"), 140, 40, QStringLiteral("Cuota"), QString())}),
            band(QStringLiteral("pie"), BandType::PageFooter, 8,
                 {text(QStringLiteral("empresa"), 0, 0, 80, QStringLiteral("Gimnasio Olimpo"))}),
        };
        // The group header's expression is the group key, and a group changes when Grupo changes
        // between rows. fillGroups gives contiguous groups because codes 1–40, 41–85 and 86–120
        // fall in A, B and C.
        m.bands[2].expression = QStringLiteral("Grupo");
        // Ties the group footer to the grupo header, so each footer closes one group and its sum
        // covers only that group's rows.
        m.bands[4].parent = QStringLiteral("grupo");
        return m;
    }

    // 40 members in A (one of them paying 1.234,50), 45 in B, 35 in C.
    void fillGroups(Table &t)
    {
        // These are the totals the tests compare against. A is 39 rows at 10 plus row 7 at 1234.5,
        // giving 1624.50; B is 45 × 20 = 900; C is 35 × 1000 = 35000; the grand total is 37524.50.
        for (int i = 1; i <= 120; ++i) {
            const QString g = i <= 40 ? QStringLiteral("A") : i <= 85 ? QStringLiteral("B") : QStringLiteral("C");
            const double cuota = i == 7 ? 1234.5 : g == QLatin1String("A") ? 10 : g == QLatin1String("B") ? 20 : 1000;
            // Dates start at 5 March 2024 and move one day per code, so code 7 is 11/03/2024 and
            // code 100 is 12/06/2024. Names are zero-padded to three digits, so one name never
            // matches inside another and the regex Socio\d{3} counts each printed row once.
            add(t, i, QStringLiteral("Socio%1").arg(i, 3, 10, QLatin1Char('0')), g, cuota, QDate(2024, 3, 5).addDays(i - 1));
        }
    }

    // Walks the pdftotext output page by page and line by line, returning the first line that
    // holds the needle with its runs of spaces collapsed, so column positions don't matter. An
    // empty result means no line matched, which makes the EXPECT_EQ at the call site fail with a
    // readable diff.
    static QString lineWith(const QStringList &pages, const QString &needle)
    {
        for (const QString &p : pages)
            for (const QString &l : p.split(QLatin1Char('\n')))
                if (l.contains(needle))
                    return l.simplified();
        return QString();
    }
};

} // namespace

TEST_P(Reports, GroupedListOverSeveralPagesReadsBackFromThePdf)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    // The cursor is moved away from the first row so the checks after the run can show it is put
    // back.
    t.setRecNo(17);
    Report r(groupedList());
    r.setDataSet(QStringLiteral("socios"), &t);
    ASSERT_TRUE(r.hasData());

    // 120 rows with their headers and footers need at least four pages. Every page must repeat the
    // title, the counter with the real page total, the page footer and the column titles.
    const QStringList pages = pdfPages(pdf(r));
    ASSERT_GE(pages.size(), 4);
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("LISTADO DE SOCIOS"))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(pages.size()))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Gimnasio Olimpo"))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Cuota"))) << "column titles on page " << i + 1;
    }
    // Masks and dates in Spanish form.
    EXPECT_EQ(lineWith(pages, QStringLiteral("Socio007")), QStringLiteral("Socio007 11/03/2024 1.234,50"));
    // Both rows show the date as dd/mm/yyyy and the amount with a dot for thousands and a comma
    // for decimals, worked out in fillGroups.
    EXPECT_EQ(lineWith(pages, QStringLiteral("Socio100")), QStringLiteral("Socio100 12/06/2024 1.000,00"));
    // Each group footer names its own group and sums only its rows.
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total Grupo A")), QStringLiteral("Total Grupo A 1.624,50"));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total Grupo B")), QStringLiteral("Total Grupo B 900,00"));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total Grupo C")), QStringLiteral("Total Grupo C 35.000,00"));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total General")), QStringLiteral("Total General 37.524,50"));
    // Headers come before their rows, footers after.
    const QString all = pages.join(QLatin1Char('\f'));
    // These checks run on all pages joined in order. The "Grupo B" header must come before
    // Socio041, the first row of B; the A footer before the B header; and Socio120, the last row,
    // before the C footer.
    EXPECT_LT(all.indexOf(QStringLiteral("Grupo B")), all.indexOf(QStringLiteral("Socio041")));
    EXPECT_LT(all.indexOf(QStringLiteral("Total Grupo A")), all.indexOf(QStringLiteral("Grupo B")));
    EXPECT_LT(all.indexOf(QStringLiteral("Socio120")), all.indexOf(QStringLiteral("Total Grupo C")));
    // Exactly 120 matches, so no row is lost or printed twice across page breaks.
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Socio\\d{3}"))), 120);
    // The dataset is left as it stood.
    EXPECT_EQ(t.recNo(), 17);
    // After the run the cursor is back on record 17 and controlsDisabled is false again.
    EXPECT_FALSE(t.controlsDisabled());

    // The same report again gives the same pages (nothing kept from the first run).
    Document doc = r.run();
    // A second run on the same Report gives the same page count and a rowCount of 120, not 240, so
    // nothing counted in the first run carries over.
    EXPECT_EQ(doc.pageCount(), pages.size());
    EXPECT_EQ(doc.rowCount, 120);
}

TEST_P(Reports, HooksSuppressBandsAndChangeElementsByName)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    ReportModel m = groupedList();
    // A second page footer is appended after pie, so both footers print on each page where their
    // hooks allow.
    m.bands.append(band(QStringLiteral("PIEPAGINA"), BandType::PageFooter, 6,
                        {text(QStringLiteral("fin"), 0, 0, 80, QStringLiteral("Fin del documento"))}));
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    // The band prints only when the data stand at their end: on the last page.
    ASSERT_TRUE(r.setBeforePrint(QStringLiteral("PIEPAGINA"), [](PrintContext &c) { return c.dataAtEnd; }));
    // Rows left out by the detail's hook; sums still take every row of the dataset.
    ASSERT_TRUE(r.setBeforePrint(QStringLiteral("detalle"), [&t](PrintContext &) {
        // A band hook returning false suppresses that print of the band; true lets it print. Names
        // ending in 5 (Socio005, Socio015 … Socio115) are twelve hidden rows, yet the general
        // total below is still 37.524,50, so hidden rows still add to sums.
        return !t[QStringLiteral("Nombre")].asString().endsWith(QLatin1Char('5'));
    }));
    // An element hook changes its text.
    ASSERT_TRUE(r.setBeforePrint(QStringLiteral("empresa"), [](PrintContext &c) {
        // An element hook gets the text about to print in c.text and the current page in c.page,
        // and edits the text in place, e.g. "Gimnasio Olimpo - hoja 2".
        c.text += QStringLiteral(" - hoja %1").arg(c.page);
        return true;
    }));
    // Changes made by element or band name: c1's caption, hiding the alta field (so no "/2024"
    // date reaches the PDF) and hiding the whole pgrupo band (so no "Total Grupo" line). Each call
    // returns true when the name exists; unknown names return false, as the next two lines check.
    ASSERT_TRUE(r.setCaption(QStringLiteral("c1"), QStringLiteral("Apellidos y nombre")));
    ASSERT_TRUE(r.setEnabled(QStringLiteral("alta"), false));
    ASSERT_TRUE(r.setEnabled(QStringLiteral("pgrupo"), false));
    EXPECT_FALSE(r.setEnabled(QStringLiteral("no-existe"), false));
    EXPECT_FALSE(r.setBeforePrint(QStringLiteral("no-existe"), [](PrintContext &) { return true; }));

    const QStringList pages = pdfPages(pdf(r));
    ASSERT_GE(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].contains(QStringLiteral("Fin del documento")), i == pages.size() - 1) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Gimnasio Olimpo - hoja %1").arg(i + 1))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Apellidos y nombre")));
    }
    const QString all = pages.join(QLatin1Char('\n'));
    // Socio015 ends in 5 and is dropped; Socio016 shows its neighbours are kept.
    EXPECT_FALSE(all.contains(QStringLiteral("Socio015")));
    EXPECT_TRUE(all.contains(QStringLiteral("Socio016")));
    EXPECT_FALSE(all.contains(QStringLiteral("/2024")));
    EXPECT_FALSE(all.contains(QStringLiteral("Total Grupo")));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total General")), QStringLiteral("Total General 37.524,50"));
}

TEST_P(Reports, LabelsGoAcrossThenDown)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    for (int i = 1; i <= 7; ++i)
        add(t, i, QStringLiteral("Etiqueta%1").arg(i));
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    // Three label columns with 10 mm side margins and 5 mm gaps. Taking a 210 mm page width, each
    // column is (210 − 20 − 2 × 5) / 3 = 60 mm wide.
    m.page.columns = 3;
    m.page.columnGap = 5;
    m.page.marginLeft = 10;
    m.page.marginRight = 10;
    m.page.marginTop = 10;
    Band detail = band(QStringLiteral("detalle"), BandType::Detail, 30, {field(QStringLiteral("nombre"), 2, 50, QStringLiteral("Nombre"))});
    // A child band whose parent is the detail prints straight after each detail, inside the same
    // label cell.
    Band child = band(QStringLiteral("codigo"), BandType::Child, 8, {field(QStringLiteral("cod"), 2, 50, QStringLiteral("Codigo"))});
    child.parent = QStringLiteral("detalle");
    m.bands = {detail, child};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    const Document doc = r.run();
    ASSERT_EQ(doc.pageCount(), 1);
    QVector<QRectF> names, codes;
    // Splits the page items by text: detail names start with Etiqueta, and everything else is a
    // child band's code. The checks below index both lists in record order.
    for (const PageItem &it : doc.pages[0].items)
        (it.text.startsWith(QStringLiteral("Etiqueta")) ? names : codes).append(it.rect);
    ASSERT_EQ(names.size(), 7);
    ASSERT_EQ(codes.size(), 7);
    const double colWidth = (210 - 20 - 2 * 5) / 3.0;
    for (int i = 0; i < 7; ++i) {
        // Labels fill across, then down: label i goes to column i % 3 and row i / 3. For example,
        // i = 4 is column 1, row 1, so its left edge is 10 + 65 + 2 = 77 mm. One row is 30 mm of
        // detail plus 8 mm of child, so its top is 10 + 38 + 0.5 = 48.5 mm.
        const int col = i % 3, row = i / 3;
        EXPECT_NEAR(names[i].left(), 10 + col * (colWidth + 5) + 2, 1e-6) << i;
        EXPECT_NEAR(names[i].top(), 10 + row * 38 + 0.5, 1e-6) << i;
        // The child band stays inside the label's cell, under the detail.
        EXPECT_NEAR(codes[i].left(), names[i].left(), 1e-6) << i;
        EXPECT_NEAR(codes[i].top(), names[i].top() + 30, 1e-6) << i;
    }
    const QStringList pages = pdfPages(pdf(r));
    ASSERT_EQ(pages.size(), 1);
    // In the PDF text, labels 1 and 3 share one line, so the first row of labels really runs
    // across the page.
    EXPECT_TRUE(lineWith(pages, QStringLiteral("Etiqueta1")).contains(QStringLiteral("Etiqueta3")));
}

TEST_P(Reports, BarcodesAreDrawnAndBadDataIsShown)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    add(t, 1, QStringLiteral("Uno"));
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    // code128 takes its value from the Cbarras field; its barcode type is left at whatever Element
    // defaults to.
    Element code128;
    code128.name = QStringLiteral("cb128");
    code128.kind = ElementKind::Barcode;
    code128.field = QStringLiteral("Cbarras");
    code128.x = 10;
    code128.width = 60;
    code128.height = 20;
    // The copies share the same size. ean reads a fixed twelve-digit text instead of a field, and
    // malo below it keeps the EAN-13 type but gets a text containing letters.
    Element ean = code128;
    ean.name = QStringLiteral("ean");
    ean.field.clear();
    ean.text = QStringLiteral("590123412345");
    ean.barcode = BarcodeType::Ean13;
    ean.x = 100;
    Element bad = ean;
    bad.name = QStringLiteral("malo");
    bad.text = QStringLiteral("12AB");
    bad.y = 30;
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 60, {code128, ean, bad})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    const Document doc = r.run();
    ASSERT_EQ(doc.pageCount(), 1);
    // The two valid barcodes become barcode items. The invalid one becomes a text item with a
    // non-empty message in its place, so the run neither fails nor drops it.
    ASSERT_EQ(doc.pages[0].items.size(), 3);
    EXPECT_EQ(doc.pages[0].items[0].kind, PageItem::Kind::Barcode);
    EXPECT_EQ(doc.pages[0].items[1].kind, PageItem::Kind::Barcode);
    EXPECT_EQ(doc.pages[0].items[2].kind, PageItem::Kind::Text);
    EXPECT_FALSE(doc.pages[0].items[2].text.isEmpty());

    const double dpi = 200;
    // Renders page 0 at 200 dpi, where millimetres become pixels by × 200 / 25.4, so a 60 mm
    // barcode spans about 472 pixels.
    const QImage img = doc.pageImage(0, dpi);
    for (int k = 0; k < 2; ++k) {
        const QRectF mm = doc.pages[0].items[k].rect;
        const QRect px(int(mm.left() * dpi / 25.4), int(mm.top() * dpi / 25.4), int(mm.width() * dpi / 25.4),
                       int(mm.height() * dpi / 25.4));
        int dark = 0, total = 0, edges = 0;
        // One scan line a third of the way down counts dark/light changes. A barcode gives many
        // (more than 30 are required), while a blank or solid box gives almost none.
        const int midY = px.top() + px.height() / 3;
        bool prevDark = false;
        for (int x = px.left(); x < px.right(); ++x) {
            const bool d = qGray(img.pixel(x, midY)) < 128;
            if (d != prevDark)
                ++edges;
            prevDark = d;
            // Samples every fourth pixel row. The dark share must fall between one fifth and four
            // fifths, which rules out both an empty box and a filled rectangle.
            for (int y = px.top(); y < px.bottom(); y += 4) {
                ++total;
                dark += qGray(img.pixel(x, y)) < 128;
            }
        }
        EXPECT_GT(dark, total / 5) << k;
        EXPECT_LT(dark, total * 4 / 5) << k;
        EXPECT_GT(edges, 30) << "bars and spaces across barcode " << k;
    }
}

TEST_P(Reports, PicturesFromFilesBlobsAndHooks)
{
    auto solid = [](QColor c) {
        QImage i(40, 40, QImage::Format_RGB32);
        i.fill(c);
        return i;
    };
    // The red picture is saved as a file in the fixture folder and is later named by the logo
    // element. The blue picture's PNG bytes go only into the Foto blob of row 1.
    ASSERT_TRUE(solid(Qt::red).save(dir_.filePath(QStringLiteral("logo.png"))));
    QByteArray blue;
    QBuffer buf(&blue);
    buf.open(QIODevice::WriteOnly);
    solid(Qt::blue).save(&buf, "PNG");

    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    add(t, 1, QStringLiteral("Uno"));
    t.edit();
    t[QStringLiteral("Foto")].setValue(blue);
    t.post();
    // Row 2 gets no blob.
    add(t, 2, QStringLiteral("Dos"));

    Element logo;
    logo.name = QStringLiteral("logo");
    logo.kind = ElementKind::Image;
    // An image element with text and no field names a file, which is read from the picture folder
    // set below.
    logo.text = QStringLiteral("logo.png");
    logo.x = 0;
    logo.width = 20;
    logo.height = 20;
    Element photo = logo;
    photo.name = QStringLiteral("foto");
    photo.text.clear();
    // foto takes its picture from the Foto blob. puesta has neither text nor field, so it shows
    // only what a hook puts into it.
    photo.field = QStringLiteral("Foto");
    photo.x = 40;
    Element set = logo;
    set.name = QStringLiteral("puesta");
    set.text.clear();
    set.x = 80;
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 25, {logo, photo, set})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    r.setPictureFolder(dir_.path());
    // As the label run does: the band's hook puts a picture into an element by name.
    r.setBeforePrint(QStringLiteral("detalle"), [&](PrintContext &c) {
        // Sets a picture by element name from inside the detail hook: record 1 gets green, and
        // other records get a null QImage. The second row comes out white, so a null image clears
        // the element instead of keeping the earlier green.
        c.report.setImage(QStringLiteral("puesta"), c.recordNumber == 1 ? solid(Qt::green) : QImage());
        return true;
    });
    const Document doc = r.run();
    ASSERT_EQ(doc.pageCount(), 1);
    const QImage img = doc.pageImage(0, 100);
    // Converts millimetres to pixels at 100 dpi, e.g. 20 mm gives pixel 78. Each picture is 20 mm
    // square, so adding 10 mm hits its centre: element x 0, 40 and 80 plus the 10 mm margin put
    // the centres at 20, 60 and 100 mm.
    auto at = [&](double xmm, double ymm) { return QColor(img.pixel(int(xmm * 100 / 25.4), int(ymm * 100 / 25.4))); };
    // first row: band at the top margin (10 mm)
    EXPECT_EQ(at(10 + 10, 10 + 10), QColor(Qt::red));
    EXPECT_EQ(at(10 + 50, 10 + 10), QColor(Qt::blue));
    EXPECT_EQ(at(10 + 90, 10 + 10), QColor(Qt::green));
    // second row: file picture again, no blob and no picture set
    EXPECT_EQ(at(10 + 10, 35 + 10), QColor(Qt::red));
    // The second band starts one detail height (25 mm) lower, at 35 mm. Its blob element is white
    // because row 2 has no Foto.
    EXPECT_EQ(at(10 + 50, 35 + 10), QColor(Qt::white));
    EXPECT_EQ(at(10 + 90, 35 + 10), QColor(Qt::white));
}

TEST_P(Reports, SubDetailWalksTheLinkedDataset)
{
    Table socios(*db_, QStringLiteral("socios.db"));
    socios.open();
    add(socios, 1, QStringLiteral("Ana"));
    add(socios, 2, QStringLiteral("Benito"));
    add(socios, 3, QStringLiteral("Carmen"));
    Table lineas(*db_, QStringLiteral("lineas.db"));
    lineas.open();
    // Linea counts 1 to 5 across all rows, and (Codigo, Linea) is the key. Ana owns two lines,
    // Benito none and Carmen three.
    const QList<QPair<int, QString>> rows{{1, QStringLiteral("Pesas")},   {1, QStringLiteral("Spinning")},
                                          {3, QStringLiteral("Yoga")},    {3, QStringLiteral("Natacion")},
                                          {3, QStringLiteral("Pilates")}};
    int n = 0;
    for (const auto &[code, text] : rows) {
        lineas.append();
        lineas[QStringLiteral("Codigo")].setValue(double(code));
        lineas[QStringLiteral("Linea")].setValue(double(++n));
        lineas[QStringLiteral("Texto")].setValue(text);
        lineas.post();
    }
    // Makes lineas follow socios by Codigo, so at each member the sub-detail sees only that
    // member's lines.
    lineas.setMaster(&socios, {QStringLiteral("Codigo")});
    socios.setRecNo(1);

    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    Band detail = band(QStringLiteral("detalle"), BandType::Detail, 6, {field(QStringLiteral("n"), 0, 50, QStringLiteral("Nombre"))});
    // A SubDetail band walks its own dataset, here lineas, once per detail row. The summary's
    // count names lineas too, so it counts every line walked: 2 + 0 + 3 = 5.
    Band sub = band(QStringLiteral("actividades"), BandType::SubDetail, 6, {field(QStringLiteral("a"), 20, 50, QStringLiteral("Texto"))});
    sub.dataSet = QStringLiteral("lineas");
    Element count = sum(QStringLiteral("num"), 0, 60, QString(), QStringLiteral("Actividades: "), QStringLiteral("#,0"));
    count.kind = ElementKind::Count;
    count.dataSet = QStringLiteral("lineas");
    m.bands = {detail, sub, band(QStringLiteral("resumen"), BandType::Summary, 6, {count})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &socios);
    r.setDataSet(QStringLiteral("lineas"), &lineas);
    const QStringList pages = pdfPages(pdf(r));
    ASSERT_EQ(pages.size(), 1);
    // Collects the non-blank lines in reading order. Benito is followed directly by Carmen because
    // his sub-detail has no rows and prints no empty band.
    QStringList words;
    for (const QString &l : pages[0].split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            words << l.simplified();
    EXPECT_EQ(words, (QStringList{QStringLiteral("Ana"), QStringLiteral("Pesas"), QStringLiteral("Spinning"),
                                  QStringLiteral("Benito"), QStringLiteral("Carmen"), QStringLiteral("Yoga"),
                                  QStringLiteral("Natacion"), QStringLiteral("Pilates"), QStringLiteral("Actividades: 5")}));
    // socios stood on record 1 before the run and must be there again.
    EXPECT_EQ(socios.recNo(), 1);
}

TEST_P(Reports, EmptyDataGivesAnEmptyReportTheCallerCanTell)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    Report r(groupedList());
    r.setDataSet(QStringLiteral("socios"), &t);
    // With no rows, hasData is false and run gives an empty document. exportPdf then returns false
    // with a message and creates no file.
    EXPECT_FALSE(r.hasData());
    EXPECT_TRUE(r.run().isEmpty());
    const QString path = dir_.filePath(QStringLiteral("vacio.pdf"));
    QString error;
    EXPECT_FALSE(r.exportPdf(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    // exportarpdf writes into the exportar folder under KESTROVA_HOME. Pointing it at the fixture
    // folder keeps the files there, and unsetting it afterwards means later tests start without
    // it.
    qputenv("KESTROVA_HOME", dir_.path().toUtf8());
    // Where exportPdf reports failure by return value and message, exportarpdf throws ReportError.
    EXPECT_THROW(exportarpdf(r, QStringLiteral("vacio.pdf")), ReportError);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("exportar/vacio.pdf"))));
    qunsetenv("KESTROVA_HOME");

    // A layout that prints even when empty gives its headers and a zero total.
    r.model().printIfEmpty = true;
    // model() gives write access to the layout, so the flag set above changes this same Report.
    // The same empty dataset now yields one page and a sum of 0,00.
    const Document doc = r.run();
    ASSERT_EQ(doc.pageCount(), 1);
    ASSERT_TRUE(r.exportPdf(path, &error)) << error.toStdString();
    const QStringList pages = pdfPages(path);
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("LISTADO DE SOCIOS")));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total General")), QStringLiteral("Total General 0,00"));
}

TEST_P(Reports, UnknownNamesGiveAMessageAndLeaveTheDatasetAlone)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    t.setRecNo(5);
    // Each case breaks one name in a fresh copy of the layout and gives a word the error message
    // must contain.
    struct Case {
        const char *what;
        std::function<void(ReportModel &)> change;
        const char *message;
    };
    // bands[3].elements[0] is the detail's nombre field, and bands[2] is the group header, whose
    // key names an unknown Zona field. The last two cases name datasets never registered through
    // setDataSet.
    const Case cases[] = {
        {"field", [](ReportModel &m) { m.bands[3].elements[0].field = QStringLiteral("Apellidos"); }, "Apellidos"},
        {"group", [](ReportModel &m) { m.bands[2].expression = QStringLiteral("copy(Zona,1,1)"); }, "Zona"},
        {"dataset", [](ReportModel &m) { m.bands[3].elements[0].dataSet = QStringLiteral("params"); }, "params"},
        {"report dataset", [](ReportModel &m) { m.dataSet = QStringLiteral("alumnos"); }, "alumnos"},
    };
    for (const Case &c : cases) {
        ReportModel m = groupedList();
        c.change(m);
        Report r(m);
        r.setDataSet(QStringLiteral("socios"), &t);
        // run must throw ReportError; reaching ADD_FAILURE means it returned normally.
        try {
            r.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << c.what << ": " << e.message().toStdString();
        }
        // Even after the throw, the cursor is back on record 5 and controls are enabled again.
        EXPECT_EQ(t.recNo(), 5) << c.what;
        EXPECT_FALSE(t.controlsDisabled()) << c.what;
    }
}

TEST_P(Reports, ExportarPdfWritesIntoTheExportFolderAndCanRunAgain)
{
    qputenv("KESTROVA_HOME", dir_.path().toUtf8());
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    add(t, 1, QStringLiteral("Primera"), QStringLiteral("A"), 12.5);
    Report r(groupedList());
    r.setDataSet(QStringLiteral("socios"), &t);
    // The returned path is exportar/1001.pdf under KESTROVA_HOME, compared as absolute paths so
    // relative forms and separators don't matter.
    const QString path = exportarpdf(r, QStringLiteral("1001.pdf"));
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(dir_.filePath(QStringLiteral("exportar/1001.pdf"))).absoluteFilePath());
    EXPECT_TRUE(pdfPages(path).value(0).contains(QStringLiteral("Primera")));

    // Exporting the same document again replaces the file.
    t.first();
    // Renames the only row after the first export. The second export must read the current data
    // and overwrite the same file, returning the same path.
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("Cambiada"));
    t.post();
    EXPECT_EQ(exportarpdf(r, QStringLiteral("1001.pdf")), path);
    const QString text = pdfPages(path).value(0);
    EXPECT_TRUE(text.contains(QStringLiteral("Cambiada")));
    EXPECT_FALSE(text.contains(QStringLiteral("Primera")));
    // And the report still runs for a preview afterwards.
    EXPECT_EQ(r.run().pageCount(), 1);
    qunsetenv("KESTROVA_HOME");
}

// A long list goes to the PDF page by page while its rows are still being read: a page
// leaves as soon as the next one starts, the last keeps out the headers meant for every
// page but the last, and "Página X de Y" keeps its pages until the total is known. The
// pages are the ones a whole run gives.
TEST_P(Reports, PagesLeaveForThePdfWhileTheRunGoesOn)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    struct Case {
        const char *what;
        SystemData number;
        bool heldToTheEnd;
    };
    // PageNumber needs no page total, so finished pages can leave during the run. PageOfPages
    // needs the total, so every page is held until the run ends.
    const Case cases[] = {{"Página X", SystemData::PageNumber, false}, {"Página X de Y", SystemData::PageOfPages, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportModel m = groupedList();
        // elements[1] of the page header is the pagina counter, switched per case.
        m.bands[0].elements[1].system = c.number;
        Band notice = band(QStringLiteral("aviso"), BandType::PageHeader, 6,
                           {text(QStringLiteral("sigue"), 0, 0, 80, QStringLiteral("Sigue en la página siguiente"))});
        // aviso is a page header left off the last page, so a page can't be finished until it is
        // known whether it is the last.
        notice.printOnLastPage = false;
        m.bands.append(notice);
        Report r(m);
        r.setDataSet(QStringLiteral("socios"), &t);
        // A whole run with no callback gives the reference pages the streamed ones are compared
        // with.
        const Document whole = r.run();
        ASSERT_GE(whole.pageCount(), 4);

        int sent = 0, sentAtLastRow = -1, pageOfLastRow = 0;
        // Records how many pages had reached the callback when row 120 printed, and on which page.
        // In the PageNumber case every earlier page has left by then (pageOfLastRow − 1); in the
        // PageOfPages case none has.
        r.setBeforePrint(QStringLiteral("detalle"), [&](PrintContext &pc) {
            if (pc.recordNumber == 120) {
                sentAtLastRow = sent;
                pageOfLastRow = pc.page;
            }
            return true;
        });
        QVector<RenderedPage> got;
        // With a callback, each finished page is moved out to it. The returned Document keeps no
        // pages, though its rowCount still counts every row.
        const Document rest = r.run([&](RenderedPage &&page) {
            ++sent;
            got.append(std::move(page));
        });
        EXPECT_TRUE(rest.isEmpty()) << "pages kept by the run";
        EXPECT_EQ(rest.rowCount, 120);
        EXPECT_EQ(pageOfLastRow, whole.pageCount());
        EXPECT_EQ(sentAtLastRow, c.heldToTheEnd ? 0 : pageOfLastRow - 1);
        ASSERT_EQ(got.size(), whole.pageCount());
        for (int i = 0; i < got.size(); ++i) {
            // The streamed pages must match the whole run item by item in text.
            QStringList a, b;
            for (const PageItem &it : got[i].items)
                a << it.text;
            for (const PageItem &it : whole.pages[i].items)
                b << it.text;
            EXPECT_EQ(a, b) << "page " << i + 1;
        }

        // This export runs with the detail hook still installed; the hook only rewrites the
        // captured counters.
        const QStringList pages = pdfPages(pdf(r));
        ASSERT_EQ(pages.size(), whole.pageCount());
        for (int i = 0; i < pages.size(); ++i) {
            const QString number = c.heldToTheEnd ? QStringLiteral("Página %1 de %2").arg(i + 1).arg(pages.size())
                                                  : QStringLiteral("Página %1").arg(i + 1);
            // The title and the counter share one text line on each page, and the full line is
            // compared.
            EXPECT_EQ(lineWith({pages[i]}, QStringLiteral("Página")), QStringLiteral("LISTADO DE SOCIOS ") + number)
                << "page " << i + 1;
            // Only the last page lacks the notice.
            EXPECT_EQ(pages[i].contains(QStringLiteral("Sigue en la página siguiente")), i + 1 < pages.size())
                << "page " << i + 1;
        }
        EXPECT_EQ(lineWith(pages, QStringLiteral("Total General")), QStringLiteral("Total General 37.524,50"));
    }
}

// A PDF that cannot be finished, because the run fails half-way or the disk fills up,
// leaves the file it was to replace as it was and nothing beside it.
TEST_P(Reports, AnUnfinishedPdfLeavesTheOlderFileAsItWas)
{
    // Each case plants an older file with known bytes at socios.pdf in the export folder, makes
    // the export fail, then checks that the bytes are unchanged and that no other file is left in
    // the folder.
    qputenv("KESTROVA_HOME", dir_.path().toUtf8());
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    const QDir folder(exportFolder());
    const QString path = folder.filePath(QStringLiteral("socios.pdf"));
    struct Case {
        const char *what;
        bool failRun;
        const char *message;
    };
    const Case cases[] = {{"run fails at row 100", true, "Fallo en la fila 100"},
                          {"disk full", false, "socios.pdf"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("el informe de ayer");
        }
        ReportModel m = groupedList();
        // With PageNumber, pages can leave before the run ends, so the fault at row 100 strikes
        // after pages were made, as the check below confirms with at least two.
        m.bands[0].elements[1].system = SystemData::PageNumber;
        Report r(m);
        r.setDataSet(QStringLiteral("socios"), &t);
        int pagesBeforeTheFault = 0;
        if (c.failRun)
            r.setBeforePrint(QStringLiteral("detalle"), [&](PrintContext &pc) -> bool {
                if (pc.recordNumber == 100) {
                    // pc.page is the page row 100 lands on, so the pages before it are already
                    // finished.
                    pagesBeforeTheFault = pc.page - 1;
                    throw ReportError(QStringLiteral("Fallo en la fila 100"));
                }
                return true;
            });
        QString error;
        bool ok = true;
        {
            // In the disk-full case, a FileSizeLimit of 4096 bytes exists only around the export
            // call, and the error must then name the file.
            std::unique_ptr<FileSizeLimit> limit;
            if (!c.failRun)
                limit = std::make_unique<FileSizeLimit>(4096);
            ok = r.exportPdf(path, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        if (c.failRun)
            EXPECT_GE(pagesBeforeTheFault, 2) << "the fault comes after pages were made";
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("el informe de ayer"));
        // The folder's only file is still socios.pdf, so no partial or side file remains.
        EXPECT_EQ(folder.entryList(QDir::Files), QStringList{QStringLiteral("socios.pdf")});
    }
    // the export for e-mail gives the same message and keeps the file too
    Report r(groupedList());
    // This layout keeps its "Página X de Y" counter, unlike the cases above, and the e-mail export
    // must still leave the old file untouched.
    r.setDataSet(QStringLiteral("socios"), &t);
    r.setBeforePrint(QStringLiteral("detalle"), [](PrintContext &pc) -> bool {
        if (pc.recordNumber == 100)
            throw ReportError(QStringLiteral("Fallo en la fila 100"));
        return true;
    });
    // The e-mail export throws ReportError where exportPdf returns false.
    EXPECT_THROW(exportarpdf(r, QStringLiteral("socios.pdf")), ReportError);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("el informe de ayer"));
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{QStringLiteral("socios.pdf")});
    qunsetenv("KESTROVA_HOME");
}

TEST(RunErrors, EveryFailureOfARunGivesTheUsersMessageAndAnAbortNone)
{
    // runErrorMessage turns an exception from a run into the text the user sees. ReportError and
    // DbError give their message, std::runtime_error gives what(), and Abort gives an empty
    // string. All four are caught as std::exception.
    struct Case {
        std::function<void()> raise;
        QString message;
    } cases[] = {
        {[] { throw ReportError(QStringLiteral("Falta el campo «X».")); }, QStringLiteral("Falta el campo «X».")},
        {[] { throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("Tabla no encontrada")); },
         QStringLiteral("Tabla no encontrada")},
        {[] { throw engine::Abort(); }, QString()},
        {[] { throw std::runtime_error("sin memoria"); }, QStringLiteral("sin memoria")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception &e) {
            EXPECT_EQ(runErrorMessage(e), c.message);
        }
    }
}

TEST_P(Reports, ExportarPdfRefusesANameWithAFolderPart)
{
    QDir(dir_.path()).mkpath(QStringLiteral("programa"));
    // KESTROVA_HOME points at a programa subfolder, so names with ../ could reach the fixture
    // folder itself.
    qputenv("KESTROVA_HOME", dir_.filePath(QStringLiteral("programa")).toUtf8());
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    add(t, 1, QStringLiteral("Primera"), QStringLiteral("A"), 12.5);
    Report r(groupedList());
    r.setDataSet(QStringLiteral("socios"), &t);
    const QString outside = dir_.filePath(QStringLiteral("fuera.pdf"));
    // Each name has a folder part in some form: a subfolder, parent steps, an absolute path, a
    // backslash, a drive letter, ".." alone, or a ./ prefix. Each must be refused with the same
    // message before anything is written.
    const QString names[] = {QStringLiteral("A/41.pdf"), QStringLiteral("../../x.pdf"), QStringLiteral("../fuera.pdf"),
                             outside, QStringLiteral("..\\fuera.pdf"), QStringLiteral("C:fuera.pdf"),
                             QStringLiteral(".."), QStringLiteral("./41.pdf")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        try {
            exportarpdf(r, name);
            ADD_FAILURE() << "written";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nombre de fichero no válido"))) << e.message().toStdString();
        }
    }
    // Nothing landed outside the export folder, nor under exportar for the A/ and ./ forms.
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("programa/exportar/A/41.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("programa/exportar/41.pdf"))));
    // a bare name still goes into the export folder
    EXPECT_EQ(QFileInfo(exportarpdf(r, QStringLiteral("41.pdf"))).absoluteFilePath(),
              QFileInfo(dir_.filePath(QStringLiteral("programa/exportar/41.pdf"))).absoluteFilePath());
    qunsetenv("KESTROVA_HOME");
}

KESTROVA_ENGINES(Reports);

TEST_P(Reports, RowsFromAQueryWithParameters)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    // A parameterised query serves as the report's socios dataset. Binding :grupo to B keeps the
    // 45 rows with codes 41 to 85.
    engine::Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"Grupo\", \"Cuota\", \"Falta\" FROM socios "
                            "WHERE \"Grupo\" = :grupo ORDER BY \"Codigo\""));
    q.setParam(QStringLiteral("grupo"), QStringLiteral("B"));
    Report r(groupedList());
    r.setDataSet(QStringLiteral("socios"), &q);
    const QStringList pages = pdfPages(pdf(r));
    const QString all = pages.join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Socio\\d{3}"))), 45);
    EXPECT_FALSE(all.contains(QStringLiteral("Grupo A")));
    // The general total is B's alone: 45 × 20 = 900,00.
    EXPECT_EQ(lineWith(pages, QStringLiteral("Total General")), QStringLiteral("Total General 900,00"));
}

TEST_P(Reports, AReportOverAQueryPrintsDatesAndAmountsAsOverItsTable)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    engine::Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Nombre\", \"Falta\", \"Cuota\", \"Cuota\" * 2 AS doble FROM socios "
                            "WHERE \"Codigo\" IN (7, 100) ORDER BY \"Codigo\""));
    // doble is a computed column; declaring it Float makes the #,0.00 mask apply as it does to a
    // stored number, so 1234.5 × 2 prints 2.469,00.
    q.setFieldType(QStringLiteral("doble"), engine::FieldType::Float);
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 6,
                    {field(QStringLiteral("nombre"), 5, 60, QStringLiteral("Nombre")),
                     field(QStringLiteral("alta"), 70, 30, QStringLiteral("Falta")),
                     field(QStringLiteral("cuota"), 100, 30, QStringLiteral("Cuota"), QStringLiteral("#,0.00"), HAlign::Right),
                     field(QStringLiteral("doble"), 140, 30, QStringLiteral("doble"), QStringLiteral("#,0.00"), HAlign::Right)})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &q);
    const QStringList pages = pdfPages(pdf(r));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Socio007")), QStringLiteral("Socio007 11/03/2024 1.234,50 2.469,00"));
    EXPECT_EQ(lineWith(pages, QStringLiteral("Socio100")), QStringLiteral("Socio100 12/06/2024 1.000,00 2.000,00"));
}

TEST_P(Reports, StretchingTextPushesTheRestDownAndFormsPrintOnce)
{
    // No dataset: a form whose detail prints once.
    ReportModel m;
    // The summary still follows the single detail print.
    m.title = QStringLiteral("Carta");
    Element body = text(QStringLiteral("cuerpo"), 0, 0, 60,
                        QStringLiteral("Estimado socio: le comunicamos que a partir del mes próximo el gimnasio "
                                       "abrirá también los domingos por la mañana, de nueve a catorce horas."));
    // wordWrap splits the long text over lines within 60 mm, and stretch lets the element and its
    // band grow past the band's 6 mm.
    body.wordWrap = true;
    body.stretch = true;
    Element after = text(QStringLiteral("firma"), 0, 0, 60, QStringLiteral("La dirección"));
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 6, {body}),
               band(QStringLiteral("pie"), BandType::Summary, 6, {after})};
    Report r(m);
    EXPECT_TRUE(r.hasData());
    const Document doc = r.run();
    ASSERT_EQ(doc.pageCount(), 1);
    ASSERT_EQ(doc.pages[0].items.size(), 2);
    const QRectF b = doc.pages[0].items[0].rect, s = doc.pages[0].items[1].rect;
    EXPECT_GT(b.height(), 12); // several lines at 10 points
    // The summary starts exactly where the stretched text ends, so nothing overlaps.
    EXPECT_NEAR(s.top(), b.bottom(), 1e-6);
    const QStringList pages = pdfPages(pdf(r));
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("domingos")));
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("La dirección")));
}

TEST_P(Reports, HeadersShowTheCurrentRowFromTheFirstPage)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    ReportModel m = groupedList();
    // One field in the column header and one in the page header show the current row's values.
    // Both must already read the first row on page 1.
    Element now = field(QStringLiteral("encurso"), 62, 36, QStringLiteral("Grupo"));
    now.font.size = 8;
    now.text = QStringLiteral("Grupo en curso: ");
    m.findBand(QStringLiteral("cabecera"))->elements.append(now);
    Element first = field(QStringLiteral("primero"), 60, 60, QStringLiteral("Nombre"));
    first.text = QStringLiteral("Desde ");
    m.findBand(QStringLiteral("piepag"))->elements.append(first);
    // forceNewPage starts each group on a new page, so Socio041 and Socio086, the first rows of B
    // and C, head their pages. The page holding each must show that group and "Desde" that row.
    m.findBand(QStringLiteral("grupo"))->forceNewPage = true;
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    const QStringList pages = pdfPages(pdf(r));
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Grupo en curso: A"))) << pages[0].left(300).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Desde Socio001")));
    for (const auto &[row, group] : {std::pair{"Socio041", "B"}, std::pair{"Socio086", "C"}}) {
        for (const QString &p : pages)
            if (p.contains(QString::fromLatin1(row))) {
                EXPECT_TRUE(p.contains(QStringLiteral("Grupo en curso: ") + QString::fromLatin1(group))) << row;
                EXPECT_TRUE(p.contains(QStringLiteral("Desde ") + QString::fromLatin1(row))) << row;
                break;
            }
    }
}

TEST_P(Reports, ChildBandsOfThePageHeaderFollowItAndTheirHooksDecide)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    fillGroups(t);
    ReportModel m = groupedList();
    // Inserted at index 1, which shifts the later bands by one. Parent piepag makes it a child of
    // the page header, printed after it on each page unless its hook says no.
    m.bands.insert(1, band(QStringLiteral("aviso"), BandType::Child, 6,
                           {text(QStringLiteral("taviso"), 0, 0, 120, QStringLiteral("Solo en la primera hoja"))}));
    m.bands[1].parent = QStringLiteral("piepag");
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    // The hook lets the band print only when c.page is 1.
    ASSERT_TRUE(r.setBeforePrint(QStringLiteral("aviso"), [](PrintContext &c) { return c.page == 1; }));
    const QStringList pages = pdfPages(pdf(r));
    ASSERT_GE(pages.size(), 2);
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].contains(QStringLiteral("Solo en la primera hoja")), i == 0) << "page " << i + 1;
}

TEST_P(Reports, PicturesNamedByATextFieldAreReadFromThePictureFolderOnly)
{
    QDir(dir_.path()).mkpath(QStringLiteral("fotosoc"));
    const QString folder = dir_.filePath(QStringLiteral("fotosoc"));
    auto solid = [](QColor c, const QString &path) {
        QImage i(40, 40, QImage::Format_RGB32);
        i.fill(c);
        ASSERT_TRUE(i.save(path));
    };
    // V_1_1.png and sinimg.png lie in the picture folder. fuera.png lies one level up, reachable
    // only through "../".
    solid(Qt::red, folder + QStringLiteral("/V_1_1.png"));
    solid(Qt::blue, folder + QStringLiteral("/sinimg.png"));
    solid(Qt::green, dir_.filePath(QStringLiteral("fuera.png"))); // beside the folder, not in it
    // A named pipe with a .png name sits in the folder. Opening a pipe for reading can wait for a
    // writer, so the run must not block on it.
    testutil::Fifo pipe(folder + QStringLiteral("/tubo.png")); // a named pipe is no picture
    ASSERT_TRUE(pipe.made());

    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    // One row per case, with a null entry leaving Photo unset: a present file, a missing file, a
    // path leaving the folder, an empty string, no value, and the pipe.
    const char *photos[] = {"V_1_1.png", "V_2_1.png", "../fuera.png", "", nullptr, "tubo.png"};
    const int rows = int(std::size(photos));
    for (int i = 0; i < rows; ++i) {
        add(t, i + 1, QStringLiteral("Socio%1").arg(i + 1));
        t.edit();
        if (photos[i])
            t[QStringLiteral("Photo")].setValue(QString::fromLatin1(photos[i]));
        t.post();
    }
    Element photo;
    photo.name = QStringLiteral("foto");
    photo.kind = ElementKind::Image;
    photo.field = QStringLiteral("Photo");
    // photo's text names a fallback picture for rows whose Photo gives none. bare has no fallback,
    // so such rows leave it white.
    photo.text = QStringLiteral("sinimg.png");
    photo.width = 20;
    photo.height = 20;
    Element bare = photo; // no picture of its own for a missing one
    bare.name = QStringLiteral("sinnada");
    bare.text.clear();
    bare.x = 40;
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 25, {photo, bare})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    r.setPictureFolder(folder);
    Document doc;
    // returnsAtOnce runs the report and reports whether it came back without blocking.
    EXPECT_TRUE(pipe.returnsAtOnce([&] { doc = r.run(); })) << "the report waited on the pipe";
    ASSERT_EQ(doc.pageCount(), 1);
    const QImage img = doc.pageImage(0, 100);
    auto at = [&](double xmm, double ymm) { return QColor(img.pixel(int(xmm * 100 / 25.4), int(ymm * 100 / 25.4))); };
    const QColor expected[][2] = {
        {Qt::red, Qt::red},     // the member's photograph
        {Qt::blue, Qt::white},  // named but missing
        {Qt::blue, Qt::white},  // a path out of the folder is not followed
        {Qt::blue, Qt::white},  // empty
        {Qt::blue, Qt::white},  // null
        {Qt::blue, Qt::white},  // a named pipe
    };
    for (int i = 0; i < rows; ++i) {
        // Rows are 25 mm apart starting at 10 mm, and the two elements' centres sit at 20 and 60
        // mm across.
        EXPECT_EQ(at(10 + 10, 10 + 25 * i + 10), expected[i][0]) << "row " << i + 1;
        EXPECT_EQ(at(10 + 50, 10 + 25 * i + 10), expected[i][1]) << "row " << i + 1;
    }
}

TEST_P(Reports, EveryGroupFooterPrintsWhenOuterAndInnerKeysChangeTogether)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    add(t, 1, QStringLiteral("Ana"), QStringLiteral("A"), 10);
    add(t, 2, QStringLiteral("Bea"), QStringLiteral("A"), 20);
    // At Carla, both Grupo (A to B) and the first letter (B to C) change. The inner footer for
    // letter B and the outer footer for group A must both print before group B's header.
    add(t, 3, QStringLiteral("Carla"), QStringLiteral("B"), 40); // both keys change here
    add(t, 4, QStringLiteral("Carmen"), QStringLiteral("B"), 80);
    // Returns a copy of the element with the given prefix text.
    auto withPrefix = [](Element e, const QString &prefix) {
        e.text = prefix;
        return e;
    };
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    m.bands = {
        band(QStringLiteral("grupo"), BandType::GroupHeader, 6,
             {withPrefix(field(QStringLiteral("g"), 0, 60, QStringLiteral("Grupo")), QStringLiteral("Grupo "))}),
        band(QStringLiteral("letra"), BandType::GroupHeader, 6),
        band(QStringLiteral("detalle"), BandType::Detail, 6, {field(QStringLiteral("n"), 5, 60, QStringLiteral("Nombre"))}),
        band(QStringLiteral("pletra"), BandType::GroupFooter, 6,
             {sum(QStringLiteral("sl"), 0, 60, QStringLiteral("Cuota"), QStringLiteral("Fin letra "))}),
        band(QStringLiteral("pgrupo"), BandType::GroupFooter, 6,
             {withPrefix(field(QStringLiteral("fg"), 0, 30, QStringLiteral("Grupo")), QStringLiteral("Fin grupo ")),
              sum(QStringLiteral("sg"), 40, 40, QStringLiteral("Cuota"), QString())}),
    };
    // The outer key is Grupo. letra has no elements, so it adds no text; it only marks the inner
    // group, whose key is the first letter of the name (A, B, C, C).
    m.bands[0].expression = QStringLiteral("Grupo");
    m.bands[1].expression = QStringLiteral("copy(Nombre,1,1)");
    // Each footer closes its own level: pletra sums per letter (10, 20, 40 + 80 = 120) and pgrupo
    // per group (30, 120). In the expected list, the inner footer always comes before the outer
    // one.
    m.bands[3].parent = QStringLiteral("letra");
    m.bands[4].parent = QStringLiteral("grupo");
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    const Document doc = r.run();
    QStringList texts;
    for (const RenderedPage &p : doc.pages)
        for (const PageItem &it : p.items)
            texts << it.text.trimmed();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Grupo A"), QStringLiteral("Ana"), QStringLiteral("Fin letra 10,00"),
                                  QStringLiteral("Bea"), QStringLiteral("Fin letra 20,00"), QStringLiteral("Fin grupo A"),
                                  QStringLiteral("30,00"), QStringLiteral("Grupo B"), QStringLiteral("Carla"),
                                  QStringLiteral("Carmen"), QStringLiteral("Fin letra 120,00"), QStringLiteral("Fin grupo B"),
                                  QStringLiteral("120,00")}));
}

TEST_P(Reports, TheDetailHookRunsForEveryLabelOfAMultiColumnLayout)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    for (int i = 1; i <= 5; ++i)
        add(t, i, QStringLiteral("Etiqueta%1").arg(i));
    Element photo;
    photo.name = QStringLiteral("foto");
    photo.kind = ElementKind::Image;
    photo.width = 20;
    photo.height = 20;
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    // Margins are left as the layout has them; the position checks below count 10 mm per side and
    // 60 mm columns.
    m.page.columns = 3;
    m.page.columnGap = 5;
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 30, {photo})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    QList<int> seen;
    // as the access labels do: the member's photograph is put in before each label prints
    ASSERT_TRUE(r.setBeforePrint(QStringLiteral("detalle"), [&](PrintContext &c) {
        seen << c.recordNumber;
        QImage i(20, 20, QImage::Format_RGB32);
        i.fill(colours[c.recordNumber - 1]);
        // Each record's colour is picked by its number minus one.
        c.report.setImage(QStringLiteral("foto"), i);
        return true;
    }));
    const Document doc = r.run();
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(doc.pageCount(), 1);
    const QImage img = doc.pageImage(0, 100);
    auto at = [&](double xmm, double ymm) { return QColor(img.pixel(int(xmm * 100 / 25.4), int(ymm * 100 / 25.4))); };
    const double colWidth = (210 - 20 - 2 * 5) / 3.0;
    // Label i sits at column i % 3, row i / 3, with rows 30 mm apart. For example, i = 4 is
    // checked at x = 10 + 65 + 10 = 85 mm and y = 10 + 30 + 10 = 50 mm, the picture's centre.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(10 + (i % 3) * (colWidth + 5) + 10, 10 + (i / 3) * 30 + 10), colours[i]) << "label " << i + 1;
}

namespace {

// Builds a calculated element: a field with no source field whose value comes from the expression,
// formatted by the optional mask.
Element calculated(const QString &name, double x, double w, const QString &expression, const QString &mask = QString())
{
    Element e = field(name, x, w, QString(), mask);
    e.kind = ElementKind::Calculated;
    e.expression = expression;
    return e;
}

} // namespace

TEST_P(Reports, CalculatedElementsGroupsAndTotalsOfExpressions)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    // 10.125 doubles to exactly 20.25, so the rounded detail and the summed footer agree.
    add(t, 1, QStringLiteral("Ana"), QString(), 10.125);
    add(t, 2, QStringLiteral("Andrés"), QString(), 20);
    add(t, 3, QStringLiteral("Benito"), QString(), 0);
    add(t, 4, QStringLiteral("Carmen"), QString(), 7.5);

    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    // Groups on the first letter of Nombre, giving A (Ana, Andrés), B (Benito) and C (Carmen).
    Band group = band(QStringLiteral("inicial"), BandType::GroupHeader, 6,
                      {calculated(QStringLiteral("letra"), 0, 60, QStringLiteral("'Letra ' + copy(Nombre, 1, 1)"))});
    group.expression = QStringLiteral("copy(Nombre, 1, 1)");
    // A Count with an expression counts only the rows where it is true: 2, 0 and 1 per letter.
    Element pagan = sum(QStringLiteral("pagan"), 100, 40, QString(), QStringLiteral("Pagan: "), QStringLiteral("#,0"));
    pagan.kind = ElementKind::Count;
    pagan.expression = QStringLiteral("Cuota > 0");
    Element doble = sum(QStringLiteral("doble"), 40, 40, QString(), QStringLiteral("Total "));
    // A sum over an expression adds Cuota × 2 per group (60,25, 0,00 and 15,00), and over all rows
    // (75,25) in the summary copy named general.
    doble.expression = QStringLiteral("Cuota * 2");
    Band footer = band(QStringLiteral("pieinicial"), BandType::GroupFooter, 6, {doble, pagan});
    footer.parent = QStringLiteral("inicial");
    Element general = doble;
    general.name = QStringLiteral("general");
    general.text = QStringLiteral("General ");
    // The detail's if picks either a number or the text 'exento'. The number has no mask, so 40
    // prints without decimals while 20.25 prints as 20,25.
    m.bands = {group,
               band(QStringLiteral("detalle"), BandType::Detail, 6,
                    {calculated(QStringLiteral("linea"), 5, 120,
                                QStringLiteral("upper(Nombre) + ' ' + if(Cuota > 0, round(Cuota * 2, 2), 'exento')"))}),
               footer, band(QStringLiteral("resumen"), BandType::Summary, 6, {general})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    QStringList lines;
    for (const QString &p : pdfPages(pdf(r)))
        for (const QString &l : p.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.simplified();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Letra A"), QStringLiteral("ANA 20,25"), QStringLiteral("ANDRÉS 40"),
                                  QStringLiteral("Total 60,25 Pagan: 2"), QStringLiteral("Letra B"),
                                  QStringLiteral("BENITO exento"), QStringLiteral("Total 0,00 Pagan: 0"),
                                  QStringLiteral("Letra C"), QStringLiteral("CARMEN 15"),
                                  QStringLiteral("Total 15,00 Pagan: 1"), QStringLiteral("General 75,25")}));

    // a mistake in an expression stops the run with a message naming it, and prints nothing
    struct Case {
        const char *expression;
        const char *says;
    } cases[] = {{"Cuota * Precio", "«Precio»"}, {"round(Cuota", "falta «)»"}, {"media(Cuota)", "«media»"},
                 {"Nombre * 2", "no es un número"}};
    // Each bad expression replaces the detail's line element. The message must name the fault: an
    // unknown field, a missing ")", an unknown function, or text used as a number.
    for (const Case &c : cases) {
        ReportModel bad = m;
        bad.bands[1].elements[0].expression = QString::fromUtf8(c.expression);
        Report rb(bad);
        rb.setDataSet(QStringLiteral("socios"), &t);
        QString error;
        // A failed export must leave no mal.pdf; checking after each case catches a file from any
        // of them.
        EXPECT_FALSE(rb.exportPdf(dir_.filePath(QStringLiteral("mal.pdf")), &error)) << c.expression;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << c.expression << ": " << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("mal.pdf"))));
    }
}

namespace {

TEST(NumberFit, NumbersTakeASmallerTypeOrAMarkNeverFewerDigits)
{
    ensureGuiApp();
    struct Looks {
        const char *text;
        bool number;
    } looks[] = {{"1.234,56", true}, {"-7", true},        {"12,5 %", true},       {"30,00 €", true},
                 {" 45 ", true},     {"ANA", false},      {"12/03/2024", false},  {"", false},
                 {"Página 3", false}, {"A-12", false},    {"1.234,56 EUR", false}};
    // looksLikeNumber accepts digits with dot thousands and comma decimals, an optional sign, a %
    // or € suffix and surrounding spaces. It rejects dates, words, mixed codes and an EUR suffix.
    for (const Looks &l : looks)
        EXPECT_EQ(looksLikeNumber(QString::fromUtf8(l.text)), l.number) << l.text;

    // At 7 points, each case gives a box width in millimetres and the expected result: the number
    // as it is, the number in smaller type, or # marks.
    FontSpec font;
    font.size = 7;
    struct Case {
        const char *text;
        double width;
        const char *shows; // "" = the number itself
        bool smaller;
    } cases[] = {
        {"45,50", 11, "", false},
        {"123.456,78", 11, "", true},
        {"-1.234.567,89", 14, "", true},
        {"98.765.432.109,50", 11, "###", false},
        {"123.456,78", 2.5, "#", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // fitNumber either keeps every digit, shrinking the type when needed, or replaces the
        // whole number with marks; no case drops digits.
        const FittedText fit = fitNumber(text, font, c.width);
        const QString shows = *c.shows ? QString::fromUtf8(c.shows) : text;
        EXPECT_EQ(fit.text, shows) << c.text << " in " << c.width << " mm";
        FontSpec used = font;
        used.size = fit.size;
        // Whatever is shown must be narrower than the box at the chosen size, and the size must
        // not drop below kNumberFloorSize, or below the starting size when that is smaller.
        EXPECT_LT(textWidthMm(fit.text, used), c.width) << c.text;
        EXPECT_GE(fit.size, std::min(font.size, kNumberFloorSize)) << c.text;
        // Shrinking cases must come out under 7 points, numbers that fit keep exactly 7, and mark
        // cases only need the floor.
        if (c.smaller)
            EXPECT_LT(fit.size, font.size) << c.text;
        else if (!*c.shows)
            EXPECT_DOUBLE_EQ(fit.size, font.size) << c.text;
    }
}

} // namespace

TEST_P(Reports, NumbersTooWideForTheirElementShrinkOnThePageWhileTextIsCut)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    add(t, 1, QStringLiteral("Bartolomé Fernández de la Peña"), QString(), 123456.78);
    Element name = field(QStringLiteral("nombre"), 0, 15, QStringLiteral("Nombre"));
    name.font.size = 8;
    Element cuota = field(QStringLiteral("cuota"), 20, 11, QStringLiteral("Cuota"), QStringLiteral("#,0.00"), HAlign::Right);
    cuota.font.size = 8;
    Element enorme = calculated(QStringLiteral("enorme"), 35, 12, QStringLiteral("Cuota * 1000000"), QStringLiteral("#,0.00"));
    enorme.align = HAlign::Right;
    // The hook gives this element a number as its text, and that number is fitted like a field
    // value.
    Element rotulo = text(QStringLiteral("rotulo"), 50, 0.5, 9, QString()); // an amount set by a hook
    rotulo.align = HAlign::Center;
    // The summary sum has the same 11 mm box and the same value as the cuota field, so
    // "123.456,78" appears twice.
    Element total = sum(QStringLiteral("total"), 20, 11, QStringLiteral("Cuota"), QString());
    ReportModel m;
    m.dataSet = QStringLiteral("socios");
    m.bands = {band(QStringLiteral("detalle"), BandType::Detail, 6, {name, cuota, enorme, rotulo}),
               band(QStringLiteral("resumen"), BandType::Summary, 6, {total})};
    Report r(m);
    r.setDataSet(QStringLiteral("socios"), &t);
    r.setBeforePrint(QStringLiteral("rotulo"), [](PrintContext &c) {
        c.text = QStringLiteral("9.876,54");
        return true;
    });
    const Document doc = r.run();
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList whole{QStringLiteral("123.456,78"), QStringLiteral("9.876,54"), kNumberOverflow};
    // Each fitted number prints whole inside its own box.
    for (const QString &shown : whole) {
        const QVector<PageItem> items = itemsWithText(doc, shown);
        ASSERT_FALSE(items.isEmpty()) << shown.toStdString();
        for (const PageItem &it : items)
            EXPECT_TRUE(printsWholeInItsBox(doc, it));
    }
    EXPECT_EQ(itemsWithText(doc, QStringLiteral("123.456,78")).size(), 2) << "the field and its sum";
    // a name is text: cut at its element's edge, in its own type
    const QVector<PageItem> names = itemsWithText(doc, QStringLiteral("Bartolomé Fernández de la Peña"));
    // A name is text, not a number: it keeps its 8 points and is cut at the box edge instead of
    // shrinking.
    ASSERT_EQ(names.size(), 1);
    EXPECT_DOUBLE_EQ(names[0].font.size, 8);
    EXPECT_FALSE(printsWholeInItsBox(doc, names[0]));
}
