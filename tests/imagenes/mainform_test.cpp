// The image utility's window, driven offscreen by its controls' names, with its file dialogs
// and prompts answered by the test.

#include "controls/asker.h"
#include "imagenes/forms/cropform.h"
#include "imagenes/forms/formatconversionform.h"
#include "imagenes/forms/imagescrollbox.h"
#include "imagenes/forms/mainform.h"
#include "imagenes/forms/origenform.h"
#include "imagenes/forms/resizeform.h"
#include "imagenes/tiffpages.h"
#include "imagenes_fixture.h"
#include "sane_fixture.h"
#include "tiff_reader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace imagenes;
using namespace imagenes_test;
using controls::Button;

namespace {

// Builds TMainForm on a settings file inside the test folder and replaces its open, save and text
// dialogs with lambdas that read the fields below. Each test sets the answers first, triggers an
// action, then checks the captions and messages that were recorded.
class Ventana : public SaneTest {
protected:
    void SetUp() override
    {
        SaneTest::SetUp();
        // The settings path lies under dir_, so a second window built on the same path reads back
        // the scan choices the first one saved, as the scanning test checks.
        w = std::make_unique<TMainForm>(dir_.filePath(QStringLiteral("conf/imagenes.ini")));
        w->dialogos().abrir = [this](const QString &) { return abrir; };
        // guardar works as a queue: each Save dialog takes the first name, and an empty queue
        // answers with an empty string, the way Cancel does. Every caption is recorded.
        w->dialogos().guardar = [this](const QString &caption, const QString &, const QString &) {
            guardarCaptions << caption;
            return guardar.isEmpty() ? QString() : guardar.takeFirst();
        };
        // texto answers every text prompt, and nullopt stands for Cancel; the caption and the
        // preset are recorded joined by '|'.
        w->dialogos().texto = [this](const QString &caption, const QString &, const QString &preset) {
            textoCaptions << caption + QLatin1Char('|') + preset;
            return texto;
        };
    }
    // An ASSERT inside a void helper only ends the helper, not the test.
    void act(const char *name)
    {
        auto *a = w->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
    }
    void click(const char *name)
    {
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // The window shows the picture's size in named labels (Ancho, Alto), so reading their text
    // checks the size that is on screen.
    QString label(const char *name) { return w->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QString file(const char *name, const QImage &image)
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(guardaImagen(image, path, nullptr));
        return path;
    }
    // The two pages differ in size, 6 x 4 and 3 x 5, so a page change shows up in the Ancho and
    // Alto labels.
    QString dosPaginas()
    {
        const QString path = dir_.filePath(QStringLiteral("dos.tif"));
        EscritorTiff t(path);
        t.anade(degradado(6, 4));
        t.anade(degradado(3, 5));
        t.cierra();
        return path;
    }

    // The asker takes the prepared answers in order and records each question in asked and each
    // message in told.
    controls::ScriptedAsker asker;
    std::unique_ptr<TMainForm> w;
    QString abrir;
    QStringList guardar, guardarCaptions, textoCaptions;
    std::optional<QString> texto;
};

// Compared whole, leading space included.
const QString kLeaving = QStringLiteral(" La imagen no se ha guardado. ¿ Guardar ahora ?");

TEST_F(Ventana, AMultiPageFileAsksToLoadItsPagesAndThePageEditWalksThem)
{
    abrir = dosPaginas();
    // The single Yes answers the question about loading every page, so both pages end up in
    // memory.
    asker.answers = {Button::Yes};
    act("Abrir");
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(asker.asked[0], QStringLiteral("Este archivo contiene 2 imagenes.\rNote that for animations, all images\r"
                                             "must be loaded in memory.\rLoad all images in memory?\r"));
    EXPECT_EQ(w->documento().enMemoria().size(), 2);
    EXPECT_EQ(w->windowTitle(), abrir);
    EXPECT_EQ(label("Ancho"), QStringLiteral("6"));
    EXPECT_EQ(w->findChild<QSpinBox *>(QStringLiteral("PageUpDown"))->maximum(), 2);

    // Setting the text moves to the page at once, and the surrounding spaces are accepted; page 2
    // is 5 high.
    w->findChild<QLineEdit *>(QStringLiteral("PageEdit"))->setText(QStringLiteral(" 2 "));
    EXPECT_EQ(w->documento().pagina(), 2);
    EXPECT_EQ(label("Alto"), QStringLiteral("5"));
    // the up-down wraps round
    w->findChild<QSpinBox *>(QStringLiteral("PageUpDown"))->stepBy(1);
    EXPECT_EQ(w->documento().pagina(), 1);
    asker.told.clear();
    auto *page = w->findChild<QLineEdit *>(QStringLiteral("PageEdit"));
    // A non-number is reported only when editing finishes; a number out of range, like 7, is
    // ignored without a message.
    page->setText(QStringLiteral("dos"));
    emit page->editingFinished();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("'dos' no es un valor numérico válido")});
    page->setText(QStringLiteral("7"));
    EXPECT_EQ(w->documento().pagina(), 1) << "outside the range nothing happens";

