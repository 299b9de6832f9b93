// The member rules without a window: code proposal, letter ranges, barcodes and their
// counter, month presets, the fee shown, group rows, saving and deleting members, the
// access-card file and photograph files.

#include "commit_cut.h"
#include "members_fixture.h"
#include "engine/errors.h"
#include "members/cambiocodigo.h"
#include "members/memberrules.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace members;

namespace {

class MemberRules : public memberstest::MembersFixture {
protected:
    // Walks t from first to eof, so the list reflects the current range or filter, and the cursor
    // ends at eof.
    QStringList namesShown(engine::Table &t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Nombre")).asString();
        return out;
    }
    // Uses its own filtered table on lgrupos.DB and sorts the codes, so storage order never
    // affects comparisons.
    QList<double> groupRowsOf(double member)
    {
        engine::Table rows(*db_, QStringLiteral("lgrupos.DB"));
        rows.setFilter(engine::Filter::eq(QStringLiteral("Alumno"), member));
        rows.open();
        QList<double> out;
        for (rows.first(); !rows.eof(); rows.next())
            out << rows.field(QStringLiteral("Codigo")).asFloat();
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Traced: no rows gives 1. Members 1 and 5 give 6. Member 5 moved into former members still holds
// 5, so 6. After member 6 is deleted without a trace, the receipt naming client 9 is the highest
// code still named, so 9 + 1 = 10.
TEST_P(MemberRules, NewCodeFollowsMembersFormerMembersAndReceipts)
{
    EXPECT_EQ(proponerCodigoSocio(*db_), 1) << "empty tables";
    addMember(1, QStringLiteral("UNO"));
    addMember(5, QStringLiteral("CINCO"));
    EXPECT_EQ(proponerCodigoSocio(*db_), 6);
    // the highest member deleted into the former members keeps its code taken
    dm().alumnos->last();
    // borrarSocio returns an empty string on success; true sends the member into former members.
    ASSERT_EQ(borrarSocio(dm(), true), QString());
    EXPECT_EQ(proponerCodigoSocio(*db_), 6);
    // deleted without a trace, but its receipts still name it
    addMember(6, QStringLiteral("SEIS"));
    addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", 1.0}, {"Cliente", 9.0}});
    dm().alumnos->last();
    ASSERT_EQ(borrarSocio(dm(), false), QString());
    EXPECT_EQ(proponerCodigoSocio(*db_), 10);
}

TEST_P(MemberRules, NewCodeIsAboveEveryCodeAnyTableStillNames)
{
    addMember(1, QStringLiteral("UNO"));
    addMember(5, QStringLiteral("CINCO"));
    // A member deleted without passing to the former members leaves rows naming him in
    // each of these tables; the next new member must not inherit them.
    for (const RastroSocio &r : rastrosSocio()) {
        SCOPED_TRACE(r.file);
        const QString file = QString::fromLatin1(r.file);
        const QString field = QString::fromLatin1(r.field);
        engine::Table t(*db_, file);
        t.open();
        t.append();
        t.field(field).setValue(40.0);
        t.post();
        EXPECT_EQ(proponerCodigoSocio(*db_), 41);
        t.first();
        // first() is expected to land on the row just appended, so remove takes it out again
        // before the next pair.
        t.remove();
        EXPECT_EQ(proponerCodigoSocio(*db_), 6) << "once the row is gone the code is free";
    }
}

TEST_P(MemberRules, LetterTabsRangeNamesWithoutRegardToCaseAndAccents)
{
    for (const auto &[code, name] : std::initializer_list<std::pair<double, const char *>>{
             {1, "CABRERA LUIS"}, {2, "CHÁVEZ ANA"}, {3, "ÁLVAREZ PEDRO"}, {4, "BRAVO EVA"}, {5, "chico luis"}})
        addMember(code, QString::fromUtf8(name));
    engine::Table &t = *dm().alumnos;
    struct Case {
        const char *tab;
        QStringList names;
    };
    // Tabs ignore case and accents. Ch catches both CHÁVEZ and chico, C takes everything starting
    // with C, including the Ch names, Á counts as A, and no name is under Z.
    const Case cases[] = {
        {"Ch", {QString::fromUtf8("CHÁVEZ ANA"), QStringLiteral("chico luis")}},
        {"C", {QStringLiteral("CABRERA LUIS"), QString::fromUtf8("CHÁVEZ ANA"), QStringLiteral("chico luis")}},
        {"A", {QString::fromUtf8("ÁLVAREZ PEDRO")}},
        {"Z", {}},
    };
    for (const Case &c : cases) {
        applyLetterTab(t, QStringLiteral("INOMBRE"), QString::fromLatin1(c.tab));
        EXPECT_EQ(namesShown(t), c.names) << "tab " << c.tab;
    }
    // The tab "*" removes the letter limit, so all five members show.
    applyLetterTab(t, QStringLiteral("INOMBRE"), QStringLiteral("*"));
    EXPECT_EQ(namesShown(t).size(), 5) << "the tab * shows everyone";
}

TEST_P(MemberRules, NamesBeginningWithEnyeAreUnderTheTabN)
{
    // upper and lower case, accented initials, an N-name after which Ñ must still come
    for (const auto &[code, name] : std::initializer_list<std::pair<double, const char *>>{
             {1, "ÑANDÚ PEPE"}, {2, "ñoño luis"}, {3, "NÚÑEZ ANA"}, {4, "nzzz eva"}, {5, "Óscar Ruiz"}, {6, "OCHOA"},
             {7, "MUÑOZ"}, {8, "Ñu"}})
        addMember(code, QString::fromUtf8(name));
    engine::Table &t = *dm().alumnos;
    struct Case {
        const char *tab;
        QList<const char *> names; // in name order: Ñ after N, case and accents aside
    };
    // Ñ names sort after every N name, even nzzz, so they close the N tab. Óscar follows OCHOA
    // because its accent is ignored, and MUÑOZ stays under M.
    const Case cases[] = {
        {"N", {"NÚÑEZ ANA", "nzzz eva", "ÑANDÚ PEPE", "ñoño luis", "Ñu"}},
        {"O", {"OCHOA", "Óscar Ruiz"}},
        {"M", {"MUÑOZ"}},
    };
    for (const Case &c : cases) {
        applyLetterTab(t, QStringLiteral("INOMBRE"), QString::fromLatin1(c.tab));
        QStringList want;
        for (const char *n : c.names)
            want << QString::fromUtf8(n);
        EXPECT_EQ(namesShown(t), want) << "tab " << c.tab;
    }
}

TEST(BarcodeRules, Code128AndNumber)
{
    struct Case {
        QString text;
        bool valid;
        double number;
    };
    // An empty text is invalid with number 0. A valid non-numeric code reads as 0. Only the first
    // 12 characters are read as the number. Ñ and a tab make the text invalid.
    const Case cases[] = {
        {QStringLiteral("140"), true, 140},
        {QString(), false, 0},
        {QStringLiteral("AB-12 ~"), true, 0},
        {QStringLiteral("12345678901299"), true, 123456789012}, // first 12 characters
        {QString::fromUtf8("1Ñ"), false, 0},
        {QStringLiteral("1\t2"), false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(code128Valid(c.text), c.valid) << c.text.toStdString();
        EXPECT_EQ(barcodeNumber(c.text), c.number) << c.text.toStdString();
    }
}

TEST_P(MemberRules, BarcodeCounterAdvancesOnlyOnItsOwnNumber)
{
    struct Case {
        const char *barra;
        double before, after;
    };
    // The counter moves only when the barcode's number equals it. 140 at 140 gives 141. 139 leaves
    // it. Leading zeros still read 140. ABC reads 0. An empty barcode changes nothing.
    const Case cases[] = {
        {"140", 140, 141},
        {"139", 140, 140},
        {"000000000140XYZ", 140, 141}, // the first 12 characters are read
        {"ABC", 140, 140},
        {"", 140, 140},
    };
    for (const Case &c : cases) {
        setCbarras(c.before);
        advanceBarcodeCounter(*dm().params, QString::fromLatin1(c.barra));
        EXPECT_EQ(cbarras(), c.after) << "barcode '" << c.barra << "'";
    }
    setCbarras(77);
    // nextBarcode gives the counter's value as text when a barcode is left empty.
    EXPECT_EQ(nextBarcode(*dm().params), QStringLiteral("77")) << "an empty barcode takes the counter";
}

// Our params cursor read 140 before another connection stored 150. Advancing must not write back
// the stale 140 plus one: it returns false and 150 stays.
TEST_P(MemberRules, BarcodeCounterKeepsAnotherWorkstationsAdvance)
{
    setCbarras(140);
    dm().params->first(); // our copy reads 140
    {
        // The block closes the other connection before our advance is attempted.
        auto other = connect();
        engine::Table p(*other, QStringLiteral("PARAMS.DB"));
        p.open();
        p.first();
        p.edit();
        p.field(QStringLiteral("Cbarras")).setValue(150);
        p.post();
    }
    EXPECT_FALSE(advanceBarcodeCounter(*dm().params, QStringLiteral("140")));
    EXPECT_EQ(cbarras(), 150);
}

TEST_P(MemberRules, PeriodicityPresetsTheMonths)
{
    const QStringList months{"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    struct Case {
        int pc;
        QString flags; // Ene..Dic after the preset, starting from all "S"
    };
    // Each string is the Ene..Dic flags after the preset, starting from all S. Periodicity 1, for
    // instance, turns off only Jul, Ago and Sep, while 2 and 6 leave all twelve on.
    const Case cases[] = {
        {1, QStringLiteral("SSSSSSNNNSSS")}, {2, QStringLiteral("SSSSSSSSSSSS")}, {3, QStringLiteral("SNNSNNNNNSNN")},
        {4, QStringLiteral("NSNNNNNNNSNN")}, {5, QStringLiteral("NNNNNNNNNSNN")},
        {6, QStringLiteral("SSSSSSSSSSSS")},
    };
    addMember(1, QStringLiteral("UNO"));
    engine::Table &t = *dm().alumnos;
    for (const Case &c : cases) {
        t.first();
        t.edit();
        for (const QString &m : months)
            t.field(m).setValue(QStringLiteral("S"));
        presetMonths(t, c.pc);
        QString got;
        for (const QString &m : months)
            got += t.field(m).asString();
        // Cancelling keeps the stored record unchanged, so each case starts again from all S.
        t.cancel();
        EXPECT_EQ(got, c.flags) << "periodicity " << c.pc;
    }
}

TEST_P(MemberRules, FeeShownFollowsTheSelections)
{
    addPriceTable(QStringLiteral("P1"), 30, 31);
    addPriceTable(QStringLiteral("P2"), 25.5, 20);
    addActivity(QStringLiteral("AER"), QStringLiteral("AEROBIC"), QStringLiteral("P1"));
    addActivity(QStringLiteral("NAT"), QStringLiteral("NATACION"), QStringLiteral("P2"));
    addMember(1, QStringLiteral("UNO"),
              {{"Acti1", QStringLiteral("AER")}, {"Acti2", QStringLiteral("NAT")}, {"Dto1", 5.0}, {"Dto2", 0.0},
               {"Recargo", 2.25}});
    engine::Table &t = *dm().alumnos;
    t.first();
    struct Case {
        int pc;
        const char *eb;
        double fee;
    };
    // Traced for periodicity 1 and way E: 30 + 25.5, minus discount 5, plus surcharge 2.25, gives
    // 52.75. With no way of payment, no price is taken, leaving -5 + 2.25 = -2.75.
    const Case cases[] = {
        {1, "E", 52.75},             // 30.00 + 25.50 - 5.00 + 2.25
        {3, "E", 90 + 76.5 - 2.75},  // the third column
        {1, "B", 31 + 20 - 2.75},    // bank prices
        {2, "B", 62 + 40 - 2.75},
        {1, "", -2.75},              // no way of payment: no price
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(cuotaMostrada(*db_, t, c.pc, QString::fromLatin1(c.eb)), c.fee) << c.pc << c.eb;

    // a missing activity adds nothing; discounts above the sum give a negative fee
    t.edit();
    t.field(QStringLiteral("Acti3")).setValue(QStringLiteral("NOHAY"));
    t.field(QStringLiteral("Dto2")).setValue(100.0);
    // NOHAY is not a stored activity and adds 0. Discounts 5 + 100 exceed the 55.5 sum, so the fee
    // is 55.5 - 105 + 2.25 = -47.25.
    EXPECT_DOUBLE_EQ(cuotaMostrada(*db_, t, 1, QStringLiteral("E")), 55.5 - 105 + 2.25);
    t.cancel();
}

TEST_P(MemberRules, GroupRowsFollowTheMembersGroups)
{
    for (double g : {3.0, 7.0, 8.0})
        addRow(dm().grupos, {{"Codigo", g}, {"Nombre", QStringLiteral("GRUPO %1").arg(g)}});
    addMember(1, QStringLiteral("UNO"), {{"Grupo1", 3.0}});
    const double none[4] = {0, 0, 0, 0};
    engine::Table &t = *dm().alumnos;
    t.first();
    // The member's previous groups are passed in. With none before, group 3 gets its one row.
    actualizargrupos(dm(), none);
    EXPECT_EQ(groupRowsOf(1), QList<double>({3}));

    // 3 -> 7, with 7 also on a second line and a group that does not exist
    t.edit();
    t.field(QStringLiteral("Grupo1")).setValue(7.0);
    t.field(QStringLiteral("Grupo2")).setValue(7.0);
    t.field(QStringLiteral("Grupo3")).setValue(99.0);
    t.post();
    const double before[4] = {3, 0, 0, 0};
    // Going from groups {3} to 7, 7 and 99: the old row for 3 goes, 7 gets one row although it is
    // set twice, and 99 has no group record, so it gets none.
    actualizargrupos(dm(), before);
    EXPECT_EQ(groupRowsOf(1), QList<double>({7}));
}

TEST_P(MemberRules, SavingAdvancesTheCounterAndWritesGroupsTogether)
{
    addRow(dm().grupos, {{"Codigo", 4.0}, {"Nombre", QStringLiteral("GRUPO")}});
    setCbarras(140);
    engine::Table &t = *dm().alumnos;
    t.append();
    t.field(QStringLiteral("Codigo")).setValue(140.0);
    t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVO"));
    t.field(QStringLiteral("Barra")).setValue(QStringLiteral("140"));
    t.field(QStringLiteral("Grupo1")).setValue(4.0);
    const double none[4] = {0, 0, 0, 0};
    // An empty reason means saved. Barra 140 matched the counter, so the counter moves to 141, the
    // group row for 4 is written, and the table returns to Browse.
    EXPECT_EQ(guardarSocio(dm(), none), QString());
    EXPECT_EQ(cbarras(), 141);
    EXPECT_EQ(groupRowsOf(140), QList<double>({4}));
    EXPECT_EQ(t.state(), engine::State::Browse);
}

TEST_P(MemberRules, AFailedSaveRollsEverythingBackAndKeepsWhatWasTyped)
{
    addRow(dm().grupos, {{"Codigo", 4.0}, {"Nombre", QStringLiteral("GRUPO")}});
    setCbarras(140);
    engine::Table &t = *dm().alumnos;
    t.append();
    t.field(QStringLiteral("Codigo")).setValue(140.0);
    t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVO"));
    t.field(QStringLiteral("Barra")).setValue(QStringLiteral("140"));
    t.field(QStringLiteral("Grupo1")).setValue(4.0);
    // another workstation holds the counter's record
    auto other = connect();
    engine::Table p(*other, QStringLiteral("PARAMS.DB"));
    p.open();
    p.first();
    p.edit();
    const double none[4] = {0, 0, 0, 0};
    const QString reason = guardarSocio(dm(), none);
    // Cancelling releases the record, which lets the second save at the end go through.
    p.cancel();
    EXPECT_FALSE(reason.isEmpty());
    // After the failure the table stays in Insert with every typed field. The stored member, its
    // group rows and the counter are all left as before the save.
    EXPECT_EQ(t.state(), engine::State::Insert) << "still to be saved";
    EXPECT_EQ(t.field(QStringLiteral("Nombre")).asString(), QStringLiteral("NUEVO"));
    EXPECT_EQ(t.field(QStringLiteral("Grupo1")).asFloat(), 4);
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    EXPECT_TRUE(check.isEmpty()) << "the member was rolled back";
    EXPECT_TRUE(groupRowsOf(140).isEmpty());
    EXPECT_EQ(cbarras(), 140);
    // once the counter is free the same record saves
    EXPECT_EQ(guardarSocio(dm(), none), QString());
    EXPECT_EQ(cbarras(), 141);
}

TEST_P(MemberRules, DeleteIntoFormerMembersCopiesTheFields)
{
    const char *const fields[] = {"Nombre", "Razonsocial", "DOMICILIO", "POBLACION", "CPOSTAL", "PROVINCIA",
                                  "TELEFONO", "TELEFONO1", "Telefono2", "FAX", "CIF", "EMAIL"};
    engine::Table &t = *dm().alumnos;
    t.append();
    t.field(QStringLiteral("Codigo")).setValue(12.0);
    for (const char *f : fields)
        t.field(QString::fromLatin1(f)).setValue(QString::fromLatin1(f).left(4).toUpper() + QStringLiteral("1"));
    t.post();
    ASSERT_EQ(borrarSocio(dm(), true), QString());
    EXPECT_TRUE(t.isEmpty());
    engine::Table bajas(*db_, QStringLiteral("bajas.DB"));
    bajas.open();
    ASSERT_TRUE(bajas.findKey({12.0}));
    for (const char *f : fields)
        EXPECT_EQ(bajas.field(QString::fromLatin1(f)).asString(), QString::fromLatin1(f).left(4).toUpper() + "1") << f;
}

TEST_P(MemberRules, DeleteKeepsTheMemberWhenTheFormerMemberCodeIsTaken)
{
    // A former member already has code 12, so the delete is refused. The reason names 12, the
    // current member stays, and the old former-member record is not overwritten.
    addRow(dm().bajas, {{"Codigo", 12.0}, {"Nombre", QStringLiteral("ANTIGUO")}});
    addMember(12, QStringLiteral("ACTUAL"));
    dm().alumnos->first();
    const QString reason = borrarSocio(dm(), true);
    EXPECT_TRUE(reason.contains(QStringLiteral("12"))) << reason.toStdString();
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    EXPECT_TRUE(check.findKey({12.0}));
    engine::Table bajas(*db_, QStringLiteral("bajas.DB"));
    bajas.open();
    ASSERT_TRUE(bajas.findKey({12.0}));
    EXPECT_EQ(bajas.field(QStringLiteral("Nombre")).asString(), QStringLiteral("ANTIGUO"));
    EXPECT_EQ(dm().bajas->state(), engine::State::Browse);
}

TEST_P(MemberRules, CardFileListsActiveMembersWithACard)
{
    addMember(1, QStringLiteral("A"), {{"Activo", QStringLiteral("S")}, {"Pin", QStringLiteral("0001")}});
    addMember(2, QStringLiteral("B"), {{"Activo", QStringLiteral("N")}, {"Pin", QStringLiteral("0002")}});
    addMember(3, QStringLiteral("C"), {{"Activo", QStringLiteral("S")}});
    addMember(4, QStringLiteral("D"), {{"Activo", QStringLiteral("S")}, {"Pin", QStringLiteral("A 4")}});
    const QString path = QDir(home()).filePath(QStringLiteral("TARJETAS.TXT"));
    engine::Table &t = *dm().alumnos;
    // Members 1, 3 and 4 are active, so the count is 3. Only active members with a pin are
    // written: member 2 is inactive and member 3 has no pin.
    EXPECT_EQ(contarActivos(t), 3);
    ASSERT_EQ(escribirTarjetas(t, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0001\r\nA 4\r\n"));
    // The permission check requires read and write for the owner and nothing for group or others.
    EXPECT_EQ(int(QFile::permissions(path) & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) << "owner only";
    EXPECT_FALSE(t.controlsDisabled());

    // A path whose folder does not exist gives a non-empty reason. In both cases the table's
    // controls are enabled again afterwards.
    const QString reason = escribirTarjetas(t, QDir(home()).filePath(QStringLiteral("no/hay/TARJETAS.TXT")));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(t.controlsDisabled());
}

TEST_P(MemberRules, InUseCounts)
{
    addPriceTable(QStringLiteral("P1"), 10);
    addActivity(QStringLiteral("AER"), QStringLiteral("AEROBIC"), QStringLiteral("P1"));
    addActivity(QStringLiteral("NAT"), QStringLiteral("NATACION"), QStringLiteral("P1"));
    addMember(1, QStringLiteral("UNO"), {{"Acti1", QStringLiteral("AER")}});
    addMember(2, QStringLiteral("DOS"), {{"Acti4", QStringLiteral("AER")}});
    addMember(3, QStringLiteral("TRES"), {{"Acti2", QStringLiteral("NAT")}});
    // A member counts whichever Acti slot holds the activity, so AER in Acti1 and AER in Acti4
    // make 2.
    EXPECT_EQ(sociosConActividad(*db_, QStringLiteral("AER")), 2);
    EXPECT_EQ(sociosConActividad(*db_, QStringLiteral("YOG")), 0);
    EXPECT_EQ(actividadesConPrecio(*db_, QStringLiteral("P1")), 2);
    EXPECT_EQ(actividadesConPrecio(*db_, QStringLiteral("P2")), 0);
}

// With the server gone a save says first that the member was not saved, then why; what was
// typed stays to be saved.
TEST_P(MemberRules, WithTheServerGoneASaveSaysTheMemberWasNotSaved)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    // The desk reaches the server through a relay, `road`, that the test can cut and restore.
    testutil::RelayedDesk desk(params_, &catalog_);
    testutil::CommitCut &road = desk.road;
    engine::Database &far = desk.db;
    {
        // A data module of its own over the relayed connection, separate from the fixture's dm().
        core::Tdm1 puesto(far);
        engine::Table &t = *puesto.alumnos;
        t.append();
        t.field(QStringLiteral("Codigo")).setValue(140.0);
        t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("NUEVO"));
        road.goAway();
        const double none[4] = {0, 0, 0, 0};
        const QString reason = guardarSocio(puesto, none);
        EXPECT_TRUE(reason.startsWith(QStringLiteral("No se ha guardado el socio 140.\rNo hay conexión con el servidor")))
            << reason.toStdString();
        EXPECT_EQ(t.state(), engine::State::Insert) << "still to be saved";
        EXPECT_EQ(t.field(QStringLiteral("Nombre")).asString(), QStringLiteral("NUEVO"));
        // Reachability is restored before puesto is destroyed at the end of the block.
        road.setReachable(true);
    }
    // Points core::dm1 back at the fixture's data module after the relayed one has gone.
    core::dm1 = &dm();
    engine::Table check(*db_, QStringLiteral("alumnos.db"));
    check.open();
    // Checked through the fixture's own connection: member 140 was never stored.
    EXPECT_FALSE(check.findKey({140.0}));
}

KESTROVA_ENGINES(MemberRules);

TEST(PhotoRules, ScaledToFitAndNeverEnlarged)
{
    struct Case {
        QSize in, out;
    };
    // Traced against a 400x285 box: 1600x1200 is scaled by 285/1200 to 380x285, and 800x285 by
    // 400/800 to 400x143 (142.5 rounded). 300x200 fits and stays as it is.
    const Case cases[] = {
        {{1600, 1200}, {380, 285}}, {{300, 200}, {300, 200}}, {{800, 285}, {400, 143}},
        {{400, 285}, {400, 285}},   {{2000, 100}, {400, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ajustarTamano(c.in), c.out) << c.in.width() << "x" << c.in.height();
    EXPECT_EQ(nombreFoto(27), QStringLiteral("V_27_1.jpg"));
}

TEST(PhotoRules, FilesFoundWhateverTheirCaseAndNeverOutsideTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage(10, 10, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("V_27_1.JPG")), "JPG");
    // The lookup ignores case and returns the name as it is on disk. A missing file, or a name
    // pointing outside the folder, gives an empty string.
    EXPECT_EQ(ficheroFoto(dir.path(), QStringLiteral("V_27_1.JPG")), dir.filePath(QStringLiteral("V_27_1.JPG")));
    EXPECT_EQ(ficheroFoto(dir.path(), QStringLiteral("v_27_1.jpg")), dir.filePath(QStringLiteral("V_27_1.JPG")));
    EXPECT_EQ(ficheroFoto(dir.path(), QStringLiteral("V_28_1.jpg")), QString());
    EXPECT_EQ(ficheroFoto(dir.path(), QStringLiteral("../V_27_1.JPG")), QString());
    EXPECT_EQ(ficheroFoto(dir.path(), QStringLiteral("/etc/passwd")), QString());
}

TEST(PhotoRules, PreparedPictureIsScaledAndPlacedUnderItsName)
{
    testutil::ensureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("grande.jpg"));
    ASSERT_TRUE(QImage(1600, 1200, QImage::Format_RGB32).save(source, "JPG"));
    const QString temp = prepararFoto(source, dir.filePath(QStringLiteral("temp")));
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(QImage(temp).size(), QSize(380, 285));
    const QString folder = dir.filePath(QStringLiteral("fotosoc"));
    QDir().mkpath(folder);
    ASSERT_TRUE(QImage(5, 5, QImage::Format_RGB32).save(QDir(folder).filePath(QStringLiteral("v_27_1.JPG")), "JPG"));
    // The v_27_1.JPG already there differs only in case. After placing, just V_27_1.jpg remains,
    // with the scaled picture, and the temporary file is gone.
    ASSERT_TRUE(colocarFoto(temp, folder, nombreFoto(27)));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("V_27_1.jpg")});
    EXPECT_EQ(QImage(QDir(folder).filePath(QStringLiteral("V_27_1.jpg"))).size(), QSize(380, 285));
    EXPECT_FALSE(QFile::exists(temp));
    // A source that does not exist gives an empty result.
    EXPECT_TRUE(prepararFoto(dir.filePath(QStringLiteral("nohay.jpg")), dir.path()).isEmpty());
}

// A picture file cut short is refused whole: the BMP reader would otherwise hand back a
// picture with its missing rows made up.
TEST(PhotoRules, APictureFileCutShortIsRefused)
{
    testutil::ensureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage rgb(64, 48, QImage::Format_RGB32);
    rgb.fill(Qt::darkGreen);
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
    QImage mono = rgb.convertToFormat(QImage::Format_Mono);
    QImage alpha(33, 17, QImage::Format_ARGB32);
    alpha.fill(QColor(10, 20, 30, 128));
    auto bytes = [](const QImage &img, const char *format) {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return b;
    };
    struct Case {
        const char *what;
        QByteArray data;
        bool accepted;
    };
    const QByteArray bmp = bytes(rgb, "BMP");
    const QByteArray bmp8 = bytes(indexed, "BMP");
    const QByteArray bmp1 = bytes(mono, "BMP");
    const QByteArray bmp32 = bytes(alpha, "BMP");
    const QByteArray jpg = bytes(rgb, "JPG");
    // Whole files of every kind are accepted, as is one extra trailing byte. Any file missing
    // bytes is refused, from one byte short down to headers only.
    const QList<Case> cases{
        {"whole 24-bit BMP", bmp, true},
        {"24-bit BMP with a trailing byte", bmp + QByteArray(1, '\0'), true},
        {"24-bit BMP cut in half", bmp.left(bmp.size() / 2), false},
        {"24-bit BMP short of one byte", bmp.left(bmp.size() - 1), false},
        {"BMP headers only", bmp.left(60), false},
        {"BMP file header only", bmp.left(20), false},
        {"whole 8-bit BMP", bmp8, true},
        {"8-bit BMP cut short", bmp8.left(bmp8.size() - 100), false},
        {"whole 1-bit BMP", bmp1, true},
        {"1-bit BMP cut short", bmp1.left(bmp1.size() - 8), false},
        {"whole BMP with alpha", bmp32, true},
        {"BMP with alpha cut short", bmp32.left(bmp32.size() - 4), false},
        {"whole JPEG", jpg, true},
        {"JPEG cut in half", jpg.left(jpg.size() / 2), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Numbering the sources gives each case a file of its own.
        const QString source = dir.filePath(QStringLiteral("foto%1.img").arg(++n));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        const QString temp = prepararFoto(source, dir.filePath(QStringLiteral("temp")));
        EXPECT_EQ(!temp.isEmpty(), c.accepted) << c.what;
    }
}

} // namespace
