#include "billing/borrarrecibos.h"

#include "core/datamodule/datamodule.h"
#include "engine/table.h"

namespace billing {

namespace {

// A table of its own over one of the module's datasets, on `index`, restricted to the
// series and number range.
std::unique_ptr<engine::Table> rango(core::Tdm1 &dm, const QString &dataset, const QString &index,
                                     const QVariantList &desde, const QVariantList &hasta)
{
    auto t = dm.ownTable(dataset);
    t->setIndexName(index);
    t->open();
    t->setRange(desde, hasta);
    return t;
}

// Deletes every row of the range; returns how many. Their row ids go to `rids` when given.
int borrarTodo(engine::Table &t, QSet<qint64> *rids = nullptr)
{
    int n = 0;
    for (t.first(); !t.eof(); ++n) {
        if (rids)
            rids->insert(t.currentRid());
        t.remove();
    }
    return n;
}

} // namespace

BorradoRecibos contarBorrado(core::Tdm1 &dm, const QString &serie, double desde, double hasta)
{
    BorradoRecibos b;
    if (desde > hasta)
        return b;
    const QVariantList lo{serie, desde}, hi{serie, hasta};
    auto contar = [](engine::Table &t) {
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            ++n;
        return n;
    };
    b.recibos = contar(*rango(dm, QStringLiteral("pena"), QStringLiteral("serfac"), lo, hi));
    b.pendientes = contar(*rango(dm, QStringLiteral("penda"), QStringLiteral("serfac"), lo, hi));
    b.cobros = contar(*rango(dm, QStringLiteral("coba"), QStringLiteral("cobfac"), lo, hi));
    auto caixa = rango(dm, QStringLiteral("caixa"), QStringLiteral("sernum"), {QStringLiteral("C"), desde},
                       {QStringLiteral("C"), hasta});
    for (caixa->first(); !caixa->eof(); caixa->next())
        if (caixa->field(QStringLiteral("Serie")).asString() == serie)
            ++b.apuntes;
    return b;
}

int contarRecibos(core::Tdm1 &dm, const QString &serie, double desde, double hasta)
{
    return contarBorrado(dm, serie, desde, hasta).recibos;
}

int borrarRecibos(core::Tdm1 &dm, const QString &serie, double desde, double hasta, QSet<qint64> *recibos)
{
    if (desde > hasta)
        return 0;
    engine::Database &db = dm.database();
    db.startTransaction();
    try {
        const QVariantList lo{serie, desde}, hi{serie, hasta};
        auto pena = rango(dm, QStringLiteral("pena"), QStringLiteral("serfac"), lo, hi);
        QSet<qint64> rids;
        const int borrados = borrarTodo(*pena, &rids);
        auto penda = rango(dm, QStringLiteral("penda"), QStringLiteral("serfac"), lo, hi);
        borrarTodo(*penda);
        auto coba = rango(dm, QStringLiteral("coba"), QStringLiteral("cobfac"), lo, hi);
        borrarTodo(*coba);
        // The cash-book index runs type, number, series: the number range holds the lines of
        // every series, and only this series' lines go.
        auto caixa = rango(dm, QStringLiteral("caixa"), QStringLiteral("sernum"), {QStringLiteral("C"), desde},
                           {QStringLiteral("C"), hasta});
        for (caixa->first(); !caixa->eof();) {
            if (caixa->field(QStringLiteral("Serie")).asString() == serie)
                caixa->remove();
            else
                caixa->next();
        }
        db.commit();
        if (recibos)
            *recibos = rids;
        return borrados;
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        } // the error that stopped the deletion is the one to tell
        throw;
    }
}

} // namespace billing
