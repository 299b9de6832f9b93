// The direct-debit remittance: which entries may go, the file, the bookings, undoing and
// writing a remittance again.

#include "billing/cobros.h"
#include "billing/contador.h"
#include "billing/remesa.h"
#include "commit_cut.h"
#include "crash_reuse.h"
#include "desk.h"
#include "desk_cut.h"
#include "billing/forms/pendadlg.h"
#include "billing/forms/penabrw.h"
#include "controls/dbedit.h"
#include "remesa_fixture.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/transaction.h"
#include "platform/winlatin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using billing::CuentaPresentador;
using billing::DatosRemesa;
using billing::EstadoEntrada;
using billing::RemesaError;

using namespace remesatest;

namespace {

// The remittance refused because an entry changed after it was read.
const QString kNoPendiente = QStringLiteral("Alguno de los vencimientos seleccionados ya no está pendiente o se ha "
                                           "cobrado en parte en otro puesto; vuelva a seleccionarlos. No se ha "
                                           "guardado la remesa.");

// The file of AFileOfEntriesOfEveryKindIsTheSameWhicheverWayTheEntriesReachIt: the fixture's
// two entries, then member 15's (a tab and an Ł in his name and a concept: a blank and a '?';
// the second entry's only concept on its fourth line) and member 123456's (four concept lines,
// the second of the field's whole width, the third trimmed; 1,234,567.895 rounded to
// 123456790 cents; receipt 1234567890123 cut to its first ten digits; half a cent as one
// cent; only the third concept line). Totals: six debits, 1,234,644.91.
const char *const kTodasLasClases[] = {
    "5180B12345678000020326      GIMNASIO ÑANDÚ SL                                           01826035                                                                  ",
    "5380B12345678000050326050326GIMNASIO ÑANDÚ SL                       01826035490201500123        01                                                                ",
    "5680B123456780007           ANA PEÑA                                210004184502000513320000003000050326101       MUSCULACION MARZO                               ",
    "5681B123456780007           AEROBIC MARZO                                                                                                                         ",
    "5680B123456780008           LUIS OCHO                               004915000105123456780000002000050326102       N/Recibo: 102                                   ",
    "5680B1234567800015          ZOË ?UKASZ                              305800990427182818280000001990050326202       YOGA MAÑANAS ?                                  ",
    "5680B1234567800015          ZOË ?UKASZ                              305800990427182818280000000710050326203                                                       ",
    "5681B1234567800015                                                                                          SÓLO LA CUARTA                                        ",
    "5680B12345678000123456      IÑAKI MUÑOZ DE LA FUENTE ÁLVAREZ-ÚB     2038580058000001234501234567900503261234567890CUOTA MUSCULACIÓN Y SPINNING                    ",
    "5681B12345678000123456      PISCINA CLIMATIZADA, SPA Y JACUZZI TARDESAUNA Y BAÑO TURCO                      TAQUILLA Nº 12                                        ",
    "5680B12345678000123456      IÑAKI MUÑOZ DE LA FUENTE ÁLVAREZ-ÚB     203858005800000123450000000001050326201                                                       ",
    "5681B12345678000123456                                              SÓLO LA TERCERA                                                                               ",
    "5880B12345678000                                                                        0123464491      00000000060000000012                                      ",
    "5980B12345678000                                                    0001                0123464491      00000000060000000014                                      ",
};

// Check digits of Spanish accounts as python3-stdnum's stdnum.es.ccc.calc_check_digits
// gives them (entity, office, account, check digits).
struct CasoDC {
    const char *entidad, *oficina, *cuenta, *dc;
} const kCasosDC[] = {
    {"2100", "0418", "0200051332", "45"}, {"0049", "1500", "0512345678", "01"}, {"2077", "0024", "3102575766", "00"},
    {"0000", "0000", "0000000001", "05"}, {"9999", "9999", "9999999999", "50"}, {"0182", "6035", "0201500123", "49"},
    {"0708", "8527", "9108287506", "69"}, {"3268", "6447", "6567859375", "12"}, {"9579", "2429", "6850471125", "13"},
    {"1764", "4267", "6063920529", "26"}, {"4389", "1763", "7616266152", "02"}, {"5096", "0374", "0869954343", "73"},
    {"8887", "7464", "3150232144", "26"}, {"1613", "6790", "0072166601", "39"}, {"9487", "6933", "5996046338", "87"},
    {"4899", "9350", "3581173236", "96"}, {"1688", "9528", "5101867205", "19"}, {"6804", "5878", "0991070207", "11"},
    {"9353", "5054", "2929179284", "11"}, // remainders of 1 and 10 both give a 1
};

TEST(RemesaCuentas, CheckDigitsAgreeWithTheStandardLibrary)
{
    for (const CasoDC &c : kCasosDC) {
        SCOPED_TRACE(std::string(c.entidad) + c.oficina + c.cuenta);
        const QString e = QString::fromLatin1(c.entidad), o = QString::fromLatin1(c.oficina),
                      n = QString::fromLatin1(c.cuenta), dc = QString::fromLatin1(c.dc);
        EXPECT_EQ(billing::digitosControl(e, o, n), dc);
        const bool ceros = e == QLatin1String("0000") || n == QLatin1String("0000000000");
        EXPECT_EQ(billing::cuentaValida(e, o, dc, n), !ceros);
        // any other pair of digits is refused
        const QString otro = QString::number((dc.toInt() + 1) % 100).rightJustified(2, QLatin1Char('0'));
        EXPECT_FALSE(billing::cuentaValida(e, o, otro, n));
    }
}

// The same digits for many accounts, asked of python3-stdnum itself (Debian's package).
TEST(RemesaCuentas, CheckDigitsAgreeWithStdnumOnManyAccounts)
{
    QRandomGenerator azar(19);
    auto cifras = [&azar](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + azar.bounded(10));
        return s;
    };
    QStringList cuentas;
    for (int i = 0; i < 3000; ++i)
        cuentas << cifras(4) + cifras(4) + QStringLiteral("00") + cifras(10);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                                  "from stdnum.es import ccc\n"
                                                  "for l in sys.stdin.read().split():\n"
                                                  "  print(ccc.calc_check_digits(l))\n")});
    ASSERT_TRUE(p.waitForStarted(10000)) << "no /usr/bin/python3";
    p.write(cuentas.join(QLatin1Char('\n')).toLatin1());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains(QStringLiteral("ModuleNotFoundError")))
        GTEST_SKIP() << "python3-stdnum is not installed";
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    const QStringList dcs = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(dcs.size(), cuentas.size());
    int distintas = 0;
    for (int i = 0; i < cuentas.size(); ++i) {
        const QString &c = cuentas[i];
        const QString dc = billing::digitosControl(c.mid(0, 4), c.mid(4, 4), c.mid(10, 10));
        if (dc != dcs[i] && ++distintas <= 5)
            ADD_FAILURE() << c.toStdString() << ": " << dc.toStdString() << ", stdnum " << dcs[i].toStdString();
    }
    EXPECT_EQ(distintas, 0);
}

TEST(RemesaCuentas, OnlyDigitsOfFullWidthMakeAnAccount)
{
    struct Caso {
        const char *entidad, *oficina, *dc, *cuenta;
        bool valida;
    } const casos[] = {
        {"2100", "0418", "45", "0200051332", true},
        {"210", "0418", "45", "0200051332", false},   // short entity
        {"2100", "418", "45", "0200051332", false},   // short office
        {"2100", "0418", "4", "0200051332", false},   // one check digit
        {"2100", "0418", "45", "200051332", false},   // short account
        {"2100", "0418", "45", "02000513320", false}, // long account
        {"21O0", "0418", "45", "0200051332", false},  // a letter
        {"2100", "0418", "4 ", "0200051332", false},
        {"", "", "", "", false},
        {"0000", "0000", "05", "0000000001", false}, // entity 0000, even with matching digits
        {"2100", "0418", "10", "0000000000", false}, // account all zeros
    };
    for (const Caso &c : casos)
        EXPECT_EQ(billing::cuentaValida(QString::fromLatin1(c.entidad), QString::fromLatin1(c.oficina),
                                        QString::fromLatin1(c.dc), QString::fromLatin1(c.cuenta)),
                  c.valida)
            << c.entidad << " " << c.oficina << " " << c.dc << " " << c.cuenta;
    EXPECT_EQ(billing::digitosControl(QStringLiteral("2100"), QStringLiteral("0418"), QStringLiteral("000000000")),
              QString());
}

TEST(RemesaCuentas, ThePresenterNeedsAValidAccountAHolderAndAShortNif)
{
    const CuentaPresentador bien{QStringLiteral("0182"), QStringLiteral("6035"), QStringLiteral("49"),
                                 QStringLiteral("0201500123"), QStringLiteral("GIMNASIO"), QStringLiteral("B12345678"),
                                 QStringLiteral("BANCO")};
    EXPECT_EQ(billing::errorPresentador(bien), QString());
    struct Caso {
        std::function<void(CuentaPresentador &)> cambio;
        const char *error;
    } const casos[] = {
        {[](CuentaPresentador &c) { c = {}; }, "Debe introducir los datos bancarios"},
        {[](CuentaPresentador &c) { c.dc = QStringLiteral("48"); }, "Los datos bancarios del presentador no son correctos"},
        {[](CuentaPresentador &c) { c.oficina.clear(); }, "Los datos bancarios del presentador no son correctos"},
        {[](CuentaPresentador &c) { c.titular = QStringLiteral("  "); }, "Falta el titular de la cuenta del presentador"},
        {[](CuentaPresentador &c) { c.nif.clear(); }, "El NIF del presentador debe tener de 1 a 9 caracteres"},
        {[](CuentaPresentador &c) { c.nif = QStringLiteral("B123456789"); },
         "El NIF del presentador debe tener de 1 a 9 caracteres"},
    };
    for (const Caso &c : casos) {
        CuentaPresentador p = bien;
        c.cambio(p);
        EXPECT_EQ(billing::errorPresentador(p), QString::fromUtf8(c.error));
    }
}

