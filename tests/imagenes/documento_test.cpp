// What the image utility holds: the current and multi-page file names, the modified flag, one
// level of undo, and the Save As rules.

#include "imagenes/documento.h"
#include "imagenes/tiffpages.h"
#include "imagenes/transforms.h"
#include "imagenes_fixture.h"
#include "pipe_guard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace imagenes;
using namespace imagenes_test;

namespace {

// Writes a two-page TIFF into the temporary folder, 3 x 2 then 2 x 2, so the tests can tell which
// page is showing by its size alone; cierra is called before the path is returned, so the file is
// read only after the writer is done with it.
QString dosPaginas(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("dos.tif"));
    EscritorTiff w(path);
    // indexada reads exactly w * h values from the list, row by row, so the six indices here fill
    // the 3 x 2 page and the list length must match the size.
    w.anade(indexada(3, 2, {0, 1, 2, 3, 4, 5}));
    w.anade(indexada(2, 2, {9, 9, 9, 9}));
    w.cierra();
    return path;
}

// Undo keeps one copy only, taken before the latest transform: after rota90 then negativo, deshaz
// gives the picture after rota90, not the opened one, and a second deshaz fails and changes
// nothing.
TEST(Documento, TwoTransformsAndUndoGiveThePictureBeforeTheSecondOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(guardaImagen(degradado(5, 3), path, nullptr));
    Documento d;
    ASSERT_TRUE(d.abre(path, false, nullptr));
    const QImage original = d.imagen();
    // Straight after abre there is nothing to undo.
    EXPECT_FALSE(d.puedeDeshacer());
    ASSERT_TRUE(d.aplica(rota90));
    const QImage afterFirst = d.imagen();
    ASSERT_TRUE(d.aplica(negativo));
    EXPECT_TRUE(d.modificado());
    ASSERT_TRUE(d.deshaz());
    EXPECT_EQ(d.imagen(), afterFirst);
    EXPECT_NE(d.imagen(), original);
    EXPECT_FALSE(d.deshaz()) << "one level only";
    EXPECT_EQ(d.imagen(), afterFirst);

    // A Documento that never opened or received a picture refuses any transform and its modified
    // flag stays clear.
    Documento empty;
    EXPECT_FALSE(empty.aplica(rota90));
    EXPECT_FALSE(empty.modificado());
}

TEST(Documento, SaveAsWithoutExtensionIsRefusedAndSaveStillWritesThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bmp"));
    ASSERT_TRUE(guardaImagen(degradado(4, 4), path, nullptr));
    Documento d;
    ASSERT_TRUE(d.abre(path, false, nullptr));
    d.aplica(negativo);

    QString error;
    // "foto" has no extension, so no format can be chosen; the refusal carries the message with
    // its \r line break, and the current name, the disk and the modified flag are all left as they
    // were.
    EXPECT_FALSE(d.guardaComo(dir.filePath(QStringLiteral("foto")), &error));
    EXPECT_EQ(error, QStringLiteral("Debe introducirse la extensión del archivo\r para indicar el formato del mismo."));
    EXPECT_EQ(d.fichero(), path);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("foto"))));
    EXPECT_TRUE(d.modificado());

    // an extension no writer knows: nothing written, the name stays
    EXPECT_FALSE(d.guardaComo(dir.filePath(QStringLiteral("foto.xyz")), &error));
    EXPECT_EQ(d.fichero(), path);
    EXPECT_TRUE(d.modificado());

    // guarda still writes to the name kept from abre after both refused Save As calls; colours are
    // compared pixel by pixel, so the in-memory format of the picture read back does not need to
    // match.
    ASSERT_TRUE(d.guarda(&error)) << error.toStdString();
    EXPECT_FALSE(d.modificado());
    EXPECT_EQ(colores(leePagina(path, 0, nullptr)), colores(d.imagen()));

    // Only a Save As that succeeds moves the current name to the new file.
    ASSERT_TRUE(d.guardaComo(dir.filePath(QStringLiteral("b.png")), &error));
    EXPECT_EQ(d.fichero(), dir.filePath(QStringLiteral("b.png")));

    // A pasted picture has no file name, so guarda has nowhere to write and returns false.
    Documento fromPaste;
    fromPaste.pega(degradado(2, 2));
    EXPECT_TRUE(fromPaste.fichero().isEmpty());
    EXPECT_FALSE(fromPaste.guarda(&error)) << "no name yet: the window asks for one";
}

