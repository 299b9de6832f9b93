// The report designer's window driven by its own actions, and the generator's browser
// running it for "Nuevo" and "Editar".

#include "dm_fixture.h"
#include "reports/designer/forms/designerwnd.h"
#include "reports/designer/forms/designscene.h"
#include "reports/designer/forms/propertypanel.h"
#include "reports/engine/preview.h"
#include "engine/errors.h"
#include "reports/forms/reportbrw.h"
#include "reports/layouts/storedlayouts.h"
#include "settle.h"

#include <QAction>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>

using namespace reports;
using namespace reports::designer;
using namespace reporttest;

namespace {

// Adds to the data-module set-up the stored layouts in the program folder and the report folder
// they end up in. Its helpers add articles, read and position the listados table, script the name
// the designer asks for, and read saved layout files back as bytes.
class Designer : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // When the base set-up skipped the case or opened no database, nothing is installed and
        // folder stays empty.
        if (IsSkipped() || !db_)
            return;
        // The default layouts, grupos.qr2 among them, are put in place before each case, so the
        // open and edit cases find them in folder.
        installDefaultLayouts(home());
        folder = reportFolder(home());
    }

    void TearDown() override
    {
        // The name asker and the run hook are static on DesignerWindow and so outlive any window.
        // Clearing both before the base teardown keeps a lambda from one case, such as one
        // capturing a local flag, from running in the next.
        DesignerWindow::setNameAsker({});
        DesignerWindow::setRunHook({});
        DmFixture::TearDown();
    }

    // Appends and posts one article. The UTF-8 decoding keeps accented names such as BALÓN intact
    // for the printed-text checks.
    void article(const char *ref, const char *name, const char *family, double stock, double price)
    {
        addRow(dm().art, {{"Ref", QString::fromUtf8(ref)}, {"Nombre", QString::fromUtf8(name)},
                          {"Familia", QString::fromUtf8(family)}, {"Stock", stock}, {"Pventa", price}});
    }

    // Returns each listados row as "Informe|Titulo", e.g. "milista.qr2|MI LISTA", reading with the
    // index name cleared. It walks to the end, so the table stands at eof afterwards and a caller
    // must position it again, as standOn does.
    QStringList rows()
    {
        QStringList r;
        engine::Table *t = dm().listados;
        t->setIndexName(QString());
        for (t->first(); !t->eof(); t->next())
            r << t->field(QStringLiteral("Informe")).asString() + QLatin1Char('|') + t->field(QStringLiteral("Titulo")).asString();
        return r;
    }

    // Finds the listados row whose key is name after clearing the index name, leaving the table on
    // it for the browser's edit; false when there is no such row.
    bool standOn(const QString &name)
    {
        dm().listados->setIndexName(QString());
        return dm().listados->findKey({name});
    }

    // Makes every later name prompt answer with name, whatever the prompt says. The QString is
    // captured by value, so the answer stays valid after the char pointer is gone.
    static void typedName(const char *name)
    {
        const QString n = QString::fromUtf8(name);
        DesignerWindow::setNameAsker([n](const QString &) { return n; });
    }

    // Reads a file of folder whole. A file that cannot be opened gives an empty array, so it
    // compares equal to an empty file.
    QByteArray fileBytes(const QString &name)
    {
        QFile f(QDir(folder).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The report folder the designer saves to and the browser lists; empty when SetUp stopped
    // early.
    QString folder;
};

// An expected element with only name, kind, x and width set. Everything else keeps Element's
// defaults, which the comparisons rely on for y, height and the like.
Element element(const char *name, ElementKind kind, double x, double width = 30)
{
    Element e;
    e.name = QString::fromUtf8(name);
    e.kind = kind;
    e.x = x;
    e.width = width;
    return e;
}

// An expected band. parent is empty for a top-level band and names the group for a group footer.
Band band(const char *name, BandType type, double height, QVector<Element> elements, const char *parent = "")
{
    Band b;
    b.name = QString::fromUtf8(name);
    b.type = type;
    b.height = height;
    b.parent = QString::fromUtf8(parent);
    b.elements = std::move(elements);
    return b;
}

TEST_P(Designer, BuildsAGroupedListThatSavesReloadsAndPrints)
{
    article("B1", "BALÓN", "DEP", 3, 20);
    article("R1", "CAMISETA", "ROP", 5, 12.5);
    article("B2", "RED", "DEP", 4, 35);
    article("R2", "GORRA", "ROP", 1, 8);

    // newLayout starts from the same bands as LayoutDocument::newModel(), which the expected model
    // below reuses: its first band is Cabecera1, its second Detalle1.
    DesignerWindow w(folder);
    w.newLayout();
    // setPropertyValue answers an empty string on success and the refusal otherwise; here the
    // value lands on the layout's title.
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("title"), QStringLiteral("ARTÍCULOS POR FAMILIA")), QString());
    // a caption on the page header, typed at once
    const QString caption = w.addElement(ElementKind::Text, QStringLiteral("Cabecera1"), QPointF(0, 2));
    EXPECT_NE(w.properties()->editor(QStringLiteral("text")), nullptr);
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("text"), QStringLiteral("LISTA DE ARTICULOS")), QString());
    // the detail from dragged fields
    w.dropField(QStringLiteral("Detalle1"), QStringLiteral("art"), QStringLiteral("Nombre"), QPointF(0, 0));
    w.dropField(QStringLiteral("Detalle1"), QStringLiteral("art"), QStringLiteral("Stock"), QPointF(60, 0));
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("mask"), QStringLiteral("#,0")), QString());
    // a group on the family, with its sum
    w.selectBand(QStringLiteral("Cabecera1"));
    const QString group = w.addBand(BandType::GroupHeader);
    // The new band is selected, so the expression goes to Grupo1.
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("expression"), QStringLiteral("Familia")), QString());
    w.dropField(group, QStringLiteral("art"), QStringLiteral("Familia"), QPointF(0, 0));
    w.selectBand(QStringLiteral("Detalle1"));
    const QString footer = w.addBand(BandType::GroupFooter);
    // Only field, text and mask are set on the sum. Its right alignment in the expected model
    // comes from the designer, as do the count's mask and alignment and the calculation's "#,0.00"
    // mask.
    const QString sum = w.addElement(ElementKind::Sum, footer, QPointF(60, 0));
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("field"), QStringLiteral("Stock")), QString());
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("text"), QStringLiteral("Suma: ")), QString());
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("mask"), QStringLiteral("#,0")), QString());
    // the value of the stock, calculated, and a count on the summary
    const QString value = w.addElement(ElementKind::Calculated, QStringLiteral("Detalle1"), QPointF(100, 0));
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("expression"), QStringLiteral("round(Stock * Pventa, 2)")), QString());
    w.selectBand(footer);
    const QString summary = w.addBand(BandType::Summary);
    w.addElement(ElementKind::Count, summary, QPointF(0, 0));
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("text"), QStringLiteral("Artículos: ")), QString());

    // saveAs asks the name through the scripted asker and adds the .qr2 extension in folder;
    // afterwards the document is no longer marked modified.
    typedName("familias");
    ASSERT_TRUE(w.saveAs());
    const QString path = QDir(folder).filePath(QStringLiteral("familias.qr2"));
    EXPECT_EQ(w.savedPath(), path);
    EXPECT_FALSE(w.document().isModified());

    // what was built, as a model
    ReportModel expected = LayoutDocument::newModel();
    expected.title = QStringLiteral("ARTÍCULOS POR FAMILIA");
    // The window never sets the data set directly; the dropped fields of art are what name it.
    expected.dataSet = QStringLiteral("art");
    Element text = element("Texto1", ElementKind::Text, 0);
    text.y = 2;
    text.text = QStringLiteral("LISTA DE ARTICULOS");
    expected.bands[0].elements = {text};
    Element nombre = element("Nombre", ElementKind::Field, 0);
    nombre.field = QStringLiteral("Nombre");
    Element stock = element("Stock", ElementKind::Field, 60);
    stock.field = QStringLiteral("Stock");
    stock.mask = QStringLiteral("#,0");
    Element calc = element("Calculo1", ElementKind::Calculated, 100);
    calc.expression = QStringLiteral("round(Stock * Pventa, 2)");
    calc.align = HAlign::Right;
    calc.mask = QStringLiteral("#,0.00");
    expected.bands[1].elements = {nombre, stock, calc};
    Element familia = element("Familia", ElementKind::Field, 0);
    familia.field = QStringLiteral("Familia");
    Band g = band("Grupo1", BandType::GroupHeader, 8, {familia});
    g.expression = QStringLiteral("Familia");
    Element suma = element("Suma1", ElementKind::Sum, 60);
    suma.field = QStringLiteral("Stock");
    suma.text = QStringLiteral("Suma: ");
    suma.mask = QStringLiteral("#,0");
    suma.align = HAlign::Right;
    Element cuenta = element("Cuenta1", ElementKind::Count, 0);
    cuenta.text = QStringLiteral("Artículos: ");
    cuenta.mask = QStringLiteral("#,0");
    cuenta.align = HAlign::Right;
    // Final band order: Cabecera1, Grupo1, Detalle1, PieGrupo1, Resumen1, then the third band of
    // the new model.
    expected.bands = {expected.bands[0], g, expected.bands[1],
                      band("PieGrupo1", BandType::GroupFooter, 8, {suma}, "Grupo1"),
                      band("Resumen1", BandType::Summary, 8, {cuenta}), expected.bands[2]};
    QString error;
    const auto loaded = loadLayout(path, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    // The reload is compared with the live model and, as JSON text, with the hand-built one, so a
    // failure prints the differing field.
    EXPECT_EQ(*loaded, w.document().model());
    EXPECT_EQ(QString::fromUtf8(toJson(*loaded)), QString::fromUtf8(toJson(expected)));
    EXPECT_EQ(caption, QStringLiteral("Texto1"));
    EXPECT_EQ(sum, QStringLiteral("Suma1"));
    EXPECT_EQ(value, QStringLiteral("Calculo1"));

    // previewed as it stands, over the articles by family
    dm().art->setIndexName(QStringLiteral("IFAMNOM"));
    // The action runs the layout as it stands. The fixture's sink records the output and the asker
    // records any message.
    w.action(QStringLiteral("previa"))->trigger();
    ASSERT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].kind, OutputKind::Preview);
    // Pages are joined by form feeds and simplified, so each printed line becomes single-spaced
    // text. Worked: BALÓN 3 × 20 = 60,00 and RED 4 × 35 = 140,00. DEP sums 3 + 4 = 7, ROP sums 5 +
    // 1 = 6, and four articles are counted.
    const QString printed = documentText(outputs[0].doc, home()).join(QLatin1Char('\f')).simplified();
    for (const char *line : {"LISTA DE ARTICULOS", "DEP", "BALÓN 3 60,00", "RED 4 140,00", "Suma: 7", "ROP",
                             "CAMISETA 5 62,50", "GORRA 1 8,00", "Suma: 6", "Artículos: 4"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(line))) << line << "\n" << printed.toStdString();
    // The DEP footer prints before the ROP rows begin, so each sum closes its group at the break.
    EXPECT_LT(printed.indexOf(QStringLiteral("Suma: 7")), printed.indexOf(QStringLiteral("ROP")));
}

