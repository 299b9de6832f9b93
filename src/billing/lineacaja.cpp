/*
 * Writes cash-book lines either one at a time through an open dataset, posting each, or as a batch
 * of rows through a bulk insert; both round debe and haber to two decimals and leave haber and
 * remesa unset when they are zero.
 */
#include "billing/lineacaja.h"

#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/dataset.h"

namespace billing {

void escribeLineaCaja(engine::DataSet &caixa, const LineaCaja &l)
{
    caixa.append();
    try {
        caixa.field(QStringLiteral("Fecha")).setValue(l.fecha);
        caixa.field(QStringLiteral("Concept")).setValue(l.concepto);
        caixa.field(QStringLiteral("Debe")).setValue(core::redondea(l.debe, 2));
        // A zero haber leaves the field unset rather than storing 0; remesa below is treated the
        // same way.
        if (l.haber != 0)
            caixa.field(QStringLiteral("Haber")).setValue(core::redondea(l.haber, 2));
        caixa.field(QStringLiteral("Cuenta")).setValue(l.cuenta);
        caixa.field(QStringLiteral("Tipo")).setValue(l.tipo);
        caixa.field(QStringLiteral("Tipocta")).setValue(l.tipocta);
        caixa.field(QStringLiteral("Serie")).setValue(l.serie);
        caixa.field(QStringLiteral("Numero")).setValue(l.numero);
        caixa.field(QStringLiteral("Fpago")).setValue(l.fpago);
        if (l.remesa != 0)
            caixa.field(QStringLiteral("Remesa")).setValue(l.remesa);
        caixa.post();
    } catch (...) {
        // Cancelling the pending insert leaves the dataset usable by the caller after a failed
        // field or post; the error is then raised again unchanged.
        if (caixa.editing())
            caixa.cancel();
        throw;
    }
}

void escribeLineasCaja(engine::Database &db, const QList<LineaCaja> &lineas)
{
    // The column order must match the position of each value in the rows built below.
    static const QStringList campos{QStringLiteral("Fecha"),   QStringLiteral("Concept"), QStringLiteral("Debe"),
                                    QStringLiteral("Haber"),   QStringLiteral("Cuenta"),  QStringLiteral("Tipo"),
                                    QStringLiteral("Tipocta"), QStringLiteral("Serie"),   QStringLiteral("Numero"),
                                    QStringLiteral("Fpago"),   QStringLiteral("Remesa")};
    QList<QVariantList> filas;
    filas.reserve(lineas.size());
    // An empty QVariant gives the same unset haber or remesa that escribeLineaCaja leaves.
    for (const LineaCaja &l : lineas)
        filas << QVariantList{l.fecha,
                              l.concepto,
                              core::redondea(l.debe, 2),
                              l.haber != 0 ? QVariant(core::redondea(l.haber, 2)) : QVariant(),
                              l.cuenta,
                              l.tipo,
                              l.tipocta,
                              l.serie,
                              l.numero,
                              l.fpago,
                              l.remesa != 0 ? QVariant(l.remesa) : QVariant()};
    engine::insertRows(db, QStringLiteral("caixa"), campos, filas);
}

} // namespace billing
