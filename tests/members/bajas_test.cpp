// Former members: bringing one back, the browser's new code and letter tabs, the dialog's check.

#include "members_fixture.h"
#include "members/forms/bajasbrw.h"
#include "members/forms/lettertabs.h"
#include "members/memberrules.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

// Checks the former-members browser against the member tables. Restoring a former member copies
// his fields back into alumnos.db and removes him from bajas. Restoring onto a code a member
// already holds writes nothing and tells the code. A restore stopped by another connection's edit
// leaves no member behind. The new-record dialog proposes 31 when the highest member is 30 and the
// former members are 5 and 6. Each test seeds rows through dm(), opens the window with browser(),
// queues answers in asker before calling a click handler, and then reads the result through a
// fresh engine::Table on db_, so the checks do not rely on the data module's cursors.
class FormerMembers : public memberstest::MembersFixture {
protected:
    // Opens the browser and returns the widget of the first MDI subwindow, so the area must hold
    // no other window yet; qobject_cast gives nullptr if that widget is not a Tbrwbajas, which
    // each test asserts against.
    members::Tbrwbajas *browser()
    {
        core::abrirventana(QStringLiteral("Tbrwbajas"), false);
        return qobject_cast<members::Tbrwbajas *>(area()->subWindowList().first()->widget());
    }
};

TEST_P(FormerMembers, DeleteThenRestoreKeepsEveryField)
{
    // Each of these twelve text fields gets a value built from its own name, the first four
    // letters upper-cased plus 9, so Nombre becomes NOMB9 and TELEFONO1 becomes TELE9; a value
    // restored into the wrong column shows up as a mismatch named by the field.
    const char *const fields[] = {"Nombre", "Razonsocial", "DOMICILIO", "POBLACION", "CPOSTAL", "PROVINCIA",
                                  "TELEFONO", "TELEFONO1", "Telefono2", "FAX", "CIF", "EMAIL"};
    engine::Table &al = *dm().alumnos;
    al.append();
    al.field(QStringLiteral("Codigo")).setValue(15.0);
    for (const char *f : fields)
        al.field(QString::fromLatin1(f)).setValue(QString::fromLatin1(f).left(4).toUpper() + QStringLiteral("9"));
    // Acti1 is given a value here, but after the delete and restore it must come back empty, while
    // the twelve fields above survive.
    al.field(QStringLiteral("Acti1")).setValue(QStringLiteral("AER"));
    al.post();
    // An empty string from borrarSocio means the delete succeeded; the findKey on bajas below
    // shows that the row is there afterwards.
    ASSERT_EQ(members::borrarSocio(dm(), true), QString());
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(dm().bajas->findKey({15.0}));
    // One Yes for the single question pasarClick asks; asker.asked keeps the question text, so its
    // wording is checked as well.
    asker.answers = {controls::Button::Yes};
    w->pasarClick();
    EXPECT_EQ(asker.asked.value(0), QStringLiteral("¿Pasar socio de baja a socios activos?"));
    // A separate Table on the same database reads what was written to storage, not what
    // dm().alumnos still holds in memory.
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    ASSERT_TRUE(check.findKey({15.0}));
    for (const char *f : fields)
        EXPECT_EQ(check.field(QString::fromLatin1(f)).asString(), QString::fromLatin1(f).left(4).toUpper() + "9") << f;
    EXPECT_EQ(check.field(QStringLiteral("Activo")).asString(), QStringLiteral("S"));
    EXPECT_TRUE(check.field(QStringLiteral("Acti1")).asString().isEmpty());
    EXPECT_TRUE(dm().bajas->isEmpty());
}

