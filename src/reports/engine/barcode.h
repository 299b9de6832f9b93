#pragma once
// Barcodes encoded by libzint and drawn as vector shapes with QPainter.

#include "model.h"

#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

namespace reports {

struct BarcodeShape {
    double width = 0, height = 0; // symbol size in modules
    QVector<QRectF> bars;         // in modules
    struct Label {
        QPointF pos; // baseline point, in modules
        double size = 0;
        int halign = 0; // 0 centre, 1 left, 2 right
        QString text;
    };
    QVector<Label> labels;
    QString error; // empty when the data could be encoded

    bool ok() const { return error.isEmpty() && !bars.isEmpty(); }
};

// Encodes data; invalid data (a letter in an EAN-13, a wrong check digit) gives a shape
// with error set and no bars.
BarcodeShape encodeBarcode(BarcodeType type, const QString &data, bool showText);

// Draws the shape scaled into target (device coordinates).
void drawBarcode(QPainter &p, const BarcodeShape &shape, const QRectF &target, const QString &fontFamily);

} // namespace reports
