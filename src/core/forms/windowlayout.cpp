#include "windowlayout.h"

#include "core/routines.h"
#include "platform/settingsfiles.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QWidget>

namespace core {

namespace {

const QString kVentana = QStringLiteral("Ventana");
const QString kRejilla = QStringLiteral("Rejilla");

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

} // namespace core
