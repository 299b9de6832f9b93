#pragma once
#include <QString>

namespace engine {

// Sort key of a name: upper case, accents removed, Ñ sorting right after N
// ("Ávila" < "BELTRÁN" < "beltran z" < "NÚÑEZ" < "NUÑO"). Byte order of the key gives
// the name order on every database engine.
QString nameSortKey(const QString &text);

} // namespace engine
