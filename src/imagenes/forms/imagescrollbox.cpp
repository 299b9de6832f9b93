/*
 * Scrollable view of a picture drawn scaled onto a child canvas, whose size is the picture's size
 * times the zoom percentage. The picture shown is imagen_ or, while animation is on and at least
 * two frames are set, the current frame, advanced by a single-shot timer restarted with each
 * frame's delay. A fit mode recomputes the zoom from the viewport on each resize and reports a
 * change through zoomCambiado. Mouse events on the canvas go through the event filter: in
 * selection mode a rubber band picks an area, which is mapped back to picture pixels and emitted;
 * otherwise dragging scrolls.
 */
#include "imagescrollbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <cmath>

namespace imagenes {

namespace {

class Lienzo : public QWidget {
public:
    Lienzo(ImageScrollBox *box) : QWidget(box), box_(box) { setObjectName(QStringLiteral("Lienzo")); }
    std::function<void(QPainter &)> paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (paint)
            paint(p);
    }

private:
    ImageScrollBox *box_;
};

} // namespace

ImageScrollBox::ImageScrollBox(QWidget *parent) : QScrollArea(parent), canvas_(new Lienzo(this))
{
    setObjectName(QStringLiteral("ImageScrollBox"));
    setWidget(canvas_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    // Painting stretches the visible picture over the whole canvas, so the zoom comes from the
    // canvas size set in actualizaLienzo.
    static_cast<Lienzo *>(canvas_)->paint = [this](QPainter &p) {
        const QImage &image = visible();
        if (image.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform, suavizado_);
        p.drawImage(canvas_->rect(), image);
    };
    // The filter sends mouse events on the canvas to eventFilter below.
    canvas_->installEventFilter(this);
    canvas_->setMouseTracking(false);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { siguienteFotograma(); });
    // The view starts in drag mode, with the open-hand cursor.
    setModoSeleccion(false);
    actualizaLienzo();
}

const QImage &ImageScrollBox::visible() const
{
    // fotograma_ stays within the frames because setFotogramas and setAnimado reset it to 0 and
    // siguienteFotograma wraps it.
    if (animado_ && fotogramas_.size() >= 2)
        return fotogramas_[fotograma_].imagen;
    return imagen_;
}

void ImageScrollBox::setImagen(const QImage &image)
{
    imagen_ = image;
    // The fit is recomputed for the new picture's size before the canvas is resized.
    aplicaAjuste();
    actualizaLienzo();
}

void ImageScrollBox::setFotogramas(const QList<Fotograma> &frames)
{
    // A list of one frame is dropped, so a single frame never animates.
    fotogramas_ = frames.size() >= 2 ? frames : QList<Fotograma>();
    fotograma_ = 0;
    // Restarts the timer from frame 0 with the current animation setting.
    setAnimado(animado_);
}

void ImageScrollBox::setZoom(double percent)
{
    ajuste_ = Ajuste::Ninguno;
    // An explicit zoom turns fitting off and is clamped to 1% to 10000%.
    zoom_ = std::clamp(percent, 1.0, 10000.0);
    actualizaLienzo();
}

void ImageScrollBox::setAjuste(Ajuste a)
{
    ajuste_ = a;
    aplicaAjuste();
    actualizaLienzo();
}

void ImageScrollBox::aplicaAjuste()
{
    if (ajuste_ == Ajuste::Ninguno || imagen_.isNull())
        return;
    const QSize room = viewport()->size();
    // For example, an 800x600 viewport and a 1600x900 picture give w = 50 and h = 66.7, so a whole
    // page or the width is 50% and the height is 66.7%.
    const double w = 100.0 * room.width() / imagen_.width();
    const double h = 100.0 * room.height() / imagen_.height();
    double z = 100.0;
    switch (ajuste_) {
    case Ajuste::PaginaCompleta:
        z = std::min(w, h);
        break;
    case Ajuste::Ancho:
        z = w;
        break;
    case Ajuste::Alto:
        z = h;
        break;
    default:
        break;
    }
    // The zoom never drops below 1%, and zoomCambiado is emitted only when the value changes.
    z = std::max(z, 1.0);
    if (z != zoom_) {
        zoom_ = z;
        emit zoomCambiado(zoom_);
    }
}

