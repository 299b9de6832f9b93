// Export of a report's data to text, HTML, Excel, Word and PDF, read back; atomic writes.

#include "dm_fixture.h"

#include "engine/query.h"

#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>

using namespace reports;
using namespace reporttest;

namespace {

// Fixture with two receipts in pena. Together they cover accents, the euro sign, curly quotes,
// characters Windows-1252 lacks, a tab and a CR LF inside a value, amounts with and without cents,
// and numbers of four and five digits.
class Export : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // Rows are added only when the base fixture neither skipped the test nor left db_ null.
        if (IsSkipped() || !db_)
            return;
        // 1234.5 exercises the thousands dot and the two decimals; Descripcion holds a tab and a
        // CR LF that the text export must flatten.
        addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 7.0}, {"Cliente", 12.0},
                           {"Fechafra", QDate(2024, 3, 5)}, {"Nomcli", QStringLiteral("IÑAKI ÁLVAREZ € “Ñu”")},
                           {"Descripcion", QStringLiteral("MARZO\tdos\r\nlíneas")}, {"Total", 1234.5}});
        // No Descripcion here. Factura 12345 and Cliente 1013 are long enough to show that codes
        // get no thousands dot, and the two CJK characters are outside the code page.
        addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 12345.0}, {"Cliente", 1013.0},
                           {"Fechafra", QDate(2024, 4, 1)}, {"Nomcli", QStringLiteral("ZOË 日本")}, {"Total", 30.0}});
    }

    QString path(const QString &name) const { return QDir(home()).filePath(name); }

    // A failed open is recorded as a non-fatal failure naming the path, and readAll then yields an
    // empty array, so the later comparisons fail instead of the test stopping.
    QByteArray read(const QString &p)
    {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        return f.readAll();
    }
};

TEST(Windows1252, EncodesTheCodePageAndMarksWhatItLacks)
{
    // Each case pairs UTF-8 text with the bytes toWindows1252 must give; a character outside the
    // code page comes out as '?'.
    struct Case {
        const char *utf8;
        QByteArray bytes;
    } cases[] = {{"año", QByteArray("a\xF1o")},
                 {"€ ‚ ™", QByteArray("\x80 \x82 \x99")},
                 {"ÁÉÍÓÚÜÑ", QByteArray("\xC1\xC9\xCD\xD3\xDA\xDC\xD1")},
                 {"日", QByteArray("?")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toWindows1252(QString::fromUtf8(c.utf8)), c.bytes);
        // The round trip through fromWindows1252 is checked only where no '?' was produced, since
        // that replacement cannot be undone.
        if (!c.bytes.contains('?'))
            EXPECT_EQ(fromWindows1252(c.bytes), QString::fromUtf8(c.utf8));
    }
}

TEST_P(Export, TextIsWindows1252WithCrLfAndOneLinePerRecord)
{
    QString error;
    ASSERT_TRUE(exportDataSet(*dm().pena, ExportFormat::Text, path(QStringLiteral("r.txt")), QStringLiteral("Recibos"), &error))
        << error.toStdString();
    const QByteArray raw = read(path(QStringLiteral("r.txt")));
    EXPECT_TRUE(raw.contains("I\xD1" "AKI \xC1LVAREZ \x80 \x93\xD1u\x94")) << "Windows-1252 bytes";
    EXPECT_EQ(raw.count("\r\n"), 4) << "title, column titles, two records";
    EXPECT_EQ(raw.count('\n'), 4) << "no bare line feed inside a record";
    // Decoding before splitting lets the cells be compared as Unicode text; SkipEmptyParts drops
    // the empty piece after the final CR LF.
    const QStringList lines = fromWindows1252(raw).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Recibos"));
    const QStringList head = lines[1].split(QLatin1Char('\t'));
    const QStringList row = lines[2].split(QLatin1Char('\t'));
    ASSERT_EQ(head.size(), row.size());
    // Finds a column by its title in the header line, so the checks don't depend on column order.
    // A missing title gives index -1, and value() then returns an empty string, failing the
    // comparison instead of crashing.
    auto cell = [&](const QStringList &r, const char *col) { return r.value(head.indexOf(QString::fromLatin1(col))); };
    EXPECT_EQ(cell(row, "Fechafra"), QStringLiteral("05/03/2024"));
    EXPECT_EQ(cell(row, "Total"), QStringLiteral("1.234,50")) << "an amount with its two decimals";
    // In "MARZO\tdos\r\nlíneas" the tab and the CR LF each become one space, so the value neither
    // opens a new column nor a new line.
    EXPECT_EQ(cell(row, "Descripcion"), QStringLiteral("MARZO dos líneas"));
    const QStringList second = lines[3].split(QLatin1Char('\t'));
    // Ë is in the code page and survives; each of the two CJK characters becomes '?'.
    EXPECT_EQ(cell(second, "Nomcli"), QStringLiteral("ZOË ??"));
    EXPECT_EQ(cell(second, "Total"), QStringLiteral("30,00")) << "a whole amount still shows its cents";
    EXPECT_EQ(cell(second, "Factura"), QStringLiteral("12345")) << "a receipt number has no thousands dot";
    EXPECT_EQ(cell(second, "Cliente"), QStringLiteral("1013")) << "a code has no thousands dot";
}

