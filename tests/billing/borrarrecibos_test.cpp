#include "billing/borrarrecibos.h"
#include "billing_fixture.h"
#include "engine/bulk.h"
#include "engine/filter.h"

#include <algorithm>

namespace {

class ReceiptDeletion : public billingtest::BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        setReciboa(30);
        // Receipts A10..A13 and B11; A11 was remitted (collection and line of the
        // remittance), A12 collected at the desk, A13 has two pending entries.
        for (double n : {10.0, 11.0, 12.0, 13.0})
            recibo("A", n);
        recibo("B", 11);
        for (double n : {10.0, 11.0, 12.0, 13.0, 13.0})
            addRow(dm().penda, {{"Serie", "A"}, {"Factura", n}, {"Cliente", 1.0}, {"Total", 30.0}});
        addRow(dm().penda, {{"Serie", "B"}, {"Factura", 11.0}, {"Cliente", 1.0}});
        cobro("A", 11, 7);
        cobro("A", 12, 0);
        cobro("B", 11, 0);
        linea("C", "A", 11, 7);
        linea("C", "A", 12, 0);
        linea("C", "B", 12, 0); // another series numbered inside the range
        linea("F", "A", 12, 0); // a sale numbered inside the range
        linea("C", "A", 14, 0); // outside the range
    }
    void recibo(const char *serie, double n)
    {
        addRow(dm().pena, {{"Serie", serie}, {"Factura", n}, {"Cliente", 1.0}, {"Total", 30.0},
                           {"Pendiente", 30.0}, {"Fechafra", QDate(2026, 6, 1)}});
    }
    void cobro(const char *serie, double n, double remesa)
    {
        addRow(dm().coba, {{"Serie", serie}, {"Factura", n}, {"Importe", 30.0}, {"Remesa", remesa},
                           {"Fecha", QDate(2026, 6, 2)}});
    }
    void linea(const char *tipo, const char *serie, double n, double remesa)
    {
        addRow(dm().caixa, {{"Tipo", tipo}, {"Serie", serie}, {"Numero", n}, {"Remesa", remesa}, {"Debe", 30.0},
                            {"Fecha", QDate(2026, 6, 2)}});
    }
    // What a table holds, as sorted "serie+number" (cash book: "tipo serie+number").
    QStringList claves(const QString &dataset, const char *numero = "Factura")
    {
        QStringList out;
        for (const QVariantMap &r : rows(dataset)) {
            QString k = r["Serie"].toString() + QString::number(r[QLatin1String(numero)].toDouble());
            if (r.contains(QStringLiteral("Tipo")))
                k.prepend(r["Tipo"].toString() + QLatin1Char(' '));
            out << k;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    struct Contenido {
        QStringList pena, penda, coba, caixa;
        bool operator==(const Contenido &) const = default;
    };
    Contenido contenido()
    {
        return {claves("pena"), claves("penda"), claves("coba"), claves("caixa", "Numero")};
    }
};

} // namespace

TEST_P(ReceiptDeletion, ARangeTakesItsReceiptsEntriesCollectionsAndTheirCashLinesOnly)
{
    EXPECT_EQ(billing::contarRecibos(dm(), QStringLiteral("A"), 11, 13), 3);
    EXPECT_EQ(billing::borrarRecibos(dm(), QStringLiteral("A"), 11, 13), 3);
    const Contenido c = contenido();
    EXPECT_EQ(c.pena, (QStringList{"A10", "B11"}));
    EXPECT_EQ(c.penda, (QStringList{"A10", "B11"}));
    EXPECT_EQ(c.coba, (QStringList{"B11"}));
    EXPECT_EQ(c.caixa, (QStringList{"C A14", "C B12", "F A12"}));
    EXPECT_EQ(reciboa(), 30); // the numbers are not given out again
}

TEST_P(ReceiptDeletion, RangesOfOneReceiptNoneOrInverted)
{
    struct Caso {
        double desde, hasta;
        int recibos;
        QStringList pena;
    };
    const Caso casos[] = {
        {12, 12, 1, {"A10", "A11", "A13", "B11"}}, // one receipt, as the browser deletes it
        {20, 25, 0, {"A10", "A11", "A13", "B11"}}, // no receipt there
        {13, 10, 0, {"A10", "A11", "A13", "B11"}}, // inverted: nothing
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.desde);
        EXPECT_EQ(billing::contarRecibos(dm(), QStringLiteral("A"), k.desde, k.hasta), k.recibos);
        EXPECT_EQ(billing::borrarRecibos(dm(), QStringLiteral("A"), k.desde, k.hasta), k.recibos);
        EXPECT_EQ(claves("pena"), k.pena);
    }
    EXPECT_EQ(claves("caixa", "Numero"), (QStringList{"C A11", "C A14", "C B12", "F A12"}));
}

TEST_P(ReceiptDeletion, ALockedRowLeavesEverything)
{
    const Contenido antes = contenido();
    // A collection, then a cash-book line held by another workstation: the receipts and
    // entries deleted before them come back.
    std::unique_ptr<engine::Database> conexion = connect();
    if (pg())
        conexion->separateLockRegistry();
    for (const char *tabla : {"cobrosa.db", "caixa"}) {
        SCOPED_TRACE(tabla);
        engine::Table otro(*conexion, QString::fromLatin1(tabla));
        otro.open();
        ASSERT_TRUE(otro.locate({QStringLiteral("Serie"), QStringLiteral("Remesa")}, {QStringLiteral("A"), 0.0}));
        otro.edit();
        EXPECT_THROW(billing::borrarRecibos(dm(), QStringLiteral("A"), 10, 13), engine::DbError);
        EXPECT_EQ(contenido(), antes);
        otro.cancel();
    }
    EXPECT_EQ(billing::borrarRecibos(dm(), QStringLiteral("A"), 10, 13), 4);
}

