/*
 * Viewer and helpers for the pictures that records keep by file name in their `Foto` field.
 * PictureView holds a QImage and paints it fitted into its frame. cargarimagen gets a file from
 * the chooser hook or an open-file dialog, stores it in the pictures folder through guardarFoto,
 * and shows it. cargarEnFoto and borrarDeFoto change the record's field only while it is being
 * edited. The viewer changes either way.
 */
#include "commercial/forms/fotoview.h"

#include "commercial/pictures.h"
#include "controls/asker.h"
#include "controls/dbimage.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/routines.h"
#include "engine/dataset.h"

#include <QFileDialog>
#include <QPainter>

namespace commercial {

namespace {
std::function<QString(QWidget *)> &chooser()
{
    // A function-local static, so the hook exists before anyone sets it; empty means the open-file
    // dialog is used.
    static std::function<QString(QWidget *)> c;
    return c;
}
} // namespace

PictureView::PictureView(const QString &objectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(160, 120);
}

void PictureView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void PictureView::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    // A null image leaves only the frame.
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Draws into the rectangle DBImage::fittedRect computes from the image size and the frame's
    // contents area.
    p.drawImage(controls::DBImage::fittedRect(image_.size(), contentsRect(), false), image_);
}

void mostrarimagen(PictureView *view, const QString &nombre)
{
    if (view)
        view->setImage(cargarFoto(core::dirfotoprod, nombre));
}

void cargarEnFoto(QWidget *parent, PictureView *view, engine::DataSet &ds)
{
    const QString nombre = cargarimagen(parent, view);
    // The name is written only when a picture was stored and the record is editing. Otherwise the
    // file is kept but the record is unchanged.
    if (!nombre.isEmpty() && ds.editing())
        ds.field(QStringLiteral("Foto")).setValue(nombre);
}

void borrarDeFoto(PictureView *view, engine::DataSet &ds)
{
    if (ds.editing())
        ds.field(QStringLiteral("Foto")).clear();
    if (view)
        view->clear();
}

bool fotoAdmitida(QWidget *edit, const QString &nombre)
{
    const QString error = fotoNoAdmitida(core::dirfotoprod, nombre);
    if (error.isEmpty())
        return true;
    controls::Asker::instance().tell(error, QStringLiteral("Aviso"), controls::Icon::Warning);
    if (edit)
        edit->setFocus();
    return false;
}

void setPictureChooser(std::function<QString(QWidget *)> c) { chooser() = std::move(c); }

QString cargarimagen(QWidget *parent, PictureView *view)
{
    QString file;
    if (chooser())
        file = chooser()(parent);
    else
        file = QFileDialog::getOpenFileName(parent, QStringLiteral("Abrir imagen"), core::carpetaimagenes(),
                                            QStringLiteral("Imagenes Jpeg (*.jpg)"));
    if (file.isEmpty())
        return QString();
    core::Tdm1 *dm = core::dm1;
    const FotoGuardada g = guardarFoto(file, core::dirfotoprod, [dm](const QString &n) {
        // Tells guardarFoto whether a name is already used in the database; with no data module it
        // answers false.
        return dm && fotoEnUso(dm->database(), n);
    });
    // An empty stored name marks a failure, and `g.error` carries the reason shown.
    if (g.nombre.isEmpty()) {
        controls::Asker::instance().tell(g.error, QStringLiteral("Aviso"), controls::Icon::Warning);
        return QString();
    }
    if (view) {
        // Cleared first, so a picture that fails to load leaves an empty viewer rather than the
        // old one.
        view->clear();
        mostrarimagen(view, g.nombre);
    }
    return g.nombre;
}

} // namespace commercial
