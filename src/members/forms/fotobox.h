#pragma once
// A picture box of the member dialog: shows a picture at a zoom percent, and fits it to
// the box (the smaller of the two ratios, less one percent).

#include <QLabel>
#include <QImage>

namespace members {

class FotoBox : public QLabel {
    Q_OBJECT
public:
    FotoBox(const QString &objectName, QWidget *parent = nullptr);

    bool loadFile(const QString &path); // false: not a picture (the box is left empty)
    void setPicture(const QImage &image);
    void clearPicture();
    const QImage &picture() const { return image_; }
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    // The zoom that fits the picture into the box.
    void fit();
    static int fitZoom(QSize box, QSize picture);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    void render();
    QImage image_;
    int zoom_ = 100;
};

} // namespace members
