/*
 * Geometric and tonal operations on pictures. Quarter turns, flips, free rotation and the plain
 * resize all go through remap, which asks a mapping lambda for each result pixel's source pixel
 * and keeps the picture's depth and colour table. Brightness, contrast, gamma and negative pass a
 * 256-entry table through aplicaTabla. The four filters share one 3x3 convolution, and
 * redimensionaFiltrado resamples in two passes with weights from pesos. The comprueba functions
 * return a Spanish message for input the operations are not meant to get, and Avance turns row
 * counts into progress calls.
 */
#include "transforms.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <vector>

namespace imagenes {

namespace {

// Reports the share of rows done, each percentage once, and 100 at the end.
class Avance {
public:
    // total is at least 1, so a picture with no rows causes no division by zero.
    Avance(const Progreso &p, int total) : p_(p), total_(std::max(total, 1)) {}
    // The final 100 comes from here, even after an early return, since the row index passed in
    // never reaches total: with 200 rows the last call gives 199 * 100 / 200 = 99.
    ~Avance()
    {
        if (p_)
            p_(100);
    }
    void operator()(int done)
    {
        // qint64 keeps done * 100 from overflowing; each percentage is reported once.
        const int percent = int(qint64(done) * 100 / total_);
        if (p_ && percent != last_ && percent < 100) {
            last_ = percent;
            p_(percent);
        }
    }

private:
    // Held by reference, so the Progreso must outlive the Avance, as it does for the locals here.
    const Progreso &p_;
    int total_;
    int last_ = -1;
};

bool bit(const uchar *line, int x)
{
    // Bits are packed with the first pixel in the highest bit: x = 10 is bit 5 of byte 1, mask
    // 0x20.
    return (line[x >> 3] >> (7 - (x & 7))) & 1;
}

void setBit(uchar *line, int x, bool on)
{
    const uchar mask = uchar(0x80 >> (x & 7));
    if (on)
        line[x >> 3] |= mask;
    else
        line[x >> 3] &= uchar(~mask);
}

// The index of the lightest colour of the table: what fills the uncovered corners.
int indiceBlanco(const QImage &image)
{
    const QList<QRgb> table = image.colorTable();
    // Ties keep the lower index; an empty table gives 0.
    int best = 0;
    for (int i = 1; i < table.size(); ++i)
        if (luminancia(table[i]) > luminancia(table[best]))
            best = i;
    return best;
}

QImage mismoFormato(const QImage &src, int width, int height, bool swapResolution = false)
{
    QImage out(width, height, src.format());
    if (src.depth() != 32)
        out.setColorTable(src.colorTable());
    // When swapResolution is set, the horizontal and vertical resolutions trade places for the
    // quarter turns, so the physical size is kept.
    out.setDotsPerMeterX(swapResolution ? src.dotsPerMeterY() : src.dotsPerMeterX());
    out.setDotsPerMeterY(swapResolution ? src.dotsPerMeterX() : src.dotsPerMeterY());
    return out;
}

// Every pixel of the result taken from the source pixel sourceOf(x, y) gives; a point outside
// the source is filled with white.
template <class SourceOf>
QImage remap(const QImage &image, int width, int height, SourceOf sourceOf, bool swapResolution = false,
             const Progreso &progreso = {})
{
    const QImage src = normaliza(image);
    QImage dst = mismoFormato(src, width, height, swapResolution);
    if (dst.isNull()) // no memory for a picture that size
        return dst;
    const int sw = src.width();
    const int sh = src.height();
    Avance avance(progreso, height);
    // Uncovered points get white: a white pixel in true colour, or else the lightest table index,
    // which for single bits sets the bit only when that index is 1.
    const int white = src.depth() == 32 ? 0 : indiceBlanco(src);
    for (int y = 0; y < height; ++y) {
        uchar *d = dst.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const auto [sx, sy] = sourceOf(x, y);
            const bool inside = sx >= 0 && sy >= 0 && sx < sw && sy < sh;
            // Depth 32 copies whole pixels, depth 8 copies indices, and any other depth is read
            // and written as single bits.
            switch (src.depth()) {
            case 32:
                reinterpret_cast<QRgb *>(d)[x] =
                    inside ? reinterpret_cast<const QRgb *>(src.constScanLine(sy))[sx] : qRgb(255, 255, 255);
                break;
            case 8:
                d[x] = inside ? src.constScanLine(sy)[sx] : uchar(white);
                break;
            default:
                setBit(d, x, inside ? bit(src.constScanLine(sy), sx) : white != 0);
                break;
            }
        }
        avance(y);
    }
    return dst;
}

std::pair<int, int> at(int x, int y)
{
    return {x, y};
}

// A table of 256 levels applied to every colour channel (alpha kept).
QImage aplicaTabla(const QImage &image, const std::function<int(int)> &level)
{
    QImage out = normaliza(image).copy();
    uchar lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = uchar(std::clamp(level(i), 0, 255));
    auto map = [&](QRgb c) { return qRgba(lut[qRed(c)], lut[qGreen(c)], lut[qBlue(c)], qAlpha(c)); };
    // An indexed picture changes only its colour table, so the cost does not depend on its pixel
    // count. The levels were clamped, so brightening past the range saturates at 255.
    if (out.depth() != 32) {
        QList<QRgb> table = out.colorTable();
        for (QRgb &c : table)
            c = map(c);
        out.setColorTable(table);
        return out;
    }
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = map(line[x]);
    }
    return out;
}

