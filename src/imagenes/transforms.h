#pragma once
// The picture transforms of the image utility's "Efecto imagen" menu. Each takes a picture in
// working form (see picture.h) and gives a new one, null when there is no memory for it; the
// source is never changed. Exact moves (rotations by quarter turns, flips, crop,
// nearest-neighbour resize) and point operations (negative, brightness, contrast, gamma) keep
// the picture's format; the neighbourhood filters (sharpen, smooth, edges, emboss) and the free
// rotation of a true colour picture give true colour.

#include "picture.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace imagenes {

// Called with 0..100 while a transform runs (100 at the end).
using Progreso = std::function<void(int percent)>;

// Quarter turns clockwise, and flips.
QImage rota90(const QImage &src);
QImage rota180(const QImage &src);
QImage rota270(const QImage &src);
QImage volteaHorizontal(const QImage &src);
QImage volteaVertical(const QImage &src);
// Free rotation, clockwise by the angle in degrees; the picture grows to hold the turned one
// and the corners are filled with white. Quarter turns are the exact ones above.
QImage rotaLibre(const QImage &src, double grados, const Progreso &progreso = {});

// Every colour inverted (alpha kept).
QImage negativo(const QImage &src);

// Cuts the given margins off each side.
struct Margenes {
    int izquierda = 0, arriba = 0, derecha = 0, abajo = 0;
};
// Empty when the margins leave a picture of at least one pixel inside this one, else the message.
std::optional<QString> compruebaRecorte(const QImage &src, const Margenes &m);
QImage recorta(const QImage &src, const Margenes &m);

// 3x3 filters.
QImage enfoca(const QImage &src, const Progreso &progreso = {});      // sharpen
QImage suaviza(const QImage &src, const Progreso &progreso = {});     // smooth
QImage detectaBordes(const QImage &src, const Progreso &progreso = {}); // edge detection
QImage relieve(const QImage &src, const Progreso &progreso = {});     // emboss

// Brightness changed by the percentage of the full range (+3 and -3 from the menu).
QImage brillo(const QImage &src, int porcentaje);
// Contrast around the middle grey: raised or lowered by one step.
QImage contraste(const QImage &src, bool aumentar);
// Gamma correction: out = 255 (in / 255)^(1 / gamma); a gamma above 1 lightens.
QImage gamma(const QImage &src, double valor);
// Empty when the gamma is accepted (0.1 to 7.0), else the message.
std::optional<QString> compruebaGamma(double valor);

// 256 grey shades.
QImage aGris(const QImage &src);

// Format conversion. With cuantiza, 16 and 256 colours take a palette made from the picture's
// own colours (median cut; a picture with no more colours than that keeps them exactly);
// without it a fixed palette. With difumina the error is spread (Floyd-Steinberg).
QImage convierte(const QImage &src, Formato destino, bool cuantiza, bool difumina, const Progreso &progreso = {});

// Resize. Nearest neighbour keeps the format; a filter resamples in true colour and then
// converts to the destination format.
enum class Filtro { Triangulo, Hermite, Campana, BSpline, Lanczos3, Mitchell };
QStringList nombresFiltros(); // "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"
// Empty when both sizes are at least 1, else the message.
std::optional<QString> compruebaTamano(int ancho, int alto);
QImage redimensiona(const QImage &src, int ancho, int alto);
QImage redimensionaFiltrado(const QImage &src, int ancho, int alto, Filtro filtro, Formato destino,
                            const Progreso &progreso = {});

} // namespace imagenes
