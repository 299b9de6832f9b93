#include "textfit.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <cmath>

namespace reports {

namespace {

// Text is measured on a fixed 300 dpi surface and turned into millimetres.
constexpr double kMeasureDpi = 300;

const QImage &measureDevice()
{
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        i.setDotsPerMeterX(int(std::lround(kMeasureDpi / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(kMeasureDpi / 0.0254)));
        return i;
    }();
    return img;
}

double pxToMm(double px) { return px * 25.4 / kMeasureDpi; }
double mmToPx(double mm) { return mm * kMeasureDpi / 25.4; }

// Room kept free inside the element: type is set a little differently on screen, on
// paper and in the PDF, and a number must fit on each of them.
double usableWidth(double widthMm) { return widthMm * 0.97 - 0.2; }

} // namespace

QFont reportFont(const FontSpec &f)
{
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

double textWidthMm(const QString &text, const FontSpec &f)
{
    const QFontMetricsF fm(reportFont(f), &measureDevice());
    return pxToMm(fm.horizontalAdvance(text));
}

double lineHeightMm(const FontSpec &f)
{
    const QFontMetricsF fm(reportFont(f), &measureDevice());
    return pxToMm(fm.height());
}

double wrappedHeightMm(const QString &text, const FontSpec &f, double widthMm)
{
    const QFontMetricsF fm(reportFont(f), &measureDevice());
    return pxToMm(fm.boundingRect(QRectF(0, 0, mmToPx(widthMm), 1e6), Qt::TextWordWrap, text).height());
}

bool looksLikeNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[-+]?\\d[\\d.]*(,\\d*)?\\s*[%\\x{20AC}]?$"));
    return number.match(text.trimmed()).hasMatch();
}

FittedText fitNumber(const QString &text, const FontSpec &font, double widthMm)
{
    const double room = usableWidth(widthMm);
    FontSpec f = font;
    if (textWidthMm(text, f) <= room)
        return {text, f.size};
    const double floor = std::min(font.size, kNumberFloorSize);
    // width grows with the size: start from the proportional size, then step down
    f.size = std::floor(font.size * room / textWidthMm(text, font) * 4) / 4;
    for (f.size = std::min(f.size, font.size - 0.25); f.size >= floor - 1e-9; f.size -= 0.25)
        if (textWidthMm(text, f) <= room)
            return {text, f.size};
    // not even the floor: a mark that cannot be read as an amount, as wide as will fit
    f.size = font.size;
    QString mark = kNumberOverflow;
    while (mark.size() > 1 && textWidthMm(mark, f) > room)
        mark.chop(1);
    while (f.size > floor && textWidthMm(mark, f) > room)
        f.size = std::max(floor, f.size - 0.25);
    return {mark, f.size};
}

} // namespace reports
