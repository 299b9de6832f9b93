// The browse window base and the edit dialog base, driven offscreen on a small table.

#include "db_fixture.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/views.h"
#include "core/forms/browse.h"
#include "core/forms/dialog.h"
#include "core/forms/delante.h"
#include "core/forms/forms.h"
#include "core/mainwindow/keyboardrules.h"
#include "settle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QMdiArea>
#include <QDialog>
#include <QWindow>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <functional>

using namespace core;
using namespace engine;

namespace {

// Each test works on three small tables. tipos has the numeric key Codigo, a second order INOMBRE
// and two looked-up fields, Fpago and Acti. fpago is seeded 1 CONTADO and 2 BANCO, and actis holds
// the one text key YOGA. Tdlgtipos, Tbrwtipos and Tbrwfpago are registered by name, so
// abrirventana and the lookup pickers build them as the program would. Picks come back through
// picked and pickedFpago.
class Forms : public testutil::DbFixture {
protected:
    void declare(Catalog &c) override
    {
        // Codigo is a float key, which is what lets a tipos browser propose the next number.
        // INOMBRE backs the browser's second index entry.
        c.add(TableDef(QStringLiteral("tipos.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 30)
                  .flt(QStringLiteral("Fpago"))
                  .str(QStringLiteral("Acti"), 6)
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        c.add(TableDef(QStringLiteral("fpago.DB"))
                  .flt(QStringLiteral("CODIGO"))
                  .str(QStringLiteral("NOMBRE"), 30)
                  .key({QStringLiteral("CODIGO")}));
        c.add(TableDef(QStringLiteral("actis.db"))
                  .str(QStringLiteral("Codigo"), 6)
                  .str(QStringLiteral("Nombre"), 30)
                  .key({QStringLiteral("Codigo")}));
    }

    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        tipos = std::make_unique<Table>(*db_, QStringLiteral("tipos.db"));
        fpago = std::make_unique<Table>(*db_, QStringLiteral("fpago.DB"));
        actis = std::make_unique<Table>(*db_, QStringLiteral("actis.db"));
        tipos->open();
        fpago->open();
        actis->open();
        // YOGA is stored in capitals, which the letter-case lookup test relies on.
        actis->append();
        (*actis)[QStringLiteral("Codigo")].setValue(QStringLiteral("YOGA"));
        (*actis)[QStringLiteral("Nombre")].setValue(QStringLiteral("Yoga"));
        actis->post();
        // A key violation on posting tipos becomes the warning the duplicate-key test looks for,
        // and the post is aborted. Any other error is left to fail.
        tipos->onPostError = [](DataSet &, const DbError &e) {
            if (e.kind() != ErrorKind::KeyViolation)
                return ErrorAction::Fail;
            controls::Asker::instance().tell(QStringLiteral("Error en la tabla TIPOS\rCódigo ya existe"),
                                             QStringLiteral("Aviso"), controls::Icon::Warning);
            return ErrorAction::Abort;
        };
        // With codes 1 and 2 present, 2 is a valid lookup code and 9 is not.
        for (int i = 1; i <= 2; ++i) {
            fpago->append();
            (*fpago)[QStringLiteral("CODIGO")].setValue(i);
            (*fpago)[QStringLiteral("NOMBRE")].setValue(i == 1 ? QStringLiteral("CONTADO") : QStringLiteral("BANCO"));
            fpago->post();
        }
        area = std::make_unique<QMdiArea>();
        // Child browse windows open in this area. TearDown unsets it before the area is freed, so
        // no pointer to a freed widget is kept.
        setMainArea(area.get());
        registerDialog(QStringLiteral("Tdlgtipos"), [this]() -> QDialog * { return makeDialog(); });
        // Tbrwtipos browses with the full setup below. Tbrwfpago is the picker behind the vfpago
        // lookup and returns its key in pickedFpago.
        registerBrowse(QStringLiteral("Tbrwtipos"), [this]() -> QWidget * { return new Twndbrowers(setup()); });
        registerBrowse(QStringLiteral("Tbrwfpago"), [this]() -> QWidget * {
            BrowseSetup s;
            s.caption = QStringLiteral("Formas de pago");
            s.table = fpago.get();
            s.keyField = QStringLiteral("CODIGO");
            s.indexItems = {QStringLiteral("Código")};
            // An empty index name stands for the table's key order.
            s.indexNames = {QString()};
            s.columns = {{QStringLiteral("CODIGO"), QStringLiteral("Código")}};
            s.pickedNumber = &pickedFpago;
            return new Twndbrowers(s);
        });
        // With selporcodigo true, pickers open on the first index, by code. picked is cleared so
        // each test starts with no pick.
        selporcodigo = true;
        picked = 0;
    }

    void TearDown() override
    {
        setMainArea(nullptr);
        area.reset();
        tipos.reset();
        fpago.reset();
        actis.reset();
        DbFixture::TearDown();
    }

    // This is the browser over tipos: two index choices, code and INOMBRE, with matching grid
    // columns. Tdlgtipos serves for new and edited records, and picks are written to picked.
    BrowseSetup setup()
    {
        BrowseSetup s;
        s.caption = QStringLiteral("Tipos");
        s.table = tipos.get();
        s.keyField = QStringLiteral("Codigo");
        s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
        s.indexNames = {QString(), QStringLiteral("INOMBRE")};
        s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código")}, {QStringLiteral("Nombre"), QStringLiteral("Nombre")}};
        s.dialogClass = QStringLiteral("Tdlgtipos");
        s.pickedNumber = &picked;
        return s;
    }

    // This builds the edit dialog on tipos as the program would. vcodigo is the key edit and
    // vnombre the name. vfpago is a lookup into fpago that can open the Tbrwfpago picker, and
    // vacti a lookup into actis marked optional. vnotas is a plain unbound edit, used as a place
    // for the focus to go. dialogsOpened counts the dialogs made.
    TWndDatos *makeDialog()
    {
        ++dialogsOpened;
        auto *d = new TWndDatos(tipos.get());
        auto *form = new QFormLayout;
        auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), d);
        vcodigo->bind(tipos.get(), QStringLiteral("Codigo"));
        auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), d);
        vnombre->bind(tipos.get(), QStringLiteral("Nombre"));
        auto *vfpago = new controls::DBEdit(QStringLiteral("vfpago"), d);
        vfpago->bind(tipos.get(), QStringLiteral("Fpago"));
        auto *vnotas = new QLineEdit(d);
        vnotas->setObjectName(QStringLiteral("vnotas"));
        auto *vacti = new controls::DBEdit(QStringLiteral("vacti"), d);
        vacti->bind(tipos.get(), QStringLiteral("Acti"));
        form->addRow(QStringLiteral("Código"), vcodigo);
        form->addRow(QStringLiteral("Nombre"), vnombre);
        form->addRow(QStringLiteral("Forma de pago"), vfpago);
        form->addRow(QStringLiteral("Notas"), vnotas);
        form->addRow(QStringLiteral("Actividad"), vacti);
        d->body()->addLayout(form);
        // The argument is true here for the numeric Codigo; the text key of actis further down
        // passes false.
        d->setKeyEdit(vcodigo, true);
        d->setNameEdit(vnombre);
        TWndDatos::Lookup l;
        l.edit = vfpago;
        l.field = QStringLiteral("Fpago");
        l.lookupTable = fpago.get();
        l.lookupKey = QStringLiteral("CODIGO");
        l.message = QStringLiteral("Forma de pago no válida");
        l.pickerClass = QStringLiteral("Tbrwfpago");
        l.pickedNumber = &pickedFpago;
        d->addLookup(l);
        TWndDatos::Lookup a;
        a.edit = vacti;
        a.field = QStringLiteral("Acti");
        a.lookupTable = actis.get();
        a.lookupKey = QStringLiteral("Codigo");
        a.message = QStringLiteral("Actividad no válida");
        a.optional = true;
        d->addLookup(a);
        // onDialog runs on the first event loop turn after the dialog is returned, which falls
        // inside its modal loop. With d as the context, the call is dropped if the dialog is
        // destroyed first.
        if (onDialog)
            QTimer::singleShot(0, d, [this, d] { onDialog(d); });
        return d;
    }

    void addTipo(double code, const QString &name)
    {
        tipos->append();
        (*tipos)[QStringLiteral("Codigo")].setValue(code);
        (*tipos)[QStringLiteral("Nombre")].setValue(name);
        tipos->post();
    }

    // Returns null when no child has that name.
    static QWidget *child(QWidget *d, const QString &name) { return d->findChild<QWidget *>(name); }

    std::unique_ptr<Table> tipos, fpago, actis;
    std::unique_ptr<QMdiArea> area;
    double picked = 0;
    double pickedFpago = 0;
    int dialogsOpened = 0;
    std::function<void(TWndDatos *)> onDialog;
};

