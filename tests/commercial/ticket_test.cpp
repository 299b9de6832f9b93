// The sale ticket: the exact bytes of each piece, and the bytes that reach the printer's
// end of a serial cable.

#include "commercial/ticket.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

using commercial::DatosTicket;
using commercial::LineaTicket;

namespace {

// Padding for the expected pieces, so each line's width can be counted from its parts.
QByteArray sp(int n) { return QByteArray(n, ' '); }
const QByteArray crlf("\r\n");

// A sale that exercises each case at once: two payment methods, lines of one and of several units,
// a description longer than 25 characters, an amount over a thousand and letters outside plain
// ASCII, which the expected pieces carry as one byte each.
DatosTicket venta()
{
    DatosTicket d;
    d.nombre = QStringLiteral("GIMNASIO ÑANDÚ");
    d.cif = QStringLiteral("B12345678");
    d.direccion = QStringLiteral("C/ MAYOR 1");
    d.albaran = 123;
    d.serie = QStringLiteral("C");
    d.momento = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3));
    d.cliente = 1;
    d.lineas = {
        {1, QStringLiteral("CAMISETA"), 12.5, 12.5},
        {3, QStringLiteral("BOTELLA AGUA"), 1.2, 3.6},
        {1, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 234.56, 234.56},
        {2, QStringLiteral("BONO 10 SESIONES €"), 617.28, 1234.56},
    };
    // 12.5 + 3.6 + 234.56 + 1234.56 = 1485.22, and the two payments 1000 + 485.22 cover it
    // exactly.
    d.total = 1485.22;
    d.nomfpago1 = QStringLiteral("EFECTIVO");
    d.icobro1 = 1000;
    d.nomfpago2 = QStringLiteral("TARJETA");
    d.icobro2 = 485.22;
    return d;
}

// The ten pieces every ticket starts with; index 4 holds the invoice number and series and index 6
// the customer, which the one-payment test overwrites.
QList<QByteArray> cabecera()
{
    const QByteArray regla = QByteArray(40, '-') + crlf;
    return {QByteArray("\x1b!1GIMNASIO \xd1" "AND\xda\x1b!\x01\r\n"),
            "B12345678\r\n",
            "C/ MAYOR 1\r\n",
            "\r\n",
            "FACTURA CONTADO: 123 C\r\n",
            "05/03/2026  09:07:03\r\n",
            "Cliente 1\r\n",
            regla,
            "     Descripcion                 Importe  \r\n",
            regla};
}

QList<QByteArray> blancos(int n)
{
    QList<QByteArray> out;
    for (int i = 0; i < n; ++i)
        out << QByteArray(" \r\n");
    return out;
}

// The length is given because the bytes hold a zero, where a plain C string would end.
const QByteArray cajon("\x1bp\x00\x64\xfa", 5);

} // namespace

TEST(Ticket, TwoPaymentsLinesOfOneAndSeveralUnitsWideAmountsAndWesternLetters)
{
    QList<QByteArray> esperado = cabecera();
    // A line is 39 columns plus CR LF: 13 for "1,00 CAMISETA", 17 + 2 of padding and 7 for the
    // amount.
    esperado << "1,00 CAMISETA" + sp(17) + sp(2) + "  12,50" + crlf;
    esperado << "3,00 BOTELLA AGUA" + sp(13) + sp(2) + "   3,60" + crlf;
    // Only lines of more than one unit get this second piece, with the count and the unit price.
    esperado << "    3 x    1,20" + crlf;
    esperado << "1,00 ABCDEFGHIJKLMNOPQRSTUVWXY" + sp(2) + " 234,56" + crlf; // cut to 25
    // 5 + 18 + 7 + 2 = 32 columns, then the 8 of "1.234,56" make 40, so the padding does not
    // shrink for a wider amount.
    esperado << "2,00 BONO 10 SESIONES \x80" + sp(7) + sp(2) + "1.234,56" + crlf; // one column wider
    esperado << "    2 x  617,28" + crlf;
    esperado << blancos(1);
    // The total and the payment lines are laid out to 40 columns: 24 + 5 + 3 padding, then 8 for
    // "1.485,22".
    esperado << "TOTAL.. (Iva incluido).." + sp(5) + sp(3) + "1.485,22" + crlf;
    esperado << blancos(2);
    esperado << "EFECTIVO" + sp(21) + sp(3) + "1.000,00" + crlf;
    esperado << "TARJETA" + sp(22) + sp(3) + " 485,22" + crlf;
    esperado << blancos(6) << cajon;
    const QList<QByteArray> got = commercial::piezasTicket(venta());
    ASSERT_EQ(got.size(), esperado.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], esperado[i]) << "piece " << i << ": " << got[i].toStdString();
    EXPECT_EQ(esperado[10].size(), 39 + 2); // the body is laid out for 40 columns
}

