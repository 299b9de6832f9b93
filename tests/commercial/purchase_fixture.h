/*
 * Builds purchase-note data on top of ShopFixture: supplier 7 is added at setup, articulo and
 * precioProveedor add article and supplier-price rows, and nota adds a note header and leaves the
 * data module's com table in edit on it. nuevaLinea and cambiarLinea type lines on lcom and book
 * them through commercial::AlbaranCompra, so nota must come before any line, since every booking
 * is built on the note com stands on. art, artp, base and lineas read what is stored in the
 * database rather than the tables' edit buffers, so they show what a booking wrote.
 */
#pragma once
// Purchase notes over the shop's data module: supplier 7, articles, supplier prices, a
// note left in edit as its dialog keeps it, lines typed and booked.

#include "commercial/purchasebooking.h"
#include "shop_fixture.h"

#include <QDate>
#include <optional>

namespace shoptest {

// Tests fill it positionally as {ref, stock, pcostem, pedipr, cstock, pventa, upcoste}; stock
// control defaults to "S" and Iva to "N".
struct Articulo {
    const char *ref;
    double stock = 0, pcostem = 0, pedipr = 0;
    const char *cstock = "S";
    double pventa = 0, upcoste = 0;
    const char *iva = "N";
};

class PurchaseFixture : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // A skipped engine or a missing database leaves nothing to add the supplier to.
        if (IsSkipped() || !db_)
            return;
        addSupplier(7, QStringLiteral("DEPORTES SUR"));
    }

    void articulo(const Articulo &a)
    {
        addRow(dm().art, {{"Ref", QString::fromLatin1(a.ref)},
                          {"Nombre", QStringLiteral("ARTICULO ") + QString::fromLatin1(a.ref)},
                          {"Stock", a.stock},
                          {"Pcostem", a.pcostem},
                          {"Pedipr", a.pedipr},
                          {"Cstock", QString::fromLatin1(a.cstock)},
                          {"Pventa", a.pventa},
                          {"Upcoste", a.upcoste},
                          {"Iva", QString::fromLatin1(a.iva)}});
    }
    // The row always belongs to supplier 7, keyed by ref as artp reads it.
    void precioProveedor(const char *ref, double pventa, double dto, double pcoste, QDate ultcompra = {},
                         const QString &refp = QString())
    {
        addRow(dm().artp, {{"Ref", QString::fromLatin1(ref)},
                           {"Proveedor", 7.0},
                           {"Pventa", pventa},
                           {"Dto", dto},
                           {"Pcoste", pcoste},
                           {"Ultcompra", ultcompra},
                           {"Refp", refp}});
    }
    // A note of supplier 7 with the rates 21/10/4, left in edit as its dialog keeps it.
    void nota(bool stock, bool pedidos, QDate fecha = QDate(2026, 5, 10), const QString &albaran = QStringLiteral("A1"))
    {
        engine::Table *com = dm().com;
        addRow(com, {{"Proveedor", 7.0},
                     {"Albaran", albaran},
                     {"Fecha", fecha},
                     {"Nombre", QStringLiteral("DEPORTES SUR")},
                     {"Iva1", 21.0},
                     {"Iva2", 10.0},
                     {"Iva3", 4.0},
                     {"Stock", QString::fromLatin1(stock ? "S" : "N")},
                     {"Pedidos", QString::fromLatin1(pedidos ? "S" : "N")}});
        // findKey moves com onto the row just added, so edit() opens that note and not whichever
        // row com stood on before.
        ASSERT_TRUE(com->findKey({7.0, albaran}));
        com->edit();
    }
    // Types a new line (as the line dialog leaves it) and books it.
    bool nuevaLinea(const char *ref, double cantidad, double precio, double dto, double pcoste, double iva = 21,
                    std::optional<double> pvp = std::nullopt, const QString &refp = QString())
    {
        engine::Table *l = dm().lcom;
        l->last();
        const double numlin = l->isEmpty() ? 1 : l->field(QStringLiteral("Numlin")).asFloat() + 1;
        l->append();
        l->field(QStringLiteral("Numlin")).setValue(numlin);
        linea(ref, cantidad, precio, dto, pcoste, iva, refp);
        // An empty LineaAnterior marks a new line with nothing to undo; a pvp left empty keeps the
        // article's sale price.
        return commercial::AlbaranCompra(*dm().com, *l).grabarLinea({}, pvp);
    }
    // Only fills the current buffer of lcom; the caller must already have it in append or edit,
    // and nothing is posted here.
    void linea(const char *ref, double cantidad, double precio, double dto, double pcoste, double iva,
               const QString &refp = QString())
    {
        engine::Table *l = dm().lcom;
        l->field(QStringLiteral("Ref")).setValue(QString::fromLatin1(ref));
        l->field(QStringLiteral("Cantidad")).setValue(cantidad);
        l->field(QStringLiteral("Precio")).setValue(precio);
        l->field(QStringLiteral("Dto")).setValue(dto);
        l->field(QStringLiteral("Pcoste")).setValue(pcoste);
        l->field(QStringLiteral("Iva")).setValue(iva);
        l->field(QStringLiteral("Refp")).setValue(refp);
    }
    // Reopens line n, changes it as given and books it.
    bool cambiarLinea(double numlin, const char *ref, double cantidad, double precio, double dto, double pcoste,
                      double iva = 21)
    {
        engine::Table *l = dm().lcom;
        EXPECT_TRUE(l->locate(QStringLiteral("Numlin"), numlin));
        l->edit();
        // The old values are captured after edit() and before linea() overwrites them, so the
        // booking can undo what the line booked before.
        const commercial::LineaAnterior antes = commercial::lineaAnterior(*l);
        // The line's own Refp is passed back, so the change keeps it.
        linea(ref, cantidad, precio, dto, pcoste, iva, l->field(QStringLiteral("Refp")).asString());
        return commercial::AlbaranCompra(*dm().com, *l).grabarLinea(antes);
    }
    double art(const char *ref, const char *field)
    {
        return stored(QStringLiteral("articulo.DB"), {QString::fromLatin1(ref)}, field).toDouble();
    }
    QVariant artp(const char *ref, const char *field)
    {
        return stored(QStringLiteral("artprov"), {QString::fromLatin1(ref), 7.0}, field);
    }
    // A VAT base of note A1 as stored.
    double base(int k)
    {
        const QByteArray field = "Base" + QByteArray::number(k);
        return stored(QStringLiteral("cabcom.db"), {7.0, QStringLiteral("A1")}, field.constData()).toDouble();
    }
    int lineas()
    {
        // Counts every row of lincom.db through a table of its own with no range, so lines of all
        // notes are counted.
        engine::Table t(*db_, QStringLiteral("lincom.db"));
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            ++n;
        return n;
    }
};

} // namespace shoptest
