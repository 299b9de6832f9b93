// The predefined reports tree and the report generator's browser.

#include "controls/dbgrid.h"
#include "core/forms/forms.h"
#include "core/mainwindow/pictures.h"
#include "core/mainwindow/screens.h"
#include "desk.h"
#include "dm_fixture.h"
#include "pipe_guard.h"
#include "reports/designer/forms/designerwnd.h"
#include "reports/forms/informesdlg.h"
#include "reports/engine/preview.h"
#include "reports/engine/printtopdf.h"
#include "reports/forms/reportbrw.h"
#include "reports/predefined/listdlg.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/engine/preview.h"
#include "reports/reports.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTreeWidget>

using namespace reports;
using namespace reporttest;

namespace {

// Fixture for the report screens. It builds on DmFixture's database and home folder, and adds
// helpers that read the listados table and position it; the generator's browser fills that table
// from the layout files it finds.
class Screens : public DmFixture {
protected:
    // The base setup runs first. When it skipped the test or opened no database, this returns
    // before any file is written, so the layouts are installed and `folder` is set only when a
    // database exists.
    void SetUp() override
    {
        DmFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        // The default layouts are written before any test builds a browser, so bprocesarClick has
        // files to list. defaultLayoutNames gives the names those rows are later compared against.
        installDefaultLayouts(home());
        folder = reportFolder(home());
    }

    // Returns each listados row as "Informe|Titulo", e.g. "recibo.qr2|RECIBO". The index name is
    // cleared first, so the walk does not depend on an index a previous step left set. Callers
    // that compare names sort them themselves. The walk leaves the cursor past the last row, so
    // tests call standOn before any click that acts on one layout.
    QStringList rows()
    {
        QStringList r;
        engine::Table *t = dm().listados;
        t->setIndexName(QString());
        for (t->first(); !t->eof(); t->next())
            r << t->field(QStringLiteral("Informe")).asString() + QLatin1Char('|') + t->field(QStringLiteral("Titulo")).asString();
        return r;
    }

    // Moves listados to the row keyed by name and returns whether it was found. The tests call it
    // right before previaClick, imprimirClick or borrarClick, which act on the row the table
    // stands on.
    bool standOn(const QString &name)
    {
        dm().listados->setIndexName(QString());
        return dm().listados->findKey({name});
    }

    // The report folder under home(), set in SetUp; it stays empty when SetUp returned early.
    QString folder;
};

// ---------------------------------------------------------------- the tree

// A background picture that is a named pipe is never read: the tree opens at once and says
// it found no picture, as when there is none.
TEST_P(Screens, ABackgroundThatIsNoFileIsNeverRead)
{
    // The FIFO sits at the path the tree reads its background picture from. Opening a FIFO for
    // reading waits for a writer, so returnsAtOnce fails if building the dialog tries to read it.
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("bmp")));
    testutil::Fifo pipe(QDir(home()).filePath(QStringLiteral("bmp/greenbar.bmp")));
    ASSERT_TRUE(pipe.made());
    std::unique_ptr<Tdlginformes> dlg;
    EXPECT_TRUE(pipe.returnsAtOnce([&] { dlg = std::make_unique<Tdlginformes>(); })) << "the tree waited on the pipe";
    // The message is the same one given when no picture exists, so the pipe counts as absent
    // rather than as an error of its own.
    EXPECT_EQ(asker.told, QStringList{QStringLiteral(" No se encontro archivo ")});
}

