/*
 * Turns the rows of a dataset into a file in one of five formats: tab-separated text in the
 * Windows-1252 code page, HTML, RTF, an xlsx workbook through libxlsxwriter, or a PDF laid out as
 * a report. readSheet first copies every visible row into a Sheet of Cells. Dates and booleans get
 * their text at once, but numbers get it only after all rows are read, so that each number column
 * has one mask. The text, HTML, RTF and xlsx writers work from that Sheet alone; the PDF path
 * builds a ReportModel and runs it again over the same dataset. chooseExport, openFile and
 * exportWithDialog wrap this in a dialog, and both the dialog and the opener can be replaced
 * through hooks.
 */
#include "exportdata.h"

#include "engine/dataset.h"
#include "engine/values.h"
#include "platform/privatefile.h"
#include "reports/engine/report.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <xlsxwriter.h>

#include "controls/asker.h"
#include "reports/engine/exportarpdf.h"

namespace reports {

namespace {

using engine::FieldType;

// ---------------------------------------------------------------- Windows-1252

// The characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// ---------------------------------------------------------------- the data

struct Column {
    // Taken from ds.field(i); the mask pass, writeXlsx (its size) and pdfPages (its type and name)
    // read it after the rows have been copied.
    engine::Field *field = nullptr;
    QString title;
    // Empty for columns that are not numbers; readSheet sets it from columnMask once every row is
    // read.
    QString mask; // number columns
};

// One value of one row. value stays an invalid QVariant when the field was null. text is what the
// text, HTML and RTF writers and the PDF width measuring use, while writeXlsx writes the typed
// value instead.
struct Cell {
    QVariant value; // null: blank
    FieldType type = FieldType::String;
    QString text;   // as written to text formats
    QString mask;   // number mask
};

// These four field types are right-aligned, formatted through a column mask and sent to Excel as
// numbers.
bool isNumber(FieldType t)
{
    return t == FieldType::Float || t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::AutoInc;
}

// Codes and document numbers print as plain digits, without a thousands separator.
bool isCodeField(const engine::Field &f)
{
    // Integer types are codes whatever their name. A Float column is a code only when its whole
    // name, in any case, matches the list below: "Factura" matches, but "Facturas" does not.
    if (f.type() == FieldType::Integer || f.type() == FieldType::SmallInt || f.type() == FieldType::AutoInc)
        return true;
    static const QRegularExpression re(
        QStringLiteral("^(cod.*|.*codigo|num|numero.*|n[º°o]|factura|recibo|remesa|cliente|proveedor|prov|alumno|socio|"
                       "albaran|pedido|presupuesto|linea|auto|autonum|cbarras|barra|serief?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(f.name()).hasMatch();
}

// Decimals a value needs (at most six).
int decimalsOf(double v)
{
    // Six fixed decimals, then trailing zeros dropped. 2.125 gives "2.125000", then "2.125", so 3
    // decimals; 4.0 gives "4.", so 0. A value needing more than six decimals counts as six.
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return int(s.size() - s.indexOf(QLatin1Char('.')) - 1);
}

// The mask of a number column: the field's display format; plain digits for codes; two
// decimals for amounts (more when a value of the column has them).
QString columnMask(const engine::Field &f, const QList<double> &values)
{
    // A display format set on the field wins over both rules below, for codes too.
    if (!f.displayFormat.isEmpty())
        return f.displayFormat;
    if (isCodeField(f))
        return QStringLiteral("0");
    // Example: values 1.5 and 2.125 need 1 and 3 decimals, so the mask is "#,0.000". A column
    // whose values have no fraction keeps the default "#,0.00".
    int decimals = 2;
    for (double v : values)
        decimals = std::max(decimals, decimalsOf(v));
    return QStringLiteral("#,0.") + QString(decimals, QLatin1Char('0'));
}

// A null field keeps only its type, so every writer can tell a blank from an empty string by the
// invalid value.
Cell cellOf(engine::Field &f)
{
    Cell c;
    c.type = f.type();
    if (f.isNull())
        return c;
    c.value = f.value();
    switch (c.type) {
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        break; // written with the column's mask once every row is read
    case FieldType::Date:
        c.text = f.asDate().toString(QStringLiteral("dd/MM/yyyy"));
        break;
    case FieldType::Time:
        c.text = f.asTime().toString(QStringLiteral("HH:mm:ss"));
        break;
    case FieldType::DateTime:
        c.text = f.asDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        break;
    case FieldType::Boolean:
        c.text = f.asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    default:
        c.text = f.asString();
        break;
    }
    return c;
}

// Each row holds one Cell per column, in the order of columns, and the writers rely on this when
// they index row[c].
struct Sheet {
    QList<Column> columns;
    QList<QList<Cell>> rows;
};

// Reads every row of the dataset as it stands and puts its cursor back.
Sheet readSheet(engine::DataSet &ds)
{
    // An inactive dataset is opened here, so the export also works on a closed one.
    if (!ds.active())
        ds.open();
    Sheet s;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        engine::Field &f = ds.field(i);
        // Hidden fields, Blob fields and FmtMemo fields are left out of every format.
        if (!f.visible || f.type() == FieldType::Blob || f.type() == FieldType::FmtMemo)
            continue;
        s.columns.append({&f, f.displayLabel.isEmpty() ? f.name() : f.displayLabel, QString()});
    }
    // The current record is remembered because walking the rows moves the cursor; a negative recNo
    // is not restored.
    const int saved = ds.recNo();
    // Controls are disabled for the walk. They are enabled again on both the normal path and the
    // exception path, so a failed read leaves them working.
    ds.disableControls();
    try {
        for (ds.first(); !ds.eof(); ds.next()) {
            QList<Cell> row;
            row.reserve(s.columns.size());
            for (const Column &c : s.columns)
                row.append(cellOf(*c.field));
            s.rows.append(row);
        }
        if (saved >= 0)
            ds.setRecNo(saved);
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
    // Masks come after the walk because a column's decimals depend on all its values. Each cell of
    // a number column gets its text only here.
    for (int c = 0; c < s.columns.size(); ++c) {
        if (!isNumber(s.columns[c].field->type()))
            continue;
        QList<double> values;
        for (const auto &row : s.rows)
            if (row[c].value.isValid() && !row[c].value.isNull())
                values << engine::valueToDouble(row[c].value);
        s.columns[c].mask = columnMask(*s.columns[c].field, values);
        for (auto &row : s.rows) {
            Cell &cell = row[c];
            cell.mask = s.columns[c].mask;
            if (cell.value.isValid() && !cell.value.isNull())
                cell.text = engine::formatNumber(engine::valueToDouble(cell.value), cell.mask);
        }
    }
    return s;
}

// ---------------------------------------------------------------- writers

bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    // If any of the three steps fails, commit is never reached and QSaveFile discards its
    // temporary file, so an existing file at path is left as it was.
    QSaveFile f(path);
    // unbuffered: a short write shows here, before the new file replaces the old one;
    // members' data: for the owner's eyes only
    if (!platform::openPrivately(f, QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size()
        || !f.commit()) {
        // The message names the native path and the reason given by platform::fileFailure.
        if (error)
            *error = QStringLiteral("No se puede escribir «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), platform::fileFailure(path, &f));
        return false;
    }
    return true;
}

// In the text format, tabs separate cells and line breaks end rows, so both become spaces. "\r\n"
// is replaced first so that the pair gives one space rather than two.
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

// The output is an optional title line, a header line, then one line per row. Every line ends in
// CRLF and cells are joined by tabs. toWindows1252 turns characters outside the code page into
// "?".
QByteArray textBytes(const Sheet &s, const QString &title)
{
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    if (!title.isEmpty())
        out += oneLine(title) + crlf;
    QStringList head;
    for (const Column &c : s.columns)
        head << oneLine(c.title);
    out += head.join(QLatin1Char('\t')) + crlf;
    for (const auto &row : s.rows) {
        QStringList cells;
        for (const Cell &c : row)
            cells << oneLine(c.text);
        out += cells.join(QLatin1Char('\t')) + crlf;
    }
    return toWindows1252(out);
}

QByteArray htmlBytes(const Sheet &s, const QString &title)
{
    QString h;
    // The <title> element is always written, empty when there is no title; the <h1> below appears
    // only when there is one.
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                        "<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 6px}"
                        "th{background:#eee}td.n{text-align:right}</style>\n</head>\n<body>\n")
             .arg(title.toHtmlEscaped());
    if (!title.isEmpty())
        h += QStringLiteral("<h1>%1</h1>\n").arg(title.toHtmlEscaped());
    h += QStringLiteral("<table>\n<tr>");
    for (const Column &c : s.columns)
        h += QStringLiteral("<th>%1</th>").arg(c.title.toHtmlEscaped());
    h += QStringLiteral("</tr>\n");
    for (const auto &row : s.rows) {
        h += QStringLiteral("<tr>");
        // Escaping runs before "\n" becomes "<br>", so the tag itself is not escaped. Number cells
        // get class "n", which the inline style right-aligns.
        for (const Cell &c : row)
            h += (isNumber(c.type) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) +
                 c.text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) + QStringLiteral("</td>");
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    return h.toUtf8();
}

QByteArray rtfText(const QString &s)
{
    QByteArray out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r' || u == '\t') {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // \uN with "?" for readers that do not know Unicode
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QByteArray rtfBytes(const Sheet &s, const QString &title)
{
    // The header declares the 1252 code page and a single Arial font; \fs18 counts half-points, so
    // the body is 9 points.
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs18\n";
    if (!title.isEmpty())
        r += "{\\pard\\b\\fs28 " + rtfText(title) + "\\par}\n";
    // n is at least 1, so the width division never divides by zero when there are no columns.
    const int n = std::max<int>(1, int(s.columns.size()));
    // Example: four columns give 3500 twips each, with right edges at 3500, 7000, 10500 and 14000.
    const int width = 14000 / n; // twips across a landscape-ish page
    // Every row, the header included, needs its own \trowd definition with bordered cells, so this
    // runs before each row.
    auto rowDef = [&]() {
        QByteArray d = "\\trowd\\trgaph70";
        for (int i = 1; i <= n; ++i)
            d += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(i * width);
        return d + '\n';
    };
    r += rowDef();
    for (const Column &c : s.columns)
        r += "\\pard\\intbl\\b " + rtfText(c.title) + "\\b0\\cell\n";
    r += "\\row\n";
    for (const auto &row : s.rows) {
        r += rowDef();
        for (const Cell &c : row)
            r += QByteArray(isNumber(c.type) ? "\\pard\\intbl\\qr " : "\\pard\\intbl ") + rtfText(c.text) + "\\cell\n";
        r += "\\row\n";
    }
    r += "\\pard\\par\n}\n";
    return r;
}

// Excel number format of a mask of the program: "#,0.00" -> "#,##0.00".
QByteArray excelFormat(const QString &mask)
{
    // Only the 0s and #s directly after the dot count as decimals, and a comma before the dot
    // means grouping. "0" gives "0" and "#,0.000" gives "#,##0.000"; any other symbols of the mask
    // are dropped.
    const int dot = mask.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < mask.size() && (mask[i] == QLatin1Char('0') || mask[i] == QLatin1Char('#')); ++i)
            ++decimals;
    const bool thousands = mask.left(dot >= 0 ? dot : mask.size()).contains(QLatin1Char(','));
    QByteArray f = thousands ? "#,##0" : "0";
    if (decimals > 0)
        f += '.' + QByteArray(decimals, '0');
    return f;
}

// The workbook is first written to a file inside a temporary folder, then its bytes are copied to
// path through saveBytes, so it gets the same replace-on-commit behaviour. The folder is removed
// when tmp goes out of scope.
bool writeXlsx(const Sheet &s, const QString &path, const QString &title, QString *error)
{
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        if (error)
            *error = QStringLiteral("No se puede crear una carpeta temporal para la exportación.");
        return false;
    }
    const QByteArray tmpPath = QFile::encodeName(tmp.filePath(QStringLiteral("export.xlsx")));
    lxw_workbook *wb = workbook_new(tmpPath.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("No se puede crear el libro de Excel.");
        return false;
    }
    // Excel sheet names are at most 31 characters and may not contain []:*?/\, so the title is cut
    // to 31 QChars before UTF-8 encoding and those characters become spaces. A blank result asks
    // for the default name.
    QByteArray sheetName = title.left(31).toUtf8();
    for (char &c : sheetName)
        if (strchr("[]:*?/\\", c))
            c = ' ';
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.trimmed().isEmpty() ? nullptr : sheetName.trimmed().constData());
    // If the library refuses the name, a second try is made with the default name.
    if (!ws)
        ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm:ss");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    // One format is kept per distinct Excel format string, since many cells share a mask and each
    // workbook_add_format adds another format to the workbook.
    QHash<QByteArray, lxw_format *> numberFormats;
    auto numberFormat = [&](const QString &mask) {
        const QByteArray f = excelFormat(mask);
        auto it = numberFormats.find(f);
        if (it == numberFormats.end()) {
            lxw_format *fmt = workbook_add_format(wb);
            format_set_num_format(fmt, f.constData());
            it = numberFormats.insert(f, fmt);
        }
        return *it;
    };

    // r is the header row: 0, or 1 when a title row comes first. Each data row increments it
    // before writing.
    lxw_row_t r = 0;
    if (!title.isEmpty()) {
        // the title row, as the other formats carry it
        lxw_format *big = workbook_add_format(wb);
        format_set_bold(big);
        format_set_font_size(big, 14);
        worksheet_write_string(ws, r, 0, title.toUtf8().constData(), big);
        ++r;
    }
    for (int c = 0; c < s.columns.size(); ++c) {
        worksheet_write_string(ws, r, lxw_col_t(c), s.columns[c].title.toUtf8().constData(), bold);
        // Column width in characters follows the field's declared size, kept between 8 and 40.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(double(s.columns[c].field->size()), 8.0, 40.0),
                             nullptr);
    }
    for (const auto &row : s.rows) {
        ++r;
        for (int c = 0; c < row.size(); ++c) {
            const Cell &cell = row[c];
            // Blank cells are skipped, which leaves the Excel cell empty rather than holding an
            // empty string.
            if (cell.value.isNull() || !cell.value.isValid())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            switch (cell.type) {
            case FieldType::Float:
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::AutoInc:
                worksheet_write_number(ws, r, col, engine::valueToDouble(cell.value), numberFormat(cell.mask));
                break;
            case FieldType::Date: {
                const QDate d = engine::valueToDate(cell.value);
                // Dates are written with a zero time part and times with a zero date part, each
                // shown through its own number format.
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, r, col, &dt, date);
                break;
            }
            case FieldType::Time: {
                const QTime t = engine::valueToTime(cell.value);
                lxw_datetime dt = {0, 0, 0, t.hour(), t.minute(), double(t.second())};
                worksheet_write_datetime(ws, r, col, &dt, time);
                break;
            }
            case FieldType::DateTime: {
                const QDateTime x = engine::valueToDateTime(cell.value);
                lxw_datetime dt = {x.date().year(), x.date().month(), x.date().day(),
                                   x.time().hour(), x.time().minute(), double(x.time().second())};
                worksheet_write_datetime(ws, r, col, &dt, dateTime);
                break;
            }
            case FieldType::Boolean:
                // The value is true when the stored value reads "true" or when the cell text set
                // by cellOf is "True".
                worksheet_write_boolean(ws, r, col, engine::valueToString(cell.value) == QLatin1String("true") ||
                                                        cell.text == QLatin1String("True"),
                                        nullptr);
                break;
            default:
                worksheet_write_string(ws, r, col, cell.text.toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    // workbook_close writes the file and frees the workbook, so neither wb nor its formats are
    // used after this.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("No se puede escribir el libro de Excel: %1").arg(QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    // decodeName reverses the encodeName above to get the temporary path back.
    QFile f(QFile::decodeName(tmpPath));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se puede leer el libro de Excel recién escrito.");
        return false;
    }
    return saveBytes(path, f.readAll(), error);
}

// Width in millimetres of a text at the list's 8 points.
double textWidthMm(const QString &text, bool bold)
{
    // The surface is set up like the measuring surface in textfit.cpp: 300 dpi, with pixels turned
    // into millimetres by 25.4 / 300.
    static const QImage device = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        i.setDotsPerMeterX(int(std::lround(300 / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(300 / 0.0254)));
        return i;
    }();
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8);
    f.setBold(bold);
    return QFontMetricsF(f, &device).horizontalAdvance(text) * 25.4 / 300;
}

// A plain list: title, page and date on each page, column titles, one line per row. Each
// column is as wide as its widest text (a long text wraps within 90 mm); the page turns
// landscape when the columns do not fit across a portrait one, and the columns that still
// do not fit follow, over every row, on the next pages.
Document pdfPages(const Sheet &s, const QString &title, engine::DataSet &ds)
{
    // All values are millimetres: gap separates columns, and each column is kept between minWidth
    // and maxWidth.
    constexpr double gap = 2, minWidth = 8, maxWidth = 90;
    QList<double> widths;
    double total = 0;
    for (int c = 0; c < s.columns.size(); ++c) {
        double w = textWidthMm(s.columns[c].title, true);
        for (const auto &row : s.rows)
            w = std::max(w, textWidthMm(row[c].text, false));
        // Example: a widest text of 23.4 mm gives 24.4 mm. A 3 mm code column is raised to 8 mm,
        // and a 150 mm note is held at 90 mm, where it wraps.
        w = std::clamp(w + 1, minWidth, maxWidth);
        widths << w;
        total += w + gap;
    }
    PageSetup page;
    // portrait is measured on a default PageSetup; usable is read again because the orientation
    // may have changed.
    const double portrait = page.sheetWidth() - page.marginLeft - page.marginRight;
    if (total > portrait)
        page.orientation = Orientation::Landscape;
    const double usable = page.sheetWidth() - page.marginLeft - page.marginRight;

    // the columns of each run of pages
    QList<QList<int>> runs{{}};
    double x = 0;
    for (int c = 0; c < s.columns.size(); ++c) {
        // This is a greedy split. A column opens a new run when it would pass the usable width,
        // but never while the current run is still empty. Example with usable 180: widths 90 and
        // 60 share a run (x reaches 154), and 50 goes to the next run because 154 + 50 exceeds
        // 180.
        if (!runs.last().isEmpty() && x + widths[c] > usable) {
            runs.append(QList<int>());
            x = 0;
        }
        runs.last() << c;
        x += widths[c] + gap;
    }

    Document all;
    all.page = page;
    all.title = title;
    // Each run is a separate report over the dataset, and its pages are appended after those of
    // the runs before it.
    for (int k = 0; k < runs.size(); ++k) {
        ReportModel m;
        m.title = runs.size() > 1 && k > 0 ? title + QStringLiteral(" (continuación)") : title;
        m.dataSet = QStringLiteral("datos");
        m.printIfEmpty = true;
        m.page = page;

        Band header;
        header.name = QStringLiteral("piepag");
        header.type = BandType::PageHeader;
        header.height = 12;
        Element t;
        t.name = QStringLiteral("titulo");
        t.kind = ElementKind::System;
        t.system = SystemData::Title;
        // The title leaves room for the 40 mm page and date elements at the right edge, with 5 mm
        // between them.
        t.width = usable - 45;
        t.height = 6;
        t.font.size = 12;
        t.font.bold = true;
        header.elements << t;
        Element pageNo;
        pageNo.name = QStringLiteral("pagina");
        pageNo.kind = ElementKind::System;
        pageNo.system = SystemData::PageNumber;
        pageNo.text = QStringLiteral("Página ");
        pageNo.x = usable - 40;
        pageNo.width = 40;
        pageNo.align = HAlign::Right;
        header.elements << pageNo;
        Element fecha;
        fecha.name = QStringLiteral("fecha");
        fecha.kind = ElementKind::System;
        fecha.system = SystemData::Date;
        fecha.text = QStringLiteral("Fecha: ");
        fecha.x = usable - 40;
        fecha.y = 5;
        fecha.width = 40;
        fecha.align = HAlign::Right;
        header.elements << fecha;

        Band cols;
        cols.name = QStringLiteral("cabecera");
        cols.type = BandType::ColumnHeader;
        cols.height = 6;
        Band det;
        det.name = QStringLiteral("detalle");
        det.type = BandType::Detail;
        det.height = 4.5;
        double left = 0;
        for (int c : runs[k]) {
            const Column &col = s.columns[c];
            // Number columns are right-aligned in both the header and the detail, and they keep
            // the column mask.
            const bool num = isNumber(col.field->type());
            Element h;
            h.name = QStringLiteral("t%1").arg(c);
            h.text = col.title;
            h.x = left;
            h.width = widths[c];
            h.font.bold = true;
            h.font.size = 8;
            h.align = num ? HAlign::Right : HAlign::Left;
            cols.elements << h;
            Element d;
            d.name = QStringLiteral("c%1").arg(c);
            d.kind = ElementKind::Field;
            d.field = col.field->name();
            d.x = left;
            d.width = widths[c];
            d.height = 4;
            d.font.size = 8;
            d.align = num ? HAlign::Right : HAlign::Left;
            d.mask = col.mask;
            // a text wider than its column wraps onto more lines instead of being cut
            d.wordWrap = !num;
            d.stretch = !num;
            det.elements << d;
            left += widths[c] + gap;
        }
        m.bands = {header, cols, det};
        Report r(m);
        r.setDataSet(m.dataSet, &ds);
        // Pages already collected set the offset for this run's numbering. If the first run has 3
        // pages, the first page of the second run prints "Página 4". The callback replaces the
        // element's own "Página " text with the full text.
        const int before = all.pageCount();
        r.setBeforePrint(QStringLiteral("pagina"), [before](PrintContext &c) {
            c.text = QStringLiteral("Página %1").arg(before + c.page);
            return true;
        });
        Document doc = r.run();
        // rowCount is overwritten by each run in turn, so the last run's count is kept.
        all.rowCount = doc.rowCount;
        all.pages += doc.pages;
    }
    return all;
}

// Building the report and writing the PDF can throw. A std::exception becomes the error text
// through runErrorMessage and a false result.
bool writePdf(const Sheet &s, const QString &path, const QString &title, engine::DataSet &ds, QString *error)
{
    try {
        return pdfPages(s, title, ds).writePdf(path, error);
    } catch (const std::exception &e) {
        if (error)
            *error = runErrorMessage(e);
        return false;
    }
}

// Empty until setExportChooser stores a function. While it is set, chooseExport returns that
// function's answer and shows no dialog.
ExportChooser &chooserHook()
{
    static ExportChooser h;
    return h;
}

// Empty until setFileOpener stores a function. While it is set, openFile calls it instead of
// QDesktopServices.
FileOpener &openerHook()
{
    static FileOpener h;
    return h;
}

} // namespace

// This order is also the order of the format list in the export dialog.
QList<ExportFormat> exportFormats()
{
    return {ExportFormat::Text, ExportFormat::Html, ExportFormat::Excel, ExportFormat::Word, ExportFormat::Pdf};
}

// These names are shown in the dialog; a value outside the enum gives an empty string.
QString exportFormatName(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Text:
        return QStringLiteral("Texto");
    case ExportFormat::Html:
        return QStringLiteral("HTML");
    case ExportFormat::Excel:
        return QStringLiteral("Excel");
    case ExportFormat::Word:
        return QStringLiteral("Word (RTF)");
    case ExportFormat::Pdf:
        return QStringLiteral("PDF");
    }
    return QString();
}