TEST_P(Forms, PlusOnAnEmptyNumericTableProposesOneAndCancelKeepsNothing)
{
    controls::ScriptedAsker asker;
    Twndbrowers w(setup());
    QString proposed;
    onDialog = [&](TWndDatos *d) {
        proposed = static_cast<QLineEdit *>(child(d, QStringLiteral("vcodigo")))->text();
        d->reject();
    };
    // nuevoClick opens the dialog modally and returns once onDialog has closed it.
    w.nuevoClick();
    EXPECT_EQ(proposed, QStringLiteral("1"));
    EXPECT_EQ(picked, 1) << "a numeric browser keeps the code it proposes";
    EXPECT_EQ(tipos->state(), State::Browse);
    EXPECT_TRUE(tipos->isEmpty());
    // the proposed code is the program's, not a change: an untouched record goes unasked
    EXPECT_TRUE(asker.asked.isEmpty()) << asker.asked.join(QLatin1Char('|')).toStdString();

    // once the person has typed something, cancelling confirms first; No keeps it
    onDialog = [&](TWndDatos *d) {
        QTest::keyClicks(child(d, QStringLiteral("vnombre")), QStringLiteral("UNO"));
        // The first reject takes No, which keeps the dialog open. The second takes Yes, which
        // closes it.
        asker.answers = {controls::Button::No, controls::Button::Yes};
        d->reject();
        EXPECT_TRUE(d->isVisible()) << "No keeps the record in hand";
        EXPECT_EQ(tipos->state(), State::Insert);
        d->reject();
    };
    w.nuevoClick();
    EXPECT_EQ(asker.asked, (QStringList{QStringLiteral("¿ Cancelar edición ?"), QStringLiteral("¿ Cancelar edición ?")}));
    EXPECT_EQ(tipos->state(), State::Browse);
    EXPECT_TRUE(tipos->isEmpty());

    addTipo(7, QStringLiteral("SIETE"));
    onDialog = [&](TWndDatos *d) {
        proposed = static_cast<QLineEdit *>(child(d, QStringLiteral("vcodigo")))->text();
        QTest::keyClicks(child(d, QStringLiteral("vnombre")), QStringLiteral("OCHO"));
        d->accept();
    };
    w.nuevoClick();
    // With 7 stored, the proposal is 8, one above it.
    EXPECT_EQ(proposed, QStringLiteral("8"));
    EXPECT_EQ(tipos->recordCount(), 2);
}

TEST_P(Forms, DeleteAndEditOnAnEmptyTableAskNothing)
{
    controls::ScriptedAsker asker;
    Twndbrowers w(setup());
    // On an empty table neither button asks, tells or opens a dialog.
    w.borrarClick();
    w.editarClick();
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_EQ(dialogsOpened, 0);

    addTipo(1, QStringLiteral("UNO"));
    asker.answers = {controls::Button::No};
    // The first delete is answered No and keeps the row. The second, answered Yes, removes it.
    w.borrarClick();
    EXPECT_EQ(asker.asked.value(0), QStringLiteral("¿Seguro que quiere borrar el registro?"));
    EXPECT_EQ(tipos->recordCount(), 1);
    asker.answers = {controls::Button::Yes};
    w.borrarClick();
    EXPECT_TRUE(tipos->isEmpty());

    // the grid's keys: "-" and Ctrl+Delete delete after the same confirmation
    addTipo(2, QStringLiteral("DOS"));
    addTipo(3, QStringLiteral("TRES"));
    asker.asked.clear();
    asker.answers = {controls::Button::Yes, controls::Button::Yes};
    // Both keys ask the same question, and each Yes removes one of the two rows.
    QTest::keyClick(w.grid(), Qt::Key_Minus);
    QTest::keyClick(w.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asker.asked.size(), 2);
    EXPECT_TRUE(tipos->isEmpty());
}

