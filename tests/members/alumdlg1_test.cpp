// The member dialog: the fee shown while choosing periodicity and way of payment, the
// month presets, the checks of its lookups, code and barcode, saving, walking through
// members, and the photograph.

#include "members_fixture.h"
#include "desk.h"
#include "pipe_guard.h"
#include "controls/dbradiogroup.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/fotobox.h"
#include "members/historia.h"
#include "members/memberrules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Tests Tdlgalum1, the member dialog, and the FotoBox that shows its photograph. The fixture
// prepares a photo folder holding a 10 x 10 default picture, a temp folder, two price tables and
// two activities. editMember and newMember put the members table into edit or append state before
// building the dialog, which reads that state. Fees, month flags and lookups are checked through
// the members table fields right after clicks or direct calls, and messages are checked through
// the fixture's asker. The photo tests replace the static pictureChooser; TearDown restores it
// from the copy saved when the fixture was built, so no test's chooser reaches the next test.
class MemberDialog : public memberstest::MembersFixture {
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        // When the base fixture has skipped or failed, nothing here is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(core::dirfotosoc);
        core::dirtemporal = QDir(home()).filePath(QStringLiteral("temp"));
        QDir().mkpath(core::dirtemporal);
        // the stand-in picture is 10 x 10
        QImage(10, 10, QImage::Format_RGB32).save(QDir(core::dirfotosoc).filePath(QStringLiteral("sinimg.jpg")), "JPG");
        // Two price tables with two bases each: P1 has 30 and 31, P2 has 25.5 and 20. AER uses P1
        // and NAT uses P2; the fee test multiplies these bases.
        addPriceTable(QStringLiteral("P1"), 30, 31);
        addPriceTable(QStringLiteral("P2"), 25.5, 20);
        addActivity(QStringLiteral("AER"), QStringLiteral("AEROBIC"), QStringLiteral("P1"));
        addActivity(QStringLiteral("NAT"), QStringLiteral("NATACION"), QStringLiteral("P2"));
    }
    void TearDown() override
    {
        // pictureChooser() returns something assignable, and it is restored here because tests set
        // it to return fixed paths.
        members::Tdlgalum1::pictureChooser() = saved_;
        MembersFixture::TearDown();
    }
    // Edits member `code` in a new dialog.
    std::unique_ptr<members::Tdlgalum1> editMember(double code)
    {
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; a
        // missing code is reported, but the dialog still opens.
        EXPECT_TRUE(dm().alumnos->findKey({code}));
        dm().alumnos->edit();
        auto d = std::make_unique<members::Tdlgalum1>();
        d->show();
        return d;
    }
    std::unique_ptr<members::Tdlgalum1> newMember(double code)
    {
        // The name and way of payment 1 are set so the checks on those fields pass, and only what
        // a test changes can fail.
        dm().alumnos->append();
        dm().alumnos->field(QStringLiteral("Codigo")).setValue(code);
        dm().alumnos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVO"));
        dm().alumnos->field(QStringLiteral("Fpago")).setValue(1.0);
        auto d = std::make_unique<members::Tdlgalum1>();
        d->show();
        return d;
    }
    template <class T> T *child(QWidget *d, const char *name) { return d->findChild<T *>(QString::fromLatin1(name)); }
    // Shows the page of the dialog that holds the control, as clicking its tab does.
    static void showPageOf(QWidget *d, QWidget *control)
    {
        auto *pages = d->findChild<QTabWidget *>(QStringLiteral("pc1"));
        ASSERT_NE(pages, nullptr);
        // Clicks only the tab whose page contains the control. The ASSERT above just leaves this
        // helper; the calling test goes on.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(control))
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
        EXPECT_TRUE(control->isVisible());
    }
    double fee() { return dm().alumnos->field(QStringLiteral("cuota")).asFloat(); }
    QString picture(const QString &name, QSize size)
    {
        // Writes a dark-green JPEG of the given size under home() and returns its path, for the
        // chooser to hand to the dialog.
        const QString path = QDir(home()).filePath(name);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(path, "JPG");
        return path;
    }
    // Initialised when the fixture is constructed, before SetUp, so it holds the chooser that was
    // in place before any test changed it.
    std::function<QString(QWidget *)> saved_ = members::Tdlgalum1::pictureChooser();
};

