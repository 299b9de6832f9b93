#pragma once
// The program speaks Spanish (Spain) whatever the system's language: numbers take the
// decimal comma and the thousands point (12.345,50), calendars name the Spanish months and
// days, and Qt's own windows (file and print dialogs, edit menus) take their Spanish texts.
// Both programs call it once, right after their application object exists.

namespace platform {

// Makes Spanish (Spain) the default locale, installs Qt's Spanish translations on the
// application and uses Qt's own dialogs rather than the desktop's. Returns false when the
// translations are not installed (Qt's windows then keep their English texts; everything
// else is still Spanish).
bool useSpanish();

} // namespace platform
