// The shop's browsers, pickers and dialogs, driven offscreen by their controls' names.

#include "commercial/forms/artbrw.h"
#include "commercial/forms/artdlg.h"
#include "commercial/forms/famdlg.h"
#include "commercial/forms/fotoview.h"
#include "commercial/forms/partydlg.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/keyboardrules.h"
#include "core/mainwindow/screens.h"
#include "shop_fixture.h"
#include "settle.h"
#include "pipe_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace commercial;
using namespace shoptest;
using engine::State;
using engine::Table;

namespace {

// Each screen test gets the shop fixture's database and data module, the keyboard rules installed,
// and two families, ROP (ROPA) and BAL (BALONES), that tests pick, range on or validate against.
class Screens : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // When the base set-up skipped the test or left no database, none of the keyboard rules or
        // families are added.
        if (IsSkipped() || !db_)
            return;
        // The rules are built from core::pulsoenter and core::pulsoescape and installed before any
        // screen is made. TearDown drops them first, ahead of the base tear-down.
        rules = std::make_unique<core::KeyboardRules>(core::pulsoenter, core::pulsoescape);
        rules->install();
        addRow(dm().fam, {{"Codigo", QStringLiteral("ROP")}, {"Nombre", QStringLiteral("ROPA")}});
        addRow(dm().fam, {{"Codigo", QStringLiteral("BAL")}, {"Nombre", QStringLiteral("BALONES")}});
    }
    void TearDown() override
    {
        rules.reset();
        // The chooser is emptied because tests set it to lambdas that capture a local path by
        // reference; left in place, it would point at a dead local once the test ends.
        setPictureChooser({});
        ShopFixture::TearDown();
    }

    // Finds the descendant of w with that object name and type T, by Qt's findChild. It returns
    // null when there is none or when the object named is of another type.
    template <class T = QWidget>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    // Runs `act` on the modal window that the next call opens.
    static void onModal(std::function<void(QWidget *)> act)
    {
        // A zero-interval single shot runs only once control returns to the event loop, which
        // happens when the next call enters its modal loop. The action must therefore be queued
        // before the call that opens the window. If no modal window is active at that moment,
        // ASSERT_NE fails and leaves the lambda.
        QTimer::singleShot(0, [act] {
            // A QPointer is used because `act` may close and delete the window. The visibility
            // check below then sees null instead of a dangling pointer.
            QPointer<QWidget> m = QApplication::activeModalWidget();
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(testutil::settle(m));
            act(m);
            // a failed step never leaves the test waiting on the window
            if (m && m->isVisible()) {
                // A dialog is rejected so that its exec returns. Any other window is closed, so a
                // failed expectation inside `act` never leaves the caller blocked in the modal
                // loop.
                if (auto *d = qobject_cast<QDialog *>(m.data()))
                    d->reject();
                else
                    m->close();
            }
        });
    }
    // The widget takes the focus, and a line edit has its text selected, so the keystrokes replace
    // the old contents instead of appending to them. The keys then pass through the widget's own
    // key handling, as a user's would.
    static void type(QWidget *w, const QString &text)
    {
        w->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
        QTest::keyClicks(w, text);
    }
    // Returns the named field of the table's current record, read as a string.
    QString current(Table *t, const char *field) { return t->field(QString::fromLatin1(field)).asString(); }

    std::unique_ptr<core::KeyboardRules> rules;
};

// ---------------------------------------------------------------- registration and pickers

TEST_P(Screens, EveryShopScreenIsRegisteredForItsMenuEntry)
{
    // Every shop browse class must be known both to the screens registry and as a browse, and each
    // dialog class must be known as a dialog.
    for (const char *c : {"Tbrwart", "Tbrwfam", "Tbrwmarca", "Tbrwprov", "Tbrwcli"}) {
        EXPECT_TRUE(core::Screens::instance().has(QString::fromLatin1(c))) << c;
        EXPECT_TRUE(core::hasBrowse(QString::fromLatin1(c))) << c;
    }
    for (const char *c : {"Tdlgart", "Tdlgart2", "Tdlgfam", "Tdlgmarca", "Tdlgpro", "Tdlgcli1"})
        EXPECT_TRUE(core::hasDialog(QString::fromLatin1(c))) << c;
}