TEST_P(MemberDialog, TotalFeeFollowsTheClicks)
{
    // Member 1 takes AER and NAT with a discount of 5 and a surcharge of 2.25; member 2 has the
    // same but without Eb and Pc.
    addMember(1, QStringLiteral("UNO"),
              {{"Acti1", QStringLiteral("AER")}, {"Acti2", QStringLiteral("NAT")}, {"Dto1", 5.0},
               {"Recargo", 2.25}, {"Eb", QStringLiteral("E")}, {"Pc", 1.0}});
    addMember(2, QStringLiteral("DOS"), {{"Acti1", QStringLiteral("AER")}, {"Acti2", QStringLiteral("NAT")},
                                        {"Dto1", 5.0}, {"Recargo", 2.25}});
    auto d = editMember(1);
    auto *pago = child<controls::DBRadioGroup>(d.get(), "vpago");
    auto *forma = child<controls::DBRadioGroup>(d.get(), "vfpago");
    ASSERT_TRUE(pago && forma);
    struct Click {
        controls::DBRadioGroup *group;
        int item;
        double fee;
    };
    // vpago picks the periodicity, and vfpago picks the way of payment, which chooses which base
    // is used. Each fee is the sum of both activities' prices, minus 5, plus 2.25. Trimestral
    // gives 3 × 30 + 3 × 25.5. Banco moves to the other bases: 3 × 31 + 3 × 20. Semanal gives 6 ×
    // 31 + 6 × 20, and going back to the first way gives 6 × 30 + 6 × 25.5.
    const Click clicks[] = {
        {pago, 0, 52.75},                 // 30.00 + 25.50 - 5.00 + 2.25
        {pago, 2, 90 + 76.5 - 2.75},      // Trimestral
        {forma, 1, 93 + 60 - 2.75},       // Banco, third column
        {pago, 5, 186 + 120 - 2.75},      // Semanal
        {forma, 0, 180 + 153 - 2.75},
    };
    // The fee is recomputed on each click, so it is read right after each one.
    for (const Click &c : clicks) {
        c.group->button(c.item)->click();
        EXPECT_DOUBLE_EQ(fee(), c.fee) << c.group->objectName().toStdString() << " " << c.item;
    }
    d->reject();

    // no way of payment chosen: no price is added
    d = editMember(2);
    child<controls::DBRadioGroup>(d.get(), "vpago")->button(0)->click();
    // Only the discount and the surcharge remain: -5 + 2.25 = -2.75.
    EXPECT_DOUBLE_EQ(fee(), -2.75);
    d->reject();
}

