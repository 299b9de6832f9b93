// Kestrova: front desk and office of gyms and sports centres.

#include "commercial/commercial.h"
#include "comms/comms.h"
#include "controls/asker.h"
#include "controls/spanishdialogs.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/devices/dispodlg.h"
#include "core/forms/forms.h"
#include "core/mainwindow/application.h"
#include "core/mainwindow/mainwindow.h"
#include "core/mainwindow/pictures.h"
#include "core/mainwindow/screens.h"
#include "core/refresh/refresher.h"
#include "core/routines.h"
#include "core/schema/tables.h"
#include "core/startup/startup.h"
#include "core/utilities/utilities.h"
#include "engine/database.h"
#include "engine/table.h"
#include "platform/engineconfig.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/lockkeys.h"
#include "platform/privatefile.h"
#include "platform/programs.h"
#include "platform/secretstore.h"
#include "platform/settingsfiles.h"
#include "billing/billing.h"
#include "billing/formarecibo.h"
#include "members/members.h"
#include "reports/reports.h"

#include <QApplication>
#include <QDir>
#include <QSplashScreen>
#include <memory>

namespace {

// Print and ticket-printer settings of "kestrova.ini", read when the main window shows.
void loadPrintSettings(const platform::SettingsFiles &settings)
{
    const platform::IniFile ini = settings.programIni();
    core::fichini = ini.path();
    const platform::PrintSettings p = platform::readPrintSettings(ini);
    core::impfacturas = p.facturas;
    core::implistados = p.listados;
    core::imptickets = p.tickets;
    core::imprborrador = p.borrador;
    core::imprvisual = p.visualizar;
    core::papellist = p.papel;
    core::ancholist = p.ancho;
    core::altolist = p.alto;
    const platform::TicketPrinterSettings t = platform::readTicketPrinter(ini);
    core::ticketpuerto = t.port;
    core::ticketbaudios = t.baud;
    core::ticketdatabits = t.dataBits;
    core::ticketstopbits = t.stopBits;
    core::ticketparidad = t.parity;
    core::hayticket = t.present();
}

} // namespace

