/*
 * Registers the utility screens with Screens and runs "Reorganizar archivos". registerUtilities
 * fills any unset hook with a system default and captures the completed hooks by value in each
 * screen's launcher. The INI path is therefore fetched when a screen opens, not at registration.
 * reorganizarArchivos closes the child windows, frees the data module, runs the rebuild dialog on
 * its own connection and then creates the module again.
 */
#include "utilities.h"

#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "engine/errors.h"
#include "core/mainwindow/screens.h"
#include "core/utilities/forms/aboutform.h"
#include "core/utilities/forms/calcinterdlg.h"
#include "core/utilities/forms/calculanifdlg.h"
#include "core/utilities/forms/feuro.h"
#include "core/datamodule/datamodule.h"
#include "core/utilities/forms/empresadlg.h"
#include "core/forms/forms.h"
#include "core/utilities/forms/impdlg.h"
#include "core/utilities/forms/regenerar.h"
#include "platform/printers.h"
#include "platform/sounds.h"

#include <QDir>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>

namespace core {

void reorganizarArchivos(const UtilityHooks &hooks)
{
    // Every child window closes as its own close would; one that stays open stops it all.
    QMdiArea *area = mainArea();
    if (area) {
        // A window that refuses to close ends the whole operation, though the windows before it
        // stay closed.
        for (QMdiSubWindow *w : area->subWindowList())
            if (!w->close())
                return;
    }
    // Repainting of the main window is held off until the data module exists again.
    QWidget *top = area ? area->window() : nullptr;
    if (top)
        top->setUpdatesEnabled(false);
    hooks.freeDataModule();
    {
        Tdlgregen::Hooks h;
        h.connection = hooks.connection();
        h.catalog = hooks.catalog;
        // With no programFolder, `dirapp` supplies the folder; either way the work files go in its
        // "temp" subfolder.
        h.workFolder = QDir(hooks.programFolder.isEmpty() ? dirapp : hooks.programFolder).filePath(QStringLiteral("temp"));
        h.engineConfig = hooks.engineConfig;
        h.chooseFolder = [](const QString &start) {
            return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Seleccionar carpeta"), start);
        };
        Tdlgregen dlg(h);
        dlg.exec();
    }
    try {
        hooks.createDataModule();
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(QStringLiteral("No se puede abrir la base de datos: ") + e.message(),
                                         QStringLiteral("Kestrova"), controls::Icon::Critical);
    }
    if (top)
        top->setUpdatesEnabled(true);
}

void registerUtilities(const UtilityHooks &given)
{
    UtilityHooks hooks = given;
    if (!hooks.programIni)
        hooks.programIni = [] { return fichini; };
    if (!hooks.printers) {
        // The static default is shared by every registration and lives until the program exits.
        static const platform::SystemPrinters system;
        hooks.printers = &system;
    }
    if (!hooks.printerSetup)
        hooks.printerSetup = [](QPrinter &p) {
            QPrintDialog d(&p);
            return d.exec() == QDialog::Accepted;
        };
    if (!hooks.player) {
        static platform::SystemSoundPlayer system;
        hooks.player = &system;
    }
    if (!hooks.chooseFile)
        hooks.chooseFile = [](const QString &caption, const QString &folder, const QString &filter) {
            return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
        };
    Screens &s = Screens::instance();
    s.add(QStringLiteral("Tdlgcalculanif"), [] {
        Tdlgcalculanif dlg;
        dlg.exec();
    });
    s.add(QStringLiteral("Tcalcinterdlg"), [] {
        Tcalcinterdlg dlg;
        dlg.exec();
    });
    s.add(QStringLiteral("Tfeuro"), [] { Tfeuro::abrir(); });
    s.add(QStringLiteral("TAboutForm"), [hooks] {
        TAboutForm dlg(aboutInfo(hooks.programIni()));
        dlg.exec();
    });
    s.add(QStringLiteral("Tempresadlg1"), [hooks] {
        // The company screen opens only while a data module exists, and runs only when the dialog
        // reports it is ready.
        if (!dm1)
            return;
        Tempresadlg1 dlg({hooks.programIni(), hooks.secrets, hooks.player, hooks.chooseFile, {}});
        if (dlg.ready())
            dlg.exec();
    });
    s.add(QStringLiteral("Tdlgregen"), [hooks] {
        // With any of these hooks unset the menu entry does nothing.
        if (!hooks.connection || !hooks.freeDataModule || !hooks.createDataModule)
            return;
        reorganizarArchivos(hooks);
    });
    s.add(QStringLiteral("Tdlgimp"), [hooks] {
        Tdlgimp dlg({hooks.programIni(), hooks.printers, hooks.printerSetup});
        dlg.exec();
    });
}

} // namespace core