TEST_P(Screens, TheArticlePickerFollowsSelporcodigoAndEscPicksNothing)
{
    // Reference order (A1, B1) and description order (ANILLAS, ZAPATILLAS) put different articles
    // first, so the article standing first shows which order the picker opened in.
    addArticle(QStringLiteral("B1"), QStringLiteral("ANILLAS"));
    addArticle(QStringLiteral("A1"), QStringLiteral("ZAPATILLAS"));
    // With selporcodigo off, the picker must open on Descripción. Esc on its key field must close
    // it without a pick.
    core::selporcodigo = false;
    QString order, first;
    onModal([&](QWidget *m) {
        auto *picker = qobject_cast<Tbrwart *>(m);
        ASSERT_NE(picker, nullptr);
        order = picker->indice()->currentText();
        dm().art->first();
        first = current(dm().art, "Ref");
        picker->clave()->setFocus();
        QTest::keyClick(picker->clave(), Qt::Key_Escape);
        EXPECT_FALSE(picker->isVisible()) << "Esc closes the picker";
    });
    // Both globals are cleared before the call, so an empty result afterwards proves Esc picked
    // nothing rather than leaving an earlier value.
    core::selart = QString();
    core::selartnombre = QString();
    core::abrirventana(QStringLiteral("Tbrwart"), true);
    EXPECT_EQ(order, QStringLiteral("Descripción"));
    EXPECT_EQ(first, QStringLiteral("B1")) << "ANILLAS comes first by description";
    EXPECT_TRUE(core::selart.isEmpty());
    EXPECT_TRUE(core::selartnombre.isEmpty());

    // With selporcodigo on, the order is by reference, so the last row is B1. Return on the grid
    // must hand back B1 with its name and leave the article table standing on it.
    core::selporcodigo = true;
    onModal([&](QWidget *m) {
        auto *picker = qobject_cast<Tbrwart *>(m);
        order = picker->indice()->currentText();
        dm().art->last();
        QTest::keyClick(picker->grid(), Qt::Key_Return);
    });
    core::abrirventana(QStringLiteral("Tbrwart"), true);
    EXPECT_EQ(order, QStringLiteral("Referencia"));
    EXPECT_EQ(core::selart, QStringLiteral("B1"));
    EXPECT_EQ(core::selartnombre, QStringLiteral("ANILLAS"));
    EXPECT_EQ(current(dm().art, "Ref"), QStringLiteral("B1")) << "the table stands on the pick";
}

TEST_P(Screens, CodePickersHandBackTheirKeys)
{
    // Name order (ATLETISMO SA, code 5) differs from code order (3 first), so getting 5 proves the
    // pick followed name order.
    addSupplier(3, QStringLiteral("DEPORTES SL"));
    addSupplier(5, QStringLiteral("ATLETISMO SA"));
    addRow(dm().cli, {{"CODIGO", 9.0}, {"NOMBRE", QStringLiteral("ANA")}});
    addRow(dm().marcas, {{"Codigo", QStringLiteral("NK")}, {"Nombre", QStringLiteral("NIKE")}});
    core::selporcodigo = false;
    // Each case names a browse class, how to clear its global pick, how to read that pick back,
    // and the key expected from the first row in name order. For families, BAL (BALONES) comes
    // before ROP (ROPA).
    struct Case {
        const char *cls;
        std::function<void()> clear;
        std::function<QString()> picked;
        const char *expected;
    } cases[] = {
        {"Tbrwprov", [] { core::selprov = 0; }, [] { return QString::number(core::selprov); }, "5"},
        {"Tbrwcli", [] { core::selcli = 0; }, [] { return QString::number(core::selcli); }, "9"},
        {"Tbrwfam", [] { core::selfamilia.clear(); }, [] { return core::selfamilia; }, "BAL"},
        {"Tbrwmarca", [] { core::selmarca.clear(); }, [] { return core::selmarca; }, "NK"},
    };
    for (const Case &c : cases) {
        c.clear();
        // in name order the first row is the pick
        onModal([&](QWidget *m) {
            auto *b = qobject_cast<core::Twndbrowers *>(m);
            ASSERT_NE(b, nullptr);
            b->table()->first();
            QTest::keyClick(b->grid(), Qt::Key_Return);
        });
        core::abrirventana(QString::fromLatin1(c.cls), true);
        EXPECT_EQ(c.picked(), QString::fromLatin1(c.expected)) << c.cls;
        c.clear();
        onModal([](QWidget *m) { m->close(); });
        core::abrirventana(QString::fromLatin1(c.cls), true);
        // A cleared numeric pick reads "0" and a cleared text pick reads empty. Either one shows
        // that closing without Return handed nothing back.
        EXPECT_TRUE(c.picked() == QLatin1String("0") || c.picked().isEmpty()) << c.cls << " closed without a pick";
    }
}

// ---------------------------------------------------------------- articles browser

