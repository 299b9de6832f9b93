// The preview window: pages, navigation and zoom; printing without a printer offers a PDF file.

#include "report_test_util.h"
#include "controls/asker.h"
#include "desk.h"
#include "reports/engine/preview.h"
#include "reports/engine/printtopdf.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QLabel>
#include <QPrinterInfo>
#include <QToolButton>

using namespace reports;
using namespace reporttest;

namespace {

// Builds a three-page report. A 10-high page header carries the page number with the prefix "Hoja
// ". It is followed by three 200-high bands, each holding one word: a detail, a child band and a
// summary. The print test expects "uno", "dos" and "tres" to land one per page, in that order.
Document threePages()
{
    ensureGuiApp();
    ReportModel m;
    m.title = QStringLiteral("Prueba");
    // A form with a detail taller than half a page and a summary: three pages.
    m.bands = {band(QStringLiteral("cab"), BandType::PageHeader, 10,
                    {system(QStringLiteral("p"), 0, 50, SystemData::PageNumber, QStringLiteral("Hoja "))}),
               band(QStringLiteral("detalle"), BandType::Detail, 200, {text(QStringLiteral("d"), 0, 0, 50, QStringLiteral("uno"))}),
               band(QStringLiteral("mas"), BandType::Child, 200, {text(QStringLiteral("e"), 0, 0, 50, QStringLiteral("dos"))}),
               band(QStringLiteral("fin"), BandType::Summary, 200, {text(QStringLiteral("f"), 0, 0, 50, QStringLiteral("tres"))})};
    // Index 2 is the "mas" band in the list above, so reordering the list would attach the wrong
    // band to "detalle".
    m.bands[2].parent = QStringLiteral("detalle");
    Report r(m);
    return r.run();
}

} // namespace

TEST(Preview, ShowsPagesAndMovesBetweenThem)
{
    Document doc = threePages();
    ASSERT_EQ(doc.pageCount(), 3);
    // Both labels are looked up by object name; the dialog must name them "pagina" (the "Página n
    // de m" text) and "hoja" (the rendered page image).
    PreviewDialog dlg(doc, QString());
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("pagina"));
    auto *sheet = dlg.findChild<QLabel *>(QStringLiteral("hoja"));
    ASSERT_TRUE(label && sheet);
    EXPECT_EQ(label->text(), QStringLiteral("Página 1 de 3"));
    EXPECT_FALSE(sheet->pixmap().isNull());
    // The sheet width at the starting zoom is the reference for the 200% check at the end.
    const int width100 = sheet->pixmap().width();
    // The label counts pages from 1 and currentPage() from 0. Pressing "siguiente" on the last
    // page leaves it there (index 2), and "anterior" then shows page 2 of 3.
    dlg.findChild<QToolButton *>(QStringLiteral("ultima"))->click();
    EXPECT_EQ(label->text(), QStringLiteral("Página 3 de 3"));
    dlg.findChild<QToolButton *>(QStringLiteral("siguiente"))->click();
    EXPECT_EQ(dlg.currentPage(), 2);
    dlg.findChild<QToolButton *>(QStringLiteral("anterior"))->click();
    EXPECT_EQ(label->text(), QStringLiteral("Página 2 de 3"));
    dlg.findChild<QToolButton *>(QStringLiteral("primera"))->click();
    EXPECT_EQ(dlg.currentPage(), 0);
    auto *zoom = dlg.findChild<QComboBox *>(QStringLiteral("zoom"));
    // findData(200) selects the entry whose data is 200. The width should double within 3 pixels
    // of rounding, e.g. 800 becomes 1597 to 1603.
    zoom->setCurrentIndex(zoom->findData(200));
    EXPECT_NEAR(sheet->pixmap().width(), width100 * 2, 3);
}

// With no printer installed, "Imprimir" offers a PDF file in the program's "exportar"
// folder, as Qt's own print dialog does; the file holds the pages, and the user is told
// where it went. Cancelled, nothing is written and nothing is told.
TEST(Preview, PrintingWithoutAPrinterOffersAPdfFile)
{
    // The test is skipped when any printer, or a default one, exists, so it never sends a real
    // job.
    if (!QPrinterInfo::availablePrinters().isEmpty() || !QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has printers; nothing is printed by the tests";
    QTemporaryDir home;
    // Pointing the program home at a temporary folder makes the proposed path predictable, and the
    // accepted pass writes its PDF there.
    qputenv("KESTROVA_HOME", QFile::encodeName(home.path()));
    const QString expected = QDir(home.path()).filePath(QStringLiteral("exportar/Prueba.pdf"));
    // The cancelled pass runs first, so its check that no file exists is not spoiled by the
    // accepted pass.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "printed to the file" : "cancelled");
        // A fresh asker on each pass starts with an empty told list, so each pass sees only its
        // own messages.
        controls::ScriptedAsker asker;
        PreviewDialog dlg(threePages(), QStringLiteral("Listados"));
        bool offered = false;
        // The callback runs when the next PdfPrintDialog opens modally. Return accepts the
        // proposed file and Escape cancels, both sent to the focused file field.
        testutil::onNextModal<PdfPrintDialog>([&](PdfPrintDialog *d) {
            offered = true;
            QLineEdit *archivo = d->archivo();
            ASSERT_NE(archivo, nullptr);
            EXPECT_EQ(archivo->text(), expected) << "proposed in the export folder, named after the report";
            EXPECT_EQ(QApplication::focusWidget(), archivo);
            QTest::keyClick(QApplication::focusWidget(), accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        // The checks that follow assume the modal dialog has run and closed by the time click()
        // returns.
        dlg.findChild<QToolButton *>(QStringLiteral("imprimir"))->click();
        EXPECT_TRUE(offered) << "no PDF file offered";
        if (!accept) {
            EXPECT_FALSE(QFileInfo::exists(expected));
            EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
            continue;
        }
        // The message shows the path with native separators, so it is compared after the same
        // conversion.
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Informe impreso en el archivo %1").arg(QDir::toNativeSeparators(expected))});
        const QStringList pages = pdfPages(expected);
        ASSERT_EQ(pages.size(), 3) << pages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("uno")));
        EXPECT_TRUE(pages[1].contains(QStringLiteral("dos")));
        EXPECT_TRUE(pages[2].contains(QStringLiteral("tres")));
    }
    // This is skipped if an ASSERT above fails, which would leave the variable pointing at a
    // deleted folder.
    qunsetenv("KESTROVA_HOME");
}
