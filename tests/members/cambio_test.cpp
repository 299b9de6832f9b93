// Member code change: the member and every row naming him move together in one
// transaction; a taken, missing or locked code changes nothing.

#include "commit_cut.h"
#include "desk_cut.h"
#include "members_fixture.h"
#include "core/forms/browse.h"
#include "core/mainwindow/screens.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "members/cambiocodigo.h"
#include "members/forms/cambiodlg.h"
#include "members/memberrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using engine::Filter;

// Every table that names a member by his code, and the field that does; written out here
// so that a table left out of the change shows up as rows left behind.
struct Naming {
    // Exercises the member code change, both directly through members::cambiarCodigoSocio and
    // through the Tdlgcambio dialog. The member row, every kNaming row holding his code, the
    // photograph file and the photo name in alumnos and lgrupos all move to the new code, while
    // the cash book's account text stays. The fixture seeds one naming row per table with
    // addHistory, counts rows per table with history, and compares whole snapshot lists before and
    // after a refused change, so a partial write shows up as a changed count. The last tests cut
    // the server connection around the commit through testutil helpers and check what the person
    // is told in each outcome.
    const char *file;
    const char *field;
};
// Sixteen pairs. history() returns its counts in this same order, so tests compare lists of
// kNaming.size() numbers position by position.
const QList<Naming> kNaming{
    {"recibos.db", "Cliente"},       {"pendientea.DB", "Cliente"},      {"cobrosa.db", "Cliente"},
    {"factucli.DB", "Cliente"},      {"cabalb.DB", "Cliente"},          {"pendient.DB", "Cliente"},
    {"cobros.DB", "Cliente"},        {"lalubonos.db", "Codigo"},        {"restric.db", "Codigo"},
    {"tarjetas.db", "Codigo"},       {"pesosmedidas.DB", "Codigo"},     {"acceso.db", "Socio"},
    {"entrenamientos.db", "Socio"},  {"entrenamientos_socios.db", "Socio"}, {"taquillas.db", "Socio"},
    {"lgrupos.DB", "Alumno"},
};

