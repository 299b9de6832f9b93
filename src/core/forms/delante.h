#pragma once
// Dialogs and previews come up in front of the window they were opened from.

class QDialog;
class QObject;
class QWidget;

namespace core {

// The window a dialog or preview opened now stands in front of: the active modal window,
// else the active window, else the main window.
QWidget *ventanaDelante();
// Makes a dialog without a parent one of that window's (or of `owner`'s window), so the
// desktop keeps it in front of it, and raises and activates it as it shows.
void delanteDe(QDialog *d, QWidget *owner = nullptr);
// From now on, while `owner` lives, every dialog shown without a window of its own comes up in
// front of the window it was opened from, as one given that window as its parent does: the
// desktop keeps it above that window, and it is raised and activated as it shows.
void delanteSiempre(QObject *owner);

} // namespace core