TEST_P(Designer, UndoAndRedoThroughTheActions)
{
    DesignerWindow w(folder);
    // grupos.qr2 is one of the installed layouts; it holds elements named empresa and titulo and a
    // band cabecera.
    ASSERT_TRUE(w.openLayout(QDir(folder).filePath(QStringLiteral("grupos.qr2"))));
    const ReportModel start = w.document().model();
    // A freshly opened layout has nothing to undo.
    EXPECT_FALSE(w.action(QStringLiteral("deshacer"))->isEnabled());
    const QStringList both{QStringLiteral("empresa"), QStringLiteral("titulo")};
    w.selectElements(both);
    // Each action works on the selection: align tops, copy, then paste into cabecera. Paste leaves
    // the pasted pair selected, so the delete removes exactly those two.
    w.action(QStringLiteral("alinarriba"))->trigger();
    w.action(QStringLiteral("copiar"))->trigger();
    w.selectBand(QStringLiteral("cabecera"));
    w.action(QStringLiteral("pegar"))->trigger();
    const QStringList pasted = w.selectedElements();
    ASSERT_EQ(pasted.size(), 2);
    w.action(QStringLiteral("suprimir"))->trigger();
    w.selectElements({QStringLiteral("empresa")});
    w.nudge(2, 1);
    const ReportModel end = w.document().model();
    ASSERT_NE(start, end);
    // The modified state shows as " *" after the window title.
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" *")));
    // Undoing until the action disables returns exactly to the opened model, and redoing to the
    // end returns exactly to the edited one. So every step above left one restorable entry.
    while (w.action(QStringLiteral("deshacer"))->isEnabled())
        w.action(QStringLiteral("deshacer"))->trigger();
    EXPECT_EQ(w.document().model(), start);
    while (w.action(QStringLiteral("rehacer"))->isEnabled())
        w.action(QStringLiteral("rehacer"))->trigger();
    EXPECT_EQ(w.document().model(), end);
}

