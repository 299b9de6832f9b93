/*
 * Checks the Norma 19 writer by driving its call order (IniciarFichero, EscribirPresentador,
 * EscribirOrdenante, EscribirRecibo once per debit, EscribirTotalOrdenante, CerrarFichero) and
 * comparing the written bytes with golden records. Public fields are set before each Escribir
 * call, and the writer consumes them, clearing per-debit and per-party values. Errors go to the
 * EnCasoError handler when one is set, and writing continues. Without a handler they throw
 * Norma19Error and leave no file, unless Depura is set. Further cases cover cent rounding, cleanup
 * of typed text, file permissions and Spanish file-error messages.
 */
#include "billing/norma19csb.h"
#include "norma19_golden.h"
#include "platform/winlatin.h"
#include "qstring_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using billing::Norma19Error;
using billing::TDaxNorma19CSB;
using billing::TProcedimiento;

namespace {

// Each golden line becomes one byte per character in the file's Windows Latin encoding plus CR LF,
// so a 162-character record with Ñ or Ú is 164 bytes, as the size checks below expect.
template <size_t N> QByteArray golden(const char *const (&lines)[N])
{
    QByteArray out;
    for (const char *l : lines)
        out += platform::winlatin::encode(QString::fromUtf8(l)) + "\r\n";
    return out;
}

// An unopenable or missing file reads as empty, so the comparison fails instead of the test
// aborting.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares two files record by record, so a failure names the record.
void expectSameRecords(const QByteArray &got, const QByteArray &want)
{
    // Splitting on LF keeps each CR at the end of its piece and leaves an empty tail after the
    // last CR LF, the same on both sides.
    const QList<QByteArray> g = got.split('\n'), w = want.split('\n');
    EXPECT_EQ(g.size(), w.size());
    for (int i = 0; i < qMin(g.size(), w.size()); ++i)
        EXPECT_EQ(g[i].toStdString(), w[i].toStdString()) << "registro " << i + 1;
    // The per-record checks only cover the shared prefix, so the whole comparison catches anything
    // they missed.
    EXPECT_EQ(got, want);
}

class Norma19 : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder and writer, and the file name is set before any test
    // calls IniciarFichero.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        n19.NomFichero = path();
    }
    QString path() const { return dir_.filePath(QStringLiteral("GIMNASIO.DAT")); }

    // Office 418 and suffix 1 appear in the golden file as 0418 and 001, so short numeric fields
    // are zero-padded on the left.
    void presentador()
    {
        n19.NIFPresentador = QStringLiteral("B12345678");
        n19.SufijoPresentador = QStringLiteral("1");
        n19.NombrePresentador = QStringLiteral("GIMNASIO ÑANDÚ SL");
        n19.EntidadPresentador = QStringLiteral("2100");
        n19.OficinaPresentador = QStringLiteral("418");
        n19.FechaConfeccion = QDate(2026, 12, 14);
    }
    void ordenante()
    {
        n19.NIFOrdenante = QStringLiteral("B12345678");
        n19.SufijoOrdenante = QStringLiteral("1");
        n19.NombreOrdenante = QStringLiteral("GIMNASIO ÑANDÚ SL");
        n19.EntidadOrdenante = QStringLiteral("2100");
        n19.OficinaOrdenante = QStringLiteral("0418");
        n19.DCOrdenante = QStringLiteral("45");
        n19.CuentaOrdenante = QStringLiteral("200051332");
        n19.FechaCargo = QDate(2026, 12, 20);
    }
    void recibo(const char *ref, const char *titular, double euros)
    {
        n19.Referencia = QString::fromLatin1(ref);
        n19.Titular = QString::fromUtf8(titular);
        n19.Entidad = QStringLiteral("0049");
        n19.Oficina = QStringLiteral("1500");
        n19.DC = QStringLiteral("05");
        n19.Cuenta = QStringLiteral("1234567890");
        n19.ImporteEuros = euros;
    }
    // A complete valid file with one debit, for the error cases to spoil.
    void ficheroValido(const std::function<void()> &spoil)
    {
        n19.Euros = true;
        n19.IniciarFichero();
        presentador();
        ordenante();
        recibo("12", "PEÑA", 45.5);
        spoil();
        n19.EscribirPresentador();
        n19.EscribirOrdenante();
        n19.EscribirRecibo();
        n19.EscribirTotalOrdenante();
        n19.CerrarFichero();
    }

    QTemporaryDir dir_;
    TDaxNorma19CSB n19;
};

} // namespace

