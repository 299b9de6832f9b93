// The serial devices: the four ports' line settings, the ticket port set up from the
// ticket-printer settings and opened, and a port that cannot be opened told to the user.

#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "core/devices/dispodlg.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

using core::Tdispodlg;

TEST(Tdispodlg, FourPortsOnlyTheTicketWithHardwareFlowIsOpened)
{
    // Building the object with no arguments is expected to point core::dispodlg at it, so code
    // that reaches the devices through that global finds this one.
    Tdispodlg d;
    EXPECT_EQ(core::dispodlg, &d);
    for (platform::SerialPort *p : {&d.ticket, &d.visor, &d.cajon, &d.tarjeta}) {
        EXPECT_EQ(p->settings().baud, 9600);
        EXPECT_EQ(p->settings().dataBits, 8);
        EXPECT_EQ(p->settings().stopBits, 1);
        EXPECT_EQ(p->settings().parity, 'N');
        EXPECT_FALSE(p->isOpen());
    }
    EXPECT_TRUE(d.ticket.settings().hardwareFlow && d.ticket.settings().dtr);
    EXPECT_TRUE(d.cajon.settings().hardwareFlow && d.tarjeta.settings().hardwareFlow);
    EXPECT_FALSE(d.visor.settings().hardwareFlow || d.visor.settings().dtr);
}

TEST(Tdispodlg, OnlyTheExactSettingsChangeTheTicketLine)
{
    // The writer end of the pair is a device path the ticket port can really open. Where socat is
    // missing, the pair is not ok and the whole test is skipped rather than failed.
    testutil::PtyPair pty;
    if (!pty.ok())
        GTEST_SKIP() << "socat is not available";
    // Each row gives the baud text, data bits and stop bits as passed, then what the port must
    // hold afterwards. The port is preset to 4800/7/2. So the row "19200", 7, 2 ends at 4800/7/2,
    // because 19200 is not taken. " 9600" with a leading space and zeros also keeps 4800/7/2.
    const struct {
        const char *baud;
        double bits, stop;
        int wantBaud, wantBits, wantStop;
    } cases[] = {
        {"9600", 8, 1, 9600, 8, 1},
        {"19200", 7, 2, 4800, 7, 2}, // other values keep what the port had
        {" 9600", 0, 0, 4800, 7, 2},
    };
    controls::ScriptedAsker asker;
    for (const auto &c : cases) {
        Tdispodlg d;
        d.ticket.settings().baud = 4800;
        d.ticket.settings().dataBits = 7;
        d.ticket.settings().stopBits = 2;
        EXPECT_TRUE(d.configuraTicket(pty.writerEnd(), QString::fromLatin1(c.baud), c.bits, c.stop)) << c.baud;
        EXPECT_TRUE(d.ticket.isOpen());
        EXPECT_EQ(d.ticket.settings().baud, c.wantBaud) << c.baud;
        EXPECT_EQ(d.ticket.settings().dataBits, c.wantBits) << c.baud;
        EXPECT_EQ(d.ticket.settings().stopBits, c.wantStop) << c.baud;
        EXPECT_EQ(d.ticket.settings().portName, pty.writerEnd());
    }
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST(Tdispodlg, APortThatCannotBeOpenedIsToldAndTheProgramGoesOn)
{
    controls::ScriptedAsker asker;
    Tdispodlg d;
    // A missing device makes configuraTicket return false instead of throwing, and its one message
    // names the printer, the path and the reason.
    EXPECT_FALSE(d.configuraTicket(QStringLiteral("/nonexistent/ttyX"), QStringLiteral("9600"), 8, 1));
    EXPECT_FALSE(d.ticket.isOpen());
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_EQ(asker.told[0], QStringLiteral("Error en la impresora de tickets: /nonexistent/ttyX: el puerto no existe"));
}

TEST(Tdispodlg, TheSettingsOpenTheTicketPortOnlyWhenAPortIsSet)
{
    testutil::PtyPair pty;
    if (!pty.ok())
        GTEST_SKIP() << "socat is not available";
    controls::ScriptedAsker asker;
    Tdispodlg d;
    // abreTicket reads the ticket globals. With hayticket false it leaves the port closed even
    // though a port and a speed are set.
    core::ticketpuerto = pty.writerEnd();
    core::ticketbaudios = QStringLiteral("9600");
    core::hayticket = false;
    d.abreTicket();
    EXPECT_FALSE(d.ticket.isOpen());
    core::hayticket = true;
    d.abreTicket();
    EXPECT_TRUE(d.ticket.isOpen());
    // The globals are put back so that later tests in the same run see no ticket printer.
    core::hayticket = false;
    core::ticketpuerto.clear();
    EXPECT_TRUE(asker.told.isEmpty());
}
