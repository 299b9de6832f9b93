// Access labels and the photo viewer: the label queue, the layout's photograph hook, the
// label dialog's messages and the member browser's two buttons.

#include "members_fixture.h"
#include "members/etiquetas.h"
#include "members/forms/alum1brw.h"
#include "members/forms/etisocdlg.h"
#include "members/forms/fotobox.h"
#include "reports/layouts/storedlayouts.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>

namespace {

class Labels : public memberstest::MembersFixture {
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        // If the base fixture skipped this engine or failed fatally, there is no usable database,
        // so setup stops before writing pictures or rows.
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(core::dirfotosoc);
        // V_4_1.jpg is member 4's photograph (10x10) and sinimg.jpg the fallback picture (12x12).
        // The sizes differ so the tests can tell from an image's size which file it came from.
        picture(QStringLiteral("V_4_1.jpg"), 10, 10);
        picture(QStringLiteral("sinimg.jpg"), 12, 12);
        // Member 1 has an all-digit barcode with leading zeros, member 2 has no barcode, member
        // 3's barcode holds letters, and member 4 has a short numeric barcode plus a photograph;
        // the test expects 1 and 4 queued, 3 reported and 2 left out silently.
        addMember(1, QStringLiteral("UNO"), {{"Barra", QStringLiteral("000000000001")}});
        addMember(2, QStringLiteral("DOS"));
        addMember(3, QStringLiteral("TRES"), {{"Barra", QStringLiteral("ABC12")}});
        addMember(4, QStringLiteral("CUATRO"), {{"Barra", QStringLiteral("44")}, {"Photo", QStringLiteral("V_4_1.jpg")}});
        dm().tmpeti->open();
    }
    // Writes a solid red JPEG of w by h pixels into the photo folder. A failed save ends only this
    // helper through ASSERT_TRUE, not the calling SetUp.
    void picture(const QString &name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QDir(core::dirfotosoc).filePath(name), "JPG"));
    }
    // Walks the label queue from its first row and returns every row's Codigo in table order, so
    // one comparison checks both contents and order. The cursor is left at eof.
    QList<double> queued()
    {
        QList<double> out;
        for (dm().tmpeti->first(); !dm().tmpeti->eof(); dm().tmpeti->next())
            out << dm().tmpeti->field(QStringLiteral("Codigo")).asFloat();
        return out;
    }
};

TEST_P(Labels, TheQueueTakesMembersWithANumericBarcodeAndListsTheOthers)
{
    // llenarEtiquetas fills the queue and returns one line for each member it refused, in the form
    // code, name and barcode in parentheses.
    const QStringList skipped = members::llenarEtiquetas(*db_, *dm().tmpeti);
    // Member 2, who has no barcode, is expected in neither the queue nor the refused list.
    EXPECT_EQ(queued(), (QList<double>{1, 4}));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("3 TRES (ABC12)")});
    dm().tmpeti->last();
    // The barcode comes back as a number, so member 4's "44" reads as 44.
    EXPECT_EQ(dm().tmpeti->field(QStringLiteral("Cbarras")).asFloat(), 44);
    EXPECT_EQ(dm().tmpeti->field(QStringLiteral("Photo")).asString(), QStringLiteral("V_4_1.jpg"));
    // a second run starts from an empty queue
    members::llenarEtiquetas(*db_, *dm().tmpeti);
    // If the second run appended to the queue instead, queued() would return {1, 4, 1, 4}.
    EXPECT_EQ(queued(), (QList<double>{1, 4}));
}

TEST_P(Labels, EachLabelShowsItsMembersPhotographOrTheStandIn)
{
    // The returned size shows which file was used: 10x10 is the member's own photograph, and 12x12
    // is sinimg.jpg, used for an absent file or an empty name. home() holds no sinimg.jpg, so
    // there the result is a null image.
    EXPECT_EQ(members::fotoEtiqueta(core::dirfotosoc, QStringLiteral("V_4_1.jpg")).size(), QSize(10, 10));
    EXPECT_EQ(members::fotoEtiqueta(core::dirfotosoc, QStringLiteral("V_9_1.jpg")).size(), QSize(12, 12)) << "missing";
    EXPECT_EQ(members::fotoEtiqueta(core::dirfotosoc, QString()).size(), QSize(12, 12)) << "none";
    EXPECT_TRUE(members::fotoEtiqueta(home(), QString()).isNull()) << "no stand-in either";

    reports::installDefaultLayouts(home());
    members::llenarEtiquetas(*db_, *dm().tmpeti);
    reports::Report noBand;
    ASSERT_TRUE(reports::loadStoredLayout(QStringLiteral("cartasoc.qr2"), noBand, false));
    // cartasoc.qr2 is loaded only to check that the hook reports false on a layout it cannot
    // attach to.
    EXPECT_FALSE(members::enlazarFotoEtiqueta(noBand, *dm().tmpeti, core::dirfotosoc));
    reports::Report labels;
    ASSERT_TRUE(reports::loadStoredLayout(QStringLiteral("etiquetas.qr2"), labels, false));
    ASSERT_TRUE(members::enlazarFotoEtiqueta(labels, *dm().tmpeti, core::dirfotosoc));
    // Non-null images are gathered in page order. Queue order 1, 4 gives 12x12 (member 1 has no
    // photograph) and then 10x10.
    const reports::Document doc = labels.run();
    QList<QSize> sizes;
    for (const reports::RenderedPage &page : doc.pages)
        for (const reports::PageItem &item : page.items)
            if (!item.image.isNull())
                sizes << item.image.size();
    EXPECT_EQ(sizes, (QList<QSize>{QSize(12, 12), QSize(10, 10)})) << "member 1 has none, member 4 his own";
}

