// Article, family and brand pictures in a program folder of the test's own.

#include "app_fixture.h"
#include "commercial/pictures.h"
#include "pipe_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace commercial;

namespace {

// Each test gets a fresh temporary folder holding "prog/fotoprod", where stored pictures land, and
// "pictures", where the source files are made; both go when the QTemporaryDir is destroyed with
// the fixture.
class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureGuiApp();
        // A folder that could not be made stops the test before any path is built on it.
        ASSERT_TRUE(dir.isValid());
        fotoprod = dir.filePath(QStringLiteral("prog/fotoprod"));
        pictures = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(fotoprod);
        QDir().mkpath(pictures);
    }

    // Writes a solid RGB32 image of the given size and colour into folder, or into pictures when
    // folder is empty, and returns its path; EXPECT is used because gtest's ASSERT cannot sit in a
    // function that returns a value.
    QString picture(const QString &name, QSize size, Qt::GlobalColor color, const QString &folder = QString())
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString path = QDir(folder.isEmpty() ? pictures : folder).filePath(name);
        // With no format given, the file suffix picks it; quality 100 keeps the solid colour close
        // enough for the checks above 200 in centre() to hold after JPEG coding.
        EXPECT_TRUE(img.save(path, nullptr, 100));
        return path;
    }

    // Reads the middle pixel, or gives an invalid QColor when the file does not load, so a missing
    // picture fails the colour checks.
    static QColor centre(const QString &path)
    {
        QImage img(path);
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    }

    QTemporaryDir dir;
    QString fotoprod, pictures;
};