TEST(Documento, AMultiPageFileShowsItsPagesFromTheFileOrFromMemory)
{
    QTemporaryDir dir;
    const QString path = dosPaginas(dir);
    // false reads each page from the file when it is shown, so enMemoria stays empty; true holds
    // every page in memory. The page walk must behave the same either way.
    for (bool all : {false, true}) {
        Documento d;
        ASSERT_TRUE(d.abre(path, all, nullptr));
        EXPECT_EQ(d.paginas(), 2);
        EXPECT_EQ(d.pagina(), 1);
        // For a file of several pages fichero stays empty and the path goes to ficheroPaginas
        // instead, which is why Save after a change asks for a name.
        EXPECT_TRUE(d.fichero().isEmpty());
        EXPECT_EQ(d.ficheroPaginas(), path);
        EXPECT_EQ(d.enMemoria().size(), all ? 2 : 0);
        EXPECT_EQ(d.imagen().size(), QSize(3, 2));
        // Pages are numbered from 1: with two pages, 3 and 0 are refused and the page stays at 2.
        ASSERT_TRUE(d.irAPagina(2, nullptr));
        EXPECT_EQ(d.imagen().size(), QSize(2, 2));
        EXPECT_EQ(d.pagina(), 2);
        EXPECT_FALSE(d.irAPagina(3, nullptr));
        EXPECT_FALSE(d.irAPagina(0, nullptr));
        EXPECT_EQ(d.pagina(), 2);
        // a changed page asks before leaving, like any picture
        d.aplica(rota90);
        EXPECT_TRUE(d.debeGuardarse());
        EXPECT_TRUE(d.fichero().isEmpty()) << "Save asks for a name";
    }
    // a one-page file becomes the current file
    const QString one = dir.filePath(QStringLiteral("una.tif"));
    // A TIFF of one page is treated like any single picture: it becomes fichero, ficheroPaginas
    // stays empty, and irAPagina(1) fails even though 1 is a valid number.
    ASSERT_TRUE(guardaTiff(degradado(3, 3), one, nullptr));
    Documento d;
    ASSERT_TRUE(d.abre(one, true, nullptr));
    EXPECT_EQ(d.paginas(), 1);
    EXPECT_EQ(d.fichero(), one);
    EXPECT_TRUE(d.ficheroPaginas().isEmpty());
    EXPECT_FALSE(d.irAPagina(1, nullptr)) << "no pages to walk in a one-page file";
}

// A 1 x 1 animation of two frames: black for 100 ms, then white for 200 ms.
QString animacion(const QTemporaryDir &dir)
{
    static const unsigned char gif[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, // screen 1 x 1, a table of 2 colours
        0, 0, 0, 255, 255, 255,                                 // black, white
        0x21, 0xF9, 4, 0, 10, 0, 0, 0,                          // 100 ms
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,   // a pixel of colour 0
        0x21, 0xF9, 4, 0, 20, 0, 0, 0,                          // 200 ms
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,   // a pixel of colour 1
        0x3B};
    const QString path = dir.filePath(QStringLiteral("anim.gif"));
    // The file is not closed by hand; the QFile destructor closes it when the function returns,
    // before the caller reads it.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char *>(gif), sizeof gif);
    return path;
}

TEST(Documento, AnAnimationShowsItsFramesInMemoryOrReadFromTheFile)
{
    QTemporaryDir dir;
    const QString path = animacion(dir);
    // The frames are read directly first, with their delays in milliseconds, and then through
    // Documento with both loading choices.
    EXPECT_EQ(cuentaPaginas(path, nullptr), 2);
    const QList<Fotograma> frames = leeTodas(path, nullptr);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].imagen.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(frames[1].imagen.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(frames[0].retardo, 100);
    EXPECT_EQ(frames[1].retardo, 200);
    for (bool all : {true, false}) {
        Documento d;
        ASSERT_TRUE(d.abre(path, all, nullptr));
        EXPECT_EQ(d.paginas(), 2);
        // The animation is 1 x 1, so one pixel is enough to tell the two frames apart.
        EXPECT_EQ(d.imagen().pixel(0, 0), qRgb(0, 0, 0));
        ASSERT_TRUE(d.irAPagina(2, nullptr)) << all;
        EXPECT_EQ(d.imagen().pixel(0, 0), qRgb(255, 255, 255)) << all;
    }
}