TEST_P(Forms, F5CyclesTheIndexesAndEmptiesTheSearchBox)
{
    Twndbrowers w(setup());
    w.show();
    // F5 clears the text in the search box as it moves to the next index.
    w.clave()->setText(QStringLiteral("AB"));
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentIndex(), 1);
    EXPECT_TRUE(w.clave()->text().isEmpty());
    EXPECT_EQ(tipos->indexName(), QStringLiteral("INOMBRE"));
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.indice()->currentIndex(), 0) << "after the last index comes the first";
    EXPECT_EQ(tipos->indexName(), QString());
}

TEST_P(Forms, TypingSearchesTheCurrentIndex)
{
    // Codes are added out of name order, so a name search does not follow code order.
    for (auto [c, n] : {std::pair{3, "CARLOS"}, {1, "ANA"}, {2, "BEA"}})
        addTipo(c, QString::fromLatin1(n));
    Twndbrowers w(setup());
    w.show();
    w.indice()->setCurrentIndex(1);
    w.indiceClick();
    // The box upper-cases b to B and lands on BEA. Adding z makes BZ, which no name starts with,
    // so the search lands on the next name after it, CARLOS.
    QTest::keyClicks(w.clave(), QStringLiteral("b"));
    EXPECT_EQ(w.clave()->text(), QStringLiteral("B")) << "the search box types capitals";
    EXPECT_EQ((*tipos)[QStringLiteral("Nombre")].asString(), QStringLiteral("BEA"));
    QTest::keyClicks(w.clave(), QStringLiteral("z"));
    EXPECT_EQ((*tipos)[QStringLiteral("Nombre")].asString(), QStringLiteral("CARLOS"));

    w.indice()->setCurrentIndex(0);
    w.indiceClick();
    // On the code index the leading digits are read: 2x finds code 2. x has none, so the table
    // stays on 2.
    w.claveChange(QStringLiteral("2x"));
    EXPECT_EQ((*tipos)[QStringLiteral("Codigo")].asInteger(), 2) << "leading digits of the text";
    w.claveChange(QStringLiteral("x"));
    EXPECT_EQ((*tipos)[QStringLiteral("Codigo")].asInteger(), 2) << "no number: no move, no message";
}

TEST_P(Forms, TypingInALargeTableLandsTheGridOnTheRecordFound)
{
    // 20,000 names in pairs, written out of name order.
    constexpr int n = 20000;
    // The Table is closed while rows are written straight into the database, then reopened to read
    // them.
    tipos->close();
    // %% becomes % after arg() has filled in %1, giving SQL's modulo. For i = 1 the name is 100000
    // + 7919 % 20011 / 2 = 100000 + 3959, so SOCIO 103959. The integer halving lets two remainders
    // share a name.
    db_->execDirect(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                                   "INSERT INTO \"tipos\" (\"Codigo\", \"Nombre\", \"__sk_nombre\") "
                                   "SELECT i, 'SOCIO ' || CAST(100000 + (i * 7919) %% 20011 / 2 AS VARCHAR(10)), "
                                   "'SOCIO ' || CAST(100000 + (i * 7919) %% 20011 / 2 AS VARCHAR(10)) FROM s")
                        .arg(n)
                        .replace(QStringLiteral("%%"), QStringLiteral("%")),
                    QStringLiteral("tipos"));
    tipos->open();
    QStringList names;
    // The same formula in C++, once sorted, gives each name's row in the name order the grid
    // shows.
    for (int i = 1; i <= n; ++i)
        names << QStringLiteral("SOCIO %1").arg(100000 + (i * 7919) % 20011 / 2);
    names.sort();

    Twndbrowers w(setup());
    w.resize(600, 400);
    w.show();
    w.indice()->setCurrentIndex(1);
    w.indiceClick();
    // socio 1074 is upper-cased before it is compared. SOCIO 2 sorts after every name, since all
    // begin SOCIO 1, so lower_bound returns the end and the expected row is the last, n - 1.
    for (const QString typed : {QStringLiteral("socio 1074"), QStringLiteral("SOCIO 10999"), QStringLiteral("SOCIO 2")}) {
        SCOPED_TRACE(typed.toStdString());
        w.clave()->clear();
        QTest::keyClicks(w.clave(), typed);
        QApplication::processEvents();
        const auto at = std::lower_bound(names.begin(), names.end(), typed.toUpper());
        const int row = at == names.end() ? n - 1 : int(at - names.begin());
        QAbstractItemModel *m = w.grid()->model();
        EXPECT_EQ(m->rowCount(), n);
        // the grid stands on the record found, between its neighbours, its row numbered
        // from an estimate where counting would read thousands of rows
        const int shown = w.grid()->currentIndex().row();
        EXPECT_EQ(m->data(m->index(shown, 1)).toString(), names[row]);
        EXPECT_EQ(m->data(m->index(shown - 1, 1)).toString(), names[row - 1]);
        // the exact place asked for renumbers the grid's rows
        EXPECT_EQ(tipos->recNo(), row);
        // Once the posted events run, the grid's current row equals recNo and the names sit at
        // their exact rows.
        QApplication::processEvents();
        EXPECT_EQ(m->rowCount(), n);
        EXPECT_EQ(w.grid()->currentIndex().row(), row);
        EXPECT_EQ(m->data(m->index(row, 1)).toString(), names[row]);
        EXPECT_EQ(m->data(m->index(row - 1, 1)).toString(), names[row - 1]);
    }
}