// The extension has no dot; the dialog's suggestion adds one.
QString exportFormatExtension(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Text:
        return QStringLiteral("txt");
    case ExportFormat::Html:
        return QStringLiteral("html");
    case ExportFormat::Excel:
        return QStringLiteral("xlsx");
    case ExportFormat::Word:
        return QStringLiteral("rtf");
    case ExportFormat::Pdf:
        return QStringLiteral("pdf");
    }
    return QString();
}

// ASCII and U+00A0 to U+00FF map to the byte of the same value. Other characters are looked up in
// kHigh and become byte 0x80 plus their index. Anything not found, C1 controls included, becomes
// "?". One byte is written per QChar, so out.size() equals text.size().
QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] && kHigh[i] == u)
                b = char(0x80 + i);
        out += b;
    }
    return out;
}

// This reverses toWindows1252. Bytes below 0x80 and from 0xA0 up map to the same code point, and
// 0x80 to 0x9F go through kHigh. Those with a 0 entry become U+FFFD.
QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if (b >= 0x80 && b < 0xA0)
            out += QChar(kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(0xFFFD));
        else
            out += QChar(b);
    }
    return out;
}

// A blank path, or a folder that cannot be created, is reported before the dataset is read or
// moved.
bool exportDataSet(engine::DataSet &ds, ExportFormat format, const QString &path, const QString &title, QString *error)
{
    if (path.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Falta el nombre del archivo de la exportación.");
        return false;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("No se puede crear la carpeta «%1».").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    Sheet sheet;
    try {
        // Only engine::DbError is turned into a message here; other exceptions leave the function.
        sheet = readSheet(ds);
    } catch (const engine::DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    switch (format) {
    case ExportFormat::Text:
        return saveBytes(path, textBytes(sheet, title), error);
    case ExportFormat::Html:
        return saveBytes(path, htmlBytes(sheet, title), error);
    case ExportFormat::Word:
        return saveBytes(path, rtfBytes(sheet, title), error);
    case ExportFormat::Excel:
        return writeXlsx(sheet, path, title, error);
    case ExportFormat::Pdf:
        // PDF is the only format that also needs the dataset, because pdfPages runs reports over
        // it again.
        return writePdf(sheet, path, title, ds, error);
    }
    return false;
}

// This builds the same pages as the PDF export but returns the Document instead of writing it;
// exceptions are not caught here.
Document exportPdfDocument(engine::DataSet &ds, const QString &title)
{
    return pdfPages(readSheet(ds), title, ds);
}

std::optional<ExportChoice> chooseExport(QWidget *parent, const QString &title)
{
    if (chooserHook())
        return chooserHook()(parent, title);
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Exportar"));
    auto *form = new QFormLayout(&dlg);
    auto *formats = new QComboBox(&dlg);
    formats->setObjectName(QStringLiteral("formato"));
    for (ExportFormat f : exportFormats())
        formats->addItem(exportFormatName(f), int(f));
    // Excel is preselected.
    formats->setCurrentIndex(formats->findData(int(ExportFormat::Excel)));
    auto *file = new QLineEdit(&dlg);
    file->setObjectName(QStringLiteral("archivo"));
    auto *browse = new QPushButton(QStringLiteral("..."), &dlg);
    auto *row = new QHBoxLayout;
    row->addWidget(file, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("Formato"), formats);
    form->addRow(QStringLiteral("Archivo"), row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    form->addRow(buttons);
    // Example: the title "Ventas por mes" gives the base name "Ventas_por_mes". Accented letters
    // count as letters and stay.
    QString base = title.isEmpty() ? QStringLiteral("exportacion") : title;
    for (QChar &c : base)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    // suggest keeps the folder and name already in the box and changes only the extension, so
    // "informe.txt" becomes "informe.html" when HTML is picked. An empty box gets exportFolder()
    // and the base name. completeBaseName drops only the last suffix.
    auto suggest = [&] {
        const auto f = ExportFormat(formats->currentData().toInt());
        const QFileInfo cur(file->text());
        const QString dir = file->text().isEmpty() ? exportFolder() : cur.absolutePath();
        const QString name = file->text().isEmpty() ? base : cur.completeBaseName();
        file->setText(QDir(dir).filePath(name + QLatin1Char('.') + exportFormatExtension(f)));
    };
    suggest();
    QObject::connect(formats, &QComboBox::currentIndexChanged, &dlg, [&] { suggest(); });
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
        const QString p = QFileDialog::getSaveFileName(&dlg, QStringLiteral("Exportar a"), file->text());
        if (!p.isEmpty())
            file->setText(p);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Cancel and an empty file name both give no choice; the path is returned trimmed.
    if (dlg.exec() != QDialog::Accepted || file->text().trimmed().isEmpty())
        return std::nullopt;
    return ExportChoice{ExportFormat(formats->currentData().toInt()), file->text().trimmed()};
}

void setExportChooser(ExportChooser chooser) { chooserHook() = std::move(chooser); }

// openFile takes no further action when the hook is set.
void openFile(const QString &path)
{
    if (openerHook()) {
        openerHook()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setFileOpener(FileOpener opener) { openerHook() = std::move(opener); }

// A cancelled dialog returns false with no message. A failed export shows its error as a warning.
// On success the user is told where the file went, and the file is opened.
bool exportWithDialog(engine::DataSet &ds, const QString &title, QWidget *parent)
{
    const auto choice = chooseExport(parent, title);
    if (!choice)
        return false;
    QString error;
    if (!exportDataSet(ds, choice->format, choice->path, title, &error)) {
        controls::Asker::instance().tell(error, QStringLiteral("Aviso"), controls::Icon::Warning);
        return false;
    }
    tellExported(choice->path);
    openFile(choice->path);
    return true;
}

// The message shows the absolute path with native separators.
void tellExported(const QString &path)
{
    controls::Asker::instance().tell(
        QStringLiteral("Exportación guardada en el archivo %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
        QStringLiteral("Exportar"), controls::Icon::Information);
}

} // namespace reports