    // a changed page is offered for saving before another page shows; Cancel stays
    act("Negativo");
    // After Negativo, moving to another page asks kLeaving first; Cancel keeps page 1 and the
    // modified flag.
    asker.asked.clear();
    asker.answers = {Button::Cancel};
    page->setText(QStringLiteral("2"));
    EXPECT_EQ(asker.asked, QStringList{kLeaving});
    EXPECT_EQ(w->documento().pagina(), 1);
    EXPECT_TRUE(w->documento().modificado());

    // a one-page file does not ask
    asker.asked.clear();
    // No answers the leaving question; a one-page PNG raises no loading question, so asked holds
    // that question only and the new file becomes current.
    asker.answers = {Button::No};
    abrir = file("una.png", degradado(2, 2));
    act("Abrir");
    EXPECT_EQ(asker.asked, QStringList{kLeaving}) << "only the question about the changed page";
    EXPECT_EQ(w->documento().fichero(), abrir);
}

// Every menu with its entries, in order, with the shortcuts and the entries shown disabled.
QStringList menuEntries(QMenu *menu, const QString &indent = QString())
{
    QStringList out;
    // Separators are skipped; a submenu's entries follow their parent, indented two more spaces
    // per level, with the shortcut in brackets, then "(toggle)" and "(disabled)".
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        QString line = indent + a->text();
        if (!a->shortcut().isEmpty())
            line += QStringLiteral(" [") + a->shortcut().toString() + QLatin1Char(']');
        if (a->isCheckable())
            line += QStringLiteral(" (toggle)");
        if (!a->isEnabled())
            line += QStringLiteral(" (disabled)");
        out << line;
        if (a->menu())
            out << menuEntries(a->menu(), indent + QStringLiteral("  "));
    }
    return out;
}

// The zoom and page up-downs show their largest value whole: its digits fit the up-down's
// own edit, beside its arrows.
TEST_F(Ventana, TheUpDownsShowTheirLargestValueWhole)
{
    // Twelve pages give the page up-down a two-digit maximum.
    const QString path = dir_.filePath(QStringLiteral("doce.tif"));
    {
        EscritorTiff t(path);
        for (int i = 0; i < 12; ++i)
            t.anade(degradado(4, 3));
        t.cierra();
    }
    abrir = path;
    // No declines loading all twelve pages into memory.
    asker.answers = {Button::No};
    act("Abrir");
    // The window is sized and shown so the layout gives real widths, and processEvents lets the
    // layout and the spin box text settle before they are measured.
    w->resize(1024, 700);
    w->show();
    QApplication::processEvents();
    for (const char *name : {"ZoomUpDown", "PageUpDown"}) {
        auto *spin = w->findChild<QSpinBox *>(QString::fromLatin1(name));
        ASSERT_NE(spin, nullptr) << name;
        spin->setValue(spin->maximum());
        QApplication::processEvents();
        auto *edit = spin->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << name;
        const QString largest = QString::number(spin->maximum());
        EXPECT_EQ(edit->text(), largest) << name;
        // The edit's contents must be wide enough for the widest value's text plus 4 pixels.
        EXPECT_GE(edit->contentsRect().width(), edit->fontMetrics().horizontalAdvance(largest) + 4)
            << name << ": " << spin->width() << " pixels wide";
    }
    EXPECT_EQ(w->findChild<QSpinBox *>(QStringLiteral("PageUpDown"))->maximum(), 12);
}