TEST_P(Designer, AnExpressionIsCheckedAsItIsTyped)
{
    article("B1", "BALÓN", "DEP", 3, 20);
    DesignerWindow w(folder);
    w.newLayout();
    w.dropField(QStringLiteral("Detalle1"), QStringLiteral("art"), QStringLiteral("Nombre"), QPointF());
    w.addElement(ElementKind::Calculated, QStringLiteral("Detalle1"));
    // The property panel's expression editor exists once the calculated element is selected.
    auto *edit = qobject_cast<QLineEdit *>(w.properties()->editor(QStringLiteral("expression")));
    ASSERT_NE(edit, nullptr);
    // says is a piece the error must contain; an empty one means no error at all.
    struct Case {
        const char *typed;
        const char *says; // empty: sound
    } cases[] = {{"Stock * Pventa", ""}, {"Stok * 2", "«Stok»"}, {"Stock *", "incompleta"}, {"suma(Stock)", "«suma»"},
                 {"params.Nombre", ""}, {"params.Nada", "«Nada»"}};
    for (const Case &c : cases) {
        // Selecting all first makes the typed text replace the previous case's.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        if (*c.says)
            EXPECT_TRUE(w.properties()->expressionError().contains(QString::fromUtf8(c.says)))
                << c.typed << ": " << w.properties()->expressionError().toStdString();
        else
            EXPECT_EQ(w.properties()->expressionError(), QString()) << c.typed;
    }
    // kept as typed; the run says what is wrong, and prints nothing
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("expression"), QStringLiteral("Stok * 2")), QString());
    w.preview();
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("«Stok»"))) << asker.told[0].toStdString();
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_P(Designer, TheGridSnapsMovesAndArrowKeysNudge)
{
    DesignerWindow w(folder);
    w.newLayout();
    const QString t = w.addElement(ElementKind::Text, QStringLiteral("Detalle1"), QPointF(3, 1));
    // dragging the box drops it on the grid, in the band it lands in
    DesignScene *scene = w.scene();
    // With a grid of 2 the drop snaps each coordinate, measured from Pie1's origin, to the nearest
    // multiple: 10.7 → 10 and 3.2 → 4. The element also moves into Pie1.
    w.setGrid(2);
    const QPointF origin = scene->bandOrigin(QStringLiteral("Pie1"));
    QGraphicsItem *item = nullptr;
    // After addElement the new text is the only selected item, so the last one found is it.
    for (QGraphicsItem *i : scene->selectedItems())
        item = i;
    ASSERT_NE(item, nullptr);
    item->setPos(origin + QPointF(10.7, 3.2));
    // Moving a scene item alone changes nothing in the document; itemsMoved hands the new
    // positions over to it.
    scene->itemsMoved();
    QCoreApplication::processEvents();
    const auto [b, i] = w.document().locate(t);
    ASSERT_GE(b, 0);
    EXPECT_EQ(w.document().model().bands[b].name, QStringLiteral("Pie1"));
    EXPECT_DOUBLE_EQ(w.document().model().bands[b].elements[i].x, 10);
    EXPECT_DOUBLE_EQ(w.document().model().bands[b].elements[i].y, 4);

    w.selectElements({t});
    // Right moves x from 10 to 12, the grid's 2, and Shift with Down changes the height instead of
    // the position.
    QTest::keyClick(w.view(), Qt::Key_Right);
    QTest::keyClick(w.view(), Qt::Key_Down, Qt::ShiftModifier); // Shift: the size
    const Element &e = w.document().model().bands[b].elements[i];
    EXPECT_DOUBLE_EQ(e.x, 12);
    EXPECT_DOUBLE_EQ(e.height, 7);
    // 400 is accepted, 1000 leaves the zoom at 400, and 0 is kept as 0.
    w.setZoom(400);
    EXPECT_EQ(w.zoom(), 400);
    w.setZoom(1000);
    EXPECT_EQ(w.zoom(), 400);
    w.setZoom(0);
    EXPECT_EQ(w.zoom(), 0);
}

