/*
 * Tests of billing::generarRecibos, which writes receipts into pena and pending entries into penda
 * for the members in a code range, numbering them from the counter that reciboa reads. The fixture
 * builds 24 members covering every combination of Eb value, January flag, active flag and fee. The
 * tests check which members each kind of run charges, numbering and counter updates, that a failed
 * run leaves nothing behind, and two connections running at once. Several tests change the globals
 * sociosPorLectura, recibosPorEscritura and esperaBloqueoMs and set them back afterwards.
 */
#include "billing/contador.h"
#include "billing/generacion.h"
#include "billing/letras.h"
#include "billing_fixture.h"
#include "core/routines.h"
#include "engine/bulk.h"

#include <QMap>
#include <QSet>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

using billing::Generacion;
using billing::TipoGeneracion;
using billingtest::SocioDef;

namespace {

// Members covering every combination of payment kind, January flag, active flag and fee.
struct Caso {
    double codigo;
    QString eb;
    bool enero;
    bool activo;
    // Also drives the member's activities: none for 0, MUS and AER otherwise.
    int cuota; // 0: no fee, 1: positive, -1: below zero
};

class Generation : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        // Codes are given in loop order starting at 1. Eb B with the January flag covers 1 to 6:
        // codes 1 to 3 are active and 4 to 6 inactive, each as no fee, a positive fee, then a
        // negative fee. So the January direct debit charges exactly 2 and 5, and 3 and 6 come out
        // negative.
        double codigo = 0;
        for (const char *eb : {"B", "E"})
            for (bool enero : {true, false})
                for (bool activo : {true, false})
                    for (int cuota : {0, 1, -1}) {
                        Caso c{++codigo, QString::fromLatin1(eb), enero, activo, cuota};
                        casos << c;
                        SocioDef s{c.codigo, QStringLiteral("SOCIO %1").arg(c.codigo)};
                        s.eb = c.eb;
                        s.activo = activo ? QStringLiteral("S") : QStringLiteral("N");
                        s.acti1 = cuota == 0 ? QString() : QStringLiteral("MUS");
                        s.acti2 = cuota == 0 ? QString() : QStringLiteral("AER");
                        // A discount of 100 takes the fee below zero, since either price pair is
                        // under 100.
                        s.dto1 = cuota < 0 ? 100 : 0;
                        // The first letter is the January flag; the other eleven months are N.
                        s.meses = (enero ? QStringLiteral("S") : QStringLiteral("N")) + QStringLiteral("NNNNNNNNNNN");
                        addSocio(s);
                    }
        // The counter starts at 100, so the first receipt is numbered 101.
        setReciboa(100);
    }
    // The fee expected under the test's figures: 28 + 18 = 46 for B and 30 + 20 = 50 for E, less
    // 100 for the negative cases, which gives -54 for B.
    double cuota(const Caso &c) const
    {
        if (c.cuota == 0)
            return 0;
        const double precios = c.eb == QLatin1String("B") ? 28 + 18 : 30 + 20;
        return c.cuota > 0 ? precios : precios - 100;
    }
    QList<Caso> casos;
};

// The base direct-debit run covers every fixture code; receipts carry fecha and pending entries
// carry hoy.
Generacion domiciliacion()
{
    Generacion g;
    g.desde = 1;
    g.hasta = 9999;
    g.fecha = QDate(2026, 3, 15);
    g.hoy = QDate(2026, 3, 20);
    g.mes = 1; // January flags decide; March names the pending lines
    return g;
}

} // namespace

