// Activity groups: the photo pager's pages, the picture the printed list takes for a
// member, deleting a group with its list, the code of a new group, the entries of a new
// group that is cancelled, and the list-entry checks.

#include "members_fixture.h"
#include "core/forms/dialog.h"
#include "engine/table.h"
#include "members/forms/groups.h"
#include "members/grouprules.h"
#include "pipe_guard.h"
#include "reports/layouts/storedlayouts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

namespace {

// PaginadorFotos(total, start) moves ten at a time. With 23 members, three next calls show 10, 10
// and then 3 from index 20. A fourth next returns false and changes nothing. Previous goes back
// ten at a time, and at index 0 it still returns true while staying on the first page.
TEST(PhotoPager, PagesTenAtATimeAndBack)
{
    struct Step {
        char move; // 'n' next, 'p' previous
        bool changes;
        int first, shown;
    };
    const Step steps[] = {
        {'n', true, 0, 10}, {'n', true, 10, 10}, {'n', true, 20, 3}, {'n', false, 20, 3}, // nothing left
        {'p', true, 10, 10},                                                                // members 11 to 20
        {'p', true, 0, 10},  {'p', true, 0, 10},                                            // stops at the first
    };
    // The pager shows nothing until the first siguiente, which brings up the first page.
    members::PaginadorFotos pager(23, 0);
    for (const Step &s : steps) {
        EXPECT_EQ(s.move == 'n' ? pager.siguiente() : pager.anterior(), s.changes);
        EXPECT_EQ(pager.primero(), s.first);
        EXPECT_EQ(pager.mostrados(), s.shown);
    }
    // Starting at index 2 of 5, the first page shows the remaining 3 members.
    members::PaginadorFotos fromThird(5, 2);
    EXPECT_TRUE(fromThird.siguiente());
    EXPECT_EQ(fromThird.primero(), 2);
    EXPECT_EQ(fromThird.mostrados(), 3);
    members::PaginadorFotos none(0, 0);
    EXPECT_FALSE(none.siguiente());
    // With no members there is no first index, so primero() returns -1.
    EXPECT_EQ(none.primero(), -1);
}

TEST(GroupList, PhotoHookFallsBackToNoPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("V_1_1.jpg"))));
    QFile bad(dir.filePath(QStringLiteral("V_2_1.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no es una imagen");
    bad.close();
    // sinimg.jpg is never written in this test, so the fallback path is expected whether or not
    // that file exists.
    const QString sinimg = QDir(dir.path()).filePath(QStringLiteral("sinimg.jpg"));
    const struct {
        const char *photo;
        QString expected;
    } cases[] = {
        {"", sinimg},
        {"V_9_1.jpg", sinimg},        // missing
        {"V_2_1.jpg", sinimg},        // not a picture
        {"../V_1_1.jpg", sinimg},     // a folder part is not followed
        {"V_1_1.jpg", dir.filePath(QStringLiteral("V_1_1.jpg"))},
    };
    // Only V_1_1.jpg is a readable picture directly in the folder. An empty name, an absent file,
    // bytes that are not a picture, and a name with a folder part all give the fallback path.
    for (const auto &c : cases)
        EXPECT_EQ(members::fotoListado(dir.path(), QString::fromLatin1(c.photo)), c.expected) << c.photo;
}

// A stand-in that is a named pipe or a folder is never handed to the list's picture reader.
TEST(GroupList, AStandInThatIsNoFileIsNeverRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testutil::Fifo pipe(dir.filePath(QStringLiteral("sinimg.jpg")));
    ASSERT_TRUE(pipe.made());
    testutil::Fifo photo(dir.filePath(QStringLiteral("V_1_1.jpg")));
    ASSERT_TRUE(photo.made());
    // The empty name and the absent V_9_1.jpg fall back to the pipe at sinimg.jpg, and V_1_1.jpg
    // is itself a pipe. Each case must give an empty path without blocking.
    for (const char *name : {"", "V_1_1.jpg", "V_9_1.jpg"}) {
        SCOPED_TRACE(name);
        QString file;
        QImage shown;
        EXPECT_TRUE(pipe.returnsAtOnce([&] {
            file = members::fotoListado(dir.path(), QString::fromLatin1(name));
            // This mirrors a caller that builds the picture only from a non-empty path.
            shown = file.isEmpty() ? QImage() : QImage(file);
        })) << "the list waited on the pipe";
        EXPECT_TRUE(file.isEmpty());
        EXPECT_TRUE(shown.isNull());
    }
}

// Rows are written through the dm() tables. entryGroups reads through a separate table, so it
// shows what is stored.
class Groups : public memberstest::MembersFixture {
protected:
    void addGroup(double code, const QString &name) { addRow(dm().grupos, {{"Codigo", code}, {"Nombre", name}}); }
    void addEntry(double group, double member, const QString &name, const QString &photo = QString())
    {
        addRow(dm().lgrupos, {{"Codigo", group}, {"Alumno", member}, {"Nombre", name}, {"Photo", photo}});
    }
    // Group code of every member-list row, in table order.
    QList<double> entryGroups()
    {
        QList<double> out;
        engine::Table t(*db_, QStringLiteral("lgrupos.DB"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Codigo")).asFloat();
        return out;
    }
};

TEST_P(Groups, DeletingAGroupTakesItsList)
{
    addGroup(1, QStringLiteral("PILATES"));
    addGroup(2, QStringLiteral("YOGA"));
    // Group 3 has no list entries, so its deletion takes nothing else with it.
    addGroup(3, QStringLiteral("VACIO"));
    addEntry(1, 10, QStringLiteral("ANA"));
    addEntry(2, 11, QStringLiteral("LUIS"));
    addEntry(1, 12, QStringLiteral("EVA"));
    auto *w = openWindow<members::Tbrwgrupos>(QStringLiteral("Tbrwgrupos"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(dm().grupos->findKey({1.0}));
    // The prepared Yes confirms the deletion. Group 1 goes together with both of its entries, ANA
    // and EVA, which leaves group 2's entry.
    asker.answers = {controls::Button::Yes};
    w->borrarClick();
    EXPECT_FALSE(dm().grupos->findKey({1.0}));
    EXPECT_EQ(entryGroups(), (QList<double>{2}));
    ASSERT_TRUE(dm().grupos->findKey({3.0}));
    asker.answers = {controls::Button::Yes};
    w->borrarClick();
    EXPECT_FALSE(dm().grupos->findKey({3.0})) << "a group without members goes at once";
    ASSERT_TRUE(dm().grupos->findKey({2.0}));
    // No keeps both group 2 and its entry.
    asker.answers = {controls::Button::No};
    w->borrarClick();
    EXPECT_TRUE(dm().grupos->findKey({2.0}));
    EXPECT_EQ(entryGroups(), (QList<double>{2}));
}

TEST_P(Groups, NewGroupCodeIsAboveEveryCodeMembersName)
{
    addGroup(3, QStringLiteral("PILATES"));
    addMember(1, QStringLiteral("ANA"), {{"Grupo2", 7.0}});
    // The proposal is one above the highest code found: group 3 and member ANA's Grupo2 value of 7
    // give 8.
    EXPECT_EQ(members::proponerCodigoGrupo(*db_), 8);
    // An entry for group 9, which has no group row, raises the proposal to 10.
    addEntry(9, 1, QStringLiteral("ANA"));
    EXPECT_EQ(members::proponerCodigoGrupo(*db_), 10) << "a list left by a deleted group counts too";
}

TEST_P(Groups, CancelledNewGroupLeavesNoEntries)
{
    addMember(5, QStringLiteral("ANA"), {{"Photo", QStringLiteral("V_5_1.jpg")}});
    addGroup(1, QStringLiteral("PILATES"));
    addEntry(1, 5, QStringLiteral("ANA"));
    auto *w = openWindow<members::Tbrwgrupos>(QStringLiteral("Tbrwgrupos"));
    ASSERT_NE(w, nullptr);
    // The first pass cancels the new group and the second keeps it. Both passes must propose code
    // 2, so the cancelled group leaves nothing that counts.
    for (const bool keep : {false, true}) {
        double proposed = 0;
        onNextDialog([&](QDialog *d) {
            auto *g = qobject_cast<members::Tdlggrupos *>(d);
            ASSERT_NE(g, nullptr);
            proposed = dm().grupos->field(QStringLiteral("Codigo")).asFloat();
            dm().grupos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVO"));
            // The entry dialog that anadirClick opens picks member 5. checkLookup must accept it
            // before the entry is confirmed.
            onNextDialog([&](QDialog *e) {
                dm().lgrupos->field(QStringLiteral("Alumno")).setValue(5.0);
                auto *entry = qobject_cast<core::TWndDatos *>(e);
                EXPECT_TRUE(entry->checkLookup(e->findChild<QLineEdit *>(QStringLiteral("vcodigo"))));
                e->accept();
            });
            g->anadirClick();
            // This answer is ready for any confirmation raised while the group dialog closes.
            asker.answers = {controls::Button::Yes};
            if (keep)
                d->accept();
            else
                d->reject();
        });
        w->nuevoClick();
        EXPECT_EQ(proposed, 2);
        if (!keep)
            EXPECT_EQ(entryGroups(), (QList<double>{1})) << "the entry went with the group";
    }
    EXPECT_EQ(entryGroups(), (QList<double>{1, 2}));
    engine::Table t(*db_, QStringLiteral("lgrupos.DB"));
    t.open();
    t.last();
    // The kept entry holds member 5's name and photograph, copied from the member when the entry
    // was made.
    EXPECT_EQ(t.field(QStringLiteral("Nombre")).asString(), QStringLiteral("ANA"));
    EXPECT_EQ(t.field(QStringLiteral("Photo")).asString(), QStringLiteral("V_5_1.jpg"));
}

TEST_P(Groups, ListEntryTakesNoMemberOrOneThatExists)
{
    addMember(5, QStringLiteral("ANA"));
    addGroup(1, QStringLiteral("PILATES"));
    ASSERT_TRUE(dm().grupos->findKey({1.0}));
    dm().lgrupos->append();
    members::Tdlggrupos1 d;
    d.show();
    auto *vcodigo = d.findChild<QLineEdit *>(QStringLiteral("vcodigo"));
    ASSERT_NE(vcodigo, nullptr);
    const struct {
        double member;
        bool ok;
        const char *message;
    } cases[] = {{0, true, ""}, {6, false, "Socio no válido"}, {5, true, ""}};
    for (const auto &c : cases) {
        asker.told.clear();
        dm().lgrupos->field(QStringLiteral("Alumno")).setValue(c.member);
        EXPECT_EQ(d.checkLookup(vcodigo), c.ok) << c.member;
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message)) << c.member;
    }
    // After the last case, the entry's name is filled in from member 5.
    EXPECT_EQ(dm().lgrupos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("ANA"));
    d.reject();
}

TEST_P(Groups, PrintedListShowsEachMembersPhotoOrNoPicture)
{
    QDir().mkpath(core::dirfotosoc);
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QDir(core::dirfotosoc).filePath(QStringLiteral("V_1_1.jpg"))));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The blue file is ANA's own photograph and the red one is the fallback.
    ASSERT_TRUE(red.save(QDir(core::dirfotosoc).filePath(QStringLiteral("sinimg.jpg"))));
    ASSERT_TRUE(reports::installDefaultLayouts(home()).contains(QStringLiteral("grupos.qr2")));
    addGroup(1, QStringLiteral("PILATES"));
    addGroup(2, QStringLiteral("YOGA"));
    addEntry(1, 1, QStringLiteral("ANA"), QStringLiteral("V_1_1.jpg"));
    addEntry(1, 2, QStringLiteral("LUIS"));
    // Group 1 lists ANA with a photograph, LUIS with none, and EVA whose file is absent. Group 2's
    // entry must not be printed.
    addEntry(1, 3, QStringLiteral("EVA"), QStringLiteral("V_3_1.jpg"));
    addEntry(2, 4, QStringLiteral("OTRO"));
    auto *w = openWindow<members::Tbrwgrupos>(QStringLiteral("Tbrwgrupos"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(dm().grupos->findKey({1.0}));
    w->imprimirClick();
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.value(0).toStdString();
    ASSERT_EQ(outputs.size(), 1);
    QList<QRgb> colours;
    for (const reports::PageItem &it : outputs[0].doc.pages.value(0).items)
        if (it.kind == reports::PageItem::Kind::Image && !it.image.isNull())
            colours << it.image.pixel(4, 4);
    ASSERT_EQ(colours.size(), 3) << "one picture per member of the group";
    EXPECT_LT(qRed(colours[0]), 60);
    EXPECT_GT(qBlue(colours[0]), 200);
    for (int i : {1, 2}) {
        EXPECT_GT(qRed(colours[i]), 200) << i;
        EXPECT_LT(qBlue(colours[i]), 60) << i;
    }
    // Printing narrows the group table to one group, and that range must be lifted again with the
    // cursor back on group 1.
    EXPECT_FALSE(dm().grupos->hasRange()) << "the range is lifted after printing";
    EXPECT_EQ(dm().grupos->field(QStringLiteral("Codigo")).asFloat(), 1);
}

TEST_P(Groups, PagerShowsTheGroupsMembers)
{
    addGroup(1, QStringLiteral("PILATES"));
    for (int i = 1; i <= 12; ++i)
        addEntry(1, i, QStringLiteral("SOCIO %1").arg(i));
    // The entry in group 2 must never appear among group 1's slots.
    addEntry(2, 99, QStringLiteral("OTRO"));
    ASSERT_TRUE(dm().grupos->findKey({1.0}));
    dm().lgrupos->first();
    members::Tdelgrumen d;
    auto label = [&](int slot) { return d.findChild<QLabel *>(QStringLiteral("ll%1").arg(slot))->text(); };
    EXPECT_EQ(label(1), QStringLiteral("SOCIO 1"));
    EXPECT_EQ(label(10), QStringLiteral("SOCIO 10"));
    // The next page shows members 11 and 12 in slots 1 and 2 and clears slots 3 to 10. arribaClick
    // then returns to the first page.
    d.abajoClick();
    EXPECT_EQ(label(1), QStringLiteral("SOCIO 11"));
    EXPECT_EQ(label(2), QStringLiteral("SOCIO 12"));
    EXPECT_TRUE(label(3).isEmpty()) << "slots left over are cleared";
    d.arribaClick();
    EXPECT_EQ(label(1), QStringLiteral("SOCIO 1"));
    EXPECT_TRUE(asker.told.isEmpty());
}

KESTROVA_ENGINES(Groups);

} // namespace