TEST(Documento, PasteScanAndOpenSetTheFlagsAsTheyShould)
{
    QTemporaryDir dir;
    const QString path = dosPaginas(dir);
    Documento d;
    ASSERT_TRUE(d.abre(path, false, nullptr));
    const QImage page = d.imagen();
    // Pasting over a page of a multi-page file drops that file: ficheroPaginas empties, the count
    // becomes 1, and deshaz restores the page as it was shown.
    d.pega(degradado(4, 4));
    EXPECT_TRUE(d.modificado());
    EXPECT_TRUE(d.ficheroPaginas().isEmpty());
    EXPECT_EQ(d.paginas(), 1);
    ASSERT_TRUE(d.deshaz());
    EXPECT_EQ(d.imagen(), page) << "the pasted picture is undone";

    // A scanned picture replaces the current one, is marked modified and has no name yet.
    d.escaneada(degradado(6, 6));
    EXPECT_TRUE(d.modificado());
    EXPECT_TRUE(d.fichero().isEmpty());
    EXPECT_EQ(d.imagen().size(), QSize(6, 6));

    QString error;
    // A failed open leaves everything as it was: the modified flag and the 6 x 6 scanned picture
    // stay.
    EXPECT_FALSE(d.abre(dir.filePath(QStringLiteral("falta.png")), false, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede leer la imagen"))) << error.toStdString();
    EXPECT_TRUE(d.modificado()) << "a failed open changes nothing";
    EXPECT_EQ(d.imagen().size(), QSize(6, 6));
    // nor is a named pipe (which would keep the reader waiting for a writer) or a folder read
    testutil::Fifo pipe(dir.filePath(QStringLiteral("tuberia.png")));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("carpeta.png"))));
    // Both the FIFO and the folder carry a .png name, so they are refused for what they are, not
    // for their extension; each open runs inside returnsAtOnce and must fail with the same message
    // as a missing file.
    for (const QString &other : {pipe.path(), dir.filePath(QStringLiteral("carpeta.png"))}) {
        SCOPED_TRACE(other.toStdString());
        error.clear();
        // opened starts true, so if the lambda never ran, the check below fails.
        bool opened = true;
        EXPECT_TRUE(pipe.returnsAtOnce([&] { opened = d.abre(other, false, &error); }))
            << "the reader waited on the file";
        EXPECT_FALSE(opened);
        EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede leer la imagen"))) << error.toStdString();
        EXPECT_TRUE(d.modificado());
        EXPECT_EQ(d.imagen().size(), QSize(6, 6));
    }

    // A good open clears both the modified flag and the undo copy.
    ASSERT_TRUE(d.abre(path, false, nullptr));
    EXPECT_FALSE(d.modificado());
    EXPECT_FALSE(d.puedeDeshacer());
}

// A picture that cannot be read or written is told in Spanish only: what failed and why, in
// the program's words; Qt's and the libraries' own lines (English) go to the log.
TEST(Documento, APictureThatCannotBeReadOrWrittenIsToldInSpanishOnly)
{
    QTemporaryDir dir;
    const auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // The third case is a fixed header followed by 64 filler bytes, and it must be reported as
    // damaged rather than as an unknown format.
    QByteArray brokenPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    brokenPng += QByteArray(64, '\x01');
    const struct {
        QString path;
        QString why;
    } unreadable[] = {
        {dir.filePath(QStringLiteral("falta.png")), QStringLiteral("El archivo no existe")},
        {file("texto.png", "esto no es una imagen"), QStringLiteral("El formato del archivo no se reconoce")},
        {file("rota.png", brokenPng), QStringLiteral("El archivo está dañado o no es una imagen")},
    };
    for (const auto &c : unreadable) {
        SCOPED_TRACE(c.path.toStdString());
        Documento d;
        QString error;
        EXPECT_FALSE(d.abre(c.path, false, &error));
        // The message gives the path with native separators, then \r, then the reason for that
        // case.
        EXPECT_EQ(error, QStringLiteral("No se puede leer la imagen %1\r%2").arg(QDir::toNativeSeparators(c.path), c.why));
    }

    Documento d;
    d.escaneada(degradado(6, 6));
    // Both targets sit in folders that do not exist; whatever writer is used, the error must start
    // in Spanish and carry none of the English fragments listed, nor an opening parenthesis.
    for (const QString &to : {dir.filePath(QStringLiteral("no/hay/carpeta.png")), dir.filePath(QStringLiteral("no/hay/carpeta.tif"))}) {
        QString error;
        EXPECT_FALSE(d.guardaComo(to, &error)) << to.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede"))) << error.toStdString();
        for (const char *english : {"Unable", "No such", "denied", "Cannot", "failed", "("})
            EXPECT_FALSE(error.contains(QLatin1String(english))) << error.toStdString();
    }
}

} // namespace