TEST_P(Designer, LabelLayoutsShowEveryColumnWhileDesigning)
{
    DesignerWindow w(folder);
    w.newLayout();
    const QString caption = w.addElement(ElementKind::Text, QStringLiteral("Detalle1"), QPointF(2, 1));
    w.addElement(ElementKind::Text, QStringLiteral("Cabecera1"), QPointF(2, 1));
    // With one column no copies are drawn.
    EXPECT_TRUE(w.scene()->columnCopies().isEmpty()) << "one column: nothing repeated";
    // three labels across, 5 mm apart
    w.selectElements({});
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("columns"), 3), QString());
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("columnGap"), 5.0), QString());
    const PageSetup &page = w.document().model().page;
    // Each column's width is the sheet less both margins and two 5 mm gaps, split in three. Copy c
    // starts c × (cell + 5) right of the original; a cell of 60 gives offsets of 65 and 130.
    const double cell = (page.sheetWidth() - page.marginLeft - page.marginRight - 2 * 5) / 3;
    const QRectF first = w.scene()->elementRect(caption);
    const QVector<QRectF> copies = w.scene()->columnCopies();
    // Only the detail band is repeated per column; the header caption gets no copy.
    ASSERT_EQ(copies.size(), 2) << "the label's caption in the second and third columns; the header stays single";
    for (int c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(copies[c - 1].left(), first.left() + c * (cell + 5), 1e-6);
        EXPECT_DOUBLE_EQ(copies[c - 1].top(), first.top());
        EXPECT_EQ(copies[c - 1].size(), first.size());
        // and drawn there
        QImage img(400, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // Renders the copy's scene rectangle into the image. A pixel darker than grey 160 shows
        // the caption was drawn there, not just the rectangle computed.
        w.scene()->render(&p, QRectF(img.rect()), copies[c - 1]);
        p.end();
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y)
            for (int x = 0; x < img.width() && !ink; ++x)
                ink = qGray(img.pixel(x, y)) < 160;
        EXPECT_TRUE(ink);
    }
    // the copies follow the label as it changes
    w.selectElements({caption});
    // Copies are recomputed from the element, so after a 4 mm nudge the first copy is still one
    // cell and one gap to its right.
    w.nudge(4, 0);
    ASSERT_EQ(w.scene()->columnCopies().size(), 2);
    EXPECT_NEAR(w.scene()->columnCopies()[0].left(), w.scene()->elementRect(caption).left() + cell + 5, 1e-6);
}