TEST_P(MemberDialog, PeriodicityPresetsTheMonthFlags)
{
    QVariantList flags{QStringLiteral("S"), QStringLiteral("S")};
    addMember(1, QStringLiteral("UNO"));
    auto d = editMember(1);
    // Every month flag is set to S first, so the preset visibly clears the months it does not
    // choose.
    for (const char *m : {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"})
        dm().alumnos->field(QString::fromLatin1(m)).setValue(QStringLiteral("S"));
    // Trimestral, item 2, rewrites all twelve flags to the pattern checked below.
    child<controls::DBRadioGroup>(d.get(), "vpago")->button(2)->click();
    QString got;
    for (const char *m : {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"})
        got += dm().alumnos->field(QString::fromLatin1(m)).asString();
    EXPECT_EQ(got, QStringLiteral("SNNSNNNNNSNN"));
    child<controls::DBRadioGroup>(d.get(), "vpago")->button(1)->click(); // Bi Mensual keeps them
    got.clear();
    for (const char *m : {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"})
        got += dm().alumnos->field(QString::fromLatin1(m)).asString();
    EXPECT_EQ(got, QStringLiteral("SNNSNNNNNSNN"));
    d->reject();
}

TEST_P(MemberDialog, LookupsCheckTheirTables)
{
    addRow(dm().tiposoc, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("JUVENIL")}});
    addRow(dm().tipoprof, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("MEDICO")}});
    addRow(dm().altas, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("PRENSA")}});
    addMember(1, QStringLiteral("UNO"));
    auto d = editMember(1);
    struct Case {
        const char *edit, *field;
        QVariant value;
        const char *message; // empty: accepted
    };
    // Each case writes one field and calls checkLookup on its edit; an empty message means the
    // value is accepted. A first activity is required while an empty second one is not. Group,
    // member type and leaving reason accept 0 as none, while a null way of payment or sign-up
    // reason is refused.
    const Case cases[] = {
        {"vacti1", "Acti1", QString(), "Actividad no válida"},
        {"vacti1", "Acti1", QStringLiteral("AER"), ""},
        {"vacti2", "Acti2", QString(), ""},
        {"vacti3", "Acti3", QStringLiteral("YOG"), "Actividad no válida"},
        {"vgrupo1", "Grupo1", 0.0, ""},
        {"vgrupo1", "Grupo1", 4.0, "Grupo no válido"},
        {"vfpago1", "Fpago", QVariant(), "Forma de pago no válida"},
        {"vfpago1", "Fpago", 2.0, ""},
        {"vvtiposoc", "Tiposoc", 0.0, ""},
        {"vvtiposoc", "Tiposoc", 9.0, "Tipo de socio no valido"},
        {"vvtiposoc", "Tiposoc", 2.0, ""},
        {"vtipopro", "Tipopro", 7.0, "Tipo de profesión no valida"},
        {"valtas", "Calta", QVariant(), "Código no válido"},
        {"valtas", "Calta", 1.0, ""},
        {"cbaja", "Cbaja", 0.0, ""},
        {"cbaja", "Cbaja", 5.0, "Código no válido"},
    };
    for (const Case &c : cases) {
        // Cleared so value(0) is this case's message, or an empty string.
        asker.told.clear();
        dm().alumnos->field(QString::fromLatin1(c.field)).setValue(c.value);
        const bool ok = d->checkLookup(child<QLineEdit>(d.get(), c.edit));
        EXPECT_EQ(ok, *c.message == 0) << c.edit << " " << c.value.toString().toStdString();
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message)) << c.edit;
    }
    // a valid profession type also names the member's profession
    dm().alumnos->field(QStringLiteral("Tipopro")).setValue(3.0);
    EXPECT_TRUE(d->checkLookup(child<QLineEdit>(d.get(), "vtipopro")));
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Profesion")).asString(), QStringLiteral("MEDICO"));
    // a sign-up reason 0 passes once the table has it
    addRow(dm().altas, {{"Codigo", 0.0}, {"Nombre", QStringLiteral("SIN DATO")}});
    dm().alumnos->field(QStringLiteral("Calta")).setValue(0.0);
    EXPECT_TRUE(d->checkLookup(child<QLineEdit>(d.get(), "valtas")));
    d->reject();
}

TEST_P(MemberDialog, CodeAndBarcodeExits)
{
    // The barcode counter starts at 500, to tell it apart from the code 140.
    setCbarras(500);
    auto d = newMember(140);
    EXPECT_TRUE(child<QLineEdit>(d.get(), "vcodigo")->isEnabled());
    // With Barra empty, checkKey fills it from the code: 140.
    EXPECT_TRUE(d->checkKey());
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Barra")).asString(), QStringLiteral("140"));
    dm().alumnos->field(QStringLiteral("Barra")).clear();
    // Leaving an empty barcode edit takes the counter's value, 500.
    d->vbarrasExit();
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Barra")).asString(), QStringLiteral("500"));
    dm().alumnos->field(QStringLiteral("Codigo")).setValue(0.0);
    EXPECT_FALSE(d->checkKey());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));
    d->reject();
}

