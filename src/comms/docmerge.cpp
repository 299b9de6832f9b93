/*
 * Fills a .docx or .odt template with rows of data, one copy of the template's body per row,
 * written to a new zip archive. fillTemplate reads the archive and rewrites only the main document
 * entry through mergeWord or mergeOdt. Each merge cuts the body into Piece runs of fixed text and
 * merge fields (wordPieces or odtPieces), matching field names to columns without regard to case,
 * and copies repeats the pieces per row with each value escaped, putting a page break between
 * copies. The XML is handled as bytes by searching for tags, without parsing it.
 */
#include "docmerge.h"

#include "mailmerge.h"
#include "ziparchive.h"

#include <QFileInfo>

namespace comms {

namespace {

// A template body cut into fixed text and fields.
struct Piece {
    QByteArray text;    // fixed text, or the run properties of a field
    int column = -1;    // the field's column; -1: fixed text; -2: a field with no column
};

QString decodeXml(QByteArray s)
{
    s.replace("&lt;", "<");
    s.replace("&gt;", ">");
    s.replace("&quot;", "\"");
    s.replace("&apos;", "'");
    // &amp; is decoded last so that "&amp;lt;" becomes "&lt;" and not "<".
    s.replace("&amp;", "&");
    return QString::fromUtf8(s);
}

// The text without what an XML 1.0 document cannot hold or word processors refuse: control
// characters (C0 other than tab and line ends, DEL and C1), halves of surrogate pairs and the non-characters U+FFFE and U+FFFF. A
// vertical tab or a form feed (a line break where the text came from) becomes a line feed.
QString xmlCharacters(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const char16_t u = c.unicode();
        // A surrogate passes only as a whole pair; a lone half of either kind matches none of the
        // accepted ranges below and is dropped.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
        } else if (u == 0x0B || u == 0x0C) {
            out += QLatin1Char('\n');
        } else if (u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u < 0x7F) || (u > 0x9F && u < 0xD800) || (u >= 0xE000 && u < 0xFFFE)) {
            out += c;
        }
    }
    return out;
}

QByteArray escapeXml(const QString &value, const QByteArray &lineBreak, const QByteArray &tab)
{
    QString s = xmlCharacters(value);
    // & goes first; escaped later, it would turn the & of the other entities into &amp; a second
    // time.
    s.replace(QLatin1String("&"), QLatin1String("&amp;"));
    s.replace(QLatin1String("<"), QLatin1String("&lt;"));
    s.replace(QLatin1String(">"), QLatin1String("&gt;"));
    s.replace(QLatin1String("\""), QLatin1String("&quot;"));
    // Each line-end form becomes one LF; then each LF and tab becomes the format's own break or
    // tab markup, which in Word closes and reopens the text element around it.
    for (const char *form : {"\n\r", "\r\n", "\r"})
        s.replace(QLatin1String(form), QLatin1String("\n"));
    QByteArray out = s.toUtf8();
    out.replace("\n", lineBreak);
    out.replace("\t", tab);
    return out;
}

// "MERGEFIELD  nombre \* MERGEFORMAT" or "MERGEFIELD "nombre"": the field name, or empty.
QString mergeFieldName(const QString &instr)
{
    // simplified collapses runs of spaces, so the prefix test holds for "MERGEFIELD  nombre"; 11
    // is the length of "MERGEFIELD ". "MERGEFIELD "Nombre completo"" gives "Nombre completo", and
    // an unclosed quote takes the rest.
    QString t = instr.simplified();
    if (!t.startsWith(QLatin1String("MERGEFIELD "), Qt::CaseInsensitive))
        return QString();
    t = t.mid(11).trimmed();
    if (t.startsWith(QLatin1Char('"'))) {
        const qsizetype close = t.indexOf(QLatin1Char('"'), 1);
        return t.mid(1, close < 0 ? -1 : close - 1);
    }
    return t.section(QLatin1Char(' '), 0, 0);
}

int columnOf(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // -2: a field name with no column, copied as an empty value.
    return -2;
}