// A 3x3 convolution on each colour channel, edges repeated; the result is true colour.
QImage convoluciona(const QImage &image, const int (&k)[9], int divisor, int offset, const Progreso &progreso)
{
    const QImage src = aColorVerdadero(image);
    QImage out(src.size(), src.format());
    if (out.isNull())
        return out;
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    const int w = src.width();
    const int h = src.height();
    Avance avance(progreso, h);
    for (int y = 0; y < h; ++y) {
        const QRgb *rows[3];
        for (int j = 0; j < 3; ++j)
            rows[j] = reinterpret_cast<const QRgb *>(src.constScanLine(std::clamp(y + j - 1, 0, h - 1)));
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const QRgb c = rows[j][std::clamp(x + i - 1, 0, w - 1)];
                    const int f = k[j * 3 + i];
                    r += f * qRed(c);
                    g += f * qGreen(c);
                    b += f * qBlue(c);
                }
            // The sum is divided, rounded, offset and clamped. With the smoothing kernel (sum 16,
            // divisor 16) an area of level 100 stays 100; with the edge kernel (sum 0) it becomes
            // 0.
            auto channel = [&](int v) { return std::clamp(int(std::lround(double(v) / divisor)) + offset, 0, 255); };
            // Alpha is the centre pixel's, unfiltered.
            d[x] = qRgba(channel(r), channel(g), channel(b), qAlpha(rows[1][x]));
        }
        avance(y);
    }
    return out;
}

} // namespace

QImage rota90(const QImage &src)
{
    const int h = src.height();
    // The result is h wide and w high, and result (x, y) takes source (y, h-1-x). The result's
    // top-left is thus the source's bottom-left, a clockwise quarter turn; a 3 x 2 picture gives 2
    // x 3.
    return remap(src, h, src.width(), [h](int x, int y) { return at(y, h - 1 - x); }, true);
}

QImage rota180(const QImage &src)
{
    const int w = src.width();
    const int h = src.height();
    return remap(src, w, h, [w, h](int x, int y) { return at(w - 1 - x, h - 1 - y); });
}

QImage rota270(const QImage &src)
{
    const int w = src.width();
    // The result's top-left comes from the source's top-right: a counter-clockwise quarter turn.
    return remap(src, src.height(), w, [w](int x, int y) { return at(w - 1 - y, x); }, true);
}

QImage volteaHorizontal(const QImage &src)
{
    const int w = src.width();
    return remap(src, w, src.height(), [w](int x, int y) { return at(w - 1 - x, y); });
}

