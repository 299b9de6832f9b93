// A remittance of 10,000 pending direct-debit entries: choosing them all, the Norma 19 file
// and every booking (collection, cash-book line, receipt paid, entry deleted, counter),
// against the same inserts, updates and deletes made with plain prepared statements in one
// transaction (the ratio is printed); on SQLite and, when a server is named (benchdb.h),
// on PostgreSQL.

#include "benchdb.h"
#include "billing/remesa.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/filter.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kEntradas = 10000;

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("r.sqlite"), e)
    {
        db->startTransaction();
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\", \"Eb\", \"Activo\", \"ENTIDAD\", "
                                 "\"OFICINA\", \"DC\", \"CCC\") VALUES (?, ?, 'B', 'S', '2100', '0418', '45', '0200051332')"));
        for (int i = 1; i <= kEntradas; ++i) {
            q.addBindValue(double(i));
            q.addBindValue(QStringLiteral("SOCIO %1").arg(i));
            q.exec();
        }
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    // Every member with one receipt and its pending entry; no collections, no lines.
    void preparar()
    {
        db->startTransaction();
        for (const char *t : {"recibos", "pendientea", "cobrosa", "caixa"})
            db->execDirect(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(t)));
        db->execDirect(QStringLiteral("UPDATE \"params\" SET \"Remesa\" = 0"));
        QSqlQuery rec(db->sql()), pen(db->sql());
        rec.prepare(QStringLiteral("INSERT INTO \"recibos\" (\"Serie\", \"Factura\", \"Cliente\", \"Fechafra\", \"Total\", "
                                   "\"Pendiente\", \"Nomcli\", \"Eb\") VALUES ('A', ?, ?, '2026-03-01', 40, 40, ?, 'B')"));
        pen.prepare(QStringLiteral("INSERT INTO \"pendientea\" (\"Autonum\", \"Serie\", \"Cliente\", \"Factura\", \"Nomcli\", "
                                   "\"Descripcion\", \"Descripcion1\", \"Total\", \"Pendiente\", \"Fechafra\", \"Vto\", "
                                   "\"Eb\") VALUES (?, 'A', ?, ?, ?, 'MUSCULACION MARZO', 'AEROBIC MARZO', 40, 40, "
                                   "'2026-03-01', '2026-03-01', 'B')"));
        for (int i = 1; i <= kEntradas; ++i) {
            const QString nombre = QStringLiteral("SOCIO %1").arg(i);
            rec.addBindValue(double(i));
            rec.addBindValue(double(i));
            rec.addBindValue(nombre);
            rec.exec();
            for (int k = 0; k < 3; ++k)
                pen.addBindValue(double(i)); // running number, member, receipt
            pen.addBindValue(nombre);
            pen.exec();
        }
        db->commit();
    }
};

PerEngine<Fixture> fixtures;
Fixture &fixture(BenchEngine e) { return fixtures(e); }

// The last times of each engine, in seconds.
std::map<BenchEngine, double> ultimaRemesa, ultimaPlana;

void BM_Remesa(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    billing::DatosRemesa d;
    d.presentador = {QStringLiteral("0182"), QStringLiteral("6035"), QStringLiteral("49"), QStringLiteral("0201500123"),
                     QStringLiteral("GIMNASIO"), QStringLiteral("B12345678"), QStringLiteral("BANCO")};
    d.fechaCargo = d.hoy = QDate(2026, 3, 5);
    d.fichero = f.dir.filePath(QStringLiteral("GIMNASIO.DAT"));
    for (auto _ : state) {
        state.PauseTiming();
        f.preparar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        auto pd = f.dm->ownTable(QStringLiteral("penda"));
        pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
        pd->open();
        billing::SeleccionRemesa s;
        s.seleccionarTodas(*f.db, *pd);
        const auto r = billing::remesar(*f.dm, s.entradas(), d);
        ultimaRemesa[e] = double(t.elapsed()) / 1000.0;
        std::fprintf(stderr, "remesa (%s): %.2f s\n", benchEngineName(e), ultimaRemesa[e]);
        if (r.recibos != kEntradas || r.numero != 1)
            state.SkipWithError("not every entry was remitted");
    }
    state.SetItemsProcessed(state.iterations() * kEntradas);
}

