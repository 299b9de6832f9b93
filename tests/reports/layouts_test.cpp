// The default layouts: installed when missing, named as the settings record names them,
// and each one renders over a seeded database.

#include "dm_fixture.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/reports.h"

using namespace reports;
using namespace reporttest;

namespace {

// Each test starts with the default layouts installed in a fresh home, the settings record's
// NOMBRE set, and one member with Codigo 1. Later tests link their rows to that member through
// Cliente or Alumno 1.
class Layouts : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // A skipped test or a missing database leaves nothing to install or seed.
        if (IsSkipped() || !db_)
            return;
        // The home is new, so installing must add at least one layout.
        ASSERT_TRUE(installDefaultLayouts(home()).size() > 0);
        dm().params->first();
        // The settings record is edited in place: first record, edit, set, post. Receipts and
        // letters print this name.
        dm().params->edit();
        dm().params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("GIMNASIO OLÍMPICO"));
        dm().params->post();
        addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("ANA PÉREZ")},
                              {"DOMICILIO", QStringLiteral("CALLE MAYOR 3")}, {"POBLACION", QStringLiteral("SORIA")},
                              {"Barra", QStringLiteral("000123")}, {"Falta", QDate(2023, 9, 1)}});
    }

    // Exports to the same l.pdf on every call, overwriting it. The page texts are joined with form
    // feeds so callers can split them back into pages.
    QString pdfText(Report &r)
    {
        const QString path = QDir(home()).filePath(QStringLiteral("l.pdf"));
        QString error;
        EXPECT_TRUE(r.exportPdf(path, &error)) << error.toStdString();
        return pdfPages(path).join(QStringLiteral("\f"));
    }
};

TEST_P(Layouts, TheSettingsRecordNamesEveryDefaultLayout)
{
    const QStringList names = defaultLayoutNames();
    dm().params->first();
    // Each of these settings fields must name a default layout, and that file must exist in the
    // report folder.
    for (const char *f : {"PfacturaA", "PfacturaB", "PfacturaC", "Palbaran", "Precibo", "Palmacen", "Ptaller", "Pcartasoc"}) {
        SCOPED_TRACE(f);
        const QString name = dm().params->field(QString::fromLatin1(f)).asString();
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(QDir(reportFolder(home())).filePath(name)));
    }
    // grupos.qr2 is checked on its own because none of the fields above names it.
    EXPECT_TRUE(names.contains(QStringLiteral("grupos.qr2")));
    // layouts the program does not ship are not named
    for (const char *f : {"Ppedido", "Ppresup"}) {
        const QString name = dm().params->field(QString::fromLatin1(f)).asString();
        EXPECT_TRUE(name.isEmpty() || names.contains(name)) << f << ": " << name.toStdString();
    }
}