TEST_P(MemberDialog, SavingAdvancesTheCounterAndFailingKeepsTheDialogOpen)
{
    addRow(dm().grupos, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("MAÑANAS")}});
    addMember(7, QStringLiteral("EXISTE"));
    setCbarras(140);
    auto d = newMember(140);
    d->checkKey(); // barcode 140
    dm().alumnos->field(QStringLiteral("Grupo1")).setValue(3.0);
    // Accepting saves the member: the counter steps from 140 to 141, and group 3 is written as one
    // row of lgrupos.
    d->accept();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(cbarras(), 141);
    engine::Table rows(*db_, QStringLiteral("lgrupos.DB"));
    rows.open();
    EXPECT_EQ(rows.recordCount(), 1);

    // a code that already exists: the reason is shown and the dialog stays
    d = newMember(7);
    asker.told.clear();
    // Code 7 already exists, so saving fails: one message is told, and the row stays in insert
    // state with the typed name.
    d->accept();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(asker.told.size(), 1);
    EXPECT_EQ(dm().alumnos->state(), engine::State::Insert);
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("NUEVO"));
    d->reject();
}

// The bank data typed in the member dialog opened from the menu: the whole IBAN shows as
// it is typed, and wrong check digits are told on leaving the account fields; the user
// corrects them or keeps them.
TEST_P(MemberDialog, WrongCheckDigitsAreToldOnLeavingTheAccount)
{
    // Way of payment 1 and sign-up reason 1 let Aceptar pass the lookups.
    addMember(7, QStringLiteral("CUENTA"), {{"Fpago", 1.0}, {"Calta", 1.0}});
    testutil::Desk desk;
    desk.openMenu(QStringLiteral("Socios"));
    auto *browser = desk.active<core::Twndbrowers>();
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char *dc;
        QList<controls::Button> answers; // to "¿Quiere corregirla?", in turn
        int asked;
        const char *stored;
        const char *iban;
    };
    // Bank code, office and account stay the same each time; only the check digits change. 45
    // draws no question. 46 answered No is stored as typed. 46 answered Yes sends the user back,
    // who corrects it to 45.
    const Case cases[] = {
        {"45", {}, 0, "45", "ES91 2100 0418 4502 0005 1332"},
        {"46", {controls::Button::No}, 1, "46", nullptr},                             // kept as typed
        {"46", {controls::Button::Yes}, 1, "45", "ES91 2100 0418 4502 0005 1332"}, // corrected to 45
    };
    for (const Case &c : cases) {
        asker.asked.clear();
        asker.answers = c.answers;
        // Runs inside the modal member dialog that the "editar" click opens, once per case.
        testutil::Desk::onNextModal<members::Tdlgalum1>([&](members::Tdlgalum1 *d) {
            auto *ventidad = child<QLineEdit>(d, "ventidad");
            auto *vdc = child<QLineEdit>(d, "vdc");
            showPageOf(d, ventidad);
            const std::pair<const char *, const char *> parts[] = {
                {"ventidad", "2100"}, {"voficina", "0418"}, {"vdc", c.dc}, {"vccc", "0200051332"}};
            for (const auto &[name, part] : parts) {
                auto *e = child<QLineEdit>(d, name);
                e->setFocus();
                // selectAll makes the keys replace what the previous case saved.
                e->selectAll();
                QTest::keyClicks(e, QString::fromLatin1(part));
                QCoreApplication::processEvents();
                EXPECT_TRUE(asker.asked.isEmpty()) << "nothing is said while moving among the account fields";
            }
            // Tabbing out of the last account field is the exit that checks the check digits;
            // moving among the four fields says nothing.
            QTest::keyClick(child<QLineEdit>(d, "vccc"), Qt::Key_Tab); // on to the holder's name
            QCoreApplication::processEvents();
            EXPECT_EQ(asker.asked.size(), c.asked) << c.dc;
            if (c.asked)
                EXPECT_TRUE(asker.asked[0].contains(QStringLiteral("dígitos de control"))) << asker.asked[0].toStdString();
            if (!c.answers.isEmpty() && c.answers[0] == controls::Button::Yes) {
                // Yes returns the focus to the check-digit edit. 45 is typed and the account is
                // left again, which draws no second question.
                EXPECT_EQ(QApplication::focusWidget(), vdc);
                QTest::keyClicks(vdc, QStringLiteral("45"));
                QTest::keyClick(vdc, Qt::Key_Tab);
                child<QLineEdit>(d, "vccc")->setFocus();
                QTest::keyClick(child<QLineEdit>(d, "vccc"), Qt::Key_Tab);
                QCoreApplication::processEvents();
                EXPECT_EQ(asker.asked.size(), 1) << "a right account says nothing";
            }
            // For a known right account, the IBAN is compared whole. For the kept 46, only its
            // country, its length of 29 with spaces, and the typed office and digits are checked.
            const QString iban = child<QLabel>(d, "viban")->text();
            if (c.iban)
                EXPECT_EQ(iban, QString::fromLatin1(c.iban));
            else
                EXPECT_TRUE(iban.startsWith(QStringLiteral("ES")) && iban.size() == 29 && iban.contains(QStringLiteral("0418 46")))
                    << iban.toStdString();
            QTest::mouseClick(d->aceptar(), Qt::LeftButton);
            EXPECT_FALSE(d->isVisible()) << c.dc;
        });
        QTest::mouseClick(browser->findChild<QToolButton *>(QStringLiteral("editar")), Qt::LeftButton);
        // Reads the file afresh to see what Aceptar saved.
        engine::Table t(*db_, QStringLiteral("alumnos.db"));
        t.open();
        ASSERT_TRUE(t.findKey({7.0}));
        EXPECT_EQ(t.field(QStringLiteral("DC")).asString(), QString::fromLatin1(c.stored)) << c.dc;
        EXPECT_EQ(t.field(QStringLiteral("CCC")).asString(), QStringLiteral("0200051332"));
    }
}

