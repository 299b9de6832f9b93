#pragma once
// Qt's own file chooser speaks the program's Spanish also where Qt takes the desktop's
// language instead of the program's: the folders listed as "Carpeta", the files' types as
// "Archivo ...", the dates as dd/mm/yyyy and the sizes with the decimal comma.

namespace controls {

// Makes the program Spanish (platform::useSpanish) and has every file chooser the program
// opens list its files in Spanish. Both programs call it once, right after their
// application object exists. Returns what platform::useSpanish returns.
bool useSpanish();

} // namespace controls
