#pragma once
// The placement of a stand-alone child window and the column widths of its grid, kept in
// the window-layout file "kestrova" under the window's object name.

class QWidget;
class QHeaderView;

namespace controls {
class DBGrid;
}

namespace core {

// Puts the window (its child-window frame when it has one) and the grid's columns back
// as last saved; nothing when nothing was saved.
void restoreWindowLayout(QWidget *window, QHeaderView *columns);
void saveWindowLayout(QWidget *window, QHeaderView *columns);
// The same for a data grid, with the background colours of its columns.
void restoreWindowLayout(QWidget *window, controls::DBGrid *grid);
void saveWindowLayout(QWidget *window, controls::DBGrid *grid);

} // namespace core