// Only members 2 and 5 are charged, as 101 and 102 at 46 each, leaving the counter at 102. All 24
// members are still counted in r.socios. Only member 2 is active, so penda holds one entry,
// numbered 101, whose lines name the month of fecha.
TEST_P(Generation, DirectDebitChargesBankMembersFlaggedForTheMonth)
{
    const auto r = billing::generarRecibos(dm(), domiciliacion());

    QList<Caso> cobrados;
    for (const Caso &c : casos)
        if (c.eb == QLatin1String("B") && c.enero && c.cuota > 0)
            cobrados << c;
    const auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), cobrados.size());
    EXPECT_EQ(r.recibos, cobrados.size());
    EXPECT_EQ(r.socios, casos.size());
    EXPECT_EQ(r.negativos, 2); // bank members flagged for January whose discount passes the prices
    // numbered from the counter in code order, the counter left at the last one
    for (int i = 0; i < cobrados.size(); ++i) {
        const QVariantMap &rec = recibos[i];
        SCOPED_TRACE(cobrados[i].codigo);
        EXPECT_EQ(rec["Factura"].toDouble(), 101 + i);
        EXPECT_EQ(rec["Cliente"].toDouble(), cobrados[i].codigo);
        EXPECT_EQ(rec["Serie"].toString(), QStringLiteral("A"));
        EXPECT_EQ(rec["Total"].toDouble(), cuota(cobrados[i]));
        EXPECT_EQ(rec["Pendiente"].toDouble(), cuota(cobrados[i]));
        EXPECT_EQ(rec["Fechafra"].toDate(), QDate(2026, 3, 15));
        EXPECT_EQ(rec["Vto"].toDate(), QDate(2026, 3, 15));
        EXPECT_EQ(rec["Eb"].toString(), QStringLiteral("B"));
        EXPECT_EQ(rec["Nomcli"].toString(), QStringLiteral("SOCIO %1").arg(cobrados[i].codigo));
        EXPECT_EQ(rec["Des1"].toString(), QStringLiteral("MUSCULACION"));
        EXPECT_EQ(rec["Des2"].toString(), QStringLiteral("AEROBIC"));
        EXPECT_EQ(rec["Acti1"].toString(), QStringLiteral("MUS"));
        EXPECT_EQ(rec["Acti2"].toString(), QStringLiteral("AER"));
        // Compared with the exact text importeEnLetras gives for 46, including the two spaces
        // before euros.
        EXPECT_EQ(rec["Enletra"].toString(), QStringLiteral("cuarenta y seis  euros"));
    }
    EXPECT_EQ(reciboa(), 100 + cobrados.size());
    EXPECT_EQ(r.primero, 101);
    EXPECT_EQ(r.ultimo, 100 + cobrados.size());

    // Pending entries for the active ones only, dated today, lines naming the receipt's month.
    QList<QVariantMap> pendientes = rows(QStringLiteral("penda"));
    QList<double> esperados;
    for (int i = 0; i < cobrados.size(); ++i)
        if (cobrados[i].activo)
            esperados << 101 + i;
    ASSERT_EQ(pendientes.size(), esperados.size());
    EXPECT_EQ(r.pendientes, esperados.size());
    for (int i = 0; i < esperados.size(); ++i) {
        const QVariantMap &p = pendientes[i];
        EXPECT_EQ(p["Factura"].toDouble(), esperados[i]);
        EXPECT_EQ(p["Fechafra"].toDate(), QDate(2026, 3, 20));
        EXPECT_EQ(p["Vto"].toDate(), QDate(2026, 3, 20));
        EXPECT_EQ(p["Eb"].toString(), QStringLiteral("B"));
        EXPECT_EQ(p["Total"].toDouble(), 46);
        EXPECT_EQ(p["Pendiente"].toDouble(), 46);
        EXPECT_EQ(p["Descripcion"].toString(), QStringLiteral("MUSCULACION MARZO"));
        EXPECT_EQ(p["Descripcion1"].toString(), QStringLiteral("AEROBIC MARZO"));
        EXPECT_TRUE(p["Descripcion2"].toString().isEmpty());
    }
}

// With no first activity, the first pending line falls back to the receipt number, while the
// second still names AER and the month.
TEST_P(Generation, PendingEntryKeepsTheReceiptNumberWhenTheFirstActivityIsEmpty)
{
    SocioDef s{500, QStringLiteral("SIN PRIMERA")};
    s.acti1.clear();
    s.acti2 = QStringLiteral("AER");
    addSocio(s);
    Generacion g = domiciliacion();
    g.desde = g.hasta = 500;
    billing::generarRecibos(dm(), g);
    const auto p = rows(QStringLiteral("penda"));
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]["Descripcion"].toString(), QStringLiteral("N/Recibo: 101"));
    EXPECT_EQ(p[0]["Descripcion1"].toString(), QStringLiteral("AEROBIC MARZO"));
}

// Each receipt spells its own amount, however many members pay the same or an amount of
// the same euros.
TEST_P(Generation, EachReceiptSpellsItsOwnAmount)
{
    // Against the price of 28 these give 28, 27.50, 27.99, 28, 27.50, 27 and 0.01. The amounts
    // repeat exactly or share their whole euros, so a spelled text carried over from another
    // receipt would show.
    const double descuentos[] = {0, 0.5, 0.01, 0, 0.5, 1, 27.99};
    double codigo = 600;
    for (double dto : descuentos) {
        SocioDef s{++codigo, QStringLiteral("IMPORTE %1").arg(codigo)};
        s.dto1 = dto;
        addSocio(s);
    }
    Generacion g = domiciliacion();
    g.desde = 601;
    g.hasta = codigo;
    const auto r = billing::generarRecibos(dm(), g);
    const auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), std::size(descuentos));
    EXPECT_EQ(r.recibos, std::size(descuentos));
    for (int i = 0; i < recibos.size(); ++i) {
        // Rounded to two places so that 28 - 0.01 compares equal to the stored 27.99.
        const double importe = core::redondea(28 - descuentos[i], 2); // MUS by the bank
        SCOPED_TRACE(importe);
        EXPECT_EQ(recibos[i]["Total"].toDouble(), importe);
        EXPECT_EQ(recibos[i]["Enletra"].toString(), billing::importeEnLetras(importe));
    }
    EXPECT_EQ(recibos[2]["Enletra"].toString(), QStringLiteral("veintisiete con noventa y nueve  euros"));
}

// Month 0 matches no flag, so nothing is written and the counter stays at 100.
TEST_P(Generation, NoMonthChosenWritesNothing)
{
    Generacion g = domiciliacion();
    g.mes = 0;
    const auto r = billing::generarRecibos(dm(), g);
    EXPECT_EQ(r.recibos, 0);
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
    EXPECT_EQ(reciboa(), 100);
}