TEST_P(Designer, ANewTextIsTypedInPlaceOnThePage)
{
    DesignerWindow w(folder);
    w.newLayout();
    w.resize(1000, 700);
    w.show();
    // The window must be shown and laid out before the in-place editor can be placed over the
    // view.
    EXPECT_TRUE(testutil::settle(&w));
    QCoreApplication::processEvents();
    const QString name = w.addElement(ElementKind::Text, QStringLiteral("Cabecera1"), QPointF(20, 2));
    QLineEdit *editor = w.inPlaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // A new text opens the editor focused with the default "Texto" selected, so typing replaces
    // it.
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Texto"));
    // over the element's box on the page
    const QPoint corner = w.view()->mapFromScene(w.scene()->elementRect(name).topLeft());
    // The editor's corner must sit within 2 pixels, summed in x and y, of the element's corner
    // mapped from scene to view.
    EXPECT_LE((editor->geometry().topLeft() - corner).manhattanLength(), 2);
    QTest::keyClicks(editor, QStringLiteral("Nombre del socio"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    const auto caption = [&](const QString &n) {
        const auto [b, i] = w.document().locate(n);
        return b < 0 ? QString() : w.document().model().bands[b].elements[i].text;
    };
    EXPECT_EQ(caption(name), QStringLiteral("Nombre del socio"));
    // Typing is an undo step of its own: undo restores "Texto" and leaves the element in place.
    w.undo();
    EXPECT_EQ(caption(name), QStringLiteral("Texto")) << "one step of undo";
    // Escape keeps the text the element had
    const QString other = w.addElement(ElementKind::Text, QStringLiteral("Detalle1"), QPointF(0, 0));
    ASSERT_TRUE(editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("Otra"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(w.isVisible()) << "Escape leaves the editor, not the designer";
    EXPECT_EQ(caption(other), QStringLiteral("Texto"));
    // typed in the property grid meanwhile: what the grid set stays
    const QString third = w.addElement(ElementKind::Text, QStringLiteral("Detalle1"), QPointF(30, 0));
    ASSERT_EQ(w.setPropertyValue(QStringLiteral("text"), QStringLiteral("Desde la rejilla")), QString());
    w.addElement(ElementKind::Text, QStringLiteral("Detalle1"), QPointF(60, 0));
    EXPECT_EQ(caption(third), QStringLiteral("Desde la rejilla"));
}

TEST_P(Designer, ThePreviewStandsBesideTheDesigner)
{
    article("B1", "BALÓN", "DEP", 3, 20);
    // With the sink cleared, preview opens a PreviewDialog instead of recording an output.
    setReportSink({}); // the real preview window
    DesignerWindow w(folder);
    w.newLayout();
    w.dropField(QStringLiteral("Detalle1"), QStringLiteral("art"), QStringLiteral("Nombre"), QPointF(0, 0));
    // a modal preview would hold the call until it closed: this closes it after a while
    QTimer guard;
    guard.setSingleShot(true);
    // The timer closes any PreviewDialog after 3 s. A preview that blocked would then still let
    // the call return, but with the dialog closed, failing the check below.
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (qobject_cast<PreviewDialog *>(t))
                t->close();
    });
    guard.start(3000);
    w.preview();
    guard.stop();
    PreviewDialog *shown = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<PreviewDialog *>(t); p && p->isVisible())
            shown = p;
    ASSERT_NE(shown, nullptr) << "the preview is still open when the call returns";
    EXPECT_FALSE(shown->isModal());
    EXPECT_TRUE(shown->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(documentText(shown->document(), home()).join(QString()).contains(QStringLiteral("BALÓN")));
    // Closing and processing events lets the dialog go before the teardown.
    shown->close();
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- the browser

TEST_P(Designer, NewAndSaveListsTheLayoutWithItsTitle)
{
    // Each browser case clicks bprocesar first, before reading rows or positioning the table.
    Tbrwreport b;
    b.bprocesarClick();
    const QStringList before = rows();
    // The run hook receives the designer window the browser opens and runs in its place, so what
    // it does stands for the user's session.
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        w.setPropertyValue(QStringLiteral("title"), QStringLiteral("MI LISTA"));
        typedName("milista");
        // save on a layout that has no file yet goes through the name prompt, answered here with
        // "milista".
        EXPECT_TRUE(w.save()) << "a new layout asks its name";
    });
    b.nuevoClick();
    EXPECT_EQ(rows().size(), before.size() + 1);
    EXPECT_TRUE(rows().contains(QStringLiteral("milista.qr2|MI LISTA"))) << rows().join(QLatin1Char(' ')).toStdString();
    // savedName gives the full path of what the designer saved.
    EXPECT_EQ(b.savedName(), QDir(folder).filePath(QStringLiteral("milista.qr2")));

    // saved as a name that already has a row, after saying yes: that row takes the title
    asker.answers = {controls::Button::Yes};
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        w.setPropertyValue(QStringLiteral("title"), QStringLiteral("OTRO RECIBO"));
        // The name is given in capitals, but the row it reaches is "recibo.qr2", in lower case.
        EXPECT_TRUE(w.saveTo(QStringLiteral("RECIBO")));
    });
    b.nuevoClick();
    EXPECT_EQ(asker.asked.size(), 1) << "asked before replacing";
    EXPECT_TRUE(rows().contains(QStringLiteral("recibo.qr2|OTRO RECIBO")));
    // The count is still before + 1: the RECIBO save replaced a row instead of adding one.
    EXPECT_EQ(rows().size(), before.size() + 1);
    EXPECT_FALSE(asker.told.contains(QStringLiteral("Error al grabar listado")));
}

