#pragma once
// Small pictures for the image utility's tests.

#include "imagenes/picture.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <initializer_list>

namespace imagenes_test {

// An 8-bit picture whose pixels are the given indices, rows top to bottom, with a colour table
// of `colours` entries (colourful unless grey is asked for).
inline QImage indexada(int w, int h, std::initializer_list<int> indices, int colours = 16, bool grey = false)
{
    QImage out(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << (grey ? qRgb(i * 255 / (colours - 1), i * 255 / (colours - 1), i * 255 / (colours - 1))
                       : qRgb((i * 37) % 256, (i * 91 + 10) % 256, (i * 53 + 200) % 256));
    out.setColorTable(table);
    auto it = indices.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.scanLine(y)[x] = uchar(*it++);
    return out;
}

// The indices of an 8-bit or 1-bit picture, row by row.
inline QList<int> indices(const QImage &image)
{
    QList<int> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out << image.pixelIndex(x, y);
    return out;
}

// The colours of any picture, row by row.
inline QList<QRgb> colores(const QImage &image)
{
    QList<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out << image.pixel(x, y);
    return out;
}

inline QImage lisa(int w, int h, QRgb colour)
{
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(colour);
    return out;
}

// A true colour picture with a different colour at every pixel.
inline QImage degradado(int w, int h)
{
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x * y) % 256));
    return out;
}

} // namespace imagenes_test
