// Exercises: the picture slots (load, remove, clipboard) kept as bitmaps after saving and
// reopening, the browser's new code and the dialog's code check.

#include "fitness_fixture.h"
#include "members/fitness.h"
#include "members/forms/exercises.h"
#include "pipe_guard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A 1x1 GIF (Qt reads GIF but does not write it).
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Every test sets chosen before clicking to pick the file the dialog loads, because the fixture
// replaces the file chooser. The files live in a temporary folder that is removed with the
// fixture.
class Exercises : public memberstest::FitnessFixture {
protected:
    void SetUp() override
    {
        FitnessFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The hook captures this. It is cleared in TearDown so that no later test calls into a
        // destroyed fixture.
        members::Tdlgejer::fileChooser() = [this](QWidget *) { return chosen; };
    }
    void TearDown() override
    {
        // The hook is reset before the base teardown, while the fixture is still whole.
        members::Tdlgejer::fileChooser() = nullptr;
        FitnessFixture::TearDown();
    }

    // Writes raw bytes with no check that they form a picture. It is used for the GIF and for the
    // file that is not a picture.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Writes through Qt's image writer in the given format. EXPECT_TRUE lets the path still be
    // returned, so a failed save shows up later as a load error.
    QString writeImage(const QString &name, QSize size, const char *format)
    {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(QColor(200, 30, 30));
        const QString path = QDir(files.path()).filePath(name);
        EXPECT_TRUE(img.save(path, format)) << name.toStdString();
        return path;
    }
    // The bytes of one picture field as stored.
    QByteArray stored(double code, int slot)
    {
        // A fresh table on the database is used rather than dm().ejer, so the result is what was
        // written, not the dialog's edit buffer.
        engine::Table t(*db_, QStringLiteral("ejercicios.db"));
        t.open();
        // The marker "missing" cannot equal an empty field or the stored bytes of any picture.
        if (!t.findKey({code}))
            return "missing";
        // Slot n is read from column FotoN, for example slot 3 from Foto3.
        return t.field(QStringLiteral("Foto%1").arg(slot)).asBytes();
    }
    // Opens the exercise for editing and runs `inside` in its dialog.
    void editExercise(double code, const std::function<void(members::Tdlgejer *)> &inside)
    {
        auto *w = open<members::Tbrwejer>(QStringLiteral("Tbrwejer"));
        ASSERT_NE(w, nullptr);
        // dm().ejer is positioned on the exercise so that editarClick edits that row.
        ASSERT_TRUE(dm().ejer->findKey({code}));
        // whileOpen returns false if no Tdlgejer became modal. If inside leaves the dialog open,
        // whileOpen rejects it.
        ASSERT_TRUE(whileOpen<members::Tdlgejer>([w] { w->editarClick(); }, inside));
    }

    QTemporaryDir files;
    QString chosen;
};

