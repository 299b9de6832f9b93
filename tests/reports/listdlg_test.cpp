// The generic list dialog: order and range, the letter groups, the member variants, the
// pickers, and the shared tables left as they were.

#include "core/forms/forms.h"
#include "dm_fixture.h"
#include "reports/predefined/listdlg.h"
#include "settle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace reports;
using namespace reporttest;

namespace {

// Builds the dialog arguments for any table. Every call uses the same alphabetic index name and
// exports the table itself, so the members, teachers and articles cases below differ only in
// table, code field, name field and title.
ListArgs argsOf(const QString &table, const QString &code, const QString &name, const QString &title)
{
    ListArgs a;
    a.table = table;
    a.codeField = code;
    a.nameField = name;
    a.title = title;
    a.alphabeticIndex = QStringLiteral("INOMBRE");
    a.exportDataSet = table;
    return a;
}

// Gives the members' arguments. The title picks which list form the dialog prints (plain,
// activities or bank data), and it is read as UTF-8 so accented titles keep their letters.
ListArgs members(const char *title) { return argsOf(QStringLiteral("alumnos"), QStringLiteral("Codigo"), QStringLiteral("Nombre"), QString::fromUtf8(title)); }

// Seeds the parameters and six members for every test. The rows mix lower case, an accented
// initial and one name held by two codes, so the name order, the code order and the range ends can
// each be told apart by what prints.
class ListDialog : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // Seeding needs a database, so a skipped or unopened engine leaves the fixture empty and
        // the test body is expected to skip as well.
        if (IsSkipped() || !db_)
            return;
        // The report heading reads this name back, and the alphabetic test looks for it in the
        // printed text.
        dm().params->edit();
        dm().params->field(QStringLiteral("Nombre")).setValue(QStringLiteral("GIMNASIO DELFÍN"));
        dm().params->post();
        // By name the rows run code 2, 4, then 3 and 5, then 6 and 1, so the alphabetic range
        // opens at code 2 and closes at code 1. By code it opens at 1 and closes at 6.
        member(1, "ZOE VIDAL", "B", 1);
        member(2, "ana pérez", "C", 3);
        member(3, "LUIS MUÑOZ", "B", 9);
        member(4, "ÉLIA SOLER", "C", 6);
        member(5, "LUIS MUÑOZ", "C", 2);
        member(6, "MARTA GIL", "C", 1);
    }

    // Eb is "B" only for codes 1 and 3, the rows the bank-data variant keeps. NB is "BANCO "
    // followed by the code, so a printed bank line shows which member it came from: code 1 gives
    // "BANCO 1".
    void member(double code, const char *name, const char *eb, int pc)
    {
        addRow(dm().alumnos, {{"Codigo", code}, {"Nombre", QString::fromUtf8(name)}, {"Eb", QString::fromLatin1(eb)},
                              {"Pc", pc}, {"NB", QStringLiteral("BANCO %1").arg(code)}});
    }

    // The text of the one report output so far.
    QString printed()
    {
        // Each check expects a single report. The outputs are not cleared here, so a test that
        // prints twice clears them itself before the second print.
        EXPECT_EQ(outputs.size(), 1);
        if (outputs.isEmpty())
            return {};
        return documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
    }
};

