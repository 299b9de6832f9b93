/*
 * Encodes text as a barcode with libzint and draws it with QPainter. encodeBarcode copies zint's
 * vector output, which is bar rectangles and text labels measured in symbol modules, into a
 * BarcodeShape and frees the zint symbol on every path. drawBarcode then scales those shapes into
 * any device rectangle. Encoding failures travel in the shape's error text rather than as
 * exceptions, and drawBarcode draws nothing for a failed or empty shape.
 */
#include "barcode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <zint.h>

namespace reports {

BarcodeShape encodeBarcode(BarcodeType type, const QString &data, bool showText)
{
    BarcodeShape out;
    if (data.isEmpty()) {
        out.error = QStringLiteral("Código de barras vacío");
        return out;
    }
    zint_symbol *sym = ZBarcode_Create();
    if (!sym) {
        out.error = QStringLiteral("Sin memoria para el código de barras");
        return out;
    }
    // Ean13 uses zint's EAN family; every other type is encoded as Code 128.
    sym->symbology = type == BarcodeType::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = showText ? 1 : 0;
    // UNICODE_MODE makes zint read the input as UTF-8, so the UTF-8 bytes are passed together with
    // their length.
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // Results below ZINT_ERROR still give a symbol; an error or a missing vector frees the symbol
    // and returns zint's message, or a generic one when that is empty.
    if (rc >= ZINT_ERROR || !sym->vector) {
        out.error = QString::fromUtf8(sym->errtxt);
        if (out.error.isEmpty())
            out.error = QStringLiteral("Código de barras no válido");
        ZBarcode_Delete(sym);
        return out;
    }
    out.width = sym->vector->width;
    out.height = sym->vector->height;
    for (auto *r = sym->vector->rectangles; r; r = r->next)
        out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    for (auto *s = sym->vector->strings; s; s = s->next) {
        BarcodeShape::Label l;
        l.pos = QPointF(s->x, s->y);
        l.size = s->fsize;
        l.halign = s->halign;
        l.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        out.labels.append(l);
    }
    ZBarcode_Delete(sym);
    return out;
}

void drawBarcode(QPainter &p, const BarcodeShape &shape, const QRectF &target, const QString &fontFamily)
{
    if (!shape.ok() || shape.width <= 0 || shape.height <= 0)
        return;
    // Separate scales stretch the symbol to fill target exactly: a 100 x 50 module symbol drawn
    // into a 200 x 50 rectangle gives sx 2 and sy 1.
    const double sx = target.width() / shape.width;
    const double sy = target.height() / shape.height;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF &r : shape.bars)
        p.drawRect(QRectF(target.left() + r.x() * sx, target.top() + r.y() * sy, r.width() * sx, r.height() * sy));
    if (!shape.labels.isEmpty()) {
        p.setPen(Qt::black);
        for (const auto &l : shape.labels) {
            // Each label gets its own font because sizes can differ; with size 10, sx 2 and sy 1
            // the pixel size is 10 × min(2, 1.5) = 15.
            QFont f(fontFamily);
            // zint sizes its text in modules; keep it readable when the symbol is stretched.
            f.setPixelSize(std::max(1, int(l.size * std::min(sx, sy * 1.5))));
            p.setFont(f);
            const QFontMetricsF fm(f, p.device());
            const double w = fm.horizontalAdvance(l.text);
            double x = target.left() + l.pos.x() * sx;
            // halign 0 centres the text on the label point, 2 ends it there, and 1 starts it
            // there.
            if (l.halign == 0)
                x -= w / 2;
            else if (l.halign == 2)
                x -= w;
            // The label point is the text baseline, scaled like the bars.
            p.drawText(QPointF(x, target.top() + l.pos.y() * sy), l.text);
        }
    }
    p.restore();
}

} // namespace reports
