// Member receipts of a period by first activity, and by issue or due date in number
// order, printed over a small fixture and read back as text.

#include "core/forms/forms.h"
#include "dm_fixture.h"
#include "engine/query.h"
#include "platform/inifile.h"
#include "platform/settingsfiles.h"
#include "reports/export/exportdata.h"
#include "reports/predefined/predefined.h"
#include "reports/predefined/recibodlgs.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

using namespace reports;
using namespace reporttest;

namespace {

// Each test starts with three activities and adds its own receipts. Prints land in outputs, which
// printed() turns into text and empties. The fixture is parameterised, and the macro at the end
// instantiates it.
class ReceiptReports : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // When the base fixture skipped, no rows are added.
        if (IsSkipped())
            return;
        // "LISTADOS" is the printer name that the Visualizar test expects on its printed output.
        core::implistados = QStringLiteral("LISTADOS");
        // AER, MUS and YOG sort in that order, which gives the dialog its first and last activity
        // at start.
        addRow(dm().acti, {{"Codigo", QStringLiteral("AER")}, {"Nombre", QStringLiteral("AEROBIC")}});
        addRow(dm().acti, {{"Codigo", QStringLiteral("MUS")}, {"Nombre", QStringLiteral("MUSCULACION")}});
        addRow(dm().acti, {{"Codigo", QStringLiteral("YOG")}, {"Nombre", QStringLiteral("YOGA")}});
    }

    QString printed()
    {
        // Each print must produce exactly one output. Pages are joined with form feeds, and
        // outputs is cleared so the next call sees only the next print.
        EXPECT_EQ(outputs.size(), 1);
        if (outputs.isEmpty())
            return {};
        const QString t = documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
        outputs.clear();
        return t;
    }

    void receipt(double number, const QDate &issued, const QDate &due, double total, const char *acti,
                 const char *eb = "E")
    {
        // The client is the receipt number minus 100, so receipt 231 belongs to "SOCIO 131".
        addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", number}, {"Cliente", number - 100},
                           {"Nomcli", QStringLiteral("SOCIO %1").arg(number - 100)}, {"Fechafra", issued},
                           {"Vto", due}, {"Total", total}, {"Acti1", QString::fromLatin1(acti)},
                           {"Des1", QStringLiteral("CUOTA %1").arg(QString::fromLatin1(acti))},
                           {"Eb", QString::fromLatin1(eb)}});
    }

    void iniValue(const QString &section, const QString &key, const QString &value)
    {
        // A new SettingsFiles is built on each call, so each write lands in the program ini file
        // before the next click reads it.
        platform::SettingsFiles files(config());
        platform::IniFile ini = files.programIni();
        ini.writeString(section, key, value);
    }

    // The receipt numbers of a printout, in the order printed.
    static QStringList numbers(const QString &text)
    {
        QStringList out;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            // A line counts when it is longer than 3 characters, starts with a digit, has a space
            // fourth, and its first three digits are at least 200. Receipts "201 …" qualify, while
            // client numbers 101 to 105 do not.
            if (t.size() > 3 && t.at(0).isDigit() && t.at(3) == QLatin1Char(' ') && t.left(3).toInt() >= 200)
                out << t.left(3);
        }
        return out;
    }
};