TEST_F(Ventana, TheMenusAndTheTopBarCarryTheirCaptions)
{
    QStringList menus;
    // The menu titles are compared with their & marks, and the trailing space after "Efecto
    // I&magen" is kept.
    for (QAction *a : w->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Archivo"), QStringLiteral("&Editar"), QStringLiteral("&Ver"),
                                  QStringLiteral("Efecto I&magen ")}));
    QStringList entries;
    // The entries of every menu go into one list, in menu-bar order, so the expected list runs
    // from Archivo to the end of Efecto Imagen.
    for (QAction *a : w->menuBar()->actions())
        entries << menuEntries(a->menu());
    const QStringList expected{
        QStringLiteral("A&brir... [Ctrl+O]"),
        QStringLiteral("&Guardar [Ctrl+S]"),
        QStringLiteral("G&uardar como ..."),
        QStringLiteral("&Escanear..."),
        QStringLiteral("Se&leccionar origen ..."),
        QStringLiteral("Salir"),
        QStringLiteral("&Deshacer [Ctrl+Z]"),
        QStringLiteral("&Copiar [Ctrl+C] (disabled)"),
        QStringLiteral("Pegar como nueva imagen [Ctrl+V] (disabled)"),
        QStringLiteral("Ant&i aliased (toggle)"),
        QStringLiteral("&Centrado (toggle)"),
        QStringLiteral("&Mouse"),
        QStringLiteral("  &Drag (toggle)"),
        QStringLiteral("  &Seleccionar area (toggle)"),
        QStringLiteral("&Tamaño actual"),
        QStringLiteral("&Página completa"),
        QStringLiteral("Encajar ancho"),
        QStringLiteral("Encajar alto"),
        QStringLiteral("A&nimado (toggle)"),
        QStringLiteral("&Rotar"),
        QStringLiteral("  &90  grados"),
        QStringLiteral("  &180 grados"),
        QStringLiteral("  270 grados"),
        QStringLiteral("  &Libre"),
        QStringLiteral("&Voltear"),
        QStringLiteral("  &Horizontalmente"),
        QStringLiteral("  &Verticalmente"),
        QStringLiteral("&Negativo"),
        QStringLiteral("&Expandir - Contraer ..."),
        QStringLiteral("&Marmol"),
        QStringLiteral("S&uavizar"),
        QStringLiteral("&Brillo"),
        QStringLiteral("  &Aumentar"),
        QStringLiteral("  &Quitar"),
        QStringLiteral("&Contraste"),
        QStringLiteral("  &Aumentar"),
        QStringLiteral("  &Quitar"),
        QStringLiteral("E&dge Detection"),
        QStringLiteral("&Emboss"),
        QStringLiteral("&Gamma ..."),
        QStringLiteral("Convertir a Gr&is"),
        QStringLiteral("Conversión de formatos..."),
        QStringLiteral("Tamañ&o ..."),
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Utilidad de obtención de imagenes"));

    QStringList buttons;
    for (QToolButton *b : w->findChild<QWidget *>(QStringLiteral("TopBar"))->findChildren<QToolButton *>())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abrir"), QStringLiteral("Guardar"), QStringLiteral("Copiar"),
                                    QStringLiteral("Pegar"), QStringLiteral("Escanear"), QStringLiteral("Salir")}));
    // The zoom runs from 5 to 999 and starts at 100; the page up-down wraps round.
    auto *zoom = w->findChild<QSpinBox *>(QStringLiteral("ZoomUpDown"));
    EXPECT_EQ(zoom->minimum(), 5);
    EXPECT_EQ(zoom->maximum(), 999);
    EXPECT_EQ(zoom->value(), 100);
    EXPECT_TRUE(w->findChild<QSpinBox *>(QStringLiteral("PageUpDown"))->wrapping());
    QStringList labels;
    // Only labels with a buddy are counted, which leaves the two captions for the up-downs.
    for (QLabel *l : w->findChild<QWidget *>(QStringLiteral("TopBar"))->findChildren<QLabel *>())
        if (l->buddy())
            labels << l->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("&Zoom"), QStringLiteral("&Pag")}));

    // the small dialogs' captions
    const QImage image = degradado(4, 4);
    QStringList crop;
    TCropForm f(image);
    for (QLabel *l : f.findChildren<QLabel *>())
        crop << l->text();
    EXPECT_EQ(crop, (QStringList{QStringLiteral("&Izquierda"), QStringLiteral("&Arriba"), QStringLiteral("&Derecha"),
                                 QStringLiteral("&Abajo")}));
    TResizeForm r(image);
    EXPECT_EQ(r.windowTitle(), QStringLiteral("Resize"));
    QStringList resize;
    for (QLabel *l : r.findChildren<QLabel *>())
        resize << l->text();
    EXPECT_EQ(resize, (QStringList{QStringLiteral("&Width"), QStringLiteral("&Height"), QStringLiteral("&Filter"),
                                   QStringLiteral("&Destination format")}));
    EXPECT_EQ(r.findChild<QCheckBox *>(QStringLiteral("Interpolated"))->text(), QStringLiteral("&Interpolated"));
    QStringList filters, formats;
    for (int i = 0; i < r.findChild<QComboBox *>(QStringLiteral("Filter"))->count(); ++i)
        filters << r.findChild<QComboBox *>(QStringLiteral("Filter"))->itemText(i);
    for (int i = 0; i < r.findChild<QComboBox *>(QStringLiteral("DestinationFormat"))->count(); ++i)
        formats << r.findChild<QComboBox *>(QStringLiteral("DestinationFormat"))->itemText(i);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Triangle"), QStringLiteral("Hermite"), QStringLiteral("Bell"),
                                    QStringLiteral("B-Spline"), QStringLiteral("Lanczos3"), QStringLiteral("Mitchell")}));
    EXPECT_EQ(formats, (QStringList{QStringLiteral("Black and white"), QStringLiteral("Gray scale 16"),
                                    QStringLiteral("Gray scale 256"), QStringLiteral("Color 16"),
                                    QStringLiteral("Color 256"), QStringLiteral("True Color")}));
    TFormatConversionForm c(Formato::ColorVerdadero);
    QStringList conversion;
    // Push buttons such as OK and Cancel are left out, leaving the six format choices and the two
    // options.
    for (QAbstractButton *b : c.findChildren<QAbstractButton *>())
        if (!qobject_cast<QPushButton *>(b))
            conversion << b->text();
    EXPECT_EQ(conversion, (QStringList{QStringLiteral("Blanco y negro"), QStringLiteral("16 tonalidades de grises"),
                                       QStringLiteral("256 tonalidades de grises"), QStringLiteral("16 colores"),
                                       QStringLiteral("256 colores"), QStringLiteral("Color verdadero"),
                                       QStringLiteral("&Quantize"), QStringLiteral("Floyd Steinberg &Dither")}));
}

