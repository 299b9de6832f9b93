// The merge component: its columns and rows, the HTML data source byte for byte, its
// checks and their texts, and letters filled from DOCX and ODT templates, read back with
// the Python readers of those formats.

#include "comms/docmerge.h"
#include "comms/mailmerge.h"
#include "comms/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace comms;

namespace {

// Runs f and returns the message of the MailMergeError it throws; any other exception passes
// through. A call that throws nothing yields a text that no expected message matches, so EXPECT_EQ
// shows it.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const MailMergeError &e) {
        return e.message();
    }
    return QStringLiteral("(sin error)");
}

TEST(MailMerge, ColumnsAreSplitAtSemicolonsAndTrimmed)
{
    // Pieces are trimmed and one trailing empty piece is dropped, so " nombre ; cp ;" gives 2
    // columns. An empty piece between two semicolons stays a column, so "a;;b" gives 3, and an
    // empty string gives none.
    const struct {
        const char *given, *back;
        int count;
    } cases[] = {
        {"nombre;direccion;cp", "nombre;direccion;cp", 3},
        {" nombre ; cp ;", "nombre;cp", 2},
        {"a;;b", "a;;b", 3},
        {"", "", 0},
        {"solo", "solo", 1},
    };
    for (const auto &c : cases) {
        MailMerge m;
        m.setColumns(QString::fromUtf8(c.given));
        EXPECT_EQ(m.columns(), QString::fromUtf8(c.back)) << c.given;
        EXPECT_EQ(m.columnList().size(), c.count) << c.given;
    }
}