TEST_P(ReceiptReports, ByActivityGroupsUnderEachActivityWithItsTotal)
{
    // With March dates and activities AER to MUS, the listing is 202 (AER) and then 201 and 203
    // (MUS). Receipt 204 falls outside by activity and 205 by date. MUS totals 30 + 15.25 = 45.25,
    // and the grand total is 45.25 + 20.5 = 65.75.
    receipt(201, QDate(2024, 3, 1), QDate(2024, 3, 10), 30, "MUS");
    receipt(202, QDate(2024, 3, 5), QDate(2024, 3, 15), 20.5, "AER");
    receipt(203, QDate(2024, 3, 10), QDate(2024, 3, 20), 15.25, "MUS");
    receipt(204, QDate(2024, 3, 12), QDate(2024, 3, 22), 40, "YOG");
    receipt(205, QDate(2024, 4, 1), QDate(2024, 4, 10), 99, "MUS");
    Tdlgrecialuacti dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Recibos - Alumnos - Actividades"));
    // the first and the last activity at start
    EXPECT_EQ(dlg.mcli1->edit()->text(), QStringLiteral("AER"));
    EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("Label9"))->text(), QStringLiteral("AEROBIC"));
    EXPECT_EQ(dlg.mcli2->edit()->text(), QStringLiteral("YOG"));
    EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("Label10"))->text(), QStringLiteral("YOGA"));
    // The code field accepts at most 7 characters.
    EXPECT_EQ(dlg.mcli1->edit()->maxLength(), 7);
    EXPECT_EQ(dlg.findChild<QToolButton *>(QStringLiteral("bcli2"))->toolTip(), QStringLiteral("Selección"));

    dlg.mcli2->edit()->setText(QStringLiteral("XXX"));
    // An unknown code fails check() and tells "Actividad inexistente" once.
    EXPECT_FALSE(dlg.mcli2->check());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Actividad inexistente")});
    dlg.mcli2->edit()->setText(QStringLiteral("MUS"));
    EXPECT_TRUE(dlg.mcli2->check());
    dlg.desdefecha()->setDate(QDate(2024, 3, 1));
    dlg.hastafecha()->setDate(QDate(2024, 3, 31));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Recibos de alumnos por actividades")));
    EXPECT_EQ(numbers(text), (QStringList{"202", "201", "203"}));
    EXPECT_EQ(text.count(QStringLiteral("Total grupo actividad")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("CUOTA AER")));
    EXPECT_TRUE(text.contains(QStringLiteral("45,25"))) << "the musculación group";
    EXPECT_TRUE(text.contains(QStringLiteral("Totales...")));
    EXPECT_TRUE(text.contains(QStringLiteral("65,75"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("40,00")));
    EXPECT_FALSE(text.contains(QStringLiteral("99,00")));
}