TEST_P(Screens, TreeShowsTheSeededGroupsAndReportsAndGreysThoseNotBuilt)
{
    // This home folder holds no bmp picture, so building the tree reports the missing file exactly
    // once.
    Tdlginformes dlg;
    EXPECT_EQ(asker.told, QStringList{QStringLiteral(" No se encontro archivo ")}) << "no background picture here";
    QTreeWidget *t = dlg.arbol();
    QStringList groups;
    int reportsSeen = 0;
    // Counts the group nodes and their children: six groups holding 26 reports, the same count
    // reportActions gives in DispatchComparesKeysExactly.
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        groups << t->topLevelItem(i)->text(0);
        reportsSeen += t->topLevelItem(i)->childCount();
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Socios"), QStringLiteral("Clientes"), QStringLiteral("Profesores"),
                                   QStringLiteral("Proveedores y gastos"), QStringLiteral("Artículos"), QStringLiteral("Caja")}));
    EXPECT_EQ(reportsSeen, 26);
    // a report whose dialog is not built yet is grey and does not open
    QTreeWidgetItem *cajas = t->topLevelItem(5)->child(0);
    ASSERT_EQ(cajas->text(0), QStringLiteral("Cierre caja"));
    // Guarded because, once the closing dialog is registered, the node is enabled; the loop below
    // still checks it either way.
    if (!core::hasDialog(QStringLiteral("Tdlgcierrecaj"))) {
        EXPECT_FALSE(cajas->flags() & Qt::ItemIsEnabled) << "its dialog is not built yet";
        EXPECT_FALSE(dlg.activate(cajas));
    }
    // Each report node's enabled flag must equal actionAvailable for the action found by the key
    // stored at UserRole + 3. This keeps the tree and the dispatcher in agreement on which reports
    // open.
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        for (int j = 0; j < t->topLevelItem(i)->childCount(); ++j) {
            QTreeWidgetItem *item = t->topLevelItem(i)->child(j);
            // the node keeps its report's key
            const ReportAction *a = findReportAction(item->data(0, Qt::UserRole + 3).toString());
            ASSERT_NE(a, nullptr) << item->text(0).toStdString();
            EXPECT_EQ(bool(item->flags() & Qt::ItemIsEnabled), actionAvailable(*a)) << item->text(0).toStdString();
        }
    QTreeWidgetItem *fraclie = t->topLevelItem(1)->child(2);
    ASSERT_EQ(fraclie->text(0), QStringLiteral("Facturas-Clientes"));

    // once the dialog is registered the report opens, and the tables follow the node
    int opened = 0;
    // The factory counts its calls and returns a dialog that rejects itself once the event loop
    // runs. A modal run started by activate therefore ends without any input.
    core::registerDialog(QStringLiteral("Tdlgfactcli"), [&] {
        ++opened;
        auto *d = new QDialog;
        QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
        return d;
    });
    // reload rebuilds the items, so the node is looked up again instead of reusing the pointer
    // taken earlier.
    dlg.reload();
    fraclie = t->topLevelItem(1)->child(2);
    EXPECT_TRUE(fraclie->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(dlg.activate(fraclie));
    EXPECT_EQ(opened, 1);
    // After activation, infor1 stands on the node's row and infor on its group's row, so the
    // opened dialog can read the chosen report from the current rows.
    EXPECT_EQ(dm().infor1->field(QStringLiteral("PROCEDIMIENTO")).asString(), QStringLiteral("fraclie"));
    EXPECT_EQ(dm().infor->field(QStringLiteral("TITULO")).asString(), QStringLiteral("Clientes"));

    // a group node does nothing, even holding a key
    dm().infor->locate(QStringLiteral("CODIGO"), 2);
    dm().infor->edit();
    dm().infor->field(QStringLiteral("PROCEDIMIENTO")).setValue(QStringLiteral("fraclie"));
    dm().infor->post();
    dlg.reload();
    EXPECT_FALSE(dlg.activate(t->topLevelItem(1)));
    EXPECT_EQ(opened, 1);
}