TEST(Ticket, OnePaymentPrintsOneLineAndAPendingPartNone)
{
    DatosTicket d = venta();
    d.lineas = {{1, QStringLiteral("CAMISETA"), 12.5, 12.5}};
    d.total = 12.5;
    // Only the first method gets a line, padded to 39 columns: 8 + 24 + 7.
    d.icobro1 = 10; // the rest stays pending: not printed
    d.icobro2 = 0;
    d.albaran = 7;
    d.cliente = 1234;
    QList<QByteArray> esperado = cabecera();
    esperado[4] = "FACTURA CONTADO: 7 C\r\n";
    esperado[6] = "Cliente 1234\r\n";
    esperado << "1,00 CAMISETA" + sp(19) + "  12,50" + crlf << blancos(1);
    esperado << "TOTAL.. (Iva incluido).." + sp(8) + "  12,50" + crlf << blancos(2);
    esperado << "EFECTIVO" + sp(24) + "  10,00" + crlf << blancos(6) << cajon;
    EXPECT_EQ(commercial::piezasTicket(d), esperado);
    QByteArray todo;
    for (const QByteArray &p : esperado)
        todo += p;
    EXPECT_EQ(commercial::bytesTicket(d), todo);
    EXPECT_TRUE(commercial::bytesTicket(d).endsWith(cajon)); // the drawer opens last
}

TEST(Ticket, APieceIsCutAt255Characters)
{
    DatosTicket d = venta();
    d.direccion = QString(300, QLatin1Char('D'));
    const QList<QByteArray> p = commercial::piezasTicket(d);
    // The cut keeps the first 255 bytes, so this piece has no CR LF.
    EXPECT_EQ(p[2], QByteArray(255, 'D')); // the line end is lost with the rest, as the printout always did
}

TEST(Ticket, ThePrinterEndOfTheCableReadsExactlyTheTicket)
{
    testutil::PtyPair pty;
    // The pseudo-terminal pair needs socat; without it the test is skipped, not failed.
    if (!pty.ok())
        GTEST_SKIP() << "socat is not available";
    ASSERT_TRUE(pty.openReader());
    platform::SerialSettings s;
    s.portName = pty.writerEnd();
    platform::SerialPort port(s);
    ASSERT_TRUE(port.open());
    QString error;
    ASSERT_TRUE(commercial::enviaTicket(commercial::piezasTicket(venta()), port, &error)) << error.toStdString();
    const QByteArray want = commercial::bytesTicket(venta());
    // The reader must get the pieces joined in order, with nothing added or lost on the way.
    EXPECT_EQ(pty.read(want.size()), want);
}

namespace {
struct FailingSink : platform::ByteSink {
    int calls = 0;
    bool write(const QByteArray &, QString *error) override
    {
        // The first two writes succeed and the third fails, so a count of 3 shows no piece was
        // sent after the failure.
        if (++calls < 3)
            return true;
        *error = QStringLiteral("la impresora no responde");
        return false;
    }
};
} // namespace

TEST(Ticket, SendingStopsAtTheFirstPieceThatFails)
{
    FailingSink sink;
    QString error;
    EXPECT_FALSE(commercial::enviaTicket(commercial::piezasTicket(venta()), sink, &error));
    EXPECT_EQ(sink.calls, 3);
    EXPECT_EQ(error, QStringLiteral("la impresora no responde"));
}