TEST_P(ReceiptReports, AnEmptyFromDateStartsAtTheEarliestReceiptAndAnInvertedRangeHasNothing)
{
    // The 1999 receipt is included only because a blank from-date starts at the earliest receipt.
    receipt(211, QDate(1999, 1, 4), QDate(1999, 1, 4), 12.34, "AER");
    receipt(212, QDate(2024, 3, 5), QDate(2024, 3, 5), 56.78, "MUS");
    Tdlgrecialuacti acti;
    // The date edit starts blank: once its slashes are removed, nothing is left.
    EXPECT_TRUE(acti.desdefecha()->text().remove(QLatin1Char('/')).trimmed().isEmpty());
    ASSERT_TRUE(acti.imprimirClick());
    EXPECT_EQ(numbers(printed()), (QStringList{"211", "212"}));
    Tdlgrecicli socios;
    ASSERT_TRUE(socios.imprimirClick());
    EXPECT_EQ(numbers(printed()), (QStringList{"211", "212"}));

    // From MUS to AER is an inverted range. The print is refused with "No hay información" and
    // produces no output.
    acti.mcli1->setCode(QStringLiteral("MUS"), QStringLiteral("MUSCULACION"));
    acti.mcli2->setCode(QStringLiteral("AER"), QStringLiteral("AEROBIC"));
    EXPECT_FALSE(acti.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay información")});
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_P(ReceiptReports, IssueOrDueDateSelectsInReceiptNumberOrder)
{
    // Receipts 301 and 300 are direct debit ("B"). Receipt 300 is issued in April but due in
    // April, and 303 is both issued and due in March.
    receipt(301, QDate(2024, 3, 20), QDate(2024, 4, 5), 11.11, "MUS", "B");
    receipt(302, QDate(2024, 3, 1), QDate(2024, 4, 25), 22.22, "MUS", "E");
    receipt(300, QDate(2024, 4, 15), QDate(2024, 4, 10), 33.33, "AER", "B");
    receipt(303, QDate(2024, 3, 2), QDate(2024, 3, 2), 44.44, "YOG", "E");
    receipt(304, QDate(2024, 3, 25), QDate(2024, 5, 5), 55.55, "YOG", "E"); // issued in March, due in May
    Tdlgrecicli dlg;
    EXPECT_TRUE(dlg.emision->isChecked());
    EXPECT_TRUE(dlg.todos->isChecked());
    EXPECT_FALSE(dlg.domiciliados->isChecked());
    struct Case {
        const char *what;
        QDate from, to;
        bool due;
        bool todos, domiciliados;
        QStringList listed;
        const char *total;
    } cases[] = {
        {"issued in March", QDate(2024, 3, 1), QDate(2024, 3, 31), false, true, false, {"301", "302", "303", "304"}, "133,32"},
        {"due in April", QDate(2024, 4, 1), QDate(2024, 4, 30), true, true, false, {"300", "301", "302"}, "66,66"},
        {"due in April, direct debit", QDate(2024, 4, 1), QDate(2024, 4, 30), true, false, true, {"300", "301"}, "44,44"},
        {"issued in March, direct debit", QDate(2024, 3, 1), QDate(2024, 3, 31), false, false, true, {"301"}, "11,11"},
        {"neither box: all", QDate(2024, 3, 1), QDate(2024, 3, 31), false, false, false, {"301", "302", "303", "304"}, "133,32"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dlg.desdefecha()->setDate(c.from);
        dlg.hastafecha()->setDate(c.to);
        (c.due ? dlg.vencimiento : dlg.emision)->setChecked(true);
        // setChecked can leave both boxes clear, which the last case uses to list everything.
        dlg.todos->setChecked(c.todos);
        dlg.domiciliados->setChecked(c.domiciliados);
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        EXPECT_TRUE(text.contains(QStringLiteral("Recibos de alumnos Banco-Efectivo")));
        EXPECT_EQ(numbers(text), c.listed);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.total))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Total grupo actividad")));
    }
}

TEST_P(ReceiptReports, TickingOneBoxClearsTheOther)
{
    Tdlgrecicli dlg;
    // Clicking, unlike setChecked, makes the two boxes exclude each other.
    dlg.domiciliados->click();
    EXPECT_TRUE(dlg.domiciliados->isChecked());
    EXPECT_FALSE(dlg.todos->isChecked());
    dlg.todos->click();
    EXPECT_TRUE(dlg.todos->isChecked());
    EXPECT_FALSE(dlg.domiciliados->isChecked());
}

TEST_P(ReceiptReports, VisualizarIsReadAgainAndTheListGoesToItsPrinter)
{
    receipt(221, QDate(2024, 3, 1), QDate(2024, 3, 1), 10, "AER");
    Tdlgrecicli dlg;
    // The ini value is read again on each click. Visualizar 0 sends the first list to the
    // "LISTADOS" printer on A4 (210 wide). Visualizar 1 with Papel 1 makes the second a Letter
    // preview (215.9 wide), all without a new dialog.
    core::imprvisual = true;
    iniValue(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), QStringLiteral("0"));
    ASSERT_TRUE(dlg.imprimirClick());
    iniValue(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), QStringLiteral("1"));
    iniValue(QStringLiteral("Listados"), QStringLiteral("Papel"), QStringLiteral("1"));
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].kind, OutputKind::Print);
    EXPECT_EQ(outputs[0].printer, QStringLiteral("LISTADOS"));
    EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetWidth(), 210);
    EXPECT_EQ(outputs[1].kind, OutputKind::Preview);
    EXPECT_NEAR(outputs[1].doc.page.sheetWidth(), 215.9, 0.1) << "Letter";
}

TEST_P(ReceiptReports, ExportHandsTheSelectionToTheExport)
{
    receipt(231, QDate(2024, 3, 1), QDate(2024, 3, 1), 10, "AER", "B");
    receipt(232, QDate(2024, 3, 2), QDate(2024, 3, 2), 20, "AER", "E");
    Tdlgrecicli dlg;
    // Only receipt 231 is direct debit, so the export holds SOCIO 131 and not SOCIO 132.
    dlg.domiciliados->click();
    const QString path = QDir(home()).filePath(QStringLiteral("recibos.txt"));
    // The chooser is replaced so no dialog opens and the text export goes to a known path, which
    // is read back as Windows-1252.
    setExportChooser([&](QWidget *, const QString &) { return ExportChoice{ExportFormat::Text, path}; });
    ASSERT_TRUE(dlg.exportarClick());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = fromWindows1252(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("SOCIO 131")));
    EXPECT_FALSE(text.contains(QStringLiteral("SOCIO 132")));
}

TEST_P(ReceiptReports, TheTreeOpensBothDialogs)
{
    // Registering the predefined reports makes both dialogs reachable by their class names.
    registerPredefinedReports();
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgrecialuacti")));
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgrecicli")));
}

} // namespace

KESTROVA_ENGINES(ReceiptReports);
