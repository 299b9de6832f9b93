// A first day at a new centre, from an empty database, driven through the real main window
// as the receptionist drives it: menus opened from the keyboard, fields typed and left with
// Tab and Enter, buttons clicked, message boxes answered. The company data with its bank
// account, an activity with its prices, three members (direct debit, cash, a ten-use pass),
// the month's receipts, the remittance file, a cash collection at the desk and a pass
// access; the database and the screen are checked after each step.

#include "billing/billing.h"
#include "billing/qstring_print.h"
#include "billing/forms/bancbbrw.h"
#include "billing/forms/genabdlg.h"
#include "billing/forms/genadlg.h"
#include "billing/forms/penabrw.h"
#include "billing/forms/presentador.h"
#include "billing/forms/pendadlg.h"
#include "billing/forms/remesadlga.h"
#include "commercial/commercial.h"
#include "commercial/forms/vardlg.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbradiogroup.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/forms/browse.h"
#include "core/schema/tables.h"
#include "core/utilities/utilities.h"
#include "db_fixture.h"
#include "desk.h"
#include "desk_driver.h"
#include "engine/table.h"
#include "members/forms/actidlg.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/passes.h"
#include "members/members.h"
#include "platform/secretstore.h"
#include "reports/engine/report.h"
#include "reports/dialogs/reportrun.h"
#include "settle.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using testutil::clickOn;
using testutil::typeHere;

// Each test runs on a freshly seeded database. The program's home, its folders and its ini file
// all sit in one temporary directory. The real main window is driven through `driver_`, and
// message boxes are answered by `asker`.
class DeskDaySetup : public testutil::DbFixture {
protected:
    // The catalog gets the program's own tables, so the base fixture creates the same files the
    // screens open.
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    // The environment variables are set before the base SetUp and before any module is registered,
    // so every later step that reads them finds the temporary directory.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("KESTROVA_HOME", QFile::encodeName(home_.path()));
        qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
        DbFixture::SetUp();
        // When the base fixture skips this engine or has no database, nothing else is built. The
        // optionals and `dm_` stay empty.
        if (IsSkipped() || !db_)
            return;
        // The database is seeded before the data module is built on it, and before any screen
        // opens a table.
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        // dirprograma ends with '/' because the next paths are joined to it directly. For example,
        // "fotosoc/" makes "<home>/fotosoc/".
        core::dirprograma = home_.path() + QLatin1Char('/');
        core::dirapp = home_.path();
        // The four subfolders are made before any screen runs, so the program never has to create
        // them itself.
        for (const char *sub : {"fotosoc", "temp", "report", "sonidos"})
            QDir(home_.path()).mkpath(QString::fromLatin1(sub));
        core::dirfotosoc = core::dirprograma + QStringLiteral("fotosoc/");
        core::dirtemporal = core::dirprograma + QStringLiteral("temp");
        core::fichini = home_.filePath(QStringLiteral("kestrova.ini"));
        // These are namespace-wide globals that outlive a single test in the same process. They
        // are reset here so each test starts with the same selection mode and no last receipt
        // series or number.
        core::enseleccion = false;
        core::selporcodigo = true;
        core::ultserie.clear();
        core::ultrecibo = 0;
        // The modules are registered before the main window is built, so the menu entries the test
        // opens have screens behind them.
        billing::registerBilling();
        commercial::registerCommercial();
        members::registerMembers();
        core::UtilityHooks utilities;
        // The ini path is read through a lambda each time it is asked for. Secrets go to the
        // in-memory store, not to the platform's keychain.
        utilities.programIni = [this] { return core::fichini; };
        utilities.secrets = &secrets;
        utilities.programFolder = home_.path();
        core::registerUtilities(utilities);
        // the remittance listing is previewed: its text is kept here instead
        reports::setReportSink([this](const reports::Document &d, reports::OutputKind, const QString &, QString *) {
            listings << d.pageCount();
            return true;
        });
        driver_.emplace();
        // updateEntries runs once every module is registered, so the menus can include their
        // screens.
        driver_->window().updateEntries();
        // Message boxes from the screens go to `asker`. Its `told` list keeps each message, and
        // the tests compare it or print it on failure.
        boxes_.emplace(asker);
    }
    // The order is the reverse of SetUp: the desk first, then the report sink, the data module
    // before the base fixture drops the database, and the environment last.
    void TearDown() override
    {
        testutil::closeDesk(driver_, boxes_);
        reports::setReportSink({});
        dm_.reset();
        DbFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
        qunsetenv("KESTROVA_CONFIG_DIR");
    }

    // Both accessors dereference without checking. They are only valid after SetUp found a
    // database.
    core::Tdm1 &dm() { return *dm_; }
    testutil::MainWindowDriver &desk() { return *driver_; }

    // Every stored row of a table, as field -> value, read through a table of its own.
    QList<QVariantMap> rows(const QString &file)
    {
        // Rows come in the order open() gives. The member checks further down rely on that being
        // code order (1, 2, 3).
        engine::Table t(*db_, file);
        t.open();
        QList<QVariantMap> out;
        for (t.first(); !t.eof(); t.next()) {
            QVariantMap m;
            // Only the data fields are copied, each under its own name. The maps can be indexed by
            // the names the program stores.
            for (int i = 0; i < t.dataFieldCount(); ++i)
                m.insert(t.field(i).name(), t.field(i).value());
            out << m;
        }
        return out;
    }

    // The name of the control that has the focus.
    static QString focusName()
    {
        QWidget *f = QApplication::focusWidget();
        // When no widget has the focus this is an empty name, so AT's check fails instead of
        // crashing.
        return f ? f->objectName() : QString();
    }

    template <class T> static T *named(QWidget *in, const char *name)
    {
        // A missing child is recorded as a non-fatal failure tagged with its name, and nullptr is
        // returned.
        T *w = in ? in->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The rows a grid shows, each joined with "|".
    static QStringList gridLines(QWidget *in, const char *name = "DBGrid1")
    {
        QStringList out;
        // A missing grid yields an empty list, after `named` has recorded the failure.
        if (auto *g = named<controls::DBGrid>(in, name))
            for (const QStringList &r : testutil::shownRows(g->model()))
                out << r.join(QLatin1Char('|'));
        return out;
    }

    // Opens the "Nuevo" dialog of the browse window in front and runs `fill` in it.
    void nuevo(QWidget *browser, const std::function<void(QDialog *)> &fill)
    {
        ASSERT_NE(browser, nullptr);
        bool ran = false;
        // The handler is installed before the click, because a modal dialog does not hand control
        // back until it closes. `fill` runs inside it.
        testutil::onNextModal<QDialog>([&](QDialog *d) {
            ran = true;
            fill(d);
        });
        clickOn(named<QAbstractButton>(browser, "nuevo"));
        // Events posted while the dialog closed are handled before the checks that follow.
        QCoreApplication::processEvents();
        // This catches a click that opened no dialog at all, which would otherwise pass silently.
        EXPECT_TRUE(ran) << "\"Nuevo\" opened no dialog";
    }

    // It is shared by all steps. The tests clear `told` before a step whose messages they compare
    // exactly.
    controls::ScriptedAsker asker;
    platform::MemorySecretStore secrets;
    QList<int> listings;

private:
    QTemporaryDir home_;
    std::unique_ptr<core::Tdm1> dm_;
    // These are optionals so they are built at the end of SetUp and closed explicitly by closeDesk
    // in TearDown.
    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
};

