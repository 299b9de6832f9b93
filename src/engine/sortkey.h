#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace engine {

// Sort key of a name: upper case, accents removed, Ñ sorting right after N
// ("Ávila" < "BELTRÁN" < "beltran z" < "NÚÑEZ" < "NUÑO"). Byte order of the key gives
// the name order on every database engine.
QString nameSortKey(const QString &text);

// The same key, in UTF-8, worked out from a name's UTF-8 into `out` without a string of
// characters in between (for names read by the hundred thousand). False, `out` then of no
// use, for a name with characters beyond the Latin letters, or not UTF-8: nameSortKey keys those.
bool nameSortKeyUtf8(QByteArrayView name, QByteArray &out);

} // namespace engine
