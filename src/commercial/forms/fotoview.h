#pragma once
// The picture viewer of the article, family and brand dialogs, and the one helper they
// share to show a record's picture and to load a new one into "fotoprod".

#include <QFrame>
#include <QImage>
#include <functional>

namespace engine {
class DataSet;
}

namespace commercial {

// Shows the whole picture centred in the control (never enlarged, no scroll bars).
class PictureView : public QFrame {
    Q_OBJECT
public:
    explicit PictureView(const QString &objectName, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    void clear() { setImage(QImage()); }
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage image_;
};

// mostrarimagen: the picture `nombre` of the pictures folder, fitted into 800 x 600, or
// an empty viewer when there is none.
void mostrarimagen(PictureView *view, const QString &nombre);

// "Cargar desde fichero": asks for a JPEG picture (starting in the user's pictures
// folder), stores it fitted into the pictures folder and shows it. Returns the file name
// the record is to keep, or empty when nothing was loaded (any message shown).
QString cargarimagen(QWidget *parent, PictureView *view);

// The two picture buttons of a dialog whose record keeps its picture in `Foto`:
// "Cargar desde fichero" loads a picture and names it in the record; "Borrar imagen"
// blanks the name (the file stays in the folder).
void cargarEnFoto(QWidget *parent, PictureView *view, engine::DataSet &ds);
void borrarDeFoto(PictureView *view, engine::DataSet &ds);

// Whether the picture name in `edit` (the record's `Foto`) may be kept: when it names no
// file of data (fotoNoAdmitida), the person is told and the edit takes the focus.
bool fotoAdmitida(QWidget *edit, const QString &nombre);

// The file chooser of cargarimagen (tests put their own; empty: the open-file dialog).
void setPictureChooser(std::function<QString(QWidget *parent)> chooser);

} // namespace commercial
