/*
 * The image utility's main window. It builds a top bar of file buttons, zoom and page edits with
 * up-downs, size labels and a progress bar, then the menus, and sends each action to the document
 * doc_ and the ImageScrollBox viewer. After the document changes, muestra() copies its picture,
 * frames, size and page range into the widgets. Picture effects go through transforma, which runs
 * the effect inside fueraDelHilo while the window is disabled and busy_ is set. Actions that would
 * replace an unsaved picture first call puedeSeguir. The settingZoom_ and settingPage_ flags mark
 * updates the window makes itself, so the change handlers ignore them.
 */
#include "mainform.h"

#include "controls/asker.h"
#include "cropform.h"
#include "formatconversionform.h"
#include "imagescrollbox.h"
#include "origenform.h"
#include "platform/inifile.h"
#include "resizeform.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace imagenes {

namespace {

// Window title at start-up and the caption of every question and warning box in this window.
const QString kCaption = QStringLiteral("Utilidad de obtención de imagenes");
// Settings-file section for the scanner options. opcionesEscaneo reads it and
// seleccionarOrigenClick writes it.
const QString kEscaner = QStringLiteral("Escaner");

using controls::Asker;
using controls::Button;
using controls::Icon;

} // namespace

TMainForm::TMainForm(const QString &settingsPath, QWidget *parent) : QMainWindow(parent), settingsPath_(settingsPath)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kCaption);
    resize(800, 600);
    // The dialogs are reached only through the callables in dialogos_, so these must be set before
    // any action can run.
    setDefaultDialogs();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildTopBar creates zoomEdit_, pageEdit_, their up-downs and the size labels. The
    // zoomCambiado handler and muestra() use these, so it runs before either.
    layout->addWidget(buildTopBar());
    visor_ = new ImageScrollBox(central);
    layout->addWidget(visor_, 1);
    setCentralWidget(central);
    connect(visor_, &ImageScrollBox::zoomCambiado, this, [this](double percent) {
        // shows the zoom a mode chose without applying it again
        settingZoom_ = true;
        // Rounds the mode's zoom for display, e.g. 66.6 shows as 67. With settingZoom_ set,
        // zoomEditChange returns at once, so setZoom is not called again with the rounded value.
        // The up-down is left as it was.
        zoomEdit_->setText(QString::number(std::lround(percent)));
        settingZoom_ = false;
    });
    connect(visor_, &ImageScrollBox::areaSeleccionada, this, &TMainForm::areaSeleccionada);
    // buildMenus reads the viewer's current smoothing, centring, mouse mode and animation to set
    // the initial check marks, so it must run after visor_ exists.
    buildMenus();
    // With an empty document this clears the size labels and sets the page up-down to 1 of 1.
    muestra();
}

void TMainForm::setDefaultDialogs()
{
    // Each dialog callable returns an empty string or std::nullopt when the user cancels. Every
    // caller treats that as "do nothing".
    dialogos_.abrir = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(), filter);
    };
    dialogos_.guardar = [this](const QString &caption, const QString &filter, const QString &suffix) {
        QFileDialog d(this, caption, QString(), filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setOption(QFileDialog::DontConfirmOverwrite); // the window asks its own question
        d.setDefaultSuffix(suffix);
        // Returns the first chosen file only when the dialog was accepted and a file was chosen;
        // otherwise an empty string. A non-empty suffix is added by the dialog when the typed name
        // has no extension.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    dialogos_.texto = [this](const QString &caption, const QString &prompt, const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, text, &ok);
        // ok tells a cancel apart from an accepted empty text. An accepted empty string is still
        // returned as a value, and leeDecimal decides later whether it is a number.
        return ok ? std::optional<QString>(typed) : std::nullopt;
    };
    dialogos_.recorte = [this](const QImage &image) -> std::optional<Margenes> {
        TCropForm f(image, this);
        return f.exec() == QDialog::Accepted ? std::optional<Margenes>(f.margenes()) : std::nullopt;
    };
    dialogos_.conversion = [this](Formato actual) -> std::optional<Dialogos::Conversion> {
        TFormatConversionForm f(actual, this);
        if (f.exec() != QDialog::Accepted)
            return std::nullopt;
        // Returns the target format and the quantize and dither choices exactly as the dialog
        // holds them after it is accepted.
        return Dialogos::Conversion{f.formato(), f.cuantiza(), f.difumina()};
    };
    dialogos_.tamano = [this](const QImage &image) -> std::optional<Dialogos::Tamano> {
        TResizeForm f(image, this);
        if (f.exec() != QDialog::Accepted)
            return std::nullopt;
        return Dialogos::Tamano{f.ancho(), f.alto(), f.interpolado(), f.filtro(), f.destino()};
    };
    dialogos_.origen = [this](const QList<Dispositivo> &devices,
                              const OpcionesEscaneo &current) -> std::optional<OpcionesEscaneo> {
        // The dialog starts from the options now in use, so accepting it unchanged writes the same
        // values back.
        TOrigenForm f(devices, current, this);
        return f.exec() == QDialog::Accepted ? std::optional<OpcionesEscaneo>(f.opciones()) : std::nullopt;
    };
}