TEST_P(Layouts, TheMemberCardShowsThePhotographOrTheMissingPicture)
{
    const QString fotos = QDir(home()).filePath(QStringLiteral("fotosoc"));
    ASSERT_TRUE(QDir().mkpath(fotos));
    // Makes a 60 × 80 JPEG in one flat colour. JPEG loss is why the comparison below allows some
    // difference per channel.
    auto solid = [](QColor c, const QString &path) {
        QImage i(60, 80, QImage::Format_RGB32);
        i.fill(c);
        ASSERT_TRUE(i.save(path, "JPG"));
    };
    // Red is the member's own photograph. Blue is sinimg.jpg, the picture expected when the
    // photograph is missing or not set.
    solid(Qt::red, fotos + QStringLiteral("/V_1_1.jpg"));
    solid(Qt::blue, fotos + QStringLiteral("/sinimg.jpg"));
    engine::Table &socios = *dm().alumnos;
    socios.first();
    ASSERT_FALSE(socios.eof());
    // Sets the member's Photo, loads a fresh card layout, prints it for that member alone, and
    // returns the colour at the centre of the 'foto' element on page one.
    auto photoColour = [&](const QString &photo) {
        socios.edit();
        socios.field(QStringLiteral("Photo")).setValue(photo);
        socios.post();
        Report r;
        QString error;
        EXPECT_TRUE(loadStoredLayout(QStringLiteral("carne.qr2"), r, false, &error)) << error.toStdString();
        // The range on the member's Codigo limits the run to one record. cancelRange restores the
        // table before the next call.
        socios.setRange({socios.field(QStringLiteral("Codigo")).value()}, {socios.field(QStringLiteral("Codigo")).value()});
        const Document doc = r.run();
        socios.cancelRange();
        const QImage img = doc.pageImage(0, 100);
        const Element *foto = r.model().findElement(QStringLiteral("foto"));
        // Positions are multiplied by 100/25.4, turning millimetres into pixels at 100 per inch,
        // matching the 100 passed to pageImage. For example, x=10 and width=20 put the centre at
        // 20 mm, which is 78.7 and rounds to pixel 79.
        const QPointF centre((foto->x + foto->width / 2) * 100 / 25.4, (foto->y + foto->height / 2) * 100 / 25.4);
        return QColor(img.pixel(centre.toPoint()));
    };
    // Each channel may differ by less than 40, which covers JPEG loss but still tells red from
    // blue.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(photoColour(QStringLiteral("V_1_1.jpg")), Qt::red));
    EXPECT_TRUE(near(photoColour(QStringLiteral("V_9_1.jpg")), Qt::blue)) << "a photograph that is not there";
    EXPECT_TRUE(near(photoColour(QString()), Qt::blue)) << "a member without photograph";
}