// Between the deletion's reading of the rows and their deletion, a pending entry is deleted, a
// collection moved to a number outside the range or a cash-book line deleted: the deletion
// stops and nothing of it is stored. (The deletion holds its rows against other workstations,
// see below: the change is made on its own connection, and goes back with it.)
TEST_P(ReceiptDeletion, ARowChangedElsewhereWhileTheDeletionRunsStopsIt)
{
    struct Caso {
        const char *tabla;
        QStringList campos;
        QVariantList valores;
        std::function<void(engine::Table &fila)> cambio;
    };
    const Caso casos[] = {
        {"pendientea.DB", {QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 12.0},
         [](engine::Table &f) { f.remove(); }},
        {"cobrosa.db", {QStringLiteral("Serie"), QStringLiteral("Factura")}, {QStringLiteral("A"), 12.0},
         [](engine::Table &f) {
             f.edit();
             f.field(QStringLiteral("Factura")).setValue(20.0);
             f.post();
         }},
        {"caixa", {QStringLiteral("Tipo"), QStringLiteral("Serie"), QStringLiteral("Numero")},
         {QStringLiteral("C"), QStringLiteral("A"), 11.0}, [](engine::Table &f) { f.remove(); }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.tabla);
        const Contenido antes = contenido();
        bool cambiado = false;
        // the receipts are deleted first
        const QMetaObject::Connection durante =
            QObject::connect(&dm().database(), &engine::Database::tableWritten, [&](const QString &tabla) {
                if (cambiado || tabla != QLatin1String("recibos"))
                    return;
                cambiado = true;
                engine::Table t(*db_, QString::fromLatin1(k.tabla));
                t.open();
                ASSERT_TRUE(t.locate(k.campos, k.valores));
                k.cambio(t);
            });
        try {
            billing::borrarRecibos(dm(), QStringLiteral("A"), 10, 13);
            ADD_FAILURE() << "deleted over a row changed elsewhere";
        } catch (const engine::DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("El registro ha sido borrado por otro usuario"));
        }
        QObject::disconnect(durante);
        EXPECT_TRUE(cambiado);
        EXPECT_EQ(contenido(), antes) << "the change went back with the deletion";
    }
}

// 10,000 receipts of a series, each with its pending entry, collection and cash-book line,
// deleted on a server with its default settings (whose lock table has room for 64 locks a
// connection allowed); while the deletion is open another workstation connects and works,
// and the receipts it holds are refused to it.
TEST_P(ReceiptDeletion, TenThousandReceiptsGoWhileOtherDesksWork)
{
    constexpr int kMuchos = 10000;
    const Contenido antes = contenido();
    QList<QVariantList> recibos, cobros, lineas;
    for (int n = 1; n <= kMuchos; ++n) {
        recibos << QVariantList{QStringLiteral("C"), double(n), 1.0, 30.0, 30.0};
        cobros << QVariantList{QStringLiteral("C"), double(n), 30.0, 0.0};
        lineas << QVariantList{QStringLiteral("C"), QStringLiteral("C"), double(n), 30.0};
    }
    engine::Database &db = dm().database();
    const QStringList campos{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                             QStringLiteral("Total"), QStringLiteral("Pendiente")};
    engine::insertRows(db, QStringLiteral("recibos.db"), campos, recibos);
    engine::insertRows(db, QStringLiteral("pendientea.DB"), campos, recibos);
    engine::insertRows(db, QStringLiteral("cobrosa.db"),
                       {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Importe"), QStringLiteral("Remesa")},
                       cobros);
    engine::insertRows(db, QStringLiteral("caixa"),
                       {QStringLiteral("Tipo"), QStringLiteral("Serie"), QStringLiteral("Numero"), QStringLiteral("Debe")}, lineas);

    // In the middle of the deletion (the receipts deleted, the rest read and not yet) another
    // workstation tries to change a pending entry it holds, and is refused; once every row is
    // deleted and not committed yet, on PostgreSQL, it changes a receipt outside the range
    // and is refused one of it.
    bool enMedio = false, visto = false;
    const QMetaObject::Connection durante = QObject::connect(&db, &engine::Database::tableWritten, [&](const QString &tabla) {
        if (!enMedio && tabla == QLatin1String("recibos")) {
            enMedio = true;
            refusedElsewhere(QStringLiteral("pendientea.DB"), {QStringLiteral("Serie"), QStringLiteral("Factura")},
                             {QStringLiteral("C"), 5005.0}, QStringLiteral("Pendiente"), 3.0);
        }
        if (visto || tabla != QLatin1String("caixa") || !pg())
            return;
        visto = true;
        elsewhereDuringBooking(QStringLiteral("recibos.db"), {QStringLiteral("Serie"), QStringLiteral("Factura")},
                               {QStringLiteral("A"), 10.0}, {QStringLiteral("C"), 5.0}, QStringLiteral("Total"), 31.0);
    });
    EXPECT_EQ(billing::borrarRecibos(dm(), QStringLiteral("C"), 1, kMuchos), kMuchos);
    QObject::disconnect(durante);
    EXPECT_TRUE(enMedio);
    EXPECT_EQ(visto, pg());
    EXPECT_EQ(contenido(), antes) << "the series went whole and the others stay";
    if (pg())
        EXPECT_EQ(engine::countRows(db, QStringLiteral("recibos.db"),
                                    engine::Filter::eq(QStringLiteral("Serie"), QStringLiteral("A"))
                                        && engine::Filter::eq(QStringLiteral("Factura"), 10.0)
                                        && engine::Filter::eq(QStringLiteral("Total"), 31.0)),
                  1)
            << "the other desk's change stays";
}

KESTROVA_ENGINES(ReceiptDeletion);