TEST_F(Ventana, AResultTooBigForMemoryIsRefusedAndThePictureStays)
{
    abrir = file("a.png", degradado(4, 3));
    act("Abrir");
    act("Negativo");
    const QImage before = w->documento().imagen();
    for (bool interpolated : {false, true}) {
        asker.told.clear();
        // The size dialog answers with a width of 100000000 and a height of 2. Both with and
        // without interpolation, the window must report the lack of memory and keep the picture,
        // its width label of 4, a hidden progress bar and an enabled window.
        w->dialogos().tamano = [interpolated](const QImage &) {
            // wider than any picture can be
            return std::optional<TMainForm::Dialogos::Tamano>(
                {100000000, 2, interpolated, Filtro::Triangulo, Formato::Gris256});
        };
        act("Tamano");
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay memoria suficiente para la imagen resultante")})
            << interpolated;
        EXPECT_EQ(w->documento().imagen(), before) << interpolated;
        EXPECT_EQ(label("Ancho"), QStringLiteral("4"));
        EXPECT_FALSE(w->findChild<QProgressBar *>(QStringLiteral("ProgressBar"))->isVisible());
        EXPECT_TRUE(w->isEnabled());
    }
    // the undo copy is the picture before the negative, as it was
    act("Deshacer");
    EXPECT_EQ(colores(w->documento().imagen()), colores(degradado(4, 3)));
}