TEST_P(RemesaFixture, OnlyPendingEntriesWithAValidAccountAreChosenAndEachCountsOnce)
{
    struct Caso {
        double cliente, pendiente;
        EstadoEntrada estado;
    } const casos[] = {
        {7, 30, EstadoEntrada::Valida},           {8, 0.01, EstadoEntrada::Valida},
        {9, 25, EstadoEntrada::DatosIncorrectos}, {10, 18, EstadoEntrada::DatosIncorrectos},
        {11, 0, EstadoEntrada::SinPendiente},     {11, -5, EstadoEntrada::SinPendiente},
        {11, 0.004, EstadoEntrada::SinPendiente}, {99, 10, EstadoEntrada::SocioNoExiste},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(billing::estadoEntrada(dm().database(), c.cliente, c.pendiente), c.estado) << c.cliente;
    EXPECT_EQ(billing::mensajeEntrada(EstadoEntrada::DatosIncorrectos), QStringLiteral("Datos bancarios no son correctos"));
    EXPECT_EQ(billing::mensajeEntrada(EstadoEntrada::SocioNoExiste), QStringLiteral("Socio no existe"));
    // nothing to charge is told as such, not as wrong bank data
    EXPECT_EQ(billing::mensajeEntrada(EstadoEntrada::SinPendiente), QStringLiteral("El importe pendiente es cero o negativo"));

    billing::SeleccionRemesa s;
    EXPECT_EQ(s.seleccionar(dm().database(), 1, 7, 30), EstadoEntrada::Valida);
    EXPECT_EQ(s.seleccionar(dm().database(), 1, 7, 30), EstadoEntrada::Valida);
    EXPECT_EQ(s.seleccionar(dm().database(), 2, 9, 25), EstadoEntrada::DatosIncorrectos);
    EXPECT_EQ(s.cuantas(), 1);
    EXPECT_DOUBLE_EQ(s.total(), 30);
    EXPECT_EQ(s.seleccionar(dm().database(), 3, 8, 0.1), EstadoEntrada::Valida);
    EXPECT_EQ(s.seleccionar(dm().database(), 4, 8, 0.2), EstadoEntrada::Valida);
    EXPECT_EQ(s.total(), 30.3) << "summed in cents";
    EXPECT_TRUE(s.quitar(1));
    EXPECT_FALSE(s.quitar(1));
    EXPECT_EQ(s.total(), 0.3);
    s.ninguna();
    EXPECT_EQ(s.cuantas(), 0);
    EXPECT_EQ(s.total(), 0);

    // Select-all takes the two valid bank entries and skips the rest.
    const QList<qint64> elegidas = todas();
    EXPECT_EQ(QSet<qint64>(elegidas.cbegin(), elegidas.cend()), (QSet<qint64>{autonum(101), autonum(102)}));
}

// Many members and entries of every kind (accounts valid, with padding, of entity 0000, with
// wrong check digits or blank; members that do not exist or no member at all; nothing, less
// than half a cent or half a cent pending; entries paid at the desk; entries already
// chosen): "Seleccionar todos" chooses exactly what choosing each entry on its own chooses,
// and the remittance of them all writes every debit with the account of its member (the
// file written again from the collections is the same) and books them all. An entry of a
// later statement's page collected in part elsewhere meanwhile stops the whole remittance.
TEST_P(RemesaFixture, SelectAllOfManyEntriesChoosesWhatEachChoiceChoosesAndTheyAllGo)
{
    engine::Database &db = dm().database();
    const qsizetype delFixture = rows(QStringLiteral("penda")).size();
    QList<QVariantList> socios, recibos, pendientes;
    const auto cuenta = [](int codigo) -> QStringList {
        const QString entidad = QStringLiteral("%1").arg(2000 + codigo % 97, 4, 10, QLatin1Char('0'));
        const QString oficina = QStringLiteral("%1").arg(codigo % 1000, 4, 10, QLatin1Char('0'));
        const QString ccc = QStringLiteral("%1").arg(codigo * 7919LL % 10000000000LL, 10, 10, QLatin1Char('0'));
        const QString dc = billing::digitosControl(entidad, oficina, ccc);
        switch (codigo % 7) {
        case 2:
            return {QStringLiteral("0000"), oficina, billing::digitosControl(QStringLiteral("0000"), oficina, ccc), ccc};
        case 3:
            return {entidad, oficina, dc == QLatin1String("00") ? QStringLiteral("01") : QStringLiteral("00"), ccc};
        case 4:
            return {QString(), QString(), QString(), QString()};
        case 6:
            return {QLatin1Char(' ') + entidad, oficina + QLatin1Char(' '), dc, QLatin1Char(' ') + ccc};
        default:
            return {entidad, oficina, dc, ccc};
        }
    };
    // members 1700 to 1709 have no entries: between the last member with entries and the codes
    // of members that do not exist, whose entries must not take their accounts
    for (int codigo = 1000; codigo < 1710; ++codigo) {
        const QStringList c = cuenta(codigo);
        socios << QVariantList{double(codigo), QStringLiteral("SOCIO %1").arg(codigo), c[0], c[1], c[2], c[3]};
    }
    engine::insertRows(db, QStringLiteral("alumnos.db"),
                       {QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("ENTIDAD"),
                        QStringLiteral("OFICINA"), QStringLiteral("DC"), QStringLiteral("CCC")},
                       socios);
    const double importes[] = {30, 12.5, 0, -4, 0.004, 0.005, 45.99, 19.9};
    double factura = 5000;
    const auto entrada = [&](QVariant cliente, double pendiente, const char *eb) {
        ++factura;
        const QString nombre = QStringLiteral("SOCIO %1").arg(cliente.toLongLong());
        recibos << QVariantList{QStringLiteral("A"), factura, cliente, nombre, kFechafra, kFechafra,
                                pendiente, pendiente, QString::fromLatin1(eb)};
        pendientes << QVariantList{QStringLiteral("A"), factura, cliente, nombre, kFechafra, kFechafra,
                                   pendiente, pendiente, QString::fromLatin1(eb),
                                   QStringLiteral("N/Recibo: %1").arg(qint64(factura))};
    };
    for (int i = 0; i < 3000; ++i) {
        // members of the table (most with two entries or more) and some that are not
        const int codigo = i % 50 == 7 ? 9000 + i : 1000 + (i * 37) % 700;
        entrada(double(codigo), importes[i % 8], i % 11 == 5 ? "E" : "B");
    }
    entrada(QVariant(), 10, "B"); // no member at all
    const QStringList campos{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                             QStringLiteral("Nomcli"), QStringLiteral("Fechafra"), QStringLiteral("Vto"),
                             QStringLiteral("Total"), QStringLiteral("Pendiente"), QStringLiteral("Eb")};
    engine::insertRows(db, QStringLiteral("recibos.db"), campos, recibos);
    engine::insertRows(db, QStringLiteral("pendientea.DB"), campos + QStringList{QStringLiteral("Descripcion")},
                       pendientes);

    auto pd = dm().ownTable(QStringLiteral("penda"));
    pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    pd->open();
    // each entry chosen on its own, the first ones chosen before select-all too
    billing::SeleccionRemesa cadaUna, todasJuntas;
    QList<qint64> antes;
    qint64 ultima = 0; // the last valid entry in the table's order, in the remittance's last page
    int validas = 0, vistas = 0;
    std::map<EstadoEntrada, int> porEstado;
    for (pd->first(); !pd->eof(); pd->next(), ++vistas) {
        const qint64 autonum = qint64(pd->field(QStringLiteral("Autonum")).asFloat());
        const EstadoEntrada e = cadaUna.seleccionar(db, autonum, pd->field(QStringLiteral("Cliente")).asFloat(),
                                                    pd->field(QStringLiteral("Pendiente")).asFloat());
        ++porEstado[e];
        validas += e == EstadoEntrada::Valida;
        if (e == EstadoEntrada::Valida)
            ultima = autonum;
        if (e == EstadoEntrada::Valida && antes.size() < 40) {
            antes << autonum;
            todasJuntas.seleccionar(db, autonum, pd->field(QStringLiteral("Cliente")).asFloat(),
                                    pd->field(QStringLiteral("Pendiente")).asFloat());
        }
    }
    EXPECT_GT(vistas, 2600);
    EXPECT_GT(validas, 600) << "the remittance takes more than one page of entries";
    for (EstadoEntrada e : {EstadoEntrada::Valida, EstadoEntrada::SinPendiente, EstadoEntrada::SocioNoExiste,
                            EstadoEntrada::DatosIncorrectos})
        EXPECT_GT(porEstado[e], 20) << int(e);
    EXPECT_EQ(todasJuntas.seleccionarTodas(db, *pd), validas - 40);
    EXPECT_EQ(todasJuntas.seleccionarTodas(db, *pd), 0) << "each entry counts once";
    QList<qint64> esperadas = cadaUna.entradas(), elegidas = todasJuntas.entradas();
    std::sort(esperadas.begin(), esperadas.end());
    std::sort(elegidas.begin(), elegidas.end());
    EXPECT_EQ(elegidas, esperadas);
    EXPECT_EQ(todasJuntas.cuantas(), cadaUna.cuantas());
    EXPECT_EQ(todasJuntas.total(), cadaUna.total()) << "summed in cents";
    // A table narrowed to a range of members gives only the entries of its range.
    auto rango = dm().ownTable(QStringLiteral("penda"));
    rango->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    rango->open();
    rango->setRange({1100.0}, {1300.0});
    billing::SeleccionRemesa unaAUna, enRango;
    for (rango->first(); !rango->eof(); rango->next())
        unaAUna.seleccionar(db, qint64(rango->field(QStringLiteral("Autonum")).asFloat()),
                            rango->field(QStringLiteral("Cliente")).asFloat(),
                            rango->field(QStringLiteral("Pendiente")).asFloat());
    EXPECT_GT(unaAUna.cuantas(), 50);
    EXPECT_LT(unaAUna.cuantas(), validas / 2);
    EXPECT_EQ(enRango.seleccionarTodas(db, *rango), unaAUna.cuantas());
    QList<qint64> delRango = unaAUna.entradas(), elegidasDelRango = enRango.entradas();
    std::sort(delRango.begin(), delRango.end());
    std::sort(elegidasDelRango.begin(), elegidasDelRango.end());
    EXPECT_EQ(elegidasDelRango, delRango);
    EXPECT_EQ(enRango.total(), unaAUna.total());

    // An entry of the last page collected in part at another desk after the remittance read
    // it: nothing is booked, not even the pages before it.
    const QString antesDeRemesar = tablas();
    double pendienteUltima = 0;
    for (const QVariantMap &p : rows(QStringLiteral("penda")))
        if (p["Autonum"].toLongLong() == ultima)
            pendienteUltima = p["Pendiente"].toDouble();
    ASSERT_GT(pendienteUltima, 0);
    billing::trasLeerEntradasRemesa = [&] {
        engine::updateRows(db, QStringLiteral("pendientea.DB"), engine::Filter::eq(QStringLiteral("Autonum"), double(ultima)),
                           {{QStringLiteral("Pendiente"), 1.0}});
    };
    try {
        billing::remesar(dm(), esperadas, datos());
        ADD_FAILURE() << "an entry of the last page went at the amount it no longer owes";
    } catch (const RemesaError &e) {
        EXPECT_EQ(e.message(), kNoPendiente);
    }
    billing::trasLeerEntradasRemesa = nullptr;
    engine::updateRows(db, QStringLiteral("pendientea.DB"), engine::Filter::eq(QStringLiteral("Autonum"), double(ultima)),
                       {{QStringLiteral("Pendiente"), pendienteUltima}});
    EXPECT_EQ(tablas(), antesDeRemesar);
    EXPECT_EQ(remesaParams(), 56);
    EXPECT_FALSE(QFile::exists(fichero()));

    const auto r = billing::remesar(dm(), esperadas, datos());
    EXPECT_EQ(r.recibos, esperadas.size());
    EXPECT_EQ(r.numero, 57);
    EXPECT_EQ(r.total, cadaUna.total());
    DatosRemesa otra = datos();
    otra.fichero = dir_.filePath(QStringLiteral("OTRA.Q19"));
    billing::regenerarRemesa(dm(), 57, otra);
    const QByteArray escrito = leer(fichero());
    EXPECT_GT(escrito.size(), 162 * esperadas.size());
    EXPECT_EQ(leer(otra.fichero), escrito);
    // every entry chosen went, its receipt paid by the remittance; the others stay
    const QSet<qint64> fueron(esperadas.cbegin(), esperadas.cend());
    int quedan = 0;
    for (const QVariantMap &p : rows(QStringLiteral("penda"))) {
        EXPECT_FALSE(fueron.contains(p["Autonum"].toLongLong()));
        ++quedan;
    }
    EXPECT_EQ(quedan + esperadas.size(), pendientes.size() + delFixture);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("recibos.db"),
                                engine::Filter::eq(QStringLiteral("Remesa"), 57.0)
                                    && engine::Filter::eq(QStringLiteral("Pendiente"), 0.0)),
              esperadas.size());
    EXPECT_EQ(engine::countRows(db, QStringLiteral("cobrosa.db"), engine::Filter::eq(QStringLiteral("Remesa"), 57.0)),
              esperadas.size());
}

TEST_P(RemesaFixture, WritesTheFileAndBooksEveryEntryChosen)
{
    const QList<QVariantMap> recibosAntes = rows(QStringLiteral("pena"));
    const auto r = billing::remesar(dm(), todas(), datos());
    EXPECT_EQ(leer(fichero()), golden());
    EXPECT_EQ(r.numero, 57);
    EXPECT_EQ(r.recibos, 2);
    EXPECT_EQ(r.total, 50);
    EXPECT_EQ(r.aviso, QStringLiteral("Doc.Ordenante: B12345678\nNombre       : GIMNASIO ÑANDÚ SL\n"
                                      "Importe      : 50,00"));
    EXPECT_EQ(remesaParams(), 57);

    // The two entries went; the invalid ones and the cash entry stay as they were.
    EXPECT_EQ(facturas(QStringLiteral("penda")), (QList<double>{103, 104, 105, 106, 107}));

    const QList<QVariantMap> cobros = rows(QStringLiteral("coba"));
    ASSERT_EQ(cobros.size(), 2);
    struct Cobro {
        double factura, cliente, importe;
        const char *concepto, *concepto1;
    } const esperados[] = {{101, 7, 30, "MUSCULACION MARZO", "AEROBIC MARZO"}, {102, 8, 20, "N/Recibo: 102", ""}};
    for (const Cobro &e : esperados) {
        const QVariantMap c = fila(QStringLiteral("coba"), e.factura);
        SCOPED_TRACE(e.factura);
        EXPECT_EQ(c["Cliente"].toDouble(), e.cliente);
        EXPECT_EQ(c["Serie"].toString(), QStringLiteral("A"));
        EXPECT_EQ(c["Importe"].toDouble(), e.importe) << "what was pending";
        EXPECT_EQ(c["Concepto"].toString(), QString::fromLatin1(e.concepto));
        EXPECT_EQ(c["Concepto1"].toString(), QString::fromLatin1(e.concepto1));
        EXPECT_EQ(c["Fecha"].toDate(), kHoy);
        EXPECT_EQ(c["Comentario"].toString(), QStringLiteral("N/REMESA Nº 57"));
        EXPECT_EQ(c["Remesa"].toDouble(), 57);
        EXPECT_EQ(c["Eb"].toString(), QStringLiteral("B"));
    }

    ASSERT_EQ(rows(QStringLiteral("caixa")).size(), 2);
    struct Linea {
        double factura, cliente, debe;
        const char *concepto;
    } const lineas[] = {{101, 7, 30, "COB REC Nº A101 ANA PEÑA"}, {102, 8, 20, "COB REC Nº A102 LUIS OCHO"}};
    for (const Linea &e : lineas) {
        QVariantMap l;
        for (const QVariantMap &x : rows(QStringLiteral("caixa")))
            if (x["Numero"].toDouble() == e.factura)
                l = x;
        SCOPED_TRACE(e.factura);
        EXPECT_EQ(l["Concept"].toString(), QString::fromUtf8(e.concepto));
        EXPECT_EQ(l["Debe"].toDouble(), e.debe) << "what was debited, not the receipt's total";
        EXPECT_EQ(l["Fecha"].toDate(), kFechafra);
        EXPECT_EQ(l["Tipo"].toString(), QStringLiteral("C"));
        EXPECT_EQ(l["Tipocta"].toString(), QStringLiteral("A"));
        EXPECT_EQ(l["Cuenta"].toString(), core::calculasubcuenta(e.cliente, dm().database()));
        EXPECT_EQ(l["Serie"].toString(), QStringLiteral("A"));
        EXPECT_EQ(l["Fpago"].toDouble(), 2);
        EXPECT_EQ(l["Remesa"].toDouble(), 57);
    }

    // The two receipts are paid by remittance 57; the others are untouched.
    for (const QVariantMap &antes : recibosAntes) {
        const double factura = antes["Factura"].toDouble();
        QVariantMap esperado = antes;
        if (factura == 101 || factura == 102) {
            esperado["Pendiente"] = 0.0;
            esperado["Remesa"] = 57.0;
        }
        const QVariantMap ahora = fila(QStringLiteral("pena"), factura);
        EXPECT_EQ(ahora["Pendiente"].toDouble(), esperado["Pendiente"].toDouble()) << factura;
        EXPECT_EQ(ahora["Remesa"].toDouble(), esperado["Remesa"].toDouble()) << factura;
    }
}