TEST_P(Export, HtmlWordAndPdfCarryTheRows)
{
    QString error;
    // The angle brackets in the title check that the HTML output escapes text.
    ASSERT_TRUE(exportDataSet(*dm().pena, ExportFormat::Html, path(QStringLiteral("r.html")), QStringLiteral("Recibos <1>"), &error));
    const QString html = QString::fromUtf8(read(path(QStringLiteral("r.html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("Recibos &lt;1&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("IÑAKI ÁLVAREZ")));
    // The trailing '<' shows that the amount is the end of its cell's text; at the next line the
    // brackets on both sides show that 12345 fills a cell alone.
    EXPECT_TRUE(html.contains(QStringLiteral("1.234,50<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">12345<")));

    ASSERT_TRUE(exportDataSet(*dm().pena, ExportFormat::Word, path(QStringLiteral("r.rtf")), QStringLiteral("Recibos"), &error));
    const QByteArray rtf = read(path(QStringLiteral("r.rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("I\\u209?AKI")) << "Ñ as a Unicode escape";
    EXPECT_EQ(rtf.count("\\row"), 3);

    ASSERT_TRUE(exportDataSet(*dm().pena, ExportFormat::Pdf, path(QStringLiteral("r.pdf")), QStringLiteral("Recibos"), &error))
        << error.toStdString();
    // The text of all pages is joined, so each value is found whatever page it lands on.
    const QString pdf = pdfPages(path(QStringLiteral("r.pdf"))).join(QString());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Recibos")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("1.234,5")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("05/03/2024")));
}

TEST_P(Export, ExcelKeepsNumbersAndDatesAsSuch)
{
    QString error;
    const QString file = path(QStringLiteral("r.xlsx"));
    ASSERT_TRUE(exportDataSet(*dm().pena, ExportFormat::Excel, file, QStringLiteral("Recibos"), &error)) << error.toStdString();
    QString python;
    // The absolute path is tried before the name looked up on PATH; a candidate is kept only if it
    // can import openpyxl.
    for (const QString &p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        if (QProcess::execute(p, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0) {
            python = p;
            break;
        }
    }
    if (python.isEmpty())
        GTEST_SKIP() << "openpyxl is not installed";
    QProcess p;
    // Worksheet rows count from 1: row 1 is the title, row 2 the column titles, rows 3 and 4 the
    // two records. In the 0-based list, rows[1] is therefore the header and rows[2] the first
    // record. Each print gives one output line.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "rows = list(ws.iter_rows(values_only=True))\n"
                                    "h = list(rows[1])\n"
                                    "r = rows[2]\n"
                                    "print(len(rows))\n"
                                    "print(rows[0][0])\n"
                                    "print(ws.cell(row=4, column=h.index('Factura')+1).number_format)\n"
                                    "print(r[h.index('Nomcli')])\n"
                                    "print(repr(r[h.index('Total')]))\n"
                                    "print(r[h.index('Fechafra')].strftime('%Y-%m-%d'))\n"
                                    "print(ws.cell(row=3, column=h.index('Total')+1).number_format)\n"),
                     file});
    ASSERT_TRUE(p.waitForFinished(30000));
    // A non-zero exit, such as strftime failing on a date stored as text, reports the script's
    // error output.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    EXPECT_EQ(out.value(0), QStringLiteral("4")) << "title row, column titles, two records";
    EXPECT_EQ(out.value(1), QStringLiteral("Recibos"));
    // openpyxl reports "0" as the number format of the Factura cell of row 4.
    EXPECT_EQ(out.value(2), QStringLiteral("0")) << "a receipt number without thousands separator";
    EXPECT_EQ(out.value(3), QStringLiteral("IÑAKI ÁLVAREZ € “Ñu”"));
    // repr prints 1234.5 without quotes only if the cell holds a number; a text cell would print
    // quoted.
    EXPECT_EQ(out.value(4), QStringLiteral("1234.5"));
    EXPECT_EQ(out.value(5), QStringLiteral("2024-03-05"));
    EXPECT_EQ(out.value(6), QStringLiteral("#,##0.00"));
}

TEST_P(Export, AQueryExportsDatesAndAmountsAsItsTablesDo)
{
    engine::Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Nomcli\", \"Fechafra\", \"Total\" FROM recibos ORDER BY \"Factura\""));
    QString error;
    ASSERT_TRUE(exportDataSet(q, ExportFormat::Text, path(QStringLiteral("q.txt")), QStringLiteral("Recibos"), &error))
        << error.toStdString();
    const QStringList lines = fromWindows1252(read(path(QStringLiteral("q.txt")))).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(2), QStringLiteral("IÑAKI ÁLVAREZ € “Ñu”\t05/03/2024\t1.234,50"));

    // the sheet itself, under its title row: the date and the amount are number cells (5 March
    // 2024 is day 45356)
    const QString file = path(QStringLiteral("q.xlsx"));
    ASSERT_TRUE(exportDataSet(q, ExportFormat::Excel, file, QStringLiteral("Recibos"), &error)) << error.toStdString();
    QProcess unzip;
    // Reads the worksheet XML straight out of the xlsx zip, to see how each cell is stored.
    unzip.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import sys, zipfile\n"
                                                           "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("
                                                           "'xl/worksheets/sheet1.xml').decode())"),
                                            file});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // B3 is Fechafra of the first record, stored as a number. The style attribute is required
    // here, because a date cell needs one to display as a date.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B3\" s=\"\\d+\"><v>45356</v></c>")))) << sheet.toStdString();
    // C3 is Total; here the style attribute may be absent.
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"C3\"( s=\"\\d+\")?><v>1234.5</v></c>"))));
}

