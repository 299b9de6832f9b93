// Changing the code of a member with a long history (run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/cambio_bench), on SQLite and, when a server is
// named (benchdb.h), on PostgreSQL. Among the 50,000 members of a real centre (centro.h),
// one has 20,000 receipts, pending entries and collections and 100,000 accesses, among
// 1,000,000 rows in each of those tables spread over the others and over eight years, and
// 5,000 cash-book lines under his sub-account (which keep the old code). Goal: the change
// under 2 s and within 3x of the same plain UPDATEs in one transaction, which must move
// every row of his. Each iteration moves the member to the other of two codes, so every
// run moves the whole history. The medians of each engine are printed at the end.

#include "benchdb.h"
#include "centro.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "lotes.h"
#include "members/cambiocodigo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTime>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMembers = 50000;
constexpr int kRows = 1000000;
constexpr int kMine = 20000, kMyAccesses = 100000, kMyCash = 5000;
constexpr double kOther = 999999; // the free code he is given and taken back from

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}
const SocioDeCentro &elSocio() { return socios()[kMembers / 3]; }

// Exactly `want` of `n` draws come out true, spread at random over them.
struct Reparto {
    int want, left;
    bool next(QRandomGenerator &g)
    {
        const bool take = left > 0 && int(g.bounded(left)) < want;
        want -= take;
        --left;
        return take;
    }
};

struct World : BenchDb {
    double code; // where the member is now

    explicit World(BenchEngine e) : BenchDb(QStringLiteral("c.sqlite"), e), code(elSocio().codigo)
    {
        QRandomGenerator g(20261216);
        db->startTransaction();
        llenarCentro(*db, socios());
        auto otro = [&]() -> const SocioDeCentro & { // anyone but him
            const int k = int(g.bounded(kMembers - 1));
            return socios()[k < kMembers / 3 ? k : k + 1];
        };
        const QDate inicio(2018, 1, 1);
        const double cuotas[] = {19.9, 24.5, 29.9, 31.5, 35, 38, 42, 45.5, 55, 59.9, 64.5, 72};
        const QStringList fRec{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                               QStringLiteral("Nomcli"), QStringLiteral("Fechafra"), QStringLiteral("Vto"),
                               QStringLiteral("Descripcion"), QStringLiteral("Total"), QStringLiteral("Pendiente"),
                               QStringLiteral("Eb")};
        const QStringList fPen{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                               QStringLiteral("Nomcli"), QStringLiteral("Fechafra"), QStringLiteral("Vto"),
                               QStringLiteral("Descripcion"), QStringLiteral("Total"), QStringLiteral("Pendiente"),
                               QStringLiteral("Eb")};
        const QStringList fCob{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                               QStringLiteral("Concepto"), QStringLiteral("Fecha"), QStringLiteral("Importe"),
                               QStringLiteral("Fpago"), QStringLiteral("Eb")};
        Lote rec(*db, QStringLiteral("recibos.db"), fRec), pen(*db, QStringLiteral("pendientea.DB"), fPen),
            cob(*db, QStringLiteral("cobrosa.db"), fCob);
        // receipts, their pending entries and collections: three tables of 1,000,000 rows,
        // each with 20,000 of his
        for (int t = 0; t < 3; ++t) {
            Reparto mio{kMine, kRows};
            double numA = 0, numB = 0;
            for (int i = 0; i < kRows; ++i) {
                const SocioDeCentro &s = mio.next(g) ? elSocio() : otro();
                const bool b = g.bounded(100) < 6; // the second counter's series
                const double num = b ? ++numB : ++numA;
                const QDate fecha = inicio.addDays(int(qint64(i) * 3000 / kRows) + int(g.bounded(3)));
                const double total = cuotas[g.bounded(12)] * (g.bounded(100) < 15 ? 0.9 : 1)
                                     + (g.bounded(100) < 5 ? 1.5 : 0);
                const QString serie = b ? QStringLiteral("B") : QStringLiteral("A");
                if (t == 2) {
                    cob.add({serie, num, s.codigo, QStringLiteral("COBRO RECIBO"), fecha.addDays(int(g.bounded(20))),
                             total, double(1 + g.bounded(4)), s.eb});
                    continue;
                }
                const double pendiente = g.bounded(100) < 30 ? total : 0.0;
                (t == 0 ? rec : pen)
                    .add({serie, num, s.codigo, s.nombre, fecha, fecha.addDays(5), QStringLiteral("CUOTA %1 %2")
                                                                                       .arg(fecha.month())
                                                                                       .arg(fecha.year()),
                          total, pendiente, s.eb});
            }
        }
        rec.finish();
        pen.finish();
        cob.finish();
        // the access log: a visit at any hour of the opening, 100,000 of them his
        Lote acc(*db, QStringLiteral("acceso.db"),
                 {QStringLiteral("Barras"), QStringLiteral("Socio"), QStringLiteral("Fecha"), QStringLiteral("Hora"),
                  QStringLiteral("Bono")});
        Reparto mio{kMyAccesses, kRows};
        for (int i = 0; i < kRows; ++i) {
            const SocioDeCentro &s = mio.next(g) ? elSocio() : otro();
            acc.add({QStringLiteral("%1").arg(qint64(s.codigo), 8, 10, QLatin1Char('0')), s.codigo,
                     inicio.addDays(int(qint64(i) * 3000 / kRows)),
                     QTime(7, 0).addSecs(int(g.bounded(15 * 3600))), g.bounded(100) < 20 ? double(1 + g.bounded(20)) : 0.0});
        }
        acc.finish();
        // his cash-book lines, under the sub-account of his old code, which stays
        Lote caja(*db, QStringLiteral("caixa"),
                  {QStringLiteral("Fecha"), QStringLiteral("Concept"), QStringLiteral("Haber"), QStringLiteral("Cuenta"),
                   QStringLiteral("Fpago"), QStringLiteral("Tipocta")});
        for (int i = 0; i < kMyCash; ++i)
            caja.add({inicio.addDays(int(g.bounded(3000))), QStringLiteral("COBRO %1").arg(elSocio().nombre.left(28)),
                      cuotas[g.bounded(12)], QStringLiteral("430%1").arg(qint64(code), 6, 10, QLatin1Char('0')),
                      double(1 + g.bounded(4)), QStringLiteral("O")});
        caja.finish();
        db->commit();
        db->execDirect(QStringLiteral("DELETE FROM \"__changes\""));
        db->execDirect(QStringLiteral("ANALYZE"));
    }
    QString t(const char *file) { return db->quote(db->tableDef(QString::fromLatin1(file)).sqlName); }
    double to() const { return code == kOther ? elSocio().codigo : kOther; }
};

