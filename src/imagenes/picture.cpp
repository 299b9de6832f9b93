/*
 * Sorts pictures into the six formats, brings any Qt image into a working form, and reads numbers
 * typed into prompts. formatoDe reads the format back from the pixel format and the colour table.
 * normaliza converts other Qt formats. aColorVerdadero expands a working-form picture to 32 bits
 * by looking each pixel up in its table. leeDecimal, leeEntero and noEsNumero serve the dialogs'
 * input checks.
 */
#include "picture.h"

#include <QColor>
#include <cmath>

namespace imagenes {

Formato formatoDe(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return Formato::BlancoNegro;
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = image.colorTable();
        bool grey = true;
        // An empty table counts as grey.
        for (QRgb c : table)
            grey = grey && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
        if (grey)
            return table.size() <= 16 ? Formato::Gris16 : Formato::Gris256;
        return table.size() <= 16 ? Formato::Color16 : Formato::Color256;
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return Formato::Gris256;
    default:
        return Formato::ColorVerdadero;
    }
}

QString nombreFormato(Formato f)
{
    switch (f) {
    case Formato::BlancoNegro:
        return QStringLiteral("Blanco y negro");
    case Formato::Gris16:
        return QStringLiteral("16 tonalidades de grises");
    case Formato::Gris256:
        return QStringLiteral("256 tonalidades de grises");
    case Formato::Color16:
        return QStringLiteral("16 colores");
    case Formato::Color256:
        return QStringLiteral("256 colores");
    case Formato::ColorVerdadero:
        break;
    }
    return QStringLiteral("Color verdadero");
}

int luminancia(unsigned int rgb)
{
    // For example, pure red (255, 0, 0) gives (76245+500)/1000 = 76.
    return (299 * qRed(rgb) + 587 * qGreen(rgb) + 114 * qBlue(rgb) + 500) / 1000;
}

QImage nuevaGris256(int width, int height)
{
    QImage out(width, height, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    out.setColorTable(table);
    return out;
}

QImage normaliza(const QImage &image)
{
    if (image.isNull())
        return image;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image;
    case QImage::Format_MonoLSB:
        // MonoLSB is turned into Mono so that the bit reading in aColorVerdadero sees a single bit
        // order, most significant bit first.
        return image.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: {
        // Grayscale16 is first reduced to 8 bits. Each row is then copied byte for byte into the
        // grey table's indices.
        const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
        QImage out = nuevaGris256(g.width(), g.height());
        for (int y = 0; y < g.height(); ++y)
            std::copy_n(g.constScanLine(y), g.width(), out.scanLine(y));
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
        return out;
    }
    default:
        // Any other format becomes ARGB32 when it has alpha and RGB32 otherwise.
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

QImage aColorVerdadero(const QImage &image)
{
    const QImage src = normaliza(image);
    // After normaliza, depth 32 means RGB32 or ARGB32, which is already true colour.
    if (src.depth() == 32)
        return src;
    bool alpha = false;
    // The output keeps alpha only when some table entry is not fully opaque.
    for (QRgb c : src.colorTable())
        alpha = alpha || qAlpha(c) != 255;
    QImage out(src.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    const QList<QRgb> table = src.colorTable();
    // An index beyond the table reads as black.
    auto colour = [&](int index) { return index < table.size() ? table[index] : qRgb(0, 0, 0); };
    for (int y = 0; y < src.height(); ++y) {
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uchar *s = src.constScanLine(y);
        for (int x = 0; x < src.width(); ++x) {
            const int index = src.depth() == 1 ? (s[x >> 3] >> (7 - (x & 7))) & 1 : s[x];
            d[x] = alpha ? colour(index) : (colour(index) | 0xff000000u);
        }
    }
    return out;
}

std::optional<double> leeDecimal(const QString &text)
{
    QString t = text.trimmed();
    // For example, "2,5" reads as 2.5, while "1.234,5" becomes "1.234.5" and is rejected.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "nan" and "inf" read as numbers but measure nothing
    if (!ok || t.isEmpty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> leeEntero(const QString &text)
{
    bool ok = false;
    // For example, " 42 " reads as 42, while "4.0" fails.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString noEsNumero(const QString &text)
{
    return QStringLiteral("'%1' no es un valor numérico válido").arg(text.trimmed());
}

} // namespace imagenes