TEST_P(Forms, APickerClosesTheOpenBrowseWindowAndReturnsTheChosenKey)
{
    addTipo(1, QStringLiteral("UNO"));
    addTipo(2, QStringLiteral("DOS"));
    // Passing false opens the window from the menu, not to pick. A second call for the same class
    // does not add a window.
    abrirventana(QStringLiteral("Tbrwtipos"), false);
    ASSERT_EQ(area->subWindowList().size(), 1);
    abrirventana(QStringLiteral("Tbrwtipos"), false);
    EXPECT_EQ(area->subWindowList().size(), 1) << "one window per class";

    // abrirventana with true blocks in the picker's modal loop, so the pick is made from a timer
    // that fires inside it.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->pickMode());
        // findKey moves tipos to code 2, and the double click picks the row the table stands on.
        ASSERT_TRUE(tipos->findKey({2}));
        picker->DBGrid1DblClick();
    });
    picked = 0;
    abrirventana(QStringLiteral("Tbrwtipos"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, 2);
    EXPECT_FALSE(enseleccion);
    EXPECT_TRUE(area->subWindowList().isEmpty()) << "the open window made way for the picker";

    // Closing the modal picker without a double click leaves picked at 0.
    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->close(); });
    picked = 0;
    abrirventana(QStringLiteral("Tbrwtipos"), true);
    EXPECT_EQ(picked, 0) << "closing the picker picks nothing";
}

// A child window opens at the size its screen was made for, inside the main window's area;
// where the area is smaller, it takes the whole area.
TEST_P(Forms, AChildWindowOpensAtItsOwnSizeWithinTheArea)
{
    // The first area, 1000 by 700, has room for the window's own 640 by 420. The second, 500 by
    // 300, is smaller, so the frame is sized to the viewport, but not below its minimum size hint.
    struct Case {
        QSize area;
        QSize shown; // of the window inside its frame
    } cases[] = {{{1000, 700}, {640, 420}}, {{500, 300}, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area.width());
        area->resize(c.area);
        area->show();
        abrirventana(QStringLiteral("Tbrwtipos"), false);
        ASSERT_EQ(area->subWindowList().size(), 1);
        QMdiSubWindow *sub = area->subWindowList().first();
        if (c.shown.isValid())
            EXPECT_EQ(sub->widget()->size(), c.shown);
        else
            EXPECT_EQ(sub->size(), area->viewport()->size().expandedTo(sub->minimumSizeHint()));
        // Containment is required only in the case where the window kept its own size.
        EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()) || !c.shown.isValid());
        sub->close();
        // The closed frame is deleted later. Sending the deferred deletes clears it before the
        // next case opens the class again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A browse window opened from a dialog to pick from stands in front of that dialog, and the
// dialog has the keyboard again when the pick is over.
TEST_P(Forms, APickerStandsInFrontOfItsDialogAndGivesItTheKeyboardBack)
{
    addTipo(2, QStringLiteral("DOS"));
    QDialog opener;
    auto *edit = new QLineEdit(&opener);
    opener.show();
    // settle is asserted so the opener is shown before the focus is placed in it.
    ASSERT_TRUE(testutil::settle(&opener));
    edit->setFocus();
    // the program's main window keeps dialogs in front of the window they were opened from
    QObject owner;
    delanteSiempre(&owner);
    QWindow *standsOver = nullptr;
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        // The transient parent is read while the picker is open. It is null if the picker has no
        // native window.
        standsOver = picker->windowHandle() ? picker->windowHandle()->transientParent() : nullptr;
        ASSERT_TRUE(tipos->findKey({2}));
        picker->DBGrid1DblClick();
    });
    picked = 0;
    abrirventana(QStringLiteral("Tbrwtipos"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, 2);
    // The picker stood over the dialog it was opened from. On return, the active window and the
    // focused edit are the opener's again.
    EXPECT_EQ(standsOver, opener.windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), &opener);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_P(Forms, SalirClosesTheChildWindowWithItsFrame)
{
    abrirventana(QStringLiteral("Tbrwtipos"), false);
    ASSERT_EQ(area->subWindowList().size(), 1);
    auto *w = qobject_cast<Twndbrowers *>(area->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    // QPointer turns null once the frame is deleted, which the last check relies on.
    QPointer<QWidget> frame = area->subWindowList().first();
    w->findChild<QToolButton *>(QStringLiteral("salir"))->click();
    QCoreApplication::processEvents();
    // deleteLater takes effect only when deferred deletes are sent, so they are sent before
    // checking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_TRUE(frame.isNull()) << "freed";
    abrirventana(QStringLiteral("Tbrwtipos"), false);
    EXPECT_EQ(area->subWindowList().size(), 1) << "opens again as a new window";
}

TEST_P(Forms, APickerThatCannotBeCreatedLeavesNoPickModeBehind)
{
    // A factory that throws, as for a browse window whose table cannot be found. abrirventana lets
    // the DbError through.
    registerBrowse(QStringLiteral("Tbrwroto"), []() -> QWidget * {
        throw DbError(ErrorKind::Other, QStringLiteral("No se encuentra la tabla"));
    });
    EXPECT_THROW(abrirventana(QStringLiteral("Tbrwroto"), true), DbError);
    EXPECT_FALSE(enseleccion) << "the next browse window opened from the menu is an ordinary one";
    abrirventana(QStringLiteral("Tbrwtipos"), false);
    ASSERT_EQ(area->subWindowList().size(), 1);
    auto *w = qobject_cast<Twndbrowers *>(area->subWindowList().first()->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->pickMode());
}

TEST_P(Forms, ARecordAddedAndCancelledInsideAPickerIsNotAPick)
{
    controls::ScriptedAsker asker;
    // Inside the picker a new record is started, its dialog is rejected, and the picker is closed.
    // In an ordinary browser nuevoClick leaves the proposed code in picked, as the first test
    // shows. Inside a picker, a cancelled new record counts as no pick.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        onDialog = [](TWndDatos *d) { d->reject(); };
        picker->nuevoClick();
        picker->close();
    });
    abrirventana(QStringLiteral("Tbrwtipos"), true);
    EXPECT_EQ(picked, 0);
}