// The start of the element with the tag that encloses pos ("<w:r>" or "<w:r ...>").
qsizetype openingBefore(const QByteArray &xml, qsizetype pos, const QByteArray &tag)
{
    for (qsizetype p = xml.lastIndexOf("<" + tag, pos); p >= 0; p = xml.lastIndexOf("<" + tag, p - 1)) {
        // The character after the name tells "<w:r>" or "<w:r ...>" apart from longer tags such as
        // "<w:rPr>", which are skipped.
        const char next = xml.at(p + tag.size() + 1);
        if (next == '>' || next == ' ')
            return p;
    }
    return -1;
}

QByteArray firstRunProperties(const QByteArray &xml)
{
    const qsizetype b = xml.indexOf("<w:rPr>");
    const qsizetype e = b < 0 ? -1 : xml.indexOf("</w:rPr>", b);
    // The first run properties including both tags (8 is the length of "</w:rPr>"); empty when
    // there are none.
    return e < 0 ? QByteArray() : xml.mid(b, e + 8 - b);
}

void addText(QList<Piece> &pieces, const QByteArray &text)
{
    if (!pieces.isEmpty() && pieces.last().column == -1)
        pieces.last().text += text;
    else
        pieces.append(Piece{text, -1});
}

// A Word body: simple fields and fields made of runs (begin, instructions, separate,
// result, end), whose instructions may be split over several runs.
QList<Piece> wordPieces(const QByteArray &body, const QStringList &columns)
{
    QList<Piece> pieces;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype simple = body.indexOf("<w:fldSimple ", pos);
        const qsizetype begin = body.indexOf("w:fldCharType=\"begin\"", pos);
        if (simple < 0 && begin < 0)
            break;
        // Whichever kind of field comes first is handled next.
        if (simple >= 0 && (begin < 0 || simple < begin)) {
            const qsizetype tagEnd = body.indexOf('>', simple);
            const QByteArray tag = body.mid(simple, tagEnd - simple);
            const qsizetype i = tag.indexOf("w:instr=\"");
            const QString instr = i < 0 ? QString() : decodeXml(tag.mid(i + 9, tag.indexOf('"', i + 9) - i - 9));
            qsizetype end = tagEnd + 1;
            QByteArray inner;
            // A self-closing fldSimple has no inner runs; otherwise they reach the closing tag,
            // whose length is 14.
            if (!tag.endsWith('/')) {
                const qsizetype close = body.indexOf("</w:fldSimple>", tagEnd);
                inner = body.mid(tagEnd + 1, close - tagEnd - 1);
                end = close + 14;
            }
            const QString name = mergeFieldName(instr);
            addText(pieces, body.mid(pos, simple - pos));
            // A simple field that is not a merge field stays in the fixed text as it is; a merge
            // field takes the properties of its result's first run, so the value keeps that
            // formatting.
            if (name.isEmpty())
                addText(pieces, body.mid(simple, end - simple));
            else
                pieces.append(Piece{firstRunProperties(inner), columnOf(columns, name)});
            pos = end;
            continue;
        }
        // A field of runs spans from the run holding its begin mark to the end of the run holding
        // its end mark.
        const qsizetype runStart = openingBefore(body, begin, "w:r");
        const qsizetype fieldEnd = body.indexOf("w:fldCharType=\"end\"", begin);
        const qsizetype runEnd = fieldEnd < 0 ? -1 : body.indexOf("</w:r>", fieldEnd);
        // Copies up to one byte past the begin mark and searches on from there, so the loop always
        // moves forward.
        if (runStart < pos || runEnd < 0) { // not a field we understand: leave it
            addText(pieces, body.mid(pos, begin + 1 - pos));
            pos = begin + 1;
            continue;
        }
        const QByteArray field = body.mid(runStart, runEnd + 6 - runStart);
        const qsizetype separate = field.indexOf("w:fldCharType=\"separate\"");
        // Only runs before the separate mark hold instructions; the shown result after it is
        // dropped, except for its run properties.
        const QByteArray code = separate < 0 ? field : field.left(separate);
        QByteArray instr;
        for (qsizetype p = code.indexOf("<w:instrText"); p >= 0; p = code.indexOf("<w:instrText", p + 1)) {
            const qsizetype open = code.indexOf('>', p);
            if (code.at(open - 1) == '/')
                continue;
            // Instructions split over runs are joined: "MERGE" and "FIELD nombre" give "MERGEFIELD
            // nombre". Self-closing instrText elements hold nothing and are skipped.
            instr += code.mid(open + 1, code.indexOf("</w:instrText>", open) - open - 1);
        }
        const QString name = mergeFieldName(decodeXml(instr));
        addText(pieces, body.mid(pos, runStart - pos));
        if (name.isEmpty())
            addText(pieces, field);
        else
            pieces.append(Piece{firstRunProperties(separate < 0 ? field : field.mid(separate)), columnOf(columns, name)});
        pos = runEnd + 6;
    }
    addText(pieces, body.mid(pos));
    return pieces;
}