TEST_P(Screens, ADoubleClickOnAReportOpensItsDialogOnce)
{
    // Held through a shared pointer captured by value, the counter stays valid for as long as the
    // registry keeps the factory.
    auto opened = std::make_shared<int>(0);
    core::registerDialog(QStringLiteral("Tdlgfactcli"), [opened] {
        ++*opened;
        auto *d = new QDialog;
        QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
        return d;
    });
    Tdlginformes dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget *t = dlg.arbol();
    QTreeWidgetItem *fraclie = t->topLevelItem(1)->child(2);
    ASSERT_EQ(fraclie->text(0), QStringLiteral("Facturas-Clientes"));
    t->scrollToItem(fraclie);
    const QRect r = t->visualItemRect(fraclie);
    ASSERT_TRUE(r.isValid());
    // what the window system delivers: press, release, double-click, release
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(*opened, 1);

    // Enter on the node opens it too, once
    t->setCurrentItem(fraclie);
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(*opened, 2);
}

// From the main menu, "Informes" opens a report's dialog and the dialog its preview: each
// comes up as the active window, in front of the window it was opened from.
TEST_P(Screens, AReportDialogAndItsPreviewComeUpInFrontOfInformes)
{
    // One student row gives the report something to print.
    addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("ANA PEREZ")}});
    registerReports();
    // An empty sink brings back the real preview window, so each window checked here is a real
    // top-level one.
    reports::setReportSink({}); // the real preview window
    testutil::Desk desk;
    // inFrontOf checks three things. The window became active, it is still the active window once
    // activation settles within 3 seconds, and its parent's window is the one it was opened from
    // (nullptr when it has no parent).
    auto inFrontOf = [](QWidget *w, QWidget *behind) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << w->metaObject()->className();
        // what the dialog read on showing may briefly hand the activation around; it ends on the dialog
        QDeadlineTimer settle(3000);
        while (QApplication::activeWindow() != w && !settle.hasExpired())
            QTest::qWait(20);
        EXPECT_EQ(QApplication::activeWindow(), w) << w->metaObject()->className();
        EXPECT_EQ(w->parentWidget() ? w->parentWidget()->window() : nullptr, behind) << w->metaObject()->className();
    };
    bool previewed = false;
    // Each onNextModal handler is armed before the action that opens the next dialog. A modal run
    // blocks its caller until it closes, so the checks must run from inside the handler.
    testutil::Desk::onNextModal<Tdlginformes>([&](Tdlginformes *informes) {
        inFrontOf(informes, &desk.window());
        QTreeWidget *t = informes->arbol();
        // With MatchRecursive the search also finds the group named Socios. Only a match with a
        // parent is a report node, so that one is kept.
        const QList<QTreeWidgetItem *> found = t->findItems(QStringLiteral("Socios"), Qt::MatchExactly | Qt::MatchRecursive);
        QTreeWidgetItem *socios = nullptr;
        for (QTreeWidgetItem *i : found)
            if (i->parent())
                socios = i;
        ASSERT_NE(socios, nullptr);
        testutil::Desk::onNextModal<Tdlgreport>([&](Tdlgreport *dlg) {
            inFrontOf(dlg, informes);
            testutil::Desk::onNextModal<PreviewDialog>([&](PreviewDialog *preview) {
                previewed = true;
                inFrontOf(preview, dlg);
            });
            // The report dialog's imprimir button leads to the preview here, whose handler sets
            // previewed.
            QTest::mouseClick(dlg->findChild<QToolButton *>(QStringLiteral("imprimir")), Qt::LeftButton);
        });
        t->setCurrentItem(socios);
        t->setFocus();
        QTest::keyClick(t, Qt::Key_Return);
    });
    // openMenu drives the whole chain; previewed stays false if any nested handler never ran.
    desk.openMenu(QStringLiteral("Informes Predefinidos"));
    EXPECT_TRUE(previewed);
}

