// TIFF pages written with libtiff, read back with libtiff: the compression by format, the
// pages, and no truncated file when writing fails.

#include "imagenes/pictureio.h"
#include "imagenes/tiffpages.h"
#include "imagenes/transforms.h"
#include "imagenes_fixture.h"
#include "tiff_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace imagenes;
using namespace imagenes_test;

namespace {

TEST(Tiff, CompressionFollowsTheFormatAndPagesReadBackAsWritten)
{
    // Black and white is expected to map to 4 and true colour to 7. The four indexed formats all
    // share 32773, so compression depends only on the format.
    EXPECT_EQ(compresionTiff(Formato::BlancoNegro), 4);
    EXPECT_EQ(compresionTiff(Formato::ColorVerdadero), 7);
    for (Formato f : {Formato::Gris16, Formato::Gris256, Formato::Color16, Formato::Color256})
        EXPECT_EQ(compresionTiff(f), 32773);

    QTemporaryDir dir;
    const QImage src = degradado(19, 11);
    const Formato all[] = {Formato::BlancoNegro, Formato::Gris16,   Formato::Gris256,
                           Formato::Color16,     Formato::Color256, Formato::ColorVerdadero};
    for (Formato f : all) {
        const QImage page = convierte(src, f, true, true);
        // The file is named after the format's enum value, so each format writes and reads its own
        // file.
        const QString path = dir.filePath(QStringLiteral("p%1.tif").arg(int(f)));
        QString error;
        ASSERT_TRUE(guardaTiff(page, path, &error)) << error.toStdString();
        const auto pages = tiff_test::paginas(path);
        ASSERT_EQ(pages.size(), 1) << int(f);
        EXPECT_EQ(pages[0].compresion, compresionTiff(f)) << int(f);
        EXPECT_EQ(pages[0].ancho, 19);
        EXPECT_EQ(pages[0].alto, 11);
        // The expected depth is 1 bit for black and white, 4 for the two sixteen-entry formats and
        // 8 for the rest, true colour included.
        EXPECT_EQ(pages[0].bits, f == Formato::BlancoNegro ? 1 : f == Formato::Gris16 || f == Formato::Color16 ? 4 : 8)
            << int(f);

        const QImage back = leePagina(path, 0, &error);
        ASSERT_FALSE(back.isNull()) << error.toStdString();
        // True colour is the one lossy case, so only the green channel is compared, within 40 per
        // pixel. Every other format must read back exactly.
        if (f == Formato::ColorVerdadero) { // JPEG: close, not exact
            const QList<QRgb> a = colores(page), b = colores(back);
            for (int i = 0; i < a.size(); ++i)
                ASSERT_LT(std::abs(qGreen(a[i]) - qGreen(b[i])), 40) << i;
        } else {
            EXPECT_EQ(colores(back), colores(page)) << int(f);
        }
    }
}

TEST(Tiff, BlackStaysBlackWhicheverWayTheTableRuns)
{
    QTemporaryDir dir;
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // 1 = black
    mono.fill(0);
    mono.setPixel(0, 0, 1);
    mono.setPixel(8, 1, 1);
    QImage inverted = mono.copy();
    // Swapping the table and inverting every bit keeps each pixel's visible colour. The file
    // writer therefore sees the same picture with its table running either way, and the assertion
    // below checks this first.
    inverted.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    inverted.invertPixels();
    ASSERT_EQ(colores(inverted), colores(mono));
    // Both versions are saved to the same path, the second overwriting the first. Each must read
    // back as the original mono picture, so black has to stay black whichever index holds it.
    for (const QImage &image : {mono, inverted}) {
        const QString path = dir.filePath(QStringLiteral("bw.tif"));
        ASSERT_TRUE(guardaTiff(image, path, nullptr));
        EXPECT_EQ(colores(leePagina(path, 0, nullptr)), colores(mono));
    }
}

TEST(Tiff, PagesAreAppendedAndTheFileAppearsOnlyWhenClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("varias.tif"));
    {
        // Each anade adds one page. Here the pages are black and white, true colour and grey, so
        // one file holds three different formats.
        EscritorTiff w(path);
        const QImage bw = convierte(degradado(16, 8), Formato::BlancoNegro, false, false);
        ASSERT_TRUE(w.anade(bw));
        ASSERT_TRUE(w.anade(degradado(5, 4)));
        ASSERT_TRUE(w.anade(aGris(degradado(6, 6))));
        EXPECT_FALSE(QFile::exists(path)) << "the pages go to a hidden file until the end";
        EXPECT_EQ(w.paginas(), 3);
        ASSERT_TRUE(w.cierra()) << w.error().toStdString();
    }
    const auto pages = tiff_test::paginas(path);
    ASSERT_EQ(pages.size(), 3);
    // Each page keeps the compression of its own format: 4 for black and white, 7 for true colour
    // and 32773 for the grey page.
    EXPECT_EQ(pages[0].compresion, 4);
    EXPECT_EQ(pages[1].compresion, 7);
    EXPECT_EQ(pages[2].compresion, 32773);
    EXPECT_EQ(pages[1].ancho, 5);
    EXPECT_EQ(cuentaPaginas(path, nullptr), 3);
    EXPECT_EQ(leePagina(path, 2, nullptr).size(), QSize(6, 6));
    // Listing hidden files as well shows that only the finished file is left, with no working file
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("varias.tif")});
}