// For cash runs the month of hoy decides which flag counts, January here, not the month of fecha.
// Only member 14 (E, active, January, positive fee) qualifies and pays 50. Its receipt carries the
// concept; its pending entry is dated fecha, has an empty Eb and names the receipt number.
TEST_P(Generation, CashChargesActiveCashMembersFlaggedForThisMonth)
{
    Generacion g;
    g.tipo = TipoGeneracion::Efectivo;
    g.desde = 1;
    g.hasta = 9999;
    g.fecha = QDate(2026, 2, 27); // another month than today: today's flags count
    g.hoy = QDate(2026, 1, 2);
    g.concepto = QStringLiteral("CUOTA MES DE ENERO");
    const auto r = billing::generarRecibos(dm(), g);

    QList<Caso> cobrados;
    for (const Caso &c : casos)
        if (c.activo && c.eb == QLatin1String("E") && c.enero && c.cuota > 0)
            cobrados << c;
    const auto recibos = rows(QStringLiteral("pena"));
    const auto pendientes = rows(QStringLiteral("penda"));
    ASSERT_EQ(recibos.size(), cobrados.size());
    ASSERT_EQ(pendientes.size(), cobrados.size());
    EXPECT_EQ(r.pendientes, cobrados.size());
    for (int i = 0; i < cobrados.size(); ++i) {
        EXPECT_EQ(recibos[i]["Cliente"].toDouble(), cobrados[i].codigo);
        EXPECT_EQ(recibos[i]["Total"].toDouble(), 50);
        EXPECT_EQ(recibos[i]["Descripcion"].toString(), QStringLiteral("CUOTA MES DE ENERO"));
        EXPECT_EQ(recibos[i]["Des1"].toString(), QStringLiteral("MUSCULACION"));
        EXPECT_EQ(recibos[i]["Eb"].toString(), QStringLiteral("E"));
        EXPECT_EQ(recibos[i]["Enletra"].toString(), QStringLiteral("cincuenta  euros"));
        const QVariantMap &p = pendientes[i];
        EXPECT_EQ(p["Factura"].toDouble(), recibos[i]["Factura"].toDouble());
        EXPECT_EQ(p["Descripcion"].toString(), QStringLiteral("N/Recibo: %1").arg(101 + i));
        EXPECT_EQ(p["Fechafra"].toDate(), g.fecha);
        EXPECT_EQ(p["Vto"].toDate(), g.fecha);
        EXPECT_EQ(p["Total"].toDouble(), 50);
        EXPECT_EQ(p["Pendiente"].toDouble(), 50);
        EXPECT_TRUE(p["Eb"].toString().isEmpty());
        EXPECT_TRUE(p["Descripcion1"].toString().isEmpty());
    }
    EXPECT_EQ(reciboa(), 100 + cobrados.size());
}

// A fixed amount charges every active member whatever their Eb or fee: codes 1-3, 7-9, 13-15 and
// 19-21, each at 15.5, with no activity names or codes. A second run with a fixed amount of 0 adds
// no receipt and leaves the counter, set to 0, unchanged.
TEST_P(Generation, CashFixedAmountChargesEveryActiveMember)
{
    Generacion g;
    g.tipo = TipoGeneracion::Efectivo;
    g.desde = 1;
    g.hasta = 9999;
    g.fecha = g.hoy = QDate(2026, 5, 4);
    g.importeFijo = true;
    g.fijo = 15.5;
    g.conActividades = false;
    billing::generarRecibos(dm(), g);
    QList<double> activos;
    for (const Caso &c : casos)
        if (c.activo)
            activos << c.codigo;
    const auto recibos = rows(QStringLiteral("pena"));
    QList<double> clientes;
    for (const QVariantMap &rec : recibos) {
        clientes << rec["Cliente"].toDouble();
        EXPECT_EQ(rec["Total"].toDouble(), 15.5);
        EXPECT_TRUE(rec["Des1"].toString().isEmpty()); // activity names not wanted
        EXPECT_TRUE(rec["Acti1"].toString().isEmpty()); // not charged from the fee
    }
    EXPECT_EQ(clientes, activos); // bank members too
    EXPECT_EQ(rows(QStringLiteral("penda")).size(), activos.size());

    g.fijo = 0;
    setReciboa(0);
    billing::generarRecibos(dm(), g);
    EXPECT_EQ(rows(QStringLiteral("pena")).size(), recibos.size()) << "a fixed amount of 0 writes nothing";
    EXPECT_EQ(reciboa(), 0);
}

// Codes 2 to 4 include only member 2 among those charged; member 5 is outside the range.
TEST_P(Generation, OnlyTheCodeRangeIsCharged)
{
    Generacion g = domiciliacion();
    g.desde = 2;
    g.hasta = 4;
    billing::generarRecibos(dm(), g);
    const auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), 1); // member 5 would pay too, but is outside
    EXPECT_EQ(recibos[0]["Cliente"].toDouble(), 2);
}

