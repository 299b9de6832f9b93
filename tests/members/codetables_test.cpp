// The member code tables: member types, profession types, sign-up and withdrawal reasons,
// their browsers as pickers of the member dialog, new codes and the dialog's checks.

#include "members_fixture.h"
#include "core/forms/browse.h"
#include "core/mainwindow/screens.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/codetables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace {

// Runs the same checks on the browser screen and data dialog of every entry in
// members::codeTables(), then checks that the member dialog picks a profession type through such a
// browser. The helper table() turns an entry's dataset name into the engine::Table held by the
// data module, and each test seeds that table with addRow before it opens any window. Each modal
// dialog is driven from a zero-delay QTimer callback, queued just before the click that opens it,
// because that click does not return until the dialog closes. asker.told collects the messages
// shown along the way.
class CodeTables : public memberstest::MembersFixture {
protected:
    engine::Table *table(const members::CodeTable &t)
    {
        // qobject_cast yields null if the named dataset is not an engine::Table.
        return qobject_cast<engine::Table *>(dm().dataset(QString::fromLatin1(t.dataset)));
    }
};

TEST_P(CodeTables, EachTableProposesTheNextCodeAndChecksItsDialog)
{
    // Every table is seeded with codes 4 and 9, so the code expected for a new row is 9 + 1 = 10,
    // whatever the table.
    for (const members::CodeTable &t : members::codeTables()) {
        // SCOPED_TRACE labels every failure inside this iteration with the browse class.
        SCOPED_TRACE(t.browseClass);
        ASSERT_TRUE(core::Screens::instance().has(QString::fromLatin1(t.browseClass)));
        engine::Table *tab = table(t);
        addRow(tab, {{"Codigo", 4.0}, {"Nombre", QStringLiteral("AAA")}});
        addRow(tab, {{"Codigo", 9.0}, {"Nombre", QStringLiteral("BBB")}});
        // With false, abrirventana opens the browser as a plain sub-window, which becomes the
        // active one cast below. The contact test passes true to get a modal picker instead.
        core::abrirventana(QString::fromLatin1(t.browseClass), false);
        auto *w = qobject_cast<core::Twndbrowers *>(area()->activeSubWindow()->widget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(t.caption));
        w->indice()->setCurrentIndex(1); // name order: the new code is still the highest + 1
        w->indiceClick();
        double proposed = 0;
        QString typed;
        // Queued before nuevoClick, this runs once the new-record dialog is modal. It reads the
        // proposed code, types in lower case to show that the name field upper-cases it, then
        // zeroes the code so that checkKey must fail.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<core::TWndDatos *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            proposed = tab->field(QStringLiteral("Codigo")).asFloat();
            auto *vnombre = d->findChild<QLineEdit *>(QStringLiteral("vnombre"));
            vnombre->setFocus();
            QTest::keyClicks(vnombre, QStringLiteral("nuevo"));
            typed = tab->field(QStringLiteral("Nombre")).asString();
            // Zero is taken as an invalid code, so checkKey refuses it and shows "Código no
            // válido", which is checked after the dialog closes.
            tab->field(QStringLiteral("Codigo")).setValue(0.0);
            EXPECT_FALSE(d->checkKey());
            d->reject();
        });
        w->nuevoClick();
        EXPECT_EQ(proposed, 10);
        EXPECT_EQ(typed, QStringLiteral("NUEVO"));
        // Only the first message is compared. told is cleared so the next table starts with no
        // messages.
        EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido"));
        asker.told.clear();
        // Closing the browsers makes sure the next iteration's activeSubWindow is that table's
        // browser.
        area()->closeAllSubWindows();
    }
}

TEST_P(CodeTables, MemberDialogPicksThroughThem)
{
    addRow(dm().tipoprof, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("ABOGADO")}});
    addRow(dm().tipoprof, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("MATRONA")}});
    addRow(dm().tipoprof, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("MECANICO")}});
    addMember(1, QStringLiteral("UNO"));
    // The member row is put into edit state so the dialog's pick can write the chosen type into
    // it.
    dm().alumnos->first();
    dm().alumnos->edit();
    members::Tdlgalum1 d;
    d.show();
    // selporcodigo is cleared before the picker opens. The test expects the text "MAT" to land on
    // MATRONA, code 2, rather than on a code.
    core::selporcodigo = false;
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->claveChange(QStringLiteral("MAT"));
        picker->DBGrid1DblClick();
    });
    // pick does not return while the profession-type picker is modal. The double-click puts the
    // chosen code into seltipoprof and into the member's Tipopro and Profesion fields.
    d.pick(d.findChild<QLineEdit *>(QStringLiteral("vtipopro")));
    EXPECT_EQ(core::seltipoprof, 2);
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Tipopro")).asFloat(), 2);
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Profesion")).asString(), QStringLiteral("MATRONA"));
    d.reject();
}

KESTROVA_ENGINES(CodeTables);

} // namespace