TEST_P(Layouts, InstallingLeavesTheUsersFilesAlone)
{
    // The lower-case default receipt is removed and replaced by a user file named in upper case;
    // the card layout is also removed.
    const QString mine = QDir(reportFolder(home())).filePath(QStringLiteral("recibo.qr2"));
    QFile::remove(mine);
    {
        QFile f(QDir(reportFolder(home())).filePath(QStringLiteral("RECIBO.QR2")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("del usuario");
    }
    QFile::remove(QDir(reportFolder(home())).filePath(QStringLiteral("carne.qr2")));
    QString error;
    // Only the card is reinstalled, because RECIBO.QR2 counts as the receipt already being there,
    // and no error is reported.
    EXPECT_EQ(installDefaultLayouts(home(), &error), QStringList{QStringLiteral("carne.qr2")});
    EXPECT_EQ(error, QString());
    // Preparing the folder returns empty text here and must not recreate the lower-case receipt
    // either.
    EXPECT_EQ(prepareReportFolder(home()), QString());
    EXPECT_FALSE(QFileInfo::exists(mine)) << "a name in other letter case is the same layout";
    // Once everything is present, installing again adds nothing.
    EXPECT_TRUE(installDefaultLayouts(home()).isEmpty());
}

TEST_P(Layouts, ReceiptCardLetterLabelsAndGroupRender)
{
    // The receipt, label, group and group-member rows all refer to the member with Codigo 1.
    addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 41.0}, {"Cliente", 1.0},
                       {"Fechafra", QDate(2024, 5, 2)}, {"Nomcli", QStringLiteral("ANA PÉREZ")},
                       {"Descripcion", QStringLiteral("MAYO")}, {"Total", 35.5}, {"Enletra", QStringLiteral("TREINTA Y CINCO EUROS")}});
    dm().tmpeti->open();
    addRow(dm().tmpeti, {{"Codigo", 1.0}, {"Cbarras", 4455.0}, {"Descripcion", QStringLiteral("ANA PÉREZ")},
                         {"Poblacion", QStringLiteral("SORIA")}});
    addRow(dm().grupos, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("PILATES MAÑANA")}, {"Horario", QStringLiteral("L-X 9:00")}});
    dm().grupos->first();
    addRow(dm().lgrupos, {{"Alumno", 1.0}, {"Nombre", QStringLiteral("ANA PÉREZ")}});
    dm().alumnos->first();

    // The expected texts include formatted values: 35.5 prints as '35,50' and dates print day
    // first, as in '02/05/2024'.
    struct Case {
        const char *file;
        QStringList texts;
    } cases[] = {
        {"recibo.qr2", {"RECIBO", "GIMNASIO OLÍMPICO", "41", "35,50", "MAYO", "TREINTA Y CINCO EUROS", "02/05/2024"}},
        {"carne.qr2", {"CARNÉ DE SOCIO", "ANA PÉREZ", "01/09/2023"}},
        {"cartasoc.qr2", {"ANA PÉREZ", "CALLE MAYOR 3", "Feliz cumpleaños", "GIMNASIO OLÍMPICO"}},
        {"etiquetas.qr2", {"ANA PÉREZ", "SORIA", "4455"}},
        {"grupos.qr2", {"PILATES MAÑANA", "L-X 9:00", "ANA PÉREZ", "Total socios: 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Report r;
        QString error;
        ASSERT_TRUE(loadStoredLayout(QString::fromLatin1(c.file), r, false, &error)) << error.toStdString();
        const QString text = pdfText(r);
        for (const QString &t : c.texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    }
}

TEST_P(Layouts, InvoicesAndDeliveryNotePrintTheirFooterOnlyAfterTheLastLine)
{
    addRow(dm().fcli, {{"Serie", QStringLiteral("A")}, {"Factura", 17.0}, {"Fecha", QDate(2024, 6, 3)},
                       {"Cliente", 1.0}, {"Nombre", QStringLiteral("ANA PÉREZ")}, {"Base1", 1000.0}, {"Iva1", 21.0}});
    addRow(dm().alb, {{"Serie", QStringLiteral("A")}, {"Albaran", 9.0}, {"Fecha", QDate(2024, 6, 1)}, {"Cliente", 1.0},
                      {"Nombre", QStringLiteral("ANA PÉREZ")}, {"Serief", QStringLiteral("A")}, {"Factura", 17.0},
                      {"Base1", 1000.0}, {"Iva1", 21.0}});
    dm().alb->first();
    // Seventy lines at 1000/70 each add up to 1000, which the last page must show as '1.000,00'.
    for (int i = 1; i <= 70; ++i)
        addRow(dm().lalb, {{"Numlin", double(i)}, {"Ref", QStringLiteral("R%1").arg(i)},
                           {"Concepto", QStringLiteral("CUOTA %1").arg(i)}, {"Cantidad", 1.0}, {"Precio", 1000.0 / 70},
                           {"Iva", 21.0}});
    // The current records are set after all rows are added, and alb1 is refreshed so it sees the
    // new rows.
    dm().fcli->first();
    dm().alb1->refresh();
    dm().alb->first();

    for (const char *file : {"facturaa.qr2", "facturab.qr2", "facturac.qr2", "albaran.qr2"}) {
        SCOPED_TRACE(file);
        Report r;
        QString error;
        ASSERT_TRUE(loadStoredLayout(QString::fromLatin1(file), r, true, &error)) << error.toStdString();
        const QStringList pages = pdfText(r).split(QLatin1Char('\f'));
        ASSERT_GE(pages.size(), 2) << "seventy lines take more than a page";
        for (int i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            // TOTAL must appear on the last page and on no other, while the customer name appears
            // on every page.
            EXPECT_EQ(pages[i].contains(QStringLiteral("TOTAL")), i == pages.size() - 1);
            EXPECT_TRUE(pages[i].contains(QStringLiteral("ANA PÉREZ")));
        }
        EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("CUOTA 70")));
        EXPECT_TRUE(pages.last().contains(QStringLiteral("1.000,00")));
        // The invoice number is checked on the first page of each invoice layout, but not the
        // delivery note.
        if (QByteArray(file) != "albaran.qr2")
            EXPECT_TRUE(pages.first().contains(QStringLiteral("17")));
    }
}