TEST_F(Norma19, OnePartyWithTwoDebitsInEuros)
{
    QString nif, nombre, total;
    // The callback receives the NIF, the name and the formatted total, and checks that it runs
    // while the file is still open.
    n19.AlTerminar = [&](TDaxNorma19CSB &, const QString &a, const QString &b, const QString &c) {
        nif = a;
        nombre = b;
        total = c;
        EXPECT_TRUE(n19.abierto()); // called before the file is closed
    };
    n19.Euros = true;
    n19.IniciarFichero();
    presentador();
    n19.EscribirPresentador();
    ordenante();
    n19.EscribirOrdenante();
    recibo("12", "PEÑA GARCÍA, JOSÉ", 45.50);
    n19.ReferenciaInterna = QStringLiteral("1001");
    // The surrounding blanks are dropped: the golden record has CUOTA DICIEMBRE right after the
    // ten-column internal reference.
    n19.Conceptos(1) = QStringLiteral("  CUOTA DICIEMBRE  ");
    n19.EscribirRecibo();
    // Conceptos(1) is not reassigned, yet the second 680 in the golden file has no concept, so
    // EscribirRecibo clears the debit fields it wrote.
    n19.Referencia = QStringLiteral("13");
    n19.Titular = QStringLiteral("LOPEZ RUIZ ANA");
    n19.Entidad = QStringLiteral("2038");
    n19.Oficina = QStringLiteral("5800");
    n19.DC = QStringLiteral("12");
    n19.Cuenta = QStringLiteral("123456");
    // 30.015 is not exact in binary; the golden record holds 0000003002, and the totals hold 4550
    // + 3002 = 7552.
    n19.ImporteEuros = 30.015; // rounded half away from zero: 30.02
    n19.ReferenciaInterna = QStringLiteral("1002");
    n19.EscribirRecibo();
    n19.EscribirTotalOrdenante();
    n19.CerrarFichero();

    const QByteArray got = readAll(path());
    expectSameRecords(got, golden(kDosRecibos));
    // Each of the six pieces is 162 characters plus CR, and the stripped LF makes 164.
    for (const QByteArray &r : got.split('\n').mid(0, 6))
        EXPECT_EQ(r.size() + 1, 164);
    EXPECT_EQ(n19.CodigoError, 0);
    EXPECT_EQ(nif, QStringLiteral("B12345678"));
    EXPECT_EQ(nombre, QStringLiteral("GIMNASIO ÑANDÚ SL"));
    // The euro total is text with two decimals, right-aligned in ten characters.
    EXPECT_EQ(total, QStringLiteral("     75.52"));
    EXPECT_FALSE(n19.abierto());
}

