/*
 * Numbers and fills in the header of a new sales delivery note, and holds the small price and
 * stock rules the note screens use. siguienteAlbaran reads a table of its own, so the module's
 * shared headers keep their position. nuevoAlbaran takes its number this way before it appends to
 * the shared header table `dm.alb`, then copies the rates from the settings row.
 */
#include "commercial/albaranes.h"

#include "commercial/rules.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"

#include <QDate>

namespace commercial {

double siguienteAlbaran(core::Tdm1 &dm, const QString &serie)
{
    // the highest number as the database holds it now, other workstations' too
    auto alb2 = dm.ownTable(QStringLiteral("alb"));
    alb2->setObjectName(QStringLiteral("alb2"));
    alb2->open();
    // The range covers one series, so last() stands on that series' highest number. An empty
    // series gives 1; a highest number of 57 gives 58.
    alb2->setRange({serie}, {serie});
    alb2->last();
    return alb2->isEmpty() ? 1 : alb2->field(QStringLiteral("Albaran")).asFloat() + 1;
}

void nuevoAlbaran(core::Tdm1 &dm, const QString &serie)
{
    const double numero = siguienteAlbaran(dm, serie);
    engine::DataSet *p = dm.params;
    // The rates come from the settings row that first() selects.
    p->first();
    engine::Table *alb = dm.alb;
    alb->append();
    alb->field(QStringLiteral("Serie")).setValue(serie);
    alb->field(QStringLiteral("Albaran")).setValue(numero);
    alb->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    alb->field(QStringLiteral("Factura")).setValue(0.0); // not invoiced
    // Band k takes its VAT rate from IVAN, IVAR or IVAS and its surcharge from Rek of the settings
    // row. For example, band 2 takes IVAR and Re2.
    static const char *const iva[] = {"IVAN", "IVAR", "IVAS"};
    for (int k = 1; k <= 3; ++k) {
        alb->field(QStringLiteral("Iva%1").arg(k)).setValue(p->field(QString::fromLatin1(iva[k - 1])).asFloat());
        alb->field(QStringLiteral("Re%1").arg(k)).setValue(p->field(QStringLiteral("Re%1").arg(k)).asFloat());
    }
}

QString tarifaCliente(const QString &tarifa)
{
    const QString t = tarifa.trimmed();
    // The tariff is trimmed before the comparison, so " 1 " also gives empty. Any other text is
    // returned trimmed.
    return t == QLatin1String("1") ? QString() : t;
}

double precioCliente(const engine::DataSet &articulo, const QString &tarifacli)
{
    auto precio = [&](const char *f) { return articulo.field(QString::fromLatin1(f)).asFloat(); };
    return precioTarifa(tarifacli, precio("Pventa"), precio("Pventa2"), precio("Pventa3"));
}

bool faltaStock(bool cstock, double stock, double cantidadAntes, double cantidad)
{
    // For example, stock 2, with 3 already taken by this line, and a new quantity of 6 gives 2 + 3
    // - 6 = -1, so the line is short. A quantity of 0 or below never warns.
    return cantidad > 0 && cstock && stock + cantidadAntes - cantidad < 0;
}

} // namespace commercial