// The dialog opens in name order with the whole table as its range. The lower-case name of code 2
// comes first, so the name order ignores case.
TEST_P(ListDialog, AlphabeticRangeRunsByNameWithLetterGroups)
{
    Tdlgreport dlg(members("Socios"));
    // opens in name order, from the first to the last name
    EXPECT_EQ(dlg.indice()->currentText(), QStringLiteral("Alfabetico"));
    EXPECT_EQ(dlg.nprimero()->text(), QStringLiteral("ana pérez"));
    EXPECT_EQ(dlg.cprimero()->text(), QStringLiteral("2"));
    EXPECT_EQ(dlg.nultimo()->text(), QStringLiteral("ZOE VIDAL"));
    // up to the name of the end: both members of that name are listed
    dlg.cultimo()->setText(QStringLiteral("3"));
    dlg.nultimo()->setText(QStringLiteral("LUIS MUÑOZ"));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Listado alfabético de socios")));
    EXPECT_TRUE(text.contains(QStringLiteral("GIMNASIO DELFÍN")));
    EXPECT_EQ(text.count(QStringLiteral("LUIS MUÑOZ")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("ana pérez")));
    EXPECT_TRUE(text.contains(QStringLiteral("ÉLIA SOLER")));
    EXPECT_FALSE(text.contains(QStringLiteral("MARTA GIL")));
    EXPECT_FALSE(text.contains(QStringLiteral("ZOE VIDAL")));
    // ana, Élia and Luis in that order, each under its letter
    EXPECT_EQ(letterHeadings(text), (QStringList{QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("L")}));
    EXPECT_LT(text.indexOf(QStringLiteral("ana pérez")), text.indexOf(QStringLiteral("ÉLIA SOLER")));
    EXPECT_LT(text.indexOf(QStringLiteral("ÉLIA SOLER")), text.indexOf(QStringLiteral("LUIS MUÑOZ")));
}

TEST_P(ListDialog, LetterHeadingsGroupNamesAsTheNameOrderComparesThem)
{
    // These rows add accented and lower-case A initials, a Ñ inside a name that begins with N, and
    // two names beginning with Ñ in different cases.
    member(7, "álamo", "C", 1);
    member(8, "ALONSO", "C", 1);
    member(9, "ÁLVAREZ", "C", 1);
    member(10, "AZNAR", "C", 1);
    member(11, "NÚÑEZ", "C", 1);
    member(12, "ñandú", "C", 1);
    member(13, "ÑAÑO", "C", 1);
    Tdlgreport dlg(members("Socios"));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    // one heading per letter; Ñ after every N
    EXPECT_EQ(letterHeadings(text), (QStringList{QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("M"),
                                    QStringLiteral("N"), QStringLiteral("Ñ"), QStringLiteral("Z")}));
    // The first line starting with A is the A heading, and the E member opens the E group. Every A
    // name, accented or lower-case, must sit between those two positions.
    const int a = text.indexOf(QStringLiteral("\nA")), e = text.indexOf(QStringLiteral("ÉLIA SOLER"));
    for (const char *name : {"álamo", "ALONSO", "ÁLVAREZ", "ana pérez", "AZNAR"}) {
        const int at = text.indexOf(QString::fromUtf8(name));
        EXPECT_TRUE(at > a && at < e) << name << " under A";
    }
}