TEST_F(Ventana, TheFirstArgumentOpensAPictureFile)
{
    const QString path = file("inicio.bmp", degradado(7, 3));
    // Only the argument after the program name is opened; the later one is ignored.
    w->abreArgumentos({QStringLiteral("kestrova-imagenes"), path, QStringLiteral("otro.png")});
    EXPECT_EQ(w->documento().fichero(), path);
    EXPECT_EQ(w->windowTitle(), path);

    QFile text(dir_.filePath(QStringLiteral("nota.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no es una imagen");
    text.close();
    // A text file, a missing file and no argument at all each leave a fresh window without a
    // picture, and none of them tells the user anything.
    for (const QStringList &args : {QStringList{QStringLiteral("kestrova-imagenes"), text.fileName()},
                                    QStringList{QStringLiteral("kestrova-imagenes"), dir_.filePath(QStringLiteral("falta.png"))},
                                    QStringList{QStringLiteral("kestrova-imagenes")}}) {
        TMainForm other;
        other.abreArgumentos(args);
        EXPECT_FALSE(other.documento().hayImagen()) << args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(asker.told.isEmpty()) << "an argument that is no picture is passed over quietly";
}

TEST_F(Ventana, LeavingAModifiedPictureAsksAndCancelOrAnUnmadeSaveKeepsTheWindow)
{
    abrir = file("a.png", degradado(4, 3));
    act("Abrir");
    w->show();
    EXPECT_TRUE(asker.asked.isEmpty());
    act("Rotar90");
    EXPECT_EQ(label("Ancho"), QStringLiteral("3"));

    asker.answers = {Button::Cancel};
    // Cancel keeps the window open, so close returns false.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asker.asked, QStringList{kLeaving});

    asker.answers = {Button::Yes};
    // Yes saves the rotated picture to the current file: the 4 x 3 picture is read back as 3 x 4.
    EXPECT_TRUE(w->close()) << "Yes saves to the current file and leaves";
    EXPECT_EQ(leePagina(abrir, 0, nullptr).size(), QSize(3, 4));

    w->show();
    act("Negativo");
    const QImage changed = w->documento().imagen();
    asker.asked.clear();
    asker.answers = {Button::No};
    // No closes without saving, so the file still holds the rotated picture, not the negative.
    EXPECT_TRUE(w->close()) << "No leaves without saving";
    EXPECT_EQ(asker.asked, QStringList{kLeaving});
    EXPECT_NE(colores(leePagina(abrir, 0, nullptr)), colores(changed));
}

TEST_F(Ventana, YesWithACancelledSaveAsStopsTheOperation)
{
    w->show();
    QApplication::clipboard()->setImage(degradado(5, 5));
    click("PegarBtn");
    ASSERT_TRUE(w->documento().hayImagen());
    EXPECT_TRUE(w->documento().modificado());
    asker.answers = {Button::Yes};
    // The pasted picture has no name, so Yes opens Save As; with guardar empty that dialog answers
    // as Cancel, and the close is refused.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(guardarCaptions, QStringList{QStringLiteral("Guardar como")});

    // Yes with a name writes the picture and leaves
    guardar = {dir_.filePath(QStringLiteral("pegada.bmp"))};
    asker.answers = {Button::Yes};
    EXPECT_TRUE(w->close());
    EXPECT_EQ(colores(leePagina(dir_.filePath(QStringLiteral("pegada.bmp")), 0, nullptr)), colores(degradado(5, 5)));
}

TEST_F(Ventana, SaveAsRulesAndTheOverwriteQuestion)
{
    abrir = file("a.png", degradado(4, 3));
    act("Abrir");
    act("Negativo");
    // A name without an extension is refused with the message, and the current name stays.
    guardar = {dir_.filePath(QStringLiteral("foto"))};
    act("GuardarComo");
    EXPECT_EQ(asker.told,
              QStringList{QStringLiteral("Debe introducirse la extensión del archivo\r para indicar el formato del mismo.")});
    EXPECT_EQ(w->documento().fichero(), abrir);

    const QString other = file("b.png", degradado(1, 1));
    // b.png already exists, so Save As asks before overwriting; No keeps the current name and
    // leaves the 1 x 1 file untouched.
    guardar = {other};
    asker.answers = {Button::No};
    act("GuardarComo");
    EXPECT_EQ(asker.asked, QStringList{QStringLiteral("¡ El archivo ") + other + QStringLiteral(" ya existe ! \r ¿ Sobreescribir ?")});
    EXPECT_EQ(w->documento().fichero(), abrir) << "No leaves the current name";
    EXPECT_EQ(leePagina(other, 0, nullptr).size(), QSize(1, 1));

    // Save still writes the current file
    act("Guardar");
    EXPECT_FALSE(w->documento().modificado());
    EXPECT_EQ(colores(leePagina(abrir, 0, nullptr)), colores(w->documento().imagen()));

    guardar = {other};
    // Yes overwrites b.png with the 4 x 3 picture, and both the name and the window title follow
    // it.
    asker.answers = {Button::Yes};
    act("GuardarComo");
    EXPECT_EQ(w->documento().fichero(), other);
    EXPECT_EQ(w->windowTitle(), other);
    EXPECT_EQ(leePagina(other, 0, nullptr).size(), QSize(4, 3));
}

TEST_F(Ventana, PromptsTakeEitherDecimalMarkAndRefuseBadValues)
{
    abrir = file("a.png", lisa(4, 4, qRgb(128, 128, 128)));
    act("Abrir");
    // A comma is taken as the decimal mark; the prompt offers 1.0, and a gamma of 2.2 lightens the
    // mid grey of 128.
    texto = QStringLiteral("2,2");
    act("Gamma");
    EXPECT_EQ(textoCaptions.last(), QStringLiteral("Gamma|1.0"));
    EXPECT_GT(qRed(w->documento().imagen().pixel(0, 0)), 128);
    const QImage before = w->documento().imagen();
    // 9 and 0,05 are out of range and x is no number; each gives exactly one message and leaves
    // the picture. told is cleared each round, so only the last message text is checked
    // afterwards.
    for (const char *bad : {"9", "0,05", "x"}) {
        asker.told.clear();
        texto = QString::fromLatin1(bad);
        act("Gamma");
        EXPECT_EQ(asker.told.size(), 1) << bad;
        EXPECT_EQ(w->documento().imagen(), before) << bad;
    }
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("'x' no es un valor numérico válido")});
    // nullopt answers as Cancel and nothing changes; 12.5 with a point turns the 4 x 4 picture by
    // an angle that widens it.
    texto = std::nullopt; // Cancel
    act("RotarLibre");
    EXPECT_EQ(w->documento().imagen(), before);
    texto = QStringLiteral("12.5");
    act("RotarLibre");
    EXPECT_GT(w->documento().imagen().width(), 4);

    // undo gives the picture before the last transform
    act("Deshacer");
    EXPECT_EQ(w->documento().imagen(), before);
}

TEST_F(Ventana, TheSmallDialogsCheckWhatIsTyped)
{
    const QImage image = degradado(10, 6);
    {
        TCropForm f(image);
        auto *izquierda = f.findChild<QLineEdit *>(QStringLiteral("Izquierda"));
        EXPECT_EQ(izquierda->text(), QStringLiteral("0"));
        // A non-number keeps the dialog open (result 0) and names the typed text.
        izquierda->setText(QStringLiteral("uno"));
        f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        EXPECT_EQ(f.result(), 0) << "stays open";
        EXPECT_EQ(asker.told.last(), QStringLiteral("'uno' no es un valor numérico válido"));
        // On a picture 10 wide, left 6 plus right 4 leaves no column and is refused; left 6 plus
        // right 3 leaves one, and with a bottom of 2 out of a height of 6 it is accepted.
        izquierda->setText(QStringLiteral("6"));
        f.findChild<QLineEdit *>(QStringLiteral("Derecha"))->setText(QStringLiteral("4"));
        f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        EXPECT_EQ(f.result(), 0);
        EXPECT_TRUE(asker.told.last().startsWith(QStringLiteral("El recorte debe quedar dentro de la imagen")));
        f.findChild<QLineEdit *>(QStringLiteral("Derecha"))->setText(QStringLiteral("3"));
        f.findChild<QLineEdit *>(QStringLiteral("Abajo"))->setText(QStringLiteral("2"));
        f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(f.margenes().izquierda, 6);
        EXPECT_EQ(f.margenes().abajo, 2);
    }
    {
        // The sizes and the destination format come from the grey picture; the filter stays
        // disabled until Interpolated is checked.
        TResizeForm f(convierte(image, Formato::Gris256, false, false));
        EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("Width"))->text(), QStringLiteral("10"));
        EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("Height"))->text(), QStringLiteral("6"));
        auto *filter = f.findChild<QComboBox *>(QStringLiteral("Filter"));
        auto *format = f.findChild<QComboBox *>(QStringLiteral("DestinationFormat"));
        EXPECT_FALSE(filter->isEnabled());
        EXPECT_EQ(filter->currentText(), QStringLiteral("Triangle"));
        EXPECT_EQ(format->currentText(), QStringLiteral("Gray scale 256"));
        f.findChild<QCheckBox *>(QStringLiteral("Interpolated"))->setChecked(true);
        EXPECT_TRUE(filter->isEnabled());
        EXPECT_TRUE(format->isEnabled());
        // A width of 0 is refused, since sizes start at 1; 20 with Lanczos3 is accepted and read
        // back.
        f.findChild<QLineEdit *>(QStringLiteral("Width"))->setText(QStringLiteral("0"));
        f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        EXPECT_EQ(f.result(), 0) << "sizes of at least 1";
        f.findChild<QLineEdit *>(QStringLiteral("Width"))->setText(QStringLiteral("20"));
        filter->setCurrentText(QStringLiteral("Lanczos3"));
        f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(f.ancho(), 20);
        EXPECT_EQ(f.filtro(), Filtro::Lanczos3);
        EXPECT_EQ(f.destino(), Formato::Gris256);
    }
    {
        TFormatConversionForm f(Formato::Color16);
        // The button for the picture's own format, 16 colours, is disabled; with no choice made,
        // formato() gives true colour.
        EXPECT_FALSE(f.findChild<QRadioButton *>(QStringLiteral("Formato3"))->isEnabled());
        EXPECT_EQ(f.findChild<QRadioButton *>(QStringLiteral("Formato1"))->text(), QStringLiteral("16 tonalidades de grises"));
        EXPECT_EQ(f.formato(), Formato::ColorVerdadero) << "none chosen";
        f.findChild<QRadioButton *>(QStringLiteral("Formato0"))->setChecked(true);
        f.findChild<QCheckBox *>(QStringLiteral("Dither"))->setChecked(true);
        EXPECT_EQ(f.formato(), Formato::BlancoNegro);
        EXPECT_TRUE(f.difumina());
        EXPECT_FALSE(f.cuantiza());
    }
}

