// Receipts printed by date or by member through the stored receipt layout, and the
// preview of one receipt over the blank receipt forms.

#include "billing/formarecibo.h"
#include "billing/forms/prnrecibodlg.h"
#include "billing/forms/recibrw.h"
#include "billing/forms/verrecibodlg.h"
#include "billing/imprecibos.h"
#include "core/forms/browse.h"
#include "core/mainwindow/screens.h"
#include "reports/dialogs/reportdialog.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/report_test_util.h"
#include "pipe_guard.h"
#include "screen_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

using billingtest::SocioDef;

namespace {

// ---------------------------------------------------------------- the blank forms

TEST(ReceiptForms, AreDrawnWhenMissingAndTheUsersOwnAreKept)
{
    // The forms are drawn and loaded as images, so a GUI application is made first.
    testutil::ensureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Into an empty folder both forms are written, and their names are returned in this order.
    EXPECT_EQ(billing::instalaFormasRecibo(dir.path()), (QStringList{"recibo4.bmp", "recibo2.bmp"}));
    const QImage pendiente(dir.filePath(billing::kFormaPendiente)), pagado(dir.filePath(billing::kFormaPagado));
    ASSERT_FALSE(pendiente.isNull());
    ASSERT_FALSE(pagado.isNull());
    EXPECT_EQ(pendiente.size(), billing::tamanoFormaRecibo());
    // Converted to one format, so that the two forms are compared by their pixels rather than by
    // how they are stored.
    EXPECT_NE(pendiente.convertToFormat(QImage::Format_RGB32), pagado.convertToFormat(QImage::Format_RGB32));
    // every box of the preview lies on the form
    for (const billing::CasillaRecibo &c : billing::casillasRecibo())
        EXPECT_TRUE(QRect(QPoint(0, 0), billing::tamanoFormaRecibo()).contains(c.rect)) << c.label.toStdString();

    // a form the user replaced stays his; only the missing one comes back
    QFile::remove(dir.filePath(billing::kFormaPagado));
    // A 40 x 20 blue image replaces the pending form. Only the removed paid form is written again
    // and named in the result, and the user's image keeps its size.
    QImage propia(40, 20, QImage::Format_RGB32);
    propia.fill(Qt::blue);
    ASSERT_TRUE(propia.save(dir.filePath(billing::kFormaPendiente), "BMP"));
    EXPECT_EQ(billing::instalaFormasRecibo(dir.path()), QStringList{"recibo2.bmp"});
    EXPECT_EQ(QImage(dir.filePath(billing::kFormaPendiente)).size(), QSize(40, 20));
}

// ---------------------------------------------------------------- the screens

class ReceiptPrinting : public billingtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (IsSkipped())
            return;
        // Home folder taken from the environment. dirprograma needs the trailing slash, and
        // FACTURAS is the printer name checked on outputs.
        home_ = qEnvironmentVariable("KESTROVA_HOME");
        core::dirprograma = home_ + QLatin1Char('/');
        core::impfacturas = QStringLiteral("FACTURAS");
        addSocio(SocioDef{2, QStringLiteral("ANA PEÑA"), QStringLiteral("E")});
        addSocio(SocioDef{5, QStringLiteral("LUIS BANCO")});
        setSocio(2, {{"DOMICILIO", "CALLE MAYOR 2"}});
        setSocio(5, {{"DOMICILIO", "PLAZA NUEVA 5"}, {"ENTIDAD", "2100"}, {"OFICINA", "0418"}, {"DC", "45"},
                     {"CCC", "0200051332"}});
        // 1 June: A101 of member 2, A102 of member 5, A104 of a member gone; 2 June: A103 of member 2
        recibo(101, 2, QDate(2026, 6, 1), 30, 30);
        // Owes nothing, so its preview uses the paid form. Its 1234,5 checks the thousands
        // separator in print.
        recibo(102, 5, QDate(2026, 6, 1), 1234.5, 0);
        recibo(103, 2, QDate(2026, 6, 2), 25, 25);
        // Member 9 is never added, which gives a receipt whose member is gone.
        recibo(104, 9, QDate(2026, 6, 1), 15, 15);
        // Each report document is captured with its kind and printer instead of being output, and
        // reported as done. texto() renders the captures later.
        reports::setReportSink([this](const reports::Document &d, reports::OutputKind k, const QString &p, QString *) {
            salidas << Salida{k, p, d};
            return true;
        });
    }
    void TearDown() override
    {
        // Clears the sink and the printer name, so that they do not outlive this fixture.
        reports::setReportSink({});
        core::impfacturas.clear();
        ScreenFixture::TearDown();
    }

    void setSocio(double codigo, billingtest::Values valores)
    {
        engine::Table *t = dm().alumnos;
        ASSERT_TRUE(t->locate(QStringLiteral("Codigo"), codigo));
        t->edit();
        // Each given field is set on the located member and posted together.
        for (const auto &[f, v] : valores)
            t->field(QString::fromLatin1(f)).setValue(v);
        t->post();
    }
    void recibo(double n, double socio, const QDate &fecha, double total, double pendiente)
    {
        // Vto is ten days after the date (11/06/2026 for 1 June). Nomcli "NOMBRE n" lets printed
        // text show which member a line belongs to.
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", n}, {"Cliente", socio}, {"Total", total},
                           {"Pendiente", pendiente}, {"Fechafra", fecha}, {"Vto", fecha.addDays(10)},
                           {"Nomcli", QStringLiteral("NOMBRE %1").arg(socio)},
                           {"Descripcion", QStringLiteral("CUOTA JUNIO")}, {"Des1", QStringLiteral("MUSCULACION")},
                           {"Des4", QStringLiteral("DTO. FAMILIA")}, {"Enletra", QStringLiteral("TREINTA EUROS")}});
    }
    // Edits the first settings record. An empty name leaves no receipt layout, which the test
    // without a layout relies on. Town and name show on the preview.
    void setPrecibo(const QString &nombre)
    {
        engine::Table *p = dm().params;
        p->first();
        p->edit();
        p->field(QStringLiteral("Precibo")).setAsString(nombre);
        p->field(QStringLiteral("POBLACION")).setAsString(QStringLiteral("VALLADOLID"));
        p->field(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("GIMNASIO OLIMPO"));
        p->post();
    }
    // A receipt layout of our own: one row per receipt in a band "band1" with the
    // member's address from the member table.
    void layoutConBand1(const QString &nombre)
    {
        reports::ReportModel m;
        m.title = QStringLiteral("RECIBOS");
        m.dataSet = QStringLiteral("pena");
        reports::Band b;
        b.name = QStringLiteral("band1");
        b.height = 8;
        // Number and name give no data set and print the receipt's own fields, as the expected
        // lines show.
        auto campo = [](const char *name, double x, const char *field, const char *ds = "") {
            reports::Element e;
            e.name = QString::fromLatin1(name);
            e.kind = reports::ElementKind::Field;
            e.x = x;
            e.width = 60;
            e.field = QString::fromLatin1(field);
            e.dataSet = QString::fromLatin1(ds);
            return e;
        };
        b.elements = {campo("numero", 0, "Factura"), campo("domicilio", 30, "DOMICILIO", "alumnos"),
                      campo("fin", 100, "Nomcli")};
        m.bands << b;
        QDir().mkpath(reports::reportFolder(home_));
        QString error;
        // Saved into the report folder under home, then chosen as the receipt layout.
        ASSERT_TRUE(reports::saveLayout(m, QDir(reports::reportFolder(home_)).filePath(nombre), &error)) << error.toStdString();
        setPrecibo(nombre);
    }
    QString texto(int i = 0)
    {
        // With no i-th output the text is empty. Otherwise the document is written as a PDF in
        // home and its pages' text is joined with form feeds.
        if (i >= salidas.size())
            return {};
        const QString pdf = QDir(home_).filePath(QStringLiteral("salida.pdf"));
        EXPECT_TRUE(salidas[i].doc.writePdf(pdf));
        return reporttest::pdfPages(pdf).join(QLatin1Char('\f'));
    }
    // Finds a child widget by object name, or null.
    template <class T> static T *c(QWidget *w, const char *name) { return w->findChild<T *>(QString::fromLatin1(name)); }

    struct Salida {
        reports::OutputKind kind;
        QString printer;
        reports::Document doc;
    };
    QList<Salida> salidas;
    QString home_;
};