QImage volteaVertical(const QImage &src)
{
    const int h = src.height();
    return remap(src, src.width(), h, [h](int x, int y) { return at(x, h - 1 - y); });
}

QImage rotaLibre(const QImage &src, double grados, const Progreso &progreso)
{
    // fmod keeps the sign, so -90 stays -90, becomes 270 and goes to rota270 without resampling.
    double a = std::fmod(grados, 360.0);
    if (a < 0)
        a += 360.0;
    if (a == 0.0)
        return normaliza(src).copy();
    if (a == 90.0)
        return rota90(src);
    if (a == 180.0)
        return rota180(src);
    if (a == 270.0)
        return rota270(src);
    const double rad = a * M_PI / 180.0;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    const int w = src.width();
    const int h = src.height();
    // The box that holds the turned picture: 100 x 50 at 30 degrees gives ceil(86.6 + 25) = 112 by
    // ceil(50 + 43.3) = 94. The 1e-6 keeps rounding noise on an exact size from adding a column or
    // row.
    const int nw = std::max(1, int(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-6)));
    const int nh = std::max(1, int(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-6)));
    // each result pixel's centre turned back onto the source (y grows downwards, so this
    // turns the picture clockwise)
    return remap(
        src, nw, nh,
        [=](int x, int y) {
            const double dx = x + 0.5 - nw / 2.0;
            const double dy = y + 0.5 - nh / 2.0;
            const double sx = dx * c + dy * s + w / 2.0;
            const double sy = -dx * s + dy * c + h / 2.0;
            // floor picks the source pixel whose area holds the point, so this is
            // nearest-neighbour. Points beyond the source become white in remap.
            return at(int(std::floor(sx)), int(std::floor(sy)));
        },
        false, progreso);
}

QImage negativo(const QImage &src)
{
    return aplicaTabla(src, [](int v) { return 255 - v; });
}

std::optional<QString> compruebaRecorte(const QImage &src, const Margenes &m)
{
    // Negative margins, and margins whose sum leaves no column or row, are refused; the sums are
    // widened so that large values cannot overflow. With a width of 100, left 60 plus right 40 is
    // refused, while 60 and 39 leaves one column.
    if (m.izquierda < 0 || m.arriba < 0 || m.derecha < 0 || m.abajo < 0 ||
        qint64(m.izquierda) + m.derecha >= src.width() || qint64(m.arriba) + m.abajo >= src.height())
        return QStringLiteral("El recorte debe quedar dentro de la imagen (%1 x %2 puntos)")
            .arg(src.width())
            .arg(src.height());
    return std::nullopt;
}

QImage recorta(const QImage &src, const Margenes &m)
{
    const QImage n = normaliza(src);
    // Expects margins that compruebaRecorte accepts.
    return n.copy(m.izquierda, m.arriba, n.width() - m.izquierda - m.derecha, n.height() - m.arriba - m.abajo);
}

