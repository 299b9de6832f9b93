#pragma once
// A counter sale in hand over the shop's data module: settings rates 21/10/4, articles with
// and without stock control, one with a barcode, a pass, members 1 and 7, and payment
// methods 1 (cash desk), 2 (no cash desk) and 3 (card, cash desk).

#include "commercial/ventas.h"
#include "shop_fixture.h"

namespace shoptest {

class SaleFixture : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        setRates(21, 10, 4);
        addRow(dm().art, {{"Ref", "A1"}, {"Nombre", "CAMISETA"}, {"Pventa", 10.0}, {"Pcostem", 4.0}, {"Stock", 10.0},
                          {"Cstock", "S"}, {"Iva", "N"}, {"Barras", "8400001"}});
        addRow(dm().art, {{"Ref", "A2"}, {"Nombre", "AGUA"}, {"Pventa", 2.5}, {"Pcostem", 1.0}, {"Stock", 5.0},
                          {"Cstock", "N"}, {"Iva", "S"}});
        addRow(dm().art, {{"Ref", "A3"}, {"Nombre", "TOALLA"}, {"Pventa", 5.0}, {"Pcostem", 2.0}, {"Stock", 3.0},
                          {"Cstock", "S"}, {"Iva", "R"}});
        addRow(dm().bonos, {{"Codigo", 7.0}, {"Nombre", "BONO 10"}, {"Pvp", 3.0}, {"Unidades", 10.0}});
        addRow(dm().alumnos, {{"CODIGO", 1.0}, {"NOMBRE", "CLIENTES CONTADO"}});
        addRow(dm().alumnos, {{"CODIGO", 7.0}, {"NOMBRE", "ANA PEREZ"}});
        addRow(dm().fpago, {{"Codigo", 3.0}, {"Nombre", "TARJETA"}, {"Caja", "S"}});
        dm().alb->setRange({QStringLiteral("C")}, {QStringLiteral("C")});
        registro = std::make_unique<commercial::RegistroLineas>(*db_);
    }
    void TearDown() override
    {
        lineas.reset();
        registro.reset();
        ShopFixture::TearDown();
    }

    // A fresh database and module (cases of a table each start from scratch).
    void restart()
    {
        TearDown();
        if (!pg())
            QFile::remove(dir_.filePath(QStringLiteral("test.sqlite")));
        SetUp();
    }

    void setRates(double n, double r, double s)
    {
        engine::Table *p = dm().params;
        p->first();
        p->edit();
        p->field(QStringLiteral("IVAN")).setValue(n);
        p->field(QStringLiteral("IVAR")).setValue(r);
        p->field(QStringLiteral("IVAS")).setValue(s);
        p->post();
    }

    // A new sale, its header posted and back in edit, with its lines' table.
    void startSale()
    {
        commercial::nuevaventa(dm());
        dm().alb->post();
        dm().alb->edit();
        lineas = commercial::lineasVenta(dm(), *dm().alb);
    }

    // Another desk's counter sale in hand: note C `albaran`, without lines.
    void otraVentaEnCurso(double albaran)
    {
        auto db2 = anotherWorkstation();
        engine::Table t(*db2, QStringLiteral("cabalb.DB"));
        t.open();
        t.append();
        for (auto [f, v] : {std::pair{"Serie", QVariant("C")}, {"Albaran", albaran}, {"Cliente", 1.0}})
            t.field(QString::fromLatin1(f)).setValue(v);
        t.post();
    }
    // Another desk invoices the counter sale C `albaran` (invoice A 9).
    void ventaFacturadaFuera(double albaran)
    {
        auto db2 = anotherWorkstation();
        engine::Table t(*db2, QStringLiteral("cabalb.DB"));
        t.open();
        ASSERT_TRUE(t.findKey({QStringLiteral("C"), albaran}));
        t.edit();
        for (auto [f, v] : {std::pair{"Marca", QVariant("F")}, {"Serief", "A"}, {"Factura", 9.0}})
            t.field(QString::fromLatin1(f)).setValue(v);
        t.post();
    }
    void ventaBorradaFuera(double albaran)
    {
        deleteElsewhere(QStringLiteral("cabalb.DB"), {QStringLiteral("Serie"), QStringLiteral("Albaran")},
                        {QStringLiteral("C"), albaran});
    }

    double stock(const QString &ref)
    {
        return db_->lookupValues(QStringLiteral("articulo.DB"), {QStringLiteral("Ref")}, {ref}, {QStringLiteral("Stock")})
            .value(0)
            .toDouble();
    }
    // The notes' lines as stored: reference and quantity ("A1 12").
    QStringList lineasGuardadas()
    {
        engine::Table t(*db_, QStringLiteral("linalb.DB"));
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Ref")).asString().trimmed() + QLatin1Char(' ')
                       + QString::number(t.field(QStringLiteral("Cantidad")).asFloat());
        return out;
    }
    // The bases of the sale's header (the sale screen's own while one is open) as stored.
    QList<double> bases()
    {
        engine::Table t(*db_, QStringLiteral("cabalb.DB"));
        t.open();
        if (!t.findKey({QStringLiteral("C"), commercial::cabeceraVenta(dm()).field(QStringLiteral("Albaran")).asFloat()}))
            return {};
        return {t.field(QStringLiteral("Base1")).asFloat(), t.field(QStringLiteral("Base2")).asFloat(),
                t.field(QStringLiteral("Base3")).asFloat()};
    }

    // Puts a line in edit (new when `nueva`, else the current one) with these values and
    // books it; returns grabarLinea's answer.
    QString book(bool nueva, const QString &ref, double cantidad, double precio, double iva, bool bono = false)
    {
        commercial::LineaVenta antes;
        if (nueva) {
            lineas->append();
            lineas->field(QStringLiteral("Numlin")).setValue(++numlin);
        } else {
            antes = commercial::LineaVenta::de(*lineas);
            lineas->edit();
        }
        lineas->field(QStringLiteral("Ref")).setValue(ref);
        lineas->field(QStringLiteral("Cantidad")).setValue(cantidad);
        lineas->field(QStringLiteral("Precio")).setValue(precio);
        lineas->field(QStringLiteral("Iva")).setValue(iva);
        const QString r = commercial::grabarLinea(*registro, *lineas, *dm().alb, antes, bono);
        afterStep(r);
        return r;
    }
    // What the screen does after each step: read again, header back in edit.
    void afterStep(const QString &r)
    {
        if (!r.isEmpty() && lineas->editing())
            lineas->cancel();
        dm().alb->refresh();
        lineas->refresh();
        if (!dm().alb->editing() && !dm().alb->isEmpty())
            dm().alb->edit();
    }

    std::unique_ptr<commercial::RegistroLineas> registro;
    std::unique_ptr<engine::Table> lineas;
    double numlin = 0;
};

} // namespace shoptest