int main(int argc, char **argv)
{
    // members' and customers' data in every file the program writes
    platform::makeFilesPrivate();
    core::KestrovaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    controls::useSpanish();

    const QString home = platform::folders::programFolder();
    platform::SettingsFiles settings(platform::folders::configFolder());
    platform::EngineConfig engineConfig(settings.engineConfigPath());
    platform::OutsidePrograms programs(home);

    engine::Catalog catalog;
    core::declareTables(catalog);
    platform::KeyringSecretStore secrets;
    // Destroyed in reverse order: the windows, then the data module, then the database.
    std::unique_ptr<engine::Database> db;
    std::unique_ptr<core::Tdm1> dm;
    std::unique_ptr<core::Tdispodlg> devices;
    std::unique_ptr<core::Twndprincipal> window;
    std::unique_ptr<QSplashScreen> splash;
    QStringList restoredLayouts; // default layouts copied into the report folder by this start

    core::StartupPieces pieces;
    pieces.engineConfig = &engineConfig;
    pieces.programFolder = home;
    pieces.appDataFolder = platform::folders::appDataFolder();
    pieces.showSplash = [&] {
        QPixmap pm(420, 160);
        pm.fill(QColor(240, 202, 166));
        splash = std::make_unique<QSplashScreen>(pm);
        splash->showMessage(QStringLiteral("Cargando ..."), Qt::AlignCenter, Qt::black);
        splash->show();
        QCoreApplication::processEvents();
    };
    pieces.createMainWindow = [&] {
        core::installDefaultPictures(home);
        billing::instalaFormasRecibo(home);
        const QString missing = reports::prepareReportFolder(home, &restoredLayouts);
        if (!missing.isEmpty())
            controls::Asker::instance().tell(missing, QStringLiteral("Aviso"), controls::Icon::Warning);
        reports::registerReports();
        core::UtilityHooks utilities;
        utilities.secrets = &secrets;
        utilities.catalog = &catalog;
        utilities.engineConfig = &engineConfig;
        utilities.programFolder = home;
        utilities.connection = [&] { return engineConfig.connectionParams(QStringLiteral("kestrova"), &secrets); };
        utilities.freeDataModule = [&] {
            dm.reset();
            db.reset();
        };
        utilities.createDataModule = [&] { pieces.createDataModule(); };
        core::registerUtilities(utilities);
        comms::registerComms(&secrets);
        billing::registerBilling();
        commercial::registerCommercial();
        members::registerMembers();
        core::dirprograma = QDir(home).absolutePath() + QLatin1Char('/');
        core::dirapp = QDir(home).absolutePath();
        core::dirfotosoc = core::dirprograma + QStringLiteral("fotosoc/");
        core::dirfotoprod = core::dirprograma + QStringLiteral("fotoprod/");
        core::dirsonidos = core::dirprograma + QStringLiteral("sonidos/");
        core::dirword = core::dirprograma + QStringLiteral("word/");
        core::Twndprincipal::Hooks hooks;
        hooks.programFolder = home;
        hooks.compruebaalias = [&] { return engineConfig.ensureAlias(home); };
        hooks.readSmsSettings = [&] {
            // user and account only: the password stays in the keyring until a message is sent
            const platform::IniFile sms(platform::SettingsFiles::smsIniPath(home));
            core::smsusuario = sms.readString(QStringLiteral("General"), QStringLiteral("Usuario"), QString()).left(255);
            core::smscuenta = sms.readString(QStringLiteral("General"), QStringLiteral("Cuenta"), QString()).left(255);
            // a password left in the file by hand goes to the keyring and out of the file
            if (!sms.readString(QStringLiteral("General"), QStringLiteral("Clave"), QString()).isEmpty())
                platform::SmsSettingsStore(platform::SettingsFiles::smsIniPath(home), secrets).load();
        };
        hooks.loadPrintSettings = [&] {
            loadPrintSettings(settings);
            if (core::dispodlg)
                core::dispodlg->abreTicket();
        };
        hooks.leeestilo = [] { core::leeestilo(); };
        hooks.refrescartablas = [] {
            if (core::dm1)
                core::dm1->refrescartablas();
        };
        // Programs of the program folder are started, other files (help) are opened by the
        // desktop; a missing one is named in a message.
        // The image utility is built with Kestrova and lies beside its executable.
        hooks.shellOpen = [&](const QString &file) {
            if (file == QLatin1String(platform::kImageUtility))
                return platform::OutsidePrograms::companions().start(file).message;
            return programs.open(file).message;
        };
        hooks.databasePlace = [&] { return engineConfig.placeDescription(); };
        {
            // the centre's own support contacts; none by default
            const platform::SupportContacts support = platform::readSupportContacts(settings.programIni());
            hooks.web = support.web;
            hooks.email = support.email;
            hooks.telefono = support.telefono;
        }
        hooks.lockKeys = [] { return platform::readLockKeys(); };
        hooks.onF1 = [] { core::Screens::instance().open(QStringLiteral("Tfeuro")); };
        hooks.pulsoenter = &core::pulsoenter;
        hooks.pulsoescape = &core::pulsoescape;
        window = std::make_unique<core::Twndprincipal>(hooks);
        if (window->failed())
            throw engine::Abort(); // the window has told the user
        core::setMainArea(window->mdiArea());
    };
    pieces.createDataModule = [&] {
        db = std::make_unique<engine::Database>(engineConfig.connectionParams(QStringLiteral("kestrova"), &secrets),
                                                &catalog);
        db->ensureSchema();
        core::seedDatabase(*db);
        dm = std::make_unique<core::Tdm1>(*db);
        // a first start lists the default layouts in the report generator, a later one
        // those it has put back
        reports::indexLayoutsIfEmpty(*core::dm1->listados, home, restoredLayouts);
        // every table of the module follows the other workstations' changes
        for (const QString &name : core::dm1->datasetNames())
            if (auto *t = qobject_cast<engine::Table *>(core::dm1->dataset(name)))
                core::TSelfRefreshTable::attach(t);
    };
    pieces.createDeviceWindow = [&] { devices = std::make_unique<core::Tdispodlg>(); };

    core::Startup startup(pieces);
    const core::StartupResult result = startup.run();
    if (result.outcome == core::StartupResult::Outcome::Exit)
        return result.exitCode;
    core::versionwin = result.windowsVersion;
    core::dirappdata = result.appDataFolder;
    core::dirtemporal = result.tempFolder;

    window->updateEntries();
    window->showMaximized();
    if (splash)
        splash->finish(window.get());
    return app.exec();
}
