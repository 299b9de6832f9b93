#pragma once
// A picture bound to a field: a blob field holds the picture itself, a text field the
// name of a picture file in a folder. The picture is fitted into the control keeping its
// proportions; a missing file or unreadable data shows nothing (or the stand-in picture).

#include "datalink.h"

#include <QFrame>
#include <QImage>

namespace controls {

class DBImage : public QFrame {
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    DBImage(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }

    // Folder of the pictures named by a text field. Only a bare file name in it is shown;
    // a name with a folder part, or no folder set, shows no picture.
    void setImageFolder(const QString &folder);
    QString imageFolder() const { return folder_; }
    // Picture shown when the named file does not exist (empty: none).
    void setMissingImage(const QString &path);

    // Small pictures are enlarged to fit as well (on by default); large ones always shrink.
    void setEnlarge(bool on);

    // The picture as loaded (null when none), and the file it came from (text fields).
    const QImage &image() const { return image_; }
    QString imagePath() const { return path_; }

    // Blob fields: stores the bytes of a picture file (jpeg, png...). Text fields: stores
    // the file name. Both write the field; false when not editable or not a picture.
    bool setImageData(const QByteArray &bytes);
    bool setImageFile(const QString &fileName);
    // Blanks the field.
    bool clearImage();

    void refresh();

    // The rectangle the picture is drawn in, for a control of the given size.
    static QRect fittedRect(const QSize &picture, const QRect &area, bool enlarge);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    FieldDataLink link_;
    QString folder_;
    QString missing_;
    bool enlarge_ = true;
    QImage image_;
    QString path_;
    QVariant shownValue_;
    bool loaded_ = false;
};

} // namespace controls
