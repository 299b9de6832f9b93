// Layout files: a saved model loads back the same, and files that are not layouts of
// ours (an old designer's .QR2, damaged or foreign JSON) give a clear message.

#include "report_test_util.h"
#include "reports/engine/report.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace reports;
using namespace reporttest;

namespace {

ReportModel everyKindOfThing()
{
    ReportModel m;
    m.title = QStringLiteral("Etiquetas de socios — ñandú");
    m.dataSet = QStringLiteral("tmpeti");
    m.printIfEmpty = true;
    // Custom paper with a fractional height checks that non-whole sizes survive the round trip.
    // The four margins all differ, so a swapped margin breaks the equality check.
    m.page.paper = Paper::Custom;
    m.page.width = 100;
    m.page.height = 150.5;
    m.page.orientation = Orientation::Landscape;
    m.page.marginLeft = 3;
    m.page.marginTop = 4;
    m.page.marginRight = 5;
    m.page.marginBottom = 6;
    m.page.columns = 3;
    m.page.columnGap = 2.5;

    Element title = text(QStringLiteral("titulo"), 0, 0, 80, QStringLiteral("Listado"));
    // All three boolean font flags are true, and the colour's channels all differ, so a lost flag
    // or a swapped channel breaks equality.
    title.font = FontSpec{QStringLiteral("DejaVu Serif"), 14, true, true, true, QColor(10, 20, 30)};
    title.align = HAlign::Center;
    title.valign = VAlign::Bottom;
    title.autoSize = true;
    title.frame = true;
    Band header = band(QStringLiteral("piepag"), BandType::PageHeader, 20,
                       {title, system(QStringLiteral("pagina"), 150, 40, SystemData::PageOfPages, QStringLiteral("Página "))});
    // Both page-limit flags are set explicitly so that their stored values take part in the
    // comparison.
    header.printOnFirstPage = false;
    header.printOnLastPage = false;

    Band group = band(QStringLiteral("grupo"), BandType::GroupHeader, 8, {field(QStringLiteral("g"), 0, 30, QStringLiteral("Grupo"))});
    // The group expression is plain text and must come back character for character.
    group.expression = QStringLiteral("copy(Nombre,1,1)");
    group.forceNewPage = true;

    Element memo = field(QStringLiteral("notas"), 40, 60, QStringLiteral("Notas"));
    memo.wordWrap = true;
    memo.stretch = true;
    memo.dataSet = QStringLiteral("alumnos");
    memo.enabled = false;
    // This image is fed from a field. The logo below copies it, then clears the field and sets a
    // path in text, so the two images differ only in where their picture comes from.
    Element photo;
    photo.name = QStringLiteral("foto");
    photo.kind = ElementKind::Image;
    photo.field = QStringLiteral("Foto");
    photo.keepAspect = false;
    Element logo = photo;
    logo.name = QStringLiteral("logo");
    logo.field.clear();
    logo.text = QStringLiteral("bmp/logo.png");
    // A barcode with its text hidden checks that the barcode type and showText are both saved.
    Element code;
    code.name = QStringLiteral("barras");
    code.kind = ElementKind::Barcode;
    code.barcode = BarcodeType::Ean13;
    code.field = QStringLiteral("Cbarras");
    code.showText = false;
    Element box;
    box.name = QStringLiteral("caja");
    box.kind = ElementKind::Shape;
    box.shape = ShapeKind::RoundedRectangle;
    box.penWidth = 0.5;
    box.penColor = QColor(Qt::blue);
    box.fillColor = QColor(240, 240, 240);
    // This element list gives the detail band one element of most kinds. Its first element, the
    // 'nombre' field, is the one the first test edits later.
    Band detail = band(QStringLiteral("detalle"), BandType::Detail, 30,
                       {field(QStringLiteral("nombre"), 0, 40, QStringLiteral("Descripcion")),
                        field(QStringLiteral("fecha"), 0, 20, QStringLiteral("Falta"), QStringLiteral("dd/MM/yy")), memo,
                        photo, logo, code, box});
    // The child band and the sub-detail band both name the detail band as parent. The child is
    // also disabled, so band-level enabled is checked as well as element-level.
    Band child = band(QStringLiteral("hijo"), BandType::Child, 5, {text(QStringLiteral("t"), 0, 0, 10, QStringLiteral("x"))});
    child.parent = QStringLiteral("detalle");
    child.enabled = false;
    Band sub = band(QStringLiteral("lineas"), BandType::SubDetail, 5, {field(QStringLiteral("l"), 0, 10, QStringLiteral("Texto"))});
    sub.dataSet = QStringLiteral("lineas");
    sub.parent = QStringLiteral("detalle");
    // Built with the sum helper and an empty field, then turned into a Count with resetAfterPrint
    // off.
    Element count = sum(QStringLiteral("cuenta"), 0, 30, QString(), QStringLiteral("Socios: "), QStringLiteral("#,0"));
    count.kind = ElementKind::Count;
    count.resetAfterPrint = false;
    Band footer = band(QStringLiteral("pgrupo"), BandType::GroupFooter, 6,
                       {sum(QStringLiteral("suma"), 100, 30, QStringLiteral("Cuota"), QStringLiteral("Total Grupo ")), count});
    footer.parent = QStringLiteral("grupo");
    Band summary = band(QStringLiteral("resumen"), BandType::Summary, 6,
                        {system(QStringLiteral("fecha"), 0, 30, SystemData::Date, QStringLiteral("Fecha: "))});
    Band pie = band(QStringLiteral("PIEPAGINA"), BandType::PageFooter, 6,
                    {system(QStringLiteral("hora"), 0, 30, SystemData::Time, QString())});
    // Order matters: the detail band sits at index 4, which the first test relies on. The title
    // and column-header bands have no elements, so empty element lists must round-trip too.
    m.bands = {header, band(QStringLiteral("titulo"), BandType::Title, 5), band(QStringLiteral("cabecera"), BandType::ColumnHeader, 5),
               group, detail, child, sub, footer, summary, pie};
    return m;
}

} // namespace

