// The report dialogs' common behaviour: the selection with bound parameters, the empty
// selection, the wait window, the range fields, paper, printer and preview rules, and
// the export path.

#include "dm_fixture.h"
#include "engine/errors.h"
#include "engine/query.h"
#include "platform/inifile.h"
#include "platform/settingsfiles.h"
#include "reports/dialogs/reportdialog.h"
#include "settle.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace reports;
using namespace reporttest;

namespace {

// A receipts list over a period and a range of members, as the family dialogs build them.
class RecibosDlg : public TReportDialog {
public:
    // The period and the range of members are added here, before any test runs, so `from` and `to`
    // exist as soon as the dialog is built; the query is made over the shared module's database
    // and reused by every click.
    explicit RecibosDlg(const ReportDialogRules &rules) : TReportDialog(QStringLiteral("Recibos"), rules)
    {
        addPeriod();
        RangeSource s;
        s.table = core::dm1->alumnos;
        s.codeField = QStringLiteral("Codigo");
        s.nameField = QStringLiteral("Nombre");
        s.pickerClass = QStringLiteral("Tbrwalum1");
        s.pickedNumber = &core::selalumno;
        s.notFound = QStringLiteral("Cliente inexistente");
        // addRange gives back the two ends of the range as a pair; the tests type into or set
        // codes on these pointers directly.
        std::tie(from, to) = addRange(QStringLiteral("socio"), QStringLiteral("mcli1"), QStringLiteral("mcli2"), s);
        query = std::make_unique<engine::Query>(core::dm1->database());
    }

    // Gives nullptr to stop the run: when period() yields nothing, or when either end of the range
    // holds no valid code. Only the code case is told from here; the date message seen in
    // TypedTextIsAValueNeverSql does not come from this method.
    engine::DataSet *prepareData() override
    {
        const auto p = period();
        if (!p)
            return nullptr;
        // A code is invalid when the typed text is not a number (see TypedTextIsAValueNeverSql),
        // so free text never reaches the query; only valid codes are bound below as parameters.
        if (!from->code().isValid() || !to->code().isValid()) {
            tell(QStringLiteral("Código no válido"));
            return nullptr;
        }
        // The same query serves repeated clicks on one dialog, as in the second try of
        // EmptySelectionSaysNoHayInformacionAndOutputsNothing, so it is closed before its SQL and
        // parameters are replaced.
        query->close();
        // Both ends of each range are inclusive: with from = to = 2 only member 2's receipts
        // match, and a period ending on a receipt's date still includes it.
        query->setSql(QStringLiteral("select * from recibos where \"Cliente\" >= :c1 and \"Cliente\" <= :c2 "
                                     "and \"Fechafra\" >= :f1 and \"Fechafra\" <= :f2 order by \"Factura\""));
        query->setParam(QStringLiteral("c1"), from->code());
        query->setParam(QStringLiteral("c2"), to->code());
        // first and second are the two ends of the period; with the start set to 2024-03-01,
        // member 2's receipt of 2024-02-10 falls outside.
        query->setParam(QStringLiteral("f1"), p->first);
        query->setParam(QStringLiteral("f2"), p->second);
        query->open();
        // The query itself is the data set; the dialog keeps ownership through the unique_ptr, and
        // createReport hands the same object to the report.
        return query.get();
    }

    // Counts each call so a test can tell whether a report was ever built. The model is one detail
    // band printing Nomcli in an 80 mm field; its data set is named "q".
    std::unique_ptr<Report> createReport() override
    {
        ++reportsCreated;
        ReportModel m;
        m.title = QStringLiteral("Recibos");
        m.dataSet = QStringLiteral("q");
        Band d;
        d.name = QStringLiteral("detalle");
        d.type = BandType::Detail;
        Element e;
        e.name = QStringLiteral("nombre");
        e.kind = ElementKind::Field;
        e.field = QStringLiteral("Nomcli");
        e.width = 80;
        d.elements << e;
        m.bands << d;
        auto r = std::make_unique<Report>(m);
        // The name must match m.dataSet above, or the detail band would have no rows to read.
        r->setDataSet(QStringLiteral("q"), query.get());
        return r;
    }

