#pragma once
// The entries of the main menu and of the side bar.

#include <QList>
#include <QString>

namespace core {

enum class OpenHow {
    Browse, // the browse window of the class, one per class
    Dialog, // the edit dialog, modal and centred
    Modal,  // a window run modally
    Form,   // a window run modally through its instance variable
    Shell,  // an outside file or program from the program folder
    Close,  // closes the main window
    Nothing,
    Separator
};

struct MenuEntry {
    QString path;    // submenu path, "/" between levels; empty: top level item
    QString caption; // "-" for a separator
    OpenHow how;
    QString target;  // screen class name or file name
};

struct SideGroup {
    QString caption;
    QList<QPair<QString, QString>> items; // item caption -> caption of the menu entry it runs
};

const QList<MenuEntry> &menuEntries();
const QList<SideGroup> &sideGroups();
// The menu entry with that caption (nullptr when none).
const MenuEntry *findMenuEntry(const QString &caption);

} // namespace core
