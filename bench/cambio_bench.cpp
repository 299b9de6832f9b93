// Changing the code of a member with a long history (run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/cambio_bench), on SQLite and, when a server is
// named (benchdb.h), on PostgreSQL. Among the 50,000 members of a real centre (centro.h),
// two have a long history: one of 10,000 rows and one of 100,000 (an eighth of it in each
// of receipts, pending entries and collections, five eighths accesses), among 1,000,000
// rows in each of those tables spread over the others and over eight years, and cash-book
// lines under their sub-accounts (a twentieth of the history, which keep the old code). The
// size of a run is the rows the change moves: his history and his own row. Goal: the change
// within 3x of the same plain UPDATEs in one transaction (the set-based statements, one a
// table, which must move every row of his), and growing like them from 10,000 to 100,000.
// Each iteration moves the member to the other of two codes, so every run moves the whole
// history. The medians of each engine, their ratios and growth are printed at the end.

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
#include <map>

namespace {

constexpr int kMembers = 50000;
constexpr int kRows = 1000000;
constexpr int kHistorias[] = {10000, 100000}; // rows of each of the two members' history

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}
// The member with the history of kHistorias[k], and the free code he is given and taken back from.
int suIndice(int k) { return kMembers / 3 * (k + 1); }
const SocioDeCentro &elSocio(int k) { return socios()[suIndice(k)]; }
double otroCodigo(int k) { return 999999 - k; }
int historia(int n) { return n == kHistorias[0] ? 0 : 1; }
// His rows in receipts, pending entries and collections (each), and in accesses.
int suyasPorTabla(int k) { return kHistorias[k] / 8; }
int susAccesos(int k) { return kHistorias[k] - 3 * suyasPorTabla(k); }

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

// Which of the two members (or -1, anyone else) each of `n` rows belongs to: exactly
// `mios[k]` rows of member k, spread at random.
struct Repartos {
    Reparto a, b;
    Repartos(int n, int primero, int segundo) : a{primero, n}, b{segundo, n - primero} {}
    int next(QRandomGenerator &g) { return a.next(g) ? 0 : b.next(g) ? 1 : -1; }
};

struct World : BenchDb {
    double code[2]; // where each of the two members is now

    explicit World(BenchEngine e) : BenchDb(QStringLiteral("c.sqlite"), e), code{elSocio(0).codigo, elSocio(1).codigo}
    {
        QRandomGenerator g(20261216);
        db->startTransaction();
        llenarCentro(*db, socios());
        auto otro = [&]() -> const SocioDeCentro & { // anyone but the two
            int k = int(g.bounded(kMembers - 2));
            if (k >= suIndice(0))
                ++k;
            if (k >= suIndice(1))
                ++k;
            return socios()[k];
        };
        const auto quien = [&](int k) -> const SocioDeCentro & { return k < 0 ? otro() : elSocio(k); };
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
            Repartos mio(kRows, suyasPorTabla(0), suyasPorTabla(1));
            double numA = 0, numB = 0;
            for (int i = 0; i < kRows; ++i) {
                const SocioDeCentro &s = quien(mio.next(g));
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
        // the access log: a visit at any hour of the opening, five eighths of each history
        Lote acc(*db, QStringLiteral("acceso.db"),
                 {QStringLiteral("Barras"), QStringLiteral("Socio"), QStringLiteral("Fecha"), QStringLiteral("Hora"),
                  QStringLiteral("Bono")});
        Repartos mio(kRows, susAccesos(0), susAccesos(1));
        for (int i = 0; i < kRows; ++i) {
            const SocioDeCentro &s = quien(mio.next(g));
            acc.add({QStringLiteral("%1").arg(qint64(s.codigo), 8, 10, QLatin1Char('0')), s.codigo,
                     inicio.addDays(int(qint64(i) * 3000 / kRows)),
                     QTime(7, 0).addSecs(int(g.bounded(15 * 3600))), g.bounded(100) < 20 ? double(1 + g.bounded(20)) : 0.0});
        }
        acc.finish();
        // their cash-book lines, under the sub-account of the old code, which stays
        Lote caja(*db, QStringLiteral("caixa"),
                  {QStringLiteral("Fecha"), QStringLiteral("Concept"), QStringLiteral("Haber"), QStringLiteral("Cuenta"),
                   QStringLiteral("Fpago"), QStringLiteral("Tipocta")});
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < kHistorias[k] / 20; ++i)
                caja.add({inicio.addDays(int(g.bounded(3000))), QStringLiteral("COBRO %1").arg(elSocio(k).nombre.left(28)),
                          cuotas[g.bounded(12)], QStringLiteral("430%1").arg(qint64(code[k]), 6, 10, QLatin1Char('0')),
                          double(1 + g.bounded(4)), QStringLiteral("O")});
        caja.finish();
        db->commit();
        db->execDirect(QStringLiteral("DELETE FROM \"__changes\""));
        db->execDirect(QStringLiteral("ANALYZE"));
    }
    QString t(const char *file) { return db->quote(db->tableDef(QString::fromLatin1(file)).sqlName); }
    double to(int k) const { return code[k] == otroCodigo(k) ? elSocio(k).codigo : otroCodigo(k); }
};