TEST_F(Ventana, TheSourceDialogOffersTheDevicesChoicesAndKeepsTheCurrentOnes)
{
    // The dialog starts on the current options; changing the source and resolution combos changes
    // what opciones() returns, and the device and mode stay as they were.
    TOrigenForm f(dispositivos(nullptr),
                  {QStringLiteral("test:0"), QStringLiteral("Automatic Document Feeder"), QStringLiteral("Color"), 50});
    EXPECT_EQ(f.findChild<QComboBox *>(QStringLiteral("Dispositivo"))->currentData().toString(), QStringLiteral("test:0"));
    auto *source = f.findChild<QComboBox *>(QStringLiteral("Origen"));
    EXPECT_GE(source->count(), 2);
    EXPECT_EQ(source->currentText(), QStringLiteral("Automatic Document Feeder"));
    EXPECT_EQ(f.findChild<QComboBox *>(QStringLiteral("Modo"))->currentText(), QStringLiteral("Color"));
    f.findChild<QComboBox *>(QStringLiteral("Resolucion"))->setCurrentText(QStringLiteral("75"));
    source->setCurrentText(QStringLiteral("Flatbed"));
    const OpcionesEscaneo o = f.opciones();
    EXPECT_EQ(o.dispositivo, QStringLiteral("test:0"));
    EXPECT_EQ(o.origen, QStringLiteral("Flatbed"));
    EXPECT_EQ(o.modo, QStringLiteral("Color"));
    EXPECT_EQ(o.resolucion, 75);
}