TEST_F(Norma19, OptionalConceptAndAddressRecords)
{
    QList<int> codes;
    // With a handler set, each error is recorded here and writing goes on.
    n19.EnCasoError = [&](TDaxNorma19CSB &w) { codes << w.CodigoError; };
    n19.Euros = true;
    n19.IniciarFichero();
    n19.NIFPresentador = QStringLiteral("B12345678");
    n19.NombrePresentador = QStringLiteral("GIMNASIO");
    n19.EntidadPresentador = QStringLiteral("2100");
    n19.OficinaPresentador = QStringLiteral("0418");
    n19.FechaConfeccion = QDate(2026, 1, 1);
    n19.EscribirPresentador();
    n19.NIFOrdenante = QStringLiteral("B12345678");
    n19.NombreOrdenante = QStringLiteral("GIMNASIO");
    n19.EntidadOrdenante = QStringLiteral("2100");
    n19.OficinaOrdenante = QStringLiteral("0418");
    // No DC or suffix is given; the golden file shows 00 and 000 in their places.
    n19.CuentaOrdenante = QStringLiteral("51332");
    n19.FechaCargo = QDate(2026, 1, 5);
    n19.EscribirOrdenante();
    auto debit = [&](const char *ref, const char *titular, double euros) {
        n19.Referencia = QString::fromLatin1(ref);
        n19.Titular = QString::fromLatin1(titular);
        n19.Entidad = QStringLiteral("1");
        n19.Oficina = QStringLiteral("2");
        n19.Cuenta = QStringLiteral("3");
        n19.ImporteEuros = euros;
    };
    debit("7", "SOCIO SIETE", 10);
    n19.Conceptos(4) = QStringLiteral("LINEA CUATRO");
    n19.EscribirRecibo();
    debit("8", "SOCIO OCHO", 20);
    n19.Conceptos(1) = QStringLiteral("LINEA UNO");
    n19.Conceptos(16) = QStringLiteral("LINEA DIECISEIS");
    n19.EscribirRecibo();
    // One cent is written as 0000000001, and the totals come to 3001 cents.
    debit("9", "SOCIO NUEVE", 0.01);
    // An address under procedure 1 still gives a 686 record, and also error 211.
    n19.NombreDomicilio = QStringLiteral("SOCIO NUEVE");
    n19.Domicilio = QStringLiteral("CALLE MAYOR 1");
    n19.Plaza = QStringLiteral("VALENCIA");
    n19.CodigoPostal = QStringLiteral("46001");
    n19.EscribirRecibo();
    n19.EscribirTotalOrdenante();
    n19.CerrarFichero();

    expectSameRecords(readAll(path()), golden(kConceptos));
    EXPECT_EQ(codes, QList<int>{211}); // an address belongs to procedure 2; reported, written
}

