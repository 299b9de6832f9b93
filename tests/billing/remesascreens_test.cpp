// The remittance screens: the dialog's selection keys and painting, the remittance from
// Aceptar, the history's regeneration, listing and undo, the account picker and the popup
// menu's margin.

#include "billing/forms/bancbbrw.h"
#include "billing/forms/presentador.h"
#include "billing/forms/remesabrwa.h"
#include "billing/forms/remesadlga.h"
#include "controls/dbgrid.h"
#include "core/mainwindow/screens.h"
#include "remesa_fixture.h"
#include "reports/dialogs/reportrun.h"
#include "reports/engine/report.h"

#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using billing::Tbrwbancb;
using billing::Tbrwremesaa;
using billing::Tremesadlga;
using namespace remesatest;

namespace {

// Extends RemesaFixture so every preview a screen asks for is written to a PDF, turned back into
// text with pdftotext and kept in listados. Tests can then check a listing's words without a
// printer or viewer.
class RemesaScreens : public RemesaFixture {
protected:
    void SetUp() override
    {
        RemesaFixture::SetUp();
        // A skipped test returns before any sink is installed, so TearDown only resets hooks that
        // were never set.
        if (IsSkipped())
            return;
        // The program folder is the temporary directory with a trailing slash. The Aceptar test
        // expects the dialog's default folder to be this path with that slash removed.
        core::dirprograma = dir_.path() + QLatin1Char('/');
        core::implistados.clear();
        // Every listing sent to the report engine ends here. Only previews are expected; each one
        // is written to a PDF, its text is extracted with the layout kept, and that text is
        // appended to listados.
        reports::setReportSink([this](const reports::Document &d, reports::OutputKind k, const QString &, QString *) {
            EXPECT_EQ(k, reports::OutputKind::Preview);
            const QString pdf = dir_.filePath(QStringLiteral("listado.pdf"));
            EXPECT_TRUE(d.writePdf(pdf));
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            // Waits up to 30 seconds. If pdftotext gives no output, the captured text is empty and
            // the content checks fail instead of hanging.
            p.waitForFinished(30000);
            listados << QString::fromUtf8(p.readAllStandardOutput());
            // Removing the PDF lets the next listing reuse the same name.
            QFile::remove(pdf);
            return true;
        });
    }
    void TearDown() override
    {
        // Both hooks are reset after each test, because their lambdas capture this fixture or a
        // test's local folder and must not outlive them.
        reports::setReportSink({});
        Tremesadlga::elegirCarpeta = {};
        RemesaFixture::TearDown();
    }

    // Picks the second account of the centre in the picker the next call opens.
    static void elegirCuenta()
    {
        // The picker's table holds two accounts, as the picker test counts. last() moves to the
        // second one, and the double click hands it back as the pick.
        onNextModal<Tbrwbancb>([](Tbrwbancb *w) {
            w->table()->last();
            w->DBGrid1DblClick();
        });
    }

    // Moves the dialog's grid to the entry of that receipt.
    static void irA(Tremesadlga &d, double factura)
    {
        // An ASSERT in a void helper only leaves the helper. The calling test goes on, so a
        // missing receipt shows as a failure followed by checks against whatever row was current.
        ASSERT_TRUE(d.pd()->locate(QStringLiteral("Factura"), factura));
    }
    static void tecla(Tremesadlga &d, Qt::Key key, const QString &text)
    {
        // The event is sent straight to the grid, so the selection keys are exercised whichever
        // widget has focus.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(d.DBGrid1, &e);
    }

    // Text of each previewed listing, in order. Tests that expect no listing check that it stays
    // empty.
    QStringList listados;
};

TEST_P(RemesaScreens, BothScreensOpenFromTheirMenuEntries)
{
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tremesadlga")));
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tbrwremesaa")));
    EXPECT_TRUE(core::hasBrowse(QStringLiteral("Tbrwbancb")));
    core::abrirventana(QStringLiteral("Tbrwremesaa"), false);
    EXPECT_NE(window<Tbrwremesaa>(), nullptr);
    QString abierto;
    // Screens::open runs the dialog modally and does not return while it is open. This zero-delay
    // timer runs inside that loop, reads the title and rejects the dialog.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<Tremesadlga *>(QApplication::activeModalWidget())) {
            abierto = d->windowTitle();
            d->reject();
        }
    });
    core::Screens::instance().open(QStringLiteral("Tremesadlga"));
    EXPECT_EQ(abierto, QStringLiteral("Remesa soporte magnético"));
}

