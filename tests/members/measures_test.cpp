// Weights and measures: the measure names (their one record made when missing), the
// dialog showing only the named measures, the member checks and photo, the letter tabs.

#include "fitness_fixture.h"
#include "controls/dbedit.h"
#include "core/mainwindow/screens.h"
#include "members/fitness.h"
#include "members/forms/fotobox.h"
#include "members/forms/lettertabs.h"
#include "members/forms/measures.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// Fixture helpers: one defines measure captions, one counts stored measure-name records, one
// drives the browser's new-row dialog, and one types a member code into that dialog.
class Measures : public memberstest::FitnessFixture {
protected:
    // Each pair writes caption c into field CampoN and a single post stores them together. For
    // example, {1, "Cintura"} fills Campo1; any caption not listed keeps its current value.
    void nameMeasures(std::initializer_list<std::pair<int, const char *>> captions)
    {
        engine::Table *d = dm().defmed;
        // The fields are written only after editarDefmed has been called on the shared defmed
        // table, and the post below stores them.
        members::editarDefmed(*d);
        for (const auto &[n, c] : captions)
            d->field(QStringLiteral("Campo%1").arg(n)).setValue(QString::fromUtf8(c));
        d->post();
    }
    // Opens its own table on defmed.db, so the count is what is stored, whatever the shared
    // dm().defmed cursor holds.
    int defmedRows()
    {
        engine::Table t(*db_, QStringLiteral("defmed.db"));
        t.open();
        return t.recordCount();
    }
    // Runs "new" in the browser and `inside` in the measure dialog.
    void newRow(const std::function<void(members::Tdlgmedidas *)> &inside)
    {
        // A failed ASSERT here returns from this helper only, so the calling test goes on and
        // reports further failures.
        auto *w = open<members::Tbrwmedida>(QStringLiteral("Tbrwmedida"));
        ASSERT_NE(w, nullptr);
        // whileOpen clicks "new" and runs `inside` while the modal measure dialog is up. The
        // assertion fails if no Tdlgmedidas appears.
        ASSERT_TRUE(whileOpen<members::Tdlgmedidas>([w] { w->nuevoClick(); }, inside));
    }
    void typeCode(members::Tdlgmedidas *d, const QString &code)
    {
        // Focusing the field and selecting its text makes the typed code replace what is there.
        // Typing "8" over "7" leaves "8", not "78".
        auto *vcodigo = d->findChild<QLineEdit *>(QStringLiteral("vcodigo"));
        vcodigo->setFocus();
        vcodigo->selectAll();
        QTest::keyClicks(vcodigo, code);
    }
};

// Opening the dialog twice must leave exactly one record. The second caption overwrites the first
// instead of adding a record.
TEST_P(Measures, TheMeasureNamesRecordIsMadeOnceWhenMissing)
{
    ASSERT_EQ(defmedRows(), 0);
    ASSERT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlgdefmed")));
    for (const char *caption : {"CINTURA", "CADERA"}) {
        bool seen = false;
        // The zero-delay timer fires once the modal dialog's event loop is running. If the active
        // modal widget is not a Tdlgdefmed, `seen` stays false and the ASSERT after open fails.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<members::Tdlgdefmed *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Definir medidas"));
            EXPECT_EQ(d->focusWidget(), d->campo(1));
            // Without selectAll, the second pass would append CADERA to CINTURA instead of
            // replacing it.
            d->campo(1)->selectAll();
            QTest::keyClicks(d->campo(1), QString::fromLatin1(caption));
            d->accept();
        });
        core::Screens::instance().open(QStringLiteral("Tdlgdefmed"));
        ASSERT_TRUE(seen);
        // After the first pass the record exists, so the second open must reuse it rather than add
        // another.
        EXPECT_EQ(defmedRows(), 1) << caption;
    }
    engine::Table t(*db_, QStringLiteral("defmed.db"));
    t.open();
    t.first();
    // Campo1 holds the last caption typed, CADERA.
    EXPECT_EQ(t.field(QStringLiteral("Campo1")).asString(), QStringLiteral("CADERA"));
}

