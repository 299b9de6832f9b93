/*
 * Shows a picture in a framed label. The source QImage is kept, and a scaled pixmap is rendered
 * from it at zoom_ percent, so each zoom scales from the original and not from the last render.
 * Loading, setting and zooming all end in render; fit picks the zoom from the box's contents rect.
 */
#include "fotobox.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <cmath>

namespace members {

FotoBox::FotoBox(const QString &objectName, QWidget *parent) : QLabel(parent)
{
    setObjectName(objectName);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
}

bool FotoBox::loadFile(const QString &path)
{
    // only a file of data: a named pipe or a device would keep the reader waiting
    if (!QFileInfo(path).isFile()) {
        clearPicture();
        return false;
    }
    QImageReader reader(path);
    // Applies the file's orientation data, so rotated photos appear upright.
    reader.setAutoTransform(true);
    const QImage img = reader.read();
    if (img.isNull()) {
        clearPicture();
        return false;
    }
    setPicture(img);
    return true;
}

void FotoBox::setPicture(const QImage &image)
{
    image_ = image;
    render();
}

void FotoBox::clearPicture()
{
    image_ = QImage();
    clear();
}

void FotoBox::setZoom(int percent)
{
    // The zoom is clamped to 1..999 percent.
    zoom_ = qBound(1, percent, 999);
    render();
}

int FotoBox::fitZoom(QSize box, QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return 100;
    // Example: box 400x285, picture 800x600 gives 50-1 = 49 by width; 47.5 rounds to 48, less 1,
    // giving 47 by height; the smaller, 47, is used.
    const int byWidth = int(std::lround(double(box.width()) / picture.width() * 100)) - 1;
    const int byHeight = int(std::lround(double(box.height()) / picture.height() * 100)) - 1;
    return std::max(1, std::min(byWidth, byHeight));
}

void FotoBox::fit()
{
    if (!image_.isNull())
        setZoom(fitZoom(contentsRect().size(), image_.size()));
}

void FotoBox::render()
{
    if (image_.isNull()) {
        clear();
        return;
    }
    // At least one pixel per side, so a very small zoom never asks for an empty size.
    const QSize size(std::max(1, image_.width() * zoom_ / 100), std::max(1, image_.height() * zoom_ / 100));
    setPixmap(QPixmap::fromImage(image_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void FotoBox::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    // clicked is emitted after the base handler, on every press.
    emit clicked();
}

} // namespace members