TEST_P(Designer, EditThenSaveAsGivesASecondRowAndSaveReadsTheTitleAgain)
{
    Tbrwreport b;
    b.bprocesarClick();
    const int before = rows().size();
    ASSERT_TRUE(standOn(QStringLiteral("grupos.qr2")));
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        EXPECT_TRUE(w.filePath().endsWith(QStringLiteral("grupos.qr2")));
        w.setPropertyValue(QStringLiteral("title"), QStringLiteral("GRUPOS BIS"));
        typedName("grupos2");
        // saveAs leaves grupos.qr2 and its row untouched and adds a row for the copy.
        EXPECT_TRUE(w.saveAs());
    });
    b.editarClick();
    EXPECT_EQ(rows().size(), before + 1);
    EXPECT_TRUE(rows().contains(QStringLiteral("grupos.qr2|LISTADO DE GRUPO")));
    EXPECT_TRUE(rows().contains(QStringLiteral("grupos2.qr2|GRUPOS BIS")));

    ASSERT_TRUE(standOn(QStringLiteral("grupos.qr2")));
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        w.setPropertyValue(QStringLiteral("title"), QStringLiteral("GRUPOS NUEVO"));
        // save writes back to grupos.qr2, and the browser reads the new title into the existing
        // row.
        EXPECT_TRUE(w.save());
    });
    b.editarClick();
    EXPECT_EQ(rows().size(), before + 1);
    EXPECT_TRUE(rows().contains(QStringLiteral("grupos.qr2|GRUPOS NUEVO")));
}