TEST_P(Forms, LookupChecksOnLeavingTheField)
{
    controls::ScriptedAsker asker;
    // The rules are installed so that Enter in the lookup edit moves the focus on, as the first
    // check shows.
    KeyboardRules rules(pulsoenter, pulsoescape);
    rules.install();
    addTipo(1, QStringLiteral("UNO"));
    tipos->first();
    // The record is put in Edit before the dialog is built.
    tipos->edit();
    TWndDatos *d = makeDialog();
    d->show();
    EXPECT_TRUE(testutil::settle(d));
    auto *vfpago = static_cast<QLineEdit *>(child(d, QStringLiteral("vfpago")));
    QWidget *vnotas = child(d, QStringLiteral("vnotas"));

    vfpago->setFocus();
    // 2 is BANCO's code, so leaving with Enter raises no message.
    QTest::keyClicks(vfpago, QStringLiteral("2"));
    QTest::keyClick(vfpago, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), vnotas) << "a valid code left with Enter moves on";
    EXPECT_TRUE(asker.told.isEmpty());

    vfpago->setFocus();
    vfpago->selectAll();
    // No payment method has code 9, so the message is shown and the focus is kept.
    QTest::keyClicks(vfpago, QStringLiteral("9"));
    QTest::keyClick(vfpago, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Forma de pago no válida"));
    EXPECT_EQ(QApplication::focusWidget(), vfpago) << "an invalid code keeps the user in the field";

    // Cancelar from the invalid field closes without the field's message.
    asker.told.clear();
    asker.defaultAnswer = controls::Button::Yes; // "¿ Cancelar edición ?"
    QTest::mouseClick(child(d, QStringLiteral("cancelar")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(tipos->state(), State::Browse);
    delete d;
}

TEST_P(Forms, AceptarOnADuplicateKeyKeepsTheDialogOpenOnTheKey)
{
    controls::ScriptedAsker asker;
    addTipo(1, QStringLiteral("UNO"));
    // A second row with the existing key 1 is in Insert before the dialog opens.
    tipos->append();
    (*tipos)[QStringLiteral("Codigo")].setValue(1);
    TWndDatos *d = makeDialog();
    d->show();
    EXPECT_TRUE(testutil::settle(d));
    QTest::keyClicks(child(d, QStringLiteral("vnombre")), QStringLiteral("OTRO"));
    // The post hits the key violation, and onPostError shows its message and aborts. The dialog
    // stays open in Insert with the focus back on the key.
    QTest::mouseClick(d->aceptar(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Error en la tabla TIPOS\rCódigo ya existe"));
    EXPECT_EQ(QApplication::focusWidget(), child(d, QStringLiteral("vcodigo")));
    EXPECT_EQ(tipos->state(), State::Insert);

    // a zero key is refused when leaving the key field
    asker.told.clear();
    auto *vcodigo = static_cast<QLineEdit *>(child(d, QStringLiteral("vcodigo")));
    vcodigo->selectAll();
    // Code 0 is refused on leaving the field, before any post is tried.
    QTest::keyClicks(vcodigo, QStringLiteral("0"));
    child(d, QStringLiteral("vnombre"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));
    EXPECT_EQ(QApplication::focusWidget(), vcodigo);

    vcodigo->selectAll();
    // 5 is free, so Aceptar posts and closes, and UNO plus the new row make two.
    QTest::keyClicks(vcodigo, QStringLiteral("5"));
    QTest::mouseClick(d->aceptar(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(tipos->recordCount(), 2);
    delete d;
}

TEST_P(Forms, EnteringAPageControlFocusesTheFirstEditOfItsPage)
{
    // The dialog needs a record in hand. The append is cancelled at the end.
    tipos->append();
    TWndDatos d(tipos.get());
    auto *before = new QLineEdit(&d);
    auto *pc1 = new QTabWidget(&d);
    auto *p1 = new QWidget;
    auto *p2 = new QWidget;
    auto *l1 = new QVBoxLayout(p1);
    auto *first = new QLineEdit;
    l1->addWidget(new QLabel(QStringLiteral("Nombre")));
    l1->addWidget(first);
    auto *l2 = new QVBoxLayout(p2);
    auto *second = new QLineEdit;
    l2->addWidget(second);
    pc1->addTab(p1, QStringLiteral("Datos"));
    pc1->addTab(p2, QStringLiteral("Banco"));
    d.body()->addWidget(before);
    d.body()->addWidget(pc1);
    // setPages hands the tab widget to the dialog. When the focus enters the tab widget or its tab
    // bar, the dialog moves it to the first edit of the current page. The label above that edit
    // takes no focus and is passed over.
    d.setPages(pc1);
    d.show();
    EXPECT_TRUE(testutil::settle(&d));
    before->setFocus();
    pc1->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), first);
    // With the second page current, entering through the tab bar lands on that page's edit.
    pc1->setCurrentIndex(1);
    before->setFocus();
    pc1->tabBar()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second);
    tipos->cancel();
}

TEST_P(Forms, APickerOpensOnTheIndexTheCallerChose)
{
    addTipo(1, QStringLiteral("UNO"));
    for (const bool byCode : {true, false}) {
        SCOPED_TRACE(byCode ? "by code" : "by name");
        // selporcodigo true should open the picker on index 0, the code. False should open it on
        // index 1, the name.
        selporcodigo = byCode;
        int index = -1;
        QTimer::singleShot(0, [&] {
            QWidget *picker = QApplication::activeModalWidget();
            ASSERT_NE(picker, nullptr);
            // A picker without the indice combo leaves index at -1, which fails both checks.
            if (auto *indice = picker->findChild<QComboBox *>(QStringLiteral("indice")))
                index = indice->currentIndex();
            picker->close();
        });
        abrirventana(QStringLiteral("Tbrwtipos"), true);
        EXPECT_EQ(index, byCode ? 0 : 1);
    }
}

TEST_P(Forms, ThePickerButtonClearsThePickedKeyBeforeOpening)
{
    controls::ScriptedAsker asker;
    addTipo(1, QStringLiteral("UNO"));
    tipos->first();
    tipos->edit();
    (*tipos)[QStringLiteral("Fpago")].setValue(1);
    TWndDatos *d = makeDialog();
    d->show();
    // fpago stands on 2 and pickedFpago holds 2. A picker that took either the current row or the
    // stale number without a pick would set Fpago to 2.
    ASSERT_TRUE(fpago->findKey({2}));
    pickedFpago = 2; // left over from an earlier pick
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // pick clears pickedFpago before opening, so the closed picker yields 0 and Fpago keeps 1.
    d->pick(static_cast<QLineEdit *>(child(d, QStringLiteral("vfpago"))));
    EXPECT_EQ((*tipos)[QStringLiteral("Fpago")].asFloat(), 1) << "a picker closed without a pick changes nothing";
    EXPECT_EQ(pickedFpago, 0);

    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(fpago->findKey({2}));
        picker->DBGrid1DblClick();
    });
    d->pick(static_cast<QLineEdit *>(child(d, QStringLiteral("vfpago"))));
    EXPECT_EQ((*tipos)[QStringLiteral("Fpago")].asFloat(), 2);
    tipos->cancel();
    delete d;
}

TEST_P(Forms, KeyChecksRefuseEmptyTextKeysAndLetCancelarThrough)
{
    controls::ScriptedAsker asker;
    asker.defaultAnswer = controls::Button::Yes; // "¿ Cancelar edición ?"
    // a text key
    actis->append();
    {
        // The same dialog base on actis, whose key is text, so setKeyEdit gets false.
        TWndDatos d(actis.get());
        auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), &d);
        vcodigo->bind(actis.get(), QStringLiteral("Codigo"));
        auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), &d);
        vnombre->bind(actis.get(), QStringLiteral("Nombre"));
        d.body()->addWidget(vcodigo);
        d.body()->addWidget(vnombre);
        d.setKeyEdit(vcodigo, false);
        d.setNameEdit(vnombre);
        d.show();
        EXPECT_TRUE(testutil::settle(&d));
        // An empty key and one of spaces are both refused when the focus leaves, and the focus is
        // sent back.
        for (const char *text : {"", "   "}) {
            SCOPED_TRACE(text);
            asker.told.clear();
            vcodigo->setFocus();
            vcodigo->selectAll();
            QTest::keyClick(vcodigo, Qt::Key_Delete);
            QTest::keyClicks(vcodigo, QString::fromLatin1(text));
            vnombre->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(asker.told, QStringList{QStringLiteral("Código no válido")});
            EXPECT_EQ(QApplication::focusWidget(), vcodigo);
        }
        // with a key the focus moves on
        asker.told.clear();
        vcodigo->selectAll();
        QTest::keyClicks(vcodigo, QStringLiteral("PILA"));
        vnombre->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), vnombre);

        // the focus going to Cancelar checks nothing, and Cancelar closes without the message
        vcodigo->setFocus();
        vcodigo->selectAll();
        QTest::keyClick(vcodigo, Qt::Key_Delete);
        // Tab focus onto Cancelar skips the key check. The click then closes after its question,
        // which is answered Yes by default.
        d.cancelar()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), d.cancelar());
        QTest::mouseClick(d.cancelar(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(d.isVisible());
    }
    // The table is back in Browse with only YOGA, since the appended record was cancelled.
    EXPECT_EQ(actis->state(), State::Browse);
    EXPECT_EQ(actis->recordCount(), 1);
}