class CodeChange : public memberstest::MembersFixture {
protected:
    // One row naming `code` in every table that holds member codes, with distinct keys.
    void addHistory(double code)
    {
        for (const Naming &r : kNaming)
            addNaming(r, code);
    }
    // Appends one row to r.file with r.field set to code. Every other primary-key field gets a
    // fresh serial value, K1, K2 and so on for strings and 1, 2 and so on for numbers, so repeated
    // calls never collide on the key. The naming field and auto-increment keys are left out.
    void addNaming(const Naming &r, double code)
    {
        engine::Table t(*db_, QString::fromLatin1(r.file));
        t.open();
        t.append();
        const QString field = QString::fromLatin1(r.field);
        t.field(field).setValue(code);
        for (const QString &k : t.def().primaryKey) {
            const engine::FieldDef *f = t.def().findField(k);
            // The comparison ignores case, so a key whose name differs from r.field only in case
            // is still recognised as the naming field and not overwritten.
            if (k.compare(field, Qt::CaseInsensitive) == 0 || f->type == engine::FieldType::AutoInc)
                continue;
            if (f->type == engine::FieldType::String)
                t.field(k).setValue(QStringLiteral("K%1").arg(++serial_));
            else
                t.field(k).setValue(double(++serial_));
        }
        t.post();
    }
    // Rows naming the code, table by table.
    QList<qint64> history(double code)
    {
        QList<qint64> out;
        // Each count uses an equality filter on the naming field, so a row whose code has been
        // moved counts under the new code only.
        for (const Naming &r : kNaming)
            out << engine::countRows(*db_, QString::fromLatin1(r.file),
                                     Filter::eq(QString::fromLatin1(r.field), code));
        return out;
    }
    QString memberName(double code)
    {
        engine::Table t(*db_, QStringLiteral("alumnos.db"));
        t.open();
        // An empty string means no member holds the code; the tests use it to check that a code is
        // gone or still free.
        return t.findKey({code}) ? t.field(QStringLiteral("Nombre")).asString() : QString();
    }
    // Stores the nombreFoto name in alumnos and in an lgrupos row, and writes a small file under
    // dirfotosoc so that the file's rename can be checked; for 300 the name checked later is
    // V_300_1.jpg.
    void addMemberWithPhoto(double code, const QString &name)
    {
        addMember(code, name, {{"Photo", members::nombreFoto(code)}});
        addRow(dm().lgrupos, {{"Codigo", 1.0}, {"Alumno", code}, {"Nombre", name}, {"Photo", members::nombreFoto(code)}});
        QDir().mkpath(core::dirfotosoc);
        QFile f(QDir(core::dirfotosoc).filePath(members::nombreFoto(code)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    // The whole state a refused change must leave alone.
    QList<qint64> snapshot()
    {
        // The per-table counts for 15, 16 and 300 plus the alumnos counts for 15 and 300 make 3 ×
        // 16 + 2 = 50 numbers, and they are compared as a whole.
        return history(15) + history(16) + history(300)
               + QList<qint64>{engine::countRows(*db_, QStringLiteral("alumnos.db"), Filter::eq("Codigo", 15.0)),
                               engine::countRows(*db_, QStringLiteral("alumnos.db"), Filter::eq("Codigo", 300.0))};
    }

    // Source of the unique key values used by addNaming; it counts across all tables and calls
    // within one test.
    int serial_ = 0;
};

TEST_P(CodeChange, MovesTheMemberAndEveryRowNamingHimButNotTheCashBook)
{
    addMemberWithPhoto(15, QStringLiteral("PEREZ"));
    addMember(16, QStringLiteral("OTRO"));
    addHistory(15);
    addHistory(16);
    // A cash-book row whose account text ends in the member's code; it must still read 430000015
    // after the change.
    addRow(dm().caixa, {{"Fecha", QDate(2026, 3, 2)}, {"Tipo", QStringLiteral("C")}, {"Tipocta", QStringLiteral("A")},
                        {"Cuenta", QStringLiteral("430000015")}, {"Haber", 30.0}});

    // Per-table counts for 15 before the change; afterwards 300 must have exactly these counts and
    // 15 must have none.
    const QList<qint64> his = history(15);
    members::Tdlgcambio dlg;
    dlg.findChild<QLineEdit *>(QStringLiteral("mref"))->setText(QStringLiteral("15"));
    dlg.findChild<QLineEdit *>(QStringLiteral("mref1"))->setText(QStringLiteral("300"));
    // One Yes for the confirmation; if cambiar fails, everything told is printed with the failure.
    asker.answers = {controls::Button::Yes};
    ASSERT_TRUE(dlg.cambiar()) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(asker.asked, QStringList{QStringLiteral("¿Seguro que quiere cambiarlo?")});
    // cambiar also fills Edit2 with the name of the member being changed.
    EXPECT_EQ(dlg.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(), QStringLiteral("PEREZ"));

    EXPECT_EQ(memberName(300), QStringLiteral("PEREZ"));
    EXPECT_TRUE(memberName(15).isEmpty());
    const QList<qint64> none(kNaming.size(), 0), one(kNaming.size(), 1);
    EXPECT_EQ(history(15), none);
    EXPECT_EQ(history(300), his);
    EXPECT_EQ(history(16), one) << "another member's rows stay his";

    engine::Table al(*db_, QStringLiteral("alumnos.db"));
    al.open();
    ASSERT_TRUE(al.findKey({300.0}));
    // The photo name moves from nombreFoto(15) to nombreFoto(300) in both alumnos and lgrupos, and
    // the file is renamed on disk, so only the new file exists.
    EXPECT_EQ(al.field(QStringLiteral("Photo")).asString(), QStringLiteral("V_300_1.jpg"));
    engine::Table lg(*db_, QStringLiteral("lgrupos.DB"));
    lg.open();
    ASSERT_TRUE(lg.locate(QStringLiteral("Alumno"), 300.0));
    EXPECT_EQ(lg.field(QStringLiteral("Photo")).asString(), QStringLiteral("V_300_1.jpg"));
    EXPECT_TRUE(QFile::exists(QDir(core::dirfotosoc).filePath(QStringLiteral("V_300_1.jpg"))));
    EXPECT_FALSE(QFile::exists(QDir(core::dirfotosoc).filePath(QStringLiteral("V_15_1.jpg"))));

    engine::Table caixa(*db_, QStringLiteral("caixa"));
    caixa.open();
    caixa.first();
    EXPECT_EQ(caixa.field(QStringLiteral("Cuenta")).asString(), QStringLiteral("430000015")) << "accounting history";

    // the same pair again: the old code is gone, nothing is written
    asker.told.clear();
    EXPECT_FALSE(dlg.cambiar());
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no existe"));
    EXPECT_EQ(history(300), his);
    EXPECT_EQ(memberName(300), QStringLiteral("PEREZ"));
}

// Where the new code is already used, and what the refusal says.
struct Taken {
    const char *name;
    // setUp plants a record holding code 300 in one place; message is the prefix the refusal must
    // start with.
    std::function<void(CodeChange &, core::Tdm1 &)> setUp;
    const char *message;
};

TEST_P(CodeChange, ATakenTargetIsRefusedSayingWhereAndNothingIsWritten)
{
    // Four places where 300 may already be used: an active member, a former member, a receipt in
    // pena with no member, and an access row in accesog with no member.
    const QList<Taken> cases{
        {"member", [](CodeChange &, core::Tdm1 &dm) {
             dm.alumnos->append();
             dm.alumnos->field(QStringLiteral("Codigo")).setValue(300.0);
             dm.alumnos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("GARCIA"));
             dm.alumnos->post();
         },
         "El código 300 ya existe, corresponde a :\rGARCIA"},
        {"former member", [](CodeChange &, core::Tdm1 &dm) {
             dm.bajas->append();
             dm.bajas->field(QStringLiteral("Codigo")).setValue(300.0);
             dm.bajas->field(QStringLiteral("Nombre")).setValue(QStringLiteral("LOPEZ"));
             dm.bajas->post();
         },
         "El código 300 ya existe, corresponde al socio de baja :\rLOPEZ"},
        {"orphan receipt", [](CodeChange &, core::Tdm1 &dm) {
             dm.pena->append();
             dm.pena->field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
             dm.pena->field(QStringLiteral("Factura")).setValue(77.0);
             dm.pena->field(QStringLiteral("Cliente")).setValue(300.0);
             dm.pena->post();
         },
         "El código 300 ya existe en los recibos"},
        {"orphan access", [](CodeChange &, core::Tdm1 &dm) {
             dm.accesog->append();
             dm.accesog->field(QStringLiteral("Socio")).setValue(300.0);
             dm.accesog->post();
         },
         "El código 300 ya existe en los accesos"},
    };
    addMember(15, QStringLiteral("PEREZ"));
    addHistory(15);
    for (const Taken &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this, dm());
        const QList<qint64> before = snapshot();
        // An empty return would mean success; here the text returned is the refusal.
        const QString why = members::cambiarCodigoSocio(*db_, 15, 300, core::dirfotosoc);
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.message))) << why.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(memberName(15), QStringLiteral("PEREZ"));

        members::Tdlgcambio dlg; // the dialog tells the same and asks nothing
        dlg.findChild<QLineEdit *>(QStringLiteral("mref"))->setText(QStringLiteral("15"));
        dlg.findChild<QLineEdit *>(QStringLiteral("mref1"))->setText(QStringLiteral("300"));
        asker.told.clear();
        asker.asked.clear();
        // Two Yes answers are queued, yet asked must stay empty, because the dialog has to refuse
        // before it asks anything.
        asker.answers = {controls::Button::Yes, controls::Button::Yes};
        EXPECT_FALSE(dlg.cambiar());
        EXPECT_TRUE(asker.asked.isEmpty());
        EXPECT_TRUE(asker.told.value(0).startsWith(QString::fromUtf8(c.message)));
        EXPECT_EQ(snapshot(), before);
        // the next case starts clean
        engine::updateRows(*db_, QStringLiteral("alumnos.db"), Filter::eq("Codigo", 300.0), {{"Codigo", 900.0}});
        engine::updateRows(*db_, QStringLiteral("bajas.DB"), Filter::eq("Codigo", 300.0), {{"Codigo", 900.0}});
        for (const Naming &r : kNaming)
            engine::updateRows(*db_, QString::fromLatin1(r.file), Filter::eq(QString::fromLatin1(r.field), 300.0),
                               {{QString::fromLatin1(r.field), 900.0}});
        // Refreshes so that dm()'s cursors see the rows that updateRows changed on db_.
        dm().refrescartablas();
    }
}