TEST_P(Generation, AFailingRunLeavesNothingWritten)
{
    // 600 members with the default SocioDef, all charged, as the later run of 600 receipts shows.
    for (int i = 0; i < 600; i += 1) {
        SocioDef s{1000.0 + i, QStringLiteral("MASIVO %1").arg(i)};
        addSocio(s);
    }
    Generacion g = domiciliacion();
    g.desde = 1000;
    g.hasta = 1999;
    int visto = 0;
    // The progress callback receives the count done, the total, the member's code and a text.
    // Throwing from it at 500 aborts the run: nothing is written, the counter stays at 100 and no
    // transaction is left open. A second run then numbers 101 to 700.
    EXPECT_THROW(billing::generarRecibos(dm(), g,
                                         [&](int hechos, int total, double, const QString &) {
                                             visto = hechos;
                                             EXPECT_EQ(total, 600);
                                             if (hechos == 500)
                                                 throw std::runtime_error("parado");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(visto, 500);
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("penda")).isEmpty());
    EXPECT_EQ(reciboa(), 100);
    EXPECT_FALSE(db_->inTransaction());

    // The counter is free again: the next run numbers from it.
    const auto r = billing::generarRecibos(dm(), g);
    EXPECT_EQ(r.recibos, 600);
    EXPECT_EQ(r.primero, 101);
    EXPECT_EQ(reciboa(), 700);
}

// Only on PostgreSQL. With a 50 ms wait for the counter, a run on a second connection started
// while the first run is at its third member fails with DbError. Its later run, told to charge 2
// and 5 again, numbers 103 and 104, so four distinct numbers exist and the counter ends at 104.
TEST_P(Generation, TwoWorkstationsNeverShareANumber)
{
    if (!pg())
        GTEST_SKIP() << "the embedded database is opened by one program at a time";
    billing::ContadorRecibos::esperaBloqueoMs = 50;
    auto db2 = connect();
    core::Tdm1 otra(*db2);
    Generacion g = domiciliacion();
    bool probado = false;
    // While this run holds the counter, the other workstation's run cannot number.
    billing::generarRecibos(dm(), g, [&](int hechos, int, double, const QString &) {
        if (hechos != 3)
            return;
        probado = true;
        EXPECT_THROW(billing::generarRecibos(otra, g), engine::DbError);
    });
    EXPECT_TRUE(probado);
    // its user was asked and answered to charge them again
    const QList<double> cobrados = billing::sociosCobradosEnElMes(otra, g);
    g.volverACobrar = QSet<double>(cobrados.cbegin(), cobrados.cend());
    billing::generarRecibos(otra, g);
    // Puts back the wait used by the other tests.
    billing::ContadorRecibos::esperaBloqueoMs = 3000;

    QList<double> numeros;
    for (const QVariantMap &rec : rows(QStringLiteral("pena")))
        numeros << rec["Factura"].toDouble();
    std::sort(numeros.begin(), numeros.end());
    ASSERT_EQ(numeros.size(), 4);
    EXPECT_EQ(numeros, (QList<double>{101, 102, 103, 104}));
    EXPECT_EQ(reciboa(), 104);
}

// After the January run, members 2 and 5 count as already charged in fecha's month. Another month,
// or a cash run, counts none.
TEST_P(Generation, MembersAlreadyChargedThisMonthAreCounted)
{
    Generacion g = domiciliacion();
    EXPECT_EQ(billing::sociosYaCobrados(dm(), g), 0);
    billing::generarRecibos(dm(), g);
    EXPECT_EQ(billing::sociosYaCobrados(dm(), g), 2);
    g.fecha = QDate(2026, 4, 1);
    EXPECT_EQ(billing::sociosYaCobrados(dm(), g), 0) << "another month";
    g.fecha = QDate(2026, 3, 31);
    g.tipo = TipoGeneracion::Efectivo;
    g.hoy = QDate(2026, 1, 10);
    EXPECT_EQ(billing::sociosYaCobrados(dm(), g), 0) << "cash receipts are another kind";
}

// Two workstations generate the same month at once: each asked its user before the run,
// when nobody had been charged yet. The second run finds, under the counter's lock, the
// members the first one charged and charges them again only where its user said so.
TEST_P(Generation, AMonthGeneratedElsewhereSinceTheQuestionIsChargedAgainOnlyAsAnswered)
{
    // For each case: pena and penda are emptied and the counter is reset to 100. Another
    // connection then charges 2 and 5 as 101 and 102, and this run proceeds with the answers given
    // before it. Members not named are skipped and counted in yaCobrados. Those named get a second
    // receipt, and the counter ends at 102 plus this run's receipts.
    struct Caso {
        const char *respuesta;
        QList<double> volverACobrar; // the members the user agreed to charge again
        int recibos, yaCobrados;     // of this desk's run
    } const casos[] = {
        {"nobody had been charged: no question", {}, 0, 2},
        {"yes for member 2 only", {2}, 1, 1},
        {"yes for both", {2, 5}, 2, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.respuesta);
        for (const char *t : {"pena", "penda"}) {
            auto tabla = dm().ownTable(QString::fromLatin1(t));
            tabla->open();
            // remove moves to the following row, so the loop needs no step of its own.
            for (tabla->first(); !tabla->eof();)
                tabla->remove();
        }
        setReciboa(100);
        Generacion g = domiciliacion();
        ASSERT_TRUE(billing::sociosCobradosEnElMes(dm(), g).isEmpty()) << "asked before the other desk's run";
        g.volverACobrar = QSet<double>(c.volverACobrar.cbegin(), c.volverACobrar.cend());
        {
            auto db2 = connect();
            if (pg())
                db2->separateLockRegistry();
            core::Tdm1 otra(*db2);
            core::dm1 = &dm();
            EXPECT_EQ(billing::generarRecibos(otra, domiciliacion()).recibos, 2);
        }
        core::dm1 = &dm();
        const auto r = billing::generarRecibos(dm(), g);
        EXPECT_EQ(r.recibos, c.recibos);
        EXPECT_EQ(r.yaCobrados, c.yaCobrados);
        QMap<double, int> porSocio;
        for (const QVariantMap &rec : rows(QStringLiteral("pena")))
            ++porSocio[rec["Cliente"].toDouble()];
        for (double socio : {2.0, 5.0})
            EXPECT_EQ(porSocio.value(socio), c.volverACobrar.contains(socio) ? 2 : 1) << socio;
        EXPECT_EQ(reciboa(), 102 + c.recibos);
    }
}

// The other workstation's run commits while this one waits for the counter: what it
// charged is read under the lock, after it.
TEST_P(Generation, MembersChargedWhileThisRunWaitsForTheCounterAreNotChargedAgain)
{
    // The other thread holds the first PARAMS.DB row in edit inside an open transaction, raises
    // the flag, waits 400 ms, writes receipt 101 for member 2, moves Reciboa to 101 and commits.
    // The main run, started once the flag is up, must read member 2 as charged after waiting. It
    // therefore charges only 5 as 102 and counts one as already charged.
    if (!pg())
        GTEST_SKIP() << "one writer at a time on SQLite: this run starts only after the other one ended";
    std::atomic<bool> bloqueado{false};
    std::string fallo;
    std::thread otra([&] {
        try {
            std::unique_ptr<engine::Database> db = connect();
            db->separateLockRegistry();
            db->startTransaction();
            engine::Table params(*db, QStringLiteral("PARAMS.DB"));
            params.open();
            params.first();
            params.edit();
            bloqueado = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            engine::Table recibos(*db, QStringLiteral("recibos.db"));
            recibos.open();
            recibos.append();
            recibos.field(QStringLiteral("Serie")).setValue(QStringLiteral("A"));
            recibos.field(QStringLiteral("Factura")).setValue(101.0);
            recibos.field(QStringLiteral("Cliente")).setValue(2.0);
            recibos.field(QStringLiteral("Fechafra")).setValue(QDate(2026, 3, 15));
            recibos.field(QStringLiteral("Total")).setValue(46.0);
            recibos.field(QStringLiteral("Eb")).setValue(QStringLiteral("B"));
            recibos.post();
            params.field(QStringLiteral("Reciboa")).setAsFloat(101);
            params.post();
            db->commit();
        } catch (const std::exception &e) {
            fallo = e.what();
            // Raised on failure too, so the main thread does not wait forever on the flag.
            bloqueado = true;
        }
    });
    while (!bloqueado)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    billing::ResultadoGeneracion r;
    // The exception is caught so that join is always reached; destroying a std::thread that is
    // still joinable terminates the program.
    try {
        r = billing::generarRecibos(dm(), domiciliacion());
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    otra.join();
    ASSERT_EQ(fallo, std::string());
    EXPECT_EQ(r.recibos, 1);
    EXPECT_EQ(r.yaCobrados, 1);
    QList<double> socios;
    for (const QVariantMap &rec : rows(QStringLiteral("pena")))
        socios << rec["Cliente"].toDouble();
    std::sort(socios.begin(), socios.end());
    EXPECT_EQ(socios, (QList<double>{2, 5}));
    EXPECT_EQ(reciboa(), 102);
}

KESTROVA_ENGINES(Generation);

// A null date and one before the program's calendar are refused by fechaGeneracionNoValida and by
// generarRecibos, which throws DbError with the same message before writing anything, for both run
// types. A fixed amount is set so that any written receipt would show. The first day of 1900 and
// the last day of a February are accepted.
TEST_P(Generation, AnImpossibleReceiptDateIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        QDate fecha;
        const char *por;
    } casos[] = {{QDate(), "no date"}, {QDate(1752, 9, 14), "before the calendar of the program"}};
    for (const auto &c : casos) {
        for (TipoGeneracion tipo : {TipoGeneracion::Domiciliacion, TipoGeneracion::Efectivo}) {
            Generacion g = domiciliacion();
            g.tipo = tipo;
            g.importeFijo = true;
            g.fijo = 10;
            g.fecha = c.fecha;
            EXPECT_EQ(billing::fechaGeneracionNoValida(g), QStringLiteral("La fecha de los recibos no es válida"))
                << c.por;
            try {
                billing::generarRecibos(dm(), g);
                ADD_FAILURE() << "a run dated " << c.por << " was not refused";
            } catch (const engine::DbError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("La fecha de los recibos no es válida")) << c.por;
            }
            EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty()) << c.por;
            EXPECT_TRUE(rows(QStringLiteral("penda")).isEmpty()) << c.por;
            EXPECT_EQ(reciboa(), 100) << c.por;
            EXPECT_FALSE(db_->inTransaction());
        }
    }
    for (const QDate &buena : {QDate(1900, 1, 1), QDate(2026, 2, 28)}) {
        Generacion g = domiciliacion();
        g.fecha = buena;
        EXPECT_TRUE(billing::fechaGeneracionNoValida(g).isEmpty()) << buena.toString().toStdString();
    }
}