TEST_P(Forms, LookupCodesMatchOnlyInTheirOwnLetterCase)
{
    controls::ScriptedAsker asker;
    addTipo(1, QStringLiteral("UNO"));
    tipos->first();
    tipos->edit();
    TWndDatos *d = makeDialog();
    d->show();
    EXPECT_TRUE(testutil::settle(d));
    auto *vacti = static_cast<QLineEdit *>(child(d, QStringLiteral("vacti")));
    // Only YOGA, as stored, matches. yoga and Yoga are refused and keep the focus in vacti.
    for (const auto &[typed, ok] : {std::pair{"yoga", false}, std::pair{"Yoga", false}, std::pair{"YOGA", true}}) {
        SCOPED_TRACE(typed);
        asker.told.clear();
        vacti->setFocus();
        vacti->selectAll();
        QTest::keyClicks(vacti, QString::fromLatin1(typed));
        child(d, QStringLiteral("vnombre"))->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(asker.told, ok ? QStringList() : QStringList{QStringLiteral("Actividad no válida")});
        EXPECT_EQ(QApplication::focusWidget() == vacti, !ok);
    }
    tipos->cancel();
    delete d;
}

// ---- shared tables: views lent, held and given back

static QStringList nombres(Table &t, const char *field)
{
    // Walks the table from its first row under whatever view it has, and leaves it at eof.
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.field(QString::fromLatin1(field)).asString();
    return out;
}

TEST_P(Forms, HoldsOnATableGiveItBackAsTheFirstFoundItWhateverOrderTheyClose)
{
    addTipo(1, QStringLiteral("UNO"));
    addTipo(2, QStringLiteral("DOS"));
    addTipo(3, QStringLiteral("TRES"));
    struct Case {
        const char *name;
        bool firstClosesFirst;
    };
    // a holds the full view and b the one narrowed to names D to Dzzz. Returned in turn, b puts
    // back DOS alone, then a puts back the full table. Out of turn, a returns first while b still
    // holds, so b's view of codes 2 to 3 stays until b returns. Then the view a found comes back.
    for (const Case c : {Case{"in turn", false}, Case{"out of turn", true}}) {
        SCOPED_TRACE(c.name);
        auto a = std::make_unique<VistaPropia>(tipos.get(), nullptr);
        tipos->setIndexName(QStringLiteral("INOMBRE"));
        tipos->setRange({QStringLiteral("D")}, {QStringLiteral("Dzzz")});
        auto b = std::make_unique<VistaPropia>(tipos.get(), nullptr);
        tipos->setIndexName(QString());
        tipos->setRange({2.0}, {3.0});
        if (c.firstClosesFirst) {
            a->devolver();
            EXPECT_EQ(nombres(*tipos, "Nombre"), (QStringList{QStringLiteral("DOS"), QStringLiteral("TRES")}))
                << "the window still open keeps its view";
            b->devolver();
        } else {
            b->devolver();
            EXPECT_EQ(nombres(*tipos, "Nombre"), QStringList{QStringLiteral("DOS")}) << "the first window's view";
            a->devolver();
        }
        // Either way the table ends as a found it: no range, the key order and all three rows.
        EXPECT_FALSE(tipos->hasRange());
        EXPECT_EQ(tipos->indexName(), QString());
        EXPECT_EQ(tipos->recordCount(), 3);
    }
}

