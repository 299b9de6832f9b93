/*
 * Runs a mail merge. The caller names the template, declares the columns, adds rows and fills
 * their values; merge then writes the rows to a data source file in the temp folder, reads it back
 * and fills the template into a new file beside it. The data source is HTML or tab-separated, and
 * tab data falls back to HTML when any value carries a tab or a line break. Progress goes through
 * setStatus to onStatusMessage, and the failures found here are thrown as MailMergeError. The
 * calls go in order: setColumns before addRow, addRow before setValue, and setDocument before
 * merge.
 */
#include "mailmerge.h"

#include "docmerge.h"
#include "platform/privatefile.h"
#include "platform/winlatin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace comms {

namespace {

// Both data source files go into the temp folder under these fixed names; readDataSource tells
// them apart by their ending.
const QString kHtmlSource = QStringLiteral("MailMergeDatasource.temporary.htm");
const QString kTabSource = QStringLiteral("MailMergeDatasource.temporary.txt");

// A tab, line feed or carriage return in any value would break the tab-separated format of one
// record per line.
bool breaksLine(const QString &s)
{
    return s.contains(QLatin1Char('\t')) || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

void removeOrFail(const QString &path)
{
    // An absent file is fine; a file that exists and cannot be removed stops the merge.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw MailMergeError(QStringLiteral("No se puede borrar el fichero %1").arg(QDir::toNativeSeparators(path)));
}

void writeOrFail(const QString &path, const QByteArray &bytes)
{
    // names and addresses: for the owner's eyes only
    QSaveFile f(path);
    // A failed open, a short write or a failed commit throws. QSaveFile writes to a temporary file
    // and replaces the target only on commit, so a failure leaves no half-written source.
    if (!platform::openPrivately(f) || f.write(bytes) != bytes.size() || !f.commit())
        throw MailMergeError(QStringLiteral("No se puede crear el fichero %1: %2")
                                 .arg(QDir::toNativeSeparators(path), platform::fileFailure(path, &f)));
}

// Reverses escapeHtml. &amp; is replaced last, so an escaped "&lt" typed as text comes back as
// "&lt" rather than "<".
QString unescapeHtml(QString s)
{
    s.replace(QLatin1String("<br>"), QLatin1String("\n"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&gt"), QLatin1String(">"));
    s.replace(QLatin1String("&lt"), QLatin1String("<"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// The letters get a name of their own beside the template, never over another file.
QString freeResultName(const QString &templatePath)
{
    const QFileInfo t(templatePath);
    const QDir dir = t.absoluteDir();
    for (int n = 1;; ++n) {
        // For "carta.docx" this tries "carta combinada.docx", then "carta combinada (2).docx", and
        // so on until a name is free; completeBaseName keeps inner dots.
        const QString name = n == 1 ? QStringLiteral("%1 combinada.%2").arg(t.completeBaseName(), t.suffix())
                                    : QStringLiteral("%1 combinada (%2).%3").arg(t.completeBaseName()).arg(n).arg(t.suffix());
        if (!QFileInfo::exists(dir.filePath(name)))
            return dir.filePath(name);
    }
}

} // namespace

QStringList MailMerge::kindNames()
{
    return {QStringLiteral("HTML (Mas rápido, por defecto)"),
            QStringLiteral("Tabs (Rápido, perono puede usar campos con CR-LF y tabuladores)"),
            QStringLiteral("Tabla directa (Muy lento)")};
}

// Resets all data, so lineBreaks_ no longer forces HTML, and reports the waiting status.
void MailMerge::clear()
{
    columns_.clear();
    rows_.clear();
    document_.clear();
    result_.clear();
    lineBreaks_ = false;
    setStatus(QStringLiteral("En espera"));
}

void MailMerge::setStatus(const QString &text)
{
    // status_ keeps the latest text, and each change also goes to onStatusMessage when one is set.
    status_ = text;
    if (onStatusMessage)
        onStatusMessage(text);
}

void MailMerge::setDocument(const QString &path)
{
    // A relative path is refused first, then a path that is not an existing file.
    if (!QDir::isAbsolutePath(path))
        throw MailMergeError(QStringLiteral("La plantilla «%1» se indica con su carpeta y su nombre completos").arg(path));
    if (!QFileInfo(path).isFile())
        throw MailMergeError(QStringLiteral("No se encuentra la plantilla %1").arg(QDir::toNativeSeparators(path)));
    document_ = path;
}

void MailMerge::setColumns(const QString &columns)
{
    columns_.clear();
    // Names are separated by ";" and trimmed: "a; b;" gives two columns, "a;;b" gives three with
    // an empty middle one, and an empty string gives none.
    const QStringList parts = columns.split(QLatin1Char(';'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i == parts.size() - 1 && parts[i].trimmed().isEmpty())
            break; // a trailing ";" adds no column
        columns_ << parts[i].trimmed();
    }
}

void MailMerge::addRow()
{
    // Each row gets as many empty cells as there are columns when it is added.
    if (columns_.isEmpty())
        throw MailMergeError(QStringLiteral("No hay ninguna columna definida."));
    QStringList row;
    for (int i = 0; i < columns_.size(); ++i)
        row << QString();
    rows_.append(row);
}

void MailMerge::setValue(const QString &column, const QString &text)
{
    if (rows_.isEmpty())
        throw MailMergeError(QStringLiteral("No hay ninguna fila en curso"));
    int c = 0;
    // Columns match case-insensitively; with duplicate names the first one wins, and the value
    // goes into the last row added.
    while (c < columns_.size() && columns_[c].compare(column, Qt::CaseInsensitive) != 0)
        ++c;
    if (c == columns_.size())
        throw MailMergeError(QStringLiteral("No existe la columna %1").arg(column));
    rows_.last()[c] = text;
    // Once any value breaks a line, the flag stays set until clear.
    lineBreaks_ = lineBreaks_ || breaksLine(text);
}

QString MailMerge::escapeHtml(const QString &text)
{
    QString s = text;
    // "&" is replaced first so the entities added after it are not escaped again. Two-character
    // line breaks are replaced before single characters, so "\r\n" becomes one <br>, not two.
    s.replace(QLatin1String("&"), QLatin1String("&amp;"));
    s.replace(QLatin1String("<"), QLatin1String("&lt"));
    s.replace(QLatin1String(">"), QLatin1String("&gt"));
    s.replace(QLatin1String("\""), QLatin1String("&quot;"));
    for (const char *form : {"\n\r", "\r\n", "\n", "\r"})
        s.replace(QLatin1String(form), QLatin1String("<br>"));
    return s;
}

QByteArray MailMerge::htmlDataSource() const
{
    // Each cell gets an equal share of the width: three columns give "33%". merge allows at most
    // 100 columns in HTML, where each share is 1%.
    const QString width = QStringLiteral("\"%1%\"").arg(columns_.isEmpty() ? 0 : 100 / int(columns_.size()));
    QStringList lines{
        QStringLiteral("<html><head><meta http-equiv=\"Content-Language\" content=\"en-za\">"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"),
        QStringLiteral("<meta name=\"GENERATOR\" content=\"MailMerge\"><meta name=\"ProgId\" content=\"MailMerge.Document\">"),
        QStringLiteral("<title>MergeData</title></head><body><table border=\"0\" width=\"100%\"><tr>")};
    for (const QString &c : columns_)
        lines << QStringLiteral("<td width=%1 bgcolor=\"#808080\">%2</td>").arg(width, escapeHtml(c));
    lines << QStringLiteral("</tr>");
    for (const QStringList &row : rows_) {
        lines << QStringLiteral("<tr>");
        for (const QString &v : row)
            lines << QStringLiteral("<td width=%1>%2</td>").arg(width, escapeHtml(v));
        lines << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table></body></html>");
    // The lines are joined with CRLF and encoded with winlatin, matching the windows-1252 charset
    // declared in the header.
    return platform::winlatin::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The data source as the merge reads it: the column names, then the rows.
QList<QStringList> MailMerge::readDataSource(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw MailMergeError(QStringLiteral("No se puede abrir el fichero %1").arg(QDir::toNativeSeparators(path)));
    const QStringList lines = platform::winlatin::decode(f.readAll()).split(QStringLiteral("\r\n"));
    QList<QStringList> out;
    // The tab file holds one record per CRLF line; empty lines, such as the one after the final
    // CRLF, are skipped.
    if (path.endsWith(kTabSource)) {
        for (const QString &l : lines)
            if (!l.isEmpty())
                out << l.split(QLatin1Char('\t'));
        return out;
    }
    QStringList current;
    bool inRow = false;
    for (const QString &l : lines) {
        // The fourth header line ends in "<tr>", so the column names are read as the first row.
        if (l.endsWith(QLatin1String("<tr>"))) {
            inRow = true;
            current.clear();
        } else if (l == QLatin1String("</tr>")) {
            out << current;
            inRow = false;
        } else if (inRow && l.startsWith(QLatin1String("<td ")) && l.endsWith(QLatin1String("</td>"))) {
            // The cell text lies between the first ">" and the five-character "</td>". Escaped
            // values contain no ">" and no line break, so each cell stays on one line.
            const qsizetype open = l.indexOf(QLatin1Char('>'));
            current << unescapeHtml(l.mid(open + 1, l.size() - open - 1 - 5));
        }
    }
    return out;
}

QString MailMerge::merge(const QString &tempFolder)
{
    result_.clear();
    setStatus(QStringLiteral("Comprobando la plantilla"));
    if (document_.isEmpty())
        throw MailMergeError(QStringLiteral("Falta el nombre de la plantilla."));
    checkTemplate(document_);
    const QString html = QDir(tempFolder).filePath(kHtmlSource);
    const QString tabs = QDir(tempFolder).filePath(kTabSource);
    // The tab file is removed on every run, whatever the kind; the HTML file is removed only
    // before it is rewritten.
    removeOrFail(tabs);
    if (rows_.isEmpty())
        throw MailMergeError(QStringLiteral("No hay ningún registro seleccionado: no hay nada que combinar."));
    if (kind == DataSourceKind::Html && columns_.size() > 100)
        throw MailMergeError(QStringLiteral("Se admiten 100 campos como máximo; se han indicado %1.").arg(columns_.size()));
    // The switch is written to kind itself, so later merges with this object also use HTML.
    if (kind == DataSourceKind::WordTabs && lineBreaks_) {
        setStatus(QStringLiteral("Los datos llevan saltos de línea o tabuladores: se pasan en HTML en lugar de separados por tabuladores."));
        kind = DataSourceKind::Html;
    }
    QString source;
    // Any kind other than WordTabs writes the HTML source.
    if (kind == DataSourceKind::WordTabs) {
        setStatus(QStringLiteral("Creando los datos separados por tabuladores"));
        setStatus(QStringLiteral("Escribiendo los datos"));
        QStringList lines{columns_.join(QLatin1Char('\t'))};
        for (const QStringList &row : rows_) {
            QStringList values;
            // Carriage returns and tabs are stripped from each value so a record stays on one line
            // and its columns line up.
            for (QString v : row)
                values << v.remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
            lines << values.join(QLatin1Char('\t'));
        }
        writeOrFail(tabs, platform::winlatin::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        source = tabs;
    } else {
        removeOrFail(html);
        setStatus(QStringLiteral("Creando los datos en HTML"));
        setStatus(QStringLiteral("Escribiendo los datos"));
        writeOrFail(html, htmlDataSource());
        source = html;
    }
    setStatus(QStringLiteral("Abriendo los datos"));
    // The file just written is read back, and its first row is taken as the field names.
    QList<QStringList> data = readDataSource(source);
    const QStringList names = data.isEmpty() ? QStringList() : data.takeFirst();
    setStatus(QStringLiteral("Abriendo la plantilla"));
    setStatus(QStringLiteral("Combinando"));
    // The name is chosen just before filling, so the result does not overwrite an existing file.
    const QString out = freeResultName(document_);
    fillTemplate(document_, names, data, out);
    // The source is removed once the template is filled. result_ is set only after success and was
    // cleared at the start, so a failure leaves it empty.
    QFile::remove(source);
    result_ = out;
    setStatus(QStringLiteral("Terminado"));
    return out;
}

} // namespace comms