    // Null until the constructor runs addRange.
    RangeField *from = nullptr, *to = nullptr;
    // Keeps the query alive for as long as the dialog, since the report returned by createReport
    // reads from it.
    std::unique_ptr<engine::Query> query;
    // Counts calls to createReport on this dialog.
    int reportsCreated = 0;
};

// A dialog whose preparation or run fails the way the database layer fails.
class FailingDlg : public RecibosDlg {
public:
    // None lets both steps run as RecibosDlg does; each other value throws at exactly one of the
    // two steps.
    enum class Failure { None, AbortInPrepare, ErrorInPrepare, AbortInRun, ErrorInRun };
    // Default rules, so the only difference from RecibosDlg is where the failure is thrown.
    explicit FailingDlg(Failure f) : RecibosDlg({}), failure(f) {}

    engine::DataSet *prepareData() override
    {
        // These throw before the base prepareData runs, so the query is never opened on these
        // paths.
        if (failure == Failure::AbortInPrepare)
            throw engine::Abort();
        if (failure == Failure::ErrorInPrepare)
            throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("Registro bloqueado"));
        return RecibosDlg::prepareData();
    }

    std::unique_ptr<Report> createReport() override
    {
        // The normal report is built first, then a before-print hook is set on its "detalle" band.
        // The failure is copied into the lambda so the hook needs nothing from the dialog; with
        // Failure::None it returns true.
        std::unique_ptr<Report> r = RecibosDlg::createReport();
        const Failure f = failure;
        r->setBeforePrint(QStringLiteral("detalle"), [f](PrintContext &) -> bool {
            if (f == Failure::AbortInRun)
                throw engine::Abort();
            if (f == Failure::ErrorInRun)
                throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("Conexión perdida"));
            return true;
        });
        return r;
    }

    // Chosen at construction; read by both overrides.
    Failure failure;
};

// Each test starts from three members with one receipt each, all added in SetUp.
class ReportDialogs : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // A skipped run or one without a database adds no rows.
        if (IsSkipped() || !db_)
            return;
        // Members 1, 2 and 3 each get one receipt, in January, February and March 2024, so a test
        // narrows the selection by code range, by date, or both.
        addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("ANA PÉREZ")}});
        addRow(dm().alumnos, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("LUIS MUÑOZ")}});
        addRow(dm().alumnos, {{"Codigo", 3.0}, {"Nombre", QStringLiteral("EVA RUIZ")}});
        receipt(1, 1, QDate(2024, 1, 10), QStringLiteral("ANA PÉREZ"));
        receipt(2, 2, QDate(2024, 2, 10), QStringLiteral("LUIS MUÑOZ"));
        receipt(3, 3, QDate(2024, 3, 10), QStringLiteral("EVA RUIZ"));
    }

    void receipt(double number, double member, const QDate &d, const QString &name)
    {
        // These rows are what the recibos query reads:
        // EmptySelectionSaysNoHayInformacionAndOutputsNothing finds "LUIS MUÑOZ" in the printed
        // pages. Every receipt is series A with a total of 30.0.
        addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", number}, {"Cliente", member}, {"Fechafra", d},
                           {"Nomcli", name}, {"Total", 30.0}});
    }
};

TEST_P(ReportDialogs, EmptySelectionSaysNoHayInformacionAndOutputsNothing)
{
    RecibosDlg dlg({});
    // Only member 2 is in the range, and the start date below leaves out its only receipt, so the
    // selection is empty.
    dlg.from->setCode(2.0, QString());
    dlg.to->setCode(2.0, QString());
    dlg.desdefecha()->setDate(QDate(2024, 3, 1)); // member 2's receipt is from February
    // The count is taken before the click so exactly one wait window can be credited to this
    // print.
    const int waits = Tmsgaviso::shownCount();
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(Tmsgaviso::shownCount(), waits + 1) << "the wait window shows while the data are prepared";
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay información")});
    EXPECT_EQ(asker.captions.value(0), QStringLiteral("Aviso"));
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_EQ(dlg.reportsCreated, 0) << "the dialog itself tells the empty selection, before any report form";

    // the selection stays for another try
    asker.told.clear();
    // With no start date, member 2's February receipt is selected again on the same dialog, giving
    // one printed row.
    dlg.desdefecha()->clear();
    EXPECT_TRUE(dlg.imprimirClick());
    EXPECT_TRUE(asker.told.isEmpty());
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].doc.rowCount, 1);
    const QStringList pages = documentText(outputs[0].doc, home());
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("LUIS MUÑOZ")));
    EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("EVA RUIZ")));
}

