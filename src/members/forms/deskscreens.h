#pragma once
// Registers the screens of teachers and their hours, activity groups, passes with the
// access window, and lockers.

namespace members {

void registerDeskScreens();

} // namespace members
