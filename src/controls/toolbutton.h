#pragma once
// The buttons of the windows' toolbars: named for the keyboard rules and tests, with a
// hint, placed at the end or before a given action, and never taking the focus from the window's controls.

#include <QString>

class QAction;
class QToolBar;
class QToolButton;

namespace controls {

QToolButton *addToolButton(QToolBar *bar, const QString &name, const QString &hint, const QString &text,
                           QAction *before = nullptr);

} // namespace controls
