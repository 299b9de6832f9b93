#pragma once
// The serial devices of the counter: customer display, ticket printer, cash drawer and
// card reader. Only the ticket printer is configured, opened and written; the other three
// are declared with their line settings and never opened. One instance, `dispodlg`, made
// at start-up right after the data module and alive until the program ends.

#include "platform/serialport.h"

#include <QObject>
#include <QString>

namespace core {

class Tdispodlg : public QObject {
    Q_OBJECT
public:
    explicit Tdispodlg(QObject *parent = nullptr);
    ~Tdispodlg() override;

    platform::SerialPort ticket;  // 9600 8N1, RTS/CTS, DTR on
    platform::SerialPort visor;   // 9600 8N1, no flow control, DTR off
    platform::SerialPort cajon;   // as the ticket printer
    platform::SerialPort tarjeta; // as the ticket printer

    // Sets the ticket port up from the ticket-printer settings and opens it: the port from
    // "Port" (a number n is the n-th serial port, else a device path), 9600 baud only when
    // the baud setting is exactly "9600", eight data bits only for 8, one stop bit only for
    // 1 (other values keep the port's own 9600, 8, 1); the parity setting is not applied.
    // A port that cannot be opened is told as "Error en la impresora de tickets: " and the
    // reason; the program goes on without it. False then.
    bool configuraTicket(const QString &puerto, const QString &baudios, double databits, double stopbits);
    // The same from the program-wide ticket-printer settings, when `hayticket` is set.
    void abreTicket();
};

// The message for a failure of the ticket printer.
QString errorTicket(const QString &reason);

// The one instance of the running program (nullptr before it is made).
extern Tdispodlg *dispodlg;

} // namespace core
