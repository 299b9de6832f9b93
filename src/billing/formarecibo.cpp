/*
 * Draws the two blank receipt forms as images and installs them under the program folder. Each
 * form is a fixed 760 by 372 pixel picture with a frame, the title, a rounded stamp box holding
 * the payment mark, and a white box for each entry of casillasRecibo with its caption just above.
 * The preview labels named in that table use the same rectangles, so moving a rectangle moves both
 * the drawn box and its label. The only difference between the two forms is the paper and ink
 * colours and the mark.
 */
#include "billing/formarecibo.h"

#include "core/mainwindow/pictures.h"

#include <QFont>
#include <QPainter>

namespace billing {

namespace {

// Width and height of the form in pixels. tamanoFormaRecibo reports them, and every rectangle in
// this file is measured in this space.
const int kAncho = 760;
const int kAlto = 372;

QRect r(int x, int y, int w, int h) { return QRect(x, y, w, h); }

} // namespace

QSize tamanoFormaRecibo() { return QSize(kAncho, kAlto); }

const QVector<CasillaRecibo> &casillasRecibo()
{
    // Built on the first call and then returned by reference, so every caller shares one table,
    // and its order is the drawing order. The three boxes without a caption are more lines of the
    // "DETALLE" box, placed 19 pixels apart at y 226, 245, 264 and 283.
    static const QVector<CasillaRecibo> casillas = {
        {QStringLiteral("Label4"), r(20, 62, 150, 28), QStringLiteral("RECIBO Nº")},
        {QStringLiteral("Label5"), r(185, 62, 300, 28), QStringLiteral("LOCALIDAD DE EXPEDICIÓN")},
        {QStringLiteral("Label6"), r(500, 62, 240, 28), QStringLiteral("IMPORTE EUROS")},
        {QStringLiteral("Label7"), r(20, 118, 220, 26), QStringLiteral("FECHA DE EXPEDICIÓN")},
        {QStringLiteral("Label8"), r(255, 118, 230, 26), QStringLiteral("VENCIMIENTO")},
        {QStringLiteral("Label13"), r(500, 118, 240, 26), QStringLiteral("CONCEPTO")},
        {QStringLiteral("Label10"), r(20, 172, 720, 26), QStringLiteral("LA CANTIDAD DE")},
        {QStringLiteral("Label9"), r(20, 226, 465, 19), QStringLiteral("DETALLE")},
        {QStringLiteral("Label11"), r(20, 245, 465, 19), QString()},
        {QStringLiteral("Label12"), r(20, 264, 465, 19), QString()},
        {QStringLiteral("Label22"), r(20, 283, 465, 19), QString()},
        {QStringLiteral("Label14"), r(500, 226, 240, 26), QStringLiteral("LIBRADOR")},
        {QStringLiteral("Label16"), r(565, 276, 40, 26), QStringLiteral("ENT.")},
        {QStringLiteral("Label17"), r(610, 276, 40, 26), QStringLiteral("OFI.")},
        {QStringLiteral("Label18"), r(655, 276, 24, 26), QStringLiteral("DC")},
        {QStringLiteral("Label19"), r(500, 330, 240, 26), QStringLiteral("CUENTA")},
        {QStringLiteral("Label20"), r(20, 330, 300, 26), QStringLiteral("NOMBRE DEL LIBRADO")},
        {QStringLiteral("Label21"), r(335, 330, 150, 26), QStringLiteral("FIRMA")},
    };
    return casillas;
}

// Just left of the "ENT." box at x 565, with the same top and height as the bank-code boxes. It is
// not in the box table, so dibujaFormaRecibo draws no box here.
QRect casillaCccLib() { return r(500, 276, 60, 26); }

QImage dibujaFormaRecibo(bool pagado)
{
    // outstanding forms on pale rose paper, paid ones on pale green
    const QColor papel = pagado ? QColor(236, 246, 236) : QColor(250, 238, 236);
    const QColor tinta = pagado ? QColor(40, 110, 60) : QColor(150, 45, 45);
    QImage img(kAncho, kAlto, QImage::Format_RGB32);
    img.fill(papel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tinta, 2));
    // Inset by 4 pixels and 9 pixels narrower, so the 2-pixel pen stays inside the image: the
    // right edge falls at 4 + 751 = 755 of 760.
    p.drawRect(QRect(4, 4, kAncho - 9, kAlto - 9));
    QFont titulo(QStringLiteral("Sans"));
    titulo.setPixelSize(24);
    titulo.setBold(true);
    p.setFont(titulo);
    p.drawText(QRect(20, 10, 300, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("RECIBO"));
    // the mark, framed like a rubber stamp
    QFont sello(QStringLiteral("Sans"));
    sello.setPixelSize(18);
    sello.setBold(true);
    p.setFont(sello);
    const QString marca = pagado ? QStringLiteral("PAGADO") : QStringLiteral("PENDIENTE DE PAGO");
    // 240 wide and ending 20 pixels from the right edge (x 500 to 740), so it lines up with the
    // right-hand column of boxes.
    const QRect caja(kAncho - 260, 12, 240, 30);
    p.setPen(QPen(tinta, 3));
    p.drawRoundedRect(caja, 6, 6);
    p.drawText(caja, Qt::AlignCenter, marca);

    QFont pequena(QStringLiteral("Sans"));
    pequena.setPixelSize(10);
    p.setFont(pequena);
    // Each box is first filled white with no pen, then outlined with a 1-pixel ink pen and no
    // brush.
    for (const CasillaRecibo &c : casillasRecibo()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(c.rect);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(tinta, 1));
        p.drawRect(c.rect);
        // The caption sits in a 14-pixel strip ending one pixel above the box, aligned to its
        // bottom, and 40 pixels wider than the box so that a narrow box such as "DC" (24 wide)
        // does not clip it.
        if (!c.titulo.isEmpty())
            p.drawText(QRect(c.rect.x(), c.rect.y() - 15, c.rect.width() + 40, 14), Qt::AlignLeft | Qt::AlignBottom,
                       c.titulo);
    }
    return img;
}

QStringList instalaFormasRecibo(const QString &programFolder)
{
    // Each file name is paired with a lambda that draws its form: false gives the outstanding form
    // and true the paid one.
    return core::installPictures(programFolder, {{kFormaPendiente, [] { return dibujaFormaRecibo(false); }},
                                                 {kFormaPagado, [] { return dibujaFormaRecibo(true); }}});
}

} // namespace billing