// The same rows written with plain prepared statements in one transaction.
void BM_EscriturasPlanas(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    for (auto _ : state) {
        state.PauseTiming();
        f.preparar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f.db->startTransaction();
        QSqlQuery leer(f.db->sql()), cob(f.db->sql()), caja(f.db->sql()), rec(f.db->sql()), pen(f.db->sql()),
            par(f.db->sql());
        leer.prepare(QStringLiteral("SELECT \"Autonum\", \"Cliente\", \"Factura\", \"Serie\", \"Nomcli\", \"Pendiente\", "
                                    "\"Descripcion\", \"Descripcion1\", \"Fechafra\" FROM \"pendientea\" "
                                    "WHERE \"Eb\" = 'B' ORDER BY \"Cliente\", \"Autonum\""));
        cob.prepare(QStringLiteral("INSERT INTO \"cobrosa\" (\"Cliente\", \"Factura\", \"Serie\", \"Concepto\", "
                                   "\"Concepto1\", \"Importe\", \"Fecha\", \"Comentario\", \"Remesa\", \"Eb\") "
                                   "VALUES (?, ?, ?, ?, ?, ?, '2026-03-05', 'N/REMESA Nº 1', 1, 'B')"));
        caja.prepare(QStringLiteral("INSERT INTO \"caixa\" (\"Fecha\", \"Concept\", \"Debe\", \"Cuenta\", \"Tipo\", "
                                    "\"Tipocta\", \"Serie\", \"Numero\", \"Fpago\", \"Remesa\") "
                                    "VALUES (?, ?, ?, ?, 'C', 'A', ?, ?, 2, 1)"));
        rec.prepare(QStringLiteral("UPDATE \"recibos\" SET \"Pendiente\" = 0, \"Remesa\" = 1 "
                                   "WHERE \"Serie\" = ? AND \"Factura\" = ? AND \"Cliente\" = ?"));
        pen.prepare(QStringLiteral("DELETE FROM \"pendientea\" WHERE \"Cliente\" = ? AND \"Autonum\" = ?"));
        leer.exec();
        QList<QVariantList> filas;
        while (leer.next()) {
            QVariantList v;
            for (int i = 0; i < 9; ++i)
                v << leer.value(i);
            filas << v;
        }
        for (const QVariantList &v : filas) {
            for (const QVariant &x : {v[1], v[2], v[3], v[6], v[7], v[5]})
                cob.addBindValue(x);
            cob.exec();
            for (const QVariant &x : QVariantList{v[8], QStringLiteral("COB REC Nº A") + v[2].toString(), v[5],
                                                  QStringLiteral("430000001"), v[3], v[2]})
                caja.addBindValue(x);
            caja.exec();
            rec.addBindValue(v[3]);
            rec.addBindValue(v[2]);
            rec.addBindValue(v[1]);
            rec.exec();
            pen.addBindValue(v[1]);
            pen.addBindValue(v[0]);
            pen.exec();
        }
        par.exec(QStringLiteral("UPDATE \"params\" SET \"Remesa\" = 1"));
        f.db->commit();
        ultimaPlana[e] = double(t.elapsed()) / 1000.0;
        std::fprintf(stderr, "planas (%s): %.2f s\n", benchEngineName(e), ultimaPlana[e]);
    }
    state.SetItemsProcessed(state.iterations() * kEntradas);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] :
         {std::pair{"BM_Remesa", &BM_Remesa}, std::pair{"BM_EscriturasPlanas", &BM_EscriturasPlanas}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    for (const auto &[e, plana] : ultimaPlana)
        if (plana > 0 && ultimaRemesa[e] > 0)
            std::printf("%s: remesa %.2f s, escrituras planas %.2f s, razón %.1f (objetivo: menos de 3 s y de 5)\n",
                        benchEngineName(e), ultimaRemesa[e], plana, ultimaRemesa[e] / plana);
    return 0;
}
