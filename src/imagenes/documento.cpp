/*
 * Keeps the picture the window shows, together with one undo copy, the file it would be saved to,
 * the multi-page file being browsed and whether it has changed. Opening sets fichero_ for a
 * one-page file or ficheroPaginas_ for a multi-page one, never both, so Save writes directly only
 * for a single picture. Save As sets fichero_ and calls guarda; once the picture is written, the
 * page state is dropped. Transforms and pastes keep the previous picture for one level of undo,
 * while opening and scanning clear it.
 */
#include "documento.h"

#include "picture.h"

#include <QFileInfo>
#include <new>

namespace imagenes {

bool Documento::abre(const QString &path, bool todas, QString *error)
{
    const int count = cuentaPaginas(path, error);
    // When no page is found, nothing is changed and the current picture stays.
    if (count == 0)
        return false;
    QList<Fotograma> frames;
    QImage first;
    // With one page, or when todas is false, only the first page is read; irAPagina reads the
    // others from the file later.
    if (count >= 2 && todas) {
        frames = leeTodas(path, error);
        if (frames.isEmpty())
            return false;
        first = frames.first().imagen;
    } else {
        first = leePagina(path, 0, error);
        if (first.isNull())
            return false;
    }
    imagen_ = first;
    deshacer_ = QImage();
    // Frames are kept only when 2 or more were loaded; irAPagina and enMemoria use this to tell
    // memory from file.
    fotogramas_ = frames.size() >= 2 ? frames : QList<Fotograma>();
    paginas_ = count;
    pagina_ = 1;
    // For example, a 5-page file leaves fichero_ empty and ficheroPaginas_ set, so guarda refuses
    // until Save As gives a name.
    fichero_ = count == 1 ? path : QString();
    ficheroPaginas_ = count >= 2 ? path : QString();
    modificado_ = false;
    return true;
}

bool Documento::irAPagina(int n, QString *error)
{
    // n is 1-based: with 5 pages, 1 to 5 are accepted, while 0 and 6 return false without touching
    // error.
    if (ficheroPaginas_.isEmpty() || n < 1 || n > paginas_)
        return false;
    QImage page;
    if (fotogramas_.size() >= 2)
        page = n <= fotogramas_.size() ? fotogramas_[n - 1].imagen : QImage();
    else
        page = leePagina(ficheroPaginas_, n - 1, error);
    if (page.isNull())
        return false;
    imagen_ = page;
    pagina_ = n;
    // The undo copy is not cleared, so deshaz can bring back a picture from the page that was
    // left.
    modificado_ = false;
    return true;
}

std::optional<QString> Documento::compruebaNombre(const QString &path)
{
    // Only the presence of an extension is checked: "scan" is refused and "scan.png" passes, and
    // guardaImagen judges the format itself.
    if (QFileInfo(path).suffix().isEmpty())
        return QStringLiteral("Debe introducirse la extensión del archivo\r para indicar el formato del mismo.");
    return std::nullopt;
}

bool Documento::guarda(QString *error)
{
    if (!hayImagen() || fichero_.isEmpty())
        return false;
    if (!guardaImagen(imagen_, fichero_, error))
        return false;
    // Once written, the picture stands alone: the multi-page link and the loaded pages are
    // dropped, and paginas_ becomes 1.
    paginas_ = 1;
    pagina_ = 1;
    ficheroPaginas_.clear();
    fotogramas_.clear();
    modificado_ = false;
    return true;
}

bool Documento::guardaComo(const QString &path, QString *error)
{
    if (!hayImagen())
        return false;
    if (const auto message = compruebaNombre(path)) {
        if (error)
            *error = *message;
        return false;
    }
    // The old name is restored on failure, so after a failed Save As, Save still writes where it
    // did before.
    const QString before = fichero_;
    fichero_ = path;
    if (!guarda(error)) {
        fichero_ = before;
        return false;
    }
    return true;
}

bool Documento::aplica(const std::function<QImage(const QImage &)> &transform)
{
    if (!hayImagen())
        return false;
    QImage result;
    try {
        // If either the transform or normaliza runs out of memory, false is returned with the
        // picture and the undo copy unchanged.
        result = normaliza(transform(imagen_));
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (result.isNull())
        return false;
    // The undo copy is taken only after a non-null result, so a failed transform does not lose the
    // previous undo.
    deshacer_ = imagen_;
    imagen_ = std::move(result);
    modificado_ = true;
    return true;
}

bool Documento::deshaz()
{
    if (deshacer_.isNull())
        return false;
    imagen_ = deshacer_;
    // There is only one level: after undoing, deshacer_ is empty, so a second deshaz returns
    // false. modificado_ is left as it was.
    deshacer_ = QImage();
    return true;
}

void Documento::muestraSola(const QImage &image)
{
    // pega and escaneada share this step and each sets deshacer_ itself beforehand. Clearing
    // fichero_ means Save needs Save As, and modificado_ makes debeGuardarse offer saving.
    imagen_ = normaliza(image);
    fichero_.clear();
    ficheroPaginas_.clear();
    fotogramas_.clear();
    paginas_ = 1;
    pagina_ = 1;
    modificado_ = true;
}

void Documento::pega(const QImage &image)
{
    if (image.isNull())
        return;
    deshacer_ = imagen_;
    muestraSola(image);
}

void Documento::escaneada(const QImage &image)
{
    if (image.isNull())
        return;
    // A scan clears the undo copy, while a paste keeps the previous picture.
    deshacer_ = QImage();
    muestraSola(image);
}

} // namespace imagenes
