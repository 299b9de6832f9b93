#pragma once
// The colour a widget is painted in: the commonest colour inside its frame, as drawn on
// screen (the text and the frame take fewer pixels than the background).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace testutil {

inline QColor backgroundColour(QWidget *w)
{
    const QImage img = w->grab().toImage();
    QHash<QRgb, int> count;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            ++count[img.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

} // namespace testutil
