#pragma once
// Where the program's things live.
//  - program folder: the executable's folder, or the folder named by KESTROVA_HOME; it
//    holds "db", "report", "fotosoc", "fotoprod", "sonidos", "bmp", "exportar", "temp";
//  - configuration folder: the settings files, the registry store and the engine
//    configuration ("Kestrova" in the user's configuration folder, or KESTROVA_CONFIG_DIR);
//  - application-data folder: the user's data folder, home of the per-user temporary
//    folder "tmp_kestrova".
// Paths use "/" and carry no trailing separator.

#include <QString>
#include <QStringList>

namespace platform {

namespace folders {

QString programFolder();
QString configFolder();
QString appDataFolder();

// The sub-folders of the program folder, by name.
const QStringList &programSubfolders();
// Creates the missing sub-folders; returns those that could not be created.
QStringList ensureProgramSubfolders(const QString &programFolder);

// A folder as the program names it: absolute, clean, symbolic links resolved when it
// exists, no trailing separator.
QString canonicalFolder(const QString &path);

} // namespace folders

} // namespace platform