// Members of every kind a centre holds (activities without a price table or unknown, every
// periodicity, discounts past the prices, surcharges, blank flags), read a few at a time:
// every run charges each member what the member record itself shows, its fee and its
// activities' names, numbered in code order.
TEST_P(Generation, EachMemberIsChargedWhatTheirRecordShows)
{
    // YOG is priced through P3, NAT has no price table, PAD points to P9, which is not added here,
    // and ZZZ is not an activity at all.
    addRow(dm().prea, {{"Codigo", "P3"}, {"Nombre", "YOGA"}, {"Pe1", 25.5}, {"Pd1", 23.45}, {"Pe3", 70.0}, {"Pd3", 66.6}});
    addRow(dm().acti, {{"Codigo", "YOG"}, {"Nombre", "YOGA Y MEDITACIÓN"}, {"Precio", "P3"}});
    addRow(dm().acti, {{"Codigo", "NAT"}, {"Nombre", "NATACIÓN"}});                     // no price table
    addRow(dm().acti, {{"Codigo", "PAD"}, {"Nombre", "PÁDEL"}, {"Precio", "P9"}}); // an unknown one
    const char *const actis[] = {"MUS", "AER", "YOG", "NAT", "PAD", "ZZZ", ""};
    const double pcs[] = {1, 3, 1.7, 1, 0, 7};
    const char *const ebs[] = {"B", "E", "B", "E", "", "E", "b"};
    const char *const nombres[] = {"PEÑA MUÑOZ, ÁNGEL", "O'NEILL, IÑAKI", "DE LA FUENTE DEL RÍO, MARÍA JOSÉ"};
    const int kSocios = 90;
    // Codes 1000 + 3i + i%2 leave gaps, e.g. 1000, 1004, 1006. Eb cycles through B, E, empty and
    // lowercase b; only B and E match the rules below. Activo is N every 7th member, empty every
    // 11th, and S otherwise. Dto2 of 200 every 13th makes a negative fee. Ene is S, N or empty;
    // Jul is S, or lowercase s every 4th member.
    for (int i = 0; i < kSocios; ++i) {
        engine::Table *t = dm().alumnos;
        t->append();
        t->field(QStringLiteral("Codigo")).setValue(1000.0 + 3 * i + i % 2);
        t->field(QStringLiteral("Nombre")).setValue(QStringLiteral("%1 %2").arg(QString::fromUtf8(nombres[i % 3])).arg(i));
        t->field(QStringLiteral("Eb")).setValue(QString::fromLatin1(ebs[i % 7]));
        t->field(QStringLiteral("Activo")).setValue(i % 7 == 0 ? QStringLiteral("N") : i % 11 == 0 ? QString() : QStringLiteral("S"));
        for (int k = 0; k < 4; ++k)
            if (k == 0 || (i + k) % 3 != 0)
                t->field(QStringLiteral("Acti%1").arg(k + 1)).setValue(QString::fromLatin1(actis[(i * (k + 1) + k) % 7]));
        t->field(QStringLiteral("Pc")).setValue(pcs[i % 6]);
        t->field(QStringLiteral("Dto1")).setValue(i % 5 == 0 ? 10.0 : 0.0);
        t->field(QStringLiteral("Dto2")).setValue(i % 13 == 0 ? 200.0 : 0.0); // a fee below zero
        t->field(QStringLiteral("Dto3")).setValue(0.015 * (i % 3));
        t->field(QStringLiteral("Recargo")).setValue(i % 4 == 0 ? 1.25 : 0.0);
        t->field(QStringLiteral("Ene")).setValue(i % 3 ? QStringLiteral("S") : i % 2 ? QStringLiteral("N") : QString());
        t->field(QStringLiteral("Jul")).setValue(i % 4 ? QStringLiteral("S") : QStringLiteral("s"));
        t->post();
    }

    struct Run {
        const char *por;
        Generacion g;
    };
    QList<Run> runs;
    Generacion g = domiciliacion();
    g.desde = 1000;
    g.hasta = 1999;
    g.fecha = QDate(2026, 3, 15);
    // Three runs share the code range, each with its own fecha so their receipts can be told
    // apart: a direct debit on January flags, cash on July flags through hoy, and cash with a
    // fixed 12.345.
    runs << Run{"direct debit", g};
    g.tipo = TipoGeneracion::Efectivo;
    g.fecha = QDate(2026, 4, 15);
    g.hoy = QDate(2026, 7, 1);
    g.concepto = QStringLiteral("CUOTA DE JULIO");
    runs << Run{"cash", g};
    g.fecha = QDate(2026, 5, 15);
    g.importeFijo = true;
    g.fijo = 12.345;
    g.conActividades = false;
    runs << Run{"cash, a fixed amount", g};

    // members read and receipts written a few at a time: every member's receipt and entry
    // across the pages and batches
    struct Lectura {
        Lectura()
        {
            billing::sociosPorLectura = 7;
            billing::recibosPorEscritura = 4;
        }
        ~Lectura()
        {
            billing::sociosPorLectura = 5000;
            billing::recibosPorEscritura = 10000;
        }
    } pocosALaVez;
    double siguiente = 101;
    for (const Run &run : runs) {
        SCOPED_TRACE(run.por);
        // What the member record shows, read through the members' own table as a screen reads it.
        struct Esperado {
            double codigo, cargo;
            bool deCuota, activo;
            QString nombre, eb, acti[4], nacti[4];
        };
        QList<Esperado> esperados;
        int negativos = 0;
        // The expectation reads the fee and activity names from the members' table fields cuota
        // and nacti1 to nacti4, so the run is checked against what the table shows rather than a
        // recomputed price.
        auto alumnos = dm().ownTable(QStringLiteral("alumnos"));
        alumnos->open();
        alumnos->setRange({run.g.desde}, {run.g.hasta});
        const bool banco = run.g.tipo == TipoGeneracion::Domiciliacion;
        const char *const mes = banco ? "Ene" : "Jul";
        for (alumnos->first(); !alumnos->eof(); alumnos->next()) {
            Esperado e{};
            e.codigo = alumnos->field(QStringLiteral("Codigo")).asFloat();
            e.nombre = alumnos->field(QStringLiteral("Nombre")).asString();
            e.eb = alumnos->field(QStringLiteral("Eb")).asString();
            e.activo = alumnos->field(QStringLiteral("Activo")).asString() == QLatin1String("S");
            for (int k = 0; k < 4; ++k) {
                e.acti[k] = alumnos->field(QStringLiteral("Acti%1").arg(k + 1)).asString();
                e.nacti[k] = alumnos->field(QStringLiteral("nacti%1").arg(k + 1)).asString();
            }
            const bool marcado = alumnos->field(QLatin1String(mes)).asString() == QLatin1String("S");
            const double cuota = alumnos->field(QStringLiteral("cuota")).asFloat();
            // Direct debit charges Eb B with the month flag set. Cash without a fixed amount
            // charges active members with Eb E and the flag set, both at the record's fee. Cash
            // with a fixed amount charges every active member the amount rounded to two places.
            if (banco ? e.eb == QLatin1String("B") && marcado : e.activo && !run.g.importeFijo && e.eb == QLatin1String("E") && marcado) {
                e.cargo = cuota;
                e.deCuota = true;
            } else if (!banco && e.activo && run.g.importeFijo) {
                e.cargo = core::redondea(run.g.fijo, 2);
            }
            // Only the fees of members matching a rule can be negative here; those members are
            // counted but get no receipt.
            negativos += e.cargo < 0;
            if (e.cargo > 0)
                esperados << e;
        }
        ASSERT_GT(esperados.size(), 5);

        int vistos = 0;
        double anterior = 0;
        // The callback must see all 90 members once each, in rising code order, with a total of
        // 90.
        const auto r = billing::generarRecibos(dm(), run.g, [&](int hechos, int total, double codigo, const QString &) {
            EXPECT_EQ(hechos, ++vistos);
            EXPECT_EQ(total, kSocios);
            EXPECT_GT(codigo, anterior) << "every member once, in code order";
            anterior = codigo;
        });
        EXPECT_EQ(vistos, kSocios);
        EXPECT_EQ(r.socios, kSocios);
        EXPECT_EQ(r.negativos, negativos);
        EXPECT_EQ(r.recibos, esperados.size());

        // Rows from the earlier runs remain, so receipts are filtered by this run's date and
        // pending entries by numbers from siguiente onward.
        QList<QVariantMap> recibos;
        for (const QVariantMap &rec : rows(QStringLiteral("pena")))
            if (rec["Fechafra"].toDate() == run.g.fecha)
                recibos << rec;
        ASSERT_EQ(recibos.size(), esperados.size());
        QList<QVariantMap> pendientes;
        for (const QVariantMap &p : rows(QStringLiteral("penda")))
            if (p["Factura"].toDouble() >= siguiente)
                pendientes << p;
        std::sort(pendientes.begin(), pendientes.end(),
                  [](const QVariantMap &a, const QVariantMap &b) { return a["Factura"].toDouble() < b["Factura"].toDouble(); });
        int p = 0;
        for (int i = 0; i < esperados.size(); ++i) {
            const Esperado &e = esperados[i];
            const QVariantMap &rec = recibos[i];
            SCOPED_TRACE(e.codigo);
            EXPECT_EQ(rec["Factura"].toDouble(), siguiente + i);
            EXPECT_EQ(rec["Cliente"].toDouble(), e.codigo);
            EXPECT_EQ(rec["Total"].toDouble(), e.cargo);
            EXPECT_EQ(rec["Pendiente"].toDouble(), e.cargo);
            EXPECT_EQ(rec["Nomcli"].toString(), e.nombre);
            EXPECT_EQ(rec["Eb"].toString(), e.eb);
            EXPECT_EQ(rec["Descripcion"].toString(), banco ? QString() : run.g.concepto);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(rec[QStringLiteral("Des%1").arg(k + 1)].toString(), banco || run.g.conActividades ? e.nacti[k] : QString());
                EXPECT_EQ(rec[QStringLiteral("Acti%1").arg(k + 1)].toString(), e.deCuota ? e.acti[k] : QString());
            }
            EXPECT_EQ(rec["Enletra"].toString(), billing::importeEnLetras(e.cargo));
            // An inactive member charged by direct debit gets a receipt but no pending entry.
            if (banco && !e.activo)
                continue;
            ASSERT_LT(p, pendientes.size());
            const QVariantMap &pe = pendientes[p++];
            EXPECT_EQ(pe["Factura"].toDouble(), siguiente + i);
            EXPECT_EQ(pe["Cliente"].toDouble(), e.codigo);
            EXPECT_EQ(pe["Pendiente"].toDouble(), e.cargo);
            EXPECT_EQ(pe["Nomcli"].toString(), e.nombre);
            // A direct-debit entry whose first activity has a name opens with that name and the
            // month of fecha; every other entry names the receipt number.
            const QString primera = banco && !e.nacti[0].isEmpty() ? e.nacti[0] + (" " + core::nombremes(run.g.fecha.month()))
                                                                   : QStringLiteral("N/Recibo: %1").arg(siguiente + i);
            EXPECT_EQ(pe["Descripcion"].toString(), primera);
        }
        EXPECT_EQ(p, pendientes.size());
        EXPECT_EQ(r.pendientes, pendientes.size());
        // Numbers continue across runs, and the counter is left at the last one written.
        siguiente += esperados.size();
        EXPECT_EQ(reciboa(), siguiente - 1);
    }
}