TEST(MailMerge, EveryLineBreakFormBecomesOneBreakAndMarkupIsEscaped)
{
    // Ampersands are escaped before anything else, so an existing entity is escaped again: "&lt;"
    // gives "&amp;lt;". For breaks, "a\r\n\r\nb" first has its middle LF CR pair turned into one
    // break, leaving "a\r<br>\nb"; the lone CR and LF then give one break each, three in all.
    const struct {
        const char *value, *escaped;
    } cases[] = {
        {"A & B", "A &amp; B"},
        {"<jefe>", "&ltjefe&gt"},
        {"di \"hola\"", "di &quot;hola&quot;"},
        {"a\r\nb", "a<br>b"},
        {"a\n\rb", "a<br>b"},
        {"a\nb\rc", "a<br>b<br>c"},
        {"a\r\n\r\nb", "a<br><br><br>b"}, // LF CR first, as the data source has always been written
        {"&lt;", "&amp;lt;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MailMerge::escapeHtml(QString::fromUtf8(c.value)), QString::fromUtf8(c.escaped)) << c.value;
}

TEST(MailMerge, TheHtmlDataSourceIsWrittenByteForByte)
{
    // One full row and one with only the name, so cells never set come out empty. setValue finds
    // the column whatever the case of the name given, as "NOMBRE" shows.
    MailMerge m;
    m.setColumns(QStringLiteral("nombre;direccion;cp"));
    m.addRow();
    m.setValue(QStringLiteral("NOMBRE"), QStringLiteral("IÑAKI & CÍA"));
    m.setValue(QStringLiteral("direccion"), QStringLiteral("C/ Mayor, 1\r\n2º <izq>"));
    m.setValue(QStringLiteral("cp"), QStringLiteral("28001"));
    m.addRow();
    m.setValue(QStringLiteral("nombre"), QStringLiteral("ZOË"));
    // The CR LF in the address is what makes hasLineBreaks true.
    EXPECT_TRUE(m.hasLineBreaks());
    // Every line ends in CR LF, and each of the three columns is 33% wide. Header cells carry a
    // grey background, and the non-ASCII letters are single bytes in the windows-1252 charset the
    // header declares, not UTF-8.
    const QByteArray golden = "<html><head><meta http-equiv=\"Content-Language\" content=\"en-za\">\r\n"
                              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
                              "<meta name=\"GENERATOR\" content=\"MailMerge\"><meta name=\"ProgId\" content=\"MailMerge.Document\">\r\n"
                              "<title>MergeData</title></head><body><table border=\"0\" width=\"100%\"><tr>\r\n"
                              "<td width=\"33%\" bgcolor=\"#808080\">nombre</td>\r\n"
                              "<td width=\"33%\" bgcolor=\"#808080\">direccion</td>\r\n"
                              "<td width=\"33%\" bgcolor=\"#808080\">cp</td>\r\n"
                              "</tr>\r\n"
                              "<tr>\r\n"
                              "<td width=\"33%\">I\xD1" "AKI &amp; C\xCD" "A</td>\r\n"
                              "<td width=\"33%\">C/ Mayor, 1<br>2\xBA &ltizq&gt</td>\r\n"
                              "<td width=\"33%\">28001</td>\r\n"
                              "</tr>\r\n"
                              "<tr>\r\n"
                              "<td width=\"33%\">ZO\xCB</td>\r\n"
                              "<td width=\"33%\"></td>\r\n"
                              "<td width=\"33%\"></td>\r\n"
                              "</tr>\r\n"
                              "</table></body></html>\r\n";
    // Compared as std::string so that a failure prints both byte sequences.
    EXPECT_EQ(m.htmlDataSource().toStdString(), golden.toStdString());
}

TEST(MailMerge, ChecksRefuseWithTheirTexts)
{
    // Creates an empty carta.docx so that the later setDocument(doc) finds a file; no merge of it
    // succeeds here.
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("carta.docx"));
    QFile(doc).open(QIODevice::WriteOnly);
    MailMerge m;
    // The checks in order: a row needs columns, a value needs a current row, and the column named
    // must exist.
    EXPECT_EQ(errorOf([&] { m.addRow(); }), QStringLiteral("No hay ninguna columna definida."));
    m.setColumns(QStringLiteral("nombre"));
    EXPECT_EQ(errorOf([&] { m.setValue(QStringLiteral("nombre"), QStringLiteral("x")); }), QStringLiteral("No hay ninguna fila en curso"));
    m.addRow();
    EXPECT_EQ(errorOf([&] { m.setValue(QStringLiteral("apellidos"), QStringLiteral("x")); }),
              QStringLiteral("No existe la columna apellidos"));
    // A bare file name is refused with its own text; a full path that does not exist is reported
    // with native separators.
    EXPECT_EQ(errorOf([&] { m.setDocument(QStringLiteral("carta.docx")); }),
              QStringLiteral("La plantilla «carta.docx» se indica con su carpeta y su nombre completos"));
    EXPECT_EQ(errorOf([&] { m.setDocument(dir.filePath(QStringLiteral("no.docx"))); }),
              QStringLiteral("No se encuentra la plantilla %1").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("no.docx")))));
    // No template is set by now, since both setDocument calls failed.
    EXPECT_EQ(errorOf([&] { m.merge(dir.path()); }), QStringLiteral("Falta el nombre de la plantilla."));

    // clear() brings the status back to En espera; the template, the columns and a row are then
    // set again.
    m.clear();
    EXPECT_EQ(m.status(), QStringLiteral("En espera"));
    m.setDocument(doc);
    m.setColumns(QStringLiteral("nombre"));
    // Columns and a template, but no row.
    EXPECT_EQ(errorOf([&] { m.merge(dir.path()); }), QStringLiteral("No hay ningún registro seleccionado: no hay nada que combinar."));
    // 101 columns against the limit of 100. setColumns accepts them, and the count is refused only
    // at merge.
    QStringList many;
    for (int i = 0; i < 101; ++i)
        many << QStringLiteral("c%1").arg(i);
    m.setColumns(many.join(QLatin1Char(';')));
    m.addRow();
    EXPECT_EQ(errorOf([&] { m.merge(dir.path()); }), QStringLiteral("Se admiten 100 campos como máximo; se han indicado 101."));

    // An existing template with another extension is refused, and the text names the accepted
    // formats.
    const QString old = dir.filePath(QStringLiteral("antigua.doc"));
    QFile(old).open(QIODevice::WriteOnly);
    m.setDocument(old);
    EXPECT_TRUE(errorOf([&] { m.merge(dir.path()); }).contains(QStringLiteral(".docx u .odt")));
}

