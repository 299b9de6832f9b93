/*
 * Builds the selection of one customer's uninvoiced delivery notes for a hand-made invoice.
 * notasAbiertas opens those notes. NotaAbierta::de reads each header. motivoNoMarcar uses
 * mismosTipos to decide whether one more note may join the marked ones. sumaSeleccion adds up the
 * marked notes for the invoice header, taking the rates they share.
 */
#include "commercial/albsel.h"

#include "commercial/facturas.h"
#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/dataset.h"
#include "engine/filter.h"
#include "engine/table.h"

namespace commercial {

QString NotaAbierta::clave() const { return entradaAlbaran(serie, albaran); }

NotaAbierta NotaAbierta::de(const engine::DataSet &alb)
{
    NotaAbierta n;
    n.serie = alb.field(QStringLiteral("Serie")).asString();
    n.albaran = alb.field(QStringLiteral("Albaran")).asFloat();
    n.fecha = alb.field(QStringLiteral("Fecha")).asDate();
    n.total = alb.field(QStringLiteral("total")).asFloat();
    // Bands 1 to 3 are read from fields Base1..3, Iva1..3 and Re1..3 into slots 0 to 2.
    for (int k = 0; k < 3; ++k) {
        const QString i = QString::number(k + 1);
        n.base[k] = alb.field(QStringLiteral("Base") + i).asFloat();
        n.iva[k] = alb.field(QStringLiteral("Iva") + i).asFloat();
        n.re[k] = alb.field(QStringLiteral("Re") + i).asFloat();
    }
    return n;
}

engine::Filter sinFacturar()
{
    using engine::Filter;
    // A note counts as free only when its invoice series is blank and its invoice number is also
    // blank or 0. A note with a blank series but invoice number 5 is not free.
    return Filter::blank(QStringLiteral("Serief"))
           && (Filter::blank(QStringLiteral("Factura")) || Filter::eq(QStringLiteral("Factura"), 0.0));
}

std::unique_ptr<engine::Table> notasAbiertas(core::Tdm1 &dm, double cliente)
{
    auto t = dm.ownTable(QStringLiteral("alb"));
    t->setObjectName(QStringLiteral("albsel"));
    t->setIndexName(QStringLiteral("icliente"));
    t->setFilter(sinFacturar());
    t->open();
    // The range on the icliente index keeps only this customer's notes. The filter set before
    // open() drops the invoiced ones.
    t->setRange({cliente}, {cliente});
    t->first();
    return t;
}

bool mismosTipos(const NotaAbierta &a, const NotaAbierta &b)
{
    // rates compared at 2 decimals, as they are typed
    auto igual = [](double x, double y) { return qRound64(x * 100) == qRound64(y * 100); };
    for (int k = 0; k < 3; ++k)
        if (!igual(a.iva[k], b.iva[k]) || !igual(a.re[k], b.re[k]))
            return false;
    return true;
}

QString motivoNoMarcar(const NotaAbierta &nota, const QList<NotaAbierta> &marcadas)
{
    // An empty list accepts any note. Otherwise the first marked note with other rates refuses it,
    // naming the new note's entry.
    for (const NotaAbierta &m : marcadas) {
        if (!mismosTipos(nota, m))
            return QStringLiteral("El albarán %1 tiene otros tipos de IVA o recargo que los ya seleccionados")
                .arg(nota.clave());
    }
    return QString();
}

SeleccionAlbaranes sumaSeleccion(const QList<NotaAbierta> &marcadas)
{
    SeleccionAlbaranes s;
    for (const NotaAbierta &n : marcadas) {
        s.albaranes << n.clave();
        s.total += n.total;
        for (int k = 0; k < 3; ++k)
            s.base[k] += n.base[k];
    }
    // The total and the bases are rounded once, after the whole sum, not note by note.
    s.total = core::redondea(s.total, 2);
    for (double &b : s.base)
        b = core::redondea(b, 2);
    if (!marcadas.isEmpty()) {
        // The rates are the first note's. motivoNoMarcar keeps every marked note equal to it, and
        // an empty list leaves them at 0.
        s.iva = marcadas.first().iva;
        s.re = marcadas.first().re;
    }
    return s;
}

} // namespace commercial