// The remittance of a selection takes the entries as select-all read them only while
// nothing changed: an entry or a member's record changed at another workstation between
// choosing and remitting goes to the bank as it stands now, or stops the remittance.
TEST_P(RemesaFixture, WhatChangedElsewhereAfterChoosingIsWhatTheRemittanceTakes)
{
    const auto editar = [](engine::Table *t, const QStringList &claves, const QVariantList &valores, const char *campo,
                           const QVariant &valor) {
        t->cancelRange();
        ASSERT_TRUE(t->locate(claves, valores));
        t->edit();
        t->field(QLatin1String(campo)).setValue(valor);
        t->post();
    };
    const QStringList porRecibo{QStringLiteral("Serie"), QStringLiteral("Factura")};
    const QStringList porCodigo{QStringLiteral("Codigo")};
    const auto linea = [](const QByteArray &fichero, const char *empieza) {
        for (const QByteArray &l : fichero.split('\n'))
            if (l.startsWith(empieza))
                return l;
        return QByteArray();
    };
    struct Caso {
        const char *nombre;
        std::function<void(core::Tdm1 &otra)> cambio; // made at the other workstation after choosing
        std::function<void(const QByteArray &fichero)> comprobar;
        const char *error; // the remittance's refusal, or none
        std::function<void()> deshacer;
    };
    const Caso casos[] = {
        {"nothing changed", [](core::Tdm1 &) {}, [](const QByteArray &f) { EXPECT_EQ(f, golden()); }, nullptr, [] {}},
        {"a concept line of an entry",
         [&](core::Tdm1 &otra) { editar(otra.penda, porRecibo, {QStringLiteral("A"), 101.0}, "Descripcion", QStringLiteral("PILATES MARZO")); },
         [&](const QByteArray &f) {
             EXPECT_TRUE(linea(f, "5680B123456780007").contains("PILATES MARZO")) << f.toStdString();
             EXPECT_FALSE(f.contains("MUSCULACION"));
         },
         nullptr,
         [&] { editar(dm().penda, porRecibo, {QStringLiteral("A"), 101.0}, "Descripcion", QStringLiteral("MUSCULACION MARZO")); }},
        {"a member's account",
         [&](core::Tdm1 &otra) {
             editar(otra.alumnos, porCodigo, {7.0}, "ENTIDAD", QStringLiteral("0049"));
             editar(otra.alumnos, porCodigo, {7.0}, "OFICINA", QStringLiteral("1500"));
             editar(otra.alumnos, porCodigo, {7.0}, "DC", QStringLiteral("01"));
             editar(otra.alumnos, porCodigo, {7.0}, "CCC", QStringLiteral("0512345678"));
         },
         [&](const QByteArray &f) {
             EXPECT_TRUE(linea(f, "5680B123456780007").contains("00491500010512345678")) << f.toStdString();
             EXPECT_FALSE(f.contains("21000418450200051332"));
         },
         nullptr,
         [&] {
             editar(dm().alumnos, porCodigo, {7.0}, "ENTIDAD", QStringLiteral("2100"));
             editar(dm().alumnos, porCodigo, {7.0}, "OFICINA", QStringLiteral("0418"));
             editar(dm().alumnos, porCodigo, {7.0}, "DC", QStringLiteral("45"));
             editar(dm().alumnos, porCodigo, {7.0}, "CCC", QStringLiteral("0200051332"));
         }},
        {"a member's account made wrong",
         [&](core::Tdm1 &otra) { editar(otra.alumnos, porCodigo, {8.0}, "DC", QStringLiteral("02")); }, nullptr,
         "Recibo A 102 del socio 8: Datos bancarios no son correctos",
         [&] { editar(dm().alumnos, porCodigo, {8.0}, "DC", QStringLiteral("01")); }},
        {"an entry deleted",
         [&](core::Tdm1 &otra) {
             otra.penda->cancelRange();
             ASSERT_TRUE(otra.penda->locate(porRecibo, {QStringLiteral("A"), 102.0}));
             otra.penda->remove();
         },
         nullptr, "Alguno de los vencimientos seleccionados ya no está pendiente; vuelva a seleccionarlos", [] {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        auto pd = dm().ownTable(QStringLiteral("penda"));
        pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
        pd->open();
        billing::SeleccionRemesa s;
        ASSERT_EQ(s.seleccionarTodas(dm().database(), *pd), 2);
        enOtroPuesto(c.cambio);
        QFile::remove(fichero());
        try {
            billing::remesarSeleccion(dm(), s, datos(false));
            if (c.error)
                ADD_FAILURE() << "remitted";
            else
                c.comprobar(leer(fichero()));
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error ? c.error : ""));
        }
        c.deshacer();
    }
}

// Two rows of the view with the same running number are one entry to the selection: the first
// (by row) is chosen, once, and the total counts it once.
TEST_P(RemesaFixture, SelectAllCountsARunningNumberOnceWhateverRowsHoldIt)
{
    const qint64 a101 = autonum(101);
    QSqlQuery q(dm().database().sql());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO %1 (\"Serie\", \"Factura\", \"Cliente\", \"Autonum\", \"Pendiente\", "
                                      "\"Total\", \"Eb\") VALUES ('A', 901, 8, %2, 5, 5, 'B')")
                           .arg(dm().database().quote(dm().database().tableDef(QStringLiteral("pendientea.DB")).sqlName))
                           .arg(a101)));
    auto pd = dm().ownTable(QStringLiteral("penda"));
    pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    pd->open();
    billing::SeleccionRemesa s;
    EXPECT_EQ(s.seleccionarTodas(dm().database(), *pd), 2);
    EXPECT_EQ(s.cuantas(), 2);
    EXPECT_EQ(s.total(), 50) << "entry 101's 30 and entry 102's 20";
}

// Select-all over every pending entry, the desk's among them, chooses each valid one; what it
// keeps for the remittance is only the bank's: the desk's entry of a member with a valid
// account is never sent to the bank, the remittance is refused and nothing is written.
TEST_P(RemesaFixture, ADeskEntryChosenWithTheBanksIsNeverRemitted)
{
    auto pd = dm().ownTable(QStringLiteral("penda"));
    pd->open();
    billing::SeleccionRemesa s;
    ASSERT_EQ(s.seleccionarTodas(dm().database(), *pd), 3);
    ASSERT_TRUE(s.contiene(autonum(107))) << "the desk's entry of a member with a valid account";
    const qsizetype pendientes = rows(QStringLiteral("penda")).size();
    for (const bool marcar : {false, true}) {
        SCOPED_TRACE(marcar ? "booked" : "the file alone");
        try {
            billing::remesarSeleccion(dm(), s, datos(marcar));
            ADD_FAILURE() << "remitted a desk entry";
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Alguno de los vencimientos seleccionados ya no está pendiente; "
                                                  "vuelva a seleccionarlos"));
        }
        EXPECT_FALSE(QFile::exists(fichero()));
        EXPECT_EQ(rows(QStringLiteral("penda")).size(), pendientes);
        EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
        EXPECT_EQ(remesaParams(), 56);
    }
}

// Entries of several kinds in one file, whole and byte for byte, however the entries reach
// the writer (as select-all read them, read again by the remittance, or written again from
// the collections): names and concepts with accents, Ñ, a tab and a character the bank's
// code page lacks; one to four concept lines, and lines left blank between them; a concept
// of the field's whole width; amounts with cents, rounded to the cent, and of seven digits;
// receipt numbers too long for their field, and members of six digits.
TEST_P(RemesaFixture, AFileOfEntriesOfEveryKindIsTheSameWhicheverWayTheEntriesReachIt)
{
    const auto cuenta = [](const char *entidad, const char *oficina, const char *ccc) {
        return billing::digitosControl(QString::fromLatin1(entidad), QString::fromLatin1(oficina), QString::fromLatin1(ccc));
    };
    socio(123456, QStringLiteral("IÑAKI MUÑOZ DE LA FUENTE ÁLVAREZ-ÚB"), "2038", "5800",
          qPrintable(cuenta("2038", "5800", "0000012345")), "0000012345");
    socio(15, QStringLiteral("ZOË\tŁUKASZ"), "3058", "0099", qPrintable(cuenta("3058", "0099", "2718281828")), "2718281828");
    const auto entrada = [&](double factura, double cliente, const QString &nombre, double pendiente,
                             const QStringList &lineas) {
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", factura}, {"Cliente", cliente}, {"Nomcli", nombre},
                           {"Fechafra", kFechafra}, {"Vto", kFechafra}, {"Total", pendiente}, {"Pendiente", pendiente},
                           {"Eb", "B"}});
        addRow(dm().penda, {{"Serie", "A"}, {"Factura", factura}, {"Cliente", cliente}, {"Nomcli", nombre},
                            {"Fechafra", kFechafra}, {"Vto", kFechafra}, {"Total", pendiente}, {"Pendiente", pendiente},
                            {"Eb", "B"}, {"Descripcion", lineas.value(0)}, {"Descripcion1", lineas.value(1)},
                            {"Descripcion2", lineas.value(2)}, {"Descripcion3", lineas.value(3)}});
    };
    entrada(1234567890123, 123456, QStringLiteral("IÑAKI MUÑOZ DE LA FUENTE ÁLVAREZ-ÚB"), 1234567.895,
            {QStringLiteral("CUOTA MUSCULACIÓN Y SPINNING"), QStringLiteral("PISCINA CLIMATIZADA, SPA Y JACUZZI TARDE"),
             QStringLiteral("  SAUNA Y BAÑO TURCO "), QStringLiteral("TAQUILLA Nº 12")});
    entrada(201, 123456, QStringLiteral("IÑAKI MUÑOZ DE LA FUENTE ÁLVAREZ-ÚB"), 0.005, {QString(), QString(), QStringLiteral("SÓLO LA TERCERA")});
    entrada(202, 15, QStringLiteral("ZOË\tŁUKASZ"), 19.9, {QStringLiteral("YOGA\tMAÑANAS Ł")});
    entrada(203, 15, QStringLiteral("ZOË\tŁUKASZ"), 7.1, {QString(), QString(), QString(), QStringLiteral("SÓLO LA CUARTA")});

    auto pd = dm().ownTable(QStringLiteral("penda"));
    pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    pd->open();
    billing::SeleccionRemesa s;
    ASSERT_EQ(s.seleccionarTodas(dm().database(), *pd), 6);
    billing::remesar(dm(), s.entradas(), datos(false));
    const QByteArray leidas = leer(fichero());
    QFile::remove(fichero());
    billing::remesarSeleccion(dm(), s, datos());
    const QByteArray remitido = leer(fichero());
    DatosRemesa otra = datos();
    otra.fichero = dir_.filePath(QStringLiteral("OTRA.Q19"));
    billing::regenerarRemesa(dm(), 57, otra);
    QByteArray esperado;
    for (const char *l : kTodasLasClases)
        esperado += platform::winlatin::encode(QString::fromUtf8(l)) + "\r\n";
    const auto comparar = [&esperado](const char *como, const QByteArray &f) {
        SCOPED_TRACE(como);
        const QList<QByteArray> g = f.split('\n'), w = esperado.split('\n');
        EXPECT_EQ(g.size(), w.size());
        for (int i = 0; i < qMin(g.size(), w.size()); ++i)
            EXPECT_EQ(platform::winlatin::decode(g[i]), platform::winlatin::decode(w[i])) << "registro " << i + 1;
        EXPECT_EQ(f, esperado);
    };
    comparar("read again by the remittance", leidas);
    comparar("as select-all read them", remitido);
    comparar("written again from the collections", leer(otra.fichero));
}