// With no printer installed, a report printed straight from its dialog (no preview) is
// offered as a PDF file in the program's "exportar" folder; the file holds the report.
TEST_P(Screens, WithNoPrinterImprimirOffersAPdfFileThatHoldsTheReport)
{
    // Skipped wherever a printer exists, so the tests never send output to one and only reach this
    // path where the PDF fallback is taken.
    if (!QPrinterInfo::availablePrinters().isEmpty() || !QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has printers; nothing is printed by the tests";
    addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("ANA PEREZ")}});
    addRow(dm().alumnos, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("LUIS GIL")}});
    registerReports();
    reports::setReportSink({}); // the real printing
    // The variable points the program at this test's home, so the offered file must lie in
    // home()/exportar. It is unset after the menu returns.
    qputenv("KESTROVA_HOME", QFile::encodeName(home()));
    core::installDefaultPictures(home()); // as the program does when it starts
    // imprvisual is process-wide; it is saved here and restored after the menu so later tests see
    // the old value.
    const bool visual = core::imprvisual;
    core::imprvisual = false; // printed without a preview
    testutil::Desk desk;
    QString written;
    testutil::Desk::onNextModal<Tdlginformes>([&](Tdlginformes *informes) {
        QTreeWidget *t = informes->arbol();
        QTreeWidgetItem *socios = nullptr;
        for (QTreeWidgetItem *i : t->findItems(QStringLiteral("Socios"), Qt::MatchExactly | Qt::MatchRecursive))
            if (i->parent())
                socios = i;
        ASSERT_NE(socios, nullptr);
        testutil::Desk::onNextModal<Tdlgreport>([&](Tdlgreport *dlg) {
            testutil::Desk::onNextModal<PdfPrintDialog>([&](PdfPrintDialog *pdf) {
                QLineEdit *archivo = pdf->archivo();
                ASSERT_NE(archivo, nullptr);
                // The file name field must hold the keyboard focus as soon as the dialog opens.
                ASSERT_EQ(QApplication::focusWidget(), archivo);
                written = archivo->text();
                EXPECT_EQ(QFileInfo(written).absolutePath(), QDir(home()).filePath(QStringLiteral("exportar")));
                // Enter in the field moves on, as in every field of the program; the button prints
                QTest::keyClick(archivo, Qt::Key_Return);
                // The Ok button is found by its role, and its text must read Imprimir.
                QPushButton *imprimir = pdf->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
                EXPECT_EQ(imprimir->text(), QStringLiteral("Imprimir"));
                QTest::mouseClick(imprimir, Qt::LeftButton);
            });
            QTest::mouseClick(dlg->findChild<QToolButton *>(QStringLiteral("imprimir")), Qt::LeftButton);
            // Closing the report dialog here, and informes below, ends their modal runs so
            // openMenu can return.
            dlg->close();
        });
        t->setCurrentItem(socios);
        t->setFocus();
        QTest::keyClick(t, Qt::Key_Return);
        informes->close();
    });
    desk.openMenu(QStringLiteral("Informes Predefinidos"));
    core::imprvisual = visual;
    qunsetenv("KESTROVA_HOME");
    ASSERT_FALSE(written.isEmpty()) << "no PDF file offered";
    // The PDF's pages are joined with form feeds; both names must appear somewhere in the file.
    const QString text = pdfPages(written).join(QLatin1Char('\f'));
    EXPECT_TRUE(text.contains(QStringLiteral("ANA PEREZ")) && text.contains(QStringLiteral("LUIS GIL")))
        << written.toStdString() << "\n" << text.toStdString();
    // The only message is the confirmation, naming the file with native separators.
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Informe impreso en el archivo %1").arg(QDir::toNativeSeparators(written))});
}