TEST_P(ReportDialogs, FailuresOfTheDatabaseStopThePrintWithTheirMessageOrSilently)
{
    using F = FailingDlg::Failure;
    struct Case {
        const char *what;
        F failure;
        QStringList told;
        bool printed;
    } cases[] = {
        {"none", F::None, {}, true},
        {"abort while preparing", F::AbortInPrepare, {}, false},
        {"error while preparing", F::ErrorInPrepare, {QStringLiteral("Registro bloqueado")}, false},
        {"abort while running", F::AbortInRun, {}, false},
        {"error while running", F::ErrorInRun, {QStringLiteral("Conexión perdida")}, false},
    };
    // Each case builds a fresh dialog over the full range 1 to 3. Aborts stop silently; database
    // errors show their own text; none of them escape imprimirClick.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asker.told.clear();
        outputs.clear();
        FailingDlg dlg(c.failure);
        dlg.from->setCode(1.0, QString());
        dlg.to->setCode(3.0, QString());
        // Starts at the opposite of the expected value, so if imprimirClick throws and the
        // assignment never happens, the check below fails as well.
        bool printed = !c.printed;
        EXPECT_NO_THROW(printed = dlg.imprimirClick());
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(asker.told, c.told);
        EXPECT_EQ(outputs.size(), c.printed ? 1 : 0);
    }
}

TEST_P(ReportDialogs, PlainBoxCarriesTheProgramTitleAndOwnMessage)
{
    ReportDialogRules rules;
    // A dialog's own empty message replaces the default "No hay información"; with stopDialog off,
    // the box's caption is something other than "Aviso".
    rules.emptyMessage = QStringLiteral("No existe información según rango especificado");
    rules.stopDialog = false;
    RecibosDlg dlg(rules);
    // No member has code 9, so nothing is selected.
    dlg.from->setCode(9.0, QString());
    dlg.to->setCode(9.0, QString());
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{rules.emptyMessage});
    EXPECT_NE(asker.captions.value(0), QStringLiteral("Aviso"));
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_P(ReportDialogs, TypedTextIsAValueNeverSql)
{
    RecibosDlg dlg({});
    dlg.from->edit()->setText(QStringLiteral("1"));
    // Text that is not a number gives an invalid code, so the run stops at "Código no válido"
    // before any SQL; the table and its three rows are checked afterwards to be unchanged.
    dlg.to->edit()->setText(QStringLiteral("3 or 1=1; drop table recibos"));
    EXPECT_FALSE(dlg.to->code().isValid());
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Código no válido")});
    EXPECT_TRUE(db_->tableExists(QStringLiteral("recibos")));
    dm().pena->refresh();
    EXPECT_EQ(dm().pena->recordCount(), 3);

    asker.told.clear();
    // 31 February is no date, so the period is refused with a message containing "no es válida",
    // even though the codes are now valid.
    dlg.desdefecha()->setText(QStringLiteral("31/02/2024"));
    dlg.to->setCode(3.0, QString());
    EXPECT_FALSE(dlg.imprimirClick());
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("no es válida")));
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_P(ReportDialogs, RangeFieldsCheckCodesAndFillFirstAndLast)
{
    RecibosDlg dlg({});
    // the shared table stands on a row that is neither the first nor the last
    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 2.0));
    const int standing = dm().alumnos->recNo();
    ASSERT_EQ(dm().alumnos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("LUIS MUÑOZ"));
    fillFirstLast(dlg.from, dlg.to);
    EXPECT_EQ(dlg.from->edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.from->label()->text(), QStringLiteral("ANA PÉREZ"));
    EXPECT_EQ(dlg.to->edit()->text(), QStringLiteral("3"));
    EXPECT_EQ(dlg.to->label()->text(), QStringLiteral("EVA RUIZ"));
    EXPECT_EQ(dm().alumnos->recNo(), standing) << "the shared cursor is not moved";
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Nombre")).asString(), QStringLiteral("LUIS MUÑOZ"));

    struct Case {
        const char *typed;
        bool found;
        const char *name;
    } cases[] = {{"2", true, "LUIS MUÑOZ"}, {"7", false, ""}, {"abc", false, ""}, {"", false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        asker.told.clear();
        dlg.from->edit()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dlg.from->check(), c.found);
        EXPECT_EQ(dlg.from->label()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(asker.told, c.found ? QStringList() : QStringList{QStringLiteral("Cliente inexistente")});
        EXPECT_EQ(dlg.from->edit()->text(), QString::fromUtf8(c.typed)) << "the range keeps the typed text";
    }
    // the decimal comma of the locale
    dlg.from->edit()->setText(QStringLiteral("2,0"));
    // The locale's decimal comma is accepted, so "2,0" reads as the number 2.
    EXPECT_EQ(dlg.from->code(), QVariant(2.0));
}