// Types `text` where the focus is, checking first that it is on `where`, and leaves with `leave`.
#define AT(where, text, leave)                                                                        \
    do {                                                                                              \
        ASSERT_EQ(focusName(), QStringLiteral(where)) << "before typing " << (text);                  \
        typeHere(QString::fromUtf8(text), leave);                                                       \
    } while (0)

// This is one continuous scenario. Each step uses what the earlier ones stored: prices, then
// members, then receipts, then the remittance and the collections.
TEST_P(DeskDaySetup, TheCentreIsSetUpAndItsFirstMonthCharged)
{
    // 1. The company data, from the keyboard: Alt+F, down to "Datos empresa", Enter.
    ASSERT_TRUE(desk().keys(QStringLiteral("Datos empresa"), [&](QDialog *d) {
        ASSERT_NE(d, nullptr);
        // The name is typed in lower case. The check at 369 expects it stored in capitals.
        AT("NOMBRE", "gimnasio sol", Qt::Key_Tab);
        AT("RAZONSOCIAL", "gimnasio sol sl", Qt::Key_Tab);
        AT("CIF", "B12345678", Qt::Key_Tab);
        // the counters' page from its node of the tree
        auto *tree = named<QTreeWidget>(d, "arbol");
        // The counters page is the second top-level node of the tree, and the bank page is the
        // fourth (355). The test depends on that order.
        QTreeWidgetItem *node = tree->topLevelItem(1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCoreApplication::processEvents();
        // Reciboa 1000 makes the first direct-debit receipt 1001 (609). Remesa 20 makes the next
        // remittance 21 (620).
        AT("Reciboa", "1000", Qt::Key_Tab);
        AT("Recibo", "5000", Qt::Key_Tab);
        AT("Remesa", "20", Qt::Key_Tab);
        // the centre's bank account, typed in its grid: Insert starts it, Tab walks the cells
        node = tree->topLevelItem(3);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(focusName(), QStringLiteral("DBGrid1"));
        // Insert starts a new row. Each typeHere then leaves its cell with Tab. The seven values
        // are entity, name, office, check digits, account, holder and tax code, the order checked
        // at 377.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        for (const char *cell : {"2100", "CAIXABANK", "0418", "45", "0200051332", "GIMNASIO SOL SL", "B12345678"})
            typeHere(QString::fromLatin1(cell));
        // The dialog hides only when the save succeeded. Otherwise the messages `asker` was told
        // are printed.
        clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    }));
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    {
        const QList<QVariantMap> params = rows(QStringLiteral("PARAMS.DB"));
        ASSERT_EQ(params.size(), 1);
        EXPECT_EQ(params[0]["NOMBRE"].toString(), QStringLiteral("GIMNASIO SOL")) << "names are kept in capitals";
        EXPECT_EQ(params[0]["RAZONSOCIAL"].toString(), QStringLiteral("GIMNASIO SOL SL"));
        EXPECT_EQ(params[0]["CIF"].toString(), QStringLiteral("B12345678"));
        EXPECT_EQ(params[0]["Reciboa"].toDouble(), 1000);
        EXPECT_EQ(params[0]["Recibo"].toDouble(), 5000);
        EXPECT_EQ(params[0]["Remesa"].toDouble(), 20);
        const QList<QVariantMap> banks = rows(QStringLiteral("bancosb.DB"));
        ASSERT_EQ(banks.size(), 1);
        const QStringList account{banks[0]["Entidad"].toString(), banks[0]["Nombre"].toString(),
                                  banks[0]["Oficina"].toString(), banks[0]["Dc"].toString(),
                                  banks[0]["Ccclib"].toString(), banks[0]["Titular"].toString(),
                                  banks[0]["Nif"].toString()};
        EXPECT_EQ(account, (QStringList{QStringLiteral("2100"), QStringLiteral("CAIXABANK"), QStringLiteral("0418"),
                                        QStringLiteral("45"), QStringLiteral("0200051332"),
                                        QStringLiteral("GIMNASIO SOL SL"), QStringLiteral("B12345678")}));
    }

    // 2. A price table and the activity that names it.
    ASSERT_TRUE(desk().keys(QStringLiteral("Precios actividades")));
    // The menu opens the browse window as the active MDI subwindow, and every later step finds its
    // window the same way.
    auto *precios = qobject_cast<core::Twndbrowers *>(desk().window().mdiArea()->activeSubWindow()->widget());
    nuevo(precios, [&](QDialog *d) {
        AT("vcodigo", "p1", Qt::Key_Tab);
        AT("vnombre", "MUSCULACION", Qt::Key_Tab);
        AT("vpe1", "30", Qt::Key_Tab); // cash, a month
        AT("vpe2", "58", Qt::Key_Tab); // cash, two months
        QTest::mouseClick(named<QLineEdit>(d, "vpd1"), Qt::LeftButton); // the bank row
        AT("vpd1", "28", Qt::Key_Tab); // by the bank, a month
        clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
    {
        const QList<QVariantMap> prea = rows(QStringLiteral("precacti.db"));
        ASSERT_EQ(prea.size(), 1);
        // The code typed as "p1" is stored in capitals.
        EXPECT_EQ(prea[0]["Codigo"].toString(), QStringLiteral("P1"));
        EXPECT_EQ(prea[0]["Pe1"].toDouble(), 30);
        EXPECT_EQ(prea[0]["Pe2"].toDouble(), 58);
        EXPECT_EQ(prea[0]["Pd1"].toDouble(), 28);
        const QStringList shown = gridLines(precios);
        ASSERT_EQ(shown.size(), 1);
        // The grid shows amounts with a decimal comma and two places: 30 becomes "30,00".
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("P1|MUSCULACION|30,00|58,00"))) << shown[0].toStdString();
    }

    ASSERT_TRUE(desk().keys(QStringLiteral("Actividades - Clases")));
    auto *actividades = qobject_cast<core::Twndbrowers *>(desk().window().mdiArea()->activeSubWindow()->widget());
    nuevo(actividades, [&](QDialog *d) {
        AT("vcodigo", "mus", Qt::Key_Tab);
        AT("vnombre", "MUSCULACION", Qt::Key_Tab);
        // Return on the price code loads table P1. Its cash and bank monthly prices, 30 and 28,
        // show in the labels.
        AT("vprecio", "p1", Qt::Key_Return);
        EXPECT_EQ(named<QLabel>(d, "pe1")->text(), QStringLiteral("30,00"));
        EXPECT_EQ(named<QLabel>(d, "pd1")->text(), QStringLiteral("28,00"));
        clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
    {
        const QList<QVariantMap> acti = rows(QStringLiteral("actividades.db"));
        ASSERT_EQ(acti.size(), 1);
        EXPECT_EQ(acti[0]["Codigo"].toString(), QStringLiteral("MUS"));
        EXPECT_EQ(acti[0]["Precio"].toString(), QStringLiteral("P1"));
        EXPECT_EQ(gridLines(actividades).size(), 1);
    }
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();

    // 3. Three members typed through "Nuevo" in "Socios".
    struct Member {
        const char *nombre;
        const char *acti;       // activity, "" none
        const char *forma;      // " Forma de pago ": "Efectivo" or "Banco"
        const char *fpago;      // payment method
        QStringList account;    // entity, office, check digits, account; empty: none
        const char *iban;
    };
    const Member members[] = {
        {"MARTA DOMICILIADA", "MUS", "Banco", "2",
         {QStringLiteral("2100"), QStringLiteral("0418"), QStringLiteral("45"), QStringLiteral("0200051332")},
         "ES91 2100 0418 4502 0005 1332"},
        {"PEDRO EFECTIVO", "MUS", "Efectivo", "1", {}, nullptr},
        {"ROSA BONO", "", "Efectivo", "1", {}, nullptr},
    };
    // The list is indexed by month minus one: March gives index 2, "Mar". The name is used both as
    // the month check box's object name (472) and as the member's field (504).
    static const char *const kMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                          "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    const QString thisMonth = QString::fromLatin1(kMonths[QDate::currentDate().month() - 1]);
    ASSERT_TRUE(desk().keys(QStringLiteral("Socios")));
    auto *socios = qobject_cast<core::Twndbrowers *>(desk().window().mdiArea()->activeSubWindow()->widget());
    for (const Member &m : members) {
        SCOPED_TRACE(m.nombre);
        nuevo(socios, [&](QDialog *d) {
            ASSERT_NE(qobject_cast<members::Tdlgalum1 *>(d), nullptr);
            ASSERT_EQ(focusName(), QStringLiteral("vcodigo"));
            // An empty entry leaves with Tab and keeps the proposed code. The three members get
            // codes 1, 2 and 3 (499).
            typeHere(QString()); // the code proposed
            AT("vnombre", m.nombre, Qt::Key_Tab);
            // An empty activity, as for the pass member, skips the activities page.
            if (*m.acti) {
                // on with Tab through the general page, past the notes, to the first activity
                for (int i = 0; i < 60 && focusName() != QStringLiteral("vacti1"); ++i)
                    typeHere(QString());
                ASSERT_EQ(focusName(), QStringLiteral("vacti1")) << "Tab reaches the activities";
                // An empty NOTAS field shows that the empty Tabs typed nothing into the notes on
                // the way.
                EXPECT_TRUE(dm().alumnos->field(QStringLiteral("NOTAS")).asString().isEmpty()) << "Tab typed nothing";
                AT("vacti1", m.acti, Qt::Key_Tab);
                EXPECT_EQ(named<QLabel>(d, "nacti1")->text(), QStringLiteral("MUSCULACION"));
            }
            // monthly, charged this month, paid the chosen way
            for (QRadioButton *b : named<QWidget>(d, "vpago")->findChildren<QRadioButton *>())
                if (b->text() == QStringLiteral("Mensual"))
                    clickOn(b);
            auto *month = named<QCheckBox>(d, thisMonth.toLatin1().constData());
            // It is only clicked when unchecked, so the month ends checked whatever the dialog
            // proposed.
            if (!month->isChecked())
                clickOn(month);
            // A click toggles it, so this relies on a new member starting inactive. 505 checks
            // that it ends as "S".
            clickOn(named<QCheckBox>(d, "activo")); // "Socio activo"
            for (QRadioButton *b : named<QWidget>(d, "vfpago")->findChildren<QRadioButton *>())
                if (b->text() == QString::fromLatin1(m.forma))
                    clickOn(b);
            testutil::typeInto(named<QLineEdit>(d, "vfpago1"), QString::fromLatin1(m.fpago));
            if (!m.account.isEmpty()) {
                const char *edits[] = {"ventidad", "voficina", "vdc", "vccc"};
                for (int i = 0; i < 4; ++i)
                    testutil::typeInto(named<QLineEdit>(d, edits[i]), m.account[i]);
                // The IBAN label is worked out from the four parts typed. For Marta it becomes
                // "ES91 2100 0418 4502 0005 1332".
                EXPECT_EQ(named<QLabel>(d, "viban")->text(), QString::fromLatin1(m.iban));
            }
            // The fee follows the chosen way from P1: "Banco" shows 28,00 and "Efectivo" 30,00.
            // The pass member has no activity and no fee to check.
            if (*m.acti)
                EXPECT_EQ(named<QLabel>(d, "vcuota")->text(),
                          QString::fromLatin1(QByteArray(m.forma) == "Banco" ? "28,00" : "30,00"));
            clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
            EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
        });
    }
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    {
        const QList<QVariantMap> socs = rows(QStringLiteral("alumnos.db"));
        ASSERT_EQ(socs.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(members[i].nombre);
            EXPECT_EQ(socs[i]["Codigo"].toDouble(), i + 1) << "codes proposed in turn";
            EXPECT_EQ(socs[i]["Nombre"].toString(), QString::fromLatin1(members[i].nombre));
            EXPECT_EQ(socs[i]["Acti1"].toString(), QString::fromLatin1(members[i].acti));
            // Eb keeps the first letter of the payment way: "Banco" gives "B" and "Efectivo" gives
            // "E".
            EXPECT_EQ(socs[i]["Eb"].toString(), QString::fromLatin1(members[i].forma).left(1));
            EXPECT_EQ(socs[i]["Fpago"].toDouble(), QByteArray(members[i].fpago).toDouble());
            EXPECT_EQ(socs[i][thisMonth].toString(), QStringLiteral("S"));
            EXPECT_EQ(socs[i]["Activo"].toString(), QStringLiteral("S"));
        }
        EXPECT_EQ(socs[0]["Eb"].toString(), QStringLiteral("B"));
        EXPECT_EQ(socs[1]["Eb"].toString(), QStringLiteral("E"));
        EXPECT_EQ(socs[0]["ENTIDAD"].toString() + socs[0]["OFICINA"].toString() + socs[0]["DC"].toString()
                      + socs[0]["CCC"].toString(),
                  QStringLiteral("21000418450200051332"));
        const QStringList shown = gridLines(socios);
        ASSERT_EQ(shown.size(), 3);
        // Only the two members with an activity have a fee in the grid: 28,00 by the bank and
        // 30,00 in cash.
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("1|MARTA DOMICILIADA|28,00"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("2|PEDRO EFECTIVO|30,00"))) << shown[1].toStdString();
    }

    // The ten-use pass: defined, then sold to the third member at the counter.
    ASSERT_TRUE(desk().keys(QStringLiteral("Definición bonos")));
    auto *bonos = qobject_cast<core::Twndbrowers *>(desk().window().mdiArea()->activeSubWindow()->widget());
    nuevo(bonos, [&](QDialog *d) {
        ASSERT_EQ(focusName(), QStringLiteral("vcodigo"));
        // The first pass defined is proposed as code 1. The empty entry below keeps it.
        EXPECT_EQ(named<QLineEdit>(d, "vcodigo")->text(), QStringLiteral("1")) << "the first pass";
        typeHere(QString());
        AT("vnombre", "bono 10 sesiones", Qt::Key_Tab);
        AT("vunidades", "10", Qt::Key_Tab);
        // The pass sells at 4 a use, and it has 10 uses (526).
        AT("vpvp", "4", Qt::Key_Tab);
        clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
    {
        const QList<QVariantMap> defs = rows(QStringLiteral("bonos.db"));
        ASSERT_EQ(defs.size(), 1);
        EXPECT_EQ(defs[0]["Nombre"].toString(), QStringLiteral("BONO 10 SESIONES"));
        EXPECT_EQ(defs[0]["Unidades"].toDouble(), 10);
        EXPECT_EQ(defs[0]["Pvp"].toDouble(), 4);
    }
    ASSERT_TRUE(desk().keys(QStringLiteral("Ventas Contado"), [&](QDialog *d) {
        auto *v = qobject_cast<commercial::Tdlgvar *>(d);
        ASSERT_NE(v, nullptr);
        // the customer first, then the pass code in the line
        auto *vcliente = named<QLineEdit>(v, "vcliente");
        // The counter sale proposes customer 1. Typing 3 switches to the pass member, whose name
        // fills in.
        EXPECT_EQ(vcliente->text(), QStringLiteral("1")) << "the counter's own customer";
        testutil::typeInto(vcliente, QStringLiteral("3"));
        EXPECT_EQ(named<QLineEdit>(v, "vnomcli")->text(), QStringLiteral("ROSA BONO"));
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        v->grid()->setFocus();
        // Pass code 1 typed in the line fills its name as the concept and its 10 units as the
        // quantity.
        typeHere(QStringLiteral("1"), Qt::Key_Return);
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Concepto")).asString(), QStringLiteral("BONO 10 SESIONES"));
        EXPECT_EQ(v->lineas()->field(QStringLiteral("Cantidad")).asFloat(), 10);
        // Enter through quantity, price, discount and cost: leaving the cost books the line
        for (int i = 0; i < 6 && rows(QStringLiteral("linalb.DB")).isEmpty(); ++i)
            typeHere(QString(), Qt::Key_Return);
        ASSERT_EQ(rows(QStringLiteral("linalb.DB")).size(), 1) << asker.told.join(QLatin1Char('|')).toStdString();
        // The base is 10 × 4,00 = 40,00. The 8,40 of VAT is 21% of that, which gives the 48,40
        // shown.
        EXPECT_EQ(named<QLineEdit>(v, "DBEdit5")->text(), QStringLiteral("48,40")) << "ten uses at 4,00 and their VAT";
        bool paid = false;
        // The payment dialog is modal, so its handler is installed before the Aceptar click at
        // 568.
        testutil::onNextModal<commercial::Tdlgvar1>([&](commercial::Tdlgvar1 *p) {
            ASSERT_EQ(focusName(), QStringLiteral("cfpago1"));
            typeHere(QStringLiteral("1"), Qt::Key_Return); // cash
            clickOn(named<QPushButton>(p, "aceptar"));
            // booked: the dialog stays to print, and "Cerrar" closes it
            EXPECT_FALSE(named<QPushButton>(p, "aceptar")->isVisible());
            auto *cerrar = named<QPushButton>(p, "cancelar");
            EXPECT_EQ(cerrar->text().remove(QLatin1Char('&')), QStringLiteral("Cerrar"));
            clickOn(cerrar);
            paid = !p->isVisible();
        });
        clickOn(named<QPushButton>(v, "aceptar"));
        EXPECT_TRUE(paid) << asker.told.join(QLatin1Char('|')).toStdString();
    }));
    {
        // Selling the pass creates one holding row: member 3, pass 1, 10 uses allowed, none used
        // yet.
        const QList<QVariantMap> held = rows(QStringLiteral("lalubonos.db"));
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(held[0]["Codigo"].toDouble(), 3);
        EXPECT_EQ(held[0]["Codigob"].toDouble(), 1);
        EXPECT_EQ(held[0]["Max"].toDouble(), 10);
        EXPECT_EQ(held[0]["Utilizado"].toDouble(), 0);
    }
    // This is the cash-book baseline. Steps 5 and 6 each expect exactly one more line on top of
    // it.
    const int cashLinesAfterSale = rows(QStringLiteral("caixa")).size();
    EXPECT_EQ(cashLinesAfterSale, 1) << "the pass was paid in cash";

    // 4. The month's receipts: the direct debits, then the cash ones.
    asker.told.clear();
    ASSERT_TRUE(desk().keys(QStringLiteral("Generar recibos domiciliaciones"), [&](QDialog *d) {
        auto *g = qobject_cast<billing::Tdlggenab *>(d);
        ASSERT_NE(g, nullptr);
        clickOn(g->mgenerar);
        // Generation reports back with a single message and nothing else.
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Proceso terminado")});
        clickOn(g->aceptar());
        EXPECT_FALSE(g->isVisible());
    }));
    asker.told.clear();
    ASSERT_TRUE(desk().keys(QStringLiteral("Generar recibo cobro efectivo"), [&](QDialog *d) {
        auto *g = qobject_cast<billing::Tdlggens *>(d);
        ASSERT_NE(g, nullptr);
        clickOn(g->mgenerar);
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Proceso terminado")});
        clickOn(g->aceptar());
    }));
    {
        const QList<QVariantMap> recibos = rows(QStringLiteral("recibos.db"));
        // Only the two members with an activity get a receipt. The pass member has no fee.
        ASSERT_EQ(recibos.size(), 2) << "the pass member pays no fee";
        QMap<double, QVariantMap> by;
        for (const QVariantMap &r : recibos)
            by.insert(r["Cliente"].toDouble(), r);
        ASSERT_TRUE(by.contains(1) && by.contains(2));
        EXPECT_EQ(by[1]["Total"].toDouble(), 28);
        EXPECT_EQ(by[1]["Eb"].toString(), QStringLiteral("B"));
        // The receipt counter was set to 1000 in step 1, so the first receipt is 1001.
        EXPECT_EQ(by[1]["Factura"].toDouble(), 1001) << "numbered on from the counter";
        EXPECT_EQ(by[2]["Total"].toDouble(), 30);
        EXPECT_EQ(by[2]["Eb"].toString(), QStringLiteral("E"));
        EXPECT_EQ(rows(QStringLiteral("pendientea.DB")).size(), 2) << "both wait to be collected";
    }

    // 5. The remittance: the centre's account picked, every entry chosen, Aceptar.
    asker.told.clear();
    ASSERT_TRUE(desk().keys(QStringLiteral("Preparar remesa domiciliaciones"), [&](QDialog *d) {
        auto *r = qobject_cast<billing::Tremesadlga *>(d);
        ASSERT_NE(r, nullptr);
        // The remittance counter was 20, so this one is proposed as 21.
        EXPECT_EQ(r->nremesa->text(), QStringLiteral("21"));
        testutil::onNextModal<billing::Tbrwbancb>([&](billing::Tbrwbancb *w) {
            // Return in the picker takes the focused row, which is the only bank account stored in
            // step 1.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        clickOn(r->presentador->buscar);
        // the window manager gives the keyboard back to the dialog once the picker is gone
        EXPECT_TRUE(testutil::settle(r));
        QCoreApplication::processEvents();
        EXPECT_EQ(r->presentador->nomentidad->text(), QStringLiteral("CAIXABANK"));
        EXPECT_EQ(r->presentador->codccc->text(), QStringLiteral("0200051332"));
        // on with Tab to the list of entries, and "*" chooses every one
        for (int i = 0; i < 30 && focusName() != QStringLiteral("DBGrid1"); ++i)
            typeHere(QString());
        ASSERT_EQ(focusName(), QStringLiteral("DBGrid1")) << "Tab reaches the entries";
        EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        QTest::keyClick(r->DBGrid1, Qt::Key_Asterisk, Qt::NoModifier);
        // Only Marta pays by the bank, so the grid holds a single entry of 28,00.
        EXPECT_EQ(gridLines(r).size(), 1) << "only the direct-debit entry";
        EXPECT_EQ(r->totalremesa->text(), QStringLiteral("28,00"));
        clickOn(r->aceptar());
        EXPECT_FALSE(r->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    }));
    {
        QFile f(QDir(core::dirprograma).filePath(QStringLiteral("GIMNASIO.DAT")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        // Lines are split on '\n'. Only those with the prefix tested below are counted, and there
        // must be exactly one, for the single direct-debit member.
        const QList<QByteArray> records = f.readAll().split('\n');
        QList<QByteArray> debits;
        for (const QByteArray &rec : records)
            if (rec.startsWith("5680"))
                debits << rec;
        ASSERT_EQ(debits.size(), 1) << "only the direct-debit member";
        const QByteArray &rec = debits[0];
        EXPECT_TRUE(rec.contains("21000418450200051332")) << rec.constData();
        // 28,00 is 2800 cents, padded to ten digits.
        EXPECT_TRUE(rec.contains("0000002800")) << "28,00 in cents: " << rec.constData();
        EXPECT_TRUE(rec.contains("MARTA DOMICILIADA")) << rec.constData();
        const QList<QVariantMap> cobros = rows(QStringLiteral("cobrosa.db"));
        ASSERT_EQ(cobros.size(), 1);
        EXPECT_EQ(cobros[0]["Cliente"].toDouble(), 1);
        EXPECT_EQ(cobros[0]["Importe"].toDouble(), 28);
        EXPECT_EQ(cobros[0]["Remesa"].toDouble(), 21);
        // Preparing the remittance stores its number, 21, back in the company data.
        EXPECT_EQ(rows(QStringLiteral("PARAMS.DB"))[0]["Remesa"].toDouble(), 21);
        const QList<QVariantMap> caja = rows(QStringLiteral("caixa"));
        ASSERT_EQ(caja.size(), cashLinesAfterSale + 1);
        // Collecting receipt 1001 through the remittance books one cash line with Marta's name and
        // 28 in Debe.
        EXPECT_EQ(caja.last()["Concept"].toString(), QStringLiteral("COB REC Nº A1001 MARTA DOMICILIADA"));
        EXPECT_EQ(caja.last()["Debe"].toDouble(), 28);
        const QList<QVariantMap> pending = rows(QStringLiteral("pendientea.DB"));
        ASSERT_EQ(pending.size(), 1);
        EXPECT_EQ(pending[0]["Cliente"].toDouble(), 2) << "the cash member still owes";
    }

    // 6. The cash member pays at the desk.
    ASSERT_TRUE(desk().keys(QStringLiteral("Cobros pendientes")));
    // "Cobros pendientes" is a browse window, not a dialog, so it is found as a child of the main
    // window.
    auto *pena = desk().child<billing::Tbrwpena>();
    ASSERT_NE(pena, nullptr);
    ASSERT_EQ(focusName(), QStringLiteral("codcli"));
    // Before a member is chosen, the balance covers all that is owed. Only Pedro's 30,00 is left.
    EXPECT_EQ(pena->saldo->text(), QStringLiteral("30,00")) << "all that is owed";
    // Ctrl+A selects the code field's text, so the "2" typed next replaces it.
    QTest::keyClick(pena->codcli, Qt::Key_A, Qt::ControlModifier);
    typeHere(QStringLiteral("2"), Qt::Key_Return);
    EXPECT_EQ(pena->nomcli->text(), QStringLiteral("PEDRO EFECTIVO"));
    ASSERT_EQ(gridLines(pena).size(), 1);
    bool collected = false;
    // The collection dialog is modal, so its handler is installed before the "cobrar" click at
    // 691.
    testutil::onNextModal<billing::Tdlgpenda>([&](billing::Tdlgpenda *p) {
        EXPECT_EQ(focusName(), QStringLiteral("vfechacob"));
        EXPECT_EQ(p->vimporte->text(), QStringLiteral("30,00"));
        // on with Tab to the payment method: cash
        for (int i = 0; i < 10 && focusName() != QStringLiteral("cfpago"); ++i)
            typeHere(QString());
        AT("cfpago", "1", Qt::Key_Return);
        // Payment method 1 is named CONTADO.
        EXPECT_EQ(p->nfpago->text(), QStringLiteral("CONTADO"));
        clickOn(p->aceptar());
        collected = !p->isVisible();
    });
    clickOn(pena->cobrar);
    EXPECT_TRUE(collected) << asker.told.join(QLatin1Char('|')).toStdString();
    // With its only receipt collected, Pedro has no rows left and a balance of 0,00.
    EXPECT_TRUE(gridLines(pena).isEmpty());
    EXPECT_EQ(pena->saldo->text(), QStringLiteral("0,00"));
    {
        const QList<QVariantMap> cobros = rows(QStringLiteral("cobrosa.db"));
        ASSERT_EQ(cobros.size(), 2);
        EXPECT_EQ(cobros[1]["Cliente"].toDouble(), 2);
        EXPECT_EQ(cobros[1]["Importe"].toDouble(), 30);
        EXPECT_TRUE(rows(QStringLiteral("pendientea.DB")).isEmpty());
        for (const QVariantMap &r : rows(QStringLiteral("recibos.db")))
            if (r["Cliente"].toDouble() == 2)
                EXPECT_EQ(r["Pendiente"].toDouble(), 0) << "the receipt is paid";
        const QList<QVariantMap> caja = rows(QStringLiteral("caixa"));
        // Besides the sale counted in the baseline, there is the remittance line and this
        // collection.
        ASSERT_EQ(caja.size(), cashLinesAfterSale + 2) << "the sale, the remittance and this collection";
        int found = 0;
        for (const QVariantMap &l : caja)
            if (l["Concept"].toString().startsWith(QStringLiteral("COBRO REC PEND"))) {
                ++found;
                EXPECT_EQ(l["Debe"].toDouble(), 30);
            }
        EXPECT_EQ(found, 1);
    }
    clickOn(pena->bsalir);

    // 7. The pass member comes in: her code, the pass, Aceptar.
    asker.told.clear();
    ASSERT_TRUE(desk().keys(QStringLiteral("Acceso socios con bonos"), [&](QDialog *d) {
        auto *a = qobject_cast<members::Tdlgaccesobonos *>(d);
        ASSERT_NE(a, nullptr);
        // Code 3 loads the member's name and the passes she holds into the grid.
        AT("valumno", "3", Qt::Key_Return);
        EXPECT_EQ(named<QLabel>(a, "nomcli")->text(), QStringLiteral("ROSA BONO"));
        const QStringList passes = gridLines(a);
        ASSERT_EQ(passes.size(), 1);
        // The row shows pass 1, its name and its 10 uses.
        EXPECT_TRUE(passes[0].startsWith(QStringLiteral("1|BONO 10 SESIONES|10|"))) << passes[0].toStdString();
        // An empty entry leaves the date field as it is and moves on with Return.
        AT("vfecha", "", Qt::Key_Return);
        AT("vbono", "1", Qt::Key_Return);
        clickOn(a->aceptar());
        EXPECT_FALSE(a->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    }));
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    {
        const QList<QVariantMap> held = rows(QStringLiteral("lalubonos.db"));
        ASSERT_EQ(held.size(), 1);
        // One access uses one of the ten, and it is logged with the member and pass codes.
        EXPECT_EQ(held[0]["Utilizado"].toDouble(), 1);
        const QList<QVariantMap> accesses = rows(QStringLiteral("acceso.db"));
        ASSERT_EQ(accesses.size(), 1);
        EXPECT_EQ(accesses[0]["Socio"].toDouble(), 3);
        EXPECT_EQ(accesses[0]["Bono"].toDouble(), 1);
    }
}

// Prices typed at the desk with the dots a Spanish receptionist writes: "1.234,56" and
// "12.345" (dots grouping thousands), "12.50" (a dot that cannot group thousands is the
// decimal point). A text that is no amount is told when its field is left, the focus back
// in it, and the price table is saved only once it is put right.
TEST_P(DeskDaySetup, PricesTypedWithThousandsDotsAreStoredAsShown)
{
    ASSERT_TRUE(desk().keys(QStringLiteral("Precios actividades")));
    auto *precios = qobject_cast<core::Twndbrowers *>(desk().window().mdiArea()->activeSubWindow()->widget());
    nuevo(precios, [&](QDialog *d) {
        AT("vcodigo", "p1", Qt::Key_Tab);
        AT("vnombre", "MUSCULACION", Qt::Key_Tab);
        // A dot grouping thousands followed by a decimal comma is kept exactly as typed.
        AT("vpe1", "1.234,56", Qt::Key_Tab);
        EXPECT_EQ(named<QLineEdit>(d, "vpe1")->text(), QStringLiteral("1.234,56"));
        AT("vpe2", "12.345", Qt::Key_Tab);
        // A dot followed by three digits groups thousands: "12.345" becomes 12345, shown as
        // "12.345,00".
        EXPECT_EQ(named<QLineEdit>(d, "vpe2")->text(), QStringLiteral("12.345,00"));
        auto *vpd1 = named<QLineEdit>(d, "vpd1");
        QTest::mouseClick(vpd1, Qt::LeftButton); // the bank row
        // Two dots that cannot form an amount are rejected as soon as the field is left.
        AT("vpd1", "1.2.3", Qt::Key_Tab);
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("Importe no válido")});
        // The focus is polled rather than checked at once, because it comes back only after the
        // message.
        EXPECT_TRUE(QTest::qWaitFor([&] { return vpd1->hasFocus(); })) << "the focus comes back";
        EXPECT_EQ(vpd1->text(), QStringLiteral("1.2.3")) << "kept for correcting";
        // Aceptar with it still wrong saves nothing
        clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
        EXPECT_TRUE(d->isVisible());
        // Nothing reaches the price table while one field still holds an invalid amount.
        EXPECT_TRUE(rows(QStringLiteral("precacti.db")).isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return vpd1->hasFocus(); })) << "the focus comes back";
        asker.told.clear();
        // The bad text is selected so the typing replaces it instead of adding to it.
        vpd1->selectAll();
        // A dot followed by two digits cannot group thousands, so it is the decimal point: 12.5.
        AT("vpd1", "12.50", Qt::Key_Tab);
        clickOn(qobject_cast<core::TWndDatos *>(d)->aceptar());
        EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    });
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    const QList<QVariantMap> prea = rows(QStringLiteral("precacti.db"));
    ASSERT_EQ(prea.size(), 1);
    EXPECT_EQ(prea[0]["Pe1"].toDouble(), 1234.56);
    EXPECT_EQ(prea[0]["Pe2"].toDouble(), 12345);
    EXPECT_EQ(prea[0]["Pd1"].toDouble(), 12.5);
    const QStringList shown = gridLines(precios);
    ASSERT_EQ(shown.size(), 1);
    // The grid shows what was stored in the same grouped form: 1234.56 as "1.234,56" and 12345 as
    // "12.345,00".
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("P1|MUSCULACION|1.234,56|12.345,00"))) << shown[0].toStdString();
}

} // namespace

// The TEST_P cases above run only once DeskDaySetup is instantiated with parameters, and this is
// the one line here that names the fixture for that.
KESTROVA_ENGINES(DeskDaySetup);
