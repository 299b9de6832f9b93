// Changing the code of a member with a long history (run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/cambio_bench). The member has 20,000 receipts,
// pending entries and collections and 100,000 accesses, among 1,000,000 rows in each of
// those tables, and 5,000 cash-book lines. Goal: the change under 2 s on SQLite and within
// 3x of the same plain UPDATEs in one transaction. Each iteration moves the member to
// the other of two codes, so every run moves the whole history.

#include "benchdb.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "members/cambiocodigo.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr double kA = 15, kB = 999999;

struct World : BenchDb {
    double code = kA; // where the member is now

    QString t(const char *file) { return db->quote(db->tableDef(QString::fromLatin1(file)).sqlName); }
    // n rows, `mine` of them for member 15 and the rest spread over 50,000 others.
    void fill(const char *file, const QString &cols, const QString &values, int n, int mine)
    {
        const QString cli = QStringLiteral("CASE WHEN x <= %1 THEN 15 ELSE 1000 + x % 50000 END").arg(mine);
        db->execDirect(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                      "INSERT INTO %2 (%3) SELECT %4 FROM c")
                           .arg(QString::number(n), t(file), cols, QString(values).replace(QStringLiteral("$CLI"), cli)));
    }
    World() : BenchDb(QStringLiteral("c.sqlite"))
    {
        db->startTransaction();
        db->execDirect(QStringLiteral("INSERT INTO %1 (\"Codigo\", \"Nombre\") VALUES (15, 'PEREZ')").arg(t("alumnos.db")));
        fill("recibos.db", QStringLiteral("\"Serie\", \"Factura\", \"Cliente\", \"Total\""),
             QStringLiteral("'A', x, $CLI, 30"), 1000000, 20000);
        fill("pendientea.DB", QStringLiteral("\"Serie\", \"Factura\", \"Cliente\", \"Total\""),
             QStringLiteral("'A', x, $CLI, 30"), 1000000, 20000);
        fill("cobrosa.db", QStringLiteral("\"Serie\", \"Factura\", \"Cliente\", \"Importe\""),
             QStringLiteral("'A', x, $CLI, 30"), 1000000, 20000);
        fill("acceso.db", QStringLiteral("\"Socio\", \"Fecha\""), QStringLiteral("$CLI, '2026-03-01'"), 1000000,
             100000);
        fill("caixa", QStringLiteral("\"Fecha\", \"Concept\", \"Haber\", \"Cuenta\""),
             QStringLiteral("'2026-03-01', 'COBRO', 30, '430000015'"), 5000, 5000);
        db->commit();
        db->execDirect(QStringLiteral("DELETE FROM \"__changes\""));
        db->execDirect(QStringLiteral("ANALYZE"));
    }
};

World &world()
{
    static World w;
    return w;
}

void BM_CambioCodigo(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state) {
        const double to = w.code == kA ? kB : kA;
        const QString why = members::cambiarCodigoSocio(*w.db, w.code, to, w.dir.path());
        if (!why.isEmpty()) {
            state.SkipWithError(why.toUtf8().constData());
            break;
        }
        w.code = to;
    }
}
BENCHMARK(BM_CambioCodigo)->Unit(benchmark::kMillisecond)->Iterations(6);

// The same rows moved by hand: one plain UPDATE per table in one transaction.
void BM_PlainUpdates(benchmark::State &state)
{
    World &w = world();
    QStringList statements{QStringLiteral("UPDATE %1 SET \"Codigo\" = ? WHERE \"Codigo\" = ?").arg(w.t("alumnos.db"))};
    for (const members::RastroSocio &r : members::rastrosSocio())
        statements << QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                          .arg(w.t(r.file), w.db->quote(QString::fromLatin1(r.field)));
    for (auto _ : state) {
        const double to = w.code == kA ? kB : kA;
        w.db->startTransaction();
        long long moved = -1; // the member's own row
        for (const QString &s : statements) {
            QSqlQuery &q = w.db->prepared(s);
            q.bindValue(0, to);
            q.bindValue(1, w.code);
            w.db->exec(q);
            if (moved < 0)
                moved = q.numRowsAffected();
            q.finish();
        }
        w.db->commit();
        if (!expectRows(state, moved, 1, "member rows moved by the plain UPDATE"))
            break;
        w.code = to;
    }
}
BENCHMARK(BM_PlainUpdates)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