TEST_P(Export, EveryExportIsReadableByItsOwnerOnly)
{
    // Members' names and data: not for the other users of the computer.
    for (ExportFormat f : exportFormats()) {
        const QString file = path(QStringLiteral("privado.") + exportFormatExtension(f));
        SCOPED_TRACE(file.toStdString());
        QString error;
        ASSERT_TRUE(exportDataSet(*dm().pena, f, file, QStringLiteral("Recibos"), &error)) << error.toStdString();
        // The current user's bits are masked off. What is left must be exactly owner read and
        // write: no owner execute, and nothing for group or others.
        EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST_P(Export, AFailedExportLeavesThePreviousFile)
{
    const QString file = path(QStringLiteral("r.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    QString error;
    for (ExportFormat f : exportFormats()) {
        SCOPED_TRACE(exportFormatName(f).toStdString());
        // a target under a path part that is a file, whatever the user's rights
        error.clear();
        // QDir(file).filePath builds a path under r.txt itself, which is an ordinary file, so no
        // format can create the target.
        EXPECT_FALSE(exportDataSet(*dm().pena, f, QDir(file).filePath(QStringLiteral("r.txt")), QStringLiteral("Recibos"),
                                   &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(read(file), QByteArray("anterior"));
        // the file itself, when the new contents cannot all be written
        error.clear();
        bool ok = true;
        {
            // The limit allows only 16 bytes. The inner block ends it before the file is read back
            // and before the next format runs.
            reporttest::FileSizeLimit limit(16);
            ok = exportDataSet(*dm().pena, f, file, QStringLiteral("Recibos"), &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
        // Even an export that stops part way through must leave "anterior" untouched.
        EXPECT_EQ(read(file), QByteArray("anterior"));
    }
    // an empty name is refused with a message
    EXPECT_FALSE(exportDataSet(*dm().pena, ExportFormat::Text, QString(), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Runs every TEST_P of the Export suite once per parameter the macro supplies, including the test
// in the next namespace block.
KESTROVA_ENGINES(Export);

} // namespace

namespace {

TEST_P(Export, AWidePdfIsLandscapeWithWholeColumnsCarriedOverToMorePages)
{
    // The same long text in five columns makes the row too wide for a single portrait page.
    const QString text = QStringLiteral("CUOTA MENSUAL ACTIVIDADES DIRIGIDAS SALA");
    addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 9.0}, {"Cliente", 14.0}, {"Total", 45.5},
                       {"Nomcli", QStringLiteral("MERCEDES FERNÁNDEZ-VILLA GARCÍA")}, {"Descripcion", text},
                       {"Des1", text}, {"Des2", text}, {"Des3", text}, {"Des4", text}});
    // Builds the laid-out Document instead of a file, so its pages and items can be inspected.
    const Document doc = exportPdfDocument(*dm().pena, QStringLiteral("Recibos"));
    EXPECT_EQ(doc.page.orientation, Orientation::Landscape);
    ASSERT_GE(doc.pageCount(), 2) << "the columns that do not fit go on a following page";

    QFont font(QStringLiteral("Arial"));
    const double left = doc.page.marginLeft, right = doc.page.sheetWidth() - doc.page.marginRight;
    QSet<QString> printed;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QMap<QPair<int, int>, QList<QRectF>> lines; // band and top: the items side by side
        for (const PageItem &it : doc.pages[p].items) {
            if (it.kind != PageItem::Kind::Text)
                continue;
            printed.insert(it.text);
            EXPECT_GE(it.rect.left(), left - 0.01) << it.text.toStdString();
            EXPECT_LE(it.rect.right(), right + 0.01) << it.text.toStdString();
            // Only single-line items must fit their text in their width; wrapped items may use
            // several lines.
            if (!it.wordWrap) {
                font.setPointSizeF(it.font.size);
                font.setBold(it.font.bold);
                // horizontalAdvance is in device pixels. Dividing by the font's dpi gives inches,
                // and times 25.4 gives millimetres; 0.5 of slack is allowed.
                const double mm = QFontMetricsF(font).horizontalAdvance(it.text) * 25.4 / QFontMetricsF(font).fontDpi();
                EXPECT_LE(mm, it.rect.width() + 0.5) << "cut: " << it.text.toStdString();
            }
            // Tops rounded to tenths, so items of one band whose tops agree to 0.1 share a key.
            // For example, 12.34 and 12.31 both give 123.
            lines[{it.band, qRound(it.rect.top() * 10)}] << it.rect;
        }
        for (QList<QRectF> &l : lines) {
            // Sorted by left edge, each item must end before the next begins, with 0.01 of
            // tolerance.
            std::sort(l.begin(), l.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
            for (int i = 1; i < l.size(); ++i)
                EXPECT_LE(l[i - 1].right(), l[i].left() + 0.01) << "overlap on page " << p + 1;
        }
        EXPECT_TRUE(printed.contains(QStringLiteral("Página %1").arg(p + 1)));
    }
    // Every visible non-blob field must have its title (the display label, else the name) printed
    // on some page, so columns moved to later pages are not lost.
    for (int i = 0; i < dm().pena->fieldCount(); ++i) {
        const engine::Field &f = dm().pena->field(i);
        if (f.visible && f.type() != engine::FieldType::Blob)
            EXPECT_TRUE(printed.contains(f.displayLabel.isEmpty() ? f.name() : f.displayLabel)) << f.name().toStdString();
    }
    EXPECT_TRUE(printed.contains(QStringLiteral("45,50")));
    EXPECT_TRUE(printed.contains(QStringLiteral("MERCEDES FERNÁNDEZ-VILLA GARCÍA")));
}

} // namespace