TEST_P(ReportDialogs, PaperPrinterAndPreviewRules)
{
    // Papel 2 read again from the file; without the keys the page is A4-sized
    core::papellist = 2;
    core::ancholist = 100;
    core::altolist = 100;
    iniValue(QStringLiteral("Listados"), QStringLiteral("Papel"), QStringLiteral("2"));
    // With Papel 2 and no Ancho or Alto keys in the file, Reread falls back to 210 x 297.
    PrintSettings s = currentPrintSettings(PaperRule::Reread, RunRule::PerSetting, QString());
    EXPECT_EQ(s.ancho, 210);
    EXPECT_EQ(s.alto, 297);
    iniValue(QStringLiteral("Listados"), QStringLiteral("Ancho"), QStringLiteral("150"));
    iniValue(QStringLiteral("Listados"), QStringLiteral("Alto"), QStringLiteral("200"));
    s = currentPrintSettings(PaperRule::Reread, RunRule::PerSetting, QString());
    EXPECT_EQ(s.ancho, 150);
    EXPECT_EQ(s.alto, 200);
    // Current ignores the file and takes the 100 x 100 held in core::ancholist and core::altolist.
    s = currentPrintSettings(PaperRule::Current, RunRule::PerSetting, QString());
    EXPECT_EQ(s.ancho, 100) << "without rereading, the values loaded at start-up";

    struct Case {
        int papel;
        Paper paper;
        double w, h;
    } cases[] = {{0, Paper::A4, 210, 297}, {1, Paper::Letter, 215.9, 279.4}, {2, Paper::Custom, 150, 200},
                 {3, Paper::A4, 210, 297} /* the designed paper stays, here landscape */};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.papel);
        ReportModel m;
        m.page.orientation = Orientation::Landscape;
        applyPaper(m, c.papel, 150, 200);
        EXPECT_EQ(m.page.paper, c.paper);
        EXPECT_DOUBLE_EQ(m.page.paperWidth(), c.w);
        EXPECT_DOUBLE_EQ(m.page.paperHeight(), c.h);
    }

    // a 150 x 200 page reaches the output; the printer of lists by name; preview always
    core::imprvisual = false;
    core::implistados = QStringLiteral("Impresora De Listados");
    // Default rules preview even with core::imprvisual false, and send the output to the printer
    // of lists named in core::implistados.
    RecibosDlg always({});
    always.from->setCode(1.0, QString());
    always.to->setCode(3.0, QString());
    ASSERT_TRUE(always.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].kind, OutputKind::Preview);
    EXPECT_EQ(outputs[0].printer, QStringLiteral("Impresora De Listados"));
    // The sheet is the 150 x 200 now in the file, not the 100 x 100 loaded at start-up, so the
    // default paper rule reads the file again.
    EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetWidth(), 150);
    EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetHeight(), 200);

    ReportDialogRules perSetting;
    // With RunRule::PerSetting and core::imprvisual false the run prints directly; with usePrinter
    // off, no printer name is passed to the output.
    perSetting.run = RunRule::PerSetting;
    perSetting.usePrinter = false;
    RecibosDlg direct(perSetting);
    direct.from->setCode(1.0, QString());
    direct.to->setCode(3.0, QString());
    ASSERT_TRUE(direct.imprimirClick());
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[1].kind, OutputKind::Print);
    EXPECT_TRUE(outputs[1].printer.isEmpty());
}