TEST_P(Labels, TheDialogSaysWhatIsMissingAndPreviewsTheLabels)
{
    reports::installDefaultLayouts(home());
    members::Tdlgetisoc dlg;
    // The queue is still empty here, so printing stops with the first message before any layout is
    // used.
    dlg.imprimirClick();
    EXPECT_EQ(asker.told.value(0), QStringLiteral("No hay información"));
    members::llenarEtiquetas(*db_, *dm().tmpeti);
    dm().params->first();
    dm().params->edit();
    // Ptaller names the label layout. With Ptaller cleared, printing stops with the second message
    // and produces no output.
    dm().params->field(QStringLiteral("Ptaller")).clear();
    dm().params->post();
    dlg.imprimirClick();
    EXPECT_EQ(asker.told.value(1), QStringLiteral("No hay plantilla definida"));
    EXPECT_TRUE(outputs.isEmpty());
    dm().params->edit();
    dm().params->field(QStringLiteral("Ptaller")).setValue(QStringLiteral("etiquetas.qr2"));
    dm().params->post();
    dlg.imprimirClick();
    // On failure, the joined messages explain why no preview was produced.
    ASSERT_EQ(outputs.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outputs[0].kind, reports::OutputKind::Preview);
    const QString text = reporttest::documentText(outputs[0].doc, home()).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("CUATRO"))) << text.toStdString();

    // deleting a queue row asks first
    dm().tmpeti->first();
    // The cursor is on member 1, the first queue row. The prepared Yes answers the confirmation,
    // so only member 4 remains.
    asker.answers = {controls::Button::Yes};
    dlg.bborrarClick();
    EXPECT_EQ(queued(), QList<double>{4});
}

TEST_P(Labels, TheBrowserQueuesOpensTheDialogAndShowsThePhotograph)
{
    core::abrirventana(QStringLiteral("Tbrwalum1"), false);
    // The browser is the only sub-window opened, so the first one in the list holds it.
    auto *w = qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    auto *prnetiq = w->findChild<QToolButton *>(QStringLiteral("prnetiq"));
    auto *vfoto = w->findChild<QToolButton *>(QStringLiteral("vfoto"));
    ASSERT_TRUE(prnetiq && vfoto);
    EXPECT_TRUE(prnetiq->isEnabled());
    EXPECT_TRUE(vfoto->isEnabled());
    QString opened;
    QTimer closer; // closes the dialog a click opens; stopped with the test
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *d = QApplication::activeModalWidget()) {
            opened = d->objectName();
            static_cast<QDialog *>(d)->reject();
        }
    });
    // A zero-interval timer also fires inside the modal dialog's own event loop. It records the
    // dialog's objectName and rejects it, so click() returns instead of waiting.
    closer.start(0);
    // This one click fills the queue, reports the refused member through asker, and opens
    // Tdlgetisoc.
    prnetiq->click();
    EXPECT_EQ(opened, QStringLiteral("Tdlgetisoc"));
    EXPECT_EQ(queued(), (QList<double>{1, 4}));
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("3 TRES (ABC12)")));

    // the viewer: a member without a photograph opens nothing
    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 1.0));
    opened.clear();
    vfoto->click();
    // One more pass of the event loop lets the timer fire before it is stopped, so opened stays
    // empty only if no modal widget appeared.
    QCoreApplication::processEvents();
    closer.stop();
    EXPECT_TRUE(opened.isEmpty());

    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 4.0));
    // The viewer loads the current member's photograph when it is constructed: member 4's 10x10
    // file. Its cancel button is not shown.
    members::Tdlgfotoalu viewer;
    EXPECT_EQ(viewer.foto1()->picture().size(), QSize(10, 10));
    EXPECT_FALSE(viewer.cancelar()->isVisibleTo(&viewer));
    // With the file deleted, the next viewer reports the message exactly as written, surrounding
    // spaces included, and shows a null picture.
    QFile::remove(QDir(core::dirfotosoc).filePath(QStringLiteral("V_4_1.jpg")));
    asker.told.clear();
    members::Tdlgfotoalu broken;
    EXPECT_EQ(asker.told.value(0), QStringLiteral(" Error cargando imagen "));
    EXPECT_TRUE(broken.foto1()->picture().isNull());
}

KESTROVA_ENGINES(Labels);

} // namespace