// Typing past a field's width in the member dialog stops at the width, so what is saved
// is what the screen showed.
TEST_P(MemberDialog, EditsStopAtTheirFieldsWidth)
{
    addMember(7, QStringLiteral("ANCHO"), {{"Fpago", 1.0}, {"Calta", 1.0}});
    testutil::Desk desk;
    desk.openMenu(QStringLiteral("Socios"));
    auto *browser = desk.active<core::Twndbrowers>();
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char *edit, *field, *typed, *kept;
    };
    // CPOSTAL takes 5 characters and Nombre takes 35, so typing stops at "28001" and just after
    // the "C" of the last word.
    const Case cases[] = {
        {"vcpostal", "CPOSTAL", "28001-MADRID", "28001"},
        {"vnombre", "Nombre", "MARIA DE LOS ANGELES FERNANDEZ DE CORDOBA", "MARIA DE LOS ANGELES FERNANDEZ DE C"},
    };
    testutil::Desk::onNextModal<members::Tdlgalum1>([&](members::Tdlgalum1 *d) {
        for (const Case &c : cases) {
            auto *e = child<QLineEdit>(d, c.edit);
            ASSERT_NE(e, nullptr) << c.edit;
            showPageOf(d, e);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(c.typed));
            // The edit itself holds only what fits, and the same text is read back from the file
            // after Aceptar.
            EXPECT_EQ(e->text(), QString::fromLatin1(c.kept)) << c.edit;
        }
        QTest::mouseClick(d->aceptar(), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    });
    QTest::mouseClick(browser->findChild<QToolButton *>(QStringLiteral("editar")), Qt::LeftButton);
    engine::Table t(*db_, QStringLiteral("alumnos.db"));
    t.open();
    ASSERT_TRUE(t.findKey({7.0}));
    for (const Case &c : cases)
        EXPECT_EQ(t.field(QString::fromLatin1(c.field)).asString(), QString::fromLatin1(c.kept)) << c.field;
}