TEST_P(ReportDialogs, ExportOfAnEmptySelectionWritesTheTitleRowWithoutMessage)
{
    ReportDialogRules rules;
    rules.canExport = true;
    RecibosDlg dlg(rules);
    ASSERT_NE(dlg.exportar(), nullptr);
    // Members 8 and 9 do not exist, so the export has no data rows.
    dlg.from->setCode(8.0, QString());
    dlg.to->setCode(9.0, QString());
    const QString path = QDir(home()).filePath(QStringLiteral("vacio.txt"));
    // The chooser is replaced so the export writes text to a known path in the test's home without
    // asking.
    setExportChooser([&](QWidget *, const QString &) { return ExportChoice{ExportFormat::Text, path}; });
    EXPECT_TRUE(dlg.exportarClick());
    // For an export, the only message is where the file went; an empty result is not reported.
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Exportación guardada en el archivo %1").arg(QDir::toNativeSeparators(path))})
        << "only where the file went: no message of an empty result";
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_EQ(opened, QStringList{path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read as Windows-1252. Its two CRLF-terminated lines are the report title and the
    // column titles, which include the field name Nomcli.
    const QString text = fromWindows1252(f.readAll());
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2) << "the title and the column titles";
    EXPECT_TRUE(text.contains(QStringLiteral("Nomcli")));

    // cancelled: nothing written, nothing opened
    opened.clear();
    // An empty optional from the chooser is a cancel: exportarClick returns false and opens no
    // file.
    setExportChooser([](QWidget *, const QString &) { return std::optional<ExportChoice>(); });
    EXPECT_FALSE(dlg.exportarClick());
    EXPECT_TRUE(opened.isEmpty());
}

KESTROVA_ENGINES(ReportDialogs);

} // namespace

namespace {

TEST_P(ReportDialogs, PrintingWithoutPreviewShowsTheProgressWindow)
{
    QList<std::pair<OutputKind, bool>> seen;
    // The sink records each output's kind and whether the progress window is visible at the moment
    // the output happens.
    setReportSink([&](const Document &, OutputKind k, const QString &, QString *) {
        seen << std::pair{k, visibleWindow([](QWidget *w) { return w->objectName() == PrintProgress::objectName(); })};
        return true;
    });
    // With core::imprvisual false the run prints with the progress window shown; with true it
    // previews without it.
    for (const bool preview : {false, true}) {
        core::imprvisual = preview;
        ReportDialogRules rules;
        rules.run = RunRule::PerSetting;
        RecibosDlg dlg(rules);
        dlg.from->setCode(1.0, QString());
        dlg.to->setCode(3.0, QString());
        ASSERT_TRUE(dlg.imprimirClick());
    }
    EXPECT_EQ(seen, (QList<std::pair<OutputKind, bool>>{{OutputKind::Print, true}, {OutputKind::Preview, false}}));
    // Checked after both runs: no progress window is left visible.
    EXPECT_FALSE(visibleWindow([](QWidget *w) { return w->objectName() == PrintProgress::objectName(); }))
        << "the progress window goes when the print is done";
}

TEST_P(ReportDialogs, PaperReadWhenShownOrWhenPrintingAndPapelAndVisualizarReadAgain)
{
    // The file says 150 x 200 while the start-up values are 100 x 100; each case changes the file
    // to 160 x 220 after show() to tell the three paper rules apart.
    core::papellist = 2;
    core::ancholist = 100;
    core::altolist = 100;
    core::imprvisual = true;
    iniValue(QStringLiteral("Listados"), QStringLiteral("Papel"), QStringLiteral("2"));
    iniValue(QStringLiteral("Listados"), QStringLiteral("Ancho"), QStringLiteral("150"));
    iniValue(QStringLiteral("Listados"), QStringLiteral("Alto"), QStringLiteral("200"));
    struct Case {
        const char *what;
        PaperRule paper;
        double w, h;
    } cases[] = {
        {"read when shown", PaperRule::RereadWhenShown, 150, 200},
        {"read when printing", PaperRule::Reread, 160, 220},
        {"as loaded at start-up", PaperRule::Current, 100, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset every time, since the previous case left 160 x 220 in the file.
        iniValue(QStringLiteral("Listados"), QStringLiteral("Ancho"), QStringLiteral("150"));
        iniValue(QStringLiteral("Listados"), QStringLiteral("Alto"), QStringLiteral("200"));
        ReportDialogRules rules;
        rules.paper = c.paper;
        RecibosDlg dlg(rules);
        dlg.from->setCode(1.0, QString());
        dlg.to->setCode(3.0, QString());
        dlg.show();
        // the printer settings change while the dialog is open
        iniValue(QStringLiteral("Listados"), QStringLiteral("Ancho"), QStringLiteral("160"));
        iniValue(QStringLiteral("Listados"), QStringLiteral("Alto"), QStringLiteral("220"));
        outputs.clear();
        ASSERT_TRUE(dlg.imprimirClick());
        ASSERT_EQ(outputs.size(), 1);
        EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetWidth(), c.w);
        EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetHeight(), c.h);
    }