// An ODT body: database fields, each the value of its column.
QList<Piece> odtPieces(const QByteArray &body, const QStringList &columns)
{
    QList<Piece> pieces;
    qsizetype pos = 0;
    // Every database-display element becomes a field, one without a column-name included (column
    // -2, an empty value); its value is written as bare text in place of the element.
    for (qsizetype at; (at = body.indexOf("<text:database-display", pos)) >= 0;) {
        const qsizetype tagEnd = body.indexOf('>', at);
        const QByteArray tag = body.mid(at, tagEnd - at);
        qsizetype end = tagEnd + 1;
        if (!tag.endsWith('/'))
            end = body.indexOf("</text:database-display>", tagEnd) + 24;
        const qsizetype c = tag.indexOf("text:column-name=\"");
        const QString name = c < 0 ? QString() : decodeXml(tag.mid(c + 18, tag.indexOf('"', c + 18) - c - 18));
        addText(pieces, body.mid(pos, at - pos));
        pieces.append(Piece{QByteArray(), columnOf(columns, name)});
        pos = end;
    }
    addText(pieces, body.mid(pos));
    return pieces;
}

// The copies of the body, one per row, with the separator between two.
QByteArray copies(const QList<Piece> &pieces, const QList<QStringList> &rows, const QByteArray &separator, bool word)
{
    QByteArray out;
    // With no rows the body is left empty and only the head and tail of the document remain; the
    // separator goes only between two copies.
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += separator;
        for (const Piece &p : pieces) {
            if (p.column == -1) {
                out += p.text;
                continue;
            }
            // A row shorter than the columns gives an empty value through value().
            const QString value = p.column >= 0 ? rows[r].value(p.column) : QString();
            if (word)
                out += "<w:r>" + p.text + "<w:t xml:space=\"preserve\">"
                       + escapeXml(value, "</w:t><w:br/><w:t xml:space=\"preserve\">",
                                   "</w:t><w:tab/><w:t xml:space=\"preserve\">")
                       + "</w:t></w:r>";
            else
                out += escapeXml(value, "<text:line-break/>", "<text:tab/>");
        }
    }
    return out;
}

[[noreturn]] void damaged(const QString &path)
{
    throw MailMergeError(QStringLiteral("La plantilla %1 está dañada o no es un documento de texto.").arg(path));
}

QByteArray mergeWord(const QByteArray &xml, const QStringList &columns, const QList<QStringList> &rows, const QString &path)
{
    const qsizetype open = xml.indexOf("<w:body>");
    const qsizetype close = xml.lastIndexOf("</w:body>");
    if (open < 0 || close < open)
        damaged(path);
    const qsizetype bodyStart = open + 8;
    // The section properties at the end of the body stay once, after all the copies; when there
    // are none, the whole body is repeated.
    qsizetype bodyEnd = xml.lastIndexOf("<w:sectPr", close);
    if (bodyEnd < bodyStart)
        bodyEnd = close;
    const QList<Piece> pieces = wordPieces(xml.mid(bodyStart, bodyEnd - bodyStart), columns);
    return xml.left(bodyStart) + copies(pieces, rows, "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>", true)
           + xml.mid(bodyEnd);
}