TEST_P(RemesaFixture, WithoutMarkingOnlyTheFileIsWritten)
{
    const auto antes = tablas();
    const auto r = billing::remesar(dm(), todas(), datos(false));
    EXPECT_EQ(leer(fichero()), golden());
    EXPECT_EQ(r.numero, 0);
    EXPECT_EQ(r.recibos, 2);
    EXPECT_EQ(tablas(), antes);
    EXPECT_EQ(remesaParams(), 56);
}

TEST_P(RemesaFixture, NothingChosenWritesNothing)
{
    const auto r = billing::remesar(dm(), {}, datos());
    EXPECT_EQ(r.recibos, 0);
    EXPECT_FALSE(QFile::exists(fichero()));
    EXPECT_EQ(remesaParams(), 56);
}

TEST_P(RemesaFixture, AnInvalidEntryOrPresenterStopsTheRemittanceBeforeAnythingIsWritten)
{
    const auto antes = tablas();
    struct Caso {
        std::function<void(QList<qint64> &, DatosRemesa &)> cambio;
        const char *error;
    } const casos[] = {
        {[this](QList<qint64> &e, DatosRemesa &) { e << autonum(104); },
         "Recibo A 104 del socio 10: Datos bancarios no son correctos"},
        {[this](QList<qint64> &e, DatosRemesa &) { e << autonum(105); },
         "Recibo A 105 del socio 11: El importe pendiente es cero o negativo"},
        {[this](QList<qint64> &e, DatosRemesa &) { e << autonum(106); },
         "Recibo A 106 del socio 11: El importe pendiente es cero o negativo"},
        {[](QList<qint64> &e, DatosRemesa &) { e << 99999; },
         "Alguno de los vencimientos seleccionados ya no está pendiente; vuelva a seleccionarlos"},
        {[this](QList<qint64> &e, DatosRemesa &) { e << autonum(107); },
         "Alguno de los vencimientos seleccionados ya no está pendiente; vuelva a seleccionarlos"},
        {[](QList<qint64> &, DatosRemesa &d) { d.presentador.nif = QStringLiteral("B1234567890"); },
         "El NIF del presentador debe tener de 1 a 9 caracteres"},
        {[](QList<qint64> &, DatosRemesa &d) { d.presentador.dc = QStringLiteral("00"); },
         "Los datos bancarios del presentador no son correctos"},
    };
    for (const Caso &c : casos) {
        QList<qint64> elegidas = todas();
        DatosRemesa d = datos();
        c.cambio(elegidas, d);
        try {
            billing::remesar(dm(), elegidas, d);
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
        EXPECT_FALSE(QFile::exists(fichero())) << c.error;
        EXPECT_EQ(tablas(), antes) << c.error;
        EXPECT_EQ(remesaParams(), 56);
    }
}

TEST_P(RemesaFixture, AFileThatCannotBeWrittenBooksNothing)
{
    const auto antes = tablas();
    QFile estorbo(dir_.filePath(QStringLiteral("carpeta")));
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    DatosRemesa d = datos();
    d.fichero = dir_.filePath(QStringLiteral("carpeta/GIMNASIO.DAT")); // the folder is a file
    try {
        billing::remesar(dm(), todas(), d);
        ADD_FAILURE() << "written through a file";
    } catch (const RemesaError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se puede crear el fichero"))) << e.message().toStdString();
    }
    EXPECT_EQ(tablas(), antes);
    EXPECT_EQ(remesaParams(), 56);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("carpeta")});
}

TEST_P(RemesaFixture, AnEntryLockedElsewhereBooksNothingAndLeavesNoFile)
{
    const auto antes = tablas();
    // A file of that name from an earlier remittance stays as it was.
    {
        QFile viejo(fichero());
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("ANTERIOR");
    }
    std::unique_ptr<engine::Database> otro = connect();
    if (pg())
        otro->separateLockRegistry();
    engine::Table suya(*otro, QStringLiteral("pendientea.DB"));
    suya.open();
    ASSERT_TRUE(suya.locate({QStringLiteral("Factura")}, {102.0}));
    suya.edit(); // another workstation holds the second entry

    EXPECT_THROW(billing::remesar(dm(), todas(), datos()), engine::DbError);
    EXPECT_EQ(tablas(), antes);
    EXPECT_EQ(remesaParams(), 56);
    EXPECT_EQ(leer(fichero()), QByteArray("ANTERIOR"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("GIMNASIO.DAT")});

    suya.cancel();
    EXPECT_EQ(billing::remesar(dm(), todas(), datos()).numero, 57);
    EXPECT_EQ(leer(fichero()), golden());
}

// The database refuses the remittance only at its commit (a deferred check fails): the
// file, already in its place, goes too.
TEST_P(RemesaFixture, ACommitThatFailsLeavesNoFile)
{
    const auto antes = tablas();
    engine::Database &db = dm().database();
    const QStringList sql = pg()
        ? QStringList{QStringLiteral("CREATE TABLE veto_padre (id integer PRIMARY KEY)"),
                      QStringLiteral("CREATE TABLE veto_hijo (p integer REFERENCES veto_padre (id) "
                                     "DEFERRABLE INITIALLY DEFERRED)"),
                      QStringLiteral("CREATE FUNCTION veto() RETURNS trigger AS $$ BEGIN "
                                     "INSERT INTO veto_hijo VALUES (1); RETURN NEW; END $$ LANGUAGE plpgsql"),
                      QStringLiteral("CREATE TRIGGER veto AFTER INSERT ON caixa FOR EACH ROW EXECUTE FUNCTION veto()")}
        : QStringList{QStringLiteral("PRAGMA foreign_keys = ON"),
                      QStringLiteral("CREATE TABLE veto_padre (id integer PRIMARY KEY)"),
                      QStringLiteral("CREATE TABLE veto_hijo (p integer REFERENCES veto_padre (id) "
                                     "DEFERRABLE INITIALLY DEFERRED)"),
                      QStringLiteral("CREATE TRIGGER veto AFTER INSERT ON caixa BEGIN "
                                     "INSERT INTO veto_hijo VALUES (1); END")};
    for (const QString &q : sql)
        db.execDirect(q);
    try {
        billing::remesar(dm(), todas(), datos());
        ADD_FAILURE() << "booked";
    } catch (const engine::DbError &e) {
        EXPECT_FALSE(engine::inDoubt(e)) << "a commit refused is known not to be saved";
    }
    // nothing is left, under its name or another
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        << QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tablas(), antes);
    EXPECT_EQ(remesaParams(), 56);
}

// The answer to the remittance's commit is lost with the server connection. Booked, the file
// takes its name; not booked, nothing is left; while it is not known, the file stays under
// its provisional name, and takes its name or goes once the server can tell.
TEST_P(RemesaFixture, ARemittanceWhoseCommitAnswerIsLostKeepsItsFileUntilItIsKnownWhetherItWasBooked)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    const QString provisional = QStringLiteral(".GIMNASIO.DAT.sin-confirmar");
    const auto enCarpeta = [this] {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    double numero = 56;
    for (const testutil::LostAnswer &c : testutil::kLostAnswers) {
        SCOPED_TRACE(c.what);
        const auto antes = tablas();
        asker.told.clear();
        testutil::CommitCut road(params_);
        engine::Database far(road.params(), &catalog_);
        far.ensureSchema(); // its work tables
        billing::ResultadoRemesa r;
        {
            core::Tdm1 puesto(far);
            road.arm(c.cut);
            road.setReachable(c.reachable);
            bool enDuda = false;
            try {
                r = billing::remesar(puesto, todas(), datos());
            } catch (const engine::DbError &e) {
                enDuda = engine::inDoubt(e);
                if (enDuda)
                    EXPECT_EQ(engine::failureReason(e),
                              QStringLiteral("Se ha perdido la conexión con el servidor de base de datos mientras se "
                                             "guardaba la remesa %1, y aún no se sabe si se ha guardado. Su fichero "
                                             "queda como %2 hasta saberlo: cuando vuelva la conexión tomará el nombre %3 "
                                             "si la remesa se ha guardado, o se borrará si no. Antes de repetirla, mire "
                                             "en el mantenimiento de remesas si está la remesa %1.")
                                  .arg(numero + 1)
                                  .arg(QDir::toNativeSeparators(dir_.filePath(provisional)),
                                       QDir::toNativeSeparators(fichero())));
            }
            EXPECT_EQ(road.cuts(), 1);
            EXPECT_EQ(enDuda, c.inDoubt);
            if (c.inDoubt) {
                // the complete file, under its provisional name only
                EXPECT_EQ(enCarpeta(), QStringList{provisional});
                EXPECT_EQ(leer(dir_.filePath(provisional)), golden());
                ASSERT_TRUE(road.settle(far));
                QCoreApplication::processEvents();
                ASSERT_EQ(asker.told.size(), 1) << "the outcome is told";
                EXPECT_EQ(asker.told.front(),
                          c.saved ? QStringLiteral("La remesa %1 se ha guardado: su fichero es %2.")
                                         .arg(numero + 1)
                                         .arg(QDir::toNativeSeparators(fichero()))
                                   : QStringLiteral("La remesa %1 no se ha guardado y su fichero se ha borrado: se "
                                                    "perdió la conexión con el servidor antes de guardarla. Vuelva a "
                                                    "hacerla.")
                                         .arg(numero + 1));
            } else {
                EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
            }
        }
        core::dm1 = &dm();
        if (c.saved) {
            ++numero;
            if (!c.inDoubt)
                EXPECT_EQ(r.numero, numero);
            EXPECT_EQ(remesaParams(), numero);
            EXPECT_EQ(enCarpeta(), QStringList{QStringLiteral("GIMNASIO.DAT")});
            EXPECT_EQ(leer(fichero()), golden());
            EXPECT_EQ(engine::countRows(dm().database(), QStringLiteral("cobrosa.db"),
                                        engine::Filter::eq(QStringLiteral("Remesa"), numero)),
                      2);
            // the entries again, for the next case
            billing::deshacerRemesa(dm(), numero);
            QFile::remove(fichero());
        } else {
            EXPECT_TRUE(enCarpeta().isEmpty()) << enCarpeta().join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(tablas(), antes);
            EXPECT_EQ(remesaParams(), numero);
        }
    }
}

TEST_P(RemesaFixture, TheNumberIsTakenWhenBooking)
{
    setRemesa(60); // another workstation remitted since the dialog opened
    EXPECT_EQ(billing::remesar(dm(), todas(), datos()).numero, 61);
    EXPECT_EQ(remesaParams(), 61);
    EXPECT_EQ(fila(QStringLiteral("coba"), 101)["Comentario"].toString(), QStringLiteral("N/REMESA Nº 61"));
}

TEST_P(RemesaFixture, TheNumberIsTakenUnderTheSettingsLock)
{
    const auto antes = tablas();
    std::unique_ptr<engine::Database> otro = connect();
    if (pg())
        otro->separateLockRegistry();
    engine::Table suya(*otro, QStringLiteral("PARAMS.DB"));
    suya.open();
    suya.first();
    suya.edit(); // another workstation is numbering
    billing::ContadorRecibos::esperaBloqueoMs = 50;
    EXPECT_THROW(billing::remesar(dm(), todas(), datos()), engine::DbError);
    billing::ContadorRecibos::esperaBloqueoMs = 3000;
    EXPECT_EQ(tablas(), antes);
    EXPECT_FALSE(QFile::exists(fichero()));
    suya.cancel();
    EXPECT_EQ(billing::remesar(dm(), todas(), datos()).numero, 57);
}