TEST_P(MemberDialog, WalkingLeavesANewMemberUnsaved)
{
    addMember(1, QStringLiteral("UNO"));
    addMember(2, QStringLiteral("DOS"));
    auto d = newMember(3);
    asker.asked.clear();
    // Moving to the first member drops the unsaved new row without asking, and member 1 is then
    // edited.
    d->inicialClick();
    EXPECT_TRUE(asker.asked.isEmpty()) << "no question";
    EXPECT_EQ(dm().alumnos->state(), engine::State::Edit);
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 1);
    d->bproximoClick();
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 2);
    d->reject();
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    // Only members 1 and 2 are in the file; the new member 3 was never written.
    EXPECT_EQ(check.recordCount(), 2);
}

// Entering a page of the member dialog, by its tab or by the keyboard, puts the focus on
// the page's list where it has one, else on its first field.
TEST_P(MemberDialog, EnteringAPageFocusesItsListOrItsFirstField)
{
    addMember(5, QStringLiteral("CINCO"), {});
    auto d = editMember(5);
    // Waits until the dialog is shown and settled, so the focus changes below can happen.
    ASSERT_TRUE(testutil::settle(d.get()));
    auto *pc1 = child<QTabWidget>(d.get(), "pc1");
    ASSERT_NE(pc1, nullptr);
    auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    // Pages 1 to 4 focus their grids, page 5 focuses the first of the schedule fields
    // camposHorario lists, and page 0 focuses vrazonsocial, its first field.
    const std::pair<int, QString> pages[] = {{1, QStringLiteral("grecibos")}, {2, QStringLiteral("gfacturas")},
                                             {3, QStringLiteral("gbonos")},   {4, QStringLiteral("gcobros")},
                                             {5, members::camposHorario().value(0)}, {0, QStringLiteral("vrazonsocial")}};
    for (const auto &[page, expected] : pages) {
        QTest::mouseClick(pc1->tabBar(), Qt::LeftButton, {}, pc1->tabBar()->tabRect(page).center());
        // The short wait lets any focus move made after the page change arrive.
        QTest::qWait(10);
        EXPECT_EQ(pc1->currentIndex(), page);
        EXPECT_EQ(focusName(), expected) << "page " << page;
    }
    // the keyboard reaches the page control on the passes page
    pc1->setCurrentIndex(3);
    child<QLineEdit>(d.get(), "vnombre")->setFocus();
    QTest::qWait(10);
    // With the passes page current, focus given to the tab bar as if by Tab passes on to gbonos.
    pc1->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::qWait(10);
    EXPECT_EQ(focusName(), QStringLiteral("gbonos"));
    d->reject();
}