// The node keeps its own key, so deleting its infor1 row afterwards must still open Tdlgfactcli
// once and never fall back to the list dialog.
TEST_P(Screens, ANodeWhoseRowIsGoneRunsItsOwnKey)
{
    auto factcli = std::make_shared<int>(0);
    core::registerDialog(QStringLiteral("Tdlgfactcli"), [factcli] {
        ++*factcli;
        auto *d = new QDialog;
        QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
        return d;
    });
    Tdlginformes dlg;
    QTreeWidget *t = dlg.arbol();
    QTreeWidgetItem *fraclie = t->topLevelItem(1)->child(2);
    ASSERT_EQ(fraclie->data(0, Qt::UserRole + 3).toString(), QStringLiteral("fraclie"));

    // the node's row goes away meanwhile; the group's other reports stay
    int lists = 0;
    // Counts any list dialog opened; the opener is reset to empty before the asserts run.
    setListDialogOpener([&](const ListArgs &) { ++lists; });
    ASSERT_TRUE(dm().infor->locate(QStringLiteral("CODIGO"), 2));
    engine::Table *items = dm().infor1;
    ASSERT_TRUE(items->locate(QStringLiteral("PROCEDIMIENTO"), QStringLiteral("fraclie")));
    items->remove();
    // Leaves infor1 standing on another report of the same group, so a dispatch that read the
    // current row would run clientesg instead.
    ASSERT_TRUE(items->locate(QStringLiteral("PROCEDIMIENTO"), QStringLiteral("clientesg")));
    EXPECT_TRUE(dlg.activate(fraclie));
    setListDialogOpener({});
    EXPECT_EQ(*factcli, 1);
    EXPECT_EQ(lists, 0);
}

TEST_P(Screens, DispatchComparesKeysExactly)
{
    // A null dialog means no action exists for the key. An empty dialog string marks a list
    // report. Keys that differ only in case or a trailing space, the empty key and an unknown key
    // must all miss.
    struct Case {
        const char *key;
        const char *dialog;
        bool list;
    } cases[] = {{"fraclie", "Tdlgfactcli", false}, {"cajas", "Tdlgcierrecaj", false}, {"sociosg", "", true},
                 {"Fraclie", nullptr, false}, {"fraclie ", nullptr, false}, {"", nullptr, false}, {"otro", nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const ReportAction *a = findReportAction(QString::fromLatin1(c.key));
        if (!c.dialog) {
            EXPECT_EQ(a, nullptr);
            EXPECT_FALSE(runReportAction(QString::fromLatin1(c.key)));
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->list, c.list);
        EXPECT_EQ(a->dialogClass, QString::fromLatin1(c.dialog));
    }
    // 26 actions, matching the report nodes the tree shows.
    EXPECT_EQ(reportActions().size(), 26);
    // the list reports wait for the generic list dialog
    ListArgs got;
    // With no opener installed a list report cannot run and returns false. With one installed, the
    // opener receives ListArgs naming the table, code field, title and indexes.
    EXPECT_FALSE(runReportAction(QStringLiteral("articulosg")));
    setListDialogOpener([&](const ListArgs &a) { got = a; });
    EXPECT_TRUE(runReportAction(QStringLiteral("articulosg")));
    setListDialogOpener({});
    EXPECT_EQ(got.table, QStringLiteral("art"));
    EXPECT_EQ(got.codeField, QStringLiteral("Ref"));
    EXPECT_EQ(got.title, QStringLiteral("Artículos-General"));
    EXPECT_EQ(got.alphabeticIndex, QStringLiteral("INOMBRE"));
    EXPECT_TRUE(got.numericIndex.isEmpty());
}

// registerReports adds both screens, and adds Tbrwreport as a browse as well.
TEST_P(Screens, ScreensAreRegisteredWithTheMenu)
{
    registerReports();
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tdlginformes")));
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwreport")));
    EXPECT_TRUE(core::hasBrowse(QStringLiteral("Tbrwreport")));
}

// ---------------------------------------------------------------- the generator's browser

TEST_P(Screens, TheGeneratorShowsNoButtonWithoutATask)
{
    Tbrwreport w;
    // The window is shown because isVisible is false for any child of a hidden window. Only then
    // does the check tell hidden buttons from shown ones.
    w.show();
    QCoreApplication::processEvents();
    auto *bdef = w.findChild<QToolButton *>(QStringLiteral("bdef"));
    ASSERT_NE(bdef, nullptr);
    EXPECT_FALSE(bdef->isVisible()) << "\"Definidos\" does nothing and is not shown";
    for (const char *shown : {"previa", "imprimir", "bprocesar"}) {
        auto *b = w.findChild<QToolButton *>(QString::fromLatin1(shown));
        ASSERT_NE(b, nullptr) << shown;
        EXPECT_TRUE(b->isVisible()) << shown;
    }
}

// The setup adds a stale row with no file, removes one default layout, and adds a capitalised file
// that is not a layout of this program plus a .txt file. The rebuilt list must hold the defaults
// minus carne.qr2, plus VIEJO.QR2, and nothing else.
TEST_P(Screens, RebuildListsExactlyTheLayoutFilesPresent)
{
    addRow(dm().listados, {{"Informe", QStringLiteral("borrado.qr2")}, {"Titulo", QStringLiteral("YA NO ESTÁ")}});
    QFile::remove(QDir(folder).filePath(QStringLiteral("carne.qr2")));
    {
        QFile f(QDir(folder).filePath(QStringLiteral("VIEJO.QR2")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TPF0 otro diseñador");
        QFile n(QDir(folder).filePath(QStringLiteral("notas.txt")));
        ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    }
    Tbrwreport w;
    w.bprocesarClick();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral(" Proceso finalizado ")});
    QStringList expected;
    for (const QString &n : defaultLayoutNames())
        if (n != QLatin1String("carne.qr2"))
            expected << n;
    expected << QStringLiteral("VIEJO.QR2");
    QStringList names;
    for (const QString &r : rows())
        names << r.section(QLatin1Char('|'), 0, 0);
    // Both lists are sorted case-insensitively, so only the set of names is compared, not the
    // order the rebuild writes them in.
    names.sort(Qt::CaseInsensitive);
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(rows().contains(QStringLiteral("recibo.qr2|RECIBO")));
    EXPECT_TRUE(rows().contains(QStringLiteral("VIEJO.QR2|"))) << "an unreadable layout gets an empty title";

    // the foreign layout: a clear message, nothing output
    asker.told.clear();
    ASSERT_TRUE(standOn(QStringLiteral("VIEJO.QR2")));
    // The foreign file is listed but refused on preview, with one message and no output.
    w.previaClick();
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("no es un informe de Kestrova"))) << asker.told[0].toStdString();
    EXPECT_TRUE(outputs.isEmpty());
}