// A code typed into a code box shows its member's name once the box is left, and the range
// runs to it in either order; a code that is no member's is told, the focus back, and
// nothing is printed with it.
TEST_P(ListDialog, ACodeTypedShowsItsNameAndAnUnknownOneIsTold)
{
    // The same typing is checked in both orders, since each order fills the range ends with
    // different defaults.
    for (const bool alphabetic : {true, false}) {
        SCOPED_TRACE(alphabetic ? "by name" : "by code");
        // Each pass clears what the previous pass left, because printed expects exactly one
        // output.
        outputs.clear();
        asker.told.clear();
        Tdlgreport dlg(members("Socios"));
        dlg.setOrder(alphabetic);
        // The dialog must be shown and its events settled before focus and key clicks can reach
        // the box.
        dlg.show();
        ASSERT_TRUE(testutil::settle(&dlg));
        QLineEdit *hasta = dlg.cultimo();
        hasta->setFocus();
        ASSERT_TRUE(hasta->hasFocus());
        // The end box holds a one-digit code in either order (1 by name, 6 by code), so End then
        // Backspace empties it before 3 is typed.
        QTest::keyClick(hasta, Qt::Key_End);
        QTest::keyClick(hasta, Qt::Key_Backspace);
        QTest::keyClicks(hasta, QStringLiteral("3"));
        EXPECT_EQ(hasta->text(), QStringLiteral("3"));
        // Tab takes the focus out of the box. Processing events then lets the lookup that fills
        // the name run.
        QTest::keyClick(hasta, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(asker.told.isEmpty());
        EXPECT_EQ(dlg.nultimo()->text(), QStringLiteral("LUIS MUÑOZ"));
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        EXPECT_TRUE(text.contains(QStringLiteral("LUIS MUÑOZ")));
        EXPECT_FALSE(text.contains(QStringLiteral("MARTA GIL")));

        ASSERT_TRUE(testutil::settle(&dlg));
        hasta->setFocus();
        ASSERT_TRUE(hasta->hasFocus());
        // Selecting all first makes the typed 99, a code no member has, replace the whole text.
        hasta->selectAll();
        QTest::keyClicks(hasta, QStringLiteral("99"));
        QTest::keyClick(hasta, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Socio inexistente")});
        EXPECT_TRUE(dlg.nultimo()->text().isEmpty());
        // qWaitFor keeps processing events until the focus is back or it times out, so a focus
        // that returns only after queued events still passes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return hasta->hasFocus(); })) << "the focus comes back";
        outputs.clear();
        asker.told.clear();
        // Printing checks the end code again, so the unknown code is reported a second time and no
        // report goes out.
        EXPECT_FALSE(dlg.imprimirClick());
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Socio inexistente")});
        EXPECT_TRUE(outputs.isEmpty());
    }
}

// In code order the ends refill to codes 1 and 6. The range 2 to 4 then takes codes 2, 3 and 4 and
// leaves out 1 and 6.
TEST_P(ListDialog, NumericOrderRefillsTheRangeAndPrintsWithoutGroups)
{
    Tdlgreport dlg(members("Socios"));
    dlg.setOrder(false);
    EXPECT_EQ(dlg.cprimero()->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.nprimero()->text(), QStringLiteral("ZOE VIDAL"));
    EXPECT_EQ(dlg.cultimo()->text(), QStringLiteral("6"));
    dlg.cprimero()->setText(QStringLiteral("2"));
    dlg.cultimo()->setText(QStringLiteral("4"));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Listado numérico de socios")));
    EXPECT_TRUE(text.contains(QStringLiteral("ana pérez")));
    EXPECT_TRUE(text.contains(QStringLiteral("LUIS MUÑOZ")));
    EXPECT_FALSE(text.contains(QStringLiteral("ZOE VIDAL")));
    EXPECT_FALSE(text.contains(QStringLiteral("MARTA GIL")));
    // A letter heading would be a line of a single character, so any such line in code order fails
    // the test.
    for (const QString &l : text.split(QLatin1Char('\n')))
        EXPECT_NE(l.trimmed().size(), 1) << "no letter heading in code order: " << l.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("ana pérez")), text.indexOf(QStringLiteral("LUIS MUÑOZ")));
    // changing the order again refills both ends
    dlg.setOrder(true);
    EXPECT_EQ(dlg.nprimero()->text(), QStringLiteral("ana pérez"));
    EXPECT_EQ(dlg.nultimo()->text(), QStringLiteral("ZOE VIDAL"));
}