TEST_F(Norma19, PesetasProcedureTwoAndTwoParties)
{
    QString total;
    n19.AlTerminar = [&](TDaxNorma19CSB &, const QString &, const QString &, const QString &c) { total = c; };
    // The procedure is set before IniciarFichero, and the record codes of this file start with 0.
    n19.Procedimiento = TProcedimiento::prSegundo;
    n19.IniciarFichero();
    n19.NIFPresentador = QStringLiteral(" A11111111 ");
    n19.SufijoPresentador = QStringLiteral("2");
    // 48 characters; only the first 40 reach the record.
    n19.NombrePresentador = QStringLiteral("PRESENTADOR CON UN NOMBRE MUY LARGO QUE NO CABE");
    n19.EntidadPresentador = QStringLiteral("2100");
    n19.OficinaPresentador = QStringLiteral("0418");
    n19.FechaConfeccion = QDate(1999, 12, 31);
    n19.EscribirPresentador();

    n19.NIFOrdenante = QStringLiteral("A11111111");
    n19.SufijoOrdenante = QStringLiteral("2");
    n19.NombreOrdenante = QStringLiteral("ORDENANTE UNO");
    n19.EntidadOrdenante = QStringLiteral("21000"); // five digits: the first four are kept
    n19.OficinaOrdenante = QStringLiteral("0418");
    n19.DCOrdenante = QStringLiteral("1");
    n19.CuentaOrdenante = QStringLiteral("99");
    // With the code cleared, the first 380 record carries nothing after the account.
    n19.CodigoProcedimiento.clear();
    n19.FechaCargo = QDate(2000, 1, 2);
    n19.EscribirOrdenante();
    // 16 characters cut to the 12-column reference field: REF-LARGA-DE.
    n19.Referencia = QStringLiteral("REF-LARGA-DE-MAS");
    n19.Titular = QStringLiteral("TITULAR");
    n19.Entidad = QStringLiteral("2100");
    n19.Oficina = QStringLiteral("0418");
    n19.DC = QStringLiteral("1");
    n19.Cuenta = QStringLiteral("5");
    // Pesetas are written as whole units: 0000007500.
    n19.ImportePesetas = 7500;
    n19.ImporteEuros = 45.08; // not written in a pesetas file
    n19.ReferenciaInterna = QStringLiteral("INT");
    n19.Conceptos(1) = QStringLiteral("CONCEPTO LARGO QUE SE CORTA");
    n19.NombreDomicilio = QStringLiteral("DOMICILIADO");
    n19.Domicilio = QStringLiteral("CALLE");
    n19.Plaza = QStringLiteral("PLAZA");
    n19.CodigoPostal = QStringLiteral("08001");
    n19.EscribirRecibo();
    n19.EscribirTotalOrdenante();

    // Closing a party resets its fields, and CodigoProcedimiento goes back to 01.
    EXPECT_TRUE(n19.NIFOrdenante.isEmpty()); // a new party starts blank
    EXPECT_EQ(n19.CodigoProcedimiento, QStringLiteral("01"));
    n19.NIFOrdenante = QStringLiteral("B22222222");
    n19.SufijoOrdenante.clear();
    n19.NombreOrdenante = QStringLiteral("ORDENANTE DOS");
    n19.EntidadOrdenante = QStringLiteral("3000");
    n19.OficinaOrdenante = QStringLiteral("0001");
    n19.DCOrdenante = QStringLiteral("22");
    n19.CuentaOrdenante = QStringLiteral("1234");
    // Written as typed, a single 1 without the zero padding of the default 01.
    n19.CodigoProcedimiento = QStringLiteral("1");
    n19.EscribirOrdenante();
    n19.Referencia = QStringLiteral("X");
    n19.Titular = QStringLiteral("OTRO");
    n19.Entidad = QStringLiteral("3000");
    n19.Oficina = QStringLiteral("0002");
    n19.Cuenta = QStringLiteral("7");
    n19.ImportePesetas = 125;
    n19.EscribirRecibo();
    n19.EscribirTotalOrdenante();
    n19.CerrarFichero();

    expectSameRecords(readAll(path()), golden(kPesetas));
    EXPECT_EQ(n19.CodigoError, 0);
    // The pesetas total has no decimals and no padding: 7500 + 125 = 7625.
    EXPECT_EQ(total, QStringLiteral("7625"));
}