TEST_P(Screens, DeleteRemovesTheFileThenTheRowAndKeepsTheRowWhenTheFileStays)
{
    Tbrwreport w;
    w.bprocesarClick();
    const int before = rows().size();

    // answered No: nothing goes
    asker.answers = {controls::Button::No};
    ASSERT_TRUE(standOn(QStringLiteral("recibo.qr2")));
    w.borrarClick();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("recibo.qr2"))));
    EXPECT_EQ(rows().size(), before);

    asker.answers = {controls::Button::Yes};
    ASSERT_TRUE(standOn(QStringLiteral("recibo.qr2")));
    w.borrarClick();
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("recibo.qr2"))));
    EXPECT_EQ(rows().size(), before - 1);
    EXPECT_FALSE(standOn(QStringLiteral("recibo.qr2")));

    // the file already gone: the row stays, without a message
    QFile::remove(QDir(folder).filePath(QStringLiteral("carne.qr2")));
    asker.told.clear();
    asker.answers = {controls::Button::Yes};
    ASSERT_TRUE(standOn(QStringLiteral("carne.qr2")));
    w.borrarClick();
    EXPECT_TRUE(standOn(QStringLiteral("carne.qr2")));
    EXPECT_TRUE(asker.told.isEmpty());

    // a row whose name climbs out of the folder never deletes anything
    addRow(dm().listados, {{"Informe", QStringLiteral("../db/kestrova.sqlite")}, {"Titulo", QStringLiteral("X")}});
    QDir().mkpath(home() + QStringLiteral("/db"));
    QFile guard(home() + QStringLiteral("/db/kestrova.sqlite"));
    ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    guard.close();
    asker.answers = {controls::Button::Yes};
    ASSERT_TRUE(standOn(QStringLiteral("../db/kestrova.sqlite")));
    w.borrarClick();
    EXPECT_TRUE(guard.exists());
    EXPECT_TRUE(standOn(QStringLiteral("../db/kestrova.sqlite")));
}