// Another workstation holding the settings record numbers a remittance of its own while
// this one waits: this one takes the number after it, read under the lock.
TEST_P(RemesaFixture, TheNumberIsReadOnceTheSettingsLockIsFree)
{
    if (!pg())
        GTEST_SKIP() << "one writer at a time on SQLite: the other workstation cannot post while this one waits";
    std::atomic<bool> bloqueado{false};
    std::string fallo;
    std::thread otra([&] {
        try {
            std::unique_ptr<engine::Database> db = connect();
            db->separateLockRegistry();
            engine::Table params(*db, QStringLiteral("PARAMS.DB"));
            params.open();
            params.first();
            params.edit();
            bloqueado = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            params.field(QStringLiteral("Remesa")).setAsFloat(70);
            params.post();
        } catch (const std::exception &e) {
            fallo = e.what();
            bloqueado = true;
        }
    });
    while (!bloqueado)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double numero = 0;
    try {
        numero = billing::remesar(dm(), todas(), datos()).numero;
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    otra.join();
    ASSERT_EQ(fallo, std::string());
    EXPECT_EQ(numero, 71);
    EXPECT_EQ(remesaParams(), 71);
    EXPECT_EQ(fila(QStringLiteral("coba"), 101)["Comentario"].toString(), QStringLiteral("N/REMESA Nº 71"));
}

TEST(RemesaNumero, OnlyAWholeNumberAboveZeroNamesARemittance)
{
    struct Caso {
        const char *texto;
        double numero;
    } const casos[] = {{"7", 7}, {" 7 ", 7}, {"0007", 7}, {"1234567", 1234567}, {"00", 0}, {"0", 0},
                       {"", 0},  {"abc", 0}, {"7a", 0},   {"-3", 0},            {"7.5", 0}, {"7,5", 0}};
    for (const Caso &c : casos)
        EXPECT_EQ(billing::numeroRemesa(QString::fromLatin1(c.texto)), c.numero) << c.texto;
}

TEST_P(RemesaFixture, RegeneratingOnTheSameDayGivesTheSameFile)
{
    billing::remesar(dm(), todas(), datos());
    ASSERT_EQ(leer(fichero()), golden());
    DatosRemesa d = datos();
    d.fichero = dir_.filePath(QStringLiteral("DAZAROZI.Q19"));
    const auto antes = tablas();
    const auto r = billing::regenerarRemesa(dm(), 57, d);
    EXPECT_EQ(leer(d.fichero), golden());
    EXPECT_EQ(r.recibos, 2);
    EXPECT_EQ(r.aviso, QStringLiteral("Doc.Ordenante: B12345678\nNombre       : GIMNASIO ÑANDÚ SL\n"
                                      "Importe      : 50,00"));
    EXPECT_EQ(tablas(), antes) << "nothing in the tables changes";

    // Errors are told as they are and leave no file.
    QFile::remove(d.fichero);
    try {
        billing::regenerarRemesa(dm(), 58, d);
        ADD_FAILURE();
    } catch (const RemesaError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La remesa 58 no tiene cobros"));
    }
    d.presentador.titular.clear();
    EXPECT_THROW(billing::regenerarRemesa(dm(), 57, d), RemesaError);
    EXPECT_FALSE(QFile::exists(d.fichero));

    // A member whose account went blank stops the file with the writer's code.
    d = datos();
    d.fichero = dir_.filePath(QStringLiteral("DAZAROZI.Q19"));
    engine::Table *t = dm().alumnos;
    ASSERT_TRUE(t->locate(QStringLiteral("Codigo"), 8.0));
    t->edit();
    t->field(QStringLiteral("OFICINA")).setValue(QString());
    t->post();
    try {
        billing::regenerarRemesa(dm(), 57, d);
        ADD_FAILURE();
    } catch (const RemesaError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Recibo A 102 del socio 8 (LUIS OCHO): falta la oficina de su cuenta"));
    }
    EXPECT_FALSE(QFile::exists(d.fichero));
}

TEST_P(RemesaFixture, UndoingARemittanceRestoresItsEntriesAndReceiptsAndLeavesTheOthers)
{
    // Remittance 57 takes the first entry, 58 the second and a third one of member 7.
    entrada(108, 7, QStringLiteral("ANA PEÑA"), 40, 40, {QStringLiteral("CUOTA ABRIL")});
    billing::remesar(dm(), {autonum(101)}, datos());
    const QList<QVariantMap> recibos57 = rows(QStringLiteral("pena"));
    const QList<QVariantMap> pendientes57 = rows(QStringLiteral("penda"));
    billing::remesar(dm(), {autonum(102), autonum(108)}, datos());
    ASSERT_EQ(facturas(QStringLiteral("coba")), (QList<double>{101, 102, 108}));
    // A collection of the desk, and a collection of 58 deleted by hand (its line stays).
    addRow(dm().coba, {{"Serie", "A"}, {"Factura", 104.0}, {"Cliente", 10.0}, {"Importe", 5.0}, {"Fecha", kHoy}});
    addRow(dm().caixa, {{"Fecha", kHoy}, {"Concept", "COBRO DESK"}, {"Debe", 5.0}, {"Tipo", "C"}, {"Numero", 104.0}});
    {
        engine::Table *c = dm().coba;
        ASSERT_TRUE(c->locate(QStringLiteral("Factura"), 108.0));
        c->remove();
    }

    for (const char *nada : {"00", "abc", ""}) {
        const auto antes = tablas();
        EXPECT_EQ(billing::deshacerRemesa(dm(), billing::numeroRemesa(QString::fromLatin1(nada))), 0);
        EXPECT_EQ(tablas(), antes) << nada;
    }

    EXPECT_EQ(billing::deshacerRemesa(dm(), 58), 1);
    const auto deshecha = tablas();
    EXPECT_EQ(billing::deshacerRemesa(dm(), 58), 0) << "undone once only";
    EXPECT_EQ(tablas(), deshecha);
    EXPECT_EQ(facturas(QStringLiteral("coba")), (QList<double>{101, 104})) << "57 and the desk's stay";
    EXPECT_EQ(facturas(QStringLiteral("caixa")), (QList<double>{101, 104})) << "every line of 58 went";
    EXPECT_EQ(remesaParams(), 58) << "the numbers are not given again";

    // 102 is pending again, for what was debited, dated the day of the remittance.
    const QVariantMap e = fila(QStringLiteral("penda"), 102);
    EXPECT_EQ(e["Cliente"].toDouble(), 8);
    EXPECT_EQ(e["Serie"].toString(), QStringLiteral("A"));
    EXPECT_EQ(e["Nomcli"].toString(), QStringLiteral("LUIS OCHO"));
    EXPECT_EQ(e["Fechafra"].toDate(), kHoy);
    EXPECT_EQ(e["Vto"].toDate(), kHoy);
    EXPECT_EQ(e["Descripcion"].toString(), QStringLiteral("N/Recibo: 102"));
    EXPECT_EQ(e["Total"].toDouble(), 20);
    EXPECT_EQ(e["Pendiente"].toDouble(), 20);
    EXPECT_EQ(e["Eb"].toString(), QStringLiteral("B"));
    QList<double> esperadas;
    for (const QVariantMap &p : pendientes57)
        if (p["Factura"].toDouble() != 108) // its collection was deleted by hand
            esperadas << p["Factura"].toDouble();
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(facturas(QStringLiteral("penda")), esperadas);

    // The receipts of 58 (also the one whose collection went by hand) are as they were
    // before it; those of 57 keep their remittance.
    EXPECT_EQ(volcado(rows(QStringLiteral("pena"))), volcado(recibos57));
    EXPECT_EQ(fila(QStringLiteral("pena"), 101)["Remesa"].toDouble(), 57);
    EXPECT_EQ(fila(QStringLiteral("pena"), 101)["Pendiente"].toDouble(), 0);
}

TEST_P(RemesaFixture, AnUndoThatFailsChangesNothing)
{
    billing::remesar(dm(), todas(), datos());
    const auto antes = tablas();
    // Another workstation holds a receipt of the remittance: the undo stops at it.
    std::unique_ptr<engine::Database> otro = connect();
    if (pg())
        otro->separateLockRegistry();
    engine::Table suya(*otro, QStringLiteral("recibos.db"));
    suya.open();
    ASSERT_TRUE(suya.locate({QStringLiteral("Factura")}, {102.0}));
    suya.edit();
    EXPECT_THROW(billing::deshacerRemesa(dm(), 57), engine::DbError);
    EXPECT_EQ(tablas(), antes);
    suya.cancel();
    EXPECT_EQ(billing::deshacerRemesa(dm(), 57), 2);
    EXPECT_TRUE(rows(QStringLiteral("coba")).isEmpty());
}

// A remittance of 10,000 entries is booked and undone on a server with its default settings
// (whose lock table has room for 64 locks a connection allowed); while the undo is open
// another workstation connects and works, and the collections it holds are refused to it.
TEST_P(RemesaFixture, TenThousandEntriesAreRemittedAndUndoneWhileOtherDesksWork)
{
    constexpr int kMuchas = 10000;
    QList<QVariantList> recibos, pendientes;
    for (int i = 1; i <= kMuchas; ++i) {
        const double factura = 10000 + i, importe = 20 + i % 7;
        const QVariantList comun{QStringLiteral("A"), factura, 7.0, QStringLiteral("ANA PEÑA"), kFechafra, kFechafra,
                                 importe, importe, QStringLiteral("B")};
        recibos << comun;
        pendientes << comun + QVariantList{QStringLiteral("N/Recibo: %1").arg(qint64(factura))};
    }
    const QStringList campos{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                             QStringLiteral("Nomcli"), QStringLiteral("Fechafra"), QStringLiteral("Vto"),
                             QStringLiteral("Total"), QStringLiteral("Pendiente"), QStringLiteral("Eb")};
    engine::Database &db = dm().database();
    engine::insertRows(db, QStringLiteral("recibos.db"), campos, recibos);
    engine::insertRows(db, QStringLiteral("pendientea.DB"), campos + QStringList{QStringLiteral("Descripcion")}, pendientes);
    addRow(dm().coba, {{"Serie", "A"}, {"Factura", 104.0}, {"Cliente", 10.0}, {"Importe", 5.0}, {"Fecha", kHoy}});
    const qint64 pendientesAntes = engine::countRows(db, QStringLiteral("pendientea.DB"), {});

    // In the middle of the remittance (its collections written, its receipts and entries not
    // yet) another workstation tries to change what a receipt and an entry of it have pending,
    // and is refused; on PostgreSQL it changes a receipt and an entry outside the remittance
    // meanwhile, and is refused ones of it.
    bool remesando = false;
    billing::entreRetenerYEscribirRemesa = [&] {
        remesando = true;
        refusedElsewhere(QStringLiteral("recibos.db"), {QStringLiteral("Factura")}, {10105.0}, QStringLiteral("Pendiente"), 3.0);
        refusedElsewhere(QStringLiteral("pendientea.DB"), {QStringLiteral("Factura")}, {19998.0},
                         QStringLiteral("Pendiente"), 3.0);
        if (pg()) {
            elsewhereDuringBooking(QStringLiteral("recibos.db"), {QStringLiteral("Factura")}, {103.0}, {10205.0},
                                   QStringLiteral("Pendiente"), 24.0);
            elsewhereDuringBooking(QStringLiteral("pendientea.DB"), {QStringLiteral("Factura")}, {103.0}, {101.0},
                                   QStringLiteral("Pendiente"), 24.0);
        }
    };
    const auto r = billing::remesar(dm(), todas(), datos());
    billing::entreRetenerYEscribirRemesa = nullptr;
    EXPECT_TRUE(remesando);
    ASSERT_EQ(r.recibos, kMuchas + 2); // with 101 and 102 of the fixture
    ASSERT_EQ(engine::countRows(db, QStringLiteral("pendientea.DB"), {}), pendientesAntes - r.recibos);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("recibos.db"),
                                engine::Filter::eq(QStringLiteral("Remesa"), 57.0)
                                    && engine::Filter::eq(QStringLiteral("Pendiente"), 0.0)),
              kMuchas + 2)
        << "every receipt is paid by the remittance";
    if (pg()) {
        EXPECT_EQ(fila(QStringLiteral("pena"), 103)["Pendiente"].toDouble(), 24) << "the other desk's change stays";
        EXPECT_EQ(fila(QStringLiteral("penda"), 103)["Pendiente"].toDouble(), 24) << "the other desk's change stays";
    }

    // In the middle of the undo (its receipts read, none written yet) another workstation tries
    // to change what one of them has pending, and is refused; on PostgreSQL it changes a
    // collection outside the remittance meanwhile, and is refused one of it.
    bool enMedio = false;
    billing::entreLeerYReponerRecibos = [&] {
        enMedio = true;
        refusedElsewhere(QStringLiteral("recibos.db"), {QStringLiteral("Factura")}, {10105.0}, QStringLiteral("Pendiente"), 3.0);
        if (pg())
            elsewhereDuringBooking(QStringLiteral("cobrosa.db"), {QStringLiteral("Factura")}, {104.0}, {10005.0},
                                   QStringLiteral("Importe"), 6.0);
    };
    EXPECT_EQ(billing::deshacerRemesa(dm(), 57), kMuchas + 2);
    billing::entreLeerYReponerRecibos = nullptr;
    EXPECT_TRUE(enMedio);
    EXPECT_EQ(fila(QStringLiteral("pena"), 10105)["Pendiente"].toDouble(), 20 + 105 % 7) << "owes its amount again";

    const engine::Filter deLaRemesa = engine::Filter::eq(QStringLiteral("Remesa"), 57.0);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("cobrosa.db"), deLaRemesa), 0);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("caixa"), deLaRemesa), 0);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("recibos.db"), deLaRemesa), 0);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("pendientea.DB"), {}), pendientesAntes);
    EXPECT_EQ(engine::countRows(db, QStringLiteral("recibos.db"),
                                engine::Filter::gt(QStringLiteral("Factura"), 10000.0)
                                    && engine::Filter::ge(QStringLiteral("Pendiente"), 20.0)),
              kMuchas)
        << "every receipt owes its amount again";
    if (pg())
        EXPECT_EQ(fila(QStringLiteral("coba"), 104)["Importe"].toDouble(), 6) << "the other desk's change stays";
}

