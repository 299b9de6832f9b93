// A member's receipt and a customer's invoice receivable with the same series and number:
// deleting, collecting and saving the one leaves the other and what was booked for it.

#include "billing/borrarrecibos.h"
#include "billing/cobros.h"
#include "billing/documentos.h"
#include "billing/recibos.h"
#include "billing/suprimirrecibo.h"
#include "billing_fixture.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/filter.h"

#include <algorithm>
#include <functional>

using billingtest::SocioDef;

namespace {

constexpr double kSocio = 2;   // a member with monthly receipts
constexpr double kCliente = 7; // a customer with an invoice

class SameNumber : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        addSocio(SocioDef{kSocio, QStringLiteral("ANA SOCIA"), QStringLiteral("E")});
        addSocio(SocioDef{kCliente, QStringLiteral("TIENDA CLIENTE"), QStringLiteral("E")});
    }
    QString cuenta(double cliente) { return core::calculasubcuenta(cliente, dm().database()); }

    // A receipt of `cliente` numbered A `n` that owes `pendiente` of `total`: its pending
    // entry while it owes, and what was collected in a collection and a cash-book line of
    // the owner's account. The invoice's carry the text that names invoice A `n`.
    void recibo(bool factura, double n, double cliente, double total, double pendiente, const char *tipocta = "C")
    {
        const QString texto = factura ? billing::descripcionFactura(QStringLiteral("A"), n) : QStringLiteral("CUOTA JUNIO");
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", n}, {"Cliente", cliente}, {"Descripcion", texto},
                           {"Total", total}, {"Pendiente", pendiente}, {"Fechafra", QDate(2026, 6, 1)}});
        if (pendiente != 0)
            addRow(dm().penda, {{"Serie", "A"}, {"Factura", n}, {"Cliente", cliente}, {"Descripcion", texto},
                                {"Total", total}, {"Pendiente", pendiente}, {"Fechafra", QDate(2026, 6, 1)}});
        if (pendiente == total)
            return;
        addRow(dm().coba, {{"Serie", "A"}, {"Factura", n}, {"Cliente", cliente}, {"Concepto", texto},
                           {"Importe", total - pendiente}, {"Fecha", QDate(2026, 6, 2)}, {"Fpago", 1.0}});
        addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", n}, {"Cuenta", cuenta(cliente)},
                            {"Tipocta", tipocta}, {"Debe", total - pendiente}, {"Fecha", QDate(2026, 6, 2)}});
    }
    void deFactura(double n, double cliente, double total, double pendiente) { recibo(true, n, cliente, total, pendiente); }
    void deSocio(double n, double cliente, double total, double pendiente) { recibo(false, n, cliente, total, pendiente); }

    // Every row of the four tables, as "table number owner amount", sorted.
    QStringList contenido()
    {
        QStringList out;
        const auto fila = [&](const char *tabla, const QVariantMap &r, const char *numero, double dueno,
                              const char *importe) {
            out << QStringLiteral("%1 A%2 %3 %4")
                       .arg(QLatin1String(tabla))
                       .arg(r[QLatin1String(numero)].toDouble())
                       .arg(dueno)
                       .arg(r[QLatin1String(importe)].toDouble());
        };
        for (const QVariantMap &r : rows(QStringLiteral("pena")))
            fila("recibo", r, "Factura", r["Cliente"].toDouble(), "Pendiente");
        for (const QVariantMap &r : rows(QStringLiteral("penda")))
            fila("pendiente", r, "Factura", r["Cliente"].toDouble(), "Pendiente");
        for (const QVariantMap &r : rows(QStringLiteral("coba")))
            fila("cobro", r, "Factura", r["Cliente"].toDouble(), "Importe");
        for (const QVariantMap &r : rows(QStringLiteral("caixa"))) {
            const QString c = r["Cuenta"].toString();
            fila("caja", r, "Numero", c == cuenta(kSocio) ? kSocio : c == cuenta(kCliente) ? kCliente : 0, "Debe");
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static QStringList de(const QStringList &filas, double dueno)
    {
        QStringList out;
        for (const QString &f : filas)
            if (f.section(QLatin1Char(' '), 2, 2) == QString::number(dueno))
                out << f;
        return out;
    }
    void vaciar()
    {
        for (const char *t : {"recibos.db", "pendientea.DB", "cobrosa.db", "caixa"})
            engine::deleteRows(dm().database(), QString::fromLatin1(t), engine::Filter());
    }
    // The receipt of the owner numbered A `n` (the first of them, or the `k`th).
    billing::ReciboElegido elegido(double n, double cliente, int k = 0)
    {
        auto t = dm().ownTable(QStringLiteral("pena"));
        t->setFilter(engine::Filter::eq(QStringLiteral("Factura"), n) && engine::Filter::eq(QStringLiteral("Cliente"), cliente));
        t->open();
        t->first();
        for (int i = 0; i < k; ++i)
            t->next();
        EXPECT_FALSE(t->eof());
        return billing::reciboElegido(*t);
    }
};

} // namespace