TEST_P(Forms, ALookupByKeyFindsItsRowOutsideTheViewAndTheViewComesBack)
{
    addTipo(1, QStringLiteral("UNO"));
    addTipo(2, QStringLiteral("DOS"));
    addTipo(3, QStringLiteral("TRES"));
    // Key order is replaced by INOMBRE, code 3 is filtered out and names are limited to D to Dzzz,
    // so only DOS is visible.
    const Table::View narrowed = [&] {
        tipos->setIndexName(QStringLiteral("INOMBRE"));
        tipos->setFilter(Filter::ne(QStringLiteral("Codigo"), 3.0));
        tipos->setRange({QStringLiteral("D")}, {QStringLiteral("Dzzz")});
        return tipos->view();
    }();
    // outside any dialog: back as soon as the handler returns to the event loop
    ASSERT_TRUE(localiza(*tipos, QStringLiteral("Codigo"), 3.0));
    // localiza reached TRES through the filter and the range.
    EXPECT_EQ(tipos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("TRES"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tipos->view() == narrowed);
    EXPECT_EQ(nombres(*tipos, "Nombre"), QStringList{QStringLiteral("DOS")});
    // inside a dialog: back when the dialog closes, not before
    {
        // While this object lives, views lent by lookups are held, as a dialog holds them, and
        // come back when it is destroyed.
        VistasDelModulo dialogo;
        ASSERT_TRUE(buscaClave(*tipos, {1.0}));
        QCoreApplication::processEvents();
        EXPECT_EQ(tipos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("UNO"))
            << "the dialog still reads the row it looked up";
    }
    // The view is back as soon as the block ends, with no event processing between.
    EXPECT_TRUE(tipos->view() == narrowed);
    // a key no row has: not found, the view untouched
    EXPECT_FALSE(localiza(*tipos, QStringLiteral("Codigo"), 9.0));
    EXPECT_TRUE(tipos->view() == narrowed);
}

TEST_P(Forms, ALookupFieldAndAPickerFindTheirRowWhateverViewAnotherWindowPutOnTheTable)
{
    controls::ScriptedAsker asker;
    fpago->append();
    (*fpago)[QStringLiteral("CODIGO")].setValue(3);
    (*fpago)[QStringLiteral("NOMBRE")].setValue(QStringLiteral("TARJETA"));
    fpago->post();
    // another window holds the payment methods narrowed to code 1
    VistaPropia otra(fpago.get(), nullptr);
    // otra holds the view fpago had, and the range set next stands for the narrowing the other
    // window made.
    fpago->setRange({1.0}, {1.0});
    addTipo(1, QStringLiteral("UNO"));
    tipos->first();
    tipos->edit();
    {
        std::unique_ptr<TWndDatos> d(makeDialog());
        d->show();
        auto *vfpago = static_cast<QLineEdit *>(child(d.get(), QStringLiteral("vfpago")));
        (*tipos)[QStringLiteral("Fpago")].setValue(2);
        // Code 2 lies outside the range 1 to 1, yet checkLookup finds it without a message.
        EXPECT_TRUE(d->checkLookup(vfpago));
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();

        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<Twndbrowers *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(fpago->findKey({3}));
            picker->DBGrid1DblClick();
        });
        // The picker finds code 3 outside the other window's range.
        d->pick(vfpago);
        EXPECT_EQ((*tipos)[QStringLiteral("Fpago")].asFloat(), 3) << "the picked row, not the other window's";
        EXPECT_EQ((*fpago)[QStringLiteral("NOMBRE")].asString(), QStringLiteral("TARJETA"));
        d->reject();
    }
    QCoreApplication::processEvents();
    // Once the dialog is gone and events run, the range 1 to 1 is back.
    EXPECT_EQ(nombres(*fpago, "NOMBRE"), QStringList{QStringLiteral("CONTADO")}) << "the other window's view is back";
}