TEST_P(MemberDialog, PhotoIsStoredOnlyWithTheMemberAndNamedByTheCodeSaved)
{
    const QString big = picture(QStringLiteral("grande.jpg"), {1600, 1200});
    // The chooser returns the 1600 x 1200 picture without showing a file dialog.
    members::Tdlgalum1::pictureChooser() = [big](QWidget *) { return big; };
    const QDir fotos(core::dirfotosoc);

    // loaded then cancelled: nothing in the folder, the field as it was
    addMember(5, QStringLiteral("CINCO"), {{"Photo", QStringLiteral("VIEJA.jpg")}});
    auto d = editMember(5);
    // The picture shows in the box at once and is kept in a pending temp file, not in the photo
    // folder.
    d->Cargaimagen1Click();
    EXPECT_FALSE(d->foto1()->picture().isNull());
    EXPECT_FALSE(fotos.exists(QStringLiteral("V_5_1.jpg")));
    const QString temp = d->pendingPhoto();
    d->reject();
    EXPECT_FALSE(fotos.exists(QStringLiteral("V_5_1.jpg")));
    // Cancelling deletes the pending file and leaves Photo as VIEJA.jpg.
    EXPECT_FALSE(QFile::exists(temp)) << "the temporary picture goes";
    dm().alumnos->findKey({5.0});
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Photo")).asString(), QStringLiteral("VIEJA.jpg"));

    // a new member whose code changes after loading: the file takes the code saved
    d = newMember(27);
    d->Cargaimagen1Click();
    // The code changes after loading and before saving, so the file must take the code that is
    // saved, 28, as V_28_1.jpg.
    dm().alumnos->field(QStringLiteral("Codigo")).setValue(28.0);
    d->accept();
    ASSERT_FALSE(d->isVisible());
    EXPECT_FALSE(fotos.exists(QStringLiteral("V_27_1.jpg")));
    ASSERT_TRUE(fotos.exists(QStringLiteral("V_28_1.jpg")));
    // Stored scaled down from 1600 x 1200 to 380 x 285, keeping the same 4:3 shape.
    EXPECT_EQ(QImage(fotos.filePath(QStringLiteral("V_28_1.jpg"))).size(), QSize(380, 285));
    dm().alumnos->findKey({28.0});
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Photo")).asString(), QStringLiteral("V_28_1.jpg"));
}

