#pragma once
// Pictures of the image utility: the six formats it tells apart and the working forms a
// picture is kept in. Every picture is one of: Format_Mono (black and white), Format_Indexed8
// with a colour table (16 or 256 greys or colours), Format_RGB32 / Format_ARGB32 (true colour).

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace imagenes {

// In this order; the numbers are the ones stored and shown.
enum class Formato { BlancoNegro = 0, Gris16 = 1, Gris256 = 2, Color16 = 3, Color256 = 4, ColorVerdadero = 5 };

// The format of a picture in working form. An indexed picture is grey when every entry of its
// table is a grey; up to 16 entries count as 16 shades or colours.
Formato formatoDe(const QImage &image);

// Texts of the format conversion dialog, by format.
QString nombreFormato(Formato f);

// The picture in working form (same pixels; other Qt formats become the nearest one).
QImage normaliza(const QImage &image);

// An 8-bit picture with the table of 256 greys (index = grey level).
QImage nuevaGris256(int width, int height);
// The grey of a colour: (299 r + 587 g + 114 b) / 1000, rounded.
int luminancia(unsigned int rgb);
// True colour copy of any working-form picture (alpha kept when there is one); null when
// there is no memory for it.
QImage aColorVerdadero(const QImage &image);

// A finite number typed in a prompt: "," or "." as the decimal mark, blanks around ignored.
std::optional<double> leeDecimal(const QString &text);
// A whole number typed in a prompt (blanks around ignored).
std::optional<int> leeEntero(const QString &text);
// The message for text that is no number.
QString noEsNumero(const QString &text);

} // namespace imagenes
