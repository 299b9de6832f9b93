/*
 * Shows a picture taken from a bound field and keeps it in step with the record. The link's
 * dataChanged signal drives refresh, which reads the field value and, if it differs from the value
 * last shown, either decodes blob bytes or loads a bare file name from the picture folder, falling
 * back to the missing-image file. The writers (setImageData, setImageFile, clearImage) store
 * through the link and then call refresh. paintEvent draws the result through fittedRect. Changing
 * the binding, folder or missing picture clears loaded_, so the next refresh reloads even for an
 * unchanged value.
 */
#include "dbimage.h"

#include "engine/dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace controls {

namespace {

// True only for a name with no slash, backslash or drive colon that is neither "." nor "..", so
// joining it to the folder can only name an entry directly inside that folder.
bool isBarePictureName(const QString &name)
{
    return name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

} // namespace

DBImage::DBImage(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(32, 32);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBImage::refresh);
}

DBImage::DBImage(const QString &objectName, QWidget *parent) : DBImage(parent) { setObjectName(objectName); }

void DBImage::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    loaded_ = false;
    refresh();
}

void DBImage::setImageFolder(const QString &folder)
{
    folder_ = folder;
    loaded_ = false;
    refresh();
}

void DBImage::setMissingImage(const QString &path)
{
    missing_ = path;
    loaded_ = false;
    refresh();
}

void DBImage::setEnlarge(bool on)
{
    enlarge_ = on;
    update();
}

void DBImage::refresh()
{
    engine::Field *f = link_.field();
    QVariant value;
    // A field that throws on reading is treated as having no value, so the picture blanks instead
    // of the exception leaving refresh.
    if (f && link_.active()) {
        try {
            value = f->value();
        } catch (const std::exception &) {
        }
    }
    // Repeated dataChanged signals for the same value keep the image already loaded; loaded_ false
    // forces a reload after a binding or folder change.
    if (loaded_ && value == shownValue_)
        return;
    loaded_ = true;
    shownValue_ = value;
    image_ = QImage();
    path_.clear();
    bool refused = false;
    if (f && value.isValid() && !value.isNull()) {
        if (f->type() == engine::FieldType::Blob) {
            image_.loadFromData(value.toByteArray());
        } else {
            const QString name = value.toString().trimmed();
            if (!name.isEmpty()) {
                // records keep the bare file name of a picture in the folder; any other
                // path (absolute, with folders, climbing out) is not followed
                refused = folder_.isEmpty() || !isBarePictureName(name);
                // For example, folder "pics" and name "a.png" give "pics/a.png"; a refused name
                // still builds the path but it is never read.
                const QString full = QDir(folder_).filePath(name);
                // only a file of data: a named pipe or a device would keep the reader waiting
                if (!refused && QFileInfo(full).isFile() && image_.load(full))
                    path_ = full;
            }
        }
    }
    if (image_.isNull() && !refused && f && f->type() != engine::FieldType::Blob && !missing_.isEmpty()
        && value.isValid() && !value.isNull()) {
        if (image_.load(missing_))
            path_ = missing_;
    }
    update();
}

bool DBImage::setImageData(const QByteArray &bytes)
{
    engine::Field *f = link_.field();
    if (!f || !link_.canModify())
        return false;
    if (f->type() != engine::FieldType::Blob)
        return false;
    // The bytes are decoded once before writing, so data that is not a picture never reaches the
    // field.
    QImage probe;
    if (!probe.loadFromData(bytes))
        return false;
    const bool ok = link_.write(bytes);
    refresh();
    return ok;
}

bool DBImage::setImageFile(const QString &fileName)
{
    engine::Field *f = link_.field();
    if (!f || !link_.canModify())
        return false;
    if (f->type() == engine::FieldType::Blob) {
        QFile file(fileName);
        // The same regular-file check as in refresh: anything else returns false before it is
        // read.
        if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
            return false;
        return setImageData(file.readAll());
    }
    // Only the file name is stored, dropping its folder, so "/tmp/a.png" becomes "a.png" and shows
    // only if that file is in the image folder.
    const bool ok = link_.write(QFileInfo(fileName).fileName());
    refresh();
    return ok;
}

bool DBImage::clearImage()
{
    if (!link_.field() || !link_.canModify())
        return false;
    const bool ok = link_.write(QVariant());
    refresh();
    return ok;
}

QRect DBImage::fittedRect(const QSize &picture, const QRect &area, bool enlarge)
{
    // An empty picture or area gives a null rectangle, which draws nothing.
    if (picture.isEmpty() || area.isEmpty())
        return QRect();
    QSize s = picture;
    // Scaling keeps the ratio: a 200x100 picture in a 100x100 area becomes 100x50, centred with a
    // 25 pixel offset from the top.
    if (enlarge || s.width() > area.width() || s.height() > area.height())
        s = picture.scaled(area.size(), Qt::KeepAspectRatio);
    // A very thin picture can round one side to zero (1000x1 into 100x100 gives 100x0); that side
    // is raised to 1 so a line is still drawn.
    if (s.isEmpty())
        s = QSize(qMax(1, s.width()), qMax(1, s.height()));
    return QRect(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(),
                 s.height());
}

void DBImage::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // contentsRect leaves out the frame, so the picture never covers the panel border.
    p.drawImage(fittedRect(image_.size(), contentsRect(), enlarge_), image_);
}

} // namespace controls