// Date printing starts chosen. Choosing by member disables the date group and resets the date to
// the empty day. Choosing by date again clears code and name.
TEST_P(ReceiptPrinting, TheChoiceEnablesItsGroupAndClearsTheOther)
{
    billing::Tprnrecibodlg d;
    EXPECT_TRUE(d.porFechaOpcion->isChecked());
    EXPECT_TRUE(d.porfecha->isEnabled());
    EXPECT_FALSE(d.porcliente->isEnabled());
    d.mfecha->setDate(QDate(2026, 6, 1));
    d.porSocioOpcion->click();
    EXPECT_FALSE(d.porfecha->isEnabled());
    EXPECT_TRUE(d.porcliente->isEnabled());
    EXPECT_EQ(d.mfecha->date(), reports::DateField::dayZero()) << "the date is cleared";
    d.codcli->setText(QStringLiteral("5"));
    d.nomcli->setText(QStringLiteral("LUIS BANCO"));
    d.porFechaOpcion->click();
    EXPECT_TRUE(d.codcli->text().isEmpty());
    EXPECT_TRUE(d.nomcli->text().isEmpty());
}

TEST_P(ReceiptPrinting, TheDialogShowsTheFormOfAReceiptToCollectBesideItsChoices)
{
    const auto pictureOf = [](billing::Tprnrecibodlg &d) {
        // Shown and given an event pass so that the label has its laid-out size before it is
        // measured.
        d.show();
        QCoreApplication::processEvents();
        auto *imagen = d.findChild<QLabel *>(QStringLiteral("imagen"));
        EXPECT_NE(imagen, nullptr);
        if (!imagen)
            return QImage();
        EXPECT_TRUE(imagen->isVisible());
        // on the left of the choices, within a 1024 x 768 screen
        EXPECT_LT(imagen->mapTo(&d, QPoint(imagen->pixmap().width(), 0)).x(), d.eleccion->mapTo(&d, QPoint(0, 0)).x());
        EXPECT_LE(d.width(), 1024);
        EXPECT_LE(d.height(), 768);
        return imagen->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // the installed form of a receipt still to be paid, scaled whole
    billing::instalaFormasRecibo(home_);
    const QImage forma(QDir(home_).filePath(billing::kFormaPendiente));
    {
        billing::Tprnrecibodlg d;
        const QImage shown = pictureOf(d);
        ASSERT_FALSE(shown.isNull());
        // The installed pending form is scaled to the label's size, smoothly and ignoring aspect
        // ratio. The 0.02 tolerance on width over height shows that the label itself keeps the
        // form's proportions.
        EXPECT_EQ(shown, forma.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32));
        EXPECT_NEAR(double(shown.width()) / shown.height(), double(forma.width()) / forma.height(), 0.02);
    }
    // a form the user put in its place is the one shown
    QImage propia(300, 150, QImage::Format_RGB32);
    propia.fill(Qt::blue);
    ASSERT_TRUE(propia.save(QDir(home_).filePath(billing::kFormaPendiente), "BMP"));
    {
        billing::Tprnrecibodlg d;
        const QImage shown = pictureOf(d);
        ASSERT_FALSE(shown.isNull());
        // The user's blue image is the one shown: its centre pixel is blue.
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
    }
    // none in the folder: the program draws it
    ASSERT_TRUE(QFile::remove(QDir(home_).filePath(billing::kFormaPendiente)));
    {
        billing::Tprnrecibodlg d;
        const QImage shown = pictureOf(d);
        ASSERT_FALSE(shown.isNull());
        // With no file, the dialog shows the image dibujaFormaRecibo(false) returns, scaled the
        // same way.
        const QImage drawn = billing::dibujaFormaRecibo(false);
        EXPECT_EQ(shown, drawn.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32));
    }
}