TEST_P(Designer, LeavingWithoutSavingChangesNothing)
{
    Tbrwreport b;
    b.bprocesarClick();
    const QStringList before = rows();
    const QByteArray file = fileBytes(QStringLiteral("grupos.qr2"));
    ASSERT_TRUE(standOn(QStringLiteral("grupos.qr2")));
    asker.answers = {controls::Button::No}; // "¿Desea guardarlos?"
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        w.setPropertyValue(QStringLiteral("title"), QStringLiteral("CAMBIADO"));
        // reject with unsaved changes asks once whether to save; No leaves the file, the rows and
        // savedName as they were.
        w.reject();
    });
    b.editarClick();
    EXPECT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(fileBytes(QStringLiteral("grupos.qr2")), file);
    EXPECT_TRUE(b.savedName().isEmpty());

    // a new layout left without saving: no row
    asker.answers = {controls::Button::No};
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        // A new layout with one element also asks on reject, and the No answer keeps it from
        // gaining a row.
        w.addElement(ElementKind::Text);
        w.reject();
    });
    b.nuevoClick();
    EXPECT_EQ(rows(), before);
}

TEST_P(Designer, ANameWithAFolderIsRefusedAndNothingIsWrittenOutside)
{
    Tbrwreport b;
    b.bprocesarClick();
    const QStringList before = rows();
    // A step up, a subfolder and a drive path are each refused.
    for (const char *name : {"../fuera", "sub/lista", "c:\\lista"}) {
        SCOPED_TRACE(name);
        // Messages are cleared each round, so the count checks only this name.
        asker.told.clear();
        DesignerWindow::setRunHook([name](DesignerWindow &w) {
            typedName(name);
            EXPECT_FALSE(w.saveAs());
        });
        b.nuevoClick();
        ASSERT_EQ(asker.told.size(), 1);
        EXPECT_TRUE(asker.told[0].contains(QStringLiteral("no es un nombre de informe válido"))) << asker.told[0].toStdString();
        EXPECT_EQ(rows(), before);
    }
    // Neither a layout nor a plain file named fuera appears in the program folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("fuera.qr2"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("fuera"))));
}