// Between the remittance's holding of its entries and receipts and their booking, a receipt
// is given another pending amount, put in another remittance or deleted, or an entry is
// collected in part, given another concept or deleted: the remittance stops, nothing of it
// is stored and no bank file is left. No other workstation can change them then (the
// remittance holds them, see above): the change is made on the remittance's own connection,
// inside its transaction, and goes back with it.
TEST_P(RemesaFixture, ARowChangedAfterTheRemittanceHeldItStopsIt)
{
    const auto poner = [](const char *campo, const QVariant &valor) {
        return [campo, valor](engine::Table &t) {
            t.edit();
            t.field(QString::fromLatin1(campo)).setValue(valor);
            t.post();
        };
    };
    const auto borrar = [](engine::Table &t) { t.remove(); };
    const QString reciboCambiado = QStringLiteral("El recibo A %1 del socio %2 ha cambiado en otro puesto mientras se "
                                                  "hacía la remesa; vuelva a intentarlo. No se ha guardado la remesa.");
    struct Caso {
        const char *nombre;
        const char *tabla;
        double factura;
        std::function<void(engine::Table &)> cambio;
        QString error;
    };
    const Caso casos[] = {
        {"a receipt's pending amount set", "recibos.db", 101, poner("Pendiente", 12.5), reciboCambiado.arg(101).arg(7)},
        {"a receipt put in another remittance", "recibos.db", 102, poner("Remesa", 60.0), reciboCambiado.arg(102).arg(8)},
        {"a receipt deleted", "recibos.db", 101, borrar, reciboCambiado.arg(101).arg(7)},
        {"an entry collected in part", "pendientea.DB", 102, poner("Pendiente", 10.0), kNoPendiente},
        {"an entry given another concept", "pendientea.DB", 101, poner("Descripcion1", QStringLiteral("PILATES")),
         kNoPendiente},
        {"an entry deleted", "pendientea.DB", 102, borrar, kNoPendiente},
    };
    const auto enCarpeta = [this] { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    const QString antes = tablas();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        bool cambiado = false;
        billing::entreRetenerYEscribirRemesa = [&] {
            engine::Table t(*db_, QString::fromLatin1(c.tabla));
            t.open();
            ASSERT_TRUE(t.locate({QStringLiteral("Factura")}, {c.factura}));
            c.cambio(t);
            cambiado = true;
        };
        try {
            billing::remesar(dm(), todas(), datos());
            ADD_FAILURE() << "booked over a row changed after it was held";
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
        billing::entreRetenerYEscribirRemesa = nullptr;
        EXPECT_TRUE(cambiado);
        EXPECT_EQ(tablas(), antes) << "nothing of the remittance is stored, and the change went back with it";
        EXPECT_EQ(remesaParams(), 56);
        EXPECT_TRUE(enCarpeta().isEmpty()) << enCarpeta().join(QLatin1Char(' ')).toStdString();
    }
    // nothing changed meanwhile: the same remittance is booked
    EXPECT_EQ(billing::remesar(dm(), todas(), datos()).numero, 57);
    EXPECT_EQ(leer(fichero()), golden());
}

// The file takes its name once the remittance is booked: a program stopped before the
// commit leaves no bank file for a remittance that never was.
// Between the undo's reading of its receipts and their booking, one is taken out of the
// remittance (returned, or put in another one), deleted, or given another pending amount: the
// undo stops and names that receipt, and nothing of it is stored. No other workstation can
// change a receipt then (the undo holds them, see above): the change is made on the undo's own
// connection, inside its transaction, and goes back with it.
TEST_P(RemesaFixture, AReceiptChangedElsewhereWhileTheUndoRunsStopsIt)
{
    struct Caso {
        const char *nombre;
        double factura;
        std::function<void(engine::Table &recibo)> cambio;
    };
    const Caso casos[] = {
        {"returned", 101,
         [](engine::Table &r) {
             r.edit();
             r.field(QStringLiteral("Remesa")).setValue(QVariant());
             r.field(QStringLiteral("Pendiente")).setValue(r.field(QStringLiteral("Total")).value());
             r.post();
         }},
        {"put in another remittance", 102,
         [](engine::Table &r) {
             r.edit();
             r.field(QStringLiteral("Remesa")).setValue(60.0);
             r.post();
         }},
        {"deleted", 108, [](engine::Table &r) { r.remove(); }},
        // what it has pending is written by the undo: it is not written over
        {"its pending amount set", 102,
         [](engine::Table &r) {
             r.edit();
             r.field(QStringLiteral("Pendiente")).setValue(12.5);
             r.post();
         }},
    };
    entrada(108, 7, QStringLiteral("ANA PEÑA"), 40, 40);
    billing::remesar(dm(), todas(), datos());
    for (const Caso &c : casos)
        ASSERT_EQ(fila(QStringLiteral("pena"), c.factura)["Remesa"].toDouble(), 57) << c.factura;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QStringList antes = volcados({"penda", "coba", "caixa"});
        const QList<QVariantMap> recibos = rows(QStringLiteral("pena"));
        const QVariantMap suyo = fila(QStringLiteral("pena"), c.factura);
        bool cambiado = false;
        billing::entreLeerYReponerRecibos = [&] {
            engine::Table r(*db_, QStringLiteral("recibos.db"));
            r.open();
            ASSERT_TRUE(r.locate({QStringLiteral("Factura")}, {c.factura}));
            c.cambio(r);
            cambiado = true;
        };
        try {
            billing::deshacerRemesa(dm(), 57);
            ADD_FAILURE() << "undone over a receipt changed elsewhere";
        } catch (const engine::DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("El recibo A %1 de la remesa 57 ha cambiado en otro puesto; vuelva a intentarlo")
                                       .arg(qint64(c.factura)));
        }
        billing::entreLeerYReponerRecibos = nullptr;
        EXPECT_TRUE(cambiado);
        const QStringList despues = volcados({"penda", "coba", "caixa"});
        EXPECT_EQ(despues, antes) << "nothing of the undo is stored";
        EXPECT_EQ(volcadoSin(rows(QStringLiteral("pena")), c.factura), volcadoSin(recibos, c.factura)) << "the other receipts stay";
        EXPECT_EQ(volcado({fila(QStringLiteral("pena"), c.factura)}), volcado({suyo})) << "the change went back with the undo";
    }
}

// Between the undo's reading of the collections and their deletion, the amount of one is
// changed, or it is taken out of the remittance or deleted: the undo stops and nothing of it is
// stored. (The undo holds the collections against other workstations: the change is made on
// its own connection, and goes back with it.)
TEST_P(RemesaFixture, ACollectionChangedElsewhereWhileTheUndoRunsStopsIt)
{
    struct Caso {
        const char *nombre;
        double factura;
        std::function<void(engine::Table &cobro)> cambio;
    };
    const auto poner = [](const char *campo, const QVariant &valor) {
        return [campo, valor](engine::Table &c) {
            c.edit();
            c.field(QString::fromLatin1(campo)).setValue(valor);
            c.post();
        };
    };
    const Caso casos[] = {
        {"amount changed", 101, poner("Importe", 25.0)},
        {"taken out of the remittance", 102, poner("Remesa", QVariant())},
        {"deleted", 101, [](engine::Table &c) { c.remove(); }},
    };
    billing::remesar(dm(), todas(), datos());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QStringList antes = volcados({"penda", "pena", "caixa"});
        const QList<QVariantMap> cobros = rows(QStringLiteral("coba"));
        bool cambiado = false;
        // the entries pending again are written before the collections go
        const QMetaObject::Connection durante =
            QObject::connect(&dm().database(), &engine::Database::tableWritten, [&](const QString &tabla) {
                if (cambiado || tabla != QLatin1String("pendientea"))
                    return;
                cambiado = true;
                engine::Table t(*db_, QStringLiteral("cobrosa.db"));
                t.open();
                ASSERT_TRUE(t.locate({QStringLiteral("Factura")}, {c.factura}));
                c.cambio(t);
            });
        try {
            billing::deshacerRemesa(dm(), 57);
            ADD_FAILURE() << "undone over a collection changed elsewhere";
        } catch (const engine::DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("La remesa 57 ha cambiado en otro puesto; vuelva a intentarlo"));
        }
        QObject::disconnect(durante);
        EXPECT_TRUE(cambiado);
        const QStringList despues = volcados({"penda", "pena", "caixa"});
        EXPECT_EQ(despues, antes) << "nothing of the undo is stored";
        EXPECT_EQ(volcado(rows(QStringLiteral("coba"))), volcado(cobros)) << "the change went back with the undo";
    }
}

TEST_P(RemesaFixture, TheFileTakesItsNameOnlyAfterTheCommit)
{
    bool visto = false;
    billing::antesDeConfirmarRemesa = [&] {
        visto = true;
        EXPECT_FALSE(QFile::exists(fichero())) << "a complete file for a remittance not yet booked";
        EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).filter(QStringLiteral("GIMNASIO.DAT")).size() <= 1);
    };
    const auto r = billing::remesar(dm(), todas(), datos());
    billing::antesDeConfirmarRemesa = nullptr;
    EXPECT_TRUE(visto);
    EXPECT_EQ(r.numero, 57);
    EXPECT_TRUE(r.errorFichero.isEmpty());
    EXPECT_EQ(leer(fichero()), golden());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("GIMNASIO.DAT")});
}

// The remittance's commit is on the disk before its file takes its name, whatever the
// connection does for every day's bookings: a power cut after the file appeared cannot
// take the booking away.
TEST_P(RemesaFixture, TheBookingIsOnTheDiskBeforeTheFileTakesItsName)
{
    engine::Database &db = dm().database();
    // the server's every day made lazy, so that a commit to the disk shows
    if (pg())
        db.execDirect(QStringLiteral("SET synchronous_commit TO off"));
    auto sincronia = [&db] {
        QSqlQuery q(db.sql());
        const bool ok = q.exec(db.dialect() == engine::Dialect::SQLite ? QStringLiteral("PRAGMA synchronous")
                                                                       : QStringLiteral("SHOW synchronous_commit"))
                        && q.next();
        return ok ? q.value(0).toString() : QString();
    };
    const QString cadaDia = pg() ? QStringLiteral("off") : QStringLiteral("1");
    const QString aDisco = pg() ? QStringLiteral("on") : QStringLiteral("2");
    ASSERT_EQ(sincronia(), cadaDia);
    bool visto = false;
    billing::antesDeConfirmarRemesa = [&] {
        visto = true;
        EXPECT_EQ(sincronia(), aDisco) << "the commit that comes is synced";
        EXPECT_FALSE(QFile::exists(fichero()));
    };
    const auto r = billing::remesar(dm(), todas(), datos());
    billing::antesDeConfirmarRemesa = nullptr;
    EXPECT_TRUE(visto);
    EXPECT_EQ(r.numero, 57);
    EXPECT_EQ(leer(fichero()), golden());
    EXPECT_EQ(sincronia(), cadaDia) << "every day's bookings as before";
}

// A remittance that is not booked leaves nothing in the folder: not its own file, nor one
// that a run stopped before its booking left under the provisional name. And a file that
// cannot be made is told by the name the user chose.
TEST_P(RemesaFixture, ARemittanceNotBookedLeavesNoFileAndNamesTheFileChosen)
{
    const QString dejado = dir_.filePath(QStringLiteral(".GIMNASIO.DAT.sin-confirmar"));
    {
        QFile f(dejado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(golden());
    }
    const auto antes = tablas();
    billing::trasLeerEntradasRemesa = [this] {
        engine::updateRows(dm().database(), QStringLiteral("pendientea.DB"),
                           engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(101))),
                           {{QStringLiteral("Pendiente"), 10.0}});
    };
    EXPECT_THROW(billing::remesar(dm(), todas(), datos()), RemesaError);
    billing::trasLeerEntradasRemesa = nullptr;
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();

    const auto ahora = tablas();
    for (const bool marcar : {true, false}) {
        SCOPED_TRACE(marcar ? "booked" : "file only");
        DatosRemesa d = datos(marcar);
        d.fichero = dir_.filePath(QStringLiteral("falta/GIMNASIO.DAT"));
        try {
            billing::remesar(dm(), todas(), d);
            ADD_FAILURE() << "a file in a folder that is not there";
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("No se puede crear el fichero %1: no existe la carpeta %2")
                                       .arg(QDir::toNativeSeparators(d.fichero),
                                            QDir::toNativeSeparators(dir_.filePath(QStringLiteral("falta")))));
        }
        EXPECT_EQ(tablas(), ahora) << "nothing booked";
    }
    EXPECT_NE(ahora, antes) << "the other desk's collection stays";
}