    // Papel and Visualizar as the file says now, not as loaded at start-up
    core::papellist = 0;
    core::imprvisual = true;
    iniValue(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), QStringLiteral("0"));
    for (const bool reread : {true, false}) {
        SCOPED_TRACE(reread ? "read again" : "as loaded");
        ReportDialogRules rules;
        rules.run = RunRule::PerSetting;
        rules.rereadVisual = reread;
        RecibosDlg dlg(rules);
        dlg.from->setCode(1.0, QString());
        dlg.to->setCode(3.0, QString());
        outputs.clear();
        ASSERT_TRUE(dlg.imprimirClick());
        ASSERT_EQ(outputs.size(), 1);
        EXPECT_EQ(outputs[0].kind, reread ? OutputKind::Print : OutputKind::Preview);
        EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetWidth(), reread ? 160 : 210);
    }
}

TEST_P(ReportDialogs, TheWaitWindowStaysUntilThePreviewEndsWhereTheDialogSaysSo)
{
    QList<bool> waiting;
    // The sink records whether the wait window is still visible when the output happens.
    setReportSink([&](const Document &, OutputKind, const QString &, QString *) {
        waiting << visibleWindow([](QWidget *w) { return qobject_cast<Tmsgaviso *>(w) != nullptr; });
        return true;
    });
    // With waitUntilPreviewEnds on, the wait window is still up at output; with it off, it has
    // gone. Either way it has gone once imprimirClick returns.
    for (const bool keep : {true, false}) {
        ReportDialogRules rules;
        rules.waitUntilPreviewEnds = keep;
        RecibosDlg dlg(rules);
        dlg.from->setCode(1.0, QString());
        dlg.to->setCode(3.0, QString());
        ASSERT_TRUE(dlg.imprimirClick());
        EXPECT_FALSE(visibleWindow([](QWidget *w) { return qobject_cast<Tmsgaviso *>(w) != nullptr; }));
    }
    EXPECT_EQ(waiting, (QList<bool>{true, false}));
}

// A period's date takes every digit typed after a click anywhere in it: past what is typed
// (the right half of an empty field, say) the digits fill the first blank places; over
// digits already typed they replace them.
TEST(DateFieldTyping, DigitsTypedAfterAClickAnywhereAreTaken)
{
    testutil::ensureGuiApp();
    // Each case gives the field's text, where it is clicked as a fraction of its width, and the
    // expected result. For example, clicking near the left of "15/06/2026" and typing 2 replaces
    // the first digit, giving 25/06/2026.
    const struct {
        const char *before; // the field's text
        double clickAt;     // across the field's width
        const char *typed;
        const char *after;
    } cases[] = {
        {"", 0.75, "01022026", "01/02/2026"}, {"", 0.5, "01022026", "01/02/2026"},
        {"", 0.98, "01022026", "01/02/2026"}, {"", 0.02, "01022026", "01/02/2026"},
        {"15/0", 0.98, "62026", "15/06/2026"}, {"15/06/2026", 0.02, "2", "25/06/2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " clicked at " + std::to_string(c.clickAt));
        QWidget form;
        auto *lay = new QVBoxLayout(&form);
        auto *fecha = new DateField(QStringLiteral("desdefecha"), &form);
        lay->addWidget(fecha);
        // A second widget in the form beside the date field.
        lay->addWidget(new QLineEdit(&form));
        form.resize(300, 80);
        fecha->setText(QString::fromLatin1(c.before));
        form.show();
        // Waits until the form is shown and laid out, so the click lands on the field's real
        // width.
        ASSERT_TRUE(testutil::settle(&form));
        // The click is at the given fraction of the field's width, at half its height; the focus
        // check after it makes sure the typed keys reach the field.
        QTest::mouseClick(fecha, Qt::LeftButton, {}, QPoint(int(fecha->width() * c.clickAt), fecha->height() / 2));
        ASSERT_TRUE(fecha->hasFocus());
        QTest::keyClicks(fecha, QString::fromLatin1(c.typed));
        EXPECT_EQ(fecha->text(), QString::fromLatin1(c.after));
    }
}

} // namespace
