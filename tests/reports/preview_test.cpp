// The preview window: pages, navigation and zoom; printing without a printer says so.

#include "report_test_util.h"
#include "controls/asker.h"
#include "reports/engine/preview.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinterInfo>
#include <QToolButton>

using namespace reports;
using namespace reporttest;

namespace {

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
    m.bands[2].parent = QStringLiteral("detalle");
    Report r(m);
    return r.run();
}

} // namespace

TEST(Preview, ShowsPagesAndMovesBetweenThem)
{
    Document doc = threePages();
    ASSERT_EQ(doc.pageCount(), 3);
    PreviewDialog dlg(doc, QString());
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("pagina"));
    auto *sheet = dlg.findChild<QLabel *>(QStringLiteral("hoja"));
    ASSERT_TRUE(label && sheet);
    EXPECT_EQ(label->text(), QStringLiteral("Página 1 de 3"));
    EXPECT_FALSE(sheet->pixmap().isNull());
    const int width100 = sheet->pixmap().width();
    dlg.findChild<QToolButton *>(QStringLiteral("ultima"))->click();
    EXPECT_EQ(label->text(), QStringLiteral("Página 3 de 3"));
    dlg.findChild<QToolButton *>(QStringLiteral("siguiente"))->click();
    EXPECT_EQ(dlg.currentPage(), 2);
    dlg.findChild<QToolButton *>(QStringLiteral("anterior"))->click();
    EXPECT_EQ(label->text(), QStringLiteral("Página 2 de 3"));
    dlg.findChild<QToolButton *>(QStringLiteral("primera"))->click();
    EXPECT_EQ(dlg.currentPage(), 0);
    auto *zoom = dlg.findChild<QComboBox *>(QStringLiteral("zoom"));
    zoom->setCurrentIndex(zoom->findData(200));
    EXPECT_NEAR(sheet->pixmap().width(), width100 * 2, 3);
}

TEST(Preview, PrintingWithoutAPrinterGivesAMessage)
{
    if (!QPrinterInfo::availablePrinters().isEmpty() || !QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has printers; nothing is printed by the tests";
    controls::ScriptedAsker asker;
    PreviewDialog dlg(threePages(), QStringLiteral("Listados"));
    dlg.findChild<QToolButton *>(QStringLiteral("imprimir"))->click();
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("impresora")));
}