TEST(Layout, SaveAndLoadGiveTheSameModel)
{
    ensureGuiApp();
    // The temporary directory and every file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etiquetas.kri"));
    const ReportModel m = everyKindOfThing();
    QString error;
    ASSERT_TRUE(saveLayout(m, path, &error)) << error.toStdString();
    const auto back = loadLayout(path, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    // Equality covers the whole model, so any property that saving leaves out or loading reads
    // differently fails here.
    EXPECT_TRUE(*back == m);
    // readLayoutTitle reads only the title from the file and must agree with the full load.
    EXPECT_EQ(readLayoutTitle(path), m.title);

    // A file of its own kind: readable JSON that says what it is and carries the title,
    // and no SQL anywhere.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // If the bytes were not JSON, object() would be empty and the format check below would fail.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(root.value(QStringLiteral("format")).toString(), QStringLiteral("kestrova-informe"));
    EXPECT_EQ(root.value(QStringLiteral("title")).toString(), m.title);
    // Lowering the bytes first catches 'select' written in any letter case.
    EXPECT_FALSE(bytes.toLower().contains("select"));

    // Saving again after a change replaces the file; the Report wrapper loads it.
    ReportModel changed = m;
    // bands[4] is the detail band, and elements[0] is its 'nombre' field. Changing its text makes
    // the second save differ from the first.
    changed.bands[4].elements[0].text = QStringLiteral("otra");
    ASSERT_TRUE(saveLayout(changed, path, &error));
    Report r;
    ASSERT_TRUE(r.load(path, &error)) << error.toStdString();
    EXPECT_TRUE(r.model() == changed);
    // The loaded model differs from the original, which proves the old contents were replaced, not
    // kept.
    EXPECT_FALSE(r.model() == m);
}

// Each case writes a file, then checks three entry points: loadLayout fails with a message
// containing the expected fragment, readLayoutTitle returns empty text, and Report::load fails
// without touching the current model.
TEST(Layout, FilesThatAreNotOurLayoutsGiveAClearMessage)
{
    QTemporaryDir dir;
    static const char qr2Bytes[] = "TPF0\x0cTQRepDesign\x00\x01\x02\xff\xfe QuickRep1 Bands";
    // sizeof minus one drops the literal's final NUL. Passing an explicit length keeps the
    // embedded NUL bytes, which a plain char-pointer constructor would stop at.
    QByteArray qr2(qr2Bytes, sizeof qr2Bytes - 1); // binary: holds NUL bytes
    // Each byte is (i*37)&0xff; for example, i=7 gives 259&255=3. Because 37 is odd, every 256
    // bytes run through all byte values once.
    QByteArray big(2048, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 37) & 0xff);
    struct Case {
        const char *file;
        QByteArray content;
        const char *message;
    };
    // The cases run from not-a-layout files (binary, empty, another format, cut-off JSON) to
    // readable layouts with a bad version or out-of-range values. The 'rollo' case checks the
    // whole message, including how the sizes are printed.
    const Case cases[] = {
        {"recibo.QR2", qr2, "no es un informe de Kestrova"},
        {"binario.qr2", big, "no es un informe de Kestrova"},
        {"vacio.kri", QByteArray(), "no es un informe de Kestrova"},
        {"otro.json", R"({"format":"otro","bands":[]})", "no es un informe de Kestrova"},
        {"cortado.kri", R"({"format":"kestrova-informe","version":1,"bands":[{"name":"a",)", "no es un informe de Kestrova"},
        {"futuro.kri", R"({"format":"kestrova-informe","version":99})", "versión"},
        {"banda.kri", R"({"format":"kestrova-informe","version":1,"bands":[{"name":"x","type":"nube"}]})", "nube"},
        {"alto.kri", R"({"format":"kestrova-informe","version":1,"bands":[{"name":"x","height":-4}]})", "negativo"},
        {"margenes.kri", R"({"format":"kestrova-informe","version":1,"page":{"marginLeft":150,"marginRight":80}})", "márgenes"},
        {"rollo.kri", R"({"format":"kestrova-informe","version":1,"page":{"paper":"custom","width":80,"height":400000}})",
         "tamaño de página 80 × 400000 mm no es de ninguna impresora"},
        {"sello.kri", R"({"format":"kestrova-informe","version":1,"page":{"paper":"custom","width":0.5,"height":297}})",
         "tamaño de página"},
        {"columnas.kri", R"({"format":"kestrova-informe","version":1,"page":{"columns":1e10}})", "número de columnas"},
        {"huecos.kri", R"({"format":"kestrova-informe","version":1,"page":{"columns":5,"columnGap":50}})", "columnas no dejan sitio"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        QString error;
        EXPECT_FALSE(loadLayout(path, &error).has_value()) << c.file;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.file << ": " << error.toStdString();
        EXPECT_TRUE(readLayoutTitle(path).isEmpty()) << c.file;
        Report r;
        // This title is set before the load so a failed load can be seen to leave the model as it
        // was.
        r.model().title = QStringLiteral("sigue");
        // No error pointer is passed here, so load must also work without one.
        EXPECT_FALSE(r.load(path)) << c.file;
        EXPECT_EQ(r.model().title, QStringLiteral("sigue")) << "a failed load keeps the model";
    }
    QString error;
    // A missing file gives an open message, not the not-a-layout one.
    EXPECT_FALSE(loadLayout(dir.filePath(QStringLiteral("no-existe.kri")), &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("No se puede abrir"))) << error.toStdString();
}

TEST(Layout, PagesAndColumnsThatPrintersHaveLoad)
{
    QTemporaryDir dir;
    // These are edge sizes that must still load: an 80 × 1189 custom page, zero columns read as
    // one, a page with no paper given read as 210 × 297, and landscape A4 swapping its sides.
    const struct {
        const char *page;
        double width, height;
        int columns;
    } cases[] = {
        {R"({"paper":"custom","width":80,"height":1189})", 80, 1189, 1},
        {R"({"paper":"custom","width":841,"height":1189,"columns":0})", 841, 1189, 1},
        {R"({"columns":50})", 210, 297, 50},
        {R"({"paper":"A4","orientation":"landscape","columns":3,"columnGap":4})", 297, 210, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        // Every case reuses one path; opening WriteOnly truncates the file, so nothing from the
        // previous case remains.
        const QString path = dir.filePath(QStringLiteral("pagina.kri"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The page object is spliced into a minimal layout with only format and version.
        f.write(QByteArray(R"({"format":"kestrova-informe","version":1,"page":)") + c.page + "}");
        f.close();
        QString error;
        const auto m = loadLayout(path, &error);
        ASSERT_TRUE(m.has_value()) << error.toStdString();
        // For landscape A4 the sheet is expected to be 297 wide, so sheetWidth and sheetHeight are
        // the sizes after orientation.
        EXPECT_DOUBLE_EQ(m->page.sheetWidth(), c.width);
        EXPECT_DOUBLE_EQ(m->page.sheetHeight(), c.height);
        EXPECT_EQ(m->page.columns, c.columns);
    }
}

TEST(Layout, AFailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.kri"));
    ReportModel m;
    m.title = QStringLiteral("Primero");
    ASSERT_TRUE(saveLayout(m, path));
    // The size of the good file is kept so later failed saves can be checked to leave it exactly
    // as it was.
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 0);
    QString error;
    // Saving under folders that do not exist fails with a message and leaves the existing layout
    // alone.
    EXPECT_FALSE(saveLayout(m, dir.filePath(QStringLiteral("no/existe/lista.kri")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readLayoutTitle(path), QStringLiteral("Primero"));

    // the same file, whose new contents cannot all be written: the old ones stay whole
    ReportModel big;
    // A 200000-character title makes the new contents far larger than the old file plus 1024
    // bytes, so the write hits the limit.
    big.title = QStringLiteral("Segundo ") + QString(200000, QLatin1Char('x'));
    error.clear();
    {
        // The limit lasts only until this block closes, so the later successful save runs without
        // it.
        FileSizeLimit limit(rlim_t(size) + 1024);
        EXPECT_FALSE(saveLayout(big, path, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(readLayoutTitle(path), QStringLiteral("Primero"));
    // Only the layout remains; a failed save leaves no partial or temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("lista.kri")}) << "no leftovers";
    // also when the new contents are small
    ReportModel small;
    small.title = QStringLiteral("Tercero");
    {
        // Sixteen bytes is below even the small model's size, so this save fails too.
        FileSizeLimit limit(16);
        EXPECT_FALSE(saveLayout(small, path, &error));
    }
    EXPECT_EQ(readLayoutTitle(path), QStringLiteral("Primero"));
    // and it saves once the room is there
    EXPECT_TRUE(saveLayout(big, path, &error)) << error.toStdString();
    EXPECT_EQ(readLayoutTitle(path), big.title);
}