// The remittance is booked, but its file cannot take its name: the booking stays, and the
// user is told to make the file again from the remittance history.
TEST_P(RemesaFixture, AFileThatCannotTakeItsNameAfterTheBookingIsToldAndTheBookingStays)
{
    billing::antesDeConfirmarRemesa = [&] {
        // something takes the name meanwhile: a folder that is not empty
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("GIMNASIO.DAT/dentro")));
    };
    const auto r = billing::remesar(dm(), todas(), datos());
    billing::antesDeConfirmarRemesa = nullptr;
    EXPECT_EQ(r.numero, 57);
    EXPECT_EQ(remesaParams(), 57);
    EXPECT_EQ(facturas(QStringLiteral("coba")), (QList<double>{101, 102}));
    EXPECT_TRUE(r.errorFichero.startsWith(QStringLiteral("La remesa 57 se ha guardado, pero no se ha podido crear el "
                                                         "fichero ")))
        << r.errorFichero.toStdString();
    EXPECT_TRUE(r.errorFichero.contains(QStringLiteral("Vuelva a crearlo desde el mantenimiento de remesas")))
        << r.errorFichero.toStdString();
    // nothing of it is left under another name
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// An entry collected in part at another desk after the remittance read it, before its
// booking: it would go to the bank at the amount it no longer owes. Nothing is booked.
TEST_P(RemesaFixture, AnEntryCollectedInPartElsewhereAfterItWasReadStopsTheRemittance)
{
    billing::trasLeerEntradasRemesa = [this] {
        // the other desk's collection, committed
        engine::updateRows(dm().database(), QStringLiteral("pendientea.DB"),
                           engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(101))),
                           {{QStringLiteral("Pendiente"), 10.0}});
    };
    try {
        billing::remesar(dm(), todas(), datos());
        ADD_FAILURE() << "remitted at the old amount";
    } catch (const RemesaError &e) {
        EXPECT_EQ(e.message(), kNoPendiente);
    }
    billing::trasLeerEntradasRemesa = nullptr;
    EXPECT_EQ(remesaParams(), 56);
    EXPECT_EQ(facturas(QStringLiteral("coba")), QList<double>{});
    EXPECT_FALSE(QFile::exists(fichero()));
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no file left under another name";
    // both entries stay pending, the one collected in part at what it owes now
    EXPECT_EQ(engine::countRows(dm().database(), QStringLiteral("pendientea.DB"),
                                engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(101)))
                                    && engine::Filter::eq(QStringLiteral("Pendiente"), 10.0)),
              1);
    EXPECT_EQ(engine::countRows(dm().database(), QStringLiteral("pendientea.DB"),
                                engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(102)))),
              1);
}

// An entry changed at another desk after the remittance read it, before it holds it, in
// anything the remittance takes of it (a concept line, the name, the way of paying): the
// file and the collection would carry what it no longer says. Nothing is booked.
TEST_P(RemesaFixture, AnEntryChangedElsewhereAfterItWasReadStopsTheRemittance)
{
    const struct {
        const char *campo;
        QVariant ahora, antes;
    } casos[] = {
        {"Descripcion1", QStringLiteral("PILATES MARZO"), QStringLiteral("AEROBIC MARZO")},
        {"Nomcli", QStringLiteral("ANA PEÑA RUIZ"), QStringLiteral("ANA PEÑA")},
        {"Eb", QStringLiteral("E"), QStringLiteral("B")},
    };
    const engine::Filter la101 = engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(101)));
    const QString antes = tablas();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.campo);
        billing::trasLeerEntradasRemesa = [&] {
            // the other desk's change, committed
            engine::updateRows(dm().database(), QStringLiteral("pendientea.DB"), la101,
                               {{QString::fromLatin1(c.campo), c.ahora}});
        };
        try {
            billing::remesar(dm(), todas(), datos());
            ADD_FAILURE() << "remitted the entry as it was read";
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), kNoPendiente);
        }
        billing::trasLeerEntradasRemesa = nullptr;
        EXPECT_EQ(remesaParams(), 56);
        EXPECT_EQ(facturas(QStringLiteral("coba")), QList<double>{});
        EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no bank file";
        engine::updateRows(dm().database(), QStringLiteral("pendientea.DB"), la101, {{QString::fromLatin1(c.campo), c.antes}});
        EXPECT_EQ(tablas(), antes) << "both entries stay pending";
    }
}

// Entries chosen by select-all, then changed at another desk after the remittance took them
// as read and before it holds them, in what it takes of them: the file and the collection
// would carry what they no longer say. Nothing is booked, whichever way they are held.
TEST_P(RemesaFixture, WhatSelectAllReadGoesOnlyWhileNothingItTookChanged)
{
    const auto poner = [this](double factura, const char *campo, const QVariant &v) {
        return [this, factura, campo, v] { ponerEntrada(factura, campo, v); };
    };
    const struct {
        const char *nombre;
        std::function<void()> cambio, deshacer;
    } casos[] = {
        {"an entry collected in part", poner(101, "Pendiente", 10.0), poner(101, "Pendiente", 30.0)},
        {"an entry given another concept", poner(102, "Descripcion", QStringLiteral("PILATES")),
         poner(102, "Descripcion", QStringLiteral("N/Recibo: 102"))},
        {"an entry moved to the desk", poner(101, "Eb", QStringLiteral("E")), poner(101, "Eb", QStringLiteral("B"))},
        {"an entry with another name", poner(102, "Nomcli", QStringLiteral("LUIS OCHOA")),
         poner(102, "Nomcli", QStringLiteral("LUIS OCHO"))},
        {"an entry deleted",
         [this] {
             engine::deleteRows(dm().database(), QStringLiteral("pendientea.DB"),
                                engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(102))));
         },
         [] {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const billing::SeleccionRemesa s = seleccionTodas();
        ASSERT_EQ(s.cuantas(), 2);
        billing::trasLeerEntradasRemesa = c.cambio;
        try {
            billing::remesarSeleccion(dm(), s, datos());
            ADD_FAILURE() << "remitted the entries as they were read";
        } catch (const RemesaError &e) {
            EXPECT_EQ(e.message(), kNoPendiente);
        }
        billing::trasLeerEntradasRemesa = nullptr;
        EXPECT_EQ(remesaParams(), 56);
        EXPECT_EQ(facturas(QStringLiteral("coba")), QList<double>{});
        EXPECT_EQ(facturas(QStringLiteral("caixa")), QList<double>{});
        EXPECT_EQ(fila(QStringLiteral("pena"), 101)["Pendiente"].toDouble(), 30) << "the receipts stay unpaid";
        EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no bank file";
        c.deshacer();
    }
}

// What select-all read goes as it read it when what changed meanwhile is not of it: an entry
// it did not choose, or a field of a chosen entry that the remittance does not take.
TEST_P(RemesaFixture, WhatSelectAllReadGoesAsReadPastChangesOutsideIt)
{
    const struct {
        const char *nombre;
        std::function<void()> cambio;
    } casos[] = {
        {"an entry not chosen collected in part", [this] { ponerEntrada(107, "Pendiente", 2.0); }},
        {"the due date of a chosen entry", [this] { ponerEntrada(101, "Vto", QDate(2026, 3, 20)); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const billing::SeleccionRemesa s = seleccionTodas();
        ASSERT_EQ(s.cuantas(), 2);
        billing::trasLeerEntradasRemesa = c.cambio;
        const auto r = billing::remesarSeleccion(dm(), s, datos());
        billing::trasLeerEntradasRemesa = nullptr;
        EXPECT_EQ(r.recibos, 2);
        EXPECT_EQ(r.total, 50);
        EXPECT_EQ(remesaParams(), r.numero);
        EXPECT_EQ(facturas(QStringLiteral("coba")), (QList<double>{101, 102}));
        EXPECT_EQ(facturas(QStringLiteral("caixa")), (QList<double>{101, 102}));
        EXPECT_TRUE(fila(QStringLiteral("penda"), 101).isEmpty());
        EXPECT_TRUE(fila(QStringLiteral("penda"), 102).isEmpty());
        EXPECT_EQ(fila(QStringLiteral("pena"), 102)["Pendiente"].toDouble(), 0);
        EXPECT_EQ(leer(fichero()), golden());
        ASSERT_GT(billing::deshacerRemesa(dm(), r.numero), 0);
        QFile::remove(fichero());
    }
}

// A pending amount with half a cent (typed before amounts were kept to the cent) goes to
// the bank rounded half away from zero, and is the amount collected and booked: what was
// read and what is there are compared in cents.
TEST_P(RemesaFixture, AnAmountWithHalfACentIsRemittedToTheCent)
{
    const struct {
        double factura, pendiente, enCentimos;
    } casos[] = {{110, 12.345, 12.35}, {111, 5.625, 5.63}, {112, 0.005, 0.01}, {113, 2.675, 2.68}};
    QList<qint64> elegidas;
    for (const auto &c : casos) {
        entrada(c.factura, 7, QStringLiteral("ANA PEÑA"), c.pendiente, c.pendiente);
        elegidas << autonum(c.factura);
    }
    const auto r = billing::remesar(dm(), elegidas, datos());
    EXPECT_EQ(r.numero, 57);
    EXPECT_EQ(r.recibos, 4);
    EXPECT_DOUBLE_EQ(r.total, 20.67);
    EXPECT_EQ(facturas(QStringLiteral("penda")), (QList<double>{101, 102, 103, 104, 105, 106, 107}))
        << "the four went to the bank";
    for (const auto &c : casos) {
        SCOPED_TRACE(c.factura);
        EXPECT_DOUBLE_EQ(fila(QStringLiteral("coba"), c.factura)["Importe"].toDouble(), c.enCentimos);
        double debe = 0;
        for (const QVariantMap &l : rows(QStringLiteral("caixa")))
            if (l["Numero"].toDouble() == c.factura)
                debe += l["Debe"].toDouble();
        EXPECT_DOUBLE_EQ(debe, c.enCentimos);
        EXPECT_EQ(fila(QStringLiteral("pena"), c.factura)["Remesa"].toDouble(), 57);
    }
    EXPECT_TRUE(leer(fichero()).contains("0000001235")) << "12,35 in the file";
}

TEST_P(RemesaFixture, TheBankFileIsReadableByItsOwnerOnly)
{
    billing::remesar(dm(), todas(), datos());
    EXPECT_EQ(QFile::permissions(fichero()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    DatosRemesa d = datos();
    d.fichero = dir_.filePath(QStringLiteral("DAZAROZI.Q19"));
    billing::regenerarRemesa(dm(), 57, d);
    EXPECT_EQ(QFile::permissions(d.fichero) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// An entry the bank file cannot carry is told by its receipt, its member and the reason,
// never by the writer's code alone.
TEST_P(RemesaFixture, AnEntryTheFileCannotCarryIsToldByReceiptMemberAndReason)
{
    entrada(108, 7, QStringLiteral("ANA PEÑA"), 100000000, 100000000);
    const auto antes = tablas();
    try {
        billing::remesar(dm(), {autonum(101), autonum(108)}, datos());
        ADD_FAILURE() << "remitted";
    } catch (const RemesaError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Recibo A 108 del socio 7 (ANA PEÑA): el importe no cabe en el fichero "
                                              "del banco (de 0,01 a 99.999.999,99 euros)"));
        EXPECT_FALSE(e.message().contains(QStringLiteral("código")));
    }
    EXPECT_EQ(tablas(), antes);
    EXPECT_FALSE(QFile::exists(fichero()));
}

// The desk collects a receipt its screen still shows as pending after another workstation
// remitted it or collected it: the desk's collection is refused and nothing is charged twice.
TEST_P(RemesaFixture, ADeskCollectionOfAnEntryRemittedOrCollectedElsewhereIsRefused)
{
    struct Caso {
        const char *nombre;
        std::function<void(core::Tdm1 &otra)> antes; // what the other workstation books first
        int cobros, lineas;                          // collections and cash-book lines of 101 after it
    };
    auto cobrarEn = [](core::Tdm1 &m, double importe) {
        engine::Table *p = m.penda;
        p->cancelRange();
        ASSERT_TRUE(p->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 101.0}));
        engine::Table *c = m.coba;
        c->append();
        for (const char *f : {"Cliente", "Serie", "Factura"})
            c->field(QLatin1String(f)).setValue(p->field(QLatin1String(f)).value());
        c->field(QStringLiteral("Importe")).setValue(importe);
        c->field(QStringLiteral("Fecha")).setValue(kHoy);
        c->field(QStringLiteral("Fpago")).setValue(1.0);
        billing::cobrarPendiente(m, *c, billing::entradaCobro(*p));
    };
    const Caso casos[] = {
        {"remitted", [&](core::Tdm1 &otra) { billing::remesar(otra, {autonum(101)}, datos()); }, 1, 1},
        {"collected whole", [&](core::Tdm1 &otra) { cobrarEn(otra, 30); }, 1, 1},
        {"collected in part", [&](core::Tdm1 &otra) { cobrarEn(otra, 10); }, 1, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // This desk's screen stands on entry 101 (pending 30) and starts collecting it.
        engine::Table *penda = dm().penda;
        penda->cancelRange();
        ASSERT_TRUE(penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 101.0}));
        engine::Table *coba = dm().coba;
        coba->append();
        for (const char *f : {"Cliente", "Serie", "Factura"})
            coba->field(QLatin1String(f)).setValue(penda->field(QLatin1String(f)).value());
        coba->field(QStringLiteral("Importe")).setValue(penda->field(QStringLiteral("Pendiente")).value());
        coba->field(QStringLiteral("Fecha")).setValue(kHoy);
        coba->field(QStringLiteral("Fpago")).setValue(1.0);
        const billing::EntradaCobro empezada = billing::entradaCobro(*penda);

        enOtroPuesto(c.antes);
        const auto despues = tablas();
        try {
            billing::cobrarPendiente(dm(), *coba, empezada);
            ADD_FAILURE() << "collected twice";
        } catch (const engine::DbError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("El recibo A 101 del socio 7 (ANA PEÑA) ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("en otro puesto"))) << e.message().toStdString();
        }
        EXPECT_EQ(tablas(), despues) << "nothing of this desk's collection is stored";
        int cobros = 0, lineas = 0;
        for (const QVariantMap &x : rows(QStringLiteral("coba")))
            cobros += x["Factura"].toDouble() == 101;
        for (const QVariantMap &x : rows(QStringLiteral("caixa")))
            lineas += x["Numero"].toDouble() == 101;
        EXPECT_EQ(cobros, c.cobros);
        EXPECT_EQ(lineas, c.lineas);
        if (coba->state() == engine::State::Insert)
            coba->cancel();
        if (penda->editing())
            penda->cancel();

        // back to the fixture's state for the next case
        for (const char *t : {"coba", "caixa", "penda", "pena"}) {
            auto tabla = dm().ownTable(QString::fromLatin1(t));
            tabla->open();
            for (tabla->first(); !tabla->eof();)
                tabla->remove();
        }
        entrada(101, 7, QStringLiteral("ANA PEÑA"), 30, 30, {QStringLiteral("MUSCULACION MARZO")});
        for (engine::Table *t : {dm().penda, dm().pena, dm().coba, dm().caixa})
            t->refresh();
    }
}

// The answer to a desk collection's commit is lost with the server connection: saved, it
// is done; while it is not known, the desk is told so, then the outcome, and trying again
// never charges the receipt twice.
TEST_P(RemesaFixture, ADeskCollectionWhoseCommitAnswerIsLostIsToldAsItIsAndNeverChargedTwice)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    const auto cobrosDe101 = [this] {
        return engine::countRows(dm().database(), QStringLiteral("cobrosa.db"), engine::Filter::eq(QStringLiteral("Factura"), 101.0));
    };
    for (const testutil::LostAnswer &c : testutil::kLostAnswers) {
        SCOPED_TRACE(c.what);
        asker.told.clear();
        testutil::CommitCut road(params_);
        engine::Database far(road.params(), &catalog_);
        far.ensureSchema(); // its work tables
        {
            core::Tdm1 puesto(far);
            engine::Table *penda = puesto.penda;
            ASSERT_TRUE(penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 101.0}));
            engine::Table *coba = puesto.coba;
            const auto empezar = [coba] { // the collection typed, unless it is still on the screen
                if (coba->state() == engine::State::Insert)
                    return;
                coba->append();
                coba->field(QStringLiteral("Importe")).setValue(30.0);
                coba->field(QStringLiteral("Fecha")).setValue(kHoy);
                coba->field(QStringLiteral("Fpago")).setValue(1.0);
            };
            empezar();
            const billing::EntradaCobro entrada = billing::entradaCobro(*penda);
            road.arm(c.cut);
            road.setReachable(c.reachable);
            try {
                billing::cobrarPendiente(puesto, *coba, entrada);
                EXPECT_TRUE(c.saved && !c.inDoubt);
            } catch (const engine::DbError &e) {
                EXPECT_FALSE(c.saved && !c.inDoubt) << e.message().toStdString();
                EXPECT_EQ(engine::inDoubt(e), c.inDoubt);
                const QString leido = engine::failureText(QStringLiteral("No se ha guardado el cobro."), e);
                EXPECT_EQ(leido.contains(QStringLiteral("No se ha guardado el cobro.")), !c.inDoubt) << leido.toStdString();
                EXPECT_EQ(leido.contains(QStringLiteral("aún no se sabe si se ha guardado")), c.inDoubt) << leido.toStdString();
                if (c.inDoubt) {
                    ASSERT_TRUE(road.settle(far));
                    QCoreApplication::processEvents();
                    EXPECT_EQ(asker.told,
                              QStringList{QStringLiteral("El cobro del recibo A 101 del socio 7 (ANA PEÑA)")
                                          + (c.saved ? QStringLiteral(" se ha guardado.")
                                                     : QStringLiteral(" no se ha guardado: se perdió la conexión con el "
                                                                      "servidor antes de guardarlo. Vuelva a hacerlo."))});
                }
                // the desk tries again
                empezar();
                try {
                    billing::cobrarPendiente(puesto, *coba, entrada);
                    EXPECT_FALSE(c.saved) << "charged twice";
                } catch (const engine::DbError &again) {
                    EXPECT_TRUE(c.saved) << again.message().toStdString();
                    EXPECT_TRUE(again.message().contains(QStringLiteral("ya no está pendiente")))
                        << again.message().toStdString();
                    // this desk's own collection, not another desk's
                    EXPECT_TRUE(again.message().contains(QStringLiteral("se ha guardado en este puesto")))
                        << again.message().toStdString();
                    EXPECT_FALSE(again.message().contains(QStringLiteral("otro puesto"))) << again.message().toStdString();
                }
            }
            if (coba->state() == engine::State::Insert)
                coba->cancel();
        }
        core::dm1 = &dm();
        EXPECT_EQ(road.cuts(), 1);
        EXPECT_EQ(cobrosDe101(), 1) << "collected once";
        EXPECT_EQ(engine::countRows(dm().database(), QStringLiteral("pendientea.DB"),
                                    engine::Filter::eq(QStringLiteral("Factura"), 101.0)),
                  0);
        // the entry pending again, for the next case
        engine::deleteRows(dm().database(), QStringLiteral("cobrosa.db"), engine::Filter::eq(QStringLiteral("Factura"), 101.0));
        engine::deleteRows(dm().database(), QStringLiteral("recibos.db"), engine::Filter::eq(QStringLiteral("Factura"), 101.0));
        entrada(101, 7, QStringLiteral("ANA PEÑA"), 30, 30, {QStringLiteral("MUSCULACION MARZO")});
    }
}