QWidget *TMainForm::buildTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TopBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    // The slot is a generic parameter, so each button can take its own lambda type without
    // converting it.
    auto button = [&](const QString &name, const QString &text, auto slot) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        h->addWidget(b);
    };
    button(QStringLiteral("AbrirBtn"), QStringLiteral("Abrir"), [this] { abrirClick(); });
    button(QStringLiteral("GuardarBtn"), QStringLiteral("Guardar"), [this] { guardarClick(); });
    button(QStringLiteral("CopiarBtn"), QStringLiteral("Copiar"), [this] { copiarClick(); });
    button(QStringLiteral("PegarBtn"), QStringLiteral("Pegar"), [this] { pegarClick(); });
    button(QStringLiteral("EscanearBtn"), QStringLiteral("Escanear"), [this] { escanearClick(); });
    // close() goes through closeEvent, so leaving with this button still asks about an unsaved
    // picture and is refused while busy_.
    button(QStringLiteral("SalirBtn"), QStringLiteral("Salir"), [this] { close(); });

    // an edit with its up-down beside it
    auto upDown = [&](const QString &editName, const QString &label, const QString &spinName, QLineEdit **edit,
                      QSpinBox **spin) {
        // Creates a label, an edit and a spin box and returns the last two through the out
        // pointers. setBuddy makes the label's & mnemonic focus the edit.
        auto *l = new QLabel(label, bar);
        *edit = new QLineEdit(bar);
        (*edit)->setObjectName(editName);
        (*edit)->setMaximumWidth(50);
        l->setBuddy(*edit);
        *spin = new QSpinBox(bar);
        (*spin)->setObjectName(spinName);
        (*spin)->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // as wide as its largest value needs (the page count follows the file)
        (*spin)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        h->addWidget(l);
        h->addWidget(*edit);
        h->addWidget(*spin);
    };
    upDown(QStringLiteral("ZoomEdit"), QStringLiteral("&Zoom"), QStringLiteral("ZoomUpDown"), &zoomEdit_, &zoomUpDown_);
    // This range matches the clamp in zoomEditChange. The edit can hold values outside it, and
    // those still reach the viewer.
    zoomUpDown_->setRange(5, 999);
    zoomUpDown_->setValue(100);
    zoomEdit_->setText(QStringLiteral("100"));
    // Spin to edit: stepping from 100 to 101 writes "101". textChanged then runs zoomEditChange,
    // which sets the zoom and sets the spin to 101 again without a change signal. The guard stops
    // that call from writing the edit back.
    connect(zoomUpDown_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!settingZoom_)
            zoomEdit_->setText(QString::number(v));
    });
    connect(zoomEdit_, &QLineEdit::textChanged, this, [this] { zoomEditChange(); });

    ancho_ = new QLabel(bar);
    ancho_->setObjectName(QStringLiteral("Ancho"));
    alto_ = new QLabel(bar);
    alto_->setObjectName(QStringLiteral("Alto"));
    h->addSpacing(8);
    h->addWidget(ancho_);
    h->addWidget(new QLabel(QStringLiteral("x"), bar));
    h->addWidget(alto_);
    h->addSpacing(8);

    upDown(QStringLiteral("PageEdit"), QStringLiteral("&Pag"), QStringLiteral("PageUpDown"), &pageEdit_, &pageUpDown_);
    // Wrapping makes the up arrow on the last page go to page 1, and the down arrow on page 1 go
    // to the last page.
    pageUpDown_->setWrapping(true);
    // Only a placeholder; muestra() sets the real range from the document's page count.
    pageUpDown_->setRange(1, 1);
    // While muestra() is resetting range and value, settingPage_ keeps the spin from writing the
    // edit; muestra() writes the edit itself.
    connect(pageUpDown_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!settingPage_)
            pageEdit_->setText(QString::number(v));
    });
    // While the user types, text that is not a number is ignored silently. The editingFinished
    // connection below reports it once, when editing ends.
    connect(pageEdit_, &QLineEdit::textChanged, this, [this] { pageEditChange(false); });
    connect(pageEdit_, &QLineEdit::editingFinished, this, [this] { pageEditChange(true); });

    progress_ = new QProgressBar(bar);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    // Hidden except while transforma runs an effect.
    progress_->setVisible(false);
    h->addWidget(progress_, 1);
    h->addStretch();
    return bar;
}

