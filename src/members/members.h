#pragma once
// Members and activities: registers their windows with the window registry and the menus.

namespace members {

// Browse windows (pickers included), edit dialogs and menu entries of the subsystem.
void registerMembers();

} // namespace members