TEST_P(RemesaScreens, ThePickerHandsBackTheCentresAccount)
{
    Tremesadlga d;
    d.show();
    // A new dialog offers the next remittance number, 57, one past the stored 56 that later tests
    // check is kept when nothing is booked.
    EXPECT_EQ(d.nremesa->text(), QStringLiteral("57"));
    EXPECT_FALSE(d.tipoproc->isEnabled());
    EXPECT_EQ(d.fichero->text(), QStringLiteral("GIMNASIO.DAT"));
    bool revisado = false;
    // Inside the picker every editing button is disabled and nuevoClick adds no row, so the browse
    // only serves to choose.
    onNextModal<Tbrwbancb>([&](Tbrwbancb *w) {
        for (const char *n : {"nuevo", "editar", "borrar", "clave", "indice"})
            EXPECT_FALSE(w->findChild<QWidget *>(QLatin1String(n))->isEnabled()) << n;
        w->nuevoClick(); // nothing is added
        EXPECT_EQ(w->table()->recordCount(), 2);
        w->table()->last();
        w->DBGrid1DblClick();
        revisado = true;
    });
    // buscar opens the picker modally, and the handler above runs before click() returns.
    d.presentador->buscar->click();
    EXPECT_TRUE(revisado);
    // The pick is also published in core globals: the entity code and a positive bank key.
    EXPECT_EQ(core::selentidadb, QStringLiteral("0182"));
    EXPECT_GT(core::selbancob, 0);
    EXPECT_EQ(d.presentador->cuenta().nif, QStringLiteral("B12345678"));
    const std::pair<QLineEdit *, const char *> esperados[] = {
        {d.presentador->codentidad, "0182"}, {d.presentador->codoficina, "6035"},  {d.presentador->coddc, "49"},
        {d.presentador->codccc, "0201500123"}, {d.presentador->vtitular, "GIMNASIO ÑANDÚ SL"},
        {d.presentador->nomentidad, "BANCO DE PRUEBAS"}};
    // On a failure the field's object name is printed, which tells the fields apart.
    for (const auto &[e, v] : esperados)
        EXPECT_EQ(e->text(), QString::fromUtf8(v)) << e->objectName().toStdString();

    // Closing the picker without a pick changes nothing.
    onNextModal<Tbrwbancb>([](Tbrwbancb *) {});
    d.presentador->buscar->click();
    EXPECT_EQ(d.presentador->codentidad->text(), QStringLiteral("0182"));
}

TEST_P(RemesaScreens, TheFourKeysChooseEntriesAndChosenRowsArePainted)
{
    Tremesadlga d;
    d.show();
    // Without the presenter's account the grid sends the user back to it.
    d.DBGrid1->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(asker.told.contains(QStringLiteral(" Debe introducir los datos bancarios ")));
    asker.told.clear();
    elegirCuenta();
    d.presentador->buscar->click();

    EXPECT_EQ(d.DBGrid1->model()->rowCount(), 6) << "only entries by bank";
    EXPECT_EQ(d.totalremesa->text(), QString());
    irA(d, 101);
    tecla(d, Qt::Key_Plus, QStringLiteral("+"));
    tecla(d, Qt::Key_Plus, QStringLiteral("+")); // twice: counted once
    EXPECT_EQ(d.totalremesa->text(), QStringLiteral("30,00"));
    EXPECT_EQ(d.mensaje->text(), QStringLiteral("Vencimiento seleccionado"));
    const int fila101 = d.DBGrid1->dataModel()->currentRow();
    // The first colour is red for a chosen row that is current, blue once the cursor leaves it,
    // and invalid for a row that is not chosen; the second colour stays white.
    EXPECT_EQ(d.coloresFila(fila101), std::make_pair(QColor(Qt::red), QColor(Qt::white))) << "chosen and current";

    irA(d, 103);
    EXPECT_EQ(d.mensaje->text(), QString());
    EXPECT_EQ(d.coloresFila(fila101), std::make_pair(QColor(Qt::blue), QColor(Qt::white))) << "chosen";
    EXPECT_FALSE(d.coloresFila(d.DBGrid1->dataModel()->currentRow()).first.isValid());
    // nuevo tries to choose the current entry. Receipt 103 is refused for its bank data, so the
    // total stays 30,00.
    d.nuevo->click();
    EXPECT_EQ(d.mensaje->text(), QStringLiteral("Datos bancarios no son correctos"));
    EXPECT_EQ(d.totalremesa->text(), QStringLiteral("30,00"));
    irA(d, 106); // a good account, nothing to charge
    d.nuevo->click();
    EXPECT_EQ(d.mensaje->text(), QStringLiteral("El importe pendiente es cero o negativo"));
    EXPECT_EQ(d.totalremesa->text(), QStringLiteral("30,00"));

    // The asterisk chooses every valid entry. Only 101 and 102 pass, so the count is 2 and the
    // total is 30 + 20 = 50,00.
    tecla(d, Qt::Key_Asterisk, QStringLiteral("*"));
    EXPECT_EQ(d.seleccion().cuantas(), 2);
    EXPECT_EQ(d.totalremesa->text(), QStringLiteral("50,00"));
    irA(d, 101);
    // Minus drops the current entry: 50,00 − 30,00 leaves 20,00, and the message is cleared.
    tecla(d, Qt::Key_Minus, QStringLiteral("-"));
    EXPECT_EQ(d.totalremesa->text(), QStringLiteral("20,00"));
    EXPECT_EQ(d.mensaje->text(), QString());
    // Slash clears the whole selection. The total then reads 0,00 rather than the empty text shown
    // before any pick.
    tecla(d, Qt::Key_Slash, QStringLiteral("/"));
    EXPECT_EQ(d.seleccion().cuantas(), 0);
    EXPECT_EQ(d.totalremesa->text(), QStringLiteral("0,00"));
    d.todos->click();
    d.ninguno->click();
    EXPECT_EQ(d.seleccion().cuantas(), 0);
}

