#pragma once
// Dialogs and previews come up in front of the window they were opened from.

class QDialog;
class QWidget;

namespace core {

// The window a dialog or preview opened now stands in front of: the active modal window,
// else the active window, else the main window.
QWidget *ventanaDelante();
// Makes a dialog without a parent one of that window's (or of `owner`'s window), so the
// desktop keeps it in front of it, and raises and activates it as it shows.
void delanteDe(QDialog *d, QWidget *owner = nullptr);

} // namespace core