QByteArray mergeOdt(QByteArray xml, const QStringList &columns, const QList<QStringList> &rows, const QString &path)
{
    // a paragraph style that starts a page, for the break between two letters
    const QByteArray style = "<style:style style:name=\"KestrovaSalto\" style:family=\"paragraph\">"
                             "<style:paragraph-properties fo:break-before=\"page\"/></style:style>";
    // The page-starting style is put into the automatic styles: filling an empty self-closed
    // element (26 is its length), inserting before its closing tag, or creating the element just
    // before the body.
    if (const qsizetype a = xml.indexOf("<office:automatic-styles/>"); a >= 0)
        xml.replace(a, 26, "<office:automatic-styles>" + style + "</office:automatic-styles>");
    else if (const qsizetype b = xml.indexOf("</office:automatic-styles>"); b >= 0)
        xml.insert(b, style);
    else if (const qsizetype c = xml.indexOf("<office:body>"); c >= 0)
        xml.insert(c, "<office:automatic-styles>" + style + "</office:automatic-styles>");
    else
        damaged(path);
    const qsizetype open = xml.indexOf("<office:text");
    const qsizetype close = xml.lastIndexOf("</office:text>");
    if (open < 0 || close < open)
        damaged(path);
    qsizetype bodyStart = xml.indexOf('>', open) + 1;
    // declarations at the head of the text stay once
    for (const char *decl : {"</text:sequence-decls>", "</text:variable-decls>", "</text:user-field-decls>",
                             "</office:forms>", "</text:tracked-changes>"}) {
        // The body starts after the last of these declaration blocks found inside the text, so
        // they are not repeated per copy.
        const qsizetype d = xml.indexOf(decl, bodyStart);
        if (d >= 0 && d < close)
            bodyStart = std::max(bodyStart, d + qsizetype(qstrlen(decl)));
    }
    if (const qsizetype f = xml.indexOf("<office:forms", bodyStart); f >= 0 && f < close) {
        const qsizetype e = xml.indexOf("/>", f);
        // A self-closing office:forms is skipped too, but only when "/>" ends the very tag that
        // opens it.
        if (e >= 0 && e < xml.indexOf('>', f) + 1)
            bodyStart = std::max(bodyStart, e + 2);
    }
    const QList<Piece> pieces = odtPieces(xml.mid(bodyStart, close - bodyStart), columns);
    return xml.left(bodyStart) + copies(pieces, rows, "<text:p text:style-name=\"KestrovaSalto\"/>", false)
           + xml.mid(close);
}

} // namespace

void checkTemplate(const QString &path)
{
    // Only the file name's suffix is checked, without regard to case; the contents are not read.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("doc"))
        throw MailMergeError(QStringLiteral("La plantilla %1 es un documento .doc antiguo, que no se puede combinar. "
                                            "Guárdela como .docx u .odt con su procesador de textos y elíjala de nuevo.")
                                 .arg(QFileInfo(path).fileName()));
    if (suffix != QLatin1String("docx") && suffix != QLatin1String("odt"))
        throw MailMergeError(QStringLiteral("La plantilla %1 no es un documento .docx ni .odt.").arg(QFileInfo(path).fileName()));
}

void fillTemplate(const QString &templatePath, const QStringList &columns, const QList<QStringList> &rows,
                  const QString &outPath)
{
    checkTemplate(templatePath);
    const bool odt = QFileInfo(templatePath).suffix().compare(QLatin1String("odt"), Qt::CaseInsensitive) == 0;
    QList<ZipEntry> entries;
    QString error;
    if (!readZip(templatePath, &entries, &error))
        throw MailMergeError(error);
    const QString part = odt ? QStringLiteral("content.xml") : QStringLiteral("word/document.xml");
    bool found = false;
    // Every entry with the part's name is merged; when none has it, the template counts as
    // damaged.
    for (ZipEntry &e : entries) {
        if (e.name == part) {
            e.data = odt ? mergeOdt(e.data, columns, rows, templatePath) : mergeWord(e.data, columns, rows, templatePath);
            found = true;
        }
    }
    if (!found)
        damaged(templatePath);
    if (odt) {
        // the media type comes first and uncompressed, as readers of the format look for it
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == QLatin1String("mimetype")) {
                // The entry is moved to the front of the list.
                ZipEntry m = entries.takeAt(i);
                m.stored = true;
                entries.prepend(m);
                break;
            }
        }
    }
    // the letters carry names and addresses: the file is the owner's alone from its first byte
    if (!writeZip(outPath, entries, &error))
        throw MailMergeError(error);
}

} // namespace comms