TEST_F(Pictures, ALoadedPictureIsFittedAndStoredUnderItsBareName)
{
    const FotoGuardada g = guardarFoto(picture(QStringLiteral("bici.jpg"), {1600, 900}, Qt::red), fotoprod, {});
    // The error text is streamed so that a refused save shows its reason.
    ASSERT_EQ(g.nombre, QStringLiteral("bici.jpg")) << g.error.toStdString();
    // A 1600x900 source is stored at 800x450, both sides halved, so the 16:9 shape is kept.
    EXPECT_EQ(QImage(QDir(fotoprod).filePath(QStringLiteral("bici.jpg"))).size(), QSize(800, 450));
    EXPECT_EQ(cargarFoto(fotoprod, QStringLiteral("bici.jpg")).size(), QSize(800, 450));
    EXPECT_TRUE(cargarFoto(fotoprod, QStringLiteral("nada.jpg")).isNull()) << "a missing file shows nothing";
    EXPECT_TRUE(cargarFoto(fotoprod, QString()).isNull());

    // a file that is not a picture, a named pipe (which would keep the reader waiting for
    // a writer) or a folder is refused and writes nothing
    QFile bad(QDir(pictures).filePath(QStringLiteral("roto.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no soy una imagen");
    bad.close();
    testutil::Fifo pipe(QDir(pictures).filePath(QStringLiteral("tuberia.jpg")));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QDir().mkpath(QDir(pictures).filePath(QStringLiteral("carpeta.jpg"))));
    // Each bad source must come back with no name, an error text and no file of that name in
    // fotoprod.
    for (const QString &name : {QStringLiteral("roto.jpg"), QStringLiteral("tuberia.jpg"), QStringLiteral("carpeta.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        FotoGuardada r;
        // Every call runs under the pipe's guard, so a loader that blocks opening the pipe fails
        // the check instead of hanging the suite.
        EXPECT_TRUE(pipe.returnsAtOnce([&] { r = guardarFoto(QDir(pictures).filePath(name), fotoprod, {}); }))
            << "the loader waited on the file";
        EXPECT_TRUE(r.nombre.isEmpty());
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QDir(fotoprod).filePath(name)));
    }
    // nor is a pipe standing under a record's picture name followed
    testutil::Fifo stored(QDir(fotoprod).filePath(QStringLiteral("puesta.jpg")));
    ASSERT_TRUE(stored.made());
    QImage shown;
    EXPECT_TRUE(stored.returnsAtOnce([&] { shown = cargarFoto(fotoprod, QStringLiteral("puesta.jpg")); }));
    EXPECT_TRUE(shown.isNull());
}

TEST_F(Pictures, NamesWithFolderPartsTouchNothing)
{
    // a picture outside the folder that a record might name
    const QString outside = picture(QStringLiteral("x.jpg"), {10, 10}, Qt::green, dir.filePath(QStringLiteral("prog")));
    QDir().mkpath(QDir(fotoprod).filePath(QStringLiteral("a")));
    const QString nested = picture(QStringLiteral("b.jpg"), {10, 10}, Qt::green, QDir(fotoprod).filePath(QStringLiteral("a")));
    // A parent step, a subfolder with either slash, an absolute path, a bare ".." and a drive
    // prefix: each gives an empty path and a null image, and deleting it reports success while
    // touching nothing, as the two existence checks below show.
    for (const QString &name : {QStringLiteral("../x.jpg"), QStringLiteral("a/b.jpg"), outside, QStringLiteral("a\\b.jpg"),
                                QStringLiteral(".."), QStringLiteral("c:x.jpg")}) {
        EXPECT_TRUE(rutaFoto(fotoprod, name).isEmpty()) << name.toStdString();
        EXPECT_TRUE(cargarFoto(fotoprod, name).isNull()) << name.toStdString();
        EXPECT_TRUE(borrarFotoLibre(fotoprod, name, {})) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(nested));
    EXPECT_TRUE(rutaFoto(QString(), QStringLiteral("x.jpg")).isEmpty()) << "no folder, no path";
}

TEST_F(Pictures, ANameClashWithAnotherRecordsPictureKeepsBoth)
{
    // a family already shows a red "logo.jpg"
    ASSERT_EQ(guardarFoto(picture(QStringLiteral("logo.jpg"), {100, 100}, Qt::red), fotoprod, {}).nombre,
              QStringLiteral("logo.jpg"));
    // The list stands for the picture names that records use; enUso answers from it, so changing
    // named changes what later saves see.
    QStringList named = {QStringLiteral("logo.jpg")};
    auto enUso = [&](const QString &n) { return named.contains(n); };

    // another blue "logo.jpg" from another folder
    QDir().mkpath(QDir(pictures).filePath(QStringLiteral("otra")));
    const QString blue = picture(QStringLiteral("logo.jpg"), {100, 100}, Qt::blue, QDir(pictures).filePath(QStringLiteral("otra")));
    // A different file under a name in use gets the first free suffix: "logo.jpg" is taken, so it
    // becomes "logo_2.jpg".
    FotoGuardada g = guardarFoto(blue, fotoprod, enUso);
    EXPECT_EQ(g.nombre, QStringLiteral("logo_2.jpg"));
    EXPECT_GT(centre(QDir(fotoprod).filePath(QStringLiteral("logo.jpg"))).red(), 200) << "the first picture is kept";
    EXPECT_GT(centre(QDir(fotoprod).filePath(QStringLiteral("logo_2.jpg"))).blue(), 200);

    named << QStringLiteral("logo_2.jpg");
    // With logo.jpg and logo_2.jpg both named, the next clash goes one further, to logo_3.jpg.
    g = guardarFoto(picture(QStringLiteral("logo.jpg"), {100, 100}, Qt::green), fotoprod, enUso);
    EXPECT_EQ(g.nombre, QStringLiteral("logo_3.jpg"));

    // the same picture loaded again is the same file
    g = guardarFoto(QDir(fotoprod).filePath(QStringLiteral("logo.jpg")), fotoprod, enUso);
    EXPECT_EQ(g.nombre, QStringLiteral("logo.jpg"));

    // a file nobody names is replaced
    named.clear();
    // With no name in use there is no clash, and the blue picture overwrites the red logo.jpg.
    g = guardarFoto(blue, fotoprod, enUso);
    EXPECT_EQ(g.nombre, QStringLiteral("logo.jpg"));
    EXPECT_GT(centre(QDir(fotoprod).filePath(QStringLiteral("logo.jpg"))).blue(), 200);
}

TEST_F(Pictures, AFileStillNamedSurvivesDeletion)
{
    const QString path = picture(QStringLiteral("comun.jpg"), {20, 20}, Qt::red, fotoprod);
    // A predicate answering true means the name is still used, so the file stays; false lets it
    // go, and an empty predicate on a file already gone still returns true.
    EXPECT_TRUE(borrarFotoLibre(fotoprod, QStringLiteral("comun.jpg"), [](const QString &) { return true; }));
    EXPECT_TRUE(QFileInfo::exists(path)) << "a family or picture row still names it";
    EXPECT_TRUE(borrarFotoLibre(fotoprod, QStringLiteral("comun.jpg"), [](const QString &) { return false; }));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(borrarFotoLibre(fotoprod, QStringLiteral("comun.jpg"), {})) << "a missing file is no error";
}

} // namespace
