// Scanning through SANE's test backend: the feeder's ten pages into one TIFF file, one page
// from the flatbed, and the message when no scanner is there.

#include "imagenes/escaner.h"
#include "imagenes/picture.h"
#include "imagenes/pictureio.h"
#include "imagenes_fixture.h"
#include "sane_fixture.h"
#include "tiff_reader.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace imagenes;
using namespace imagenes_test;

namespace {

// The source name of the test backend's feeder, used both to pick that source and to check
// esAlimentador.
const QString kFeeder = QStringLiteral("Automatic Document Feeder");

using Escaner = SaneTest;

// With the SaneTest fixture, exactly one device, test:0, is listed, and opcionesDe fills its
// sources, modes, a resolution of 25 and a non-empty list of resolutions.
TEST_F(Escaner, TheTestDeviceIsListedWithItsChoices)
{
    QString error;
    const auto list = dispositivos(&error);
    ASSERT_EQ(list.size(), 1) << error.toStdString();
    EXPECT_EQ(list[0].nombre, QStringLiteral("test:0"));
    OpcionesDispositivo o;
    ASSERT_TRUE(opcionesDe(QStringLiteral("test:0"), &o, &error)) << error.toStdString();
    EXPECT_TRUE(o.origenes.contains(kFeeder));
    EXPECT_TRUE(o.origenes.contains(QStringLiteral("Flatbed")));
    EXPECT_TRUE(o.modos.contains(QStringLiteral("Gray")));
    EXPECT_TRUE(o.modos.contains(QStringLiteral("Color")));
    EXPECT_EQ(o.resolucion, 25);
    EXPECT_FALSE(o.resoluciones.isEmpty());

    // esAlimentador judges only the source name: both feeder names count, Flatbed does not.
    EXPECT_TRUE(esAlimentador(kFeeder));
    EXPECT_TRUE(esAlimentador(QStringLiteral("ADF Duplex")));
    EXPECT_FALSE(esAlimentador(QStringLiteral("Flatbed")));
}

// escaneaFuera scans away from the calling thread, yet each page must reach the callback on the
// caller's thread; onCaller turns false for good as soon as one page arrives elsewhere.
TEST_F(Escaner, TheFeedersTenPagesGoIntoOneTiffFileOffTheCallersThread)
{
    const QString path = dir_.filePath(QStringLiteral("varias.tif"));
    QList<QImage> shown;
    const auto caller = QThread::currentThread();
    bool onCaller = true;
    // The options are device, source, mode and resolution; the empty mode and the 0 resolution are
    // passed as they are.
    const ResultadoEscaneo r = escaneaFuera({QStringLiteral("test:0"), kFeeder, QString(), 0}, path,
                                            [&](const QImage &page) {
                                                onCaller = onCaller && QThread::currentThread() == caller;
                                                shown << page;
                                            });
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.paginas, 10);
    EXPECT_EQ(shown.size(), 10);
    EXPECT_TRUE(onCaller) << "pages are shown on the window's thread";
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(formatoDe(shown[0]), Formato::BlancoNegro);
    EXPECT_EQ(shown[0].pixel(0, 0), qRgb(0, 0, 0)) << "the solid black test page is black";
    EXPECT_EQ(shown[0].dotsPerMeterX(), 984); // 25 dpi

    // tiff_test::paginas reads each page's header back; all ten pages must be 1-bit, Group 4, and
    // the same size as the first page shown.
    const auto pages = tiff_test::paginas(path);
    ASSERT_EQ(pages.size(), 10);
    for (const auto &p : pages) {
        EXPECT_EQ(p.compresion, 4) << "black and white pages are CCITT Group 4";
        EXPECT_EQ(p.bits, 1);
        EXPECT_EQ(p.ancho, shown[0].width());
        EXPECT_EQ(p.alto, shown[0].height());
    }
    EXPECT_EQ(colores(leePagina(path, 0, nullptr)), colores(shown[0]));
}

// escanea calls back on the calling thread, and the callback's return value decides whether to go
// on; returning true every time leaves the flatbed's single page.
TEST_F(Escaner, AFlatbedGivesOnePageAndColourPagesAreTrueColour)
{
    int pages = 0;
    QImage last;
    ResultadoEscaneo r = escanea({QStringLiteral("test:0"), QStringLiteral("Flatbed"), QStringLiteral("Color"), 0},
                                 [&](const QImage &page) {
                                     ++pages;
                                     last = page;
                                     return true;
                                 });
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.paginas, 1);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(formatoDe(last), Formato::ColorVerdadero);

    configura(true, 8, "Color pattern");
    const QString path = dir_.filePath(QStringLiteral("color.tif"));
    // With no device named, the scan still gives one page.
    r = escaneaFuera({QString(), QStringLiteral("Flatbed"), QStringLiteral("Color"), 0}, path, [](const QImage &) {});
    EXPECT_EQ(r.paginas, 1) << r.error.toStdString();
    const auto tiff = tiff_test::paginas(path);
    ASSERT_EQ(tiff.size(), 1);
    EXPECT_EQ(tiff[0].compresion, 7) << "true colour pages are JPEG";

    // The same path is written again, and the first page read back is now the grey one.
    r = escaneaFuera({QString(), QStringLiteral("Flatbed"), QStringLiteral("Gray"), 0}, path, [](const QImage &) {});
    EXPECT_EQ(r.paginas, 1);
    EXPECT_EQ(tiff_test::paginas(path)[0].compresion, 32773) << "grey pages are PackBits";
    EXPECT_EQ(tiff_test::paginas(path)[0].bits, 8);
}

TEST_F(Escaner, NoDeviceGivesItsMessageAndNoFile)
{
    // With no device configured, dispositivos and escaneaFuera give the same message, the callback
    // must never run, and no file is created.
    configura(false);
    QString error;
    EXPECT_TRUE(dispositivos(&error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("No dispone de ningún escaner o dispositivo conectado"));
    const QString path = dir_.filePath(QStringLiteral("nada.tif"));
    const ResultadoEscaneo r = escaneaFuera({}, path, [](const QImage &) { FAIL() << "no page"; });
    EXPECT_EQ(r.paginas, 0);
    EXPECT_EQ(r.error, QStringLiteral("No dispone de ningún escaner o dispositivo conectado"));
    EXPECT_FALSE(QFile::exists(path));

    configura(true);
    // An unknown device name fails at open, and the message names that device.
    const ResultadoEscaneo wrong = escanea({QStringLiteral("test:7"), {}, {}, 0}, [](const QImage &) { return true; });
    EXPECT_EQ(wrong.paginas, 0);
    EXPECT_TRUE(wrong.error.startsWith(QStringLiteral("No se puede abrir el escáner test:7"))) << wrong.error.toStdString();
}

TEST_F(Escaner, StoppingAfterAPageEndsTheFeederRun)
{
    int pages = 0;
    // Returning false from the callback after the third page stops the feeder; r.paginas counts
    // only the three pages delivered, and no error is set.
    const ResultadoEscaneo r = escanea({QStringLiteral("test:0"), kFeeder, {}, 0}, [&](const QImage &) {
        ++pages;
        return pages < 3;
    });
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(r.paginas, 3);
    EXPECT_TRUE(r.error.isEmpty());
}

} // namespace