TEST_F(Norma19, EachMissingValueHasItsCode)
{
    struct Case {
        int code;
        std::function<void(TDaxNorma19CSB &)> spoil;
    };
    // Each case spoils one input of an otherwise valid file and expects exactly its code. A
    // blank-only NIF counts as missing. 0.004 euros rounds to 0 cents, code 28. Euros set to false
    // after opening leaves a pesetas amount of 0, code 27. -5 and 100000000.00 (10,000,000,000
    // cents, eleven digits for a ten-digit field) both give 29.
    const Case cases[] = {
        {1, [](TDaxNorma19CSB &w) { w.NIFPresentador = QStringLiteral("   "); }},
        {2, [](TDaxNorma19CSB &w) { w.NombrePresentador.clear(); }},
        {4, [](TDaxNorma19CSB &w) { w.EntidadPresentador.clear(); }},
        {5, [](TDaxNorma19CSB &w) { w.OficinaPresentador.clear(); }},
        {10, [](TDaxNorma19CSB &w) { w.NIFOrdenante.clear(); }},
        {13, [](TDaxNorma19CSB &w) { w.NombreOrdenante.clear(); }},
        {14, [](TDaxNorma19CSB &w) { w.EntidadOrdenante.clear(); }},
        {15, [](TDaxNorma19CSB &w) { w.OficinaOrdenante.clear(); }},
        {17, [](TDaxNorma19CSB &w) { w.CuentaOrdenante.clear(); }},
        {21, [](TDaxNorma19CSB &w) { w.Referencia.clear(); }},
        {22, [](TDaxNorma19CSB &w) { w.Titular.clear(); }},
        {23, [](TDaxNorma19CSB &w) { w.Entidad.clear(); }},
        {24, [](TDaxNorma19CSB &w) { w.Oficina.clear(); }},
        {26, [](TDaxNorma19CSB &w) { w.Cuenta.clear(); }},
        {28, [](TDaxNorma19CSB &w) { w.ImporteEuros = 0.004; }},
        {27, [](TDaxNorma19CSB &w) { w.Euros = false; }}, // pesetas file, pesetas amount 0
        {29, [](TDaxNorma19CSB &w) { w.ImporteEuros = -5; }},
        {29, [](TDaxNorma19CSB &w) { w.ImporteEuros = 100000000.00; }},
        {210,
            [](TDaxNorma19CSB &w) {
                w.Procedimiento = TProcedimiento::prSegundo;
                w.Conceptos(2) = QStringLiteral("X");
            }},
        {211, [](TDaxNorma19CSB &w) { w.Plaza = QStringLiteral("VALENCIA"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // With a handler: reported, and the file is still written.
        TDaxNorma19CSB w;
        // A new writer per case, so neither an error code nor state from the previous case carries
        // over; the shared path is removed at the end.
        QList<int> codes;
        w.NomFichero = path();
        w.EnCasoError = [&](TDaxNorma19CSB &x) { codes << x.CodigoError; };
        w.Euros = true;
        w.IniciarFichero();
        w.NIFPresentador = QStringLiteral("B12345678");
        w.NombrePresentador = QStringLiteral("G");
        w.EntidadPresentador = QStringLiteral("2100");
        w.OficinaPresentador = QStringLiteral("0418");
        w.NIFOrdenante = QStringLiteral("B12345678");
        w.NombreOrdenante = QStringLiteral("G");
        w.EntidadOrdenante = QStringLiteral("2100");
        w.OficinaOrdenante = QStringLiteral("0418");
        w.CuentaOrdenante = QStringLiteral("1");
        w.Referencia = QStringLiteral("1");
        w.Titular = QStringLiteral("T");
        w.Entidad = QStringLiteral("1");
        w.Oficina = QStringLiteral("1");
        w.Cuenta = QStringLiteral("1");
        w.ImporteEuros = 1;
        c.spoil(w);
        w.EscribirPresentador();
        w.EscribirOrdenante();
        w.EscribirRecibo();
        w.EscribirTotalOrdenante();
        w.CerrarFichero();
        EXPECT_EQ(codes, QList<int>{c.code});
        const QByteArray file = readAll(path());
        // Five records (180, 380, 680, 880, 980) of 164 bytes each; case 211 adds the 686 record.
        EXPECT_EQ(file.size(), 164 * (c.code == 211 ? 6 : 5));
        // An out-of-range amount is written as ten zeros in the 680 and in the 880 total.
        if (c.code == 29) { // written as zeros, never cut or malformed
            const QList<QByteArray> recs = file.split('\n');
            EXPECT_EQ(recs[2].mid(88, 10), QByteArray("0000000000"));
            EXPECT_EQ(recs[3].mid(88, 10), QByteArray("0000000000"));
        }
        QFile::remove(path());
    }
}

// Without a handler the first error throws Norma19Error, CodigoError keeps the code, and the
// writer is closed.
TEST_F(Norma19, AnErrorWithoutHandlerStopsAndLeavesNoFile)
{
    // A previous file of that name stays as it was.
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("ANTERIOR");
    }
    // Codes from the presenter, the party and the debit records, so the throw happens at different
    // points of the file.
    const int codes[] = {1, 17, 26, 28, 29};
    for (int code : codes) {
        SCOPED_TRACE(code);
        TDaxNorma19CSB w;
        w.NomFichero = path();
        w.Euros = true;
        w.IniciarFichero();
        w.NIFPresentador = code == 1 ? QString() : QStringLiteral("B1");
        w.NombrePresentador = w.EntidadPresentador = w.OficinaPresentador = QStringLiteral("1");
        w.NIFOrdenante = w.NombreOrdenante = w.EntidadOrdenante = w.OficinaOrdenante = QStringLiteral("1");
        w.CuentaOrdenante = code == 17 ? QString() : QStringLiteral("1");
        w.Referencia = w.Titular = w.Entidad = w.Oficina = QStringLiteral("1");
        w.Cuenta = code == 26 ? QString() : QStringLiteral("1");
        // 123456789.01 euros has eleven digits in cents and gives 29.
        w.ImporteEuros = code == 28 ? 0 : code == 29 ? 123456789.01 : 1;
        try {
            w.EscribirPresentador();
            w.EscribirOrdenante();
            w.EscribirRecibo();
            w.EscribirTotalOrdenante();
            w.CerrarFichero();
            // Reached only if no call threw.
            ADD_FAILURE() << "no error raised";
        } catch (const Norma19Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Error en la generación del fichero"));
        }
        EXPECT_EQ(w.CodigoError, code);
        EXPECT_FALSE(w.abierto());
        // The earlier file keeps its content, and the folder holds nothing else afterwards.
        EXPECT_EQ(readAll(path()), QByteArray("ANTERIOR"));
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("GIMNASIO.DAT")});
    }
}