TEST_P(ReceiptPrinting, TheMemberIsCheckedWhenLeavingItsCodeOrPicked)
{
    billing::Tprnrecibodlg d;
    d.porSocioOpcion->click();
    struct Case {
        const char *typed;
        const char *message;
        const char *name;
    } cases[] = {{"", "Código no válido", ""},
                 {"abc", "Código no válido", ""},
                 {"7", "Socio no existe", ""},
                 {"5", nullptr, "LUIS BANCO"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        asker.told.clear();
        d.nomcli->setText(QStringLiteral("ANTES"));
        d.codcli->setText(QString::fromLatin1(k.typed));
        d.codcliExit();
        EXPECT_EQ(asker.told, k.message ? QStringList{QString::fromUtf8(k.message)} : QStringList{});
        EXPECT_EQ(d.nomcli->text(), QString::fromUtf8(k.name));
    }
    // the picker
    ASSERT_TRUE(d.bcli1->isEnabled());
    // In name order, typing ANA lands on member 2. The modal hook runs once the picker opens, and
    // the double-click picks that row.
    core::selporcodigo = false; // the picker opens in name order
    onNextModal<core::Twndbrowers>([](core::Twndbrowers *w) {
        w->claveChange(QStringLiteral("ANA"));
        w->DBGrid1DblClick();
    });
    d.bcli1Click();
    EXPECT_EQ(d.codcli->text(), QStringLiteral("2"));
    EXPECT_EQ(d.nomcli->text(), QStringLiteral("ANA PEÑA"));
}

TEST_P(ReceiptPrinting, ByDateOrByMemberPreviewsThoseReceiptsOnly)
{
    const QString home = home_;
    reports::installDefaultLayouts(home);
    // Upper case, while the installed layout's name differs in case. The layout must still be
    // found.
    setPrecibo(QStringLiteral("RECIBO.QR2")); // the folder's own name, letter case aside
    billing::Tprnrecibodlg d;
    d.show();
    // by date: none given, none that day, then that day's
    d.imprimirClick();
    d.mfecha->setDate(QDate(2026, 6, 3));
    d.imprimirClick();
    EXPECT_EQ(asker.told, (QStringList{" Debe introducir una fecha ", " No existen recibos para imprimir en esta fecha "}));
    EXPECT_TRUE(salidas.isEmpty());
    d.mfecha->setDate(QDate(2026, 6, 1));
    d.imprimirClick();
    ASSERT_EQ(salidas.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(salidas[0].kind, reports::OutputKind::Preview) << "always previewed";
    EXPECT_EQ(salidas[0].printer, QStringLiteral("FACTURAS"));
    QString t = texto();
    // 1 June prints 101, 102 and the gone member's 104, all in one preview to FACTURAS, and leaves
    // out 2 June's 103.
    for (const char *n : {"101", "102", "104"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(n))) << n;
    EXPECT_FALSE(t.contains(QStringLiteral("103")));
    EXPECT_TRUE(t.contains(QStringLiteral("1.234,50")));

    // by member: one without receipts, then one with
    asker.told.clear();
    salidas.clear();
    addSocio(SocioDef{8, QStringLiteral("SIN RECIBOS")});
    d.porSocioOpcion->click();
    d.codcli->setText(QStringLiteral("8"));
    d.imprimirClick();
    EXPECT_EQ(asker.told, QStringList{" Este alumno no tiene recibos "});
    d.codcli->setText(QStringLiteral("2"));
    d.imprimirClick();
    ASSERT_EQ(salidas.size(), 1);
    t = texto();
    EXPECT_TRUE(t.contains(QStringLiteral("101")));
    EXPECT_TRUE(t.contains(QStringLiteral("103")));
    EXPECT_FALSE(t.contains(QStringLiteral("102")));
    EXPECT_FALSE(t.contains(QStringLiteral("1.234,50")));
}

// With no receipt layout, neither printing mode outputs anything or shows a message.
TEST_P(ReceiptPrinting, WithoutAReceiptLayoutNothingIsShownAndNothingSaid)
{
    setPrecibo(QString());
    billing::Tprnrecibodlg d;
    d.mfecha->setDate(QDate(2026, 6, 1));
    d.imprimirClick();
    d.porSocioOpcion->click();
    d.codcli->setText(QStringLiteral("2"));
    d.imprimirClick();
    EXPECT_TRUE(salidas.isEmpty());
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
}

TEST_P(ReceiptPrinting, ABand1ShowsEachReceiptsOwnMemberAndTheSharedTablesStayPut)
{
    layoutConBand1(QStringLiteral("recibos_socio.qr2"));
    // the screens' tables stand somewhere else: a member and a range of receipts
    ASSERT_TRUE(dm().alumnos->locate(QStringLiteral("Codigo"), 2.0));
    dm().pena->setIndexName(QStringLiteral("serfac"));
    dm().pena->setRange({QStringLiteral("A"), 103.0}, {QStringLiteral("A"), 103.0});
    dm().pena->first();

    billing::Tprnrecibodlg d;
    d.mfecha->setDate(QDate(2026, 6, 1));
    d.imprimirClick();
    ASSERT_EQ(salidas.size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
    const QStringList lineas = texto().split(QLatin1Char('\n'));
    // First line whose trimmed text starts with the number, with its spacing simplified. An empty
    // string means no such line.
    auto linea = [&](const QString &numero) {
        for (const QString &l : lineas)
            if (l.trimmed().startsWith(numero))
                return l.simplified();
        return QString();
    };
    EXPECT_EQ(linea(QStringLiteral("101")), QStringLiteral("101 CALLE MAYOR 2 NOMBRE 2"));
    EXPECT_EQ(linea(QStringLiteral("102")), QStringLiteral("102 PLAZA NUEVA 5 NOMBRE 5"));
    // a member gone shows no address, never the previous receipt's member's
    EXPECT_EQ(linea(QStringLiteral("104")), QStringLiteral("104 NOMBRE 9"));

    // After printing, the shared tables stand where they stood before: same member, index, range
    // and receipt.
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 2);
    EXPECT_EQ(dm().pena->indexName(), QStringLiteral("serfac"));
    EXPECT_TRUE(dm().pena->hasRange());
    EXPECT_EQ(dm().pena->field(QStringLiteral("Factura")).asFloat(), 103);
}

TEST_P(ReceiptPrinting, APreviewShowsTheReceiptOverItsForm)
{
    billing::instalaFormasRecibo(home_);
    setPrecibo(QStringLiteral("recibo.qr2"));
    const QImage pendiente(QDir(home_).filePath(billing::kFormaPendiente));
    const QImage pagado(QDir(home_).filePath(billing::kFormaPagado));
    engine::Table *pena = dm().pena;
    struct Case {
        double numero;
        const QImage *forma;
        // 101 owes 30 and shows the pending form. 102 owes nothing and shows the paid form
        // together with member 5's four bank fields.
        QString importe, banco;
    } cases[] = {{101, &pendiente, QStringLiteral("30,00"), QString()},
                 {102, &pagado, QStringLiteral("1.234,50"), QStringLiteral("2100 0418 45 0200051332")}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.numero);
        ASSERT_TRUE(pena->locate(QStringLiteral("Factura"), k.numero));
        billing::Tverrecibodlg d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Visualización de recibos"));
        ASSERT_FALSE(d.Image1->pixmap().isNull());
        EXPECT_EQ(d.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                  k.forma->convertToFormat(QImage::Format_RGB32));
        auto label = [&](const char *n) { return c<QLabel>(&d, n)->text(); };
        // The number is shown with no decimals.
        EXPECT_EQ(label("Label4"), QString::number(qint64(k.numero)));
        EXPECT_EQ(label("Label5"), QStringLiteral("VALLADOLID"));
        EXPECT_EQ(label("Label6"), k.importe);
        EXPECT_TRUE(c<QLabel>(&d, "Label6")->alignment() & Qt::AlignRight);
        EXPECT_EQ(label("Label10"), QStringLiteral("TREINTA EUROS"));
        EXPECT_EQ(label("Label7"), QStringLiteral("01/06/2026"));
        EXPECT_EQ(label("Label8"), QStringLiteral("11/06/2026"));
        EXPECT_EQ(label("Label13"), QStringLiteral("CUOTA JUNIO"));
        EXPECT_EQ(label("Label9"), QStringLiteral("MUSCULACION"));
        EXPECT_EQ(label("Label11"), QString());
        EXPECT_EQ(label("Label22"), QStringLiteral("DTO. FAMILIA"));
        EXPECT_EQ(label("Label14"), QStringLiteral("GIMNASIO OLIMPO"));
        EXPECT_EQ(QStringList({label("Label16"), label("Label17"), label("Label18"), label("Label19")})
                      .join(QLatin1Char(' '))
                      .trimmed(),
                  k.banco);
        EXPECT_EQ(label("Label15"), QStringLiteral("CCC/LIB"));
        EXPECT_EQ(label("Label20"), QStringLiteral("NOMBRE %1").arg(k.numero == 101 ? 2 : 5));
        EXPECT_EQ(label("Label21"), QString());
    }
    EXPECT_TRUE(asker.told.isEmpty());

    // a form that cannot be read: the message, and the labels all the same
    QFile::remove(QDir(home_).filePath(billing::kFormaPagado));
    ASSERT_TRUE(pena->locate(QStringLiteral("Factura"), 102.0));
    billing::Tverrecibodlg d;
    // With the paid form removed, the preview of 102 reports the failed load and has no image, yet
    // still fills its labels.
    EXPECT_EQ(asker.told, QStringList{" No se pudo cargar el archivo "});
    EXPECT_TRUE(d.Image1->pixmap().isNull());
    EXPECT_EQ(c<QLabel>(&d, "Label6")->text(), QStringLiteral("1.234,50"));
}

// A receipt form that is a named pipe is never read: the preview says it could not load it
// and the printing dialog shows the form the program draws, both at once.
TEST_P(ReceiptPrinting, AFormThatIsNoFileIsNeverRead)
{
    billing::instalaFormasRecibo(home_);
    setPrecibo(QStringLiteral("recibo.qr2"));
    const QString pendiente = QDir(home_).filePath(billing::kFormaPendiente);
    ASSERT_TRUE(QFile::remove(pendiente));
    // The pending form is replaced by a named pipe. returnsAtOnce checks that building each dialog
    // does not block on it.
    testutil::Fifo pipe(pendiente);
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(dm().pena->locate(QStringLiteral("Factura"), 101.0));
    std::unique_ptr<billing::Tverrecibodlg> preview;
    EXPECT_TRUE(pipe.returnsAtOnce([&] { preview = std::make_unique<billing::Tverrecibodlg>(); }))
        << "the preview waited on the pipe";
    // Receipt 101 owes, so the preview tries the pending form. It reports the failure and shows no
    // image but does fill its labels.
    EXPECT_EQ(asker.told, QStringList{" No se pudo cargar el archivo "});
    EXPECT_TRUE(preview->Image1->pixmap().isNull());
    EXPECT_EQ(c<QLabel>(preview.get(), "Label4")->text(), QStringLiteral("101"));
    // Destroyed before the printing dialog is built, so only one of them is open at a time.
    preview.reset();

    std::unique_ptr<billing::Tprnrecibodlg> printing;
    EXPECT_TRUE(pipe.returnsAtOnce([&] { printing = std::make_unique<billing::Tprnrecibodlg>(); }))
        << "the printing dialog waited on the pipe";
    // The printing dialog shows the drawn form in place of the pipe.
    EXPECT_FALSE(printing->imagen->pixmap().isNull()) << "the drawn form stands in";
}

TEST_P(ReceiptPrinting, TheMenuEntryAndTheBrowsersReceiptButtonOpenThem)
{
    EXPECT_TRUE(core::Screens::instance().has(QStringLiteral("Tprnrecibodlg")));
    bool abierto = false;
    // The screen registry knows the printing dialog, and opening it shows it modally, which the
    // hook records.
    onNextModal<billing::Tprnrecibodlg>([&](billing::Tprnrecibodlg *) { abierto = true; });
    core::Screens::instance().open(QStringLiteral("Tprnrecibodlg"));
    EXPECT_TRUE(abierto);

    billing::instalaFormasRecibo(home_);
    billing::Tbrwreci w;
    w.show();
    auto *recibo = c<QToolButton>(&w, "recibo");
    ASSERT_NE(recibo, nullptr);
    EXPECT_TRUE(recibo->isEnabled());
    QString visto;
    // The browser's receipt button previews its current receipt, 101, the first one in the table.
    onNextModal<billing::Tverrecibodlg>([&](billing::Tverrecibodlg *d) { visto = c<QLabel>(d, "Label4")->text(); });
    w.reciboClick();
    EXPECT_EQ(visto, QStringLiteral("101"));
    w.close();
}

TEST_P(ReceiptPrinting, TheBrowsersMemberPickerListsThatMembersReceipts)
{
    billing::Tbrwreci w;
    w.show();
    // Index entry 1 with indiceClick makes the browser list by member. Picking ANA fills code and
    // name, and the table then holds only member 2's 101 and 103, in that order.
    c<QComboBox>(&w, "indice")->setCurrentIndex(1);
    w.indiceClick();
    core::selporcodigo = false; // the picker opens in name order
    onNextModal<core::Twndbrowers>([](core::Twndbrowers *b) {
        b->claveChange(QStringLiteral("ANA"));
        b->DBGrid1DblClick();
    });
    c<QPushButton>(&w, "bcliente")->click();
    EXPECT_EQ(c<QLineEdit>(&w, "codcli")->text(), QStringLiteral("2"));
    EXPECT_EQ(c<QLineEdit>(&w, "nomcli")->text(), QStringLiteral("ANA PEÑA"));
    QList<double> vistos;
    engine::Table *pena = dm().pena;
    for (pena->first(); !pena->eof(); pena->next())
        vistos << pena->field(QStringLiteral("Factura")).asFloat();
    EXPECT_EQ(vistos, (QList<double>{101, 103}));
    w.close();
}

} // namespace

KESTROVA_ENGINES(ReceiptPrinting);
