// The month's direct-debit receipts of the 100,000 members of a real centre (centro.h) and
// the Norma 19 file of their pending entries, against reading the same members and
// inserting the same receipt and pending rows with plain prepared statements in one
// transaction (one row each, and many rows each); on SQLite and, when a server is named
// (benchdb.h), on PostgreSQL. The medians of each engine are printed at the end.

#include "benchdb.h"
#include "billing/generacion.h"
#include "billing/norma19csb.h"
#include "centro.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr int kMembers = 100000;

// The stored columns of a table (the counters too), quoted.
QStringList columnas(engine::Database &db, const QString &table)
{
    QStringList out;
    for (const engine::FieldDef &f : db.tableDef(table).fields)
        out << db.quote(f.name);
    return out;
}

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    QVector<SocioDeCentro> socios = sociosDeCentro(kMembers);
    // What the last run wrote, for the plain statements to write again.
    std::map<QString, QList<QVariantList>> escrito;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, socios);
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    void vaciar()
    {
        db->execDirect(QStringLiteral("DELETE FROM \"recibos\""));
        db->execDirect(QStringLiteral("DELETE FROM \"pendientea\""));
        db->execDirect(QStringLiteral("UPDATE \"params\" SET \"Reciboa\" = 0"));
    }

    qint64 cuantas(const QString &table)
    {
        QSqlQuery q(db->sql());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db->quote(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    void guardarEscrito()
    {
        for (const QString table : {QStringLiteral("recibos"), QStringLiteral("pendientea")}) {
            const QStringList cols = columnas(*db, table);
            QSqlQuery q(db->sql());
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), db->quote(table)));
            QList<QVariantList> &filas = escrito[table];
            filas.clear();
            while (q.next()) {
                QVariantList v;
                for (int i = 0; i < cols.size(); ++i)
                    v << q.value(i);
                filas << v;
            }
        }
    }
};

PerEngine<Fixture> fixtures;
Fixture &fixture(BenchEngine e) { return fixtures(e); }
BenchTimes generaciones, planos, planosVarias;