TEST_P(Screens, DeleteFindsTheFileRegardlessOfLetterCase)
{
    Tbrwreport w;
    w.bprocesarClick();
    struct Case {
        const char *row;  // the name the list keeps
        const char *file; // the file in the folder
    } cases[] = {{"RECIBO.QR2", "recibo.qr2"}, {"Grupos.qr2", "grupos.qr2"}, {"carne.QR2", "carne.qr2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const QString row = QString::fromLatin1(c.row);
        const QString file = QDir(folder).filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFileInfo::exists(file));
        // the list names the file in other letters
        ASSERT_TRUE(standOn(QString::fromLatin1(c.file)));
        // The row is removed and added again under the new spelling, leaving exactly one row for
        // the file.
        dm().listados->remove();
        addRow(dm().listados, {{"Informe", row}, {"Titulo", QStringLiteral("X")}});
        // what running it finds, deleting finds too
        EXPECT_EQ(layoutFileName(folder, row), QString::fromLatin1(c.file));
        asker.answers = {controls::Button::Yes};
        ASSERT_TRUE(standOn(row));
        w.borrarClick();
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(standOn(row));
    }
    // a name the folder lacks in any letters stays as given
    EXPECT_EQ(layoutFileName(folder, QStringLiteral("NADA.QR2")), QStringLiteral("NADA.QR2"));
}

// Ctrl+Delete in the grid asks no question and removes neither the file nor the row.
TEST_P(Screens, CtrlDeleteInTheGridDeletesNoLayout)
{
    Tbrwreport w;
    w.bprocesarClick();
    const int before = rows().size();
    ASSERT_TRUE(standOn(QStringLiteral("recibo.qr2")));
    asker.asked.clear();
    asker.answers = {controls::Button::Yes};
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(asker.asked.isEmpty()) << "no confirmation asked";
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("recibo.qr2"))));
    EXPECT_EQ(rows().size(), before);
    EXPECT_TRUE(standOn(QStringLiteral("recibo.qr2")));
}

TEST_P(Screens, ALayoutsPreviewStaysOpenBesideTheList)
{
    Tbrwreport w;
    w.bprocesarClick();
    asker.told.clear();
    addRow(dm().lgrupos, {{"Codigo", 1.0}, {"Alumno", 4.0}, {"Nombre", QStringLiteral("RAÚL GIL")}});
    // The master link is dropped so the added row is seen by the report whatever the master stands
    // on, and first() moves onto it.
    dm().lgrupos->setMaster(nullptr, {});
    dm().lgrupos->first();
    ASSERT_TRUE(standOn(QStringLiteral("grupos.qr2")));
    setReportSink({}); // the real preview window
    // a modal preview would hold the click until it closed: this closes it after a while
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (qobject_cast<PreviewDialog *>(t))
                t->close();
    });
    guard.start(3000);
    w.previaClick();
    guard.stop();
    ASSERT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('\n')).toStdString();
    PreviewDialog *shown = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<PreviewDialog *>(t); p && p->isVisible())
            shown = p;
    ASSERT_NE(shown, nullptr) << "the preview is still open when the click is over";
    EXPECT_FALSE(shown->isModal());
    EXPECT_TRUE(shown->windowState() & Qt::WindowMaximized);
    shown->close();
    QCoreApplication::processEvents();
}