QImage enfoca(const QImage &src, const Progreso &progreso)
{
    // The weights sum to 1, so flat areas keep their level and only differences are sharpened.
    static const int k[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    return convoluciona(src, k, 1, 0, progreso);
}

QImage suaviza(const QImage &src, const Progreso &progreso)
{
    // The weights sum to 16, matching the divisor, so flat areas keep their level.
    static const int k[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    return convoluciona(src, k, 16, 0, progreso);
}

QImage detectaBordes(const QImage &src, const Progreso &progreso)
{
    // The weights sum to 0, so flat areas go black and only changes show.
    static const int k[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    return convoluciona(src, k, 1, 0, progreso);
}

QImage relieve(const QImage &src, const Progreso &progreso)
{
    // The weights sum to 1, so flat areas keep their level while diagonal edges go lighter or
    // darker.
    static const int k[9] = {-2, -1, 0, -1, 1, 1, 0, 1, 2};
    return convoluciona(src, k, 1, 0, progreso);
}

QImage brillo(const QImage &src, int porcentaje)
{
    // A share of the full 255 range is added to every channel: 20 gives 51, and negative values
    // darken.
    const int delta = int(std::lround(255.0 * porcentaje / 100.0));
    return aplicaTabla(src, [delta](int v) { return v + delta; });
}

QImage contraste(const QImage &src, bool aumentar)
{
    const double factor = aumentar ? 1.2 : 1.0 / 1.2;
    // Levels are stretched around the middle, 127.5. With 1.2, 200 becomes 214.5, rounded away
    // from zero to 215; 0 becomes -25.5, which rounds to -26 and is clamped to 0.
    return aplicaTabla(src, [factor](int v) { return int(std::lround((v - 127.5) * factor + 127.5)); });
}

std::optional<QString> compruebaGamma(double valor)
{
    // The tolerance accepts 0.1 and 7.0 typed as decimals. The negated test also refuses NaN, for
    // which both comparisons are false.
    if (!(valor >= 0.1 - 1e-9 && valor <= 7.0 + 1e-9))
        return QStringLiteral("El valor gamma debe estar entre 0,1 y 7,0");
    return std::nullopt;
}

QImage gamma(const QImage &src, double valor)
{
    // The level is 255 * (v / 255)^(1/valor): with 2.0, 64 becomes 128, so values above 1 lighten
    // and values below 1 darken.
    return aplicaTabla(src, [valor](int v) { return int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / valor))); });
}

QImage aGris(const QImage &src)
{
    const QImage rgb = aColorVerdadero(src);
    // Each pixel's luminancia becomes its index in an 8-bit grey picture; alpha is not carried
    // over.
    QImage out = nuevaGris256(rgb.width(), rgb.height());
    if (out.isNull())
        return out;
    out.setDotsPerMeterX(rgb.dotsPerMeterX());
    out.setDotsPerMeterY(rgb.dotsPerMeterY());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *d = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            d[x] = uchar(luminancia(s[x]));
    }
    return out;
}

QStringList nombresFiltros()
{
    return {QStringLiteral("Triangle"), QStringLiteral("Hermite"), QStringLiteral("Bell"),
            QStringLiteral("B-Spline"), QStringLiteral("Lanczos3"), QStringLiteral("Mitchell")};
}

std::optional<QString> compruebaTamano(int ancho, int alto)
{
    if (ancho < 1 || alto < 1)
        return QStringLiteral("El ancho y el alto deben ser al menos 1");
    return std::nullopt;
}

QImage redimensiona(const QImage &src, int ancho, int alto)
{
    const qint64 w = src.width();
    const qint64 h = src.height();
    return remap(src, ancho, alto, [=](int x, int y) {
        // This is the integer form of floor((x + 0.5) * w / ancho), the source pixel under the
        // result pixel's centre: 3 pixels to 2 takes sources 0 and 2. qint64 keeps the products
        // from overflowing.
        return at(int((2 * x + 1) * w / (2 * ancho)), int((2 * y + 1) * h / (2 * alto)));
    });
}

