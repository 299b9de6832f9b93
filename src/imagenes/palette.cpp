// Format conversion: palettes (fixed ones and the median cut of a picture's own colours),
// nearest-colour mapping and Floyd-Steinberg error spreading.

#include "transforms.h"

#include <QColor>
#include <QHash>
#include <algorithm>
#include <vector>

namespace imagenes {

namespace {

// Returns count greys spaced evenly from 0 to 255, so count must be at least 2. For example, 16
// gives 0, 17, 34 … 255, and 2 gives black and white.
QList<QRgb> grises(int count)
{
    QList<QRgb> out;
    for (int i = 0; i < count; ++i) {
        const int v = i * 255 / (count - 1);
        out << qRgb(v, v, v);
    }
    return out;
}

// A fixed table of dark and bright primaries with black, two greys and white. A colour is mapped
// to it by Cercano.
QList<QRgb> paleta16()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// A 6 x 6 x 6 colour cube and 40 greys between its levels.
QList<QRgb> paleta256()
{
    // Cube levels r, g and b run from 0 to 255 in steps of 51 (0, 51 … 255), giving 216 entries;
    // black and white are already on its diagonal.
    QList<QRgb> out;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                out << qRgb(r * 51, g * 51, b * 51);
    // The greys i*255/41 for i = 1 to 40 run from 6 to 248 and fill 216 up to 256.
    for (int i = 1; out.size() < 256; ++i) {
        const int v = i * 255 / 41;
        out << qRgb(v, v, v);
    }
    return out;
}

// One distinct colour and the number of pixels that have it.
struct Color {
    QRgb rgb;
    qint64 cuenta;
};

// k is 0 for red, 1 for green, and any other value for blue.
int canal(QRgb c, int k)
{
    return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c);
}

// Median cut: the box of colours with the widest channel is split at its weighted median until
// there are as many boxes as wanted; each box gives the weighted mean of its colours.
QList<QRgb> corteMediana(const QImage &rgb, int wanted)
{
    // Alpha is forced opaque, so colours that differ only in alpha count as one.
    QHash<QRgb, qint64> hist;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++hist[s[x] | 0xff000000u];
    }
    // A picture with no more colours than wanted gets its exact colours, sorted. This list can be
    // shorter than wanted.
    if (hist.size() <= wanted) {
        QList<QRgb> exact = hist.keys();
        std::sort(exact.begin(), exact.end());
        return exact;
    }
    // Each channel keeps its top five bits plus the bucket's middle; red 0x57, for example,
    // becomes 0x54. The counts of colours that merge are added together.
    if (hist.size() > 65536) { // photographs: five bits a channel are plenty to choose from
        QHash<QRgb, qint64> coarse;
        for (auto it = hist.cbegin(); it != hist.cend(); ++it)
            coarse[(it.key() & 0xfff8f8f8u) | 0x00040404u] += it.value();
        hist = std::move(coarse);
    }
    std::vector<Color> colours;
    colours.reserve(size_t(hist.size()));
    for (auto it = hist.cbegin(); it != hist.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    struct Caja {
        size_t desde, hasta; // [desde, hasta) of colours
    };
    // Writes the channel with the largest spread and returns that spread. On ties the lower
    // channel wins, because the comparison is strict.
    auto widest = [&](const Caja &c, int *channel) {
        int best = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (size_t i = c.desde; i < c.hasta; ++i) {
                lo = std::min(lo, canal(colours[i].rgb, k));
                hi = std::max(hi, canal(colours[i].rgb, k));
            }
            if (hi - lo > best) {
                best = hi - lo;
                *channel = k;
            }
        }
        return best;
    };
    std::vector<Caja> cajas{{0, colours.size()}};
    while (int(cajas.size()) < wanted) {
        int chosen = -1, channel = 0, range = 0;
        // Boxes of fewer than two colours cannot be split. Among the others, the box with the
        // widest spread is chosen, and on ties the earlier box is kept.
        for (size_t i = 0; i < cajas.size(); ++i) {
            if (cajas[i].hasta - cajas[i].desde < 2)
                continue;
            int k = 0;
            const int r = widest(cajas[i], &k);
            if (r > range) {
                range = r;
                chosen = int(i);
                channel = k;
            }
        }
        // When no box can be split, the palette ends with fewer entries than wanted.
        if (chosen < 0)
            break;
        Caja c = cajas[size_t(chosen)];
        // Only this box's slice is sorted, so every box stays a contiguous range of colours.
        std::sort(colours.begin() + qsizetype(c.desde), colours.begin() + qsizetype(c.hasta),
                  [channel](const Color &a, const Color &b) { return canal(a.rgb, channel) < canal(b.rgb, channel); });
        qint64 total = 0;
        for (size_t i = c.desde; i < c.hasta; ++i)
            total += colours[i].cuenta;
        // The split falls after the first colour whose running count reaches half the box's total.
        // With counts 1, 1, 6, 2 (total 10), the sums 1 and 2 fall short and 8 reaches it, so the
        // first three colours form one box and the last colour the other. Each half keeps at least
        // one colour.
        qint64 acc = 0;
        size_t split = c.desde + 1;
        for (size_t i = c.desde; i + 1 < c.hasta; ++i) {
            acc += colours[i].cuenta;
            split = i + 1;
            if (2 * acc >= total)
                break;
        }
        // The chosen box becomes the left half and the right half is appended.
        cajas[size_t(chosen)] = {c.desde, split};
        cajas.push_back({split, c.hasta});
    }
    QList<QRgb> out;
    // Each box gives the pixel-weighted mean of its colours, rounded. n is never zero, because
    // every box holds a colour counted at least once.
    for (const Caja &c : cajas) {
        double r = 0, g = 0, b = 0, n = 0;
        for (size_t i = c.desde; i < c.hasta; ++i) {
            const double w = double(colours[i].cuenta);
            r += w * qRed(colours[i].rgb);
            g += w * qGreen(colours[i].rgb);
            b += w * qBlue(colours[i].rgb);
            n += w;
        }
        out << qRgb(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5));
    }
    return out;
}