TEST_P(CodeChange, ARowOfAnyTableNamingTheNewCodeHoldsIt)
{
    addMember(15, QStringLiteral("PEREZ"));
    addHistory(15);
    // For each table on its own, one row naming 300 must block the change; that row is deleted
    // before the next table is tried.
    for (const Naming &r : kNaming) {
        SCOPED_TRACE(r.file);
        const QString field = QString::fromLatin1(r.field);
        addNaming(r, 300);
        const QList<qint64> before = snapshot();
        const QString why = members::cambiarCodigoSocio(*db_, 15, 300, core::dirfotosoc);
        // Only the fixed prefix is checked, because the rest of the text names the table.
        EXPECT_TRUE(why.startsWith(QStringLiteral("El código 300 ya existe en "))) << why.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(memberName(15), QStringLiteral("PEREZ"));
        engine::deleteRows(*db_, QString::fromLatin1(r.file), Filter::eq(field, 300.0));
    }
}

TEST_P(CodeChange, ARecordEditedOnAnotherConnectionStopsTheWholeChange)
{
    addMember(15, QStringLiteral("PEREZ"));
    addHistory(15);
    // A second connection holds one record naming 15 in edit at a time, first the member row and
    // then three naming tables.
    auto other = connect();
    for (const char *table : {"alumnos.db", "recibos.db", "acceso.db", "lgrupos.DB"}) {
        SCOPED_TRACE(table);
        engine::Table t(*other, QString::fromLatin1(table));
        t.open();
        // Picks the naming field that matches each table's kNaming entry, or Codigo for the member
        // row itself.
        const QString field = QString::fromLatin1(table) == QLatin1String("alumnos.db") ? QStringLiteral("Codigo")
                              : QString::fromLatin1(table) == QLatin1String("recibos.db") ? QStringLiteral("Cliente")
                              : QString::fromLatin1(table) == QLatin1String("acceso.db") ? QStringLiteral("Socio")
                                                                                          : QStringLiteral("Alumno");
        ASSERT_TRUE(t.locate(field, 15.0));
        t.edit();
        const QList<qint64> before = snapshot();
        const QString why = members::cambiarCodigoSocio(*db_, 15, 300, core::dirfotosoc);
        EXPECT_TRUE(why.contains(QStringLiteral("está siendo modificado"))) << why.toStdString();
        EXPECT_TRUE(why.endsWith(QStringLiteral("No se ha cambiado el código."))) << why.toStdString();
        EXPECT_EQ(snapshot(), before);
        // Cancelling frees the record before the next table is held.
        t.cancel();
    }
    // once the other edit ends the change goes through
    EXPECT_EQ(members::cambiarCodigoSocio(*db_, 15, 300, core::dirfotosoc), QString());
    // Each naming table now holds exactly the one row that addHistory planted for 15.
    EXPECT_EQ(history(300), QList<qint64>(kNaming.size(), 1));
}