TEST_P(FormerMembers, RestoringOntoATakenCodeChangesNothingAndSaysWhy)
{
    // Code 15 is both the former member ANTIGUO and the active member NUEVO, so any restore of 15
    // collides.
    addRow(dm().bajas, {{"Codigo", 15.0}, {"Nombre", QStringLiteral("ANTIGUO")}});
    addMember(15, QStringLiteral("NUEVO"));
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    // A No stops the restore at the question, so nothing may be told.
    asker.answers = {controls::Button::No};
    w->pasarClick();
    EXPECT_TRUE(asker.told.isEmpty()) << "No: nothing";
    // With Yes the collision is told exactly once, and the message carries the code; both tables
    // must stay as they were.
    asker.answers = {controls::Button::Yes};
    w->pasarClick();
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("15")));
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    ASSERT_TRUE(check.findKey({15.0}));
    EXPECT_EQ(check.field(QStringLiteral("Nombre")).asString(), QStringLiteral("NUEVO"));
    engine::Table bajas(*db_, QStringLiteral("bajas.DB"));
    bajas.open();
    EXPECT_TRUE(bajas.findKey({15.0}));
    // After the refusal the data module's member table must be back in Browse, not left in the
    // middle of an append or an edit.
    EXPECT_EQ(dm().alumnos->state(), engine::State::Browse);
}

TEST_P(FormerMembers, ARestoreThatCannotFinishWritesNoMember)
{
    addRow(dm().bajas, {{"Codigo", 15.0}, {"Nombre", QStringLiteral("ANTIGUO")}});
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    // another workstation is editing the former member: he cannot leave the table
    auto other = connect();
    engine::Table held(*other, QStringLiteral("bajas.DB"));
    held.open();
    ASSERT_TRUE(held.findKey({15.0}));
    held.edit();
    // The browser's own cursor is put on 15, so pasarClick acts on the very row the other
    // connection holds in edit.
    ASSERT_TRUE(dm().bajas->findKey({15.0}));
    asker.answers = {controls::Button::Yes};
    w->pasarClick();
    EXPECT_EQ(asker.told.size(), 1) << "the reason is told";
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    EXPECT_FALSE(check.findKey({15.0})) << "the member appended before the failure is gone";
    engine::Table bajas(*db_, QStringLiteral("bajas.DB"));
    bajas.open();
    EXPECT_TRUE(bajas.findKey({15.0}));
    // Releases the other connection's edit so that the row is not left held.
    held.cancel();
}

TEST_P(FormerMembers, NewCodeFollowsTheMemberRuleAndTabsHaveNoDigraphs)
{
    // The highest former code plus one would give 7, while the highest member code plus one gives
    // 31; the test expects the second.
    addMember(30, QStringLiteral("SOCIO"));
    addRow(dm().bajas, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("CHAVEZ")}});
    addRow(dm().bajas, {{"Codigo", 6.0}, {"Nombre", QStringLiteral("CABRERA")}});
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    // Both former members start with C, CHAVEZ and CABRERA. Selecting the C tab by its index in
    // letters(false) must show both, so CH is not split off into a tab of its own.
    EXPECT_EQ(w->tabs()->count(), 27);
    w->tabs()->setCurrentIndex(members::LetterTabs::letters(false).indexOf(QStringLiteral("C")));
    EXPECT_EQ(dm().bajas->recordCount(), 2);
    double proposed = 0;
    // nuevoClick runs a modal dialog and blocks in its event loop, so these checks run from a
    // zero-delay timer that fires inside that loop: they read the proposed code, clear it to 0 and
    // expect checkKey to refuse it.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<core::TWndDatos *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        proposed = dm().bajas->field(QStringLiteral("Codigo")).asFloat();
        dm().bajas->field(QStringLiteral("Codigo")).setValue(0.0);
        EXPECT_FALSE(d->checkKey());
        // Rejecting closes the dialog so that nuevoClick returns.
        d->reject();
    });
    w->nuevoClick();
    EXPECT_EQ(proposed, 31) << "not 7: a restored former member must not take a member's code";
    // The refusal of code 0 by checkKey reaches the person through asker with this text.
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Referencia no válida"));
}

KESTROVA_ENGINES(FormerMembers);

} // namespace
