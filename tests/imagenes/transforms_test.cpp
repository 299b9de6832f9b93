// The picture transforms: exact moves checked pixel by pixel in every working format, the
// rest by their properties.

#include "imagenes/transforms.h"
#include "imagenes_fixture.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace imagenes;
using namespace imagenes_test;

namespace {

// The same 3 x 2 picture
//   0 1 2
//   3 4 5
// as indices, as true colour (colour i of the table) and as black and white (odd = white).
QImage enFormato(const QImage &indexed, int kind)
{
    if (kind == 0)
        return indexed;
    if (kind == 1)
        return aColorVerdadero(indexed);
    // Any kind other than 0 or 1 falls through to the black and white version.
    QImage mono(indexed.size(), QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            mono.setPixel(x, y, indexed.pixelIndex(x, y) % 2);
    return mono;
}

TEST(Transforms, QuarterTurnsAndFlipsMoveEveryPixelExactlyInEveryFormat)
{
    const QImage base = indexada(3, 2, {0, 1, 2, 3, 4, 5});
    struct Case {
        const char *name;
        QImage (*transform)(const QImage &);
        int w, h;
        QList<int> expected;
    };
    // Each expected list gives, in row-major order of the output, the source index that lands
    // there. For example, rota90 makes a 2 x 3 picture whose top row is 3, 0, the left column read
    // bottom-up, so the turn is clockwise.
    const Case cases[] = {
        {"90", rota90, 2, 3, {3, 0, 4, 1, 5, 2}},
        {"180", rota180, 3, 2, {5, 4, 3, 2, 1, 0}},
        {"270", rota270, 2, 3, {2, 5, 1, 4, 0, 3}},
        {"horizontal", volteaHorizontal, 3, 2, {2, 1, 0, 5, 4, 3}},
        {"vertical", volteaVertical, 3, 2, {3, 4, 5, 0, 1, 2}},
    };
    for (int kind = 0; kind < 3; ++kind) {
        const QImage src = enFormato(base, kind);
        for (const Case &c : cases) {
            const QImage out = c.transform(src);
            ASSERT_EQ(out.size(), QSize(c.w, c.h)) << c.name << " kind " << kind;
            EXPECT_EQ(out.format(), src.format()) << c.name << " kind " << kind;
            EXPECT_EQ(formatoDe(out), formatoDe(src)) << c.name << " kind " << kind;
            QList<QRgb> expected;
            for (int i : c.expected)
                expected << enFormato(base, kind).pixel(i % 3, i / 3);
            EXPECT_EQ(colores(out), expected) << c.name << " kind " << kind;
        }
        // Four quarter turns must give back the original pixels.
        EXPECT_EQ(colores(rota90(rota90(rota90(rota90(src))))), colores(src)) << kind;
    }
}

TEST(Transforms, QuarterTurnsSwapTheResolution)
{
    QImage src = degradado(4, 2);
    src.setDotsPerMeterX(4000);
    src.setDotsPerMeterY(2000);
    // A quarter turn swaps the axes, so 4000 by 2000 dots per metre becomes 2000 by 4000.
    const QImage out = rota90(src);
    EXPECT_EQ(out.dotsPerMeterX(), 2000);
    EXPECT_EQ(out.dotsPerMeterY(), 4000);
}

TEST(Transforms, FreeRotationAgreesWithQuarterTurnsAndGrowsToHoldTheTurnedPicture)
{
    const QImage src = degradado(5, 3);
    // Angles are taken modulo a full turn: -90 acts as 270, 450 as 90 and 360 as no turn. At each
    // multiple of 90 the free rotation must equal the exact turn, pixel for pixel.
    EXPECT_EQ(rotaLibre(src, 90), rota90(src));
    EXPECT_EQ(rotaLibre(src, -90), rota270(src));
    EXPECT_EQ(rotaLibre(src, 450), rota90(src));
    EXPECT_EQ(rotaLibre(src, 180), rota180(src));
    EXPECT_EQ(rotaLibre(src, 360), src);

    const QImage square = lisa(10, 10, qRgb(255, 0, 0));
    const QImage turned = rotaLibre(square, 45);
    // The turned size is rounded up to the whole pixel above.
    EXPECT_EQ(turned.size(), QSize(15, 15)); // 10 * sqrt(2) = 14.14
    EXPECT_EQ(turned.pixel(0, 0), qRgb(255, 255, 255)) << "corners are filled with white";
    // The centre still holds the picture's own colour.
    EXPECT_EQ(turned.pixel(7, 7), qRgb(255, 0, 0));

    // clockwise: a mark at the top right goes to the right (and down) after a small turn
    QImage mark = lisa(21, 21, qRgb(255, 255, 255));
    mark.setPixel(15, 2, qRgb(0, 0, 0));
    const QImage small = rotaLibre(mark, 10);
    // -1 marks that no black pixel has been seen. Positions are stored relative to the centre of
    // the turned picture.
    int foundX = -1, foundY = -1;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            if (small.pixel(x, y) == qRgb(0, 0, 0)) {
                foundX = x - small.width() / 2;
                foundY = y - small.height() / 2;
            }
    ASSERT_GE(foundX, -100) << "the mark survives";
    // In the 21 x 21 picture, whose centre is 10, the mark sits at (5, -8) from the centre. A
    // small clockwise turn must move it right and down: x > 5 and y > -8.
    EXPECT_GT(foundX, 15 - 10);
    EXPECT_GT(foundY, 2 - 10);

    const QImage indexed = indexada(3, 2, {0, 1, 2, 3, 4, 5}, 16, true);
    const QImage turnedIndexed = rotaLibre(indexed, 30);
    // An indexed picture stays indexed after a free turn. The new corners take a table entry
    // rather than a true colour.
    EXPECT_EQ(turnedIndexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(turnedIndexed.pixelIndex(0, 0), 15) << "the lightest entry fills the corners";
}

TEST(Transforms, NegativeInvertsEveryColourExactlyAndTwiceGivesThePictureBack)
{
    QImage rgb(2, 1, QImage::Format_ARGB32);
    rgb.setPixel(0, 0, qRgba(10, 20, 30, 200));
    rgb.setPixel(1, 0, qRgba(255, 0, 128, 255));
    const QImage n = negativo(rgb);
    // Each channel becomes 255 minus itself while alpha stays. So 10, 20, 30 at alpha 200 becomes
    // 245, 235, 225 at alpha 200, and 128 becomes 127.
    EXPECT_EQ(n.pixel(0, 0), qRgba(245, 235, 225, 200));
    EXPECT_EQ(n.pixel(1, 0), qRgba(0, 255, 127, 255));

    const QImage indexed = indexada(3, 2, {0, 1, 2, 3, 4, 5});
    const QImage ni = negativo(indexed);
    EXPECT_EQ(ni.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indices(ni), indices(indexed)) << "the indices stay, the table turns";
    for (int i = 0; i < indexed.colorCount(); ++i) {
        const QRgb c = indexed.color(i);
        EXPECT_EQ(ni.color(i), qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c))) << i;
    }
    const QImage mono = enFormato(indexed, 2);
    EXPECT_EQ(colores(negativo(negativo(mono))), colores(mono));
    // Pixel (0, 0) has index 0, which is black in the mono table, so its negative is white.
    EXPECT_EQ(negativo(mono).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(colores(negativo(negativo(degradado(7, 5)))), colores(degradado(7, 5)));
}

TEST(Transforms, CropCutsTheMarginsAndRefusesOnesOutsideThePicture)
{
    const QImage src = indexada(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    struct Case {
        Margenes m;
        bool ok;
    };
    // Margins are given as left, top, right, bottom on a 4 x 3 picture. Cuts must be non-negative
    // and leave at least one column and one row: {3, 2, 0, 0} leaves 1 x 1, while {2, 0, 2, 0} and
    // {0, 1, 0, 2} leave nothing.
    const Case cases[] = {
        {{0, 0, 0, 0}, true},  {{1, 1, 1, 1}, true},   {{3, 2, 0, 0}, true},  {{0, 0, 3, 2}, true},
        {{2, 0, 2, 0}, false}, {{0, 3, 0, 0}, false},  {{-1, 0, 0, 0}, false}, {{0, 0, 0, -2}, false},
        {{4, 0, 0, 0}, false}, {{0, 1, 0, 2}, false},
    };
    for (const Case &c : cases) {
        const auto message = compruebaRecorte(src, c.m);
        EXPECT_EQ(!message.has_value(), c.ok) << c.m.izquierda << "," << c.m.arriba << "," << c.m.derecha << ","
                                              << c.m.abajo;
        if (message)
            EXPECT_TRUE(message->startsWith(QStringLiteral("El recorte debe quedar dentro de la imagen")));
    }
    // Cutting one column from each side and one row from the top leaves columns 1 to 2 and rows 1
    // to 2, that is indices 5, 6, 9 and 10. The colour table is kept.
    const QImage out = recorta(src, {1, 1, 1, 0});
    EXPECT_EQ(out.size(), QSize(2, 2));
    EXPECT_EQ(indices(out), (QList<int>{5, 6, 9, 10}));
    EXPECT_EQ(out.colorTable(), src.colorTable());
}

TEST(Transforms, FiltersKeepAnEvenPictureAndActOnEdges)
{
    const QImage even = lisa(6, 5, qRgb(90, 120, 200));
    for (auto filter : {&enfoca, &suaviza, &relieve}) {
        // The empty second argument is the progress callback. An even picture has no edges for any
        // filter to act on.
        const QImage out = (*filter)(even, {});
        EXPECT_EQ(colores(out), colores(even));
    }
    for (QRgb c : colores(detectaBordes(even)))
        EXPECT_EQ(c, qRgb(0, 0, 0)) << "no edge in an even picture";

    // a single bright dot: smoothing spreads it, sharpening and edge detection keep it bright
    QImage dot = lisa(5, 5, qRgb(0, 0, 0));
    dot.setPixel(2, 2, qRgb(160, 160, 160));
    const QImage smooth = suaviza(dot);
    EXPECT_LT(qRed(smooth.pixel(2, 2)), 160);
    EXPECT_GT(qRed(smooth.pixel(1, 2)), 0);
    EXPECT_EQ(qRed(smooth.pixel(0, 0)), 0);
    // Sharpening pushes the 160 dot up to 255 and clamps its dark neighbours at 0.
    EXPECT_EQ(qRed(enfoca(dot).pixel(2, 2)), 255);
    EXPECT_EQ(qRed(enfoca(dot).pixel(1, 2)), 0);
    EXPECT_GT(qRed(detectaBordes(dot).pixel(2, 2)), 0);

    // a grey picture comes out in true colour, every pixel still grey
    const QImage grey = indexada(3, 2, {0, 5, 10, 15, 3, 7}, 16, true);
    // A sixteen-grey indexed picture goes through the filter in true colour and stays that way,
    // but each pixel keeps equal channels.
    const QImage out = suaviza(grey);
    EXPECT_EQ(formatoDe(out), Formato::ColorVerdadero);
    for (QRgb c : colores(out))
        EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));

    int progress = -1;
    // The last progress value reported is 100.
    enfoca(even, [&](int p) { progress = p; });
    EXPECT_EQ(progress, 100);
}

TEST(Transforms, BrightnessContrastAndGammaWorkOnLevelsAndKeepTheFormat)
{
    const QImage grey = lisa(1, 1, qRgb(100, 3, 250));
    // Level 3 adds 8 to each channel and level -3 subtracts 8, with results clamped to 0..255. So
    // 250 becomes 255 and 3 becomes 0.
    EXPECT_EQ(brillo(grey, 3).pixel(0, 0), qRgb(108, 11, 255));
    EXPECT_EQ(brillo(grey, -3).pixel(0, 0), qRgb(92, 0, 242));

    // Raising contrast pushes channels away from the middle and lowering it pulls them towards it.
    // Blue at 128 stays put.
    const QImage up = contraste(lisa(1, 2, qRgb(200, 50, 128)), true);
    EXPECT_GT(qRed(up.pixel(0, 0)), 200);
    EXPECT_LT(qGreen(up.pixel(0, 0)), 50);
    const QImage down = contraste(lisa(1, 1, qRgb(200, 50, 128)), false);
    EXPECT_LT(qRed(down.pixel(0, 0)), 200);
    EXPECT_GT(qGreen(down.pixel(0, 0)), 50);
    EXPECT_EQ(qBlue(down.pixel(0, 0)), 128);

    const QImage mid = lisa(1, 1, qRgb(0, 128, 255));
    // Gamma 1 leaves the pixel unchanged. Above 1 the middle level brightens and below 1 it
    // darkens, while 0 and 255 stay fixed.
    EXPECT_EQ(gamma(mid, 1.0).pixel(0, 0), mid.pixel(0, 0));
    EXPECT_GT(qGreen(gamma(mid, 2.2).pixel(0, 0)), 128);
    EXPECT_LT(qGreen(gamma(mid, 0.5).pixel(0, 0)), 128);
    EXPECT_EQ(qRed(gamma(mid, 2.2).pixel(0, 0)), 0);
    EXPECT_EQ(qBlue(gamma(mid, 0.5).pixel(0, 0)), 255);

    const QImage indexed = indexada(3, 2, {0, 1, 2, 3, 4, 5}, 256, true);
    // On an indexed picture the adjustments change only the colour table, so the format and every
    // index stay the same.
    for (const QImage &out : {brillo(indexed, 3), contraste(indexed, true), gamma(indexed, 3.0)}) {
        EXPECT_EQ(out.format(), QImage::Format_Indexed8);
        EXPECT_EQ(indices(out), indices(indexed));
    }
}

TEST(Transforms, GammaAndTypedNumbersAreCheckedBeforeUse)
{
    struct Case {
        double value;
        bool ok;
    };
    // Gamma must lie between 0.1 and 7.0, both ends included. Zero and negative values are
    // refused.
    for (const Case &c : {Case{0.05, false}, Case{0.1, true}, Case{1.0, true}, Case{7.0, true}, Case{7.01, false},
                          Case{-1, false}, Case{0.0, false}})
        EXPECT_EQ(!compruebaGamma(c.value).has_value(), c.ok) << c.value;
    EXPECT_EQ(compruebaGamma(8), std::optional<QString>(QStringLiteral("El valor gamma debe estar entre 0,1 y 7,0")));

    // leeDecimal accepts a comma or a dot as the separator and ignores surrounding spaces. It
    // refuses empty text, a second separator, trailing characters and nan or inf.
    EXPECT_EQ(leeDecimal(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(leeDecimal(QStringLiteral(" 2.25 ")), 2.25);
    EXPECT_EQ(leeDecimal(QStringLiteral("45")), 45.0);
    EXPECT_EQ(leeDecimal(QStringLiteral("-30,5")), -30.5);
    for (const char *bad : {"", "abc", "1,5,0", "1.5.0", "2x", "nan", "inf", "-inf"})
        EXPECT_FALSE(leeDecimal(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(leeEntero(QStringLiteral(" 12 ")), 12);
    // leeEntero refuses a decimal value.
    EXPECT_FALSE(leeEntero(QStringLiteral("1,5")).has_value());
    EXPECT_EQ(noEsNumero(QStringLiteral("abc")), QStringLiteral("'abc' no es un valor numérico válido"));
}

TEST(Transforms, GreyConversionUsesTheLuminance)
{
    QImage src(3, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(0, 255, 0));
    src.setPixel(2, 0, qRgb(10, 10, 10));
    const QImage out = aGris(src);
    EXPECT_EQ(formatoDe(out), Formato::Gris256);
    // The grey levels follow luminance weights: pure red gives 76 and pure green 150, the 0.299
    // and 0.587 weights applied to 255. An existing grey of 10 stays 10.
    EXPECT_EQ(indices(out), (QList<int>{76, 150, 10}));
}

TEST(Transforms, FormatConversionGivesTheAskedFormat)
{
    const QImage src = degradado(24, 16);
    const Formato all[] = {Formato::BlancoNegro, Formato::Gris16,   Formato::Gris256,
                           Formato::Color16,     Formato::Color256, Formato::ColorVerdadero};
    // Every format is tried with each combination of quantizing and dithering, and the size must
    // never change.
    for (Formato f : all)
        for (bool quantize : {false, true})
            for (bool dither : {false, true}) {
                const QImage out = convierte(src, f, quantize, dither);
                EXPECT_EQ(out.size(), src.size());
                EXPECT_EQ(formatoDe(out), f) << int(f) << quantize << dither;
            }
    // black and white: only pure black and white; a middle grey dithers to about half of each
    const QImage bw = convierte(lisa(20, 20, qRgb(128, 128, 128)), Formato::BlancoNegro, false, true);
    int white = 0;
    for (QRgb c : colores(bw)) {
        EXPECT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
        white += c == qRgb(255, 255, 255);
    }
    // Out of 400 pixels, between 150 and 250 must come out white, about half.
    EXPECT_GT(white, 150);
    EXPECT_LT(white, 250);
    // Without dithering, 100 lies below the middle and becomes black.
    const QImage plain = convierte(lisa(20, 20, qRgb(100, 100, 100)), Formato::BlancoNegro, false, false);
    for (QRgb c : colores(plain))
        EXPECT_EQ(c, qRgb(0, 0, 0)) << "without dithering a dark grey is black";
    // 16 shades: every level a multiple of 17
    for (QRgb c : colores(convierte(src, Formato::Gris16, false, true)))
        EXPECT_EQ(qRed(c) % 17, 0);
}

TEST(Transforms, QuantizingKeepsAFewColoursExactly)
{
    // With five colours laid in a repeating pattern, both palettes have room for every colour, so
    // quantizing must keep them exactly.
    const QRgb five[] = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200), qRgb(33, 66, 99), qRgb(1, 2, 3)};
    QImage src(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            src.setPixel(x, y, five[(x + y * 3) % 5]);
    for (Formato f : {Formato::Color16, Formato::Color256}) {
        const QImage out = convierte(src, f, true, true);
        EXPECT_EQ(colores(out), colores(src)) << int(f);
    }
    // many colours into 16: every pixel takes a colour near its own
    const QImage many = degradado(32, 32);
    const QImage out = convierte(many, Formato::Color16, true, false);
    EXPECT_EQ(out.colorCount(), 16);
    const QList<QRgb> a = colores(many), b = colores(out);
    double error = 0;
    for (int i = 0; i < a.size(); ++i)
        error += std::abs(qRed(a[i]) - qRed(b[i])) + std::abs(qGreen(a[i]) - qGreen(b[i])) +
                 std::abs(qBlue(a[i]) - qBlue(b[i]));
    // The mean of the summed channel differences per pixel must stay below 90.
    EXPECT_LT(error / a.size(), 90.0) << "median cut follows the picture's colours";
    // Without quantizing, sixteen colours come from a fixed palette whose red levels are multiples
    // of 64 or 255.
    const QImage fixed = convierte(many, Formato::Color16, false, false);
    for (QRgb c : colores(fixed))
        EXPECT_TRUE(qRed(c) % 64 == 0 || qRed(c) == 255) << "the fixed palette of 16 colours";
}

TEST(Transforms, ResizeByNearestNeighbourKeepsTheFormatAndFiltersKeepAnEvenPicture)
{
    const QImage src = indexada(2, 2, {0, 1, 2, 3});
    const QImage big = redimensiona(src, 4, 4);
    EXPECT_EQ(big.format(), QImage::Format_Indexed8);
    // Nearest neighbour turns each source pixel into a 2 x 2 block. Shrinking back gives the
    // source exactly.
    EXPECT_EQ(indices(big), (QList<int>{0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3}));
    EXPECT_EQ(indices(redimensiona(big, 2, 2)), indices(src));
    EXPECT_EQ(redimensiona(src, 7, 1).size(), QSize(7, 1));

    EXPECT_FALSE(compruebaTamano(1, 1).has_value());
    // Sizes with a zero or negative side are refused.
    EXPECT_TRUE(compruebaTamano(0, 5).has_value());
    EXPECT_TRUE(compruebaTamano(5, -1).has_value());

    const QImage even = lisa(9, 7, qRgb(40, 130, 220));
    const Filtro filters[] = {Filtro::Triangulo, Filtro::Hermite,  Filtro::Campana,
                              Filtro::BSpline,   Filtro::Lanczos3, Filtro::Mitchell};
    EXPECT_EQ(nombresFiltros().size(), 6);
    // Every filter must keep an even colour for every target size: wider, taller, 1 x 1 and the
    // same size.
    for (Filtro f : filters)
        for (QSize size : {QSize(20, 3), QSize(2, 30), QSize(1, 1), QSize(9, 7)}) {
            const QImage out = redimensionaFiltrado(even, size.width(), size.height(), f, Formato::ColorVerdadero);
            ASSERT_EQ(out.size(), size) << int(f);
            for (QRgb c : colores(out))
                ASSERT_EQ(c, qRgb(40, 130, 220)) << int(f) << " " << size.width() << "x" << size.height();
        }
    // The filtered result comes out in the asked format, here 256 greys.
    const QImage toGrey = redimensionaFiltrado(degradado(8, 8), 4, 4, Filtro::Mitchell, Formato::Gris256);
    EXPECT_EQ(formatoDe(toGrey), Formato::Gris256);
    // a step is softened by the filter: the middle of the result lies between the two sides
    QImage step = lisa(4, 1, qRgb(0, 0, 0));
    step.setPixel(2, 0, qRgb(255, 255, 255));
    step.setPixel(3, 0, qRgb(255, 255, 255));
    // The 4-pixel step, black then white, is stretched to 8 pixels. The ends stay pure and the
    // pixels around the step take levels in between.
    const QImage soft = redimensionaFiltrado(step, 8, 1, Filtro::Triangulo, Formato::ColorVerdadero);
    EXPECT_EQ(qRed(soft.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(soft.pixel(7, 0)), 255);
    EXPECT_GT(qRed(soft.pixel(4, 0)), 0);
    EXPECT_LT(qRed(soft.pixel(3, 0)), 255);
}

TEST(PictureFormats, FormatsReadFromTheColourTable)
{
    // A grey table of 16 or 256 entries gives the grey formats. A colour table gives Color16 at 16
    // entries and Color256 at 200.
    EXPECT_EQ(formatoDe(indexada(1, 1, {0}, 16, true)), Formato::Gris16);
    EXPECT_EQ(formatoDe(indexada(1, 1, {0}, 256, true)), Formato::Gris256);
    EXPECT_EQ(formatoDe(indexada(1, 1, {0}, 16)), Formato::Color16);
    EXPECT_EQ(formatoDe(indexada(1, 1, {0}, 200)), Formato::Color256);
    EXPECT_EQ(formatoDe(QImage(2, 2, QImage::Format_Mono)), Formato::BlancoNegro);
    EXPECT_EQ(formatoDe(QImage(2, 2, QImage::Format_RGB32)), Formato::ColorVerdadero);
    QImage g(2, 1, QImage::Format_Grayscale8);
    g.scanLine(0)[0] = 7;
    g.scanLine(0)[1] = 200;
    // An 8-bit grey image becomes Indexed8 with each index equal to its grey level. A 24-bit RGB
    // image becomes RGB32.
    const QImage n = normaliza(g);
    EXPECT_EQ(n.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indices(n), (QList<int>{7, 200}));
    EXPECT_EQ(formatoDe(n), Formato::Gris256);
    EXPECT_EQ(normaliza(QImage(2, 2, QImage::Format_RGB888)).format(), QImage::Format_RGB32);
    EXPECT_EQ(nombreFormato(Formato::Gris16), QStringLiteral("16 tonalidades de grises"));
}

} // namespace