TEST_P(Measures, TheDialogShowsOnlyTheNamedMeasures)
{
    // Caption 20 is only spaces, so medidasDefinidas must treat it as unnamed. That leaves two
    // pairs, in field-number order 1 then 3.
    nameMeasures({{1, "Cintura"}, {3, "Bíceps"}, {20, "  "}});
    const auto named = members::medidasDefinidas(*dm().defmed);
    ASSERT_EQ(named.size(), 2);
    EXPECT_EQ(named[0], (QPair<int, QString>{1, QStringLiteral("Cintura")}));
    EXPECT_EQ(named[1], (QPair<int, QString>{3, QStringLiteral("Bíceps")}));
    newRow([](members::Tdlgmedidas *d) {
        // isVisibleTo(d) checks visibility relative to the dialog. It holds even if the dialog
        // itself is not yet shown, and all 20 field and label pairs are checked.
        for (int n = 1; n <= 20; ++n) {
            const bool shown = n == 1 || n == 3;
            EXPECT_EQ(d->campo(n)->isVisibleTo(d), shown) << n;
            EXPECT_EQ(d->etiqueta(n)->isVisibleTo(d), shown) << n;
        }
        EXPECT_EQ(d->etiqueta(1)->text(), QStringLiteral("Cintura"));
        EXPECT_EQ(d->etiqueta(3)->text(), QStringLiteral("Bíceps"));
    });
}

TEST_P(Measures, TheMemberCodeIsCheckedAndItsNameCopied)
{
    addMember(7, QStringLiteral("MARTA RUIZ"));
    struct Case {
        const char *typed;
        const char *message; // empty: accepted
    };
    // "0" is refused as a code, "8" is a well-formed code with no member, and "7" is the member
    // added above. The empty message marks the accepted case.
    const Case cases[] = {{"0", "Código no válido"}, {"8", "Socio no existe"}, {"7", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared for each case, so value(0) below is only the message this case produced.
        asker.told.clear();
        bool ok = false;
        newRow([&](members::Tdlgmedidas *d) {
            typeCode(d, QString::fromLatin1(c.typed));
            // When checkKey accepts the code, the member's name and today's date must already be
            // copied into the pesmed row.
            ok = d->checkKey();
            if (ok) {
                EXPECT_EQ(dm().pesmed->field(QStringLiteral("Nombre")).asString(), QStringLiteral("MARTA RUIZ"));
                EXPECT_EQ(dm().pesmed->field(QStringLiteral("Fecha")).asDate(), QDate::currentDate());
            }
        });
        // ok must be true exactly when the message is empty. value(0) on an empty list gives an
        // empty QString, which equals fromUtf8("").
        EXPECT_EQ(ok, *c.message == 0);
        EXPECT_EQ(asker.told.value(0), QString::fromUtf8(c.message));
    }
}

// Both rows get the same code and today's date, yet both are stored. So code plus date does not
// have to be unique.
TEST_P(Measures, AMemberMayHaveManyRowsOnOneDay)
{
    addMember(7, QStringLiteral("MARTA RUIZ"));
    for (int i = 0; i < 2; ++i)
        newRow([&](members::Tdlgmedidas *d) {
            typeCode(d, QStringLiteral("7"));
            ASSERT_TRUE(d->checkKey());
            // Different weights, 60.5 and 61.5, tell the two rows apart.
            dm().pesmed->field(QStringLiteral("Peso")).setValue(60.5 + i);
            d->accept();
        });
    EXPECT_EQ(countRows(QStringLiteral("pesosmedidas.DB"), QStringLiteral("Codigo"), 7), 2);
}

TEST_P(Measures, EditingShowsTheMembersPhotoAndSaysWhenItCannot)
{
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(core::dirfotosoc));
    // Only member 7's photo file is written, 300 by 200. Member 8 names a file that is never
    // created, which drives the error branch.
    ASSERT_TRUE(img.save(QDir(core::dirfotosoc).filePath(QStringLiteral("V_7_1.jpg")), "JPG"));
    addMember(7, QStringLiteral("MARTA RUIZ"), {{"Photo", QStringLiteral("V_7_1.jpg")}});
    addMember(8, QStringLiteral("ANA SOLA"), {{"Photo", QStringLiteral("V_8_1.jpg")}}); // no such file
    addRow(dm().pesmed, {{"Codigo", 7.0}, {"Nombre", QStringLiteral("MARTA RUIZ")}, {"Fecha", QDate(2026, 3, 1)}});
    addRow(dm().pesmed, {{"Codigo", 8.0}, {"Nombre", QStringLiteral("ANA SOLA")}, {"Fecha", QDate(2026, 3, 1)}});
    auto *w = open<members::Tbrwmedida>(QStringLiteral("Tbrwmedida"));
    ASSERT_NE(w, nullptr);
    for (double code : {7.0, 8.0}) {
        asker.told.clear();
        // Moves the pesmed cursor to this member's row, so editarClick edits that row.
        ASSERT_TRUE(dm().pesmed->locate(QStringLiteral("Codigo"), code));
        whileOpen<members::Tdlgmedidas>([w] { w->editarClick(); }, [&](members::Tdlgmedidas *d) {
            // In edit mode the member code and the bacti1 control are disabled, and focus starts
            // on the date field.
            EXPECT_FALSE(d->findChild<QWidget *>(QStringLiteral("vcodigo"))->isEnabled());
            EXPECT_FALSE(d->findChild<QWidget *>(QStringLiteral("bacti1"))->isEnabled());
            ASSERT_NE(d->focusWidget(), nullptr);
            EXPECT_EQ(d->focusWidget()->objectName(), QStringLiteral("fecha"));
            if (code == 7) {
                EXPECT_EQ(d->foto()->picture().size(), QSize(300, 200));
                // The zoom must be the fit of the 300x200 picture into the box's contents
                // rectangle, as FotoBox::fitZoom computes it.
                EXPECT_EQ(d->foto()->zoom(), members::FotoBox::fitZoom(d->foto()->contentsRect().size(), {300, 200}));
            } else {
                EXPECT_TRUE(d->foto()->picture().isNull());
            }
        });
        // The message is checked after the dialog has closed. Member 7 gets none; member 8 gets
        // exactly one load error.
        EXPECT_EQ(asker.told, code == 7 ? QStringList() : QStringList{QStringLiteral(" Error cargando imagen ")});
    }
}