TEST_F(Norma19, DepuraGoesOnSilently)
{
    // Depura without a handler: the error is recorded but not thrown, and all five records are
    // written.
    n19.Depura = true;
    ficheroValido([this] { n19.Titular.clear(); });
    EXPECT_EQ(n19.CodigoError, 22);
    EXPECT_EQ(readAll(path()).size(), 164 * 5);
}

// Destroying a writer without CerrarFichero leaves no file at all, not even a partial one.
TEST_F(Norma19, AWriterDroppedBeforeClosingLeavesNoFile)
{
    {
        TDaxNorma19CSB w;
        w.NomFichero = path();
        w.IniciarFichero();
        w.NIFPresentador = w.NombrePresentador = w.EntidadPresentador = w.OficinaPresentador = QStringLiteral("1");
        w.EscribirPresentador();
    }
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Norma19, AFileThatCannotBeCreatedIsAClearError)
{
    // The parent folder does not exist, so IniciarFichero itself throws and the writer stays
    // closed.
    n19.NomFichero = dir_.filePath(QStringLiteral("no-existe/GIMNASIO.DAT"));
    try {
        n19.IniciarFichero();
        ADD_FAILURE() << "no error raised";
    } catch (const Norma19Error &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se puede crear el fichero"))) << e.what();
    }
    EXPECT_FALSE(n19.abierto());
}

TEST_F(Norma19, TotalsAreSumsOfCents)
{
    // Ten debits of 0.10 make exactly 1.00, not a sum of binary fractions cut to 0.99.
    n19.Euros = true;
    n19.IniciarFichero();
    presentador();
    n19.EscribirPresentador();
    ordenante();
    n19.EscribirOrdenante();
    for (int i = 0; i < 10; ++i) {
        recibo("1", "T", 0.1);
        n19.EscribirRecibo();
    }
    n19.EscribirTotalOrdenante();
    n19.CerrarFichero();
    const QList<QByteArray> recs = readAll(path()).split('\n');
    // Indexes: 0 is 180, 1 is 380, 2 to 11 are the ten 680s, 12 is 880 and 13 is 980.
    EXPECT_EQ(recs[12].left(4), QByteArray("5880"));
    // Totals come from whole cents, so ten 10-cent debits sum to 100.
    EXPECT_EQ(recs[12].mid(88, 10), QByteArray("0000000100"));
    EXPECT_EQ(recs[13].mid(88, 10), QByteArray("0000000100"));
}