// A start of 5 above an end of 2 can match no row. The dialog tells the user so and produces no
// output instead of an empty report.
TEST_P(ListDialog, AStartAfterTheEndSaysThereIsNothingToList)
{
    Tdlgreport dlg(members("Socios"));
    dlg.setOrder(false);
    dlg.cprimero()->setText(QStringLiteral("5"));
    dlg.cultimo()->setText(QStringLiteral("2"));
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay datos para listar")});
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_P(ListDialog, MemberVariantsPrintPeriodsAndOnlyBankPayers)
{
    {
        // The activities variant prints each member's period name. Two rows have Pc 1, so that
        // period's name is expected twice.
        Tdlgreport dlg(members("Socios-Actividades"));
        dlg.setOrder(false);
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        EXPECT_TRUE(text.contains(QStringLiteral("Listado numérico de actividades socios")));
        // Pc 1, 3, 9, 6, 2, 1: a period outside the six prints nothing, not the one before
        EXPECT_EQ(text.count(QStringLiteral("Mensual")), 2);
        EXPECT_EQ(text.count(QStringLiteral("Trimestral")), 1);
        EXPECT_EQ(text.count(QStringLiteral("Semanal")), 1);
        EXPECT_EQ(text.count(QStringLiteral("Bi mensual")), 1);
        EXPECT_TRUE(text.contains(QStringLiteral("Periodicidad")));
    }
    // printed leaves the output in place, so it is cleared by hand before the second variant
    // prints.
    outputs.clear();
    {
        // Left in name order, the bank variant keeps only the Eb "B" rows, codes 1 and 3. Code 5
        // shares a name with code 3 but has Eb "C", so its bank line must not print.
        Tdlgreport dlg(members("Socios-Datos bancarios"));
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        EXPECT_TRUE(text.contains(QStringLiteral("ZOE VIDAL")));
        EXPECT_TRUE(text.contains(QStringLiteral("BANCO 1")));
        EXPECT_TRUE(text.contains(QStringLiteral("BANCO 3")));
        EXPECT_FALSE(text.contains(QStringLiteral("MARTA GIL")));
        EXPECT_FALSE(text.contains(QStringLiteral("BANCO 5")));
    }
}

TEST_P(ListDialog, TheSharedTableKeepsItsOrderRangeAndRecord)
{
    // The shared table is put on code 4 before the dialog opens. After printing it must still have
    // no index, all six rows and the same current record.
    ASSERT_TRUE(dm().alumnos->findKey({4.0}));
    {
        Tdlgreport dlg(members("Socios"));
        dlg.cultimo()->setText(QStringLiteral("3"));
        dlg.nultimo()->setText(QStringLiteral("LUIS MUÑOZ"));
        ASSERT_TRUE(dlg.imprimirClick());
        EXPECT_TRUE(dm().alumnos->indexName().isEmpty());
        EXPECT_EQ(dm().alumnos->recordCount(), 6);
        EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 4.0);
    }
    // The count is checked again once the dialog is destroyed, so its teardown also leaves no
    // range on the table.
    EXPECT_EQ(dm().alumnos->recordCount(), 6);
}