// The answer to the change's commit is lost with the server connection: the person is told
// what happened (changed, not changed, or not known yet), and the photograph follows the
// code once it is known.
TEST_P(CodeChange, AChangeWhoseCommitAnswerIsLostTellsWhetherTheCodeChanged)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    // arg fills %1 with the old code and both %2 with the new one.
    const QString notKnown = QStringLiteral("Se ha perdido la conexión con el servidor de base de datos mientras se "
                                            "cambiaba el código del socio %1 al %2, y aún no se sabe si se ha cambiado. "
                                            "Cuando vuelva la conexión, busque al socio por el código %2 antes de volver "
                                            "a cambiarlo.");
    // from follows the member across cases: each case tries from to from+100, and when the change
    // is saved the next case starts from the new code, so 15 becomes 115 and then 215.
    double from = 15;
    addMemberWithPhoto(from, QStringLiteral("PEREZ"));
    addHistory(from);
    const QList<qint64> his = history(from);
    const auto photo = [](double code) { return QFile::exists(QDir(core::dirfotosoc).filePath(members::nombreFoto(code))); };
    // Each case gives the road a cut point and reachability, and the flags inDoubt and saved
    // choose which outcome is expected.
    for (const testutil::LostAnswer &c : testutil::kLostAnswers) {
        SCOPED_TRACE(c.what);
        const double to = from + 100;
        // far is opened with road's parameters, so only this connection is cut, while db_ reads
        // what the server actually holds.
        testutil::CommitCut road(params_);
        engine::Database far(road.params(), &catalog_);
        QStringList told;
        // settled delivers the outcome text once it is known; it is collected in told and compared
        // after road.settle.
        QObject::connect(&far, &engine::Database::settled,
                         [&](qint64, bool, const QString &what) { told << what; });
        road.arm(c.cut);
        road.setReachable(c.reachable);
        const QString why = members::cambiarCodigoSocio(far, from, to, core::dirfotosoc);
        EXPECT_EQ(road.cuts(), 1);
        // In doubt, the call returns the not-known text and the photograph stays under the old
        // code until settle reports the outcome through settled.
        if (c.inDoubt) {
            EXPECT_EQ(why, notKnown.arg(from).arg(to));
            EXPECT_TRUE(photo(from)) << "the photograph waits for the outcome";
            ASSERT_TRUE(road.settle(far));
            EXPECT_EQ(told, QStringList{c.saved ? QStringLiteral("El código del socio %1 se ha cambiado al %2.").arg(from).arg(to)
                                                  : QStringLiteral("El código del socio %1 no se ha cambiado al %2: se "
                                                                   "perdió la conexión con el servidor antes de guardarlo.")
                                                        .arg(from)
                                                        .arg(to)});
        } else if (c.saved) {
            EXPECT_EQ(why, QString());
        } else {
            EXPECT_TRUE(why.endsWith(QStringLiteral("No se ha cambiado el código."))) << why.toStdString();
            EXPECT_FALSE(why.contains(QStringLiteral("aún no se sabe"))) << why.toStdString();
        }
        // Whatever the path, the rows, the member and the photograph end up under exactly one
        // code: to when saved, from otherwise.
        const double now = c.saved ? to : from;
        EXPECT_EQ(history(now), his);
        EXPECT_EQ(memberName(now), QStringLiteral("PEREZ"));
        EXPECT_EQ(memberName(c.saved ? from : to), QString());
        EXPECT_TRUE(photo(now));
        EXPECT_FALSE(photo(c.saved ? from : to));
        from = now;
    }
}

