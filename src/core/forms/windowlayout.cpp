/*
 * Saves and restores a window's layout in the layout ini file kept under directoriowindows(). Each
 * window uses the section named by its object name, and a window without one is skipped. The
 * geometry of the window, or of its child-window frame, and the header state are stored as base64
 * text. The data-grid overloads first call the header overloads with the grid's horizontal header,
 * then handle a semicolon-separated list of column colours.
 */
#include "windowlayout.h"

#include "controls/dbgrid.h"
#include "core/routines.h"
#include "platform/settingsfiles.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QWidget>

namespace core {

namespace {

const QString kVentana = QStringLiteral("Ventana");
const QString kRejilla = QStringLiteral("Rejilla");
const QString kColores = QStringLiteral("Colores");

// A window shown inside a QMdiSubWindow is placed through that frame; any other window is placed
// through itself.
QWidget *frameOf(QWidget *window)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    return sub ? static_cast<QWidget *>(sub) : window;
}

} // namespace

void restoreWindowLayout(QWidget *window, QHeaderView *columns)
{
    if (!window || window->objectName().isEmpty())
        return;
    const platform::SettingsFiles files(directoriowindows());
    const platform::IniFile ini = files.layoutIni();
    // An empty entry means nothing was saved, and that part is left as it is.
    const QString g = ini.readString(window->objectName(), kVentana);
    if (!g.isEmpty())
        frameOf(window)->restoreGeometry(QByteArray::fromBase64(g.toLatin1()));
    const QString c = ini.readString(window->objectName(), kRejilla);
    if (columns && !c.isEmpty())
        columns->restoreState(QByteArray::fromBase64(c.toLatin1()));
}

void saveWindowLayout(QWidget *window, QHeaderView *columns)
{
    if (!window || window->objectName().isEmpty())
        return;
    const platform::SettingsFiles files(directoriowindows());
    platform::IniFile ini = files.layoutIni();
    ini.writeString(window->objectName(), kVentana, QString::fromLatin1(frameOf(window)->saveGeometry().toBase64()));
    if (columns)
        ini.writeString(window->objectName(), kRejilla, QString::fromLatin1(columns->saveState().toBase64()));
}

void restoreWindowLayout(QWidget *window, controls::DBGrid *grid)
{
    restoreWindowLayout(window, grid ? grid->horizontalHeader() : nullptr);
    if (!window || window->objectName().isEmpty() || !grid)
        return;
    const platform::SettingsFiles files(directoriowindows());
    // Example: "#ff0000;;#00ff00" holds three columns; the empty middle item means that column has
    // no colour.
    const QStringList colours = files.layoutIni().readString(window->objectName(), kColores).split(QLatin1Char(';'));
    const int columns = int(grid->dataModel()->columns().size());
    if (colours.size() != columns)
        return; // saved for another set of columns
    for (int i = 0; i < columns; ++i) {
        const QColor c = colours[i].isEmpty() ? QColor() : QColor::fromString(colours[i]);
        // An unreadable colour text leaves its column untouched, while an empty item clears the
        // colour.
        if (colours[i].isEmpty() || c.isValid())
            grid->dataModel()->setColumnColor(i, c);
    }
}

void saveWindowLayout(QWidget *window, controls::DBGrid *grid)
{
    saveWindowLayout(window, grid ? grid->horizontalHeader() : nullptr);
    if (!window || window->objectName().isEmpty() || !grid)
        return;
    const platform::SettingsFiles files(directoriowindows());
    platform::IniFile ini = files.layoutIni();
    QStringList colours;
    // A column without a colour is written as an empty item, so the positions still match the
    // columns when read back.
    for (const controls::GridColumn &c : grid->dataModel()->columns())
        colours << (c.color.isValid() ? c.color.name() : QString());
    ini.writeString(window->objectName(), kColores, colours.join(QLatin1Char(';')));
}

} // namespace core