TEST_F(Norma19, AmountsAreRoundedToTheCentNotCut)
{
    // Each amount times 100 falls just below its cents in binary (19.99 * 100 is
    // 1998.9999...): the debit and both totals carry the cents typed.
    struct Case {
        double euros;
        const char *cents;
    } const cases[] = {{19.99, "0000001999"}, {0.29, "0000000029"}, {1.15, "0000000115"}, {4.35, "0000000435"},
                       {8.20, "0000000820"}, {1234567.89, "0123456789"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.euros);
        TDaxNorma19CSB w;
        w.NomFichero = path();
        w.Euros = true;
        w.IniciarFichero();
        w.NIFPresentador = w.NombrePresentador = w.EntidadPresentador = w.OficinaPresentador = QStringLiteral("1");
        w.EscribirPresentador();
        w.NIFOrdenante = w.NombreOrdenante = w.EntidadOrdenante = w.OficinaOrdenante = w.CuentaOrdenante =
            QStringLiteral("1");
        w.EscribirOrdenante();
        w.Referencia = w.Titular = w.Entidad = w.Oficina = w.Cuenta = QStringLiteral("1");
        w.ImporteEuros = c.euros;
        w.EscribirRecibo();
        w.EscribirTotalOrdenante();
        QString total;
        // Set only just before closing, which is enough because the first test shows the callback
        // runs inside CerrarFichero.
        w.AlTerminar = [&](TDaxNorma19CSB &, const QString &, const QString &, const QString &t) { total = t; };
        w.CerrarFichero();
        const QList<QByteArray> recs = readAll(path()).split('\n');
        ASSERT_EQ(recs.size(), 6);
        EXPECT_EQ(recs[2].mid(88, 10), QByteArray(c.cents)) << "680";
        EXPECT_EQ(recs[3].mid(88, 10), QByteArray(c.cents)) << "880";
        EXPECT_EQ(recs[4].mid(88, 10), QByteArray(c.cents)) << "980";
        // After trimming the left padding, the total equals the amount with two decimals, for
        // example 1234567.89.
        EXPECT_EQ(total.trimmed(), QString::number(c.euros, 'f', 2));
    }
}

TEST_F(Norma19, EveryRecordIsOneLineOf162CharactersWhateverWasTyped)
{
    // Tabs, line ends and other control characters become blanks; a character the file
    // cannot carry takes one place, as a '?'.
    const QString raros[] = {
        QStringLiteral("ANA\tPEÑA"),
        QStringLiteral("LUIS\r\nOCHO\rDOS\nTRES"),
        QString::fromUtf8("EVA \x01\x02\x1b\x7f FIN"),
        QString::fromUtf8("MARÍA 😀 GÓMEZ 𝄞"),
        QString::fromUtf8("LÍNEA\u2028PÁRRAFO\u2029 COMBINADO e\u0301"),
        QString(QChar(0xD800)) + QStringLiteral("SUELTO"),
    };
    QList<int> errores;
    // With a handler set, the strange text only adds code 211 per debit, from its address fields.
    n19.EnCasoError = [&](TDaxNorma19CSB &w) { errores << w.CodigoError; };
    n19.Euros = true;
    n19.IniciarFichero();
    presentador();
    // A name with CR and LF in it; each control character has to become a single blank.
    n19.NombrePresentador = raros[1];
    n19.EscribirPresentador();
    ordenante();
    n19.NombreOrdenante = raros[0];
    // An LF inside the NIF must not split the 380 record.
    n19.NIFOrdenante = QStringLiteral("B1\n2");
    n19.EscribirOrdenante();
    // Every text field of each debit gets the same string. With all 16 concept lines filled, each
    // debit writes a 680, 681 to 685 and a 686: seven records.
    for (const QString &raro : raros) {
        recibo("7", "X", 10);
        n19.Referencia = QStringLiteral("7\t8");
        n19.Titular = raro;
        n19.ReferenciaInterna = raro;
        for (int line = 1; line <= 16; ++line)
            n19.Conceptos(line) = raro;
        n19.NombreDomicilio = raro;
        n19.Domicilio = raro;
        n19.Plaza = raro;
        n19.CodigoPostal = raro;
        n19.EscribirRecibo();
    }
    n19.EscribirTotalOrdenante();
    n19.CerrarFichero();
    // Procedure 1 reports the address data (211) and nothing else: no record of a wrong length.
    EXPECT_EQ(errores, QList<int>(std::size(raros), 211));

    const QByteArray file = readAll(path());
    const QList<QByteArray> lines = file.split('\n');
    // 180, 380, 6 debits of 680 + 681..685 + 686, 880, 980, and the empty tail after the last line end
    ASSERT_EQ(lines.size(), 2 + 6 * 7 + 2 + 1);
    // The file ends in CR LF, so the last piece is empty.
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // No split inside a record: each piece is exactly 162 bytes plus the CR.
        EXPECT_EQ(lines[i].size(), 163) << lines[i].toStdString(); // 162 and the CR
        EXPECT_TRUE(lines[i].endsWith('\r'));
        EXPECT_FALSE(lines[i].chopped(1).contains('\r'));
        EXPECT_FALSE(lines[i].contains('\t'));
        for (char ch : lines[i].chopped(1))
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "a control character in the record";
    }
    // The name keeps its place, the control characters as blanks.
    EXPECT_EQ(lines[2].mid(28, 40), platform::winlatin::encode(QStringLiteral("ANA PEÑA").leftJustified(40)));
    // CR LF in the input becomes two blanks, one per control character.
    EXPECT_EQ(lines[10].mid(28, 40), QByteArray("LUIS  OCHO DOS TRES").leftJustified(40, ' '));
    // The tab in the reference becomes a blank in the 12-column field starting at 16.
    EXPECT_EQ(lines[2].mid(16, 12), QByteArray("7 8         "));
    EXPECT_EQ(n19.CodigoError, 211);
}