TEST_P(Designer, AForeignLayoutIsNotOpened)
{
    {
        // The braces close the file before the browser reads the folder.
        QFile f(QDir(folder).filePath(QStringLiteral("VIEJO.QR2")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TPF0 otro diseñador");
    }
    Tbrwreport b;
    b.bprocesarClick();
    asker.told.clear();
    bool opened = false;
    // The flag shows whether the designer was started at all.
    DesignerWindow::setRunHook([&opened](DesignerWindow &) { opened = true; });
    ASSERT_TRUE(standOn(QStringLiteral("VIEJO.QR2")));
    b.editarClick();
    // The browser checks the file before starting the designer, so the hook never runs, one
    // message says why, and the file stays byte for byte.
    EXPECT_FALSE(opened);
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("no es un informe de Kestrova"))) << asker.told[0].toStdString();
    EXPECT_EQ(fileBytes(QStringLiteral("VIEJO.QR2")), QByteArray("TPF0 otro diseñador"));
}

TEST_P(Designer, ARowThatCannotBeWrittenSaysSo)
{
    Tbrwreport b;
    b.bprocesarClick();
    // the title is refused by the table's own rule: the row is not written
    dm().listados->beforePost = [](engine::DataSet &) {
        // The thrown error aborts the post of the listados row.
        throw engine::DbError(engine::ErrorKind::RecordLocked, QStringLiteral("bloqueado"));
    };
    DesignerWindow::setRunHook([](DesignerWindow &w) {
        typedName("otra");
        EXPECT_TRUE(w.saveAs());
    });
    b.nuevoClick();
    // The layout file is written first, and the failed row shows only as a message.
    EXPECT_TRUE(asker.told.contains(QStringLiteral("Error al grabar listado")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("otra.qr2")))) << "the file is saved regardless";
    // A failed post does not leave the table in edit mode.
    EXPECT_FALSE(dm().listados->editing());
    dm().listados->beforePost = nullptr;
}

// Instantiates the parameterised Designer suite; a TEST_P suite with no instantiation runs none of
// its cases.
KESTROVA_ENGINES(Designer);

} // namespace