// The generation and the bank file of its pending entries.
void BM_GeneracionYFichero(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    billing::Generacion g;
    g.desde = f.socios.first().codigo;
    g.hasta = f.socios.last().codigo;
    g.fecha = g.hoy = QDate(2026, 1, 5);
    g.mes = 1;
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const auto r = billing::generarRecibos(*f.dm, g);

        billing::TDaxNorma19CSB n19;
        n19.NomFichero = f.dir.filePath(QStringLiteral("GIMNASIO.DAT"));
        n19.Euros = true;
        n19.IniciarFichero();
        n19.NIFPresentador = n19.NombrePresentador = QStringLiteral("B12345678");
        n19.EntidadPresentador = n19.OficinaPresentador = QStringLiteral("2100");
        n19.EscribirPresentador();
        n19.NIFOrdenante = n19.NombreOrdenante = QStringLiteral("B12345678");
        n19.EntidadOrdenante = n19.OficinaOrdenante = n19.CuentaOrdenante = QStringLiteral("2100");
        n19.EscribirOrdenante();
        auto penda = f.dm->ownTable(QStringLiteral("penda"));
        penda->open();
        qint64 enFichero = 0;
        for (penda->first(); !penda->eof(); penda->next(), ++enFichero) {
            n19.Referencia = penda->field(QStringLiteral("Cliente")).asString();
            n19.Titular = penda->field(QStringLiteral("Nomcli")).asString();
            n19.Entidad = penda->field(QStringLiteral("mentidad")).asString();
            n19.Oficina = penda->field(QStringLiteral("moficina")).asString();
            n19.DC = penda->field(QStringLiteral("mdc")).asString();
            n19.Cuenta = penda->field(QStringLiteral("mccclib")).asString();
            n19.ImporteEuros = penda->field(QStringLiteral("Pendiente")).asFloat();
            n19.ReferenciaInterna = penda->field(QStringLiteral("Factura")).asString();
            n19.Conceptos(1) = penda->field(QStringLiteral("Descripcion")).asString();
            n19.EscribirRecibo();
        }
        n19.EscribirTotalOrdenante();
        n19.CerrarFichero();
        generaciones.add(e, double(t.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        const bool bien = expectRows(state, r.socios, kMembers, "members of the run")
                          && expectRows(state, f.cuantas(QStringLiteral("recibos")), r.recibos, "receipts written")
                          && expectRows(state, f.cuantas(QStringLiteral("pendientea")), r.pendientes, "pending entries written")
                          && expectRows(state, enFichero, r.pendientes, "entries in the bank file");
        if (bien)
            f.guardarEscrito();
        state.ResumeTiming();
        if (!bien)
            break;
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// The same members read in code order, and the same receipt and pending rows written
// through plain prepared statements in one transaction: one row a statement, or
// (`porSentencia` above one) up to that many rows a statement, their values under the
// bound-value limit of either engine.
void insertsPlanos(benchmark::State &state, BenchEngine e, int porSentencia, BenchTimes &tiempos)
{
    Fixture &f = fixture(e);
    if (f.escrito[QStringLiteral("recibos")].isEmpty()) {
        failBench(state, "no run of the generation to write again (run BM_GeneracionYFichero first)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f.db->startTransaction();
        QSqlQuery leer(f.db->sql());
        leer.setForwardOnly(true);
        leer.prepare(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"Eb\", \"Activo\", \"Pc\", \"Acti1\", \"Acti2\", "
                                    "\"Acti3\", \"Acti4\", \"Dto1\", \"Recargo\", \"Ene\", \"ENTIDAD\", \"OFICINA\", \"DC\", "
                                    "\"CCC\" FROM \"alumnos\" WHERE \"Codigo\" BETWEEN ? AND ? ORDER BY \"Codigo\""));
        leer.addBindValue(f.socios.first().codigo);
        leer.addBindValue(f.socios.last().codigo);
        leer.exec();
        qint64 leidos = 0;
        while (leer.next()) {
            for (int c = 0; c < 16; ++c)
                benchmark::DoNotOptimize(leer.value(c));
            ++leidos;
        }
        leer.finish();
        std::map<QString, qint64> hechas;
        for (const auto &[table, filas] : f.escrito) {
            const QStringList cols = columnas(*f.db, table);
            const QString tupla = QStringLiteral("(") + QStringLiteral("?, ").repeated(int(cols.size()) - 1) + QStringLiteral("?)");
            const int n = porSentencia > 1 ? qBound(1, 30000 / int(cols.size()), porSentencia) : 1;
            QSqlQuery ins(f.db->sql());
            int preparadas = 0;
            for (qsizetype desde = 0; desde < filas.size(); desde += n) {
                const int estas = int(qMin<qsizetype>(n, filas.size() - desde));
                if (estas != preparadas) {
                    QStringList tuplas;
                    for (int i = 0; i < estas; ++i)
                        tuplas << tupla;
                    ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                    .arg(f.db->quote(table), cols.join(QStringLiteral(", ")), tuplas.join(QStringLiteral(", "))));
                    preparadas = estas;
                }
                for (int r = 0; r < estas; ++r)
                    for (const QVariant &x : filas[desde + r])
                        ins.addBindValue(x);
                ins.exec();
                hechas[table] += ins.numRowsAffected();
            }
        }
        f.db->commit();
        tiempos.add(e, double(t.nsecsElapsed()) / 1e9);
        if (!expectRows(state, leidos, kMembers, "members read by the plain statements"))
            break;
        for (const auto &[table, filas] : f.escrito)
            if (!expectRows(state, hechas[table], filas.size(), "rows written by the plain statements"))
                break;
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void BM_InsertsPlanos(benchmark::State &state, BenchEngine e) { insertsPlanos(state, e, 1, planos); }
void BM_InsertsPlanosVariasFilas(benchmark::State &state, BenchEngine e) { insertsPlanos(state, e, 1000, planosVarias); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_GeneracionYFichero", &BM_GeneracionYFichero},
                                   std::pair{"BM_InsertsPlanos", &BM_InsertsPlanos},
                                   std::pair{"BM_InsertsPlanosVariasFilas", &BM_InsertsPlanosVariasFilas}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    for (BenchEngine e : benchEngines())
        std::printf("%s: generation and bank file %.2f s, plain statements one row each %.2f s, plain statements "
                    "many rows each %.2f s (medians; goal: under 10 s on SQLite, under 20 s on PostgreSQL)\n",
                    benchEngineName(e), generaciones.median(e), planos.median(e), planosVarias.median(e));
    return benchFailed() ? 1 : 0;
}