// A file that is no whole picture is not taken as the member's photo: a picture file cut
// short, a named pipe (which would keep the program waiting for a writer), a folder. The
// person is told and the old photo stays, in the box and in the record.
TEST_P(MemberDialog, AFileThatIsNoWholePictureIsRefusedAndTheOldPhotoStays)
{
    // The old photo, 300 x 200, is what must survive each refused file.
    QImage old(300, 200, QImage::Format_RGB32);
    old.fill(Qt::red);
    old.save(QDir(core::dirfotosoc).filePath(QStringLiteral("V_5_1.jpg")), "JPG");
    addMember(5, QStringLiteral("CINCO"), {{"Photo", QStringLiteral("V_5_1.jpg")}});
    QImage pic(640, 480, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    const QString bmp = QDir(home()).filePath(QStringLiteral("cortada.bmp"));
    ASSERT_TRUE(pic.save(bmp, "BMP"));
    // Cut to a third of its length, so the header is present but the pixels are not whole.
    QFile::resize(bmp, QFileInfo(bmp).size() / 3);
    // A named pipe with a .jpg name; a reader opening it would wait for a writer.
    testutil::Fifo pipe(QDir(home()).filePath(QStringLiteral("tuberia.jpg")));
    ASSERT_TRUE(pipe.made());
    const QString folder = QDir(home()).filePath(QStringLiteral("carpeta.jpg"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // Each chosen path is loaded through the babrir button on a fresh dialog.
    for (const QString &chosen : {bmp, pipe.path(), folder}) {
        SCOPED_TRACE(chosen.toStdString());
        asker.told.clear();
        members::Tdlgalum1::pictureChooser() = [chosen](QWidget *) { return chosen; };
        auto d = editMember(5);
        ASSERT_EQ(d->foto1()->picture().size(), QSize(300, 200));
        // returnsAtOnce fails if the click does not return promptly, as a blocking read of the
        // pipe would.
        EXPECT_TRUE(pipe.returnsAtOnce([&] { child<QPushButton>(d.get(), "babrir")->click(); }))
            << "the loader waited on the file";
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Error al cargar foto")});
        EXPECT_EQ(d->foto1()->picture().size(), QSize(300, 200)) << "the old photo is still shown";
        // Nothing is pending, so accepting writes neither a new file nor a new Photo name.
        EXPECT_TRUE(d->pendingPhoto().isEmpty());
        EXPECT_EQ(dm().alumnos->field(QStringLiteral("Photo")).asString(), QStringLiteral("V_5_1.jpg"));
        d->accept();
        ASSERT_TRUE(dm().alumnos->findKey({5.0}));
        EXPECT_EQ(dm().alumnos->field(QStringLiteral("Photo")).asString(), QStringLiteral("V_5_1.jpg"));
        EXPECT_EQ(QImage(QDir(core::dirfotosoc).filePath(QStringLiteral("V_5_1.jpg"))).size(), QSize(300, 200));
    }
}

TEST_P(MemberDialog, StoredPhotoIsFoundWhateverItsCaseOrStandsInWhenMissing)
{
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Saved with an upper-case extension, while the record names it in lower case.
    img.save(QDir(core::dirfotosoc).filePath(QStringLiteral("V_27_1.JPG")), "JPG");
    addMember(27, QStringLiteral("VEINTISIETE"), {{"Photo", QStringLiteral("V_27_1.jpg")}});
    addMember(28, QStringLiteral("SIN FOTO"), {{"Photo", QStringLiteral("V_28_1.jpg")}});
    // Member 28's file does not exist, and member 29's name climbs out of the photo folder; both
    // show the 10 x 10 default.
    addMember(29, QStringLiteral("FUERA"), {{"Photo", QStringLiteral("../V_27_1.JPG")}});
    auto d = editMember(27);
    EXPECT_EQ(d->foto1()->picture().size(), QSize(300, 200));
    d->reject();
    for (double code : {28.0, 29.0}) {
        d = editMember(code);
        EXPECT_EQ(d->foto1()->picture().size(), QSize(10, 10)) << "sinimg.jpg for member " << code;
        d->reject();
    }
}

TEST_P(MemberDialog, ObtenerImagenStartsTheImageUtilityBesideTheProgram)
{
    addMember(5, QStringLiteral("CINCO"), {});
    auto d = editMember(5);
    // the test program's folder holds no image utility: the message names it and where it was looked for
    child<QPushButton>(d.get(), "ScanBtn")->click();
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("No se encuentra el programa \"kestrova-imagenes\"")))
        << asker.told[0].toStdString();
    EXPECT_TRUE(asker.told[0].contains(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
    d->reject();
}

// A member's photo box reads only files of data: a named pipe or a folder under a photo's
// name is no picture, at once, and the box is left empty.
TEST(FotoBoxRule, ReadsOnlyAFileOfData)
{
    // There is no fixture here, so the GUI application is made before any widget.
    testutil::ensureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testutil::Fifo pipe(dir.filePath(QStringLiteral("V_1_1.jpg")));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("V_2_1.jpg")));
    QImage pic(30, 20, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(dir.filePath(QStringLiteral("V_3_1.jpg"))));
    const struct {
        const char *file;
        bool read;
    } cases[] = {{"V_1_1.jpg", false}, {"V_2_1.jpg", false}, {"V_3_1.jpg", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        members::FotoBox box(QStringLiteral("foto"));
        // The box starts with a picture, so a refused file can be seen to empty it.
        box.setPicture(pic);
        // Starts as the opposite of the expected result, so a load that never ran also fails.
        bool read = !c.read;
        EXPECT_TRUE(pipe.returnsAtOnce([&] { read = box.loadFile(dir.filePath(QString::fromLatin1(c.file))); }))
            << "the box waited on the pipe";
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(box.picture().isNull(), !c.read);
    }
}

TEST(FotoBoxRule, FitsTheSmallerRatioLessOne)
{
    // The smaller ratio of first size over second, as a percentage less one. 143 / 285 is about
    // 0.502, so 50 less one gives 49. 143 / 100 gives 143, less one gives 142. A zero size gives
    // 100.
    EXPECT_EQ(members::FotoBox::fitZoom({200, 143}, {380, 285}), 49);
    EXPECT_EQ(members::FotoBox::fitZoom({200, 143}, {100, 100}), 142);
    EXPECT_EQ(members::FotoBox::fitZoom({200, 143}, {0, 0}), 100);
}

KESTROVA_ENGINES(MemberDialog);

} // namespace
