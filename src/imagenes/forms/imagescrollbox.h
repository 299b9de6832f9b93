#pragma once
// The image utility's scrolling picture viewer: zoom (a percentage, or fitted to the window),
// smooth scaling, centring, dragging the picture or selecting an area with the mouse, and the
// frames of an animation.

#include "imagenes/pictureio.h"

#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QTimer>

class QRubberBand;

namespace imagenes {

class ImageScrollBox : public QScrollArea {
    Q_OBJECT
public:
    enum class Ajuste { Ninguno, TamanoActual, PaginaCompleta, Ancho, Alto };

    explicit ImageScrollBox(QWidget *parent = nullptr);

    void setImagen(const QImage &image);
    const QImage &imagen() const { return imagen_; }
    // Frames to animate (two or more); others are ignored.
    void setFotogramas(const QList<Fotograma> &frames);

    // Zoom in percent; setting it ends a fitting mode.
    void setZoom(double percent);
    double zoom() const { return zoom_; }
    // A zoom mode: the zoom follows the picture and the window until a zoom is set.
    void setAjuste(Ajuste a);
    Ajuste ajuste() const { return ajuste_; }

    void setSuavizado(bool on);
    bool suavizado() const { return suavizado_; }
    void setCentrado(bool on);
    bool centrado() const { return centrado_; }
    // true: the mouse selects an area; false: it drags the picture.
    void setModoSeleccion(bool on);
    bool modoSeleccion() const { return seleccion_; }
    void setAnimado(bool on);
    bool animado() const { return animado_; }

    // The picture's area under a rectangle of the canvas (clipped to the picture).
    QRect areaDeImagen(const QRect &canvasRect) const;
    QWidget *lienzo() const { return canvas_; }

signals:
    // The zoom changed by a zoom mode (rounded percent shown by the window).
    void zoomCambiado(double percent);
    // An area of the picture was selected with the mouse.
    void areaSeleccionada(const QRect &imageRect);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void aplicaAjuste();
    void actualizaLienzo();
    void siguienteFotograma();
    const QImage &visible() const;

    QImage imagen_;
    QList<Fotograma> fotogramas_;
    int fotograma_ = 0;
    QTimer timer_;
    double zoom_ = 100.0;
    Ajuste ajuste_ = Ajuste::Ninguno;
    bool suavizado_ = false;
    bool centrado_ = true;
    bool seleccion_ = false;
    bool animado_ = false;
    QWidget *canvas_;
    QRubberBand *band_ = nullptr;
    QPoint origin_;
    QPoint dragStart_;
    QPoint scrollStart_;
    bool pressed_ = false;
};

} // namespace imagenes
