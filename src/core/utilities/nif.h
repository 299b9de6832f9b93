#pragma once
// The check of Spanish tax numbers: personal (DNI/NIF), foreigners' (NIE) and companies'
// (CIF). Blanks, hyphens, slashes and dots are ignored, letter case too.

#include <QString>

namespace core {

// The control letter of a DNI number (0 to 99999999).
QChar letraDni(quint32 number);

// True when the text is a valid DNI/NIF, NIE (X, Y, Z; also the old X form with eight
// digits), K/L/M number or CIF (letter, seven digits, control digit or letter).
bool nifValido(const QString &text);

} // namespace core
