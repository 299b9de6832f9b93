#pragma once
// The print settings of this workstation in the program INI file: the printers of
// documents, lists and tickets, the ticket printer's control texts, the paper of list
// reports, preview and draft printing. Writing also updates the program-wide variables.

#include <QString>

namespace platform {
class IniFile;
}

namespace core {

// [Listados] Papel 0 A4, 1 Letter, 2 custom; Ancho and Alto (millimetres) only for 2.
struct PapelListados {
    int papel = 0;
    QString ancho = QStringLiteral("210");
    QString alto = QStringLiteral("297");
};
PapelListados leePapel(const platform::IniFile &ini);
// Empty when the paper can be written; otherwise the message for the user (a custom width
// or height that is not a whole number from 1 to 999).
QString compruebaPapel(const PapelListados &p);
// Writes "Papel" (and for a custom paper "Ancho" and "Alto") and sets `papellist`,
// `ancholist`, `altolist`. Checks first: nothing is written for a bad size.
bool escribePapel(platform::IniFile &ini, const PapelListados &p, QString *error);

struct ImpresorasIni {
    QString facturas, listados, tickets;
    QString fuenteControl, abrirCajon, cortarPapel;
    PapelListados papel;
    bool visualizar = false;
    bool borrador = false;
};
ImpresorasIni leeImpresoras(const platform::IniFile &ini);
// Writes in this order: printers, ticket texts, the printer variables, the paper, preview
// and draft (with their variables). Checks the paper first: on a bad size nothing is
// written. False with the reason when something could not be written.
bool escribeImpresoras(platform::IniFile &ini, const ImpresorasIni &s, QString *error);

} // namespace core
