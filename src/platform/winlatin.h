#pragma once
// Single-byte Windows Western text (code page 1252), the encoding of the settings files
// the program shares with older installations.

#include <QByteArray>
#include <QString>

namespace platform::winlatin {

// Characters outside the code page become '?'.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

} // namespace platform::winlatin
