/*
 * Tests of billing::guardarRecibo, the save of a member's receipt, run once for each parameter the
 * fixture is instantiated with. The fixture seeds one member and a receipt counter of 100. nuevo
 * and editar put the shared receipt table into insert or edit state. A test then calls the save
 * and reads the receipt, pending-entry and cash-book tables back through rows(). Helpers add
 * cash-book lines the save did not write, collect at the desk through cobrarPendiente, and list
 * one number's lines and entries, so a test can compare what the save left with what stood before
 * it.
 */
#include "billing/cobros.h"
#include "billing/contador.h"
#include "billing/recibos.h"
#include "billing_fixture.h"

using billingtest::SocioDef;

namespace {

// Fixture holding member 2 and the counter at 100. All helpers work on the one shared receipt
// table cached in pena, which is the table guardarRecibo saves from.
class ReceiptSave : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // A skipped parameter returns before seeding, so pena stays null and no helper may run.
        if (IsSkipped())
            return;
        addSocio(SocioDef{2, QStringLiteral("ANA PEÑA"), QStringLiteral("E")});
        // With the counter at 100, the first new receipt saved is numbered 101 and the counter
        // then reads 101, as the first test checks.
        setReciboa(100);
        pena = dm().pena;
    }
    // A new receipt as the member browser starts it, number provisional.
    void nuevo(double total)
    {
        pena->append();
        pena->field(QStringLiteral("Serie")).setAsString(QStringLiteral("A"));
        // The provisional number is the counter's own value. The save replaces it with the counter
        // plus one, so two unsaved receipts never carry the final number.
        pena->field(QStringLiteral("Factura")).setAsFloat(100);
        pena->field(QStringLiteral("Cliente")).setAsFloat(2);
        pena->field(QStringLiteral("Nomcli")).setAsString(QStringLiteral("ANA PEÑA"));
        pena->field(QStringLiteral("Fechafra")).setAsDate(QDate(2026, 6, 1));
        pena->field(QStringLiteral("Vto")).setAsDate(QDate(2026, 6, 1));
        pena->field(QStringLiteral("Descripcion")).setAsString(QStringLiteral("JUNIO"));
        pena->field(QStringLiteral("Total")).setAsFloat(total);
    }
    void editar(double factura, double total)
    {
        // ASSERT_TRUE in a void helper returns only from the helper. If the receipt is missing,
        // the table stays in browse and the test carries on to its own checks.
        ASSERT_TRUE(pena->locate(QStringLiteral("Factura"), factura));
        pena->edit();
        pena->field(QStringLiteral("Total")).setAsFloat(total);
    }
    // Cash-book lines of the receipt as (account kind, remittance, amount).
    QList<std::tuple<QString, double, double>> lineas(double factura)
    {
        QList<std::tuple<QString, double, double>> out;
        // Only Numero and Tipo "C" are matched, so lines of any series and any account kind count.
        // Sorting the tuples orders them by kind, then remittance, then amount, which makes the
        // comparisons independent of row order; for example ("A",0,44) comes before ("A",7,1).
        for (const QVariantMap &l : rows(QStringLiteral("caixa")))
            if (l["Numero"].toDouble() == factura && l["Tipo"].toString() == QLatin1String("C"))
                out << std::make_tuple(l["Tipocta"].toString(), l["Remesa"].toDouble(), l["Debe"].toDouble());
        std::sort(out.begin(), out.end());
        return out;
    }
    void lineaAjena(double factura, const char *tipocta, double remesa, double debe)
    {
        // A line written outside the save, with no account. Tests use it to check that the save
        // neither replaces nor counts another line with the same number.
        addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", factura}, {"Tipocta", tipocta},
                            {"Remesa", remesa}, {"Debe", debe}, {"Fecha", QDate(2026, 6, 2)}});
    }
    // The desk collects that much of the receipt's pending entry, in cash.
    void cobrarEnMostrador(double factura, double importe)
    {
        engine::Table *penda = dm().penda;
        // Refreshed so that the entry written by the save is visible before locating it.
        // entradaCobro is then taken from the row the locate landed on.
        penda->refresh();
        ASSERT_TRUE(penda->locate(QStringLiteral("Factura"), factura));
        engine::Table *c = dm().coba;
        c->append();
        for (const char *f : {"Cliente", "Serie", "Factura"})
            c->field(QLatin1String(f)).setValue(penda->field(QLatin1String(f)).value());
        c->field(QStringLiteral("Importe")).setValue(importe);
        c->field(QStringLiteral("Fecha")).setValue(QDate(2026, 6, 3));
        c->field(QStringLiteral("Fpago")).setValue(1.0);
        billing::cobrarPendiente(dm(), *c, billing::entradaCobro(*penda));
    }
    // The pending entries of the receipt as (total, pending).
    QList<std::pair<double, double>> entradas(double factura)
    {
        QList<std::pair<double, double>> out;
        // Entries are matched by number only, across series and owners.
        for (const QVariantMap &e : rows(QStringLiteral("penda")))
            if (e["Factura"].toDouble() == factura)
                out << std::make_pair(e["Total"].toDouble(), e["Pendiente"].toDouble());
        return out;
    }
    // Not owned: points at the data module's receipt table.
    engine::Table *pena = nullptr;
};

} // namespace

