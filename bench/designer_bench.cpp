// Report designer benchmark (run by hand: build/bench/designer_bench).
// A layout of 2,000 elements (ten bands of 200): goal under 300 ms for each of
//   BM_LoadAndDraw: read the file and draw the page (the scene built and painted),
//   BM_SelectAllMoveUndo: select everything, move it, undo the move,
//   BM_Save: write the file.

#include "reports/designer/forms/designscene.h"
#include "reports/designer/layoutdocument.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace reports;
using namespace reports::designer;

namespace {

// Builds the benchmark layout in memory. The default model's bands are dropped and replaced by ten
// bands of 200 elements each, 2,000 in all: the first band is a page header, the last a page
// footer and the eight between are detail bands.
ReportModel bigModel()
{
    ReportModel m = LayoutDocument::newModel();
    m.bands.clear();
    for (int b = 0; b < 10; ++b) {
        Band band;
        band.name = QStringLiteral("Banda%1").arg(b);
        band.type = b == 0 ? BandType::PageHeader : b == 9 ? BandType::PageFooter : BandType::Detail;
        band.height = 40;
        for (int i = 0; i < 200; ++i) {
            Element e;
            e.name = QStringLiteral("E%1_%2").arg(b).arg(i);
            // Odd indices become fields and even indices text, so each band holds 100 of each.
            e.kind = i % 2 ? ElementKind::Field : ElementKind::Text;
            e.text = QStringLiteral("Texto %1").arg(i);
            e.field = QStringLiteral("Nombre");
            // Elements sit in a grid of ten columns 19 units apart and twenty rows 2 units apart;
            // for example, i = 57 lands at x = 7 * 19 = 133 and y = 5 * 2 = 10.
            e.x = (i % 10) * 19;
            e.y = (i / 10) * 2;
            e.width = 18;
            e.height = 2;
            e.font.size = 6;
            band.elements.append(e);
        }
        m.bands.append(band);
    }
    return m;
}

QString &layoutPath()
{
    // The directory and path are function statics, so the file is written once, on the first call,
    // and lasts until the program exits; the timed loop of BM_LoadAndDraw then only reads it.
    static QTemporaryDir dir;
    static QString path = [] {
        const QString p = dir.filePath(QStringLiteral("grande.qr2"));
        saveLayout(bigModel(), p);
        return p;
    }();
    return path;
}

void BM_LoadAndDraw(benchmark::State &state)
{
    // The image is allocated once, outside the timed loop, and each iteration paints over it.
    QImage img(800, 1100, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A new document and scene are built in each iteration, so every measured pass includes
        // loading the file and building the scene.
        LayoutDocument doc;
        doc.reset(*loadLayout(layoutPath()));
        DesignScene scene(doc);
        QPainter p(&img);
        scene.render(&p);
        p.end();
    }
}
BENCHMARK(BM_LoadAndDraw)->Unit(benchmark::kMillisecond);

void BM_SelectAllMoveUndo(benchmark::State &state)
{
    LayoutDocument doc;
    doc.reset(bigModel());
    DesignScene scene(doc);
    // All 2,000 element names are gathered before the loop, so only selection, the move and the
    // undo are timed.
    QStringList all;
    for (const Band &b : doc.model().bands)
        for (const Element &e : b.elements)
            all << e.name;
    for (auto _ : state) {
        scene.selectElements(all);
        doc.moveElements(scene.selectedElements(), 1, 1);
        // Undoing the move puts every element back, so each iteration starts from the same
        // positions.
        doc.undo();
    }
}
BENCHMARK(BM_SelectAllMoveUndo)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State &state)
{
    const ReportModel m = bigModel();
    QTemporaryDir dir;
    // Each iteration writes over the same file name, inside a directory that is removed when the
    // function returns.
    for (auto _ : state)
        saveLayout(m, dir.filePath(QStringLiteral("copia.qr2")));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // This is set before QApplication is constructed so that Qt uses the offscreen platform and
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
