#pragma once
// What the image utility's window holds: the picture shown, one undo copy, the file it belongs
// to, the multi-page file whose pages are shown, and whether it changed since it was opened or
// saved. The window asks the questions; this class keeps the rules.

#include "pictureio.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace imagenes {

class Documento {
public:
    const QImage &imagen() const { return imagen_; }
    bool hayImagen() const { return !imagen_.isNull(); }
    // The single-picture file the shown picture belongs to (empty for a scan, a paste or a
    // page of a multi-page file).
    const QString &fichero() const { return fichero_; }
    // The multi-page file whose pages are shown (empty otherwise).
    const QString &ficheroPaginas() const { return ficheroPaginas_; }
    bool modificado() const { return modificado_; }
    // The page range: 1 to paginas(); pagina() is the one shown.
    int paginas() const { return paginas_; }
    int pagina() const { return pagina_; }
    // Pages held in memory (all of a multi-page file when it was loaded whole; else none).
    const QList<Fotograma> &enMemoria() const { return fotogramas_; }
    bool puedeDeshacer() const { return !deshacer_.isNull(); }

    // Before opening, pasting, scanning or leaving: whether to offer saving first (whenever
    // the picture changed, a page of a multi-page file included).
    bool debeGuardarse() const { return modificado_ && hayImagen(); }

    // Opens the file; with 2 or more pages, todas loads every page into memory, else page 1.
    bool abre(const QString &path, bool todas, QString *error);
    // Shows page n (1-based) of the multi-page file: from memory when its pages are there,
    // else read from the file. False without a message when n is outside the range.
    bool irAPagina(int n, QString *error);

    // The Save As checks on a name: the message when it cannot be used.
    static std::optional<QString> compruebaNombre(const QString &path);
    // Save: writes the picture to the current file. Nothing without a picture or a file name.
    bool guarda(QString *error);
    // Save As (after the checks and the overwrite question): the name becomes the current file
    // name only when the picture was written.
    bool guardaComo(const QString &path, QString *error);

    // A transform: the shown picture goes to the undo copy and the result is shown. Nothing
    // without a picture, nor when there is no memory for the result (false).
    bool aplica(const std::function<QImage(const QImage &)> &transform);
    // One level of undo.
    bool deshaz();
    // A picture from the clipboard, and a page from a one-page scan.
    void pega(const QImage &image);
    void escaneada(const QImage &image);

private:
    void muestraSola(const QImage &image);

    QImage imagen_;
    QImage deshacer_;
    QString fichero_;
    QString ficheroPaginas_;
    bool modificado_ = false;
    int paginas_ = 0;
    int pagina_ = 0;
    QList<Fotograma> fotogramas_;
};

} // namespace imagenes