void ImageScrollBox::actualizaLienzo()
{
    const QImage &image = visible();
    // A 1600x900 picture at 50% gives an 800x450 canvas. Each side is at least 1 pixel, so a tiny
    // zoom still leaves a canvas.
    const QSize size = image.isNull() ? QSize(0, 0)
                                      : QSize(std::max(1, int(std::lround(image.width() * zoom_ / 100.0))),
                                              std::max(1, int(std::lround(image.height() * zoom_ / 100.0))));
    canvas_->resize(size);
    canvas_->update();
}

void ImageScrollBox::setSuavizado(bool on)
{
    suavizado_ = on;
    canvas_->update();
}

void ImageScrollBox::setCentrado(bool on)
{
    centrado_ = on;
    setAlignment(on ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void ImageScrollBox::setModoSeleccion(bool on)
{
    seleccion_ = on;
    canvas_->setCursor(on ? Qt::CrossCursor : Qt::OpenHandCursor);
}

void ImageScrollBox::setAnimado(bool on)
{
    animado_ = on;
    fotograma_ = 0;
    timer_.stop();
    if (animado_ && fotogramas_.size() >= 2)
        timer_.start(std::max(20, fotogramas_[0].retardo > 0 ? fotogramas_[0].retardo : 100));
    actualizaLienzo();
}

void ImageScrollBox::siguienteFotograma()
{
    if (!animado_ || fotogramas_.size() < 2)
        return;
    // After the last frame the animation wraps back to frame 0.
    fotograma_ = (fotograma_ + 1) % int(fotogramas_.size());
    actualizaLienzo();
    const int delay = fotogramas_[fotograma_].retardo;
    timer_.start(std::max(20, delay > 0 ? delay : 100));
}

QRect ImageScrollBox::areaDeImagen(const QRect &canvasRect) const
{
    const QImage &image = visible();
    if (image.isNull() || zoom_ <= 0)
        return QRect();
    // Canvas pixels map to picture pixels by 100/zoom. At 200%, canvas columns 10..29 give picture
    // columns 5..14, and the result is clipped to the picture.
    const double f = 100.0 / zoom_;
    const QRect r(QPoint(int(std::floor(canvasRect.left() * f)), int(std::floor(canvasRect.top() * f))),
                  QPoint(int(std::ceil((canvasRect.right() + 1) * f)) - 1, int(std::ceil((canvasRect.bottom() + 1) * f)) - 1));
    return r.intersected(image.rect());
}

void ImageScrollBox::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    // The zoom depends on the viewport only in fit mode.
    if (ajuste_ != Ajuste::Ninguno) {
        aplicaAjuste();
        actualizaLienzo();
    }
}

bool ImageScrollBox::eventFilter(QObject *watched, QEvent *e)
{
    // Events for other objects go to the base class.
    if (watched != canvas_)
        return QScrollArea::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(e);
        if (m->button() != Qt::LeftButton)
            break;
        // pressed_ is set only for the left button, so moves and releases after other buttons are
        // ignored.
        pressed_ = true;
        if (seleccion_) {
            origin_ = m->position().toPoint();
            if (!band_)
                band_ = new QRubberBand(QRubberBand::Rectangle, canvas_);
            // The rubber band is created once and reused. It is a child of the canvas, so its
            // geometry is in canvas coordinates, like origin_.
            band_->setGeometry(QRect(origin_, QSize()));
            band_->show();
        } else {
            // Global positions are used because scrolling moves the canvas under the cursor, which
            // would shift local positions during the drag.
            dragStart_ = m->globalPosition().toPoint();
            scrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
            canvas_->setCursor(Qt::ClosedHandCursor);
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(e);
        if (!pressed_)
            break;
        if (seleccion_ && band_) {
            band_->setGeometry(QRect(origin_, m->position().toPoint()).normalized());
        } else if (!seleccion_) {
            const QPoint d = m->globalPosition().toPoint() - dragStart_;
            // Dragging right by d scrolls to the start value minus d, so the picture follows the
            // hand.
            horizontalScrollBar()->setValue(scrollStart_.x() - d.x());
            verticalScrollBar()->setValue(scrollStart_.y() - d.y());
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(e);
        if (!pressed_ || m->button() != Qt::LeftButton)
            break;
        pressed_ = false;
        if (seleccion_ && band_) {
            band_->hide();
            const QRect area = areaDeImagen(QRect(origin_, m->position().toPoint()).normalized());
            // Areas of 1 pixel or less on either side, such as plain clicks, emit nothing.
            if (area.width() > 1 && area.height() > 1)
                emit areaSeleccionada(area);
        } else if (!seleccion_) {
            canvas_->setCursor(Qt::OpenHandCursor);
        }
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, e);
}

} // namespace imagenes