TEST(Tiff, AnUnfinishedOrFailedWriteLeavesTheOldFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("antigua.tif"));
    ASSERT_TRUE(guardaTiff(degradado(3, 3), path, nullptr));
    // The old file's bytes are kept so they can be compared after the interrupted write.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        // The writer is destroyed without cierra. Its page must be discarded, the old file must
        // stay byte for byte as it was, and no working file may remain in the folder.
        EscritorTiff w(path);
        ASSERT_TRUE(w.anade(degradado(8, 8)));
        // not closed: thrown away
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A writer that never received a page fails to close and creates no file at all.
    EscritorTiff none(dir.filePath(QStringLiteral("vacia.tif")));
    EXPECT_FALSE(none.cierra());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("vacia.tif"))));

    QString error;
    // The missing folder "no" makes creation fail. The error text must start with the creation
    // message.
    EXPECT_FALSE(guardaTiff(degradado(3, 3), dir.filePath(QStringLiteral("no/existe.tif")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede crear el archivo"))) << error.toStdString();
}

TEST(PictureFiles, SavingPicksTheFormatByExtensionAndRefusesOthers)
{
    QTemporaryDir dir;
    const QImage src = indexada(3, 2, {0, 1, 2, 3, 4, 5});
    // The upper-case "a.TIFF" checks that the extension is matched without regard to case.
    for (const char *name : {"a.png", "a.bmp", "a.tif", "a.TIFF"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(guardaImagen(src, path, &error)) << name << error.toStdString();
        EXPECT_EQ(colores(leePagina(path, 0, nullptr)), colores(src)) << name;
    }
    // JPEG is lossy, so the test only checks that saving succeeds and does not compare colours.
    EXPECT_TRUE(guardaImagen(degradado(4, 4), dir.filePath(QStringLiteral("a.jpg")), nullptr));
    QString error;
    // An unknown extension is refused before anything is written, and the error names it as not
    // writable.
    EXPECT_FALSE(guardaImagen(src, dir.filePath(QStringLiteral("a.xyz")), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.xyz"))));
    EXPECT_TRUE(error.contains(QStringLiteral("no se puede escribir"))) << error.toStdString();

    EXPECT_TRUE(filtroGuardar().contains(QStringLiteral("Bitmap file (*.bmp *.dib)")));
    EXPECT_TRUE(filtroGuardar().contains(QStringLiteral("TIFF (*.tif *.tiff)")));
    // The open filter starts with an entry covering every readable type. It lists GIF and icons
    // but neither metafile type. The save filter leaves out GIF.
    EXPECT_TRUE(filtroAbrir().startsWith(QStringLiteral("Todas las imágenes (")));
    EXPECT_TRUE(filtroAbrir().contains(QStringLiteral("Windows icon (*.ico)")));
    EXPECT_TRUE(filtroAbrir().contains(QStringLiteral("GIF (*.gif)")));
    EXPECT_FALSE(filtroAbrir().contains(QStringLiteral("wmf"), Qt::CaseInsensitive));
    EXPECT_FALSE(filtroAbrir().contains(QStringLiteral("emf"), Qt::CaseInsensitive));
    EXPECT_FALSE(filtroGuardar().contains(QStringLiteral("GIF"))) << "GIF cannot be written";

    // esImagen is true only for a readable picture. It is false for a text file, a missing file
    // and a folder.
    EXPECT_TRUE(esImagen(dir.filePath(QStringLiteral("a.png"))));
    QFile text(dir.filePath(QStringLiteral("nota.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hola");
    text.close();
    EXPECT_FALSE(esImagen(text.fileName()));
    EXPECT_FALSE(esImagen(dir.filePath(QStringLiteral("falta.png"))));
    EXPECT_FALSE(esImagen(dir.path()));
}

} // namespace
