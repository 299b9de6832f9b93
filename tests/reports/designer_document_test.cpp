// The designer's operations on a layout, without a window: history, names, bands in print
// order, placing, aligning, copying; where layouts are saved; layout files old and new.

#include "reports/designer/expressioncheck.h"
#include "reports/designer/layoutdocument.h"
#include "reports/designer/layoutfiles.h"
#include "reports/layouts/storedlayouts.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reports::designer;

namespace {

Element text(const char *name, double x, double y, double w = 20, double h = 5)
{
    Element e;
    e.name = QString::fromLatin1(name);
    e.text = e.name;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    return e;
}

// A page header with two captions, a detail with a field, a page footer.
ReportModel sample()
{
    // In newModel, bands[0] is the page header Cabecera1, bands[1] the detail Detalle1 and
    // bands[2] the page footer Pie1, as later tests rely on. A sits at 0,0 as 20 × 5, and B at
    // 30,2 as 10 × 4.
    ReportModel m = LayoutDocument::newModel();
    m.title = QStringLiteral("MUESTRA");
    m.bands[0].elements = {text("A", 0, 0), text("B", 30, 2, 10, 4)};
    Element f;
    f.name = QStringLiteral("Nombre");
    f.kind = ElementKind::Field;
    f.field = QStringLiteral("Nombre");
    m.bands[1].elements = {f};
    return m;
}

const Element &element(const LayoutDocument &d, const QString &name)
{
    // locate gives the band index and the element index, with the band index below zero when the
    // name is unknown.
    const auto [b, i] = d.locate(name);
    EXPECT_GE(b, 0) << name.toStdString();
    return d.model().bands[b].elements[i];
}

QString bandOf(const LayoutDocument &d, const QString &name)
{
    const auto [b, i] = d.locate(name);
    return b < 0 ? QString() : d.model().bands[b].name;
}

QSet<QString> allNames(const ReportModel &m)
{
    // Names are compared in lowercase, and band and element names share one pool. Any clash found
    // is reported as a test failure.
    QSet<QString> s;
    for (const Band &b : m.bands) {
        EXPECT_FALSE(s.contains(b.name.toLower())) << b.name.toStdString();
        s.insert(b.name.toLower());
        for (const Element &e : b.elements) {
            EXPECT_FALSE(s.contains(e.name.toLower())) << e.name.toStdString();
            s.insert(e.name.toLower());
        }
    }
    return s;
}

TEST(LayoutDocument, UndoOfAMixedSequenceGivesBackTheStartAndRedoTheEnd)
{
    LayoutDocument d;
    d.reset(sample());
    const ReportModel start = d.model();

    // There are eight changes in all. The paste of two elements counts as a single step. Property
    // setters return an empty string on success.
    ASSERT_FALSE(d.addElement(QStringLiteral("Detalle1"), text("C", 50, 0)).isEmpty());
    ASSERT_TRUE(d.moveElements({QStringLiteral("A")}, 5, 1));
    ASSERT_TRUE(d.align({QStringLiteral("A"), QStringLiteral("B")}, AlignMode::Top));
    ASSERT_EQ(d.paste(QStringLiteral("Pie1"), d.copy({QStringLiteral("A"), QStringLiteral("C")})).size(), 2);
    ASSERT_EQ(d.setElementProperty({QStringLiteral("B")}, QStringLiteral("bold"), true), QString());
    ASSERT_EQ(d.setReportProperty(QStringLiteral("title"), QStringLiteral("OTRO")), QString());
    // Moving C into Cabecera1 before Detalle1 is removed keeps C alive when its old band goes.
    ASSERT_TRUE(d.place({{QStringLiteral("C"), QStringLiteral("Cabecera1"), QRectF(1, 1, 8, 3)}}));
    ASSERT_TRUE(d.removeBand(QStringLiteral("Detalle1")));
    const ReportModel end = d.model();
    ASSERT_NE(start, end);
    EXPECT_TRUE(d.isModified());

    int steps = 0;
    while (d.canUndo()) {
        d.undo();
        ++steps;
    }
    EXPECT_EQ(steps, 8) << "one step for each change";
    EXPECT_EQ(d.model(), start);
    // Undoing back to the state given to reset counts as unmodified, so reset marks the saved
    // point.
    EXPECT_FALSE(d.isModified());
    while (d.canRedo())
        d.redo();
    EXPECT_EQ(d.model(), end);

    // a change after undoing drops what could be redone
    d.undo();
    // A new change made after an undo drops the redo branch.
    d.moveElements({QStringLiteral("B")}, 1, 0);
    EXPECT_FALSE(d.canRedo());
}

TEST(LayoutDocument, ChangesThatChangeNothingAreNoSteps)
{
    LayoutDocument d;
    d.reset(sample());
    // Each call here either changes nothing or is refused. None of them may push a history step:
    // moving an unknown name, moving left of x=0, aligning a single element, setting text to its
    // current value, or moving the only detail band.
    EXPECT_FALSE(d.moveElements({QStringLiteral("nadie")}, 1, 1));
    EXPECT_FALSE(d.moveElements({QStringLiteral("A")}, -5, 0)) << "already at the band's left edge";
    EXPECT_FALSE(d.align({QStringLiteral("A")}, AlignMode::Left)) << "one element aligns with nothing";
    EXPECT_EQ(d.setElementProperty({QStringLiteral("A")}, QStringLiteral("text"), QStringLiteral("A")), QString());
    EXPECT_FALSE(d.moveBand(QStringLiteral("Detalle1"), 1)) << "no other detail band";
    EXPECT_FALSE(d.canUndo());
}

TEST(LayoutDocument, SavedStateIsTrackedThroughUndoAndRedo)
{
    LayoutDocument d;
    d.reset(sample());
    d.moveElements({QStringLiteral("A")}, 1, 0);
    // markSaved records the current history point. Stepping away by undo makes the document
    // modified, and redoing back clears that.
    d.markSaved();
    EXPECT_FALSE(d.isModified());
    d.undo();
    EXPECT_TRUE(d.isModified());
    d.redo();
    EXPECT_FALSE(d.isModified());
    d.undo();
    // The new change branches off below the saved point, so no undo or redo can reach it again.
    d.moveElements({QStringLiteral("B")}, 1, 0); // the saved state is out of reach now
    EXPECT_TRUE(d.isModified());
    d.undo();
    EXPECT_TRUE(d.isModified());
}

TEST(LayoutDocument, NamesStayUniqueAcrossBandsAndElements)
{
    LayoutDocument d;
    d.reset(sample());
    // a taken name (any letters) gets a free one, also when it is a band's
    const QString c1 = d.addElement(QStringLiteral("Detalle1"), text("a", 0, 0));
    const QString c2 = d.addElement(QStringLiteral("Detalle1"), text("detalle1", 0, 0));
    EXPECT_NE(c1.toLower(), QStringLiteral("a"));
    EXPECT_NE(c2.toLower(), QStringLiteral("detalle1"));
    // copies are named after what they copy
    const QStringList pasted = d.paste(QStringLiteral("Pie1"), d.copy({QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(pasted.size(), 2);
    // Pasted copies take names that start with the copied element's name.
    EXPECT_TRUE(pasted[0].startsWith(QLatin1Char('A'))) << pasted[0].toStdString();
    const QStringList dup = d.duplicate({QStringLiteral("B")});
    ASSERT_EQ(dup.size(), 1);
    EXPECT_EQ(bandOf(d, dup[0]), QStringLiteral("Cabecera1")) << "a duplicate stays in its band";
    // A duplicate lands 2 units to the right of its source.
    EXPECT_EQ(element(d, dup[0]).x, element(d, QStringLiteral("B")).x + 2);
    const QString band = d.addBand(BandType::Detail);
    // Band numbering skips names already used by elements, so the element renamed to Detalle2
    // pushes the new band to Detalle3.
    EXPECT_EQ(band, QStringLiteral("Detalle3")) << "Detalle2 is the copy named above";
    allNames(d.model());

    // renaming onto a name in use is refused, whatever the letters; onto itself is fine
    EXPECT_FALSE(d.setElementProperty({QStringLiteral("A")}, QStringLiteral("name"), QStringLiteral("b")).isEmpty());
    EXPECT_FALSE(d.setElementProperty({QStringLiteral("A")}, QStringLiteral("name"), QStringLiteral("PIE1")).isEmpty());
    EXPECT_FALSE(d.setBandProperty(QStringLiteral("Pie1"), QStringLiteral("name"), QStringLiteral("a")).isEmpty());
    // Renaming A to "a" only changes case against its own name, so it is allowed.
    EXPECT_EQ(d.setElementProperty({QStringLiteral("A")}, QStringLiteral("name"), QStringLiteral("a")), QString());
    EXPECT_EQ(element(d, QStringLiteral("a")).name, QStringLiteral("a"));
    allNames(d.model());
}

TEST(LayoutDocument, RenamingABandCarriesTheBandsHangingFromIt)
{
    LayoutDocument d;
    d.reset(sample());
    // Turning Detalle1 into a group header lets addBand attach the new group footer to it as
    // parent.
    ASSERT_EQ(d.setBandProperty(QStringLiteral("Detalle1"), QStringLiteral("type"), int(BandType::GroupHeader)), QString());
    const QString footer = d.addBand(BandType::GroupFooter);
    EXPECT_EQ(d.model().findBand(footer)->parent, QStringLiteral("Detalle1")) << "the group without a footer gets it";
    // A band rename also rewrites the parent of every band that hangs from it.
    ASSERT_EQ(d.setBandProperty(QStringLiteral("Detalle1"), QStringLiteral("name"), QStringLiteral("GrupoFam")), QString());
    EXPECT_EQ(d.model().findBand(footer)->parent, QStringLiteral("GrupoFam"));
    // A parent must name an existing band other than the band itself.
    EXPECT_FALSE(d.setBandProperty(footer, QStringLiteral("parent"), QStringLiteral("NoExiste")).isEmpty());
    EXPECT_FALSE(d.setBandProperty(footer, QStringLiteral("parent"), footer).isEmpty()) << "not its own parent";
}

TEST(LayoutDocument, BandsAreShownInTheOrderTheyPrint)
{
    LayoutDocument d;
    ReportModel m;
    // The bands go in out of print order. printOrder returns indices into the model's bands and
    // does not reorder the model.
    auto band = [&](const char *name, BandType t, const char *parent = "") {
        Band b;
        b.name = QString::fromLatin1(name);
        b.type = t;
        b.parent = QString::fromLatin1(parent);
        m.bands.append(b);
    };
    band("resumen", BandType::Summary);
    band("pieA", BandType::GroupFooter, "grupoA");
    band("pie", BandType::PageFooter);
    band("pieB", BandType::GroupFooter, "grupoB");
    band("detalle", BandType::Detail);
    band("grupoA", BandType::GroupHeader);
    band("anexa", BandType::Child, "detalle");
    band("grupoB", BandType::GroupHeader);
    band("sub", BandType::SubDetail);
    band("titulo", BandType::Title);
    band("cabecera", BandType::PageHeader);
    d.reset(m);
    QStringList order;
    for (int i : d.printOrder())
        order << d.model().bands[i].name;
    // Print order is page header, title, group headers as listed, detail, then its child,
    // sub-detail, group footers in reverse header order so the groups nest, summary, and page
    // footer last.
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("cabecera titulo grupoA grupoB detalle anexa sub pieB pieA resumen pie"));

    // reordering swaps with the next band of the same type: the groups nest the other way
    ASSERT_TRUE(d.moveBand(QStringLiteral("grupoB"), -1));
    order.clear();
    for (int i : d.printOrder())
        order << d.model().bands[i].name;
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("cabecera titulo grupoB grupoA detalle anexa sub pieA pieB resumen pie"));
}

TEST(LayoutDocument, PlacingMovesResizesAndChangesBand)
{
    LayoutDocument d;
    d.reset(sample());
    // A moves to Pie1 and takes width 12. B has no band given, so it stays in Cabecera1. Its x of
    // -4 is clamped to 0, and its zero width is replaced by a positive one.
    ASSERT_TRUE(d.place({{QStringLiteral("A"), QStringLiteral("Pie1"), QRectF(3, 1, 12, 6)},
                         {QStringLiteral("B"), QString(), QRectF(-4, 2, 0, 4)}}));
    EXPECT_EQ(bandOf(d, QStringLiteral("A")), QStringLiteral("Pie1"));
    EXPECT_EQ(element(d, QStringLiteral("A")).width, 12);
    EXPECT_EQ(bandOf(d, QStringLiteral("B")), QStringLiteral("Cabecera1"));
    EXPECT_EQ(element(d, QStringLiteral("B")).x, 0) << "never left of the band";
    EXPECT_GT(element(d, QStringLiteral("B")).width, 0) << "never without size";
    // One unknown band refuses the whole placement, so nothing moves.
    EXPECT_FALSE(d.place({{QStringLiteral("A"), QStringLiteral("NoExiste"), QRectF(0, 0, 1, 1)}}));
    EXPECT_EQ(bandOf(d, QStringLiteral("A")), QStringLiteral("Pie1")) << "a refused placing changes nothing";
}

TEST(LayoutDocument, AlignAndSameSizeFollowTheFirstSelected)
{
    // B starts at 30,2. Right gives 20 − 10 = 10. Bottom gives 5 − 4 = 1. CenterHorizontal gives
    // 10 − 5 = 5. CenterVertical gives 2.5 − 2 = 0.5. The axis not aligned keeps B's old value.
    struct Case {
        AlignMode mode;
        double x, y; // of B afterwards (A is at 0,0 sized 20x5; B is 10x4)
    } cases[] = {{AlignMode::Left, 0, 2},  {AlignMode::Right, 10, 2},          {AlignMode::Top, 30, 0},
                 {AlignMode::Bottom, 30, 1}, {AlignMode::CenterHorizontal, 5, 2}, {AlignMode::CenterVertical, 30, 0.5}};
    for (const Case &c : cases) {
        LayoutDocument d;
        d.reset(sample());
        ASSERT_TRUE(d.align({QStringLiteral("A"), QStringLiteral("B")}, c.mode)) << int(c.mode);
        EXPECT_DOUBLE_EQ(element(d, QStringLiteral("B")).x, c.x) << int(c.mode);
        EXPECT_DOUBLE_EQ(element(d, QStringLiteral("B")).y, c.y) << int(c.mode);
        EXPECT_EQ(element(d, QStringLiteral("A")).x, 0) << "the first stays";
    }
    LayoutDocument d;
    d.reset(sample());
    // B is first, so it is the reference at 10 × 4. Width copies only the width to A, leaving A's
    // height at 5. Both also copies the height of 4.
    ASSERT_TRUE(d.sameSize({QStringLiteral("B"), QStringLiteral("A")}, SizeMode::Width));
    EXPECT_EQ(element(d, QStringLiteral("A")).width, 10);
    EXPECT_EQ(element(d, QStringLiteral("A")).height, 5);
    ASSERT_TRUE(d.sameSize({QStringLiteral("B"), QStringLiteral("A")}, SizeMode::Both));
    EXPECT_EQ(element(d, QStringLiteral("A")).height, 4);
}

TEST(LayoutDocument, ADroppedFieldNamesItsDataWhereTheBandDoesNot)
{
    LayoutDocument d;
    d.reset(LayoutDocument::newModel());
    // the first field on the detail of a layout without data names the report's data
    const QString n = d.dropField(QStringLiteral("Detalle1"), QStringLiteral("art"), QStringLiteral("Nombre"), QPointF(4, 1));
    EXPECT_EQ(d.model().dataSet, QStringLiteral("art"));
    EXPECT_EQ(element(d, n).dataSet, QString());
    EXPECT_EQ(element(d, n).field, QStringLiteral("Nombre"));
    EXPECT_EQ(element(d, n).x, 4);
    // a field of other data keeps its dataset; a second "Nombre" gets its own name
    const QString m = d.dropField(QStringLiteral("Cabecera1"), QStringLiteral("params"), QStringLiteral("Nombre"), QPointF());
    EXPECT_EQ(element(d, m).dataSet, QStringLiteral("params"));
    EXPECT_NE(m.toLower(), n.toLower());
    EXPECT_EQ(d.model().dataSet, QStringLiteral("art"));
}

TEST(LayoutDocument, PropertiesRefuseValuesALayoutCannotHold)
{
    LayoutDocument d;
    d.reset(sample());
    struct Case {
        const char *key;
        QVariant value;
    } cases[] = {{"width", 0.0},          {"width", QStringLiteral("ancho")}, {"x", -1.0},
                 {"fontSize", 0.0},       {"color", QStringLiteral("rojizo")}, {"align", 7},
                 {"fontFamily", QString()}};
    for (const Case &c : cases)
        EXPECT_FALSE(d.setElementProperty({QStringLiteral("A")}, QString::fromLatin1(c.key), c.value).isEmpty()) << c.key;
    // A left margin of 205 leaves no printable width, so it is refused. A column count of 0 and a
    // band height of 0 are refused too.
    EXPECT_FALSE(d.setReportProperty(QStringLiteral("marginLeft"), 205.0).isEmpty()) << "no room left to print";
    EXPECT_FALSE(d.setReportProperty(QStringLiteral("columns"), 0).isEmpty());
    EXPECT_FALSE(d.setBandProperty(QStringLiteral("Detalle1"), QStringLiteral("height"), 0.0).isEmpty());
    EXPECT_FALSE(d.canUndo()) << "a refused value changes nothing";
    // several elements take a value at once, in one step
    EXPECT_EQ(d.setElementProperty({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("fontSize"), 14.0), QString());
    EXPECT_EQ(element(d, QStringLiteral("A")).font.size, 14);
    EXPECT_EQ(element(d, QStringLiteral("B")).font.size, 14);
    // One undo restores both elements, B back to its starting size of 10, because the shared
    // change was a single step.
    d.undo();
    EXPECT_EQ(element(d, QStringLiteral("B")).font.size, 10);
}

TEST(LayoutFiles, SavedOnlyIntoTheReportFolderUnderABareName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("socios.qr2")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        const char *typed;
        const char *file; // empty: refused
    } cases[] = {{"lista", "lista.qr2"},
                 {"  lista.qr2 ", "lista.qr2"},
                 {"SOCIOS", "socios.qr2"},     // the same file in other letters
                 {"Socios.QR2", "socios.qr2"},
                 {"lista.txt", "lista.txt"},
                 {"", ""},
                 {"../lista", ""},
                 {"sub/lista", ""},
                 {"c:lista", ""},
                 {"..\\lista", ""},
                 {".oculto", ""}};
    for (const Case &c : cases) {
        QString error;
        const QString got = layoutTarget(dir.path(), QString::fromUtf8(c.typed), &error);
        if (*c.file) {
            EXPECT_EQ(got, QDir(dir.path()).filePath(QString::fromUtf8(c.file))) << c.typed;
        } else {
            EXPECT_TRUE(got.isEmpty()) << c.typed;
            EXPECT_FALSE(error.isEmpty()) << c.typed;
        }
    }
    EXPECT_TRUE(layoutTarget(dir.path(), QString(101, QLatin1Char('a'))).isEmpty());
}

TEST(LayoutFiles, EveryShippedLayoutSavesAsItWasRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(defaultLayoutNames().isEmpty());
    // Every shipped layout is read from resources, passed through a document and saved, then read
    // back. The result must equal the shipped model, so saving drops nothing that loading reads.
    for (const QString &name : defaultLayoutNames()) {
        QString error;
        const auto shipped = loadLayout(QStringLiteral(":/kestrova/report/") + name, &error);
        ASSERT_TRUE(shipped) << name.toStdString() << error.toStdString();
        LayoutDocument d;
        d.reset(*shipped);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(saveLayout(d.model(), path, &error)) << error.toStdString();
        const auto again = loadLayout(path, &error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(*again, *shipped) << name.toStdString();
    }
}

TEST(LayoutFiles, VersionTwoCarriesExpressionsAndVersionOneStillLoads)
{
    ReportModel m = sample();
    Element calc;
    calc.name = QStringLiteral("Total");
    calc.kind = ElementKind::Calculated;
    calc.expression = QStringLiteral("round(Pventa * Stock, 2)");
    m.bands[1].elements.append(calc);
    Element sum;
    sum.name = QStringLiteral("SumaTotal");
    sum.kind = ElementKind::Sum;
    sum.expression = QStringLiteral("Pventa * Stock");
    m.bands[2].elements.append(sum);
    // Calculated and Sum elements carry expressions, which version 2 JSON keeps through a round
    // trip. The replace calls below depend on the exact spacing of "version": 2.
    const QByteArray json = toJson(m);
    EXPECT_TRUE(json.contains("\"version\": 2"));
    EXPECT_EQ(fromJson(json), m);

    QByteArray old = toJson(sample());
    // A file marked version 1 still loads to the same model. A version 3 file is refused with
    // ReportError.
    old.replace("\"version\": 2", "\"version\": 1");
    EXPECT_EQ(fromJson(old), sample());
    old.replace("\"version\": 1", "\"version\": 3");
    EXPECT_THROW(fromJson(old), ReportError);
}

TEST(ExpressionCheck, NamesTheFirstMistake)
{
    // The callback answers whether a field exists in a dataset. Here only "art" with Stock and
    // Pventa does.
    const FieldCheck fields = [](const QString &ds, const QString &f) {
        return ds == QLatin1String("art") && (f == QLatin1String("Stock") || f == QLatin1String("Pventa"));
    };
    EXPECT_EQ(checkExpression(QStringLiteral("Stock * Pventa"), QStringLiteral("art"), fields), QString());
    // A qualified name such as art.Stock needs no default data. A bare field name with no default
    // data is an error. Messages name the offending word in «», and a trailing operator is
    // reported as incomplete.
    EXPECT_EQ(checkExpression(QStringLiteral("art.Stock + 1"), QString(), fields), QString());
    EXPECT_TRUE(checkExpression(QStringLiteral("Stok * 2"), QStringLiteral("art"), fields).contains(QStringLiteral("«Stok»")));
    EXPECT_TRUE(checkExpression(QStringLiteral("Stock *"), QStringLiteral("art"), fields).contains(QStringLiteral("incompleta")));
    EXPECT_TRUE(checkExpression(QStringLiteral("media(Stock)"), QStringLiteral("art"), fields).contains(QStringLiteral("«media»")));
    EXPECT_FALSE(checkExpression(QStringLiteral("Stock"), QString(), fields).isEmpty()) << "no data to read it from";
}

} // namespace