TEST_P(ListDialog, PickersFollowTheOrderAndFillTheirEnd)
{
    // Teacher codes 7 and 8 sort the other way by name (8 comes first), so each order has its own
    // first row.
    addRow(dm().prof, {{"CODIGO", 7.0}, {"NOMBRE", QStringLiteral("PROFESORA UNO")}});
    addRow(dm().prof, {{"CODIGO", 8.0}, {"NOMBRE", QStringLiteral("ANTONIO DOS")}});
    ListArgs args = argsOf(QStringLiteral("prof"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"),
                           QStringLiteral("Profesores general"));
    {
        // The disabled-button check only runs when no teacher picker is registered at this point.
        Tdlgreport none(args);
        if (!core::hasBrowse(QStringLiteral("Tbrwprof"))) {
            EXPECT_FALSE(none.primero()->isEnabled()) << "a picker not built yet leaves its button off";
        }
    }
    // a picker that picks the teacher 7 and notes the order it was opened in
    QList<bool> openedByCode;
    double pickCode = 7;
    // The registered picker records the order flag it was opened with and checks that the picked
    // key was reset. It then picks pickCode, but only if that teacher exists.
    core::registerBrowse(QStringLiteral("Tbrwprof"), [&]() -> QWidget * {
        openedByCode << core::selporcodigo;
        EXPECT_EQ(core::selprof, 0.0) << "the picked key is cleared before the picker opens";
        if (pickCode != 0 && core::dm1->prof->findKey({pickCode}))
            core::selprof = pickCode;
        return nullptr;
    });
    Tdlgreport dlg(args);
    ASSERT_TRUE(dlg.primero()->isEnabled());
    // Setting the picked key to 99 first lets the picker check that the dialog resets it to 0
    // before opening.
    core::selprof = 99;
    // Picking with false fills the end: code 7 and its name come back in the end boxes.
    dlg.pick(false);
    EXPECT_EQ(dlg.cultimo()->text(), QStringLiteral("7"));
    EXPECT_EQ(dlg.nultimo()->text(), QStringLiteral("PROFESORA UNO"));
    // In code order the start refills to 7, the lowest teacher code. With pickCode 0 the picker
    // picks nothing, and the start must keep that 7.
    dlg.setOrder(false);
    pickCode = 0; // closed without a pick: the end stays
    core::selprof = 99;
    dlg.pick(true);
    EXPECT_EQ(dlg.cprimero()->text(), QStringLiteral("7"));
    // The recorded flags show the picker followed the dialog's order each time. Afterwards the
    // dialog leaves the global flag false.
    EXPECT_EQ(openedByCode, (QList<bool>{false, true}));
    EXPECT_FALSE(core::selporcodigo);
}

TEST_P(ListDialog, EveryTitleHasItsFormAndTitles)
{
    // Pairs each title with its two report titles and the data set its form reads.
    struct Case {
        const char *title;
        const char *alphabetic;
        const char *numeric;
        const char *dataSet;
    } cases[] = {
        {"Clientes", "Listado alfabético de clientes", "Listado numérico de clientes", "cli"},
        {"Clientes-Teléfonos", "Informe alfabético de clientes - Teléfonos", "Informe numérico de clientes - Teléfonos", "cli"},
        {"Socios", "Listado alfabético de socios", "Listado numérico de socios", "alumnos"},
        {"Socios-Teléfonos", "Informe alfabético de socios - Teléfonos", "Informe numérico de socios - Teléfonos", "alumnos"},
        {"Socios-Actividades", "Listado alfabético de actividades socios", "Listado numérico de actividades socios", "alumnos"},
        {"Socios-Datos bancarios", "Listado alfabético de socios - datos bancarios",
         "Listado numérico de socios - datos bancarios", "alumnos"},
        {"Profesores general", "Listado alfabético de profesores", "Listado numérico de profesores", "prof"},
        {"Profesores Teléfonos", "Informe alfabético de profesores - Teléfonos", "Informe numérico de profesores - Teléfonos", "prof"},
        {"Proveedores", "Informe de proveedores - Alfabético", "Informe de proveedores - Numérico", "pro"},
        {"Artículos-General", "Informe alfabético de artículos", "Informe numérico de artículos", "art"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const ReportModel a = listForm(QString::fromUtf8(c.title), true);
        const ReportModel n = listForm(QString::fromUtf8(c.title), false);
        EXPECT_EQ(a.title, QString::fromUtf8(c.alphabetic));
        EXPECT_EQ(n.title, QString::fromUtf8(c.numeric));
        EXPECT_EQ(a.dataSet, QString::fromLatin1(c.dataSet));
        ASSERT_NE(a.findBand(QStringLiteral("grupo")), nullptr);
        EXPECT_EQ(n.findBand(QStringLiteral("grupo")), nullptr);
        ASSERT_NE(a.findElement(QStringLiteral("titulo")), nullptr);
        // every field the form prints is a field of its table
        engine::DataSet *ds = dm().dataset(a.dataSet);
        // Field elements that name a data set of their own read another table and are skipped. All
        // other field elements must be fields of the form's table.
        for (const Band &b : a.bands)
            for (const Element &e : b.elements)
                if (e.kind == ElementKind::Field && e.dataSet.isEmpty())
                    EXPECT_NE(ds->findField(e.field), nullptr) << e.field.toStdString();
    }
}

TEST_P(ListDialog, ArticlesPrintPricesWithTheirMasks)
{
    // Ref is text here, so the start shows "B-10" as stored. The price 1234.5 prints with a dot
    // for thousands, a comma for decimals and two decimals.
    addRow(dm().art, {{"Ref", QStringLiteral("B-10")}, {"Nombre", QStringLiteral("BALÓN")}, {"Iva", QStringLiteral("G")},
                      {"Pventa", 1234.5}, {"Stock", 12.0}});
    Tdlgreport dlg(argsOf(QStringLiteral("art"), QStringLiteral("Ref"), QStringLiteral("Nombre"),
                          QStringLiteral("Artículos-General")));
    dlg.setOrder(false);
    EXPECT_EQ(dlg.cprimero()->text(), QStringLiteral("B-10"));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("BALÓN")));
}

KESTROVA_ENGINES(ListDialog);

} // namespace
