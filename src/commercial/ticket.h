#pragma once
// The sale ticket of a counter sale: text lines and printer commands (ESC/POS) for a
// 40-column receipt printer, in single-byte Windows Western text, ending with the pulse
// that opens the cash drawer on the printer. Built apart from the port, so the bytes can
// be checked on their own.

#include "platform/serialport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace core {
class Tdm1;
}

namespace commercial {

struct LineaTicket {
    double cantidad = 0;
    QString concepto;
    double precio = 0;
    double importe = 0;
};

struct DatosTicket {
    QString nombre, cif, direccion; // the centre
    double albaran = 0;             // the sale number (not the invoice number)
    QString serie;
    QDateTime momento;              // printed as date and time
    double cliente = 0;
    QList<LineaTicket> lineas;
    double total = 0;
    QString nomfpago1, nomfpago2;
    double icobro1 = 0, icobro2 = 0;
};

// The ticket as the pieces sent one after the other, each one line (or command) of at
// most 255 characters.
QList<QByteArray> piezasTicket(const DatosTicket &d);
// All the pieces in one.
QByteArray bytesTicket(const DatosTicket &d);

// The ticket of the sale where the sale's header stands (`cabeceraVenta`), with its lines
// and the invoice record's payments.
DatosTicket leeTicket(core::Tdm1 &dm, const QDateTime &momento = QDateTime::currentDateTime());

// Sends the pieces in order; stops at the first that fails, with its reason in *error.
bool enviaTicket(const QList<QByteArray> &piezas, platform::ByteSink &sink, QString *error);

} // namespace commercial