// A paid new receipt of 45,50: the counter goes from 100 to 101, the receipt and its single
// pending entry owe 0, and one cash-book line books the whole 45,50 on the receipt's date.
TEST_P(ReceiptSave, ANewPaidReceiptTakesTheNextNumberItsEntryAndItsLine)
{
    nuevo(45.5);
    billing::guardarRecibo(dm(), *pena, true);

    // After a successful save the table is back in browse, out of insert.
    EXPECT_EQ(pena->state(), engine::State::Browse);
    EXPECT_EQ(reciboa(), 101);
    const auto recibos = rows(QStringLiteral("pena"));
    ASSERT_EQ(recibos.size(), 1);
    EXPECT_EQ(recibos[0]["Factura"].toDouble(), 101) << "the counter + 1, not the provisional number";
    EXPECT_EQ(recibos[0]["Pendiente"].toDouble(), 0);
    EXPECT_EQ(recibos[0]["Enletra"].toString(), QStringLiteral("cuarenta y cinco con cincuenta  euros"));

    const auto pendientes = rows(QStringLiteral("penda"));
    ASSERT_EQ(pendientes.size(), 1);
    EXPECT_EQ(pendientes[0]["Factura"].toDouble(), 101);
    EXPECT_EQ(pendientes[0]["Serie"].toString(), QStringLiteral("A"));
    EXPECT_EQ(pendientes[0]["Cliente"].toDouble(), 2);
    EXPECT_EQ(pendientes[0]["Total"].toDouble(), 45.5);
    EXPECT_EQ(pendientes[0]["Pendiente"].toDouble(), 0);
    EXPECT_EQ(pendientes[0]["Descripcion"].toString(), QStringLiteral("JUNIO"));
    EXPECT_EQ(pendientes[0]["Nomcli"].toString(), QStringLiteral("ANA PEÑA"));
    EXPECT_EQ(pendientes[0]["Fechafra"].toDate(), QDate(2026, 6, 1));

    const auto caja = rows(QStringLiteral("caixa"));
    ASSERT_EQ(caja.size(), 1);
    EXPECT_EQ(caja[0]["Tipo"].toString(), QStringLiteral("C"));
    EXPECT_EQ(caja[0]["Concept"].toString(), QStringLiteral("COB REC Nº A101 ANA PEÑA"));
    EXPECT_EQ(caja[0]["Fecha"].toDate(), QDate(2026, 6, 1));
    EXPECT_EQ(caja[0]["Debe"].toDouble(), 45.5);
    EXPECT_EQ(caja[0]["Cuenta"].toString(), QStringLiteral("430002"));
    EXPECT_EQ(caja[0]["Tipocta"].toString(), QStringLiteral("A"));
    EXPECT_EQ(caja[0]["Serie"].toString(), QStringLiteral("A"));
    EXPECT_EQ(caja[0]["Fpago"].toDouble(), 1);
    EXPECT_EQ(caja[0]["Numero"].toDouble(), 101);
}

