/*
 * Holds the counter's serial ports in one object published through the global dispodlg, and opens
 * the ticket printer from its settings, reporting a failed open through the Asker instead of
 * stopping the program.
 */
#include "core/devices/dispodlg.h"

#include "controls/asker.h"
#include "core/datamodule/globals.h"

namespace core {

Tdispodlg *dispodlg = nullptr;

namespace {

// Line settings with hardware flow control and DTR switched on or off together; every other field
// keeps the SerialSettings default.
platform::SerialSettings withFlow(bool flow)
{
    platform::SerialSettings s;
    s.hardwareFlow = flow;
    s.dtr = flow;
    return s;
}

} // namespace

Tdispodlg::Tdispodlg(QObject *parent)
    : QObject(parent), ticket(withFlow(true)), visor(withFlow(false)), cajon(withFlow(true)), tarjeta(withFlow(true))
{
    setObjectName(QStringLiteral("dispodlg"));
    dispodlg = this;
}

Tdispodlg::~Tdispodlg()
{
    // Clears the global only when it still points here, so destroying an older instance leaves a
    // newer one published.
    if (dispodlg == this)
        dispodlg = nullptr;
}

QString errorTicket(const QString &reason) { return QStringLiteral("Error en la impresora de tickets: ") + reason; }

bool Tdispodlg::configuraTicket(const QString &puerto, const QString &baudios, double databits, double stopbits)
{
    platform::SerialSettings &s = ticket.settings();
    s.portName = platform::SerialPort::deviceFor(puerto);
    if (baudios == QLatin1String("9600"))
        s.baud = 9600;
    if (databits == 8)
        s.dataBits = 8;
    if (stopbits == 1)
        s.stopBits = 1;
    QString error;
    if (!ticket.open(&error)) {
        controls::Asker::instance().tell(errorTicket(error), QStringLiteral("Error"), controls::Icon::Warning);
        return false;
    }
    return true;
}

void Tdispodlg::abreTicket()
{
    if (hayticket)
        configuraTicket(ticketpuerto, ticketbaudios, ticketdatabits, ticketstopbits);
}

} // namespace core