// The member's receipt A1 and the customer's invoice receivable A1, each collected in part
// (a collection and a cash-book line in the owner's account): deleting either from the
// browser takes it and what was booked for it, and every row of the other stays.
TEST_P(SameNumber, DeletingOneReceiptLeavesTheOtherOwnersReceiptOfTheSameNumber)
{
    for (const double quien : {kSocio, kCliente}) {
        SCOPED_TRACE(quien);
        vaciar();
        deFactura(1, kCliente, 80, 50);
        deSocio(1, kSocio, 30, 10);
        const QStringList antes = contenido();
        ASSERT_EQ(antes.size(), 8);
        billing::suprimirRecibo(dm(), elegido(1, quien));
        EXPECT_EQ(contenido(), de(antes, quien == kSocio ? kCliente : kSocio));
    }
}

// "Borrar recibos" of A1..A2: the member receipts go with their entries, collections and
// cash-book lines; the invoice receivables stay with theirs, and the count says both.
TEST_P(SameNumber, TheRangeDeletionLeavesInvoiceReceivablesAndCountsThem)
{
    deFactura(1, kCliente, 80, 50);
    deSocio(1, kSocio, 30, 10);
    deFactura(2, kCliente, 40, 40);
    deSocio(2, kSocio, 30, 30);
    addRow(dm().caixa, {{"Tipo", "C"}, {"Serie", "A"}, {"Numero", 2.0}, {"Debe", 5.0}}); // written by nobody known
    const QStringList antes = contenido();

    const billing::BorradoRecibos b = billing::contarBorrado(dm(), QStringLiteral("A"), 1, 2);
    EXPECT_TRUE(b.noSePuede.isEmpty());
    EXPECT_EQ((std::vector<int>{b.recibos, b.pendientes, b.cobros, b.apuntes}), (std::vector<int>{2, 2, 1, 2}));
    EXPECT_EQ((std::vector<int>{b.quedan.recibos, b.quedan.pendientes, b.quedan.cobros, b.quedan.apuntes}),
              (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(billing::borrarRecibos(dm(), QStringLiteral("A"), 1, 2), 2);
    EXPECT_EQ(contenido(), de(antes, kCliente));
}

// Where the rows booked for a receipt cannot be told from another receipt's of the same
// owner and number, nothing is deleted and the reason is given; where they can, only the
// chosen receipt goes.
TEST_P(SameNumber, WhatCannotBeToldApartIsRefusedAndWhatCanGoesAlone)
{
    struct Caso {
        const char *que;
        std::function<void()> datos;
        double cliente;
        int cual;           // which of the owner's receipts A1 is chosen
        bool suprimir;      // from the browser (else the range A1..A1)
        QString rechazo;    // empty: not refused
        QStringList quedan; // when not refused
    };
    const QString mismoDueno = QStringLiteral("El socio 7 tiene el recibo A 1 y también la factura A 1");
    const QString otroRecibo = QStringLiteral("El socio 7 tiene otro recibo A 1");
    // the customer is a member too: his invoice A1 of 80 and his receipt A1 of 30, each owing
    const auto ambos = [this](double factura, double recibo) {
        return [this, factura, recibo] {
            deFactura(1, kCliente, 80, factura);
            deSocio(1, kCliente, 30, recibo);
        };
    };
    const Caso casos[] = {
        {"the customer is a member too, his receipt collected: the range",
         ambos(50, 10), kCliente, 0, false, mismoDueno, {}},
        {"the same, from the browser",
         ambos(50, 10), kCliente, 1, true, otroRecibo, {}},
        {"the customer is a member too, nothing collected: the range takes his receipt",
         ambos(80, 30), kCliente, 0, false, QString(), {QStringLiteral("pendiente A1 7 80"), QStringLiteral("recibo A1 7 80")}},
        {"two receivables of one invoice, one collected",
         [&] {
             deFactura(1, kCliente, 40, 40);
             deFactura(1, kCliente, 40, 10);
         },
         kCliente, 0, true, otroRecibo, {}},
        {"two receivables of one invoice, nothing collected: the chosen one goes",
         [&] {
             for (const double total : {40.0, 45.0})
                 addRow(dm().pena, {{"Serie", "A"}, {"Factura", 1.0}, {"Cliente", kCliente}, {"Total", total},
                                    {"Pendiente", total},
                                    {"Descripcion", billing::descripcionFactura(QStringLiteral("A"), 1)}});
         },
         kCliente, 1, true, QString(), {QStringLiteral("recibo A1 7 40")}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.que);
        vaciar();
        k.datos();
        const QStringList antes = contenido();
        QString motivo;
        try {
            if (k.suprimir)
                billing::suprimirRecibo(dm(), elegido(1, k.cliente, k.cual));
            else {
                EXPECT_EQ(billing::contarBorrado(dm(), QStringLiteral("A"), 1, 1).noSePuede.isEmpty(),
                          k.rechazo.isEmpty());
                billing::borrarRecibos(dm(), QStringLiteral("A"), 1, 1);
            }
        } catch (const engine::DbError &e) {
            motivo = e.message();
        }
        if (k.rechazo.isEmpty()) {
            EXPECT_TRUE(motivo.isEmpty()) << motivo.toStdString();
            EXPECT_EQ(contenido(), k.quedan);
        } else {
            EXPECT_TRUE(motivo.startsWith(k.rechazo)) << motivo.toStdString();
            EXPECT_EQ(contenido(), antes) << "nothing deleted";
        }
    }
}

// A receipt deleted or changed at another desk after it was chosen is not deleted, nor
// what the owner's other rows hold.
TEST_P(SameNumber, AReceiptGoneSinceItWasChosenDeletesNothing)
{
    deFactura(1, kCliente, 80, 50);
    deSocio(1, kSocio, 30, 10);
    const billing::ReciboElegido r = elegido(1, kSocio);
    billing::ReciboElegido otro = r;
    otro.cliente = kCliente; // its key, another owner: not the receipt chosen
    const QStringList antes = contenido();
    EXPECT_THROW(billing::suprimirRecibo(dm(), otro), engine::DbError);
    EXPECT_EQ(contenido(), antes);
    billing::suprimirRecibo(dm(), r);
    EXPECT_THROW(billing::suprimirRecibo(dm(), r), engine::DbError);
    EXPECT_EQ(contenido(), de(antes, kCliente));
}

// Collecting the whole of one owner's pending entry marks that owner's receipt paid, not
// the other owner's receipt of the same number (the customer's receivable is read first).
TEST_P(SameNumber, ACollectionMarksPaidTheReceiptOfItsOwnerOnly)
{
    for (const double quien : {kSocio, kCliente}) {
        SCOPED_TRACE(quien);
        vaciar();
        deFactura(1, kCliente, 50, 50);
        deSocio(1, kSocio, 30, 30);
        engine::Table *penda = dm().penda;
        penda->refresh();
        ASSERT_TRUE(penda->locate(QStringLiteral("Cliente"), quien));
        engine::Table *coba = dm().coba;
        coba->append();
        coba->field(QStringLiteral("Importe")).setValue(penda->field(QStringLiteral("Pendiente")).value());
        coba->field(QStringLiteral("Fecha")).setValue(QDate(2026, 6, 20));
        coba->field(QStringLiteral("Fpago")).setValue(1.0);
        billing::cobrarPendiente(dm(), *coba, billing::entradaCobro(*penda));
        for (const QVariantMap &r : rows(QStringLiteral("pena")))
            EXPECT_EQ(r["Pendiente"].toDouble(), r["Cliente"].toDouble() == quien ? 0 : r["Total"].toDouble())
                << r["Cliente"].toDouble();
    }
}

// The receipt dialog's save of the member's receipt A1, paid: the customer's own cash-book
// line of A1 (account kind "A", outside a remittance, as the dialog writes it) is neither
// counted as collected nor replaced.
TEST_P(SameNumber, TheReceiptDialogSavesItsOwnLineAndLeavesTheCustomersLine)
{
    recibo(true, 1, kCliente, 80, 50, "A");
    deSocio(1, kSocio, 30, 30);
    const billing::EstadoRecibo e = billing::estadoRecibo(dm(), QStringLiteral("A"), 1, kSocio, 30);
    EXPECT_EQ(e.cobradoFuera, 0);
    EXPECT_EQ(e.pendiente, 30) << "nothing of the member's receipt was collected";
    engine::Table *pena = dm().pena;
    pena->refresh();
    ASSERT_TRUE(pena->locate(QStringLiteral("Cliente"), kSocio));
    pena->edit();
    billing::guardarRecibo(dm(), *pena, true);
    EXPECT_EQ(de(contenido(), kCliente),
              (QStringList{QStringLiteral("caja A1 7 30"), QStringLiteral("cobro A1 7 30"),
                           QStringLiteral("pendiente A1 7 50"), QStringLiteral("recibo A1 7 50")}));
    EXPECT_TRUE(de(contenido(), kSocio).contains(QStringLiteral("caja A1 2 30"))) << "the member paid 30,00";
}

KESTROVA_ENGINES(SameNumber);
