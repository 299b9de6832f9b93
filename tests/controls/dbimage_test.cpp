// The picture control: a blob or a picture file named by a field, fitted to the control.

#include "controls_fixture.h"

#include "controls/dbimage.h"
#include "pipe_guard.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace engine;
using controls::DBImage;

namespace {

// Tests the picture control, which shows either picture bytes held in a field or a file whose bare
// name is held in a field and looked up in one folder. A missing-image picture replaces a named
// file that is not found or is not a regular file. Names that reach outside the folder show
// nothing at all. Choosing a file writes only its name, and blob pictures are written and read
// back through the table. The static `fittedRect` helper scales a picture into an area while
// keeping its aspect ratio.
class DBImageTest : public testutil::ControlsFixture {
protected:
    // Encodes a solid red picture of the given size as PNG bytes in memory, so `setImageData` gets
    // a real decodable picture.
    static QByteArray png(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    }
};

TEST_P(DBImageTest, ShowsThePictureNamedByAFieldAndNothingWhenItIsMissing)
{
    QTemporaryDir pics;
    ASSERT_TRUE(pics.isValid());
    QImage(40, 20, QImage::Format_RGB32).save(pics.filePath(QStringLiteral("fam1.png")));
    QImage(8, 8, QImage::Format_RGB32).save(pics.filePath(QStringLiteral("sinimg.png")));

    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    addSocio(t, 2, QStringLiteral("LUIS"));
    addSocio(t, 3, QStringLiteral("EVA"));
    t.first();
    t.edit();
    t[QStringLiteral("Foto")].setValue(QStringLiteral("fam1.png"));
    t.post();
    t.next();
    t.edit();
    t[QStringLiteral("Foto")].setValue(QStringLiteral("borrada.png"));
    t.post();
    t.first();

    QWidget form;
    DBImage image(QStringLiteral("imagen"), &form);
    image.setImageFolder(pics.path());
    image.bind(&t, QStringLiteral("Foto"));
    // Binding shows the current record at once; ANA names fam1.png, which is 40x20.
    EXPECT_EQ(image.image().size(), QSize(40, 20));
    t.next();
    EXPECT_TRUE(image.image().isNull()); // removed file: empty, no message
    EXPECT_TRUE(asker.told.isEmpty());
    // Setting the missing-image file refreshes the control without moving the record: LUIS still
    // names borrada.png, so the 8x8 file now shows.
    image.setMissingImage(pics.filePath(QStringLiteral("sinimg.png")));
    EXPECT_EQ(image.image().size(), QSize(8, 8));
    t.next();
    // EVA's field is empty, and an empty name shows nothing even with a missing-image file set;
    // that picture only replaces a name that was given but not found.
    EXPECT_TRUE(image.image().isNull()); // no file named at all

    // Choosing a file stores its name only.
    t.first();
    // Given a full path, the control keeps only the file name in the field and leaves the table in
    // edit for the later steps, which end with `cancel`.
    EXPECT_TRUE(image.setImageFile(pics.filePath(QStringLiteral("sinimg.png"))));
    EXPECT_EQ(t[QStringLiteral("Foto")].asString(), QStringLiteral("sinimg.png"));
    EXPECT_TRUE(image.clearImage());
    EXPECT_TRUE(t[QStringLiteral("Foto")].isNull());
    EXPECT_TRUE(image.image().isNull());

    // a named pipe under the name is not read (the reader would wait for a writer): the
    // stand-in picture shows
    testutil::Fifo pipe(pics.filePath(QStringLiteral("tuberia.png")));
    ASSERT_TRUE(pipe.made());
    // The table is still in edit from the steps above, so setting the field refreshes the control
    // directly; the call must come back at once, because the pipe is not a regular file and is
    // never opened.
    EXPECT_TRUE(pipe.returnsAtOnce([&] { t[QStringLiteral("Foto")].setValue(QStringLiteral("tuberia.png")); }));
    EXPECT_EQ(image.image().size(), QSize(8, 8));
    t.cancel();
}

TEST_P(DBImageTest, OnlyABareFileNameInTheFolderIsFollowed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("fotos/sub"));
    const QString pics = root.filePath(QStringLiteral("fotos"));
    QImage(40, 20, QImage::Format_RGB32).save(QDir(pics).filePath(QStringLiteral("fam1.png")));
    QImage(30, 30, QImage::Format_RGB32).save(QDir(pics).filePath(QStringLiteral("sub/dentro.png")));
    QImage(50, 10, QImage::Format_RGB32).save(root.filePath(QStringLiteral("fuera.png")));
    QImage(8, 8, QImage::Format_RGB32).save(root.filePath(QStringLiteral("sinimg.png")));

    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    DBImage image(QStringLiteral("imagen"), &form);
    image.setImageFolder(pics);
    image.setMissingImage(root.filePath(QStringLiteral("sinimg.png")));
    image.bind(&t, QStringLiteral("Foto"));