// An unpaid save leaves no line and 40 owing. Two paid saves at 42 and then 44 leave one entry and
// one own line of 44, so the 42 is replaced rather than added. The unpaid save that follows
// removes only the own line.
TEST_P(ReceiptSave, RepeatedSavesKeepOneEntryAndAtMostOneOwnLine)
{
    nuevo(40);
    billing::guardarRecibo(dm(), *pena, false); // not paid yet
    EXPECT_TRUE(lineas(101).isEmpty());
    ASSERT_EQ(rows(QStringLiteral("penda")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("penda"))[0]["Pendiente"].toDouble(), 40);
    EXPECT_EQ(rows(QStringLiteral("pena"))[0]["Pendiente"].toDouble(), 40);

    // Same number and account kind "A" as the save's own line. It is told apart only by its
    // nonzero remittance, and it must survive every save.
    lineaAjena(101, "A", 7, 1); // a remittance's line
    lineaAjena(999, "A", 0, 2); // another receipt's line
    editar(101, 42);
    billing::guardarRecibo(dm(), *pena, true);
    editar(101, 44);
    billing::guardarRecibo(dm(), *pena, true);

    const auto pendientes = rows(QStringLiteral("penda"));
    ASSERT_EQ(pendientes.size(), 1);
    EXPECT_EQ(pendientes[0]["Total"].toDouble(), 44);
    EXPECT_EQ(pendientes[0]["Pendiente"].toDouble(), 0);
    using L = std::tuple<QString, double, double>;
    EXPECT_EQ(lineas(101), (QList<L>{L{QStringLiteral("A"), 0, 44}, L{QStringLiteral("A"), 7, 1}}));
    EXPECT_EQ(lineas(999).size(), 1);
    // Editing an existing receipt never advances the counter.
    EXPECT_EQ(reciboa(), 101) << "editing takes no number";

    editar(101, 44);
    billing::guardarRecibo(dm(), *pena, false); // unticked: pending again, own line gone
    EXPECT_EQ(rows(QStringLiteral("penda"))[0]["Pendiente"].toDouble(), 44);
    EXPECT_EQ(rows(QStringLiteral("pena"))[0]["Pendiente"].toDouble(), 44);
    EXPECT_EQ(lineas(101), (QList<L>{L{QStringLiteral("A"), 7, 1}}));
}

// The desk took 20 of 50. Paying in the dialog books only the 30 still owing on the entry, next to
// the desk's 20 line.
TEST_P(ReceiptSave, APaymentCoversOnlyWhatWasStillPending)
{
    nuevo(50);
    billing::guardarRecibo(dm(), *pena, false);
    // The desk collected 20: its line, and the entry lowered to 30.
    lineaAjena(101, "C", 0, 20);
    engine::Table *penda = dm().penda;
    penda->refresh();
    ASSERT_TRUE(penda->locate(QStringLiteral("Factura"), 101.0));
    penda->edit();
    penda->field(QStringLiteral("Pendiente")).setAsFloat(30);
    penda->post();

    editar(101, 50);
    billing::guardarRecibo(dm(), *pena, true);
    using L = std::tuple<QString, double, double>;
    EXPECT_EQ(lineas(101), (QList<L>{L{QStringLiteral("A"), 0, 30}, L{QStringLiteral("C"), 0, 20}}));
}

TEST_P(ReceiptSave, AFailureUndoesTheSaveAndKeepsTheValues)
{
    // A zero wait makes the held settings record fail at once instead of waiting. The usual 3000
    // is put back at the end.
    billing::ContadorRecibos::esperaBloqueoMs = 0;
    // The settings record held elsewhere: a new receipt cannot be numbered.
    auto otro = dm().ownTable(QStringLiteral("params"));
    // A second table of its own over params, held in edit, keeps the record locked that the
    // counter is read from.
    otro->open();
    otro->edit();
    nuevo(45);
    pena->field(QStringLiteral("Descripcion")).setAsString(QStringLiteral("ESCRITO"));
    EXPECT_THROW(billing::guardarRecibo(dm(), *pena, true), engine::DbError);
    // The failed save leaves the receipt in insert with everything typed, and writes no row.
    EXPECT_EQ(pena->state(), engine::State::Insert);
    EXPECT_EQ(pena->field(QStringLiteral("Descripcion")).asString(), QStringLiteral("ESCRITO"));
    EXPECT_EQ(pena->field(QStringLiteral("Total")).asFloat(), 45);
    EXPECT_TRUE(rows(QStringLiteral("pena")).isEmpty());
    otro->cancel();
    // Once the lock is released the same pending insert saves, taking number 101, which editar
    // uses below.
    billing::guardarRecibo(dm(), *pena, true); // saved once the record is free
    EXPECT_EQ(rows(QStringLiteral("pena")).size(), 1);

    // A pending entry held elsewhere: the receipt's own post is undone too.
    auto entrada = dm().ownTable(QStringLiteral("penda"));
    entrada->open();
    entrada->first();
    // The only pending entry, 101's, is held in edit by another table.
    entrada->edit();
    editar(101, 60);
    EXPECT_THROW(billing::guardarRecibo(dm(), *pena, true), engine::DbError);
    // The receipt row had already been posted. The failure undoes that post and the cash-book
    // change, so the stored total and line stay at 45 while the edit still shows 60.
    EXPECT_EQ(pena->state(), engine::State::Edit);
    EXPECT_EQ(pena->field(QStringLiteral("Total")).asFloat(), 60);
    EXPECT_EQ(rows(QStringLiteral("pena"))[0]["Total"].toDouble(), 45);
    EXPECT_EQ(rows(QStringLiteral("caixa")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("caixa"))[0]["Debe"].toDouble(), 45);
    // Both edits are cancelled so that no held record or open edit is left for teardown.
    entrada->cancel();
    pena->cancel();
    billing::ContadorRecibos::esperaBloqueoMs = 3000;
}