PerEngine<World> worlds;
BenchTimes change, plain;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Every row of his the plain UPDATEs must move: his own, receipts, pending entries,
// collections and accesses.
constexpr long long kHisRows = 1 + 3LL * kMine + kMyAccesses;

void BM_CambioCodigo(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    for (auto _ : state) {
        const double to = w.to();
        QElapsedTimer t;
        t.start();
        const QString why = members::cambiarCodigoSocio(*w.db, w.code, to, w.dir.path());
        change.add(e, seconds(t));
        if (!why.isEmpty()) {
            failBench(state, why.toStdString());
            break;
        }
        w.code = to;
    }
    // the whole history went along, and the cash book stayed
    long long moved = 0;
    for (const char *file : {"recibos.db", "pendientea.DB", "cobrosa.db"})
        moved += engine::countRows(*w.db, QString::fromLatin1(file),
                                   engine::Filter::eq(QStringLiteral("Cliente"), w.code));
    moved += engine::countRows(*w.db, QStringLiteral("acceso.db"), engine::Filter::eq(QStringLiteral("Socio"), w.code));
    moved += engine::countRows(*w.db, QStringLiteral("alumnos.db"), engine::Filter::eq(QStringLiteral("Codigo"), w.code));
    expectRows(state, moved, kHisRows, "rows under the member's new code after the change");
}

// The same rows moved by hand: one plain UPDATE per table in one transaction.
void BM_PlainUpdates(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    QStringList statements{QStringLiteral("UPDATE %1 SET \"Codigo\" = ? WHERE \"Codigo\" = ?").arg(w.t("alumnos.db"))};
    for (const members::RastroSocio &r : members::rastrosSocio())
        statements << QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                          .arg(w.t(r.file), w.db->quote(QString::fromLatin1(r.field)));
    for (auto _ : state) {
        const double to = w.to();
        QElapsedTimer t;
        t.start();
        w.db->startTransaction();
        long long moved = 0;
        for (const QString &s : statements) {
            QSqlQuery &q = w.db->prepared(s);
            q.bindValue(0, to);
            q.bindValue(1, w.code);
            w.db->exec(q);
            moved += q.numRowsAffected();
            q.finish();
        }
        w.db->commit();
        plain.add(e, seconds(t));
        if (!expectRows(state, moved, kHisRows, "rows moved by the plain UPDATEs"))
            break;
        w.code = to;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] :
         {std::pair{"BM_CambioCodigo", &BM_CambioCodigo}, std::pair{"BM_PlainUpdates", &BM_PlainUpdates}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds.clear();
    for (BenchEngine e : benchEngines())
        if (change.median(e) > 0 && plain.median(e) > 0)
            std::printf("%s: code change %.3f s, plain UPDATEs %.3f s, %.2fx (goal: under 2 s, within 3x), medians\n",
                        benchEngineName(e), change.median(e), plain.median(e), change.median(e) / plain.median(e));
    return benchFailed() ? 1 : 0;
}