TEST_F(Norma19, TheFileIsReadableByItsOwnerOnly)
{
    // Names and accounts: not for the other users of the computer, also when it replaces
    // a file that everybody could read.
    for (bool existia : {false, true}) {
        SCOPED_TRACE(existia);
        QFile::remove(path());
        if (existia) {
            QFile old(path());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("ANTERIOR");
            old.close();
            // This gives the old file group and other read permission, which the new file must not
            // keep.
            ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        ficheroValido([] {});
        // The ...User flags describe the current user, not the file's mode bits, so they are
        // masked out and only owner read and write may remain.
        EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST_F(Norma19, AFileErrorIsToldInSpanish)
{
    // A folder with read and execute but no write permission, a folder with the file's own name,
    // and a plain file used as a folder: four ways creation can fail.
    QDir(dir_.path()).mkdir(QStringLiteral("cerrada"));
    QFile::setPermissions(dir_.filePath(QStringLiteral("cerrada")), QFile::ReadOwner | QFile::ExeOwner);
    QDir(dir_.path()).mkdir(QStringLiteral("GIMNASIO.DAT"));
    {
        QFile f(dir_.filePath(QStringLiteral("fichero")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString path;
        const char *reason;
    } const cases[] = {
        {dir_.filePath(QStringLiteral("no-existe/GIMNASIO.DAT")), "no existe la carpeta"},
        {dir_.filePath(QStringLiteral("fichero/GIMNASIO.DAT")), "no es una carpeta"},
        {dir_.filePath(QStringLiteral("GIMNASIO.DAT")), "es una carpeta"},
        {dir_.filePath(QStringLiteral("cerrada/GIMNASIO.DAT")), "no tiene permiso"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // Root ignores the missing write permission, so this case cannot fail for it.
        if (c.path.contains(QLatin1String("cerrada")) && ::geteuid() == 0)
            continue; // root writes anywhere
        TDaxNorma19CSB w;
        w.NomFichero = c.path;
        try {
            w.IniciarFichero();
            ADD_FAILURE() << "no error raised";
        } catch (const Norma19Error &e) {
            // Each message starts the same and names its cause in Spanish, with none of the
            // English system wording.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se puede crear el fichero "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            for (const char *english : {"denied", "No such", "irectory", "Not a", "Is a"})
                EXPECT_FALSE(e.message().contains(QLatin1String(english))) << e.message().toStdString();
        }
    }
}