    // Each name is posted to ANA's record in turn; an empty `shown` means neither a picture nor a
    // path, and not even the missing-image file.
    struct Case {
        QString name;
        QSize shown; // empty: no picture at all
    } cases[] = {
        {QStringLiteral("fam1.png"), QSize(40, 20)},
        {QStringLiteral(" fam1.png "), QSize(40, 20)},
        {QStringLiteral("borrada.png"), QSize(8, 8)}, // a bare name not found: the stand-in
        {QStringLiteral("../fuera.png"), QSize()},
        {root.filePath(QStringLiteral("fuera.png")), QSize()},
        {QDir(pics).filePath(QStringLiteral("fam1.png")), QSize()},
        {QStringLiteral("sub/dentro.png"), QSize()},
        {QStringLiteral("..\\fuera.png"), QSize()},
        {QStringLiteral(".."), QSize()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        t.first();
        t.edit();
        t[QStringLiteral("Foto")].setValue(c.name);
        t.post();
        // A default `QSize()` is empty, which selects the cases that must show nothing.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(image.image().isNull());
            EXPECT_TRUE(image.imagePath().isEmpty());
        } else {
            EXPECT_EQ(image.image().size(), c.shown);
        }
    }

    // without a folder no file is followed
    t.edit();
    t[QStringLiteral("Foto")].setValue(root.filePath(QStringLiteral("fuera.png")));
    t.post();
    // The field still holds an absolute path, but once the folder is cleared no name is resolved
    // against anything.
    image.setImageFolder(QString());
    EXPECT_TRUE(image.image().isNull());
}

TEST_P(DBImageTest, ABlobPictureIsReadAndWritten)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    DBImage image(&form);
    // The control has no folder here, so the field's bytes are decoded as the picture itself.
    image.bind(&t, QStringLiteral("Imagen"));
    EXPECT_TRUE(image.image().isNull());
    // Bytes that do not decode as a picture are refused.
    EXPECT_FALSE(image.setImageData(QByteArray("not a picture")));
    // a named pipe chosen is refused without waiting for a writer
    QTemporaryDir dir;
    testutil::Fifo pipe(dir.filePath(QStringLiteral("tuberia.png")));
    ASSERT_TRUE(pipe.made());
    bool taken = true;
    EXPECT_TRUE(pipe.returnsAtOnce([&] { taken = image.setImageFile(pipe.path()); }));
    EXPECT_FALSE(taken);
    EXPECT_TRUE(image.setImageData(png(30, 60)));
    // The picture bytes land in the field, and a second table reading the same file must decode
    // them at 30x60 after the post.
    t.post();
    t.refresh();
    Table other(*db_, QStringLiteral("socios.db"));
    other.open();
    QImage back;
    ASSERT_TRUE(back.loadFromData(other[QStringLiteral("Imagen")].asBytes()));
    EXPECT_EQ(back.size(), QSize(30, 60));
    EXPECT_EQ(image.image().size(), QSize(30, 60));
}

TEST(DBImageFit, PicturesKeepTheirProportions)
{
    struct Case {
        QSize picture;
        QRect area;
        bool enlarge;
        QRect expected;
    };
    // Worked examples for the first and last cases. 400x200 into 100x100 with enlarging uses the
    // scale min(100/400, 100/200) = 0.25, which gives 100x50 with the top at (100-50)/2 = 25. For
    // 800x600 into 400x285 at (10,10), the scale is min(0.5, 0.475) = 0.475, which gives 380x285
    // at x = 10+(400-380)/2 = 20. A small picture that is not enlarged stays 20x10 and is only
    // centred, at (40,45).
    const Case cases[] = {
        {{400, 200}, {0, 0, 100, 100}, true, {0, 25, 100, 50}},
        {{200, 400}, {0, 0, 100, 100}, false, {25, 0, 50, 100}},
        {{20, 10}, {0, 0, 100, 100}, true, {0, 25, 100, 50}},
        {{20, 10}, {0, 0, 100, 100}, false, {40, 45, 20, 10}},
        {{800, 600}, {10, 10, 400, 285}, false, {20, 10, 380, 285}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DBImage::fittedRect(c.picture, c.area, c.enlarge), c.expected);
}

KESTROVA_ENGINES(DBImageTest);

} // namespace
