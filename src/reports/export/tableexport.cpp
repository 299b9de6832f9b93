/*
 * Exports a dataset as a table in one of the formats tableFormats lists. HTML, Word, RTF, Excel
 * and plain text go to exportDataSet with the title followed by the export moment. The other
 * formats are built here: readTable reads every row of the visible non-blob fields once into a
 * Table, one builder turns it into text, and save writes that text as Windows-1252. askTable and
 * exportTableWithDialog form the interactive path: the hook set by setTableChooser, or else a
 * dialog, picks the format and the path. The export then runs under a progress window, and a
 * written file is reported and opened.
 */
#include "tableexport.h"

#include "controls/asker.h"
#include "engine/dataset.h"
#include "engine/errors.h"
#include "platform/privatefile.h"
#include "reports/engine/exportarpdf.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>

namespace reports {

namespace {

// One read of the dataset, kept in two forms. headers, each row of shown and each row of plain
// hold one entry per exported field, in the same order, so column c means the same field in all
// three.
struct Table {
    QStringList headers;
    QList<QStringList> shown;     // as the program shows them
    QList<QList<QVariant>> plain; // numbers as numbers for DIF and SYLK
};

// Decides which values go into plain as doubles. Every other type, dates included, goes in as its
// display text.
bool numeric(engine::FieldType t)
{
    return t == engine::FieldType::Float || t == engine::FieldType::Integer || t == engine::FieldType::SmallInt;
}

// The rows come from first to eof, so they follow the dataset's current range, filter and order,
// and the cursor ends at eof. Invisible and blob fields are left out of both the headers and the
// cells, which keeps the columns aligned. Controls stay disabled during the walk, and the
// catch-all enables them again before rethrowing, so a database error never leaves them off.
Table readTable(engine::DataSet &ds)
{
    Table t;
    QList<engine::Field *> fields;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (engine::Field *f = &ds.field(i); f->visible && f->type() != engine::FieldType::Blob) {
            fields << f;
            t.headers << (f->displayLabel.isEmpty() ? f->name() : f->displayLabel);
        }
    ds.disableControls();
    try {
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList row;
            QList<QVariant> plain;
            for (engine::Field *f : fields) {
                row << f->displayText();
                // A null gives an invalid QVariant: DIF writes it as an empty string and SYLK
                // writes no cell for it. The shown text is still whatever displayText returns.
                if (f->isNull())
                    plain << QVariant();
                else if (numeric(f->type()))
                    plain << f->asFloat();
                else
                    plain << f->displayText();
            }
            t.shown << row;
            t.plain << plain;
        }
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
    return t;
}

// A value that holds the separator, a double quote, CR or LF is wrapped in double quotes, with its
// inner quotes doubled. With ',' as separator, ab"c,d becomes "ab""c,d"; a plain abc stays as it
// is.
QString quoted(const QString &s, QChar sep)
{
    if (s.contains(sep) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return s;
}

// Replaces each CR and each LF with one space so a value cannot split a record; "a\r\nb" becomes
// "a  b" with two spaces.
QString oneLine(QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// The header starts with "Nº" and each row with its 1-based number. With a tab separator, values
// are flattened with oneLine and not quoted; with other separators they are quoted. Every record
// ends with CR LF, the last one included.
QString separated(const Table &t, QChar sep)
{
    QString out;
    QStringList head{QStringLiteral("Nº")};
    head << t.headers;
    for (QString &h : head)
        h = sep == QLatin1Char('\t') ? oneLine(h) : quoted(h, sep);
    out += head.join(sep) + QStringLiteral("\r\n");
    for (int r = 0; r < t.shown.size(); ++r) {
        QStringList row{QString::number(r + 1)};
        for (const QString &c : t.shown[r])
            row << (sep == QLatin1Char('\t') ? oneLine(c) : quoted(c, sep));
        out += row.join(sep) + QStringLiteral("\r\n");
    }
    return out;
}

// DIF string value: inner double quotes become single quotes and line breaks become spaces, so the
// value can never end the quoted string early.
QString difString(const QString &s) { return QLatin1Char('"') + oneLine(s).replace(QLatin1Char('"'), QLatin1Char('\'')) + QLatin1Char('"'); }

// The TABLE, VECTORS, TUPLES and DATA header sections come first. Each row then opens with -1,0
// and BOT, and each cell is either 1,0 plus a string or 0,value plus V; EOD ends the data. The
// counts include the number column and the header row: 3 fields and 10 rows give VECTORS 4 and
// TUPLES 11.
QString dif(const Table &t, const QString &title)
{
    const int cols = int(t.headers.size()) + 1;
    const int rows = int(t.shown.size()) + 1;
    QString out = QStringLiteral("TABLE\r\n0,1\r\n%1\r\nVECTORS\r\n0,%2\r\n\"\"\r\nTUPLES\r\n0,%3\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n")
                      .arg(difString(title))
                      .arg(cols)
                      .arg(rows);
    const auto text = [&](const QString &s) { out += QStringLiteral("1,0\r\n") + difString(s) + QStringLiteral("\r\n"); };
    // Fifteen significant digits in 'g' form: 1234.5 is written as 1234.5 and 7.0 as 7. Row
    // numbers take the same path.
    const auto number = [&](double v) { out += QStringLiteral("0,%1\r\nV\r\n").arg(QString::number(v, 'g', 15)); };
    out += QStringLiteral("-1,0\r\nBOT\r\n");
    text(QStringLiteral("Nº"));
    for (const QString &h : t.headers)
        text(h);
    for (int r = 0; r < t.plain.size(); ++r) {
        out += QStringLiteral("-1,0\r\nBOT\r\n");
        number(r + 1);
        for (const QVariant &v : t.plain[r]) {
            // Only values from numeric fields arrive as doubles. A null arrives as an invalid
            // QVariant and goes through text as an empty string.
            if (v.typeId() == QMetaType::Double)
                number(v.toDouble());
            else
                text(v.toString());
        }
    }
    out += QStringLiteral("-1,0\r\nEOD\r\n");
    return out;
}

// Semicolons are doubled because ';' separates the fields of a SYLK record. Double quotes become
// single quotes and line breaks become spaces.
QString sylkString(const QString &s) { return QLatin1Char('"') + oneLine(s).replace(QLatin1Char(';'), QStringLiteral(";;")).replace(QLatin1Char('"'), QLatin1Char('\'')) + QLatin1Char('"'); }

// After the ID record, each cell is one C record with a 1-based row Y and column X. Headers are on
// row 1 and data starts on row 2; the row number is in X1 and the fields start at X2. Null values
// produce no record at all, and E ends the file.
QString sylk(const Table &t)
{
    QString out = QStringLiteral("ID;PKESTROVA\r\n");
    const auto cell = [&](int y, int x, const QString &k) { out += QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(y).arg(x).arg(k); };
    cell(1, 1, sylkString(QStringLiteral("Nº")));
    for (int c = 0; c < t.headers.size(); ++c)
        cell(1, c + 2, sylkString(t.headers[c]));
    for (int r = 0; r < t.plain.size(); ++r) {
        cell(r + 2, 1, QString::number(r + 1));
        for (int c = 0; c < t.plain[r].size(); ++c) {
            const QVariant &v = t.plain[r][c];
            if (v.isNull())
                continue;
            cell(r + 2, c + 2, v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : sylkString(v.toString()));
        }
    }
    out += QStringLiteral("E\r\n");
    return out;
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed open, a short
// write or a failed commit leaves any existing file as it was. The message carries the native path
// and the reason from platform::fileFailure.
bool save(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (!platform::openPrivately(f) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("No se puede escribir el archivo «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), platform::fileFailure(path, &f));
        return false;
    }
    return true;
}

// A function-local static, so the hook exists at its first use. While it is empty, askTable shows
// the dialog.
TableChooser &chooserHook()
{
    static TableChooser c;
    return c;
}

// Word and RTF share "rtf", and Text and tab-separated share "txt". The clipboard has no extension
// because nothing is written to a file.
QString extensionOf(TableFormat f)
{
    switch (f) {
    case TableFormat::Html: return QStringLiteral("html");
    case TableFormat::Word: return QStringLiteral("rtf");
    case TableFormat::Excel: return QStringLiteral("xlsx");
    case TableFormat::Text: return QStringLiteral("txt");
    case TableFormat::Rtf: return QStringLiteral("rtf");
    case TableFormat::Csv: return QStringLiteral("csv");
    case TableFormat::Tab: return QStringLiteral("txt");
    case TableFormat::Dif: return QStringLiteral("dif");
    case TableFormat::Sylk: return QStringLiteral("slk");
    case TableFormat::Clipboard: return QString();
    }
    return QString();
}

// When a chooser hook is set, it answers in place of the dialog. The dialog opens with Excel
// chosen.
std::optional<TableChoice> askTable(QWidget *parent, const QString &title)
{
    if (chooserHook())
        return chooserHook()(parent, title);
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Exportar"));
    auto *form = new QFormLayout(&dlg);
    auto *formats = new QComboBox(&dlg);
    formats->setObjectName(QStringLiteral("formato"));
    for (TableFormat f : tableFormats())
        formats->addItem(tableFormatName(f), int(f));
    formats->setCurrentIndex(formats->findData(int(TableFormat::Excel)));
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
    // Every character that is not a letter, a digit or '-' becomes '_', so "Artículos General"
    // gives "Artículos_General". Accented letters count as letters. An empty title gives
    // "exportacion".
    QString base = title.isEmpty() ? QStringLiteral("exportacion") : title;
    for (QChar &c : base)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    // Runs at start and on every format change. For the clipboard it disables the path widgets and
    // changes nothing else. Otherwise it keeps the folder and the base name of the typed path and
    // swaps the extension, so C:/x/lista.csv becomes C:/x/lista.slk when SYLK is chosen. An empty
    // path starts from exportFolder() and base.
    const auto suggest = [&] {
        const auto f = TableFormat(formats->currentData().toInt());
        const bool clip = f == TableFormat::Clipboard;
        file->setEnabled(!clip);
        browse->setEnabled(!clip);
        if (clip)
            return;
        const QFileInfo cur(file->text());
        const QString dir = file->text().isEmpty() ? exportFolder() : cur.absolutePath();
        const QString name = file->text().isEmpty() ? base : cur.completeBaseName();
        file->setText(QDir(dir).filePath(name + QLatin1Char('.') + extensionOf(f)));
    };
    suggest();
    // The lambdas capture locals by reference. Their connections have dlg as context, so they end
    // with the dialog and never outlive those locals.
    QObject::connect(formats, &QComboBox::currentIndexChanged, &dlg, [&] { suggest(); });
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
        const QString p = QFileDialog::getSaveFileName(&dlg, QStringLiteral("Exportar a"), file->text());
        if (!p.isEmpty())
            file->setText(p);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Cancel gives nullopt. OK with a blank path for a file format also gives nullopt, the same
    // result as a cancel; the path is returned trimmed.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto f = TableFormat(formats->currentData().toInt());
    if (f != TableFormat::Clipboard && file->text().trimmed().isEmpty())
        return std::nullopt;
    return TableChoice{f, file->text().trimmed()};
}

} // namespace

// The order in which the dialog's combo lists the formats.
QList<TableFormat> tableFormats()
{
    return {TableFormat::Html, TableFormat::Word, TableFormat::Excel, TableFormat::Text, TableFormat::Rtf,
            TableFormat::Csv, TableFormat::Tab, TableFormat::Dif, TableFormat::Sylk, TableFormat::Clipboard};
}

QString tableFormatName(TableFormat f)
{
    switch (f) {
    case TableFormat::Html: return QStringLiteral("HTML");
    case TableFormat::Word: return QStringLiteral("Word");
    case TableFormat::Excel: return QStringLiteral("Excel");
    case TableFormat::Text: return QStringLiteral("Texto");
    case TableFormat::Rtf: return QStringLiteral("Texto enriquecido (RTF)");
    case TableFormat::Csv: return QStringLiteral("Texto separado por comas");
    case TableFormat::Tab: return QStringLiteral("Texto separado por tabuladores");
    case TableFormat::Dif: return QStringLiteral("DIF");
    case TableFormat::Sylk: return QStringLiteral("SYLK");
    case TableFormat::Clipboard: return QStringLiteral("Portapapeles");
    }
    return QString();
}

// The four formats shared with the report export get the title, " - " and the stamp as dd/MM/yyyy
// HH:mm:ss. DIF gets the bare title. Only DbError from reading is turned into a message; other
// exceptions propagate. The clipboard gets tab text and skips the path check. For files, the
// folder is created first, so a path into a missing folder still works.
bool exportTable(engine::DataSet &ds, TableFormat format, const QString &path, const QString &title, QString *error,
                 const QDateTime &stamp)
{
    const QString titled = title + QStringLiteral(" - ") + stamp.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    switch (format) {
    case TableFormat::Html:
        return exportDataSet(ds, ExportFormat::Html, path, titled, error);
    case TableFormat::Word:
    case TableFormat::Rtf:
        return exportDataSet(ds, ExportFormat::Word, path, titled, error);
    case TableFormat::Excel:
        return exportDataSet(ds, ExportFormat::Excel, path, titled, error);
    case TableFormat::Text:
        return exportDataSet(ds, ExportFormat::Text, path, titled, error);
    default:
        break;
    }
    Table t;
    try {
        t = readTable(ds);
    } catch (const engine::DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    if (format == TableFormat::Clipboard) {
        QApplication::clipboard()->setText(separated(t, QLatin1Char('\t')));
        return true;
    }
    if (path.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Falta el nombre del archivo de la exportación.");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("No se puede crear la carpeta «%1».").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    QString text;
    if (format == TableFormat::Csv)
        text = separated(t, QLatin1Char(','));
    else if (format == TableFormat::Tab)
        text = separated(t, QLatin1Char('\t'));
    else if (format == TableFormat::Dif)
        text = dif(t, title);
    else
        text = sylk(t);
    return save(path, toWindows1252(text), error);
}

void setTableChooser(TableChooser chooser) { chooserHook() = std::move(chooser); }

bool exportTableWithDialog(engine::DataSet &ds, const QString &title, QWidget *parent)
{
    const auto choice = askTable(parent, title);
    if (!choice)
        return false;
    // A range of 0 to 0 makes the progress dialog a busy indicator, and an empty cancel text hides
    // its button. processEvents lets the dialog paint before the export blocks the event loop.
    QProgressDialog progress(QStringLiteral("Exportando ..."), QString(), 0, 0, parent);
    progress.setWindowTitle(title);
    progress.setMinimumDuration(0);
    progress.show();
    QApplication::processEvents();
    QString error;
    const bool ok = exportTable(ds, choice->format, choice->path, title, &error);
    progress.close();
    if (!ok) {
        controls::Asker::instance().tell(error, QStringLiteral("Aviso"), controls::Icon::Warning);
        return false;
    }
    // A clipboard export succeeds silently: nothing is announced and nothing is opened.
    if (choice->format != TableFormat::Clipboard) {
        tellExported(choice->path);
        openFile(choice->path);
    }
    return true;
}

} // namespace reports