TEST_P(RemesaScreens, AceptarSendsTheRemittanceAndPreviewsItsListing)
{
    Tremesadlga d;
    d.show();
    elegirCuenta();
    d.presentador->buscar->click();
    d.todos->click();
    // unidad defaults to the program folder set in SetUp.
    EXPECT_EQ(d.unidad->text(), QDir::cleanPath(dir_.path())) << "the program folder";
    QTemporaryDir otra;
    // elegirCarpeta is a static hook that bunidad calls for the folder; returning otra's path
    // makes unidad take it. TearDown clears it again.
    Tremesadlga::elegirCarpeta = [&](const QString &) { return otra.path(); };
    d.bunidad->click();
    EXPECT_EQ(d.unidad->text(), QDir::cleanPath(otra.path()));

    d.aceptar()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QString fichero = QDir(otra.path()).filePath(QStringLiteral("GIMNASIO.DAT"));
    EXPECT_EQ(leer(fichero).size(), 7 * 164);
    // Aceptar books exactly the two valid receipts into coba and stores 57 as the last remittance
    // number.
    EXPECT_EQ(facturas(QStringLiteral("coba")), (QList<double>{101, 102}));
    EXPECT_EQ(remesaParams(), 57);
    EXPECT_TRUE(asker.told.contains(QStringLiteral("Doc.Ordenante: B12345678\nNombre       : GIMNASIO ÑANDÚ SL\n"
                                                   "Importe      : 50,00")));
    ASSERT_EQ(listados.size(), 1);
    const QString &l = listados[0];
    // The listing's text is searched for its headings, both pupils, a concept, the two amounts and
    // their total. On a failure the whole text is printed.
    for (const char *t : {"REMESA Nº 57", "ENTIDAD:", "BANCO DE PRUEBAS", "Vencimiento", "Alumno", "ANA PEÑA",
                          "LUIS OCHO", "MUSCULACION MARZO", "30,00", "20,00", "TOTAL REMESA", "50,00", "Hora:"})
        EXPECT_TRUE(l.contains(QString::fromUtf8(t))) << t << "\n" << l.toStdString();
}

TEST_P(RemesaScreens, AFileThatExistsIsReplacedOnlyWhenTheUserSaysSo)
{
    {
        QFile f(fichero());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("VIEJO");
    }
    Tremesadlga d;
    d.show();
    elegirCuenta();
    d.presentador->buscar->click();
    d.todos->click();
    d.impresion->setChecked(false);
    asker.answers = {controls::Button::No};
    // Answering No to the overwrite question keeps the old bytes, books nothing and leaves the
    // dialog open.
    d.aceptar()->click();
    EXPECT_TRUE(d.isVisible()) << "the dialog stays";
    EXPECT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(leer(fichero()), QByteArray("VIEJO"));
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());

    asker.answers = {controls::Button::Yes};
    d.aceptar()->click();
    EXPECT_FALSE(d.isVisible());
    // Answering Yes replaces the file: it now starts with 5180 instead of the old text, and with
    // impresion off no preview follows.
    EXPECT_EQ(leer(fichero()).left(4), QByteArray("5180"));
    EXPECT_TRUE(listados.isEmpty()) << "not asked for";
}