TEST_P(Forms, ABrowseWindowGivesItsTableBackAsItFoundItWhenItCloses)
{
    addTipo(1, QStringLiteral("UNO"));
    addTipo(2, QStringLiteral("DOS"));
    tipos->setRange({2.0}, {2.0}); // as some other window left it
    // found is the view to compare against after the window closes.
    const Table::View found = tipos->view();
    abrirventana(QStringLiteral("Tbrwtipos"), false);
    auto *w = qobject_cast<Twndbrowers *>(area->subWindowList().value(0)->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(tipos->recordCount(), 2) << "the browser lists the whole table";
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    EXPECT_EQ(tipos->indexName(), QStringLiteral("INOMBRE"));
    area->subWindowList().value(0)->close();
    QCoreApplication::processEvents();
    // Closing the window restores both the range and the key order that the index change replaced.
    EXPECT_TRUE(tipos->view() == found);
}

TEST_P(Forms, ALookupThatNeedsOnlyTheRowsValuesLeavesTheViewAWindowHolds)
{
    fpago->append();
    (*fpago)[QStringLiteral("CODIGO")].setValue(3);
    (*fpago)[QStringLiteral("NOMBRE")].setValue(QStringLiteral("TARJETA"));
    fpago->post();
    // another window holds the payment methods narrowed to codes 1 and 2, standing on 2
    VistaPropia otra(fpago.get(), nullptr);
    fpago->setRange({1.0}, {2.0});
    // The table stands on 2 before each case, so where it stands afterwards shows whether
    // buscaFila moved it.
    ASSERT_TRUE(fpago->findKey({2.0}));
    const Table::View narrowed = fpago->view();
    struct Case {
        double code;
        const char *name; // empty: not found
        bool inView;
    };
    // Code 3 is outside the range, so it is found but the table stays on 2. Code 1 is inside, so
    // it is found and the table moves to it. Code 9 exists nowhere, so it is not found and the
    // table stays on 2.
    for (const Case c : {Case{3, "TARJETA", false}, Case{1, "CONTADO", true}, Case{9, "", false}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(fpago->findKey({2.0}));
        // FilaBuscada carries the row's values, so NOMBRE can be read even when the table did not
        // move.
        const FilaBuscada f = buscaFila(*fpago, QStringLiteral("CODIGO"), c.code);
        EXPECT_EQ(f.encontrada(), *c.name != 0);
        if (f)
            EXPECT_EQ(f.field(QStringLiteral("NOMBRE")).asString(), QString::fromLatin1(c.name));
        EXPECT_TRUE(fpago->view() == narrowed) << "the window's view is not widened";
        EXPECT_EQ((*fpago)[QStringLiteral("CODIGO")].asFloat(), c.inView ? c.code : 2.0)
            << "the table stands on the row only when it is in the window's view";
    }
    // the same through a dialog's lookup field, checked while the dialog is open
    addTipo(1, QStringLiteral("UNO"));
    tipos->first();
    tipos->edit();
    {
        controls::ScriptedAsker asker;
        std::unique_ptr<TWndDatos> d(makeDialog());
        d->show();
        auto *vfpago = static_cast<QLineEdit *>(child(d.get(), QStringLiteral("vfpago")));
        (*tipos)[QStringLiteral("Fpago")].setValue(3);
        // Code 3 is outside the range 1 to 2, yet the lookup passes and Fpago keeps 3.
        EXPECT_TRUE(d->checkLookup(vfpago));
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ((*tipos)[QStringLiteral("Fpago")].asFloat(), 3);
        QCoreApplication::processEvents();
        // While the dialog is open, the other window still reads only its range.
        EXPECT_EQ(nombres(*fpago, "NOMBRE"), (QStringList{QStringLiteral("CONTADO"), QStringLiteral("BANCO")}))
            << "the other window lists its view while the dialog is open";
        (*tipos)[QStringLiteral("Fpago")].setValue(9);
        // Code 9 fails and gives the lookup's message.
        EXPECT_FALSE(d->checkLookup(vfpago));
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Forma de pago no válida")});
        d->reject();
    }
    EXPECT_TRUE(fpago->view() == narrowed);
}

TEST_P(Forms, ALentViewComesBackOnlyOverTheViewItLent)
{
    addTipo(1, QStringLiteral("UNO"));
    addTipo(2, QStringLiteral("DOS"));
    addTipo(3, QStringLiteral("TRES"));
    struct Case {
        const char *name;
        bool inDialog;
    };
    for (const Case c : {Case{"outside any dialog", false}, Case{"inside a dialog", true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with the table narrowed to code 1, which is the view the lookup lends
        // away when it finds code 3.
        tipos->setRange({1.0}, {1.0});
        {
            // In the first case the holder is null, so reset does nothing and the lent view is due
            // after processEvents. In the second, reset ends the dialog's hold.
            std::unique_ptr<VistasDelModulo> dialogo(c.inDialog ? new VistasDelModulo : nullptr);
            ASSERT_TRUE(localiza(*tipos, QStringLiteral("Codigo"), 3.0));
            // a window sets a view of its own before the lent one comes back
            tipos->setRange({2.0}, {2.0});
            // newer is the view a window put on the table while the lent one was away. Neither way
            // of returning may replace it.
            const Table::View newer = tipos->view();
            dialogo.reset();
            QCoreApplication::processEvents();
            EXPECT_TRUE(tipos->view() == newer) << "the window's newer view stays";
        }
        // So the table still shows the range 2 to 2, which is DOS.
        EXPECT_EQ(nombres(*tipos, "Nombre"), QStringList{QStringLiteral("DOS")});
        tipos->cancelRange();
    }
}

TEST_P(Forms, AViewIsNeverPutBackOnATableWhoseRecordIsBeingEdited)
{
    addTipo(1, QStringLiteral("UNO"));
    addTipo(2, QStringLiteral("DOS"));
    addTipo(3, QStringLiteral("TRES"));
    struct Case {
        const char *name;
        std::function<void(const std::function<void()> &type)> run; // types while the view is elsewhere
    };
    // The three cases are three ways a view can come back while record 3 is being edited. A held
    // view is given back, a lent view returns after the event loop runs, or a lent view returns
    // when the dialog holder ends.
    const QList<Case> cases = {
        {"a window closing",
         [&](const std::function<void()> &type) {
             VistaPropia hold(tipos.get(), nullptr);
             tipos->setRange({3.0}, {3.0});
             type();
             hold.devolver();
         }},
        {"a lent view, after the handler",
         [&](const std::function<void()> &type) {
             tipos->setRange({1.0}, {1.0});
             ASSERT_TRUE(localiza(*tipos, QStringLiteral("Codigo"), 3.0));
             type();
             QCoreApplication::processEvents();
         }},
        {"a lent view, when the dialog closes",
         [&](const std::function<void()> &type) {
             tipos->setRange({1.0}, {1.0});
             VistasDelModulo dialogo;
             ASSERT_TRUE(localiza(*tipos, QStringLiteral("Codigo"), 3.0));
             type();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The typing step finds code 3 and starts editing it while the view is elsewhere.
        c.run([&] {
            ASSERT_TRUE(tipos->findKey({3.0}));
            tipos->edit();
            (*tipos)[QStringLiteral("Nombre")].setValue(QStringLiteral("A MEDIAS"));
        });
        EXPECT_TRUE(tipos->editing()) << "the record is still being edited";
        // lookupInFile reads the stored name, still TRES, so putting a view back did not post A
        // MEDIAS.
        EXPECT_EQ(tipos->lookupInFile({QStringLiteral("Codigo")}, {3.0}, {QStringLiteral("Nombre")}).value(0).toString(),
                  QStringLiteral("TRES"))
            << "nothing typed was posted";
        // The edit is cancelled and the range dropped, so the next case starts in Browse with no
        // range.
        if (tipos->editing())
            tipos->cancel();
        tipos->cancelRange();
    }
}

KESTROVA_ENGINES(Forms);

} // namespace