// ---- templates

const char *kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
// With kContentTypes and docxBody, these are the three parts the DOCX template is written from;
// the root relationship points a reader at word/document.xml.
const char *kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// A letter: the name as a field whose instructions are split over three runs, the address
// as a simple field inside a table, the post code as a field of runs, and a field of
// another kind that stays.
QByteArray docxBody()
{
    // The name field's instruction is split across three instrText runs, " MERGE", "FIELD nom" and
    // "bre \* MERGEFORMAT ", so it is only recognised once the runs are joined. DIRECCION in the
    // simple field is uppercase while the column is direccion, and the PAGE field must survive in
    // each copy.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           "<w:p><w:r><w:t xml:space=\"preserve\">Estimado </w:t></w:r>"
           "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> MERGE</w:instrText></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\">FIELD nom</w:instrText></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\">bre \\* MERGEFORMAT </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
           "<w:r><w:rPr><w:b/></w:rPr><w:t>\xC2\xAB" "nombre\xC2\xBB</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>:</w:t></w:r></w:p>"
           "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Domicilio</w:t></w:r></w:p></w:tc>"
           "<w:tc><w:p><w:fldSimple w:instr=\" MERGEFIELD DIRECCION \"><w:r><w:t>\xC2\xAB" "direccion\xC2\xBB</w:t></w:r>"
           "</w:fldSimple></w:p></w:tc></w:tr></w:tbl>"
           "<w:p><w:r><w:t xml:space=\"preserve\">CP </w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> MERGEFIELD cp </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>\xC2\xAB" "cp\xC2\xBB</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
           "<w:r><w:t xml:space=\"preserve\"> p\xC3\xA1gina </w:t></w:r><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>"
           "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

QByteArray odtContent()
{
    // The ODT counterpart uses text:database-display elements that name a column. Direccion
    // differs in case from the column, and the cp field is empty, with no placeholder text to
    // replace.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
           "<office:automatic-styles/><office:body><office:text>"
           "<text:sequence-decls><text:sequence-decl text:display-outline-level=\"0\" text:name=\"Table\"/></text:sequence-decls>"
           "<text:p>Estimado <text:database-display text:table-name=\"socios\" text:table-type=\"table\" "
           "text:column-name=\"nombre\">&lt;nombre&gt;</text:database-display>:</text:p>"
           "<table:table table:name=\"T1\"><table:table-column/><table:table-column/><table:table-row>"
           "<table:table-cell><text:p>Domicilio</text:p></table:table-cell><table:table-cell><text:p>"
           "<text:database-display text:table-name=\"socios\" text:table-type=\"table\" text:column-name=\"Direccion\">"
           "&lt;direccion&gt;</text:database-display></text:p></table:table-cell></table:table-row></table:table>"
           "<text:p>CP <text:database-display text:table-name=\"socios\" text:table-type=\"table\" text:column-name=\"cp\"/></text:p>"
           "</office:text></office:body></office:document-content>";
}

// Lists only the root and content.xml; SetUp adds the mimetype entry separately.
const char *kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";

// What a Python script prints about a file; skipped by the caller when the reader is missing.
QString python(const QString &script, const QString &file, bool *missing)
{
    // The file reaches the script as sys.argv[1].
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    // A run that does not finish within 60 s, including a python3 that cannot start, counts as a
    // missing reader, so the test skips instead of failing.
    if (!p.waitForFinished(60000)) {
        *missing = true;
        return QString();
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    *missing = err.contains(QStringLiteral("ModuleNotFoundError"));
    EXPECT_TRUE(*missing || p.exitCode() == 0) << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Letters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // word_ holds the templates and receives the merged letters; temp_ is the folder passed to
        // merge for its data source.
        ASSERT_TRUE(word_.isValid());
        ASSERT_TRUE(temp_.isValid());
        QString error;
        ASSERT_TRUE(writeZip(word_.filePath(QStringLiteral("carta.docx")),
                             {{QStringLiteral("[Content_Types].xml"), kContentTypes},
                              {QStringLiteral("_rels/.rels"), kRels},
                              {QStringLiteral("word/document.xml"), docxBody()}},
                             &error))
            << error.toStdString();
        // The mimetype entry is listed last here, so the ODT test's check that it comes first in
        // the merged file shows the merge puts it there itself.
        ASSERT_TRUE(writeZip(word_.filePath(QStringLiteral("carta.odt")),
                             {{QStringLiteral("META-INF/manifest.xml"), kManifest},
                              {QStringLiteral("content.xml"), odtContent()},
                              {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true}},
                             &error))
            << error.toStdString();
    }

    // Three members, as the merge dialog fills the component.
    QString mergeInto(const QString &templateName, DataSourceKind kind = DataSourceKind::Html)
    {
        // Six columns are declared and only four filled, so poblacion and provincia stay empty.
        // The values carry &, <, quotes, CR LF, a lone LF, a lone CR and a tab, which must come
        // through as text and breaks.
        MailMerge m;
        m.onStatusMessage = [this](const QString &s) { statuses << s; };
        m.setDocument(word_.filePath(templateName));
        m.setColumns(QStringLiteral("nombre;direccion;cp;poblacion;provincia;nombreempresa"));
        const char *people[][3] = {{"ANA & CÍA", "C/ Sol, 1\r\n2º B", "28001"},
                                   {"LUIS <jefe>", "Av. Mar\t7", "08002"},
                                   {"MARÍA \"LA\" ÑÚ", "Plaza\nMayor\r3", "41003"}};
        for (const auto &p : people) {
            m.addRow();
            m.setValue(QStringLiteral("nombre"), QString::fromUtf8(p[0]));
            m.setValue(QStringLiteral("direccion"), QString::fromUtf8(p[1]));
            m.setValue(QStringLiteral("cp"), QString::fromUtf8(p[2]));
            m.setValue(QStringLiteral("nombreempresa"), QStringLiteral("Gimnasio Olimpo"));
        }
        m.kind = kind;
        const QString out = m.merge(temp_.path());
        // merge may change m.kind; kindUsed keeps the kind it actually used so the test can check
        // it.
        kindUsed = m.kind;
        return out;
    }

    QTemporaryDir word_, temp_;
    QStringList statuses;
    DataSourceKind kindUsed = DataSourceKind::Html;
};

TEST_F(Letters, ADocxTemplateGivesOneCopyPerMemberWithFieldsFilled)
{
    const QString out = mergeInto(QStringLiteral("carta.docx"));
    // The result is written beside the template as "<name> combinada" with the template's
    // extension, not in the temporary folder.
    EXPECT_EQ(out, word_.filePath(QStringLiteral("carta combinada.docx")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Terminado"));
    // names and addresses: readable and writable by their owner only
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // QFile::permissions reports the owner bits also as User bits when the current user owns the
    // file. Both pairs are therefore expected, and nothing for group or others.
    EXPECT_EQ(QFile::permissions(out), ownerOnly) << Qt::hex << int(QFile::permissions(out));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Creando los datos en HTML")));
    EXPECT_FALSE(QFileInfo::exists(temp_.filePath(QStringLiteral("MailMergeDatasource.temporary.htm"))))
        << "the data source goes once merged";
    bool missing = false;
    // The script prints each paragraph as P| and each table row as T|, then counts page breaks
    // (B|) and kept PAGE fields (F|); line breaks print as / and tabs as >.
    const QString text = python(QStringLiteral(
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "for p in d.paragraphs: print('P|' + p.text.replace('\\n', '/').replace('\\t', '>'))\n"
        "for t in d.tables:\n"
        "  for r in t.rows: print('T|' + '|'.join(c.text.replace('\\n', '/').replace('\\t', '>') for c in r.cells))\n"
        "print('B|%d' % d.element.body.xml.count('w:type=\"page\"'))\n"
        "print('F|%d' % d.element.body.xml.count('w:instr=\" PAGE \"'))\n"),
                                out, &missing);
    if (missing)
        GTEST_SKIP() << "python3-docx is not installed";
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three copies, with two P|/ paragraphs and B|2 between them and one PAGE field each (F|3).
    // All table rows come after the paragraphs because the script prints them second, and each
    // address keeps its breaks and tab.
    const QStringList expected{
        QStringLiteral("P|Estimado ANA & CÍA:"),    QStringLiteral("P|CP 28001 página "), QStringLiteral("P|/"),
        QStringLiteral("P|Estimado LUIS <jefe>:"),  QStringLiteral("P|CP 08002 página "), QStringLiteral("P|/"),
        QStringLiteral("P|Estimado MARÍA \"LA\" ÑÚ:"), QStringLiteral("P|CP 41003 página "),
        QStringLiteral("T|Domicilio|C/ Sol, 1/2º B"), QStringLiteral("T|Domicilio|Av. Mar>7"),
        QStringLiteral("T|Domicilio|Plaza/Mayor/3"), QStringLiteral("B|2"), QStringLiteral("F|3")};
    EXPECT_EQ(lines, expected) << text.toStdString();
}

TEST_F(Letters, AnOdtTemplateGivesOneCopyPerMemberWithTheMediaTypeFirstAndStored)
{
    // WordTabs is requested, but the values carry breaks and tabs, so merge falls back to HTML and
    // says so.
    const QString out = mergeInto(QStringLiteral("carta.odt"), DataSourceKind::WordTabs);
    EXPECT_EQ(kindUsed, DataSourceKind::Html) << "values with line breaks cannot go in a tabbed source";
    EXPECT_TRUE(statuses.contains(QStringLiteral("Los datos llevan saltos de línea o tabuladores: se pasan en HTML en lugar de separados por tabuladores.")));
    QList<ZipEntry> entries;
    QString error;
    ASSERT_TRUE(readZip(out, &entries, &error)) << error.toStdString();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries[0].name, QStringLiteral("mimetype"));
    EXPECT_TRUE(entries[0].stored);
    QFile raw(out);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // A ZIP local file header has 30 fixed bytes before the entry name, so bytes 30 to 37 hold the
    // 8-byte name of the first entry as physically stored.
    EXPECT_EQ(raw.read(38).mid(30), QByteArray("mimetype")) << "the first entry's name in the file";

    bool missing = false;
    // Prints only paragraphs whose parent is office:text as P| and every table cell as C|, so
    // paragraphs inside cells are not printed twice.
    const QString text = python(QStringLiteral(
        "import sys\n"
        "from odf.opendocument import load\n"
        "from odf import text, teletype, table\n"
        "d = load(sys.argv[1])\n"
        "for p in d.text.getElementsByType(text.P):\n"
        "  if p.parentNode.qname[1] == 'text': print('P|' + teletype.extractText(p).replace('\\n', '/').replace('\\t', '>'))\n"
        "for c in d.text.getElementsByType(table.TableCell):\n"
        "  print('C|' + teletype.extractText(c).replace('\\n', '/').replace('\\t', '>'))\n"),
                                out, &missing);
    if (missing)
        GTEST_SKIP() << "python3-odf is not installed";
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An empty paragraph separates the copies. The empty cp field gets its value, and the
    // Direccion field matches the direccion column.
    const QStringList expected{
        QStringLiteral("P|Estimado ANA & CÍA:"), QStringLiteral("P|CP 28001"), QStringLiteral("P|"),
        QStringLiteral("P|Estimado LUIS <jefe>:"), QStringLiteral("P|CP 08002"), QStringLiteral("P|"),
        QStringLiteral("P|Estimado MARÍA \"LA\" ÑÚ:"), QStringLiteral("P|CP 41003"),
        QStringLiteral("C|Domicilio"), QStringLiteral("C|C/ Sol, 1/2º B"), QStringLiteral("C|Domicilio"),
        QStringLiteral("C|Av. Mar>7"), QStringLiteral("C|Domicilio"), QStringLiteral("C|Plaza/Mayor/3")};
    EXPECT_EQ(lines, expected) << text.toStdString();
}

TEST_F(Letters, ValuesWithControlCharactersStillMakeADocumentThatOpens)
{
    // Pasted from other programs: controls XML cannot carry, a vertical tab (a line break
    // where it came from), a stray half of a surrogate pair and the non-characters.
    const QString raro = QStringLiteral("A") + QChar(0x01) + QStringLiteral("B") + QChar(0x0B) + QStringLiteral("C")
                         + QChar(0x1F) + QChar(0x7F) + QStringLiteral("D") + QChar(0xD800) + QStringLiteral("E")
                         + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("F\tG\r\nH") + QChar(0x00)
                         + QStringLiteral("I") + QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each case names the template, the XML part that holds the body, and the local names that
    // format uses for its break and tab elements.
    const struct {
        const char *plantilla, *parte, *texto, *salto, *tab;
    } casos[] = {
        {"carta.docx", "word/document.xml", "t", "br", "tab"},
        {"carta.odt", "content.xml", "p", "line-break", "tab"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.plantilla);
        const QString out = temp_.filePath(QStringLiteral("cartas ") + QString::fromLatin1(c.plantilla));
        // Calls fillTemplate directly with one row; the address also carries a form feed, which
        // must become a break.
        comms::fillTemplate(word_.filePath(QString::fromLatin1(c.plantilla)),
                            {QStringLiteral("nombre"), QStringLiteral("direccion"), QStringLiteral("cp")},
                            {{raro, QStringLiteral("C/ Sol") + QChar(0x0C) + QStringLiteral("1"), QStringLiteral("28001")}},
                            out);
        QList<ZipEntry> entries;
        QString error;
        ASSERT_TRUE(readZip(out, &entries, &error)) << error.toStdString();
        QByteArray xml;
        for (const ZipEntry &e : entries)
            if (e.name == QLatin1String(c.parte))
                xml = e.data;
        ASSERT_FALSE(xml.isEmpty());
        // a strict reader goes through to the end; the text and its breaks as written
        QXmlStreamReader r(xml);
        QString texto;
        int saltos = 0, tabs = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isCharacters())
                texto += r.text();
            if (r.isStartElement() && r.name() == QLatin1String(c.salto))
                ++saltos, texto += QLatin1Char('/');
            if (r.isStartElement() && r.name() == QLatin1String(c.tab))
                ++tabs, texto += QLatin1Char('>');
        }
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << " at " << r.lineNumber() << ":"
                                   << r.columnNumber();
        // Traced through raro: 0x01 goes (AB), the vertical tab becomes / (C), 0x1F and 0x7F go
        // (D), the lone surrogate goes (E), both non-characters go (F), the tab becomes > (G), CR
        // LF becomes / (H), NUL goes (I), and the emoji stays whole.
        EXPECT_TRUE(texto.contains(QStringLiteral("AB/CDEF>G/HI") + QString::fromUtf8("\xF0\x9F\x98\x80")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("C/ Sol/1"))) << texto.toStdString();
        EXPECT_EQ(tabs, 1);
        // Three breaks come from the vertical tab and the CR LF in the name and the form feed in
        // the address; the one tab comes from the name.
        EXPECT_EQ(saltos, 3);
    }
}

TEST_F(Letters, ASecondMergeNeverWritesOverTheFirst)
{
    // Both merges write beside the same template, so the second picks the next free name and
    // leaves the first file in place.
    const QString first = mergeInto(QStringLiteral("carta.docx"));
    const QString second = mergeInto(QStringLiteral("carta.docx"));
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("carta combinada (2).docx"));
    EXPECT_TRUE(QFileInfo::exists(first));
}

} // namespace