// The same at the desk: "Cobros pendientes" open, its list reading again as soon as the
// connection is found lost (and so connecting again before the commit is told anything),
// and the main window refreshing its tables whenever it may. The desk is told what the
// server did, not what the list's reconnection makes of it.
TEST_P(RemesaFixture, ADeskCollectionWithItsListOpenWhoseCommitAnswerIsLostIsToldWhatTheServerDid)
{
    if (!pg())
        GTEST_SKIP() << "a server connection";
    for (const testutil::LostAnswer &c : testutil::answersToldAtOnce()) {
        SCOPED_TRACE(c.what);
        asker.told.clear();
        bool cobrado = false;
        {
            testutil::CutDesk puesto(params_, catalog_, asker);
            ASSERT_TRUE(puesto.window().keys(QStringLiteral("Cobros pendientes")));
            auto *lista = puesto.window().child<billing::Tbrwpena>();
            ASSERT_NE(lista, nullptr);
            ASSERT_TRUE(puesto.dm().penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")},
                                                  {QStringLiteral("A"), 101.0}));
            puesto.road.arm(c.cut);
            testutil::onNextModal<billing::Tdlgpenda>([&](billing::Tdlgpenda *d) {
                EXPECT_EQ(d->vimporte->text(), QStringLiteral("30,00"));
                testutil::typeInto(d->cfpago, QStringLiteral("1"));
                testutil::clickOn(d->aceptar());
                cobrado = !d->isVisible();
            });
            testutil::clickOn(lista->cobrar);
            EXPECT_EQ(puesto.road.cuts(), 1);
        }
        EXPECT_EQ(cobrado, c.saved) << asker.told.join(QLatin1Char('|')).toStdString();
        if (c.saved) {
            EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(asker.told.size(), 1);
            EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("No se ha guardado el cobro.")))
                << asker.told[0].toStdString();
            EXPECT_FALSE(asker.told[0].contains(QStringLiteral("aún no se sabe"))) << asker.told[0].toStdString();
        }
        EXPECT_EQ(engine::countRows(dm().database(), QStringLiteral("cobrosa.db"),
                                    engine::Filter::eq(QStringLiteral("Factura"), 101.0)),
                  c.saved ? 1 : 0);
        EXPECT_EQ(engine::countRows(dm().database(), QStringLiteral("pendientea.DB"),
                                    engine::Filter::eq(QStringLiteral("Factura"), 101.0)),
                  c.saved ? 0 : 1);
    }
}

KESTROVA_ENGINES(RemesaFixture);

// The remittance's fixture on a PostgreSQL server of the test's own, which a test crashes.
class RemesaCrash : public RemesaFixture {
protected:
    void SetUp() override
    {
        if (pg() && !testutil::pgConninfo().isEmpty()) {
            server_ = std::make_unique<testutil::OwnServer>();
            ASSERT_TRUE(server_->ok()) << server_->why().toStdString();
            const QByteArray shared = qgetenv("KESTROVA_TEST_PG");
            qputenv("KESTROVA_TEST_PG", server_->conninfo().toUtf8());
            RemesaFixture::SetUp();
            qputenv("KESTROVA_TEST_PG", shared);
        } else {
            RemesaFixture::SetUp();
        }
    }

    // A desk books through a connection held at its commit: the server never gets the commit,
    // crashes, and comes back having lost the booking and given its transaction id to another
    // transaction, which committed; only then can the desk reach it again. `book` makes the booking, whose commit must be in
    // doubt; `told` is what the desk is told once the server is back.
    void crashAtCommit(const std::function<void(core::Tdm1 &)> &book, const QString &told)
    {
        asker.told.clear();
        testutil::CommitCut road(params_);
        engine::Database far(road.params(), &catalog_);
        far.ensureSchema(); // its work tables
        {
            core::Tdm1 puesto(far);
            testutil::checkpoint(*db_);
            road.arm(testutil::CommitCut::Cut::BeforeCommitHeld);
            road.setReachable(false);
            book(puesto);
            EXPECT_EQ(road.cuts(), 1);
            const qint64 id = testutil::openTransactionId(*db_);
            ASSERT_NE(id, 0);
            ASSERT_TRUE(testutil::crashGivingTransactionIdAgain(*server_, params_, id));
            ASSERT_TRUE(road.settle(far));
            QCoreApplication::processEvents();
            EXPECT_EQ(asker.told, QStringList{told});
        }
        core::dm1 = &dm();
    }

    std::unique_ptr<testutil::OwnServer> server_;
};

// A remittance whose commit a crash lost is told not saved and its bank file goes, though
// the server says that its transaction id committed.
TEST_P(RemesaCrash, ARemittanceLostInACrashIsToldNotSavedAndItsFileGoes)
{
    if (!pg())
        GTEST_SKIP() << "a server of the test's own";
    const auto antes = tablas();
    crashAtCommit(
        [this](core::Tdm1 &puesto) {
            EXPECT_THROW(billing::remesar(puesto, todas(), datos()), engine::CommitInDoubt);
            EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList{QStringLiteral(".GIMNASIO.DAT.sin-confirmar")});
        },
        QStringLiteral("La remesa 57 no se ha guardado y su fichero se ha borrado: se perdió la conexión con el "
                       "servidor antes de guardarla. Vuelva a hacerla."));
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        << "no bank file for a remittance that is not in the database";
    EXPECT_EQ(tablas(), antes);
    EXPECT_EQ(remesaParams(), 56);
    // and it can be made again
    EXPECT_EQ(billing::remesar(dm(), todas(), datos()).numero, 57);
}

// A desk collection whose commit a crash lost is told not saved, and the entry is still
// there to collect.
TEST_P(RemesaCrash, ADeskCollectionLostInACrashIsToldNotSaved)
{
    if (!pg())
        GTEST_SKIP() << "a server of the test's own";
    const auto antes = tablas();
    crashAtCommit(
        [](core::Tdm1 &puesto) {
            ASSERT_TRUE(puesto.penda->locate({QStringLiteral("Serie"), QStringLiteral("Factura")},
                                             {QStringLiteral("A"), 101.0}));
            engine::Table *coba = puesto.coba;
            coba->append();
            coba->field(QStringLiteral("Importe")).setValue(30.0);
            coba->field(QStringLiteral("Fecha")).setValue(kHoy);
            coba->field(QStringLiteral("Fpago")).setValue(1.0);
            EXPECT_THROW(billing::cobrarPendiente(puesto, *coba, billing::entradaCobro(*puesto.penda)),
                         engine::CommitInDoubt);
            coba->cancel();
        },
        QStringLiteral("El cobro del recibo A 101 del socio 7 (ANA PEÑA) no se ha guardado: se perdió la conexión "
                       "con el servidor antes de guardarlo. Vuelva a hacerlo."));
    EXPECT_EQ(tablas(), antes) << "no collection, no cash line, the entry still pending";
}

KESTROVA_ENGINES(RemesaCrash);

} // namespace