TEST_P(RemesaScreens, WithoutMarcarOnlyTheFileIsWrittenAndNothingIsListed)
{
    Tremesadlga d;
    d.show();
    elegirCuenta();
    d.presentador->buscar->click();
    d.todos->click();
    // With marcar off, Aceptar only writes the file. Nothing is booked, the stored number stays
    // 56, and no listing appears although impresion is on.
    d.marcar->setChecked(false);
    ASSERT_TRUE(d.impresion->isChecked());
    d.aceptar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(leer(fichero()).size(), 7 * 164);
    EXPECT_TRUE(listados.isEmpty()) << "the listing belongs to the booking";
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
    EXPECT_EQ(remesaParams(), 56);
    EXPECT_EQ(d.nremesa->text(), QStringLiteral("57")) << "the number is still to be taken";
}

TEST_P(RemesaScreens, ARemittanceThatFailsKeepsTheDialogOpenAndTellsWhy)
{
    Tremesadlga d;
    d.show();
    d.todos->click(); // no account yet: every entry is still chosen as valid
    d.aceptar()->click();
    EXPECT_TRUE(d.isVisible());
    // value() on the last index gives an empty string when nothing was told, so the check fails
    // instead of crashing.
    EXPECT_EQ(asker.told.value(asker.told.size() - 1), QStringLiteral("Debe introducir los datos bancarios"));
    elegirCuenta();
    d.presentador->buscar->click();
    // A file name with a folder part is refused.
    d.fichero->setText(QStringLiteral("../FUERA.DAT"));
    d.aceptar()->click();
    EXPECT_EQ(asker.told.value(asker.told.size() - 1), QStringLiteral("El nombre del fichero no puede incluir carpetas"));
    // The folder chosen went away: the writer's error is told and nothing is booked.
    d.fichero->setText(QStringLiteral("GIMNASIO.DAT"));
    // When the folder does not exist, writing fails. The dialog stays open, the writer's message
    // is shown, and coba and the stored number are left as they were.
    d.unidad->setText(dir_.filePath(QStringLiteral("no/existe")));
    d.aceptar()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(asker.told.value(asker.told.size() - 1).startsWith(QStringLiteral("No se puede crear el fichero")));
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
    EXPECT_EQ(remesaParams(), 56);
    // Nothing chosen: Aceptar closes without a file.
    d.ninguno->click();
    d.aceptar()->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_P(RemesaScreens, TheHistoryWritesListsAndUndoesTheRemittanceTyped)
{
    // The remittance is dated today and booked directly through billing::remesar. The history then
    // has its rows, and the file it writes can be compared with the one regenerated below.
    DatosRemesa datosHoy = datos();
    datosHoy.hoy = QDate::currentDate();
    datosHoy.fechaCargo = QDate::currentDate();
    billing::remesar(dm(), todas(), datosHoy);
    const QByteArray original = leer(fichero());

    core::abrirventana(QStringLiteral("Tbrwremesaa"), false);
    Tbrwremesaa *w = window<Tbrwremesaa>();
    ASSERT_NE(w, nullptr);
    // hacerdisco stays hidden until generarClick.
    EXPECT_FALSE(w->hacerdisco->isVisible());
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 2);

    // "00", text or nothing: no listing, no file, no undo (nothing asked).
    for (const char *nada : {"00", "abc", ""}) {
        w->factura->setText(QString::fromLatin1(nada));
        w->imprimirClick();
        w->borrarClick();
    }
    EXPECT_TRUE(listados.isEmpty());
    EXPECT_TRUE(asker.asked.isEmpty());

    // facturaExit takes the typed number 57 and sets a range on the receipts table. Printing then
    // previews that remittance.
    w->factura->setText(QStringLiteral("57"));
    w->facturaExit();
    EXPECT_TRUE(w->cobros()->hasRange());
    w->imprimirClick();
    ASSERT_EQ(listados.size(), 1);
    EXPECT_TRUE(listados[0].contains(QStringLiteral("REMESA Nº 57")));

    // generarClick shows the presenter fields and hacerdisco and dates the presentation today.
    // Without a picked account, hacerdisco only tells the user to enter bank data.
    w->generarClick();
    EXPECT_TRUE(w->hacerdisco->isVisible());
    EXPECT_TRUE(w->presentador->codentidad->isVisible());
    EXPECT_EQ(w->fechapresenta->date(), QDate::currentDate());
    w->hacerdiscoClick();
    EXPECT_EQ(asker.told.value(asker.told.size() - 1), QStringLiteral("Debe introducir los datos bancarios"));
    elegirCuenta();
    w->presentador->buscar->click();
    const QString regenerado = dir_.filePath(QStringLiteral("DAZAROZI.Q19"));
    EXPECT_EQ(Tbrwremesaa::ficheroRegenerado(), regenerado);
    {
        QFile f(regenerado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("VIEJO");
    }
    asker.answers = {controls::Button::No};
    // An existing file with that name is asked about first, and No keeps it.
    w->hacerdiscoClick();
    EXPECT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(leer(regenerado), QByteArray("VIEJO")) << "kept unless the user says so";
    asker.answers = {controls::Button::Yes};
    w->hacerdiscoClick();
    // Regenerating with the same account and today's date gives the same bytes remesar wrote; that
    // is why the remittance above was dated today.
    EXPECT_EQ(leer(regenerado), original);
    w->hacerdiscoClick(); // the second request of the window
    EXPECT_EQ(asker.told.value(asker.told.size() - 1), QStringLiteral(" Remesa ya generada "));

    asker.answers = {controls::Button::No};
    // borrarClick asks first, and No leaves both booked rows.
    w->borrarClick();
    EXPECT_EQ(rows(QStringLiteral("coba")).size(), 2) << "not confirmed";
    asker.answers = {controls::Button::Yes};
    // The keypad minus on the grid undoes the remittance as borrar does. The rows in coba and
    // caixa go, all seven receipts return to penda, the typed number resets to 0 and the range is
    // cleared.
    QKeyEvent menos(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    QApplication::sendEvent(w->DBGrid1, &menos);
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("caixa")).isEmpty());
    EXPECT_EQ(facturas(QStringLiteral("penda")), (QList<double>{101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(w->factura->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->cobros()->hasRange());
}

TEST(RemesaMenu, TheMarginShowsTheNameUpwardsOverAGreenGradient)
{
    testutil::ensureGuiApp();
    // The image is one margin wide and 200 pixels high. It is filled black first, so no unpainted
    // pixel can pass for gradient or lettering.
    QImage img(billing::MenuMargen::kMargen, 200, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        billing::MenuMargen::pintarMargen(p, img.rect());
    }
    // The top pixel is full green and the bottom pixel about a quarter of it, 255 against 63, with
    // red and blue at zero. The tolerance of 2 allows for gradient rounding.
    const QColor arriba = img.pixelColor(0, 0);
    EXPECT_EQ(arriba.red(), 0);
    EXPECT_NEAR(arriba.green(), 255, 2);
    EXPECT_EQ(arriba.blue(), 0);
    const QColor abajo = img.pixelColor(0, img.height() - 1);
    EXPECT_EQ(abajo.red(), 0);
    EXPECT_NEAR(abajo.green(), 63, 2);
    EXPECT_EQ(abajo.blue(), 0);
    // White letters in a column from 5 pixels above the bottom upwards; none in the top
    // part (the name is short) nor under its start.
    int primera = -1, ultima = -1;
    // Scans every pixel for pure white, keeping the first and last rows where any appears.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == QColor(Qt::white)) {
                if (primera < 0)
                    primera = y;
                ultima = y;
            }
    ASSERT_GE(primera, 0) << "no letters";
    // The letters end between 5 and 20 pixels above the bottom, start below row 60 and span more
    // than 50 rows, so the name runs along the strip.
    EXPECT_LE(ultima, img.height() - 5);
    EXPECT_GT(ultima, img.height() - 20);
    EXPECT_GT(primera, 60);
    EXPECT_GT(ultima - primera, 50) << "the name runs along the margin";

    // A menu with one action keeps kMargen free on its left, so its items sit beside the painted
    // strip.
    billing::MenuMargen menu;
    menu.addAction(QStringLiteral("Nuevo"));
    EXPECT_EQ(menu.contentsMargins().left(), billing::MenuMargen::kMargen);
}

// Instantiates the RemesaScreens TEST_P cases through KESTROVA_ENGINES.
KESTROVA_ENGINES(RemesaScreens);

} // namespace