TEST_P(Measures, LetterTabsLimitTheRowsByMemberName)
{
    // MARTA and MZ start with M, LUIS with L and NURIA with N, so the M tab must show exactly two
    // rows.
    for (const auto &[code, name] : {std::pair{1.0, "MARTA"}, {2.0, "MZ"}, {3.0, "LUIS"}, {4.0, "NURIA"}})
        addRow(dm().pesmed, {{"Codigo", code}, {"Nombre", QString::fromLatin1(name)}, {"Fecha", QDate(2026, 1, 1)}});
    auto *w = open<members::Tbrwmedida>(QStringLiteral("Tbrwmedida"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Pesos y medidas socios"));
    ASSERT_EQ(w->tabs()->count(), 27);
    // The tab index is the position of the letter in LetterTabs::letters(false), so the tabs must
    // be built in that same order.
    w->tabs()->setCurrentIndex(members::LetterTabs::letters(false).indexOf(QStringLiteral("M")));
    QStringList names;
    // Walking pesmed from first to eof sees only the rows the current tab lets through.
    for (dm().pesmed->first(); !dm().pesmed->eof(); dm().pesmed->next())
        names << dm().pesmed->field(QStringLiteral("Nombre")).asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("MARTA"), QStringLiteral("MZ")}));
    w->tabs()->setCurrentIndex(0);
    // Tab 0 shows all four rows again.
    EXPECT_EQ(dm().pesmed->recordCount(), 4);
    // a new row starts on every row, in code order, without a proposed code
    w->tabs()->setCurrentIndex(members::LetterTabs::letters(false).indexOf(QStringLiteral("N")));
    // Even with tab N chosen, the new row starts at tab 0 with code 0.
    whileOpen<members::Tdlgmedidas>([w] { w->nuevoClick(); }, [&](members::Tdlgmedidas *) {
        EXPECT_EQ(dm().pesmed->field(QStringLiteral("Codigo")).asFloat(), 0);
        EXPECT_EQ(w->tabs()->currentIndex(), 0);
    });
    // Still four rows once the dialog has closed, so nothing was added.
    EXPECT_EQ(dm().pesmed->recordCount(), 4);
}

KESTROVA_ENGINES(Measures);

} // namespace
