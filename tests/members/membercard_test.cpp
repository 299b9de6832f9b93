// The member browser's printed member card and its access-card file.

#include "members_fixture.h"
#include "members/forms/alum1brw.h"
#include "reports/layouts/storedlayouts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace {

// browser() opens Tbrwalum1 and takes the widget of the MDI area's first sub-window. qobject_cast
// returns null if that widget is not the member browser, and every test asserts against that.
class MemberCard : public memberstest::MembersFixture {
protected:
    members::Tbrwalum1 *browser()
    {
        core::abrirventana(QStringLiteral("Tbrwalum1"), false);
        return qobject_cast<members::Tbrwalum1 *>(area()->subWindowList().first()->widget());
    }
};

// The browser is switched to index 1 and the cursor is moved to member 2. Printing must use that
// member only, then restore the INOMBRE index with no range and the cursor on the first record.
TEST_P(MemberCard, PrintsTheCurrentMemberWhateverTheOrder)
{
    reports::installDefaultLayouts(home());
    addMember(1, QStringLiteral("PEREZ RUIZ"), {{"Activo", QStringLiteral("S")}});
    addMember(2, QStringLiteral("GOMEZ DIAZ"), {{"Activo", QStringLiteral("S")}});
    addMember(3, QStringLiteral("ALONSO PAZ"));
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 2.0));
    w->imprimirClick();
    // On failure, the collected messages are joined with '|' so the reason is visible.
    ASSERT_EQ(outputs.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    const QString text = reporttest::documentText(outputs.first().doc, home()).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("GOMEZ DIAZ"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PEREZ"))) << "only the current member";
    EXPECT_FALSE(dm().alumnos->hasRange());
    EXPECT_EQ(dm().alumnos->indexName(), QStringLiteral("INOMBRE"));
    EXPECT_EQ(dm().alumnos->recNo(), 0) << "back on the first member";
}

TEST_P(MemberCard, CardFileGoesToTheProgramFolder)
{
    // The card file must hold the active member's pin, ending in CR LF, in the program folder
    // returned by home().
    addMember(1, QStringLiteral("PEREZ"), {{"Activo", QStringLiteral("S")}, {"Pin", QStringLiteral("1234")}});
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    w->tarjetaClick();
    QFile f(QDir(home()).filePath(QStringLiteral("TARJETAS.TXT")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1234\r\n"));
    EXPECT_EQ(asker.told.value(0), QStringLiteral(" Fichero generado "));
}

// Member 1 is the highest member, but a pass row still names code 12. So the proposal must be 13,
// not 2.
TEST_P(MemberCard, NewMemberNeverTakesTheCodeOfOneWhosePassesRemain)
{
    addMember(1, QStringLiteral("PEREZ"));
    // member 12 was deleted without passing to the former members; his pass stays
    engine::Table bonos(*db_, QStringLiteral("lalubonos.db"));
    bonos.open();
    bonos.append();
    bonos.field(QStringLiteral("Codigo")).setValue(12.0);
    bonos.post();
    auto *w = browser();
    ASSERT_NE(w, nullptr);
    double propuesto = 0;
    // The timer reads the proposed code while the new-member dialog is modal. It then rejects the
    // dialog, with Yes queued for the cancel-edit question.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        propuesto = dm().alumnos->field(QStringLiteral("Codigo")).asFloat();
        asker.answers = {controls::Button::Yes}; // "¿ Cancelar edición ?"
        d->reject();
    });
    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("nuevo")), Qt::LeftButton);
    EXPECT_EQ(propuesto, 13);
}

KESTROVA_ENGINES(MemberCard);

} // namespace