// A run reads its members a page at a time, each page from where the one before ended: the
// last page of a long range reads no more rows than the first. A page that ranged from the
// start of the run's range, or stepped over the pages before it, would read more and more,
// and a run of a large centre would grow with the square of its members.
TEST_P(Generation, EachPageOfMembersIsReadFromWhereTheLastEnded)
{
    // 600 members charged by direct debit, read in pages of 20, inserted in one transaction.
    constexpr int kSocios = 600, kPorPagina = 20;
    QList<QVariantList> filas;
    for (int i = 0; i < kSocios; ++i)
        filas << QVariantList{1000.0 + i, QStringLiteral("SOCIO %1").arg(i), QStringLiteral("B"), QStringLiteral("S"),
                              QStringLiteral("MUS"), 1.0, QStringLiteral("S")};
    db_->startTransaction();
    engine::insertRows(*db_, QStringLiteral("alumnos.db"),
                       {QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("Eb"), QStringLiteral("Activo"),
                        QStringLiteral("Acti1"), QStringLiteral("Pc"), QStringLiteral("Ene")},
                       filas);
    db_->commit();
    Generacion g = domiciliacion();
    g.desde = 1000;
    g.hasta = 1000 + kSocios - 1;
    struct Paginas {
        Paginas() { billing::sociosPorLectura = kPorPagina; }
        ~Paginas() { billing::sociosPorLectura = 5000; }
    } paginas;

    if (!pg()) {
        // the steps of SQLite's machine each page of members took, page by page
        struct Pasos {
            QList<int> porPagina;
            // SQLite's profile callback runs as each statement finishes. Its VM step count is read
            // and reset, and kept only for SELECTs on alumnos with a LIMIT, which are the member
            // pages.
            static int perfil(unsigned, void *self, void *stmt, void *)
            {
                auto *st = static_cast<sqlite3_stmt *>(stmt);
                const QString sqlText = QString::fromUtf8(sqlite3_sql(st));
                const int pasos = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
                if (sqlText.contains(QLatin1String("FROM \"alumnos\"")) && sqlText.contains(QLatin1String("LIMIT")))
                    static_cast<Pasos *>(self)->porPagina << pasos;
                return 0;
            }
        } pasos;
        // The connection handle is obtained from a statement prepared on db_, so the trace covers
        // the connection the run uses; it is removed right after the run.
        sqlite3 *con = sqlite3_db_handle(db_->sqliteStatement(QStringLiteral("SELECT 1")));
        sqlite3_trace_v2(con, SQLITE_TRACE_PROFILE, &Pasos::perfil, &pasos);
        const auto r = billing::generarRecibos(dm(), g);
        sqlite3_trace_v2(con, 0, nullptr, nullptr);
        EXPECT_EQ(r.recibos, kSocios);
        ASSERT_GE(pasos.porPagina.size(), kSocios / kPorPagina) << "the members were read a page at a time";
        const int primera = pasos.porPagina.first(), ultima = pasos.porPagina[kSocios / kPorPagina - 1];
        // The last full page may cost at most twice the first plus 100 steps. Pages that restarted
        // from the start of the range would grow roughly linearly with the page's position.
        EXPECT_LT(ultima, 2 * primera + 100) << "the first page took " << primera << " steps, the last full one " << ultima;
        return;
    }
    // PostgreSQL: the rows of the members' table the run read, by index or by scan
    const auto leidas = [&] {
        // Rows of alumnos read by sequential scan plus those fetched through an index, summed from
        // PostgreSQL's table statistics before and after the run.
        return pgStat(QStringLiteral("SELECT COALESCE(seq_tup_read, 0) + COALESCE(idx_tup_fetch, 0) FROM "
                                     "pg_stat_user_tables WHERE schemaname = current_schema() AND relname = 'alumnos'"));
    };
    const qint64 antes = leidas();
    const auto r = billing::generarRecibos(dm(), g);
    const qint64 despues = leidas();
    EXPECT_EQ(r.recibos, kSocios);
    // each member once for its page and once for the count of the run; not once for each page
    EXPECT_LT(despues - antes, 3 * kSocios) << "rows of the members' table read: " << despues - antes;
}
