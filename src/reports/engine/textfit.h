#pragma once
// Measuring the text of report elements, and fitting numbers into their boxes.
//
// A number is never printed with digits missing: one too wide for its element is set in
// a smaller type, down to a floor; when even that is too wide the element shows "###",
// which nobody takes for an amount. Other text is simply cut at the element's edge.

#include "model.h"

#include <QFont>
#include <QString>

namespace reports {

// The smallest type a number is brought down to (points), unless designed smaller.
inline constexpr double kNumberFloorSize = 5.0;
// What a number too wide for its element prints instead.
inline const QString kNumberOverflow = QStringLiteral("###");

QFont reportFont(const FontSpec &f);
// Width of a line of text in millimetres, measured the same way for every output.
double textWidthMm(const QString &text, const FontSpec &f);
// Height of a line of the font in millimetres.
double lineHeightMm(const FontSpec &f);
// Height in millimetres of text wrapped at a width.
double wrappedHeightMm(const QString &text, const FontSpec &f, double widthMm);

// Whether a printed text is a number as the reports write them ("1.234,56", "-7",
// "12,5 %", "30,00 €"), so that it is fitted rather than cut.
bool looksLikeNumber(const QString &text);

struct FittedText {
    QString text;
    double size = 0; // points
};
// A number in an element widthMm wide: the same text in the largest size not above the
// designed one that fits, or the overflow mark when even the floor is too wide.
FittedText fitNumber(const QString &text, const FontSpec &font, double widthMm);

} // namespace reports