// The dialog's change is saved while its answer is lost: once told, Aceptar again says the
// change was made here, instead of "Código no existe" for the code it left.
TEST_P(CodeChange, ASecondAttemptAfterThisDesksOwnChangeSaysItWasMadeHere)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    addMember(15, QStringLiteral("PEREZ"));
    testutil::RelayedDesk desk(params_, &catalog_);
    testutil::CommitCut &road = desk.road;
    engine::Database &far = desk.db;
    {
        // puesto is a data module on far for the length of this block; after the block core::dm1
        // is set back to the fixture's module.
        core::Tdm1 puesto(far);
        members::Tdlgcambio dlg;
        dlg.findChild<QLineEdit *>(QStringLiteral("mref"))->setText(QStringLiteral("15"));
        dlg.findChild<QLineEdit *>(QStringLiteral("mref1"))->setText(QStringLiteral("115"));
        asker.answers = {controls::Button::Yes};
        // With the cut after the commit and the server unreachable, the change lands but its
        // answer is lost, so cambiar returns false and tells that the outcome is not yet known.
        road.arm(testutil::CommitCut::Cut::AfterCommit);
        road.setReachable(false);
        EXPECT_FALSE(dlg.cambiar());
        ASSERT_EQ(asker.told.size(), 1);
        EXPECT_TRUE(asker.told[0].contains(QStringLiteral("aún no se sabe si se ha cambiado"))) << asker.told[0].toStdString();
        ASSERT_TRUE(road.settle(far));
        // Lets the settled notice reach the dialog, which tells it as the second message.
        QCoreApplication::processEvents();
        EXPECT_EQ(asker.told.value(1), QStringLiteral("El código del socio 15 se ha cambiado al 115."));
        asker.answers = {controls::Button::Yes};
        EXPECT_FALSE(dlg.cambiar());
        EXPECT_EQ(asker.told.value(2), QStringLiteral("El cambio del código del socio 15 al 115 ya se ha guardado en este "
                                                      "puesto. No se ha vuelto a cambiar."));
        // Three messages in all: not known, saved, and the refusal of the retry.
        EXPECT_EQ(asker.told.size(), 3);
    }
    core::dm1 = &dm();
    EXPECT_EQ(memberName(115), QStringLiteral("PEREZ"));
    EXPECT_EQ(memberName(15), QString());
}