TEST_F(Ventana, ScanningSeveralPagesWritesOneTiffAndOpensIt)
{
    // The source dialog is replaced; the choice it returns is stored in the settings, which a new
    // window on the same file reads back.
    w->dialogos().origen = [](const QList<Dispositivo> &devices, const OpcionesEscaneo &) {
        EXPECT_EQ(devices.size(), 1);
        return std::optional<OpcionesEscaneo>({QStringLiteral("test:0"), QStringLiteral("Automatic Document Feeder"),
                                               QStringLiteral("Gray"), 25});
    };
    act("SeleccionarOrigen");
    EXPECT_EQ(w->opcionesEscaneo().origen, QStringLiteral("Automatic Document Feeder"));
    {
        TMainForm again(dir_.filePath(QStringLiteral("conf/imagenes.ini")));
        EXPECT_EQ(again.opcionesEscaneo().resolucion, 25) << "the choice is kept for the next start";
    }

    // The name is typed without an extension and the file is written as escaneo.tif; Yes asks for
    // several pages, and No declines loading all ten into memory.
    guardar = {dir_.filePath(QStringLiteral("escaneo"))};
    asker.answers = {Button::Yes, Button::No}; // several pages; do not load them all
    act("Escanear");
    EXPECT_EQ(guardarCaptions, QStringList{QStringLiteral("Output file name")});
    ASSERT_GE(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked[0], QStringLiteral("¿ Escanear varias páginas ?"));
    EXPECT_EQ(asker.asked[1].left(31), QStringLiteral("Este archivo contiene 10 imagen"));
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    const QString path = dir_.filePath(QStringLiteral("escaneo.tif"));
    const auto pages = tiff_test::paginas(path);
    ASSERT_EQ(pages.size(), 10);
    EXPECT_EQ(pages[9].compresion, 4);
    // After the scan the window opens the new file as a multi-page document, unmodified and with
    // the window enabled again.
    EXPECT_EQ(w->documento().ficheroPaginas(), path);
    EXPECT_EQ(w->documento().paginas(), 10);
    EXPECT_FALSE(w->documento().modificado());
    EXPECT_TRUE(w->isEnabled());

    // one page: it replaces the picture and marks it changed
    asker.asked.clear();
    // Declining several pages scans one, which replaces the picture in true colour, unnamed and
    // marked changed.
    asker.answers = {Button::No};
    w->dialogos().origen = [](const QList<Dispositivo> &, const OpcionesEscaneo &) {
        return std::optional<OpcionesEscaneo>({QString(), QStringLiteral("Flatbed"), QStringLiteral("Color"), 25});
    };
    act("SeleccionarOrigen");
    act("Escanear");
    EXPECT_EQ(asker.asked, QStringList{QStringLiteral("¿ Escanear varias páginas ?")});
    EXPECT_TRUE(w->documento().modificado());
    EXPECT_TRUE(w->documento().fichero().isEmpty());
    EXPECT_EQ(formatoDe(w->documento().imagen()), Formato::ColorVerdadero);
}