TEST_P(Screens, ArticleBrowserOrdersFamilyPanelAndStockFilter)
{
    // Two families, one article with no stock (R2), and a distinct barcode for each article, so
    // that order, family range, stock filter and barcode search each give a different answer.
    addArticle(QStringLiteral("R1"), QStringLiteral("CAMISETA"), QStringLiteral("ROP"), 3, QStringLiteral("8400000000011"));
    addArticle(QStringLiteral("R2"), QStringLiteral("PANTALON"), QStringLiteral("ROP"), 0, QStringLiteral("8400000000028"));
    addArticle(QStringLiteral("B1"), QStringLiteral("BALON"), QStringLiteral("BAL"), 5, QStringLiteral("8400000000035"));
    Tbrwart w;
    w.show();
    EXPECT_FALSE(w.pfamilia()->isVisible());

    // F5: Referencia -> Descripción -> Cod.Barras -> Referencia
    QStringList seen;
    // Three presses of F5 cycle the order from Referencia through Descripción and Cod.Barras back
    // to Referencia. Referencia uses no named index, so its index name is empty.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&w, Qt::Key_F5);
        seen << w.indice()->currentText() + QLatin1Char('=') + dm().art->indexName();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Descripción=INOMBRE"), QStringLiteral("Cod.Barras=IBARRAS"),
                                 QStringLiteral("Referencia=")}));

    // a scanned barcode on "Cod.Barras" finds its article
    w.indice()->setCurrentIndex(2);
    // indiceClick applies the combo's choice. The typed barcode is then searched on IBARRAS and
    // lands on R2.
    w.indiceClick();
    QTest::keyClicks(w.clave(), QStringLiteral("8400000000028"));
    EXPECT_EQ(current(dm().art, "Ref"), QStringLiteral("R2"));

    // "Familias": the panel, a family that does not exist, then one that does
    w.indice()->setCurrentIndex(3);
    // Index 3, "Familias", shows the family panel with "0" as its code and orders the articles by
    // IFAMNOM.
    w.indiceClick();
    EXPECT_TRUE(w.pfamilia()->isVisible());
    EXPECT_EQ(w.mcfam()->text(), QStringLiteral("0"));
    EXPECT_EQ(dm().art->indexName(), QStringLiteral("IFAMNOM"));
    w.mcfam()->setText(QStringLiteral("XXX"));
    // An unknown family is refused and reported through the asker. ROP is then accepted, fills in
    // the family name and restricts the articles to its two.
    EXPECT_FALSE(w.mcfamExit());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Familia no válida"));
    w.mcfam()->setText(QStringLiteral("ROP"));
    EXPECT_TRUE(w.mcfamExit());
    EXPECT_EQ(w.mnfam()->text(), QStringLiteral("ROPA"));
    EXPECT_EQ(dm().art->recordCount(), 2);
    // Within the ROP range, "PAN" finds R2 (PANTALON) rather than any article outside the family.
    w.claveChange(QStringLiteral("PAN"));
    EXPECT_EQ(current(dm().art, "Ref"), QStringLiteral("R2")) << "typing searches within the family";
    // F5 from the family order returns to Referencia, drops the range and hides the panel.
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentText(), QStringLiteral("Referencia")) << "F5 leaves the family order";
    EXPECT_FALSE(dm().art->hasRange());
    EXPECT_FALSE(w.pfamilia()->isVisible());

    // stock filter, then closing keeps the current article and shows them all again
    w.bfiltro()->click();
    // The stock filter keeps R1 (stock 3) and B1 (stock 5) and hides R2 (stock 0).
    EXPECT_EQ(dm().art->recordCount(), 2) << "only articles with stock above 0";
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("R1")}));
    // Closing the browser must clear the filter and show all three articles again, while staying
    // on R1.
    w.close();
    EXPECT_EQ(dm().art->recordCount(), 3);
    EXPECT_TRUE(dm().art->filter().isEmpty());
    EXPECT_EQ(current(dm().art, "Ref"), QStringLiteral("R1"));
}