// The receipt's pending entry changes between the save finding it and taking its lock: it goes
// to another receipt or member, or is deleted and its row id given to another receipt's entry.
// The save writes nothing and says why; the receipt stays in its dialog as typed. (The change
// is made on the save's own connection, the only one SQLite lets write then, so it goes with
// the save's rollback.)
TEST_P(ReceiptSave, AnEntryChangedBetweenItsSearchAndItsLockIsNotWritten)
{
    enum class Otra { Nada, OtroRecibo, OtroSocio, Reemplaza };
    const struct {
        const char *what;
        Otra otra;
        // Defaults to "A". The empty-series case checks that the save still finds the entry of a
        // receipt with no series.
        const char *serie = "A";
    } cases[] = {
        {"nothing meanwhile", Otra::Nada},
        {"nothing meanwhile, a receipt without series", Otra::Nada, ""},
        {"the entry given to another receipt", Otra::OtroRecibo},
        {"the entry moved to member 3", Otra::OtroSocio},
        {"the entry deleted and its row id given to another receipt's entry", Otra::Reemplaza},
    };
    // Each case's other number is 901, 902 and so on, so that the empty check on entradas(otro)
    // cannot see an earlier case's entry.
    double otro = 900;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++otro;
        nuevo(12.5);
        pena->field(QStringLiteral("Serie")).setValue(QString::fromLatin1(c.serie));
        billing::guardarRecibo(dm(), *pena, false);
        // The number the unpaid save gave, read back because the counter moves on with each case.
        const double factura = pena->field(QStringLiteral("Factura")).asFloat();
        editar(factura, 20);
        // The save calls this hook between finding the entry and locking it. It captures the case,
        // factura and otro by reference, so it is cleared before the loop moves on.
        billing::entreBuscarYBloquearEntrada = [&] {
            auto e = dm().ownTable(QStringLiteral("penda"));
            e->open();
            ASSERT_TRUE(e->locate(QStringLiteral("Factura"), factura));
            if (c.otra == Otra::Reemplaza) {
                // The entry is deleted, and an entry for number otro takes over its row id. The
                // row found by id then belongs to another receipt.
                replaceInItsRowId(*e, {{"Factura", otro}});
            } else if (c.otra != Otra::Nada) {
                e->edit();
                if (c.otra == Otra::OtroRecibo)
                    e->field(QStringLiteral("Factura")).setValue(otro);
                else
                    e->field(QStringLiteral("Cliente")).setValue(3.0);
                e->post();
            }
        };
        if (c.otra == Otra::Nada) {
            // Unchanged meanwhile: the save rewrites the entry to 20, still owing because unpaid.
            billing::guardarRecibo(dm(), *pena, false);
            billing::entreBuscarYBloquearEntrada = nullptr;
            EXPECT_EQ(entradas(factura), (QList<std::pair<double, double>>{{20, 20}}));
            continue;
        }
        try {
            billing::guardarRecibo(dm(), *pena, false);
            ADD_FAILURE() << "saved over an entry changed meanwhile";
        } catch (const engine::DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("El registro ha sido borrado o cambiado por otro usuario"));
        }
        billing::entreBuscarYBloquearEntrada = nullptr;
        // The refused save leaves the dialog's edit and its 20 in place. Cancelling then restores
        // the table for the checks that follow.
        EXPECT_EQ(pena->state(), engine::State::Edit);
        EXPECT_EQ(pena->field(QStringLiteral("Total")).asFloat(), 20);
        pena->cancel();
        // rolled back with the save, the change made meanwhile included: as before the save
        EXPECT_EQ(entradas(factura), (QList<std::pair<double, double>>{{12.5, 12.5}}));
        EXPECT_TRUE(entradas(otro).isEmpty());
        for (const QVariantMap &e : rows(QStringLiteral("penda")))
            if (e["Factura"].toDouble() == factura)
                EXPECT_EQ(e["Cliente"].toDouble(), 2);
        for (const QVariantMap &r : rows(QStringLiteral("pena")))
            if (r["Factura"].toDouble() == factura)
                EXPECT_EQ(r["Total"].toDouble(), 12.5) << "the receipt's own post undone";
    }
}

