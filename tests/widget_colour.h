#pragma once
// The colour a widget is painted in: the commonest colour inside its frame, as drawn on
// screen (the text and the frame take fewer pixels than the background).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace testutil {

// The commonest colour of an image inside a rectangle.
inline QColor commonestColour(const QImage &img, const QRect &r)
{
    QHash<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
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

inline QColor backgroundColour(QWidget *w)
{
    const QImage img = w->grab().toImage();
    return commonestColour(img, img.rect().adjusted(3, 3, -3, -3));
}

} // namespace testutil