namespace {

// The distance from the centre beyond which nucleo is zero; Lanczos3 reaches the value after the
// switch.
double soporte(Filtro f)
{
    switch (f) {
    case Filtro::Triangulo:
    case Filtro::Hermite:
        return 1.0;
    case Filtro::Campana:
        return 1.5;
    case Filtro::BSpline:
    case Filtro::Mitchell:
        return 2.0;
    case Filtro::Lanczos3:
        break;
    }
    return 3.0;
}

double sinc(double x)
{
    // Normalised sinc, sin(pi x) / (pi x), taking its limit 1 at zero.
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double nucleo(Filtro f, double x)
{
    x = std::abs(x);
    switch (f) {
    case Filtro::Triangulo:
        return x < 1.0 ? 1.0 - x : 0.0;
    case Filtro::Hermite:
        return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
    case Filtro::Campana:
        if (x < 0.5)
            return 0.75 - x * x;
        if (x < 1.5)
            return 0.5 * (x - 1.5) * (x - 1.5);
        return 0.0;
    case Filtro::BSpline:
        if (x < 1.0)
            return 0.5 * x * x * x - x * x + 2.0 / 3.0;
        if (x < 2.0)
            return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
        return 0.0;
    case Filtro::Lanczos3:
        return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    case Filtro::Mitchell: {
        const double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (x < 1.0)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
        if (x < 2.0)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) /
                   6.0;
        return 0.0;
    }
    }
    return 0.0;
}

struct Peso {
    int indice;
    double peso;
};

// For each result position, the source positions it takes and their weights (summing to 1).
std::vector<std::vector<Peso>> pesos(int origen, int destino, Filtro f)
{
    const double escala = double(destino) / origen;
    // When shrinking, the kernel is stretched by the reduction so that every source pixel
    // contributes: 400 to 100 gives escala 0.25, and Triangle then reaches 4 source pixels each
    // side.
    const double ensancha = escala < 1.0 ? 1.0 / escala : 1.0;
    const double ancho = soporte(f) * ensancha;
    std::vector<std::vector<Peso>> out(destino);
    for (int i = 0; i < destino; ++i) {
        // The centre of result pixel i in source coordinates.
        const double centro = (i + 0.5) / escala;
        const int desde = int(std::floor(centro - ancho));
        const int hasta = int(std::ceil(centro + ancho));
        double total = 0.0;
        for (int j = desde; j <= hasta; ++j) {
            const double p = nucleo(f, (j + 0.5 - centro) / ensancha);
            if (p == 0.0)
                continue;
            // Taps past an edge are clamped onto the edge pixel, so the same index can appear more
            // than once.
            out[i].push_back({std::clamp(j, 0, origen - 1), p});
            total += p;
        }
        // When there is no tap, or the weights cancel to zero, the result takes the single source
        // pixel under its centre.
        if (out[i].empty() || total == 0.0) {
            out[i] = {{std::clamp(int(centro), 0, origen - 1), 1.0}};
            continue;
        }
        // The weights are scaled to sum to 1. From 100 to 200 with Triangle, pixel 0 has centre
        // 0.25, and taps -1 and 0 weigh 0.25 and 0.75, both clamped to source 0.
        for (Peso &p : out[i])
            p.peso /= total;
    }
    return out;
}

} // namespace

QImage redimensionaFiltrado(const QImage &image, int ancho, int alto, Filtro filtro, Formato destino,
                            const Progreso &progreso)
{
    const QImage src = aColorVerdadero(image);
    QImage out(ancho, alto, src.format());
    // Also null when ancho or alto is below 1. The check comes before pesos, so origen is never 0
    // there.
    if (src.isNull() || out.isNull())
        return QImage();
    const int w = src.width();
    const int h = src.height();
    const auto px = pesos(w, ancho, filtro);
    const auto py = pesos(h, alto, filtro);
    Avance avance(progreso, h + alto);
    // across first, into four channels of doubles, then down
    std::vector<double> tmp(size_t(h) * ancho * 4);
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < ancho; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (const Peso &p : px[x]) {
                const QRgb c = s[p.indice];
                r += p.peso * qRed(c);
                g += p.peso * qGreen(c);
                b += p.peso * qBlue(c);
                a += p.peso * qAlpha(c);
            }
            double *t = &tmp[(size_t(y) * ancho + x) * 4];
            t[0] = r;
            t[1] = g;
            t[2] = b;
            t[3] = a;
        }
        avance(y);
    }
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    // Kernels with negative lobes can overshoot 0 or 255, hence the clamp.
    auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    for (int y = 0; y < alto; ++y) {
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < ancho; ++x) {
            double v[4] = {0, 0, 0, 0};
            for (const Peso &p : py[y]) {
                const double *t = &tmp[(size_t(p.indice) * ancho + x) * 4];
                for (int k = 0; k < 4; ++k)
                    v[k] += p.peso * t[k];
            }
            d[x] = qRgba(channel(v[0]), channel(v[1]), channel(v[2]), channel(v[3]));
        }
        avance(h + y);
    }
    if (destino == Formato::ColorVerdadero)
        return out;
    // Any other target format is converted from the true-colour result.
    return convierte(out, destino, true, false);
}

} // namespace imagenes