// Finds the index of the palette entry nearest a colour, with squared channel differences weighted
// 3, 4 and 2 for red, green and blue, and caches the answer per colour. It keeps a reference to
// the palette, so the palette must outlive it.
class Cercano {
public:
    explicit Cercano(const QList<QRgb> &palette) : palette_(palette) {}
    int operator()(int r, int g, int b)
    {
        const QRgb key = qRgb(r, g, b);
        const auto it = cache_.constFind(key);
        if (it != cache_.cend())
            return *it;
        int best = 0;
        qint64 bestDistance = -1;
        for (int i = 0; i < palette_.size(); ++i) {
            const qint64 dr = r - qRed(palette_[i]), dg = g - qGreen(palette_[i]), db = b - qBlue(palette_[i]);
            const qint64 d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // On ties the earlier entry is kept, and an exact match ends the search.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
                if (d == 0)
                    break;
            }
        }
        cache_.insert(key, best);
        return best;
    }

private:
    const QList<QRgb> &palette_;
    QHash<QRgb, int> cache_;
};

} // namespace

// Converts through a true colour copy, which is returned directly for ColorVerdadero. Grey targets
// index by luminance arithmetically, while colour targets go through Cercano. Floyd-Steinberg
// dithering, when asked for, spreads each pixel's error to its neighbours. The indices are then
// packed into a Mono or an Indexed8 image.
QImage convierte(const QImage &image, Formato destino, bool cuantiza, bool difumina, const Progreso &progreso)
{
    const QImage rgb = aColorVerdadero(image);
    if (rgb.isNull())
        return rgb;
    if (destino == Formato::ColorVerdadero) {
        if (progreso)
            progreso(100);
        return rgb;
    }
    const bool grey = destino == Formato::BlancoNegro || destino == Formato::Gris16 || destino == Formato::Gris256;
    QList<QRgb> palette;
    switch (destino) {
    case Formato::BlancoNegro:
        palette = grises(2);
        break;
    case Formato::Gris16:
        palette = grises(16);
        break;
    case Formato::Gris256:
        palette = grises(256);
        break;
    case Formato::Color16:
        palette = cuantiza ? corteMediana(rgb, 16) : paleta16();
        break;
    default:
        palette = cuantiza ? corteMediana(rgb, 256) : paleta256();
        break;
    }
    const int w = rgb.width();
    const int h = rgb.height();
    const int levels = int(palette.size());
    Cercano cercano(palette);
    // the error still to spread on this row and the next, per channel (one channel for greys)
    const int channels = grey ? 1 : 3;
    // Each row has one pad slot on either side: pixel x's own error sits at x+1 and its neighbours
    // at x and x+2, so the edges need no bounds tests and error pushed into the pads is dropped.
    std::vector<int> thisRow(size_t(w + 2) * channels, 0), nextRow(size_t(w + 2) * channels, 0);
    std::vector<uchar> indices(size_t(w) * h);
    // About a hundred progress reports, one every h/100 rows; without a callback, the step of h+1
    // is never reached.
    const int step = progreso ? std::max(1, h / 100) : h + 1;
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        std::fill(nextRow.begin(), nextRow.end(), 0);
        for (int x = 0; x < w; ++x) {
            int v[3];
            if (grey)
                v[0] = luminancia(s[x]);
            else {
                v[0] = qRed(s[x]);
                v[1] = qGreen(s[x]);
                v[2] = qBlue(s[x]);
            }
            if (difumina)
                for (int k = 0; k < channels; ++k)
                    v[k] = std::clamp(v[k] + thisRow[size_t(x + 1) * channels + k] / 16, 0, 255);
            int index;
            if (grey)
                index = (v[0] * (levels - 1) + 127) / 255;
            else
                index = cercano(v[0], v[1], v[2]);
            indices[size_t(y) * w + x] = uchar(index);
            if (!difumina)
                continue;
            const QRgb got = palette[index];
            for (int k = 0; k < channels; ++k) {
                // Grey palette entries have equal channels, so red gives the level.
                const int e = v[k] - (grey ? qRed(got) : canal(got, k));
                thisRow[size_t(x + 2) * channels + k] += 7 * e;
                nextRow[size_t(x) * channels + k] += 3 * e;
                nextRow[size_t(x + 1) * channels + k] += 5 * e;
                nextRow[size_t(x + 2) * channels + k] += e;
            }
        }
        // The next row's accumulated errors become this row's, and the old buffer is cleared at
        // the start of the next pass.
        std::swap(thisRow, nextRow);
        if (progreso && y % step == 0 && y * 100 / h < 100)
            progreso(y * 100 / h);
    }
    QImage out;
    // grises(2) puts black at 0 and white at 1. Bits run most significant first, and each row is
    // zeroed first so that its padding bits stay 0.
    if (destino == Formato::BlancoNegro) {
        out = QImage(w, h, QImage::Format_Mono);
        if (out.isNull())
            return out;
        out.setColorTable(palette);
        for (int y = 0; y < h; ++y) {
            uchar *d = out.scanLine(y);
            std::fill_n(d, out.bytesPerLine(), uchar(0));
            for (int x = 0; x < w; ++x)
                if (indices[size_t(y) * w + x])
                    d[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    } else {
        // 16 shades or colours keep a table of 16 entries, 256 one of 256, so the format
        // reads back from the table
        const int size = destino == Formato::Gris16 || destino == Formato::Color16 ? 16 : 256;
        // A median cut can give fewer entries than wanted, for example a picture with only five
        // colours.
        while (palette.size() < size)
            palette << qRgb(0, 0, 0);
        out = QImage(w, h, QImage::Format_Indexed8);
        if (out.isNull())
            return out;
        out.setColorTable(palette);
        for (int y = 0; y < h; ++y)
            std::copy_n(&indices[size_t(y) * w], w, out.scanLine(y));
    }
    // The resolution of the source is copied over to the converted picture.
    out.setDotsPerMeterX(rgb.dotsPerMeterX());
    out.setDotsPerMeterY(rgb.dotsPerMeterY());
    if (progreso)
        progreso(100);
    return out;
}

} // namespace imagenes