void TMainForm::buildMenus()
{
    // Returns the action so callers can disable it. An empty key sequence leaves the action with
    // no shortcut.
    auto add = [this](QMenu *menu, const QString &name, const QString &text, auto slot,
                      const QKeySequence &key = QKeySequence()) {
        auto *a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    add(archivo, QStringLiteral("Abrir"), QStringLiteral("A&brir..."), [this] { abrirClick(); }, QKeySequence(QStringLiteral("Ctrl+O")));
    add(archivo, QStringLiteral("Guardar"), QStringLiteral("&Guardar"), [this] { guardarClick(); }, QKeySequence(QStringLiteral("Ctrl+S")));
    add(archivo, QStringLiteral("GuardarComo"), QStringLiteral("G&uardar como ..."), [this] { guardarComoClick(); });
    archivo->addSeparator();
    add(archivo, QStringLiteral("Escanear"), QStringLiteral("&Escanear..."), [this] { escanearClick(); });
    add(archivo, QStringLiteral("SeleccionarOrigen"), QStringLiteral("Se&leccionar origen ..."),
        [this] { seleccionarOrigenClick(); });
    archivo->addSeparator();
    add(archivo, QStringLiteral("Salir"), QStringLiteral("Salir"), [this] { close(); });

    QMenu *editar = menuBar()->addMenu(QStringLiteral("&Editar"));
    add(editar, QStringLiteral("Deshacer"), QStringLiteral("&Deshacer"), [this] { deshacerClick(); }, QKeySequence(QStringLiteral("Ctrl+Z")));
    // shown disabled: the tool buttons copy and paste
    add(editar, QStringLiteral("Copiar"), QStringLiteral("&Copiar"), [this] { copiarClick(); }, QKeySequence(QStringLiteral("Ctrl+C")))
        ->setEnabled(false);
    // Qt does not fire a disabled action's shortcut, so Ctrl+C and Ctrl+V do nothing here; only
    // the top-bar buttons copy and paste.
    add(editar, QStringLiteral("Pegar"), QStringLiteral("Pegar como nueva imagen"), [this] { pegarClick(); },
        QKeySequence(QStringLiteral("Ctrl+V")))
        ->setEnabled(false);

    QMenu *ver = menuBar()->addMenu(QStringLiteral("&Ver"));
    // setChecked runs before connect, so setting the initial check state does not call back into
    // the viewer.
    auto toggle = [&](QMenu *menu, const QString &name, const QString &text, bool on, auto set) {
        auto *a = menu->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(on);
        connect(a, &QAction::toggled, this, set);
        return a;
    };
    toggle(ver, QStringLiteral("AntiAliased"), QStringLiteral("Ant&i aliased"), visor_->suavizado(),
           [this](bool on) { visor_->setSuavizado(on); });
    toggle(ver, QStringLiteral("Centrado"), QStringLiteral("&Centrado"), visor_->centrado(),
           [this](bool on) { visor_->setCentrado(on); });
    QMenu *mouse = ver->addMenu(QStringLiteral("&Mouse"));
    auto *group = new QActionGroup(this);
    // In an exclusive group, checking one mode unchecks the other and emits toggled(false) for it.
    // Each handler acts only on true, so the viewer's mode is set once.
    group->setExclusive(true);
    group->addAction(toggle(mouse, QStringLiteral("MouseDrag"), QStringLiteral("&Drag"), !visor_->modoSeleccion(),
                            [this](bool on) {
                                if (on)
                                    visor_->setModoSeleccion(false);
                            }));
    group->addAction(toggle(mouse, QStringLiteral("MouseSeleccionar"), QStringLiteral("&Seleccionar area"),
                            visor_->modoSeleccion(), [this](bool on) {
                                if (on)
                                    visor_->setModoSeleccion(true);
                            }));
    using A = ImageScrollBox::Ajuste;
    // Each fitting mode makes the viewer choose a zoom itself and emit zoomCambiado, which updates
    // the zoom edit.
    add(ver, QStringLiteral("TamanoActual"), QStringLiteral("&Tamaño actual"), [this] { visor_->setAjuste(A::TamanoActual); });
    add(ver, QStringLiteral("PaginaCompleta"), QStringLiteral("&Página completa"), [this] { visor_->setAjuste(A::PaginaCompleta); });
    add(ver, QStringLiteral("EncajarAncho"), QStringLiteral("Encajar ancho"), [this] { visor_->setAjuste(A::Ancho); });
    add(ver, QStringLiteral("EncajarAlto"), QStringLiteral("Encajar alto"), [this] { visor_->setAjuste(A::Alto); });
    toggle(ver, QStringLiteral("Animado"), QStringLiteral("A&nimado"), visor_->animado(),
           [this](bool on) { visor_->setAnimado(on); });

    QMenu *efecto = menuBar()->addMenu(QStringLiteral("Efecto I&magen "));
    // Adapts an effect without progress to transforma's signature by ignoring the Progreso
    // argument. withProgress passes the progress callable through unchanged.
    auto plain = [this](QImage (*f)(const QImage &)) {
        return [this, f] { transforma([f](const QImage &i, const Progreso &) { return f(i); }); };
    };
    auto withProgress = [this](QImage (*f)(const QImage &, const Progreso &)) {
        return [this, f] { transforma(f); };
    };
    QMenu *rotar = efecto->addMenu(QStringLiteral("&Rotar"));
    add(rotar, QStringLiteral("Rotar90"), QStringLiteral("&90  grados"), plain(rota90));
    add(rotar, QStringLiteral("Rotar180"), QStringLiteral("&180 grados"), plain(rota180));
    add(rotar, QStringLiteral("Rotar270"), QStringLiteral("270 grados"), plain(rota270));
    add(rotar, QStringLiteral("RotarLibre"), QStringLiteral("&Libre"), [this] { rotarLibreClick(); });
    QMenu *voltear = efecto->addMenu(QStringLiteral("&Voltear"));
    add(voltear, QStringLiteral("VoltearH"), QStringLiteral("&Horizontalmente"), plain(volteaHorizontal));
    add(voltear, QStringLiteral("VoltearV"), QStringLiteral("&Verticalmente"), plain(volteaVertical));
    add(efecto, QStringLiteral("Negativo"), QStringLiteral("&Negativo"), plain(negativo));
    add(efecto, QStringLiteral("Expandir"), QStringLiteral("&Expandir - Contraer ..."), [this] { expandirClick(); });
    add(efecto, QStringLiteral("Marmol"), QStringLiteral("&Marmol"), withProgress(enfoca));
    add(efecto, QStringLiteral("Suavizar"), QStringLiteral("S&uavizar"), withProgress(suaviza));
    QMenu *brilloMenu = efecto->addMenu(QStringLiteral("&Brillo"));
    // These effects take a fixed argument: brillo gets 3 or -3, and contraste gets true or false.
    add(brilloMenu, QStringLiteral("BrilloAumentar"), QStringLiteral("&Aumentar"),
        [this] { transforma([](const QImage &i, const Progreso &) { return brillo(i, 3); }); });
    add(brilloMenu, QStringLiteral("BrilloQuitar"), QStringLiteral("&Quitar"),
        [this] { transforma([](const QImage &i, const Progreso &) { return brillo(i, -3); }); });
    QMenu *contrasteMenu = efecto->addMenu(QStringLiteral("&Contraste"));
    add(contrasteMenu, QStringLiteral("ContrasteAumentar"), QStringLiteral("&Aumentar"),
        [this] { transforma([](const QImage &i, const Progreso &) { return contraste(i, true); }); });
    add(contrasteMenu, QStringLiteral("ContrasteQuitar"), QStringLiteral("&Quitar"),
        [this] { transforma([](const QImage &i, const Progreso &) { return contraste(i, false); }); });
    add(efecto, QStringLiteral("Bordes"), QStringLiteral("E&dge Detection"), withProgress(detectaBordes));
    add(efecto, QStringLiteral("Relieve"), QStringLiteral("&Emboss"), withProgress(relieve));
    add(efecto, QStringLiteral("Gamma"), QStringLiteral("&Gamma ..."), [this] { gammaClick(); });
    add(efecto, QStringLiteral("Gris"), QStringLiteral("Convertir a Gr&is"), plain(aGris));
    add(efecto, QStringLiteral("Conversion"), QStringLiteral("Conversión de formatos..."), [this] { conversionClick(); });
    add(efecto, QStringLiteral("Tamano"), QStringLiteral("Tamañ&o ..."), [this] { tamanoClick(); });
}

void TMainForm::tell(const QString &text)
{
    // Shows a warning with the window caption through the shared Asker instance.
    Asker::instance().tell(text, kCaption, Icon::Warning);
}

// Pushes the document into the widgets. Call it after every change to doc_, or the viewer and
// labels will show stale data.
void TMainForm::muestra()
{
    visor_->setImagen(doc_.imagen());
    visor_->setFotogramas(doc_.enMemoria());
    // When there is no picture the size labels are blank, not 0.
    ancho_->setText(doc_.hayImagen() ? QString::number(doc_.imagen().width()) : QString());
    alto_->setText(doc_.hayImagen() ? QString::number(doc_.imagen().height()) : QString());
    // settingPage_ stops the spin's valueChanged from writing the edit while range and value are
    // reset.
    settingPage_ = true;
    // The range is set before the value because QSpinBox clamps the value to its range. For
    // example, going from a 1-page file to page 3 of 5 in the other order would clamp 3 to 1. The
    // max with 1 keeps a document with no pages at 1 of 1.
    pageUpDown_->setRange(1, std::max(1, doc_.paginas()));
    pageUpDown_->setValue(std::max(1, doc_.pagina()));
    pageEdit_->setText(QString::number(std::max(1, doc_.pagina())));
    settingPage_ = false;
}

bool TMainForm::puedeSeguir()
{
    // Returns true at once when there is nothing unsaved.
    if (!doc_.debeGuardarse())
        return true;
    switch (Asker::instance().ask(QStringLiteral(" La imagen no se ha guardado. ¿ Guardar ahora ?"), kCaption,
                                  Icon::Question, {Button::Yes, Button::No, Button::Cancel}, Button::Yes)) {
    case Button::Yes:
        // a save that did not happen (cancelled, refused or failed) stops the operation, so
        // the picture is not lost
        return guardarClick();
    case Button::No:
        return true;
    // Cancel, or any other answer such as closing the box, stops the action.
    default:
        return false;
    }
}

bool TMainForm::abreFichero(const QString &path)
{
    QString error;
    // A count of 0 means the file cannot be read, and the error text comes from cuentaPaginas.
    const int count = cuentaPaginas(path, &error);
    if (count == 0) {
        tell(error);
        return false;
    }
    bool todas = false;
    // Only files with two or more pages ask whether to load every page into memory. Animation
    // needs all of them, so answering No loads without them.
    if (count >= 2)
        todas = Asker::instance().ask(QStringLiteral("Este archivo contiene %1 imagenes.\r").arg(count) +
                                          QStringLiteral("Note that for animations, all images\r") +
                                          QStringLiteral("must be loaded in memory.\r") +
                                          QStringLiteral("Load all images in memory?\r"),
                                      kCaption, Icon::Question, {Button::Yes, Button::No}, Button::Yes) == Button::Yes;
    if (!doc_.abre(path, todas, &error)) {
        tell(error);
        return false;
    }
    // The title shows the file path with the platform's separators.
    setWindowTitle(QDir::toNativeSeparators(path));
    muestra();
    // Applies the zoom typed in the edit to the new picture through setZoom.
    zoomEditChange();
    return true;
}

void TMainForm::abreArgumentos(const QStringList &arguments)
{
    // Only the first argument after the program name is used, and only when esImagen accepts it;
    // any others are ignored.
    if (arguments.size() > 1 && esImagen(arguments.at(1)))
        abreFichero(arguments.at(1));
}

void TMainForm::abrirClick()
{
    // The unsaved question comes before the file dialog, so cancelling it shows no dialog.
    if (!puedeSeguir())
        return;
    const QString path = dialogos_.abrir(filtroAbrir());
    if (!path.isEmpty())
        abreFichero(path);
}

// Returns whether a save took place; puedeSeguir relies on this. A document with no file name goes
// to Save As.
bool TMainForm::guardarClick()
{
    if (!doc_.hayImagen())
        return false;
    if (doc_.fichero().isEmpty())
        return guardarComoClick();
    QString error;
    if (!doc_.guarda(&error)) {
        tell(error);
        return false;
    }
    muestra();
    return true;
}

bool TMainForm::guardarComoClick()
{
    if (!doc_.hayImagen())
        return false;
    const QString path = dialogos_.guardar(QStringLiteral("Guardar como"), filtroGuardar(), QString());
    if (path.isEmpty())
        return false;
    // compruebaNombre returns a message when it refuses the name, and nothing when the name is
    // acceptable.
    if (const auto message = Documento::compruebaNombre(path)) {
        tell(*message);
        return false;
    }
    // The overwrite question is asked here because the save dialog is told not to confirm it. The
    // default answer is No.
    if (QFileInfo::exists(path) &&
        Asker::instance().ask(QStringLiteral("¡ El archivo ") + QDir::toNativeSeparators(path) +
                                  QStringLiteral(" ya existe ! \r") + QStringLiteral(" ¿ Sobreescribir ?"),
                              kCaption, Icon::Question, {Button::Yes, Button::No}, Button::No) != Button::Yes)
        return false;
    QString error;
    if (!doc_.guardaComo(path, &error)) {
        tell(error);
        return false;
    }
    setWindowTitle(QDir::toNativeSeparators(path));
    muestra();
    return true;
}

OpcionesEscaneo TMainForm::opcionesEscaneo() const
{
    // With no settings path the options live only in memoria_, which seleccionarOrigenClick sets.
    // Otherwise they are read from the file on each call.
    if (settingsPath_.isEmpty())
        return memoria_;
    const platform::IniFile ini(settingsPath_, platform::IniFile::Encoding::Utf8);
    return {ini.readString(kEscaner, QStringLiteral("Dispositivo")), ini.readString(kEscaner, QStringLiteral("Origen")),
            ini.readString(kEscaner, QStringLiteral("Modo")), ini.readInteger(kEscaner, QStringLiteral("Resolucion"))};
}

void TMainForm::escanearClick()
{
    // busy_ refuses a second scan or effect while one is running.
    if (busy_ || !puedeSeguir())
        return;
    QList<Dispositivo> devices;
    // The device list is gathered inside fueraDelHilo. An empty list ends the scan with the
    // sinEscaner message.
    fueraDelHilo([&] { devices = dispositivos(nullptr); });
    if (devices.isEmpty()) {
        tell(sinEscaner());
        return;
    }
    const Button several = Asker::instance().ask(QStringLiteral("¿ Escanear varias páginas ?"), kCaption, Icon::Question,
                                                 {Button::Yes, Button::No, Button::Cancel}, Button::No);
    // Cancel, or a closed box, ends the scan.
    if (several != Button::Yes && several != Button::No)
        return;
    QString path;
    if (several == Button::Yes) {
        path = dialogos_.guardar(QStringLiteral("Output file name"), filtroTiff(), QStringLiteral("tif"));
        if (path.isEmpty())
            return;
        // A name typed without an extension gets ".tif".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".tif");
    }
    busy_ = true;
    setEnabled(false);
    // The callback runs once per scanned page. For a single page (empty path) each page becomes
    // the document's picture. For several pages the viewer only previews each page and doc_ is not
    // touched.
    const ResultadoEscaneo r = escaneaFuera(opcionesEscaneo(), path, [&](const QImage &page) {
        if (path.isEmpty()) {
            doc_.escaneada(page);
            muestra();
        } else {
            visor_->setImagen(page);
        }
    });
    setEnabled(true);
    busy_ = false;
    if (!r.error.isEmpty())
        tell(r.error);
    // After a multi-page scan the saved file is opened when at least one page was scanned.
    // Otherwise muestra() puts the document's picture back in place of the preview.
    if (!path.isEmpty()) {
        if (r.paginas > 0)
            abreFichero(path);
        else
            muestra();
    }
}

void TMainForm::seleccionarOrigenClick()
{
    QList<Dispositivo> devices;
    fueraDelHilo([&] { devices = dispositivos(nullptr); });
    if (devices.isEmpty()) {
        tell(QStringLiteral("A scanner is not configured on your computer"));
        return;
    }
    const auto chosen = dialogos_.origen(devices, opcionesEscaneo());
    if (!chosen)
        return;
    // With no settings path the choice is kept in memory for opcionesEscaneo to return.
    if (settingsPath_.isEmpty()) {
        memoria_ = *chosen;
        return;
    }
    // Creates the settings file's folder before the ini file writes into it.
    QDir().mkpath(QFileInfo(settingsPath_).absolutePath());
    platform::IniFile ini(settingsPath_, platform::IniFile::Encoding::Utf8);
    ini.writeString(kEscaner, QStringLiteral("Dispositivo"), chosen->dispositivo);
    ini.writeString(kEscaner, QStringLiteral("Origen"), chosen->origen);
    ini.writeString(kEscaner, QStringLiteral("Modo"), chosen->modo);
    ini.writeInteger(kEscaner, QStringLiteral("Resolucion"), chosen->resolucion);
}

void TMainForm::deshacerClick()
{
    // Refreshes only when deshaz reports that a step was undone.
    if (doc_.deshaz())
        muestra();
}

void TMainForm::copiarClick()
{
    // Copies the whole current picture; copying a selected area happens in areaSeleccionada.
    if (doc_.hayImagen())
        QApplication::clipboard()->setImage(doc_.imagen());
}

void TMainForm::pegarClick()
{
    if (!puedeSeguir())
        return;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Nothing happens when the clipboard holds no image data or the image cannot be read.
    if (!data || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return;
    // The pasted image becomes the document's picture, which is why puedeSeguir is asked first.
    doc_.pega(image);
    muestra();
}

void TMainForm::transforma(const std::function<QImage(const QImage &, const Progreso &)> &transform)
{
    // busy_ refuses nested effects. With no picture there is nothing to transform.
    if (busy_ || !doc_.hayImagen())
        return;
    busy_ = true;
    setEnabled(false);
    progress_->setValue(0);
    progress_->setVisible(true);
    // the transform runs off the window's thread; its progress comes back to the bar
    QProgressBar *bar = progress_;
    // Progress is reported from the code run through fueraDelHilo. Each report is queued to the
    // bar's thread, and the bar hides itself at 100.
    const Progreso progreso = [bar](int percent) {
        QMetaObject::invokeMethod(
            bar,
            [bar, percent] {
                bar->setValue(percent);
                bar->setVisible(percent < 100);
            },
            Qt::QueuedConnection);
    };
    bool done = false;
    // doc_.aplica gives the transform the current picture, and its result tells whether the new
    // picture was taken.
    fueraDelHilo([&] { done = doc_.aplica([&](const QImage &image) { return transform(image, progreso); }); });
    // Delivers progress calls still queued for the bar before it is hidden. Otherwise a late call,
    // e.g. percent 50, would run setVisible(true) and show the bar again after the effect.
    QCoreApplication::sendPostedEvents(bar, QEvent::MetaCall);
    progress_->setVisible(false);
    setEnabled(true);
    busy_ = false;
    muestra();
    if (!done) // the picture shown stays as it was
        tell(QStringLiteral("No hay memoria suficiente para la imagen resultante"));
}

void TMainForm::rotarLibreClick()
{
    if (!doc_.hayImagen())
        return;
    const auto typed = dialogos_.texto(QStringLiteral("Rotar imagen"), QStringLiteral("Introduzca grados rotación"),
                                       QStringLiteral("45"));
    if (!typed)
        return;
    const auto angle = leeDecimal(*typed);
    if (!angle) {
        tell(noEsNumero(*typed));
        return;
    }
    const double a = *angle;
    // The angle is captured by value, so the transform does not depend on locals of this method.
    transforma([a](const QImage &i, const Progreso &p) { return rotaLibre(i, a, p); });
}

void TMainForm::expandirClick()
{
    if (!doc_.hayImagen())
        return;
    const auto m = dialogos_.recorte(doc_.imagen());
    if (!m)
        return;
    // compruebaRecorte returns a message when the margins do not fit the picture, and the effect
    // is then not run.
    if (const auto message = compruebaRecorte(doc_.imagen(), *m)) {
        tell(*message);
        return;
    }
    const Margenes margins = *m;
    transforma([margins](const QImage &i, const Progreso &) { return recorta(i, margins); });
}

void TMainForm::gammaClick()
{
    if (!doc_.hayImagen())
        return;
    const auto typed = dialogos_.texto(QStringLiteral("Gamma"), QStringLiteral("Gamma value (0.1 - 7.0)"),
                                       QStringLiteral("1.0"));
    if (!typed)
        return;
    const auto value = leeDecimal(*typed);
    if (!value) {
        tell(noEsNumero(*typed));
        return;
    }
    // The value's range is checked by compruebaGamma, not by the prompt's text.
    if (const auto message = compruebaGamma(*value)) {
        tell(*message);
        return;
    }
    const double g = *value;
    transforma([g](const QImage &i, const Progreso &) { return gamma(i, g); });
}

void TMainForm::conversionClick()
{
    if (!doc_.hayImagen())
        return;
    // The dialog starts from the picture's current format, as read by formatoDe.
    const auto c = dialogos_.conversion(formatoDe(doc_.imagen()));
    if (!c)
        return;
    const Dialogos::Conversion chosen = *c;
    transforma([chosen](const QImage &i, const Progreso &p) {
        return convierte(i, chosen.formato, chosen.cuantiza, chosen.difumina, p);
    });
}

void TMainForm::tamanoClick()
{
    if (!doc_.hayImagen())
        return;
    const auto t = dialogos_.tamano(doc_.imagen());
    if (!t)
        return;
    if (const auto message = compruebaTamano(t->ancho, t->alto)) {
        tell(*message);
        return;
    }
    const Dialogos::Tamano s = *t;
    transforma([s](const QImage &i, const Progreso &p) {
        // An interpolated resize uses the chosen filter and destination and reports progress. A
        // plain resize ignores the progress callable.
        return s.interpolado ? redimensionaFiltrado(i, s.ancho, s.alto, s.filtro, s.destino, p)
                             : redimensiona(i, s.ancho, s.alto);
    });
}

void TMainForm::zoomEditChange()
{
    if (settingZoom_)
        return;
    const auto v = leeEntero(zoomEdit_->text());
    // Text leeEntero cannot read counts as 100%.
    const int percent = v ? *v : 100;
    // The viewer gets the typed value unclamped. With "2000" the zoom is 2000% while the up-down
    // shows 999.
    visor_->setZoom(percent);
    // Without this guard, the spin's valueChanged would write the clamped value over the typing.
    // For example, typing "3" would become "5" at once.
    settingZoom_ = true;
    zoomUpDown_->setValue(std::clamp(percent, 5, 999));
    settingZoom_ = false;
}

void TMainForm::pageEditChange(bool report)
{
    // Ignored while muestra() updates the edit, or when the document has no paged file to move
    // through.
    if (settingPage_ || doc_.ficheroPaginas().isEmpty())
        return;
    QString text = pageEdit_->text();
    // Commas and spaces are removed first, so "1,234" reads as 1234.
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char(' '));
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) {
        if (report)
            tell(noEsNumero(pageEdit_->text()));
        return;
    }
    // Out-of-range numbers and the page already shown are ignored without a message.
    if (n < 1 || n > doc_.paginas() || n == doc_.pagina())
        return;
    // a changed page is offered for saving before another one is shown
    if (!puedeSeguir() || doc_.ficheroPaginas().isEmpty()) {
        // If the save question is cancelled, or the document no longer has a paged file, muestra()
        // resets the edit to the page still shown.
        muestra();
        return;
    }
    QString error;
    if (!doc_.irAPagina(n, &error)) {
        // An error is reported only when it has text, and muestra() then shows the page that is
        // still current.
        if (!error.isEmpty())
            tell(error);
        muestra();
        return;
    }
    muestra();
}

void TMainForm::areaSeleccionada(const QRect &area)
{
    // The area arrives in picture coordinates from the viewer. An empty area, or no picture, does
    // nothing.
    if (!doc_.hayImagen() || area.isEmpty())
        return;
    if (Asker::instance().ask(QStringLiteral("¿ Copiar al portapapeles ?"), kCaption, Icon::Question,
                              {Button::Yes, Button::No}, Button::Yes) == Button::Yes)
        QApplication::clipboard()->setImage(doc_.imagen().copy(area));
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    // Closing is refused while an effect or scan is running, and when the unsaved question is
    // cancelled or its save does not happen.
    if (busy_ || !puedeSeguir()) {
        e->ignore();
        return;
    }
    e->accept();
}

} // namespace imagenes
