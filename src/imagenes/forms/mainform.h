#pragma once
// TMainForm: the image utility's window ("Utilidad de obtención de imagenes"). It asks the
// questions and shows the picture; the picture's state and every rule live in Documento,
// transforms.h, tiffpages.h and escaner.h.

#include "imagenes/documento.h"
#include "imagenes/escaner.h"
#include "imagenes/transforms.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;

namespace imagenes {

class ImageScrollBox;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The file dialogs, prompts and small dialogs the window opens; tests put their own.
    struct Dialogos {
        std::function<QString(const QString &filter)> abrir;
        // caption, filter, default extension; empty when cancelled
        std::function<QString(const QString &caption, const QString &filter, const QString &suffix)> guardar;
        // caption, prompt, preset text; nothing when cancelled
        std::function<std::optional<QString>(const QString &caption, const QString &prompt, const QString &text)> texto;
        std::function<std::optional<Margenes>(const QImage &)> recorte;
        struct Conversion {
            Formato formato;
            bool cuantiza, difumina;
        };
        std::function<std::optional<Conversion>(Formato actual)> conversion;
        struct Tamano {
            int ancho, alto;
            bool interpolado;
            Filtro filtro;
            Formato destino;
        };
        std::function<std::optional<Tamano>(const QImage &)> tamano;
        std::function<std::optional<OpcionesEscaneo>(const QList<Dispositivo> &, const OpcionesEscaneo &)> origen;
    };

    // The scanner settings live in settingsPath (an INI file); empty keeps them in memory.
    explicit TMainForm(const QString &settingsPath = QString(), QWidget *parent = nullptr);

    Dialogos &dialogos() { return dialogos_; }
    const Documento &documento() const { return doc_; }
    ImageScrollBox *visor() const { return visor_; }

    // Opens a picture file (the multi-page question included); false when it was not opened.
    bool abreFichero(const QString &path);
    // At start: the program's first argument is opened when it names a picture file.
    void abreArgumentos(const QStringList &arguments);

    // The menu entries.
    void abrirClick();
    bool guardarClick();
    bool guardarComoClick();
    void escanearClick();
    void seleccionarOrigenClick();
    void deshacerClick();
    void copiarClick();
    void pegarClick();
    // Runs a transform of the "Efecto imagen" menu on the shown picture.
    void transforma(const std::function<QImage(const QImage &, const Progreso &)> &transform);
    void rotarLibreClick();
    void expandirClick();
    void gammaClick();
    void conversionClick();
    void tamanoClick();
    // The zoom and page edits' handlers.
    void zoomEditChange();
    void pageEditChange(bool report);
    // The viewer's area selection.
    void areaSeleccionada(const QRect &area);

    OpcionesEscaneo opcionesEscaneo() const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    QWidget *buildTopBar();
    // Step before opening, pasting, scanning, changing page and leaving: false stops.
    bool puedeSeguir();
    void muestra();
    void tell(const QString &text);
    void setDefaultDialogs();

    QString settingsPath_;
    OpcionesEscaneo memoria_;
    Documento doc_;
    Dialogos dialogos_;
    ImageScrollBox *visor_;
    QLineEdit *zoomEdit_;
    QSpinBox *zoomUpDown_;
    QLineEdit *pageEdit_;
    QSpinBox *pageUpDown_;
    QLabel *ancho_;
    QLabel *alto_;
    QProgressBar *progress_;
    bool busy_ = false;
    bool settingZoom_ = false;
    bool settingPage_ = false;
};

} // namespace imagenes