TEST_P(Screens, ClosingTheBrowserInTheFamilyOrderCancelsTheRange)
{
    addArticle(QStringLiteral("R1"), QStringLiteral("CAMISETA"));
    addArticle(QStringLiteral("B1"), QStringLiteral("BALON"), QStringLiteral("BAL"));
    // The browser is made on the heap and deleted explicitly, so both its close and its
    // destruction have run before the range is checked.
    auto *w = new Tbrwart;
    w->show();
    w->indice()->setCurrentIndex(3);
    w->indiceClick();
    // the family picker fills the panel
    onModal([&](QWidget *m) {
        auto *b = qobject_cast<core::Twndbrowers *>(m);
        ASSERT_TRUE(dm().fam->findKey({QStringLiteral("BAL")}));
        b->DBGrid1DblClick();
    });
    // bfamClick opens the family picker. Its double click on BAL fills the panel and restricts the
    // articles to B1 alone.
    w->bfamClick();
    EXPECT_EQ(w->mcfam()->text(), QStringLiteral("BAL"));
    EXPECT_EQ(w->mnfam()->text(), QStringLiteral("BALONES"));
    EXPECT_EQ(dm().art->recordCount(), 1);
    w->close();
    delete w;
    EXPECT_FALSE(dm().art->hasRange());
    EXPECT_EQ(current(dm().art, "Ref"), QStringLiteral("B1"));
}

// ---------------------------------------------------------------- article dialog