TEST_P(Screens, PreviewPrintAndPickMode)
{
    Tbrwreport w;
    EXPECT_TRUE(w.findChild<QToolButton *>(QStringLiteral("nuevo"))->isEnabled());
    EXPECT_TRUE(w.findChild<QToolButton *>(QStringLiteral("editar"))->isEnabled());

    // an empty list
    w.previaClick();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No existe informe")});

    w.bprocesarClick();
    asker.told.clear();
    addRow(dm().lgrupos, {{"Codigo", 1.0}, {"Alumno", 4.0}, {"Nombre", QStringLiteral("RAÚL GIL")}});
    dm().lgrupos->setMaster(nullptr, {});
    dm().lgrupos->first();
    // Direct printing with impfacturas set: the print output must carry that printer name, and the
    // document must hold the added row.
    core::imprvisual = false;
    core::impfacturas = QStringLiteral("Documentos");
    ASSERT_TRUE(standOn(QStringLiteral("grupos.qr2")));
    w.previaClick();
    ASSERT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].kind, OutputKind::Preview);
    w.imprimirClick();
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[1].kind, OutputKind::Print);
    EXPECT_EQ(outputs[1].printer, QStringLiteral("Documentos"));
    EXPECT_TRUE(documentText(outputs[1].doc, home()).join(QString()).contains(QStringLiteral("RAÚL GIL")));

    // outside pick mode a double-click does not pick: it opens the layout in the designer
    core::selinforme.clear();
    QString designed;
    designer::DesignerWindow::setRunHook([&designed](designer::DesignerWindow &d) { designed = d.filePath(); });
    w.DBGrid1DblClick();
    EXPECT_TRUE(core::selinforme.isEmpty());
    EXPECT_EQ(designed, QDir(folder).filePath(QStringLiteral("grupos.qr2")));

    // a picker hands the file name back and closes
    core::enseleccion = true;
    auto *picker = new Tbrwreport;
    EXPECT_TRUE(picker->pickMode());
    EXPECT_FALSE(core::enseleccion);
    ASSERT_TRUE(standOn(QStringLiteral("facturab.qr2")));
    designed.clear();
    // In pick mode a double-click stores the layout's name in selinforme and does not run the
    // designer.
    picker->DBGrid1DblClick();
    EXPECT_EQ(core::selinforme, QStringLiteral("facturab.qr2"));
    EXPECT_TRUE(designed.isEmpty()) << "a picker picks";
    delete picker;
    designer::DesignerWindow::setRunHook({});
}

TEST_P(Screens, ALayoutWhoseDataCannotBeOpenedGivesAMessage)
{
    Tbrwreport w;
    w.bprocesarClick();
    asker.told.clear();
    // the layout's table is gone from the database
    engine::Table *lineas = dm().lgrupos;
    // The SQL name is read before closing, and the table is closed so it is not left open while it
    // is dropped.
    const QString sqlName = lineas->tableName();
    lineas->close();
    db_->execDirect(QStringLiteral("DROP TABLE \"%1\"").arg(sqlName));
    ASSERT_TRUE(standOn(QStringLiteral("grupos.qr2")));
    // Preview and print must each throw nothing, give exactly one non-blank message and produce no
    // output.
    for (bool print : {false, true}) {
        SCOPED_TRACE(print ? "print" : "preview");
        asker.told.clear();
        EXPECT_NO_THROW(print ? w.imprimirClick() : w.previaClick());
        EXPECT_EQ(asker.told.size(), 1) << asker.told.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(asker.told.value(0).trimmed().isEmpty());
        EXPECT_TRUE(outputs.isEmpty());
    }
}

TEST_P(Screens, ColorcolumnaMarksOnlyTheNamedColumn)
{
    Tbrwreport w;
    auto *grid = w.grid();
    struct Case {
        const char *field;
        bool first, second;
    } cases[] = {{"Titulo", true, false}, {"Informe", false, true}, {"titulo", false, false}, {"otro", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        w.colorcolumna(QString::fromLatin1(c.field));
        EXPECT_EQ(grid->titleColor(0) == QColor(Qt::yellow), c.first);
        EXPECT_EQ(grid->titleColor(1) == QColor(Qt::yellow), c.second);
    }
}

KESTROVA_ENGINES(Screens);

} // namespace