TEST_P(ReceiptSave, AReceiptOfZeroHasNoAmountInWords)
{
    nuevo(0);
    pena->field(QStringLiteral("Enletra")).setAsString(QStringLiteral("viejo"));
    // A total of zero clears whatever amount in words was typed.
    billing::guardarRecibo(dm(), *pena, false);
    EXPECT_TRUE(rows(QStringLiteral("pena"))[0]["Enletra"].toString().isEmpty());
}

// A receipt opened as it stands and accepted unchanged books nothing, whoever collected
// what of it: it is paid only when nothing is left to collect, and what the desk or the
// bank took is neither owed again nor booked a second time.
TEST_P(ReceiptSave, AReceiptSavedAsItStandsBooksNothing)
{
    // Each case saves a 12,50 receipt unpaid and lets antes act on it. pagado and pendiente are
    // what estadoRecibo must then report; for example, overcollecting 14,50 gives 12,5 - 14,5 = -2
    // and counts as paid.
    struct Caso {
        const char *nombre;
        std::function<void(double factura)> antes; // what happened to the receipt (12,50, saved unpaid)
        bool pagado;
        double pendiente;
    };
    const Caso casos[] = {
        {"not collected", [](double) {}, false, 12.5},
        {"collected in part at the desk", [&](double f) { cobrarEnMostrador(f, 5.5); }, false, 7},
        {"collected in full at the desk", [&](double f) { cobrarEnMostrador(f, 12.5); }, true, 0},
        {"collected beyond its amount at the desk", [&](double f) { cobrarEnMostrador(f, 14.5); }, true, -2},
        {"paid in its dialog",
         [&](double f) {
             editar(f, 12.5);
             billing::guardarRecibo(dm(), *pena, true);
         },
         true, 0},
        {"collected in part at the desk, the rest paid in its dialog",
         [&](double f) {
             cobrarEnMostrador(f, 5.5);
             editar(f, 12.5);
             billing::guardarRecibo(dm(), *pena, true);
         },
         true, 0},
        {"remitted",
         [&](double f) {
             engine::Table *penda = dm().penda;
             penda->refresh();
             ASSERT_TRUE(penda->locate(QStringLiteral("Factura"), f));
             penda->remove();
             addRow(dm().coba, {{"Cliente", 2.0}, {"Serie", "A"}, {"Factura", f}, {"Importe", 12.5},
                                {"Remesa", 3.0}, {"Eb", "B"}});
             lineaAjena(f, "A", 3, 12.5);
         },
         true, 0},
    };
    double numero = 100;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The counter starts at 110, 120 and so on, so each case's receipt (111, 121, ...) shares
        // no number with an earlier case's rows.
        numero += 10;
        const double factura = numero + 1;
        setReciboa(numero);
        nuevo(12.5);
        billing::guardarRecibo(dm(), *pena, false);
        c.antes(factura);
        auto cobros = [&] {
            QList<QVariantMap> out;
            for (const QVariantMap &r : rows(QStringLiteral("coba")))
                if (r["Factura"].toDouble() == factura)
                    out << r;
            return out;
        };
        // Snapshots taken before the unchanged save. The save must leave every one of them as it
        // was.
        const auto libro = lineas(factura);
        const auto pendientes = entradas(factura);
        const auto cobrado = cobros();

        ASSERT_TRUE(pena->locate(QStringLiteral("Factura"), factura));
        pena->edit();
        const billing::EstadoRecibo e = billing::estadoRecibo(dm(), QStringLiteral("A"), factura, 2, 12.5);
        EXPECT_EQ(e.pagado(), c.pagado);
        EXPECT_DOUBLE_EQ(e.pendiente, c.pendiente);
        // Saved paid or unpaid exactly as estadoRecibo says, as a dialog accepting the receipt
        // unchanged would.
        billing::guardarRecibo(dm(), *pena, e.pagado());

        EXPECT_EQ(lineas(factura), libro) << "the cash book";
        EXPECT_EQ(cobros(), cobrado);
        const auto ahora = entradas(factura);
        // When no entry stood before the save, as in the remitted case that removes it, the save
        // writes one of 12,50 owing 0 and books nothing for it.
        if (pendientes.isEmpty()) // collected in full: an entry that owes nothing
            EXPECT_EQ(ahora, (QList<std::pair<double, double>>{{12.5, 0}}));
        else
            EXPECT_EQ(ahora, pendientes);
        ASSERT_TRUE(pena->locate(QStringLiteral("Factura"), factura));
        // The receipt's own Pendiente matches the state, for example -2 in the overcollected case.
        EXPECT_DOUBLE_EQ(pena->field(QStringLiteral("Pendiente")).asFloat(), c.pendiente);
    }
}

KESTROVA_ENGINES(ReceiptSave);