PerEngine<World> worlds;
// The medians by engine and rows of the history.
std::map<int, BenchTimes> change, plain;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Every row of his the plain UPDATEs must move: his own and his history.
long long susFilas(int k) { return 1LL + kHistorias[k]; }

void BM_CambioCodigo(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    const int n = int(state.range(0)), k = historia(n);
    for (auto _ : state) {
        const double to = w.to(k);
        QElapsedTimer t;
        t.start();
        const QString why = members::cambiarCodigoSocio(*w.db, w.code[k], to, w.dir.path());
        change[n].add(e, seconds(t));
        if (!why.isEmpty()) {
            failBench(state, why.toStdString());
            break;
        }
        w.code[k] = to;
    }
    // the whole history went along, and the cash book stayed
    long long moved = 0;
    for (const char *file : {"recibos.db", "pendientea.DB", "cobrosa.db"})
        moved += engine::countRows(*w.db, QString::fromLatin1(file),
                                   engine::Filter::eq(QStringLiteral("Cliente"), w.code[k]));
    moved += engine::countRows(*w.db, QStringLiteral("acceso.db"), engine::Filter::eq(QStringLiteral("Socio"), w.code[k]));
    moved += engine::countRows(*w.db, QStringLiteral("alumnos.db"), engine::Filter::eq(QStringLiteral("Codigo"), w.code[k]));
    expectRows(state, moved, susFilas(k), "rows under the member's new code after the change");
    state.SetItemsProcessed(state.iterations() * susFilas(k));
}

// The same rows moved by hand: one plain UPDATE per table in one transaction.
void BM_PlainUpdates(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    const int n = int(state.range(0)), k = historia(n);
    QStringList statements{QStringLiteral("UPDATE %1 SET \"Codigo\" = ? WHERE \"Codigo\" = ?").arg(w.t("alumnos.db"))};
    for (const members::RastroSocio &r : members::rastrosSocio())
        statements << QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                          .arg(w.t(r.file), w.db->quote(QString::fromLatin1(r.field)));
    for (auto _ : state) {
        const double to = w.to(k);
        QElapsedTimer t;
        t.start();
        w.db->startTransaction();
        long long moved = 0;
        for (const QString &s : statements) {
            QSqlQuery &q = w.db->prepared(s);
            q.bindValue(0, to);
            q.bindValue(1, w.code[k]);
            w.db->exec(q);
            moved += q.numRowsAffected();
            q.finish();
        }
        w.db->commit();
        plain[n].add(e, seconds(t));
        if (!expectRows(state, moved, susFilas(k), "rows moved by the plain UPDATEs"))
            break;
        w.code[k] = to;
    }
    state.SetItemsProcessed(state.iterations() * susFilas(k));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] :
         {std::pair{"BM_CambioCodigo", &BM_CambioCodigo}, std::pair{"BM_PlainUpdates", &BM_PlainUpdates}})
        for (auto *b : registerOnEngines(name, fn)) {
            for (int n : kHistorias)
                b->Arg(n);
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds.clear();
    for (BenchEngine e : benchEngines()) {
        for (int n : kHistorias)
            if (change[n].median(e) > 0 && plain[n].median(e) > 0)
                std::printf("%s, history of %d rows: code change %.3f s, plain UPDATEs %.3f s, %.2fx (goal: within 3x), "
                            "medians\n",
                            benchEngineName(e), n, change[n].median(e), plain[n].median(e),
                            change[n].median(e) / plain[n].median(e));
        const double c0 = change[kHistorias[0]].median(e), p0 = plain[kHistorias[0]].median(e);
        if (c0 > 0 && p0 > 0)
            std::printf("%s, 10,000 to 100,000 rows: code change grows %.1fx, plain UPDATEs %.1fx (goal: about 10x)\n",
                        benchEngineName(e), change[kHistorias[1]].median(e) / c0, plain[kHistorias[1]].median(e) / p0);
    }
    return benchFailed() ? 1 : 0;
}