TEST_P(Screens, ArticleDialogKeepsTheUserOnTheSupplierPricesAndAsksForAFamily)
{
    addArticle(QStringLiteral("R1"), QStringLiteral("CAMISETA"));
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("R1")}));
    // The article is put in edit before the dialog is made, because the dialog edits the data
    // module's current article.
    dm().art->edit();
    Tdlgart d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    // Page 1 is the supplier prices page. Cancelar, Esc on its grid and the window's close box are
    // all ignored there, and the article stays in Edit.
    d.pc1()->setCurrentIndex(1);
    QTest::mouseClick(d.cancelar(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible()) << "Cancelar does nothing on the supplier page";
    QTest::keyClick(d.gprov(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.isVisible()) << "nor does Esc";
    d.close();
    EXPECT_TRUE(d.isVisible()) << "nor the window's close box";
    EXPECT_EQ(dm().art->state(), State::Edit);

    d.pc1()->setCurrentIndex(0);
    // Back on page 0 with the family emptied, Aceptar is refused: the message is told and the
    // focus goes to vfamilia.
    dm().art->field(QStringLiteral("Familia")).clear();
    QTest::mouseClick(d.aceptar(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Familia no válida"));
    EXPECT_EQ(QApplication::focusWidget(), child(&d, "vfamilia"));

    dm().art->field(QStringLiteral("Familia")).setValue(QStringLiteral("BAL"));
    QTest::mouseClick(d.aceptar(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(current(dm().art, "Familia"), QStringLiteral("BAL"));
}

TEST_P(Screens, DiscountGivesTheLastCostFromTheFirstPrice)
{
    dm().art->append();
    Tdlgart d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    // On a new article, P.v.p. is typed as 19,99 with a comma, P.v.p. 2 as 25 and the discount as
    // 10. The last cost comes out as 19.99 less 10 % rounded to cents, 17.99, and its field is
    // disabled.
    type(child(&d, "vpventa"), QStringLiteral("19,99"));
    type(child(&d, "vpventa2"), QStringLiteral("25"));
    type(child(&d, "vdto"), QStringLiteral("10"));
    // The focus leaves the edited field and pending events run before the stored cost is read.
    child(&d, "vpventa3")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(dm().art->field(QStringLiteral("Upcoste")).asFloat(), 17.99);
    EXPECT_FALSE(child(&d, "vupcoste")->isEnabled());

    // a changed P.v.p. 2 recomputes it, again from P.v.p. 1
    dm().art->field(QStringLiteral("Upcoste")).setValue(1.0);
    type(child(&d, "vpventa2"), QStringLiteral("30"));
    child(&d, "vpventa3")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(dm().art->field(QStringLiteral("Upcoste")).asFloat(), 17.99);

    // no discount: the last cost is typed
    type(child(&d, "vdto"), QStringLiteral("0"));
    child(&d, "vpventa")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(child(&d, "vupcoste")->isEnabled());
    dm().art->cancel();
}

TEST_P(Screens, SupplierGridRulesAndErrors)
{
    addSupplier(1, QStringLiteral("DEPORTES SL"));
    addSupplier(2, QStringLiteral("ATLETISMO SA"));
    addArticle(QStringLiteral("R1"), QStringLiteral("CAMISETA"));
    addRow(dm().artp, {{"Ref", QStringLiteral("R1")}, {"Proveedor", 1.0}, {"Pventa", 10.0}});
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("R1")}));
    dm().art->edit();
    Tdlgart d;
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    d.pc1()->setCurrentIndex(1);
    Table *artp = d.artp();
    controls::DBGrid *g = d.gprov();
    ASSERT_EQ(artp->recordCount(), 1);

    // a new row without a supplier keeps the cursor on the supplier column
    child<QPushButton>(&d, "bprovadd")->click();
    EXPECT_EQ(artp->state(), State::Insert);
    EXPECT_EQ(g->currentColumn(), 0);
    g->setCurrentColumn(3);
    EXPECT_EQ(g->currentColumn(), 0) << "no valid supplier yet";

    // the same supplier twice: refused, the row stays in edit
    onModal([](QWidget *m) {
        ASSERT_TRUE(core::dm1->pro->findKey({1.0}));
        qobject_cast<core::Twndbrowers *>(m)->DBGrid1DblClick();
    });
    QTest::mouseClick(g->findChild<QToolButton *>(QStringLiteral("ellipsis")), Qt::LeftButton);
    EXPECT_EQ(artp->field(QStringLiteral("Proveedor")).asFloat(), 1);
    EXPECT_EQ(current(artp, "nompro"), QStringLiteral("DEPORTES SL"));
    g->setCurrentColumn(1);
    // Column 1 is the name, so entering it from column 0 moves on to column 2.
    EXPECT_EQ(g->currentColumn(), 2) << "the name column is skipped";
    g->setCurrentColumn(3);
    // With a price of 20 and a discount of 10, leaving the discount computes the cost of 18 and
    // then tries to save. The save is refused as a duplicate, the row stays in Insert, and column
    // 5 under a discount sends the cursor to column 0.
    artp->field(QStringLiteral("Pventa")).setValue(20.0);
    g->setCurrentColumn(4);
    artp->field(QStringLiteral("Dto")).setValue(10.0);
    g->setCurrentColumn(5);
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Referencia proveedor ya existe"));
    EXPECT_EQ(artp->state(), State::Insert);
    EXPECT_DOUBLE_EQ(artp->field(QStringLiteral("Pcoste")).asFloat(), 18.0) << "computed before the post";
    EXPECT_EQ(g->currentColumn(), 0) << "no typed cost under a discount";

    // another supplier: leaving the discount saves the row
    artp->field(QStringLiteral("Proveedor")).setValue(2.0);
    g->setCurrentColumn(2);
    g->setCurrentColumn(4);
    g->setCurrentColumn(6);
    EXPECT_EQ(artp->state(), State::Browse);
    EXPECT_EQ(artp->recordCount(), 2);

    // a row locked by another workstation
    auto db2 = connect();
    Table other(*db2, QStringLiteral("artprov"));
    other.open();
    ASSERT_TRUE(other.findKey({QStringLiteral("R1"), 1.0}));
    other.edit();
    asker.told.clear();
    ASSERT_TRUE(artp->locate(QStringLiteral("Proveedor"), 1.0));
    // typing into the row's cell puts it into edit
    EXPECT_FALSE(g->dataModel()->setData(g->dataModel()->index(artp->recNo(), 2), QStringLiteral("X")));
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en la tabla ARTPROV\rRegistro está bloqueado por otro usuario"));
    EXPECT_EQ(artp->state(), State::Browse);
    other.cancel();

    // The dialog goes back to page 0 before reject, because the supplier page ignores attempts to
    // close.
    d.pc1()->setCurrentIndex(0);
    d.reject();
    EXPECT_FALSE(d.isVisible());
}

// ---------------------------------------------------------------- pictures

TEST_P(Screens, PicturesAreLoadedShownAndASharedFileSurvivesItsRow)
{
    addArticle(QStringLiteral("R1"), QStringLiteral("CAMISETA"));
    QImage red(1600, 900, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 1600x900 picture in the home folder, handed back by the chooser without any file dialog.
    const QString chosen = home() + QStringLiteral("/camiseta.jpg");
    ASSERT_TRUE(red.save(chosen));
    setPictureChooser([&](QWidget *) { return chosen; });
    ASSERT_TRUE(dm().art->findKey({QStringLiteral("R1")}));
    dm().art->edit();
    Tdlgart d;
    d.show();

    // "Añadir" opens the picture dialog on a new row of the article
    onModal([](QWidget *m) {
        auto *d2 = qobject_cast<Tdlgart2 *>(m);
        ASSERT_NE(d2, nullptr);
        d2->babrirClick();
        EXPECT_EQ(d2->imagen()->image().size(), QSize(800, 450));
        d2->accept();
    });
    child<QPushButton>(&d, "bimgadd")->click();
    ASSERT_EQ(dm().imagenes->recordCount(), 1);
    EXPECT_EQ(current(dm().imagenes, "Ref"), QStringLiteral("R1"));
    EXPECT_EQ(current(dm().imagenes, "Foto"), QStringLiteral("camiseta.jpg"));
    // The copy written to dirfotoprod has the fitted size, while the row keeps only the file name.
    EXPECT_EQ(QImage(core::dirfotoprod + QStringLiteral("camiseta.jpg")).size(), QSize(800, 450));
    EXPECT_EQ(d.imagen()->image().size(), QSize(800, 450)) << "the viewer follows the picture row";

    // a family shows the same file: deleting the row keeps it
    ASSERT_TRUE(dm().fam->findKey({QStringLiteral("ROP")}));
    dm().fam->edit();
    dm().fam->field(QStringLiteral("Foto")).setValue(QStringLiteral("camiseta.jpg"));
    dm().fam->post();
    asker.answers = {controls::Button::Yes};
    child<QPushButton>(&d, "bimgdel")->click();
    EXPECT_TRUE(dm().imagenes->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(core::dirfotoprod + QStringLiteral("camiseta.jpg")));
    EXPECT_TRUE(d.imagen()->image().isNull());

    // once no one names it, "Borrar Línea" deletes the file
    dm().fam->edit();
    // With the family's name cleared, a new row for the same file is deleted again. This time the
    // file goes, and nothing is told.
    dm().fam->field(QStringLiteral("Foto")).clear();
    dm().fam->post();
    onModal([](QWidget *m) {
        qobject_cast<Tdlgart2 *>(m)->babrirClick();
        qobject_cast<Tdlgart2 *>(m)->accept();
    });
    child<QPushButton>(&d, "bimgadd")->click();
    asker.answers = {controls::Button::Yes};
    child<QPushButton>(&d, "bimgdel")->click();
    EXPECT_FALSE(QFileInfo::exists(core::dirfotoprod + QStringLiteral("camiseta.jpg")));
    EXPECT_TRUE(asker.told.isEmpty());
    d.reject();
}

// A picture name typed into the picture row of an article, a family or a brand that names a
// named pipe or a folder in "fotoprod" is refused on Aceptar with a message, at once, and
// nothing is stored; a name of a file of data, or of none yet, is kept.
TEST_P(Screens, APictureNameThatIsNoFileIsRefusedOnAceptar)
{
    // dirfotoprod holds a named pipe, a folder and a real image, all named like pictures. Opening
    // a pipe for reading blocks until a writer appears, which is why Aceptar is timed with
    // returnsAtOnce.
    ASSERT_TRUE(QDir().mkpath(core::dirfotoprod));
    testutil::Fifo tubo(core::dirfotoprod + QStringLiteral("tubo.jpg"));
    ASSERT_TRUE(tubo.made());
    ASSERT_TRUE(QDir().mkpath(core::dirfotoprod + QStringLiteral("carpeta.jpg")));
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(core::dirfotoprod + QStringLiteral("bueno.jpg")));
    addArticle(QStringLiteral("R1"), QStringLiteral("CAMISETA"));

    const struct {
        const char *dialog;
        Table *table;
    } dialogs[] = {{"picture row", dm().imagenes}, {"family", dm().fam}, {"brand", dm().marcas}};
    for (const auto &dl : dialogs) {
        SCOPED_TRACE(dl.dialog);
        for (const char *bad : {"tubo.jpg", "carpeta.jpg"}) {
            SCOPED_TRACE(bad);
            asker.told.clear();
            // The row count is taken before the insert, so refused names can be shown to store
            // nothing.
            const int rows = dl.table->recordCount();
            dl.table->append();
            std::unique_ptr<core::TWndDatos> d;
            if (dl.table == dm().imagenes) {
                dl.table->field(QStringLiteral("Ref")).setValue(QStringLiteral("R1"));
                d = std::make_unique<Tdlgart2>();
            } else {
                // The code is Z followed by the row count, so each pass adds a new key. For the
                // families, which start with ROP and BAL, this gives Z2 and then Z3 after the
                // first good post.
                dl.table->field(QStringLiteral("Codigo")).setValue(QStringLiteral("Z%1").arg(rows));
                dl.table->field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVA"));
                d = std::make_unique<Tdlgfam>(dl.table == dm().fam ? Tdlgfam::Kind::Familia : Tdlgfam::Kind::Marca);
            }
            d->show();
            ASSERT_TRUE(testutil::settle(d.get()));
            auto *vfoto = child<QLineEdit>(d.get(), "vfoto");
            ASSERT_NE(vfoto, nullptr);
            type(vfoto, QString::fromLatin1(bad));
            EXPECT_TRUE(tubo.returnsAtOnce([&] { d->accept(); })) << "Aceptar waited on the pipe";
            EXPECT_EQ(asker.told, QStringList{QStringLiteral("La imagen %1 no es un archivo").arg(QString::fromLatin1(bad))});
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open for correcting";
            // The focus may move only after accept returns, so the test polls for it instead of
            // checking once.
            EXPECT_TRUE(QTest::qWaitFor([vfoto] { return vfoto->hasFocus(); })) << "the name takes the focus";
            EXPECT_EQ(dl.table->state(), State::Insert) << "nothing stored";
            EXPECT_EQ(dl.table->recordCount(), rows);

            // corrected to a file of data, it is kept
            asker.told.clear();
            // The same pending insert, corrected to an existing image file, posts: the table is
            // back in Browse with one more row.
            type(vfoto, QStringLiteral("bueno.jpg"));
            d->accept();
            EXPECT_TRUE(asker.told.isEmpty());
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(dl.table->state(), State::Browse);
            EXPECT_EQ(current(dl.table, "Foto"), QStringLiteral("bueno.jpg"));
            EXPECT_EQ(dl.table->recordCount(), rows + 1);
        }
    }
}

TEST_P(Screens, FamilyDialogLoadsAndClearsItsPicture)
{
    // 700x1400 is fitted to 300x600, bounded by the height.
    QImage blue(700, 1400, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString chosen = home() + QStringLiteral("/logo.jpg");
    ASSERT_TRUE(blue.save(chosen));
    setPictureChooser([&](QWidget *) { return chosen; });
    dm().fam->append();
    Tdlgfam d(Tdlgfam::Kind::Familia);
    d.show();
    // The name is typed in lower case. The check after the post expects ZAPATILLAS in upper case.
    type(child(&d, "vcodigo"), QStringLiteral("ZAP"));
    type(child(&d, "vnombre"), QStringLiteral("zapatillas"));
    child<QPushButton>(&d, "babrir")->click();
    EXPECT_EQ(d.imagen()->image().size(), QSize(300, 600));
    EXPECT_EQ(current(dm().fam, "Foto"), QStringLiteral("logo.jpg"));
    d.accept();
    EXPECT_FALSE(d.isVisible());
    ASSERT_TRUE(dm().fam->findKey({QStringLiteral("ZAP")}));
    EXPECT_EQ(current(dm().fam, "Nombre"), QStringLiteral("ZAPATILLAS"));

    // "Borrar imagen" clears the name; the file stays
    dm().fam->edit();
    Tdlgfam e(Tdlgfam::Kind::Familia);
    e.show();
    EXPECT_EQ(e.imagen()->image().size(), QSize(300, 600)) << "shown when the dialog opens";
    child<QPushButton>(&e, "bborrar")->click();
    e.accept();
    EXPECT_TRUE(current(dm().fam, "Foto").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(core::dirfotoprod + QStringLiteral("logo.jpg")));
}

// ---------------------------------------------------------------- suppliers and customers

TEST_P(Screens, NewSupplierCodeIsTheHighestPlusOne)
{
    core::Twndbrowers w(provBrowseSetup());
    QString proposed;
    // nuevoClick opens the new-supplier dialog. The proposed code is read, and the dialog is
    // rejected with a Yes queued for the asker's question.
    auto propose = [&] {
        onModal([&](QWidget *m) {
            proposed = child<QLineEdit>(m, "vcodigo")->text();
            asker.answers = {controls::Button::Yes};
            qobject_cast<QDialog *>(m)->reject();
        });
        w.nuevoClick();
    };
    propose();
    EXPECT_EQ(proposed, QStringLiteral("1"));
    // From suppliers 1, 2 and 7 the proposal is 8, the highest code plus one, not the count plus
    // one (4) nor the gap (3).
    for (double c : {1.0, 2.0, 7.0})
        addSupplier(c, QStringLiteral("PROV %1").arg(c));
    propose();
    EXPECT_EQ(proposed, QStringLiteral("8"));
}

TEST_P(Screens, AnEmptyPaymentMethodIsRefusedUnlessMethodZeroExists)
{
    // The rule is checked on a new row with code 1 in both the supplier and the customer dialog.
    for (auto kind : {Tdlgparty::Kind::Proveedor, Tdlgparty::Kind::Cliente}) {
        Table *t = kind == Tdlgparty::Kind::Cliente ? dm().cli : dm().pro;
        t->append();
        t->field(QStringLiteral("CODIGO")).setValue(1.0);
        Tdlgparty d(kind);
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        QCoreApplication::processEvents();
        auto *vfpago = child<QLineEdit>(&d, "vfpago");
        asker.told.clear();
        // An empty method is refused with a message. Method 2 is accepted and 9 refused, judging
        // by the lookup on existing methods.
        EXPECT_FALSE(d.checkLookup(vfpago));
        EXPECT_EQ(asker.told.value(0), QStringLiteral("Forma de pago no válida"));
        type(vfpago, QStringLiteral("2"));
        EXPECT_TRUE(d.checkLookup(vfpago));
        type(vfpago, QStringLiteral("9"));
        EXPECT_FALSE(d.checkLookup(vfpago));

        // Once a method 0 exists, an empty method passes silently and the field is filled. Method
        // 0 is removed and the row cancelled afterwards, so the next kind starts from the same
        // state.
        addRow(dm().fpago, {{"Codigo", 0.0}, {"Nombre", QStringLiteral("SIN FORMA")}});
        t->field(QStringLiteral("Fpago")).clear();
        asker.told.clear();
        EXPECT_TRUE(d.checkLookup(vfpago)) << "an empty method is method 0";
        EXPECT_TRUE(asker.told.isEmpty());
        EXPECT_FALSE(t->field(QStringLiteral("Fpago")).isNull());
        ASSERT_TRUE(dm().fpago->findKey({0.0}));
        dm().fpago->remove();
        t->cancel();
    }
}

TEST_P(Screens, NewCustomerTakesTheCounterAndTheCentresProvince)
{
    Table *params = dm().params;
    params->first();
    params->edit();
    // The customer counter is set to 120 and the centre's province to VALENCIA; each new customer
    // must be offered both.
    params->field(QStringLiteral("CLIENTE")).setValue(120.0);
    params->field(QStringLiteral("PROVINCIA")).setValue(QStringLiteral("VALENCIA"));
    params->post();
    Tbrwcli w;
    struct Case {
        const char *typed; // empty: keep the proposed code
        bool save;
        double counter;
        double savedCode;
    } cases[] = {{"", false, 120, 0}, {"500", true, 120, 500}, {"", true, 121, 120}};
    for (const Case &c : cases) {
        QString proposed, provincia;
        onModal([&](QWidget *m) {
            proposed = child<QLineEdit>(m, "vcodigo")->text();
            provincia = current(dm().cli, "PRB");
            // An empty `typed` string keeps the proposed code untouched.
            if (*c.typed)
                type(child(m, "vcodigo"), QString::fromLatin1(c.typed));
            type(child(m, "vnombre"), QStringLiteral("CLIENTE"));
            asker.answers = {controls::Button::Yes};
            if (c.save)
                qobject_cast<QDialog *>(m)->accept();
            else
                qobject_cast<QDialog *>(m)->reject();
        });
        w.nuevoClick();
        EXPECT_EQ(proposed, QStringLiteral("120"));
        EXPECT_EQ(provincia, QStringLiteral("VALENCIA"));
        params->first();
        EXPECT_EQ(params->field(QStringLiteral("CLIENTE")).asFloat(), c.counter) << c.typed << " saved " << c.save;
        if (c.save)
            EXPECT_TRUE(dm().cli->findKey({c.savedCode}));
    }
    EXPECT_EQ(dm().cli->recordCount(), 2);

    // the address block of the current customer
    ASSERT_TRUE(dm().cli->findKey({120.0}));
    // copiarClick puts the current customer's address block on the clipboard with CR-LF between
    // lines. The test counts eight of these pairs.
    w.copiarClick();
    EXPECT_EQ(QApplication::clipboard()->text().count(QStringLiteral("\r\n")), 8);
}

TEST_P(Screens, ACustomerWhoseCounterIsLockedStaysInTheDialog)
{
    // Another connection holds the parameters record in edit, so the customer counter cannot be
    // written.
    auto db2 = connect();
    Table other(*db2, QStringLiteral("PARAMS.DB"));
    other.open();
    other.edit();
    Tbrwcli w;
    bool open = false;
    onModal([&](QWidget *m) {
        type(child(m, "vnombre"), QStringLiteral("ANA"));
        // Accept fails on the lock: the dialog stays visible and the customer row stays in Insert.
        // A Yes then lets reject discard it, so no customer is stored.
        qobject_cast<QDialog *>(m)->accept();
        open = m->isVisible();
        EXPECT_EQ(dm().cli->state(), State::Insert);
        asker.answers = {controls::Button::Yes};
        qobject_cast<QDialog *>(m)->reject();
    });
    w.nuevoClick();
    EXPECT_TRUE(open);
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en la tabla PARAMS\rRegistro está bloqueado por otro usuario"));
    EXPECT_TRUE(dm().cli->isEmpty());
    other.cancel();
}

KESTROVA_ENGINES(Screens);

} // namespace