TEST_P(Exercises, EveryPictureKindIsStoredAsABitmapAndComesBack)
{
    struct Case {
        const char *file;
        QSize size;
    };
    // GIF is written from bytes, ICO and BMP through Qt. Each case gives the size the picture must
    // keep after it is stored as a bitmap and read back.
    const Case cases[] = {{"dibujo.bmp", {8, 6}}, {"dibujo.gif", {1, 1}}, {"icono.ico", {16, 16}}};
    addExercise(1, QStringLiteral("SENTADILLA"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        chosen = name.endsWith(QLatin1String(".gif")) ? writeFile(name, kGif)
                 : name.endsWith(QLatin1String(".ico")) ? writeImage(name, c.size, "ICO")
                                                         : writeImage(name, c.size, "BMP");
        // The picture goes into slot 3, and accept writes the row.
        editExercise(1, [](members::Tdlgejer *d) {
            d->cargarClick(3);
            d->accept();
        });
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.value(0).toStdString();
        const QByteArray bytes = stored(1, 3);
        // "BM" is the signature at the start of a Windows bitmap.
        EXPECT_TRUE(bytes.startsWith("BM")) << "a Windows bitmap, not empty nor the file's own kind";
        QImage back;
        ASSERT_TRUE(back.loadFromData(bytes, "BMP"));
        EXPECT_EQ(back.size(), c.size);
        // reopened, the slot shows it
        QSize shown;
        // The second edit only reads the slot. whileOpen then rejects the dialog, so nothing is
        // saved.
        editExercise(1, [&](members::Tdlgejer *d) { shown = d->slot(3)->image().size(); });
        EXPECT_EQ(shown, c.size);
        EXPECT_TRUE(stored(1, 2).isEmpty()) << "the other slots stay empty";
    }
}

TEST_P(Exercises, AFileThatIsNoPictureLeavesTheSlotAsItWas)
{
    addExercise(1, QStringLiteral("SENTADILLA"));
    chosen = writeImage(QStringLiteral("bueno.bmp"), {4, 4}, "BMP");
    editExercise(1, [](members::Tdlgejer *d) {
        d->cargarClick(1);
        d->accept();
    });
    const QByteArray before = stored(1, 1);
    ASSERT_FALSE(before.isEmpty());
    // a named pipe would keep the reader waiting for a writer
    testutil::Fifo pipe(QDir(files.path()).filePath(QStringLiteral("tuberia.bmp")));
    ASSERT_TRUE(pipe.made());
    // The three bad choices are bytes that are not a picture, a path that does not exist, and a
    // named pipe.
    for (const QString &bad : {writeFile(QStringLiteral("roto.gif"), "no es una imagen"),
                               QDir(files.path()).filePath(QStringLiteral("no-existe.bmp")), pipe.path()}) {
        SCOPED_TRACE(bad.toStdString());
        chosen = bad;
        asker.told.clear();
        editExercise(1, [&](members::Tdlgejer *d) {
            // returnsAtOnce fails if cargarClick blocks on opening the pipe.
            EXPECT_TRUE(pipe.returnsAtOnce([d] { d->cargarClick(1); })) << "the loader waited on the file";
            d->accept();
        });
        // Each bad file gives exactly one message, and even after accept the slot's stored bytes
        // equal those of the earlier good load.
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Error al cargar imagen")});
        EXPECT_EQ(stored(1, 1), before);
    }
    // choosing nothing changes nothing and says nothing
    chosen.clear();
    asker.told.clear();
    editExercise(1, [](members::Tdlgejer *d) {
        d->cargarClick(1);
        d->accept();
    });
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_EQ(stored(1, 1), before);
}

TEST_P(Exercises, EliminarEmptiesTheSlotAndLeavesAnEmptyOneEmpty)
{
    addExercise(1, QStringLiteral("SENTADILLA"));
    chosen = writeImage(QStringLiteral("a.bmp"), {4, 4}, "BMP");
    editExercise(1, [](members::Tdlgejer *d) {
        d->cargarClick(2);
        d->accept();
    });
    ASSERT_FALSE(stored(1, 2).isEmpty());
    editExercise(1, [](members::Tdlgejer *d) {
        d->eliminarClick(2);
        // Slot 5 was never filled. Removing from it must neither fail nor store anything.
        d->eliminarClick(5); // empty already
        EXPECT_TRUE(d->slot(2)->image().isNull());
        d->accept();
    });
    EXPECT_TRUE(stored(1, 2).isEmpty());
    EXPECT_TRUE(stored(1, 5).isEmpty());
}

TEST_P(Exercises, TheClipboardKeysMovePicturesBetweenSlots)
{
    addExercise(1, QStringLiteral("SENTADILLA"));
    chosen = writeImage(QStringLiteral("a.bmp"), {5, 3}, "BMP");
    editExercise(1, [](members::Tdlgejer *d) {
        d->cargarClick(1);
        d->pages()->setCurrentIndex(1);
        d->slot(1)->setFocus();
        // Cut moves slot 1's picture to the clipboard. Pasting into 4, copying from 4 and pasting
        // into 6 then leaves two copies and an empty slot 1.
        QTest::keySequence(d->slot(1), QKeySequence::Cut);
        EXPECT_TRUE(d->slot(1)->image().isNull()) << "cut empties the slot";
        QTest::keySequence(d->slot(4), QKeySequence::Paste);
        QTest::keySequence(d->slot(4), QKeySequence::Copy);
        QTest::keySequence(d->slot(6), QKeySequence::Paste);
        d->accept();
    });
    EXPECT_TRUE(stored(1, 1).isEmpty());
    for (int slot : {4, 6}) {
        QImage back;
        // Both pasted slots must hold a bitmap of the original 5x3 picture.
        ASSERT_TRUE(back.loadFromData(stored(1, slot), "BMP")) << slot;
        EXPECT_EQ(back.size(), QSize(5, 3)) << slot;
    }
}

TEST_P(Exercises, NewExerciseTakesTheNextCodeAndRefusesZero)
{
    addExercise(4, QStringLiteral("PRESS"));
    addExercise(9, QStringLiteral("CURL"));
    auto *w = open<members::Tbrwejer>(QStringLiteral("Tbrwejer"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ejercicios"));
    // With codes 4 and 9 present, the proposed code is the highest plus one, 10, and not the row
    // count plus one, 3.
    double proposed = 0;
    QString focused;
    whileOpen<members::Tdlgejer>([w] { w->nuevoClick(); }, [&](members::Tdlgejer *d) {
        proposed = dm().ejer->field(QStringLiteral("Codigo")).asFloat();
        EXPECT_EQ(d->pages()->currentIndex(), 0) << "the description page comes first";
        EXPECT_FALSE(d->findChild<QWidget *>(QStringLiteral("scanner1"))->isVisibleTo(d));
        // Focus is read before the code is changed, so it shows which field the new-exercise
        // dialog starts on.
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        dm().ejer->field(QStringLiteral("Codigo")).setValue(0.0);
        // checkKey refuses code 0 and reports "Código no válido".
        EXPECT_FALSE(d->checkKey());
    });
    EXPECT_EQ(proposed, 10);
    // core::selejer holds the proposed code after the dialog closes.
    EXPECT_EQ(core::selejer, 10);
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));
    EXPECT_EQ(focused, QStringLiteral("vcodigo"));
}

TEST_P(Exercises, TheHiddenObtenerImagenStartsTheImageUtility)
{
    addExercise(4, QStringLiteral("PRESS"));
    editExercise(4, [&](members::Tdlgejer *d) {
        auto *scanner = d->findChild<QPushButton *>(QStringLiteral("scanner3"));
        ASSERT_NE(scanner, nullptr);
        // The button is hidden, but click() still runs its handler.
        EXPECT_FALSE(scanner->isVisibleTo(d));
        // the test program's folder holds no image utility: the message names it
        scanner->click();
        ASSERT_EQ(asker.told.size(), 1);
        EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("No se encuentra el programa \"kestrova-imagenes\"")))
            << asker.told[0].toStdString();
        d->reject();
    });
}

TEST(ExercisePictures, OnlyReadableKindsAreOffered)
{
    // filtroFiguras must offer only kinds the loader can read. emf and wmf must not appear in the
    // filter.
    const QString filter = members::filtroFiguras();
    for (const char *kind : {"*.gif", "*.bmp", "*.ico"})
        EXPECT_TRUE(filter.contains(QLatin1String(kind))) << kind;
    for (const char *kind : {"emf", "wmf"})
        EXPECT_FALSE(filter.contains(QLatin1String(kind))) << kind;
    // A null image converts to no bytes at all, which matches the empty fields the removal tests
    // expect.
    EXPECT_TRUE(members::bitmapDeImagen(QImage()).isEmpty());
}

KESTROVA_ENGINES(Exercises);

} // namespace