// The same at the desk with "Socios" open: its list reads again as soon as the connection
// is found lost (and so connects again before the commit is told anything), and the main
// window refreshes its tables whenever it may. The person is told what the server did.
TEST_P(CodeChange, AChangeWithTheMembersOpenWhoseCommitAnswerIsLostIsToldWhatTheServerDid)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    double from = 15;
    addMember(from, QStringLiteral("PEREZ"));
    // from follows the member's code between cases, as in the test above.
    for (const testutil::LostAnswer &c : testutil::answersToldAtOnce()) {
        SCOPED_TRACE(c.what);
        const double to = from + 100;
        asker.told.clear();
        {
            // The whole desk lives in this block and is gone before the checks, which read through
            // db_.
            testutil::CutDesk puesto(params_, catalog_, asker);
            // Socios is opened first so that its browser is open when the connection drops.
            ASSERT_TRUE(puesto.window().keys(QStringLiteral("Socios")));
            ASSERT_NE(puesto.window().child<core::Twndbrowers>(), nullptr);
            puesto.road.arm(c.cut);
            asker.answers = {controls::Button::Yes};
            // The callback types both codes into the dialog and clicks aceptar, as a person would.
            ASSERT_TRUE(puesto.window().keys(QStringLiteral("Cambio códigos socios"), [&](QDialog *d) {
                ASSERT_NE(qobject_cast<members::Tdlgcambio *>(d), nullptr);
                testutil::typeInto(d->findChild<QLineEdit *>(QStringLiteral("mref")), QString::number(from));
                testutil::typeInto(d->findChild<QLineEdit *>(QStringLiteral("mref1")), QString::number(to));
                testutil::clickOn(d->findChild<QPushButton *>(QStringLiteral("aceptar")));
            }));
            EXPECT_EQ(puesto.road.cuts(), 1);
        }
        // When the change was saved nothing at all is told; otherwise exactly one refusal is told,
        // never the not-known text.
        if (c.saved) {
            EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(asker.told.size(), 1);
            EXPECT_TRUE(asker.told[0].endsWith(QStringLiteral("No se ha cambiado el código.")))
                << asker.told[0].toStdString();
            EXPECT_FALSE(asker.told[0].contains(QStringLiteral("aún no se sabe"))) << asker.told[0].toStdString();
        }
        const double now = c.saved ? to : from;
        EXPECT_EQ(memberName(now), QStringLiteral("PEREZ"));
        EXPECT_EQ(memberName(c.saved ? from : to), QString());
        from = now;
    }
}

TEST_P(CodeChange, TheDialogChecksItsCodesAndOpensFromTheMenu)
{
    // The screen registry must hold the dialog's name, since that is how the menu opens it.
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlgcambio")));
    addMember(15, QStringLiteral("PEREZ"));
    members::Tdlgcambio dlg;
    auto *mref = dlg.findChild<QLineEdit *>(QStringLiteral("mref"));
    auto *mref1 = dlg.findChild<QLineEdit *>(QStringLiteral("mref1"));
    mref->setText(QStringLiteral("15"));
    // With the new code left empty the refusal comes before the old code is checked, even though
    // 15 exists.
    EXPECT_TRUE(dlg.cambiar() == false);
    EXPECT_EQ(asker.told.value(0), QStringLiteral("Código no válido")) << "an empty new code";
    mref->setText(QStringLiteral("14"));
    mref1->setText(QStringLiteral("20"));
    EXPECT_FALSE(dlg.cambiar());
    EXPECT_EQ(asker.told.value(1), QStringLiteral("Código no existe"));
    // the member picker fills the current code and the name
    addMember(16, QStringLiteral("ZAPATA"));
    // elegirSocio runs the member picker modally; the timer fires inside its loop, puts the
    // members table on 16 and double-clicks the grid, which returns control with mref and Edit2
    // filled.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 16.0));
        picker->DBGrid1DblClick();
    });
    dlg.elegirSocio();
    EXPECT_EQ(mref->text(), QStringLiteral("16"));
    EXPECT_EQ(dlg.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(), QStringLiteral("ZAPATA"));
    // No to the last question writes nothing
    mref->setText(QStringLiteral("15"));
    // A No to the confirmation: 15 keeps its member and no member 20 is created.
    asker.answers = {controls::Button::No};
    EXPECT_FALSE(dlg.cambiar());
    EXPECT_EQ(memberName(15), QStringLiteral("PEREZ"));
    EXPECT_TRUE(memberName(20).isEmpty());
}

KESTROVA_ENGINES(CodeChange);

} // namespace