TEST_P(Layouts, BadNamesAndForeignFilesGiveAClearMessage)
{
    Report r;
    QString error;
    // A name with a parent-folder part is refused as a layout name before any file is read.
    EXPECT_FALSE(loadStoredLayout(QStringLiteral("../db/kestrova.sqlite"), r, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no es un nombre de informe válido")));
    {
        QFile f(QDir(reportFolder(home())).filePath(QStringLiteral("VIEJO.QR2")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seventeen bytes are written with an explicit length because the data holds NUL bytes.
        f.write("TPF0\x0bTQRepDesign\x00\x01\x02", 17);
    }
    // The file is stored in upper case but asked for in lower case, and it fails as not-a-layout,
    // not as missing.
    EXPECT_FALSE(loadStoredLayout(QStringLiteral("viejo.qr2"), r, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no es un informe de Kestrova"))) << error.toStdString();
}

TEST_P(Layouts, PdfCopyOfADocumentOverwritesAndLeavesTheLayoutReusable)
{
    addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 41.0}, {"Cliente", 1.0},
                       {"Nomcli", QStringLiteral("ANA PÉREZ")}, {"Total", 35.5}});
    // The copy lands in the exportar folder under home, and its full path is returned.
    const QString first = exportStoredLayoutPdf(QStringLiteral("recibo.qr2"), QStringLiteral("41.pdf"), false);
    EXPECT_EQ(first, QDir(home()).filePath(QStringLiteral("exportar/41.pdf")));
    EXPECT_TRUE(pdfPages(first).join(QString()).contains(QStringLiteral("ANA PÉREZ")));
    dm().pena->first();
    dm().pena->edit();
    dm().pena->field(QStringLiteral("Nomcli")).setValue(QStringLiteral("ANA PÉREZ GIL"));
    dm().pena->post();
    // Exporting under the same name after the change returns the same path, and the file now holds
    // the new name.
    EXPECT_EQ(exportStoredLayoutPdf(QStringLiteral("recibo.qr2"), QStringLiteral("41.pdf"), false), first);
    EXPECT_TRUE(pdfPages(first).join(QString()).contains(QStringLiteral("ANA PÉREZ GIL"))) << "the second export replaced the file";
    // nothing to print is an error, not an empty file
    dm().pena->setRange({QStringLiteral("Z")}, {QStringLiteral("Z")});
    EXPECT_THROW(exportStoredLayoutPdf(QStringLiteral("recibo.qr2"), QStringLiteral("vacio.pdf"), false), ReportError);
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("exportar/vacio.pdf"))));
    EXPECT_THROW(exportStoredLayoutPdf(QStringLiteral("no-existe.qr2"), QStringLiteral("x.pdf"), false), ReportError);
}

TEST_P(Layouts, PdfCopyRefusesANameWithAFolderPart)
{
    addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 41.0}, {"Cliente", 1.0},
                       {"Nomcli", QStringLiteral("ANA PÉREZ")}, {"Total", 35.5}});
    const QString outside = QDir(home()).filePath(QStringLiteral("fuera.pdf"));
    // The names cover a folder part, parent steps, an absolute path, a backslash, a drive prefix,
    // '..' alone and the export folder's own name.
    const QString names[] = {QStringLiteral("A/41.pdf"), QStringLiteral("../../x.pdf"), QStringLiteral("../fuera.pdf"),
                             outside, QStringLiteral("..\\fuera.pdf"), QStringLiteral("C:fuera.pdf"),
                             QStringLiteral(".."), QStringLiteral("exportar/41.pdf")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        try {
            exportStoredLayoutPdf(QStringLiteral("recibo.qr2"), name, false);
            // Reaching this line means no exception was thrown, so the test records a failure.
            ADD_FAILURE() << "written";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nombre de fichero no válido"))) << e.message().toStdString();
        }
    }
    // None of the rejected names produced a file, not even inside the export folder.
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("exportar/A/41.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("exportar/41.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("exportar/exportar/41.pdf"))));
}

KESTROVA_ENGINES(Layouts);

} // namespace