TEST_F(Ventana, WithoutAScannerScanAndSelectSourceSaySo)
{
    // With no scanner, each of the two actions tells its own message and asks nothing.
    configura(false);
    act("Escanear");
    act("SeleccionarOrigen");
    EXPECT_EQ(asker.told, (QStringList{QStringLiteral("No dispone de ningún escaner o dispositivo conectado"),
                                       QStringLiteral("A scanner is not configured on your computer")}));
    EXPECT_TRUE(asker.asked.isEmpty());
}

TEST_F(Ventana, ZoomCopyAndTheSelectedArea)
{
    abrir = file("a.png", degradado(40, 20));
    act("Abrir");
    auto *zoom = w->findChild<QLineEdit *>(QStringLiteral("ZoomEdit"));
    // A zoom of 250% on a picture 40 wide gives a canvas of 100 pixels.
    zoom->setText(QStringLiteral("250"));
    EXPECT_EQ(w->visor()->zoom(), 250.0);
    EXPECT_EQ(w->visor()->lienzo()->width(), 100);
    // Text that is no number sets the zoom to 100.
    zoom->setText(QStringLiteral("mucho"));
    EXPECT_EQ(w->visor()->zoom(), 100.0) << "text that is no number applies 100";
    // In a 200 x 200 viewer, fitting the 40-pixel width gives a zoom other than 100, and the edit
    // shows it rounded.
    w->visor()->resize(200, 200);
    act("EncajarAncho");
    EXPECT_EQ(zoom->text(), QString::number(std::lround(w->visor()->zoom())));
    EXPECT_NE(w->visor()->zoom(), 100.0);

    // The Copy button copies the whole 40 x 20 picture.
    click("CopiarBtn");
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(40, 20));
    // Selecting an area asks first; Yes copies just that 10 x 5 region.
    asker.answers = {Button::Yes};
    w->areaSeleccionada(QRect(2, 3, 10, 5));
    EXPECT_EQ(asker.asked, QStringList{QStringLiteral("¿ Copiar al portapapeles ?")});
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(10, 5));
    // The Copy and Paste menu entries stay disabled while the buttons work; Drag is the default
    // mouse mode, and choosing Select turns Drag off.
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("Copiar"))->isEnabled());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("Pegar"))->isEnabled());
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("MouseDrag"))->isChecked());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("MouseSeleccionar"))->isChecked());
    w->findChild<QAction *>(QStringLiteral("MouseSeleccionar"))->trigger();
    EXPECT_TRUE(w->visor()->modoSeleccion());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("MouseDrag"))->isChecked());
}

} // namespace
